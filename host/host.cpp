/*
 * Implements the reference host: the service table modules call through, tracked allocators, a
 * journal of events and faults, and the host's lifetime. The constructor builds every store and
 * allocator, registers them as resource kinds, fills in the HostBlock a module sees, and then runs
 * the install functions in a fixed order. Services reach their host through a thread-local pointer
 * that CurrentHost sets and restores. Allocators keep maps of their live blocks, so a bad free or
 * leak is journalled. The destructor runs teardown and then frees whatever is still live.
 */
#include "host/host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "frame/missing.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "host/output_datasets.h"
#include "host/statements.h"
#include "host/task_services.h"
#include "host/utility_files.h"

namespace refhost {

namespace {

// Each thread has its own current host; it is null outside any CurrentHost scope.
thread_local Host* g_current = nullptr;

// With no current host the trap cannot be journalled, so the message goes to stderr instead of
// being lost.
void report_trap(int group, int slot) {
    JournalEntry entry{EntryKind::Trap, group, slot, {}, {}};
    entry.text = "host service " + std::to_string(group) + "." + std::to_string(slot) + " is not implemented";
    if (Host* host = Host::current()) {
        host->record(std::move(entry));
    } else {
        std::fprintf(stderr, "%s\n", entry.text.c_str());
    }
}

// The failing answer of a trap, by the service's result type: null, MISSING or -1.
template <typename R>
R trap_result() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else if constexpr (std::is_floating_point_v<R>) {
        return MISSING;
    } else {
        // Any other result type, integers included, gets -1.
        return static_cast<R>(-1);
    }
}

// Only function types are specialised below, so any other F fails to compile.
template <int G, int S, typename F>
struct Trap;

template <int G, int S, typename R, typename... A>
struct Trap<G, S, R(A...)> {
    static R call(A...) {
        report_trap(G, S);
        return trap_result<R>();
    }
};

// Matches services with C-style variadic parameters; the extra arguments are accepted and ignored.
template <int G, int S, typename R, typename... A>
struct Trap<G, S, R(A..., ...)> {
    static R call(A..., ...) {
        report_trap(G, S);
        return trap_result<R>();
    }
};

// The traps of group G, one per slot, as a flat array (a pack expansion in an initialiser,
// not a fold, so that no compiler meets a nesting limit on the largest group).
using TrapFunction = std::int64_t (*)();

template <int G, std::size_t... S>
constexpr std::array<TrapFunction, sizeof...(S)> make_traps(std::index_sequence<S...>) {
    // Slot S of group G gets a trap of type int64_t(), which reports "G.S" and returns -1. The
    // constructor then overwrites each listed slot with a trap of the service's own type.
    return {{&Trap<G, static_cast<int>(S), std::int64_t()>::call...}};
}

// Gives group G its slots, each holding its trap.
template <int G>
void fill_group(std::vector<void**>& groups, std::vector<std::unique_ptr<void*[]>>& storage) {
    constexpr int size = service_group_size(G);
    // static constexpr builds each group's trap array once, at compile time.
    static constexpr auto traps = make_traps<G>(std::make_index_sequence<size>{});
    auto slots = std::make_unique<void*[]>(size);
    for (int s = 0; s < size; ++s) slots[s] = reinterpret_cast<void*>(traps[s]);
    // The array is owned through storage, so groups_ keeps a raw pointer. Moving the unique_ptr
    // leaves the array in place, so that pointer stays valid.
    groups[G] = slots.get();
    storage.push_back(std::move(slots));
}

using FillGroup = void (*)(std::vector<void**>&, std::vector<std::unique_ptr<void*[]>>&);

// The groups some service is listed in, in ascending order; the others stay null.
constexpr int used_group_count() {
    // For example, if only groups 0, 2 and 5 have slots, the count is 3 and used_groups() is {0,
    // 2, 5}.
    int count = 0;
    for (int g = 0; g < HOST_SERVICE_GROUPS; ++g) count += service_group_size(g) > 0 ? 1 : 0;
    return count;
}

constexpr std::array<int, used_group_count()> used_groups() {
    std::array<int, used_group_count()> groups{};
    std::size_t n = 0;
    for (int g = 0; g < HOST_SERVICE_GROUPS; ++g) {
        if (service_group_size(g) > 0) groups[n++] = g;
    }
    return groups;
}

template <std::size_t... I>
constexpr std::array<FillGroup, sizeof...(I)> make_group_fillers(std::index_sequence<I...>) {
    constexpr auto groups = used_groups();
    // fill_group needs its group number as a template argument, which is why the group list has to
    // be computed at compile time.
    return {{&fill_group<groups[I]>...}};
}

constexpr auto kGroupFillers = make_group_fillers(std::make_index_sequence<used_group_count()>{});

// These are the functions stored in every allocator's ops. The cast recovers the Allocator from
// the ops pointer a module was given, and the call is routed to its host.
void* allocator_alloc(HostAllocator* self, std::int64_t size, int flags) {
    auto* allocator = reinterpret_cast<Allocator*>(self);
    return allocator->host->allocate(*allocator, size, flags);
}

void allocator_free(HostAllocator* self, void* block, std::int64_t size, int mode) {
    auto* allocator = reinterpret_cast<Allocator*>(self);
    allocator->host->release(*allocator, block, size, mode);
}

}  // namespace

// ---- Service table -------------------------------------------------------------------

ServiceTable::ServiceTable() : groups_(HOST_SERVICE_GROUPS, nullptr) {
    // Every group a service is listed in, sized to its highest listed slot.
    for (FillGroup fill : kGroupFillers) fill(groups_, storage_);
    // Listed services get a trap of their own type, so that a call answers the service's
    // failure value (null, MISSING or -1).
#define HOST_SERVICE(g, s, name, ret, params) \
    groups_[g][s] = reinterpret_cast<void*>(&Trap<g, s, service_type::name>::call);
#include "frame/host_services.def"
#undef HOST_SERVICE
}

// ---- Allocators ----------------------------------------------------------------------

std::int64_t Allocator::live_bytes() const {
    // Recomputed on each call by summing the recorded sizes of live blocks; nothing is cached.
    std::int64_t bytes = 0;
    for (const auto& [block, info] : live) bytes += info.size;
    return bytes;
}

// The name appears in fault messages and leak listings, and it keys allocation_fails.
std::unique_ptr<Allocator> Host::make_allocator(const char* name) {
    auto allocator = std::make_unique<Allocator>();
    allocator->ops.alloc = &allocator_alloc;
    allocator->ops.free = &allocator_free;
    allocator->host = this;
    allocator->name = name;
    return allocator;
}

// Arms a countdown so that the nth counted request from now fails. With nth 3, requests 1 and 2
// succeed and request 3 fails. Zero or a negative value disarms it, and the previous failure
// record is cleared either way.
void Host::fail_allocation(std::int64_t nth) {
    fail_countdown_ = nth > 0 ? nth : 0;
    injected_failure_.reset();
}

bool Host::allocation_fails(const std::string& allocator, std::int64_t size, int flags) {
    ++allocation_requests_;
    // The countdown fires once and then stays at 0, so only one request fails per arming.
    if (fail_countdown_ > 0 && --fail_countdown_ == 0) {
        failed_alloc_size_ = size;
        injected_failure_ = InjectedFailure{allocator, size, flags};
        return true;
    }
    // Oversized requests fail without an injected-failure record.
    if (size > MAX_ALLOCATION) {
        failed_alloc_size_ = size;
        return true;
    }
    return false;
}

void Host::fill_new_bytes(void* bytes, std::int64_t size, int flags) {
    // Blocks that are not zeroed are filled with POISON_BYTE, so reads of uninitialised memory
    // give a known pattern; size 0 writes nothing.
    if (size > 0) std::memset(bytes, flags == ALLOC_ZEROED ? 0 : POISON_BYTE, static_cast<std::size_t>(size));
}

void* Host::allocate(Allocator& allocator, std::int64_t size, int flags) {
    // The custom-interval catalogue is taken once per task, by whichever call first needs
    // it: it stays out of a call's allocation count and fault injection (a sweep would see
    // it only in its first run), and fails only through its own switch.
    const bool catalogue = &allocator == catalogue_.get();
    if (catalogue && service_fails("catalogue_allocation")) {
        failed_alloc_size_ = size;
        return nullptr;
    }
    // The catalogue only checks the size limit, while every other allocator is counted and may
    // take an injected failure.
    if (catalogue ? size > MAX_ALLOCATION : allocation_fails(allocator.name, size, flags)) {
        failed_alloc_size_ = size;
        return nullptr;
    }
    // The negative-size check comes after the counting, so a negative request still counts as a
    // request and can use up an armed failure.
    if (size < 0) {
        record({EntryKind::Fault, 0, size, {}, allocator.name + ": negative allocation size"});
        failed_alloc_size_ = size;
        return nullptr;
    }
    // A zero-size request still gets a distinct, non-null 1-byte block, so it can be tracked and
    // freed like any other.
    void* block = std::malloc(static_cast<std::size_t>(size > 0 ? size : 1));
    if (block == nullptr) {
        failed_alloc_size_ = size;
        return nullptr;
    }
    fill_new_bytes(block, size, flags);
    allocator.live.emplace(block, Allocator::Block{size, flags});
    ++allocator.total_allocations;
    count_live_bytes(size);
    // A success clears the size of the last failure.
    failed_alloc_size_ = 0;
    return block;
}

void Host::release(Allocator& allocator, void* block, std::int64_t size, int mode) {
    if (block == nullptr) {
        record({EntryKind::Fault, 0, 0, {}, allocator.name + ": free of a null block"});
        return;
    }
    auto it = allocator.live.find(block);
    // The block is not freed here; the search of other allocators and pools only names the likely
    // owner in the message.
    if (it == allocator.live.end()) {
        std::string owner;
        for (Allocator* other : allocators()) {
            if (other != &allocator && other->live.count(block)) owner = other->name;
        }
        for (const auto& [id, pool] : pools_) {
            if (pool.get() != &allocator && pool->live.count(block)) owner = pool->name;
        }
        record({EntryKind::Fault, 0, 0, {},
                allocator.name + ": free of a block it does not hold" +
                    (owner.empty() ? std::string() : " (it belongs to " + owner + ")")});
        return;
    }
    // A size of -1 or 0 means "not given". Any other size must match the recorded one: a 16-byte
    // block freed with size 8 is journalled but still freed below.
    const bool size_ok = size == -1 || size == 0 || size == it->second.size;
    const bool mode_ok = mode == FREE_MODE_DEFAULT || mode == 0;
    if (!size_ok || !mode_ok) {
        record({EntryKind::Fault, size, mode, {},
                allocator.name + ": free with a wrong size or mode"});
    }
    count_live_bytes(-it->second.size);
    std::free(block);
    allocator.live.erase(it);
    ++allocator.total_frees;
}

// Fixed order: registration, scratch, catalogue, task. The owner search and the destructor walk
// this list.
std::vector<Allocator*> Host::allocators() {
    return {registration_.get(), scratch_.get(), catalogue_.get(), task_.get()};
}

// The blocks of the host's four allocators and its pools. A call's own blocks are those of
// the scratch and task allocators; registration records and the custom-interval catalogue
// live as long as the task. Pools outlive no call, which the loader checks itself.
class Host::MemoryResources final : public ResourceKind {
public:
    explicit MemoryResources(const Host& host) : host_(host) {}

    // Registration and catalogue blocks are marked as task lifetime; scratch, task and pool
    // entries are not.
    void list_live(std::vector<LiveResource>& out) const override {
        for (const Allocator* allocator : {host_.registration_.get(), host_.scratch_.get(),
                                           host_.catalogue_.get(), host_.task_.get()}) {
            const bool task_lifetime = !call_scoped(allocator);
            for (const auto& [block, info] : allocator->live) {
                // snprintf truncates at 96 bytes, so an overlong description is cut rather than
                // overflowing.
                char what[96];
                std::snprintf(what, sizeof what, "%lld bytes at %p, flags 0x%x",
                              static_cast<long long>(info.size), block, info.flags);
                out.push_back({allocator->name, what, task_lifetime});
            }
        }
        for (const auto& [id, pool] : host_.pools_) {
            char what[96];
            std::snprintf(what, sizeof what, "pool at %p with %zu blocks", static_cast<const void*>(id),
                          pool->live.size());
            out.push_back({pool->name, what, false});
        }
    }

    // Only scratch and task blocks count as leaks; registration and catalogue blocks may outlive a
    // call.
    void list_leaks(std::vector<std::string>& out) const override {
        for (const Allocator* allocator : {host_.scratch_.get(), host_.task_.get()}) {
            for (const auto& [block, info] : allocator->live) {
                char flags[16];
                std::snprintf(flags, sizeof flags, "0x%x", info.flags);
                out.push_back(allocator->name + ": " + std::to_string(info.size) + " bytes, flags " + flags);
            }
        }
    }

private:
    bool call_scoped(const Allocator* allocator) const {
        return allocator == host_.scratch_.get() || allocator == host_.task_.get();
    }

    const Host& host_;
};

// Leaks come out in the order the resource kinds were added.
std::vector<std::string> Host::leaks() const {
    std::vector<std::string> out;
    for (const ResourceKind* kind : resource_kinds_) kind->list_leaks(out);
    return out;
}

std::vector<LiveResource> Host::live_resources() const {
    std::vector<LiveResource> out;
    for (const ResourceKind* kind : resource_kinds_) kind->list_live(out);
    // Sorting makes the listing independent of registration order and of each kind's internal map
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

std::map<std::string, std::string>& Host::libraries() { return data_sets_->libraries(); }

// ---- Host ----------------------------------------------------------------------------

Host::Host(HostSettings settings)
    : settings_(settings),
      usage_flags_(HOST_SERVICE_GROUPS, 0),
      block_(std::make_unique<HostBlock>()),
      task_record_(std::make_unique<TaskRecord>()),
      context_(std::make_unique<TaskContext>()),
      encoding_state_(std::make_unique<EncodingState>()),
      encoding_(std::make_unique<HostEncoding>()),
      transcoders_(std::make_unique<TranscoderBlock>()),
      environment_(std::make_unique<Environment>()) {
    data_sets_ = std::make_unique<DataSetStore>();
    utility_files_ = std::make_unique<UtilityFileStore>();
    output_data_sets_ = std::make_unique<OutputDataSetStore>();
    task_services_ = std::make_unique<TaskServices>();
    custom_intervals_ = std::make_unique<CustomIntervalHost>();
    statements_ = std::make_unique<StatementHost>(*this);
    registration_ = make_allocator("registration allocator");
    scratch_ = make_allocator("scratch allocator");
    catalogue_ = make_allocator("catalogue allocator");
    task_ = make_allocator("task allocator");
    memory_resources_ = std::make_unique<MemoryResources>(*this);
    // The environment's journals register when install_environment makes them.
    add_resource_kind(memory_resources_.get());
    add_resource_kind(&options_);
    add_resource_kind(data_sets_.get());
    add_resource_kind(utility_files_.get());
    add_resource_kind(output_data_sets_.get());
    add_resource_kind(task_services_.get());
    add_resource_kind(statements_.get());

    // Work a module does through its task context goes to the task allocator, whose blocks are
    // counted as leaks.
    context_->allocator = &task_->ops;
    task_record_->context = context_.get();
    set_host_encoding(settings.host_encoding, settings.compare_in_host);

    // The journals and extensions come with install_environment, below.
    environment_->ops.get_option = &environment_get_option;
    environment_->ops.nls = nullptr;
    environment_->host = this;

    // Every pointer in the HostBlock refers to something the host owns, so it stays valid for the
    // host's lifetime.
    HostBlock& b = *block_;
    b.service_table = services_.table();
    b.usage_flags = usage_flags_.data();
    b.current_task = task_record_.get();
    b.scratch_allocator = &scratch_->ops;
    b.upcase_table = upcase_table();
    b.class_table = class_table();
    b.registration_allocator = &registration_->ops;
    b.encoding_state = encoding_state_.get();
    b.catalogue_allocator = &catalogue_->ops;
    b.transcoders = transcoders_.get();
    b.environment = &environment_->ops;
    b.mode = 0;

    // The install functions run only after the HostBlock is complete, so each of them meets a
    // fully wired host.
    install_core_services(services_);
    install_message_services(services_);
    install_date_services(services_);
    install_option_services(services_);
    install_format_services(services_);
    install_allocation_services(services_);
    install_pool_services(services_);
    install_environment(*this);
    install_dataset_services(services_);
    install_utility_file_services(services_);
    install_output_dataset_services(*this);
    install_locale_services(services_);
    install_task_services(*this);
    install_custom_interval_extension(*this);
    install_statement_services(*this);
}

// Returns false when no failure is set for the name. Otherwise it returns true and, if status is
// given, stores the configured status there.
bool Host::service_fails(const std::string& name, int* status) const {
    auto it = service_failures_.find(name);
    if (it == service_failures_.end()) return false;
    if (status != nullptr) *status = it->second;
    return true;
}

Host::~Host() {
    // Teardown runs while the allocators still hold their blocks, so teardown functions can still
    // use them.
    run_teardown();
    custom_intervals_.reset();  // the extension's objects live in blocks of the host
    // The host owns every block it handed out (registration records included): what is
    // still live when the task ends is released with it. Tests find leaks through the
    // accounting before this point.
    for (Allocator* allocator : allocators()) {
        // Blocks still live are freed silently; leak checks must happen before destruction.
        for (auto& [block, info] : allocator->live) std::free(block);
        allocator->live.clear();
    }
    for (auto& [id, pool] : pools_) {
        for (auto& [block, info] : pool->live) std::free(block);
    }
}

// When present is false the encoding state points at no encoding, but the compare flag is still
// stored.
void Host::set_host_encoding(bool present, bool compare_in_host) {
    encoding_->compare_in_host = compare_in_host ? 1 : 0;
    encoding_state_->encoding = present ? encoding_.get() : nullptr;
}

void Host::restore(const Trace& trace) {
    // The journal is only ever truncated back to the trace point, never extended.
    if (trace.journal_size < journal_.size()) journal_.resize(trace.journal_size);
    std::copy(trace.usage_flags.begin(), trace.usage_flags.end(), usage_flags_.begin());
    failed_alloc_size_ = trace.failed_alloc_size;
}

void Host::clear_usage_flags() { std::fill(usage_flags_.begin(), usage_flags_.end(), 0); }

// May return null; services use serving() instead, which aborts rather than return without a host.
Host* Host::current() { return g_current; }

Host& Host::serving() {
    if (g_current == nullptr) {
        std::fprintf(stderr, "a host service was called with no current host\n");
        std::abort();
    }
    return *g_current;
}

void Host::record(JournalEntry entry) {
    // Only human-readable kinds are echoed to stderr, but every entry is appended to the journal.
    if (settings_.echo_journal &&
        (entry.kind == EntryKind::Diagnostic || entry.kind == EntryKind::Log ||
         entry.kind == EntryKind::Fault || entry.kind == EntryKind::Trap ||
         entry.kind == EntryKind::Message || entry.kind == EntryKind::CallMessage ||
         entry.kind == EntryKind::HostNote)) {
        std::fprintf(stderr, "%s\n", entry.text.c_str());
    }
    journal_.push_back(std::move(entry));
}

void Host::note(HostNoteCode code, std::vector<std::string> inserts, std::string text) {
    // Deduplicated on code and inserts, not on text: a second note with the same code and inserts
    // adds nothing, and the first text wins.
    if (!noted_.emplace(code, inserts).second) return;
    record({EntryKind::HostNote, 0, code, std::move(inserts), std::move(text)});
}

std::vector<JournalEntry> Host::entries(EntryKind kind) const {
    std::vector<JournalEntry> out;
    for (const auto& entry : journal_) {
        if (entry.kind == kind) out.push_back(entry);
    }
    return out;
}

std::vector<JournalEntry> Host::faults() const {
    std::vector<JournalEntry> out;
    for (const auto& entry : journal_) {
        // Traps count as faults, so calling an unimplemented service fails any faults().empty()
        // check.
        if (entry.kind == EntryKind::Fault || entry.kind == EntryKind::Trap) out.push_back(entry);
    }
    return out;
}

void Host::add_teardown(void (*function)(void*), void* object) {
    teardown_.emplace_back(function, object);
}

void Host::run_teardown() {
    // Sets the current host so teardown functions can call services. Task slots go first, then
    // utility files, then the registered functions in reverse order of registration.
    CurrentHost current(this);
    destroy_task_slots(*this);
    utility_files_->release_all();
    // The list is moved out before running, so a teardown that registers another one adds it to a
    // fresh list that this pass does not run.
    auto pending = std::move(teardown_);
    teardown_.clear();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) it->first(it->second);
}

// Saves the previous host and puts it back in the destructor, so nested scopes unwind correctly.
CurrentHost::CurrentHost(Host* host) : previous_(g_current) { g_current = host; }
CurrentHost::~CurrentHost() { g_current = previous_; }

// ---- Encoding tables -----------------------------------------------------------------

namespace {
// The tables cover ASCII letters and digits only: bytes outside a-z map to themselves in upcase,
// and any byte that is not an ASCII letter or digit has class 0.
struct EncodingTables {
    std::uint8_t upcase[256];
    std::uint8_t classes[256];
    constexpr EncodingTables() : upcase{}, classes{} {
        for (int c = 0; c < 256; ++c) {
            upcase[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
            classes[c] = c >= 'A' && c <= 'Z'   ? CLASS_UPPER
                         : c >= 'a' && c <= 'z' ? CLASS_LOWER
                         : c >= '0' && c <= '9' ? CLASS_DIGIT
                                                : 0;
        }
    }
};
// Built at compile time; the pointers handed out stay valid for the whole program.
constexpr EncodingTables kTables;
}  // namespace

const std::uint8_t* upcase_table() { return kTables.upcase; }
const std::uint8_t* class_table() { return kTables.classes; }

}  // namespace refhost
