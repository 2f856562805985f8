// INTSHIFT, INTFMT and INTTEST loaded from their shared libraries through the reference
// host and called as the runtime calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/loader.h"
#include "modules/common/deliverables.h"
#include "tests/elf_symbols.h"
#include "tests/module_harness.h"

namespace {

using refhost::Argument;
using refhost::CallOutcome;
using refhost::Runtime;

using e2e::module_path;
using e2e::ModuleHarness;

// Wraps a string as a character argument, so the case tables can write text("MONTH") in place of
// the constructor call.
Argument text(std::string value) { return Argument::character(std::move(value)); }

using e2e::exported_symbols;

// The six deliverables whose exported symbols are checked; calendar_events is here but has no row
// in the registration test below.
const char* const kBuiltModules[] = {"shift_name", "format_advice", "name_check", "weekday_in_month",
                                     "nesting", "calendar_events"};

// The build reserves the twelve deliverable names; the list calhost and the tests use is
// the same, in the same order, and every function names one of them.
TEST(Deliverables, BuildAndFunctionListAgree) {
    std::vector<std::string> from_build;
    std::string names = CAL_DELIVERABLES;
    // Splits CAL_DELIVERABLES on commas. For "a,b" the first pass takes "a" and moves start to 2;
    // the next find gives npos, clamped to 3, and takes "b"; start becomes 4 and the loop ends.
    // Because the test is <=, a trailing comma adds a final empty name, and an empty macro gives
    // one empty entry.
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        from_build.push_back(names.substr(start, comma - start));
        start = comma + 1;
    }
    // The shared list is copied into a vector so that the comparison with the build's names checks
    // both content and order.
    const std::vector<std::string> listed(std::begin(deliverables::kDeliverables),
                                          std::end(deliverables::kDeliverables));
    EXPECT_EQ(from_build, listed);
    // Each function must name a deliverable in the shared list; streaming the function name
    // identifies the entry that fails.
    for (const auto& entry : deliverables::kFunctions) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), entry.deliverable), listed.end())
            << entry.function;
    }
}

TEST(IntervalNameModules, ExportExactlyTheTwoEntryPoints) {
    for (const char* deliverable : kBuiltModules) {
        // Equality with the two-name set means a module exporting any further symbol fails, as
        // does one missing either entry point.
        EXPECT_EQ(exported_symbols(module_path(deliverable)), (std::set<std::string>{"mcn_main", "hxvercn1"}))
            << deliverable;
    }
}

TEST(IntervalNameModules, RegisterTheirOwnRowUnderTheirOwnRecord) {
    // The values each module's single descriptor must hold; arg_types is compared as a whole
    // number, not field by field.
    const struct {
        const char* deliverable;
        const char* function;
        std::uint32_t result_type;
        std::uint16_t min_args, max_args;
        std::uint32_t arg_types;
    } rows[] = {
        {"shift_name", "INTSHIFT", RESULT_CHARACTER, 1, 1, 0x2},
        {"format_advice", "INTFMT", RESULT_CHARACTER, 2, 2, 0x12},
        {"name_check", "INTTEST", RESULT_NUMERIC, 1, 1, 0x2},
        {"weekday_in_month", "NWKDOM", RESULT_NUMERIC, 4, 4, 0x249},
        {"nesting", "INTNEST", RESULT_NUMERIC, 2, 2, 0x12},
    };
    // Filled across all rows; comparing their sizes with the row count at the end proves that no
    // two modules share a short name or a module value.
    std::set<std::string> short_names;
    std::set<std::uint32_t> values;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.deliverable);
        ModuleHarness harness(row.deliverable);
        refhost::LoadedModule* module = harness.module();
        ASSERT_NE(module, nullptr);
        // An ASSERT, so the dereference of the table below happens only when there is exactly one
        // descriptor.
        ASSERT_EQ(module->function_list->count, 1u);
        const FunctionDescriptor& d = *module->function_list->table;
        // strnlen stops at 16 bytes, so a name that fills the field with no terminator is still
        // read without overrun.
        EXPECT_EQ(std::string(d.name, strnlen(d.name, 16)), row.function);
        EXPECT_EQ(d.result_type, row.result_type);
        EXPECT_EQ(d.min_args, row.min_args);
        EXPECT_EQ(d.max_args, row.max_args);
        EXPECT_EQ(d.arg_types, row.arg_types);
        EXPECT_EQ(d.constant_42, 0x42u);
        // The function is listed under this deliverable in the shared list.
        const deliverables::FunctionEntry* entry = deliverables::find_function(row.function);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->deliverable, row.deliverable);
        // Kind 3 gives nothing.
        EXPECT_EQ(module->record->handler(3), nullptr);

        // The read is capped at 12 bytes, and the size check that follows then requires a
        // terminator within those 12 bytes.
        const std::string short_name(module->record->short_name, strnlen(module->record->short_name, 12));
        EXPECT_LE(short_name.size(), 11u);
        EXPECT_FALSE(short_name.empty());
        short_names.insert(short_name);
        values.insert(module->record->module_value);
    }
    EXPECT_EQ(short_names.size(), std::size(rows));
    EXPECT_EQ(values.size(), std::size(rows));
}

// Interval names of built-in kinds need no memory from the host: every call of the three
// modules, good or bad, makes no allocation (the harness sweeps each call).
TEST(IntervalNameModules, CallsTakeNoMemoryFromTheHost) {
    // Each module is paired with calls that mix accepted names and rejected ones such as "XYZ" and
    // an empty name.
    const struct {
        const char* deliverable;
        std::vector<std::vector<Argument>> calls;
    } modules[] = {
        {"shift_name", {{text("MONTH3.2")}, {text("XYZ")}, {text("")}}},
        {"format_advice", {{text("WEEK"), text("L")}, {text("DTQTR.2"), text("s")}, {text("XYZ"), text(" ")}}},
        {"name_check", {{text("WEEKDAY17W")}, {text("NONE2")}}},
    };
    for (const auto& m : modules) {
        // A fresh harness for each module, so the allocation count read after that module's calls
        // covers only its own calls.
        ModuleHarness harness(m.deliverable);
        for (const auto& args : m.calls) harness.call(args);
        EXPECT_EQ(harness.allocations(), 0) << m.deliverable;
    }
}

TEST(IntervalShift, ShiftIntervalOfTrimmedName) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"MONTH3.2", "MONTH"},   {"QTR", "MONTH"},      {"DTQTR", "DTMONTH"},  {"DTYEAR", "DTMONTH"},
        {"SEMIYEAR", "MONTH"},   {"  YEAR  ", "MONTH"}, {"WEEK", "DAY"},      {"WEEKV", "DAY"},
        {"YEARV", "WEEKV"},      {"R454QTR", "R454MON"}, {"HOUR", "DTHOUR"},  {"DTHOUR", "DTHOUR"},
        {"OBS", "OBS"},          {"TENDAY2", "TENDAY"}, {"month", "MONTH"},
    };
    // One harness serves every case, which shows that a call leaves nothing behind that changes
    // the next answer.
    ModuleHarness harness("shift_name");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases show that blanks around the name are trimmed, lowercase is accepted and the
        // numeric suffix is dropped: "MONTH3.2" gives "MONTH".
        const CallOutcome outcome = harness.call({text(c.name)});
        EXPECT_EQ(outcome.status, CALL_OK);
        EXPECT_EQ(outcome.text, c.expected);
        // One flag per argument; 0 means the argument was not rejected.
        EXPECT_EQ(outcome.flags, std::vector<std::uint8_t>{0});
    }
}

TEST(IntervalShift, CapacityCutsTheName) {
    ModuleHarness harness("shift_name");
    // The second argument is the result capacity: a 3-byte capacity cuts "MONTH" to "MON" and
    // reports length 3, instead of failing.
    const CallOutcome outcome = harness.call({text("MONTH")}, 3);
    EXPECT_EQ(outcome.status, CALL_OK);
    EXPECT_EQ(outcome.length, 3);
    EXPECT_EQ(outcome.text, "MON");
    // Capacity 0 writes nothing and stores length 0.
    const CallOutcome empty = harness.call({text("MONTH")}, 0);
    EXPECT_EQ(empty.status, CALL_OK);
    EXPECT_EQ(empty.length, 0);
}

// Calls a character function's callback directly, to see the whole result buffer.
struct DirectCall {
    // Zeroed, 16-byte-aligned raw storage that call() reinterprets as a FunctionCall; it is large
    // enough that args[0] can be set.
    alignas(16) unsigned char call_block[0x28 + 16 * 2] = {};
    TextArgument argument{};
    std::string value;
    std::vector<char> buffer;
    TextResult result{};

    // The buffer is filled with '#', so every byte the callback writes shows in the comparison,
    // and the capacity is the buffer's size.
    DirectCall(std::string text, std::int64_t capacity) : value(std::move(text)), buffer(capacity, '#') {
        auto* call = reinterpret_cast<FunctionCall*>(call_block);
        call->arg_count = 1;
        argument.length = static_cast<std::int64_t>(value.size());
        argument.text = value.data();
        call->args[0].type = SLOT_CHARACTER;
        call->args[0].value = &argument;
        // The length is preset to -7, so a later check can tell whether the callback stored a
        // length at all.
        result = {capacity, -7, buffer.data()};
    }
    // Returns the same block each time; the constructor has already set arg_count and the single
    // character slot.
    FunctionCall* call() { return reinterpret_cast<FunctionCall*>(call_block); }
};

TEST(IntervalShift, UnparsableNameLeavesABlankResultAndFlagsTheName) {
    // Names with an inner blank ("  WEEK 2  "), a bad suffix ("WEEK.8", "MONTH0"), no known kind,
    // or only blanks or nothing are all rejected.
    const char* names[] = {"XYZ", "  WEEK 2  ", "", "   ", "NONE2", "WEEK.8", "MONTH0"};
    ModuleHarness harness("shift_name");
    ASSERT_NE(harness.module(), nullptr);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const CallOutcome outcome = harness.call({text(name)});
        EXPECT_EQ(outcome.status, CALL_ARG_INVALID);
        EXPECT_EQ(outcome.flags, std::vector<std::uint8_t>{FLAG_REJECTED});
        EXPECT_EQ(outcome.length, -1);  // not written

        // A direct call with a 12-byte buffer shows what the harness's outcome hides: the contents
        // of the whole buffer.
        DirectCall direct(name, 12);
        refhost::CurrentHost current(&harness.host());
        EXPECT_EQ(harness.module()->functions[0].callback(direct.call(), &direct.result), CALL_ARG_INVALID);
        // On rejection every '#' has become a blank, so the whole buffer is blanked, while the
        // length check on the next line shows the sentinel left as it was.
        EXPECT_EQ(std::string(direct.buffer.begin(), direct.buffer.end()), std::string(12, ' '));
        EXPECT_EQ(direct.result.length, -7);
    }
}

TEST(IntervalFormat, LongAndShortFormatOfEveryKind) {
    const struct {
        const char* interval;
        const char* long_format;
        const char* short_format;
    } cases[] = {
        {"OBS", "F6.", "F4."},
        {"SECOND", "DATETIME16.", "DATETIME16."},
        {"MINUTE", "DATETIME13.", "DATETIME13."},
        {"MINUTE2.2", "DATETIME16.", "DATETIME16."},
        {"HOUR", "DATETIME10.", "DATETIME10."},
        {"HOUR2.2", "DATETIME13.", "DATETIME13."},
        {"DAY", "DATE9.", "DATE7."},
        {"DTDAY", "DTDATE9.", "DTDATE7."},
        {"WEEKDAY", "DATE9.", "DATE7."},
        {"WEEKDAY17W", "DATE9.", "DATE7."},
        {"TENDAY", "DATE9.", "DATE7."},
        {"SEMIMONTH", "DATE9.", "DATE7."},
        {"WEEK", "WEEKDATX17.", "WEEKDATX15."},
        {"DTWEEK", "DTWKDATX17.", "DTWKDATX15."},
        {"WEEKV", "WEEKV9.", "WEEKV7."},
        {"R445MON", "WEEKV9.", "WEEKV7."},
        {"R454QTR", "WEEKV9.", "WEEKV7."},
        {"R544YR", "WEEKV9.", "WEEKV7."},
        {"YEARV", "WEEKV9.", "WEEKV7."},
        {"MONTH", "MONYY7.", "MONYY5."},
        {"DTMONTH", "DTMONYY7.", "DTMONYY5."},
        {"SEMIYEAR", "MONYY7.", "MONYY5."},
        {"QTR", "YYQC6.", "YYQC4."},
        {"DTQTR", "DTYYQC6.", "DTYYQC4."},
        {"QTR.2", "MONYY7.", "MONYY5."},
        {"YEAR", "YEAR4.", "YEAR2."},
        {"DTYEAR", "DTYEAR4.", "DTYEAR2."},
        {"YEAR.3", "MONYY7.", "MONYY5."},
    };
    ModuleHarness harness("format_advice");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // Six spellings of the size argument: only the first letter counts, and case does not
        // matter.
        for (const char* size : {"L", "l", "long", "S", "s", "Short"}) {
            const CallOutcome outcome = harness.call({text(c.interval), text(size)});
            EXPECT_EQ(outcome.status, CALL_OK) << size;
            // Clearing bit 0x20 folds an ASCII lowercase letter to uppercase: 'l' (0x6C) becomes
            // 'L' (0x4C), while 's' and 'S' never become 'L' and so pick the short format.
            const bool is_long = (size[0] & ~0x20) == 'L';
            EXPECT_EQ(outcome.text, is_long ? c.long_format : c.short_format) << size;
            // The stored length equals the text's length, so no padding is counted in it.
            EXPECT_EQ(outcome.length, static_cast<std::int64_t>(outcome.text.size()));
        }
    }
}

TEST(IntervalFormat, SizeArgumentAndIntervalErrors) {
    ModuleHarness harness("format_advice");
    // A size beginning with a blank, or empty, flags argument 2.
    for (const char* size : {" L", "", "   "}) {
        const CallOutcome outcome = harness.call({text("MONTH"), text(size)});
        EXPECT_EQ(outcome.status, CALL_ARG_INVALID) << '"' << size << '"';
        EXPECT_EQ(outcome.flags, (std::vector<std::uint8_t>{0, FLAG_REJECTED}));
        EXPECT_EQ(outcome.length, -1);
    }
    // Any other first letter: status 0, result untouched.
    for (const char* size : {"X", "M", "1", "."}) {
        const CallOutcome outcome = harness.call({text("MONTH"), text(size)});
        EXPECT_EQ(outcome.status, CALL_OK) << size;
        EXPECT_EQ(outcome.flags, (std::vector<std::uint8_t>{0, 0}));
        EXPECT_EQ(outcome.length, -1);
    }
    // The interval is cut at its first word: a leading blank leaves an empty name.
    for (const char* interval : {"XYZ", " MONTH", "WEEK.8", ""}) {
        const CallOutcome outcome = harness.call({text(interval), text("L")});
        EXPECT_EQ(outcome.status, CALL_ARG_INVALID) << interval;
        EXPECT_EQ(outcome.flags, (std::vector<std::uint8_t>{FLAG_REJECTED, 0}));
    }
    // Text after the first blank is ignored: "MONTH anything" with "S" gives the short format of
    // MONTH.
    const CallOutcome word = harness.call({text("MONTH anything"), text("S")});
    EXPECT_EQ(word.text, "MONYY5.");
}

TEST(IntervalFormat, CapacityBoundsTheText) {
    ModuleHarness harness("format_advice");
    const struct {
        std::int64_t capacity;
        const char* expected;
    } cases[] = {{3, "MON"}, {7, "MONYY7."}, {6, "MONYY7"}, {0, ""}, {1, "M"}};
    // The capacity cuts the format text from the right: 6 drops the final period of "MONYY7.", 1
    // keeps "M", and 0 gives empty text with length 0.
    for (const auto& c : cases) {
        const CallOutcome outcome = harness.call({text("MONTH"), text("L")}, c.capacity);
        EXPECT_EQ(outcome.status, CALL_OK);
        EXPECT_EQ(outcome.text, c.expected) << c.capacity;
        EXPECT_EQ(outcome.length, static_cast<std::int64_t>(std::strlen(c.expected)));
    }
    // The 11-character long format of WEEK, "WEEKDATX17.", cut to a capacity of 10.
    const CallOutcome week = harness.call({text("WEEK"), text("L")}, 10);
    EXPECT_EQ(week.text, "WEEKDATX17");
}

// INTTEST always returns status OK and one of 1.0 or 0.0, even for the names INTSHIFT rejects, and
// it never flags its argument.
TEST(IntervalTest, OneForNamesZeroForTheRest) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"MONTH3.2", 1.0}, {"WEEKDAY17W", 1.0}, {"DTQTR", 1.0}, {"month", 1.0},
        {"MONTH rest", 1.0}, {"", 0.0},          {"NONE2", 0.0}, {"WEEK.8", 0.0},
        {" MONTH", 0.0},   {"XYZ", 0.0},        {"MONTH0", 0.0},
    };
    ModuleHarness harness("name_check");
    for (const auto& c : cases) {
        const CallOutcome outcome = harness.call({text(c.text)});
        EXPECT_EQ(outcome.status, CALL_OK) << c.text;
        // same_bits compares the exact bit patterns of the answer and 1.0 or 0.0.
        EXPECT_TRUE(same_bits(outcome.number, c.expected)) << c.text << " gave " << outcome.number;
        EXPECT_EQ(outcome.flags, std::vector<std::uint8_t>{0}) << c.text;
    }
}

}  // namespace
