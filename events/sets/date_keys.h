// Predefined date keys: key names classified into date-key codes (built-in holidays,
// seasons of intervals, n-th weekdays of a month, outliers at a time, other events), and
// the time texts inside outlier names, in the 8-bit and the UTF-16 edition.
#pragma once

#include <array>
#include <cstdint>

#include "interval/holidays.h"
#include "interval/interval_spec.h"

struct EventSet;
struct KeywordItem;

// DateKeyCode: 0 not a date key; 19 another event of the lookup set; 20 to 44 built-in
// holidays; first + k season k of a season-name row (its name is catalogue 883 message
// first + k); 100 + n season n of the OBS cycle; the outlier codes (the same numbers as
// OBS seasons 1, 2, 5, 11, 12, 13); base + n season n of a DT-prefixed interval; 9000 to
// 9419 the n-th weekday of a month; 10000 + n season n of a custom interval.
enum DateKeyCode : std::int32_t {
    DATEKEY_NONE = 0,
    DATEKEY_EVENT = 19,
    DATEKEY_OBS_BASE = 100,
    DATEKEY_AO = 101,
    DATEKEY_LS = 102,
    DATEKEY_TC = 105,
    DATEKEY_TLS = 111,
    DATEKEY_CBLS = 112,
    DATEKEY_NLS = 113,
    DATEKEY_NTH_WEEKDAY_FIRST = 9000,
    DATEKEY_NTH_WEEKDAY_LAST = 9419,
    DATEKEY_CUSTOM_BASE = 10000,
};

// Seasons of the OBS cycle that a name OBS_n may select.
inline constexpr std::int32_t OBS_SEASON_COUNT = 100;

// One interval with named seasons: catalogue 883 holds its base word at `first` and the
// names of its seasons at first + 1 to first + count.
struct SeasonNameRange {
    std::int32_t first;
    std::int32_t count;
    std::int32_t kind;  // IntervalKind
};
// In the order of search.
inline constexpr SeasonNameRange SEASON_NAME_RANGES[] = {
    {1200, 12, KIND_MONTH},   {400, 4, KIND_QTR},        {700, 7, KIND_DAY},
    {5300, 53, KIND_WEEK},    {5200, 53, KIND_WEEKV},    {1300, 12, KIND_R445MON},
    {1350, 12, KIND_R454MON}, {1400, 12, KIND_R544MON},  {370, 4, KIND_R445QTR},
    {380, 4, KIND_R454QTR},   {390, 4, KIND_R544QTR},    {2400, 24, KIND_HOUR},
    {6000, 60, KIND_MINUTE},  {3600, 60, KIND_SECOND},   {1000, 36, KIND_TENDAY},
    {1500, 24, KIND_SEMIMONTH}, {200, 2, KIND_SEMIYEAR},
};

// Base code of the seasons of each IntervalKind (-1: no seasons): OBS 100, custom 10000,
// and for every interval with named seasons the first of its SeasonNameRange row, so a
// season has one code by either name.
inline constexpr int KIND_MESSAGE_BASE_COUNT = 66;
inline constexpr std::array<std::int32_t, KIND_MESSAGE_BASE_COUNT> KIND_MESSAGE_BASE = [] {
    std::array<std::int32_t, KIND_MESSAGE_BASE_COUNT> base{};
    for (std::int32_t& b : base) b = -1;
    base[KIND_OBS] = DATEKEY_OBS_BASE;
    base[KIND_CUSTOM] = DATEKEY_CUSTOM_BASE;
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) base[row.kind] = row.first;
    return base;
}();

// Outlier prefixes in the order they are tried.
struct OutlierKind {
    char prefix[5];
    std::int32_t length;
    std::int32_t code;
};
inline constexpr OutlierKind OUTLIER_KINDS[] = {
    {"AO", 2, DATEKEY_AO},   {"CBLS", 4, DATEKEY_CBLS}, {"LS", 2, DATEKEY_LS},
    {"NLS", 3, DATEKEY_NLS}, {"TLS", 3, DATEKEY_TLS},   {"TC", 2, DATEKEY_TC},
};

// Status of the time-text readers when a text has no recognisable form, and of
// decode_outlier_name when a name is no outlier.
inline constexpr int TIME_TEXT_NO_FORM = 11;
inline constexpr int OUTLIER_NOT_DECODED = 3;

// Room a time text needs: the widest form (21 characters of an observation number), a
// suffix of up to 3 characters, the TLS integer and the terminator.
inline constexpr int EVENT_TIME_TEXT_MAX = 48;

// ---- 8-bit edition ------------------------------------------------------------------------

// The code of a key item (its 32 characters without trailing blanks); the lookup set may
// be null.
std::int32_t classify_datekey_name(const KeywordItem* item, const EventSet* lookup_set);

// A season name or interval_n name: its code, with the interval's kind in *kind; 0 when it
// is neither. A season number below 1 or above the count of its interval's seasons gives 0.
std::int32_t season_code_of_name(const char* name, int length, std::int32_t* kind);

// A name of the form ?nWdMONYR: the code 9000 + 35 (month - 1) + 5 (weekday - 1) + (n - 1)
// with its parts (each out pointer may be null), or 0.
std::int32_t decode_nth_weekday_name(const char* name, int length, std::int32_t* n,
                                     std::int32_t* weekday, std::int32_t* month);

// An outlier name (prefix, time text, suffix OBS/DT/D, and for TLS an integer): its code
// with the time, its timing kind and the TLS integer (in *extra); 0 and *status 3 when it
// is none. `already_upper` skips upper-casing a copy.
std::int32_t decode_outlier_name(const char* name, int length, bool already_upper, double* value,
                                 std::int32_t* timing_kind, std::int32_t* extra, int* status);

// The time written as an outlier name holds it (DATE, DATETIME or INT, left-aligned,
// trailing blanks removed, NUL-terminated); its length, or -1 for another timing kind.
// The buffer holds EVENT_TIME_TEXT_MAX characters.
int format_event_time_text(double value, std::int32_t timing_kind, char* buffer);

// format_event_time_text followed by the suffix that tells the timing kind: D after a
// date, DT after a datetime whose colons become h, m and s, OBS after an observation
// number. The separators and the suffix follow the text's own length, so the names of
// five-digit years read back. Its length, or -1.
int format_event_time_name(double value, std::int32_t timing_kind, char* buffer);

// Reads a whole time text with its suffix (OBS, DT with colons or h/m/s, or D and optional
// digits): the informat status, or 11 when no form fits.
int parse_event_time_text(const char* text, int length, double* value, std::int32_t* timing_kind);

// The integer after the suffix of a time text of the timing kind (a TLS duration): the
// informat status, or 11 when the text has no such integer.
int read_time_with_informat(const char* text, int length, std::int32_t timing_kind, double* value);

// ---- UTF-16 edition -----------------------------------------------------------------------

// holiday_code_of_localized_name (a holiday by its localized name) is declared with the
// holiday rules, which share its journal lookup.

// A season name of the host's journal "HOLIDAYJnl", a base word followed by '_' and a
// season number, or an interval name followed by '_' and a number: its code, with the
// kind in *kind; 0 when it is none of these or the journal cannot be opened. Names match
// in any letter case.
std::int32_t seasonal_keyword_code(const char16_t* name, std::int64_t length, std::int32_t* kind);

// decode_outlier_name for a UTF-16 name; dates and datetimes are read by the host's format
// extension "hxefmt" for the locale en_US. 0 and *status 3 when the name is no outlier or
// the extension cannot be had.
std::int32_t parse_outlier_keyword(const char16_t* name, std::int64_t length, double* value,
                                   std::int32_t* timing_kind, std::int32_t* extra, int* status);
