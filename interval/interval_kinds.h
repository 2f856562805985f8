// The interval kinds as one table: per kind its code, its base name and the other words
// that name it, the domain of its values, the unit and interval in which a shift counts,
// the length of one unit, the display format recommended for its values and its retail
// calendar. Parsing, printing, shift intervals, default formats and the arithmetic read
// these rows; a new answer for a kind is a change of its row.
//
// The custom kind has no row: its name, format and units are those of its data set.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "interval/interval_spec.h"

// A display format recommended for values of a kind: its name for date values and for
// datetime values, and its long and short widths. A null name: the format follows the
// domain (DATE for dates, DATETIME for the rest).
struct KindFormat {
    const char* date_name;
    const char* datetime_name;
    std::int16_t long_width;
    std::int16_t short_width;
};

struct IntervalKindRow {
    std::uint8_t kind;            // IntervalKind
    std::string_view words;       // the base name first, then the other words, blank-separated
    char domain;                  // domain of a name without a DT or T prefix
    std::uint8_t shift_units;     // a shift s is accepted when 1 <= s <= multiplier x units
    std::uint8_t shift_kind;      // the kind in whose units the shift counts
    std::int32_t unit_seconds;    // seconds in one unit of the time kinds, else 0
    std::int32_t unit_days;       // days in one unit of DAY, WEEK and WEEKV, else 0
    std::int32_t unit_weeks;      // weeks in one unit of WEEK, WEEKV and YEARV, else 0
    std::int32_t unit_months;     // months in one unit of the kinds counted in months, else 0
    std::int16_t retail_code;     // 445, 454 or 544 for the retail kinds, else 0
    KindFormat format;            // recommended format without a shift
    KindFormat shifted_format;    // recommended format with a shift
};

namespace interval_kinds_detail {

inline constexpr KindFormat kByDomain{nullptr, nullptr, 0, 0};
inline constexpr KindFormat kPlainD{"D", "D", 9, 7};
inline constexpr KindFormat kDateTime16{"DATETIME", "DATETIME", 16, 16};
inline constexpr KindFormat kDateTime13{"DATETIME", "DATETIME", 13, 13};
inline constexpr KindFormat kDateTime10{"DATETIME", "DATETIME", 10, 10};
inline constexpr KindFormat kDate{"DATE", "DTDATE", 9, 7};
inline constexpr KindFormat kWeekDate{"WEEKDATX", "DTWKDATX", 17, 15};
inline constexpr KindFormat kIsoWeek{"WEEKV", "DTWEEKV", 9, 7};
inline constexpr KindFormat kMonthYear{"MONYY", "DTMONYY", 7, 5};
inline constexpr KindFormat kYearQuarter{"YYQC", "DTYYQC", 6, 4};
inline constexpr KindFormat kYear{"YEAR", "DTYEAR", 4, 2};

}  // namespace interval_kinds_detail

// clang-format off
inline constexpr IntervalKindRow kIntervalKinds[] = {
    // kind         words                                                         domain shift: units kind     unit: s  d  w  m  retail  formats: plain, shifted
    {KIND_NONE,      "NONE",                                                        'u', 1,  KIND_NONE,      0, 0, 0, 0,  0,
     interval_kinds_detail::kPlainD, interval_kinds_detail::kPlainD},
    {KIND_OBS,       "OBS",                                                         'o', 1,  KIND_OBS,       0, 0, 0, 0,  0,
     interval_kinds_detail::kByDomain, interval_kinds_detail::kByDomain},
    {KIND_SECOND,    "SECOND SECONDS SEC",                                          's', 1,  KIND_SECOND,    1, 0, 0, 0,  0,
     interval_kinds_detail::kDateTime16, interval_kinds_detail::kDateTime16},
    {KIND_MINUTE,    "MINUTE MINUTES MIN",                                          's', 1,  KIND_MINUTE,   60, 0, 0, 0,  0,
     interval_kinds_detail::kDateTime13, interval_kinds_detail::kDateTime16},
    {KIND_HOUR,      "HOUR HOURLY HOURS HR",                                        's', 1,  KIND_HOUR,   3600, 0, 0, 0,  0,
     interval_kinds_detail::kDateTime10, interval_kinds_detail::kDateTime13},
    {KIND_DAY,       "DAY DAILY DAYS",                                              'd', 1,  KIND_DAY,       0, 1, 0, 0,  0,
     interval_kinds_detail::kDate, interval_kinds_detail::kDate},
    {KIND_WEEKDAY,   "WEEKDAY WEEKDAYS",                                            'd', 1,  KIND_WEEKDAY,   0, 0, 0, 0,  0,
     interval_kinds_detail::kDate, interval_kinds_detail::kDate},
    {KIND_WEEK,      "WEEK WEEKLY WEEKS",                                           'd', 7,  KIND_DAY,       0, 7, 1, 0,  0,
     interval_kinds_detail::kWeekDate, interval_kinds_detail::kWeekDate},
    {KIND_WEEKV,     "WEEKV",                                                       'd', 7,  KIND_DAY,       0, 7, 1, 0,  0,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_TENDAY,    "TENDAY",                                                      'd', 1,  KIND_TENDAY,    0, 0, 0, 1,  0,
     interval_kinds_detail::kDate, interval_kinds_detail::kDate},
    {KIND_SEMIMONTH, "SEMIMONTH SEMIMONTHLY SEMIMONTHS SEMIMON",                    'd', 1,  KIND_SEMIMONTH, 0, 0, 0, 1,  0,
     interval_kinds_detail::kDate, interval_kinds_detail::kDate},
    {KIND_MONTH,     "MONTH MONTHLY MONTHS MON",                                    'd', 1,  KIND_MONTH,     0, 0, 0, 1,  0,
     interval_kinds_detail::kMonthYear, interval_kinds_detail::kMonthYear},
    {KIND_R445MON,   "R445MON",                                                     'd', 1,  KIND_R445MON,   0, 0, 0, 1,  445,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_R454MON,   "R454MON",                                                     'd', 1,  KIND_R454MON,   0, 0, 0, 1,  454,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_R544MON,   "R544MON",                                                     'd', 1,  KIND_R544MON,   0, 0, 0, 1,  544,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_QTR,       "QTR QUARTER QUARTERLY QUARTERS QTRLY QTRS",                   'd', 3,  KIND_MONTH,     0, 0, 0, 3,  0,
     interval_kinds_detail::kYearQuarter, interval_kinds_detail::kMonthYear},
    {KIND_R445QTR,   "R445QTR",                                                     'd', 3,  KIND_R445MON,   0, 0, 0, 3,  445,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_R454QTR,   "R454QTR",                                                     'd', 3,  KIND_R454MON,   0, 0, 0, 3,  454,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_R544QTR,   "R544QTR",                                                     'd', 3,  KIND_R544MON,   0, 0, 0, 3,  544,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_SEMIYEAR,  "SEMIYEAR SEMIYEARLY SEMIYEARS SEMIYR SEMIANNUAL SEMIANN",     'd', 6,  KIND_MONTH,     0, 0, 0, 6,  0,
     interval_kinds_detail::kMonthYear, interval_kinds_detail::kMonthYear},
    {KIND_YEAR,      "YEAR YEARS YEARLY YR ANNUAL ANNUALLY ANNUALS",                'd', 12, KIND_MONTH,     0, 0, 0, 12, 0,
     interval_kinds_detail::kYear, interval_kinds_detail::kMonthYear},
    {KIND_R445YR,    "R445YR",                                                      'd', 12, KIND_R445MON,   0, 0, 0, 12, 445,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_R454YR,    "R454YR",                                                      'd', 12, KIND_R454MON,   0, 0, 0, 12, 454,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_R544YR,    "R544YR",                                                      'd', 12, KIND_R544MON,   0, 0, 0, 12, 544,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
    {KIND_YEARV,     "YEARV",                                                       'd', 52, KIND_WEEKV,     0, 0, 52, 0,  0,
     interval_kinds_detail::kIsoWeek, interval_kinds_detail::kIsoWeek},
};
// clang-format on

inline constexpr int kIntervalKindCount = static_cast<int>(std::size(kIntervalKinds));

namespace interval_kinds_detail {

struct RowIndex {
    std::int8_t of_code[256];
};

constexpr RowIndex make_row_index() {
    RowIndex index{};
    for (auto& entry : index.of_code) entry = -1;
    for (int r = 0; r < kIntervalKindCount; ++r) index.of_code[kIntervalKinds[r].kind] = static_cast<std::int8_t>(r);
    return index;
}

inline constexpr RowIndex kRowIndex = make_row_index();

}  // namespace interval_kinds_detail

// The index in kIntervalKinds of a kind code's row; -1 for the custom kind and for codes
// that are no kind. (Compile-time code uses the index: some compilers' checking builds do
// not compare addresses with null at compile time.)
constexpr int interval_kind_index(int kind) {
    if (kind < 0 || kind > 255) return -1;
    return interval_kinds_detail::kRowIndex.of_code[kind];
}

// The row of a kind code; null for the custom kind and for codes that are no kind.
constexpr const IntervalKindRow* interval_kind_row(int kind) {
    const int r = interval_kind_index(kind);
    return r < 0 ? nullptr : &kIntervalKinds[r];
}

namespace interval_kinds_detail {

// The length of each row's base name, the first of its words.
struct BaseNameLengths {
    std::uint8_t of_row[kIntervalKindCount];
};

constexpr BaseNameLengths make_base_name_lengths() {
    BaseNameLengths lengths{};
    for (int r = 0; r < kIntervalKindCount; ++r) {
        const std::string_view words = kIntervalKinds[r].words;
        std::size_t n = 0;
        while (n < words.size() && words[n] != ' ') ++n;
        lengths.of_row[r] = static_cast<std::uint8_t>(n);
    }
    return lengths;
}

inline constexpr BaseNameLengths kBaseNameLengths = make_base_name_lengths();

}  // namespace interval_kinds_detail

// The base name of a kind (the first of its words); empty for codes without a row.
constexpr std::string_view kind_base_name(int kind) {
    const int r = interval_kind_index(kind);
    if (r < 0) return {};
    return kIntervalKinds[r].words.substr(0, interval_kinds_detail::kBaseNameLengths.of_row[r]);
}

// A base name zero-filled to 16 characters, to be copied as one block.
struct PaddedBaseName {
    char text[16];
};
static_assert(2 + sizeof(PaddedBaseName::text) <= sizeof(IntervalSpec::name),
              "a DT prefix and a padded base name fit a name field");

namespace interval_kinds_detail {

struct PaddedBaseNames {
    PaddedBaseName of_row[kIntervalKindCount];
};

constexpr PaddedBaseNames make_padded_base_names() {
    PaddedBaseNames names{};
    for (int r = 0; r < kIntervalKindCount; ++r) {
        for (int i = 0; i < kBaseNameLengths.of_row[r]; ++i) names.of_row[r].text[i] = kIntervalKinds[r].words[i];
    }
    return names;
}

inline constexpr PaddedBaseNames kPaddedBaseNames = make_padded_base_names();

}  // namespace interval_kinds_detail

// The padded base name of a kind that has a row.
inline const char* kind_padded_base_name(int kind) {
    return interval_kinds_detail::kPaddedBaseNames.of_row[interval_kind_index(kind)].text;
}

// Shift units of a kind: 1 for the custom kind and for codes without a row.
constexpr int kind_shift_units(int kind) {
    const int r = interval_kind_index(kind);
    return r >= 0 ? kIntervalKinds[r].shift_units : 1;
}

// Retail calendar code (445, 454, 544) of a retail kind; 0 for the civil kinds.
constexpr int kind_retail_code(int kind) {
    const int r = interval_kind_index(kind);
    return r >= 0 ? kIntervalKinds[r].retail_code : 0;
}

// Seconds in one unit of a time kind (SECOND, MINUTE, HOUR); 0 for any other code.
constexpr int kind_unit_seconds(int kind) {
    const int r = interval_kind_index(kind);
    return r >= 0 ? kIntervalKinds[r].unit_seconds : 0;
}

// Days in one unit of DAY, WEEK and WEEKV; 0 for any other code.
constexpr int kind_unit_days(int kind) {
    const int r = interval_kind_index(kind);
    return r >= 0 ? kIntervalKinds[r].unit_days : 0;
}

// Months in one unit of a kind counted in months (TENDAY and SEMIMONTH count 1, their
// parts of a month being their own rule); 0 for any other code.
constexpr int kind_unit_months(int kind) {
    const int r = interval_kind_index(kind);
    return r >= 0 ? kIntervalKinds[r].unit_months : 0;
}

// The longest word of the table, and the number of words.
inline constexpr int kLongestKindWord = [] {
    int longest = 0;
    for (const IntervalKindRow& row : kIntervalKinds) {
        int length = 0;
        for (char c : row.words) {
            length = c == ' ' ? 0 : length + 1;
            if (length > longest) longest = length;
        }
    }
    return longest;
}();

inline constexpr int kKindWordCount = [] {
    int count = 0;
    for (const IntervalKindRow& row : kIntervalKinds) {
        bool in_word = false;
        for (char c : row.words) {
            if (c != ' ' && !in_word) ++count;
            in_word = c != ' ';
        }
    }
    return count;
}();

static_assert(kKindWordCount == 59);
static_assert(kLongestKindWord <= 16, "keyword lookup compares at most 16 letters");
