// Custom intervals, first form: the catalogue does not exist yet, so no name is custom,
// nothing loads and no format is known. The parser and the printing routines already
// call these, so the catalogue can take their place without touching its callers.
#include "interval/custom_intervals.h"

#include <cstring>

#include "interval/interval_names.h"

int is_custom_interval_name(const char* /*text*/, int /*length*/) { return 0; }

int load_custom_interval(IntervalSpec* /*interval*/, CustomIntervalTable** table) {
    if (table != nullptr) *table = nullptr;
    return 0;
}

void release_custom_interval(CustomIntervalTable* /*table*/) {}

int custom_interval_format_of_spec(const IntervalSpec* /*interval*/, char* /*name*/,
                                   std::int16_t* name_length, std::int16_t* width,
                                   std::int16_t* second_width) {
    if (name_length != nullptr) *name_length = 0;
    if (width != nullptr) *width = 0;
    if (second_width != nullptr) *second_width = 0;
    return -1;
}

int find_intervalds_entry(CustomIntervalEntry* entry, IntervalSpec* /*interval*/,
                          std::int32_t* multiplier, std::int32_t* shift_index) {
    if (entry != nullptr) {
        std::memset(entry, 0, sizeof *entry);
        std::memset(entry->name, ' ', sizeof entry->name);
        std::memset(entry->libref, ' ', sizeof entry->libref);
        std::memset(entry->member, ' ', sizeof entry->member);
    }
    if (multiplier != nullptr) *multiplier = -1;
    if (shift_index != nullptr) *shift_index = -1;
    return 1;
}
