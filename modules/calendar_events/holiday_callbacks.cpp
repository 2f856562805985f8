// The seven holiday callbacks. Each reads and checks its arguments, resolves the holiday
// name (or reads EVENTDS itself), answers for a built-in holiday with the holiday rules
// year by year and for an event definition by evaluating it over a daily axis (the days
// with a non-zero value occur), and ends by releasing the call's event set.
//
// Common rules: a rejected argument has bit 0 of its flag byte set and the result is
// MISSING (HOLIDAYNAME: length 0); a year is expanded and checked (missing:
// CALL_ARG_MISSING, otherwise CALL_ARG_INVALID); a date, start, end or n that is missing,
// another NaN or infinite is CALL_ARG_INVALID. A locale argument is read only when the
// call gives the function's largest number of arguments.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "events/evaluation/evaluation.h"
#include "events/evaluation/holiday_calls.h"
#include "events/sets/event_set.h"
#include "frame/allocation.h"
#include "frame/calendar.h"
#include "frame/call_args.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/holidays.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "modules/calendar_events/holiday_functions.h"

namespace {

// An event's name as the messages carry it: trimmed, NUL-terminated.
struct EventNameText {
    char text[EVENT_NAME_MAX + 1];
    explicit EventNameText(const EventDefinition* event) {
        int n = event->name_length < 0 ? 0 : event->name_length > EVENT_NAME_MAX ? EVENT_NAME_MAX : event->name_length;
        while (n > 0 && event->name[n - 1] == ' ') --n;
        std::copy(event->name, event->name + n, text);
        text[n] = '\0';
    }
};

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

    bool defined() const { return resolved == HOLIDAY_NAME_DEFINITION; }

    // Evaluates an event definition over `points` days from `start` into a vector of the
    // set's pool, given back by ~DayValues. Status 16 (the event has neither timing values
    // nor key names) is reported with 1023/354; after it, and after any other failure,
    // nothing occurs.
    struct DayValues {
        MemoryPool* pool = nullptr;
        double* values = nullptr;
        std::int64_t points = 0;
        bool not_evaluable = false;
        DayValues() = default;
        DayValues(const DayValues&) = delete;
        DayValues& operator=(const DayValues&) = delete;
        ~DayValues() { free_to_pool(pool, values, -1, FREE_MODE_DEFAULT); }
        // A day occurs when its value is not 0 (a NaN too).
        bool occurs(std::int64_t i) const { return values != nullptr && !(values[i] == 0); }
    };
    void evaluate_days(const EventDefinition* event, double start, std::int64_t points, DayValues* out) {
        EvaluationRange range{};
        range.start = start;
        interval_spec_of_kind(KIND_DAY, &range.axis.interval_record);
        range.points = points;
        out->pool = set->current_pool;
        out->points = points;
        const std::int32_t status = evaluate_event(set, event, &range, &out->values, out->pool);
        if (status == EVAL_NO_TIMING) {
            out->not_evaluable = true;
            const EventNameText name(event);
            host_put_call_message(MSGCAT_HOLIDAY, 354, function_name(), name.text);
        }
        if (status != 0) {
            free_to_pool(out->pool, out->values, -1, FREE_MODE_DEFAULT);
            out->values = nullptr;
        }
    }
    // The date of the k-th (k >= 1) occurring day of the definition over `points` days from
    // `start`, scanning forward or backward from the last day; MISSING when there are
    // fewer.
    double kth_day(double start, std::int64_t points, std::int64_t k, bool backward) {
        DayValues days;
        evaluate_days(definition, start, points, &days);
        for (std::int64_t j = 0; j < points; ++j) {
            const std::int64_t i = backward ? points - 1 - j : j;
            if (days.occurs(i) && --k == 0) {
                IntervalSpec day{};
                interval_spec_of_kind(KIND_DAY, &day);
                return zintnx2(&day, start, static_cast<double>(i));
            }
        }
        return MISSING;
    }

    // Whether the definition occurs on the date: a one-point axis there.
    bool occurs_on(const EventDefinition* event, double date) {
        DayValues day;
        evaluate_days(event, date, 1, &day);
        return day.occurs(0);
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

// The built-in holidays on a date, as a mask with bit code - 20 set for each.
std::uint32_t builtins_on(double date) {
    const double year = year_of(date);
    if (is_missing(year)) return 0;
    // Only the holidays that can fall in the date's month, their days counted from the
    // month's first day.
    const double month = host_month(date);
    std::uint32_t rows = builtin_holidays_of_month(month);
    if (rows == 0) return 0;
    const HolidayMonth known = holiday_month_of(year, month);
    std::uint32_t on = 0;
    for (; rows != 0; rows &= rows - 1) {
        const int bit = std::countr_zero(rows);
        if (holiday_date_in_month_wide(FIRST_HOLIDAY_CODE + bit, known) == date) on |= 1u << bit;
    }
    return on;
}

// The days of the year from its 1 January: 365 or 366; year 20000, whose next year is
// beyond the calendar, has 365.
std::int64_t days_in_year(double start, double year) {
    const double next = host_mdy(1, 1, year + 1);
    return static_cast<std::int64_t>((is_missing(next) ? LAST_VALID_DATE + 1 : next) - start);
}

// n as a whole number of 32 bits: its integer part, held to the 32-bit range.
std::int64_t whole_n(double n) { return double_to_int32_saturated(n); }

// Walks the holidays on a date in the order HOLIDAYCOUNT counts them: the built-ins in code
// order, unless only the data sets count (those named by a DATEKEY definition skipped when
// the set has definitions), then the set's definitions in list order. `visit(name, length)`
// is called for each that occurs and returns true to stop.
template <class Visit>
void walk_holidays_on(HolidayCall& c, HolidaySource source, double date, Visit visit) {
    if (source != HOLIDAY_SOURCE_DATA_SETS) {
        std::uint32_t on = builtins_on(date);
        for (; on != 0; on &= on - 1) {
            const BuiltinHoliday* holiday = builtin_holiday(FIRST_HOLIDAY_CODE + std::countr_zero(on));
            if (c.set != nullptr) {
                char name[EVENT_NAME_MAX + 1];
                std::copy(holiday->name, holiday->name + holiday->length, name);
                name[holiday->length] = '\0';
                const EventDefinition* defined = find_event(c.set, name, nullptr);
                if (defined != nullptr && defined->event_class == EVENT_CLASS_DATEKEY) continue;
            }
            if (visit(holiday->name, holiday->length)) return;
        }
    }
    if (c.set == nullptr) return;
    for (const EventDefinition* event = c.set->first_event; event != nullptr; event = event->next) {
        if (c.occurs_on(event, date)) {
            const int length = std::clamp<int>(event->name_length, 0, EVENT_NAME_MAX);
            if (visit(event->name, length)) return;
        }
    }
}

}  // namespace

// HOLIDAY(name, year[, locale]): the date of the holiday in the year.
CallStatus holiday_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAY};
    double year = 0;
    const CallStatus status = c.name_and_year(&year);
    if (status != CALL_OK) return c.finish(result, MISSING, status);
    if (c.builtin()) return c.finish(result, builtin_date(c.code, year), CALL_OK);
    const double start = host_mdy(1, 1, year);
    return c.finish(result, c.kth_day(start, days_in_year(start, year), 1, false), CALL_OK);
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
    std::int64_t count = 0;
    walk_holidays_on(c, source, date, [&](const char*, int) {
        ++count;
        return false;
    });
    return c.finish(result, static_cast<double>(count), CALL_OK);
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
    if (source != HOLIDAY_SOURCE_BUILTIN) c.set = load_holiday_event_set(source, locale.text, locale.length);
    write_text_result(result, nullptr, 0);
    if (source != HOLIDAY_SOURCE_DATA_SETS || c.set != nullptr) {
        double count = 0;
        walk_holidays_on(c, source, date, [&](const char* name, int length) {
            if (++count != n) return false;
            write_text_result(result, name, length);
            return true;
        });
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
    if (c.builtin()) return c.finish(result, builtin_on(c.code, date) ? 1 : 0, CALL_OK);
    return c.finish(result, c.occurs_on(c.definition, date) ? 1 : 0, CALL_OK);
}

// HOLIDAYNX(name, date[, n][, locale]): n = 1, 2, ... the n-th occurrence after the date;
// n = 0 the latest on or before it; n = -1, -2, ... the ones before that. A definition is
// looked for within five calendar years of the date's year, inside the calendar.
CallStatus holidaynx_callback(FunctionCall* call, void* result) {
    HolidayCall c{call, ROW_HOLIDAYNX};
    double date = 0;
    double n = 1;
    CallStatus status = c.name_and_date(&date);
    if (status == CALL_OK) status = c.optional_n(&n);
    if (status != CALL_OK) return c.finish(result, MISSING, status);

    const double year = year_of(date);
    if (c.defined()) {
        // A date outside the calendar has no year: no answer, as for a built-in holiday.
        if (is_missing(year)) return c.finish(result, MISSING, CALL_OK);
        const bool forward = n >= 1;
        const double start =
            forward ? date + 1 : std::max(host_mdy(1, 1, std::max(year - 5, double{FIRST_VALID_YEAR})), FIRST_VALID_DATE);
        double end = date;
        if (forward) {
            const double last = host_mdy(12, 31, std::min(year + 5, double{LAST_VALID_YEAR}));
            end = is_missing(last) ? LAST_VALID_DATE : last;
        }
        const double points = std::trunc(end - start + 1);
        if (!(points >= 1)) return c.finish(result, MISSING, CALL_OK);
        const std::int64_t k = whole_n(n);
        const double answer = k > 0 ? c.kth_day(start, static_cast<std::int64_t>(points), k, false)
                                    : c.kth_day(start, static_cast<std::int64_t>(points), 1 - k, true);
        return c.finish(result, answer, CALL_OK);
    }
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
    if (c.builtin()) {
        // The years to walk come from the dates clamped into the calendar; whether an
        // occurrence counts is decided on the dates as given.
        const std::int32_t count = builtin_holiday_count_between(c.code, start, end);
        return c.finish(result, static_cast<double>(count), CALL_OK);
    }
    // A definition's days are the calendar's days from start to end.
    const double first = std::max(start, FIRST_VALID_DATE);
    const double last = std::min(end, LAST_VALID_DATE);
    const double span = std::trunc(last - first + 1);
    if (!(span >= 1)) return c.finish(result, 0, CALL_OK);
    std::int64_t count = 0;
    {
        HolidayCall::DayValues days;
        c.evaluate_days(c.definition, first, static_cast<std::int64_t>(span), &days);
        for (std::int64_t i = 0; i < days.points; ++i) count += days.occurs(i) ? 1 : 0;
    }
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
    if (c.builtin()) return c.finish(result, n == 1 ? builtin_date(c.code, year) : MISSING, CALL_OK);
    const std::int64_t k = whole_n(n);
    if (k < 1) return c.finish(result, MISSING, CALL_OK);
    const double start = host_mdy(1, 1, year);
    return c.finish(result, c.kth_day(start, days_in_year(start, year), k, false), CALL_OK);
}
