// The host's date services (groups 40 and 164) on the modules' calendar: Gregorian, except
// that years divisible by 4000 are common years. Dates count days from 1 January 1960 and
// are valid from 1 January 1582 (day -138061) to 31 December 20000 (day 6589335); outside
// that range, or for a missing or non-finite input, the services answer MISSING or a
// nonzero status. Datetimes count seconds from midnight of 1 January 1960.
#include <cmath>
#include <cstdint>

#include "frame/int_math.h"
#include "frame/missing.h"
#include "host/host.h"
#include "host/host_calendar.h"

namespace refhost {

namespace {

using namespace host_calendar;

// The whole day of a date value, or false for a missing, non-finite or out-of-range value.
// The day is the value's floor, so the value is in range when it is at least the first day
// and below the day after the last; a missing value (a NaN) fails both comparisons.
bool day_of_value(double value, std::int64_t* day) {
    if (!(value >= static_cast<double>(kFirstDay) && value < static_cast<double>(kLastDay + 1)))
        return false;
    std::int64_t d = static_cast<std::int64_t>(value);  // toward zero
    if (static_cast<double>(d) > value) --d;            // floor of a negative fraction
    *day = d;
    return true;
}

// A whole-number argument given as a double (fractions are dropped toward zero), or false
// when it is missing, not finite or far outside any valid date field.
bool field_of_value(double value, std::int64_t* field) {
    if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
    *field = static_cast<std::int64_t>(std::trunc(value));
    return true;
}

double svc_mdy(double month, double day, double year) {
    std::int64_t m, d, y, days;
    if (!field_of_value(month, &m) || !field_of_value(day, &d) || !field_of_value(year, &y))
        return MISSING;
    if (m < 1 || m > 12 || d < 1 || d > 31) return MISSING;
    if (!days_of_date(y, static_cast<int>(m), static_cast<int>(d), &days)) return MISSING;
    return static_cast<double>(days);
}

double svc_month(double date) {
    std::int64_t days, year;
    int month, day;
    if (!day_of_value(date, &days)) return MISSING;
    date_of_days(days, &year, &month, &day);
    return month;
}

double svc_year(double date) {
    std::int64_t days, year;
    int month, day;
    if (!day_of_value(date, &days)) return MISSING;
    date_of_days(days, &year, &month, &day);
    return static_cast<double>(year);
}

// 1 Sunday to 7 Saturday; day 0 is a Friday.
double svc_weekday(double date) {
    std::int64_t days;
    if (!day_of_value(date, &days)) return MISSING;
    return static_cast<double>(weekday_of_day(days) + 1);
}

// Seconds since midnight: a floor modulo, so negative datetimes work.
double svc_timepart(double datetime) {
    if (!std::isfinite(datetime)) return MISSING;
    const double day = std::floor(datetime / 86400.0);
    if (day < static_cast<double>(kFirstDay) || day > static_cast<double>(kLastDay)) return MISSING;
    double seconds = datetime - day * 86400.0;
    if (seconds < 0) seconds = 0;             // rounding of a value just below a midnight
    if (seconds >= 86400.0) seconds = 0;
    return seconds;
}

double svc_mdy_to_date(int month, int day, int year) {
    std::int64_t days;
    if (!days_of_date(year, month, day, &days)) return MISSING;
    return static_cast<double>(days);
}

// 0, or 1 for a missing or non-finite date and 2 for one outside the valid range; the
// outputs are written only on success.
int svc_date_to_mdy(int* month, int* day, int* year, double date) {
    if (!std::isfinite(date)) return 1;
    std::int64_t days, y;
    int m, d;
    if (!day_of_value(date, &days)) return 2;
    date_of_days(days, &y, &m, &d);
    *month = m;
    *day = d;
    *year = static_cast<int>(y);
    return 0;
}

}  // namespace

void install_date_services(ServiceTable& table) {
    HOST_INSTALL(table, host_mdy, svc_mdy);
    HOST_INSTALL(table, host_month, svc_month);
    HOST_INSTALL(table, host_timepart, svc_timepart);
    HOST_INSTALL(table, host_weekday, svc_weekday);
    HOST_INSTALL(table, host_year, svc_year);
    HOST_INSTALL(table, host_mdy_to_date, svc_mdy_to_date);
    HOST_INSTALL(table, host_date_to_mdy, svc_date_to_mdy);
}

}  // namespace refhost
