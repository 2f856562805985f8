// Seasonal records: copying and the cached table of a custom interval.
#include "interval/seasonal.h"

#include "interval/custom_intervals.h"

void release_seasonal_table(SeasonalIntervalSpec* record) {
    if (record == nullptr || record->custom_table == nullptr) return;
    release_custom_interval(record->custom_table);
    record->custom_table = nullptr;
}

void copy_seasonal_interval(SeasonalIntervalSpec* to, const SeasonalIntervalSpec* from) {
    if (to == nullptr || from == nullptr || to == from) return;
    // The destination gives back its own table unless it holds the source's, which stays
    // with the source: each table has exactly one holder that releases it.
    if (to->custom_table != from->custom_table) release_seasonal_table(to);
    SeasonalIntervalSpec* const own_cycle = to->cycle;
    *to = *from;
    to->cycle = own_cycle;
    to->custom_table = nullptr;
}

SeasonalIntervalSpec seasonal_of(const IntervalSpec& interval) {
    SeasonalIntervalSpec record{};
    record.spec = interval;
    return record;
}
