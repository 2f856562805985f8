// The holiday module loaded from its shared library through the reference host: its
// registration, the seven functions on the built-in holidays, the EVENTDS option, and
// every holiday of every year against an independent model of the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/alloc_sweep.h"
#include "host/loader.h"
#include "interval/testing/holiday_test_model.h"

namespace {

using refhost::Argument;
using refhost::CallOutcome;
using refhost::EntryKind;
using refhost::JournalEntry;
using refhost::Runtime;

const std::string kModulePath = std::string(CAL_MODULE_DIR) + "/calendar_events.so";

Argument text(std::string value) { return Argument::character(std::move(value)); }
Argument num(double value) { return Argument::numeric(value); }

// A runtime with the holiday module, checking after every call that nothing was left
// behind (no block, no option text) and that the host caught no fault.
class Holidays {
public:
    // A failed load is only recorded, not fatal, so module_ stays nullptr; the tests that use
    // module() check it with ASSERT_NE themselves.
    Holidays() {
        std::string error;
        module_ = runtime_.load(kModulePath, &error);
        EXPECT_NE(module_, nullptr) << error;
    }

    // The capacity bounds a character answer: with 4, CHRISTMAS comes back as CHRI with length 4.
    // Every call is expected to leave no host error, no leak and no fault.
    CallOutcome call(const char* function, const std::vector<Argument>& args, std::int64_t capacity = 200) {
        // Taken before the call, so messages() sees only the entries this call journals and never
        // an earlier call's messages.
        journal_start_ = host().journal().size();
        CallOutcome outcome = runtime_.call(function, args, capacity);
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        // The streamed front() is evaluated only when the expectation fails, that is, when the
        // list is not empty.
        EXPECT_TRUE(host().leaks().empty()) << host().leaks().front();
        for (const auto& fault : host().faults()) ADD_FAILURE() << "host fault: " << fault.text;
        return outcome;
    }

    // The call messages of the last call.
    std::vector<JournalEntry> messages() {
        // Entries from journal_start_ on, keeping only call messages; other journal kinds are
        // ignored.
        std::vector<JournalEntry> out;
        const auto& journal = host().journal();
        for (std::size_t i = journal_start_; i < journal.size(); ++i) {
            if (journal[i].kind == EntryKind::CallMessage) out.push_back(journal[i]);
        }
        return out;
    }

    refhost::Host& host() { return runtime_.host(); }
    refhost::LoadedModule* module() { return module_; }

private:
    Runtime runtime_;
    // Null when the load in the constructor failed.
    refhost::LoadedModule* module_ = nullptr;
    // Index into the host journal where the latest call() began.
    std::size_t journal_start_ = 0;
};

// A numeric answer: the value, or MISSING (by bit pattern) when `missing`.
void expect_number(const CallOutcome& outcome, double expected) {
    // An answer counts only with CALL_OK and a written number; a rejected call goes through
    // expect_rejected instead.
    EXPECT_EQ(outcome.status, CALL_OK);
    EXPECT_TRUE(outcome.number_written);
    if (is_missing(expected)) {
        // Missing values are special floating values that == cannot match, so the bit pattern is
        // compared; this also tells MISSING apart from a missing letter such as
        // missing_letter('Z').
        EXPECT_TRUE(same_bits(outcome.number, MISSING)) << outcome.number;
    } else {
        EXPECT_EQ(outcome.number, expected);
    }
}

// flags holds one entry per argument, nonzero where the call flagged it. A rejected call must
// still leave an empty text or MISSING as its answer.
void expect_rejected(const CallOutcome& outcome, CallStatus status, std::vector<std::uint8_t> flags) {
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.flags, flags);
    if (outcome.character) {
        EXPECT_EQ(outcome.length, 0);
    } else {
        EXPECT_TRUE(same_bits(outcome.number, MISSING)) << outcome.number;
    }
}

TEST(HolidayModule, RegistersTheSevenFunctionsInOrder) {
    Holidays h;
    refhost::LoadedModule* module = h.module();
    ASSERT_NE(module, nullptr);
    const struct {
        const char* name;
        std::uint16_t min_args, max_args;
        std::uint32_t result_type, arg_types;
    } rows[] = {
        {"HOLIDAY", 2, 3, RESULT_NUMERIC, 0x8a},      {"HOLIDAYCOUNT", 1, 2, RESULT_NUMERIC, 0x11},
        {"HOLIDAYNAME", 1, 3, RESULT_CHARACTER, 0x89}, {"HOLIDAYTEST", 1, 3, RESULT_NUMERIC, 0x8a},
        {"HOLIDAYNX", 1, 4, RESULT_NUMERIC, 0x44a},   {"HOLIDAYCK", 3, 4, RESULT_NUMERIC, 0x44a},
        {"HOLIDAYNY", 2, 4, RESULT_NUMERIC, 0x44a},
    };
    // The function table and the loaded functions must agree in count before they are indexed
    // together below.
    ASSERT_EQ(module->function_list->count, 7u);
    ASSERT_EQ(module->functions.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(rows[i].name);
        const FunctionDescriptor& d = module->function_list->table[i];
        // Names sit in a 16-byte field: the name itself, then only NUL bytes up to 16, which the
        // next check compares byte by byte.
        EXPECT_EQ(std::string(d.name, strnlen(d.name, 16)), rows[i].name);
        EXPECT_EQ(std::string(d.name + std::strlen(rows[i].name), 16 - std::strlen(rows[i].name)),
                  std::string(16 - std::strlen(rows[i].name), '\0'));
        EXPECT_EQ(d.min_args, rows[i].min_args);
        EXPECT_EQ(d.max_args, rows[i].max_args);
        EXPECT_EQ(d.result_type, rows[i].result_type);
        EXPECT_EQ(d.arg_types, rows[i].arg_types);
        EXPECT_EQ(d.constant_42, 0x42u);
        // The callback list pairs with the table by position, so index i here and in functions[i]
        // name the same function.
        EXPECT_EQ(module->callback_list->callbacks[i], module->functions[i].callback);
    }
    // The callbacks are in table order: each answers as its own function.
    expect_number(h.call("HOLIDAY", {text("EASTER"), num(2021)}), 22374);
    expect_number(h.call("HOLIDAYCOUNT", {num(22639)}), 1);
    EXPECT_EQ(h.call("HOLIDAYNAME", {num(22639)}).text, "CHRISTMAS");
    expect_number(h.call("HOLIDAYTEST", {text("CHRISTMAS"), num(22639)}), 1);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22638)}), 22639);
    expect_number(h.call("HOLIDAYCK", {text("CHRISTMAS"), num(21908), num(22639)}), 3);
    expect_number(h.call("HOLIDAYNY", {text("EASTER"), num(2022)}), 22752);
    // Kinds other than 1 and 2 give nothing.
    EXPECT_EQ(module->record->handler(0), nullptr);
    EXPECT_EQ(module->record->handler(3), nullptr);
}

TEST(HolidayModule, CallsOnTheBuiltInHolidays) {
    Holidays h;
    expect_number(h.call("HOLIDAY", {text("EASTER"), num(2021)}), 22374);
    // A two-digit year is expanded with the host's cutoff; with the default one, 21 answers the
    // same date as 2021.
    expect_number(h.call("HOLIDAY", {text("CHRISTMAS"), num(21)}), 22639);
    // Blanks around the name are trimmed before it is looked up.
    expect_number(h.call("HOLIDAY", {text("  CHRISTMAS  "), num(2021)}), 22639);
    // A date with three holidays: HOLIDAYNAME numbers them from 1, and a position past the count
    // (4 here) gives empty text with CALL_OK rather than an error.
    expect_number(h.call("HOLIDAYCOUNT", {num(22595)}), 3);
    EXPECT_EQ(h.call("HOLIDAYNAME", {num(22595), num(2)}).text, "VETERANSUSG");
    const CallOutcome fourth = h.call("HOLIDAYNAME", {num(22595), num(4)});
    EXPECT_EQ(fourth.status, CALL_OK);
    EXPECT_EQ(fourth.length, 0);
    // Names on one date come in code order, which puts THANKSGIVINGCANADA before COLUMBUS.
    expect_number(h.call("HOLIDAYCOUNT", {num(22564)}), 2);
    EXPECT_EQ(h.call("HOLIDAYNAME", {num(22564), num(1)}).text, "THANKSGIVINGCANADA");
    EXPECT_EQ(h.call("HOLIDAYNAME", {num(22564), num(2)}).text, "COLUMBUS");
    EXPECT_EQ(h.call("HOLIDAYNAME", {num(22639)}).text, "CHRISTMAS");
    const CallOutcome cut = h.call("HOLIDAYNAME", {num(22639)}, 4);
    EXPECT_EQ(cut.text, "CHRI");
    EXPECT_EQ(cut.length, 4);
    // Zero, fractional, negative and huge positions all give empty text, not a rejected argument.
    for (double n : {0.0, 1.5, -1.0, 1e300}) {
        const CallOutcome none = h.call("HOLIDAYNAME", {num(22639), num(n)});
        EXPECT_EQ(none.status, CALL_OK);
        EXPECT_EQ(none.length, 0) << n;
    }
    // HOLIDAYNX counts from the given date: n = 1 (the default) is the next occurrence after it, n
    // = 0 the latest on or before it, n = -1 the one before that. From 22638: 22639, 22274, 21908;
    // from 22639 itself n = 0 gives 22639.
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22638)}), 22639);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22638), num(0)}), 22274);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22638), num(-1)}), 21908);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22639), num(0)}), 22639);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22639), num(2)}), 23369);
    // HOLIDAYCK counts occurrences between the two dates with both ends included: 21908, 22274 and
    // 22639 give 3. Reversed ends give 0, and an unbounded range gives 18419, one per calendar
    // year from 1582 to 20000.
    expect_number(h.call("HOLIDAYCK", {text("CHRISTMAS"), num(21908), num(22639)}), 3);
    expect_number(h.call("HOLIDAYCK", {text("CHRISTMAS"), num(22639), num(21908)}), 0);
    expect_number(h.call("HOLIDAYCK", {text("CHRISTMAS"), num(-1e15), num(1e15)}), 18419);
    expect_number(h.call("HOLIDAYNY", {text("EASTER"), num(2022)}), 22752);
    // A built-in holiday occurs once a year: only n = 1 has an answer.
    expect_number(h.call("HOLIDAYNY", {text("EASTER"), num(2022), num(2)}), MISSING);
    expect_number(h.call("HOLIDAYNY", {text("EASTER"), num(2022), num(0)}), MISSING);
    expect_number(h.call("HOLIDAYNY", {text("EASTER"), num(2022), num(1)}), 22752);
    // None of the calls above journaled a call message.
    EXPECT_TRUE(h.host().entries(EntryKind::CallMessage).empty());
}

TEST(HolidayModule, TwoDigitYearsTakeTheHostsCutoff) {
    Holidays h;
    // With the cutoff at 1900, 21 means 1921, and HOLIDAY and HOLIDAYNY both follow it.
    h.host().year_cutoff() = 1900;
    expect_number(h.call("HOLIDAY", {text("CHRISTMAS"), num(21)}), -13886);
    expect_number(h.call("HOLIDAYNY", {text("CHRISTMAS"), num(21)}), -13886);
}

TEST(HolidayModule, RejectedArguments) {
    Holidays h;
    const struct {
        const char* function;
        std::vector<Argument> args;
        CallStatus status;
        std::vector<std::uint8_t> flags;
    } cases[] = {
        {"HOLIDAY", {text("CHRISTMAS"), num(1581)}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAY", {text("CHRISTMAS"), num(20001)}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAY", {text("CHRISTMAS"), num(MISSING)}, CALL_ARG_MISSING, {0, 1}},
        {"HOLIDAY", {text("CHRISTMAS"), num(missing_letter('Z'))}, CALL_ARG_MISSING, {0, 1}},
        {"HOLIDAY", {text("CHRISTMAS"), num(std::nan(""))}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAY", {text("CHRISTMAS"), num(HUGE_VAL)}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAYNY", {text("EASTER"), num(MISSING)}, CALL_ARG_MISSING, {0, 1}},
        {"HOLIDAYNY", {text("EASTER"), num(1500)}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAYNY", {text("EASTER"), num(2022), num(MISSING)}, CALL_ARG_INVALID, {0, 0, 1}},
        {"HOLIDAYCOUNT", {num(MISSING)}, CALL_ARG_INVALID, {1}},
        {"HOLIDAYCOUNT", {num(-HUGE_VAL), text("en")}, CALL_ARG_INVALID, {1, 0}},
        {"HOLIDAYNAME", {num(MISSING)}, CALL_ARG_INVALID, {1}},
        {"HOLIDAYNAME", {num(22639), num(MISSING)}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAYNAME", {num(22639), num(std::nan("")), text("")}, CALL_ARG_INVALID, {0, 1, 0}},
        {"HOLIDAYTEST", {text("CHRISTMAS"), num(missing_letter('A'))}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAYNX", {text("CHRISTMAS"), num(MISSING)}, CALL_ARG_INVALID, {0, 1}},
        {"HOLIDAYNX", {text("CHRISTMAS"), num(22639), num(HUGE_VAL)}, CALL_ARG_INVALID, {0, 0, 1}},
        {"HOLIDAYCK", {text("CHRISTMAS"), num(MISSING), num(MISSING)}, CALL_ARG_INVALID, {0, 1, 0}},
        {"HOLIDAYCK", {text("CHRISTMAS"), num(0), num(MISSING)}, CALL_ARG_INVALID, {0, 0, 1}},
        // Given the name alone, HOLIDAYTEST and HOLIDAYNX have no date: nothing is flagged.
        {"HOLIDAYTEST", {text("CHRISTMAS")}, CALL_ARG_INVALID, {0}},
        {"HOLIDAYNX", {text("CHRISTMAS")}, CALL_ARG_INVALID, {0}},
        // An unknown name is flagged before anything else is read.
        {"HOLIDAY", {text("NOSUCH"), num(MISSING)}, CALL_ARG_INVALID, {1, 0}},
        {"HOLIDAYCK", {text("christmas"), num(0), num(1)}, CALL_ARG_INVALID, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        // c is a reference into cases, so the pointer difference is the case's index.
        SCOPED_TRACE(::testing::Message() << c.function << " case " << (&c - cases));
        expect_rejected(h.call(c.function, c.args), c.status, c.flags);
    }
}

// Unknown names: flagged, reported with the function and the trimmed name (cut to 32
// characters), with the locale when the call gives one (empty for a blank locale).
TEST(HolidayModule, UnknownNamesAreReported) {
    Holidays h;
    const struct {
        const char* function;
        std::vector<Argument> args;
        int number;
        std::vector<std::string> inserts;
    } cases[] = {
        {"HOLIDAY", {text("NOSUCH"), num(2021)}, 352, {"HOLIDAY", "NOSUCH"}},
        {"HOLIDAY", {text(" NOSUCH "), num(2021), text(" fr_CA ")}, 353, {"HOLIDAY", "NOSUCH", "fr_CA"}},
        {"HOLIDAY", {text("NOSUCH"), num(2021), text("   ")}, 353, {"HOLIDAY", "NOSUCH", ""}},
        {"HOLIDAYTEST", {text("christmas"), num(22639)}, 352, {"HOLIDAYTEST", "christmas"}},
        // The locale is read only when every argument is given.
        {"HOLIDAYNX", {text("X"), num(0), num(1)}, 352, {"HOLIDAYNX", "X"}},
        {"HOLIDAYNX", {text("X"), num(0), num(1), text("de")}, 353, {"HOLIDAYNX", "X", "de"}},
        {"HOLIDAYCK", {text(std::string(40, 'A')), num(0), num(1)}, 352,
         {"HOLIDAYCK", std::string(32, 'A')}},
        {"HOLIDAYNY", {text(""), num(2021)}, 352, {"HOLIDAYNY", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.function << " case " << (&c - cases));
        const CallOutcome outcome = h.call(c.function, c.args);
        // Every case here is rejected with the name flagged, whatever follows it, and exactly one
        // message is journaled: number 352 without a locale, 353 with one, whose inserts carry the
        // trimmed locale.
        EXPECT_EQ(outcome.status, CALL_ARG_INVALID);
        EXPECT_EQ(outcome.flags.at(0), FLAG_REJECTED);
        const std::vector<JournalEntry> messages = h.messages();
        ASSERT_EQ(messages.size(), 1u);
        // All unknown-name messages come from catalogue 1023.
        EXPECT_EQ(messages[0].catalogue, 1023);
        EXPECT_EQ(messages[0].number, c.number);
        EXPECT_EQ(messages[0].inserts, c.inserts);
    }
}

TEST(HolidayModule, EventDataSetOption) {
    // Built-in holidays only: unset, empty, "(DEFAULTS)", or longer and naming data sets
    // that the engine does not read yet. No pool is made (the host would trap).
    for (const char* value : std::vector<const char*>{nullptr, "", "(DEFAULTS)", "(DEFAULTS) WORK.EVENTS", "(WORK.EVENTS)"}) {
        SCOPED_TRACE(value == nullptr ? "unset" : value);
        // A fresh runtime for each value, so no option set for one value is seen with the next.
        Holidays h;
        // The unset case leaves EVENTDS out of the host options entirely, which differs from the
        // empty text.
        if (value != nullptr) h.host().options()["EVENTDS"] = value;
        expect_number(h.call("HOLIDAY", {text("CHRISTMAS"), num(2021)}), 22639);
        expect_number(h.call("HOLIDAYCOUNT", {num(22639)}), 1);
        EXPECT_EQ(h.call("HOLIDAYNAME", {num(22639)}).text, "CHRISTMAS");
        expect_number(h.call("HOLIDAYCK", {text("CHRISTMAS"), num(21908), num(22639)}), 3);
        EXPECT_TRUE(h.host().entries(EntryKind::CallMessage).empty());
    }
    // Only event data sets, and none gives a definition: every name is unknown; nothing
    // to count or name. NODEFAULTS counts anywhere in the value, in upper case.
    for (const char* value : {"(NODEFAULTS)", "(WORK.NODEFAULTSX)", "(WORK.EVENTS NODEFAULTS)"}) {
        SCOPED_TRACE(value);
        Holidays h;
        h.host().options()["EVENTDS"] = value;
        for (const char* function : {"HOLIDAY", "HOLIDAYNY"}) {
            const CallOutcome outcome = h.call(function, {text("CHRISTMAS"), num(2021)});
            // Without definitions the holiday name is what gets flagged, as for an unknown name,
            // with message 352.
            expect_rejected(outcome, CALL_ARG_INVALID, {1, 0});
            ASSERT_EQ(h.messages().size(), 1u);
            EXPECT_EQ(h.messages()[0].number, 352);
        }
        const CallOutcome count = h.call("HOLIDAYCOUNT", {num(22639)});
        // With nothing to count, HOLIDAYCOUNT answers MISSING with CALL_OK and journals message
        // 350 of catalogue 744. With a locale it journals 351 carrying the trimmed locale, and a
        // blank locale falls back to 350.
        expect_number(count, MISSING);
        ASSERT_EQ(h.messages().size(), 1u);
        EXPECT_EQ(h.messages()[0].catalogue, 744);
        EXPECT_EQ(h.messages()[0].number, 350);
        EXPECT_EQ(h.messages()[0].inserts, std::vector<std::string>{"HOLIDAYCOUNT"});
        expect_number(h.call("HOLIDAYCOUNT", {num(22639), text(" en ")}), MISSING);
        ASSERT_EQ(h.messages().size(), 1u);
        EXPECT_EQ(h.messages()[0].number, 351);
        EXPECT_EQ(h.messages()[0].inserts, (std::vector<std::string>{"HOLIDAYCOUNT", "en"}));
        expect_number(h.call("HOLIDAYCOUNT", {num(22639), text("  ")}), MISSING);
        EXPECT_EQ(h.messages().at(0).number, 350);
        // HOLIDAYNAME answers empty text here and journals no message.
        const CallOutcome name = h.call("HOLIDAYNAME", {num(22639)});
        EXPECT_EQ(name.status, CALL_OK);
        EXPECT_EQ(name.length, 0);
        EXPECT_TRUE(h.messages().empty());
    }
    // Lower case is not the keyword.
    Holidays h;
    // A value that names no keyword in upper case falls back to the built-in holidays.
    h.host().options()["EVENTDS"] = "(nodefaults)";
    expect_number(h.call("HOLIDAY", {text("CHRISTMAS"), num(2021)}), 22639);
}

TEST(HolidayModule, DecisionsOnUnusualArguments) {
    Holidays h;
    // HOLIDAYCK walks only the calendar's years; whether an occurrence counts is decided on
    // the values given.
    expect_number(h.call("HOLIDAYCK", {text("NEWYEAR"), num(-1e6), num(-5e5)}), 0);
    expect_number(h.call("HOLIDAYCK", {text("NEWYEAR"), num(-1e6), num(-138061)}), 1);
    expect_number(h.call("HOLIDAYCK", {text("BOXING"), num(6589330), num(1e300)}), 1);
    // A fractional year counts by its whole-number part; so a fractional n of HOLIDAYNX
    // acts as the whole number below it.
    expect_number(h.call("HOLIDAY", {text("CHRISTMAS"), num(2021.9)}), 22639);
    // Fractional n acts as its floor: from 22638, 1.5 acts as 1 (22639) and 2.5 as 2 (23004). From
    // 22640, 0.5 acts as 0 (22639, on or before) and -0.5 as -1 (22274).
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22638), num(1.5)}), 22639);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22638), num(2.5)}), 23004);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22640), num(0.5)}), 22639);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22640), num(-0.5)}), 22274);
    // Beyond the calendar there is no occurrence to find; huge n give MISSING, not a wrap.
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(6589335)}), MISSING);
    // n far beyond the calendar in either direction answers MISSING, not a date reached by
    // wrapping.
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22639), num(1e300)}), MISSING);
    expect_number(h.call("HOLIDAYNX", {text("CHRISTMAS"), num(22639), num(-3e9)}), MISSING);
    expect_number(h.call("HOLIDAYTEST", {text("CHRISTMAS"), num(1e12)}), 0);
    expect_number(h.call("HOLIDAYCOUNT", {num(-1e12)}), 0);
    // Slot type 5 is read as a number.
    Argument five = num(22639);
    // The argument is otherwise numeric; only its slot type differs.
    five.slot_type = 5;
    expect_number(h.call("HOLIDAYCOUNT", {five}), 1);
}

// The load and every function through the allocation-failure sweep. On the built-in
// holidays alone the functions ask the host for no memory at all; when EVENTDS names data
// sets, a call makes its event set's pool and destroys it again, and a failure there
// (reported with severity 0) leaves the built-in holidays.
TEST(HolidayModule, AllocationFailureSweep) {
    // The load itself is swept first, and it must make at least one allocation for the sweep to
    // test anything.
    const refhost::SweepReport load = refhost::sweep_load(kModulePath);
    EXPECT_TRUE(load.ok()) << load.summary();
    EXPECT_GT(load.allocations, 0);
    for (const char* eventds : {"(DEFAULTS)", "(DEFAULTS) WORK.EVENTS", "(NODEFAULTS)"}) {
        SCOPED_TRACE(eventds);
        Runtime runtime;
        std::string error;
        ASSERT_NE(runtime.load(kModulePath, &error), nullptr) << error;
        runtime.host().options()["EVENTDS"] = eventds;
        const struct {
            const char* function;
            std::vector<Argument> args;
        } calls[] = {
            {"HOLIDAY", {text("EASTER"), num(2021), text("en")}},
            {"HOLIDAY", {text("NOSUCH"), num(2021)}},
            {"HOLIDAYCOUNT", {num(22595), text("en")}},
            {"HOLIDAYNAME", {num(22595), num(3), text("en")}},
            {"HOLIDAYTEST", {text("CHRISTMAS"), num(22639)}},
            {"HOLIDAYNX", {text("CHRISTMAS"), num(22639), num(-1), text("en")}},
            {"HOLIDAYCK", {text("EASTER"), num(0), num(22752)}},
            {"HOLIDAYNY", {text("EASTER"), num(2022), num(1), text("")}},
        };
        // Only "(DEFAULTS)" names no data set, and those calls must allocate nothing; every other
        // value makes each call build and destroy a pool.
        const bool reads_data_sets = std::strcmp(eventds, "(DEFAULTS)") != 0;
        for (const auto& c : calls) {
            SCOPED_TRACE(c.function);
            const refhost::SweepReport report = refhost::sweep_call(
                runtime, *runtime.find(c.function), c.args, {.journal = {.error = ERR_OUT_OF_MEMORY, .severity = 0}});
            EXPECT_TRUE(report.ok()) << report.summary();
            if (reads_data_sets) {
                EXPECT_GT(report.allocations, 0);
            } else {
                EXPECT_EQ(report.allocations, 0);
            }
        }
    }
}

// A light caller of one loaded callback, for sweeps of millions of calls: the same call
// block the host builds, reused.
class DirectCaller {
public:
    // Keeps only the callback; each call rebuilds the argument block from scratch.
    explicit DirectCaller(const refhost::FunctionEntry& function) : callback_(function.callback) {}

    double number(const std::string& name, std::vector<double> numbers, CallStatus* status) {
        set_arguments(name, numbers);
        double result = 0;
        *status = callback_(call(), &result);
        return result;
    }

    std::string text(std::vector<double> numbers, CallStatus* status) {
        set_arguments({}, numbers);
        char buffer[64];
        // The length starts at -1, so a callback that writes no length yields an empty string
        // instead of reading the buffer.
        TextResult result{sizeof buffer, -1, buffer};
        *status = callback_(call(), &result);
        return std::string(buffer, static_cast<std::size_t>(result.length < 0 ? 0 : result.length));
    }

private:
    FunctionCall* call() { return reinterpret_cast<FunctionCall*>(block_); }

    void set_arguments(const std::string& name, const std::vector<double>& numbers) {
        // Zeroed on every call, so slots and the argument count left by a longer previous call do
        // not linger.
        std::memset(block_, 0, sizeof block_);
        int slot = 0;
        if (!name.empty()) {
            // Copied into the member so the text pointer stays valid for the whole callback; an
            // empty name gives no character slot.
            name_ = name;
            text_.length = static_cast<std::int64_t>(name_.size());
            text_.text = name_.data();
            call()->args[slot].type = SLOT_CHARACTER;
            call()->args[slot].value = &text_;
            ++slot;
        }
        for (std::size_t i = 0; i < numbers.size(); ++i, ++slot) {
            // numbers_ has four places, so a call passes at most four numbers; the calls in this
            // file pass at most two.
            numbers_[i] = numbers[i];
            call()->args[slot].type = SLOT_NUMERIC;
            call()->args[slot].value = &numbers_[i];
        }
        // The count covers the name slot, when one was set, plus the numbers.
        call()->arg_count = slot;
    }

    FunctionCallback callback_;
    alignas(16) unsigned char block_[0x28 + 16 * 4] = {};
    TextArgument text_{};
    std::string name_;
    double numbers_[4] = {};
};

// Every name and every year 1582 to 20000, through the module, against the model.
TEST(HolidayModule, EveryHolidayOfEveryYearAgreesWithTheModel) {
    Holidays h;
    ASSERT_NE(h.module(), nullptr);
    const holiday_model::Calendar model;
    // These callbacks bypass runtime.call, so the host is installed as current for this scope.
    refhost::CurrentHost current(&h.host());
    const auto& functions = h.module()->functions;
    // The indices follow the registration order checked above: 1 HOLIDAYCOUNT, 2 HOLIDAYNAME, 3
    // HOLIDAYTEST, 4 HOLIDAYNX, 5 HOLIDAYCK, 6 HOLIDAYNY.
    DirectCaller ny(functions[6]), nx(functions[4]), test(functions[3]), ck(functions[5]);
    DirectCaller count(functions[1]), name(functions[2]);
    CallStatus status = 0;
    // HOLIDAYNX from the day before is asked only when that day is still inside the calendar.
    const double first_day = -138061;
    for (int y = holiday_model::kFirstYear; y <= holiday_model::kLastYear; ++y) {
        // The codes for each date are in ascending order because the loop below runs codes upward,
        // the order HOLIDAYNAME is expected to number them in.
        std::map<std::int64_t, std::vector<int>> codes_on;  // date -> codes, in code order
        // The model's 25 codes run from 20 to 44, and kNames is indexed by code minus 20.
        for (int code = 20; code <= 44; ++code) {
            const std::string holiday(holiday_model::kNames[code - 20]);
            const auto d = static_cast<double>(model.holiday(code, y));
            codes_on[model.holiday(code, y)].push_back(code);
            const auto fail = [&](const char* what, double got) {
                FAIL() << what << " " << holiday << " " << y << ": " << got << ", model " << d;
            };
            double got = ny.number(holiday, {static_cast<double>(y)}, &status);
            // FAIL() inside the lambda returns only from the lambda, so the explicit return is
            // what ends the test at the first disagreement.
            if (got != d || status != 0) return fail("HOLIDAYNY", got);
            // A holiday's own date tests 1 and the days on either side test 0.
            if (test.number(holiday, {d}, &status) != 1 || test.number(holiday, {d - 1}, &status) != 0 ||
                test.number(holiday, {d + 1}, &status) != 0) {
                return fail("HOLIDAYTEST", d);
            }
            if (d - 1 >= first_day && (got = nx.number(holiday, {d - 1}, &status)) != d)
                return fail("HOLIDAYNX from the day before", got);
            if ((got = nx.number(holiday, {d, 0}, &status)) != d) return fail("HOLIDAYNX n=0", got);
            // The first year has no earlier occurrence to reach with n = -1.
            if (y > holiday_model::kFirstYear &&
                (got = nx.number(holiday, {d, -1}, &status)) != static_cast<double>(model.holiday(code, y - 1)))
                return fail("HOLIDAYNX n=-1", got);
            // The count spans up to three whole years but stops at the calendar's end: for y =
            // 19999 it covers 2 years, from jan1(19999) to the day before jan1(20001).
            const double years = std::min(3, holiday_model::kLastYear - y + 1);
            const auto jan1 = static_cast<double>(model.jan1(y));
            const double dec31 = static_cast<double>(model.jan1(static_cast<int>(y + years))) - 1;
            // One occurrence per year, so the count over whole years must equal the number of
            // years.
            if ((got = ck.number(holiday, {jan1, dec31}, &status)) != years) return fail("HOLIDAYCK", got);
        }
        for (const auto& [day, codes] : codes_on) {
            const auto date = static_cast<double>(day);
            const double got = count.number({}, {date}, &status);
            if (got != static_cast<double>(codes.size()))
                FAIL() << "HOLIDAYCOUNT " << day << ": " << got << ", model " << codes.size();
            // k runs one past the last code, so the position after the last holiday must give
            // empty text.
            for (std::size_t k = 0; k <= codes.size(); ++k) {
                const std::string expected = k < codes.size() ? std::string(holiday_model::kNames[codes[k] - 20]) : "";
                const std::string answer = name.text({date, static_cast<double>(k + 1)}, &status);
                if (answer != expected) FAIL() << "HOLIDAYNAME " << day << " " << k + 1 << ": " << answer;
            }
        }
    }
    // Checked once here, because direct calls skip the per-call checks of Holidays::call.
    EXPECT_TRUE(h.host().faults().empty());
    EXPECT_TRUE(h.host().leaks().empty());
}

}  // namespace
