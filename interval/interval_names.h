// Interval names: parsing into an IntervalSpec, printing back, shift intervals and
// display formats.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

// Parses an 8-bit interval name (length < 0: NUL-terminated) into *interval; returns an
// IntervalNameStatus.
int parse_interval_name(const char* text, int length, IntervalSpec* interval);

// Kind code of an upper-case base word or alias of `count` (>= 2) letters, or -1.
int match_interval_keyword(const char* letters, int count);

// 65 when the custom-interval catalogue knows the text as a custom interval, 0 when not,
// a negative status when the catalogue cannot be set up.
int is_custom_interval_name(const char* text, int length);
// The same, handing back the task's catalogue in *catalogue once it is open (a catalogue
// already there is used as it is), and the text in UTF-16 in *units.
struct CustomIntervalCatalog;
struct CustomNameUnits;
int is_custom_interval_name(const char* text, int length, CustomIntervalCatalog** catalogue,
                            CustomNameUnits* units);

// The length of the name that a custom interval's name writes its multiplier and shift
// after, as the task's catalogue knows names (custom_name_forms::known_stem_length): its
// whole name, or the known name it continues (FY2 of FY22 with multiplier 2).
int custom_stem_length(const IntervalSpec* interval);

// The record parsed from a kind's base name; 1 for the custom kind and non-kinds.
int interval_spec_of_kind(int kind, IntervalSpec* interval);

// The record that the parse of "[DT]base[weekend list]W[multiplier][.shift]" gives, built
// from the kind table without writing and parsing the text: the DT prefix when datetime,
// the weekend list (digits of the flagged days and W) when weekend is not null, the
// multiplier's digits when not 0, a dot and the shift's digits when the shift is not 0.
// Texts that only a parse can answer for (a weekend list that is empty or on another
// kind, a name too long) are parsed. NAME_UNKNOWN for a code that has no base name.
int build_interval_record(int kind, bool datetime, const std::uint8_t* weekend, std::int64_t multiplier,
                          std::int64_t shift, IntervalSpec* interval);

// The record parsed from base name + multiplier digits + "." shift digits.
int build_interval_spec(int kind, int multiplier, int shift, IntervalSpec* interval);

// Writes the interval name of *interval into buffer (NUL-terminated); *capacity in, length out.
int format_interval_name(char* buffer, int* capacity, const IntervalSpec* interval);

// The interval in whose units the shift of *interval counts; 0, or 2 (out cleared).
int shift_interval_of(const IntervalSpec* interval, IntervalSpec* out);

// The same for a record that parse_interval_name just gave from the text of its own name:
// where the answer is that name parsed again (a custom interval with no shorter name the
// catalogue knows), the record itself, without the second parse.
int shift_interval_of_parsed(const IntervalSpec* interval, IntervalSpec* out);

// The same answer found by writing the shift interval's name and parsing it: the way
// shift_interval_of takes for custom intervals and odd records, and what its tests compare
// it with.
int shift_interval_by_name(const IntervalSpec* interval, IntervalSpec* out);

// Recommended display format of values of *interval: the name (not terminated; at most 8
// characters for built-in kinds, at most 32 for a custom interval, so the buffer holds 32)
// and its long and short widths. A custom interval whose format is unknown gets length 0.
void default_interval_format(const IntervalSpec* interval, char* name, std::int16_t* name_length,
                             std::int16_t* long_width, std::int16_t* short_width);

// Category of a display format name: 'o', 'd', 's' or 0.
char format_category_of(const char* name, int length);

// Value type of a format name: 4 number, 8 date, 9 time, 10 datetime, 0 other, -1 unknown.
int format_value_type_of(const char* name, int length);
