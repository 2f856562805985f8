// Round trips of inference (fixed seeds, so runs repeat): consecutive boundaries of a
// random interval (zintnx2 from a random value), given to the three-value and the
// two-value inference, always find a fit, and the interval named lays them out alike:
// in consecutive intervals, at the same position (and for two values, one step that keeps
// the position leads from the first to the second). The name is checked as the functions
// return it, parsed back.
//
// Families: DAY, WEEK, TENDAY, SEMIMONTH, MONTH, QTR, SEMIYEAR, YEAR (dates from 1724 to
// 2196, and their DT forms on datetimes) and HOUR, MINUTE, SECOND, with small multipliers
// and shifts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "host/testing/bound_host.h"
#include "interval/testing/arith_test_util.h"
#include "interval/inference.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

struct Family {
    const char* name;
    int max_multiplier;
    int shift_units;  // a shift runs from 1 to multiplier x shift_units
    bool time;        // HOUR, MINUTE, SECOND: datetimes only
};

constexpr Family kFamilies[] = {
    {"DAY", 20, 1, false},      {"WEEK", 4, 7, false},   {"TENDAY", 3, 1, false},
    {"SEMIMONTH", 3, 1, false}, {"MONTH", 4, 1, false},  {"QTR", 2, 3, false},
    {"SEMIYEAR", 1, 6, false},  {"YEAR", 3, 12, false},  {"HOUR", 12, 1, true},
    {"MINUTE", 59, 1, true},    {"SECOND", 59, 1, true},
};

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
    }

private:
    std::mt19937_64 engine_;
};

// A random interval of a family: its name with multiplier and shift, DT for date kinds on
// datetimes.
std::string random_name(Random& random, const Family& family, bool datetime) {
    const int m = static_cast<int>(random.between(1, family.max_multiplier));
    const int shift = static_cast<int>(random.between(0, static_cast<std::int64_t>(m) * family.shift_units));
    std::string name = (datetime && !family.time ? "DT" : "") + std::string(family.name);
    if (m > 1 || shift > 1) name += std::to_string(m);
    if (shift > 1) {
        name += '.';
        name += std::to_string(shift);
    }
    return name;
}

// A random start: a date from 1724 to 2196 (never 0 to 1000), or its datetime.
double random_start(Random& random, bool datetime) {
    std::int64_t day = random.between(static_cast<std::int64_t>(arith_test::day(1724, 1, 1)),
                                      static_cast<std::int64_t>(arith_test::day(2196, 12, 31)));
    if (day >= -2 && day <= 1002) day += 2000;
    if (!datetime) return static_cast<double>(day);
    return static_cast<double>(day) * 86400 + static_cast<double>(random.between(0, 86399));
}

// Whether the values lie in consecutive intervals of the interval named `name`, each the
// same number of shift units (the units its shift counts in: days of a week, months of a
// quarter) into its interval. Boundaries of the generating interval often are boundaries
// of the answer too, but not always: the 21st of three months names MONTH, the position
// inside the month being counted in months.
bool same_position_in_consecutive_intervals(const std::string& name, const double* values, int count,
                                            std::string* why) {
    IntervalSpec interval{};
    IntervalSpec unit{};
    if (parse_interval_name(name.c_str(), static_cast<int>(name.size()), &interval) != NAME_OK ||
        shift_interval_of(&interval, &unit) != NAME_OK) {
        *why = "the name does not parse";
        return false;
    }
    double first_offset = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && zintck2(&interval, values[i - 1], values[i]) != 1) {
            *why = "value " + std::to_string(i + 1) + " is not in the next interval";
            return false;
        }
        const double offset = zintck2(&unit, zintnx2(&interval, values[i], 0), values[i]);
        if (i == 0) first_offset = offset;
        if (offset != first_offset || offset != offset) {
            *why = "value " + std::to_string(i + 1) + " lies at another position";
            return false;
        }
    }
    return true;
}

struct Sample {
    std::string generator;
    bool datetime;
    double values[3];
};

bool draw(Random& random, Sample* sample) {
    const Family& family = kFamilies[random.between(0, std::size(kFamilies) - 1)];
    const bool datetime = family.time || random.between(0, 3) == 0;
    sample->datetime = datetime;
    sample->generator = random_name(random, family, datetime);
    IntervalSpec interval{};
    if (parse_interval_name(sample->generator.c_str(), static_cast<int>(sample->generator.size()), &interval) !=
        NAME_OK) {
        ADD_FAILURE() << sample->generator << " does not parse";
        return false;
    }
    const double start = zintnx2(&interval, random_start(random, datetime), 0);
    sample->values[0] = start;
    sample->values[1] = zintnx2(&interval, start, 1);
    sample->values[2] = zintnx2(&interval, sample->values[1], 1);
    // Dates stay below 86400 (values from there on are read as datetimes) and outside 0 to
    // 1000 (read as observation numbers); datetimes stay at least a day from 0.
    const double* v = sample->values;
    if (!datetime) return v[2] < 86400 && !(v[0] >= 0 && v[0] <= 1000);
    return !(v[0] > -86400 && v[0] < 86400);
}

std::string name_of(const IntervalSpec& interval) {
    return std::string(interval.name, interval.name_length < 0 ? 0 : interval.name_length);
}

TEST(InferenceRoundTrip, ThreeBoundariesNameAnIntervalWithThoseBoundaries) {
    refhost::BoundHost bound;
    Random random(20211225);
    int failures = 0;
    for (int i = 0; i < 4000 && failures < 10; ++i) {
        Sample s;
        while (!draw(random, &s)) {
        }
        IntervalSpec guessed{};
        const int status = guess_interval(s.values[0], s.values[1], s.values[2], &guessed, nullptr);
        std::string why;
        if (status != INFER_FIT || !same_position_in_consecutive_intervals(name_of(guessed), s.values, 3, &why)) {
            ++failures;
            ADD_FAILURE() << s.generator << " at " << s.values[0] << ", " << s.values[1] << ", " << s.values[2]
                          << ": status " << status << " " << name_of(guessed) << " " << why;
        }
    }
}

TEST(InferenceRoundTrip, TwoBoundariesNameAnIntervalWithThoseBoundaries) {
    refhost::BoundHost bound;
    Random random(19600101);
    int failures = 0;
    for (int i = 0; i < 4000 && failures < 10; ++i) {
        Sample s;
        while (!draw(random, &s)) {
        }
        IntervalSpec guessed{};
        const char* type = s.datetime ? "s" : "d";
        const int status = guess_interval_of_two_values(s.values[0], s.values[1], type, &guessed, nullptr);
        std::string why;
        IntervalSpec named{};
        parse_interval_name(guessed.name, guessed.name_length, &named);
        // One step that keeps the position inside the interval leads from one to the other.
        if (status != INFER_FIT || !same_position_in_consecutive_intervals(name_of(guessed), s.values, 2, &why) ||
            advance_interval_aligned(&named, s.values[0], 1, "S", nullptr) != s.values[1]) {
            ++failures;
            ADD_FAILURE() << s.generator << " at " << s.values[0] << ", " << s.values[1] << ": status " << status
                          << " " << name_of(guessed) << " " << why;
        }
    }
}

}  // namespace
