/*
 * Exercises the interval inference: guesses from two values, from three values and from a series,
 * the check of a single candidate against two values, the check of a series against a named
 * interval, and that the candidates the inference builds match the parser's records. Each test
 * first creates a refhost::BoundHost and keeps it alive for the whole test. Most tests are tables
 * of rows, each holding inputs, an expected status and an expected name, checked in a loop. The
 * helpers build datetime values in seconds, read a name by its length, and test that a record was
 * left all zero bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/inference.h"
#include "interval/inference_common.h"
#include "interval/interval_names.h"

namespace {

using arith_test::day;

// Seconds for a day number and a time of day, e.g. at(2, 10, 5) = 2*86400 + 36000 + 300 = 209100.
double at(double date, int hour, int minute = 0, int second = 0) {
    return date * 86400 + hour * 3600 + minute * 60 + second;
}

// The name is read by name_length rather than up to a terminator, and a negative length gives an
// empty string.
std::string name_of(const IntervalSpec& interval) {
    return std::string(interval.name, interval.name_length < 0 ? 0 : interval.name_length);
}

// Used to prove that a failing guess leaves its output records as all zero bytes.
bool all_zero(const void* p, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// One row of the two-value guess: a description, the two values, the domain letter passed in, the
// expected status and the expected name ("" where no name is expected).
struct TwoCase {
    const char* what;
    double first;
    double second;
    const char* domain;
    int status;
    const char* name;
};

// Statuses seen here: 0 a fit, 1 no fit (unknown domain, or no multiplier that fits), 2 a missing
// or infinite value, 3 values that are equal, descending or on the same floor.
TEST(GuessTwoValues, Cases) {
    refhost::BoundHost bound;
    const TwoCase cases[] = {
        {"one day", day(2021, 1, 1), day(2021, 1, 2), "d", 0, "DAY"},
        {"Friday to Monday", day(2021, 1, 8), day(2021, 1, 11), "d", 0, "WEEKDAY"},
        {"three days from a Monday", day(2021, 1, 4), day(2021, 1, 7), "d", 0, "DAY3"},
        {"three days from a Tuesday", day(2021, 1, 5), day(2021, 1, 8), "d", 0, "DAY3.2"},
        {"a week", day(2021, 1, 6), day(2021, 1, 13), "d", 0, "WEEK.4"},
        {"a month", day(2021, 1, 15), day(2021, 2, 15), "d", 0, "MONTH"},
        {"month ends", day(2021, 1, 31), day(2021, 2, 28), "d", 0, "MONTH"},
        {"a quarter", day(2021, 1, 1), day(2021, 4, 1), "d", 0, "QTR"},
        {"twelve months from March", day(2020, 3, 15), day(2021, 3, 15), "d", 0, "YEAR.3"},
        {"ten days", day(2021, 1, 11), day(2021, 1, 21), "d", 0, "TENDAY"},
        {"half a month", day(2021, 1, 1), day(2021, 1, 16), "d", 0, "SEMIMONTH"},
        {"observations", 3, 8, "o", 0, "OBS5.4"},
        {"two hours", at(day(2021, 1, 1), 10), at(day(2021, 1, 1), 12), "s", 0, "DTHOUR2"},
        {"a quarter of datetimes", at(day(2021, 1, 1), 10), at(day(2021, 4, 1), 10), "s", 0, "DTQTR"},
        {"fifteen minutes", at(day(2021, 1, 1), 10, 5), at(day(2021, 1, 1), 10, 20), "s", 0, "DTMINUTE15.6"},
        {"ninety seconds", at(day(2021, 1, 1), 10), at(day(2021, 1, 1), 10, 1, 30), "s", 0, "DTSECOND90"},
        {"retail year of 53 weeks", day(2019, 12, 30), day(2021, 1, 4), "d", 0, "WEEK53.30"},
        {"equal values", 5, 5, "d", 3, ""},
        {"descending", 6, 5, "d", 3, ""},
        {"floors one apart", 0.9, 1.1, "o", 1, ""},
        {"floors equal", 1.1, 1.9, "o", 3, ""},
        {"first missing", MISSING, 5, "d", 2, ""},
        {"second infinite", 5, INFINITY, "d", 2, ""},
        {"unknown domain", 1, 2, "x", 1, ""},
        // A date name of 14 characters keeps every character behind DT.
        {"long DT name", at(day(1960, 1, 1), 0), at(day(2376, 9, 16), 0), "s", 0, "DTSEMIMONTH10001"},
        // Seconds more than 2^31 apart: no 32-bit multiplier.
        {"seconds beyond 32 bits", 0, 2147483649.0, "s", 1, ""},
    };
    // Fresh zeroed records for every row, so what remains after a failure comes only from the
    // call.
    for (const TwoCase& c : cases) {
        IntervalSpec interval{};
        IntervalAttributes attributes{};
        EXPECT_EQ(guess_interval_of_two_values(c.first, c.second, c.domain, &interval, &attributes), c.status)
            << c.what;
        EXPECT_EQ(name_of(interval), c.name) << c.what;
        // Any failure must leave the attributes untouched, or zero them again.
        if (c.status != 0) {
            EXPECT_TRUE(all_zero(&attributes, sizeof attributes)) << c.what;
        }
        // Status 1 still writes a record: the no-fit form with domain 'u', no kind and multiplier
        // 1.
        if (c.status == 1) {
            EXPECT_EQ(interval.domain, 'u') << c.what;
            EXPECT_EQ(interval.kind, KIND_NONE) << c.what;
            EXPECT_EQ(interval.multiplier, 1) << c.what;
        }
        // Statuses 2 and 3 leave the whole interval record zero, so name_of reads an empty name.
        if (c.status >= 2) {
            EXPECT_TRUE(all_zero(&interval, sizeof interval)) << c.what;
        }
    }
}

// A monthly fit from dates gets a YEAR cycle of 12 seasons and the MONYY format of width 7.
TEST(GuessTwoValues, Attributes) {
    refhost::BoundHost bound;
    IntervalSpec interval{};
    IntervalAttributes attributes{};
    ASSERT_EQ(guess_interval_of_two_values(day(2021, 1, 15), day(2021, 2, 15), "d", &interval, &attributes), 0);
    EXPECT_EQ(name_of(attributes.cycle), "YEAR");
    EXPECT_EQ(attributes.season_length, 12);
    EXPECT_EQ(std::string(attributes.format_name, attributes.format_name_length), "MONYY");
    EXPECT_EQ(attributes.format_width, 7);
    // The format name carries a terminator after its 5 characters, not only a length.
    EXPECT_EQ(attributes.format_name[5], 0);

    // Datetimes get the DT cycle and format.
    ASSERT_EQ(guess_interval_of_two_values(at(day(2021, 1, 1), 10), at(day(2021, 2, 1), 10), "s", &interval,
                                           &attributes),
              0);
    EXPECT_EQ(name_of(interval), "DTMONTH");
    EXPECT_EQ(name_of(attributes.cycle), "DTYEAR");
    EXPECT_EQ(std::string(attributes.format_name, attributes.format_name_length), "DTMONYY");

    // Without attributes only the record is written.
    EXPECT_EQ(guess_interval_of_two_values(day(2021, 1, 1), day(2021, 1, 2), "d", &interval, nullptr), 0);
    // With a null attributes pointer the record is still filled and the status is still 0.
    EXPECT_EQ(name_of(interval), "DAY");
}

// The candidate is changed in place: the multiplier and the shift are written into the record
// passed in, even when it is then rejected.
TEST(CheckCandidate, KeepsWhatItWrote) {
    refhost::BoundHost bound;
    IntervalSpec day_interval{};
    IntervalSpec base{};
    parse_interval_name("DAY", -1, &day_interval);
    parse_interval_name("DAY", -1, &base);
    // 17 days from day 2: DAY17 aligned to day 0, so the shift is 3 (DAY17.3).
    EXPECT_EQ(check_interval_candidate(&day_interval, &base, 2, 19), 0);
    // The name's shift is one past shift_index: day 2 mod 17 = 2 gives shift_index 2 and the name
    // DAY17.3.
    EXPECT_EQ(name_of(day_interval), "DAY17.3");
    EXPECT_EQ(day_interval.multiplier, 17);
    EXPECT_EQ(day_interval.shift_index, 2);
    // Rejected: a month is not one step from 1 January to 20 March; the multiplier stays.
    IntervalSpec month{};
    parse_interval_name("MONTH", -1, &month);
    EXPECT_EQ(check_interval_candidate(&month, &month, day(2021, 1, 1), day(2021, 3, 20)), 1);
    // Two months separate 1 January and 1 March, so a multiplier of 2 is written before the test
    // on 20 March rejects the candidate.
    EXPECT_EQ(month.multiplier, 2);
}

// One row of the three-value guess; domain is the expected record domain, 'u' for no fit and 0
// where the record is left zero.
struct ThreeCase {
    const char* what;
    double x, y, z;
    int status;
    const char* name;
    char domain;
};

// Statuses here: 0 a fit, 1 no fit, 2 a missing value, 3 values too close or out of range.
TEST(GuessThreeValues, Cases) {
    refhost::BoundHost bound;
    // The start of the datetime rows; at() adds the time of day to it.
    const double d0 = day(2021, 1, 1);
    const ThreeCase cases[] = {
        {"month starts", day(2021, 1, 1), day(2021, 2, 1), day(2021, 4, 1), 0, "MONTH", 'd'},
        {"mid-quarters", day(2021, 1, 15), day(2021, 4, 15), day(2021, 7, 15), 0, "QTR", 'd'},
        {"month ends", day(2021, 1, 31), day(2021, 2, 28), day(2021, 3, 31), 0, "MONTH", 'd'},
        {"quarters", day(2021, 1, 1), day(2021, 4, 1), day(2021, 7, 1), 0, "QTR", 'd'},
        {"years from March", day(2019, 3, 1), day(2020, 3, 1), day(2021, 3, 1), 0, "YEAR.3", 'd'},
        {"semimonths", day(2021, 1, 1), day(2021, 1, 16), day(2021, 2, 1), 0, "SEMIMONTH", 'd'},
        {"tendays", day(2021, 1, 1), day(2021, 1, 11), day(2021, 1, 21), 0, "TENDAY", 'd'},
        {"weeks", day(2021, 1, 6), day(2021, 1, 13), day(2021, 1, 27), 0, "WEEK.4", 'd'},
        {"observations", 1, 2, 3, 0, "1", 'o'},
        {"observations by two", 2, 4, 8, 0, "2", 'o'},
        {"observations by three", 3, 6, 12, 0, "3", 'o'},
        // Working days 3 apart: Monday 4, Thursday 7 and Tuesday 12 January 1960.
        {"weekdays in 1960", 3, 6, 11, 0, "WEEKDAY3.2", 'd'},
        {"days above 999", 1000, 1001, 1002, 0, "DAY", 'd'},
        {"two hours", at(d0, 10, 30), at(d0, 12, 30), at(d0, 14, 30), 0, "HOUR2", 's'},
        {"ninety seconds", at(d0, 10), at(d0, 10, 1, 30), at(d0, 10, 3), 0, "SECOND90", 's'},
        {"gaps of 4 and 6 hours", at(d0, 0), at(d0, 4), at(d0, 10), 1, "", 'u'},
        {"datetime months", at(d0, 6), at(day(2021, 2, 1), 6), at(day(2021, 3, 1), 6), 0, "DTMONTH", 's'},
        // The widest fit is not always the generating interval: three working days Monday
        // to Wednesday are DAY, and the first weeks of the retail years of ISO 2020 (53
        // weeks) and 2021 (52) find no fit.
        {"working days", day(2021, 1, 4), day(2021, 1, 5), day(2021, 1, 6), 0, "DAY", 'd'},
        {"retail years", day(2019, 12, 30), day(2021, 1, 4), day(2022, 1, 3), 1, "", 'u'},
        {"missing", 1, MISSING, 3, 2, "", 0},
        {"equal", 1, 1, 3, 3, "", 0},
        // Values at or below -86400 are datetimes; a first datetime before 1582 is refused.
        {"before 1582", -138062.0 * 86400, -138061.0 * 86400, -138060.0 * 86400, 3, "", 0},
        {"from 1582", -138061.0 * 86400, -138060.0 * 86400, -138059.0 * 86400, 0, "DTDAY", 's'},
    };
    // The domain is checked on every row, failures included, so a no-fit record must say 'u' and a
    // refused input 0.
    for (const ThreeCase& c : cases) {
        IntervalSpec interval{};
        IntervalAttributes attributes{};
        EXPECT_EQ(guess_interval(c.x, c.y, c.z, &interval, &attributes), c.status) << c.what;
        EXPECT_EQ(name_of(interval), c.name) << c.what;
        EXPECT_EQ(interval.domain, c.domain) << c.what;
        if (c.status != 0) {
            EXPECT_TRUE(all_zero(&attributes, sizeof attributes)) << c.what;
        }
    }
}

// A host whose date service cannot split a day: MONTH, SEMIMONTH and TENDAY have no
// periods (zintnx2 places them by that split), while weeks and days are still found by
// counting from the days themselves.
int refuse_to_split(int*, int*, int*, double) { return 2; }

// The host's day-to-month split is swapped for one that always fails with 2, so only weeks, days
// and observation numbers can still be found.
TEST(GuessThreeValues, WithoutTheHostsDateSplitWeeksAndDaysStillFit) {
    refhost::BoundHost bound;
    // The replacement is installed on this test's bound host, so the other tests keep the real
    // split.
    HOST_INSTALL(bound.host.services(), host_date_to_mdy, refuse_to_split);
    const ThreeCase cases[] = {
        {"weeks from a Tuesday", day(2021, 1, 5), day(2021, 1, 12), day(2021, 1, 26), 0, "WEEK.3", 'd'},
        {"days", day(2021, 1, 4), day(2021, 1, 5), day(2021, 1, 7), 0, "DAY", 'd'},
        {"observations", 1, 2, 3, 0, "1", 'o'},
        {"month starts", day(2021, 1, 1), day(2021, 2, 1), day(2021, 4, 1), 1, "", 'u'},
        {"half days", 100.5, 101.5, 102.5, 1, "", 'u'},
    };
    for (const ThreeCase& c : cases) {
        IntervalSpec interval{};
        // No attributes are passed, so only the interval record is checked.
        EXPECT_EQ(guess_interval(c.x, c.y, c.z, &interval, nullptr), c.status) << c.what;
        EXPECT_EQ(name_of(interval), c.name) << c.what;
        EXPECT_EQ(interval.domain, c.domain) << c.what;
    }
}

// Values 1 to 999 are taken for observation numbers: the name is the multiplier alone and
// carries no shift, while the record keeps the shift found for the days.
TEST(GuessThreeValues, ObservationNameCarriesNoShift) {
    // Gaps of 2 starting at day 3 fit DAY2; 3 mod 2 = 1 gives shift_index 1, yet the observation
    // name holds only the digit 2.
    refhost::BoundHost bound;
    IntervalSpec interval{};
    ASSERT_EQ(guess_interval(3, 5, 7, &interval, nullptr), 0);
    EXPECT_EQ(interval.kind, KIND_OBS);
    EXPECT_EQ(interval.multiplier, 2);
    EXPECT_EQ(interval.shift_index, 1);
    EXPECT_EQ(name_of(interval), "2");
}

// One row of the series guess; the name is checked even when the status is not 0.
struct SeriesCase {
    const char* what;
    std::vector<double> values;
    int status;
    const char* name;
};

// Series statuses: 0 a fit, 1 a fit with gaps (the name is kept), 2 no interval, 10 a missing
// value, 20 descending, 21 equal, 30 fewer than three values.
TEST(GuessSeries, Cases) {
    refhost::BoundHost bound;
    // The working days of 4 to 15 January 2021; 9 and 10 January are a Saturday and a Sunday, so
    // the series fits WEEKDAY with no gap.
    std::vector<double> weekdays;
    for (int d = 4; d <= 15; ++d) {
        if (d != 9 && d != 10) weekdays.push_back(day(2021, 1, d));
    }
    const SeriesCase cases[] = {
        {"month gap", {day(2021, 1, 1), day(2021, 2, 1), day(2021, 4, 1)}, 1, "MONTH"},
        {"months", {day(2021, 1, 1), day(2021, 2, 1), day(2021, 3, 1), day(2021, 4, 1)}, 0, "MONTH"},
        {"two values", {1, 2}, 30, ""},
        {"equal", {1, 2, 2}, 21, ""},
        {"descending", {3, 2, 1}, 20, ""},
        {"missing", {1, MISSING, 3}, 10, ""},
        {"weekdays", weekdays, 0, "WEEKDAY"},
        {"no interval", {at(day(2021, 1, 1), 0), at(day(2021, 1, 1), 4), at(day(2021, 1, 1), 10)}, 2, ""},
    };
    for (const SeriesCase& c : cases) {
        IntervalSpec interval{};
        // The vector's size is passed as an int count, the form the C-style interface takes.
        EXPECT_EQ(guess_interval_of_values(c.values.data(), static_cast<int>(c.values.size()), &interval, nullptr),
                  c.status)
            << c.what;
        EXPECT_EQ(name_of(interval), c.name) << c.what;
    }
}

// Statuses: 0 every pair one interval apart, 1 some pair more apart, 2 a value off the interval,
// 10 a missing value.
TEST(CheckSeries, AgainstAnInterval) {
    refhost::BoundHost bound;
    IntervalSpec month{};
    IntervalSpec weekday{};
    parse_interval_name("MONTH", -1, &month);
    parse_interval_name("WEEKDAY", -1, &weekday);
    const double months[] = {day(2021, 1, 1), day(2021, 2, 1), day(2021, 4, 1)};
    const double saturday[] = {day(2021, 1, 8), day(2021, 1, 9)};
    // Tuesday to Friday around day 86400; a date above 86400 is not taken for a date.
    const double up_to_86400[] = {86398, 86399, 86400};
    const double past_86400[] = {86399, 86400, 86401};
    const double missing_first[] = {MISSING, 1};
    // With 0 or 1 values the result is 0 before the values are read, so a missing value alone at
    // 272 is never seen.
    EXPECT_EQ(check_values_against_interval(months, 0, &month), 0);
    EXPECT_EQ(check_values_against_interval(missing_first, 1, &month), 0);
    EXPECT_EQ(check_values_against_interval(months, 2, &month), 0);
    // February to April skips March: still ordered and on month starts, but reported as a gap.
    EXPECT_EQ(check_values_against_interval(months, 3, &month), 1);
    EXPECT_EQ(check_values_against_interval(missing_first, 2, &month), 10);
    // 9 January 2021 is a Saturday, not a working day, so the weekday check fails.
    EXPECT_EQ(check_values_against_interval(saturday, 2, &weekday), 2);
    EXPECT_EQ(check_values_against_interval(up_to_86400, 3, &weekday), 0);
    // Same day spacing as the row above, shifted by one value past 86400, yet rejected.
    EXPECT_EQ(check_values_against_interval(past_86400, 3, &weekday), 2);
}

}  // namespace

namespace {

// The candidates the inference builds directly are the records the parser makes of their
// names.
TEST(InferenceCandidates, AreTheParsedRecords) {
    // Each base name, and its DT form, is parsed and compared byte for byte with the candidate the
    // inference builds, so every field and every unused byte of the built record must equal the
    // parser's.
    refhost::BoundHost bound;
    const char* names[] = {"OBS", "SECOND", "MINUTE", "HOUR", "DAY", "WEEKDAY", "WEEKDAY56W", "WEEKDAY1W",
                           "WEEKDAY7W", "WEEK", "TENDAY", "SEMIMONTH", "MONTH", "QTR", "SEMIYEAR", "YEAR"};
    for (const char* name : names) {
        for (bool datetime : {false, true}) {
            // OBS has no DT form, so only the plain name is checked.
            if (datetime && std::strcmp(name, "OBS") == 0) continue;
            const std::string text = (datetime ? "DT" : "") + std::string(name);
            IntervalSpec parsed{};
            // ASSERT stops the test at the first name that does not parse, since comparing against
            // a failed parse would mean nothing.
            ASSERT_EQ(parse_interval_name(text.c_str(), -1, &parsed), NAME_OK) << text;
            const IntervalSpec built = inference::candidate(name, datetime);
            EXPECT_EQ(std::memcmp(&parsed, &built, sizeof parsed), 0) << text;
        }
    }
}

}  // namespace
