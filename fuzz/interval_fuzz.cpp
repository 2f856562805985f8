// Feeds arbitrary bytes to the interval-name parser and, as arguments, to every interval
// callback built so far. The first byte picks the target and the result capacity; a
// callback must neither crash nor leave anything behind in the host.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/bound_host.h"
#include "host/loader.h"
#include "interval/interval_names.h"

namespace {

// The modules under test and the function each registers.
const char* const kModules[] = {"shift_name", "format_advice", "name_check", "nesting"};

struct Fixture {
    refhost::Runtime runtime;
    std::vector<const refhost::FunctionEntry*> functions;
};

Fixture* fixture = nullptr;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "interval_fuzz: %s\n", what.c_str());
    std::abort();
}

void check_host(refhost::Host& host, const char* context) {
    for (const auto& entry : host.faults()) fail(std::string(context) + ": host fault: " + entry.text);
    if (host.live_call_blocks() != 0) fail(std::string(context) + ": a call left a block behind");
    host.journal().clear();
}

void fuzz_parser(const std::uint8_t* data, std::size_t size) {
    static refhost::BoundHost* bound = new refhost::BoundHost();
    IntervalSpec interval;
    const int length = static_cast<int>(size);
    const int status = parse_interval_name(reinterpret_cast<const char*>(data), length, &interval);
    if (status == NAME_OK) {
        if (interval.name_length < 1 || interval.name_length > INTERVAL_NAME_MAX) fail("parsed name length out of range");
        IntervalSpec shift;
        shift_interval_of(&interval, &shift);
        char name[32];
        std::int16_t name_length = 0, long_width = 0, short_width = 0;
        default_interval_format(&interval, name, &name_length, &long_width, &short_width);
        // Built-in formats have at most 8 characters; a custom interval's up to 32.
        const int longest = interval.kind == KIND_CUSTOM ? 32 : 8;
        if (name_length < 0 || name_length > longest) fail("format name length out of range");
    }
    check_host(bound->host, "parser");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture = new Fixture();
    for (const char* module : kModules) {
        std::string error;
        refhost::LoadedModule* loaded =
            fixture->runtime.load(std::string(CAL_MODULE_DIR) + "/" + module + ".so", &error);
        if (loaded == nullptr || loaded->functions.size() != 1) fail(std::string("cannot load ") + module + ": " + error);
        fixture->functions.push_back(&loaded->functions[0]);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    ++data;
    --size;
    const std::size_t target = selector % (1 + fixture->functions.size());
    if (target == 0) {
        fuzz_parser(data, size);
        return 0;
    }
    const refhost::FunctionEntry& function = *fixture->functions[target - 1];
    // Capacities from 0 to 31 reach the cuts of every result; the rest get a roomy buffer.
    const std::int64_t capacity = (selector >> 2) < 32 ? (selector >> 2) : 200;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<refhost::Argument> args;
    if (function.descriptor.max_args == 1) {
        args.push_back(refhost::Argument::character(bytes));
    } else {
        // Two texts: split at the first 0xFF byte, or in the middle.
        std::size_t cut = bytes.find('\xFF');
        std::string second;
        if (cut == std::string::npos) cut = bytes.size() / 2;
        else second = bytes.substr(cut + 1);
        if (second.empty()) second = bytes.substr(cut);
        args.push_back(refhost::Argument::character(bytes.substr(0, cut)));
        args.push_back(refhost::Argument::character(second));
    }
    const refhost::CallOutcome outcome = fixture->runtime.call(function, args, capacity);
    if (!outcome.error.empty()) fail("call refused: " + outcome.error);
    if (outcome.length > capacity) fail("result longer than its capacity");
    check_host(fixture->runtime.host(), function.name.c_str());
    return 0;
}
