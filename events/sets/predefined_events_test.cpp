/*
 * Tests the predefined-event routines against a bound reference host: names resolved into events
 * of their kind, outlier names formatted and decoded back, group keywords put in canonical form
 * and expanded into members, and PREDEFCOMP events replaced by COMPLEX ones. Most tests work on
 * the fixture's set, whose pools are destroyed in TearDown, after which the host must hold no live
 * pool and report no fault. Tests that need host data, such as custom intervals given through the
 * INTERVALDS option, or a fresh set per case build and destroy their own sets. A last test hands a
 * build that calls every routine to the allocation sweep of the testing helpers.
 */
#include "events/sets/predefined_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "events/datasets/event_set_loading.h"
#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/testing/event_set_testing.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace {

using refhost::EntryKind;
using event_set_testing::member_names;
using event_set_testing::name_of;
using event_set_testing::names_in;

// The (number, inserts) of the catalogue 883 notes journaled so far.
std::vector<std::pair<int, std::vector<std::string>>> event_notes(const refhost::Host& host) {
    std::vector<std::pair<int, std::vector<std::string>>> notes;
    // Only message entries of the events catalogue are kept, in journal order; a test that needs
    // the notes of one pass only clears the journal first.
    for (const auto& entry : host.entries(EntryKind::Message)) {
        if (entry.catalogue == MSGCAT_EVENTS) notes.emplace_back(entry.number, entry.inserts);
    }
    return notes;
}

// EXPECT rather than ASSERT: a name that does not parse is reported, but the zero-initialised spec
// is still returned and the test goes on with it.
IntervalSpec interval_named(const char* name) {
    IntervalSpec interval{};
    EXPECT_EQ(parse_interval_name(name, static_cast<int>(std::strlen(name)), &interval), NAME_OK) << name;
    return interval;
}

// A time ID of the interval, with a season count and a cycle when given.
struct TimeId {
    // The record and its cycle live in one object so that record.cycle can point at the member
    // cycle. Copying is deleted below because a copy's cycle pointer would still point into the
    // original.
    SeasonalIntervalSpec record{};
    SeasonalIntervalSpec cycle{};

    // Seasons default to 0. Without a cycle name, record.cycle keeps its value-initialised state
    // and the cycle member stays zeroed, which the canonical-form test checks afterwards.
    explicit TimeId(const char* interval, std::int32_t seasons = 0, const char* cycle_name = nullptr) {
        record.interval_record = interval_named(interval);
        record.season_count = seasons;
        if (cycle_name != nullptr) {
            cycle.interval_record = interval_named(cycle_name);
            record.cycle = &cycle;
        }
    }
    TimeId(const TimeId&) = delete;
    TimeId& operator=(const TimeId&) = delete;
};

// numbered("QTR", 4) gives QTR_1, QTR_2, QTR_3, QTR_4, the interval_n form of season member names;
// a count of 0 gives an empty list.
std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k) names.push_back(stem + "_" + std::to_string(k));
    return names;
}

// Sunday first: DAYS is expected to expand in exactly this order, and the Monday-to-Friday list
// below is taken from positions 1 to 5.
const std::vector<std::string> kWeekdays = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                            "THURSDAY", "FRIDAY", "SATURDAY"};
const std::vector<std::string> kMonths = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                          "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// A bound host and a working set; at the end every pool is destroyed and the host must
// hold nothing live and have caught no fault.
class PredefinedEventTest : public ::testing::Test {
protected:
    // The new set comes with a parent set, which resolve passes on, so a parent's event is always
    // looked up first in the fixture's tests.
    void SetUp() override { set_ = new_event_set(nullptr); }
    // The pools are destroyed before live_pools is read, so any pool still live counts as a leak;
    // each fault the host caught becomes its own failure.
    void TearDown() override {
        destroy_event_set_pools(set_);
        EXPECT_EQ(bound_.host.live_pools(), 0);
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    // Status starts at -1 so that a routine that never writes it fails the check; a null new_name
    // lets the name itself name the event.
    EventDefinition* resolve(const char* name, int expected_status = 0, const char* new_name = nullptr) {
        int status = -1;
        EventDefinition* event = resolve_predefined_event(set_, set_->parent, new_name, name, &status);
        EXPECT_EQ(status, expected_status) << name;
        return event;
    }

    refhost::BoundHost bound_;
    EventSet* set_ = nullptr;
};

// ---- Names that stand for an event ----

TEST_F(PredefinedEventTest, NamesBecomeEventsOfTheirKind) {
    // One row per name, giving the timing, key, pulse and resolved attributes the event must end
    // up with.
    struct Case {
        const char* name;
        std::vector<double> timing;  // values; the kind below
        double timing_kind;          // kind * 256 of every value
        std::int32_t key_code;       // 0: no key
        std::int32_t pulse_kind;     // KIND_NONE: no pulse
        std::int32_t type, before, after, shift;
        double value;
    };
    // Lowercase rows keep their spelling as the event name although they are matched in upper
    // case. The timing kinds are kind times 256: 1024 for kind 4, 2048 for kind 8, 2560 for kind
    // 10. The datetime row is day 21915 times 86400 plus 10*3600 + 30*60 = 37800 seconds, for
    // 10h30m00s.
    const Case cases[] = {
        {"CHRISTMAS", {}, 0, 24, KIND_DAY, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"Christmas", {}, 0, 24, KIND_DAY, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"MARCH", {}, 0, 1203, KIND_MONTH, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"qtr_2", {}, 0, 402, KIND_QTR, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"DTMONTH_3", {}, 0, 1203, KIND_MONTH, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"OBS_2", {}, 0, 102, KIND_OBS, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"X2W6NOVYR", {}, 0, 9376, KIND_DAY, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"AO12OBS", {12}, 1024, 0, KIND_NONE, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"ao01jan2020d", {21915}, 2048, 0, KIND_NONE, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"AO01JAN2020h10m30s00DT", {21915 * 86400.0 + 37800}, 2560, 0, KIND_NONE, EVENT_TYPE_POINT, 1, 1, 0, 1},
        {"LS01JAN2020D", {21915}, 2048, 0, KIND_NONE, EVENT_TYPE_LS, 1, 0, 0, 1},
        {"TC5OBS", {5}, 1024, 0, KIND_NONE, EVENT_TYPE_TC, 1, 0, 0, 1},
        {"TLS01JAN2020D3", {21915}, 2048, 0, KIND_NONE, EVENT_TYPE_LS, 1, 4, 0, 1},
        {"CBLS01JAN2020D", {21915}, 2048, 0, KIND_NONE, EVENT_TYPE_LS, 0, 1, -1, -1},
        {"NLS01JAN2020D", {21915}, 2048, 0, KIND_NONE, EVENT_TYPE_LS, 1, 0, 0, -1},
        {"LINEAR", {0}, 1024, 0, KIND_NONE, EVENT_TYPE_LINEAR, 0, 0, 0, 1},
        {"QUAD", {0}, 1024, 0, KIND_NONE, EVENT_TYPE_QUAD, 0, 0, 0, 1},
        {"Cubic", {0}, 1024, 0, KIND_NONE, EVENT_TYPE_CUBIC, 0, 0, 0, 1},
        {"INVERSE", {1}, 1024, 0, KIND_NONE, EVENT_TYPE_INVERSE, 1, 0, 0, 1},
        {"LOG", {1}, 1024, 0, KIND_NONE, EVENT_TYPE_LOG, 1, 0, 0, 1},
    };
    // Each name must add exactly one event, which becomes the set's last event, and the evaluable
    // count must keep pace with the event count.
    for (const Case& c : cases) {
        const std::int32_t count_before = set_->event_count;
        EventDefinition* e = resolve(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e, set_->last_event) << c.name;
        EXPECT_EQ(name_of(e), c.name);
        EXPECT_EQ(e->event_class, EVENT_CLASS_SIMPLE) << c.name;
        EXPECT_EQ(set_->event_count, count_before + 1) << c.name;
        EXPECT_EQ(set_->evaluable_count, set_->event_count) << c.name;
        ASSERT_EQ(e->timing_count, static_cast<std::int32_t>(c.timing.size())) << c.name;
        for (std::size_t i = 0; i < c.timing.size(); ++i) {
            EXPECT_EQ(e->timing_values[i], c.timing[i]) << c.name;
            EXPECT_EQ(e->timing_kinds[i], c.timing_kind) << c.name;
        }
        if (c.key_code == 0) {
            EXPECT_EQ(e->key_count, 0) << c.name;
        } else {
            ASSERT_EQ(e->key_count, 1) << c.name;
            EXPECT_EQ(e->key_codes[0], c.key_code) << c.name;
        }
        // pulse_given is 1 exactly for the rows that name a pulse kind; outliers and trends have
        // none.
        EXPECT_EQ(e->given.pulse_given, c.pulse_kind != KIND_NONE ? 1 : 0) << c.name;
        EXPECT_EQ(e->resolved_pulse.kind, c.pulse_kind) << c.name;
        EXPECT_EQ(e->resolved_type, c.type) << c.name;
        EXPECT_EQ(e->resolved_dur_before, c.before) << c.name;
        EXPECT_EQ(e->resolved_dur_after, c.after) << c.name;
        EXPECT_EQ(e->resolved_shift, c.shift) << c.name;
        EXPECT_EQ(e->resolved_value, c.value) << c.name;
        EXPECT_EQ(e->resolved_rule, RULE_ADD) << c.name;
        EXPECT_EQ(e->label_set, 1) << c.name;
    }
}

// A TLS name without its trailing integer, a group word such as MONTHS, the empty name and "." all
// stand for no event.
TEST_F(PredefinedEventTest, NamesThatStandForNoEvent) {
    struct Case {
        const char* name;
        int status;
    };
    // SEASONAL and WEASTER without a new name are known but make nothing.
    for (const Case c : {Case{"LOGX", EVENT_NOT_FOUND}, Case{"TLS01JAN2020D", EVENT_NOT_FOUND},
                         Case{"X6W1JANYR", EVENT_NOT_FOUND}, Case{"MONTH_3", EVENT_NOT_FOUND},
                         Case{"MONTHS", EVENT_NOT_FOUND}, Case{"", EVENT_NOT_FOUND}, Case{".", EVENT_NOT_FOUND},
                         Case{"SEASONAL", 0}, Case{"seasonal", 0}, Case{"WEASTER", 0}}) {
        EXPECT_EQ(resolve(c.name, c.status), nullptr) << c.name;
    }
    // "." as a new name counts as no new name, so WEASTER still makes nothing. The zero event
    // count then shows that none of the cases above left an event behind.
    EXPECT_EQ(resolve("WEASTER", 0, "."), nullptr);
    EXPECT_EQ(set_->event_count, 0);
    int status = -1;
    // A null set gives EVENT_NO_SET even for a name that would otherwise resolve.
    EXPECT_EQ(resolve_predefined_event(nullptr, nullptr, nullptr, "CHRISTMAS", &status), nullptr);
    EXPECT_EQ(status, EVENT_NO_SET);
}

// A new name beginning with a blank or "." is ignored, so the event is named by the name that was
// resolved.
TEST_F(PredefinedEventTest, ANewNameNamesTheEventUnlessBlankOrDot) {
    EXPECT_EQ(name_of(resolve("CHRISTMAS", 0, "Noel")), "Noel");
    EXPECT_EQ(name_of(resolve("EASTER", 0, ".")), "EASTER");
    EXPECT_EQ(name_of(resolve("NEWYEAR", 0, " X")), "NEWYEAR");
    // The key is the name, whatever the event is called.
    const EventDefinition* noel = find_event(set_, "NOEL", nullptr);
    EXPECT_EQ(std::string(noel->key_items[0].text, 9), "CHRISTMAS");
    EXPECT_EQ(noel->key_codes[0], 24);
}

TEST_F(PredefinedEventTest, WeasterWithANewNameIsAPredefEvent) {
    // A lowercase WEASTER is matched too. The new name makes a PREDEF event, not a SIMPLE one, and
    // the event count and evaluable count each rise by one.
    EventDefinition* e = resolve("weaster", 0, "PALMS");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(name_of(e), "PALMS");
    EXPECT_EQ(e->event_class, EVENT_CLASS_PREDEF);
    EXPECT_EQ(member_names(e->members), std::vector<std::string>{"WEASTER"});
    EXPECT_EQ(e->resolved_dur_before, 22);
    EXPECT_EQ(e->resolved_dur_after, 1);
    EXPECT_EQ(e->resolved_pulse.kind, KIND_DAY);
    EXPECT_EQ(set_->event_count, 1);
    EXPECT_EQ(set_->evaluable_count, 1);
    // Named by itself it is its own member.
    EventDefinition* self = resolve("WEASTER", 0, "WEASTER");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(member_names(self->members), std::vector<std::string>{"WEASTER"});
    EXPECT_EQ(set_->event_count, 2);
}

// X is made in the parent. The lowercase lookup "x" finds it, and the event made in the set keeps
// the spelling "x" but carries no timing of its own.
TEST_F(PredefinedEventTest, AParentsEventIsReferredToByKey) {
    const double date = 22000;
    ASSERT_EQ(new_simple_event(set_->parent, nullptr, "X", &date, 1, TIMING_DATE, nullptr), 0);
    EventDefinition* e = resolve("x");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(name_of(e), "x");
    EXPECT_EQ(e->event_class, EVENT_CLASS_SIMPLE);
    EXPECT_EQ(e->timing_count, 0);
    ASSERT_EQ(e->key_count, 1);
    EXPECT_EQ(e->key_codes[0], DATEKEY_EVENT);
    EXPECT_EQ(std::string(e->key_items[0].text, 1), "X");
    EXPECT_EQ(e->resolved_type, EVENT_TYPE_POINT);
    // The parent's event has its defaults (an EVENTDS set's rule) applied too.
    EXPECT_EQ(find_event(set_->parent, "X", nullptr)->resolved_rule, RULE_OR);
    // A parent's event comes before a predefined name of the same spelling.
    ASSERT_EQ(new_simple_event(set_->parent, nullptr, "CHRISTMAS", &date, 1, TIMING_DATE, nullptr), 0);
    EXPECT_EQ(resolve("CHRISTMAS")->key_codes[0], DATEKEY_EVENT);
    // Without the parent the predefined name is taken.
    int status = -1;
    // With a null parent the parent's CHRISTMAS is not seen, so the holiday key is taken even
    // though the name is the same.
    const EventDefinition* holiday = resolve_predefined_event(set_, nullptr, "H", "CHRISTMAS", &status);
    ASSERT_NE(holiday, nullptr);
    EXPECT_EQ(holiday->key_codes[0], 24);
}

// The custom interval TERM is defined by a work data set whose rows name seasons 1, 2, 3 and 1
// again. Its season names take DATEKEY_CUSTOM_BASE plus the season number as key and pulse by TERM
// itself.
TEST(PredefinedCustomInterval, ASeasonOfACustomIntervalPulsesByTheInterval) {
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("TERM", "BEGIN,SEASON\n1,1\n11,2\n21,3\n31,1\n");
    bound.host.options()["INTERVALDS"] = "TERM=TERM";
    EventSet* set = new_event_set(nullptr);
    int status = -1;
    const EventDefinition* e = resolve_predefined_event(set, set->parent, nullptr, "term_2", &status);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e->key_codes[0], DATEKEY_CUSTOM_BASE + 2);
    EXPECT_EQ(e->given.pulse_given, 1);
    EXPECT_EQ(e->resolved_pulse.kind, KIND_CUSTOM);
    EXPECT_EQ(std::string(e->resolved_pulse.name, 4), "TERM");
    // TERMS: one member per season of the interval.
    EventMember* members = nullptr;
    // TERMS gives three members, one per distinct season, not one per row of the table; no time ID
    // is passed, so the default cycle is used.
    EXPECT_EQ(expand_group_keyword(set, nullptr, "TERMS", &members), GROUP_EXPANDED);
    EXPECT_EQ(member_names(members), numbered("TERM", 3));
    destroy_event_set_pools(set);
    EXPECT_EQ(bound.host.live_pools(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// The seasons of a custom interval as a group do not depend on the length of its name: a
// name whose cycle's name (the name and the digits of its four seasons) passes the 21
// characters of an interval name expands as a short one over the same table, with and
// without a time ID of the interval, and SEASONAL names its group.
TEST(PredefinedCustomInterval, ALongNamesSeasonsExpandAsAShortNamesDo) {
    // Both interval names point at the same four-season table through INTERVALDS, so their groups
    // must expand alike.
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("QUARTERS", "BEGIN,END,SEASON\n1,10,1\n11,20,2\n21,30,3\n31,40,4\n");
    bound.host.options()["INTERVALDS"] = "FQ=QUARTERS FISCALYEARSOFTHEGROUP=QUARTERS";
    for (const std::string name : {"FQ", "FISCALYEARSOFTHEGROUP"}) {
        const std::string group = name + "S";
        EventSet* set = new_event_set(nullptr);
        EventMember* members = nullptr;
        EXPECT_EQ(expand_group_keyword(set, nullptr, group.c_str(), &members), GROUP_EXPANDED) << name;
        EXPECT_EQ(member_names(members), numbered(name, 4));
        TimeId time_id(name.c_str());
        members = nullptr;
        EXPECT_EQ(expand_group_keyword(set, &time_id.record, group.c_str(), &members), GROUP_EXPANDED) << name;
        EXPECT_EQ(member_names(members), numbered(name, 4));
        char seasonal[GROUP_NAME_SIZE];
        EXPECT_EQ(check_group_keyword("SEASONAL", seasonal, &time_id.record), GROUP_EXPANDED) << name;
        // The canonical SEASONAL name is the group word blank-filled to EVENT_NAME_MAX, whether
        // the interval name is short or long.
        std::string expected = group;
        expected.resize(EVENT_NAME_MAX, ' ');
        EXPECT_EQ(std::string(seasonal, EVENT_NAME_MAX), expected);
        destroy_event_set_pools(set);
    }
    EXPECT_EQ(bound.host.live_pools(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// A custom interval may name a season up to 10^9: its group is refused before a member
// is added, not expanded into 10^9 events.
TEST(PredefinedCustomInterval, AGroupOfTooManySeasonsIsRefusedAtOnce) {
    // HUGE names a season of 10^9, past GROUP_SEASONS_MAX. DAYSEC's largest season equals the cap.
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("HUGE", "BEGIN,SEASON\n1,1\n11,1000000000\n");
    bound.host.data_sets().put_work_member("DAYSEC", "BEGIN,SEASON\n1,1\n11,86400\n");
    bound.host.options()["INTERVALDS"] = "HUGE=HUGE DAYSEC=DAYSEC";
    EventSet* set = new_event_set(nullptr);
    EventMember* members = nullptr;
    // The refusal comes before any member is added: the list stays null and the set has no event.
    EXPECT_EQ(expand_group_keyword(set, nullptr, "HUGES", &members), GROUP_MEMBER_NOT_ADDED);
    EXPECT_EQ(members, nullptr);
    EXPECT_EQ(set->event_count, 0);
    // The cap itself is allowed: DAYSEC_86400 is a season name.
    std::int32_t kind = 0;
    // 12 is the length of "DAYSEC_86400". The name at the cap must still resolve to a season key
    // of DATEKEY_CUSTOM_BASE + 86400.
    EXPECT_EQ(season_code_of_name("DAYSEC_86400", 12, &kind), DATEKEY_CUSTOM_BASE + 86400);
    destroy_event_set_pools(set);
    EXPECT_TRUE(bound.host.faults().empty());
}

// ---- Outlier members ----

TEST_F(PredefinedEventTest, OutlierMemberNamesDecodeBack) {
    // A fixed seed keeps the random times the same on every run.
    std::mt19937_64 rng(22107);
    std::uniform_int_distribution<std::int64_t> days(FIRST_VALID_DAY, LAST_VALID_DAY);
    std::uniform_int_distribution<std::int64_t> seconds(0, 86399);
    // Fixed edge cases first: the first and last valid days, a day in the year 10000, the last and
    // first seconds of the valid datetime range, and observation numbers from 1 to nine digits.
    std::vector<std::pair<double, std::int32_t>> times = {
        {FIRST_VALID_DAY, TIMING_DATE},
        {LAST_VALID_DAY, TIMING_DATE},
        {2914695, TIMING_DATE},  // 1 January 10000
        {LAST_VALID_DAY * 86400.0 + 86399, TIMING_DATETIME},
        {FIRST_VALID_DAY * 86400.0, TIMING_DATETIME},
        {2914695 * 86400.0 + 3723, TIMING_DATETIME},
        {1, TIMING_OBS},
        {123456789, TIMING_OBS},
    };
    // Each of 300 random days is tried both as a date and as a datetime at a random second of that
    // day.
    for (int i = 0; i < 300; ++i) {
        const auto day = static_cast<double>(days(rng));
        times.emplace_back(day, TIMING_DATE);
        times.emplace_back(day * 86400 + static_cast<double>(seconds(rng)), TIMING_DATETIME);
    }
    for (const auto& [time, kind] : times) {
        for (const std::int32_t type : {OUTLIER_TYPE_AO, OUTLIER_TYPE_LS}) {
            char name[OUTLIER_NAME_SIZE];
            // Round trip: the returned length must match the NUL-terminated text and fit in an
            // event name, and decoding must give the outlier's key code, the same time and the
            // same timing kind.
            const int length = format_outlier_name(type, time, kind, name);
            ASSERT_GT(length, 0) << time;
            ASSERT_EQ(length, static_cast<int>(std::strlen(name)));
            ASSERT_LE(length, EVENT_NAME_MAX) << name;
            double value = 0;
            std::int32_t timing_kind = 0, extra = 0;
            int status = -1;
            ASSERT_EQ(decode_outlier_name(name, length, false, &value, &timing_kind, &extra, &status),
                      type == OUTLIER_TYPE_AO ? DATEKEY_AO : DATEKEY_LS)
                << name;
            EXPECT_EQ(value, time) << name;
            EXPECT_EQ(timing_kind, kind) << name;
        }
    }
    char name[OUTLIER_NAME_SIZE];
    // 22 characters: "LS" (2) plus 01JAN2020 (9), h10, m30 and s00 (3 each) and DT (2).
    EXPECT_EQ(format_outlier_name(OUTLIER_TYPE_LS, 21915 * 86400.0 + 37800, TIMING_DATETIME, name), 22);
    EXPECT_STREQ(name, "LS01JAN2020h10m30s00DT");
    // An outlier type other than 1 or 2, or a timing kind other than 4, 8 or 10, gives -1.
    EXPECT_EQ(format_outlier_name(3, 21915, TIMING_DATE, name), -1);
    EXPECT_EQ(format_outlier_name(OUTLIER_TYPE_AO, 21915, 9, name), -1);
}

TEST_F(PredefinedEventTest, OutlierMembersAreAddedOnce) {
    EventMember* list = nullptr;
    char name[OUTLIER_NAME_SIZE];
    // Each call writes the formatted name into the buffer passed in, so the buffer can be read
    // after the call.
    EXPECT_EQ(add_outlier_member(OUTLIER_TYPE_AO, 21915, TIMING_DATE, name, set_, &list), 0);
    EXPECT_STREQ(name, "AO01JAN2020D");
    EXPECT_EQ(add_outlier_member(OUTLIER_TYPE_LS, 7, TIMING_OBS, name, set_, &list), 0);
    // Adding the same outlier again gives EVENT_MEMBER_PRESENT and adds neither a second list
    // entry nor a second event.
    EXPECT_EQ(add_outlier_member(OUTLIER_TYPE_AO, 21915, TIMING_DATE, name, set_, &list), EVENT_MEMBER_PRESENT);
    EXPECT_EQ(member_names(list), (std::vector<std::string>{"AO01JAN2020D", "LS7OBS"}));
    // Each new outlier name became an event of the set, in the order the names were added.
    EXPECT_EQ(names_in(set_), (std::vector<std::string>{"AO01JAN2020D", "LS7OBS"}));
    EXPECT_EQ(find_event(set_, "LS7OBS", nullptr)->resolved_type, EVENT_TYPE_LS);
    EXPECT_EQ(add_outlier_member(5, 21915, TIMING_DATE, name, set_, &list), OUTLIER_TYPE_UNKNOWN);
    // Timing kind 9 cannot be written as an outlier name, and that is reported as EVENT_NOT_FOUND.
    EXPECT_EQ(add_outlier_member(OUTLIER_TYPE_AO, 21915, 9, name, set_, &list), EVENT_NOT_FOUND);
    EXPECT_EQ(add_outlier_member(OUTLIER_TYPE_AO, 21915, TIMING_DATE, name, nullptr, &list), EVENT_NO_SET);
    // None of the failing calls added an event.
    EXPECT_EQ(set_->event_count, 2);
}

// ---- Group keywords ----

TEST_F(PredefinedEventTest, GroupKeywordsTakeTheirCanonicalForm) {
    struct Case {
        const char* keyword;
        const char* time_id;  // null: none
        std::int32_t seasons;
        const char* cycle;
        int status;
        const char* name;
    };
    // Datetime kinds above HOUR keep their DT prefix, but DTHOUR gives HOURS. A monthly time ID
    // gives MONTHS with a quarterly cycle too. A YEAR interval, with fewer than 2 seasons, gives
    // 23. FORTNIGHTS follows no interval name and gives 32, and so does LINEAR, which is a keyword
    // but not a group.
    const Case cases[] = {
        {"SEASONAL", "MONTH", 0, nullptr, 0, "MONTHS"},
        {"seasonal", "DTMONTH", 0, nullptr, 0, "DTMONTHS"},
        {"SEASONAL", "MONTH3", 0, nullptr, 0, "MONTH3.S"},  // the name as written back
        {"SEASONAL", "QTR", 0, nullptr, 0, "QTRS"},
        {"SEASONAL", "DTHOUR", 0, nullptr, 0, "HOURS"},
        {"SEASONAL", "DTDAY", 0, nullptr, 0, "DTDAYS"},
        {"SEASONAL", "WEEKDAY", 0, nullptr, 0, "WEEKDAYS"},
        {"SEASONAL", "OBS", 12, nullptr, 0, "OBSS"},
        {"SEASONAL", "MONTH", 0, "QTR", 0, "MONTHS"},
        {"SEASONAL", "YEAR", 0, nullptr, GROUP_NO_SEASONS, ""},
        {"SEASONAL", "MONTH5", 0, nullptr, GROUP_NO_SEASONS, ""},
        {"SEASONAL", "MONTH", 0, "WEEK", GROUP_NO_SEASONS, ""},  // weeks do not hold months
        {"SEASONAL", "OBS", 5, "OBS12", GROUP_NO_TIME_ID, ""},    // 5 seasons asked, OBS12 holds 12
        {"WEEKDAYS", "MONTH", 0, nullptr, 0, "WEEKDAYS"},
        {"qtrs", "MONTH", 0, nullptr, 0, "QTRS"},
        {"DTHOURS", "DTHOUR", 0, nullptr, 0, "DTHOURS"},
        {"DAYS", "DAY", 0, nullptr, 0, "DAYS"},
        {"LINEAR", "MONTH", 0, nullptr, GROUP_NOT_A_GROUP, ""},
        {"QUADTREND", "MONTH", 0, nullptr, GROUP_NOT_A_GROUP, ""},
        {"S", "MONTH", 0, nullptr, GROUP_NOT_A_GROUP, ""},
        {"FORTNIGHTS", "MONTH", 0, nullptr, GROUP_NOT_A_GROUP, ""},
        {"MONTHS", nullptr, 0, nullptr, GROUP_NO_TIME_ID, ""},
    };
    for (const Case& c : cases) {
        char name[GROUP_NAME_SIZE];
        // The '?' fill shows any position that a successful call did not overwrite, both among the
        // 32 blank-filled characters and at the terminating NUL.
        std::memset(name, '?', sizeof name);
        int status = 0;
        if (c.time_id == nullptr) {
            status = check_group_keyword(c.keyword, name, nullptr);
        } else {
            TimeId time_id(c.time_id, c.seasons, c.cycle);
            status = check_group_keyword(c.keyword, name, &time_id.record);
            // The time ID is read, never written.
            EXPECT_EQ(time_id.record.season_count, c.seasons) << c.keyword << " " << c.time_id;
            EXPECT_EQ(time_id.cycle.season_count, 0) << c.keyword << " " << c.time_id;
            EXPECT_EQ(time_id.cycle.interval_record.name_length, c.cycle ? static_cast<int>(std::strlen(c.cycle)) : 0);
        }
        EXPECT_EQ(status, c.status) << c.keyword << " " << (c.time_id ? c.time_id : "-");
        // On failure the contents of the name are left unchecked.
        if (c.status != 0) continue;
        std::string expected(c.name);
        expected.resize(EVENT_NAME_MAX, ' ');
        EXPECT_EQ(std::string(name, EVENT_NAME_MAX), expected) << c.keyword;
        EXPECT_EQ(name[EVENT_NAME_MAX], '\0') << c.keyword;
    }
}

TEST_F(PredefinedEventTest, GroupsExpandIntoTheirMembers) {
    struct Case {
        const char* group;
        const char* time_id;  // null: none
        std::int32_t seasons;
        int status;
        std::vector<std::string> members;
    };
    // MONDAY to FRIDAY, taken from the Sunday-first list.
    const std::vector<std::string> mon_fri(kWeekdays.begin() + 1, kWeekdays.begin() + 6);
    // WEEKVS gives 53 members, not 52. YEARS without a time ID is left to evaluation (34). DAYX
    // begins with DAY and gives 35, not 32. MONTH5S fails with 23 before any member is tried.
    const Case cases[] = {
        {"CUBICTREND", nullptr, 0, 0, {"LINEAR", "QUAD", "CUBIC"}},
        {"quadtrend", nullptr, 0, 0, {"LINEAR", "QUAD"}},
        {"DAYS", nullptr, 0, 0, kWeekdays},
        {"MONTHS", nullptr, 0, 0, kMonths},
        {"MONTHS", "MONTH", 0, 0, kMonths},
        {"QTRS", "MONTH", 0, 0, numbered("QTR", 4)},
        {"QTRS", nullptr, 0, 0, numbered("QTR", 4)},
        {"WEEKS", nullptr, 0, 0, numbered("WEEK", 52)},
        {"WEEKVS", nullptr, 0, 0, numbered("WEEKV", 53)},
        {"HOURS", "DTHOUR", 0, 0, numbered("HOUR", 24)},
        {"DTDAYS", "DTDAY", 0, 0, numbered("DTDAY", 7)},
        {"OBSS", "OBS", 12, 0, numbered("OBS", 12)},
        {"SEASONAL", nullptr, 0, GROUP_LEFT_TO_EVALUATION, {"SEASONAL"}},
        {"SEASONAL", "MONTH", 0, GROUP_LEFT_TO_EVALUATION, {"SEASONAL"}},
        {"WEEKDAYS", nullptr, 0, GROUP_LEFT_TO_EVALUATION, {"WEEKDAYS"}},
        {"WEEKDAYS", "MONTH", 0, 0, mon_fri},
        {"YEARS", nullptr, 0, GROUP_LEFT_TO_EVALUATION, {"YEARS"}},
        {"YEARS", "YEAR", 0, GROUP_MEMBER_NOT_ADDED, {}},  // YEAR_1 names nothing
        {"MONTH5S", nullptr, 0, GROUP_NO_SEASONS, {}},
        {"MONTH3.S", "MONTH3", 0, GROUP_MEMBER_NOT_ADDED, {}},  // MONTH3._1 names nothing
        {"LINEAR", nullptr, 0, GROUP_NOT_A_GROUP, {}},
        {".", nullptr, 0, GROUP_NOT_A_GROUP, {}},
        {"DAYX", nullptr, 0, GROUP_MEMBER_NOT_ADDED, {}},
    };
    for (const Case& c : cases) {
        // A fresh set per case, so that members made in one case cannot count as present in the
        // next.
        EventSet* set = new_event_set(nullptr);
        EventMember* members = nullptr;
        int status = 0;
        if (c.time_id == nullptr) {
            status = expand_group_keyword(set, nullptr, c.group, &members);
        } else {
            TimeId time_id(c.time_id, c.seasons);
            status = expand_group_keyword(set, &time_id.record, c.group, &members);
        }
        EXPECT_EQ(status, c.status) << c.group;
        EXPECT_EQ(member_names(members), c.members) << c.group;
        // Every member that is a predefined name is an event of the set now.
        for (const std::string& member : c.members) {
            if (status == 0) {
                EXPECT_NE(find_event(set, member.c_str(), nullptr), nullptr) << c.group << " " << member;
            }
        }
        destroy_event_set_pools(set);
    }
    EventMember* members = nullptr;
    // A null set gives GROUP_NO_SET before the word is looked at.
    EXPECT_EQ(expand_group_keyword(nullptr, nullptr, "DAYS", &members), GROUP_NO_SET);
}

TEST_F(PredefinedEventTest, WeekdaysCarryTheWeekendThatFollowsThem) {
    struct Case {
        const char* time_id;
        std::vector<std::string> members;
        std::vector<std::pair<std::string, std::int32_t>> after;  // resolved durations after
    };
    // In the nW intervals the digits mark weekend days in the Sunday-first order: 17 is Sunday and
    // Saturday, 56 is Thursday and Friday. In the table each resolved duration after is one more
    // than the weekend days that follow the day: FRIDAY before a two-day weekend 3, THURSDAY
    // before a workday 1, and under WEEKDAY1W SATURDAY before Sunday 2. MONTH gives MONDAY to
    // FRIDAY with FRIDAY at 3.
    const Case cases[] = {
        {"WEEKDAY", {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY"}, {{"THURSDAY", 1}, {"FRIDAY", 3}}},
        {"WEEKDAY17W", {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY"}, {{"FRIDAY", 3}}},
        {"WEEKDAY56W", {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "SATURDAY"}, {{"WEDNESDAY", 3}, {"SATURDAY", 1}}},
        {"WEEKDAY1W", {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"}, {{"SATURDAY", 2}}},
        {"WEEKDAY246W", {"SUNDAY", "TUESDAY", "THURSDAY", "SATURDAY"},
         {{"SUNDAY", 2}, {"TUESDAY", 2}, {"THURSDAY", 2}, {"SATURDAY", 1}}},
        {"MONTH", {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY"}, {{"FRIDAY", 3}, {"MONDAY", 1}}},
    };
    for (const Case& c : cases) {
        EventSet* set = new_event_set(nullptr);
        TimeId time_id(c.time_id);
        EventMember* members = nullptr;
        EXPECT_EQ(expand_group_keyword(set, &time_id.record, "WEEKDAYS", &members), 0) << c.time_id;
        EXPECT_EQ(member_names(members), c.members) << c.time_id;
        for (const auto& [day, after] : c.after) {
            const EventDefinition* e = find_event(set, day.c_str(), nullptr);
            ASSERT_NE(e, nullptr) << c.time_id << " " << day;
            EXPECT_EQ(e->resolved_dur_after, after) << c.time_id << " " << day;
            // Every weekday member keeps a resolved duration before of 1 and a DAY pulse, whatever
            // its duration after.
            EXPECT_EQ(e->resolved_dur_before, 1) << c.time_id << " " << day;
            EXPECT_EQ(e->resolved_pulse.kind, KIND_DAY) << c.time_id << " " << day;
        }
        destroy_event_set_pools(set);
    }
}

// Members whose pulse is the time ID's interval take the time ID's shift: quarters of a
// year that begins in February.
TEST_F(PredefinedEventTest, SeasonMembersTakeTheTimeIdsShift) {
    // The QTR.2 time ID: each quarter member's pulse takes the time ID's shift, seen as shift
    // index 1 and the pulse name QTR.2.
    TimeId shifted("QTR.2");
    EventMember* members = nullptr;
    ASSERT_EQ(expand_group_keyword(set_, &shifted.record, "QTRS", &members), 0);
    EXPECT_EQ(member_names(members), numbered("QTR", 4));
    for (const std::string& name : numbered("QTR", 4)) {
        const EventDefinition* e = find_event(set_, name.c_str(), nullptr);
        EXPECT_EQ(e->resolved_pulse.kind, KIND_QTR) << name;
        EXPECT_EQ(e->resolved_pulse.shift_index, 1) << name;
        const IntervalSpec& pulse = e->resolved_pulse;
        EXPECT_EQ(std::string(pulse.name, static_cast<std::size_t>(pulse.name_size())), "QTR.2") << name;
    }
    // A monthly time ID leaves the quarters' pulses as they are.
    TimeId monthly("MONTH");
    EventMember* more = nullptr;
    ASSERT_EQ(expand_group_keyword(set_, &monthly.record, "MONTHS", &more), 0);
    EXPECT_EQ(find_event(set_, "MARCH", nullptr)->resolved_pulse.shift_index, 0);
}

// ---- PREDEFCOMP events ----

class PredefcompTest : public PredefinedEventTest {
protected:
    // A PREDEFCOMP event whose first member is `member` (none when null).
    void predefcomp(const char* name, const char* member) {
        // ASSERT in a void helper returns from the helper only; the test goes on, so a failure
        // here shows up again in the checks that follow.
        int status = -1;
        EventDefinition* e = new_event_of_class(set_, nullptr, name, EVENT_CLASS_PREDEFCOMP, &status);
        ASSERT_EQ(status, 0);
        if (member != nullptr) {
            ASSERT_EQ(add_comb_member(set_, &e->members, member), 0);
        }
    }
    // The event must exist: find_event's result is used without a null check.
    std::int32_t class_of(const char* name) { return find_event(set_, name, nullptr)->event_class; }
};

// The PREDEFCOMP events stay first in creation order. Each replacing COMPLEX event is appended
// with its member events after it, so QTRS reappears after WEEKLY, followed by the four quarters,
// and WEEKDAYS is followed by the five working days.
TEST_F(PredefcompTest, GroupsReplaceThePredefcompEventsThatNameThem) {
    predefcomp("QTRS", "SEASONAL");   // named by its own group: replaced
    predefcomp("DOTTED", nullptr);    // keyed ".": no member, skipped
    predefcomp("ALSO", "SEASONAL");   // its group is an event already: left
    predefcomp("WEEKLY", "weekdays"); // a new COMPLEX event WEEKDAYS
    TimeId quarterly("QTR");
    const std::int32_t evaluable = set_->evaluable_count;
    EXPECT_EQ(expand_predefcomp_events(set_, &quarterly.record, nullptr), 0);
    EXPECT_EQ(names_in(set_), (std::vector<std::string>{"DOTTED", "ALSO", "WEEKLY", "QTRS", "QTR_1", "QTR_2", "QTR_3",
                                                        "QTR_4", "WEEKDAYS", "MONDAY", "TUESDAY", "WEDNESDAY",
                                                        "THURSDAY", "FRIDAY"}));
    EXPECT_EQ(class_of("QTRS"), EVENT_CLASS_COMPLEX);
    EXPECT_EQ(member_names(find_event(set_, "QTRS", nullptr)->members), numbered("QTR", 4));
    EXPECT_EQ(class_of("WEEKDAYS"), EVENT_CLASS_COMPLEX);
    EXPECT_EQ(member_names(find_event(set_, "WEEKDAYS", nullptr)->members).size(), 5u);
    EXPECT_EQ(class_of("ALSO"), EVENT_CLASS_PREDEFCOMP);
    EXPECT_EQ(class_of("DOTTED"), EVENT_CLASS_PREDEFCOMP);
    EXPECT_EQ(set_->event_count, 14);
    EXPECT_EQ(set_->evaluable_count, evaluable + 9);  // the quarters and the weekdays
    // A pass in which every group is either expanded or left alone writes no note.
    EXPECT_TRUE(event_notes(bound_.host).empty());
}

TEST_F(PredefcompTest, AGroupThatCannotBeHadStopsThePass) {
    struct Case {
        const char* first_member;
        const char* time_id;
        int note;
    };
    // SEASONAL under a YEAR time ID cannot be resolved (465). LINEAR is no group and MONTHS has no
    // time ID to be put in canonical form with; both give 466.
    for (const Case c : {Case{"SEASONAL", "YEAR", 465}, Case{"LINEAR", "MONTH", 466}, Case{"MONTHS", nullptr, 466}}) {
        bound_.host.journal().clear();
        EventSet* set = new_event_set(nullptr);
        for (const char* name : {"FIRST", "SECOND"}) {
            EventDefinition* e = new_event_of_class(set, nullptr, name, EVENT_CLASS_PREDEFCOMP, nullptr);
            // FIRST gets the case's member and SECOND always gets SEASONAL, a group that would
            // expand if the pass reached it.
            add_comb_member(set, &e->members, name[0] == 'F' ? c.first_member : "SEASONAL");
        }
        if (c.time_id == nullptr) {
            EXPECT_EQ(expand_predefcomp_events(set, nullptr, nullptr), 0);
        } else {
            TimeId time_id(c.time_id);
            EXPECT_EQ(expand_predefcomp_events(set, &time_id.record, nullptr), 0);
        }
        // Nothing is replaced: SECOND is not reached.
        for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) {
            EXPECT_NE(e->event_class, EVENT_CLASS_COMPLEX) << c.first_member << " " << name_of(e);
        }
        EXPECT_EQ(find_event(set, "SECOND", nullptr)->event_class, EVENT_CLASS_PREDEFCOMP);
        const auto notes = event_notes(bound_.host);
        ASSERT_EQ(notes.size(), 1u) << c.first_member;
        EXPECT_EQ(notes[0].first, c.note) << c.first_member;
        // The one note carries the failing first member's name as its only insert.
        EXPECT_EQ(notes[0].second, std::vector<std::string>{c.first_member});
        destroy_event_set_pools(set);
    }
}

TEST_F(PredefcompTest, AGroupWithoutSeasonsIsDroppedAndThePassGoesOn) {
    predefcomp("FIRST", "MONTH5S");  // a group by its spelling; MONTH5 has no seasons in a year
    predefcomp("SECOND", "SEASONAL");
    TimeId monthly("MONTH");
    EXPECT_EQ(expand_predefcomp_events(set_, &monthly.record, nullptr), 0);
    const auto notes = event_notes(bound_.host);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (std::pair<int, std::vector<std::string>>{465, {"MONTH5S"}}));
    // The dropped group leaves no event of its name, and the pass still reaches SECOND, which is
    // replaced under the monthly time ID.
    EXPECT_EQ(find_event(set_, "MONTH5S", nullptr), nullptr);
    EXPECT_EQ(class_of("MONTHS"), EVENT_CLASS_COMPLEX);
    EXPECT_EQ(member_names(find_event(set_, "MONTHS", nullptr)->members), kMonths);
}

// ---- Allocation failures ----

// Resolves predefined names, expands groups and PREDEFCOMP events; 0, or the first
// failing status.
int build_predefined(EventSet** made) {
    // *made is written before anything can fail, so the caller gets the set to destroy even after
    // a failed step. Each step returns its own status so that the first failure is what the sweep
    // sees.
    EventSet* set = *made = new_event_set(nullptr);
    if (set == nullptr) return EVENT_OUT_OF_MEMORY;
    const double date = 22000;
    if (const int s = new_simple_event(set->parent, nullptr, "PARENTAL", &date, 1, TIMING_DATE, nullptr); s != 0) {
        return s;
    }
    // The names reach the holiday, season, n-th weekday, CBLS and TLS outlier, trend and
    // parent-event branches of the resolution in turn.
    for (const char* name : {"CHRISTMAS", "MARCH", "X2W6NOVYR", "CBLS01JAN2020D", "TLS5OBS2", "LOG", "PARENTAL"}) {
        int status = 0;
        if (resolve_predefined_event(set, set->parent, nullptr, name, &status) == nullptr) return status;
    }
    int status = 0;
    if (resolve_predefined_event(set, set->parent, "PALMS", "WEASTER", &status) == nullptr) return status;
    EventMember* members = nullptr;
    char name[OUTLIER_NAME_SIZE];
    if (const int s = add_outlier_member(OUTLIER_TYPE_LS, 22000, TIMING_DATE, name, set, &members); s != 0) return s;
    TimeId weekdays("WEEKDAY");
    if (const int s = expand_group_keyword(set, &weekdays.record, "WEEKDAYS", &members); s != 0) return s;
    EventDefinition* group = new_event_of_class(set, nullptr, "QTRS", EVENT_CLASS_PREDEFCOMP, &status);
    if (group == nullptr) return status;
    if (const int s = add_comb_member(set, &group->members, "SEASONAL"); s != 0) return s;
    TimeId quarterly("QTR");
    // The pass returns 0 even when it drops a group silently, so its success is judged by QTRS
    // afterwards: a missing or non-COMPLEX QTRS is returned as EVENT_OUT_OF_MEMORY.
    expand_predefcomp_events(set, &quarterly.record, nullptr);
    const EventDefinition* quarters = find_event(set, "QTRS", nullptr);
    if (quarters == nullptr || quarters->event_class != EVENT_CLASS_COMPLEX) return EVENT_OUT_OF_MEMORY;
    return 0;
}

TEST(PredefinedEventAllocation, EachAllocationMayFail) {
    // The build is handed to the sweep helper, and its report must be ok.
    const refhost::SweepReport report = event_set_testing::sweep_set_building(&build_predefined);
    EXPECT_TRUE(report.ok()) << report.summary();
    // More than 50 allocations shows that the build reaches enough allocation points for the sweep
    // to cover.
    EXPECT_GT(report.allocations, 50);
}

}  // namespace
