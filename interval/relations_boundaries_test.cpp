// zintc against the boundaries zintnx2 actually produces: for random pairs of built-in
// intervals with small multipliers and shifts (every family, weekday weekends, retail,
// ISO weeks and years, time intervals), the relation is derived from the two boundary
// sets over thirty years around 2100 (a century year that is no leap year, and many ISO
// years of 53 weeks) and compared with zintc in both orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/relations.h"

namespace {

using namespace arith_test;

// ---- The relation seen in the boundaries --------------------------------------------

enum class Seen { Same, Holds, HeldBy, NotNested, NoBoundaries };

struct Observation {
    Seen seen;
    std::int64_t count;  // Holds/HeldBy: the fixed count, or 1 when it varies
};

// The first boundary of x after value c.
double next_boundary(const IntervalSpec& x, double c) {
    const double b = zintnx2(&x, c, 0);
    return b > c ? b : zintnx2(&x, c, 1);
}

bool is_boundary(const IntervalSpec& x, double c) { return zintnx2(&x, c, 0) == c; }

// Number of periods of x from boundary c to boundary d, checked by advancing.
std::int64_t periods_between(const IntervalSpec& x, double c, double d) {
    const double k = zintck2(&x, c, d);
    if (is_not_finite(k) || zintnx2(&x, c, k) != d) return -1;
    return static_cast<std::int64_t>(k);
}

// How `coarse` and `fine` relate over [low, high]: coarse's boundaries are enumerated, fine
// is probed around each of them.
Observation observe(const IntervalSpec& coarse, const IntervalSpec& fine, double low, double high) {
    std::vector<double> c;
    for (double b = zintnx2(&coarse, low, 0); !is_not_finite(b) && b <= high; b = zintnx2(&coarse, b, 1)) {
        if (!c.empty() && b <= c.back()) return {Seen::NoBoundaries, 0};
        c.push_back(b);
    }
    if (c.size() < 3) return {Seen::NoBoundaries, 0};
    bool coarse_in_fine = true, fine_in_coarse = true;
    for (std::size_t i = 0; i < c.size(); ++i) {
        coarse_in_fine = coarse_in_fine && is_boundary(fine, c[i]);
        if (i + 1 < c.size()) fine_in_coarse = fine_in_coarse && next_boundary(fine, c[i]) >= c[i + 1];
    }
    if (coarse_in_fine && fine_in_coarse) return {Seen::Same, 0};
    std::vector<std::int64_t> counts;
    if (coarse_in_fine) {
        for (std::size_t i = 0; i + 1 < c.size(); ++i) counts.push_back(periods_between(fine, c[i], c[i + 1]));
    } else if (fine_in_coarse) {
        std::int64_t last = -1;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (!is_boundary(fine, c[i])) continue;
            if (last >= 0) counts.push_back(static_cast<std::int64_t>(i) - last);
            last = static_cast<std::int64_t>(i);
        }
    } else {
        return {Seen::NotNested, 0};
    }
    if (counts.size() < 2) return {Seen::NoBoundaries, 0};
    std::int64_t count = counts[0];
    for (std::int64_t k : counts) {
        if (k <= 0) return {Seen::NoBoundaries, 0};
        if (k != count) count = 1;
    }
    return {coarse_in_fine ? Seen::Holds : Seen::HeldBy, count};
}

// ---- Random pairs ---------------------------------------------------------------------

struct KindChoice {
    int kind;
    int shift_units;
    double nominal_days;  // length of one unit, to tell the coarser of two intervals
    std::vector<int> multipliers;
};

const std::vector<KindChoice>& kinds() {
    static const std::vector<KindChoice> table = {
        {KIND_SECOND, 1, 1.0 / 86400, {1, 2, 5, 30, 60, 3600, 7200, 86400, 172800}},
        {KIND_MINUTE, 1, 1.0 / 1440, {1, 2, 15, 30, 90, 360, 1440, 2880, 10080}},
        {KIND_HOUR, 1, 1.0 / 24, {1, 2, 3, 4, 5, 6, 8, 12, 24, 48, 56, 72, 168, 336}},
        {KIND_DAY, 1, 1, {1, 1, 2, 3, 7, 7, 14}},
        {KIND_WEEKDAY, 1, 1.4, {1, 1, 2, 3, 4, 5, 6, 10, 12}},
        {KIND_WEEK, 7, 7, {1, 1, 2, 3}},
        {KIND_WEEKV, 7, 7, {1, 1, 2}},
        {KIND_TENDAY, 1, 10, {1, 2, 3, 6}},
        {KIND_SEMIMONTH, 1, 15, {1, 2, 4}},
        {KIND_MONTH, 1, 30, {1, 1, 2, 3, 4, 6, 12}},
        {KIND_R445MON, 1, 30, {1, 2, 3, 6}},
        {KIND_R454MON, 1, 30, {1, 3}},
        {KIND_R544MON, 1, 30, {1, 2, 3}},
        {KIND_QTR, 3, 91, {1, 1, 2, 4}},
        {KIND_R445QTR, 3, 91, {1, 2}},
        {KIND_R454QTR, 3, 91, {1, 4}},
        {KIND_R544QTR, 3, 91, {1, 2}},
        {KIND_SEMIYEAR, 6, 182, {1, 2}},
        {KIND_YEAR, 12, 365, {1, 2}},
        {KIND_R445YR, 12, 365, {1, 2}},
        {KIND_R454YR, 12, 365, {1}},
        {KIND_R544YR, 12, 365, {1, 2}},
        {KIND_YEARV, 52, 365, {1, 1, 2}},
    };
    return table;
}

struct Pick {
    IntervalSpec interval_record;
    double nominal_days;
};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : engine_(seed) {}
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
    }

    Pick pick(bool weekday_only) {
        const auto& table = kinds();
        const KindChoice& choice = weekday_only ? table[4] : table[between(0, static_cast<std::int64_t>(table.size()) - 1)];
        const int m = choice.multipliers[between(0, static_cast<std::int64_t>(choice.multipliers.size()) - 1)];
        const std::int64_t shifts = static_cast<std::int64_t>(m) * choice.shift_units;
        const int s = between(0, 1) == 0 ? 0 : static_cast<int>(between(0, shifts - 1));
        IntervalSpec interval_record = interval(choice.kind, m, s);
        double nominal = choice.nominal_days * m;
        if (choice.kind == KIND_WEEKDAY) {
            interval_record = between(0, 2) == 0 ? interval(KIND_WEEKDAY, m, s) : random_weekend(m, s);
            nominal = 7.0 * m / interval_record.workdays;
        }
        return {interval_record, nominal};
    }

private:
    IntervalSpec random_weekend(int m, int s) {
        std::string digits;
        for (char d = '1'; d <= '7'; ++d) {
            if (between(0, 2) == 0) digits += d;
        }
        if (digits.size() == 7) digits.pop_back();
        if (digits.empty()) digits += static_cast<char>('1' + between(0, 6));
        // Now and then a single working day.
        if (between(0, 9) == 0) {
            digits = "1234567";
            digits.erase(static_cast<std::size_t>(between(0, 6)), 1);
        }
        return weekday_spec(digits.c_str(), m, s);
    }
    std::mt19937_64 engine_;
};



// The answer the boundaries give for a against b, as text ("?" for "not nested").
std::string expected_answer(const Observation& o, bool a_is_coarse) {
    switch (o.seen) {
    case Seen::Same: return "0";
    case Seen::NotNested: return "?";
    case Seen::Holds: return std::to_string(a_is_coarse ? o.count : -o.count);
    case Seen::HeldBy: return std::to_string(a_is_coarse ? -o.count : o.count);
    default: return "";
    }
}

// Pairs where zintc gives no count although the boundaries nest, for reasons of its rules:
//  - a weekday interval of six working days against days (or, through days, against time
//    intervals) has no answer (.);
//  - two weekday intervals with different weekends are related by fixed counts only: when
//    one holds a varying number of the other's periods the answer is .W, or .S when a
//    shifted copy of one matches the other's first starts.
bool known_abstention(const IntervalSpec& a, const IntervalSpec& b, const std::string& expected,
                      double answer) {
    const bool six = (a.kind == KIND_WEEKDAY && a.workdays == 6) || (b.kind == KIND_WEEKDAY && b.workdays == 6);
    if (six && same_bits(answer, MISSING) && expected != "?") return true;
    const bool weekdays = a.kind == KIND_WEEKDAY && b.kind == KIND_WEEKDAY;
    return weekdays && (expected == "1" || expected == "-1") &&
           (same_bits(answer, RELATION_WEEKENDS) || same_bits(answer, RELATION_SHIFTED));
}

bool agrees(const std::string& expected, double answer) {
    if (expected == "?") return is_missing(answer);
    return relation_text(answer) == expected;
}

struct Mismatch {
    std::string pair;
    std::string expected;
    std::string answer;
};

// Compares zintc with the boundaries for `pairs` random pairs; returns the disagreements.
std::vector<Mismatch> cross_check(std::uint64_t seed, int pairs, bool weekday_only) {
    Generator gen(seed);
    std::vector<Mismatch> mismatches;
    const double low_day = day(2070, 1, 1), high_day = day(2102, 1, 1);
    for (int n = 0; n < pairs; ++n) {
        Pick a = gen.pick(weekday_only);
        Pick b = gen.pick(weekday_only && gen.between(0, 3) != 0);
        const bool timed = a.interval_record.kind < KIND_DAY || b.interval_record.kind < KIND_DAY;
        if (timed) a.interval_record.domain = b.interval_record.domain = 's';
        const bool a_coarse = a.nominal_days >= b.nominal_days;
        const Pick& coarse = a_coarse ? a : b;
        const Pick& fine = a_coarse ? b : a;
        const double offset = static_cast<double>(gen.between(0, 3650));
        double low = low_day + offset, high = high_day + offset;
        // Enumerating the coarser interval: at most about 12000 of its boundaries.
        if (coarse.nominal_days * 12000 < high - low) high = low + coarse.nominal_days * 12000;
        if (timed) {
            low *= 86400;
            high *= 86400;
        }
        const Observation o = observe(coarse.interval_record, fine.interval_record, low, high);
        if (o.seen == Seen::NoBoundaries) {
            mismatches.push_back({name_of(a.interval_record) + " / " + name_of(b.interval_record), "boundaries", "unreadable"});
            continue;
        }
        const std::string expected = expected_answer(o, a_coarse);
        const double forward = zintc(&a.interval_record, &b.interval_record);
        const double backward = zintc(&b.interval_record, &a.interval_record);
        if (!agrees(expected, forward) && !known_abstention(a.interval_record, b.interval_record, expected, forward))
            mismatches.push_back({name_of(a.interval_record) + " against " + name_of(b.interval_record), expected, relation_text(forward)});
        const std::string expected_back = expected == "?" || expected == "0" ? expected
                                          : expected[0] == '-'              ? expected.substr(1)
                                                                            : "-" + expected;
        if (!agrees(expected_back, backward) && !known_abstention(a.interval_record, b.interval_record, expected_back, backward))
            mismatches.push_back({name_of(b.interval_record) + " against " + name_of(a.interval_record), expected_back, relation_text(backward)});
    }
    return mismatches;
}

void report(const std::vector<Mismatch>& mismatches) {
    std::map<std::string, int> shown;
    for (const auto& m : mismatches) {
        ADD_FAILURE() << m.pair << ": boundaries say " << m.expected << ", zintc says " << m.answer;
        if (++shown[""] >= 60) break;
    }
}

TEST(RelationBoundaries, RandomPairsOfEveryFamily) {
    refhost::BoundHost bound;
    report(cross_check(20261214, 4000, false));
}

// A longer run for local use: RELATION_PAIRS=100000 ./interval_tests --gtest_filter=*Many*
TEST(RelationBoundaries, ManyPairsWhenAsked) {
    const char* pairs = std::getenv("RELATION_PAIRS");
    if (pairs == nullptr) GTEST_SKIP() << "set RELATION_PAIRS to run";
    refhost::BoundHost bound;
    const int n = std::atoi(pairs);
    report(cross_check(static_cast<std::uint64_t>(n) * 7919, n, false));
    report(cross_check(static_cast<std::uint64_t>(n) * 104729, n / 2, true));
}

TEST(RelationBoundaries, RandomWeekdayPairs) {
    refhost::BoundHost bound;
    report(cross_check(1582, 3000, true));
}

}  // namespace
