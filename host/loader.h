// Loading modules as the runtime does, and calling their functions by name.
#pragma once

#include <cstdint>
#include <memory>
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

    static Argument numeric(double value);
    static Argument character(std::string value);
};

// What a call left behind.
struct CallOutcome {
    CallStatus status = CALL_OK;
    bool character = false;
    double number = 0.0;          // numeric result as the callback left it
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

struct LoadedModule {
    std::string path;
    void* library = nullptr;           // dlopen handle
    const VersionStamp* stamp = nullptr;
    const ModuleRecord* record = nullptr;
    std::vector<FunctionEntry> functions;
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
    // them against each other. Null with a reason in *error on failure.
    LoadedModule* load(const std::string& path, std::string* error);

    // The function of that name (any case), or null.
    const FunctionEntry* find(std::string_view name) const;

    // Calls a function with typed arguments as the runtime would; a character result gets
    // a buffer of `capacity` bytes.
    CallOutcome call(const FunctionEntry& function, const std::vector<Argument>& args,
                     std::int64_t capacity = 200);

    const std::vector<std::unique_ptr<LoadedModule>>& modules() const { return modules_; }

private:
    Host host_;
    std::vector<std::unique_ptr<LoadedModule>> modules_;
};

}  // namespace refhost
