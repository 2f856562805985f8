/*
 * Checks the order-statistic selection against hand-worked cases, against a full std::sort, and
 * against a direct walk over cumulative weights, for both the 32-bit and the wide entry point. The
 * table tests run each case through the `select` helper, which works on copies and pre-fills out
 * and next with -777 so that slots the call never wrote stay visible. The randomized tests build
 * tied values that carry their original positions as payload (make_sample) and sorted ranks
 * (make_ranks), then check every answer. They also check that every payload record, and every
 * weight, ended up beside its own value (expect_payload_followed). Weighted samples use quarter
 * weights that add up to n, so the scale is 1 and exact equality comparisons hold.
 */
#include "events/statistics/order_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// One call's status with out and next as the call left them; any slot the call never wrote still
// holds -777.
struct Result {
    int status;
    std::vector<double> out;
    std::vector<double> next;
};

// The values and weights come in by value, so the call reorders a copy and a case's table stays
// intact for the payload rerun; empty weights choose the unweighted form, and no payload is
// passed.
Result select(std::vector<double> values, std::vector<double> ranks,
              std::vector<double> weights = {}) {
    Result r;
    // -777 is written before the call, so a refused request, or a follower that is never written
    // (as with status -2), shows up as -777 in the expectations.
    r.out.assign(ranks.size(), -777);
    r.next.assign(ranks.size(), -777);
    r.status = select_order_statistics(static_cast<std::int32_t>(values.size()), values.data(),
                                       weights.empty() ? nullptr : weights.data(),
                                       static_cast<std::int32_t>(ranks.size()), ranks.data(),
                                       r.out.data(), r.next.data(), nullptr, 0, nullptr);
    return r;
}

// Each row gives values, weights (empty for none), ranks, the expected status, out and next; with
// status -2 only out is compared, and weighted rows that succeed are run again with a payload.
TEST(OrderStatistics, Cases) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<double> weights;
        std::vector<double> ranks;
        int status;
        std::vector<double> out;
        std::vector<double> next;
    };
    // Fifty ones and a 2: the ones exceed the 32 tied positions the end pass records, so the rest
    // must be gathered by its follow-up scan; rank 49 is the last 1, followed by the 2.
    std::vector<double> fifty_ones(50, 1.0);
    fifty_ones.push_back(2.0);
    // Statuses 0, -1 and -2 are ORDER_DONE, ORDER_INVALID_REQUEST and ORDER_WEIGHTS_TOO_SMALL. In
    // "weighted rank 1" the weights 1, 1, 2 scale by 3/4 to cumulative 0.75, 1.5, 3; target 2 lies
    // inside 30, so 30 follows itself.
    const std::vector<Case> cases = {
        {"median of five", {5, 1, 4, 2, 3}, {}, {2}, 0, {3}, {4}},
        {"second smallest and its follower", {5, 1, 4, 2, 3}, {}, {1}, 0, {2}, {3}},
        {"rank -1 is the minimum twice", {5, 1, 4, 2, 3}, {}, {-1}, 0, {1}, {1}},
        {"rank n-1 is the maximum twice", {5, 1, 4, 2, 3}, {}, {4}, 0, {5}, {5}},
        {"all equal", {7, 7, 7, 7}, {}, {-1, 0, 1.5, 3}, 0, {7, 7, 7, 7}, {7, 7, 7, 7}},
        {"rank 2.5 answers positions 3 and 4", {60, 10, 40, 30, 70, 20, 50}, {}, {2.5}, 0, {40}, {50}},
        {"weights all zero", {1, 2, 3}, {0, 0, 0}, {1}, -2, {2}, {-777}},
        {"weighted rank 1", {10, 20, 30}, {1, 1, 2}, {1}, 0, {30}, {30}},
        // The end pass answers rank 0 by position, whatever the weights.
        {"weighted rank 0", {10, 20, 30}, {1, 1, 2}, {0}, 0, {10}, {20}},
        {"equal ranks", {3, 1, 2}, {}, {0, 0}, 0, {1, 1}, {2, 2}},
        {"ranks not ascending", {3, 1, 2, 4}, {}, {3, 1}, -1, {-777, -777}, {-777, -777}},
        {"group of more than 32 equal values", fifty_ones, {}, {0, 49}, 0, {1, 1}, {1, 2}},
        // The running maximum starts from the values themselves.
        {"one very negative value", {-1e200}, {}, {0}, 0, {-1e200}, {-1e200}},
        {"infinities", {INFINITY, -INFINITY, INFINITY}, {}, {0, 2}, 0, {-INFINITY, INFINITY}, {INFINITY, INFINITY}},
        // Rank 8.5 of ten values answers x(9) and its follower x(9), never past the array.
        {"fractional rank next to the top", {9, 1, 8, 2, 7, 3, 6, 4, 5, 0}, {}, {8.5}, 0, {9}, {9}},
        // A rank at the top of a tied maximum is followed by the value above it.
        {"tied maximum below the top", {7, 1, 9, 7, 2}, {}, {3, 4}, 0, {7, 9}, {9, 9}},
        {"fractional rank in the end pass", {5, 1, 4, 2, 3}, {}, {0, 1.5}, 0, {1, 3}, {2, 4}},
        // Fractional ranks answer x(ceil r) and x(ceil r + 1) in every phase.
        {"fractional rank at the low end", {5, 1, 4, 2, 3}, {}, {-0.5}, 0, {1}, {2}},
        {"fractional rank at the high end", {5, 1, 4, 2, 3}, {}, {3.5, 4}, 0, {5, 5}, {5, 5}},
        {"rank beyond n-1 without weights", {1, 2}, {}, {2}, -1, {-777}, {-777}},
        {"rank below -1", {1, 2}, {}, {-1.5}, -1, {-777}, {-777}},
        {"rank not a number", {1, 2}, {}, {NAN}, -1, {-777}, {-777}},
        // Under weights a rank inside 0 .. n-1 answers by the cumulative weights whatever
        // else is asked: a rank at an end beside it changes nothing.
        // Target 4 against the sorted cumulative weights 1.25, 2, 3, 3.75, 5.
        {"weighted rank 3 beside rank -1", {-1.8, 2.1, -8.3, -15.5, -4.5}, {0.75, 1.25, 0.75, 1.25, 1}, {-1, 3}, 0, {-15.5, 2.1}, {-15.5, 2.1}},
        {"weighted rank 3 beside rank 4", {-1.8, 2.1, -8.3, -15.5, -4.5}, {0.75, 1.25, 0.75, 1.25, 1}, {3, 4}, 0, {2.1, 2.1}, {2.1, 2.1}},
        // Target 1.5 against 0.5, 1, 1.5, 4: on the upper boundary of 30, followed by 40.
        {"weighted rank 0.5 alone", {10, 20, 30, 40}, {1, 1, 1, 5}, {0.5}, 0, {30}, {40}},
        {"weighted rank 0.5 beside rank 0", {10, 20, 30, 40}, {1, 1, 1, 5}, {0, 0.5}, 0, {10, 30}, {20, 40}},
        {"weighted rank 0.5 beside rank 3", {10, 20, 30, 40}, {1, 1, 1, 5}, {0.5, 3}, 0, {30, 40}, {40, 40}},
        // Target 3.5 inside the zeros, whose weights end at 4: followed by a zero.
        {"weighted rank inside a tied group", {1, 1, 1, 0, 0, 0}, {1, .5, .5, .75, 2.5, .75}, {2.5}, 0, {0}, {0}},
        {"weighted rank inside a tied group between the ends", {1, 1, 1, 0, 0, 0}, {1, .5, .5, .75, 2.5, .75}, {-1, 0, 2.5, 5}, 0, {0, 0, 0, 1}, {0, 0, 0, 1}},
        // Target 2 against 0.5, 1, 1.5, 4 lies inside 40: the end-pass rules for unit
        // weights took it for the position after 20.
        {"weighted rank 1 beside rank 0", {10, 20, 30, 40}, {1, 1, 1, 5}, {0, 1}, 0, {10, 40}, {20, 40}},
    };
    // SCOPED_TRACE labels any failure inside the loop with the row's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = select(c.values, c.ranks, c.weights);
        EXPECT_EQ(r.status, c.status);
        // On -2 the call stops after writing the targets (rank 1 + 1 = 2 in "weights all zero"),
        // so only out is compared; next stays -777.
        if (c.status == -2) {
            EXPECT_EQ(r.out, c.out) << "the targets stay in out";
            continue;
        }
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.next, c.next);
        // Only weighted rows that succeed get the payload rerun; unweighted payload runs are
        // covered by the randomized test.
        if (c.weights.empty() || c.status != 0) continue;
        // A payload carried beside the values and weights changes no answer.
        std::vector<double> values = c.values, weights = c.weights, ranks = c.ranks;
        // Each record is an 8-byte original index, so size 8 matches std::int64_t and `swap` holds
        // exactly one record.
        std::vector<std::int64_t> payload(values.size());
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::int64_t>(i);
        std::int64_t swap = -1;
        std::vector<double> out(ranks.size(), -777), next(ranks.size(), -777);
        ASSERT_EQ(select_order_statistics(static_cast<std::int32_t>(values.size()), values.data(), weights.data(),
                                          static_cast<std::int32_t>(ranks.size()), ranks.data(), out.data(),
                                          next.data(), payload.data(), 8, &swap),
                  0);
        EXPECT_EQ(out, c.out) << "with a payload";
        EXPECT_EQ(next, c.next) << "with a payload";
        // The value at each final position must equal the original value at the index its record
        // carries, which holds only if every exchange moved the record together with its value.
        for (std::size_t i = 0; i < payload.size(); ++i) EXPECT_EQ(values[i], c.values[payload[i]]);
    }
}

// Each call breaks one rule (n 0, m 0, a payload with size 0, a payload without a swap record),
// and each must return -1 with out and values unchanged.
TEST(OrderStatistics, RefusesBadRequestsWithoutWriting) {
    double values[3] = {3, 1, 2};
    double ranks[1] = {1};
    double out[1] = {-5};
    // The three-double record gives the payload a real address; size 8 in the fourth call matches
    // a double, so only the null swap is left to refuse.
    double record[3] = {0, 1, 2};
    double swap = 0;
    EXPECT_EQ(select_order_statistics(0, values, nullptr, 1, ranks, out, nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(select_order_statistics(3, values, nullptr, 0, ranks, out, nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(select_order_statistics(3, values, nullptr, 1, ranks, out, nullptr, record, 0, &swap), -1);
    EXPECT_EQ(select_order_statistics(3, values, nullptr, 1, ranks, out, nullptr, record, 8, nullptr), -1);
    EXPECT_EQ(out[0], -5);
    EXPECT_EQ(values[0], 3);
}

// Values with ties, shuffled, with their original positions as payload.
struct Sample {
    std::vector<double> values;
    std::vector<double> weights;
    std::vector<std::int64_t> payload;
};

Sample make_sample(std::mt19937_64& rng, int n, bool weighted) {
    Sample s;
    // distinct is drawn from 1 .. n+1, so small draws give heavy ties: distinct 3 yields rng % 3 -
    // 1, which is one of -1, 0, 1.
    const int distinct = 1 + static_cast<int>(rng() % static_cast<unsigned>(n + 1));
    for (int i = 0; i < n; ++i) {
        s.values.push_back(static_cast<double>(rng() % static_cast<unsigned>(distinct)) - distinct / 2);
        s.payload.push_back(i);
    }
    if (weighted) {
        // Weights in quarters that add up to exactly n, so that the scale is 1 and every
        // cumulative weight is exact.
        s.weights.assign(n, 1.0);
        // Each of the 2n moves shifts 0.25 or 0.5 from a to a different b, and is skipped when a
        // would drop below 0.25, so every weight stays a positive multiple of 0.25 and the total
        // stays n.
        for (int k = 0; k < 2 * n; ++k) {
            const int a = static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = static_cast<int>(rng() % static_cast<unsigned>(n));
            const double d = 0.25 * static_cast<double>(1 + rng() % 2);
            if (a != b && s.weights[a] - d >= 0.25) {
                s.weights[a] -= d;
                s.weights[b] += d;
            }
        }
    }
    return s;
}

// Ranks come back sorted ascending, as the selection requires. Inner ranks run from 0.25 up to
// 0.25 * (4(n-1) - 1) = n - 1.25; for example n 3 gives 0.25 .. 1.75.
std::vector<double> make_ranks(std::mt19937_64& rng, int n, int m, bool inner) {
    std::vector<double> ranks;
    for (int k = 0; k < m; ++k) {
        double r;
        if (inner) {
            // Strictly between 0 and n - 1, in quarters.
            r = 0.25 * static_cast<double>(1 + rng() % static_cast<unsigned>(4 * (n - 1) - 1));
        } else {
            // Whole ranks from -1 to n-1, about a third of those above -1 lowered by 0.5, so
            // fractional ranks such as -0.5 and n - 1.5 appear and none exceeds n-1, the
            // unweighted limit.
            r = static_cast<double>(rng() % static_cast<unsigned>(n + 1)) - 1;
            if (rng() % 3 == 0 && r > -1) r -= 0.5;
        }
        ranks.push_back(r);
    }
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

// The payload travels with its value (and weight).
void expect_payload_followed(const Sample& original, const std::vector<double>& values,
                             const std::vector<double>& weights,
                             const std::vector<std::int64_t>& payload) {
    // ASSERT stops at the first stray record; weights are compared only when the sample has them.
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(values[i], original.values[payload[i]]) << "position " << i;
        if (!weights.empty()) {
            ASSERT_EQ(weights[i], original.weights[payload[i]]);
        }
    }
}

// The wide form on its own: plain values (no weights, no payload), and values with weights
// and payload records (each record its value's first position), answered as the sorted
// values and their cumulative weights give them.
TEST(OrderStatistics, WideFormPlainAndWithWeightsAndPayload) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<double> weights;  // empty: neither weights nor payload
        std::vector<double> ranks;
        std::vector<double> out;
        std::vector<double> next;
    };
    std::vector<double> fifty_ones(50, 1.0);
    fifty_ones.push_back(2.0);
    // 1 to 12 shuffled; in sorted order the weights are 2, .5, .5, 1, 1.5, .5, 1, 1, 1, 1,
    // 1.5, .5 (adding up to 12), so the cumulative weights are 2, 2.5, 3, 4, 5.5, 6, 7, 8, 9,
    // 10, 11.5, 12.
    const std::vector<double> twelve = {7, 12, 3, 9, 1, 11, 5, 2, 10, 6, 4, 8};
    // Sum 12 equals n, so the scale is 1 and the cumulative weights listed above are used exactly.
    const std::vector<double> twelve_weights = {1, .5, .5, 1, 2, 1.5, 1.5, .5, 1, .5, 1, 1};
    const std::vector<Case> cases = {
        {"median of five", {5, 1, 4, 2, 3}, {}, {2}, {3}, {4}},
        {"both ends and between", {5, 1, 4, 2, 3}, {}, {-1, 1, 4}, {1, 2, 5}, {1, 3, 5}},
        {"all equal", {7, 7, 7, 7}, {}, {-1, 0, 1.5, 3}, {7, 7, 7, 7}, {7, 7, 7, 7}},
        {"rank 2.5 answers positions 3 and 4", {60, 10, 40, 30, 70, 20, 50}, {}, {2.5}, {40}, {50}},
        // Fifteen values: selected by partitioning.
        {"ranks of fifteen", {9, 14, 2, 11, 6, 15, 1, 8, 13, 4, 10, 3, 12, 7, 5}, {}, {3, 7.5, 12}, {4, 9, 13}, {5, 10, 14}},
        {"group of more than 32 equal values", fifty_ones, {}, {0, 49}, {1, 1}, {1, 2}},
        // Target 2 against 0.75, 1.5, 3; rank 0 is the minimum by position.
        {"weighted rank 1", {10, 20, 30}, {1, 1, 2}, {1}, {30}, {30}},
        {"weighted rank 0", {10, 20, 30}, {1, 1, 2}, {0}, {10}, {20}},
        // Targets 1.5 (inside 1), 3 (the top of 3: followed by 4), 5.5 (the top of 5),
        // 6.25 (inside 7), 10.5 (inside 11).
        {"weighted ranks of twelve", twelve, twelve_weights, {0.5, 2, 4.5, 5.25, 9.5}, {1, 3, 5, 7, 11}, {1, 4, 6, 7, 11}},
        {"weighted ranks of twelve with both ends", twelve, twelve_weights, {-1, 2, 11}, {1, 3, 12}, {1, 4, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto n = static_cast<std::int64_t>(c.values.size());
        const auto m = static_cast<std::int32_t>(c.ranks.size());
        std::vector<double> values = c.values;
        std::vector<double> weights = c.weights;
        std::vector<std::int64_t> payload;
        for (std::int64_t i = 0; i < n; ++i) payload.push_back(i);
        std::int64_t swap = -1;
        std::vector<double> out(c.ranks.size(), -777), next(c.ranks.size(), -777);
        // In this test weights and payload go together; rows without weights instead check that
        // the values were only permuted.
        const bool with_both = !weights.empty();
        ASSERT_EQ(select_order_statistics_wide(n, values.data(), with_both ? weights.data() : nullptr, m,
                                               c.ranks.data(), out.data(), next.data(),
                                               with_both ? payload.data() : nullptr, with_both ? 8 : 0,
                                               with_both ? &swap : nullptr),
                  ORDER_DONE);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(next, c.next);
        if (with_both) {
            // The Sample is built from the row with an empty payload, since only its values and
            // weights are read.
            expect_payload_followed(Sample{c.values, c.weights, {}}, values, weights, payload);
            // The same weights without a payload give the same answers.
            std::vector<double> bare_values = c.values, bare_weights = c.weights;
            std::vector<double> bare_out(c.ranks.size(), -777), bare_next(c.ranks.size(), -777);
            ASSERT_EQ(select_order_statistics_wide(n, bare_values.data(), bare_weights.data(), m, c.ranks.data(),
                                                   bare_out.data(), bare_next.data(), nullptr, 0, nullptr),
                      ORDER_DONE);
            EXPECT_EQ(bare_out, c.out) << "without a payload";
            EXPECT_EQ(bare_next, c.next) << "without a payload";
        } else {
            // Comparing both sorted copies compares the multisets: the call may reorder the values
            // but must not add, drop or change any.
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            std::vector<double> original = c.values;
            std::sort(original.begin(), original.end());
            EXPECT_EQ(sorted, original) << "the values are only reordered";
        }
    }
}

// The fixed seed makes every round, and so every failure, repeatable.
TEST(OrderStatistics, UnweightedAgreesWithASortAndTheWideForm) {
    std::mt19937_64 rng(20261214);
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + static_cast<int>(rng() % 300);
        const int m = 1 + static_cast<int>(rng() % 100);
        const Sample s = make_sample(rng, n, false);
        const std::vector<double> ranks = make_ranks(rng, n, m, false);
        std::vector<double> sorted = s.values;
        std::sort(sorted.begin(), sorted.end());

        std::vector<double> values = s.values;
        std::vector<std::int64_t> payload = s.payload;
        // The one scratch record serves both calls, as it only holds a record during an exchange.
        std::int64_t swap = 0;
        std::vector<double> out(m), next(m);
        ASSERT_EQ(select_order_statistics(n, values.data(), nullptr, m, ranks.data(), out.data(),
                                          next.data(), payload.data(), 8, &swap),
                  0);
        for (int k = 0; k < m; ++k) {
            // x(ceil r) and x(ceil r + 1), x(n-1) at the top; rank -1 the minimum twice.
            const double r = ranks[k];
            // For example, rank 2.5 gives c 3, answer sorted[3] and follower sorted[4]; rank -1
            // gives sorted[0] twice; rank n-1 has its follower clamped to sorted[n-1]. ceil(-0.5)
            // is -0, which is not below 0, so it reads at 0, after 1.
            const double c = std::ceil(r);
            const auto at = static_cast<std::size_t>(c < 0 ? 0 : c);
            const std::size_t after = c < 0 ? 0 : std::min<std::size_t>(at + 1, n - 1);
            ASSERT_EQ(out[k], sorted[at]) << "n " << n << " rank " << r;
            ASSERT_EQ(next[k], sorted[after]) << "n " << n << " rank " << r;
        }
        expect_payload_followed(s, values, {}, payload);

        // The wide form must answer the same and leave values and payload in exactly the same
        // order, so both position types make identical exchanges.
        std::vector<double> wide_values = s.values;
        std::vector<std::int64_t> wide_payload = s.payload;
        std::vector<double> wide_out(m), wide_next(m);
        ASSERT_EQ(select_order_statistics_wide(n, wide_values.data(), nullptr, m, ranks.data(),
                                               wide_out.data(), wide_next.data(),
                                               wide_payload.data(), 8, &swap),
                  0);
        ASSERT_EQ(wide_out, out);
        ASSERT_EQ(wide_next, next);
        ASSERT_EQ(wide_values, values);
        ASSERT_EQ(wide_payload, payload);
    }
}

// n starts at 3 so that inner quarter ranks exist; the reference is a linear walk over the weights
// in sorted order.
TEST(OrderStatistics, WeightedAgreesWithCumulativeWeights) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 3000; ++round) {
        const int n = 3 + static_cast<int>(rng() % 298);
        const int m = 1 + static_cast<int>(rng() % 100);
        const Sample s = make_sample(rng, n, true);
        const std::vector<double> ranks = make_ranks(rng, n, m, true);

        // The definition: the first value in sorted order whose cumulative weight reaches
        // the target; followed by the next value when the target is on its upper boundary.
        std::vector<std::pair<double, double>> sorted;
        for (int i = 0; i < n; ++i) sorted.emplace_back(s.values[i], s.weights[i]);
        // Ordered by value only; tied values may land in any order, and that changes neither the
        // value the walk finds nor its follower, since both come from the same tied value.
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });

        std::vector<double> values = s.values;
        std::vector<double> weights = s.weights;
        std::vector<std::int64_t> payload = s.payload;
        std::int64_t swap = 0;
        std::vector<double> out(m), next(m);
        ASSERT_EQ(select_order_statistics(n, values.data(), weights.data(), m, ranks.data(),
                                          out.data(), next.data(), payload.data(), 8, &swap),
                  0);
        for (int k = 0; k < m; ++k) {
            const double target = ranks[k] + 1;
            double cumulative = 0;
            std::size_t e = 0;
            while (cumulative + sorted[e].second < target) cumulative += sorted[e++].second;
            // Inner targets are at most n - 0.25, below the total n, so the walk above stops
            // inside the array. Quarter weights add up exactly, so == detects the boundary:
            // weights 1, 0.5, 1.5 with rank 0.5 give target 1.5, which stops at the second value
            // on its top, so the third value follows it.
            const bool boundary = cumulative + sorted[e].second == target;
            const double follower = boundary && e + 1 < sorted.size() ? sorted[e + 1].first
                                                                      : sorted[e].first;
            ASSERT_EQ(out[k], sorted[e].first) << "n " << n << " rank " << ranks[k];
            ASSERT_EQ(next[k], follower) << "n " << n << " rank " << ranks[k];
        }
        expect_payload_followed(s, values, weights, payload);

        std::vector<double> wide_values = s.values;
        std::vector<double> wide_weights = s.weights;
        std::vector<double> wide_out(m), wide_next(m);
        // The wide form is checked here without a payload, which the unweighted test already
        // covers.
        ASSERT_EQ(select_order_statistics_wide(n, wide_values.data(), wide_weights.data(), m,
                                               ranks.data(), wide_out.data(), wide_next.data(),
                                               nullptr, 0, nullptr),
                  0);
        ASSERT_EQ(wide_out, out);
        ASSERT_EQ(wide_next, next);
    }
}

// Under weights every rank strictly inside 0 .. n-1 answers, with its follower, what it
// answers when asked alone, whatever ranks at the ends (or elsewhere) are asked with it.
TEST(OrderStatistics, WeightedRankAnswersAsWhenAskedAlone) {
    // Ranks are drawn per round and a lone call is made for each inner one, so n stays small (2 ..
    // 61) to keep the rounds cheap.
    std::mt19937_64 rng(29);
    for (int round = 0; round < 3000; ++round) {
        const int n = 2 + static_cast<int>(rng() % 60);
        const int m = 1 + static_cast<int>(rng() % 8);
        const Sample s = make_sample(rng, n, true);
        // Mixed ranks: some at or beyond the ends, some inside (in quarters, so that the
        // targets meet the exact cumulative weights).
        std::vector<double> ranks;
        for (int k = 0; k < m; ++k) {
            const auto pick = rng() % 4;
            if (pick == 0) {
                // With weights, ranks above n-1 pass validation; for n 5 the second branch gives
                // 4, 4.25, ... 5.
                ranks.push_back(-1 + 0.25 * static_cast<double>(rng() % 5));   // -1 .. 0
            } else if (pick == 1) {
                ranks.push_back(n - 1 + 0.25 * static_cast<double>(rng() % 5));  // n-1 .. n
            } else {
                // This branch spans 0 .. n-1 inclusive, so end ranks also come from here; the
                // check below skips them.
                ranks.push_back(0.25 * static_cast<double>(rng() % static_cast<unsigned>(4 * (n - 1) + 1)));
            }
        }
        std::sort(ranks.begin(), ranks.end());
        std::vector<double> values = s.values;
        std::vector<double> weights = s.weights;
        std::vector<double> out(m), next(m);
        ASSERT_EQ(select_order_statistics(n, values.data(), weights.data(), m, ranks.data(),
                                          out.data(), next.data(), nullptr, 0, nullptr),
                  0);
        for (int k = 0; k < m; ++k) {
            // Ranks at or beyond the ends are answered by position in the end pass, so the
            // property is checked only for ranks answered by cumulative weight.
            if (ranks[k] <= 0 || ranks[k] >= n - 1) continue;
            // The helper copies s.values and s.weights, so each lone call starts from the original
            // order.
            const Result alone = select(s.values, {ranks[k]}, s.weights);
            ASSERT_EQ(alone.status, 0);
            ASSERT_EQ(out[k], alone.out[0]) << "n " << n << " rank " << ranks[k] << " of " << m;
            ASSERT_EQ(next[k], alone.next[0]) << "n " << n << " rank " << ranks[k] << " of " << m;
        }
    }
}

TEST(OrderStatistics, ManyRanksOverLargeArrays) {
    // Far more pending intervals than any fixed stack of 31 could hold.
    std::mt19937_64 rng(99);
    // Both sizes are far above the insertion-sort interval, so the 2000 ranks are split across
    // many partitions.
    for (const int n : {100000, 65537}) {
        std::vector<double> values(n);
        for (double& v : values) v = static_cast<double>(rng() % 1000003);
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::vector<double> ranks;
        // k(n-2)/2001 lies strictly between 0 and n-2, so run() goes straight to the interval pass
        // and ceil r + 1 never passes n-1, keeping sorted[at + 1] in range; for n 100000 the ranks
        // step about 50 apart.
        for (int k = 1; k <= 2000; ++k) ranks.push_back(static_cast<double>(k) * (n - 2) / 2001);
        std::vector<double> out(ranks.size()), next(ranks.size());
        ASSERT_EQ(select_order_statistics(n, values.data(), nullptr,
                                          static_cast<std::int32_t>(ranks.size()), ranks.data(),
                                          out.data(), next.data(), nullptr, 0, nullptr),
                  0);
        for (std::size_t k = 0; k < ranks.size(); ++k) {
            const auto at = static_cast<std::size_t>(std::ceil(ranks[k]));
            ASSERT_EQ(out[k], sorted[at]);
            ASSERT_EQ(next[k], sorted[at + 1]);
        }
    }
}

TEST(OrderStatistics, MedianRule) {
    struct Case {
        std::vector<double> values;
        double median;
    };
    // {1, 2, 4, 7} is even: ranks 1 and 2 give 2 and 4, mean 3. For {1e308, 1.7e308} the sum
    // 2.7e308 is larger than the largest double, so only a midpoint that never forms the sum gives
    // 1.35e308.
    for (const Case& c : std::vector<Case>{{{3, 1, 2}, 2}, {{1, 2, 4, 7}, 3}, {{5}, 5},
                                           {{1e308, 1.7e308}, 1.35e308}, {{-2, 2}, 0}}) {
        std::vector<double> values = c.values;
        double median = -1;
        EXPECT_EQ(select_median(static_cast<std::int64_t>(values.size()), values.data(), &median), 0);
        EXPECT_EQ(median, c.median);
    }
    double median = -1;
    // Count 0 is refused before values is read, so null is accepted and median keeps -1.
    EXPECT_EQ(select_median(0, nullptr, &median), -1);
    EXPECT_EQ(median, -1);
}

}  // namespace
