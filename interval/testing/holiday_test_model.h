// An independent model of the modules' calendar and of the 25 holiday rules, for tests.
// It shares no code with the engine: day numbers come from walking the years from
// 1 January 1582 (day -138061) with the leap rule (years divisible by 4000 are common), the
// weekday from day 0 being a Friday, and Easter from the epact computus with the Sunday
// found by counting days in this calendar.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace holiday_model {

inline constexpr int kFirstYear = 1582;
inline constexpr int kLastYear = 20000;

constexpr bool leap(std::int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) && y % 4000 != 0;
}

constexpr int month_days(std::int64_t y, int m) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

// Day numbers of 1 January of every year 1582 to 20001, by walking the years.
class Calendar {
public:
    Calendar() {
        jan1_.resize(kLastYear - kFirstYear + 2);
        std::int64_t day = -138061;
        for (int y = kFirstYear; y <= kLastYear + 1; ++y) {
            jan1_[y - kFirstYear] = day;
            day += leap(y) ? 366 : 365;
        }
    }

    std::int64_t jan1(int y) const { return jan1_[y - kFirstYear]; }

    std::int64_t day(int y, int m, int d) const {
        std::int64_t n = jan1(y);
        for (int k = 1; k < m; ++k) n += month_days(y, k);
        return n + d - 1;
    }

    // 1 Sunday to 7 Saturday; day 0 is a Friday.
    static int weekday(std::int64_t day) {
        const std::int64_t r = (day + 5) % 7;
        return static_cast<int>(r < 0 ? r + 7 : r) + 1;
    }

    // The n-th (n = 5: last) `weekday` of a month.
    std::int64_t nth_weekday(int n, int weekday, int m, int y) const {
        if (n >= 5) {
            const std::int64_t last = day(y, m, month_days(y, m));
            return last - (Calendar::weekday(last) - weekday + 7) % 7;
        }
        const std::int64_t first = day(y, m, 1);
        return first + (weekday - Calendar::weekday(first) + 7) % 7 + 7 * (n - 1);
    }

    // Easter Sunday: the paschal full moon by the Gregorian epact, then the next Sunday.
    std::int64_t easter(int y) const {
        const int g = y % 19 + 1;
        const int c = y / 100 + 1;
        const int x = 3 * c / 4 - 12;
        const int z = (8 * c + 5) / 25 - 5;
        int e = (11 * g + 20 + z - x) % 30;
        if (e < 0) e += 30;
        if ((e == 25 && g > 11) || e == 24) ++e;
        int n = 44 - e;
        if (n < 21) n += 30;
        const std::int64_t full_moon = n > 31 ? day(y, 4, n - 31) : day(y, 3, n);
        return full_moon + 8 - weekday(full_moon);  // strictly after: 1 to 7 days
    }

    // The date of holiday `code` (20 to 44) in year y.
    std::int64_t holiday(int code, int y) const {
        const auto observed = [&](std::int64_t d, int sunday, int saturday) {
            const int w = weekday(d);
            return d + (w == 1 ? sunday : w == 7 ? saturday : 0);
        };
        switch (code) {
        case 20: return easter(y);
        case 21: return nth_weekday(4, 5, 11, y);
        case 22: return day(y, 12, 26);
        case 23: return day(y, 7, 1);
        case 24: return day(y, 12, 25);
        case 25: return nth_weekday(3, 1, 6, y);
        case 26: return day(y, 10, 31);
        case 27: return day(y, 7, 4);
        case 28: return nth_weekday(1, 2, 9, y);
        case 29: return nth_weekday(5, 2, 5, y);
        case 30: return nth_weekday(2, 1, 5, y);
        case 31: return day(y, 1, 1);
        case 32: return nth_weekday(2, 2, 10, y);
        case 33: return day(y, 2, 14);
        case 34: {  // the Monday from 18 to 24 May
            const std::int64_t d = day(y, 5, 18);
            return d + (2 - weekday(d) + 7) % 7;
        }
        case 35: return observed(day(y, 7, 1), 1, 0);
        case 36: return nth_weekday(3, 2, 1, y);
        case 37: return nth_weekday(3, 2, 2, y);
        case 38: return day(y, 11, 11);
        case 39: return observed(day(y, 11, 11), 1, -1);
        case 40: return observed(day(y, 11, 11), 1, 0);
        case 41: return nth_weekday(2, 2, 10, y);
        case 42: return day(y, 6, 19);
        case 43: return observed(day(y, 6, 19), 1, -1);
        case 44: return observed(day(y, 6, 19), 1, 0);
        default: return 0;
        }
    }

private:
    std::vector<std::int64_t> jan1_;
};

inline constexpr std::array<std::string_view, 25> kNames = {
    "EASTER",      "THANKSGIVING", "BOXING",       "CANADA",             "CHRISTMAS",
    "FATHERS",     "HALLOWEEN",    "USINDEPENDENCE", "LABOR",            "MEMORIAL",
    "MOTHERS",     "NEWYEAR",      "THANKSGIVINGCANADA", "VALENTINES",   "VICTORIA",
    "CANADAOBSERVED", "MLK",       "USPRESIDENTS", "VETERANS",           "VETERANSUSG",
    "VETERANSUSPS", "COLUMBUS",    "JUNETEENTH",   "JUNETEENTHUSG",      "JUNETEENTHUSPS",
};

}  // namespace holiday_model
