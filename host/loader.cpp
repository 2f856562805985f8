// Loading modules as the runtime does and calling their functions.
#include "host/loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "frame/missing.h"

namespace refhost {

namespace {

using MainFunction = const VersionStamp* (*)(HostBlock*, ModuleHandle);
using VersionFunction = int (*)(void*);

// Which runtime holds each open library. dlopen gives the same handle for the same file,
// and a module's variables can serve one host only.
std::mutex g_owners_mutex;
// load() adds a handle here under g_owners_mutex, and shutdown() or a failed load erases it before
// dlclose. A handle therefore maps to a runtime only while that runtime holds the library open.
std::map<void*, Runtime*> g_owners;

// sizeof is the 22 characters plus their NUL, so check_stamp also requires a zero byte right after
// the '='.
constexpr char kImageInformation[] = "VEL_Image_Information=";
// Bytes of kGuardByte placed after the VersionRecord that hxvercn1 fills; any of them changed
// means it wrote past the record.
constexpr std::size_t kVersionGuard = 64;
// A multiple of 8, as same_bytes requires, since the guard is compared with it in one piece.
constexpr std::size_t kResultGuard = 32;
constexpr std::uint8_t kGuardByte = 0xFD;
// Fills the whole result capacity before each call, so bytes the callback did not write do not
// show text left over from an earlier call.
constexpr std::uint8_t kResultPoison = 0xA5;
// The guard behind a character result, compared as one block after each call.
constexpr std::array<std::uint8_t, kResultGuard> kGuardBytes = [] {
    std::array<std::uint8_t, kResultGuard> bytes{};
    bytes.fill(kGuardByte);
    return bytes;
}();
// Upper bound for a character result's capacity. call_into refuses a larger one before allocating
// capacity plus the guard.
constexpr std::int64_t kMaxCapacity = std::int64_t{1} << 24;
// Upper bound for a module's function count, checked before the callback list size is computed
// from it.
constexpr std::uint32_t kMaxFunctions = 4096;
constexpr int kMaxArguments = 10;  // 3 bits each in a 32-bit type word

// Lengths are compared first, then each byte after toupper. The cast to unsigned char keeps
// toupper defined for bytes above 127.
bool equal_ignore_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// A NUL-padded text field: its text, or an error when it is not terminated within the field.
bool read_padded(const char* field, std::size_t size, std::string* text) {
    const void* nul = std::memchr(field, 0, size);
    if (nul == nullptr) return false;
    const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nul) - field);
    for (std::size_t i = n; i < size; ++i) {
        if (field[i] != 0) return false;
    }
    text->assign(field, n);
    return true;
}

// Returns an empty string when the stamp passes, otherwise the first reason found. The null test
// must come first because every later test dereferences the stamp.
std::string check_stamp(const VersionStamp* stamp) {
    if (stamp == nullptr) return "mcn_main returned null";
    if (std::memcmp(stamp->image_information, kImageInformation, sizeof kImageInformation) != 0 ||
        stamp->image_information[23] != 0) {
        return "the version stamp does not begin with \"VEL_Image_Information=\"";
    }
    if (stamp->magic != VERSION_STAMP_MAGIC || stamp->eight != 8) {
        return "the version stamp's constants are wrong";
    }
    // The list must be the stamp's own modules array, not a pointer to storage elsewhere.
    if (stamp->module_list != &stamp->modules[0]) {
        return "the version stamp's module list does not point into the stamp";
    }
    // modules[1] serves as the terminator, so exactly one non-null record is accepted.
    if (stamp->modules[0] == nullptr || stamp->modules[1] != nullptr) {
        return "the version stamp's module list does not hold exactly one module record";
    }
    return {};
}

// Each field must hold the fixed value shown. A mismatch rejects the module before load() calls
// its handler, so a record with wrong constants never gets to register functions.
std::string check_record(const ModuleRecord* record) {
    std::string name;
    if (record->zero != 0 || record->all_ones != 0xFFFF || record->size_a != 0x400 ||
        record->size_b != 0x400 || record->one != 1 || record->release_code != 0x25D3 ||
        record->fifteen != 15 || record->three != 3) {
        return "the module record's constants are wrong";
    }
    for (std::uint8_t byte : record->zero_tail) {
        if (byte != 0) return "the module record's tail is not zero";
    }
    if (!read_padded(record->short_name, sizeof record->short_name, &name) || name.empty()) {
        return "the module record's short name is not a NUL-padded text of 1 to 11 characters";
    }
    if (record->handler == nullptr) return "the module record names no registration handler";
    if (record->matherr_float == nullptr || record->matherr_long == nullptr ||
        record->module_record_service == nullptr) {
        return "the module record lacks one of its entry addresses";
    }
    return {};
}

// *name is filled before the later tests, so every message after the first can start with the
// function's name.
std::string check_descriptor(const FunctionDescriptor& row, std::string* name) {
    if (!read_padded(row.name, sizeof row.name, name) || name->empty()) {
        return "a function name is not a NUL-padded text of 1 to 15 characters";
    }
    for (char c : *name) {
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              c == '_')) {
            return "function name " + *name + " is not upper case";
        }
    }
    for (std::uint8_t byte : row.zero) {
        if (byte != 0) return *name + ": the 8 bytes after the name are not zero";
    }
    if (row.constant_42 != DESCRIPTOR_CONSTANT) return *name + ": the row constant is not 0x42";
    if (row.result_type != RESULT_NUMERIC && row.result_type != RESULT_CHARACTER) {
        return *name + ": unknown result type";
    }
    // min_args may equal max_args. max_args above kMaxArguments would need more than the type
    // word's 3-bit fields.
    if (row.min_args > row.max_args || row.max_args > kMaxArguments) {
        return *name + ": bad argument counts";
    }
    // Each declared argument's 3-bit field must lie in ARG_NUMERIC through ARG_EITHER, so a zero
    // field inside the declared count is refused.
    for (int i = 0; i < row.max_args; ++i) {
        const std::uint32_t type = argument_type(row.arg_types, i);
        if (type < ARG_NUMERIC || type > ARG_EITHER) {
            return *name + ": argument " + std::to_string(i + 1) + " has no type";
        }
    }
    // Example: max_args 2 shifts out the two arguments' 6 bits, and every higher bit must then be
    // zero.
    if (row.max_args < kMaxArguments && (row.arg_types >> (3 * row.max_args)) != 0) {
        return *name + ": type bits beyond the last argument";
    }
    return {};
}

// Whether two small records hold the same bytes, compared a word at a time in line (a
// library call per record would cost more than the comparison).
template <std::size_t Bytes>
bool same_bytes(const void* a, const void* b) {
    // memcpy reads each 8-byte word without alignment requirements. OR-ing the XORs leaves zero
    // only when every word matches.
    static_assert(Bytes % 8 == 0);
    std::uint64_t difference = 0;
#pragma GCC unroll 8
    for (std::size_t at = 0; at < Bytes; at += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, static_cast<const unsigned char*>(a) + at, 8);
        std::memcpy(&y, static_cast<const unsigned char*>(b) + at, 8);
        difference |= x ^ y;
    }
    return difference == 0;
}

// 32 zero bytes. same_bytes reads sizeof host_data bytes from it when checking the call block.
constexpr std::array<std::uint64_t, 4> kZeroWords{};

// Gives *v exactly `count` elements in a block of exactly that size, keeping the block
// (and whatever it holds) when it already fits: a read beyond the end stays a read beyond
// an allocation.
template <typename T>
void size_exactly(std::vector<T>* v, std::size_t count) {
    // Both size and capacity must equal count. Example: size 3 with capacity 4 and count 3 still
    // gets a new block. The old block is freed when the swapped-out temporary is destroyed.
    if (v->size() != count || v->capacity() != count) std::vector<T>(count).swap(*v);
}

// Disarms the host's fault countdown when a call or a load ends, whichever way it ends:
// a countdown the operation did not use must not fail an allocation of the next one.
class DisarmAtEnd {
public:
    explicit DisarmAtEnd(Host& host) : host_(host) {}
    // Runs on every exit from load() or call_into(), including early returns through fail and the
    // argument refusals.
    ~DisarmAtEnd() { host_.disarm_allocation_failure(); }
    DisarmAtEnd(const DisarmAtEnd&) = delete;
    DisarmAtEnd& operator=(const DisarmAtEnd&) = delete;

private:
    Host& host_;
};

}  // namespace

Argument Argument::numeric(double value) {
    Argument argument;
    argument.type = Type::Numeric;
    argument.number = value;
    return argument;
}

Argument Argument::character(std::string value) {
    Argument argument;
    argument.type = Type::Character;
    argument.text = std::move(value);
    return argument;
}

// Linear scan in registration order; the first case-insensitive match is returned.
const FunctionEntry* LoadedModule::find(std::string_view name) const {
    for (const FunctionEntry& entry : functions) {
        if (equal_ignore_case(entry.name, name)) return &entry;
    }
    return nullptr;
}

Runtime::Runtime(HostSettings settings) : host_(settings) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
    // Teardown runs before any dlclose, because destroy callbacks are code inside the modules.
    host_.run_teardown();
    Allocator& registration = host_.registration_allocator();
    // Modules are unloaded in the reverse of their load order.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
        LoadedModule& module = **it;
        if (module.function_list != nullptr) host_.release(registration, module.function_list, -1, 4);
        if (module.callback_list != nullptr) host_.release(registration, module.callback_list, -1, 4);
        if (module.library != nullptr) {
            {
                // The owner entry is dropped before dlclose, under the same mutex that load()
                // takes.
                std::lock_guard lock(g_owners_mutex);
                g_owners.erase(module.library);
            }
            dlclose(module.library);
        }
    }
    modules_.clear();
}

LoadedModule* Runtime::load(const std::string& path, std::string* error) {
    std::string ignored;
    // reason refers either to the caller's string or to a local one, so each path can write it
    // without testing error.
    std::string& reason = error != nullptr ? *error : ignored;
    reason.clear();
    // Declared before anything that can fail, so every return below disarms the countdown.
    const DisarmAtEnd disarm(host_);

    // RTLD_NOW resolves all of the library's symbols here, so an unresolved import fails the load
    // rather than a later call.
    void* library = dlopen(path.c_str(), RTLD_LOCAL | RTLD_NOW);
    if (library == nullptr) {
        // Every refusal reads "PATH: why"; the dynamic loader's message names the path
        // itself, so it is named once.
        const char* message = dlerror();
        std::string why = message != nullptr ? message : "cannot open the module";
        // rfind at position 0 is a prefix test. Example: path "/m.so" and message "/m.so: no such
        // file" become "/m.so: no such file", with the path named once.
        if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
        reason = path + ": " + why;
        return nullptr;
    }
    {
        std::lock_guard lock(g_owners_mutex);
        // emplace inserts nothing when the handle is already mapped, whichever runtime owns it.
        auto [it, inserted] = g_owners.emplace(library, this);
        if (!inserted) {
            Runtime* owner = it->second;
            dlclose(library);  // drop the reference this dlopen added
            // Only the owning runtime gets its existing entry back. Any other caller gets the
            // refusal below.
            if (owner == this) {
                for (const auto& module : modules_) {
                    if (module->library == library) return module.get();
                }
            }
            reason = path + ": already loaded by another host; load a copy from another path";
            return nullptr;
        }
    }

    auto module = std::make_unique<LoadedModule>();
    module->path = path;
    module->library = library;
    module->runtime = this;
    // Undoes what has been taken so far: registration records, then the owner entry, then the
    // library reference. The unique_ptr frees the LoadedModule itself when load returns.
    auto fail = [&](std::string why) -> LoadedModule* {
        reason = path + ": " + why;
        Allocator& registration = host_.registration_allocator();
        if (module->function_list != nullptr) host_.release(registration, module->function_list, -1, 4);
        if (module->callback_list != nullptr) host_.release(registration, module->callback_list, -1, 4);
        {
            std::lock_guard lock(g_owners_mutex);
            g_owners.erase(library);
        }
        dlclose(library);
        return nullptr;
    };

    // Both entry points are looked up before either is called, so a module lacking one runs none
    // of its code.
    auto main_function = reinterpret_cast<MainFunction>(dlsym(library, "mcn_main"));
    auto version_function = reinterpret_cast<VersionFunction>(dlsym(library, "hxvercn1"));
    if (main_function == nullptr || version_function == nullptr) {
        return fail("the module does not export mcn_main and hxvercn1");
    }

    // current lives until load returns, so it spans mcn_main, hxvercn1 and both handler calls.
    CurrentHost current(&host_);
    // The LoadedModule's address is the handle. It stays valid because only the unique_ptr moves
    // into modules_, not the object.
    const VersionStamp* stamp = main_function(host_.block(), module.get());
    if (std::string why = check_stamp(stamp); !why.empty()) return fail(why);
    module->stamp = stamp;
    module->record = stamp->modules[0];
    if (std::string why = check_record(module->record); !why.empty()) return fail(why);

    // The version record: exactly 208 bytes, nothing beyond.
    unsigned char version[sizeof(VersionRecord) + kVersionGuard];
    // The record area and the guard behind it are all set to kGuardByte, so only the guard bytes
    // are inspected afterwards.
    std::memset(version, kGuardByte, sizeof version);
    if (version_function(version) != 0) return fail("hxvercn1 did not return 0");
    for (std::size_t i = sizeof(VersionRecord); i < sizeof version; ++i) {
        if (version[i] != kGuardByte) return fail("hxvercn1 wrote beyond 208 bytes");
    }
    std::memcpy(&module->version, version, sizeof(VersionRecord));

    // Exactly two registration allocations must happen across the two handler calls, and both
    // returned pointers must be live blocks of that allocator.
    const std::int64_t registration_before = host_.registration_allocator().total_allocations;
    module->function_list = static_cast<FunctionList*>(module->record->handler(1));
    module->callback_list = static_cast<CallbackList*>(module->record->handler(2));
    if (module->function_list == nullptr) return fail("the handler gave no function list");
    if (module->callback_list == nullptr) return fail("the handler gave no callback list");
    Allocator& registration = host_.registration_allocator();
    if (host_.registration_allocator().total_allocations - registration_before != 2 ||
        registration.live.count(module->function_list) == 0 ||
        registration.live.count(module->callback_list) == 0) {
        return fail("the registration records do not come from the registration allocator");
    }
    const std::uint32_t count = module->function_list->count;
    if (count == 0 || count > kMaxFunctions) return fail("bad function count");
    if (registration.live.at(module->function_list).size != sizeof(FunctionList)) {
        return fail("the function list is not 16 bytes");
    }
    // The callback list is an 8-byte header plus one 8-byte pointer per function. Example: count 3
    // needs 8 + 24 = 32 bytes.
    if (registration.live.at(module->callback_list).size != 8 + 8 * static_cast<std::int64_t>(count)) {
        return fail("the callback list does not hold one callback per function");
    }
    const FunctionDescriptor* table = module->function_list->table;
    if (table == nullptr) return fail("the function list has no table");

    // Names must be unique without regard to case. module->find sees only the entries added so
    // far, so a second spelling of a name is caught.
    for (std::uint32_t i = 0; i < count; ++i) {
        FunctionEntry entry;
        if (std::string why = check_descriptor(table[i], &entry.name); !why.empty()) return fail(why);
        if (module->find(entry.name) != nullptr) return fail("function " + entry.name + " is listed twice");
        // The descriptor is copied, so later changes to the module's table do not alter the checks
        // made at call time.
        entry.descriptor = table[i];
        entry.callback = module->callback_list->callbacks[i];
        if (entry.callback == nullptr) return fail("function " + entry.name + " has no callback");
        entry.module = module.get();
        module->functions.push_back(std::move(entry));
    }

    // The module joins modules_ only after every check has passed; any earlier return frees it.
    modules_.push_back(std::move(module));
    return modules_.back().get();
}

// Modules are searched in load order, so a name registered by two modules resolves to the earlier
// one.
const FunctionEntry* Runtime::find(std::string_view name) const {
    for (const auto& module : modules_) {
        if (const FunctionEntry* entry = module->find(name)) return entry;
    }
    return nullptr;
}

CallOutcome Runtime::call(std::string_view name, const std::vector<Argument>& args,
                          std::int64_t capacity) {
    // For an unknown name the callback is not reached, and the outcome keeps its defaults apart
    // from error.
    if (const FunctionEntry* function = find(name)) return call(*function, args, capacity);
    CallOutcome outcome;
    outcome.error = "unknown function " + std::string(name);
    return outcome;
}

CallOutcome Runtime::call(const FunctionEntry& function, const std::vector<Argument>& args,
                          std::int64_t capacity) {
    CallOutcome outcome;
    call_into(function, args, &outcome, capacity);
    return outcome;
}

void Runtime::call_into(const FunctionEntry& function, const std::vector<Argument>& args,
                        CallOutcome* out, std::int64_t capacity) {
    const DisarmAtEnd disarm(host_);
    CallOutcome& outcome = *out;
    // Every field is reset, so a reused outcome keeps nothing from an earlier call. flags is
    // resized further down, or cleared on each refusal.
    outcome.error.clear();
    outcome.status = CALL_OK;
    outcome.number = 0.0;
    outcome.number_written = false;
    outcome.text.clear();
    outcome.length = 0;
    const FunctionDescriptor& row = function.descriptor;
    outcome.character = row.result_type == RESULT_CHARACTER;
    const int n = static_cast<int>(args.size());
    // Example: min 1, max 3 and 4 arguments give "F takes 1 to 3 arguments, not 4"; min = max = 2
    // gives "takes 2 arguments".
    if (n < row.min_args || n > row.max_args || n > kMaxArguments) {
        outcome.error = function.name + " takes " +
                        (row.min_args == row.max_args
                             ? std::to_string(row.min_args)
                             : std::to_string(row.min_args) + " to " + std::to_string(row.max_args)) +
                        " arguments, not " + std::to_string(n);
        outcome.flags.clear();
        return;
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t type = argument_type(row.arg_types, i);
        const bool numeric = args[i].type == Argument::Type::Numeric;
        // ARG_EITHER matches neither test, so it accepts both kinds.
        if ((type == ARG_NUMERIC && !numeric) || (type == ARG_CHARACTER && numeric)) {
            outcome.error = "argument " + std::to_string(i + 1) + " of " + function.name +
                            " must be " + (type == ARG_NUMERIC ? "a number" : "a text");
            outcome.flags.clear();
            return;
        }
    }
    for (int i = 0; i < n; ++i) {
        // Only a reported length larger than the text is refused. Negative or shorter lengths are
        // passed to the callback unchanged.
        if (args[i].reported_length && *args[i].reported_length > static_cast<std::int64_t>(args[i].text.size())) {
            outcome.error = "argument " + std::to_string(i + 1) + " reports more bytes than its text holds";
            outcome.flags.clear();
            return;
        }
    }
    // Capacity is checked only for character results; a numeric call ignores it.
    if (outcome.character && (capacity < 0 || capacity > kMaxCapacity)) {
        outcome.error = "result capacity out of range";
        outcome.flags.clear();
        return;
    }

    // A call made from inside a callback gets scratch of its own; otherwise the
    // runtime's is reused (and nothing is built for the nested case).
    std::unique_ptr<CallScratch> nested;
    // busy is set while a call runs on scratch_. A callback that calls back in gets fresh scratch,
    // which is freed when the nested call returns.
    if (scratch_.busy) nested = std::make_unique<CallScratch>();
    CallScratch& scratch = nested ? *nested : scratch_;
    // Clears busy on every return path below, so scratch_ is not left marked after the call.
    struct BusyWhileCalling {
        CallScratch& scratch;
        explicit BusyWhileCalling(CallScratch& s) : scratch(s) { scratch.busy = true; }
        ~BusyWhileCalling() { scratch.busy = false; }
    } busy(scratch);

    // The call block with its argument slots, the values and the texts. Every word of
    // them is written here, so the blocks are only resized, never cleared first.
    const std::size_t count = static_cast<std::size_t>(n);
    static_assert(offsetof(FunctionCall, args) % 8 == 0 && sizeof(ArgumentSlot) % 8 == 0);
    // Sized in words: the header bytes before args plus 16 bytes per slot, divided by 8. The
    // static_assert guarantees the division leaves no remainder.
    size_exactly(&scratch.call_storage, (offsetof(FunctionCall, args) + sizeof(ArgumentSlot) * count) / 8);
    size_exactly(&scratch.numbers, count);
    size_exactly(&scratch.texts, count);
    // text_storage only grows. Each entry is replaced on its own below when its argument's length
    // changes.
    if (scratch.text_storage.size() < count) {
        scratch.text_storage.resize(count);
        scratch.text_sizes.resize(count, 0);
    }
    auto* call = reinterpret_cast<FunctionCall*>(scratch.call_storage.data());
    double* const numbers = scratch.numbers.data();
    TextArgument* const texts = scratch.texts.data();
    // Only the header is cleared, because the loop writes every slot in full.
    std::memset(call, 0, offsetof(FunctionCall, args));
    call->arg_count = n;
    // What the host wrote for each argument, kept on the stack to compare after the call.
    // Everything is held and stored as whole words: a record assembled from narrower
    // stores and read back at once stalls the processor.
    struct Written {
        std::uint64_t slot_head;  // slot type, flags 0, six zero bytes
        const void* value;
        double number;
        std::int64_t text_length;
        const char* text;
    };
    // Holds up to kMaxArguments entries, which fits because n was checked against that bound
    // above.
    Written written[kMaxArguments];
    static_assert(offsetof(ArgumentSlot, type) == 0 && sizeof(ArgumentSlot) == 16 &&
                  offsetof(ArgumentSlot, value) == 8);
    for (std::size_t i = 0; i < count; ++i) {
        const Argument& argument = args[i];
        Written& w = written[i];
        const bool numeric = argument.type == Argument::Type::Numeric;
        // A nonzero slot_type overrides the usual 1 or 2 derived from the argument's kind.
        w.slot_head = argument.slot_type != 0 ? argument.slot_type : numeric ? SLOT_NUMERIC : SLOT_CHARACTER;
        w.number = 0.0;
        w.text_length = 0;
        w.text = nullptr;
        if (numeric) {
            w.number = argument.number;
            w.value = &numbers[i];
        } else {
            const std::size_t size = argument.text.size();
            std::unique_ptr<char[]>& storage = scratch.text_storage[i];
            // The block is replaced whenever the length changes, so it always ends exactly at the
            // text.
            if (!storage || scratch.text_sizes[i] != size) {
                storage = std::make_unique<char[]>(size);
                scratch.text_sizes[i] = size;
            }
            std::memcpy(storage.get(), argument.text.data(), size);
            // The callback sees the reported length when one is given, otherwise the text's real
            // size.
            w.text_length = argument.reported_length.value_or(static_cast<std::int64_t>(size));
            w.text = storage.get();
            w.value = &texts[i];
        }
        const std::uint64_t slot_words[2] = {w.slot_head, reinterpret_cast<std::uintptr_t>(w.value)};
        std::memcpy(&call->args[i], slot_words, sizeof slot_words);
        numbers[i] = w.number;
        // not_read must still be zero after the call; text_kept tests it as the record's first
        // word.
        std::memset(texts[i].not_read, 0, sizeof texts[i].not_read);
        texts[i].length = w.text_length;
        texts[i].text = w.text;
    }

    double number = std::bit_cast<double>(UNTOUCHED_RESULT_BITS);
    // A length of -1 stands for no length stored; it survives into outcome.length if the callback
    // never writes one.
    TextResult text_result{capacity, -1, nullptr};
    void* result = &number;
    // size is used only for character results, whose capacity was already checked to be
    // non-negative.
    const std::size_t size = static_cast<std::size_t>(capacity);
    if (outcome.character) {
        // The result buffer is capacity plus kResultGuard bytes, reallocated only when the
        // capacity changes.
        if (!scratch.buffer || scratch.buffer_size != size) {
            scratch.buffer = std::make_unique<unsigned char[]>(size + kResultGuard);
            scratch.buffer_size = size;
        }
        std::memset(scratch.buffer.get(), kResultPoison, size);
        std::memcpy(scratch.buffer.get() + size, kGuardBytes.data(), kResultGuard);
        text_result.buffer = reinterpret_cast<char*>(scratch.buffer.get());
        result = &text_result;
    }

    // Counted before the call so that a pool the callback created and left live can be detected
    // afterwards.
    const std::int64_t pools_before = host_.live_pools();
    // The host's notes are made once per outermost call.
    if (!nested) host_.begin_call();
    {
        CurrentHost current(&host_);
        outcome.status = function.callback(call, result);
    }
    // Runs after every call, nested ones included.
    host_.release_option_copies();

    // What the callback may not do: write into the call block beyond the flag bits, into
    // the argument values, past the result's capacity.
    auto fault = [&](std::string what) {
        host_.record({EntryKind::Fault, 0, 0, {}, function.name + ": " + what});
    };
    // The call block, the values and the text records are compared with what the host
    // wrote, word by word in line; the texts with the arguments they were copied from.
    // Faults are journaled in a fixed order: call block, pools, then each argument.
    if (outcome.flags.size() != count) outcome.flags.resize(count);
    // The header must come back unchanged: same count, zero padding and all-zero host_data.
    bool call_block_kept = call->arg_count == n && call->padding == 0 &&
                           same_bytes<sizeof call->host_data>(call->host_data, kZeroWords.data());
    // A slot is read as its two words (type, flags and six zero bytes; the value
    // pointer) and compared with the host's, the rejected bit aside.
    constexpr std::uint64_t kRejectedBit = std::uint64_t{FLAG_REJECTED} << (8 * offsetof(ArgumentSlot, flags));
    unsigned arguments_written = 0;  // bit i: the callback wrote into argument i
    for (std::size_t i = 0; i < count; ++i) {
        const Written& w = written[i];
        std::uint64_t words[2];
        std::memcpy(words, &call->args[i], sizeof words);
        // The flags byte is reported for every argument whether or not the slot was otherwise
        // kept.
        outcome.flags[i] = static_cast<std::uint8_t>(words[0] >> (8 * offsetof(ArgumentSlot, flags)));
        call_block_kept = call_block_kept && (((words[0] & ~kRejectedBit) ^ w.slot_head) |
                                              (words[1] ^ reinterpret_cast<std::uintptr_t>(w.value))) == 0;
        std::uint64_t text_words[3];
        std::memcpy(text_words, &texts[i], sizeof text_words);
        static_assert(sizeof(TextArgument) == sizeof text_words);
        // Kept means not_read is still zero and the length and pointer match what was written.
        const bool text_kept = (text_words[0] | (text_words[1] ^ static_cast<std::uint64_t>(w.text_length)) |
                                (text_words[2] ^ reinterpret_cast<std::uintptr_t>(w.text))) == 0;
        const Argument& argument = args[i];
        // Numbers are compared bitwise, so a NaN argument that was left alone still counts as
        // unchanged.
        if (!same_bytes<sizeof(double)>(&numbers[i], &w.number) || !text_kept ||
            (argument.type == Argument::Type::Character &&
             std::memcmp(w.text, argument.text.data(), argument.text.size()) != 0)) {
            // At most 10 bits are used, because count is bounded by kMaxArguments.
            arguments_written |= 1u << i;
        }
    }
    if (!call_block_kept) fault("the callback wrote into the call block");
    if (host_.live_pools() > pools_before) fault("the callback left a memory pool live");
    // Stops once no bits remain, so faults are journaled in argument order and nothing is scanned
    // after the last written argument.
    for (std::size_t i = 0; arguments_written != 0; ++i, arguments_written >>= 1) {
        if ((arguments_written & 1u) != 0) fault("the callback wrote into argument " + std::to_string(i + 1));
    }

    if (outcome.character) {
        const unsigned char* buffer = scratch.buffer.get();
        if (!same_bytes<kResultGuard>(buffer + size, kGuardBytes.data())) {
            fault("the callback wrote past the result's capacity");
        }
        // Both fields must be exactly what the host wrote; a changed pointer would also make
        // reading the text below meaningless.
        if (text_result.capacity != capacity || text_result.buffer != reinterpret_cast<const char*>(buffer)) {
            fault("the callback changed the result's capacity or buffer");
        }
        // The raw length is reported even when out of range; only the text copied below is
        // bounded.
        outcome.length = text_result.length;
        if (text_result.length > capacity || text_result.length < -1) {
            fault("the callback stored a result length outside 0 to the capacity");
        }
        // Example: capacity 200 with length -1 shows 0 bytes; length 250 shows 200 bytes and has
        // already journaled a fault.
        const std::int64_t shown = std::clamp<std::int64_t>(text_result.length, 0, capacity);
        outcome.text.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(shown));
    } else {
        outcome.number = number;
        // A callback that stores exactly the sentinel NaN counts as not having written a result.
        outcome.number_written = !same_bits(number, std::bit_cast<double>(UNTOUCHED_RESULT_BITS));
    }
}

}  // namespace refhost
