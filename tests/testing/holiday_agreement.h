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
#include "tests/testing/calhost_rows.h"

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

// Reports a disagreement, at most a few per event so that one fault does not flood
// the output.
struct Reporter {
    std::string event;
    int reported = 0;
    void operator()(const std::string& what) {
        if (++reported <= 5) ADD_FAILURE() << event << ": " << what;
    }
};

}  // namespace detail

// What the functions are held to. An event whose run after an occurrence has no end shows a
// run that began before an axis only where the axis sees its start: a count over several
// days, the latest day on or before a date (HOLIDAYNX with n = 0, over the years before it)
// or the n-th day of a year sees more of such a run than HOLIDAYTEST's one-day axis does, so
// for it only the one-day counts, the next day after a date and the first day of each year
// agree.
enum class Runs { Bounded, Unbounded };

// For each of `events`, checks over the days first..last (day numbers, a few years at most),
// through calhost with the folder mapped to the libref MYLIB, EVENTDS as given and
// `options` (more calhost options) before the calls:
//   - HOLIDAYTEST gives 1 on some days and 0 on every other day; those are the event's days;
//   - HOLIDAYCK counts exactly them over the whole days, and over the week from each day
//     (so each day is once the first and once the last of its window); for Runs::Unbounded
//     over each day alone;
//   - HOLIDAYNX steps through them: from each day with n = 1 the next one, with n = 0 the
//     latest on or before it, n = 0 not for Runs::Unbounded (an answer outside the days only
//     has to lie outside them);
//   - in each whole year of the days, HOLIDAY gives the first and HOLIDAYNY the n-th, and
//     nothing after the last (for Runs::Unbounded HOLIDAY and HOLIDAYNY with n = 1 only).
// Two calhost runs in all: the days HOLIDAYTEST marks, then every other call.
inline void expect_holidays_agree(const refhost::CsvFolder& folder, const std::string& eventds,
                                  const std::vector<std::string>& events, std::int64_t first, std::int64_t last,
                                  const std::vector<std::string>& options = {}, Runs runs = Runs::Bounded) {
    using detail::Answer;
    const bool bounded = runs == Runs::Bounded;
    ASSERT_LE(first, last);
    // The whole years of the days.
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
    // The days of each HOLIDAYCK window after its first.
    const std::int64_t window_days = bounded ? 7 : 1;

    // One calhost run of the calls, one answer a call.
    auto answers_to = [&](const std::string& calls) {
        const e2e::RunOutcome run = calhost_rows::run_calls(folder, eventds, calls, options);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        std::vector<Answer> answers;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) answers.push_back(detail::answer_of(line));
        EXPECT_EQ(answers.size(), static_cast<std::size_t>(std::count(calls.begin(), calls.end(), '\n')))
            << "one answer a call: " << run.err;
        return answers;
    };
    auto call = [](std::string* calls, const char* function, const std::string& event, const std::string& rest) {
        *calls += std::string(function) + "(" + detail::quoted(event) + ", " + rest + ")\n";
    };

    // The event's days, from HOLIDAYTEST.
    std::string tests;
    for (const std::string& e : events) {
        for (std::int64_t d = first; d <= last; ++d) call(&tests, "HOLIDAYTEST", e, std::to_string(d));
    }
    const std::vector<Answer> tested = answers_to(tests);
    std::vector<std::vector<std::int64_t>> marked(events.size());
    std::size_t next = 0;
    auto take = [&](const std::vector<Answer>& answers) { return next < answers.size() ? answers[next++] : Answer{}; };
    for (std::size_t i = 0; i < events.size(); ++i) {
        detail::Reporter report{events[i]};
        for (std::int64_t d = first; d <= last; ++d) {
            const Answer a = take(tested);
            if (!a.missing && a.value == 1) {
                marked[i].push_back(d);
            } else if (a.missing || a.value != 0) {
                report("HOLIDAYTEST on day " + std::to_string(d) + " is " + detail::shown(a) + ", neither 0 nor 1");
            }
        }
    }
    auto in_year = [](const std::vector<std::int64_t>& days, const Year& y) {
        std::vector<std::int64_t> out;
        for (std::int64_t d : days) {
            if (d >= y.begin && d <= y.end) out.push_back(d);
        }
        return out;
    };

    std::string calls;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string& e = events[i];
        if (bounded) call(&calls, "HOLIDAYCK", e, std::to_string(first) + ", " + std::to_string(last));
        for (std::int64_t d = first; d <= last; ++d)
            call(&calls, "HOLIDAYCK", e,
                 std::to_string(d) + ", " + std::to_string(std::min(d + window_days - 1, last)));
        if (day_before) call(&calls, "HOLIDAYNX", e, std::to_string(first - 1) + ", 1");
        for (std::int64_t d = first; d <= last; ++d) call(&calls, "HOLIDAYNX", e, std::to_string(d) + ", 1");
        if (bounded) {
            for (std::int64_t d = first; d <= last; ++d) call(&calls, "HOLIDAYNX", e, std::to_string(d) + ", 0");
        }
        for (const Year& y : years) {
            call(&calls, "HOLIDAY", e, std::to_string(y.year));
            const std::size_t count = bounded ? in_year(marked[i], y).size() + 1 : 1;
            for (std::size_t k = 1; k <= count; ++k)
                call(&calls, "HOLIDAYNY", e, std::to_string(y.year) + ", " + std::to_string(k));
        }
    }
    const std::vector<Answer> answers = answers_to(calls);
    next = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        detail::Reporter report{events[i]};
        const std::vector<std::int64_t>& days = marked[i];
        // HOLIDAYCK over from..to counts the marked days there.
        auto check_count = [&](std::int64_t from, std::int64_t to) {
            const Answer a = take(answers);
            const auto expected =
                std::count_if(days.begin(), days.end(), [&](std::int64_t d) { return d >= from && d <= to; });
            if (a.missing || a.value != static_cast<double>(expected))
                report("HOLIDAYCK over " + std::to_string(from) + ".." + std::to_string(to) + " is " +
                       detail::shown(a) + ", HOLIDAYTEST marks " + std::to_string(expected));
        };
        if (bounded) check_count(first, last);
        for (std::int64_t d = first; d <= last; ++d) check_count(d, std::min(d + window_days - 1, last));
        // The next marked day after d, when one lies in the days.
        auto check_next = [&](std::int64_t d) {
            const Answer a = take(answers);
            const auto found = std::upper_bound(days.begin(), days.end(), d);
            const bool ok = found != days.end() ? !a.missing && a.value == static_cast<double>(*found)
                                                : a.missing || a.value > static_cast<double>(last);
            if (!ok)
                report("HOLIDAYNX from " + std::to_string(d) + " is " + detail::shown(a) + ", HOLIDAYTEST marks " +
                       (found != days.end() ? std::to_string(*found) : "none after it"));
        };
        if (day_before) check_next(first - 1);
        for (std::int64_t d = first; d <= last; ++d) check_next(d);
        // The latest marked day on or before d.
        for (std::int64_t d = first; bounded && d <= last; ++d) {
            const Answer a = take(answers);
            const auto after = std::upper_bound(days.begin(), days.end(), d);
            const bool any = after != days.begin();
            const bool ok = any ? !a.missing && a.value == static_cast<double>(*(after - 1))
                                : a.missing || a.value < static_cast<double>(first);
            if (!ok)
                report("HOLIDAYNX from " + std::to_string(d) + " with n = 0 is " + detail::shown(a) +
                       ", HOLIDAYTEST marks " + (any ? std::to_string(*(after - 1)) : "none before it"));
        }
        for (const Year& y : years) {
            const std::vector<std::int64_t> listed = in_year(days, y);
            const Answer holiday = take(answers);
            if (listed.empty() ? !holiday.missing : holiday.missing || holiday.value != static_cast<double>(listed[0]))
                report("HOLIDAY of " + std::to_string(y.year) + " is " + detail::shown(holiday) +
                       ", disagreeing with HOLIDAYTEST");
            const std::size_t asked = bounded ? listed.size() + 1 : 1;
            for (std::size_t k = 1; k <= asked; ++k) {
                const Answer a = take(answers);
                if (k <= listed.size() ? a.missing || a.value != static_cast<double>(listed[k - 1]) : !a.missing)
                    report("HOLIDAYNY of " + std::to_string(y.year) + ", n = " + std::to_string(k) + " is " +
                           detail::shown(a) + ", disagreeing with HOLIDAYTEST");
            }
        }
    }
}

}  // namespace holiday_agreement
