// INTSEAS, INTCYCLE, INTGET and INTFIT loaded from their shared libraries through the
// reference host and called as the runtime calls them. Every call goes through the
// allocation-failure sweep of the harness. (Their registration rows and exports are
// checked with the other interval modules' in interval_name_modules_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "interval/testing/arith_test_util.h"
#include "tests/module_harness.h"

namespace {

using arith_test::day;
using e2e::ModuleHarness;
using refhost::Argument;
using refhost::CallOutcome;

// Wraps a string as a character argument; the harness calls take a vector of these built with
// text, number, date and datetime.
Argument text(std::string value) { return Argument::character(std::move(value)); }
Argument number(double value) { return Argument::numeric(value); }
// Passes the day number that arith_test::day gives for the civil date as a plain numeric argument,
// so date values are numbers the modules read as days.
Argument date(int y, unsigned m, unsigned d) { return number(day(y, m, d)); }
// Builds a datetime in seconds as day number times 86400 plus the time of day, e.g. 10:30 on a day
// d gives d * 86400 + 37800; the time parts are not range-checked.
Argument datetime(int y, unsigned m, unsigned d, int hour, int minute = 0, int second = 0) {
    return number(day(y, m, d) * 86400 + hour * 3600 + minute * 60 + second);
}

using Flags = std::vector<std::uint8_t>;
// Short name for the rejection flag, so each expected flag vector reads in argument order, e.g.
// {0, F} for a rejected second argument.
constexpr std::uint8_t F = FLAG_REJECTED;

// An allocation failure of the cycle block raises the error and leaves the result as it
// was: MISSING for INTSEAS, untouched for INTCYCLE; the status is 0.
refhost::CallFailure seasons_failure() {
    // The harness is told to expect status 0 and MISSING as the number when an allocation fails.
    refhost::CallFailure failure;
    failure.status = CALL_OK;
    failure.number = MISSING;
    return failure;
}
refhost::CallFailure cycle_failure() {
    refhost::CallFailure failure;
    failure.status = CALL_OK;
    // A length of -1 is the marker of a character result left untouched, the same value the cases
    // with a null expected text check for.
    failure.length = -1;
    return failure;
}

// One season_total call: its arguments, the expected status, the expected number and one flag per
// argument, in argument order.
struct SeasonsCase {
    std::vector<Argument> args;
    CallStatus status;
    double expected;  // MISSING when there is none
    Flags flags;
};

TEST(IntervalSeasons, CountsOfCycles) {
    // A numeric 4 whose slot type is set to 5; the case expects 4 cycles of MONTH from it, the
    // same answer a plain numeric 4 would give.
    Argument type5 = number(4);
    type5.slot_type = 5;  // read as a number too
    const SeasonsCase cases[] = {
        {{text("MONTH")}, CALL_OK, 12, {0}},
        {{text("DAY")}, CALL_OK, 7, {0}},
        {{text("  QTR  ")}, CALL_OK, 4, {0}},
        {{text("WEEK")}, CALL_OK, 52, {0}},
        {{text("WEEKV")}, CALL_OK, 53, {0}},
        {{text("DTHOUR")}, CALL_OK, 24, {0}},
        {{text("WEEKDAY17W")}, CALL_OK, 5, {0}},
        {{text("MONTH12")}, CALL_OK, 1, {0}},
        {{text("MONTH5")}, CALL_OK, MISSING, {0}},
        {{text("OBS")}, CALL_OK, 1, {0}},
        {{text("MONTH"), text("QTR")}, CALL_OK, 3, {0, 0}},
        {{text("MONTH"), text("  qtr x")}, CALL_OK, 3, {0, 0}},
        {{text("MONTH"), text("WEEK")}, CALL_OK, MISSING, {0, 0}},
        {{text("WEEK"), text("YEAR")}, CALL_OK, 52, {0, 0}},
        {{text("MONTH"), number(3)}, CALL_OK, 3, {0, 0}},
        {{text("MONTH"), number(3.9)}, CALL_OK, 3, {0, 0}},
        {{text("MONTH"), type5}, CALL_OK, 4, {0, 0}},
        {{text("QTR"), number(0)}, CALL_ARG_INVALID, MISSING, {0, F}},
        {{text("QTR"), number(MISSING)}, CALL_ARG_INVALID, MISSING, {0, F}},
        {{text("QTR"), number(1e12)}, CALL_ARG_INVALID, MISSING, {0, F}},
        {{text("MONTH"), text("XYZ")}, CALL_ARG_INVALID, MISSING, {0, F}},
        {{text("MONTH"), text("")}, CALL_ARG_INVALID, MISSING, {0, F}},
        {{text("XYZ")}, CALL_ARG_INVALID, MISSING, {F}},
        {{text("")}, CALL_ARG_INVALID, MISSING, {F}},
        {{text("XYZ"), number(0)}, CALL_ARG_INVALID, MISSING, {F, 0}},
    };
    // Every case shares one harness, so its allocation count covers all of them.
    ModuleHarness harness("season_total", seasons_failure());
    for (const SeasonsCase& c : cases) {
        const CallOutcome outcome = harness.call(c.args);
        const std::string what = c.args[0].text + (c.args.size() > 1 ? " / " + c.args[1].text : "");
        EXPECT_EQ(outcome.status, c.status) << what;
        // same_bits compares bit patterns, so the MISSING expectations go through the same
        // assertion as the plain counts.
        EXPECT_TRUE(same_bits(outcome.number, c.expected)) << what << " gave " << outcome.number;
        EXPECT_EQ(outcome.flags, c.flags) << what;
    }
    // At least one allocation must have been made, or the failure answer set above would never be
    // exercised.
    EXPECT_GT(harness.allocations(), 0);
}

// One cycle_label call; the expected text is compared only when it is not null, otherwise the
// length must stay -1.
struct CycleCase {
    std::vector<Argument> args;
    CallStatus status;
    const char* expected;  // null: the result is untouched
    Flags flags;
};

TEST(IntervalCycle, NamesOfCycles) {
    const CycleCase cases[] = {
        {{text("MONTH")}, CALL_OK, "YEAR", {0}},
        {{text("  month  ")}, CALL_OK, "YEAR", {0}},
        {{text("DTMONTH")}, CALL_OK, "DTYEAR", {0}},
        {{text("HOUR")}, CALL_OK, "DTDAY", {0}},
        {{text("WEEKDAY")}, CALL_OK, "WEEK", {0}},
        {{text("OBS5")}, CALL_OK, "OBS5", {0}},
        {{text(".")}, CALL_OK, "OBS1", {0}},
        {{text("MONTH"), number(3)}, CALL_OK, "QTR", {0, 0}},
        {{text("MONTH"), number(12)}, CALL_OK, "YEAR", {0, 0}},
        {{text("MONTH"), number(1)}, CALL_OK, "MONTH", {0, 0}},
        {{text("WEEK"), number(52)}, CALL_OK, "YEAR", {0, 0}},
        {{text("R445MON"), number(3)}, CALL_OK, "R445QTR", {0, 0}},
        {{text("DTMONTH"), number(3)}, CALL_OK, "DTQTR", {0, 0}},
        {{text("DTHOUR"), number(24)}, CALL_OK, "DTDAY", {0, 0}},
        {{text("month"), number(6)}, CALL_OK, "SEMIYEAR", {0, 0}},
        {{text("MONTH5")}, CALL_OK, nullptr, {0}},
        {{text("MONTH"), number(0)}, CALL_ARG_INVALID, nullptr, {0, F}},
        {{text("MONTH"), number(-3)}, CALL_ARG_INVALID, nullptr, {0, F}},
        {{text("MONTH"), number(MISSING)}, CALL_ARG_INVALID, nullptr, {0, F}},
        {{text("  .")}, CALL_ARG_INVALID, nullptr, {F}},
        {{text("XYZ")}, CALL_ARG_INVALID, nullptr, {F}},
        {{text("WEEK.8")}, CALL_ARG_INVALID, nullptr, {F}},
    };
    ModuleHarness harness("cycle_label", cycle_failure());
    for (const CycleCase& c : cases) {
        const CallOutcome outcome = harness.call(c.args);
        // The second argument is shown by its number, since every two-argument case here passes a
        // number.
        const std::string what = c.args[0].text + (c.args.size() > 1 ? " / " + std::to_string(c.args[1].number) : "");
        EXPECT_EQ(outcome.status, c.status) << what;
        if (c.expected != nullptr) {
            EXPECT_EQ(outcome.text, c.expected) << what;
        } else {
            EXPECT_EQ(outcome.length, -1) << what;
        }
        EXPECT_EQ(outcome.flags, c.flags) << what;
    }
    // The second call argument limits the result to 3 characters: "YEAR" is cut to "YEA" and the
    // length reports 3, not 4.
    const CallOutcome cut = harness.call({text("MONTH")}, 3);
    EXPECT_EQ(cut.text, "YEA");
    EXPECT_EQ(cut.length, 3);
}

// One call of a guessing module, with a label used in every failure message.
struct GuessCase {
    const char* what;
    std::vector<Argument> args;
    CallStatus status;
    const char* expected;  // null: the result is untouched
    Flags flags;
};

// N is deduced from the array passed by reference, so each test hands over its case table
// directly; an expected text must also match its strlen as the reported length.
template <std::size_t N>
void check_guesses(ModuleHarness& harness, const GuessCase (&cases)[N]) {
    for (const GuessCase& c : cases) {
        const CallOutcome outcome = harness.call(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.what;
        if (c.expected != nullptr) {
            EXPECT_EQ(outcome.text, c.expected) << c.what;
            EXPECT_EQ(outcome.length, static_cast<std::int64_t>(std::strlen(c.expected))) << c.what;
        } else {
            EXPECT_EQ(outcome.length, -1) << c.what;
        }
        EXPECT_EQ(outcome.flags, c.flags) << c.what;
    }
}

TEST(IntervalGet, ThreeValues) {
    // Values that are equal or descending give an invalid status with an empty result but flag no
    // argument; a missing or infinite value flags only that argument and leaves the result
    // untouched.
    const GuessCase cases[] = {
        {"quarters", {date(2021, 1, 1), date(2021, 4, 1), date(2021, 7, 1)}, CALL_OK, "QTR", {0, 0, 0}},
        {"months with a gap", {date(2021, 1, 1), date(2021, 2, 1), date(2021, 4, 1)}, CALL_OK, "MONTH", {0, 0, 0}},
        {"month ends", {date(2021, 1, 31), date(2021, 2, 28), date(2021, 3, 31)}, CALL_OK, "MONTH", {0, 0, 0}},
        {"observations", {number(1), number(2), number(3)}, CALL_OK, "1", {0, 0, 0}},
        {"hours", {datetime(2021, 1, 1, 10, 30), datetime(2021, 1, 1, 12, 30), datetime(2021, 1, 1, 14, 30)},
         CALL_OK, "HOUR2", {0, 0, 0}},
        {"no fit", {datetime(2021, 1, 1, 0), datetime(2021, 1, 1, 4), datetime(2021, 1, 1, 10)}, CALL_OK, "", {0, 0, 0}},
        {"equal", {number(5), number(5), number(7)}, CALL_ARG_INVALID, "", {0, 0, 0}},
        {"descending", {number(9), number(5), number(7)}, CALL_ARG_INVALID, "", {0, 0, 0}},
        {"second missing", {number(1), number(MISSING), number(3)}, CALL_ARG_MISSING, nullptr, {0, F, 0}},
        {"third infinite", {number(1), number(2), number(INFINITY)}, CALL_ARG_MISSING, nullptr, {0, 0, F}},
    };
    // No failure answer is given, and the allocation count checked below must stay 0 for this
    // module.
    ModuleHarness harness("three_value_guess");
    check_guesses(harness, cases);
    EXPECT_EQ(harness.allocations(), 0);
}

TEST(IntervalFit, TwoValues) {
    // The third argument names the value type: "d", an empty or all-blank text mean dates, "dt"
    // datetimes, "obs" or "o" observations; only the first word after leading blanks counts, and
    // "D" or "days" are rejected with the type flagged.
    const GuessCase cases[] = {
        {"hour", {datetime(2021, 1, 1, 10), datetime(2021, 1, 1, 11), text("dt")}, CALL_OK, "DTHOUR", {0, 0, 0}},
        {"quarter of datetimes", {datetime(2021, 1, 1, 10), datetime(2021, 4, 1, 10), text("dt")}, CALL_OK, "DTQTR",
         {0, 0, 0}},
        {"month", {date(2021, 1, 15), date(2021, 2, 15), text("d")}, CALL_OK, "MONTH", {0, 0, 0}},
        {"weekday", {date(2021, 1, 8), date(2021, 1, 11), text("d  x")}, CALL_OK, "WEEKDAY", {0, 0, 0}},
        {"empty type is dates", {date(2021, 1, 1), date(2021, 1, 2), text("")}, CALL_OK, "DAY", {0, 0, 0}},
        {"observations", {number(3), number(8), text("obs")}, CALL_OK, "OBS5.4", {0, 0, 0}},
        {"o names observations", {number(3), number(8), text("o")}, CALL_OK, "OBS5.4", {0, 0, 0}},
        {"long DT name", {datetime(1960, 1, 1, 0), datetime(2376, 9, 16, 0), text("dt")}, CALL_OK,
         "DTSEMIMONTH10001", {0, 0, 0}},
        {"no fit", {number(0), number(2147483649.0), text("dt")}, CALL_OK, "", {0, 0, 0}},
        {"capital D", {date(2021, 1, 1), date(2021, 1, 2), text("D")}, CALL_ARG_INVALID, nullptr, {0, 0, F}},
        {"days", {date(2021, 1, 1), date(2021, 1, 2), text("days")}, CALL_ARG_INVALID, nullptr, {0, 0, F}},
        {"from missing", {number(MISSING), number(2), text("d")}, CALL_ARG_MISSING, nullptr, {F, 0, 0}},
        {"to missing", {number(1), number(missing_letter('A')), text("xx")}, CALL_ARG_MISSING, nullptr, {0, F, 0}},
        // The type is read after any leading blanks.
        {"blank before dt", {number(1925114400), number(1925121600), text(" dt")}, CALL_OK, "DTHOUR2", {0, 0, 0}},
        {"blank before x", {number(1925114400), number(1925121600), text(" x")}, CALL_ARG_INVALID, nullptr,
         {0, 0, F}},
        {"all blanks are dates", {date(2021, 1, 1), date(2021, 1, 2), text("   ")}, CALL_OK, "DAY", {0, 0, 0}},
    };
    // The harness here, like the one above, takes no failure answer, since no allocation is
    // expected.
    ModuleHarness harness("two_value_fit");
    check_guesses(harness, cases);
    // None of these cases, rejected ones included, leaves a call message; notes come only from
    // values that do not ascend.
    EXPECT_TRUE(harness.host().entries(refhost::EntryKind::CallMessage).empty());
    EXPECT_EQ(harness.allocations(), 0);
}

// Values not ascending by a unit: a note with both values formatted as the type says, both
// values flagged, an empty result.
TEST(IntervalFit, NoteForValuesNotAscending) {
    const struct {
        std::vector<Argument> args;
        const char* first;
        const char* second;
    } cases[] = {
        {{date(2021, 1, 1), date(2021, 1, 1), text("d")}, "01JAN2021", "01JAN2021"},
        {{date(2021, 3, 5), date(2021, 1, 1), text("d")}, "05MAR2021", "01JAN2021"},
        {{datetime(2021, 1, 1, 10), datetime(2021, 1, 1, 10), text("dt")}, "01JAN2021:10:00:00",
         "01JAN2021:10:00:00"},
        {{number(7), number(3), text("obs")}, "7", "3"},
    };
    // A new harness per case keeps each message list to the note of that one call.
    for (const auto& c : cases) {
        ModuleHarness harness("two_value_fit");
        const CallOutcome outcome = harness.call(c.args);
        EXPECT_EQ(outcome.status, CALL_ARG_INVALID) << c.first;
        // Both values are flagged but the type argument is not.
        EXPECT_EQ(outcome.flags, (Flags{F, F, 0})) << c.first;
        // The result is emptied to length 0, unlike the argument errors above that leave it
        // untouched at -1.
        EXPECT_EQ(outcome.length, 0) << c.first;
        const auto notes = harness.host().entries(refhost::EntryKind::CallMessage);
        ASSERT_EQ(notes.size(), 1u) << c.first;
        // The note comes from the function-notes catalogue.
        EXPECT_EQ(notes[0].catalogue, MSGCAT_FUNCTION_NOTES);
        EXPECT_EQ(notes[0].number, 14);
        // The inserts are the function name and the two values formatted by the type, e.g.
        // 01JAN2021:10:00:00 for a datetime.
        EXPECT_EQ(notes[0].inserts, (std::vector<std::string>{"INTFIT", c.first, c.second}));
    }
}

}  // namespace

namespace {

// A custom interval of quarters with SEASON 1 to 4: four seasons, its cycle named by its
// INTERVALDS entry with the season count as multiplier.
TEST(IntervalSeasons, CustomIntervalsCountTheirSeasons) {
    // Five periods of one column of begin days, seasons 1 to 4 and then 1 again, so the data hold
    // four distinct seasons.
    const char* const kQuarters = "BEGIN,SEASON\n22281,1\n22371,2\n22462,3\n22554,4\n22646,1\n";
    {
        // A default CallFailure is passed because this test gives no failure answer for
        // allocations.
        ModuleHarness harness("season_total", refhost::CallFailure{});
        harness.host().data_sets().put_work_member("FQ", kQuarters);
        harness.host().options()["INTERVALDS"] = "FQ=FQ";
        EXPECT_TRUE(same_bits(harness.call({text("FQ")}).number, 4.0));
        // A multiplier of 2 halves the four seasons to a count of 2.
        EXPECT_TRUE(same_bits(harness.call({text("FQ"), number(2)}).number, 2.0));
    }
    {
        ModuleHarness harness("cycle_label", refhost::CallFailure{});
        harness.host().data_sets().put_work_member("FQ", kQuarters);
        harness.host().options()["INTERVALDS"] = "FQ=FQ";
        // The cycle takes the INTERVALDS name with the season count appended, giving FQ4.
        EXPECT_EQ(harness.call({text("FQ")}).text, "FQ4");
        // A lowercase name still finds the FQ entry, and a multiplier of 2 is appended in place of
        // the count.
        EXPECT_EQ(harness.call({text("fq"), number(2)}).text, "FQ2");
    }
}

}  // namespace
