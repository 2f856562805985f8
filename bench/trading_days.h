// Custom intervals of any size for the benchmarks: TDS, TDM and TDL are trading days, every
// weekday from Monday 1 January 1990 (BEGIN only), of 40, 10,000 and 1,000,000 rows,
// generated rather than stored. Their names end in no digits, which a parse would first
// try as a multiplier.
#pragma once

#include <cstddef>
#include <string>

namespace trading_days {

inline constexpr int kRows[] = {40, 10000, 1000000};

// The day number that row k (from 0) begins on: the k-th weekday from day 10958.
inline double day_of_row(int k) { return 10958 + 7 * (k / 5) + k % 5; }

inline std::string name(int rows) { return rows <= 40 ? "TDS" : rows <= 10000 ? "TDM" : "TDL"; }

// The data set of a table: a BEGIN column with a date format.
inline std::string csv(int rows) {
    std::string text = "BEGIN:DATE9.\n";
    text.reserve(static_cast<std::size_t>(rows) * 9 + 16);
    for (int k = 0; k < rows; ++k) {
        text += std::to_string(static_cast<long long>(day_of_row(k)));
        text += '\n';
    }
    return text;
}

// The INTERVALDS value naming every table in the work library ("TDS=WORK.TDS ...").
inline std::string entries() {
    std::string text;
    for (const int rows : kRows) text += name(rows) + "=WORK." + name(rows) + " ";
    return text;
}

}  // namespace trading_days
