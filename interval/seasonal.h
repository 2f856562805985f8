// Seasonal cycles: the larger interval in which an interval's periods repeat as seasons
// (the months of a year, the hours of a day, the working days of a week), the number of
// seasons in it, and advancing and counting where weeks meet years.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

struct CustomIntervalTable;

// An interval with its cycle and, for a custom interval, its cached periods. Caller-owned,
// usually on the stack and zero-filled before use; the engine never allocates one.
struct SeasonalIntervalSpec {
    IntervalSpec interval_record;
    // Periods of a custom interval cached by the custom-interval routines; null when none
    // is cached. The holder gives a non-null table back with release_custom_interval.
    CustomIntervalTable* custom_table;
    std::int16_t format_width;        // width of the interval's display format
    std::int16_t format_name_length;  // length of format_name
    char format_name[9];              // display format name, not terminated
    std::int32_t season_count;        // seasons in the cycle; 0 = not resolved yet
    // The cycle interval; null when the caller keeps none (the operations then work on a
    // scratch record).
    SeasonalIntervalSpec* cycle;
};

// Copies *from into *to, all but two fields: *to keeps its own `cycle` pointer, and it
// holds no cached table afterwards (the one it held is given back first; a table is never
// shared between two holders, so each releases only what it loaded).
void copy_seasonal_interval(SeasonalIntervalSpec* to, const SeasonalIntervalSpec* from);

// A zero-filled seasonal record holding *interval (no cycle, no table).
SeasonalIntervalSpec seasonal_of(const IntervalSpec& interval);

// Gives back the cached table of *record, if any, and clears the field.
void release_seasonal_table(SeasonalIntervalSpec* record);

// Status of the cycle routines.
enum CycleStatus : int {
    CYCLE_FOUND = 0,      // the cycle is settled
    CYCLE_NONE = 1,       // the interval has no such cycle (its boundaries do not line up)
    CYCLE_BAD_ARGS = 2,   // null record, kind NONE, or an inconsistent request
};

// The default cycle of *interval at `value` into *cycle and its number of seasons into
// *season_count: CYCLE_FOUND, CYCLE_NONE (cycle cleared, count 0) or CYCLE_BAD_ARGS.
int default_season_cycle(const IntervalSpec* interval, double value, IntervalSpec* cycle,
                         std::int32_t* season_count);

// The same on a seasonal record; *season_count is also an input (53 asks for the 53-week
// form of WEEK in YEAR, 52 for the 52-week form of WEEKV in YEARV), and OBS has the cycle
// OBS<m> with one season.
int default_cycle_of_interval(SeasonalIntervalSpec* record, double value, IntervalSpec* cycle,
                              std::int32_t* season_count);

// Settles the cycle of *record at `value`: requested by a season count (*requested >= 1),
// by the name in *season (an interval name), both, or neither (the default). The cycle goes
// into record->cycle (a scratch record when null) and the count into record->season_count.
int resolve_seasonality(SeasonalIntervalSpec* record, double value, const IntervalSpec* season,
                        const std::int32_t* requested);

// The longest name long_custom_cycle_name writes: an entry's name of 21 characters and the
// digits of a multiplier.
inline constexpr int LONG_CYCLE_NAME_MAX = INTERVAL_NAME_MAX + 10;

// The name of a custom interval's cycle when it passes the 21 characters a record's name
// holds: *interval's INTERVALDS entry name followed by the digits of *cycle's multiplier
// (FISCALYEARSOFTHEGROUP4), upper case, into a buffer of LONG_CYCLE_NAME_MAX characters.
// Such a cycle is kept under the entry's name alone, so its record's name is not its name;
// a name so long is no interval name the functions take. Its length, or 0 when *cycle's
// own name is its name.
int long_custom_cycle_name(const IntervalSpec* interval, const IntervalSpec* cycle, char* buffer);

// Begin of the cycle period n periods after the one holding value, with the interval's
// seasons in view (`base`, or null): years that begin with week 1 of a week year, weeks
// that begin on the first working day. MISSING when there is none.
double advance_in_cycle(SeasonalIntervalSpec* cycle_or_interval, double value, double n,
                        SeasonalIntervalSpec* base);

// Number of boundaries of *record from a to b, counting weeks within week years where the
// cycle asks for it. MISSING when there is none.
double count_in_cycle(SeasonalIntervalSpec* record, double a, double b, SeasonalIntervalSpec* base);

// Mode bits of scale_interval.
inline constexpr int SCALE_CYCLE_DEFAULT = 1;  // out's cycle: the default of the scaled interval
inline constexpr int SCALE_CYCLE_COPY = 2;     // out's cycle: S's cycle with its multiplier scaled
inline constexpr int SCALE_WIDEN = 16;         // DAY steps may widen to any named interval

// *interval taken `factor` times into *out, named as the largest whole named interval
// (MONTH x 3 is QTR, WEEK x 52 is YEAR). 0, or 2 for a null record.
int scale_interval(SeasonalIntervalSpec* interval, std::int32_t factor, SeasonalIntervalSpec* out,
                   int mode);
