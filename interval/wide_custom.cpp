// Custom intervals in the UTF-16 edition. This edition never opens a data set: it reaches
// only the periods that a catalogue instance already holds, through the instance the
// record names or the one behind the host option "_HXECINTC_".
//
// First form: the custom-interval catalogue is not built yet, so no instance can be reached
// and every custom operation answers as for an interval whose table cannot be found
// (MISSING, -1 or "not custom").
#include "frame/missing.h"
#include "interval/wide_interval.h"

int is_custom_interval_name_wide(CustomIntervalCatalogInstance* instance, const char16_t* /*text*/,
                                 int /*length*/) {
    if (instance == nullptr) return 0;
    return 0;
}

int load_custom_interval_wide(WideIntervalSpec* interval, CustomIntervalTable** out) {
    if (out != nullptr) *out = nullptr;
    if (interval == nullptr) return WIDE_NO_CATALOG;
    return WIDE_NO_CATALOG;
}

CustomIntervalCatalogInstance* custom_table_owner_wide(const CustomIntervalTable* /*table*/) {
    return nullptr;
}

void custom_table_format_wide(const CustomIntervalTable* /*table*/, WideIntervalSpec* /*interval*/) {}

namespace {

// The table of a custom interval: the record's own, else the one its instance holds
// (kept in the record). Null when there is none.
CustomIntervalTable* table_of(WideIntervalSpec* interval) {
    if (interval->custom_table != nullptr) return interval->custom_table;
    CustomIntervalTable* table = nullptr;
    if (load_custom_interval_wide(interval, &table) != 0 || table == nullptr) return nullptr;
    interval->custom_table = table;
    return table;
}

}  // namespace

double advance_custom_begin_wide(WideIntervalSpec* interval, double /*start*/, double /*n*/) {
    if (interval == nullptr || table_of(interval) == nullptr) return MISSING;
    return MISSING;
}

double count_custom_periods_wide(WideIntervalSpec* interval, double /*a*/, double /*b*/) {
    if (interval == nullptr || table_of(interval) == nullptr) return MISSING;
    return MISSING;
}

int custom_interval_format_wide(WideIntervalSpec* interval, char16_t* /*name*/,
                                std::int16_t* name_length, std::int16_t* width,
                                std::int16_t* second_width) {
    if (name_length != nullptr) *name_length = 0;
    if (width != nullptr) *width = 0;
    if (second_width != nullptr) *second_width = 0;
    if (interval == nullptr || table_of(interval) == nullptr) return -1;
    return -1;
}
