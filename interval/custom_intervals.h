// Entry points of the custom-interval routines that the name parser and the printing
// routines call. Custom intervals come from INTERVALDS data sets through the host's
// catalogue extension; until that catalogue is built these answer "not custom" or
// failure, so every name that is not built in is an unknown name.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

// Periods of one custom interval, owned by the catalogue instance.
struct CustomIntervalTable;

// Loads (or finds) the periods of the custom interval that *interval names. 0 with *table set
// (null when the instance knows no such interval), or a negative host status.
int load_custom_interval(IntervalSpec* interval, CustomIntervalTable** table);

// Gives a table back to its owner. A null table is ignored.
void release_custom_interval(CustomIntervalTable* table);

// Display format of the values of the custom interval *interval: the name (not terminated, at
// most 32 characters), its length and two widths, all three set to 0 first. Works on a
// temporary seasonal record holding *interval and releases any table it loaded. 0 or -1.
int custom_interval_format_of_spec(const IntervalSpec* interval, char* name,
                                   std::int16_t* name_length, std::int16_t* width,
                                   std::int16_t* second_width);
