// The summary the task keeps with each custom-interval table: rows in order are searched by
// halves, and every operation of the period engine must answer as the walk over the rows
// does; unsorted and overlapping rows are walked. Within a task a table holds; a data set
// changed or removed between two tasks is read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "interval/custom_align.h"
#include "interval/testing/custom_fixture_tables.h"
#include "interval/custom_hooks.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_intervals.h"
#include "interval/custom_periods.h"
#include "interval/custom_table_summary.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace {

const double kMarkers[] = {missing_letter('F'), missing_letter('L'), missing_letter('M'), missing_letter('I'),
                           missing_letter('B'), MISSING};

// Everything the period engine answers for one record, in order, as raw bits.
std::vector<std::uint64_t> answers(SeasonalIntervalSpec* record, const std::vector<double>& values) {
    std::vector<std::uint64_t> out;
    const auto put = [&](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        out.push_back(bits);
    };
    for (const double x : values) {
        double index, begin, end, season;
        put(find_custom_period(record, x, &index, &begin, &end, &season));
        put(index), put(begin), put(end), put(season);
        put(classify_against_custom_periods(record, x, &index, &begin, &end));
        put(index), put(begin), put(end);
        for (const double n : {-2.0, -1.0, 0.0, 1.0, 3.0}) {
            advance_custom_bounds(record, x, n, &begin, &end, &season);
            put(begin), put(end), put(season);
        }
        put(lookup_custom_period(record, x, &begin, &end, &season));
        put(begin), put(end), put(season);
        put(count_custom_periods(record, values.front(), x));
        put(count_custom_periods(record, x, values.back()));
    }
    put(custom_season_count(record, 0));
    double first, last;
    std::int64_t first_row, last_row;
    char first_mode, last_mode;
    put(custom_period_extent(record, 0, &first, &first_row, &first_mode, &last, &last_row, &last_mode));
    put(first), put(last), put(static_cast<double>(first_row)), put(static_cast<double>(last_row));
    put(first_mode), put(last_mode);

    // The whole series aligned, period numbers, codes and summary values included.
    std::vector<double> series;
    for (const double x : values) {
        if (!is_not_finite(x)) series.push_back(x);
    }
    for (const char* align : {"B", "E", "M"}) {
        std::vector<double> aligned = series;
        CustomAlignmentRequest request{MISSING, *record, aligned.data(), static_cast<std::int64_t>(aligned.size()),
                                       nullptr};
        std::vector<std::int64_t> periods(aligned.size()), relative(aligned.size());
        std::vector<std::int32_t> codes(aligned.size());
        std::int32_t order = 0, code_flags = 0;
        std::int64_t first_gap = 0, last_gap = 0;
        double low = 0, high = 0;
        put(align_to_custom_interval(&request, align, 0, periods.data(), relative.data(), &order, &code_flags,
                                     codes.data(), &first_gap, &last_gap, &low, &high));
        for (std::size_t i = 0; i < aligned.size(); ++i) {
            put(aligned[i]), put(static_cast<double>(periods[i])), put(static_cast<double>(relative[i]));
            put(codes[i]);
        }
        put(order), put(code_flags), put(static_cast<double>(first_gap)), put(static_cast<double>(last_gap));
        put(low), put(high);
    }
    return out;
}

// Values around every row's bounds, between and beyond them, fractions, and the markers.
std::vector<double> values_around(const std::vector<double>& bounds) {
    std::vector<double> values;
    for (const double b : bounds) {
        if (is_not_finite(b)) continue;
        for (const double d : {-1.0, -0.5, 0.0, 0.5, 1.0}) values.push_back(b + d);
    }
    values.push_back(-1e6);
    values.push_back(1e7);
    std::sort(values.begin(), values.end());
    for (const double marker : kMarkers) values.push_back(marker);
    return values;
}

struct TableCase {
    std::string csv;
    bool in_order;  // whether the rows are in order, so that the search by halves serves
};

std::string csv_of(const std::vector<double>& begin, const std::vector<double>& end,
                   const std::vector<double>& season) {
    std::string csv = "BEGIN";
    if (!end.empty()) csv += ",END";
    if (!season.empty()) csv += ",SEASON";
    csv += '\n';
    const auto cell = [](double v) { return is_not_finite(v) ? std::string(".") : std::to_string(v); };
    for (std::size_t r = 0; r < begin.size(); ++r) {
        csv += cell(begin[r]);
        if (!end.empty()) csv += "," + cell(end[r]);
        if (!season.empty()) csv += "," + cell(season[r]);
        csv += '\n';
    }
    return csv;
}

// Runs every operation on the table under several multipliers and shifts, with the rows
// searched by halves and then, the order mark set aside, walked; both must agree bit for
// bit. Returns the bounds used, for the caller's checks.
void expect_search_agrees_with_walk(const std::string& csv, bool expect_in_order, const char* label) {
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("T", csv);
    bound.host.options()["INTERVALDS"] = "T=WORK.T";
    std::vector<double> bounds;
    {
        // Every number of the data set is a bound worth probing.
        std::string cell;
        for (const char c : csv) {
            if (c == ',' || c == '\n') {
                if (!cell.empty() && (std::isdigit(static_cast<unsigned char>(cell[0])) || cell[0] == '-')) {
                    bounds.push_back(std::stod(cell));
                }
                cell.clear();
            } else {
                cell += c;
            }
        }
    }
    const std::vector<double> values = values_around(bounds);
    for (const char* name : {"T", "T2", "T3", "T3.2", "T2.2"}) {
        IntervalSpec interval{};
        ASSERT_EQ(parse_interval_name(name, -1, &interval), NAME_OK) << label << " " << name;
        SeasonalIntervalSpec record = seasonal_of(interval);
        double index, begin, end, season;
        find_custom_period(&record, 0, &index, &begin, &end, &season);
        ASSERT_NE(record.custom_table, nullptr) << label;
        CustomTableSummary* summary = stored_custom_table_summary(find_custom_interval_catalog(), record.custom_table);
        ASSERT_NE(summary, nullptr) << label;
        ASSERT_EQ((summary->flags & SUMMARY_IN_ORDER) != 0, expect_in_order) << label;

        const std::vector<std::uint64_t> searched = answers(&record, values);
        const std::uint32_t flags = summary->flags;
        summary->flags &= ~SUMMARY_IN_ORDER;
        const std::vector<std::uint64_t> walked = answers(&record, values);
        summary->flags = flags;
        ASSERT_EQ(searched.size(), walked.size());
        for (std::size_t i = 0; i < searched.size(); ++i) {
            ASSERT_EQ(searched[i], walked[i]) << label << " " << name << " answer " << i;
        }
        release_seasonal_table(&record);
    }
    EXPECT_TRUE(bound.host.faults().empty()) << label;
}

TEST(CustomTableSummary, SearchAnswersAsTheWalkOverRandomTablesInOrder) {
    std::mt19937 random(2027);
    for (int t = 0; t < 24; ++t) {
        const int rows = std::uniform_int_distribution<int>(1, 60)(random);
        const bool with_end = t % 2 == 0;
        const bool with_season = t % 3 != 0;
        std::vector<double> begin, end, season;
        double at = std::uniform_int_distribution<int>(-400, 400)(random);
        for (int r = 0; r < rows; ++r) {
            begin.push_back(at);
            // Periods with gaps, touching, one day long, or ending before they begin.
            const int shape = std::uniform_int_distribution<int>(0, 3)(random);
            const double length = shape == 0 ? 0 : std::uniform_int_distribution<int>(1, 9)(random);
            const double gap = shape == 1 ? 1 : std::uniform_int_distribution<int>(1, 6)(random);
            if (with_end) end.push_back(shape == 3 ? at - 2 : at + length);
            if (with_season) season.push_back(std::uniform_int_distribution<int>(1, 5)(random));
            at += length + gap;
        }
        expect_search_agrees_with_walk(csv_of(begin, end, season), true, ("random table " + std::to_string(t)).c_str());
    }
}

TEST(CustomTableSummary, FixturesAndRowsOutOfOrderAreWalked) {
    for (const CustomFixtureTable& table : kCustomFixtureTables) {
        // OPEN3, FIVE, TENROWS, FOUR and SEASONS are in order; GAPS is in order (its ends
        // lie below the next begins); the rest have missing bounds.
        const std::string name = table.name;
        const bool in_order = name == "OPEN3" || name == "GAPS" || name == "FIVE" || name == "TENROWS" ||
                              name == "FOUR" || name == "SEASONS";
        expect_search_agrees_with_walk(table.csv, in_order, table.name);
    }
    const struct {
        const char* label;
        const char* csv;
    } kOutOfOrder[] = {
        {"unsorted", "BEGIN,SEASON\n21,3\n1,1\n11,2\n31,4\n"},
        {"unsorted with END", "BEGIN,END\n20,29\n1,9\n10,19\n"},
        {"overlapping", "BEGIN,END,SEASON\n1,15,1\n10,25,2\n20,30,3\n"},
        {"equal begins", "BEGIN\n1\n5\n5\n9\n"},
        {"end reaching the next begin", "BEGIN,END\n1,10\n10,20\n21,30\n"},
        {"missing end", "BEGIN,END\n1,5\n6,.\n11,15\n"},
    };
    for (const auto& table : kOutOfOrder) expect_search_agrees_with_walk(table.csv, false, table.label);
}

TEST(CustomTableSummary, LargestSeasonTakenOnceByTheRunningRule) {
    const struct {
        const char* csv;
        double seasons;
    } kCases[] = {
        {"BEGIN,SEASON\n1,1\n2,2\n3,3\n4,1\n5,2\n6,3\n7,4\n", 4},
        {"BEGIN,SEASON\n1,.\n2,2\n3,.\n4,5\n", 5},  // a missing first season is replaced
        {"BEGIN,SEASON\n1,3\n2,.\n3,2\n", 3},
    };
    for (const auto& c : kCases) {
        refhost::BoundHost bound;
        bound.host.data_sets().put_work_member("T", c.csv);
        bound.host.options()["INTERVALDS"] = "T=WORK.T";
        IntervalSpec interval{};
        ASSERT_EQ(parse_interval_name("T", -1, &interval), NAME_OK);
        SeasonalIntervalSpec record = seasonal_of(interval);
        EXPECT_EQ(custom_season_count(&record, 0), c.seasons) << c.csv;
        release_seasonal_table(&record);
    }
}

// Within a task the table holds, its format included, though the data set changes; the
// next task reads the data set again, and finds it gone once it is removed.
TEST(CustomTableSummary, ATableHoldsForItsTaskAndIsReadAgainInTheNext) {
    refhost::BoundHost bound;
    bound.host.options()["INTERVALDS"] = "T=WORK.T";
    bound.host.data_sets().put_work_member("T", "BEGIN:DATE9.\n100\n200\n300\n");
    // The period holding x, and the format of the interval's values.
    const auto period_of = [](double x) {
        IntervalSpec interval{};
        if (parse_interval_name("T", -1, &interval) != NAME_OK) return MISSING;
        SeasonalIntervalSpec record = seasonal_of(interval);
        double index = MISSING, begin, end, season;
        find_custom_period(&record, x, &index, &begin, &end, &season);
        release_seasonal_table(&record);
        return index;
    };
    const auto format = [] {
        IntervalSpec interval{};
        if (parse_interval_name("T", -1, &interval) != NAME_OK) return std::string("no parse");
        char name[32];
        std::int16_t length = 0, width = 0, second = 0;
        default_interval_format(&interval, name, &length, &width, &second);
        return std::string(name, static_cast<std::size_t>(length)) + std::to_string(width);
    };
    EXPECT_EQ(period_of(250), 2);
    EXPECT_EQ(format(), "DATE9");
    bound.host.data_sets().put_work_member("T", "BEGIN\n1000000\n2000000\n3000000\n");
    EXPECT_EQ(period_of(250), 2);
    EXPECT_EQ(format(), "DATE9");
    EXPECT_EQ(bound.host.custom_intervals().tables_loaded, 1);

    bound.host.run_teardown();
    EXPECT_EQ(period_of(250), 0);  // before the data now
    EXPECT_EQ(period_of(2500000), 2);
    EXPECT_EQ(format(), "DATETIME16");
    EXPECT_EQ(bound.host.custom_intervals().tables_loaded, 2);
    bound.host.data_sets().remove_work_member("T");
    EXPECT_EQ(period_of(2500000), 2);

    bound.host.run_teardown();
    IntervalSpec interval{};
    EXPECT_EQ(parse_interval_name("T", -1, &interval), NAME_CUSTOM_LOAD_FAILED);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
