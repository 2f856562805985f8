// The UTF-16 edition of the interval engine: the parsed interval name on UTF-16 text, its
// advance (without alignment) and count, and the calendar helpers that stand in for the
// host's date services.
//
// The edition shares the grammar of interval names and the arithmetic of advancing and
// counting with the 8-bit edition; it differs in how it reads text (UTF-16 classes and case
// mapping), in computing dates with the modules' own calendar instead of the host's date
// services, in reporting nothing to the host, and in reaching only custom intervals whose
// periods a catalogue instance already holds.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

struct CustomIntervalTable;
struct CustomIntervalCatalogInstance;

inline constexpr int WIDE_FORMAT_NAME_MAX = 9;

// Status of load_custom_interval_wide when no catalogue instance can be reached.
inline constexpr int WIDE_NO_CATALOG = static_cast<int>(0x803fc009u);

struct WideIntervalSpec {
    std::uint16_t domain;        // IntervalDomain character
    std::uint8_t kind;           // IntervalKind
    std::int32_t multiplier;     // 1 to 2147483647
    std::int32_t shift_index;    // shift minus 1
    std::uint8_t workdays;       // WEEKDAY only
    std::uint8_t weekend[7];     // WEEKDAY only, Sunday first; 1 = weekend day
    char16_t name[22];           // as the caller gave it, at most 21 units, the rest zero
    std::int16_t name_length;
    // Set only for a custom interval.
    CustomIntervalTable* custom_table;               // owned by the catalogue instance
    CustomIntervalCatalogInstance* catalog_instance; // the instance that knows the interval
    std::int16_t format_width;
    std::int16_t format_name_length;
    char16_t format_name[WIDE_FORMAT_NAME_MAX];

    // The length of `name` that can be read: name_length held to 0 to INTERVAL_NAME_MAX.
    int name_size() const {
        return name_length < 0 ? 0 : name_length > INTERVAL_NAME_MAX ? INTERVAL_NAME_MAX : name_length;
    }
};

// ---- Names ------------------------------------------------------------------------------

// Parses a UTF-16 interval name (length < 0: NUL-terminated) into *interval; returns an
// IntervalNameStatus. A custom interval is recognized only through the catalogue instances
// that *interval already refers to (a record that held a custom interval before).
int parse_interval_name_wide(const char16_t* text, int length, WideIntervalSpec* interval);

// Value 0 to 9 of an ASCII digit unit, or -1.
int digit_value_wide(const char16_t* unit);

// 65 when the instance knows the text as a custom interval, else 0 (also for no instance).
int is_custom_interval_name_wide(CustomIntervalCatalogInstance* instance, const char16_t* text,
                                 int length);

// The table the catalogue instance already holds for the custom interval *interval (out null
// when it holds none): 0, or a negative status (WIDE_NO_CATALOG without any instance).
int load_custom_interval_wide(WideIntervalSpec* interval, CustomIntervalTable** out);

// Recommended display format of values of *interval, as default_interval_format gives it,
// in UTF-16 units (the buffer holds 32 units).
void default_interval_format_wide(const WideIntervalSpec* interval, char16_t* name,
                                  std::int16_t* name_length, std::int16_t* long_width,
                                  std::int16_t* short_width);

// ---- Advance and count ------------------------------------------------------------------

// The begin of the interval n intervals after the one holding start, or MISSING.
double zintnx2_wide(WideIntervalSpec* interval, double start, double n);

// Number of interval boundaries from a to b, or MISSING.
double zintck2_wide(WideIntervalSpec* interval, double a, double b);

// Month-based kinds (TENDAY to the retail years) stepped on the modules' own calendar.
double advance_month_based_wide(int kind, double day, double n, std::int32_t multiplier,
                                std::int32_t shift_index);

// ---- Calendar helpers -------------------------------------------------------------------

// Date of a month, day and year (a year of 0 to 99 is expanded with the cutoff). The day is
// not checked, so 29 February of a common year is 1 March; a month outside 1 to 12 gives
// MISSING.
double date_from_mdy_wide(int month, int day, int year);

// Month, day and year of a date; 0. A date that is not finite or whose year does not fit
// a 32-bit integer gives -1 with all three 0.
int mdy_from_date_wide(int* month, int* day, int* year, double date);

// Year, month and day of a year * 1000 + day-of-year value (a year of 0 to 99 is expanded);
// 0. A day of the year beyond December's end is left in December.
int mdy_from_julian_wide(int* year, int* month, int* day, double julian);

// ---- Custom intervals -------------------------------------------------------------------

// The period operations of the 8-bit edition (custom_periods.h) on the record's table, or
// on the one its catalogue instance holds (looked up for the call and given back). Without
// a table they fail quietly: -1 for the status operations, MISSING for the values.
// Requests and answers use the markers .F, .L, .M, .I (and .B, .A, .H from classification).

// Period number, begin, end and season of the period holding x (or named by .F, .M, .L).
int find_custom_period_wide(WideIntervalSpec* interval, double x, double* index, double* begin,
                            double* end, double* season);
// Begin, end and season of period k (or of the last row's period for .L).
int lookup_custom_period_wide(WideIntervalSpec* interval, double k, double* begin, double* end,
                              double* season);
// Period 1 and period 0; the second argument plays no part.
int first_custom_period_wide(WideIntervalSpec* interval, double ignored, double* begin, double* end,
                             double* season);
int custom_period_zero_wide(WideIntervalSpec* interval, double ignored, double* begin, double* end,
                            double* season);

// Number of custom periods from a to b, or MISSING.
double count_custom_periods_wide(WideIntervalSpec* interval, double a, double b);

// Begin of the custom period n periods after the one holding start (the markers .F, .L, .M
// and .I as start), or MISSING.
double advance_custom_begin_wide(WideIntervalSpec* interval, double start, double n);

// Begin, end and season of the period before the one that x names (MISSING in all three
// when there is none).
void previous_custom_period_wide(WideIntervalSpec* interval, double x, double* begin, double* end,
                                 double* season);

// Number of seasons (the largest SEASON), or MISSING (also for combined periods).
double custom_season_count_wide(WideIntervalSpec* interval);

// First (which <= 0) and last (which >= 0) known bounds with their rows and modes u'B' or
// u'E'; custom_period_bounds_by_index_wide gives the values alone. 0 or -1.
int custom_period_extent_wide(WideIntervalSpec* interval, int which, double* first_value,
                              std::int64_t* first_row, char16_t* first_mode, double* last_value,
                              std::int64_t* last_row, char16_t* last_mode);
int custom_period_bounds_by_index_wide(WideIntervalSpec* interval, int which, double* first_value,
                                       double* last_value);

// The row holding x, or .B, .A, .H; MISSING on failure or without a table. Out-parameters
// may be null.
double classify_against_custom_periods_wide(WideIntervalSpec* interval, double x, double* index,
                                            double* begin, double* end);

// The catalogue instance that owns a table (null for a null table).
CustomIntervalCatalogInstance* custom_table_owner_wide(const CustomIntervalTable* table);

// Copies a table's display format name (at most 9 units) and width into the record when
// the table holds one.
void custom_table_format_wide(const CustomIntervalTable* table, WideIntervalSpec* interval);

// Display format of a custom interval: 0, or -1 when none is known.
int custom_interval_format_wide(WideIntervalSpec* interval, char16_t* name,
                                std::int16_t* name_length, std::int16_t* width,
                                std::int16_t* second_width);
