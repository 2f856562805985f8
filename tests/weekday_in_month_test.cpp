// NWKDOM loaded from its shared library through the reference host: every n, weekday and
// month of many years against a direct computation on an independent civil calendar, and
// its argument errors and statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "frame/records.h"
#include "tests/module_harness.h"

namespace {

using e2e::ModuleHarness;

refhost::Argument number(double value) { return refhost::Argument::numeric(value); }

// The n-th (5: last) weekday (1 Sunday to 7 Saturday) of a month, as a day number from
// 1 January 1960, on the proleptic Gregorian calendar (the modules' calendar before 4000).
double direct_nth_weekday(int n, int weekday, int month, int year) {
    using namespace std::chrono;
    // Day numbers count from 1 January 1960 as day 0, so 28 February 2021 is 22281 (1 January
    // 2021: 61 years plus 16 leap days) plus 31 plus 27, giving 22339.
    const sys_days origin{std::chrono::year{1960} / January / 1};
    // For n = 5, chrono's last indexing picks the final occurrence, whether the month holds four
    // or five of that weekday.
    if (n == 5) {
        // Subtracting 1 maps the module's 1 Sunday to 7 Saturday onto chrono's encoding of 0
        // Sunday to 6 Saturday.
        const sys_days last{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                            std::chrono::weekday{static_cast<unsigned>(weekday - 1)}[std::chrono::last]};
        return static_cast<double>((last - origin).count());
    }
    // For n from 1 to 4 the occurrence always exists, since every month has at least 28 days. For
    // example, n 2, weekday 1, February 2021 gives Sunday 14 February.
    const sys_days nth{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                       std::chrono::weekday{static_cast<unsigned>(weekday - 1)}[static_cast<unsigned>(n)]};
    return static_cast<double>((nth - origin).count());
}

TEST(WeekdayInMonth, EveryNWeekdayAndMonthOfManyYears) {
    ModuleHarness nwkdom("weekday_in_month");
    std::vector<int> years;
    // The first years of the Gregorian calendar, from 1582, are swept alongside recent years.
    for (int y = 1582; y <= 1620; ++y) years.push_back(y);
    for (int y = 1990; y <= 2040; ++y) years.push_back(y);
    // The fixed seed draws the same 40 years on every run, so a failure can be repeated.
    std::mt19937 rnd(0x4e77d0);
    // rnd() % 2417 is 0 to 2416, so the drawn years run from 1582 to 3998, below the 4000 limit
    // stated above.
    for (int i = 0; i < 40; ++i) years.push_back(1582 + static_cast<int>(rnd() % (3999 - 1582)));
    for (const int year : years) {
        for (int month = 1; month <= 12; ++month) {
            for (int weekday = 1; weekday <= 7; ++weekday) {
                for (int n = 1; n <= 5; ++n) {
                    const auto outcome = nwkdom.call({number(n), number(weekday), number(month), number(year)});
                    // ASSERT stops the test at the first mismatch instead of reporting each of the
                    // 420 calls made for every year.
                    ASSERT_EQ(outcome.status, CALL_OK);
                    ASSERT_EQ(outcome.number, direct_nth_weekday(n, weekday, month, year))
                        << "n " << n << " weekday " << weekday << " month " << month << " year " << year;
                }
            }
        }
    }
}

TEST(WeekdayInMonth, EdgesOfTheCalendar) {
    ModuleHarness nwkdom("weekday_in_month");
    // February 4000 has 28 days (4000 is a common year): its last Tuesday is the 29th of
    // no calendar, and the last days of December 20000 are the last of the calendar.
    const double feb1_4000 = 745126;     // 1 February 4000
    const double dec31_20000 = 6589335;  // a Sunday
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const auto last_feb = nwkdom.call({number(5), number(weekday), number(2), number(4000)});
        ASSERT_EQ(last_feb.status, CALL_OK);
        // The last weekday of a 28-day February falls on the 22nd to the 28th, that is feb1_4000 +
        // 21 through + 27.
        EXPECT_GE(last_feb.number, feb1_4000 + 21);
        EXPECT_LE(last_feb.number, feb1_4000 + 27);
        // Day 0 is a Friday, so day 0 gives fmod(5 + 7000000, 7) + 1 = 6, Friday in the 1 to 7
        // numbering. 7000000 is a multiple of 7 and does not shift the weekday.
        EXPECT_EQ(std::fmod(last_feb.number + 5 + 7000000, 7) + 1, weekday);  // day 0 is a Friday
        const auto last_dec = nwkdom.call({number(5), number(weekday), number(12), number(20000)});
        ASSERT_EQ(last_dec.status, CALL_OK) << weekday;
        // Whatever the weekday, its last occurrence in December 20000 lies in the month's final
        // seven days.
        EXPECT_LE(last_dec.number, dec31_20000);
        EXPECT_GT(last_dec.number, dec31_20000 - 7);
    }
}

TEST(WeekdayInMonth, ArgumentsAndStatuses) {
    ModuleHarness nwkdom("weekday_in_month");
    const double feb28_2021 = 22339;
    struct Case {
        const char* what;
        double n, weekday, month, year;
        CallStatus status;
        // The expected flags set FLAG_REJECTED on this argument alone. A value of -1 expects no
        // argument flagged.
        int flagged;  // 0-based argument, or -1
        double result;
    } cases[] = {
        {"last Sunday of February 2021", 5, 1, 2, 2021, CALL_OK, -1, feb28_2021},
        {"two-digit year", 5, 1, 2, 21, CALL_OK, -1, feb28_2021},
        {"fractions are truncated", 4.9, 1.5, 2.5, 2021.7, CALL_OK, -1, feb28_2021},
        {"n 6", 6, 1, 2, 2021, CALL_ARG_INVALID, 0, MISSING},
        {"n 5.1", 5.1, 1, 2, 2021, CALL_ARG_INVALID, 0, MISSING},
        {"n 0", 0, 1, 2, 2021, CALL_ARG_INVALID, 0, MISSING},
        {"n 0.5", 0.5, 1, 2, 2021, CALL_ARG_INVALID, 0, MISSING},
        {"n missing", MISSING, 1, 2, 2021, CALL_ARG_MISSING, 0, MISSING},
        {"n .A", missing_for_code('A'), 1, 2, 2021, CALL_ARG_MISSING, 0, MISSING},
        {"n NaN", NAN, 1, 2, 2021, CALL_ARG_INVALID, 0, MISSING},
        {"n infinite", INFINITY, 1, 2, 2021, CALL_ARG_INVALID, 0, MISSING},
        {"weekday 8", 1, 8, 2, 2021, CALL_ARG_INVALID, 1, MISSING},
        {"weekday 0", 1, 0, 2, 2021, CALL_ARG_INVALID, 1, MISSING},
        {"weekday missing", 1, MISSING, 2, 2021, CALL_ARG_MISSING, 1, MISSING},
        {"month 13", 1, 1, 13, 2021, CALL_ARG_INVALID, 2, MISSING},
        {"month 0.9", 1, 1, 0.9, 2021, CALL_ARG_INVALID, 2, MISSING},
        {"month missing", 1, 1, MISSING_UNDERSCORE, 2021, CALL_ARG_MISSING, 2, MISSING},
        {"n checked before month", 9, 1, 13, 2021, CALL_ARG_INVALID, 0, MISSING},
        {"year 1581", 1, 1, 2, 1581, CALL_ARG_INVALID, 3, MISSING},
        {"year 20001", 1, 1, 2, 20001, CALL_ARG_INVALID, 3, MISSING},
        {"year missing", 1, 1, 2, MISSING, CALL_ARG_MISSING, 3, MISSING},
        {"year NaN", 1, 1, 2, NAN, CALL_ARG_INVALID, 3, MISSING},
    };
    // Each case is checked three ways: its status, its result, and the flag bytes of all four
    // arguments.
    for (const Case& c : cases) {
        const auto outcome = nwkdom.call({number(c.n), number(c.weekday), number(c.month), number(c.year)});
        EXPECT_EQ(outcome.status, c.status) << c.what;
        EXPECT_TRUE(same_bits(outcome.number, c.result)) << c.what << " gave " << outcome.number;
        std::vector<std::uint8_t> flags(4, 0);
        if (c.flagged >= 0) flags[c.flagged] = FLAG_REJECTED;
        EXPECT_EQ(outcome.flags, flags) << c.what;
    }
    // The two-digit year follows the host's cutoff.
    nwkdom.host().year_cutoff() = 1900;
    const auto century = nwkdom.call({number(5), number(1), number(2), number(21)});
    EXPECT_EQ(century.status, CALL_OK);
    // The expected value is computed directly for 1921, so the test confirms the cutoff reached
    // the module.
    EXPECT_EQ(century.number, direct_nth_weekday(5, 1, 2, 1921));
}

}  // namespace
