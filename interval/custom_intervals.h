// Entry points of the custom-interval routines that the name parser and the printing
// routines call. Custom intervals come from INTERVALDS data sets through the host's
// catalogue extension; until that catalogue is built these answer "not custom" or
// failure, so every name that is not built in is an unknown name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interval/interval_spec.h"

// Periods of one custom interval, owned by the catalogue instance.
struct CustomIntervalTable;

// One INTERVALDS entry: an interval name and the data set (libref.member or member) that
// holds its periods. Texts are upper case and blank-padded; a blank entry (no match) has
// all three lengths 0 and all three fields blank.
struct CustomIntervalEntry {
    std::int16_t name_length;    // at most 32
    char name[32];
    std::int16_t libref_length;  // without trailing blanks; 0 when there is none
    char libref[32];
    std::int16_t member_length;  // without trailing blanks
    char member[32];
};
static_assert(sizeof(CustomIntervalEntry) == 102);
static_assert(offsetof(CustomIntervalEntry, name) == 2);
static_assert(offsetof(CustomIntervalEntry, libref_length) == 34);
static_assert(offsetof(CustomIntervalEntry, libref) == 36);
static_assert(offsetof(CustomIntervalEntry, member_length) == 68);
static_assert(offsetof(CustomIntervalEntry, member) == 70);

// The INTERVALDS entry that names the custom interval of *interval, copied into *entry,
// with the multiplier and shift index the match implies; upper-cases interval->name in
// place. No match: the blank entry, both numbers -1, and 1 is returned (0 on a match).
int find_intervalds_entry(CustomIntervalEntry* entry, IntervalSpec* interval,
                          std::int32_t* multiplier, std::int32_t* shift_index);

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
