/*
 * Drives the data-set routines through an in-memory host: each test writes a WORK member as CSV,
 * with a numeric X and a text T, and then guesses or verifies it by name or on an open data set.
 * Most cases compare status, result and attributes byte for byte with guess_interval_of_values and
 * check_values_against_interval on the same values. Further cases cover name and variable errors,
 * the span a verification reports, failures injected into every row read and value read, the
 * working-day test of the pair check, and allocation. The store's open counters show that each
 * routine closes what it opens and leaves a caller's data set open.
 */
#include "interval/inference_variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/calendar.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "interval/inference_common.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/testing/arith_test_util.h"

namespace {

using arith_test::day;
using refhost::BoundHost;

// A CSV cell for a value: "." for MISSING, else the shortest text that reads back exactly.
std::string cell(double value) {
    // MISSING is found by its bits and written as ".", and every other value as 17 significant
    // digits so it reads back exactly.
    if (same_bits(value, MISSING)) return ".";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A member of WORK with the numeric variable X holding the values and the text variable T.
void put_values(BoundHost& bound, const std::string& member, const std::vector<double>& values) {
    // Every row gets "t" in T, so T is always a text variable for the not-numeric cases.
    std::string csv = "X,T\n";
    for (double value : values) csv += cell(value) + ",t\n";
    bound.host.data_sets().put_work_member(member, csv);
}

// The days from `first` to `last` that are none of the weekend days (1 Sunday .. 7 Saturday,
// day 0 a Friday), leaving out `skipped`.
std::vector<double> working_days(double first, double last, const char* weekend, double skipped = -1e9) {
    std::vector<double> days;
    for (double d = first; d <= last; ++d) {
        // The inner fmod plus 7 maps negative days into 0..6 before the outer fmod. For example,
        // day 0 gives 5 and then 6, a Friday; day 2 gives 0 and then 1, a Sunday; and day -6 gives
        // -1, then 6, then 7, a Saturday.
        const int weekday = static_cast<int>(std::fmod(std::fmod(d + 5, 7) + 7, 7)) + 1;
        // Weekday digits are never '0', so strchr matches only listed days. The default `skipped`
        // lies below every day used here.
        if (std::strchr(weekend, '0' + weekday) == nullptr && d != skipped) days.push_back(d);
    }
    return days;
}

std::string name_of(const IntervalSpec& interval) {
    // A negative length reads as an empty name.
    return std::string(interval.name, interval.name_length < 0 ? 0 : interval.name_length);
}

// The lengths come from strlen, and the variable defaults to X.
int guess(const char* data_set, IntervalSpec* interval, IntervalAttributes* attributes = nullptr,
          const char* variable = "X") {
    return guess_interval_of_variable(data_set, static_cast<int>(std::strlen(data_set)), variable,
                                      static_cast<int>(std::strlen(variable)), interval, attributes);
}

int verify(const char* data_set, const IntervalSpec& interval, ValueSpan* span, const char* variable = "X") {
    return verify_interval_of_variable(data_set, static_cast<int>(std::strlen(data_set)), variable,
                                       static_cast<int>(std::strlen(variable)), &interval, span);
}

IntervalSpec parsed(const char* name) {
    IntervalSpec interval{};
    // EXPECT records a name that fails to parse but lets the test go on.
    EXPECT_EQ(parse_interval_name(name, -1, &interval), NAME_OK) << name;
    return interval;
}

TEST(IntervalOfVariable, NamesAndVariables) {
    BoundHost bound;
    auto& store = bound.host.data_sets();
    // Saturdays and Sundays are left out, so this member guesses WEEKDAY.
    put_values(bound, "DATES", working_days(22284, 22309, "17"));
    // 33 characters, one more than a member name may hold.
    const std::string long_member = "WORK." + std::string(33, 'M');
    const struct {
        std::string data_set;
        const char* variable;
        int status;
        bool opens;
    } cases[] = {
        {"WORK.DATES", "X", INFER_FIT, true},
        {"work.dates", "x", INFER_FIT, true},
        {"DATES", "X", INFER_FIT, true},  // one part: a member of the default library
        {" WORK . DATES ", "X", INFER_FIT, true},
        {"WORKWORKW.DATES", "X", INFER_BAD_DATA_SET_NAME, false},
        {long_member, "X", INFER_BAD_DATA_SET_NAME, false},
        {"WORK.DATES.X", "X", INFER_BAD_DATA_SET_NAME, false},
        {".DATES", "X", INFER_BAD_DATA_SET_NAME, false},
        {"", "X", INFER_BAD_DATA_SET_NAME, false},
        {"WORK.ABSENT", "X", INFER_DATA_SET_NOT_OPENED, false},
        {"NOLIB.DATES", "X", INFER_DATA_SET_NOT_OPENED, false},
        {"WORK.DATES", "", INFER_BAD_VARIABLE, true},
        {"WORK.DATES", "NONE", INFER_BAD_VARIABLE, true},
        {"WORK.DATES", "T", INFER_NOT_NUMERIC, true},
    };
    for (const auto& c : cases) {
        // The `opened` counter rises by 1 only for names that reach an existing data set,
        // including those whose variable is then refused. `open_count` must be back at 0 after
        // every call.
        const std::int64_t opened = store.opened();
        IntervalSpec interval;
        // Filling with 0x5A makes a record that was not cleared visible; on any failure both must
        // read as all zeros.
        std::memset(&interval, 0x5A, sizeof interval);
        IntervalAttributes attributes;
        std::memset(&attributes, 0x5A, sizeof attributes);
        EXPECT_EQ(guess(c.data_set.c_str(), &interval, &attributes, c.variable), c.status)
            << c.data_set << " " << c.variable;
        EXPECT_EQ(store.opened() - opened, c.opens ? 1 : 0) << c.data_set << " " << c.variable;
        EXPECT_EQ(store.open_count(), 0) << c.data_set << " " << c.variable;
        if (c.status == INFER_FIT) {
            EXPECT_EQ(name_of(interval), "WEEKDAY");
        } else {
            const IntervalSpec zero{};
            EXPECT_EQ(std::memcmp(&interval, &zero, sizeof zero), 0) << c.data_set << ": the result is not cleared";
        }
        ValueSpan span{1, 2};
        const IntervalSpec weekday = parsed("WEEKDAY");
        // On these weekday values, verifying against WEEKDAY answers each case with the same
        // status as the guess.
        EXPECT_EQ(verify(c.data_set.c_str(), weekday, &span, c.variable), c.status) << c.data_set << " " << c.variable;
        EXPECT_EQ(store.open_count(), 0);
    }
    // No case leaves an allocation or a host fault behind.
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

// The series cases: the data-set routine answers as the array routine does on the same
// values, result and attributes byte for byte.
TEST(IntervalOfVariable, SeriesAsTheArrayRoutine) {
    BoundHost bound;
    const double monday = 22284;  // Monday 4 January 2021
    const std::vector<double> weekdays = working_days(monday, 22309, "17");
    const auto datetimes = [](std::vector<double> days) {
        // The same time of day on every value keeps the datetime guess on the weekday path.
        for (double& d : days) d = d * 86400 + 9 * 3600;
        return days;
    };
    const struct {
        const char* what;
        std::vector<double> values;
        int status;
        const char* name;
    } cases[] = {
        {"two rows", {monday, monday + 1}, INFER_SERIES_TOO_FEW, ""},
        {"no rows", {}, INFER_SERIES_TOO_FEW, ""},
        {"Monday to Friday over four weeks", weekdays, INFER_FIT, "WEEKDAY"},
        {"without Wednesday 13 January", working_days(monday, 22309, "17", 22293), INFER_SERIES_GAPS, "WEEKDAY"},
        {"Thursday and Friday off", working_days(monday, 22309, "56"), INFER_FIT, "WEEKDAY56W"},
        {"Sundays off, a Saturday missing", working_days(monday, 22309, "1", 22289), INFER_SERIES_GAPS, "WEEKDAY1W"},
        {"weekday datetimes", datetimes(weekdays), INFER_FIT, "DTWEEKDAY"},
        {"every day but a Wednesday", {monday, monday + 1, monday + 3, monday + 4, monday + 5, monday + 6, monday + 7},
         INFER_SERIES_GAPS, "DAY"},
        {"month starts", {day(2021, 1, 1), day(2021, 2, 1), day(2021, 3, 1), day(2021, 5, 1)}, INFER_SERIES_GAPS,
         "MONTH"},
        {"quarters", {day(2021, 1, 15), day(2021, 4, 15), day(2021, 7, 15)}, INFER_FIT, "QTR"},
        {"observation numbers", {1, 2, 3, 4}, INFER_FIT, "1"},
        {"observation numbers with a gap", {1, 2, 3, 5}, INFER_SERIES_GAPS, ""},
        {"a repeat", {monday, monday, monday + 1}, INFER_SERIES_EQUAL, ""},
        {"descending", {monday + 2, monday + 1, monday}, INFER_SERIES_DESCENDING, ""},
        {"a missing value", {monday, MISSING, monday + 2}, INFER_SERIES_MISSING, ""},
        {"a pair inside one month", {day(2021, 1, 1), day(2021, 2, 1), day(2021, 3, 1), day(2021, 6, 1), day(2021, 6, 20)},
         INFER_SERIES_NONE, "MONTH"},
        {"no interval", {monday * 86400, monday * 86400 + 4 * 3600, monday * 86400 + 10 * 3600}, INFER_SERIES_NONE,
         ""},
    };
    for (const auto& c : cases) {
        // The member is rewritten for each case, so every guess reads only that case's values.
        put_values(bound, "SERIES", c.values);
        IntervalSpec interval, expected;
        IntervalAttributes attributes, expected_attributes;
        std::memset(&interval, 0x5A, sizeof interval);
        std::memset(&attributes, 0x5A, sizeof attributes);
        const int status = guess("WORK.SERIES", &interval, &attributes);
        EXPECT_EQ(status, c.status) << c.what;
        // An empty name means the name is not checked, only the byte-for-byte match with the array
        // routine.
        if (*c.name != '\0') {
            EXPECT_EQ(name_of(interval), c.name) << c.what;
        }
        const int array_status = guess_interval_of_values(c.values.data(), static_cast<int>(c.values.size()),
                                                          &expected, &expected_attributes);
        EXPECT_EQ(status, array_status) << c.what;
        EXPECT_EQ(std::memcmp(&interval, &expected, sizeof expected), 0) << c.what;
        EXPECT_EQ(std::memcmp(&attributes, &expected_attributes, sizeof attributes), 0) << c.what;
    }
    // A weekday variant's attributes are the variant's own: five seasons a week, not seven.
    put_values(bound, "SERIES", weekdays);
    IntervalSpec interval;
    IntervalAttributes attributes;
    ASSERT_EQ(guess("WORK.SERIES", &interval, &attributes), INFER_FIT);
    // The variant's cycle is WEEK, with 5 seasons for 5 working days.
    EXPECT_EQ(name_of(attributes.cycle), "WEEK");
    EXPECT_EQ(attributes.season_length, 5);
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
}

TEST(IntervalOfVariable, VerifyReportsTheSpanRead) {
    BoundHost bound;
    const double monday = 22284;
    const struct {
        const char* what;
        std::vector<double> values;
        const char* interval;
        int status;
        double first, last;
    } cases[] = {
        {"a repeat", {monday, monday, monday + 1}, "DAY", INFER_SERIES_EQUAL, monday, monday},
        {"every day", {monday, monday + 1, monday + 2}, "DAY", INFER_FIT, monday, monday + 2},
        {"a gap", {monday, monday + 1, monday + 3}, "DAY", INFER_SERIES_GAPS, monday, monday + 3},
        {"a Saturday among weekdays", {monday + 4, monday + 5, monday + 7}, "WEEKDAY", INFER_SERIES_NONE, monday + 4,
         monday + 5},
        {"two in one month", {day(2021, 1, 1), day(2021, 1, 20), day(2021, 2, 1)}, "MONTH", INFER_SERIES_NONE,
         day(2021, 1, 1), day(2021, 1, 20)},
        {"descending", {monday + 1, monday}, "DAY", INFER_SERIES_DESCENDING, monday + 1, monday},
        {"a missing value", {monday, MISSING}, "DAY", INFER_SERIES_MISSING, monday, MISSING},
        {"a count outside the calendar", {monday, 1e10}, "DAY", INFER_SERIES_MISSING, monday, 1e10},
        {"one value", {monday}, "DAY", INFER_FIT, monday, monday},
        {"no value", {}, "DAY", INFER_FIT, MISSING, MISSING},
    };
    for (const auto& c : cases) {
        put_values(bound, "SERIES", c.values);
        // Starting the span at {1, 2} shows whether either end was never written.
        ValueSpan span{1, 2};
        EXPECT_EQ(verify("WORK.SERIES", parsed(c.interval), &span), c.status) << c.what;
        EXPECT_TRUE(same_bits(span.first, c.first)) << c.what << ": first " << span.first;
        EXPECT_TRUE(same_bits(span.last, c.last)) << c.what << ": last " << span.last;
        // A null span must not change the answer.
        EXPECT_EQ(verify("WORK.SERIES", parsed(c.interval), nullptr), c.status) << c.what;
    }
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
}

// A row or a value that cannot be read answers 106 in whichever pass it happens: the scan,
// or the verification (which checks the weekday variants too), and the data set is closed.
TEST(IntervalOfVariable, AFailedReadAnswers106InEveryPass) {
    BoundHost bound;
    auto& store = bound.host.data_sets();
    const std::vector<double> values = working_days(22284, 22309, "17", 22293);  // WEEKDAY with a gap
    put_values(bound, "SERIES", values);
    const auto rows = static_cast<std::int64_t>(values.size());
    // Two passes: each reads every row's value, and each row read (with the one that finds
    // the end) can fail.
    for (const bool value_read : {true, false}) {
        // A value read fails once per row in each of the two passes. A row read also fails on the
        // extra read that finds the end, hence rows + 1 per pass.
        const std::int64_t reads = value_read ? 2 * rows : 2 * (rows + 1);
        for (std::int64_t nth = 1; nth <= reads; ++nth) {
            if (value_read) {
                // Arms the nth read, counted from now, to fail with host code -41.
                store.fail_value_read(nth, -41);
            } else {
                store.fail_read(nth, -41);
            }
            IntervalSpec interval;
            EXPECT_EQ(guess("WORK.SERIES", &interval), INFER_READ_FAILED) << (value_read ? "value " : "row ") << nth;
            EXPECT_EQ(store.open_count(), 0);
        }
        IntervalSpec interval;
        EXPECT_EQ(guess("WORK.SERIES", &interval), INFER_SERIES_GAPS);  // nothing armed is left
        EXPECT_EQ(name_of(interval), "WEEKDAY");
        // A verification reads the data only once, so half as many reads can fail.
        for (std::int64_t nth = 1; nth <= reads / 2; ++nth) {
            if (value_read) {
                store.fail_value_read(nth, -41);
            } else {
                store.fail_read(nth, -41);
            }
            ValueSpan span{};
            EXPECT_EQ(verify("WORK.SERIES", parsed("WEEKDAY"), &span), INFER_READ_FAILED) << nth;
            // When the first read fails, no value was taken and both ends stay MISSING. Otherwise
            // the span ends at the last value read before the failure. For example, with nth 3,
            // values[0] and values[1] were read, so the last is values[1].
            EXPECT_TRUE(same_bits(span.first, nth == 1 ? MISSING : values[0])) << nth;
            EXPECT_TRUE(same_bits(span.last, nth == 1 ? MISSING : values[static_cast<std::size_t>(nth - 2)])) << nth;
        }
        // An argument of 0 disarms any failure still pending before the next round.
        store.fail_value_read(0);
        store.fail_read(0);
    }
    // The host heard of each failed row read (the row access reported it), of no value read.
    EXPECT_EQ(bound.host.entries(refhost::EntryKind::Status).size(), static_cast<std::size_t>(3 * (rows + 1)));
    EXPECT_EQ(store.open_count(), 0);
}

// The routines on a data set the caller opened: they change nothing but its reading
// position, and the caller reads it from the first row again afterwards.
TEST(IntervalOfVariable, OnAnOpenDataSet) {
    BoundHost bound;
    put_values(bound, "SERIES", working_days(22284, 22309, "17"));
    ViewReader reader{};
    ASSERT_EQ(open_data_set("WORK", 4, "SERIES", 6, OPEN_FLAGS_VARIABLE_SCAN, &reader.view), 0);
    int x = 0, t = 0;
    VariableDescriptor info;
    ASSERT_EQ(find_data_set_variable(reader.view, "X", 1, &x, &info), 0);
    ASSERT_EQ(find_data_set_variable(reader.view, "T", 1, &t, &info), 0);
    // The caller binds X to `bound_x` so that its own row reads after the routines can be checked.
    ASSERT_EQ(begin_row_binding(&reader, 1), 0);
    double bound_x = 0;
    ASSERT_EQ(bind_row_variable(&reader, x, &bound_x, 8), 0);
    finish_row_binding(&reader);

    IntervalSpec interval;
    IntervalAttributes attributes;
    // Running twice shows that the first run leaves the data set ready for the second.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(guess_interval_of_open_variable(reader.view, x, &interval, &attributes), INFER_FIT);
        EXPECT_EQ(name_of(interval), "WEEKDAY");
    }
    ValueSpan span{};
    EXPECT_EQ(verify_interval_of_open_variable(reader.view, x, &interval, &span), INFER_FIT);
    EXPECT_EQ(span.first, 22284);
    EXPECT_EQ(span.last, 22309);
    EXPECT_EQ(check_variable_against_interval(reader.view, x, &interval), INFER_FIT);
    const IntervalSpec day_interval = parsed("DAY");
    // Weekends are absent, so against DAY some pairs are two or three days apart.
    EXPECT_EQ(check_variable_against_interval(reader.view, x, &day_interval), INFER_SERIES_GAPS);
    ASSERT_EQ(read_data_set_row(&reader, READ_NEXT), ROW_READ);
    // After the routines, the caller's next read starts at the first row again.
    EXPECT_EQ(bound_x, 22284);

    // A variable that is no number is never read into a number.
    EXPECT_EQ(guess_interval_of_open_variable(reader.view, t, &interval, nullptr), INFER_NOT_NUMERIC);
    // Variable 0 is below the first number, and 9 is past the two variables the member has.
    EXPECT_EQ(guess_interval_of_open_variable(reader.view, 0, &interval, nullptr), INFER_BAD_VARIABLE);
    EXPECT_EQ(verify_interval_of_open_variable(reader.view, t, &day_interval, &span), INFER_NOT_NUMERIC);
    EXPECT_EQ(verify_interval_of_open_variable(reader.view, 9, &day_interval, &span), INFER_BAD_VARIABLE);
    // check_variable_against_interval answers 106 for a text variable, not 105.
    EXPECT_EQ(check_variable_against_interval(reader.view, t, &day_interval), INFER_READ_FAILED);
    EXPECT_EQ(guess_interval_of_open_variable(nullptr, x, &interval, nullptr), INFER_DATA_SET_NOT_OPENED);
    EXPECT_EQ(verify_interval_of_open_variable(nullptr, x, &day_interval, nullptr), INFER_DATA_SET_NOT_OPENED);
    // The routines never close a data set the caller opened.
    EXPECT_EQ(bound.host.data_sets().open_count(), 1);
    close_data_set(&reader);
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

// Random series of built-in intervals, some with gaps, some of working days: the data-set
// routine answers exactly as the array routine does.
TEST(IntervalOfVariable, EqualsTheArrayRoutineOnRandomSeries) {
    BoundHost bound;
    std::mt19937_64 engine(20210104);
    const auto between = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine);
    };
    const char* const kNames[] = {"DAY",   "DAY3",     "WEEK",     "WEEK.3",   "TENDAY", "SEMIMONTH",
                                  "MONTH", "MONTH2.2", "QTR",      "SEMIYEAR", "YEAR",   "WEEKDAY",
                                  "WEEKDAY1W", "WEEKDAY56W", "DTHOUR", "DTMINUTE15", "DTDAY", "DTMONTH",
                                  "DTWEEKDAY", "HOUR3"};
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        const IntervalSpec interval = parsed(kNames[between(0, std::size(kNames) - 1)]);
        const bool datetime = interval.domain == DOMAIN_SECONDS;
        // The start is a whole day, turned into seconds for datetime intervals.
        double value = static_cast<double>(between(-100000, 30000)) * (datetime ? 86400 : 1);
        std::vector<double> values;
        const int count = static_cast<int>(between(0, 30));
        for (int k = 0; k < count; ++k) {
            // About one step in six skips two or three intervals, so some series have gaps.
            value = zintnx2(&interval, value, between(0, 5) == 0 ? between(2, 3) : 1);
            values.push_back(value);
        }
        // Roughly one series in ten gets a missing value, and one in ten has its second and third
        // values swapped, which breaks the order.
        if (count > 3 && between(0, 9) == 0) values[static_cast<std::size_t>(between(0, count - 1))] = MISSING;
        if (count > 3 && between(0, 9) == 0) std::swap(values[1], values[2]);
        put_values(bound, "SERIES", values);
        IntervalSpec from_rows, from_array;
        IntervalAttributes rows_attributes, array_attributes;
        const int status = guess("WORK.SERIES", &from_rows, &rows_attributes);
        const int expected = guess_interval_of_values(values.data(), count, &from_array, &array_attributes);
        ASSERT_EQ(status, expected) << name_of(interval) << " series " << i;
        ASSERT_EQ(std::memcmp(&from_rows, &from_array, sizeof from_array), 0) << name_of(interval) << " series " << i;
        ASSERT_EQ(std::memcmp(&rows_attributes, &array_attributes, sizeof array_attributes), 0) << i;
        // Only fits and fits with gaps have an interval to verify, and each verification must
        // answer as the array check does.
        if (status <= INFER_SERIES_GAPS) {
            ++checked;
            EXPECT_EQ(verify("WORK.SERIES", from_rows, nullptr),
                      check_values_against_interval(values.data(), count, &from_rows))
                << name_of(from_rows) << " series " << i;
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
}

// The pair test's working-day check answers as the engine's definition: the weekday
// interval holding the value starts where the value's day does.
TEST(SeriesPairTest, WorkingDaysAsTheEngineStartsThem) {
    BoundHost bound;
    std::vector<double> days;
    // Half-day steps test values in the middle of a day as well as whole days.
    for (double d = 22280; d < 22300; d += 0.5) days.push_back(d);
    for (double d : {FIRST_VALID_DAY - 1.0, FIRST_VALID_DAY + 0.0, FIRST_VALID_DAY + 1.0, LAST_VALID_DAY - 1.0,
                     LAST_VALID_DAY + 0.0, LAST_VALID_DAY + 1.0, 86399.0, 86400.0, 86401.0, -0.25, MISSING}) {
        days.push_back(d);
    }
    int checked = 0;
    // Masks 0 to 126 cover every set of weekend days except all seven.
    for (int mask = 0; mask < 127; ++mask) {
        std::string weekend;
        for (int i = 0; i < 7; ++i) {
            if (mask & (1 << i)) weekend += static_cast<char>('1' + i);
        }
        for (const char domain : {'d', 's'}) {
            const IntervalSpec interval = arith_test::weekday_spec(weekend.c_str(), 1, 0, domain);
            const IntervalSpec day_interval = arith_test::interval(KIND_DAY, 1, 0, domain);
            for (const double d : days) {
                for (const double seconds : {0.0, 3600.0, 86399.0, 0.5}) {
                    // A date gets the seconds as a fraction of a day, and a datetime gets them
                    // added to the day's seconds.
                    const double w = domain == 'd' ? (seconds == 0 ? d : d + seconds / 86400) : d * 86400 + seconds;
                    const double start = zintnx2(&interval, w, 0);
                    // The reference answer: the value's weekday interval must start where its day
                    // interval starts.
                    const bool expected = !(domain == 'd' && w > 86400) && !is_not_finite(start) &&
                                          start == zintnx2(&day_interval, w, 0);
                    ASSERT_EQ(inference::on_working_day(interval, w), expected)
                        << "weekend " << weekend << " domain " << domain << " value " << w;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 50000);
}

// Nothing is allocated, and nothing is left behind.
TEST(IntervalOfVariable, AllocatesNothing) {
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            BoundHost bound;
            put_values(bound, "SERIES", working_days(22284, 22309, "17", 22293));
            int status = 0;
            {
                // The watch covers only the guess and the verify, so the setup's allocations fall
                // outside it.
                const auto watch = attempt.watch(bound.host);
                IntervalSpec interval;
                IntervalAttributes attributes;
                status = guess("WORK.SERIES", &interval, &attributes);
                ValueSpan span;
                verify("WORK.SERIES", interval, &span);
            }
            // The expected status is gaps, since the member skips a working day. Any other status
            // is returned as the attempt's failure text.
            return status == INFER_SERIES_GAPS ? "" : "status " + std::to_string(status);
        },
        {.silent = true});
    EXPECT_TRUE(report.ok()) << report.summary();
    // The routines make no allocation at all.
    EXPECT_EQ(report.allocations, 0);
}

}  // namespace
