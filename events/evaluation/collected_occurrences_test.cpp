// Collecting occurrences source by source: sources taken in and merged at once keep what
// merging them one at a time keeps, in every order and shape, up to and past the cap.
#include "events/evaluation/collected_occurrences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "events/testing/evaluation_testing.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::EntryKind;

struct Source {
    std::vector<double> dates;
    std::vector<std::int32_t> kinds;
};

// What a collection held when it ended, and what it reported.
struct Outcome {
    std::vector<std::uint64_t> date_bits;
    std::vector<std::int32_t> kinds;
    std::int32_t status = 0;
    std::size_t sources_taken = 0;  // up to the one that failed
    std::vector<std::pair<EntryKind, std::int64_t>> journal;

    bool operator==(const Outcome&) const = default;
};

std::uint64_t bits_of_date(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The sources appended in turn, thinned by the periods of `axis`, as collect_in_chain
// appends them (stopping at a failure) and then finishes: by append, or with `in_turn` by
// append_in_turn, which merges them one at a time.
Outcome collect(refhost::BoundHost& bound, const std::vector<Source>& sources, const char* axis, std::int64_t cap,
                bool in_turn) {
    const EvaluationRange range = evaluation_testing::axis_of(axis, 0, 1);
    const AxisPeriods periods(&range, true);
    MemoryPool* pool = create_event_pool();
    double* dates = nullptr;
    std::int32_t* kinds = nullptr;
    std::int64_t count = 0;
    Collected out{pool, &dates, &kinds, &count, &periods};
    out.cap = cap;
    const std::size_t journal_before = bound.host.journal().size();
    Outcome outcome;
    for (const Source& source : sources) {
        const Occurrences from{source.dates.data(), source.kinds.data(),
                               static_cast<std::int64_t>(source.dates.size())};
        outcome.status = in_turn ? append_in_turn(out, from) : append(out, from);
        if (outcome.status != 0) break;
        ++outcome.sources_taken;
    }
    outcome.status = finish_collecting(out, outcome.status);
    for (std::int64_t i = 0; i < count; ++i) {
        outcome.date_bits.push_back(bits_of_date(dates[i]));
        outcome.kinds.push_back(kinds[i]);
    }
    const auto& journal = bound.host.journal();
    for (std::size_t i = journal_before; i < journal.size(); ++i)
        outcome.journal.emplace_back(journal[i].kind, journal[i].number);
    host_pool_destroy(pool);
    return outcome;
}

// The shape of a trial's sources.
struct Shape {
    double base_day;  // the first day their occurrences are drawn from
    bool untimed;     // with observation numbers and missing dates among them
    bool disordered;  // with some sources whose occurrences are out of time order
    bool ascending;   // in time order of their first occurrences, but for a few
};

// The time an occurrence is ordered by; an untimed one sorts last.
double sort_time(double value, std::int32_t kind) {
    const double t = kind == TIMING_DATETIME ? value : kind == TIMING_OBS ? MISSING : value * 86400;
    return std::isnan(t) ? HUGE_VAL : t;
}

// Random sources of the shape: dates, datetimes (whole seconds, halves, and a hair below an
// hour's end) and maybe occurrences without a time, drawn from few days so that ties and
// shared periods are common.
std::vector<Source> random_sources(std::mt19937_64& random, const Shape& shape, std::size_t sources) {
    auto below = [&](std::int64_t n) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n)); };
    const std::int64_t span = std::vector<std::int64_t>{1, 4, 30, 400, 4000}[static_cast<std::size_t>(below(5))];
    auto occurrence = [&](Source& s) {
        const double day = shape.base_day + static_cast<double>(below(span));
        const std::int64_t pick = below(shape.untimed ? 20 : 18);
        if (pick < 6) {
            s.dates.push_back(day);
            s.kinds.push_back(pick == 0 ? 0 : TIMING_DATE);
            return;
        }
        if (pick >= 18) {
            s.dates.push_back(pick == 18 ? static_cast<double>(1 + below(50)) : MISSING);
            s.kinds.push_back(pick == 18 ? TIMING_OBS : TIMING_DATE);
            return;
        }
        // Near 1960 the hours are drawn from the two either side of its start, where a time
        // a hair below an hour's end is rounded into the next hour.
        const double hour = shape.base_day == 0 ? 3600 * static_cast<double>(below(5) - 2)
                                                : day * 86400 + 3600 * static_cast<double>(below(24));
        double t = hour;
        switch (pick % 4) {
        case 0: t = day * 86400 + static_cast<double>(below(86400)); break;
        case 1: t = hour + 0.5; break;
        case 2: t = std::nextafter(hour, -HUGE_VAL); break;
        default: break;
        }
        s.dates.push_back(t);
        s.kinds.push_back(TIMING_DATETIME);
    };
    std::vector<Source> out(sources);
    for (Source& s : out) {
        const std::int64_t length = below(10) < 6 ? 1 : below(10) == 0 ? 20 + below(40) : below(8);
        for (std::int64_t i = 0; i < length; ++i) occurrence(s);
        if (shape.disordered && below(8) == 0) continue;
        std::vector<std::pair<double, std::int32_t>> sorted;
        for (std::size_t i = 0; i < s.dates.size(); ++i) sorted.emplace_back(s.dates[i], s.kinds[i]);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return sort_time(a.first, a.second) < sort_time(b.first, b.second);
        });
        for (std::size_t i = 0; i < sorted.size(); ++i) std::tie(s.dates[i], s.kinds[i]) = sorted[i];
    }
    if (shape.ascending) {
        auto first_time = [](const Source& s) { return s.dates.empty() ? 0 : sort_time(s.dates[0], s.kinds[0]); };
        std::stable_sort(out.begin(), out.end(),
                         [&](const Source& a, const Source& b) { return first_time(a) < first_time(b); });
        for (int swaps = 0; swaps < 3 && out.size() > 1; ++swaps)
            std::swap(out[static_cast<std::size_t>(below(static_cast<std::int64_t>(out.size())))], out.back());
    }
    return out;
}

// Over random sources on axes of days, weeks, months, hours, minutes and seconds, near
// 2021, the start of 1960 (where a time a hair below an hour's end counts in the next
// hour) and both edges of the calendar (where a period ends beyond it), with and without
// occurrences that have no time, in and out of time order, of 2 to 700 sources (past the
// count at which those taken in are merged before the end), and with caps that some
// collections pass: the list kept, the status, the source the collection stopped at and
// what was reported are those of merging one source at a time.
TEST(CollectedOccurrences, TakingSourcesInKeepsWhatMergingInTurnKeeps) {
    refhost::BoundHost bound;
    const char* const axes[] = {"DAY", "WEEK", "MONTH", "QTR", "WEEKDAY", "DAY3", "HOUR", "MINUTE", "SECOND",
                                "DTDAY", "DTMONTH", "HOUR4.2"};
    const double bases[] = {22340, 0, -138061, -138063, 6589335 - 400, 6589335 - 3};
    std::mt19937_64 random(4502);
    int compared = 0, past_cap = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const char* axis = axes[random() % std::size(axes)];
        const double base = bases[random() % std::size(bases)];
        const Shape shape{base, random() % 3 == 0, random() % 2 == 0, random() % 4 == 0};
        const std::size_t sizes[] = {2 + random() % 12, 30 + random() % 60, 300 + random() % 400};
        const std::size_t sources = sizes[random() % (trial % 3 == 0 ? 3 : 2)];
        const std::int64_t cap =
            random() % 2 == 0 ? DATES_CAPACITY_LIMIT : static_cast<std::int64_t>(1 + random() % 120);
        const std::vector<Source> drawn = random_sources(random, shape, sources);
        const Outcome in_turn = collect(bound, drawn, axis, cap, true);
        const Outcome taken_in = collect(bound, drawn, axis, cap, false);
        ASSERT_EQ(taken_in, in_turn) << "trial " << trial << ", axis " << axis << ", base " << base << ", "
                                     << sources << " sources, cap " << cap;
        ++compared;
        if (in_turn.status != 0) ++past_cap;
    }
    EXPECT_EQ(compared, 1500);
    EXPECT_GT(past_cap, 100);  // the cap was judged, not only never reached
}

// Where a time lies a hair below an hour's end, the hour routines count it in the next
// hour. Merged one source at a time: 00:59:59.9999999999995 is held, 23:00 the day before
// comes before it, 01:00:00.5 falls in its period and is dropped, then 00:59:59.5 comes and
// replaces it. Merged at once in time order, 01:00:00.5 would be kept; the merge sees that
// the periods are not runs and merges the sources in turn.
TEST(CollectedOccurrences, TimesTheHourRoutinesRoundIntoTheNextPeriodAreMergedInTurn) {
    refhost::BoundHost bound;
    const double hair = std::nextafter(3600.0, 0.0);
    const std::vector<Source> sources = {{{hair}, {TIMING_DATETIME}},
                                         {{-3600}, {TIMING_DATETIME}},
                                         {{3600.5}, {TIMING_DATETIME}},
                                         {{3599.5}, {TIMING_DATETIME}}};
    const Outcome in_turn = collect(bound, sources, "HOUR", DATES_CAPACITY_LIMIT, true);
    EXPECT_EQ(in_turn.date_bits, (std::vector<std::uint64_t>{bits_of_date(-3600), bits_of_date(3599.5)}));
    EXPECT_EQ(collect(bound, sources, "HOUR", DATES_CAPACITY_LIMIT, false), in_turn);
}

// A day each for 600 days, latest first, so that the sources are taken in and merged in
// batches, then a source with an observation number, which is merged in turn: each
// allocation failing in turn, the failure is reported once (1016, severity 0), the
// collection stops, and nothing is left in the pool once the held arrays are given back;
// the clean run holds every day once, in time order, and gives back what it took in.
TEST(CollectedOccurrences, AllocationFailuresWhileTakingSourcesIn) {
    std::vector<Source> sources;
    for (int day = 599; day >= 0; --day)
        sources.push_back({{22340.0 + day, 22340.0 + day}, {TIMING_DATE, TIMING_DATE}});
    sources.push_back({{7}, {TIMING_OBS}});
    const refhost::SweepReport report = refhost::sweep_allocations(
        [&](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            const EvaluationRange range = evaluation_testing::axis_of("DAY", 0, 1);
            const AxisPeriods periods(&range, true);
            MemoryPool* pool = create_event_pool();
            std::int32_t status = 0;
            std::int64_t count = 0, live_at_end = 0;
            bool in_order = true;
            {
                const auto watch = attempt.watch(bound.host);
                double* dates = nullptr;
                std::int32_t* kinds = nullptr;
                Collected out{pool, &dates, &kinds, &count, &periods};
                for (const Source& s : sources) {
                    status = append(out, {s.dates.data(), s.kinds.data(), static_cast<std::int64_t>(s.dates.size())});
                    if (status != 0) break;
                }
                status = finish_collecting(out, status);
                live_at_end = bound.host.live_pool_blocks();
                for (std::int64_t i = 0; i + 2 < count; ++i) in_order = in_order && dates[i] < dates[i + 1];
                if (dates != nullptr) free_to_pool(pool, dates, -1, FREE_MODE_DEFAULT);
                if (kinds != nullptr) free_to_pool(pool, kinds, -1, FREE_MODE_DEFAULT);
            }
            host_pool_destroy(pool);
            if (attempt.failing() != 0) return status == EVAL_OUT_OF_MEMORY ? "" : "status " + std::to_string(status);
            if (status != 0) return "status " + std::to_string(status);
            if (count != 601 || !in_order) return "held " + std::to_string(count);
            return live_at_end == 2 ? "" : std::to_string(live_at_end) + " blocks live";
        },
        {.severity = 0});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 6);
}

}  // namespace
