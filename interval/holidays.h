// The 25 built-in holidays and the n-th weekday of a month, in the two editions of the
// engine: the 8-bit edition works through the host's date services and expands two-digit
// years; the UTF-16 edition works with the modules' own calendar, takes the year as given
// and knows the holidays also by the localized names of the host's journal "HOLIDAYJnl".
// Both editions apply one set of rules, so they give the same dates.
#pragma once

#include <cstdint>

#include "frame/host_block.h"

// HolidayCode: 20 to 44, one per row of BUILTIN_HOLIDAY_TABLE (code = row + 20).
enum HolidayCode : std::int32_t {
    HOLIDAY_EASTER = 20,
    HOLIDAY_THANKSGIVING,
    HOLIDAY_BOXING,
    HOLIDAY_CANADA,
    HOLIDAY_CHRISTMAS,
    HOLIDAY_FATHERS,
    HOLIDAY_HALLOWEEN,
    HOLIDAY_USINDEPENDENCE,
    HOLIDAY_LABOR,
    HOLIDAY_MEMORIAL,
    HOLIDAY_MOTHERS,
    HOLIDAY_NEWYEAR,
    HOLIDAY_THANKSGIVINGCANADA,
    HOLIDAY_VALENTINES,
    HOLIDAY_VICTORIA,
    HOLIDAY_CANADAOBSERVED,
    HOLIDAY_MLK,
    HOLIDAY_USPRESIDENTS,
    HOLIDAY_VETERANS,
    HOLIDAY_VETERANSUSG,
    HOLIDAY_VETERANSUSPS,
    HOLIDAY_COLUMBUS,
    HOLIDAY_JUNETEENTH,
    HOLIDAY_JUNETEENTHUSG,
    HOLIDAY_JUNETEENTHUSPS,
};

inline constexpr std::int32_t FIRST_HOLIDAY_CODE = HOLIDAY_EASTER;
inline constexpr std::int32_t LAST_HOLIDAY_CODE = HOLIDAY_JUNETEENTHUSPS;
inline constexpr int BUILTIN_HOLIDAY_COUNT = 25;
inline constexpr int HOLIDAY_NAME_FIELD = 32;

// Id of a holiday's localized name in the journal "HOLIDAYJnl": base + code.
inline constexpr std::uint32_t HOLIDAY_JOURNAL_ID_BASE = 0x857FC000u;

// How a holiday's date is found in a year.
enum class HolidayRuleKind : std::uint8_t {
    Easter,        // Easter Sunday
    FixedDay,      // month/day, moved by the weekend shifts when they are not 0
    NthWeekday,    // the n-th (5: last) `weekday` of `month`
    WeekAfterDay,  // the `weekday` that begins the week after the one holding month/day
};

struct HolidayRule {
    HolidayRuleKind kind;
    std::int8_t month;
    std::int8_t day;
    std::int8_t weekday;         // 1 Sunday to 7 Saturday
    std::int8_t n;               // NthWeekday: 1 to 5
    std::int8_t sunday_shift;    // FixedDay: days added when the day is a Sunday
    std::int8_t saturday_shift;  // FixedDay: days added when the day is a Saturday
};

// One row per holiday, in HolidayCode order: the name as a 32-character blank-padded field
// (not terminated), its length and its rule.
struct BuiltinHoliday {
    char name[HOLIDAY_NAME_FIELD];
    std::int32_t length;
    HolidayRule rule;
};

extern const BuiltinHoliday BUILTIN_HOLIDAY_TABLE[BUILTIN_HOLIDAY_COUNT];

// The row of a code, or null for a code outside 20 to 44.
const BuiltinHoliday* builtin_holiday(std::int32_t code);

// False when the holiday never falls in the month (1 to 12): every rule keeps its date in
// the month it names (the weekend moves of 1 July, 19 June and 11 November stay in it),
// Easter falls in March or April. Lets a caller skip rules that cannot match a date.
bool builtin_holiday_can_fall_in(std::int32_t code, double month);

// The holidays that can fall in a month (1 to 12) by builtin_holiday_can_fall_in, as a mask
// with bit code - 20 set for each; 0 for any other month.
std::uint32_t builtin_holidays_of_month(double month);

// How many times a holiday falls from start to end (both included), by the UTF-16 edition's
// rule: the years walked run from the year of start to the year of end, each date held into
// the calendar first; whether an occurrence counts is decided on the dates as given. Every
// rule keeps its date inside its own year and answers for every year of the calendar, so
// only the first and the last year need their date: every year between them counts once.
std::int32_t builtin_holiday_count_between(std::int32_t code, double start, double end);

// ---- 8-bit edition ------------------------------------------------------------------------

// The code of a name of exactly `length` bytes (callers pass it trimmed), compared with the
// host's text comparison; 0 when it is none of the 25.
std::int32_t holiday_code_of_name(const char* text, std::int32_t length);

// The holiday's date in a year, or MISSING. A two-digit year takes its century from the
// year cutoff; a missing year or one outside 1582 to 20000 gives MISSING, as does a code
// outside 20 to 44.
double holiday_date_by_code(std::int32_t code, double year);

// The same by name (holiday_code_of_name); an unknown name gives MISSING.
double holiday_date_by_name(const char* text, std::int32_t length, double year);

// The n-th `weekday` (1 Sunday to 7 Saturday) of a month, or MISSING. n of 5 or more is the
// last one; n below 1, a weekday outside 1 to 7 or a date outside the calendar gives MISSING.
double nth_weekday_of_month(double n, std::int32_t weekday, double month, double year);

// ---- UTF-16 edition ----------------------------------------------------------------------

// The holiday's date in a year, or MISSING. The year is taken as it is (its whole-number
// part): a year outside 1582 to 20000, a missing one or a code outside 20 to 44 gives
// MISSING. Two-digit years are not expanded here.
double holiday_date_by_code_wide(std::int32_t code, double year);

// A month of a year and its first day (date_from_mdy(month, 1, year), MISSING when there is
// none), for looking up several holidays of one month.
struct HolidayMonth {
    double year;
    double month;
    double first_day;
};

HolidayMonth holiday_month_of(double year, double month);

// holiday_date_by_code_wide(code, known.year) for a holiday that can fall in known.month:
// the same date, with the days of that month counted from its first day rather than made
// anew.
double holiday_date_in_month_wide(std::int32_t code, const HolidayMonth& known);

// nth_weekday_of_month with the modules' own calendar.
double nth_weekday_of_month_wide(double n, std::int32_t weekday, double month, double year);

// The date of the holiday whose localized name in the journal "HOLIDAYJnl" equals the
// name in any letter case, in a year checked and expanded like check_year's; MISSING when
// the journal cannot be opened, no name matches or the year is not valid.
double holiday_date_by_name_wide(const char16_t* name, std::int64_t length, double year);

// The host's journal "HOLIDAYJnl" of localized names, or null when it cannot be opened;
// the caller closes it.
MessageJournal* open_holiday_journal();

// The code (20 to 44) of a localized holiday name: the journal's texts, left-justified and
// trimmed, equal to the name in any letter case; 0 when none is, or without the journal.
std::int32_t holiday_code_of_localized_name(const char16_t* name, std::int64_t length);
