// NWKDOM(n, weekday, month, year): the date of the n-th weekday (1 Sunday to 7 Saturday) of
// a month, n = 5 being the last one. Computed by the UTF-16 edition of the engine on the
// modules' own calendar.
#include <cmath>

#include "frame/calendar.h"
#include "frame/module_entry.h"
#include "interval/holidays.h"
#include "modules/common/interval_module.h"

namespace {

struct Bounds {
    double lowest;
    double highest;
};

// n, weekday and month in argument order.
constexpr Bounds kBounds[3] = {{1, 5}, {1, 7}, {1, 12}};

CallStatus nwkdom(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    double values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = numeric_argument(call, i);
        if (is_missing(values[i])) {
            flag_argument(call, i);
            *result = MISSING;
            return CALL_ARG_MISSING;
        }
        // The bounds are compared on the doubles, so 2.5 passes and is truncated later. A
        // NaN that is no missing value passes no comparison and is rejected with them.
        if (!(values[i] >= kBounds[i].lowest && values[i] <= kBounds[i].highest)) {
            flag_argument(call, i);
            *result = MISSING;
            return CALL_ARG_INVALID;
        }
    }
    double year = numeric_argument(call, 3);
    const int year_status = expand_two_digit_year(&year, YEAR_MODE_EXPAND);
    if (year_status != YEAR_VALID) {
        flag_argument(call, 3);
        *result = MISSING;
        return year_status == YEAR_MISSING ? CALL_ARG_MISSING : CALL_ARG_INVALID;
    }
    const double date = nth_weekday_of_month_wide(std::trunc(values[0]),
                                                  static_cast<std::int32_t>(values[1]), values[2], year);
    if (is_missing(date)) {
        *result = MISSING;
        return CALL_RESULT_MISSING;
    }
    *result = date;
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_NWKDOM, &nwkdom); }

}  // namespace

MCN_MODULE_RECORD("NWKDOM", 0x1D5A010Au, &registration_handler);
