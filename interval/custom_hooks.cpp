// Custom-interval arithmetic on a bare interval record: each works on a temporary seasonal
// record holding the interval and gives back any table it loaded.
#include "interval/custom_hooks.h"

#include "interval/custom_intervals.h"
#include "interval/custom_periods.h"
#include "interval/seasonal.h"

namespace {

// Builds a record around the interval, runs the operation on it and releases any table the
// operation cached before returning its result, so no hold outlives the call.
template <typename Operation>
auto on_temporary_record(const IntervalSpec* interval, Operation operation) {
    SeasonalIntervalSpec record = seasonal_of(*interval);
    auto result = operation(&record);
    release_seasonal_table(&record);
    return result;
}

}  // namespace

double advance_custom_begin(const IntervalSpec* interval, double start, double n) {
    // The lambda passes a SeasonalIntervalSpec*, so overload resolution picks the record form of
    // the same name rather than recursing.
    return on_temporary_record(interval, [&](SeasonalIntervalSpec* r) { return advance_custom_begin(r, start, n); });
}

double advance_custom_end(const IntervalSpec* interval, double start, double n) {
    return on_temporary_record(interval, [&](SeasonalIntervalSpec* r) { return advance_custom_end(r, start, n); });
}

double custom_period_begin_in_data(const IntervalSpec* interval, double x, bool open_end) {
    return on_temporary_record(interval,
                               [&](SeasonalIntervalSpec* r) { return custom_period_begin_in_data(r, x, open_end); });
}

double count_custom_periods(const IntervalSpec* interval, double a, double b) {
    return on_temporary_record(interval, [&](SeasonalIntervalSpec* r) { return count_custom_periods(r, a, b); });
}

int custom_interval_format_of_spec(const IntervalSpec* interval, char* name, std::int16_t* name_length,
                                   std::int16_t* width, std::int16_t* second_width) {
    std::int16_t ignored[3];
    if (name_length == nullptr) name_length = &ignored[0];
    if (width == nullptr) width = &ignored[1];
    if (second_width == nullptr) second_width = &ignored[2];
    return on_temporary_record(interval, [&](SeasonalIntervalSpec* r) {
        return custom_interval_format(r, name, name_length, width, second_width);
    });
}
