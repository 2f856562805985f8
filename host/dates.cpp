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

namespace refhost {

namespace {

constexpr std::int64_t kFirstDay = -138061;
constexpr std::int64_t kLastDay = 6589335;
constexpr int kFirstYear = 1582;
constexpr int kLastYear = 20000;

constexpr bool is_leap(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year % 4000 != 0;
}

constexpr int days_in_month(std::int64_t year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1960 in the plain Gregorian calendar (proleptic, every year
// divisible by 400 a leap year). Counts from a March-based year so that the leap day
// falls at the end.
constexpr std::int64_t gregorian_days(std::int64_t year, int month, int day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;                                  // 0..399
    const std::int64_t mp = (month + 9) % 12;                                // March = 0
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;                   // 0..365
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // 0..146096
    return era * 146097 + doe - 719468 + 3653;  // 719468: 0000-03-01 to 1970; 3653: 1960 to 1970
}

// The inverse of gregorian_days.
constexpr void gregorian_date(std::int64_t days, std::int64_t* year, int* month, int* day) {
    const std::int64_t z = days - 3653 + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

// Day numbers, on the modules' calendar, of 1 March of the years divisible by 4000 in
// the valid range: the Gregorian calendar has one day more than ours from each of them on.
struct SkippedLeapDays {
    std::int64_t march_first[5];
};

constexpr SkippedLeapDays make_skipped_leap_days() {
    SkippedLeapDays s{};
    for (int i = 0; i < 5; ++i) s.march_first[i] = gregorian_days(4000LL * (i + 1), 3, 1) - i - 1;
    return s;
}

constexpr SkippedLeapDays kSkipped = make_skipped_leap_days();

// Gregorian days of 1 March of year 4000k counted so far (leap days the modules skip).
constexpr std::int64_t skipped_before_date(std::int64_t year, int month) {
    std::int64_t count = year / 4000;
    if (year % 4000 == 0 && month <= 2) --count;
    return count < 0 ? 0 : count;
}

constexpr std::int64_t skipped_before_day(std::int64_t day) {
    std::int64_t count = 0;
    for (std::int64_t first : kSkipped.march_first) count += day >= first ? 1 : 0;
    return count;
}

// Day number of a valid month, day and year, or false when they name no valid date.
constexpr bool days_of_date(std::int64_t year, int month, int day, std::int64_t* days) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month))
        return false;
    *days = gregorian_days(year, month, day) - skipped_before_date(year, month);
    return true;
}

// Month, day and year of a day number in the valid range.
constexpr void date_of_days(std::int64_t days, std::int64_t* year, int* month, int* day) {
    gregorian_date(days + skipped_before_day(days), year, month, day);
}

static_assert(gregorian_days(1960, 1, 1) == 0);
static_assert(gregorian_days(1582, 1, 1) == kFirstDay);
static_assert(gregorian_days(20000, 12, 31) - 5 == kLastDay);

// The whole day of a date value, or false for a missing, non-finite or out-of-range value.
bool day_of_value(double value, std::int64_t* day) {
    if (!std::isfinite(value)) return false;
    const double d = std::floor(value);
    if (d < static_cast<double>(kFirstDay) || d > static_cast<double>(kLastDay)) return false;
    *day = static_cast<std::int64_t>(d);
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
    return static_cast<double>((days + 5 - 7 * floor_div(days + 5, 7)) + 1);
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
