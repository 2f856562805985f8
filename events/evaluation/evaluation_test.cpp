// Events evaluated over a time axis: DATEKEY and SIMPLE events by their timing values and
// key names, COMB and PREDEF events, references that lead back to themselves, events by
// name, outliers, matrices and summaries.
#include "events/evaluation/evaluation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "events/evaluation/repeated_dates.h"
#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/testing/comb_fixtures.h"
#include "events/testing/event_set_testing.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "interval/holidays.h"
#include "interval/interval_names.h"

namespace {

using refhost::EntryKind;

constexpr double kJan1_2021 = 22281;
constexpr double kChristmas2021 = 22639;  // a Saturday

using event_set_testing::item_of;

EvaluationRange days(double start, std::int64_t points) {
    EvaluationRange range{};
    interval_spec_of_kind(KIND_DAY, &range.axis.interval_record);
    range.start = start;
    range.points = points;
    return range;
}

std::size_t notes(const refhost::Host& host, int number) {
    std::size_t count = 0;
    for (const auto& entry : host.entries(EntryKind::Message)) {
        if (entry.catalogue == MSGCAT_EVENTS && entry.number == number) ++count;
    }
    return count;
}

// The inserts of each catalogue 883 note of that number, in journal order.
std::vector<std::vector<std::string>> inserts_of(const refhost::Host& host, int number) {
    std::vector<std::vector<std::string>> out;
    for (const auto& entry : host.entries(EntryKind::Message)) {
        if (entry.catalogue == MSGCAT_EVENTS && entry.number == number) out.push_back(entry.inserts);
    }
    return out;
}

// The days of the vector with a non-zero value, as offsets from the axis start.
std::vector<std::int64_t> marked(const double* values, std::int64_t n) {
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < n; ++i) {
        if (values[i] != 0) out.push_back(i);
    }
    return out;
}

// The cells of a vector that a shape reached (no longer MISSING).
std::vector<std::int64_t> placed(const std::vector<double>& values) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!is_not_finite(values[i])) out.push_back(static_cast<std::int64_t>(i));
    }
    return out;
}

// An EVENTDS set in its own pool, as the holiday functions build one (null when it cannot
// be had), every duplicate noted.
EventSet* new_holiday_set() {
    EventSet* set = new_bare_eventds_set(nullptr);
    if (set == nullptr) return nullptr;
    set->kind = EVENT_SET_EVENTDS;
    set->note_limit = -1;
    return set;
}

// An EVENTDS set in its own pool, as the holiday functions build one, with events added
// by the test; destroyed at the end, when nothing may be left and no fault caught.
class Evaluation : public ::testing::Test {
protected:
    void SetUp() override {
        set_ = new_holiday_set();
        ASSERT_NE(set_, nullptr);
    }
    void TearDown() override {
        destroy_event_set_pools(set_);
        EXPECT_EQ(bound_.host.live_pools(), 0);
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    EventDefinition* add(const char* name, std::int32_t event_class) {
        int status = -1;
        EventDefinition* event = new_event_of_class(set_, nullptr, name, event_class, &status);
        EXPECT_EQ(status, 0);
        return event;
    }
    // A DATEKEY event with dates and key names, as the event data sets give them.
    EventDefinition* datekey(const char* name, std::vector<double> dates, std::vector<const char*> keys = {}) {
        EventDefinition* event = add(name, EVENT_CLASS_DATEKEY);
        if (!dates.empty()) {
            EXPECT_EQ(add_timing_values(set_, nullptr, name, dates.data(), static_cast<std::int32_t>(dates.size()),
                                        TIMING_DATE, EVENT_MODE_LAST), 0);
        }
        for (const char* key : keys) {
            const KeywordItem item = item_of(key);
            EXPECT_EQ(add_keyword_item(set_, name, &item, EVENT_MODE_LAST), 0) << key;
        }
        return event;
    }
    void attribute(const char* name, std::int32_t code, double value) {
        EXPECT_EQ(set_event_attribute(set_, name, code, value), 0);
    }
    void resolve() { ASSERT_EQ(resolve_event_set(set_), 0); }

    // Evaluates into a new vector of the set's pool.
    std::int32_t evaluate(const EventDefinition* event, const EvaluationRange& range) {
        values_ = nullptr;
        return evaluate_event(set_, event, &range, &values_, set_->current_pool);
    }
    std::vector<double> values(std::int64_t n) const { return {values_, values_ + n}; }

    refhost::BoundHost bound_;
    EventSet* set_ = nullptr;
    double* values_ = nullptr;
    EvaluationRange year_{};
};

TEST_F(Evaluation, DatekeyEventsMarkTheirDaysWhateverTheirValueAndType) {
    EventDefinition* ramp = datekey("STEPS", {kJan1_2021 + 3, kJan1_2021 + 40});
    attribute("STEPS", ATTRIBUTE_VALUE, 7.5);
    attribute("STEPS", ATTRIBUTE_TYPE, EVENT_TYPE_RAMP);
    EventDefinition* christmas = datekey("XMAS", {}, {"CHRISTMAS"});
    resolve();
    const EvaluationRange year = days(kJan1_2021, 365);
    ASSERT_EQ(evaluate(ramp, year), 0);
    EXPECT_EQ(marked(values_, 365), (std::vector<std::int64_t>{3, 40}));
    EXPECT_EQ(values_[3], 1.0);
    EXPECT_EQ(ramp->resolved_type, EVENT_TYPE_RAMP);  // the definition keeps its type
    ASSERT_EQ(evaluate(christmas, year), 0);
    EXPECT_EQ(marked(values_, 365), std::vector<std::int64_t>{358});
    // A one-point axis: the day itself.
    ASSERT_EQ(evaluate(christmas, days(kChristmas2021, 1)), 0);
    EXPECT_EQ(values(1), std::vector<double>{1.0});
    // No point at all: 10, the vector place untouched.
    values_ = nullptr;
    const EvaluationRange none = days(kJan1_2021, 0);
    EXPECT_EQ(evaluate_event(set_, christmas, &none, &values_, set_->current_pool), EVAL_NO_POINTS);
    EXPECT_EQ(values_, nullptr);
}

TEST_F(Evaluation, SimpleEventsKeepTheirShapeAndRepeatByTheirPeriod) {
    const double start = kJan1_2021;
    int status = new_simple_event(set_, nullptr, "RISE", &start, 1, TIMING_DATE, nullptr);
    ASSERT_EQ(status, 0);
    attribute("RISE", ATTRIBUTE_TYPE, EVENT_TYPE_RAMP);
    attribute("RISE", ATTRIBUTE_VALUE, 4);
    attribute("RISE", ATTRIBUTE_DUR_AFTER, 4);  // rises over four days, then stays
    const double july4 = 21734;
    ASSERT_EQ(new_simple_event(set_, nullptr, "FOURTH", &july4, 1, TIMING_DATE, nullptr), 0);
    attribute("FOURTH", ATTRIBUTE_PERIOD, KIND_YEAR);
    resolve();
    const EvaluationRange week = days(kJan1_2021, 7);
    ASSERT_EQ(evaluate(find_event(set_, "RISE", nullptr), week), 0);
    EXPECT_EQ(values(7), (std::vector<double>{0, 1, 2, 3, 4, 4, 4}));
    ASSERT_EQ(evaluate(find_event(set_, "FOURTH", nullptr), days(21185, 1826)), 0);
    EXPECT_EQ(marked(values_, 1826), (std::vector<std::int64_t>{184, 549, 915, 1280, 1645}));
}

TEST_F(Evaluation, WithoutTimingOrKeysTheVectorIsZeros) {
    EventDefinition* empty = datekey("EMPTY", {});
    attribute("EMPTY", ATTRIBUTE_TYPE, EVENT_TYPE_LS);
    resolve();
    EXPECT_EQ(evaluate(empty, days(kJan1_2021, 5)), EVAL_NO_TIMING);
    EXPECT_EQ(values(5), std::vector<double>(5, 0.0));
    EXPECT_EQ(empty->resolved_type, EVENT_TYPE_LS);
    // The second entry point leaves the caller's vector as MISSING.
    std::vector<double> own(5, 2.0);
    const EvaluationRange range = days(kJan1_2021, 5);
    EXPECT_EQ(evaluate_simple_event_alt(empty, set_, &range, own.data()), EVAL_NO_TIMING);
    for (double v : own) EXPECT_TRUE(same_bits(v, MISSING));
}

// The second entry point places an event with its own type and value into the caller's
// vector, combining with what the vector holds and cleaning nothing. SALE is a level shift
// of 2.5 keyed by SALEDAY, the day after THANKSGIVING (25 November 2021, day 22609): it
// starts where SALEDAY occurs, so SALEDAY's shift counts on the way, as it does for the
// DATEKEY evaluation of SALE (a POINT on that day).
TEST_F(Evaluation, TheSecondEntryPointPlacesIntoTheCallersVector) {
    datekey("SALEDAY", {}, {"THANKSGIVING"});
    attribute("SALEDAY", ATTRIBUTE_SHIFT, 1);
    EventDefinition* sale = datekey("SALE", {}, {"SALEDAY"});
    attribute("SALE", ATTRIBUTE_TYPE, EVENT_TYPE_LS);
    attribute("SALE", ATTRIBUTE_VALUE, 2.5);
    attribute("SALE", ATTRIBUTE_RULE, RULE_ADD);
    resolve();
    const EvaluationRange week = days(22605, 8);  // 21 to 28 November
    std::vector<double> own(8, MISSING);
    ASSERT_EQ(evaluate_simple_event_alt(sale, set_, &week, own.data()), 0);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(same_bits(own[i], MISSING)) << i;  // not cleaned
    EXPECT_EQ(std::vector<double>(own.begin() + 5, own.end()), (std::vector<double>{2.5, 2.5, 2.5}));
    // The vector is not refilled: a second placement adds to the first.
    ASSERT_EQ(evaluate_simple_event_alt(sale, set_, &week, own.data()), 0);
    EXPECT_EQ(std::vector<double>(own.begin() + 5, own.end()), (std::vector<double>{5, 5, 5}));
    EXPECT_EQ(sale->resolved_type, EVENT_TYPE_LS);
    ASSERT_EQ(evaluate(sale, week), 0);
    EXPECT_EQ(values(8), (std::vector<double>{0, 0, 0, 0, 0, 1, 0, 0}));
    // An unknown type comes first (21), then the class (31).
    EventDefinition odd = *sale;
    odd.resolved_type = 99;
    EXPECT_EQ(evaluate_simple_event_alt(&odd, set_, &week, own.data()), EVAL_UNKNOWN_KIND);
    odd = *sale;
    odd.event_class = EVENT_CLASS_COMB;
    EXPECT_EQ(evaluate_simple_event_alt(&odd, set_, &week, own.data()), EVAL_CLASS_NOT_EVALUABLE);
}

// SIMPLE events of the temporary-change and trend types, evaluated whole: each cell is the
// shape's formula (v·r^m for a TC, v·t^degree, v/t and v·ln t for the trends), summed where
// two occurrences meet, and 0 where no window reaches. The occurrence is the axis's cell 5
// (a date) unless an observation number is given.
TEST_F(Evaluation, TemporaryChangesAndTrendsFollowTheirFormulas) {
    constexpr double kCell5 = kJan1_2021 + 5;
    const struct Row {
        const char* name;
        std::int32_t type;
        std::vector<double> timing;
        std::int32_t kind;
        std::vector<std::pair<std::int32_t, double>> attributes;
        std::vector<double> want;
    } rows[] = {
        // TC, value 8: r = 0.5 by default, a peak falling after the occurrence (stored 1/0).
        {"TC", EVENT_TYPE_TC, {kCell5}, TIMING_DATE, {{ATTRIBUTE_VALUE, 8}},
         {0, 0, 0, 0, 0, 8, 4, 2, 1, 0.5, 0.25, 0.125}},
        {"TCDOUBLING", EVENT_TYPE_TC, {kCell5}, TIMING_DATE, {{ATTRIBUTE_VALUE, 8}, {ATTRIBUTE_TCPARM, 2}},
         {0, 0, 0, 0, 0, 8, 16, 32, 64, 128, 256, 512}},
        // A trough one period before and three after: m = 3 - |k - 5|.
        {"TCTROUGH", EVENT_TYPE_TC, {kCell5}, TIMING_DATE,
         {{ATTRIBUTE_VALUE, 8},
          {ATTRIBUTE_SLOPE_BEFORE, SLOPE_DECAY},
          {ATTRIBUTE_SLOPE_AFTER, SLOPE_GROWTH},
          {ATTRIBUTE_DUR_BEFORE, 1},
          {ATTRIBUTE_DUR_AFTER, 3}},
         {0, 0, 0, 0, 2, 1, 2, 4, 8, 0, 0, 0}},
        // Decay on both sides, unbounded before: m = k - 5 from the first cell.
        {"TCOPEN", EVENT_TYPE_TC, {kCell5}, TIMING_DATE,
         {{ATTRIBUTE_VALUE, 8}, {ATTRIBUTE_SLOPE_BEFORE, SLOPE_DECAY}, {ATTRIBUTE_DUR_BEFORE, -1}, {ATTRIBUTE_DUR_AFTER, 0}},
         {256, 128, 64, 32, 16, 8, 0, 0, 0, 0, 0, 0}},
        // Two occurrences, cells 2 and 5, add up where both reach.
        {"TCTWICE", EVENT_TYPE_TC, {kJan1_2021 + 2, kCell5}, TIMING_DATE, {{ATTRIBUTE_VALUE, 8}},
         {0, 0, 8, 4, 2, 9, 4.5, 2.25, 1.125, 0.5625, 0.28125, 0.140625}},
        // Trends, value 2: t = k - 5 over the window.
        {"LINEAR", EVENT_TYPE_LINEAR, {kCell5}, TIMING_DATE,
         {{ATTRIBUTE_VALUE, 2}, {ATTRIBUTE_DUR_BEFORE, 2}, {ATTRIBUTE_DUR_AFTER, 2}},
         {0, 0, 0, -4, -2, 0, 2, 4, 0, 0}},
        // Shifted by 2: the centre on cell 7, the window 5..9.
        {"LINEARSHIFTED", EVENT_TYPE_LINEAR, {kCell5}, TIMING_DATE,
         {{ATTRIBUTE_VALUE, 2}, {ATTRIBUTE_DUR_BEFORE, 2}, {ATTRIBUTE_DUR_AFTER, 2}, {ATTRIBUTE_SHIFT, 2}},
         {0, 0, 0, 0, 0, -4, -2, 0, 2, 4}},
        {"QUAD", EVENT_TYPE_QUAD, {kCell5}, TIMING_DATE, {{ATTRIBUTE_VALUE, 2}},
         {50, 32, 18, 8, 2, 0, 2, 8, 18, 32}},
        {"CUBIC", EVENT_TYPE_CUBIC, {kCell5}, TIMING_DATE, {{ATTRIBUTE_VALUE, 2}},
         {-250, -128, -54, -16, -2, 0, 2, 16, 54, 128}},
        // Observation 0 lies one cell before the axis: t = k + 1 on every cell.
        {"OBSLINEAR", EVENT_TYPE_LINEAR, {0}, TIMING_OBS, {{ATTRIBUTE_VALUE, 2}},
         {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
        // Inverse and log: t = 1 on the window's first period (the occurrence, stored 1/0).
        {"INVERSE", EVENT_TYPE_INVERSE, {kCell5}, TIMING_DATE, {{ATTRIBUTE_VALUE, 2}},
         {0, 0, 0, 0, 0, 2, 1, 2.0 / 3, 0.5, 0.4}},
        {"LOG", EVENT_TYPE_LOG, {kCell5}, TIMING_DATE, {{ATTRIBUTE_VALUE, 2}},
         {0, 0, 0, 0, 0, 0, 1.3862943611198906, 2.1972245773362196, 2.772588722239781, 3.2188758248682006}},
        // Unbounded before: t counts from the first cell.
        {"OBSINVERSE", EVENT_TYPE_INVERSE, {1}, TIMING_OBS,
         {{ATTRIBUTE_VALUE, 2}, {ATTRIBUTE_DUR_BEFORE, -1}, {ATTRIBUTE_DUR_AFTER, -1}},
         {2, 1, 2.0 / 3, 0.5, 0.4, 1.0 / 3, 2.0 / 7, 0.25, 2.0 / 9, 0.2}},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(new_simple_event(set_, nullptr, row.name, row.timing.data(),
                                   static_cast<std::int32_t>(row.timing.size()), row.kind, nullptr),
                  0)
            << row.name;
        attribute(row.name, ATTRIBUTE_TYPE, row.type);
        attribute(row.name, ATTRIBUTE_RULE, RULE_ADD);
        for (const auto& [code, value] : row.attributes) attribute(row.name, code, value);
    }
    resolve();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto n = static_cast<std::int64_t>(row.want.size());
        ASSERT_EQ(evaluate(find_event(set_, row.name, nullptr), days(kJan1_2021, n)), 0);
        const std::vector<double> got = values(n);
        for (std::size_t k = 0; k < row.want.size(); ++k) EXPECT_DOUBLE_EQ(got[k], row.want[k]) << "cell " << k;
    }
}

// A point at the occurrences of an event it names covers that event's window, widened by
// its own durations: WEEKLY's WEEK pulse makes a Wednesday cover its week (Sunday 3 to
// Saturday 9 January 2021, cells 2..8), one day before it (stored 2/1) starts on cell 1.
// Without a window of its own the named event's occurrences are points. Both entry points
// place the same cells.
TEST_F(Evaluation, PointsAtANamedEventsOccurrencesCoverItsWindow) {
    datekey("WEEKLY", {kJan1_2021 + 5});
    attribute("WEEKLY", ATTRIBUTE_PULSE, KIND_WEEK);
    datekey("AROUND", {}, {"WEEKLY"});
    attribute("AROUND", ATTRIBUTE_VALUE, 3);
    attribute("AROUND", ATTRIBUTE_RULE, RULE_ADD);
    attribute("AROUND", ATTRIBUTE_DUR_BEFORE, 1);
    datekey("PLAIN", {kJan1_2021 + 5});
    datekey("ON", {}, {"PLAIN"});
    attribute("ON", ATTRIBUTE_VALUE, 3);
    attribute("ON", ATTRIBUTE_RULE, RULE_ADD);
    resolve();
    const EvaluationRange span = days(kJan1_2021, 12);
    const struct {
        const char* name;
        std::vector<std::int64_t> cells;
    } cases[] = {
        {"AROUND", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"ON", {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EventDefinition* event = find_event(set_, c.name, nullptr);
        std::vector<double> own(12, MISSING);
        ASSERT_EQ(evaluate_simple_event_alt(event, set_, &span, own.data()), 0);
        EXPECT_EQ(placed(own), c.cells);
        for (std::int64_t k : c.cells) EXPECT_EQ(own[static_cast<std::size_t>(k)], 3.0) << k;
        ASSERT_EQ(evaluate(event, span), 0);
        EXPECT_EQ(marked(values_, 12), c.cells);
    }
}

// Under AND an event keyed by CHRISTMAS and by SATURDAY occurs on a Christmas that falls on
// a Saturday; no group placed at all leaves zeros.
TEST_F(Evaluation, KeyGroupsUnderAnd) {
    EventDefinition* both = datekey("SATXMAS", {}, {"CHRISTMAS", "SATURDAY"});
    attribute("SATXMAS", ATTRIBUTE_RULE, RULE_AND);
    EventDefinition* either = datekey("SATORXMAS", {}, {"CHRISTMAS", "SATURDAY"});
    EventDefinition* dated = datekey("DATED", {kChristmas2021, kChristmas2021 + 1}, {"SATURDAY"});
    attribute("DATED", ATTRIBUTE_RULE, RULE_AND);
    resolve();
    const EvaluationRange decades = days(18628, 25932 - 18628 + 1);  // 2011 to 2030
    ASSERT_EQ(evaluate(both, decades), 0);
    const std::vector<std::int64_t> saturdays = marked(values_, decades.points);
    ASSERT_EQ(saturdays.size(), 2u);
    EXPECT_EQ(18628 + saturdays[0], kChristmas2021);
    EXPECT_EQ(18628 + saturdays[1], 24830);  // 2027
    ASSERT_EQ(evaluate(either, days(kJan1_2021, 365)), 0);
    EXPECT_EQ(marked(values_, 365).size(), 52u);  // 52 Saturdays, Christmas among them
    // Timing values form one group: 25 December is a Saturday, the 26th is not.
    ASSERT_EQ(evaluate(dated, days(kJan1_2021, 365)), 0);
    EXPECT_EQ(marked(values_, 365), std::vector<std::int64_t>{358});
}

TEST_F(Evaluation, KeysThatNameNoEventOrLeadBackToThemselves) {
    datekey("TARGET", {kJan1_2021 + 2});
    EventDefinition* orphan = datekey("ORPHAN", {}, {"TARGET"});
    EventDefinition* self = datekey("SELF", {kJan1_2021}, {"SELF"});
    EventDefinition* ping = datekey("PING", {});
    datekey("PONG", {kJan1_2021 + 1}, {"PING"});
    const KeywordItem pong = item_of("PONG");
    ASSERT_EQ(add_keyword_item(set_, "PING", &pong, EVENT_MODE_LAST), 0);
    EventDefinition* via = datekey("VIA", {}, {"PING"});
    resolve();
    // Through a key name the found event's occurrences count.
    ASSERT_NE(find_event(set_, "TARGET", nullptr), nullptr);
    ASSERT_EQ(evaluate(orphan, days(kJan1_2021, 5)), 0);
    EXPECT_EQ(marked(values_, 5), std::vector<std::int64_t>{2});
    // The event a key names is gone: 883/602 and 13, zeros.
    unlink_event(set_, find_event(set_, "TARGET", nullptr), UNLINK_ONLY);
    const std::size_t before = notes(bound_.host, 602);
    EXPECT_EQ(evaluate(orphan, days(kJan1_2021, 5)), EVAL_KEY_NOT_FOUND);
    EXPECT_EQ(values(5), std::vector<double>(5, 0.0));
    EXPECT_EQ(notes(bound_.host, 602), before + 1);
    // Cycles end: an event keyed by itself, and two keyed by each other. Each loop is noted
    // once as the loop (883/605), not as a key naming no event (602): VIA reaches the loop
    // PING and PONG form, already noted.
    for (const EventDefinition* event : {self, ping, via}) {
        EXPECT_EQ(evaluate(event, days(kJan1_2021, 5)), EVAL_KEY_NOT_FOUND) << event->name;
        EXPECT_EQ(values(5), std::vector<double>(5, 0.0));
        EXPECT_EQ(event->resolved_type, EVENT_TYPE_POINT);
    }
    EXPECT_GT(notes(bound_.host, 603), 0u);
    EXPECT_EQ(notes(bound_.host, 602), before + 1);
    EXPECT_EQ(inserts_of(bound_.host, 605), (std::vector<std::vector<std::string>>{
                                                {"SELF -> SELF"}, {"PING -> PONG -> PING"}}));
}

// A loop is noted once in the set's call, from whichever of its events it is reached; each
// loop closing at an event not yet noted has a note of its own; a loop too long to show
// whole keeps its first names.
TEST_F(Evaluation, ALoopOfKeyNamesIsNotedOnceAsTheLoop) {
    // A is keyed by B and C, each keyed by A: two loops. R00 to R39 form a ring.
    datekey("A", {kJan1_2021});
    datekey("B", {}, {"A"});
    datekey("C", {}, {"A"});
    for (const char* key : {"B", "C"}) {
        const KeywordItem item = item_of(key);
        ASSERT_EQ(add_keyword_item(set_, "A", &item, EVENT_MODE_LAST), 0);
    }
    // Names of 30 characters: the ring's forty do not fit in one note.
    auto ring = [](int i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02d", i % 40);
        return std::string(28, 'R') + digits;
    };
    for (int i = 0; i < 40; ++i) datekey(ring(i).c_str(), {kJan1_2021 + i});
    for (int i = 0; i < 40; ++i) {
        const KeywordItem next = item_of(ring(i + 1).c_str());
        ASSERT_EQ(add_keyword_item(set_, ring(i).c_str(), &next, EVENT_MODE_LAST), 0);
    }
    resolve();
    for (const std::string& name : {std::string("A"), std::string("B"), std::string("C"), std::string("A"),
                                    ring(0), ring(17), ring(0)}) {
        EXPECT_EQ(evaluate(find_event(set_, name.c_str(), nullptr), days(kJan1_2021, 5)), EVAL_KEY_NOT_FOUND)
            << name;
    }
    const auto loops = inserts_of(bound_.host, 605);
    ASSERT_EQ(loops.size(), 3u);
    EXPECT_EQ(loops[0], std::vector<std::string>{"A -> B -> A"});
    EXPECT_EQ(loops[1], std::vector<std::string>{"A -> C -> A"});
    const std::string& long_loop = loops[2].at(0);
    const std::string start = ring(0) + " -> " + ring(1) + " -> " + ring(2) + " -> ";
    const std::string end = " -> " + ring(27) + " -> ... -> " + ring(0);
    EXPECT_EQ(long_loop.substr(0, start.size()), start) << long_loop;
    ASSERT_GE(long_loop.size(), end.size());
    EXPECT_EQ(long_loop.substr(long_loop.size() - end.size()), end) << long_loop;
    EXPECT_LE(long_loop.size(), 1024u);
    EXPECT_EQ(notes(bound_.host, 602), 0u);
}

// A key that is neither an event nor a date key is noted with its event when the set is
// resolved, once per key however often the event is evaluated, directly or through key
// names; the event stays and cannot be evaluated (13, zeros), as before.
TEST_F(Evaluation, AKeyNamingNothingIsNotedOnceWithItsEvent) {
    EventDefinition* t1 = datekey("T1", {kJan1_2021 + 1});
    EventDefinition* t2 = datekey("T2", {}, {"CHRISTMAS"});
    EventDefinition* ref = datekey("REF", {}, {"T1"});
    for (const auto& [event, key] : {std::pair{"T1", "CHRISTMASS"}, {"T2", "NEWYEARS"}, {"T2", "XMASS"}}) {
        const KeywordItem item = item_of(key);
        ASSERT_EQ(add_keyword_item_unclassified(set_, event, &item, EVENT_MODE_LAST), 0) << key;
    }
    resolve();
    const std::vector<std::vector<std::string>> noted = {{"CHRISTMASS", "T1"}, {"NEWYEARS", "T2"}, {"XMASS", "T2"}};
    EXPECT_EQ(inserts_of(bound_.host, 604), noted);
    EXPECT_EQ(find_event(set_, "T1", nullptr), t1);
    for (const EventDefinition* event : {t1, t1, ref, t2, ref, t1}) {
        EXPECT_EQ(evaluate(event, days(kJan1_2021, 5)), EVAL_KEY_NOT_FOUND) << event->name;
        EXPECT_EQ(values(5), std::vector<double>(5, 0.0)) << event->name;
    }
    EXPECT_EQ(inserts_of(bound_.host, 604), noted);
    EXPECT_EQ(notes(bound_.host, 602), 0u);
}

TEST_F(Evaluation, CombEventsFoldTheirMembers) {
    datekey("A", {kJan1_2021, kJan1_2021 + 1});
    datekey("B", {kJan1_2021 + 1, kJan1_2021 + 2});
    const KeywordItem a = item_of("A");
    const KeywordItem b = item_of("B");
    const struct {
        const char* name;
        std::int32_t rule;
        bool members;
        std::vector<double> want;
    } combs[] = {
        {"SUM", RULE_ADD, true, {1, 2, 1, 0}},
        {"BOTH", RULE_AND, true, {0, 1, 0, 0}},
        {"PRODUCT", RULE_MULT, true, {0, 1, 0, 0}},
        {"NONE_ADD", RULE_ADD, false, {0, 0, 0, 0}},
        {"NONE_MULT", RULE_MULT, false, {1, 1, 1, 1}},
        {"NONE_AND", RULE_AND, false, {1, 1, 1, 1}},
    };
    for (const auto& c : combs) {
        ASSERT_EQ(new_comb_event(set_, nullptr, c.name, c.members ? &a : nullptr), 0);
        if (c.members) {
            ASSERT_EQ(add_comb_member(set_, &find_event(set_, c.name, nullptr)->members, "B"), 0);
        }
        attribute(c.name, ATTRIBUTE_RULE, c.rule);
    }
    (void)b;
    // A member found nowhere, a COMB that is its own member, and two that are each other's.
    ASSERT_EQ(new_comb_event(set_, nullptr, "LOST", &a), 0);
    ASSERT_EQ(add_comb_member(set_, &find_event(set_, "LOST", nullptr)->members, "NOWHERE"), 0);
    const KeywordItem self = item_of("LOOP");
    ASSERT_EQ(new_comb_event(set_, nullptr, "LOOP", &self), 0);
    const KeywordItem to_y = item_of("Y");
    const KeywordItem to_x = item_of("X");
    ASSERT_EQ(new_comb_event(set_, nullptr, "X", &to_y), 0);
    ASSERT_EQ(new_comb_event(set_, nullptr, "Y", &to_x), 0);
    resolve();
    const EvaluationRange four = days(kJan1_2021, 4);
    for (const auto& c : combs) {
        ASSERT_EQ(evaluate(find_event(set_, c.name, nullptr), four), 0) << c.name;
        EXPECT_EQ(values(4), c.want) << c.name;
    }
    // A member that is no event of the set is made there as the predefined event it names.
    const KeywordItem christmas = item_of("CHRISTMAS");
    ASSERT_EQ(new_comb_event(set_, nullptr, "HOLIDAYS", &christmas), 0);
    ASSERT_EQ(add_comb_member(set_, &find_event(set_, "HOLIDAYS", nullptr)->members, "NEWYEAR"), 0);
    ASSERT_EQ(resolve_event_set(set_), 0);
    ASSERT_EQ(evaluate(find_event(set_, "HOLIDAYS", nullptr), days(kJan1_2021, 365)), 0);
    EXPECT_EQ(marked(values_, 365), (std::vector<std::int64_t>{0, 358}));
    for (const char* name : {"LOST", "LOOP", "X"}) {
        EXPECT_EQ(evaluate(find_event(set_, name, nullptr), four), EVAL_NOT_FOUND) << name;
        EXPECT_EQ(values(4), std::vector<double>(4, 0.0)) << name;
    }
}

// COMB levels that reach the level below by two paths (comb_fixtures): every path counts,
// as the sum shows, and 40 levels (2^40 paths down the ladder) answer at once.
TEST_F(Evaluation, CombMembersReachedByManyPathsFoldOnEveryPath) {
    using comb_fixtures::CombShape;
    const struct {
        const char* prefix;
        CombShape shape;
        std::int32_t rule;
        double want;
    } cases[] = {
        {"L", CombShape::Ladder, RULE_ADD, 1099511627776.0},  // 2^40
        {"D", CombShape::Diamond, RULE_ADD, 165580141.0},     // the 41st Fibonacci number
        {"O", CombShape::Ladder, RULE_OR, 1.0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(comb_fixtures::add_comb_levels(set_, c.shape, 40, kJan1_2021 + 2, c.prefix), 0) << c.prefix;
    }
    for (const EventDefinition* e = set_->first_event; e != nullptr; e = e->next) {
        if (e->event_class != EVENT_CLASS_COMB) continue;
        const std::string name(e->name, static_cast<std::size_t>(e->name_length));
        attribute(name.c_str(), ATTRIBUTE_RULE, name[0] == 'O' ? RULE_OR : RULE_ADD);
    }
    resolve();
    for (const auto& c : cases) {
        const std::string top = comb_fixtures::level_name(c.prefix, 'C', 40);
        ASSERT_EQ(evaluate(find_event(set_, top.c_str(), nullptr), days(kJan1_2021, 4)), 0) << top;
        EXPECT_EQ(values(4), (std::vector<double>{0, 0, c.want, 0})) << top;
    }
    EXPECT_TRUE(bound_.host.entries(EntryKind::Message).empty());
}

// A member reached again deeper down: it answers as on its first path while its own COMB
// levels fit under the depth limit there, and is not found (3, zeros) where they do not,
// whichever path comes first. TOP combines SHARED (a COMB of INNER, a COMB of DAY) and D1,
// the head of a chain D1 -> ... -> Dk -> SHARED. A loop through events that several members
// name is not found either.
TEST_F(Evaluation, CombMembersReachedAgainAnswerAsOnTheirPath) {
    datekey("DAY", {kJan1_2021 + 1});
    const int limit = EVALUATION_DEPTH_LIMIT;
    const struct {
        int chain;
        bool shared_first;
        std::int32_t want;
    } cases[] = {
        {limit - 4, true, 0},
        {limit - 3, true, EVAL_NOT_FOUND},
        {limit - 4, false, 0},
        {limit - 3, false, EVAL_NOT_FOUND},
    };
    int made = 0;
    for (const auto& c : cases) {
        const std::string p = "T" + std::to_string(made++) + "_";
        ASSERT_EQ(comb_fixtures::add_comb(set_, p + "INNER", {"DAY"}), 0);
        ASSERT_EQ(comb_fixtures::add_comb(set_, p + "SHARED", {p + "INNER"}), 0);
        for (int k = 1; k <= c.chain; ++k) {
            const std::string next = k == c.chain ? p + "SHARED" : p + "D" + std::to_string(k + 1);
            ASSERT_EQ(comb_fixtures::add_comb(set_, p + "D" + std::to_string(k), {next}), 0);
        }
        if (c.shared_first) {
            ASSERT_EQ(comb_fixtures::add_comb(set_, p + "TOP", {p + "SHARED", p + "D1"}), 0);
        } else {
            ASSERT_EQ(comb_fixtures::add_comb(set_, p + "TOP", {p + "D1", p + "SHARED"}), 0);
        }
    }
    ASSERT_EQ(comb_fixtures::add_comb(set_, "S", {"Z"}), 0);
    ASSERT_EQ(comb_fixtures::add_comb(set_, "Z", {"S"}), 0);
    ASSERT_EQ(comb_fixtures::add_comb(set_, "LOOPS", {"S", "Z"}), 0);
    resolve();
    made = 0;
    for (const auto& c : cases) {
        const std::string top = "T" + std::to_string(made++) + "_TOP";
        EXPECT_EQ(evaluate(find_event(set_, top.c_str(), nullptr), days(kJan1_2021, 3)), c.want) << top;
        EXPECT_EQ(values(3), (std::vector<double>{0, c.want == 0 ? 1.0 : 0.0, 0})) << top;
    }
    EXPECT_EQ(evaluate(find_event(set_, "LOOPS", nullptr), days(kJan1_2021, 3)), EVAL_NOT_FOUND);
    EXPECT_EQ(values(3), std::vector<double>(3, 0.0));
}

TEST_F(Evaluation, PredefEventsNeedTheirWeasterMember) {
    EventDefinition* other = add("NOTEASTER", EVENT_CLASS_PREDEF);
    EXPECT_EQ(add_comb_member(set_, &other->members, "CHRISTMAS"), 0);
    EventDefinition* bare = add("BARE", EVENT_CLASS_PREDEF);
    EventDefinition* weaster = add("EASTERWEEK", EVENT_CLASS_PREDEF);
    EXPECT_EQ(add_comb_member(set_, &weaster->members, "WEASTER"), 0);
    attribute("EASTERWEEK", ATTRIBUTE_DUR_BEFORE, 3);
    resolve();
    const EvaluationRange year = days(kJan1_2021, 365);
    for (const EventDefinition* event : {other, bare}) {
        EXPECT_EQ(evaluate(event, year), EVAL_NOT_FOUND);
        EXPECT_EQ(marked(values_, 365).size(), 0u);
    }
    // Easter 2021 is 4 April (day 93), the value reaching three days before it.
    ASSERT_EQ(evaluate(weaster, year), 0);
    EXPECT_EQ(marked(values_, 365), (std::vector<std::int64_t>{90, 91, 92, 93}));
    EventDefinition* datekey_event = datekey("DK", {kJan1_2021});
    (void)datekey_event;
    EXPECT_EQ(evaluate_predefined_event(datekey_event, &year, &values_, set_->current_pool), EVAL_CLASS_NOT_EVALUABLE);
}

TEST_F(Evaluation, ApplyPredefinedShapeWidensByDurationsAndPulse) {
    EventDefinition e{};
    e.resolved_value = 2;
    e.resolved_rule = RULE_ADD;
    e.resolved_dur_before = 2;  // one day before
    e.resolved_dur_after = 3;   // two days after
    e.resolved_shift = 1;
    const EvaluationRange ten = days(kJan1_2021, 10);
    std::vector<double> v(10, MISSING);
    const double occurrence = kJan1_2021 + 4;
    EXPECT_EQ(apply_predefined_shape(&occurrence, TIMING_DATE, &e, &ten, v.data()), 0);
    EXPECT_EQ(placed(v), (std::vector<std::int64_t>{4, 5, 6, 7}));  // cell 5, -1, +2
    e.resolved_dur_after = 0;  // open to the end of the axis
    EXPECT_EQ(apply_predefined_shape(&occurrence, TIMING_DATE, &e, &ten, v.data()), 0);
    EXPECT_EQ(v[9], 2.0);
    EXPECT_EQ(v[5], 4.0);
    // A week pulse: the whole week (Monday to Sunday) holding the occurrence, one week later.
    e = EventDefinition{};
    e.resolved_value = 1;
    e.resolved_rule = RULE_ADD;
    e.resolved_dur_before = e.resolved_dur_after = 1;
    e.given.pulse_given = 1;
    parse_interval_name("WEEK.2", 6, &e.given.pulse);
    e.resolved_pulse = e.given.pulse;
    const EvaluationRange month = days(kJan1_2021, 31);
    std::vector<double> w(31, MISSING);
    const double friday = kJan1_2021;  // 1 January 2021
    EXPECT_EQ(apply_predefined_shape(&friday, TIMING_DATE, &e, &month, w.data()), 0);
    EXPECT_EQ(placed(w), (std::vector<std::int64_t>{0, 1, 2}));  // 1 to 3 January, the rest of its week
    // A date on an observation axis places nothing.
    EvaluationRange obs{};
    interval_spec_of_kind(KIND_OBS, &obs.axis.interval_record);
    obs.points = 3;
    obs.start = 1;
    std::vector<double> o(3, MISSING);
    EXPECT_EQ(apply_predefined_shape(&friday, TIMING_DATE, &e, &obs, o.data()), 0);
    for (double x : o) EXPECT_TRUE(is_not_finite(x));
}

TEST_F(Evaluation, CollectedTimingFollowsKeyNames) {
    datekey("FIRST", {kJan1_2021 + 1});
    datekey("SECOND", {kJan1_2021 + 5}, {"FIRST", "CHRISTMAS"});
    EventDefinition* third = datekey("THIRD", {}, {"SECOND"});
    resolve();
    const EvaluationRange year = days(kJan1_2021, 365);
    double* dates = nullptr;
    std::int32_t* kinds = nullptr;
    std::int64_t count = 0;
    ASSERT_EQ(collect_event_timing(third, set_, &year, set_->current_pool, &dates, &count, &kinds), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<double>(dates, dates + count),
              (std::vector<double>{kJan1_2021 + 5, kJan1_2021 + 1, kChristmas2021}));
    EXPECT_EQ(std::vector<std::int32_t>(kinds, kinds + count), std::vector<std::int32_t>(3, TIMING_DATE));
}

// An event that key names reach again is collected again unless what was collected before
// is what a new collection would give: here the way in differs each time it matters, and
// every way gives what following each path on its own gives.
class ReachedAgain : public Evaluation {
protected:
    void key(const char* name, const char* key_name) {
        const KeywordItem item = item_of(key_name);
        ASSERT_EQ(add_keyword_item(set_, name, &item, EVENT_MODE_LAST), 0) << key_name;
    }
    // collect_event_timing of the event over 2021: its dates, all of them dates.
    std::vector<double> collected(const char* name, std::int32_t expected_status) {
        const EvaluationRange year = days(kJan1_2021, 365);
        double* dates = nullptr;
        std::int32_t* kinds = nullptr;
        std::int64_t count = 0;
        EXPECT_EQ(collect_event_timing(find_event(set_, name, nullptr), set_, &year, set_->current_pool, &dates,
                                       &count, &kinds),
                  expected_status);
        EXPECT_EQ(std::vector<std::int32_t>(kinds, kinds + count), std::vector<std::int32_t>(count, TIMING_DATE));
        return {dates, dates + count};
    }
};

// X (Christmas) through P1, whose duration after widens the window back to Christmas 2020,
// through P2, which does not, and through P1 again.
TEST_F(ReachedAgain, ThroughAWindowOfOtherMoves) {
    datekey("X", {}, {"CHRISTMAS"});
    datekey("P1", {});
    datekey("P2", {});
    datekey("T", {});
    attribute("P1", ATTRIBUTE_DUR_AFTER, 10);
    key("P1", "X");
    key("P2", "X");
    for (const char* via : {"P1", "P2", "P1"}) key("T", via);
    resolve();
    constexpr double kChristmas2020 = kChristmas2021 - 365;
    EXPECT_EQ(collected("T", 0), (std::vector<double>{kChristmas2020, kChristmas2021, kChristmas2021,
                                                      kChristmas2020, kChristmas2021}));
}

// M (its date and D's) twice at depth 2, then at the deepest depth followed, where its key
// is not followed: there M gives its own date alone.
TEST_F(ReachedAgain, AtTheDeepestDepthFollowed) {
    constexpr double kM = kJan1_2021 + 10, kD = kJan1_2021 + 20;
    datekey("D", {kD});
    datekey("M", {kM}, {"D"});
    datekey("T", {});
    std::vector<std::string> chain;
    for (int i = 1; i <= EVALUATION_DEPTH_LIMIT - 2; ++i) chain.push_back("A" + std::to_string(i));
    for (const std::string& name : chain) datekey(name.c_str(), {});
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) key(chain[i].c_str(), chain[i + 1].c_str());
    key(chain.back().c_str(), "M");
    for (const char* via : {"M", "M", "A1"}) key("T", via);
    resolve();
    EXPECT_EQ(collected("T", EVAL_KEY_NOT_FOUND), (std::vector<double>{kM, kD, kM, kD, kM}));
    EXPECT_EQ(inserts_of(bound_.host, 606), (std::vector<std::vector<std::string>>{{"D", "M", "256"}}));
    // Once for each event on the way back.
    EXPECT_EQ(notes(bound_.host, 603), chain.size() + 1);
}

// M through A, where M's key back to A closes a loop; through B, where it does not (A then
// gives its date, and its key back to M closes one); through A again.
TEST_F(ReachedAgain, WhereAKeyClosesALoopOnOneWayOnly) {
    constexpr double kA = kJan1_2021 + 1, kB = kJan1_2021 + 2, kM = kJan1_2021 + 3;
    datekey("A", {kA});
    datekey("B", {kB});
    datekey("M", {kM});
    datekey("T", {});
    key("A", "M");
    key("B", "M");
    key("M", "A");
    for (const char* via : {"A", "B", "A"}) key("T", via);
    resolve();
    EXPECT_EQ(collected("T", EVAL_KEY_NOT_FOUND), (std::vector<double>{kA, kM, kB, kM, kA, kA, kM}));
    EXPECT_EQ(inserts_of(bound_.host, 605), (std::vector<std::vector<std::string>>{{"A -> M -> A"}}));
    EXPECT_EQ(inserts_of(bound_.host, 603), (std::vector<std::vector<std::string>>{{"M"}, {"A"}, {"B"}}));
}

TEST_F(Evaluation, ByNameOutliersAndMatrices) {
    datekey("DK", {kJan1_2021});
    add("CX", EVENT_CLASS_COMPLEX);
    const double day2 = kJan1_2021 + 1;
    ASSERT_EQ(new_simple_event(set_, nullptr, "S", &day2, 1, TIMING_DATE, nullptr), 0);
    attribute("S", ATTRIBUTE_VALUE, -2);
    resolve();
    const EvaluationRange four = days(kJan1_2021, 4);
    year_ = days(kJan1_2021, 365);
    MemoryPool* pool = nullptr;
    std::int32_t status = -1;
    EXPECT_EQ(evaluate_event_by_name("DK", set_, &four, &pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_CLASS_NOT_EVALUABLE);
    EXPECT_EQ(pool, set_->current_pool);
    EXPECT_EQ(evaluate_event_by_name("CX", set_, &four, &pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_COMPLEX_REFUSED);
    EXPECT_EQ(evaluate_event_by_name("NOSUCH", set_, &four, &pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_NOT_FOUND);
    EXPECT_EQ(evaluate_event_by_name("S", nullptr, &four, &pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_NO_SET);
    const EventVector* s = evaluate_event_by_name("s", set_, &four, &pool, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<double>(s->values, s->values + 4), (std::vector<double>{0, -2, 0, 0}));
    EXPECT_EQ(s->all_zero, 0u);
    EXPECT_EQ(s->largest_magnitude, 2);
    // Names that stand for predefined events are made in the set and evaluated.
    const EventVector* christmas = evaluate_event_by_name("CHRISTMAS", set_, &year_, &pool, &status);
    ASSERT_NE(christmas, nullptr) << status;
    EXPECT_EQ(marked(christmas->values, 365), std::vector<std::int64_t>{358});
    const EventVector* easter_week = evaluate_event_by_name("WEASTER", set_, &year_, &pool, &status);
    ASSERT_NE(easter_week, nullptr) << status;
    EXPECT_EQ(marked(easter_week->values, 365).size(), 22u);  // 21 days before Easter, and Easter
    // Outlier names: the time in its own field, at most 32 characters kept.
    char name[EVENT_NAME_MAX + 1];
    const EventVector* outlier = evaluate_outlier_event(1, kJan1_2021 + 2, TIMING_DATE, name, set_, &four, &pool, &status);
    EXPECT_STREQ(name, "AO03JAN2021D");
    ASSERT_NE(outlier, nullptr) << status;
    EXPECT_EQ(std::vector<double>(outlier->values, outlier->values + 4), (std::vector<double>{0, 0, 1, 0}));
    const EventVector* shift = evaluate_outlier_event(2, kJan1_2021 + 1, TIMING_DATE, name, set_, &four, &pool, &status);
    ASSERT_NE(shift, nullptr) << status;
    EXPECT_EQ(std::vector<double>(shift->values, shift->values + 4), (std::vector<double>{0, 1, 1, 1}));
    evaluate_outlier_event(1, 21915, TIMING_DATE, name, set_, &four, &pool, &status);
    EXPECT_STREQ(name, "AO01JAN2020D");
    evaluate_outlier_event(2, 2936548, TIMING_DATE, name, set_, &four, &pool, &status);
    EXPECT_STREQ(name, "LS01JAN10000D");
    EXPECT_EQ(evaluate_outlier_event(3, 21915, TIMING_DATE, name, set_, &four, &pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_UNKNOWN_KIND);
    // A matrix of S, a COMPLEX event (a row of zeros) and the missing name that ends it.
    EventMember* names = nullptr;
    for (const char* n : {"S", "CX", "GONE"}) ASSERT_EQ(add_comb_member(set_, &names, n), 0);
    const EventMatrix* matrix = evaluate_event_matrix(names, set_, &four, &pool, &status);
    EXPECT_EQ(status, EVAL_NOT_FOUND);
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->rows, 2);
    EXPECT_EQ(std::vector<double>(matrix->values, matrix->values + 8), (std::vector<double>{0, -2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(matrix->all_zero[0], 0);
    EXPECT_EQ(matrix->all_zero[1], 1);
    EXPECT_EQ(matrix->constant[1], 1);
    const EvaluationRange none = days(kJan1_2021, 0);
    EXPECT_EQ(evaluate_event_matrix(names, set_, &none, &pool, &status), nullptr);
    EXPECT_EQ(status, EVAL_NO_POINTS);
    free_member_list(&names);
}

TEST(SummarizeEventVector, FlagsAndMagnitudes) {
    double values[] = {0, 0, -2, 3};
    EventVector v{values, 4, 9, 9, -1, -1, nullptr};
    EXPECT_EQ(summarize_event_vector(&v), 0);
    EXPECT_EQ(v.all_zero, 0u);
    EXPECT_EQ(v.constant, 0u);
    EXPECT_EQ(v.largest_magnitude, 3);
    EXPECT_EQ(v.smallest_nonzero_magnitude, 2);
    double zeros[] = {0, 0};
    v = {zeros, 2, 9, 9, -1, -1, nullptr};
    EXPECT_EQ(summarize_event_vector(&v), 0);
    EXPECT_EQ(v.all_zero, 1u);
    EXPECT_EQ(v.constant, 1u);
    EXPECT_EQ(v.smallest_nonzero_magnitude, 0);
    v.count = 0;
    EXPECT_EQ(summarize_event_vector(&v), EVAL_NO_POINTS);
}

// An axis of 2^28 points is refused as a failed allocation without asking the host.
TEST_F(Evaluation, AxesOfTooManyPointsAreAFailedAllocation) {
    EventDefinition* dk = datekey("DK", {kJan1_2021});
    resolve();
    const std::size_t errors = bound_.host.entries(EntryKind::Error).size();
    EXPECT_EQ(evaluate(dk, days(kJan1_2021, AXIS_POINTS_LIMIT)), EVAL_OUT_OF_MEMORY);
    EXPECT_EQ(values_, nullptr);
    EXPECT_EQ(bound_.host.entries(EntryKind::Error).size(), errors + 1);
    EXPECT_EQ(dk->resolved_type, EVENT_TYPE_POINT);
}

// Every allocation of evaluations failing in turn (vectors, the sub-pools of the dates, the
// AND accumulator, the collected occurrences of a referenced event, a COMB member's
// vector, the table of COMB events reached and the vectors kept of those named by several
// members): the evaluation gives up with zeros, the failure reported once as its site
// reports it (a sub-pool as 9999 with severity 9, a block as 1016), nothing left behind.
TEST(EvaluationSweep, AllocationFailures) {
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            EventSet* set = new_holiday_set();
            auto datekey = [&](const char* name, double date, std::vector<const char*> keys) {
                new_event_of_class(set, nullptr, name, EVENT_CLASS_DATEKEY, nullptr);
                if (date != 0) add_timing_values(set, nullptr, name, &date, 1, TIMING_DATE, EVENT_MODE_LAST);
                for (const char* key : keys) {
                    const KeywordItem item = item_of(key);
                    add_keyword_item(set, name, &item, EVENT_MODE_LAST);
                }
            };
            datekey("FIRST", kJan1_2021 + 3, {});
            datekey("SATXMAS", 0, {"CHRISTMAS", "SATURDAY"});
            set_event_attribute(set, "SATXMAS", ATTRIBUTE_RULE, RULE_AND);
            datekey("VIA", 0, {"FIRST", "NEWYEAR"});
            const KeywordItem first = item_of("FIRST");
            new_comb_event(set, nullptr, "BOTH", &first);
            add_comb_member(set, &find_event(set, "BOTH", nullptr)->members, "VIA");
            // 22 ladder levels: more COMB events (66) and members (88) than the walk holds
            // without taking memory, and more than its first blocks hold.
            comb_fixtures::add_comb_levels(set, comb_fixtures::CombShape::Ladder, 22, kJan1_2021 + 5);
            resolve_event_set(set);
            const EvaluationRange year = days(kJan1_2021, 365);
            std::vector<std::int32_t> statuses;
            bool zeros_on_failure = true;
            {
                const auto watch = attempt.watch(bound.host);
                if (MemoryPool* pool = create_event_pool(); pool != nullptr) {
                    for (const char* name : {"SATXMAS", "VIA", "BOTH", "C22"}) {
                        double* values = nullptr;
                        const std::int32_t status = evaluate_event(set, find_event(set, name, nullptr), &year, &values, pool);
                        statuses.push_back(status);
                        if (status != 0 && values != nullptr && !marked(values, 365).empty()) zeros_on_failure = false;
                    }
                    host_pool_destroy(pool);
                }
            }
            destroy_event_set_pools(set);
            if (attempt.failing() == 0) return statuses == std::vector<std::int32_t>(4, 0) ? "" : "a clean evaluation failed";
            // A sub-pool that a part did not need fails nothing; the journal shows it was
            // reported all the same.
            for (std::int32_t status : statuses) {
                if (status != 0 && status != EVAL_OUT_OF_MEMORY && status != EVAL_NO_POOL)
                    return "status " + std::to_string(status);
            }
            return zeros_on_failure ? "" : "a failed evaluation left values";
        },
        {.per_site = [](const refhost::Host::InjectedFailure& failed) {
             if (failed.allocator == "sub-pool" && failed.flags == 0) return refhost::SweepSite{.error = ERR_HOST_CALL_FAILED, .severity = 9};
             return refhost::SweepSite{};
         }});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 5);
}

// The same for what an evaluation keeps of events its key names reach again (their
// occurrences, the window keys, the cycles of key names): T reaches M through A, B and A,
// and M's key back to A closes a loop on two of the ways.
TEST(EvaluationSweep, EventsReachedAgain) {
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            EventSet* set = new_holiday_set();
            for (const char* name : {"A", "B", "M", "T"}) {
                new_event_of_class(set, nullptr, name, EVENT_CLASS_DATEKEY, nullptr);
                const double date = kJan1_2021 + name[0] - 'A';
                if (name[0] != 'T') add_timing_values(set, nullptr, name, &date, 1, TIMING_DATE, EVENT_MODE_LAST);
            }
            for (const auto& [name, key] : {std::pair{"A", "M"}, {"B", "M"}, {"M", "A"}, {"T", "A"}, {"T", "B"},
                                            {"T", "A"}}) {
                const KeywordItem item = item_of(key);
                add_keyword_item(set, name, &item, EVENT_MODE_LAST);
            }
            resolve_event_set(set);
            const EvaluationRange year = days(kJan1_2021, 365);
            const EventDefinition* top = find_event(set, "T", nullptr);
            std::int32_t collected = -1, evaluated = -1;
            std::int64_t count = 0;
            {
                const auto watch = attempt.watch(bound.host);
                if (MemoryPool* pool = create_event_pool(); pool != nullptr) {
                    double* dates = nullptr;
                    std::int32_t* kinds = nullptr;
                    collected = collect_event_timing(top, set, &year, pool, &dates, &count, &kinds);
                    double* values = nullptr;
                    evaluated = evaluate_event(set, top, &year, &values, pool);
                    host_pool_destroy(pool);
                }
            }
            destroy_event_set_pools(set);
            if (attempt.failing() == 0)
                return collected == EVAL_KEY_NOT_FOUND && count == 7 && evaluated == EVAL_KEY_NOT_FOUND
                           ? ""
                           : "a clean run gave " + std::to_string(collected) + ", " + std::to_string(count) + ", " +
                                 std::to_string(evaluated);
            for (std::int32_t status : {collected, evaluated}) {
                if (status != EVAL_KEY_NOT_FOUND && status != EVAL_OUT_OF_MEMORY && status != EVAL_NO_POOL && status != -1)
                    return "status " + std::to_string(status);
            }
            return "";
        },
        {.per_site = [](const refhost::Host::InjectedFailure& failed) {
             if (failed.allocator == "sub-pool" && failed.flags == 0) return refhost::SweepSite{.error = ERR_HOST_CALL_FAILED, .severity = 9};
             return refhost::SweepSite{};
         }});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 5);
}

}  // namespace
