// INTNEST loaded from its shared library through the reference host and called as the
// runtime calls it, every call through the allocation-failure sweep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/missing.h"
#include "interval/testing/arith_test_util.h"
#include "tests/module_harness.h"

namespace {

using arith_test::relation_text;
using e2e::ModuleHarness;
using refhost::Argument;
using refhost::CallOutcome;


TEST(IntervalNest, RelationOfTwoNames) {
    const struct {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"QTR", "MONTH", "3"},
        {"MONTH", "YEAR", "-12"},
        {"MONTH", "DAY", "1"},
        {"DAY", "MONTH", "-1"},
        {"MONTH3", "QTR", "0"},
        {"YEAR.2", "QTR", ".S"},
        {"MONTH5", "YEAR", ".M"},
        {"WEEK", "MONTH", ".B"},
        {"WEEKV", "HOUR5", ".E"},
        {"WEEKDAY23456W", "WEEKDAY", ".W"},
        {"DAY2", "MONTH", "."},
        {"qtr", "month", "3"},
        {"DTWEEK", "DTHOUR", "168"},
        {"R445YR", "R445QTR", "4"},
        // The first word of each argument is the name.
        {"MONTH rest", "QTR more", "-3"},
        // Unparsable names: the first answers .O (even when the second fails too), the
        // second .T.
        {"XYZ", "MONTH", ".O"},
        {"XYZ", "ABC", ".O"},
        {"", "MONTH", ".O"},
        {" MONTH", "QTR", ".O"},
        {"WEEK.8", "DAY", ".O"},
        {"MONTH", "XYZ", ".T"},
        {"MONTH", "NONE2", ".T"},
        {"MONTH", "", ".T"},
        {"MONTH", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ".T"},
    };
    ModuleHarness harness("nesting");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        const CallOutcome outcome = harness.call({Argument::character(c.first), Argument::character(c.second)});
        EXPECT_EQ(outcome.status, CALL_OK);
        EXPECT_TRUE(outcome.number_written);
        EXPECT_EQ(relation_text(outcome.number), c.expected);
        EXPECT_EQ(outcome.flags, (std::vector<std::uint8_t>{0, 0}));
    }
    EXPECT_EQ(harness.allocations(), 0);
}

// Multipliers and shifts near 2^31 answer at once and exactly.
TEST(IntervalNest, LargestMultipliersAndShifts) {
    const struct {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        // Weeks of working days from Fridays against weeks from Tuesdays, a day count of
        // about 1.5e10 days apart; and from Fridays against weeks from Fridays.
        {"WEEKDAY5", "WEEK2147483647.999995", ".S"},
        {"WEEKDAY5", "WEEK2147483647.999998", "-2147483647"},
        {"WEEKDAY156W2", "WEEKDAY167W2147483646", ".W"},
        {"DAY2147483647", "DAY", "2147483647"},
        {"YEAR2147483647", "MONTH", "25769803764"},
        {"SECOND2147483647", "WEEKV", ".E"},
        {"WEEKV", "SECOND2147483647", ".E"},
        {"WEEKDAY2147483645", "WEEK429496729.3", ".S"},
        {"WEEKDAY2147483645", "WEEK429496729.6", "0"},
    };
    ModuleHarness harness("nesting");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        const CallOutcome outcome = harness.call({Argument::character(c.first), Argument::character(c.second)});
        EXPECT_EQ(outcome.status, CALL_OK);
        EXPECT_EQ(relation_text(outcome.number), c.expected);
    }
}

}  // namespace
