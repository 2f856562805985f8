// Feeds arbitrary bytes to the interval-name parser and, as arguments, to every interval
// callback built so far. The first byte picks the target and the result capacity; a
// callback must neither crash nor leave anything behind in the host.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/bound_host.h"
#include "host/loader.h"
#include "frame/missing.h"
#include "interval/interval_names.h"

namespace {

// The modules under test and the function each registers.
const char* const kModules[] = {"shift_name",   "format_advice", "name_check",        "nesting",
                                "season_total", "cycle_label",   "three_value_guess", "two_value_fit"};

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

// A number from the input: its mode byte picks a raw bit pattern, a date, a datetime, a
// small count or a missing value, so that the callbacks' interesting values are reached.
double number_from(const std::string& bytes, std::size_t* at) {
    auto take = [&](int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n && *at < bytes.size(); ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[(*at)++]);
        return v;
    };
    const std::uint64_t mode = take(1);
    switch (mode % 5) {
    case 0: {
        const std::uint64_t bits = take(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 1: return static_cast<double>(static_cast<std::int64_t>(take(3) % 6727397) - 138061);  // a date
    case 2: return static_cast<double>(static_cast<std::int64_t>(take(5) % 581218560000ull) - 11928470400ll);
    case 3: return static_cast<double>(static_cast<std::int8_t>(take(1)));
    default: return missing_for_code(static_cast<std::uint16_t>(take(1)));
    }
}

// Arguments by the function's descriptor: as many as it takes (the minimum when the input
// has an odd length), numbers read from the front of the input, texts from the rest,
// split at 0xFF bytes. An argument of either type is a number when its mode byte is even.
std::vector<refhost::Argument> arguments_for(const FunctionDescriptor& d, const std::string& bytes) {
    const int count = (bytes.size() & 1) != 0 ? d.min_args : d.max_args;
    std::size_t at = 0;
    std::vector<refhost::Argument> args;
    std::vector<int> text_slots;
    for (int i = 0; i < count; ++i) {
        const int type = (d.arg_types >> (3 * i)) & 7;
        const bool numeric = type == 1 || (type == 3 && at < bytes.size() && (bytes[at] & 1) == 0);
        if (numeric) {
            args.push_back(refhost::Argument::numeric(number_from(bytes, &at)));
        } else {
            args.push_back(refhost::Argument::character(""));
            text_slots.push_back(i);
        }
    }
    // The rest of the input is the texts: split at 0xFF, or shared in equal parts.
    const std::string rest = at < bytes.size() ? bytes.substr(at) : std::string();
    std::size_t start = 0;
    for (std::size_t k = 0; k < text_slots.size(); ++k) {
        std::size_t end = k + 1 == text_slots.size() ? rest.size() : rest.find('\xFF', start);
        if (end == std::string::npos) end = start + (rest.size() - start) / (text_slots.size() - k);
        args[text_slots[k]].text = rest.substr(start, end - start);
        start = end < rest.size() && rest[end] == '\xFF' ? end + 1 : end;
    }
    return args;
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
    const std::vector<refhost::Argument> args = arguments_for(function.descriptor, bytes);
    const refhost::CallOutcome outcome = fixture->runtime.call(function, args, capacity);
    if (!outcome.error.empty()) fail("call refused: " + outcome.error);
    if (outcome.length > capacity) fail("result longer than its capacity");
    check_host(fixture->runtime.host(), function.name.c_str());
    return 0;
}
