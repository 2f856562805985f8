/*
 * Exercises index_occupancy_map and the two spacing checks through tables of inputs with their
 * expected marks, counters and ranked candidate names. Spacing cases run under a bound host, read
 * the candidates back by name, and check that the host recorded no leaks. One test sweeps
 * allocation failures to show that the single allocation fails with -1 and frees everything. The
 * alternative check is shown rejecting a missing value and an out-of-range date before ranking,
 * accepting a datetime series, and sorting shuffled values.
 */
#include "events/statistics/time_id_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/testing/statistics_test_util.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "interval/interval_names.h"

namespace {

TEST(IndexOccupancy, Cases) {
    struct Case {
        std::vector<std::int64_t> indexes;
        std::int64_t n;
        int result;
        std::vector<int> marks;
        std::int64_t duplicates;
        std::int64_t gaps;
    };
    // Traced, {2, 3, 5, 6} over 10: indexes 0 and 1 precede the smallest (3), 4 lies inside and is
    // unmet (0), and 7 to 9 follow the largest (4), so one gap and result 1. In {5, 5, 5, 1} over
    // 6, index 5 met three times counts 2 duplicates and 2 to 4 are 3 gaps; duplicates outrank
    // gaps with -1.
    const std::vector<Case> cases = {
        {{2, 3, 5, 6}, 10, 1, {3, 3, 1, 1, 0, 1, 1, 4, 4, 4}, 0, 1},
        {{2, 3, 3, 6}, 10, -1, {3, 3, 1, 2, 0, 0, 1, 4, 4, 4}, 1, 2},
        {{0, 1, 2}, 3, 0, {1, 1, 1}, 0, 0},
        {{3}, 8, 0, {3, 3, 3, 1, 4, 4, 4, 4}, 0, 0},
        {{}, 4, 0, {3, 4, 4, 4}, 0, 0},
        {{5, 5, 5, 1}, 6, -1, {3, 1, 0, 0, 0, 2}, 2, 3},
    };
    for (const Case& c : cases) {
        // Marks start at zero as the function requires; the counters start at -1 so a counter left
        // unwritten fails the check.
        std::vector<std::uint8_t> marks(c.n, 0);
        std::int64_t duplicates = -1, gaps = -1;
        EXPECT_EQ(index_occupancy_map(c.indexes.data(), static_cast<std::int64_t>(c.indexes.size()),
                                      c.n, marks.data(), &duplicates, &gaps),
                  c.result);
        EXPECT_EQ(std::vector<int>(marks.begin(), marks.end()), c.marks);
        EXPECT_EQ(duplicates, c.duplicates);
        EXPECT_EQ(gaps, c.gaps);
    }
    // Index 1 is marked before the bad second index stops the call, both for an index below 0 and
    // for one equal to n.
    for (const std::int64_t bad : {std::int64_t{-1}, std::int64_t{4}}) {
        const std::int64_t indexes[2] = {1, bad};
        std::vector<std::uint8_t> marks(4, 0);
        EXPECT_EQ(index_occupancy_map(indexes, 2, 4, marks.data(), nullptr, nullptr), -99);
        EXPECT_EQ(marks[1], 1) << "marks written before stay";
    }
}

std::string name_of(const IntervalSpec& interval) {
    return std::string(interval.name, static_cast<std::size_t>(interval.name_length));
}

std::vector<std::string> names(const std::vector<IntervalSpec>& candidates, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(name_of(candidates[i]));
    return out;
}

// Days from a Friday (day 22645, like day 0): day + 5 is a Wednesday. (Small positive
// values would be read as observation numbers.)
constexpr double FRIDAY = 22645;

std::vector<double> days(std::vector<double> offsets) {
    for (double& d : offsets) d += FRIDAY;
    return offsets;
}

TEST(TimeIdSpacing, CandidatesRankedByMisfits) {
    refhost::BoundHost bound;
    struct Case {
        const char* what;
        std::vector<double> values;
        int allow_same;
        int max_candidates;
        std::vector<std::string> ranked;
    };
    const std::vector<Case> cases = {
        // Days 0..5, then Wednesdays 12..40. DAY misses the five weekly pairs; WEEK.4 misses
        // the four pairs inside its first week (none when a shared interval is allowed).
        {"daily then weekly", days({0, 1, 2, 3, 4, 5, 12, 19, 26, 33, 40}), 0, 2, {"WEEK.4", "DAY"}},
        {"daily then weekly, same allowed", days({0, 1, 2, 3, 4, 5, 12, 19, 26, 33, 40}), 1, 2, {"WEEK.4", "DAY"}},
        // Days 0..7, then Fridays 14 and 21: DAY misses 2 pairs, WEEK.6 misses 6.
        {"mostly daily", days({0, 1, 2, 3, 4, 5, 6, 7, 14, 21}), 0, 2, {"DAY", "WEEK.6"}},
        {"mostly daily, same allowed", days({0, 1, 2, 3, 4, 5, 6, 7, 14, 21}), 1, 2, {"WEEK.6", "DAY"}},
        // Every sample gives DAY: one candidate.
        {"daily", days({10, 11, 12, 13, 14, 15, 16, 17}), 0, 6, {"DAY"}},
        {"room for one", days({0, 1, 2, 3, 4, 5, 6, 7, 14, 21}), 0, 1, {"DAY"}},
        {"no room", days({0, 1, 2, 3}), 0, 0, {}},
        // Observation numbers: steps of 1 miss the three pairs two apart; steps of 2 miss
        // at most the two pairs that share one of their intervals.
        {"observations", {1, 2, 3, 4, 6, 8, 10}, 0, 5, {"2", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Eight entries cover the largest max_candidates in the table, so no case can write past
        // the buffer.
        std::vector<IntervalSpec> candidates(8);
        const int found = check_time_id_spacing(c.values.data(),
                                                static_cast<std::int64_t>(c.values.size()),
                                                c.allow_same, c.max_candidates, candidates.data());
        // Asserted first so that names() reads only the entries the call filled.
        ASSERT_EQ(found, static_cast<int>(c.ranked.size()));
        EXPECT_EQ(names(candidates, found), c.ranked);
    }
    // Two values are fewer than the three a sample needs, so the call answers -1.
    const double two[2] = {0, 1};
    IntervalSpec candidate{};
    EXPECT_EQ(check_time_id_spacing(two, 2, 0, 3, &candidate), -1);
    EXPECT_TRUE(bound.host.leaks().empty());
}

TEST(TimeIdSpacing, CountsFailedInTurn) {
    const std::vector<double> values = days({0, 1, 2, 3, 4, 5, 12, 19, 26, 33, 40});
    std::vector<IntervalSpec> candidates(2);
    // With failure -1, the counting run must answer a candidate count, and the run with its
    // allocation failing must answer -1 and free everything; exactly one allocation is expected.
    const refhost::SweepReport report = statistics_test::sweep(
        -1,
        [&] { return check_time_id_spacing(values.data(), 11, 0, 2, candidates.data()); },
        {.silent = true});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.allocations, 1);
}

TEST(TimeIdSpacing, AlternativeChecksTheValuesFirst) {
    refhost::BoundHost bound;
    IntervalSpec day{};
    ASSERT_EQ(parse_interval_name("DAY", 3, &day), 0);
    IntervalSpec dtday{};
    ASSERT_EQ(parse_interval_name("DTDAY", 5, &dtday), 0);

    // Every slot holds DAY so that candidates[0] is the date interval the alternative check reads.
    // The missing value gives -2 before any date check, and the last too_late value lies outside
    // the valid days, giving -3.
    std::vector<IntervalSpec> candidates(3, day);
    const std::vector<double> with_missing = {1, 2, MISSING, 4};
    EXPECT_EQ(check_time_id_spacing_alt(with_missing.data(), 4, 0, 3, candidates.data()), -2);
    const std::vector<double> too_late = {1, 2, 3, 6589336};
    EXPECT_EQ(check_time_id_spacing_alt(too_late.data(), 4, 0, 3, candidates.data()), -3);

    // Datetimes in 2021, one hour apart, under a first candidate of the datetime domain.
    std::vector<double> hours;
    for (int i = 0; i < 6; ++i) hours.push_back(1924992000.0 + 3600.0 * i);
    // A DTDAY first candidate puts the check in the datetime domain, so these large values are
    // accepted and the single candidate is HOUR.
    candidates.assign(3, dtday);
    EXPECT_EQ(check_time_id_spacing_alt(hours.data(), 6, 0, 3, candidates.data()), 1);
    EXPECT_EQ(name_of(candidates[0]), "HOUR");

    // Values out of order are checked sorted.
    const std::vector<double> shuffled = days({13, 10, 12, 11, 15, 14});
    // Sorted, the values are days 10 to 15 after FRIDAY, so DAY is the only candidate.
    candidates.assign(3, day);
    EXPECT_EQ(check_time_id_spacing_alt(shuffled.data(), 6, 0, 3, candidates.data()), 1);
    EXPECT_EQ(name_of(candidates[0]), "DAY");
    EXPECT_TRUE(bound.host.leaks().empty());
}

}  // namespace
