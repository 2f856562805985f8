// The holiday functions agree on an event of an event data set: the days HOLIDAYTEST marks
// are the days HOLIDAYCK counts, HOLIDAYNX steps through and HOLIDAY and HOLIDAYNY list. A
// property checked through calhost over a folder of CSV members, every call of one check
// sent in one run on standard input.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frame/calendar.h"
#include "host/testing/csv_folder.h"
#include "tests/run_program.h"

namespace holiday_agreement {

namespace detail {

// An answer of calhost: a number, or missing ("." and the special missing values).
struct Answer {
    bool missing = true;
    double value = 0;
};

inline Answer answer_of(const std::string& line) {
    Answer a;
    if (line.empty() || line[0] == '.') return a;
    std::istringstream in(line);
    double v = 0;
    if (in >> v && in.eof()) {
        a.missing = false;
        a.value = v;
    } else {
        a.value = -1e300;  // not a number at all: matches no day
        a.missing = false;
    }
    return a;
}

inline std::string shown(const Answer& a) {
    if (a.missing) return ".";
    std::ostringstream out;
    out << a.value;
    return out.str();
}

inline std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Reports a disagreement, at most a few per event and function so that one fault does not
// bury the others.
struct Reporter {
    std::string event;
    int reported = 0;
    void operator()(const std::string& what) {
        if (++reported <= 5) ADD_FAILURE() << event << ": " << what;
    }
};

}  // namespace detail

// For each of `events`, checks over the days first..last (day numbers, a few years at most),
// through one calhost run with the folder mapped to the libref MYLIB, EVENTDS as given and
// `options` (more calhost options) before the calls:
//   - HOLIDAYTEST gives 1 on some days and 0 on every other day; those are the event's days;
//   - HOLIDAYCK counts exactly them, over first..d and over d..last for every day d (so an
//     occurrence at either edge of its window counts as inside it);
//   - HOLIDAYNX steps through them: from each day with n = 1 the next one, with n = 0 the
//     latest on or before it (an answer outside the days only has to lie outside them);
//   - in each whole year of the days, HOLIDAY gives the first and HOLIDAYNY the n-th.
inline void expect_holidays_agree(const refhost::CsvFolder& folder, const std::string& eventds,
                                  const std::vector<std::string>& events, std::int64_t first, std::int64_t last,
                                  const std::vector<std::string>& options = {}) {
    using detail::Answer;
    ASSERT_LE(first, last);
    // The whole years of the days, with the day each begins on.
    struct Year {
        int year;
        std::int64_t begin, end;
    };
    std::vector<Year> years;
    {
        double y = 0, m = 0, d = 0;
        ymd_from_julian(&y, &m, &d, julian_from_date(static_cast<double>(first)));
        for (int year = static_cast<int>(y); year <= LAST_VALID_YEAR; ++year) {
            const auto begin = static_cast<std::int64_t>(date_from_mdy(1, 1, year));
            const auto end = static_cast<std::int64_t>(date_from_mdy(12, 31, year));
            if (begin > last) break;
            if (begin >= first && end <= last) years.push_back({year, begin, end});
        }
    }
    const bool day_before = first - 1 >= FIRST_VALID_DAY;

    std::string calls;
    auto call = [&](const std::string& function, const std::string& event, const std::string& rest) {
        calls += function + "(" + detail::quoted(event) + ", " + rest + ")\n";
    };
    for (const std::string& e : events) {
        for (std::int64_t d = first; d <= last; ++d) call("HOLIDAYTEST", e, std::to_string(d));
        for (std::int64_t d = first; d <= last; ++d)
            call("HOLIDAYCK", e, std::to_string(first) + ", " + std::to_string(d));
        for (std::int64_t d = first; d <= last; ++d)
            call("HOLIDAYCK", e, std::to_string(d) + ", " + std::to_string(last));
        if (day_before) call("HOLIDAYNX", e, std::to_string(first - 1) + ", 1");
        for (std::int64_t d = first; d <= last; ++d) call("HOLIDAYNX", e, std::to_string(d) + ", 1");
        for (std::int64_t d = first; d <= last; ++d) call("HOLIDAYNX", e, std::to_string(d) + ", 0");
        // HOLIDAYNY up to one more than a year can hold, so the one after the last is missing.
        for (const Year& y : years) {
            call("HOLIDAY", e, std::to_string(y.year));
            for (std::int64_t k = 1; k <= y.end - y.begin + 2; ++k)
                call("HOLIDAYNY", e, std::to_string(y.year) + ", " + std::to_string(k));
        }
    }
    std::vector<std::string> args = {"--libname", "MYLIB=" + folder.path.string(), "--option", "EVENTDS=" + eventds};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-");
    const e2e::RunOutcome run = e2e::run_program(CAL_CALHOST, args, {.input = calls});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<Answer> answers;
    {
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) answers.push_back(detail::answer_of(line));
    }
    std::size_t next = 0;
    auto take = [&]() { return next < answers.size() ? answers[next++] : Answer{}; };

    for (const std::string& e : events) {
        detail::Reporter report{e};
        // The event's days, from HOLIDAYTEST.
        std::vector<std::int64_t> marked;
        for (std::int64_t d = first; d <= last; ++d) {
            const Answer a = take();
            if (!a.missing && a.value == 1) {
                marked.push_back(d);
            } else if (a.missing || a.value != 0) {
                report("HOLIDAYTEST on day " + std::to_string(d) + " answers neither 0 nor 1");
            }
        }
        // HOLIDAYCK over from..to counts the marked days there.
        auto check_count = [&](std::int64_t from, std::int64_t to) {
            const Answer a = take();
            const auto expected =
                std::count_if(marked.begin(), marked.end(), [&](std::int64_t d) { return d >= from && d <= to; });
            if (a.missing || a.value != static_cast<double>(expected))
                report("HOLIDAYCK over " + std::to_string(from) + ".." + std::to_string(to) + " is " +
                       detail::shown(a) + ", HOLIDAYTEST marks " + std::to_string(expected));
        };
        for (std::int64_t d = first; d <= last; ++d) check_count(first, d);
        for (std::int64_t d = first; d <= last; ++d) check_count(d, last);
        // The next marked day after d, when one lies in the days.
        auto check_next = [&](std::int64_t d) {
            const Answer a = take();
            const auto found = std::upper_bound(marked.begin(), marked.end(), d);
            const bool ok = found != marked.end() ? !a.missing && a.value == static_cast<double>(*found)
                                                  : a.missing || a.value > static_cast<double>(last);
            if (!ok)
                report("HOLIDAYNX from " + std::to_string(d) + " is " + detail::shown(a) +
                       ", HOLIDAYTEST marks " + (found != marked.end() ? std::to_string(*found) : "none after it"));
        };
        if (day_before) check_next(first - 1);
        for (std::int64_t d = first; d <= last; ++d) check_next(d);
        for (std::int64_t d = first; d <= last; ++d) {
            const Answer a = take();
            const auto after = std::upper_bound(marked.begin(), marked.end(), d);
            const bool any = after != marked.begin();
            const bool ok = any ? !a.missing && a.value == static_cast<double>(*(after - 1))
                                : a.missing || a.value < static_cast<double>(first);
            if (!ok)
                report("HOLIDAYNX from " + std::to_string(d) + " with n = 0 is " +
                       detail::shown(a) + ", HOLIDAYTEST marks " +
                       (any ? std::to_string(*(after - 1)) : "none before it"));
        }
        for (const Year& y : years) {
            std::vector<std::int64_t> in_year;
            for (std::int64_t d : marked) {
                if (d >= y.begin && d <= y.end) in_year.push_back(d);
            }
            const Answer holiday = take();
            if (in_year.empty() ? !holiday.missing : holiday.missing || holiday.value != static_cast<double>(in_year[0]))
                report("HOLIDAY of " + std::to_string(y.year) + " disagrees with HOLIDAYTEST");
            for (std::int64_t k = 1; k <= y.end - y.begin + 2; ++k) {
                const Answer a = take();
                const bool has = k <= static_cast<std::int64_t>(in_year.size());
                if (has ? a.missing || a.value != static_cast<double>(in_year[static_cast<std::size_t>(k - 1)])
                        : !a.missing)
                    report("HOLIDAYNY of " + std::to_string(y.year) + ", n = " + std::to_string(k) +
                           " disagrees with HOLIDAYTEST");
            }
        }
    }
    EXPECT_EQ(answers.size(), next) << "one answer a call: " << run.err;
}

}  // namespace holiday_agreement
