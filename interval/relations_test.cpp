// zintc on named pairs: every family against every other, in both orders where the
// answer turns its sign, with the diagnostics for kinds the tables do not cover.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>

#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/relations.h"

namespace {

using namespace arith_test;
using refhost::EntryKind;

IntervalSpec parsed(const char* name) {
    IntervalSpec interval_record{};
    EXPECT_EQ(parse_interval_name(name, -1, &interval_record), NAME_OK) << name;
    return interval_record;
}



std::string relation(const char* a, const char* b) {
    const IntervalSpec sa = parsed(a);
    const IntervalSpec sb = parsed(b);
    return relation_text(zintc(&sa, &sb));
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
        {"WEEKDAY156W2.2", "WEEKDAY5W3.2", "0"}, {"WEEKDAY156W2.1", "WEEKDAY5W3.2", ".S"},
        {"WEEKDAY237W2.2", "WEEKDAY2W3.3", "0"}, {"WEEKDAY237W2.2", "WEEKDAY2W3.2", ".S"},
        // The values' domain plays no part.
        {"DTWEEKDAY156W2.2", "WEEKDAY5W3.2", "0"}, {"WEEKDAY156W2.2", "DTWEEKDAY5W3.2", "0"},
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

// Pairs whose boundaries nest (or do not) in ways the plain length rules miss.
TEST(Relations, PairsTheBoundariesDecide) {
    refhost::BoundHost bound;
    const Pair pairs[] = {
        // Half-month and ten-day units meet where months begin.
        {"SEMIMONTH2", "TENDAY", "3"},       {"TENDAY3", "SEMIMONTH", "2"},
        {"SEMIMONTH2.2", "TENDAY", ".B"},    {"TENDAY6.4", "SEMIMONTH4.3", "0"},
        // ISO weeks compared in days: shifts are days.
        {"WEEKV2.3", "WEEKV", ".S"},         {"WEEKV2.8", "WEEKV", "2"},
        // Weekday periods that are no whole weeks against periods of several days.
        {"DAY7", "WEEKDAY", "5"},            {"DAY7.3", "WEEKDAY", ".S"},
        {"WEEKDAY12", "DAY7.4", ".M"},       {"WEEKDAY2", "DAY2", "1"},
        {"WEEKDAY2", "DAY2.2", ".S"},        {"WEEKDAY2", "DAY3", ".M"},
        // A single working day: periods of whole weeks.
        {"WEEKDAY134567W2", "DAY14.4", ".S"}, {"WEEKDAY134567W2", "DAY14.11", "0"},
        {"WEEK", "WEEKDAY234567W", "0"},     {"WEEK2", "WEEKDAY234567W", "2"},
        // ISO weeks that begin on Sundays.
        {"WEEKV2.14", "WEEKDAY234567W2", "0"}, {"WEEKV.7", "WEEKDAY67W10.7", "-2"},
        {"WEEKV.7", "WEEKDAY67W10.6", ".S"},
        // Week intervals holding weekday periods that are no whole weeks.
        {"WEEKDAY356W6.4", "WEEK3.21", "-2"}, {"WEEKDAY356W6.4", "WEEK3.20", ".S"},
        // Two retail patterns agree on more months than the quarter starts.
        {"R445MON3.2", "R454MON", "3"},      {"R445MON3.3", "R454MON", ".S"},
        {"R454MON3.3", "R544MON", "3"},      {"R445MON2", "R454MON", ".M"},
        {"R445YR", "R454YR.2", ".S"},        {"R445YR.2", "R454MON", "12"},
        // YEARV shifts beyond the first year count whole years of retail months.
        {"YEARV2.53", "R445MON", "24"},      {"R445YR2", "YEARV2.53", ".S"},
        // Time intervals whose boundaries meet midnights though their shift is no whole day.
        {"HOUR56.17", "R544QTR", "-1"},      {"HOUR56.17", "WEEKV", "-3"},
        {"HOUR56.18", "WEEKV", ".S"},        {"WEEKDAY5", "HOUR56", "3"},
        {"WEEKDAY5.2", "HOUR56.17", "3"},    {"WEEKDAY10", "HOUR56", "6"},
        {"WEEKDAY", "HOUR48.25", ".M"},      {"WEEKDAY2", "HOUR48", "1"},
    };
    expect_pairs(std::begin(pairs), std::end(pairs), true);
}

// Pairs whose boundaries nest but that the rules leave without a count (the boundary
// cross-check lets these through by their reason).
TEST(Relations, PairsTheRulesLeaveWithoutACount) {
    refhost::BoundHost bound;
    const Pair pairs[] = {
        // Six working days against days: no answer, although WEEKDAY1W6 is a week (7 days)
        // and WEEKDAY7W12.12 two weeks of 241920 five-second intervals.
        {"WEEKDAY1W6", "DAY", "."},
        {"DTWEEKDAY7W12.12", "SECOND5", "."},
        // Two weekends: fixed counts only, while each first interval here holds a varying
        // number of the second's periods (WEEKDAY's Friday period holds two WEEKDAY7W
        // periods, its other periods one).
        {"WEEKDAY2W3", "WEEKDAY", ".W"},
        {"WEEKDAY", "WEEKDAY7W", ".W"},
        {"WEEKDAY124W10.10", "WEEKDAY2W", ".S"},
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
    EXPECT_EQ(relation_text(zintc(&a, &b)), "0");
    b.name[5] = '3';
    EXPECT_EQ(relation_text(zintc(&a, &b)), ".");
    b.name_length = 5;
    EXPECT_EQ(relation_text(zintc(&a, &b)), ".");
    const IntervalSpec month = parsed("MONTH");
    EXPECT_EQ(relation_text(zintc(&a, &month)), ".");
    EXPECT_EQ(relation_text(zintc(&month, &a)), ".");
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
    EXPECT_EQ(relation_text(zintc(&none, &none)), "0");
    EXPECT_TRUE(bound.host.entries(EntryKind::Diagnostic).empty());
}

TEST(Relations, HelpersCheckTheirKinds) {
    refhost::BoundHost bound;
    const IntervalSpec day = interval(KIND_DAY), week = interval(KIND_WEEK), month = interval(KIND_MONTH);
    const IntervalSpec weekv = interval(KIND_WEEKV), weekday = interval(KIND_WEEKDAY);
    EXPECT_EQ(relation_text(relate_weekday_day(&day, &day)), ".E");
    EXPECT_EQ(relation_text(relate_weekday_week(&weekday, &day)), ".E");
    EXPECT_EQ(relation_text(relate_weekday_weekv(&weekday, &week)), ".E");
    EXPECT_EQ(weekday_shift_offset(&day), double_to_int32(RELATION_UNTREATED));
    EXPECT_EQ(weekday_shift_offset(&weekday), 5);  // Friday 1 January 1960

    bound.host.journal().clear();
    EXPECT_EQ(relation_text(comp_day_wkv_mult(&week, &weekv)), ".");
    EXPECT_EQ(relation_text(comp_day_wkv_mult(&day, &month)), ".");
    EXPECT_EQ(relation_text(com_ret_wkv(&weekv, &month)), ".");
    const auto lines = bound.host.entries(EntryKind::Diagnostic);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "zintc: compDayWkvMult() incorrect codes: 30, 31");
    EXPECT_EQ(lines[1].text, "zintc: compDayWkvMult() incorrect codes: 25, 45");
    EXPECT_EQ(lines[2].text, "zintc: comRetWkv() incorrect codes: 31, 45");

    // A time code that is none of SECOND, MINUTE and HOUR on the day conversion.
    bound.host.journal().clear();
    const IntervalSpec yearv = interval(KIND_YEARV);
    EXPECT_EQ(relation_text(relate_weekv_interval(&yearv, &day, 52, 0, 12, 1, 0)), ".");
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

namespace {

// Two weekday intervals neither of which is counted in whole weeks, related the long way:
// every shift index of the searches tried one at a time. The reference for small
// multipliers of the searches zintc does without a loop.
double weekday_pair_by_search(IntervalSpec l, IntervalSpec s, bool a_long, std::int64_t k, int d) {
    const auto same_first_starts = [d](const IntervalSpec& x, double x0, const IntervalSpec& y, double y0,
                                       std::int64_t step) {
        for (int i = 0; i < d; ++i) {
            if (!(zintnx2(&x, x0, i) == zintnx2(&y, y0, static_cast<double>(i * step)))) return false;
        }
        return true;
    };
    const double x0 = k == 1 ? 0 : zintnx2(&l, 0, 0);
    if (same_first_starts(l, 0, s, x0, k)) return k == 1 ? 0.0 : (a_long ? k : -k);
    IntervalSpec t = s;
    t.multiplier = static_cast<std::int32_t>(k * s.multiplier);
    for (std::int64_t j = 1; j < t.multiplier; ++j) {
        t.shift_index = static_cast<std::int32_t>((s.shift_index + j) % t.multiplier);
        if (same_first_starts(l, 0, t, 0, 1)) return RELATION_SHIFTED;
    }
    t.shift_index = s.shift_index;
    for (std::int64_t j = 1; j < l.multiplier; ++j) {
        IntervalSpec shifted = l;
        shifted.shift_index = static_cast<std::int32_t>((l.shift_index + j) % l.multiplier);
        if (same_first_starts(shifted, 0, t, 0, 1)) return RELATION_SHIFTED;
    }
    return RELATION_WEEKENDS;
}

TEST(Relations, WeekdaySearchesAnswerAsTheLongWay) {
    refhost::BoundHost bound;
    std::mt19937_64 engine(31);
    const auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    int compared = 0;
    std::map<std::string, int> answers;
    for (int n = 0; n < 40000 && compared < 3000; ++n) {
        IntervalSpec interval_record[2];
        for (IntervalSpec& x : interval_record) {
            std::string digits;
            for (char c = '1'; c <= '7'; ++c) {
                if (between(0, 2) == 0) digits += c;
            }
            if (digits.empty() || digits.size() == 7) digits = "17";
            const int m = between(1, 14);
            x = weekday_spec(digits.c_str(), m, between(0, m - 1));
        }
        const IntervalSpec& a = interval_record[0];
        const IntervalSpec& b = interval_record[1];
        const std::int64_t wda = a.workdays, wdb = b.workdays, ma = a.multiplier, mb = b.multiplier;
        int common = 0;
        bool same = true;
        for (int i = 0; i < 7; ++i) {
            common += a.weekend[i] == 0 && b.weekend[i] == 0;
            same = same && a.weekend[i] == b.weekend[i];
        }
        if (same || common == 0 || ma % wda == 0 || mb % wdb == 0) continue;
        bool a_long;
        std::int64_t k;
        if ((ma * wdb) % (mb * wda) == 0) {
            a_long = true, k = (ma * wdb) / (mb * wda);
        } else if ((mb * wda) % (ma * wdb) == 0) {
            a_long = false, k = (mb * wda) / (ma * wdb);
        } else {
            continue;
        }
        const IntervalSpec& l = a_long ? a : b;
        const IntervalSpec& s = a_long ? b : a;
        const std::int64_t dl = l.workdays / std::gcd<std::int64_t, std::int64_t>(l.workdays, l.multiplier);
        const std::int64_t ds = s.workdays / std::gcd<std::int64_t, std::int64_t>(s.workdays, k * s.multiplier);
        if (dl != ds || common < ds) continue;
        ++compared;
        const double expected = weekday_pair_by_search(l, s, a_long, k, static_cast<int>(ds));
        answers[relation_text(expected)] += 1;
        EXPECT_EQ(relation_text(zintc(&a, &b)), relation_text(expected)) << name_of(a) << " against " << name_of(b);
    }
    EXPECT_GT(compared, 500);
    // Every way out of the searches is taken.
    for (const char* answer : {".S", ".W", "0"}) EXPECT_GT(answers[answer], 5) << answer;
}

}  // namespace

namespace {

// Records no parse produces (any kind code, multipliers and shifts of any sign and size,
// weekends with no working day) still get an answer: a whole number or a missing value.
TEST(Relations, AnyRecordGetsAnAnswer) {
    refhost::BoundHost bound;
    std::mt19937_64 engine(2147483647);
    const auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine);
    };
    const std::int32_t extremes[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 1, 2, 7, 52,
                                     2147483646, std::numeric_limits<std::int32_t>::max()};
    for (int n = 0; n < 20000; ++n) {
        IntervalSpec interval_record[2];
        for (IntervalSpec& x : interval_record) {
            x = interval(static_cast<int>(pick(0, 70)), 1, 0, "dsou"[pick(0, 3)]);
            x.multiplier = pick(0, 1) == 0 ? extremes[pick(0, 8)] : static_cast<std::int32_t>(pick(-3, 40));
            x.shift_index = pick(0, 1) == 0 ? extremes[pick(0, 8)] : static_cast<std::int32_t>(pick(-3, 300));
            for (auto& flag : x.weekend) flag = static_cast<std::uint8_t>(pick(0, 1));
            x.workdays = static_cast<std::uint8_t>(pick(0, 7));
            x.name_length = static_cast<std::int16_t>(pick(-1, 30));
        }
        const double r = zintc(&interval_record[0], &interval_record[1]);
        EXPECT_TRUE(is_missing(r) || (r == std::floor(r) && std::fabs(r) < 1e18))
            << name_of(interval_record[0]) << " against " << name_of(interval_record[1]) << ": " << r;
    }
}

}  // namespace
