// Feeds arbitrary bytes to the interval-name parser, as arguments to every interval
// callback built so far (custom intervals among the names they know) and to the seven
// holiday callbacks, as the rows and requests of a custom interval to its period engine,
// and to both editions of the engine side by side. The first byte picks the target and
// the result capacity; a callback must neither crash nor leave anything behind in the host.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/bound_host.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "interval/custom_hooks.h"
#include "interval/custom_periods.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/wide_interval.h"

namespace {

// The modules under test: the interval modules register one function each, the holiday
// module seven.
const char* const kModules[] = {"shift_name",       "format_advice",   "name_check",    "nesting",
                                "calendar_events", "weekday_in_month", "season_position", "cycle_position"};

// Numbers a short argument stands for: missing values, edges of the calendar, huge values.
const double kNumbers[] = {
    MISSING, missing_letter('A'), MISSING_UNDERSCORE, std::nan(""), HUGE_VAL, -HUGE_VAL, 0, 1, -1,
    0.5, 21, 99, 1581, 1582, 2021, 20000, 20001, 22638, 22639, -138061, -138062, 6589335, 6589336,
    -1e15, 1e15, 1e300, -3e9, 5, 4.9999999,
};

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
    host.release_option_copies();
}

// Custom intervals every host of the fuzz target knows: one regular, one whose rows are
// out of order, overlap and miss values.
void add_custom_intervals(refhost::Host& host) {
    host.data_sets().put_work_member("FY", "BEGIN,END,SEASON\n0,364,1\n365,729,2\n730,1094,1\n");
    host.data_sets().put_work_member("ODD", "BEGIN,SEASON\n50,3\n.,1\n10,2\n10,.\n-5,4\n");
    host.options()["INTERVALDS"] = "FY=FY ODD=WORK.ODD";
}

// The custom-interval period engine over a data set made from the bytes: rows of BEGIN,
// END and SEASON (small numbers, some missing), then requests made from the rest.
// The in-process host of the parser and the period engine.
refhost::BoundHost& in_process_host() {
    static refhost::BoundHost* bound = [] {
        auto* made = new refhost::BoundHost();
        add_custom_intervals(made->host);
        return made;
    }();
    return *bound;
}

void fuzz_custom_periods(const std::uint8_t* data, std::size_t size) {
    refhost::BoundHost* bound = &in_process_host();
    if (size < 2) return;
    const std::size_t rows = 1 + data[0] % 12;
    const bool with_end = (data[1] & 1) != 0, with_season = (data[1] & 2) != 0;
    const int multiplier = 1 + (data[1] >> 2) % 4, shift_index = (data[1] >> 4) % 5;
    data += 2;
    size -= 2;
    auto cell = [&](std::size_t i) -> std::string {
        if (i >= size) return ".";
        const std::uint8_t b = data[i];
        return b >= 240 ? "." : std::to_string(static_cast<int>(b) - 40);
    };
    std::string csv = std::string("BEGIN") + (with_end ? ",END" : "") + (with_season ? ",SEASON" : "") + "\n";
    std::size_t used = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        csv += cell(used++);
        if (with_end) csv += "," + cell(used++);
        if (with_season) csv += "," + cell(used++);
        csv += "\n";
    }
    refhost::Host& host = bound->host;
    host.data_sets().put_work_member("BYTES", csv);
    host.options()["INTERVALDS"] = "BYTES=BYTES";
    SeasonalIntervalSpec record{};
    std::string name = "BYTES";
    if (multiplier > 1 || shift_index > 0) name += std::to_string(multiplier) + "." + std::to_string(shift_index + 1);
    record.spec.kind = KIND_CUSTOM;
    record.spec.multiplier = multiplier;
    record.spec.shift_index = shift_index;
    record.spec.name_length = static_cast<std::int16_t>(name.size());
    std::memcpy(record.spec.name, name.data(), name.size());
    const char markers[] = {'F', 'L', 'M', 'I', 'Q'};
    for (std::size_t i = used; i + 1 < size; i += 2) {
        const double x = data[i] >= 250 ? missing_letter(markers[data[i] % 5]) : static_cast<double>(data[i]) - 60;
        const double n = static_cast<double>(static_cast<std::int8_t>(data[i + 1])) / 8;
        double index, begin, end, season;
        for (CustomPeriodForm form : {CustomPeriodForm::Table, CustomPeriodForm::DataSet}) {
            find_custom_period_in_form(&record, form, x, &index, &begin, &end, &season);
            lookup_custom_period_in_form(&record, form, n, &begin, &end, &season);
        }
        advance_custom_bounds(&record, x, n, &begin, &end, &season);
        classify_against_custom_periods(&record, x, &index, &begin, &end);
        count_custom_periods(&record, x, n);
    }
    custom_season_count(&record, 0);
    release_seasonal_table(&record);
    if (host.data_sets().open_count() != 0) fail("custom periods: a data set was left open");
    check_host(host, "custom periods");
    // Each input is a new member: the task ends (its catalogue with the cached table goes)
    // and the next one starts with the usual custom intervals.
    host.run_teardown();
    add_custom_intervals(host);
}

void fuzz_parser(const std::uint8_t* data, std::size_t size) {
    refhost::BoundHost* bound = &in_process_host();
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

// The UTF-16 edition parses the same bytes (one unit each) as the 8-bit edition does, and
// advances and counts alike by the interval; units above 0x7F only reach the wide parser.
void fuzz_wide_parser(const std::uint8_t* data, std::size_t size) {
    static refhost::BoundHost* bound = new refhost::BoundHost();
    std::u16string wide(size, u'\0');
    for (std::size_t i = 0; i < size; ++i) wide[i] = data[i];
    WideIntervalSpec w{};
    const int wide_status = parse_interval_name_wide(wide.data(), static_cast<int>(size), &w);
    IntervalSpec narrow{};
    const int status = parse_interval_name(reinterpret_cast<const char*>(data), static_cast<int>(size), &narrow);
    bool ascii = true;
    for (std::size_t i = 0; i < size; ++i) ascii = ascii && data[i] < 0x80;
    if (ascii && wide_status != status) fail("the two editions parse a name differently");
    if (ascii && status == NAME_OK && narrow.kind != KIND_CUSTOM) {
        // Values from the name's bytes: a day, a count and a second day.
        std::uint64_t h = 1469598103934665603ull;
        for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
        const double scale = narrow.domain == DOMAIN_SECONDS ? 86400.0 : 1.0;
        const double a = static_cast<double>(static_cast<std::int64_t>(h % 6800000) - 140000) * scale;
        const double b = static_cast<double>(static_cast<std::int64_t>((h >> 23) % 6800000) - 140000) * scale;
        const double n = static_cast<double>(static_cast<std::int32_t>(h >> 40) % 5000);
        const double x1 = zintnx2(&narrow, a, n), x2 = zintnx2_wide(&w, a, n);
        const double c1 = zintck2(&narrow, a, b), c2 = zintck2_wide(&w, a, b);
        if (!(same_bits(x1, x2) || x1 == x2) || !(same_bits(c1, c2) || c1 == c2))
            fail("the two editions advance or count differently");
    }
    check_host(bound->host, "wide parser");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture = new Fixture();
    add_custom_intervals(fixture->runtime.host());
    for (const char* module : kModules) {
        std::string error;
        refhost::LoadedModule* loaded =
            fixture->runtime.load(std::string(CAL_MODULE_DIR) + "/" + module + ".so", &error);
        if (loaded == nullptr || loaded->functions.empty()) fail(std::string("cannot load ") + module + ": " + error);
        for (const refhost::FunctionEntry& function : loaded->functions) fixture->functions.push_back(&function);
    }
    return 0;
}

namespace {

// Arguments of any types from bytes: the first byte picks how many of the function's
// arguments are given; the rest is cut at 0xFF bytes into one piece per argument. A text
// takes its piece; a number takes the bit pattern of a piece of 8 bytes or more, else the
// listed number its first byte picks.
std::vector<refhost::Argument> typed_arguments(const FunctionDescriptor& descriptor, const std::string& bytes) {
    const int span = descriptor.max_args - descriptor.min_args + 1;
    const int count = descriptor.min_args + (bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % span);
    std::vector<std::string> pieces;
    std::size_t start = bytes.empty() ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        std::size_t end = bytes.find('\xFF', start);
        if (end == std::string::npos) end = bytes.size();
        pieces.push_back(start < bytes.size() ? bytes.substr(start, end - start) : std::string());
        start = end < bytes.size() ? end + 1 : bytes.size();
    }
    std::vector<refhost::Argument> args;
    for (int i = 0; i < count; ++i) {
        const std::string& piece = pieces[static_cast<std::size_t>(i)];
        if (argument_type(descriptor.arg_types, i) == ARG_CHARACTER) {
            args.push_back(refhost::Argument::character(piece));
            continue;
        }
        double number = 0;
        if (piece.size() >= 8) {
            std::memcpy(&number, piece.data(), 8);
        } else {
            const std::size_t pick = piece.empty() ? 0 : static_cast<unsigned char>(piece[0]);
            number = kNumbers[pick % (sizeof kNumbers / sizeof kNumbers[0])];
        }
        args.push_back(refhost::Argument::numeric(number));
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    ++data;
    --size;
    // Targets: the parser, each callback, the custom-interval period engine, the UTF-16
    // edition beside the 8-bit edition.
    const std::size_t target = selector % (3 + fixture->functions.size());
    if (target == 0) {
        fuzz_parser(data, size);
        return 0;
    }
    if (target == fixture->functions.size() + 1) {
        fuzz_custom_periods(data, size);
        return 0;
    }
    if (target == fixture->functions.size() + 2) {
        fuzz_wide_parser(data, size);
        return 0;
    }
    const refhost::FunctionEntry& function = *fixture->functions[target - 1];
    // Capacities from 0 to 31 reach the cuts of every result; the rest get a roomy buffer.
    const std::int64_t capacity = (selector >> 2) < 32 ? (selector >> 2) : 200;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<refhost::Argument> args;
    const bool texts_only = argument_type(function.descriptor.arg_types, 0) == ARG_CHARACTER &&
                            (function.descriptor.max_args == 1 ||
                             argument_type(function.descriptor.arg_types, 1) == ARG_CHARACTER);
    if (!texts_only || function.descriptor.max_args > 2) {
        args = typed_arguments(function.descriptor, bytes);
    } else if (function.descriptor.max_args == 1) {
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
