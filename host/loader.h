// Loading modules as the runtime does, and calling their functions by name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/records.h"
#include "host/host.h"

namespace refhost {

// One argument as the host passes it: a number (slot type 1) or a text (slot type 2).
struct Argument {
    enum class Type { Numeric, Character };
    Type type = Type::Numeric;
    double number = 0.0;
    std::string text;          // blank-padded as given; passed with its own length
    std::uint8_t slot_type = 0;  // 0: 1 or 2 by type; otherwise this type byte (e.g. 5)
    // The length the host reports for a text, when it is not the text's own: negative, or
    // shorter than the text (a call reporting more than the text holds is refused).
    std::optional<std::int64_t> reported_length;

    static Argument numeric(double value);
    static Argument character(std::string value);
};

// The numeric result slot holds this NaN before the call, so that a result the callback
// left untouched can be told from one it wrote.
inline constexpr std::uint64_t UNTOUCHED_RESULT_BITS = 0x7FF8DEAD0000BEEFull;

// What a call left behind.
struct CallOutcome {
    std::string error;            // not empty: the call could not be made (bad arguments ...)
    CallStatus status = CALL_OK;
    bool character = false;
    double number = 0.0;          // numeric result as the callback left it
    bool number_written = false;  // the callback stored a numeric result
    std::string text;             // character result: the first `length` bytes written
    std::int64_t length = 0;      // the length the callback stored (-1 when it stored none)
    std::vector<std::uint8_t> flags;  // flag byte of every argument slot
};

// A function a loaded module registered.
struct FunctionEntry {
    std::string name;
    FunctionDescriptor descriptor;
    FunctionCallback callback;
    struct LoadedModule* module;
};

// A loaded module. Its address is the ModuleHandle the module was given by mcn_main.
struct LoadedModule {
    std::string path;
    void* library = nullptr;           // dlopen handle
    const VersionStamp* stamp = nullptr;
    const ModuleRecord* record = nullptr;
    FunctionList* function_list = nullptr;   // registration records, held until unload
    CallbackList* callback_list = nullptr;
    VersionRecord version{};                 // the copy hxvercn1 wrote
    std::vector<FunctionEntry> functions;
    class Runtime* runtime = nullptr;

    // The function of that name (any case) in this module, or null.
    const FunctionEntry* find(std::string_view name) const;
};

// A host task with the modules it loaded. Destroy callbacks registered by the modules run
// at teardown (the destructor), before the modules are unloaded.
class Runtime {
public:
    explicit Runtime(HostSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Host& host() { return host_; }

    // Opens a module with RTLD_LOCAL, calls mcn_main, follows the version stamp to the
    // module record and its handler, takes the function and callback lists and checks
    // them against each other. Null with a reason "PATH: why" in *error on failure. A
    // file this runtime already loaded gives its existing entry; a file that another live runtime
    // holds is refused (its module-wide variables belong to that host): copy it to
    // another path to load it side by side.
    LoadedModule* load(const std::string& path, std::string* error);

    // The function of that name (any case), or null; the first loaded module wins.
    const FunctionEntry* find(std::string_view name) const;

    // Calls a function with typed arguments as the runtime would; a character result gets
    // a buffer of `capacity` bytes. The host is current on this thread during the call.
    // Argument counts and types are checked against the descriptor first; a call that
    // cannot be made returns with `error` set and the callback not called. The host
    // journals a Fault when the callback writes past the result or into the call block
    // beyond the flag bits.
    CallOutcome call(const FunctionEntry& function, const std::vector<Argument>& args,
                     std::int64_t capacity = 200);

    // The same, leaving what the call left in *outcome. The runtime keeps the call block,
    // the argument copies and the result buffer between calls, and *outcome keeps its own
    // buffers, so a caller that reuses one outcome makes repeated calls without
    // allocating.
    void call_into(const FunctionEntry& function, const std::vector<Argument>& args,
                   CallOutcome* outcome, std::int64_t capacity = 200);

    // The same by function name (any case); an unknown name gives `error`.
    CallOutcome call(std::string_view name, const std::vector<Argument>& args,
                     std::int64_t capacity = 200);

    // Runs the task's destroy callbacks and unloads every module (the destructor does
    // this too). The registration records go back to the registration allocator.
    void shutdown();

    const std::vector<std::unique_ptr<LoadedModule>>& modules() const { return modules_; }

private:
    // What a call needs besides its outcome, kept from one call to the next. Each text
    // argument has a block of exactly its length so that a read beyond it is caught by
    // the sanitizers; the block is replaced only when the length changes.
    struct CallScratch {
        std::vector<std::uint64_t> call_storage;
        std::vector<double> numbers;
        std::vector<TextArgument> texts;
        std::vector<std::unique_ptr<char[]>> text_storage;
        std::vector<std::size_t> text_sizes;
        std::unique_ptr<unsigned char[]> buffer;
        std::size_t buffer_size = 0;
        bool busy = false;  // a call is running on this scratch
    };

    Host host_;
    std::vector<std::unique_ptr<LoadedModule>> modules_;
    CallScratch scratch_;
};

}  // namespace refhost
