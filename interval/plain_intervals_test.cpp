#include "interval/plain_intervals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/testing/bound_host.h"
#include "interval/interval_names.h"

namespace {

// Every record built at compile time is the one the parser makes of its name, for every
// code and both forms; where no kind has the code there is no record.
TEST(PlainIntervals, AreTheParsedRecordsOfTheBaseNames) {
    refhost::BoundHost bound;
    int built = 0;
    for (int kind = -1; kind <= KIND_CUSTOM + 1; ++kind) {
        for (bool datetime : {false, true}) {
            const IntervalSpec* record = plain_interval(kind, datetime);
            const std::string_view base = kind_base_name(kind);
            if (base.empty() || kind == KIND_NONE) {
                EXPECT_EQ(record, nullptr) << kind;
                continue;
            }
            std::string text = datetime ? "DT" : "";
            text.append(base);
            IntervalSpec parsed{};
            const int status = parse_interval_name(text.c_str(), -1, &parsed);
            if (status != NAME_OK) {
                EXPECT_EQ(record, nullptr) << text;
                continue;
            }
            ASSERT_NE(record, nullptr) << text;
            EXPECT_EQ(std::memcmp(&parsed, record, sizeof parsed), 0) << text;
            ++built;
        }
    }
    EXPECT_EQ(built, 2 * 24);
}

// Weekday records with another weekend carry it and the name suffix.
TEST(PlainIntervals, WeekdaysWithOtherWeekends) {
    refhost::BoundHost bound;
    struct Case {
        const char* weekend;
        const char* suffix;
    };
    for (const Case c : {Case{"56", "56W"}, Case{"1", "1W"}, Case{"7", "7W"}, Case{"67", "67W"}}) {
        for (bool datetime : {false, true}) {
            const IntervalSpec record = plain_intervals::build(KIND_WEEKDAY, datetime, c.weekend, c.suffix);
            const std::string text = (datetime ? "DTWEEKDAY" : "WEEKDAY") + std::string(c.suffix);
            IntervalSpec parsed{};
            ASSERT_EQ(parse_interval_name(text.c_str(), -1, &parsed), NAME_OK) << text;
            EXPECT_EQ(std::memcmp(&parsed, &record, sizeof parsed), 0) << text;
        }
    }
}

}  // namespace
