// Events on a time axis: the axis and result records, the combination rules, mapping time
// values to axis periods, the windows of an occurrence and the shapes written into them.
#pragma once

#include <cstdint>

#include "events/sets/event_records.h"
#include "frame/math_helpers.h"
#include "interval/interval_spec.h"
#include "interval/seasonal.h"

struct MemoryPool;

// Points of an axis: at least 1 and below 2^28 (a value vector's size in bytes fits 32 bits).
inline constexpr std::int64_t AXIS_POINTS_LIMIT = std::int64_t{1} << 28;

// The time axis of an evaluation. Callers zero it before filling it.
struct EvaluationRange {
    double start;                  // first point's value; may be missing with explicit times
    SeasonalIntervalSpec axis;     // the interval of one point (season_count: OBS cycle)
    const double* explicit_times;  // time-ID of every point, or null for a regular axis
    std::int64_t points;
};

// The values of one evaluated event and their summary.
struct EventVector {
    double* values;
    std::int64_t count;
    std::uint32_t all_zero;
    std::uint32_t constant;
    double largest_magnitude;
    double smallest_nonzero_magnitude;
    MemoryPool* pool;
};

// One row of `points` values per event, row i at i * points.
struct EventMatrix {
    double* values;
    std::int32_t* all_zero;
    std::int32_t* constant;
    std::int64_t points;
    std::int32_t rows;
    MemoryPool* pool;
};

// Statuses of evaluation.
enum EvaluationStatus : std::int32_t {
    EVAL_OK = 0,
    EVAL_NO_POOL = 1,
    EVAL_NO_SET = 2,
    EVAL_NOT_FOUND = 3,
    EVAL_NO_POINTS = 10,
    EVAL_UNKNOWN_RULE = 14,
    EVAL_CANNOT_PLACE = 15,
    EVAL_NO_TIMING = 16,
    EVAL_UNKNOWN_KIND = 21,
    EVAL_NO_OCCURRENCE = 22,
    EVAL_CLASS_NOT_EVALUABLE = 31,
    EVAL_COMPLEX_REFUSED = 33,
    EVAL_OUT_OF_MEMORY = 1016,
};

// ---- Combination rules ----

// Whether `rule` is one of the eight rules (ADD to OR).
bool known_rule(std::int32_t rule);

// a combined with b by `rule`; a missing operand gives the other. Unknown rule: status 14,
// MISSING.
double combine_by_rule(double a, double b, std::int32_t rule, std::int32_t* status);

// result[i] = a[i] rule b[i] for i < count (result may be a or b). 0, or 14 leaving result.
std::int32_t combine_arrays_by_rule(const double* a, const double* b, double* result,
                                    std::int64_t count, std::int32_t rule);

// The rule's keyword blank-padded into 32 characters; its length ("." and 1 when unknown).
std::int32_t rule_keyword(std::int32_t rule, char* buffer);

// ---- Mapping values to periods ----

// Period indexes of n values counted from the origin's period (origin missing: the
// smallest value's). Result: 1 ascending, 2 ties, 3 descending, `no_check` when non-zero,
// -1 missing value, -2 outside the calendar, -3 not representable, -5 custom failure.
std::int32_t map_values_to_periods(const IntervalSpec* interval, const char* alignment,
                                   const double* values, std::int64_t n, double origin,
                                   std::int32_t no_check, std::int64_t* indexes,
                                   std::int64_t* largest_index, double* low_bound,
                                   double* high_bound);

// ---- Windows on the axis ----

// Coded index of a value on the axis: 0..n-1 or one of these.
enum AxisIndexStatus : std::int64_t {
    AXIS_MAPPING_FAILED = -1,
    AXIS_BEFORE = -2,
    AXIS_AFTER = -3,
    AXIS_NO_ORIGIN = -4,
};

// Whether the event's pulse counts on this axis (time-based pulses do not on OBS axes).
bool pulse_in_effect(const EventDefinition* event, const EvaluationRange* range);

// The interval in which an occurrence's window is counted.
void window_interval(const EventDefinition* event, const EvaluationRange* range,
                     IntervalSpec* out);

std::int64_t timing_to_index(const double* value, std::int32_t kind,
                             const EvaluationRange* range, std::int64_t* raw_index);

std::int32_t occurrence_window_indexes(const EventDefinition* event, const double* value,
                                       std::int32_t kind, const EvaluationRange* range,
                                       std::int64_t* first, std::int64_t* last,
                                       std::int64_t* raw_begin, std::int64_t* raw_end,
                                       double* begin_value, double* end_value);

std::int64_t pulse_window_indexes(const EventDefinition* definition,
                                  const EventDefinition* member, const double* value,
                                  std::int32_t kind, const EvaluationRange* range,
                                  std::int64_t* index_status, double* shifted_value);

std::int32_t shift_window_indexes(const EventDefinition* event, const double* value,
                                  std::int32_t kind, const EvaluationRange* range,
                                  std::int64_t* first, std::int64_t* last,
                                  std::int64_t* raw_first, std::int64_t* raw_last);

std::int64_t clamp_axis_index(std::int64_t index, double offset, std::int64_t n,
                              std::int64_t* status);

// ---- Shapes ----

std::int32_t place_point_shape(const double* value, std::int32_t kind,
                               const EventDefinition* definition,
                               const EventDefinition* member, const EvaluationRange* range,
                               double* values);
std::int32_t place_point_shape_pulsed(const double* value, std::int32_t kind,
                                      const EventDefinition* definition,
                                      const EventDefinition* member,
                                      const EvaluationRange* range, double* values);
std::int32_t place_ramp_shape(const double* value, std::int32_t kind,
                              const EventDefinition* definition, const EventDefinition* member,
                              const EvaluationRange* range, double* values);
std::int32_t place_tc_shape(const double* value, std::int32_t kind,
                            const EventDefinition* definition, const EventDefinition* member,
                            const EvaluationRange* range, double* values);
std::int32_t fill_growth_run(double* values, std::int64_t n, std::int64_t* first,
                             std::int64_t last, std::int64_t* counter, double x, double base,
                             std::int32_t step, std::int32_t rule);
std::int32_t place_trend_shape(const double* value, std::int32_t kind,
                               const EventDefinition* definition,
                               const EventDefinition* member, std::int32_t degree,
                               const EvaluationRange* range, double* values);
std::int32_t place_inverse_log_shape(const double* value, std::int32_t kind,
                                     const EventDefinition* definition,
                                     const EventDefinition* member,
                                     const EvaluationRange* range, double* values);
