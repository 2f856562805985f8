// Feeds arbitrary bytes to the interval-name parser (held to the plain grammar it was
// written from), to the custom-interval period engine (as the rows and requests of a
// custom interval), to the inference over a data set's variable (as the variable's rows,
// held to the array routines on the same values) and, as calls through the reference host,
// to every function listed in
// kFuzzed (custom intervals among the names they know), and to both editions of the engine
// side by side (the UTF-16 edition must parse, advance and count as the 8-bit edition does,
// and answer the period operations of a custom interval as the 8-bit edition's table form
// does).
// For a call the input decides the host's settings (encoding object, national-language
// object, two-digit-year cutoff), the result's capacity, the number of arguments and what
// each slot holds: a number, MISSING, a special missing value, a text of up to 4096 bytes,
// a text with a bad reported length, and the slot's type byte. A call must neither crash nor trip a sanitizer nor leave
// anything behind in the host (a fault, a trap, a live block, an open data set).
//
// Adding a function is one row of kFuzzed: the module, the function's name as it
// registers it, and a few calls in calhost's syntax that seed the corpus.
//
// Input layout (what decode_call reads):
//   byte 0       target: 0 the parser (the rest of the input is the name), k the k-th row,
//                one past the last row the custom-interval period engine, two past it the
//                UTF-16 edition beside the 8-bit one, three past it the variable inference
//                (fuzz_variable_inference reads the rest)
//   byte 1       settings: bit 0 encoding object, bit 1 comparisons in the host, bit 2 a
//                cutoff follows (4 bytes, little-endian), bit 3 no national-language object
//   byte         capacity: 0-63 as is, 64-127 200, 128-255 (b - 128) * 32
//   byte         argument count: minimum + b % (maximum - minimum + 1)
//   per argument one byte: bits 0-1 the value's form, bit 2 a text (arguments of either
//                kind), bit 3 a slot type byte follows; then the value:
//                number form 0: 8 bytes of a double; 1 MISSING; 2 one byte for .A to
//                .Z, ._; 3 one byte picking a number of kNumbers;
//                text form 0-2: 2 bytes of length (mod 4097) and the bytes (blanks where
//                the input ends); 3 the same and one byte for the reported length
//                (below 128: a negative length, else shorter than the text)
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frame/dataset_rows.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "interval/custom_hooks.h"
#include "interval/custom_intervals.h"
#include "interval/custom_periods.h"
#include "interval/custom_table_summary.h"
#include "interval/inference.h"
#include "interval/inference_variables.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/testing/reference_name_grammar.h"
#include "interval/wide_interval.h"
#include "tools/calhost_syntax.h"

namespace {

struct FuzzedFunction {
    const char* deliverable;   // the module file is <deliverable>.so
    const char* function;      // as the module registers it
    const char* seeds[6];      // calls in calhost's syntax; the list ends at the first null
};

const FuzzedFunction kFuzzed[] = {
    {"shift_name", "INTSHIFT", {"INTSHIFT('MONTH3.2')", "INTSHIFT('  R445QTR  ')", "INTSHIFT('DTWEEK.3')"}},
    {"format_advice", "INTFMT", {"INTFMT('QTR', 'L')", "INTFMT('WEEK', 's')", "INTFMT('SEMIYEAR2.6', 'long')"}},
    {"name_check", "INTTEST", {"INTTEST('WEEKDAY17W')", "INTTEST('DTQTR.2')", "INTTEST('NONE2')"}},
    {"nesting", "INTNEST",
     {"INTNEST('QTR', 'MONTH')", "INTNEST('WEEKDAY156W2', 'WEEKDAY167W2147483646')",
      "INTNEST('DTWEEKV', 'HOUR56.17')", "INTNEST('FY2.2', 'FY')", "INTNEST('ODD', 'DAY')"}},
    {"season_position", "INTINDEX",
     {"INTINDEX('MONTH', 22639)", "INTINDEX('WEEK', 2020-12-31)", "INTINDEX('DTHOUR', 1e9, 'DTDAY')",
      "INTINDEX('DAY', 400, 'FY')"}},
    {"cycle_position", "INTCINDEX",
     {"INTCINDEX('MONTH', 22639)", "INTCINDEX('HOUR', 1e9)", "INTCINDEX('FY', 400)", "INTCINDEX('FY2.02', 400)"}},
    {"weekday_in_month", "NWKDOM", {"NWKDOM(5, 1, 2, 2021)", "NWKDOM(1, 7, 12, 99)", "NWKDOM(4, 5, 11, 20000)"}},
    {"calendar_events", "HOLIDAY", {"HOLIDAY('EASTER', 2021)", "HOLIDAY('CHRISTMAS', 99, 'en')"}},
    {"calendar_events", "HOLIDAYCOUNT", {"HOLIDAYCOUNT(2021-11-11)", "HOLIDAYCOUNT(22639, 'en')"}},
    {"calendar_events", "HOLIDAYNAME", {"HOLIDAYNAME(2021-11-11, 2)", "HOLIDAYNAME(22639, 1, 'fr')"}},
    {"calendar_events", "HOLIDAYTEST", {"HOLIDAYTEST('CHRISTMAS', 22639)", "HOLIDAYTEST('EASTER', 2021-04-04, 'en')"}},
    {"calendar_events", "HOLIDAYNX", {"HOLIDAYNX('CHRISTMAS', 2021-12-26)", "HOLIDAYNX('NEWYEAR', 22639, 2)"}},
    {"calendar_events", "HOLIDAYCK", {"HOLIDAYCK('EASTER', 2000-01-01, 2009-12-31)", "HOLIDAYCK('USINDEPENDENCE', 0, 22639)"}},
    {"calendar_events", "HOLIDAYNY", {"HOLIDAYNY('CHRISTMAS', 22639, 3)", "HOLIDAYNY('EASTER', 2021-12-31, -2)"}},
    {"season_total", "INTSEAS",
     {"INTSEAS('MONTH')", "INTSEAS('MONTH', 'QTR')", "INTSEAS('WEEK', 52)", "INTSEAS('FY', 2)", "INTSEAS('QTR')", "INTSEAS('WEEKDAY', 'WEEK')"}},
    {"cycle_label", "INTCYCLE", {"INTCYCLE('MONTH', 3)", "INTCYCLE('  .')", "INTCYCLE('DTHOUR', 24)", "INTCYCLE('FY')", "INTCYCLE('MONTH')", "INTCYCLE('QTR', 2)"}},
    {"three_value_guess", "INTGET",
     {"INTGET(2021-01-15, 2021-04-15, 2021-07-15)", "INTGET(1, 2, 3)",
      "INTGET(2021-01-01T10:30:00, 2021-01-01T12:30:00, 2021-01-01T14:30:00)",
      "INTGET(22639, 22670, 22700)", "INTGET(0, 86400, 172800)"}},
    {"two_value_fit", "INTFIT",
     {"INTFIT(2021-01-01T10:00:00, 2021-01-01T12:00:00, 'dt')", "INTFIT(3, 8, 'obs')",
      "INTFIT(2021-01-31, 2021-02-28, 'd')", "INTFIT(1960-01-01T00:00:00, 2376-09-16T00:00:00, 'dt')", "INTFIT(22639, 22670, 'D')", "INTFIT(2020, 2021, 'O')"}},
};
constexpr std::size_t kRows = sizeof kFuzzed / sizeof kFuzzed[0];

constexpr std::size_t kMaxText = 4096;

// Numbers a one-byte argument stands for: missing values, edges of the calendar, huge values.
const double kNumbers[] = {
    MISSING, missing_letter('A'), MISSING_UNDERSCORE, std::nan(""), HUGE_VAL, -HUGE_VAL, 0, 1, -1,
    0.5, 21, 99, 1581, 1582, 2021, 20000, 20001, 22638, 22639, -138061, -138062, 6589335, 6589336,
    -1e15, 1e15, 1e300, -3e9, 5, 4.9999999,
};

struct Fixture {
    refhost::Runtime runtime{[] {
        refhost::HostSettings settings;
        settings.with_nls = true;
        settings.echo_journal = false;
        return settings;
    }()};
    NlsObject* nls = nullptr;
    std::vector<const refhost::FunctionEntry*> functions;  // by row
};

Fixture* fixture = nullptr;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "interval_fuzz: %s\n", what.c_str());
    std::abort();
}

void check_host(refhost::Host& host, const std::string& context) {
    for (const auto& entry : host.faults()) fail(context + ": host fault: " + entry.text);
    for (const std::string& leak : host.leaks()) fail(context + ": left behind: " + leak);
    host.journal().clear();
    host.release_option_copies();
}


// ---- Reading the input ---------------------------------------------------------------

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool done() const { return at_ >= size_; }
    std::uint64_t bytes(int n) {
        std::uint64_t value = 0;
        for (int i = 0; i < n; ++i) value |= std::uint64_t{byte()} << (8 * i);
        return value;
    }
    // `length` bytes, blanks where the input ends.
    std::string text(std::size_t length) {
        const std::size_t taken = std::min(length, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        out.resize(length, ' ');
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

enum SettingBits : std::uint8_t {
    SETTING_ENCODING = 1,
    SETTING_COMPARE_IN_HOST = 2,
    SETTING_CUTOFF = 4,
    SETTING_NO_NLS = 8,
};
enum ArgumentBits : std::uint8_t { ARGUMENT_FORM = 3, ARGUMENT_TEXT = 4, ARGUMENT_TYPE_BYTE = 8 };

struct DecodedCall {
    std::uint8_t settings = 0;
    std::int32_t cutoff = 0;
    std::int64_t capacity = 200;
    std::vector<refhost::Argument> args;
};

std::int64_t capacity_of(std::uint8_t b) { return b < 64 ? b : b < 128 ? 200 : (b - 128) * 32; }

DecodedCall decode_call(Reader& in, const FunctionDescriptor& row) {
    DecodedCall call;
    call.settings = in.byte();
    if (call.settings & SETTING_CUTOFF) call.cutoff = static_cast<std::int32_t>(in.bytes(4));
    call.capacity = capacity_of(in.byte());
    const int count = row.min_args + in.byte() % (row.max_args - row.min_args + 1);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t form = in.byte();
        const std::uint32_t type = argument_type(row.arg_types, i);
        const bool text = type == ARG_CHARACTER || (type == ARG_EITHER && (form & ARGUMENT_TEXT));
        refhost::Argument argument;
        if (text) {
            argument = refhost::Argument::character(in.text(in.bytes(2) % (kMaxText + 1)));
            if ((form & ARGUMENT_FORM) == 3) {
                const std::uint8_t r = in.byte();
                argument.reported_length = r < 128 ? (r == 0 ? INT64_MIN : -std::int64_t{r})
                                                   : static_cast<std::int64_t>(r % (argument.text.size() + 1));
            }
        } else {
            double value = MISSING;
            switch (form & ARGUMENT_FORM) {
                case 1: break;
                case 2: {
                    const std::uint8_t code = in.byte() % 27;
                    value = missing_for_code(code == 26 ? '_' : static_cast<std::uint16_t>('A' + code));
                    break;
                }
                case 3: value = kNumbers[in.byte() % (sizeof kNumbers / sizeof kNumbers[0])]; break;
                default: value = std::bit_cast<double>(in.bytes(8)); break;
            }
            argument = refhost::Argument::numeric(value);
        }
        if (form & ARGUMENT_TYPE_BYTE) {
            std::uint8_t slot_type = in.byte();
            // An argument of either kind is read as a number exactly when (type & 0xFB) is 1:
            // the type byte the host gives must say what the slot holds.
            if (type == ARG_EITHER) {
                const bool says_number = (slot_type & 0xFB) == 1;
                if (says_number == text) slot_type = text ? SLOT_CHARACTER : SLOT_NUMERIC;
            }
            argument.slot_type = slot_type == 0 ? (text ? SLOT_CHARACTER : SLOT_NUMERIC) : slot_type;
        }
        call.args.push_back(std::move(argument));
    }
    return call;
}

// The input that decode_call reads back as these arguments (for the seeds).
std::string encode_call(std::size_t row, const FunctionDescriptor& descriptor,
                        const std::vector<calhost::Literal>& literals) {
    std::string out;
    out += static_cast<char>(row + 1);
    out += '\0';                       // settings: none
    out += static_cast<char>(64);      // capacity 200
    out += static_cast<char>(literals.size() - descriptor.min_args);
    for (const calhost::Literal& literal : literals) {
        if (literal.kind == calhost::Literal::Kind::Text) {
            out += static_cast<char>(ARGUMENT_TEXT);
            const std::size_t length = std::min(literal.text.size(), kMaxText);
            out += static_cast<char>(length & 0xFF);
            out += static_cast<char>(length >> 8);
            out += literal.text.substr(0, length);
        } else if (same_bits(literal.number, MISSING)) {
            out += '\1';
        } else if (is_missing(literal.number)) {
            const char letter = missing_code_letter(literal.number);
            out += '\2';
            out += static_cast<char>(letter == '_' ? 26 : letter - 'A');
        } else {
            out += '\0';
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(literal.number);
            for (int i = 0; i < 8; ++i) out += static_cast<char>(bits >> (8 * i));
        }
    }
    return out;
}

// Writes the seeds of every row, and every text of them as a parser seed, into `dir`.
void write_seeds(const std::string& dir) {
    std::filesystem::create_directories(dir);
    int n = 0;
    auto write = [&](const std::string& bytes) {
        std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary) << bytes;
    };
    for (std::size_t row = 0; row < kRows; ++row) {
        for (const char* seed : kFuzzed[row].seeds) {
            if (seed == nullptr) break;
            std::string reason;
            const auto call = calhost::parse_call(seed, &reason);
            if (!call) fail(std::string("seed ") + seed + ": " + reason);
            write(encode_call(row, fixture->functions[row]->descriptor, call->arguments));
            for (const calhost::Literal& literal : call->arguments) {
                if (literal.kind == calhost::Literal::Kind::Text) write(std::string(1, '\0') + literal.text);
            }
        }
    }
    // The period engine: row count, column choice, cells, then requests.
    for (const char* rows : {"\x07\x13\x28\x30\x32\x3c\xf5\x50\x40\x08\xfa\x01", "\x02\x03\x28\x2a\x30\x50"}) {
        write(std::string(1, static_cast<char>(kRows + 1)) + rows);
    }
    // The variable inference: weekdays with a gap, month steps, datetimes, a repeat.
    for (const std::string& rows : {std::string("\x04\x00\x00\x50\x01\x01\x01\x01\x01\x01\x01\x02\x01\x01\x01", 15),
                                   std::string("\x00\x00\x00\x60\x1e\x1f\x1c\x1f\x1e\x1f", 10),
                                   std::string("\x01\x00\x10\x10\x02\x02\x02\x04", 8),
                                   std::string("\x10\x05\x00\x50\x01\x00\x01", 7)}) {
        write(std::string(1, static_cast<char>(kRows + 3)) + rows);
    }
    std::printf("interval_fuzz: %d seeds in %s\n", n, dir.c_str());
}

// ---- Targets -------------------------------------------------------------------------

// Custom intervals every host of the fuzz target knows: one regular (also named FY2, a
// name that FY followed by a multiplier would write), one whose rows are out of order,
// overlap and miss values.
void add_custom_intervals(refhost::Host& host) {
    host.data_sets().put_work_member("FY", "BEGIN,END,SEASON\n0,364,1\n365,729,2\n730,1094,1\n");
    host.data_sets().put_work_member("ODD", "BEGIN,SEASON\n50,3\n.,1\n10,2\n10,.\n-5,4\n");
    host.options()["INTERVALDS"] = "FY=FY FY2=FY ODD=WORK.ODD";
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
    record.interval_record.kind = KIND_CUSTOM;
    record.interval_record.multiplier = multiplier;
    record.interval_record.shift_index = shift_index;
    record.interval_record.name_length = static_cast<std::int16_t>(name.size());
    std::memcpy(record.interval_record.name, name.data(), name.size());
    // The UTF-16 edition's record of the same interval: it reaches the table that the 8-bit
    // edition loaded into the task's catalogue through the host option, and must answer as
    // the table form does.
    WideIntervalSpec wide{};
    wide.kind = KIND_CUSTOM;
    wide.multiplier = multiplier;
    wide.shift_index = shift_index;
    wide.name_length = static_cast<std::int16_t>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) wide.name[i] = static_cast<char16_t>(name[i]);
    auto agree = [](std::initializer_list<std::pair<double, double>> pairs) {
        for (const auto& [a, b] : pairs) {
            if (!(same_bits(a, b) || a == b)) return false;
        }
        return true;
    };
    const char markers[] = {'F', 'L', 'M', 'I', 'Q'};
    for (std::size_t i = used; i + 1 < size; i += 2) {
        const double x = data[i] >= 250 ? missing_letter(markers[data[i] % 5]) : static_cast<double>(data[i]) - 60;
        const double n = static_cast<double>(static_cast<std::int8_t>(data[i + 1])) / 8;
        double index, begin, end, season;
        int find_status = 0, lookup_status = 0;
        double found[4] = {}, looked_up[3] = {};
        for (CustomPeriodForm form : {CustomPeriodForm::Table, CustomPeriodForm::DataSet}) {
            const int s1 = find_custom_period_in_form(&record, form, x, &index, &begin, &end, &season);
            if (form == CustomPeriodForm::Table) {
                find_status = s1;
                found[0] = index, found[1] = begin, found[2] = end, found[3] = season;
            }
            const int s2 = lookup_custom_period_in_form(&record, form, n, &begin, &end, &season);
            if (form == CustomPeriodForm::Table) {
                lookup_status = s2;
                looked_up[0] = begin, looked_up[1] = end, looked_up[2] = season;
            }
        }
        advance_custom_bounds(&record, x, n, &begin, &end, &season);
        const double advanced = begin;
        double previous[3];
        advance_custom_bounds(&record, x, -1, &previous[0], &previous[1], &previous[2]);
        double classified[3];
        const double class_answer = classify_against_custom_periods(&record, x, &classified[0], &classified[1], &classified[2]);
        const double counted = count_custom_periods(&record, x, n);
        if (record.custom_table == nullptr) continue;  // no table: the 8-bit edition read the data set

        // Rows in order were searched by halves: the walk over them must answer the same.
        if (CustomTableSummary* summary = stored_custom_table_summary(find_custom_interval_catalog(), record.custom_table);
            summary != nullptr && (summary->flags & SUMMARY_IN_ORDER) != 0) {
            summary->flags &= ~SUMMARY_IN_ORDER;
            double walked[4], walked_class[3], walked_previous[3];
            const int walked_status = find_custom_period(&record, x, &walked[0], &walked[1], &walked[2], &walked[3]);
            const double walked_answer =
                classify_against_custom_periods(&record, x, &walked_class[0], &walked_class[1], &walked_class[2]);
            advance_custom_bounds(&record, x, -1, &walked_previous[0], &walked_previous[1], &walked_previous[2]);
            const double walked_count = count_custom_periods(&record, x, n);
            const double walked_advance = advance_custom_begin(&record, x, n);
            summary->flags |= SUMMARY_IN_ORDER;
            if (walked_status != find_status ||
                !agree({{walked[0], found[0]}, {walked[1], found[1]}, {walked[2], found[2]}, {walked[3], found[3]},
                        {walked_answer, class_answer}, {walked_class[0], classified[0]},
                        {walked_class[1], classified[1]}, {walked_class[2], classified[2]},
                        {walked_previous[0], previous[0]}, {walked_previous[1], previous[1]},
                        {walked_previous[2], previous[2]}, {walked_count, counted}, {walked_advance, advanced}}))
                fail("custom periods: the search by halves and the walk over rows in order differ");
        }

        double w[4];
        if (find_custom_period_wide(&wide, x, &w[0], &w[1], &w[2], &w[3]) != find_status ||
            !agree({{w[0], found[0]}, {w[1], found[1]}, {w[2], found[2]}, {w[3], found[3]}}))
            fail("custom periods: the UTF-16 edition finds a period differently");
        if (lookup_custom_period_wide(&wide, n, &w[0], &w[1], &w[2]) != lookup_status ||
            !agree({{w[0], looked_up[0]}, {w[1], looked_up[1]}, {w[2], looked_up[2]}}))
            fail("custom periods: the UTF-16 edition looks a period up differently");
        previous_custom_period_wide(&wide, x, &w[0], &w[1], &w[2]);
        if (!agree({{advance_custom_begin_wide(&wide, x, n), advanced}, {w[0], previous[0]}, {w[1], previous[1]},
                    {w[2], previous[2]}}))
            fail("custom periods: the UTF-16 edition advances differently");
        const double wide_class = classify_against_custom_periods_wide(&wide, x, &w[0], &w[1], &w[2]);
        if (!agree({{wide_class, class_answer}, {w[0], classified[0]}, {w[1], classified[1]}, {w[2], classified[2]},
                    {count_custom_periods_wide(&wide, x, n), counted}}))
            fail("custom periods: the UTF-16 edition classifies or counts differently");
    }
    const double seasons = custom_season_count(&record, 0);
    if (record.custom_table != nullptr && !(same_bits(seasons, custom_season_count_wide(&wide)) ||
                                            seasons == custom_season_count_wide(&wide)))
        fail("custom periods: the UTF-16 edition counts seasons differently");
    release_seasonal_table(&record);
    if (host.data_sets().open_count() != 0) fail("custom periods: a data set was left open");
    check_host(host, "custom periods");
    // Each input is a new member: the task ends (its catalogue with the cached table goes)
    // and the next one starts with the usual custom intervals.
    host.run_teardown();
    add_custom_intervals(host);
}


// The inference over a data set's variable, on rows made from the bytes:
//   byte 0   bit 0-1 the unit (a day, a day in seconds, an hour in seconds, a day counted
//            from 1 as observations), bit 2 weekends skipped, bit 3 a row of text makes the
//            variable character, bit 4 a value read fails, bit 5 a row read fails
//   byte 1   which read fails (1 to 64)
//   byte 2-3 the first value, in units from 1 January 2000 (-32768 to 32767)
//   then     per byte one row (400 at most): below 200 a step of (byte % 40) units (0 repeats the value),
//            200-219 MISSING, 220-229 .A, 230-239 a step back, 240-255 eight bytes of a
//            value (MISSING when not finite)
// The routine must close what it opens and leave nothing behind; on the same values it
// answers as guess_interval_of_values (with fewer than three rows: 30, unless the scan
// finds a missing, descending or repeated value first), and verifying the guess answers as
// check_values_against_interval on the shortest prefix it fails on, with the span of the
// values read; on a data set the caller opened it answers as by name.
void fuzz_variable_inference(const std::uint8_t* data, std::size_t size) {
    refhost::BoundHost* bound = &in_process_host();
    refhost::Host& host = bound->host;
    if (size < 4) return;
    Reader in(data, size);
    const std::uint8_t flags = in.byte();
    const std::uint8_t failure_at = in.byte();
    const double units[] = {1, 86400, 3600, 1};
    const double unit = units[flags & 3];
    const bool observations = (flags & 3) == 3;
    const auto first = static_cast<std::int16_t>(in.bytes(2));
    double value = observations ? 1 + (first & 0xFF) : (14610 + static_cast<double>(first)) * (unit == 1 ? 1 : 86400);
    std::vector<double> values;
    std::string csv = "X\n";
    while (!in.done() && values.size() < 400) {
        const std::uint8_t b = in.byte();
        double cell_value = value;
        if (b < 200) {
            value += (b % 40) * unit;
            if (flags & 4) {
                // Saturday and Sunday (day 0 a Friday) move on to Monday.
                const double day = std::floor(value / (unit == 1 ? 1 : 86400));
                const auto weekday = static_cast<int>(std::fmod(std::fmod(day, 7) + 7, 7));  // 0 Friday
                if (weekday == 1 || weekday == 2) value += (3 - weekday) * (unit == 1 ? 1 : 86400);
            }
            cell_value = value;
        } else if (b < 220) {
            cell_value = MISSING;
        } else if (b < 230) {
            cell_value = missing_letter('A');
        } else if (b < 240) {
            value -= (b - 229) * unit;
            cell_value = value;
        } else {
            cell_value = std::bit_cast<double>(in.bytes(8));
            if (is_not_finite(cell_value)) cell_value = MISSING;
        }
        values.push_back(cell_value);
        char text[40];
        if (same_bits(cell_value, MISSING)) {
            std::snprintf(text, sizeof text, ".\n");
        } else if (is_not_finite(cell_value)) {
            std::snprintf(text, sizeof text, ".A\n");
        } else {
            std::snprintf(text, sizeof text, "%.17g\n", cell_value);
        }
        csv += text;
    }
    const bool character = (flags & 8) != 0;
    if (character) csv += "text\n";
    host.data_sets().put_work_member("VARS", csv);
    if (flags & 16) host.data_sets().fail_value_read(1 + failure_at % 64);
    if (flags & 32) host.data_sets().fail_read(1 + failure_at % 64);
    const bool injected = (flags & 48) != 0;

    IntervalSpec guessed{};
    IntervalAttributes attributes{};
    const int status = guess_interval_of_variable("WORK.VARS", 9, "X", 1, &guessed, &attributes);
    if (host.data_sets().open_count() != 0) fail("variable inference: a data set was left open");
    const auto count = static_cast<int>(values.size());
    IntervalSpec expected{};
    IntervalAttributes expected_attributes{};
    int expected_status = guess_interval_of_values(values.data(), count, &expected, &expected_attributes);
    if (count < 3) {
        for (int i = 0; i < count && expected_status == INFER_SERIES_TOO_FEW; ++i) {
            const double v = values[static_cast<std::size_t>(i)];
            if (is_not_finite(v)) expected_status = INFER_SERIES_MISSING;
            else if (i > 0 && v < values[static_cast<std::size_t>(i - 1)]) expected_status = INFER_SERIES_DESCENDING;
            else if (i > 0 && v == values[static_cast<std::size_t>(i - 1)]) expected_status = INFER_SERIES_EQUAL;
        }
    }
    if (character) {
        if (status != INFER_NOT_NUMERIC) fail("variable inference: a text variable is not refused");
    } else if (injected && status == INFER_READ_FAILED) {
        // The injected failure was met.
    } else if (status != expected_status ||
               (count >= 3 && (std::memcmp(&guessed, &expected, sizeof expected) != 0 ||
                               std::memcmp(&attributes, &expected_attributes, sizeof attributes) != 0))) {
        fail("variable inference: the data-set routine and the array routine disagree");
    }
    host.data_sets().fail_value_read(0);
    host.data_sets().fail_read(0);

    if (!character && status <= INFER_SERIES_GAPS && count >= 3) {
        // Verification of the guess: the shortest failing prefix decides, as the data set is
        // checked row by row.
        int expected_check = check_values_against_interval(values.data(), count, &guessed);
        int read = count;
        for (int n = 1; n <= count; ++n) {
            const int prefix = check_values_against_interval(values.data(), n, &guessed);
            if (prefix > INFER_SERIES_GAPS) {
                expected_check = prefix;
                read = n;
                break;
            }
        }
        ValueSpan span{};
        const int checked = verify_interval_of_variable("VARS", 4, "X", 1, &guessed, &span);
        if (checked != expected_check || !same_bits(span.first, values[0]) ||
            !same_bits(span.last, values[static_cast<std::size_t>(read - 1)]))
            fail("variable inference: verifying the guess answers otherwise than the array routine");
        // On a data set the caller opened, the routines answer as by name.
        ViewReader reader{};
        int number = 0;
        VariableDescriptor info;
        if (open_data_set("WORK", 4, "VARS", 4, OPEN_FLAGS_VARIABLE_SCAN, &reader.view) != 0 ||
            find_data_set_variable(reader.view, "X", 1, &number, &info) != 0)
            fail("variable inference: the member does not open");
        IntervalSpec again{};
        if (guess_interval_of_open_variable(reader.view, number, &again, nullptr) != status ||
            std::memcmp(&again, &guessed, sizeof again) != 0 ||
            check_variable_against_interval(reader.view, number, &guessed) != expected_check)
            fail("variable inference: an open data set answers otherwise than a named one");
        close_data_set(&reader);
    }
    check_host(host, "variable inference");
}

void fuzz_parser(const std::uint8_t* data, std::size_t size) {
    refhost::BoundHost* bound = &in_process_host();
    IntervalSpec interval;
    const int length = static_cast<int>(size);
    std::memset(&interval, 0x5A, sizeof interval);
    const int status = parse_interval_name(reinterpret_cast<const char*>(data), length, &interval);
    // The parser answers as the plain grammar it was written from, byte for byte.
    IntervalSpec plain;
    std::memset(&plain, 0x5A, sizeof plain);
    if (reference_parse_interval_name(reinterpret_cast<const char*>(data), length, &plain) != status ||
        std::memcmp(&plain, &interval, sizeof plain) != 0) {
        fail("the parser and the plain grammar read a name differently");
    }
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

void fuzz_call(std::size_t row, Reader& in) {
    const refhost::FunctionEntry& function = *fixture->functions[row];
    const DecodedCall call = decode_call(in, function.descriptor);
    refhost::Host& host = fixture->runtime.host();
    host.set_host_encoding((call.settings & SETTING_ENCODING) != 0, (call.settings & SETTING_COMPARE_IN_HOST) != 0);
    if (call.settings & SETTING_CUTOFF) host.year_cutoff() = call.cutoff;
    host.environment().ops.nls = (call.settings & SETTING_NO_NLS) ? nullptr : fixture->nls;

    const refhost::CallOutcome outcome = fixture->runtime.call(function, call.args, call.capacity);
    if (!outcome.error.empty()) fail(function.name + ": call refused: " + outcome.error);
    check_host(host, function.name);

    host.set_host_encoding(false, false);
    host.year_cutoff().reset();
    host.environment().ops.nls = fixture->nls;
}


// The UTF-16 edition parses the same bytes (one unit each) as the 8-bit edition does, and
// advances and counts alike by the interval; units above 0x7F only reach the wide parser.
void fuzz_wide_parser(const std::uint8_t* data, std::size_t size) {
    // The frame binds one host at a time: the wide edition runs in the parser's host.
    refhost::BoundHost* bound = &in_process_host();
    std::u16string wide(size, u'\0');
    for (std::size_t i = 0; i < size; ++i) wide[i] = data[i];
    WideIntervalSpec w{};
    const int wide_status = parse_interval_name_wide(wide.data(), static_cast<int>(size), &w);
    WideIntervalSpec plain{};
    if (reference_parse_interval_name_wide(wide.data(), static_cast<int>(size), &plain) != wide_status ||
        std::memcmp(&plain, &w, sizeof plain) != 0) {
        fail("the UTF-16 parser and the plain grammar read a name differently");
    }
    IntervalSpec narrow{};
    const int status = parse_interval_name(reinterpret_cast<const char*>(data), static_cast<int>(size), &narrow);
    bool ascii = true;
    for (std::size_t i = 0; i < size; ++i) ascii = ascii && data[i] < 0x80;
    // The host's custom intervals reach the 8-bit parser through its catalogue; the UTF-16
    // edition knows none here, so only built-in names are compared.
    if (ascii && narrow.kind != KIND_CUSTOM && status != -1 && wide_status != status)
        fail("the two editions parse a name differently");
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
    fixture->nls = fixture->runtime.host().environment().ops.nls;
    add_custom_intervals(fixture->runtime.host());
    for (const FuzzedFunction& row : kFuzzed) {
        std::string error;
        const std::string path = std::string(CAL_MODULE_DIR) + "/" + row.deliverable + ".so";
        if (fixture->runtime.load(path, &error) == nullptr) fail("cannot load " + error);
        const refhost::FunctionEntry* function = fixture->runtime.find(row.function);
        if (function == nullptr) fail(std::string(row.deliverable) + " does not register " + row.function);
        fixture->functions.push_back(function);
    }
    // CAL_FUZZ_WRITE_SEEDS=DIR: write the seed corpus and stop.
    if (const char* dir = std::getenv("CAL_FUZZ_WRITE_SEEDS"); dir != nullptr && *dir != '\0') {
        write_seeds(dir);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Targets: the parser, each row's function, the custom-interval period engine, the
    // UTF-16 edition beside the 8-bit edition, the inference over a data set's variable.
    const std::size_t target = data[0] % (4 + kRows);
    if (target == 0) {
        fuzz_parser(data + 1, size - 1);
        return 0;
    }
    if (target == kRows + 1) {
        fuzz_custom_periods(data + 1, size - 1);
        return 0;
    }
    if (target == kRows + 2) {
        fuzz_wide_parser(data + 1, size - 1);
        return 0;
    }
    if (target == kRows + 3) {
        fuzz_variable_inference(data + 1, size - 1);
        return 0;
    }
    Reader in(data + 1, size - 1);
    fuzz_call(target - 1, in);
    return 0;
}
