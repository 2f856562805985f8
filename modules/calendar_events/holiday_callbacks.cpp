// The seven holiday callbacks. Each reads and checks its arguments, resolves the holiday
// name (or reads EVENTDS itself), answers for a built-in holiday with the holiday rules
// year by year, and ends by releasing the call's event set.
//
// Common rules: a rejected argument has bit 0 of its flag byte set and the result is
// MISSING (HOLIDAYNAME: length 0); a year is expanded and checked (missing:
// CALL_ARG_MISSING, otherwise CALL_ARG_INVALID); a date, start, end or n that is missing,
// another NaN or infinite is CALL_ARG_INVALID. A locale argument is read only when the
// call gives the function's largest number of arguments.
#include <bit>
#include <cstdint>

#include "events/evaluation/holiday_calls.h"
#include "frame/calendar.h"
#include "frame/call_args.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/holidays.h"
#include "modules/calendar_events/holiday_functions.h"

namespace {

// The state of one call: its function, its event set and what the name resolved to.
struct HolidayCall {
    FunctionCall* call;
    HolidayFunctionRow row;
    EventSet* set = nullptr;
    EventDefinition* definition = nullptr;
    std::int32_t code = 0;
    std::int32_t resolved = 0;

    const char* function_name() const { return kHolidayDescriptors[row].name; }
    int given() const { return call->arg_count; }

    // The locale is the last argument, read only when every argument is given.
    int locale_index() const {
        const int most = kHolidayDescriptors[row].max_args;
        return given() == most ? most - 1 : -1;
    }

    // The name (argument 1): CALL_OK when it resolved, else CALL_ARG_INVALID (flagged and
    // reported by the resolution).
    CallStatus resolve_name() {
        resolved = resolve_holiday_name(call, 0, locale_index(), &set, &definition, &code, function_name());
        return resolved > 0 ? CALL_OK : CALL_ARG_INVALID;
    }

    bool builtin() const { return resolved == HOLIDAY_NAME_BUILTIN; }

    // HOLIDAY and HOLIDAYNY: the name, then the year (argument 2).
    CallStatus name_and_year(double* value) {
        const CallStatus status = resolve_name();
        return status != CALL_OK ? status : year(1, value);
    }

    // HOLIDAYTEST and HOLIDAYNX: the name, then the date (argument 2). Given the name alone
    // there is no date: no second argument is read, and nothing more is flagged.
    CallStatus name_and_date(double* value) {
        const CallStatus status = resolve_name();
        if (status != CALL_OK) return status;
        if (given() < 2 || !number(1, value)) return CALL_ARG_INVALID;
        return CALL_OK;
    }

    // A date, start, end or n: false (the argument flagged) unless it is a finite number.
    bool number(int index, double* value) {
        const double given_value = numeric_argument(call, index);
        if (is_not_finite(given_value)) {
            flag_argument(call, index);
            return false;
        }
        *value = given_value;
        return true;
    }

    // HOLIDAYNX and HOLIDAYNY: n is argument 3 when given, else 1.
    CallStatus optional_n(double* value) {
        *value = 1;
        return given() < 3 || number(2, value) ? CALL_OK : CALL_ARG_INVALID;
    }

    // A year, two-digit years expanded: CALL_OK, or the argument flagged and its status.
    CallStatus year(int index, double* value) {
        double given_value = numeric_argument(call, index);
        const int check = expand_two_digit_year(&given_value, YEAR_MODE_EXPAND);
        if (check == YEAR_VALID) {
            *value = given_value;
            return CALL_OK;
        }
        flag_argument(call, index);
        return check == YEAR_MISSING ? CALL_ARG_MISSING : CALL_ARG_INVALID;
    }

    // Writes a numeric answer, releases the set and returns the status.
    CallStatus finish(void* result, double value, CallStatus status) {
        *static_cast<double*>(result) = value;
        release_holiday_event_set(set);
        set = nullptr;
        return status;
    }
};

// The year of a date as a whole number, through the host's year service.
double year_of(double date) { return host_year(date); }

// The date of a built-in holiday in a year, or MISSING.
double builtin_date(std::int32_t code, double year) { return holiday_date_by_code_wide(code, year); }

bool builtin_on(std::int32_t code, double date) {
    const double year = year_of(date);
    if (is_missing(year)) return false;
    return builtin_date(code, year) == date;
}

// The number of built-in holidays on a date and, for n of at least 1, the n-th of them in
// code order (0 when there are fewer).
struct BuiltinsOnDate {
    std::int32_t count = 0;
    std::int32_t nth_code = 0;
};

BuiltinsOnDate builtins_on(double date, double n) {
    BuiltinsOnDate found;
    const double year = year_of(date);
    if (is_missing(year)) return found;
    // Only the holidays that can fall in the date's month, in code order, their days
    // counted from the month's first day.
    const double month = host_month(date);
    std::uint32_t rows = builtin_holidays_of_month(month);
    if (rows == 0) return found;
    const HolidayMonth known = holiday_month_of(year, month);
    for (; rows != 0; rows &= rows - 1) {
        const std::int32_t code = FIRST_HOLIDAY_CODE + std::countr_zero(rows);
        if (holiday_date_in_month_wide(code, known) != date) continue;
        ++found.count;
        if (static_cast<double>(found.count) == n) found.nth_code = code;
    }
    return found;
}

}  // namespace

// HOLIDAY(name, year[, locale]): the date of the holiday in the year.
CallStatus holiday_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAY};
    double year = 0;
    const CallStatus status = c.name_and_year(&year);
    if (status != CALL_OK) return c.finish(result, MISSING, status);
    if (!c.builtin()) return c.finish(result, MISSING, CALL_OK);
    return c.finish(result, builtin_date(c.code, year), CALL_OK);
}

// HOLIDAYCOUNT(date[, locale]): how many holidays fall on the date.
CallStatus holidaycount_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAYCOUNT};
    double date = 0;
    if (!c.number(0, &date)) return c.finish(result, MISSING, CALL_ARG_INVALID);
    const TrimmedText locale = trimmed_argument(call, c.locale_index());
    const HolidaySource source = read_holiday_source();
    if (source != HOLIDAY_SOURCE_BUILTIN) {
        c.set = load_holiday_event_set(source, locale.text, locale.length);
        if (c.set == nullptr && source == HOLIDAY_SOURCE_DATA_SETS) {
            if (locale.length > 0) {
                host_put_call_message(MSGCAT_FUNCTION_NOTES, 351, c.function_name(), locale.length,
                                      locale.text);
            } else {
                host_put_call_message(MSGCAT_FUNCTION_NOTES, 350, c.function_name());
            }
            return c.finish(result, MISSING, CALL_OK);
        }
    }
    return c.finish(result, static_cast<double>(builtins_on(date, 0).count), CALL_OK);
}

// HOLIDAYNAME(date[, n][, locale]): the name of the n-th holiday on the date (empty when
// there are fewer, or n is not a whole number of at least 1).
CallStatus holidayname_callback(FunctionCall* call, void* result_place) {
    auto* result = static_cast<TextResult*>(result_place);
    HolidayCall c{call, ROW_HOLIDAYNAME};
    double date = 0;
    double n = 1;
    if (!c.number(0, &date) || (c.given() >= 2 && !c.number(1, &n))) {
        write_text_result(result, nullptr, 0);
        return CALL_ARG_INVALID;
    }
    const TrimmedText locale = trimmed_argument(call, c.locale_index());
    const HolidaySource source = read_holiday_source();
    const BuiltinHoliday* holiday = nullptr;
    if (source != HOLIDAY_SOURCE_BUILTIN) {
        c.set = load_holiday_event_set(source, locale.text, locale.length);
    }
    if (source != HOLIDAY_SOURCE_DATA_SETS) holiday = builtin_holiday(builtins_on(date, n).nth_code);
    if (holiday != nullptr) {
        write_text_result(result, holiday->name, holiday->length);
    } else {
        write_text_result(result, nullptr, 0);
    }
    release_holiday_event_set(c.set);
    return CALL_OK;
}

// HOLIDAYTEST(name, date[, locale]): 1 when the holiday falls on the date, else 0.
CallStatus holidaytest_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAYTEST};
    double date = 0;
    const CallStatus status = c.name_and_date(&date);
    if (status != CALL_OK) return c.finish(result, MISSING, status);
    if (!c.builtin()) return c.finish(result, 0, CALL_OK);
    return c.finish(result, builtin_on(c.code, date) ? 1 : 0, CALL_OK);
}

// HOLIDAYNX(name, date[, n][, locale]): n = 1, 2, ... the n-th occurrence after the date;
// n = 0 the latest on or before it; n = -1, -2, ... the ones before that.
CallStatus holidaynx_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAYNX};
    double date = 0;
    double n = 1;
    CallStatus status = c.name_and_date(&date);
    if (status == CALL_OK) status = c.optional_n(&n);
    if (status != CALL_OK) return c.finish(result, MISSING, status);
    if (!c.builtin()) return c.finish(result, MISSING, CALL_OK);

    const double year = year_of(date);
    const double this_year = builtin_date(c.code, year);
    double answer;
    if (!is_missing(this_year) && this_year > date) {
        answer = n == 1 ? this_year : builtin_date(c.code, year - 1 + n);
    } else {
        answer = n == 0 ? this_year : builtin_date(c.code, year + n);
    }
    return c.finish(result, is_missing(answer) ? MISSING : answer, CALL_OK);
}

// HOLIDAYCK(name, start, end[, locale]): how many occurrences lie from start to end.
CallStatus holidayck_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAYCK};
    if (c.resolve_name() != CALL_OK) return c.finish(result, MISSING, CALL_ARG_INVALID);
    double start = 0;
    double end = 0;
    if (!c.number(1, &start) || !c.number(2, &end)) return c.finish(result, MISSING, CALL_ARG_INVALID);
    if (!c.builtin()) return c.finish(result, 0, CALL_OK);

    // The years to walk come from the dates clamped into the calendar; whether an
    // occurrence counts is decided on the dates as given.
    const std::int32_t count = builtin_holiday_count_between(c.code, start, end);
    return c.finish(result, static_cast<double>(count), CALL_OK);
}

// HOLIDAYNY(name, year[, n][, locale]): the n-th occurrence in the year; a built-in holiday
// has one.
CallStatus holidayny_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAYNY};
    double year = 0;
    double n = 1;
    CallStatus status = c.name_and_year(&year);
    if (status == CALL_OK) status = c.optional_n(&n);
    if (status != CALL_OK) return c.finish(result, MISSING, status);
    if (!c.builtin()) return c.finish(result, MISSING, CALL_OK);
    return c.finish(result, n == 1 ? builtin_date(c.code, year) : MISSING, CALL_OK);
}
