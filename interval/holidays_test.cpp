#include "interval/holidays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "frame/calendar.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/testing/holiday_test_model.h"

namespace {

using arith_test::day;
using refhost::BoundHost;

bool is_plain_missing(double v) { return same_bits(v, MISSING); }

// Every holiday of every year, by both editions, against the independent model; Easter is
// also a Sunday from 22 March to 25 April.
TEST(HolidayRules, EveryHolidayOfEveryYearByBothEditionsAgreesWithTheModel) {
    BoundHost bound;
    const holiday_model::Calendar model;
    for (int y = holiday_model::kFirstYear; y <= holiday_model::kLastYear; ++y) {
        for (int code = FIRST_HOLIDAY_CODE; code <= LAST_HOLIDAY_CODE; ++code) {
            const double by_host = holiday_date_by_code(code, y);
            const double by_own = holiday_date_by_code_wide(code, y);
            const auto expected = static_cast<double>(model.holiday(code, y));
            if (by_host != expected || by_own != expected) {
                FAIL() << "code " << code << " year " << y << ": 8-bit " << by_host
                       << ", UTF-16 " << by_own << ", model " << expected;
            }
        }
        for (int code = FIRST_HOLIDAY_CODE; code <= LAST_HOLIDAY_CODE; ++code) {
            const auto date = static_cast<double>(model.holiday(code, y));
            const double month = host_month(date);
            ASSERT_TRUE(builtin_holiday_can_fall_in(code, month)) << code << " " << y;
            // Every year has the holiday, inside that year: what counting over years rests on.
            ASSERT_EQ(host_year(date), y) << code;
        }
        const std::int64_t easter = model.holiday(HOLIDAY_EASTER, y);
        ASSERT_EQ(holiday_model::Calendar::weekday(easter), 1) << y;
        ASSERT_GE(easter, model.day(y, 3, 22)) << y;
        ASSERT_LE(easter, model.day(y, 4, 25)) << y;
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HolidayRules, DatesOfTheRulesInKnownYears) {
    BoundHost bound;
    const struct {
        std::int32_t code;
        int year;
        double expected;
    } cases[] = {
        {HOLIDAY_CHRISTMAS, 2021, day(2021, 12, 25)},
        {HOLIDAY_EASTER, 2021, day(2021, 4, 4)},
        {HOLIDAY_EASTER, 2024, day(2024, 3, 31)},
        {HOLIDAY_THANKSGIVING, 2021, day(2021, 11, 25)},
        {HOLIDAY_MEMORIAL, 2021, day(2021, 5, 31)},
        {HOLIDAY_MEMORIAL, 2022, day(2022, 5, 30)},
        {HOLIDAY_LABOR, 2021, day(2021, 9, 6)},
        {HOLIDAY_VICTORIA, 2021, day(2021, 5, 24)},   // 17 May 2021 is a Monday
        {HOLIDAY_VICTORIA, 2022, day(2022, 5, 23)},
        {HOLIDAY_CANADAOBSERVED, 2018, day(2018, 7, 2)},  // 1 July a Sunday
        {HOLIDAY_CANADAOBSERVED, 2017, day(2017, 7, 1)},  // a Saturday is not moved
        {HOLIDAY_VETERANSUSG, 2017, day(2017, 11, 10)},   // 11 November a Saturday
        {HOLIDAY_VETERANSUSPS, 2017, day(2017, 11, 11)},
        {HOLIDAY_JUNETEENTHUSG, 2022, day(2022, 6, 20)},  // 19 June a Sunday
        {HOLIDAY_NEWYEAR, 1582, -138061},
        {HOLIDAY_BOXING, 20000, 6589330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(BUILTIN_HOLIDAY_TABLE[c.code - 20].name, BUILTIN_HOLIDAY_TABLE[c.code - 20].length) +
                     " " + std::to_string(c.year));
        EXPECT_EQ(holiday_date_by_code(c.code, c.year), c.expected);
        EXPECT_EQ(holiday_date_by_code_wide(c.code, c.year), c.expected);
    }
}

TEST(HolidayRules, YearsAndCodesOutsideTheRules) {
    BoundHost bound;
    bound.host.year_cutoff() = 1926;
    // The 8-bit edition expands a two-digit year; the UTF-16 edition does not.
    EXPECT_EQ(holiday_date_by_code(HOLIDAY_CHRISTMAS, 21), day(2021, 12, 25));
    EXPECT_EQ(holiday_date_by_code(HOLIDAY_CHRISTMAS, 26), day(1926, 12, 25));
    EXPECT_TRUE(is_plain_missing(holiday_date_by_code_wide(HOLIDAY_CHRISTMAS, 21)));
    for (double year : {1581.0, 20001.0, -5.0, 1e300, MISSING, missing_letter('A'), std::nan("")}) {
        SCOPED_TRACE(year);
        EXPECT_TRUE(is_plain_missing(holiday_date_by_code(HOLIDAY_CHRISTMAS, year)));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_code_wide(HOLIDAY_CHRISTMAS, year)));
    }
    for (std::int32_t code : {19, 45, 0, -20}) {
        EXPECT_TRUE(is_plain_missing(holiday_date_by_code(code, 2021)));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_code_wide(code, 2021)));
    }
    // A fractional year counts by its whole-number part in both editions.
    EXPECT_EQ(holiday_date_by_code(HOLIDAY_EASTER, 2021.75), day(2021, 4, 4));
    EXPECT_EQ(holiday_date_by_code_wide(HOLIDAY_EASTER, 2021.75), day(2021, 4, 4));
}

TEST(HolidayRules, NamesMatchExactlyAndCaseSensitively) {
    BoundHost bound;
    for (int code = FIRST_HOLIDAY_CODE; code <= LAST_HOLIDAY_CODE; ++code) {
        const std::string_view name = holiday_model::kNames[code - 20];
        const BuiltinHoliday& row = BUILTIN_HOLIDAY_TABLE[code - 20];
        EXPECT_EQ(std::string_view(row.name, row.length), name);
        EXPECT_EQ(std::string(row.name + row.length, HOLIDAY_NAME_FIELD - row.length),
                  std::string(HOLIDAY_NAME_FIELD - row.length, ' '));
        EXPECT_EQ(holiday_code_of_name(name.data(), static_cast<std::int32_t>(name.size())), code);
    }
    EXPECT_FALSE(builtin_holiday_can_fall_in(HOLIDAY_EASTER, 5));
    EXPECT_FALSE(builtin_holiday_can_fall_in(HOLIDAY_VETERANSUSG, 10));
    EXPECT_FALSE(builtin_holiday_can_fall_in(19, 1));
    EXPECT_TRUE(builtin_holiday_can_fall_in(HOLIDAY_EASTER, 3));
    EXPECT_EQ(holiday_code_of_name("MLK", 3), HOLIDAY_MLK);
    EXPECT_EQ(holiday_code_of_name("MLK ", 4), 0);
    EXPECT_EQ(holiday_code_of_name("christmas", 9), 0);
    EXPECT_EQ(holiday_code_of_name("CHRISTMA", 8), 0);
    EXPECT_EQ(holiday_code_of_name("", 0), 0);
    EXPECT_EQ(holiday_code_of_name(nullptr, 3), 0);
    EXPECT_EQ(holiday_date_by_name("EASTER", 6, 2021), day(2021, 4, 4));
    EXPECT_TRUE(is_plain_missing(holiday_date_by_name("EASTER", 6, 1581)));
    EXPECT_TRUE(is_plain_missing(holiday_date_by_name("Easter", 6, 2021)));
}

TEST(HolidayRules, NthWeekdayOfEveryMonthAgreesWithTheModel) {
    BoundHost bound;
    const holiday_model::Calendar model;
    for (int y : {1582, 1600, 1999, 2000, 2021, 3999, 4000, 4001, 8000, 19999, 20000}) {
        for (int month = 1; month <= 12; ++month) {
            for (int weekday = 1; weekday <= 7; ++weekday) {
                for (int n = 1; n <= 5; ++n) {
                    const auto expected = static_cast<double>(model.nth_weekday(n, weekday, month, y));
                    ASSERT_EQ(nth_weekday_of_month(n, weekday, month, y), expected)
                        << n << " " << weekday << " " << month << " " << y;
                    ASSERT_EQ(nth_weekday_of_month_wide(n, weekday, month, y), expected)
                        << n << " " << weekday << " " << month << " " << y;
                }
            }
        }
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HolidayRules, NthWeekdayArguments) {
    BoundHost bound;
    const struct {
        double n;
        std::int32_t weekday;
        double month;
        double year;
        double expected;  // MISSING: none
    } cases[] = {
        {5, 2, 5, 2021, day(2021, 5, 31)},   // the last Monday of May
        {9, 2, 5, 2021, day(2021, 5, 31)},   // above 5: the last
        {HUGE_VAL, 2, 5, 2021, day(2021, 5, 31)},
        {5, 1, 2, 2021, day(2021, 2, 28)},   // the last Sunday of February
        {6, 1, 2, 2021, day(2021, 2, 28)},
        {2.7, 2, 5, 2021, day(2021, 5, 10)}, // a fraction is dropped
        {5, 2, 5.5, 2021, day(2021, 5, 31)}, // of the month too
        {5, 1, 2.9, 2021, day(2021, 2, 28)},
        {1, 8, 5, 2021, MISSING},
        {1, 0, 5, 2021, MISSING},
        {0, 2, 5, 2021, MISSING},            // no weekday before the first
        {0.5, 2, 5, 2021, MISSING},
        {-1, 2, 5, 2021, MISSING},
        {std::nan(""), 2, 5, 2021, MISSING},
        {MISSING, 2, 5, 2021, MISSING},
        {1, 2, 13, 2021, MISSING},
        {1, 2, 0, 2021, MISSING},
        {1, 2, 5, 1581, MISSING},
        {1, 2, 5, 20001, MISSING},
        {1, 2, 5, MISSING, MISSING},
        // 31 December 20000 is a Tuesday; the fifth Wednesday would lie past the calendar,
        // the last one is in it.
        {5, 3, 12, 20000, 6589335},
        {5, 4, 12, 20000, 6589329},
        {1, 7, 1, 1582, -138061 + 1},        // 1 January 1582 is a Friday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " " << c.weekday << " " << c.month << " " << c.year);
        for (double got : {nth_weekday_of_month(c.n, c.weekday, c.month, c.year),
                           nth_weekday_of_month_wide(c.n, c.weekday, c.month, c.year)}) {
            if (is_missing(c.expected)) {
                EXPECT_TRUE(is_plain_missing(got)) << got;
            } else {
                EXPECT_EQ(got, c.expected);
            }
        }
    }
}

TEST(HolidayRules, LocalizedNamesFromTheHostJournal) {
    {
        BoundHost bound;
        bound.host.year_cutoff() = 1926;
        EXPECT_EQ(holiday_date_by_name_wide(u"christmas", 9, 2021), day(2021, 12, 25));
        EXPECT_EQ(holiday_date_by_name_wide(u"Easter", 6, 21), day(2021, 4, 4));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_name_wide(u"CHRISTMAS ", 10, 2021)));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_name_wide(u"NOSUCH", 6, 2021)));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_name_wide(u"CHRISTMAS", 9, 1581)));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_name_wide(u"CHRISTMAS", 9, MISSING)));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_name_wide(nullptr, 9, 2021)));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_name_wide(u"X", -1, 2021)));
        EXPECT_EQ(bound.host.environment().counters.open_journals(), 0);
        EXPECT_EQ(bound.host.environment().counters.journals_opened, 8);
        EXPECT_TRUE(bound.host.faults().empty());
    }
    {
        refhost::HostSettings settings;
        settings.journal_language = refhost::JournalLanguage::Fixture;
        BoundHost bound(settings);
        // Another case, trailing and leading blanks in the journal, unreadable ids skipped.
        EXPECT_EQ(holiday_date_by_name_wide(u"noël", 4, 2021), day(2021, 12, 25));
        EXPECT_EQ(holiday_date_by_name_wide(u"LABOR", 5, 2021), day(2021, 9, 6));
        EXPECT_EQ(holiday_date_by_name_wide(u"juneteenth", 10, 2022), day(2022, 6, 19));
        EXPECT_EQ(holiday_date_by_name_wide(u"Columbus", 8, 2021), day(2021, 10, 11));
        EXPECT_TRUE(is_plain_missing(holiday_date_by_name_wide(u"CHRISTMAS", 9, 2021)));
        EXPECT_EQ(bound.host.environment().counters.open_journals(), 0);
        EXPECT_TRUE(bound.host.faults().empty());
    }
}

}  // namespace

namespace {

// The count of a holiday over a range the way it was first taken: the date of every year
// from the start's to the end's, each compared with the range.
std::int32_t count_by_every_year(std::int32_t code, double start, double end) {
    const auto held = [](double date) {
        return date < FIRST_VALID_DATE ? FIRST_VALID_DATE : date > LAST_VALID_DATE ? LAST_VALID_DATE : date;
    };
    const std::int32_t first_year = double_to_int32(host_year(held(start)));
    const std::int32_t last_year = double_to_int32(host_year(held(end)));
    std::int32_t count = 0;
    for (std::int32_t y = first_year; y <= last_year; ++y) {
        const double d = holiday_date_by_code_wide(code, y);
        if (d >= start && d <= end) ++count;
    }
    return count;
}

// Counting only the two end years gives the count of every year, for every holiday over
// ranges that begin and end on, next to and between occurrences, run backwards, lie
// outside the calendar or hold fractions of days.
TEST(HolidayRules, CountBetweenAgreesWithEveryYearWalked) {
    BoundHost bound;
    const double fixed_ends[] = {FIRST_VALID_DATE - 10, FIRST_VALID_DATE, -1e15, 0, 18628, 22280, 22279.5,
                                 22639, 22639.25, LAST_VALID_DATE, LAST_VALID_DATE + 3, 1e15};
    for (std::int32_t code = FIRST_HOLIDAY_CODE; code <= LAST_HOLIDAY_CODE; ++code) {
        for (const double start : fixed_ends) {
            for (const double end : fixed_ends) {
                ASSERT_EQ(builtin_holiday_count_between(code, start, end), count_by_every_year(code, start, end))
                    << code << " " << start << " " << end;
            }
        }
        // Each occurrence of a few decades, a day either side of it, as a start and an end.
        for (int y = 2015; y <= 2024; ++y) {
            const double d = holiday_date_by_code_wide(code, y);
            for (const double delta : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
                for (const double span : {0.0, 1.0, 200.0, 366.0, 1000.0, 4000.0}) {
                    const double start = d + delta;
                    ASSERT_EQ(builtin_holiday_count_between(code, start, start + span),
                              count_by_every_year(code, start, start + span))
                        << code << " " << start << " " << span;
                    ASSERT_EQ(builtin_holiday_count_between(code, start - span, start),
                              count_by_every_year(code, start - span, start))
                        << code << " " << start << " " << span;
                }
            }
        }
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

// The holidays of a month are the ones that can fall in it, for every month and a few
// values that are no month.
TEST(HolidayRules, HolidaysOfAMonthAreThoseThatCanFallInIt) {
    for (const double month : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 2.5, -1.0}) {
        std::uint32_t expected = 0;
        for (std::int32_t code = FIRST_HOLIDAY_CODE; code <= LAST_HOLIDAY_CODE; ++code) {
            if (builtin_holiday_can_fall_in(code, month)) expected |= std::uint32_t{1} << (code - FIRST_HOLIDAY_CODE);
        }
        EXPECT_EQ(builtin_holidays_of_month(month), expected) << month;
    }
    EXPECT_EQ(builtin_holidays_of_month(std::nan("")), 0u);
}

}  // namespace

namespace {

// With the first day of a month known, every holiday's date is the one the rules make
// anew: for every year, in the months it can fall in, and in every month of some years.
TEST(HolidayRules, DatesWithTheMonthKnownAgreeWithTheRules) {
    BoundHost bound;
    for (int y = FIRST_VALID_YEAR; y <= LAST_VALID_YEAR; ++y) {
        const bool every_month = y % 97 == 0 || y == FIRST_VALID_YEAR || y == LAST_VALID_YEAR;
        for (int month = 1; month <= 12; ++month) {
            const std::uint32_t can_fall = builtin_holidays_of_month(month);
            if (can_fall == 0 && !every_month) continue;
            const HolidayMonth known = holiday_month_of(y, month);
            for (std::int32_t code = FIRST_HOLIDAY_CODE; code <= LAST_HOLIDAY_CODE; ++code) {
                if (!every_month && (can_fall >> (code - FIRST_HOLIDAY_CODE) & 1) == 0) continue;
                const double want = holiday_date_by_code_wide(code, y);
                const double got = holiday_date_in_month_wide(code, known);
                if (!same_bits(got, want)) FAIL() << code << " " << month << " " << y << ": " << got << " " << want;
            }
        }
    }
    // Years the rules refuse.
    for (const double year : {1581.0, 20001.0, MISSING, 2021.5}) {
        EXPECT_TRUE(same_bits(holiday_date_in_month_wide(HOLIDAY_CHRISTMAS, holiday_month_of(year, 12)),
                              holiday_date_by_code_wide(HOLIDAY_CHRISTMAS, year)))
            << year;
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
