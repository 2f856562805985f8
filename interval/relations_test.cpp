// zintc on named pairs: every family against every other, in both orders where the
// answer turns its sign, with the diagnostics for kinds the tables do not cover.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/bound_host.h"
#include "interval/arith_test_util.h"
#include "interval/interval_names.h"
#include "interval/relations.h"

namespace {

using namespace arith_test;
using refhost::EntryKind;

IntervalSpec parsed(const char* name) {
    IntervalSpec spec{};
    EXPECT_EQ(parse_interval_name(name, -1, &spec), NAME_OK) << name;
    return spec;
}

// An answer as text: a number, or "." and ".M", ".S", ... for the missing values.
std::string answer_text(double value) {
    if (same_bits(value, MISSING)) return ".";
    const char letter = missing_code_letter(value);
    if (letter != 0) return std::string(".") + letter;
    if (std::isnan(value)) return "NaN";
    if (value == std::floor(value)) return std::to_string(static_cast<long long>(value));
    return std::to_string(value);
}

std::string relation(const char* a, const char* b) {
    const IntervalSpec sa = parsed(a);
    const IntervalSpec sb = parsed(b);
    return answer_text(zintc(&sa, &sb));
}

// The opposite order's answer: a number turns its sign, 0 and missing values stay.
std::string opposite(const std::string& answer) {
    if (answer == "0" || answer[0] == '.') return answer;
    return answer[0] == '-' ? answer.substr(1) : "-" + answer;
}

struct Pair {
    const char* a;
    const char* b;
    const char* expected;
};

void expect_pairs(const Pair* begin, const Pair* end, bool both_orders) {
    for (const Pair* p = begin; p != end; ++p) {
        EXPECT_EQ(relation(p->a, p->b), p->expected) << p->a << " against " << p->b;
        if (both_orders) {
            EXPECT_EQ(relation(p->b, p->a), opposite(p->expected)) << p->b << " against " << p->a;
        }
    }
}

TEST(Relations, FixedLengthDayAndMonthKinds) {
    refhost::BoundHost bound;
    const Pair pairs[] = {
        {"MONTH", "MONTH", "0"},        {"QTR", "MONTH", "3"},          {"MONTH", "YEAR", "-12"},
        {"MONTH3", "QTR", "0"},         {"QTR.2", "MONTH", "3"},        {"YEAR.2", "QTR", ".S"},
        {"MONTH5", "YEAR", ".M"},       {"SEMIMONTH", "MONTH", "-2"},   {"TENDAY", "MONTH", "-3"},
        {"SEMIMONTH", "TENDAY", ".B"},  {"TENDAY", "QTR.2", "-9"},      {"TENDAY3.2", "MONTH", ".S"},
        {"TENDAY6.4", "MONTH2.2", "0"}, {"SEMIMONTH", "SEMIYEAR.4", "-12"},
        {"SEMIYEAR2.7", "YEAR", ".S"},  {"YEAR2.13", "SEMIYEAR", "4"},  {"SEMIYEAR", "YEAR.7", "-2"},
        {"MONTH", "DAY", "1"},          {"MONTH", "HOUR8", "1"},        {"DTQTR", "DTMINUTE30", "1"},
        {"DAY", "HOUR", "24"},          {"HOUR6", "DAY", "-4"},         {"DAY7.3", "WEEK", "0"},
        {"DAY7", "WEEK", ".S"},         {"DAY14.10", "WEEK2", "0"},     {"DAY3", "WEEK", ".M"},
        {"WEEK", "MONTH", ".B"},        {"OBS", "DAY", ".B"},           {"OBS2", "OBS", "2"},
        {"OBS4.4", "OBS2.2", "2"},      {"OBS4.2", "OBS2", ".S"},       {"WEEK.2", "YEARV", "-1"},
        {"WEEK", "YEARV", ".S"},        {"WEEK2.2", "YEARV", ".M"},     {"HOUR", "TENDAY", "-1"},
        {"DTSECOND", "DTMINUTE", "-60"}, {"MINUTE90.61", "HOUR3.2", "-2"},
        {"SECOND", "DAY", "-86400"},    {"DTWEEK", "DTHOUR", "168"},    {"WEEK.3", "HOUR12.1", "14"},
        {"WEEK", "HOUR12.2", ".S"},     {"WEEK2", "WEEK", "2"},         {"WEEK2.8", "WEEK.2", ".S"},
        {"WEEK2.9", "WEEK.2", "2"},     {"WEEK.2", "WEEKV", "0"},       {"WEEK.1", "WEEKV.7", "0"},
        {"WEEK2.3", "WEEKV", ".S"},     {"YEAR", "OBS", ".B"},          {"MINUTE", "OBS", ".B"},
    };
    expect_pairs(std::begin(pairs), std::end(pairs), true);
    // Pairs without an answer in either order.
    const Pair unanswered[] = {
        {"DAY2", "MONTH", "."},  {"DAY.1", "YEAR", "-1"},  {"MONTH", "HOUR5", "."},   {"HOUR7", "TENDAY", "."},
    };
    expect_pairs(std::begin(unanswered), std::end(unanswered), true);
}

TEST(Relations, ShiftedTimeIntervalsDoNotFitMidnight) {
    refhost::BoundHost bound;
    // A time interval that divides a day but is shifted off midnight never begins a month.
    const Pair pairs[] = {
        {"HOUR2.2", "MONTH", "."},  {"DTMONTH", "DTHOUR2.2", "."}, {"DTMINUTE30.2", "YEAR", "."},
        {"HOUR2", "MONTH", "-1"},   {"MONTH", "SECOND", "1"},
    };
    expect_pairs(std::begin(pairs), std::end(pairs), false);
}

TEST(Relations, WeekdayIntervals) {
    refhost::BoundHost bound;
    const Pair pairs[] = {
        {"WEEKDAY", "DAY", "1"},           {"WEEKDAY1W", "DAY", "."},
        {"WEEKDAY", "WEEK.2", "-5"},       {"WEEKDAY", "WEEK", ".S"},
        {"WEEKDAY5.2", "WEEK.2", "0"},     {"WEEKDAY5", "WEEK.2", ".S"},
        {"WEEKDAY", "YEARV", "-1"},        {"WEEKDAY1W", "R445YR", "-1"},
        {"WEEKDAY27W", "R445MON", ".B"},   {"WEEKDAY", "MONTH", ".B"},
        {"WEEKDAY", "OBS", ".B"},          {"WEEKDAY23456W", "WEEKDAY", ".W"},
        {"WEEKDAY5", "WEEKDAY1W2", "3"},   {"WEEKDAY", "WEEKDAY56W", ".W"},
        {"WEEKDAY", "WEEKDAY", "0"},       {"WEEKDAY2", "WEEKDAY", "2"},
        {"WEEKDAY10.4", "WEEKDAY5.4", "2"}, {"WEEKDAY", "HOUR", "1"},
        {"WEEKDAY", "WEEKV", "-5"},        {"WEEKDAY5.2", "WEEKV", "0"},
        {"WEEKDAY5", "YEARV", ".S"},       {"WEEKDAY2", "R454QTR", ".M"},
        {"WEEKDAY234567W", "DAY", "7"},    {"WEEKDAY10.2", "WEEK2.9", "0"},   {"WEEKDAY10.2", "WEEK2.2", ".S"},
        {"WEEKDAY5.2", "YEARV", "-1"},
    };
    expect_pairs(std::begin(pairs), std::end(pairs), true);
}

TEST(Relations, WeekYearAndRetailIntervals) {
    refhost::BoundHost bound;
    const Pair pairs[] = {
        {"WEEKV", "YEARV", "-1"},        {"WEEKV.2", "YEARV", ".S"},      {"YEARV", "WEEKV2", ".M"},
        {"R445MON", "R454MON", ".M"},    {"R445QTR", "R454MON", "3"},     {"R445YR", "R445QTR", "4"},
        {"R445YR", "YEARV", "0"},        {"WEEK.2", "R544MON", "-1"},     {"WEEK", "R544MON", ".S"},
        {"WEEKV", "HOUR", "168"},        {"YEARV", "HOUR", "1"},          {"WEEKV", "HOUR5", ".E"},
        {"R445MON", "YEARV", "-12"},     {"YEARV.5", "R445MON", "12"},    {"YEARV.6", "R445MON", ".S"},
        {"R454YR", "R544YR", "0"},       {"R454QTR", "R544QTR2.4", "-2"},   {"R454QTR", "R544QTR.2", ".S"},
        {"YEARV2", "YEARV", "2"},        {"YEARV", "YEARV2.53", "-2"},    {"YEARV", "YEARV2.3", ".S"},
        {"DAY", "YEARV", "-1"},          {"DAY7.4", "R454QTR", "-1"},     {"DAY7", "R454QTR", ".S"},
        {"DAY14.4", "YEARV", ".M"},      {"DAY7.4", "WEEKV", "0"},        {"DAY14.11", "WEEKV2", "0"},
        {"WEEKV", "R445MON", "-1"},      {"WEEKV.2", "R445MON", ".S"},    {"WEEKV2", "R445MON", ".M"},
        {"R445YR", "WEEKDAY", "1"},      {"R445MON", "OBS", ".B"},        {"YEARV", "MONTH", ".B"},
        {"YEARV", "DTSECOND", "1"},      {"R544QTR", "MINUTE", "1"},      {"YEARV", "HOUR48", ".E"},
        {"WEEKV.6", "HOUR56.25", "3"},   {"WEEKV2.6", "HOUR56.25", "6"},    {"WEEKV", "HOUR56", ".S"},       {"WEEKV", "HOUR24.2", ".S"},
        {"WEEKV.7", "HOUR24", "7"},
        // A time interval as long as the ISO week and aligned with it is the same interval;
        // one whose day span holds several weeks but which is no whole number of days
        // cannot nest with them.
        {"WEEKV", "HOUR168.73", "0"},    {"WEEKV", "HOUR112.73", ".M"},
    };
    expect_pairs(std::begin(pairs), std::end(pairs), true);
}

TEST(Relations, CustomIntervalsCompareTheirNames) {
    refhost::BoundHost bound;
    IntervalSpec a = interval(KIND_CUSTOM), b = interval(KIND_CUSTOM);
    std::memcpy(a.name, "MYCAL2", 6);
    a.name_length = 6;
    std::memcpy(b.name, "MYCAL2", 6);
    b.name_length = 6;
    a.multiplier = 3;  // multipliers and shifts are not looked at
    b.shift_index = 4;
    EXPECT_EQ(answer_text(zintc(&a, &b)), "0");
    b.name[5] = '3';
    EXPECT_EQ(answer_text(zintc(&a, &b)), ".");
    b.name_length = 5;
    EXPECT_EQ(answer_text(zintc(&a, &b)), ".");
    const IntervalSpec month = parsed("MONTH");
    EXPECT_EQ(answer_text(zintc(&a, &month)), ".");
    EXPECT_EQ(answer_text(zintc(&month, &a)), ".");
    EXPECT_TRUE(bound.host.entries(EntryKind::Diagnostic).empty());
}

TEST(Relations, KindsOutsideTheTablesAreReported) {
    refhost::BoundHost bound;
    const struct {
        IntervalSpec a;
        IntervalSpec b;
        const char* diagnostic;
    } cases[] = {
        {interval(KIND_NONE), interval(KIND_DAY), "zintc: forgot A code: 0"},
        {interval(26), interval(KIND_DAY), "zintc: forgot A code: 26"},
        {interval(KIND_MONTH), interval(KIND_NONE), "zintc: forgot a B code: 0"},
        {interval(KIND_DAY), interval(99), "zintc: forgot a B code: 99"},
        {interval(KIND_HOUR), interval(12), "zintc: forgot a B code: 12"},
        {interval(KIND_WEEK), interval(KIND_NONE), "zintc: forgot a B code: 0"},
        {interval(KIND_WEEKDAY), interval(KIND_NONE), "zintc: forgot a B code: 0"},
        {interval(KIND_YEARV), interval(70), "zintc: forgot a B code: 70"},
        {interval(KIND_R445MON), interval(KIND_NONE), "zintc: forgot a B code: 0"},
    };
    for (const auto& c : cases) {
        bound.host.journal().clear();
        EXPECT_TRUE(same_bits(zintc(&c.a, &c.b), MISSING)) << c.diagnostic;
        const auto lines = bound.host.entries(EntryKind::Diagnostic);
        ASSERT_EQ(lines.size(), 1u) << c.diagnostic;
        EXPECT_EQ(lines[0].text, c.diagnostic);
    }
    // NONE against NONE: one kind, one shift, equal multipliers.
    bound.host.journal().clear();
    const IntervalSpec none = interval(KIND_NONE);
    EXPECT_EQ(answer_text(zintc(&none, &none)), "0");
    EXPECT_TRUE(bound.host.entries(EntryKind::Diagnostic).empty());
}

TEST(Relations, HelpersCheckTheirKinds) {
    refhost::BoundHost bound;
    const IntervalSpec day = interval(KIND_DAY), week = interval(KIND_WEEK), month = interval(KIND_MONTH);
    const IntervalSpec weekv = interval(KIND_WEEKV), weekday = interval(KIND_WEEKDAY);
    EXPECT_EQ(answer_text(relate_weekday_day(&day, &day)), ".E");
    EXPECT_EQ(answer_text(relate_weekday_week(&weekday, &day)), ".E");
    EXPECT_EQ(answer_text(relate_weekday_weekv(&weekday, &week)), ".E");
    EXPECT_EQ(weekday_shift_offset(&day), double_to_int32(RELATION_UNTREATED));
    EXPECT_EQ(weekday_shift_offset(&weekday), 5);  // Friday 1 January 1960

    bound.host.journal().clear();
    EXPECT_EQ(answer_text(compDayWkvMult(&week, &weekv)), ".");
    EXPECT_EQ(answer_text(compDayWkvMult(&day, &month)), ".");
    EXPECT_EQ(answer_text(comRetWkv(&weekv, &month)), ".");
    const auto lines = bound.host.entries(EntryKind::Diagnostic);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "zintc: compDayWkvMult() incorrect codes: 30, 31");
    EXPECT_EQ(lines[1].text, "zintc: compDayWkvMult() incorrect codes: 25, 45");
    EXPECT_EQ(lines[2].text, "zintc: comRetWkv() incorrect codes: 31, 45");

    // A time code that is none of SECOND, MINUTE and HOUR on the day conversion.
    bound.host.journal().clear();
    const IntervalSpec yearv = interval(KIND_YEARV);
    EXPECT_EQ(answer_text(relate_weekv_interval(&yearv, &day, 52, 0, 12, 1, 0)), ".");
    ASSERT_EQ(bound.host.entries(EntryKind::Diagnostic).size(), 1u);
}

TEST(Relations, NegationKeepsZeroAndMissingValues) {
    EXPECT_EQ(negate_relation(3), -3);
    EXPECT_EQ(negate_relation(-1), 1);
    EXPECT_TRUE(same_bits(negate_relation(0.0), 0.0));
    for (double v : {MISSING, RELATION_SHIFTED, RELATION_WEEKENDS, MISSING_UNDERSCORE})
        EXPECT_TRUE(same_bits(negate_relation(v), v));
}

}  // namespace
