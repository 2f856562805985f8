// The holiday rules and the n-th weekday of a month. One template applies the rules; the
// two editions differ only in the means they give it (how a date is made from a month,
// day and year, how its month is read, how Easter is found) and in how they take the year.
#include "interval/holidays.h"

#include <cmath>
#include <cstddef>

#include "frame/calendar.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text_u16.h"
#include "interval/interval_arith.h"
#include "interval/interval_spec.h"
#include "interval/wide_interval.h"

namespace {

constexpr std::int8_t SUNDAY = 1;
constexpr std::int8_t MONDAY = 2;
constexpr std::int8_t THURSDAY = 5;
constexpr std::int8_t LAST = 5;

consteval HolidayRule easter() { return {HolidayRuleKind::Easter, 0, 0, 0, 0, 0, 0}; }
consteval HolidayRule fixed(std::int8_t month, std::int8_t day, std::int8_t sunday_shift = 0,
                            std::int8_t saturday_shift = 0) {
    return {HolidayRuleKind::FixedDay, month, day, 0, 0, sunday_shift, saturday_shift};
}
consteval HolidayRule nth(std::int8_t n, std::int8_t weekday, std::int8_t month) {
    return {HolidayRuleKind::NthWeekday, month, 0, weekday, n, 0, 0};
}
consteval HolidayRule week_after(std::int8_t month, std::int8_t day, std::int8_t weekday) {
    return {HolidayRuleKind::WeekAfterDay, month, day, weekday, 0, 0, 0};
}

template <std::size_t N>
consteval BuiltinHoliday holiday(const char (&name)[N], HolidayRule rule) {
    static_assert(N - 1 <= HOLIDAY_NAME_FIELD);
    BuiltinHoliday row{};
    for (int i = 0; i < HOLIDAY_NAME_FIELD; ++i) {
        row.name[i] = static_cast<std::size_t>(i) + 1 < N ? name[i] : ' ';
    }
    row.length = static_cast<std::int32_t>(N - 1);
    row.rule = rule;
    return row;
}

}  // namespace

constexpr BuiltinHoliday BUILTIN_HOLIDAY_TABLE[BUILTIN_HOLIDAY_COUNT] = {
    holiday("EASTER", easter()),
    holiday("THANKSGIVING", nth(4, THURSDAY, 11)),
    holiday("BOXING", fixed(12, 26)),
    holiday("CANADA", fixed(7, 1)),
    holiday("CHRISTMAS", fixed(12, 25)),
    holiday("FATHERS", nth(3, SUNDAY, 6)),
    holiday("HALLOWEEN", fixed(10, 31)),
    holiday("USINDEPENDENCE", fixed(7, 4)),
    holiday("LABOR", nth(1, MONDAY, 9)),
    holiday("MEMORIAL", nth(LAST, MONDAY, 5)),
    holiday("MOTHERS", nth(2, SUNDAY, 5)),
    holiday("NEWYEAR", fixed(1, 1)),
    holiday("THANKSGIVINGCANADA", nth(2, MONDAY, 10)),
    holiday("VALENTINES", fixed(2, 14)),
    holiday("VICTORIA", week_after(5, 17, MONDAY)),
    holiday("CANADAOBSERVED", fixed(7, 1, +1, 0)),
    holiday("MLK", nth(3, MONDAY, 1)),
    holiday("USPRESIDENTS", nth(3, MONDAY, 2)),
    holiday("VETERANS", fixed(11, 11)),
    holiday("VETERANSUSG", fixed(11, 11, +1, -1)),
    holiday("VETERANSUSPS", fixed(11, 11, +1, 0)),
    holiday("COLUMBUS", nth(2, MONDAY, 10)),
    holiday("JUNETEENTH", fixed(6, 19)),
    holiday("JUNETEENTHUSG", fixed(6, 19, +1, -1)),
    holiday("JUNETEENTHUSPS", fixed(6, 19, +1, 0)),
};

static_assert(BUILTIN_HOLIDAY_TABLE[HOLIDAY_CHRISTMAS - FIRST_HOLIDAY_CODE].length == 9);
static_assert(BUILTIN_HOLIDAY_TABLE[LAST_HOLIDAY_CODE - FIRST_HOLIDAY_CODE].length == 14);

const BuiltinHoliday* builtin_holiday(std::int32_t code) {
    if (code < FIRST_HOLIDAY_CODE || code > LAST_HOLIDAY_CODE) return nullptr;
    return &BUILTIN_HOLIDAY_TABLE[code - FIRST_HOLIDAY_CODE];
}

bool builtin_holiday_can_fall_in(std::int32_t code, double month) {
    const BuiltinHoliday* row = builtin_holiday(code);
    if (row == nullptr) return false;
    if (row->rule.kind == HolidayRuleKind::Easter) return month == 3.0 || month == 4.0;
    return month == static_cast<double>(row->rule.month);
}

namespace {

constexpr std::uint32_t month_mask(int month) {
    std::uint32_t mask = 0;
    for (int row = 0; row < BUILTIN_HOLIDAY_COUNT; ++row) {
        const HolidayRule& rule = BUILTIN_HOLIDAY_TABLE[row].rule;
        const bool falls = rule.kind == HolidayRuleKind::Easter ? month == 3 || month == 4 : month == rule.month;
        if (falls) mask |= std::uint32_t{1} << row;
    }
    return mask;
}

constexpr std::uint32_t kHolidaysOfMonth[13] = {
    0,  month_mask(1), month_mask(2), month_mask(3), month_mask(4),  month_mask(5),  month_mask(6),
    month_mask(7), month_mask(8), month_mask(9), month_mask(10), month_mask(11), month_mask(12),
};

}  // namespace

std::uint32_t builtin_holidays_of_month(double month) {
    if (!(month >= 1 && month <= 12) || month != static_cast<double>(static_cast<int>(month))) return 0;
    return kHolidaysOfMonth[static_cast<int>(month)];
}

namespace {

// Weeks that begin on each weekday: the records of "WEEK.1" (Sunday) to "WEEK.7"
// (Saturday) of each edition, built directly.
template <class Record>
consteval Record week_starting_on(int weekday) {
    Record week{};
    week.domain = DOMAIN_DATE;
    week.kind = KIND_WEEK;
    week.multiplier = 1;
    week.shift_index = weekday - 1;
    const char name[] = {'W', 'E', 'E', 'K', '.', static_cast<char>('0' + weekday)};
    for (int i = 0; i < 6; ++i) week.name[i] = name[i];
    week.name_length = 6;
    return week;
}

template <class Record>
constexpr Record kWeeks[7] = {
    week_starting_on<Record>(1), week_starting_on<Record>(2), week_starting_on<Record>(3),
    week_starting_on<Record>(4), week_starting_on<Record>(5), week_starting_on<Record>(6),
    week_starting_on<Record>(7),
};

// The means of the 8-bit edition: the host's date services and the 8-bit advance.
struct HostCalendar {
    static double date(double month, double day, double year) { return host_mdy(month, day, year); }
    static double month_of(double date) { return host_month(date); }
    // The month of the first day of `month`, made by date(month, 1, year).
    static double month_of_first(double, double first) { return host_month(first); }
    static double easter(double year) { return easter_date_host(year); }
    // The beginning of the week (of those that begin on `weekday`) n weeks after the one
    // that holds `start`.
    static double week_begin(std::int32_t weekday, double start, double n) {
        return zintnx2(&kWeeks<IntervalSpec>[weekday - 1], start, n);
    }
};

// The means of the UTF-16 edition: the modules' own calendar and the UTF-16 advance.
struct OwnCalendar {
    static double date(double month, double day, double year) { return date_from_mdy(month, day, year); }
    static double month_of(double date) { return month_of_date(date); }
    // date_from_mdy takes the whole-number part of the month, and a valid first day is in it.
    static double month_of_first(double month, double) { return std::trunc(month); }
    static double easter(double year) { return easter_date(year); }
    static double week_begin(std::int32_t weekday, double start, double n) {
        WideIntervalSpec week = kWeeks<WideIntervalSpec>[weekday - 1];
        return zintnx2_wide(&week, start, n);
    }
};

// The modules' own calendar with the first day of one month known: a day of that month is
// that first day plus the day's number less one, as date_from_mdy would count it (the day
// numbers of a month run on without a gap); any other date is made as OwnCalendar makes it.
struct MonthKnownCalendar : OwnCalendar {
    double year;
    double month;
    double first_day;  // date_from_mdy(month, 1, year); MISSING when there is none

    double date(double m, double day, double y) const {
        if (y == year && m == month && !is_missing(first_day) && day >= 1.0 && day <= days_in_month() &&
            day == std::trunc(day)) {
            return first_day + (day - 1.0);
        }
        return OwnCalendar::date(m, day, y);
    }

    // At least 28; read only once the first day is known, so the month and year are valid.
    double days_in_month() const {
        constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int m = static_cast<int>(month);
        if (m < 1 || m > 12) return 28.0;
        return kLengths[m - 1] + (m == 2 && is_leap_year(static_cast<std::int64_t>(year)) ? 1 : 0);
    }
};

// Weekday tests use the host's weekday service in both editions.
bool weekday_is(double date, std::int32_t weekday) {
    return host_weekday(date) == static_cast<double>(weekday);
}

template <class Calendar>
double nth_weekday(const Calendar& calendar, double n, std::int32_t weekday, double month, double year) {
    if (weekday < 1 || weekday > 7) return MISSING;
    if (!(n >= 1.0)) return MISSING;  // no weekday before the first; also a NaN
    const double count = n < 5.0 ? n : 5.0;
    const double first = calendar.date(month, 1.0, year);
    if (is_missing(first)) return MISSING;
    // The first of the month is itself the first such weekday, or the first one follows it.
    const double steps = weekday_is(first, weekday) ? count - 1.0 : count;
    double result = calendar.week_begin(weekday, first, steps);
    if (count == 5.0) {
        // The fifth lies in the next month, or past 31 December 20000 (December 20000 has
        // its last such weekday in the calendar all the same): the last is the fourth.
        if (is_missing(result)) {
            result = calendar.week_begin(weekday, first, steps - 1.0);
        } else if (calendar.month_of(result) != calendar.month_of_first(month, first)) {
            result -= 7.0;
        }
    }
    return is_not_finite(result) ? MISSING : result;
}

// The date of a holiday in a year the caller has checked.
template <class Calendar>
double holiday_in_year(const Calendar& calendar, const HolidayRule& rule, double year) {
    double date = MISSING;
    switch (rule.kind) {
    case HolidayRuleKind::Easter:
        date = calendar.easter(year);
        break;
    case HolidayRuleKind::FixedDay:
        date = calendar.date(rule.month, rule.day, year);
        if (!is_missing(date) && (rule.sunday_shift != 0 || rule.saturday_shift != 0)) {
            const double weekday = host_weekday(date);
            if (weekday == 1.0) date += rule.sunday_shift;
            if (weekday == 7.0) date += rule.saturday_shift;
        }
        break;
    case HolidayRuleKind::NthWeekday:
        date = nth_weekday(calendar, rule.n, rule.weekday, rule.month, year);
        break;
    case HolidayRuleKind::WeekAfterDay:
        date = calendar.date(rule.month, rule.day, year);
        if (!is_missing(date)) date = calendar.week_begin(rule.weekday, date, 1.0);
        break;
    }
    return is_not_finite(date) ? MISSING : date;
}

// Code of a localized name: the journal's texts, left-justified and trimmed, compared in
// any letter case.
std::int32_t code_of_localized_name(MessageJournal* journal, const char16_t* name,
                                    std::int64_t length) {
    for (std::int32_t code = FIRST_HOLIDAY_CODE; code <= LAST_HOLIDAY_CODE; ++code) {
        char16_t text[HOLIDAY_NAME_FIELD];
        const std::uint32_t id = HOLIDAY_JOURNAL_ID_BASE + static_cast<std::uint32_t>(code);
        if (journal_message_text(journal, id, text, HOLIDAY_NAME_FIELD, nullptr) != 0) continue;
        std::int64_t content = 0;
        justify_field_u16(text, HOLIDAY_NAME_FIELD, 'l', &content, nullptr);
        if (content == length && equal_ignore_case_u16(text, content, name, length) != 0) return code;
    }
    return 0;
}

}  // namespace

// ---- 8-bit edition ------------------------------------------------------------------------

std::int32_t holiday_code_of_name(const char* text, std::int32_t length) {
    if (text == nullptr) return 0;
    for (const BuiltinHoliday& row : BUILTIN_HOLIDAY_TABLE) {
        if (row.length == length && host_compare_text(text, row.name, length) == 0) {
            return static_cast<std::int32_t>(&row - BUILTIN_HOLIDAY_TABLE) + FIRST_HOLIDAY_CODE;
        }
    }
    return 0;
}

double holiday_date_by_code(std::int32_t code, double year) {
    if (expand_two_digit_year(&year, YEAR_MODE_EXPAND) != YEAR_VALID) return MISSING;
    const BuiltinHoliday* row = builtin_holiday(code);
    if (row == nullptr) return MISSING;
    return holiday_in_year(HostCalendar{}, row->rule, year);
}

double holiday_date_by_name(const char* text, std::int32_t length, double year) {
    const std::int32_t code = holiday_code_of_name(text, length);
    if (code == 0) return MISSING;
    return holiday_date_by_code(code, year);
}

double nth_weekday_of_month(double n, std::int32_t weekday, double month, double year) {
    return nth_weekday(HostCalendar{}, n, weekday, month, year);
}

// ---- UTF-16 edition ----------------------------------------------------------------------

double holiday_date_by_code_wide(std::int32_t code, double year) {
    if (is_missing(year)) return MISSING;
    const std::int32_t whole = double_to_int32(year);
    if (whole < FIRST_VALID_YEAR || whole > LAST_VALID_YEAR) return MISSING;
    const BuiltinHoliday* row = builtin_holiday(code);
    if (row == nullptr) return MISSING;
    return holiday_in_year(OwnCalendar{}, row->rule, static_cast<double>(whole));
}

double holiday_date_in_month_wide(std::int32_t code, const HolidayMonth& known) {
    if (is_missing(known.year)) return MISSING;
    const std::int32_t whole = double_to_int32(known.year);
    if (whole < FIRST_VALID_YEAR || whole > LAST_VALID_YEAR) return MISSING;
    const BuiltinHoliday* row = builtin_holiday(code);
    if (row == nullptr) return MISSING;
    // The known first day serves only the year it was made for.
    const MonthKnownCalendar calendar{{}, known.year, known.month, known.first_day};
    return holiday_in_year(calendar, row->rule, static_cast<double>(whole));
}

HolidayMonth holiday_month_of(double year, double month) {
    return {year, month, date_from_mdy(month, 1.0, year)};
}

double nth_weekday_of_month_wide(double n, std::int32_t weekday, double month, double year) {
    return nth_weekday(OwnCalendar{}, n, weekday, month, year);
}

MessageJournal* open_holiday_journal() {
    HostEnvironment* environment = mcn_host_environment;
    if (environment == nullptr || environment->open_journal == nullptr) return nullptr;
    JournalRequest request{};
    request.flags = JOURNAL_REQUEST_FLAGS;
    return environment->open_journal(environment, &request, 0, "HOLIDAYJnl");
}

std::int32_t holiday_code_of_localized_name(const char16_t* name, std::int64_t length) {
    MessageJournal* journal = open_holiday_journal();
    if (journal == nullptr) return 0;
    const std::int32_t code = name != nullptr && length > 0
                                  ? code_of_localized_name(journal, name, length)
                                  : 0;
    journal->close(journal);
    return code;
}

double holiday_date_by_name_wide(const char16_t* name, std::int64_t length, double year) {
    const std::int32_t code = holiday_code_of_localized_name(name, length);
    if (code == 0) return MISSING;
    if (check_year(&year, YEAR_MODE_EXPAND) != YEAR_VALID) return MISSING;
    return holiday_date_by_code_wide(code, year);
}

std::int32_t builtin_holiday_count_between(std::int32_t code, double start, double end) {
    const auto held = [](double date) {
        return date < FIRST_VALID_DATE ? FIRST_VALID_DATE : date > LAST_VALID_DATE ? LAST_VALID_DATE : date;
    };
    const std::int32_t first_year = double_to_int32(host_year(held(start)));
    const std::int32_t last_year = double_to_int32(host_year(held(end)));
    if (last_year < first_year) return 0;
    const auto counts = [&](std::int32_t year) {
        const double d = holiday_date_by_code_wide(code, year);
        return d >= start && d <= end ? 1 : 0;
    };
    std::int32_t count = counts(first_year);
    if (last_year == first_year) return count;
    // A year between the two lies whole inside [start, end].
    return count + (last_year - first_year - 1) + counts(last_year);
}
