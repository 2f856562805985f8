// The reference host: stands in for the runtime. It builds a real HostBlock with its
// service table, usage flags, task record and context, allocators and environment, and
// records everything the modules tell it in a journal that tests read.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "frame/host_block.h"
#include "host/live_blocks.h"
#include "host/options.h"
#include "host/resources.h"

namespace refhost {

class Host;
class DataSetStore;        // datasets.h
class UtilityFileStore;    // utility_files.h: scratch files
class OutputDataSetStore;  // output_datasets.h
struct TaskServices;       // slots.cpp: slots, destroy callbacks, memory objects, transcoders
struct CustomIntervalHost; // custom_interval_ext.cpp: the extension hxecintc
class StatementHost;       // statements.h: the statement parser's records, host arrays

// ---- Journal -------------------------------------------------------------------------

enum class EntryKind {
    Error,          // host_set_error: number = code, catalogue = severity
    Status,         // host_put_status: number = status
    Message,        // host_put_message: catalogue, number, inserts
    CallMessage,    // host_put_call_message: catalogue, number, inserts
    Diagnostic,     // host_diagnostic_printf: text
    Log,            // host_log_printf: text
    OutOfMemory,    // host_report_out_of_memory: number = bytes
    Trap,           // an unimplemented service was called: catalogue = group, number = slot
    Fault,          // the host caught a module's misuse (wrong free, leak ...): text
    HostNote,       // the host's own note on what its user gave it: number = HostNoteCode,
                    // inserts = its particulars, text = the note in words
};

// What a host note is about (JournalEntry::number of a HostNote), with its inserts.
enum HostNoteCode {
    // A data set cannot be opened or read: the data set (LIBREF.MEMBER), then what was
    // looked for or could not be read, in words.
    NOTE_DATA_SET_NOT_OPENED = 1,
    // Cells written as ISO dates that are no date of the calendar, read as missing values:
    // the data set, the column, the first cell's line and text, and how many there are.
    NOTE_CELLS_NOT_DATES = 2,
    // A column that a module looked up and left unread because it has the other type: the
    // data set, the column and the type it is read as, "numeric" or "text"; for text, then
    // the line and text of its first cell that is neither a number nor an ISO date, or the
    // "$" format that makes it text ("$32.").
    NOTE_COLUMN_LEFT_UNREAD = 3,
    // An option lists more entries than the modules look up by name: the option, the
    // number of entries it has and of those looked up, then each entry beyond them.
    NOTE_ENTRIES_LEFT_OUT = 4,
    // A data set is closed unused (no variable bound, no row asked for) after a module
    // looked in vain for variables in it: the data set, then each variable it lacks.
    NOTE_DATA_SET_CLOSED_UNREAD = 5,
    // A variable is looked up by a name that several columns of a data set have: the data
    // set, the first column's name, then the number of each such column (1-based, in header
    // order); the first is the one read.
    NOTE_DUPLICATE_COLUMN = 6,
    // An option names a data set by a name that no data set can have (a libref over 8
    // characters, a member empty or over 32), which the modules refuse before they ask the
    // host: the option, the entry as the modules read it (upper case; NAME=LIBREF.MEMBER
    // for INTERVALDS), and what is wrong with its name, in words.
    NOTE_NAME_NO_DATA_SET_CAN_HAVE = 7,
    // An option is longer than the bytes a module asks for, so it is not handed out: the
    // option, its length and the bytes asked for.
    NOTE_OPTION_TOO_LONG = 8,
    // A module binds an event data set's _NAME_ or _KEYNAME_ column, some of whose cells hold
    // a blank between other characters, while the modules read a name only up to its first
    // blank ("NEW YEAR" is the event NEW): the data set, the column, the first such cell's
    // line and text, the name the modules read from it, and how many such cells there are.
    NOTE_NAME_CUT_AT_BLANK = 9,
};

struct JournalEntry {
    EntryKind kind;
    std::int64_t catalogue = 0;
    std::int64_t number = 0;
    std::vector<std::string> inserts;
    std::string text;
};

// ---- Allocators ----------------------------------------------------------------------

// A host allocator with accounting. The HostAllocator operations come first, so the
// modules can use a pointer to this record as a HostAllocator*.
struct Allocator {
    HostAllocator ops;
    Host* host;
    std::string name;
    struct Block {
        std::int64_t size;
        int flags;
    };
    LiveBlocks<Block> live;
    bool is_pool = false;    // a memory pool (pools.cpp): destroyed whole
    std::int64_t total_allocations = 0;
    std::int64_t total_frees = 0;
    std::int64_t live_bytes() const;
};
static_assert(std::is_standard_layout_v<HostAllocator>);

// Largest block the host hands out; a larger request fails like an exhausted heap.
inline constexpr std::int64_t MAX_ALLOCATION = std::int64_t{1} << 31;

// Byte that fills blocks taken with flags other than the zero-filling 0x2006.
inline constexpr std::uint8_t POISON_BYTE = 0xA5;

// ---- Service table -------------------------------------------------------------------

struct ServiceId {
    int group;
    int slot;
};

// Group and slot of every listed service, by name: service_id::host_set_error ...
namespace service_id {
#define HOST_SERVICE(g, s, name, ret, params) inline constexpr ServiceId name{g, s};
#include "frame/host_services.def"
#undef HOST_SERVICE
}  // namespace service_id

// The function type of every listed service, by name: service_type::host_set_error ...
namespace service_type {
#define HOST_SERVICE(g, s, name, ret, params) using name = ret params;
#include "frame/host_services.def"
#undef HOST_SERVICE
}  // namespace service_type

// Number of slots of group g: its highest listed slot plus one (0 for unused groups).
constexpr int service_group_size(int group) {
    int size = 0;
#define HOST_SERVICE(g, s, name, ret, params) \
    if ((g) == group && (s) + 1 > size) size = (s) + 1;
#include "frame/host_services.def"
#undef HOST_SERVICE
    return size;
}

class ServiceTable {
public:
    ServiceTable();
    void*** table() { return groups_.data(); }
    void* slot(int group, int slot) const { return groups_[group][slot]; }
    void set(ServiceId id, void* function) { groups_[id.group][id.slot] = function; }

private:
    std::vector<void**> groups_;
    std::vector<std::unique_ptr<void*[]>> storage_;
};

// Installs a host implementation in the table, checked against the service's declared
// type: HOST_INSTALL(table, host_set_error, my_set_error).
#define HOST_INSTALL(table, service, implementation)                                         \
    do {                                                                                      \
        static_assert(std::is_same_v<std::remove_pointer_t<decltype(&(implementation))>,      \
                                     ::refhost::service_type::service>,                       \
                      "host implementation of " #service " has the wrong type");              \
        (table).set(::refhost::service_id::service,                                           \
                    reinterpret_cast<void*>(&(implementation)));                              \
    } while (0)

// ---- The host ------------------------------------------------------------------------

// Language of the host's message journals: English, or a fixture language for tests whose
// holiday names differ in case, some with accents or trailing blanks, and a few unreadable.
enum class JournalLanguage { English, Fixture };

struct HostSettings {
    bool with_nls = false;   // give the environment a national-language object
    // The host encoding object (HostBlock 0x68 -> encoding state -> 0x18). Absent, the
    // modules upper-case through the host's table; present, through host_upcase, and
    // with compare_in_host their case-insensitive comparisons go to the host too.
    bool host_encoding = false;
    bool compare_in_host = false;
    JournalLanguage journal_language = JournalLanguage::English;
    // The task's locale, as host_current_locale and host_locale_name give it.
    const char* locale = "en_US";
    // Print messages, diagnostics, log lines, faults and traps to standard error as they
    // are journaled. Off for a user of the host that prints the journal itself.
    bool echo_journal = true;
};

// What the environment counted (environment.cpp): extension loads by name, journals.
struct EnvironmentCounters {
    std::map<std::string, std::int64_t> extension_loads;  // successful loads, by name
    std::int64_t journals_opened = 0;
    std::int64_t journals_closed = 0;
    std::int64_t open_journals() const { return journals_opened - journals_closed; }
};

class Host {
public:
    explicit Host(HostSettings settings = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostSettings& settings() const { return settings_; }
    HostBlock* block() { return block_.get(); }
    TaskContext* task_context() { return context_.get(); }
    ServiceTable& services() { return services_; }
    const std::uint8_t* usage_flags() const { return usage_flags_.data(); }
    void clear_usage_flags();

    // The host whose module is being called on this thread (set by CurrentHost).
    static Host* current();
    // The same for a host service, which is only ever called from a module's call: with no
    // current host the process stops with a message.
    static Host& serving();

    // Journal of everything the modules reported.
    std::vector<JournalEntry>& journal() { return journal_; }
    void record(JournalEntry entry);
    // Entries of one kind.
    std::vector<JournalEntry> entries(EntryKind kind) const;
    // Faults and traps the host caught; tests expect none.
    std::vector<JournalEntry> faults() const;
    // Journals a note of the host's own (EntryKind::HostNote), once per call: the same
    // code with the same inserts again in one call is not journaled twice. A call begins
    // with begin_call, which the runtime calls before each outermost call.
    void note(HostNoteCode code, std::vector<std::string> inserts, std::string text);
    void begin_call() { noted_.clear(); }

    // Allocators: registration (HostBlock 0x50), scratch (0x28), catalogue (0x98) and the
    // task's (TaskContext 0x28).
    Allocator& registration_allocator() { return *registration_; }
    Allocator& scratch_allocator() { return *scratch_; }
    Allocator& catalogue_allocator() { return *catalogue_; }
    Allocator& task_allocator() { return *task_; }
    std::vector<Allocator*> allocators();
    // What a call left behind that it must not: blocks still live in the scratch and task
    // allocators (a call's own blocks), option texts not yet given back, data sets left
    // open, and whatever else a resource kind lists as a leak; one line each ("scratch
    // allocator: 64 bytes, flags 0x2006", "option text EVENTDS: 12 bytes"). Empty when a
    // call left nothing behind.
    std::vector<std::string> leaks() const;
    std::int64_t live_call_blocks() const { return static_cast<std::int64_t>(leaks().size()); }

    // Memory pools (pools.cpp). A pool is an accounted allocator of its own; the modules
    // see it as a MemoryPool. Pool creation counts as an allocation for fault injection.
    MemoryPool* create_pool(const char* name);
    // The pool's record, or null (with a fault journaled) when it is no live pool.
    Allocator* live_pool(MemoryPool* pool, const char* operation);
    void destroy_pool(MemoryPool* pool);
    // Resizes a block of the allocator keeping min(old, new) bytes; the added bytes are
    // filled as the block's flags say. On failure the block stays and null is returned.
    void* reallocate(Allocator& owner, void* block, std::int64_t old_size, std::int64_t new_size);
    std::int64_t live_pools() const { return static_cast<std::int64_t>(pools_.size()); }
    // Blocks still live in every pool.
    std::int64_t live_pool_blocks() const;

    // Bytes of every block live now in all allocators and pools together, and the most
    // there were at once since the host began or since the last reset_peak_live_bytes
    // (which starts the peak again from what is live now). A test measures the memory an
    // operation holds at its worst as the peak's rise over the bytes live before it.
    std::int64_t live_bytes() const { return live_bytes_; }
    std::int64_t peak_live_bytes() const { return peak_live_bytes_; }
    void reset_peak_live_bytes() { peak_live_bytes_ = live_bytes_; }

    // Fault injection: the nth allocation from now (1 = the next) fails; 0 disarms. The
    // loader disarms when a call or a load ends, so an armed countdown never reaches an
    // allocation of a later call. Allocations above MAX_ALLOCATION bytes always fail as
    // out of memory. Either way host_failed_alloc_size reports the size until an
    // allocation succeeds.
    void fail_allocation(std::int64_t nth);
    void disarm_allocation_failure() { fail_countdown_ = 0; }
    bool allocation_failure_armed() const { return fail_countdown_ > 0; }
    std::int64_t failed_alloc_size() const { return failed_alloc_size_; }
    // Every allocation asked of the host so far, failed ones included.
    std::int64_t allocation_requests() const { return allocation_requests_; }
    // The allocation the countdown failed since it was last armed, if it fired.
    struct InjectedFailure {
        std::string allocator;
        std::int64_t size;
        int flags;
    };
    const std::optional<InjectedFailure>& injected_failure() const { return injected_failure_; }

    // What a call leaves in the host besides its result: the journal's length, the usage
    // flags and the failed-allocation size. The allocation-failure sweep puts them back
    // after its failing runs, so that a test sees the host as its own call left it.
    struct Trace {
        std::size_t journal_size;
        std::vector<std::uint8_t> usage_flags;
        std::int64_t failed_alloc_size;
    };
    Trace trace() const { return {journal_.size(), usage_flags_, failed_alloc_size_}; }
    void restore(const Trace& trace);

    // Everything live in the host that an operation can leave behind: each allocator's
    // blocks and pools, open journals, and whatever else a service hands out, sorted. Each
    // kind of resource lists itself (resources.h), so that the allocation-failure sweep
    // sees it.
    using LiveResource = refhost::LiveResource;
    std::vector<LiveResource> live_resources() const;
    // Registers a kind of resource for leaks() and live_resources(); the kind lives as long
    // as the host. Kinds are asked in the order they registered.
    void add_resource_kind(const ResourceKind* kind) { resource_kinds_.push_back(kind); }

    // Host options (options.h), and the shorthands the host's users set them with.
    OptionStore& option_store() { return options_; }
    std::map<std::string, std::string>& options() { return options_.values(); }
    std::optional<int>& year_cutoff() { return options_.year_cutoff(); }
    std::int64_t outstanding_option_texts() const { return options_.outstanding_texts(); }
    void release_option_copies() { options_.release_copies(); }
    // Data-set libraries: upper-case libref to folder (WORK and the blank libref are
    // memory); kept by the data sets.
    std::map<std::string, std::string>& libraries();

    // Data sets (datasets.h) and scratch files (utility_files.h).
    DataSetStore& data_sets() { return *data_sets_; }
    UtilityFileStore& utility_files() { return *utility_files_; }
    // Output data sets (output_datasets.h).
    OutputDataSetStore& output_data_sets() { return *output_data_sets_; }
    TaskServices& task_services() { return *task_services_; }
    CustomIntervalHost& custom_intervals() { return *custom_intervals_; }
    StatementHost& statements() { return *statements_; }

    // Failure switches: while set, the named service or operation fails with `status`
    // (its failure value when it has no status). Names are those of the host services
    // ("host_create_slot"), "catalogue_allocation" (the catalogue allocator's blocks, which
    // stay out of allocation counts and fault injection) and of the extension's operations
    // ("hxecintc.resolve"); each
    // file that serves one lists the names it knows.
    void fail_service(const std::string& name, int status = -1) { service_failures_[name] = status; }
    // Whether any service is set to fail (a quick test before the lookup by name).
    bool any_service_fails() const { return !service_failures_.empty(); }
    void clear_service_failures() { service_failures_.clear(); }
    // Whether the named service is switched to fail; its status into *status.
    bool service_fails(const std::string& name, int* status = nullptr) const;

    // Destroy callbacks registered by modules; run at task teardown.
    void add_teardown(void (*function)(void*), void* object);
    void run_teardown();

    // Allocation entry used by every allocator (accounting, poison, fault injection).
    void* allocate(Allocator& allocator, std::int64_t size, int flags);
    void release(Allocator& allocator, void* block, std::int64_t size, int mode);
    // Counts one allocation of `size` bytes against the fault injection and the size cap:
    // true (with the failed size recorded) when it is to fail.
    bool allocation_fails(const std::string& allocator, std::int64_t size, int flags);
    // Fills a new or grown block: zeros for ALLOC_ZEROED, the poison byte otherwise.
    static void fill_new_bytes(void* bytes, std::int64_t size, int flags);
    // Counts bytes coming into use (positive) or going out of it (negative) in the live
    // total and its peak.
    void count_live_bytes(std::int64_t change) {
        live_bytes_ += change;
        if (live_bytes_ > peak_live_bytes_) peak_live_bytes_ = live_bytes_;
    }

private:
    std::unique_ptr<Allocator> make_allocator(const char* name);

    HostSettings settings_;
    ServiceTable services_;
    std::vector<std::uint8_t> usage_flags_;
    std::unique_ptr<HostBlock> block_;
    std::unique_ptr<TaskRecord> task_record_;
    std::unique_ptr<TaskContext> context_;
    std::unique_ptr<EncodingState> encoding_state_;
    std::unique_ptr<HostEncoding> encoding_;
    std::unique_ptr<TranscoderBlock> transcoders_;
    std::unique_ptr<Allocator> registration_, scratch_, catalogue_, task_;
    std::vector<JournalEntry> journal_;
    std::set<std::pair<int, std::vector<std::string>>> noted_;  // host notes of this call
    std::int64_t fail_countdown_ = 0;
    std::int64_t failed_alloc_size_ = 0;
    std::int64_t allocation_requests_ = 0;
    std::int64_t live_bytes_ = 0;
    std::int64_t peak_live_bytes_ = 0;
    std::optional<InjectedFailure> injected_failure_;
    std::vector<const ResourceKind*> resource_kinds_;
    class MemoryResources;
    std::unique_ptr<MemoryResources> memory_resources_;  // the allocators' blocks and the pools
    OptionStore options_;
    std::vector<std::pair<void (*)(void*), void*>> teardown_;
    std::unordered_map<MemoryPool*, std::unique_ptr<Allocator>> pools_;
    std::map<std::string, int> service_failures_;
    std::unique_ptr<DataSetStore> data_sets_;
    std::unique_ptr<UtilityFileStore> utility_files_;
    std::unique_ptr<OutputDataSetStore> output_data_sets_;
    std::unique_ptr<TaskServices> task_services_;
    std::unique_ptr<CustomIntervalHost> custom_intervals_;
    std::unique_ptr<StatementHost> statements_;

public:
    // Environment record: the HostEnvironment operations first, then the host.
    struct Environment {
        HostEnvironment ops;
        Host* host;
        EnvironmentCounters counters;
        std::shared_ptr<void> state;  // the environment's objects, owned by environment.cpp
    };
    Environment& environment() { return *environment_; }
    HostEncoding& encoding() { return *encoding_; }
    // Switches the host encoding object on or off (see HostSettings).
    void set_host_encoding(bool present, bool compare_in_host);

private:
    std::unique_ptr<Environment> environment_;
};

// Makes a host current on this thread for the lifetime of the object.
class CurrentHost {
public:
    explicit CurrentHost(Host* host);
    ~CurrentHost();
    CurrentHost(const CurrentHost&) = delete;
    CurrentHost& operator=(const CurrentHost&) = delete;

private:
    Host* previous_;
};

// The 8-bit host encoding's tables: ASCII letters upper-cased, class bits for letters
// (0x1 capital, 0x2 small) and digits (0x4).
const std::uint8_t* upcase_table();
const std::uint8_t* class_table();

// Installers of the host's services, one per area (one file each); each sets its slots in
// the table. install_environment fills the environment's operations and objects.
void install_core_services(ServiceTable& table);      // core_services.cpp
void install_message_services(ServiceTable& table);   // messages.cpp
void install_date_services(ServiceTable& table);      // dates.cpp
void install_option_services(ServiceTable& table);    // options.cpp
void install_format_services(ServiceTable& table);    // formats.cpp
void install_allocation_services(ServiceTable& table); // allocation_services.cpp
void install_pool_services(ServiceTable& table);      // pools.cpp
void install_environment(Host& host);                 // environment.cpp
void install_dataset_services(ServiceTable& table);   // datasets.cpp
void install_utility_file_services(ServiceTable& table); // utility_files.cpp
void install_output_dataset_services(Host& host);     // output_datasets.cpp
void install_locale_services(ServiceTable& table);    // locale_services.cpp
void install_task_services(Host& host);               // slots.cpp
void install_custom_interval_extension(Host& host);   // custom_interval_ext.cpp
void install_statement_services(Host& host);          // statements.cpp

// Slots, memory objects and the extension's instances at task end (before modules unload).
void destroy_task_slots(Host& host);                  // slots.cpp
// The extension object that the option "_HXECINTC_" hands out, or null.
void* custom_interval_option_object(Host& host);      // custom_interval_ext.cpp
// Loads the extension for environment_load_extension.
void* load_custom_interval_extension(Host& host, void* memory_object);

// Reads a text through one of the host's informats by name (formats.cpp): the informat
// status, nonzero when the informat is unknown or the text is not of its form.
int read_with_informat(const char* informat, const char* text, int length, double* value);

// The environment's option operation (options.cpp): the option by UTF-16 name.
int environment_get_option(HostEnvironment* self, const char16_t* name, std::int64_t length,
                           int value_type, void* value, std::int64_t* size);

}  // namespace refhost
