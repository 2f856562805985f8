/*
 * Tests the custom-period engine against small tables named through the INTERVALDS option: the
 * period holding a value, a period's bounds, counts, classification, advancing, the season count
 * and the display format. Most cases run in both the table form and the data-set form and must get
 * the same answers. Fixtures registers the tables and checks at the end of its scope that nothing
 * is left held, open or faulted. Custom builds the seasonal record from a name, multiplier and
 * shift. find_in and lookup_in make one call and gather its status and four outputs; matches
 * compares them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "interval/testing/custom_fixture_tables.h"
#include "interval/custom_hooks.h"
#include "interval/custom_periods.h"

namespace {

using refhost::BoundHost;

// Markers built by missing_letter. In the cases below an input of F_ finds period 1 and L_ the
// last period, while M_ is the begin of period 0 and I_ the end of an open last period.
const double M_ = missing_letter('M');
const double I_ = missing_letter('I');
const double F_ = missing_letter('F');
const double L_ = missing_letter('L');

// A host whose INTERVALDS names each fixture as its own interval.
struct Fixtures {
    // Each test owns its host, so options and work members set here do not reach other tests.
    BoundHost bound;
    Fixtures() {
        auto& store = bound.host.data_sets();
        // The returned text holds the fixture tables' own name=member entries; the four members
        // below are appended to it, so INTERVALDS names them all at once.
        std::string entries = put_custom_fixture_tables(store);
        store.put_work_member("DAYS", "BEGIN\n20000\n20010\n");
        store.put_work_member("SECONDS", "BEGIN\n86400\n90000\n");
        // The ":DATE9." after BEGIN gives the interval a display format of its own.
        // SeasonCountAndDisplayFormat expects DATE with widths 9 and 9 here, but DATE with 9 and 7
        // for the plain DAYS member.
        store.put_work_member("FORMATTED", "BEGIN:DATE9.\n20000\n");
        store.put_work_member("PLAINFMT", "BEGIN:WEEKDATX\n20000\n");
        entries.append(" DAYS=DAYS SECONDS=SECONDS FORMATTED=FORMATTED PLAINFMT=PLAINFMT");
        bound.host.options()["INTERVALDS"] = entries;
    }
    // Runs at the end of every test that makes a Fixtures, so each of those tests also checks that
    // no hold, open data set or fault is left behind.
    ~Fixtures() {
        EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
        EXPECT_EQ(bound.host.data_sets().open_count(), 0);
        EXPECT_TRUE(bound.host.faults().empty());
    }
};

// A seasonal record of a custom interval named "<name><m>.<s+1>" (or just the name).
struct Custom {
    SeasonalIntervalSpec record{};
    // The name gets the multiplier and the 1-based shift only when either differs from the
    // default. ("FIVE", 2, 1) becomes "FIVE2.2", while ("OPEN3") stays "OPEN3".
    Custom(const std::string& name, int multiplier = 1, int shift_index = 0) {
        std::string text = name;
        if (multiplier > 1 || shift_index > 0) {
            text += std::to_string(multiplier) + "." + std::to_string(shift_index + 1);
        }
        record.interval_record.kind = KIND_CUSTOM;
        record.interval_record.multiplier = multiplier;
        record.interval_record.shift_index = shift_index;
        // The name is copied without a terminator, so name_length alone tells its end.
        record.interval_record.name_length = static_cast<std::int16_t>(text.size());
        std::memcpy(record.interval_record.name, text.data(), text.size());
    }
    // The lookups can attach a loaded table to the record, as the custom_table checks below show;
    // it is released when the Custom leaves scope.
    ~Custom() { release_seasonal_table(&record); }
    // Overloading & lets the tests write &interval_record and pass the SeasonalIntervalSpec, not
    // the Custom object.
    SeasonalIntervalSpec* operator&() { return &record; }
};

// Markers are matched by their bits; other values match when they compare equal as numbers.
bool same(double a, double b) { return same_bits(a, b) || a == b; }

struct Bounds {
    // The call's return value; 0 on success and -1 when the value or period is not found, in the
    // cases below.
    int status;
    double index, begin, end, season;
};

::testing::AssertionResult matches(const Bounds& got, const Bounds& want) {
    if (got.status == want.status && same(got.index, want.index) && same(got.begin, want.begin) &&
        same(got.end, want.end) && same(got.season, want.season)) {
        return ::testing::AssertionSuccess();
    }
    // The message shows only the values received; the caller's stream adds the case that produced
    // them.
    return ::testing::AssertionFailure() << "got " << got.status << " " << got.index << " " << got.begin << " "
                                         << got.end << " " << got.season;
}

Bounds find_in(SeasonalIntervalSpec* interval_record, CustomPeriodForm form, double x) {
    // The fields start at zero, and the call writes them through the pointers.
    Bounds b{};
    b.status = find_custom_period_in_form(interval_record, form, x, &b.index, &b.begin, &b.end, &b.season);
    return b;
}

Bounds lookup_in(SeasonalIntervalSpec* interval_record, CustomPeriodForm form, double k) {
    Bounds b{};
    // A lookup takes the period number as input and returns no index, so k is echoed here. Even a
    // failed lookup then expects k in index, as in {-1, 4, X, X, X}.
    b.index = k;
    b.status = lookup_custom_period_in_form(interval_record, form, k, &b.begin, &b.end, &b.season);
    return b;
}

constexpr double X = MISSING;

// Worked example: FIVE's rows are ten wide (FIVE1.1 finds 35 in period 4, 31 to 40). FIVE2.2 pairs
// them with a shift of one row, so period 0 ends at 10, period 1 runs 11 to 30, and period 3 is
// open from 51. Period 4 does not exist.
TEST(CustomPeriods, FindAndLookupInBothForms) {
    Fixtures fixtures;
    const struct {
        const char* name;
        int m, s;
        // Chooses between find_custom_period_in_form on a value and lookup_custom_period_in_form
        // on a period number.
        bool find;  // find x, else look up period x
        double x;
        Bounds want;
    } cases[] = {
        {"OPEN3", 1, 0, true, 15, {0, 2, 11, 20, 2}},
        {"OPEN3", 1, 0, true, 25, {0, 3, 21, I_, 3}},
        {"OPEN3", 1, 0, true, 0, {0, 0, M_, 0, X}},
        {"OPEN3", 1, 0, true, F_, {0, 1, 1, 10, 1}},
        {"OPEN3", 1, 0, true, L_, {0, 3, 21, I_, 3}},
        {"OPEN3", 1, 0, true, missing_letter('Q'), {-1, X, X, X, X}},
        {"GAPS", 1, 0, true, 8, {-1, X, X, X, X}},
        {"GAPS", 1, 0, true, 30, {0, 4, 26, I_, X}},
        {"GAPS", 1, 0, true, 12, {0, 2, 11, 15, X}},
        {"FIVE", 2, 1, false, 0, {0, 0, M_, 10, X}},
        {"FIVE", 2, 1, false, 1, {0, 1, 11, 30, X}},
        {"FIVE", 2, 1, false, 2, {0, 2, 31, 50, X}},
        {"FIVE", 2, 1, false, 3, {0, 3, 51, I_, X}},
        {"FIVE", 2, 1, false, 4, {-1, 4, X, X, X}},
        {"FIVE", 2, 1, true, 35, {0, 2, 31, 50, X}},  // a combined period has no season
        {"FIVE", 1, 0, true, 35, {0, 4, 31, 40, 4}},
        {"TENROWS", 3, 0, false, 3, {0, 3, 61, 90, X}},
        {"TENROWS", 3, 0, false, 4, {0, 4, 91, I_, X}},
        {"TENROWS", 3, 0, false, 5, {-1, 5, X, X, X}},
        {"TENROWS", 3, 0, true, 95, {0, 4, 91, I_, X}},
        {"TENROWS", 3, 0, true, 50, {0, 2, 31, 60, X}},
        {"NOBEGIN", 1, 0, true, 3, {-1, X, X, X, X}},
        {"NOBEGIN", 1, 0, true, 30, {0, 3, 16, I_, X}},  // after the known ends
        {"BLANK", 1, 0, true, 1, {-1, X, X, X, X}},
    };
    for (const auto& c : cases) {
        for (CustomPeriodForm form : {CustomPeriodForm::Table, CustomPeriodForm::DataSet}) {
            // A fresh record for each form, so a table loaded by one form is released before the
            // other form runs.
            Custom interval_record(c.name, c.m, c.s);
            const Bounds got = c.find ? find_in(&interval_record, form, c.x) : lookup_in(&interval_record, form, c.x);
            EXPECT_TRUE(matches(got, c.want))
                << c.name << c.m << "." << c.s + 1 << (c.find ? " find " : " lookup ") << c.x
                << (form == CustomPeriodForm::Table ? " table" : " data set");
        }
    }
}

// A table of one row without END holds every value from its BEGIN on, as the last row of a
// longer table does; with END it holds its own period only.
TEST(CustomPeriods, ASingleRowWithoutEndHoldsEveryLaterValue) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("SINGLE", "BEGIN,SEASON\n21,3\n");
    bound.host.data_sets().put_work_member("SINGLEEND", "BEGIN,END,SEASON\n21,30,3\n");
    bound.host.options()["INTERVALDS"] = "SINGLE=SINGLE SINGLEEND=SINGLEEND";
    const struct {
        const char* name;
        double x;
        Bounds want;
    } cases[] = {
        {"SINGLE", 21, {0, 1, 21, I_, 3}},     {"SINGLE", 1e6, {0, 1, 21, I_, 3}},
        {"SINGLE", 20, {0, 0, M_, 20, X}},     {"SINGLE", L_, {0, 1, 21, I_, 3}},
        {"SINGLEEND", 25, {0, 1, 21, 30, 3}},  {"SINGLEEND", 31, {0, 2, 31, I_, X}},
        {"SINGLEEND", 20, {0, 0, M_, 20, X}},
    };
    for (const auto& c : cases) {
        for (CustomPeriodForm form : {CustomPeriodForm::Table, CustomPeriodForm::DataSet}) {
            Custom interval_record(c.name);
            EXPECT_TRUE(matches(find_in(&interval_record, form, c.x), c.want))
                << c.name << " " << c.x << (form == CustomPeriodForm::Table ? " table" : " data set");
        }
    }
    Custom single("SINGLE");
    // F_ and 1e6 both fall in the single open period 1, so no period boundary lies between them.
    EXPECT_EQ(count_custom_periods(&single, F_, 1e6), 0);
    // Advancing by 0 keeps 1e6 in its own period, whose begin is 21.
    EXPECT_EQ(advance_custom_begin(&single, 1e6, 0), 21);
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// Compares the forms on every whole value from -3 to 105, under every multiplier 1 to 3 and every
// shift below it. Separate records keep each form's state apart.
TEST(CustomPeriods, FormsAgreeOnEveryValueOfAFixture) {
    Fixtures fixtures;
    for (const char* name : {"OPEN3", "GAPS", "FIVE", "TENROWS"}) {
        for (int m = 1; m <= 3; ++m) {
            for (int s = 0; s < m; ++s) {
                Custom table(name, m, s), data_set(name, m, s);
                for (double x = -3; x <= 105; x += 1) {
                    EXPECT_TRUE(matches(find_in(&table, CustomPeriodForm::Table, x),
                                        find_in(&data_set, CustomPeriodForm::DataSet, x)))
                        << name << " m " << m << " s " << s << " x " << x;
                }
                // Period numbers below 0, past the last period, and L_, as well as the valid ones.
                for (double k : {-1.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 11.0, L_}) {
                    EXPECT_TRUE(matches(lookup_in(&table, CustomPeriodForm::Table, k),
                                        lookup_in(&data_set, CustomPeriodForm::DataSet, k)))
                        << name << " m " << m << " s " << s << " k " << k;
                }
            }
        }
    }
}

// When the catalogue cannot load a table, the operations read the data set themselves and
// give the table's answers: the period of a value, the bounds of a period and the values
// of a row; each call closes what it opened, and the failed load is reported.
enum class Operation { Find, Lookup, Row };

// Making the catalogue's load fail forces each operation to read the data set itself.
TEST(CustomPeriods, WithoutATableTheDataSetAnswers) {
    using enum Operation;
    Fixtures fixtures;
    refhost::Host& host = fixtures.bound.host;
    host.fail_service("hxecintc.load_table");
    const struct {
        const char* name;
        int m, s;
        Operation operation;
        double x;
        Bounds want;
    } cases[] = {
        {"OPEN3", 1, 0, Find, 15, {0, 2, 11, 20, 2}},
        {"OPEN3", 1, 0, Find, 25, {0, 3, 21, I_, 3}},
        {"GAPS", 1, 0, Find, 8, {-1, X, X, X, X}},
        {"FIVE", 2, 1, Find, 35, {0, 2, 31, 50, X}},
        {"FIVE", 2, 1, Lookup, 0, {0, 0, M_, 10, X}},
        {"FIVE", 2, 1, Lookup, 3, {0, 3, 51, I_, X}},
        {"FIVE", 2, 1, Lookup, 4, {-1, 4, X, X, X}},
        {"TENROWS", 3, 0, Lookup, L_, {0, L_, 91, I_, X}},
        // Rows as they are, whatever the multiplier: BEGIN, END (or the next BEGIN less 1,
        // .I for the last row without END) and SEASON.
        {"OPEN3", 1, 0, Row, 2, {0, 2, 11, 20, 2}},
        {"OPEN3", 1, 0, Row, L_, {0, L_, 21, I_, 3}},
        {"FIVE", 2, 1, Row, 5, {0, 5, 41, 50, 5}},
        {"HOLES", 1, 0, Row, 1, {0, 1, X, 5, 1}},
        {"GAPS", 1, 0, Row, 3, {0, 3, 21, 25, X}},
        {"GAPS", 1, 0, Row, 0, {-1, 0, X, X, X}},
        {"GAPS", 1, 0, Row, 4, {-1, 4, X, X, X}},
        {"GAPS", 1, 0, Row, M_, {-1, M_, X, X, X}},
    };
    for (const auto& c : cases) {
        Custom interval_record(c.name, c.m, c.s);
        // The count before the call, so the check below sees this case's own open.
        const std::int64_t opened = host.data_sets().opened();
        // Cleared so that any Status entry checked below comes from this case's call.
        host.journal().clear();
        Bounds got{};
        // Lookup and Row take the period or row number and write no index, so it is echoed from
        // the input.
        got.index = c.x;
        switch (c.operation) {
        case Find:
            got.status = find_custom_period(&interval_record, c.x, &got.index, &got.begin, &got.end, &got.season);
            break;
        case Lookup:
            got.status = lookup_custom_period_in_data_set(&interval_record, c.x, &got.begin, &got.end, &got.season);
            break;
        case Row:
            got.status = find_custom_period_in_view(&interval_record, c.x, &got.begin, &got.end, &got.season);
            break;
        }
        EXPECT_TRUE(matches(got, c.want)) << c.name << c.m << "." << c.s + 1 << " operation " << static_cast<int>(c.operation)
                                          << " at " << c.x;
        // The failed load leaves no table attached to the record.
        EXPECT_EQ(interval_record.record.custom_table, nullptr) << c.name;
        // The data set was read, and closed again.
        EXPECT_GT(host.data_sets().opened(), opened) << c.name;
        EXPECT_EQ(host.data_sets().open_count(), 0) << c.name;
        if (c.operation == Find) {
            // find_custom_period asked the catalogue first; its failure is reported.
            EXPECT_FALSE(host.entries(refhost::EntryKind::Status).empty()) << c.name;
        }
    }
    // Restores the load before the fixtures' destructor runs its checks at the end of the test.
    host.clear_service_failures();
}

// The number of seasons is the largest SEASON, whether the catalogue holds the table or
// cannot load it and the data set is read row by row: a missing SEASON before the first
// known one is passed over, seasons that never occur or repeat do not count; without
// SEASON there is no count. A SEASON that no 32-bit integer holds counts as missing.
TEST(CustomPeriods, SeasonCountWithAndWithoutATable) {
    Fixtures fixtures;
    refhost::Host& host = fixtures.bound.host;
    // LATE: the leading missing SEASON is passed over and the largest is 3. SPARSE: seasons 2, 5,
    // 2 count 5, though 1, 3 and 4 never occur.
    host.data_sets().put_work_member("LATE", "BEGIN,SEASON\n1,.\n11,2\n21,.\n31,3\n");
    host.data_sets().put_work_member("SPARSE", "BEGIN,SEASON\n1,2\n11,5\n21,2\n");
    // HUGE: 1e19, -1e300 and 2147483648 are each beyond a 32-bit integer, so they count as
    // missing, and the largest usable value is 3.
    host.data_sets().put_work_member("HUGE", "BEGIN,SEASON\n1,1e19\n11,2\n21,-1e300\n31,3\n41,2147483648\n");
    // Appends to the fixtures' entries, so the tables from Fixtures stay named.
    host.options()["INTERVALDS"] += " LATE=LATE SPARSE=SPARSE HUGE=HUGE";
    const struct {
        const char* name;
        double seasons;
    } cases[] = {
        {"SEASONS", 4}, {"FIVE", 5}, {"HOLES", 4}, {"OPEN3", 3}, {"LATE", 3}, {"SPARSE", 5}, {"HUGE", 3},
        {"FOUR", MISSING},
    };
    // Without a table first: a table once loaded stays with the task's catalogue.
    host.fail_service("hxecintc.load_table");
    // Each record reads the data set itself, so each case opens it again and records a Status
    // entry for the failed load.
    for (const auto& c : cases) {
        Custom interval_record(c.name);
        const std::int64_t opened = host.data_sets().opened();
        host.journal().clear();
        EXPECT_TRUE(same(custom_season_count(&interval_record, 0), c.seasons)) << c.name << " without a table";
        EXPECT_EQ(interval_record.record.custom_table, nullptr) << c.name;
        EXPECT_GT(host.data_sets().opened(), opened) << c.name;
        EXPECT_EQ(host.data_sets().open_count(), 0) << c.name;
        EXPECT_FALSE(host.entries(refhost::EntryKind::Status).empty()) << c.name;
    }
    host.clear_service_failures();
    // Second pass with the load working: the count comes from the loaded table, which stays
    // attached to the record.
    for (const auto& c : cases) {
        Custom interval_record(c.name);
        EXPECT_TRUE(same(custom_season_count(&interval_record, 0), c.seasons)) << c.name << " with the table";
        EXPECT_NE(interval_record.record.custom_table, nullptr) << c.name;
    }
}

// Where rows lack BEGIN or END, the data-set form numbers the stretch before the first
// known BEGIN period 0 without a season; after the data both forms agree here.
TEST(CustomPeriods, BeforeAMissingFirstBeginTheDataSetFormAnswersPeriodZero) {
    Fixtures fixtures;
    Custom interval_record("HOLES");
    // Row 1 has no BEGIN: before the first known begin (row 2) the table answers row 1 with
    // its season, the data set period 0 without one.
    EXPECT_TRUE(matches(find_in(&interval_record, CustomPeriodForm::Table, 3), {0, 1, M_, 10, 1}));
    // The data-set form gives the stretch before row 2's begin as period 0 with no season, while
    // the table form answers row 1.
    EXPECT_TRUE(matches(find_in(&interval_record, CustomPeriodForm::DataSet, 3), {0, 0, M_, 10, X}));
    EXPECT_TRUE(matches(find_in(&interval_record, CustomPeriodForm::Table, 40), {0, 5, 36, I_, X}));
    EXPECT_TRUE(matches(find_in(&interval_record, CustomPeriodForm::DataSet, 40), {0, 5, 36, I_, X}));
    EXPECT_TRUE(matches(find_in(&interval_record, CustomPeriodForm::Table, 22), {0, 3, 21, 25, 3}));
}

TEST(CustomPeriods, CountsExtentsAndClassification) {
    Fixtures fixtures;
    Custom open3("OPEN3"), gaps("GAPS");
    // 5 lies in period 1 and 25 in period 3, so the count is 2. From F_ (period 1) to 15 (period
    // 2) it is 1.
    EXPECT_EQ(count_custom_periods(&open3, 5, 25), 2);
    EXPECT_EQ(count_custom_periods(&open3, F_, 15), 1);
    // 8 lies in no period of GAPS, so there is no count.
    EXPECT_TRUE(same_bits(count_custom_periods(&gaps, 8, 25), MISSING));

    double first = 0, last = 0;
    std::int64_t first_row = 0, last_row = 0;
    char first_mode = 0, last_mode = 0;
    ASSERT_EQ(custom_period_extent(&open3, 0, &first, &first_row, &first_mode, &last, &last_row, &last_mode), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(first_mode, 'B');
    // last_row 3 is OPEN3's third row, and its begin is what is reported.
    EXPECT_EQ(last, 21);  // without END the last row's end is open
    EXPECT_EQ(last_mode, 'B');
    EXPECT_EQ(last_row, 3);

    double index = 0, begin = 0, end = 0;
    // 8 lies in no period. The call returns a missing code with letter 'H' and fills index 1 with
    // the bounds 6 to 10 around the value.
    EXPECT_EQ(missing_code_letter(classify_against_custom_periods(&gaps, 8, &index, &begin, &end)), 'H');
    EXPECT_EQ(index, 1);
    EXPECT_EQ(begin, 6);
    EXPECT_EQ(end, 10);
    // 0 is before GAPS's periods and gets the code with letter 'B'. 26 gets letter 'A' with begin
    // 26.
    EXPECT_EQ(missing_code_letter(classify_against_custom_periods(&gaps, 0, &index, &begin, &end)), 'B');
    EXPECT_EQ(missing_code_letter(classify_against_custom_periods(&gaps, 26, &index, &begin, &end)), 'A');
    EXPECT_EQ(begin, 26);
    // A value inside a period returns its number, here 2, and null output pointers are accepted.
    EXPECT_EQ(classify_against_custom_periods(&gaps, 14, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(classify_against_custom_periods(&open3, 21, &index, &begin, &end), 3);
    EXPECT_TRUE(same_bits(end, I_));
}

// FOUR's periods, as these cases show: 1 to 10, 11 to 20, 21 to 30, and an open period from 31.
TEST(CustomAdvance, PeriodsCountFromTheValuesPeriod) {
    Fixtures fixtures;
    Custom four("FOUR");
    const struct {
        double a, n, begin, end;
    } cases[] = {
        {15, 1, 21, 30}, {15, 0, 11, 20}, {15, -1, 1, 10}, {15, 5, X, X}, {15, X, 11, 20},
        {F_, 0, 1, 10},  {M_, 1, 1, 10},  {M_, 0, M_, 0},  {I_, 0, 31, I_}, {I_, 1, X, X},
        {I_, -1, 21, 30}, {L_, 0, 31, I_}, {L_, -2, 11, 20}, {F_, X, X, X}, {missing_letter('Z'), 0, X, X},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(advance_custom_begin(&four, c.a, c.n), c.begin)) << c.a << " " << c.n;
        EXPECT_TRUE(same(advance_custom_end(&four, c.a, c.n), c.end)) << c.a << " " << c.n;
    }
    Custom open3("OPEN3");
    // 5 is in OPEN3's period 1; two periods on is period 3, whose season is 3.
    EXPECT_EQ(advance_custom_season(&open3, 5, 2), 3);
    // Through a bare interval record, as the engine's advance reaches them.
    EXPECT_EQ(advance_custom_begin(&four.record.interval_record, 15, 1), 21);
    // 1 in period 1 to 35 in period 4 is 3 periods.
    EXPECT_EQ(count_custom_periods(&four.record.interval_record, 1, 35), 3);
}

TEST(CustomAdvance, SeasonCountAndDisplayFormat) {
    Fixtures fixtures;
    Custom seasons("SEASONS"), paired("SEASONS", 2, 0), four("FOUR");
    EXPECT_EQ(custom_season_count(&seasons, 0), 4);
    // Paired rows give combined periods, which have no season, so there is no count. FOUR has no
    // SEASON column.
    EXPECT_TRUE(same_bits(custom_season_count(&paired, 0), MISSING));
    EXPECT_TRUE(same_bits(custom_season_count(&four, 0), MISSING));

    const struct {
        const char* name;
        const char* format;
        int width, second_width;
    } cases[] = {
        {"DAYS", "DATE", 9, 7},
        {"SECONDS", "DATETIME", 16, 16},
        {"FORMATTED", "DATE", 9, 9},
        {"PLAINFMT", "WEEKDATX", 17, 15},  // the host's widths of the format
    };
    // Each case checks the format name and its two widths for the interval's values.
    for (const auto& c : cases) {
        Custom interval_record(c.name);
        char name[32];
        std::int16_t length = -1, width = -1, second = -1;
        ASSERT_EQ(custom_interval_format(&interval_record, name, &length, &width, &second), 0) << c.name;
        EXPECT_EQ(std::string(name, length), c.format);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(second, c.second_width) << c.name;
    }
    Custom unknown("NOPE");
    char name[32];
    std::int16_t length = -1, width = -1, second = -1;
    // An interval name not listed in INTERVALDS gives -1 and a zero length.
    EXPECT_EQ(custom_interval_format(&unknown, name, &length, &width, &second), -1);
    EXPECT_EQ(length, 0);
}

}  // namespace
