/*
 * Exercises the EVENT and DATEKEY statement drivers and the single statement routines against a
 * bound reference host. StatementScript puts parsed statements on the host's chain. The drivers,
 * called through build and run_datekey, turn them into event sets. Each test then checks the
 * events, their arrays and given options, and the host journal's messages, log lines and errors.
 * The fixture keeps every set it is handed so TearDown can close that set's data sets and destroy
 * its pools, and then it demands an empty host. Two sweep tests rerun the drivers with each
 * allocation failed in turn and check the set and the severity of the failure.
 */
#include "events/statements/event_statements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/statements/statement_data_sets.h"
#include "events/statements/testing/statement_fixture.h"
#include "events/testing/event_set_testing.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "host/datasets.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "interval/inference.h"

namespace {

using refhost::EntryKind;
using statement_testing::DateItem;
using statement_testing::StatementScript;

using event_set_testing::member_names;
using event_set_testing::names_in;

// Copies timing_count values into a vector so that whole arrays compare with operator== in
// EXPECT_EQ; it reads exactly timing_count elements from timing_values.
std::vector<double> timing_of(const EventDefinition* event) {
    return {event->timing_values, event->timing_values + event->timing_count};
}
// Kinds run parallel to the values, so timing_count bounds them too; each element is a kind such
// as the 2048 or 1024 the tests expect.
std::vector<double> kinds_of(const EventDefinition* event) {
    return {event->timing_kinds, event->timing_kinds + event->timing_count};
}
// Group sizes have their own count, timing_group_count, and their sum need not be read against
// timing_count here.
std::vector<int> groups_of(const EventDefinition* event) {
    return {event->timing_group_sizes, event->timing_group_sizes + event->timing_group_count};
}

// A message: its catalogue, number and inserts.
struct Note {
    // The catalogue and number together identify the message, as in 883/302 or 208/176 throughout
    // the tests.
    std::int64_t catalogue;
    std::int64_t number;
    std::vector<std::string> inserts;
    // The defaulted comparison checks catalogue, number and every insert in order, so EXPECT_EQ on
    // whole vectors of notes also checks the order of the journal.
    bool operator==(const Note&) const = default;
};
// Prints a note as "883/302 [NOSUCHTHING]" so that a failed comparison shows readable messages.
std::ostream& operator<<(std::ostream& out, const Note& n) {
    out << n.catalogue << "/" << n.number;
    for (const auto& insert : n.inserts) out << " [" << insert << "]";
    return out;
}

// A bound host playing the procedure: statements from the script, output data sets from
// WORK members it opens, the sets it makes. At the end the statements are freed (poisoned),
// the sets' data sets closed and their pools destroyed; the host must hold nothing.
class StatementsTest : public ::testing::Test {
protected:
    // Statements go first, so closing data sets and destroying pools run with the statement memory
    // already poisoned; the sets must hold only their own copies by then.
    void TearDown() override {
        script_.free_statements();
        for (EventSet* set : sets_) {
            close_event_data_sets(set);
            destroy_event_set_pools(set);
        }
        // Outputs opened through output() are not closed by the sets, so the test closes each view
        // itself before counting what the host still holds.
        for (DataSetView* view : outputs_) host_dataset_close(view, 0);
        // The host must end with no open data set and no live pool; each leak and each Fault entry
        // becomes a failure of its own, so one test can report several.
        EXPECT_EQ(bound_.host.data_sets().open_count(), 0);
        EXPECT_EQ(bound_.host.live_pools(), 0);
        for (const std::string& leak : bound_.host.leaks()) ADD_FAILURE() << leak;
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    // A driver called with a set returns that same set, so comparing with the last kept entry
    // stops build(set) from recording it twice; the list check runs after every driver call, not
    // only at the end.
    EventSet* keep(EventSet* set) {
        if (set != nullptr && (sets_.empty() || sets_.back() != set)) sets_.push_back(set);
        if (set != nullptr) {
            EXPECT_EQ(event_set_testing::set_list_problem(set), "");
        }
        return set;
    }
    // A null pool is passed, so a driver given no set makes a set in a pool of its own, which
    // TearDown destroys through destroy_event_set_pools.
    EventSet* build(EventSet* set = nullptr) { return keep(build_events_from_statements(set, nullptr)); }
    EventSet* run_datekey(EventSet* set = nullptr) { return keep(run_datekey_statements(set, nullptr)); }

    // A WORK member opened as the procedure opens a data set it names.
    DataSetView* open_member(const char* member, std::string csv) {
        // The CSV text becomes a WORK member, and the member is opened by its name alone with
        // variable scanning; a nonzero status fails the test but still returns the view, which may
        // be null.
        bound_.host.data_sets().put_work_member(member, std::move(csv));
        DataSetView* view = nullptr;
        EXPECT_EQ(open_data_set("", 0, member, static_cast<int>(std::strlen(member)), OPEN_FLAGS_VARIABLE_SCAN, &view),
                  0);
        return view;
    }
    // An output the test closes itself.
    DataSetView* output(const char* member) {
        // The content is one column A with one row; tests compare only the view pointer. outputs_
        // keeps the order of the output() calls, which later indexing relies on.
        DataSetView* view = open_member(member, "A\n1\n");
        outputs_.push_back(view);
        return view;
    }

    std::vector<Note> notes() const {
        std::vector<Note> out;
        // Only Message entries are taken, in journal order, so notes() lists catalogue messages
        // without log or error lines.
        for (const auto& e : bound_.host.entries(EntryKind::Message)) out.push_back({e.catalogue, e.number, e.inserts});
        return out;
    }
    std::vector<std::string> log() const {
        std::vector<std::string> out;
        // The log lines print_current_list writes, one entry per line, including the "\n Current
        // List:" heading.
        for (const auto& e : bound_.host.entries(EntryKind::Log)) out.push_back(e.text);
        return out;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> errors() const {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        // The pair puts the number first, so the expected {ERR_OUT_OF_MEMORY, 9} is the error
        // number followed by the entry's catalogue field, which carries the severity 9 the header
        // gives for a definition's arrays.
        for (const auto& e : bound_.host.entries(EntryKind::Error)) out.emplace_back(e.number, e.catalogue);
        return out;
    }
    // Takes the host's own faults out of the journal (a catalogue gap a test provokes).
    void forget_faults() {
        // Erases every Fault entry from the journal so TearDown's loop over faults() sees none;
        // used after a catalogue lookup the test provokes to fail, such as key code 99999.
        auto& journal = bound_.host.journal();
        std::erase_if(journal, [](const refhost::JournalEntry& e) { return e.kind == EntryKind::Fault; });
    }

    // A definition statement with its dates parsed, and a name.
    ParsedStatement* definition(const char* keyword, const std::string& name, const std::vector<DateItem>& items) {
        // A statement with the given keyword and exactly one name in SLOT_NAMES.
        ParsedStatement* statement = script_.add(keyword);
        script_.names(statement, SLOT_NAMES, {name});
        // Dates are parsed only when items are given, so an empty item list yields a statement
        // with no timing values at all, as the dropped-definition test needs.
        if (!items.empty()) script_.parse_dates(statement, items);
        return statement;
    }
    ParsedStatement* named(const char* keyword, const std::vector<std::string>& names, std::uint8_t flags = 0,
                           std::uint8_t second_flags = 0) {
        // The flags and second flags are set on the statement as given. An empty name list still
        // makes the chain, which the drivers read as a statement without an event name.
        ParsedStatement* statement = script_.add(keyword, flags, second_flags);
        script_.names(statement, SLOT_NAMES, names);
        return statement;
    }

    EventDefinition* event(EventSet* set, const char* name) {
        // A missing event is a nonfatal failure naming the event, and the result is null; callers
        // that go on to read the event use ASSERT_NE first where it might be absent.
        EventDefinition* found = find_event(set, name, nullptr);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Declared before script_, which is built from bound_.host; members are constructed in
    // declaration order, so swapping these two would hand the script an unbuilt host.
    refhost::BoundHost bound_;
    StatementScript script_{bound_.host};
    // Every set a test made through keep, closed and destroyed in this order by TearDown.
    std::vector<EventSet*> sets_;
    std::vector<DataSetView*> outputs_;
};

// ---- Definitions ------------------------------------------------------------------------------

TEST_F(StatementsTest, DefinitionGroupsKeepOrLoseTheirFirstValue) {
    // FITS: all three values fit one interval, so the group of three stays as given.
    definition("EVENTDE", "FITS", {{TOKEN_DATE, 0, {21915, 21946, 21975}}});
    // LOSES: the three values fit no interval, but the two after the first do, so the first value
    // goes and the group shrinks to {2}.
    definition("EVENTDE", "LOSES", {{TOKEN_DATE, 0, {21915, 21946, 22006}}});
    // LONG: five values whose tail of four fits an interval; the first goes, leaving four in one
    // group.
    definition("EVENTDE", "LONG", {{TOKEN_DATE, 0, {21880, 21915, 21946, 21975, 22006}}});
    // The first group loses its first value; its kind goes with it, so the observation of
    // the next group keeps its own kind.
    definition("EVENTDE", "MIXED", {{TOKEN_DATE, 1, {21915, 21946, 22006}}, {TOKEN_OBSERVATION, 0, {5}}});
    // Groups of two are not checked for a dropped first value, so PAIRS keeps {2, 1}; its dates
    // come out as kind 2048 and its datetime as 2560.
    definition("EVENTDE", "PAIRS", {{TOKEN_DATE, 0, {1, 2}}, {TOKEN_DATETIME, 0, {5}}});
    // Values that some interval fits, if only with a pair that does not, stay.
    definition("EVENTDE", "KEPT", {{TOKEN_DATE, 0, {21900, 21915, 21946, 21975, 22006}}});
    // A number token has no domain: its three values stay.
    definition("EVENTDE", "NUMBERS", {{TOKEN_NUMBER, 0, {1, 5, 6}}});
    // Four values whose last three are month starts with April missing: the tail fits only
    // with a gap, so the first value stays (dropping it would not make the group regular).
    const std::vector<double> gapped_tail = {21946, 21975, 22036};
    definition("EVENTDE", "GAPPED", {{TOKEN_DATE, 0, {21900, 21946, 21975, 22036}}});
    // The same first value before a tail of regular month starts is dropped.
    definition("EVENTDE", "CLEAN", {{TOKEN_DATE, 0, {21900, 21946, 21975, 22006}}});
    // A fresh working set built from all the definitions above in chain order.
    EventSet* set = build();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(timing_of(event(set, "FITS")), (std::vector<double>{21915, 21946, 21975}));
    EXPECT_EQ(groups_of(event(set, "FITS")), (std::vector<int>{3}));
    EXPECT_EQ(timing_of(event(set, "LOSES")), (std::vector<double>{21946, 22006}));
    EXPECT_EQ(groups_of(event(set, "LOSES")), (std::vector<int>{2}));
    EXPECT_EQ(timing_of(event(set, "LONG")), (std::vector<double>{21915, 21946, 21975, 22006}));
    EXPECT_EQ(event(set, "KEPT")->timing_count, 5);
    EXPECT_EQ(timing_of(event(set, "MIXED")), (std::vector<double>{21946, 22006, 5}));
    // MIXED's date item marked 1 gives kinds of 2049 where PAIRS's unmarked dates give 2048; the
    // observation keeps 1024 after the first date and its kind are removed together.
    EXPECT_EQ(kinds_of(event(set, "MIXED")), (std::vector<double>{2049, 2049, 1024}));
    EXPECT_EQ(groups_of(event(set, "MIXED")), (std::vector<int>{2, 1}));
    EXPECT_EQ(groups_of(event(set, "PAIRS")), (std::vector<int>{2, 1}));
    EXPECT_EQ(kinds_of(event(set, "PAIRS")), (std::vector<double>{2048, 2048, 2560}));
    EXPECT_EQ(timing_of(event(set, "NUMBERS")), (std::vector<double>{1, 5, 6}));
    IntervalSpec tail_interval{};
    // Checks the premise of GAPPED directly: the three-value tail is inferred only with gaps, at
    // month kind, so removing the first value would not make the group regular.
    ASSERT_EQ(guess_interval_of_values(gapped_tail.data(), 3, &tail_interval, nullptr), INFER_SERIES_GAPS);
    EXPECT_EQ(tail_interval.kind, KIND_MONTH);
    // GAPPED keeps all four values in one group, while CLEAN, whose tail fits without gaps, loses
    // its first value and becomes {3}.
    EXPECT_EQ(timing_of(event(set, "GAPPED")), (std::vector<double>{21900, 21946, 21975, 22036}));
    EXPECT_EQ(groups_of(event(set, "GAPPED")), (std::vector<int>{4}));
    EXPECT_EQ(timing_of(event(set, "CLEAN")), (std::vector<double>{21946, 21975, 22006}));
    EXPECT_EQ(groups_of(event(set, "CLEAN")), (std::vector<int>{3}));
    // A definition statement makes SIMPLE events, and none of these shapes raises an error.
    EXPECT_EQ(event(set, "FITS")->event_class, EVENT_CLASS_SIMPLE);
    EXPECT_TRUE(errors().empty());
}

// Arrays that do not agree: the values are cut to the kinds, the groups to the values
// left, empty groups dropped; no groups at all is refused as an allocation failure.
TEST_F(StatementsTest, DefinitionArraysAreCutToWhatAgrees) {
    // Each case feeds raw parallel arrays: values, kinds and group sizes, with the timing and
    // group sizes expected after the routine cuts them to agree.
    struct Case {
        const char* name;
        std::vector<double> values, kinds, groups;
        std::vector<double> timing;
        std::vector<int> sizes;
    };
    // Traces: SHORTKINDS keeps one value for its one kind and its group {3} shrinks to {1};
    // BIGGROUPS cuts 5 to the 3 values and drops the empty 7; ODDGROUPS skips -1 and 0, takes 2,
    // and cuts 9 to the 2 left; FEWGROUPS's one group of 2 cuts the values to 1, 2; NANGROUP skips
    // MISSING and takes 2.
    const std::vector<Case> cases = {
        {"SHORTKINDS", {1, 2, 3}, {1024}, {3}, {1}, {1}},
        {"BIGGROUPS", {1, 2, 3}, {1024, 1024, 1024}, {5, 7}, {1, 2, 3}, {3}},
        {"ODDGROUPS", {1, 2, 3, 4}, {1024, 1024, 1024, 1024}, {-1, 2, 0, 9}, {1, 2, 3, 4}, {2, 2}},
        {"FEWGROUPS", {1, 2, 3, 4}, {1024, 1024, 1024, 1024}, {2}, {1, 2}, {2}},
        {"NANGROUP", {1, 2}, {1024, 1024}, {MISSING, 2}, {1, 2}, {2}},
    };
    for (const Case& c : cases) {
        ParsedStatement* statement = named("EVENTDE", {c.name});
        // Timing values go straight into SLOT_SECOND as numbers, without parse_dates, so the three
        // arrays can disagree in length.
        script_.numbers(statement, SLOT_SECOND, c.values);
        script_.numbers(statement, SLOT_TIMING_KINDS, c.kinds);
        script_.numbers(statement, SLOT_GROUP_SIZES, c.groups);
    }
    // NOGROUPS gives values and kinds but no group sizes; the definition is refused as an
    // allocation failure.
    ParsedStatement* no_groups = named("EVENTDE", {"NOGROUPS"});
    script_.numbers(no_groups, SLOT_SECOND, {1, 2});
    script_.numbers(no_groups, SLOT_TIMING_KINDS, {1024, 1024});
    EventSet* set = build();
    for (const Case& c : cases) {
        const EventDefinition* e = event(set, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(timing_of(e), c.timing) << c.name;
        EXPECT_EQ(groups_of(e), c.sizes) << c.name;
        EXPECT_EQ(e->timing_count, static_cast<int>(kinds_of(e).size())) << c.name;
    }
    // NOGROUPS leaves no event, and the only error is ERR_OUT_OF_MEMORY at severity 9, the
    // severity for a definition's arrays.
    EXPECT_EQ(find_event(set, "NOGROUPS", nullptr), nullptr);
    EXPECT_EQ(errors(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{ERR_OUT_OF_MEMORY, 9}}));
}

TEST_F(StatementsTest, DefinitionKeyNamesTakeTheirCodes) {
    // Nine codes against six names: each code 19 takes the next name, the others look up a
    // catalogue text.
    ParsedStatement* statement = named("EVENTDE", {"KEYS"});
    script_.numbers(statement, SLOT_KEY_CODES, {19, 19, 24, 19, 19, 19, 99999, 19, 19});
    script_.names(statement, SLOT_KEY_NAMES,
                  {"X2W6NOVYR", "ao12obs", "TLS01JAN2020D3", "XMAS", std::string(255, 'Q'), "TC01JAN2020D"});
    EventSet* set = build();
    const EventDefinition* e = event(set, "KEYS");
    ASSERT_NE(e, nullptr);
    std::vector<std::int32_t> codes(e->key_codes, e->key_codes + e->key_count);
    std::vector<std::string> texts;
    for (int i = 0; i < e->key_count; ++i) {
        texts.emplace_back(e->key_items[i].text, static_cast<std::size_t>(e->key_items[i].length));
    }
    // Code 99999 has no catalogue text and the last code 19 no string: neither makes an item.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{9376, 101, 24, 111, 19, 19, 105}));
    // Names are upper-cased (ao12obs becomes AO12OBS) and cut to 32 characters, as the 255 Q's
    // show.
    EXPECT_EQ(texts, (std::vector<std::string>{"X2W6NOVYR", "AO12OBS", "CHRISTMAS", "TLS01JAN2020D3", "XMAS",
                                               std::string(32, 'Q'), "TC01JAN2020D"}));
    // Key names alone are enough to keep a definition; it has no timing values.
    EXPECT_EQ(e->timing_count, 0);
    // The failed catalogue lookup for code 99999 leaves a Fault entry, which is removed so
    // TearDown passes.
    forget_faults();
}

TEST_F(StatementsTest, DefinitionWithoutDatesOrKeysIsDropped) {
    // EMPTY has neither timing values nor key codes: 883/308.
    named("EVENTDE", {"EMPTY"});
    ParsedStatement* no_codes = named("EVENTDE", {"NOCODES"});
    // NOCODES's only code makes no key item, so it is dropped like EMPTY.
    script_.numbers(no_codes, SLOT_KEY_CODES, {99999});
    // A statement without an event name ends with no event and no message.
    named("EVENTDE", {});  // no name: nothing
    named("DATEKEYDE", {"DKEMPTY"});
    // Each driver reads only its own keyword family, so build ignores DKEMPTY and run_datekey
    // ignores the EVENTDE statements; each note appears once.
    EventSet* set = build();
    EXPECT_TRUE(names_in(set).empty());
    EventSet* eventds = run_datekey();
    EXPECT_TRUE(names_in(eventds).empty());
    // The DATEKEY form reports the dropped definition as 883/608.
    EXPECT_EQ(notes(), (std::vector<Note>{{883, 308, {"EMPTY"}}, {883, 308, {"NOCODES"}}, {883, 608, {"DKEMPTY"}}}));
    forget_faults();
}

// ---- Event options ------------------------------------------------------------------------------

TEST_F(StatementsTest, EventOptionsSetTheGivenAttributes) {
    ParsedStatement* statement = definition("EVENTDE", "OPTS", {{TOKEN_DATE, 0, {22000}}});
    // The second option and the BEFORE, AFTER and RULE flags let the duration, slope and rule
    // values be taken.
    statement->flags = STATEMENT_SECOND_OPTION;
    statement->second_flags = STATEMENT_BEFORE_GIVEN | STATEMENT_AFTER_GIVEN | STATEMENT_RULE_GIVEN;
    script_.number(statement, SLOT_TYPE, 3.7);
    script_.number(statement, SLOT_VALUE, 2.5);
    script_.number(statement, SLOT_TCPARM, 0.25);
    script_.number(statement, SLOT_DUR_BEFORE, 2.9);
    script_.number(statement, SLOT_DUR_AFTER, -2.9);
    script_.number(statement, SLOT_SLOPE_BEFORE, 1);
    script_.number(statement, SLOT_SLOPE_AFTER, 2);
    script_.number(statement, SLOT_SHIFT, -1.5);
    script_.number(statement, SLOT_RULE, 6);
    script_.interval(statement, SLOT_PULSE, "WEEK");
    script_.interval(statement, SLOT_PERIOD, "MONTH");
    // Without their flags these are not taken.
    ParsedStatement* bare = definition("EVENTDE", "BARE", {{TOKEN_DATE, 0, {22000}}});
    script_.number(bare, SLOT_DUR_BEFORE, 4);
    script_.number(bare, SLOT_SLOPE_AFTER, 1);
    script_.number(bare, SLOT_RULE, 6);
    EventSet* set = build();
    const EventGivenAttributes& g = event(set, "OPTS")->given;
    // Numbers are truncated toward zero: type 3.7 gives 3, durations 2.9 and -2.9 give 2 and -2,
    // shift -1.5 gives -1.
    EXPECT_EQ(g.type_given, 1);
    EXPECT_EQ(g.type, 3);
    EXPECT_EQ(g.value, 2.5);
    EXPECT_EQ(g.tcparm, 0.25);
    EXPECT_EQ(g.duration_given, 1);
    EXPECT_EQ(g.dur_before, 2);
    EXPECT_EQ(g.dur_after, -2);
    EXPECT_EQ(g.slope_given, 1);
    EXPECT_EQ(g.slope_before, 1);
    EXPECT_EQ(g.slope_after, 2);
    EXPECT_EQ(g.shift, -1);
    EXPECT_EQ(g.rule_given, 1);
    EXPECT_EQ(g.rule, 6);
    EXPECT_EQ(g.pulse_given, 1);
    EXPECT_EQ(g.pulse.kind, KIND_WEEK);
    EXPECT_EQ(g.period.kind, KIND_MONTH);
    const EventGivenAttributes& b = event(set, "BARE")->given;
    // Without the flags the values set on BARE are ignored, and no given marker is set.
    EXPECT_EQ(b.type_given + b.duration_given + b.dur_before_given + b.slope_given + b.rule_given, 0);
}

TEST_F(StatementsTest, LongLabelsAndLocalesAreCutAndOutliveTheStatements) {
    const std::string label(300, 'L');
    const std::string locale = std::string(35, 'x') + "12345";
    ParsedStatement* statement = definition("EVENTDE", "LONG", {{TOKEN_DATE, 0, {22000}}});
    script_.text(statement, SLOT_LABEL, label);
    script_.text(statement, SLOT_LOCALE, locale);
    ParsedStatement* shorter = definition("EVENTDE", "SHORT", {{TOKEN_DATE, 0, {22000}}});
    script_.text(shorter, SLOT_LABEL, "My label");
    // A negative text length counts as no locale text: locale_given is still 1, but the stored
    // length is 0.
    script_.text(shorter, SLOT_LOCALE, "en_US", -4);  // a negative length is none
    EventSet* set = build();
    // The statements are freed before anything is read, so the checks below prove the label and
    // locale were copied into the events.
    script_.free_statements();
    const EventDefinition* e = event(set, "LONG");
    // The 300-character label is cut to 256 and the 40-character locale to 32, in both the given
    // options and the event's own locale field.
    EXPECT_EQ(e->given.label_length, 256);
    EXPECT_EQ(std::string(e->given.label_text, 256), label.substr(0, 256));
    EXPECT_EQ(e->given.locale.length, 32);
    EXPECT_EQ(e->locale_length, 32);
    EXPECT_EQ(std::string(e->locale, 32), locale.substr(0, 32));
    EXPECT_EQ(std::string(e->given.locale.text, 32), locale.substr(0, 32));
    const EventDefinition* s = event(set, "SHORT");
    EXPECT_EQ(std::string(s->given.label_text, static_cast<std::size_t>(s->given.label_length)), "My label");
    EXPECT_EQ(s->given.locale_given, 1);
    EXPECT_EQ(s->locale_length, 0);
    // Each cut is reported as 208/176 with the option's name, the text given and the text kept.
    EXPECT_EQ(notes(), (std::vector<Note>{{208, 176, {"label", label, label.substr(0, 256)}},
                                          {208, 176, {"locale", locale, locale.substr(0, 32)}}}));
    // resolve_event_set copies the given label into the event's label_text, still the cut 256
    // characters.
    resolve_event_set(set);
    EXPECT_EQ(std::string(e->label_text, static_cast<std::size_t>(e->label_length)), label.substr(0, 256));
}

// ---- Keys ---------------------------------------------------------------------------------------

TEST_F(StatementsTest, KeysCopyEventsOrResolvePredefinedNames) {
    // MINE is a definition with two timing values that the later key statements copy or rename.
    definition("EVENTDE", "MINE", {{TOKEN_DATE, 0, {22000, 22007}}});
    // Without SLOT_SECOND the source is the name itself in upper case, here a predefined event.
    named("EVENTK", {"CHRISTMAS"});
    ParsedStatement* copy = named("EVENTK", {"COPY"});
    // The lower-case source "mine" finds MINE, and the copy COPY takes only its own shift of 2.
    script_.names(copy, SLOT_SECOND, {"mine"});
    script_.number(copy, SLOT_SHIFT, 2);
    ParsedStatement* unknown = named("EVENTK", {"ODD"});
    // A source that is neither an event nor a predefined name ends that statement with 883/302
    // naming the source.
    script_.names(unknown, SLOT_SECOND, {"NOSUCHTHING"});
    ParsedStatement* renamed = named("EVENTK", {"Mine"});
    // Same name as the source (matched without regard to case): no new event is made, and the
    // event's name now reads "Mine", as names_in shows.
    script_.names(renamed, SLOT_SECOND, {"Mine"});
    EventSet* set = build();
    // Three events in chain order; ODD never appears.
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"Mine", "CHRISTMAS", "COPY"}));
    const EventDefinition* christmas = event(set, "CHRISTMAS");
    EXPECT_EQ(christmas->event_class, EVENT_CLASS_SIMPLE);
    ASSERT_EQ(christmas->key_count, 1);
    // The predefined event carries one key, code 24, the same code that gives CHRISTMAS in the
    // key-names test.
    EXPECT_EQ(christmas->key_codes[0], 24);
    const EventDefinition* copied = event(set, "COPY");
    EXPECT_EQ(copied->event_class, EVENT_CLASS_SIMPLE);
    EXPECT_EQ(timing_of(copied), (std::vector<double>{22000, 22007}));
    EXPECT_EQ(copied->given.shift, 2);
    // COPY's shift did not reach the source: MINE's shift stays ungiven.
    EXPECT_EQ(event(set, "MINE")->given.shift_given, 0);
    EXPECT_EQ(notes(), (std::vector<Note>{{883, 302, {"NOSUCHTHING"}}}));
}

// A key statement copying a PREDEFCOMP event keeps the set's evaluable count.
TEST_F(StatementsTest, ClassChangesKeepTheEvaluableCount) {
    // A group keyword whose expansion is left to evaluation makes a PREDEFCOMP event.
    named("EVENTG", {"SEASONAL"});
    EventSet* set = build();
    ASSERT_EQ(event(set, "SEASONAL")->event_class, EVENT_CLASS_PREDEFCOMP);
    // Statements are freed so the second build reads only the key statement.
    script_.free_statements();
    ParsedStatement* key = named("EVENTK", {"SEAS2"});
    script_.names(key, SLOT_SECOND, {"SEASONAL"});
    // The same set is passed in and returned, so keep does not record it again.
    build(set);
    EXPECT_EQ(event(set, "SEAS2")->event_class, EVENT_CLASS_PREDEFCOMP);
    // The copy keeps the PREDEFCOMP class, and the set's evaluable count stays 0 across the class
    // change.
    EXPECT_EQ(set->evaluable_count, 0);
}

// ---- Selections ---------------------------------------------------------------------------------

TEST_F(StatementsTest, SelectionsListEventsAndPrintTheListEachTime) {
    // One event of each class, in this order, so the option that lists all events shows which
    // classes it leaves out.
    EventSet* set = keep(new_event_set(nullptr));
    for (auto [name, event_class] : {std::pair{"A", EVENT_CLASS_SIMPLE}, {"CMB", EVENT_CLASS_COMB},
                                     {"CPX", EVENT_CLASS_COMPLEX}, {"PDC", EVENT_CLASS_PREDEFCOMP},
                                     {"DK", EVENT_CLASS_DATEKEY}, {"B", EVENT_CLASS_PREDEF}}) {
        new_event_of_class(set, nullptr, name, event_class, nullptr);
    }
    // No names: the second option lists every event that is none of COMB, COMPLEX and PREDEFCOMP,
    // with required 2.7 truncated to 2.
    ParsedStatement* all = script_.add("EVENTS", STATEMENT_SECOND_OPTION);
    script_.number(all, SLOT_PERIOD, 2.7);
    script_.number(all, SLOT_LABEL, 5);
    // "a" matches A already listed, NOSUCH is no event, and CMB may be named even though the
    // all-events form skips it.
    ParsedStatement* some = named("EVENTS", {"a", "NOSUCH", "CMB"});
    script_.number(some, SLOT_PERIOD, 1);
    build(set);
    // The list lasts across the S statements of one driver call and is printed after each; in the
    // second print A shows the new required value 1 although "a" also raised 883/305.
    EXPECT_EQ(log(), (std::vector<std::string>{"\n Current List:", "A required=2", "DK required=2", "B required=2",
                                               "\n Current List:", "A required=1", "DK required=2", "B required=2",
                                               "CMB required=1"}));
    EXPECT_EQ(notes(), (std::vector<Note>{{883, 305, {"a"}}, {883, 304, {"NOSUCH"}}}));
}

TEST_F(StatementsTest, TheSecondSelectionFormTakesValuesPerMember) {
    // The _alt routine is called directly with a list of the test's own.
    EventSet* set = keep(new_event_set(nullptr));
    new_event_of_class(set, nullptr, "A", EVENT_CLASS_SIMPLE, nullptr);
    new_event_of_class(set, nullptr, "B", EVENT_CLASS_SIMPLE, nullptr);
    ParsedStatement* statement = named("DATEKEYS", {"A", "B"});
    // One element per array: element 0 goes to A, and B is past each array's end.
    script_.numbers(statement, SLOT_LOCALE, {7.5});
    script_.numbers(statement, SLOT_KEY_CODES, {3.25});
    script_.numbers(statement, SLOT_TIMING_KINDS, {4.9});
    EventMember* list = nullptr;
    EXPECT_EQ(select_events_statement_alt(statement, set, &list), 0);
    ASSERT_EQ(member_names(list), (std::vector<std::string>{"A", "B"}));
    double text_bits = 0;
    // option_text holds the 8 bytes of the double, so the value is read back through memcpy rather
    // than as text.
    std::memcpy(&text_bits, &list->option_text, sizeof text_bits);
    EXPECT_EQ(text_bits, 7.5);
    EXPECT_EQ(list->option_value, 3.25);
    // 4.9 is truncated to 4.
    EXPECT_EQ(list->option_int2, 4);
    std::memcpy(&text_bits, &list->next->option_text, sizeof text_bits);
    // B, past the arrays' end, gets the MISSING bit pattern for the text and the value, and 0 for
    // the integer.
    EXPECT_EQ(bits_of(text_bits), MISSING_BITS);
    EXPECT_EQ(bits_of(list->next->option_value), MISSING_BITS);
    EXPECT_EQ(list->next->option_int2, 0);
}

// ---- Combinations and groups --------------------------------------------------------------------

TEST_F(StatementsTest, CombinationsAndGroups) {
    definition("EVENTDE", "XMAS2", {{TOKEN_DATE, 0, {22000}}});
    // RULE_GIVEN as the second flag lets SLOT_RULE 2 reach the combination.
    ParsedStatement* comb = named("EVENTC", {"XMAS"}, 0, STATEMENT_RULE_GIVEN);
    // XMAS2 is an event, NOSUCH is nothing (883/304, left out), and CHRISTMAS is a predefined name
    // that enters the set as an event of its own.
    script_.names(comb, SLOT_SECOND, {"XMAS2", "NOSUCH", "CHRISTMAS"});
    script_.number(comb, SLOT_RULE, 2);
    script_.text(comb, SLOT_LABEL, "Comb");
    // A member naming the combination itself removes the event: 883/306.
    ParsedStatement* self = named("EVENTCO", {"SELF"});
    script_.names(self, SLOT_SECOND, {"XMAS2", "SELF"});
    // The name, upper-cased, is the group keyword; LINEAR, QUAD and CUBIC enter the set as events
    // and members, while the group keeps its lower-case name.
    named("EVENTG", {"cubictrend"});
    // With the second option the members are listed: XMAS2 stays, and NOSUCH, which stands for
    // nothing, is reported as 883/302.
    ParsedStatement* listed = named("EVENTG", {"LISTED"}, STATEMENT_SECOND_OPTION);
    script_.names(listed, SLOT_SECOND, {"XMAS2", "NOSUCH"});
    ParsedStatement* group_self = named("EVENTG", {"GSELF"}, STATEMENT_SECOND_OPTION);
    script_.names(group_self, SLOT_SECOND, {"GSELF"});
    // With the first option the keyword comes from SLOT_SECOND; NOTAGROUP is no group keyword, so
    // KW stays COMPLEX without members (883/303).
    ParsedStatement* keyword = named("EVENTG", {"KW"}, STATEMENT_FIRST_OPTION);
    script_.names(keyword, SLOT_SECOND, {"NOTAGROUP"});
    named("EVENTG", {"SEASONAL"});
    EventSet* set = build();
    // Definitions come first, then the C pass, then the G pass, which orders the names.
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"XMAS2", "XMAS", "CHRISTMAS", "cubictrend", "LINEAR",
                                                       "QUAD", "CUBIC", "LISTED", "KW", "SEASONAL"}));
    const EventDefinition* xmas = event(set, "XMAS");
    EXPECT_EQ(xmas->event_class, EVENT_CLASS_COMB);
    EXPECT_EQ(member_names(xmas->members), (std::vector<std::string>{"XMAS2", "CHRISTMAS"}));
    EXPECT_EQ(xmas->given.rule, 2);
    EXPECT_EQ(xmas->given.label_length, 4);
    EXPECT_EQ(member_names(event(set, "cubictrend")->members), (std::vector<std::string>{"LINEAR", "QUAD", "CUBIC"}));
    EXPECT_EQ(member_names(event(set, "LISTED")->members), (std::vector<std::string>{"XMAS2"}));
    EXPECT_EQ(event(set, "KW")->members, nullptr);
    EXPECT_EQ(event(set, "KW")->event_class, EVENT_CLASS_COMPLEX);
    EXPECT_EQ(event(set, "SEASONAL")->event_class, EVENT_CLASS_PREDEFCOMP);
    EXPECT_EQ(notes(), (std::vector<Note>{{883, 304, {"NOSUCH"}},
                                          {883, 306, {"SELF"}},
                                          {883, 302, {"NOSUCH"}},
                                          {883, 307, {"GSELF"}},
                                          {883, 303, {"NOTAGROUP"}}}));
}

// ---- Names from chains --------------------------------------------------------------------------

// Names are cut to their 32-character field, then justified; a chain shorter than its count
// skips the statement or the names it lacks.
TEST_F(StatementsTest, ChainNamesAreCutAndShortChainsSkipped) {
    // The name is cut to its 32-character field before justifying, so the two leading blanks cost
    // two N's and leave 30.
    definition("EVENTDE", "  " + std::string(255, 'N'), {{TOKEN_DATE, 0, {22000}}});
    ParsedStatement* no_name = script_.add("EVENTDE");
    // A chain that claims more strings than it holds gives this statement no name, so it ends
    // without an event.
    script_.names(no_name, SLOT_NAMES, {}, 5, 1);
    ParsedStatement* comb = named("EVENTC", {"SHORTCOMB"});
    // The one member present is used and the absent ones are skipped, so SHORTCOMB holds the 30-N
    // event.
    script_.names(comb, SLOT_SECOND, {"  " + std::string(255, 'N')}, 5, 3);
    ParsedStatement* key = named("EVENTK", {"KEY"});
    // A key whose source chain holds no string does not appear in the set.
    script_.names(key, SLOT_SECOND, {}, 5, 1);
    EventSet* set = build();
    EXPECT_EQ(names_in(set), (std::vector<std::string>{std::string(30, 'N'), "SHORTCOMB"}));
    EXPECT_EQ(member_names(event(set, "SHORTCOMB")->members), (std::vector<std::string>{std::string(30, 'N')}));
}

// ---- DATEKEY statements -----------------------------------------------------------------------

TEST_F(StatementsTest, LocaleOptionsAgainstTheFilter) {
    // Each case sets the set's filter and the option by hand, so copy_locale_option is checked
    // without a driver.
    struct Case {
        const char* locale;  // null: not given
        const char* filter;  // null: off
        int result;
    };
    const Case cases[] = {
        {nullptr, "en_US", LOCALE_NOT_GIVEN}, {".", "en_US", LOCALE_UNLOCALISED}, {"en_US", nullptr, LOCALE_ACCEPTED},
        {"en_US", ".", LOCALE_ACCEPTED},      {"en_US", "en_US", LOCALE_ACCEPTED}, {"en_US", "en_GB", LOCALE_MISMATCH},
        {"en", "en_US", LOCALE_MISMATCH},
    };
    // A value-initialised set on the stack, never kept, so TearDown leaves it alone.
    EventSet set{};
    for (const Case& c : cases) {
        set.locale_filter_on = c.filter != nullptr;
        const std::string filter = c.filter != nullptr ? c.filter : "";
        set.locale_length = static_cast<std::int16_t>(filter.size());
        // The filter is blank-padded into the set's locale field, with locale_length carrying its
        // true length.
        copy_pad_blanks(filter.data(), static_cast<int>(filter.size()), set.locale, EVENT_LABEL_MAX);
        OptionSlot slot{};
        if (c.locale != nullptr) {
            slot.given = 1;
            slot.value.count = static_cast<std::int32_t>(std::strlen(c.locale));
            slot.pointer.text = c.locale;
        }
        NamedText32 out{};
        EXPECT_EQ(copy_locale_option(&slot, &out, &set), c.result) << (c.locale ? c.locale : "-") << " " << filter;
    }
    // With the filter off, a 40-character locale is still accepted, cut to 32, and reported as
    // 208/176.
    const std::string long_locale(40, 'z');
    OptionSlot slot{};
    slot.given = 1;
    slot.value.count = 40;
    slot.pointer.text = long_locale.c_str();
    NamedText32 out{};
    set.locale_filter_on = 0;
    EXPECT_EQ(copy_locale_option(&slot, &out, &set), LOCALE_ACCEPTED);
    EXPECT_EQ(out.length, 32);
    EXPECT_EQ(notes(), (std::vector<Note>{{208, 176, {"locale", long_locale, std::string(32, 'z')}}}));
}

TEST_F(StatementsTest, DatekeyLocaleFilterAndKeys) {
    // The DS statement sets the locale filter from SLOT_LABEL; with the second option unlocalised
    // definitions are marked for exclusion too.
    ParsedStatement* filter = script_.add("DATEKEYDS", STATEMENT_SECOND_OPTION);
    script_.text(filter, SLOT_LABEL, "en_US");
    named("DATEKEYK", {"CHRISTMAS"});
    ParsedStatement* other = named("DATEKEYK", {"EASTER"});
    // fr_FR does not match the filter, so EASTER is passed over without a message.
    script_.text(other, SLOT_LOCALE, "fr_FR");
    ParsedStatement* dot = named("DATEKEYK", {"BOXING"});
    script_.text(dot, SLOT_LOCALE, ".");
    ParsedStatement* unknown = named("DATEKEYK", {"MYKEY"});
    // A DATEKEY key whose source stands for nothing reports 883/602 instead of the EVENT form's
    // 883/302.
    script_.names(unknown, SLOT_SECOND, {"NOSUCH"});
    ParsedStatement* seasonal = named("DATEKEYK", {"SEAS"});
    script_.names(seasonal, SLOT_SECOND, {"SEASONAL"});
    // The 40-character locale is cut to 32 by the check and then fails to match en_US, so MYDAY is
    // not made, though its cut is still reported.
    ParsedStatement* long_locale = definition("DATEKEYDE", "MYDAY", {{TOKEN_DATE, 1, {22638}}});
    script_.text(long_locale, SLOT_LOCALE, std::string(40, 'e'));
    // A new EVENTDS set built from the DATEKEY statements above.
    EventSet* set = run_datekey();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->kind, EVENT_SET_EVENTDS);
    EXPECT_EQ(set->locale_filter_on, 1);
    EXPECT_EQ(std::string(set->locale, static_cast<std::size_t>(set->locale_length)), "en_US");
    EXPECT_EQ(set->exclude_unlocalised, 1);
    // The filter was set before the keys were read: EASTER's locale does not match it.
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"CHRISTMAS", "BOXING"}));
    const EventDefinition* christmas = event(set, "CHRISTMAS");
    EXPECT_EQ(christmas->event_class, EVENT_CLASS_DATEKEY);
    ASSERT_EQ(christmas->key_count, 1);
    EXPECT_EQ(christmas->key_codes[0], 24);
    // The DATEKEY key event comes out with a day pulse.
    EXPECT_EQ(christmas->given.pulse.kind, KIND_DAY);
    const std::string e40(40, 'e'), e32(32, 'e');
    // The notes follow chain order: the MYKEY statement precedes MYDAY.
    EXPECT_EQ(notes(), (std::vector<Note>{{883, 602, {"NOSUCH"}}, {208, 176, {"locale", e40, e32}}}));
    EXPECT_TRUE(errors().empty());
}

// A filter longer than its field is cut to 256 characters; the last DS statement decides.
TEST_F(StatementsTest, ALongLocaleFilterIsCut) {
    ParsedStatement* first = script_.add("DATEKEYDS");
    script_.text(first, SLOT_LABEL, "en_US");
    ParsedStatement* second = script_.add("DATEKEYDS");
    // The later DS statement replaces the first filter; its 300 characters are kept as 256.
    script_.text(second, SLOT_LABEL, std::string(300, 'q'));
    EventSet* set = run_datekey();
    EXPECT_EQ(set->locale_filter_on, 1);
    EXPECT_EQ(set->locale_length, 256);
    EXPECT_EQ(std::string(set->locale, 256), std::string(256, 'q'));
}

// A DS statement without a filter text (none, or one of length 0) leaves the filter off;
// its second option alone makes unlocalised definitions excluded.
TEST_F(StatementsTest, AnEmptyLocaleFilterLeavesItOff) {
    struct Case {
        const char* filter;  // null: no text
        std::uint8_t flags;
        int strict;
    };
    // Each case runs on a fresh set; only the second option sets exclude_unlocalised, whatever the
    // text.
    for (const Case& c : {Case{nullptr, 0, 0}, Case{"", 0, 0}, Case{nullptr, STATEMENT_SECOND_OPTION, 1},
                          Case{"", STATEMENT_SECOND_OPTION, 1}}) {
        ParsedStatement* statement = script_.add("DATEKEYDS", c.flags);
        if (c.filter != nullptr) script_.text(statement, SLOT_LABEL, c.filter);
        EventSet* set = run_datekey();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->locale_filter_on, 0) << c.flags;
        EXPECT_EQ(set->locale_length, 0) << c.flags;
        EXPECT_EQ(set->exclude_unlocalised, c.strict) << c.flags;
        // Freed so the next case's run sees only its own DS statement.
        script_.free_statements();
    }
}

TEST_F(StatementsTest, DatekeyDefinitionsAreDatekeyEvents) {
    // A DS statement without text leaves the filter off, so every locale below is accepted.
    script_.add("DATEKEYDS");  // an empty filter leaves it off
    ParsedStatement* locale_key = named("DATEKEYK", {"NOEL"});
    script_.names(locale_key, SLOT_SECOND, {"CHRISTMAS"});
    // With no filter, the 40-character locale is accepted: it is cut once by the check and once by
    // the event options, which gives two notes.
    script_.text(locale_key, SLOT_LOCALE, std::string(40, 'f'));
    definition("DATEKEYDE", "MYDAY", {{TOKEN_DATE, 1, {22638}}});
    ParsedStatement* copy = named("DATEKEYK", {"MYCOPY"});
    script_.names(copy, SLOT_SECOND, {"MYDAY"});
    EventSet* set = run_datekey();
    EXPECT_EQ(set->locale_filter_on, 0);
    EXPECT_EQ(set->exclude_unlocalised, 0);
    // The DATEKEY definition and both keys, including the copy of that definition, are all of
    // class DATEKEY.
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"NOEL", "MYDAY", "MYCOPY"}));
    for (const char* name : {"NOEL", "MYDAY", "MYCOPY"}) EXPECT_EQ(event(set, name)->event_class, EVENT_CLASS_DATEKEY);
    EXPECT_EQ(kinds_of(event(set, "MYDAY")), (std::vector<double>{2049}));
    EXPECT_EQ(timing_of(event(set, "MYCOPY")), (std::vector<double>{22638}));
    // A long locale is cut by the locale check and again by the event options.
    const std::string f40(40, 'f'), f32(32, 'f');
    EXPECT_EQ(notes(), (std::vector<Note>{{208, 176, {"locale", f40, f32}}, {208, 176, {"locale", f40, f32}}}));
    EXPECT_EQ(event(set, "NOEL")->locale_length, 32);
}

// ---- Data sets through the drivers --------------------------------------------------------------

TEST_F(StatementsTest, DataStatementsReadDefinitionsBeforeTheOtherStatements) {
    // Two definition data sets: one for the EVENT driver, and one with a DATEKEY row for the
    // DATEKEY driver.
    DataSetView* events = open_member("EVDEFS", "_NAME_,_CLASS_,_STARTDATE_\nFROMDS,SIMPLE,2021-12-24\n");
    DataSetView* dates = open_member("DKDEFS", "_NAME_,_CLASS_,_STARTDATE_\nDKDS,DATEKEY,2021-12-31\n");
    // With both options the DA statement names an input in SLOT_NAMES and an output for written
    // definitions in SLOT_SECOND.
    ParsedStatement* event_data = script_.add("EVENTDA", STATEMENT_SECOND_OPTION | STATEMENT_FIRST_OPTION);
    script_.handle(event_data, SLOT_NAMES, events);
    // output("EVOUT") runs before the later output calls, so it is outputs_[0], then DUOUT and
    // PTABLE follow.
    script_.handle(event_data, SLOT_SECOND, output("EVOUT"));
    ParsedStatement* copy = named("EVENTK", {"COPY"});
    script_.names(copy, SLOT_SECOND, {"FROMDS"});
    ParsedStatement* dummy = script_.add("EVENTDU", STATEMENT_FIRST_OPTION);
    script_.handle(dummy, SLOT_SECOND, output("DUOUT"));
    ParsedStatement* datekey_data = script_.add("DATEKEYDA", STATEMENT_SECOND_OPTION);
    script_.handle(datekey_data, SLOT_NAMES, dates);
    ParsedStatement* datekey_copy = named("DATEKEYK", {"DKCOPY"});
    script_.names(datekey_copy, SLOT_SECOND, {"DKDS"});
    ParsedStatement* table = script_.add("DATEKEYP", STATEMENT_FIRST_OPTION);
    script_.handle(table, SLOT_SECOND, output("PTABLE"));
    script_.add("DATEKEYLI", STATEMENT_SECOND_OPTION);

    // The EVENT driver loads FROMDS before the K pass, so COPY can take its timing; the DATEKEY
    // statements are ignored.
    EventSet* set = build();
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"FROMDS", "COPY"}));
    EXPECT_EQ(timing_of(event(set, "COPY")), (std::vector<double>{22638}));
    EXPECT_EQ(set->statements.da_seen, 1);
    EXPECT_EQ(set->statements.du_seen, 1);
    // The outputs stay registered on the set, where close_event_data_sets in TearDown reaches
    // them.
    EXPECT_EQ(set->statements.written_event_data_sets->reader.view, outputs_[0]);
    EXPECT_EQ(set->statements.dummy_tables->reader.view, outputs_[1]);

    // A separate EVENTDS set: DKDS comes from the DATEKEYDA input, and DKCOPY copies it with class
    // DATEKEY.
    EventSet* eventds = run_datekey();
    EXPECT_EQ(names_in(eventds), (std::vector<std::string>{"DKDS", "DKCOPY"}));
    EXPECT_EQ(event(eventds, "DKCOPY")->event_class, EVENT_CLASS_DATEKEY);
    EXPECT_EQ(eventds->statements.datekey_p_seen, 1);
    // The P statement records a definition table on PTABLE, and LI with the second option marks
    // dummy input as given.
    EXPECT_EQ(eventds->statements.definition_table_given, 1);
    EXPECT_EQ(eventds->statements.du_seen, 1);
    EXPECT_EQ(eventds->statements.du_input_given, 1);
    EXPECT_EQ(eventds->statements.definition_tables->reader.view, outputs_[2]);
}

TEST_F(StatementsTest, DriversWithoutStatementsOrSets) {
    // No chain: the drivers change nothing.
    bound_.host.block()->current_task->procedure_step = nullptr;
    named("EVENTDE", {"NOTREAD"});
    EventSet* set = build();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(names_in(set).empty());
    // Restored so the rest of the test, and TearDown's freeing, see the script's chain again.
    bound_.host.block()->current_task->procedure_step = bound_.host.statements().step();
    // A set that cannot be had (its record, after its pool): null, the failure reported.
    bound_.host.fail_allocation(2);
    EXPECT_EQ(build_events_from_statements(nullptr, nullptr), nullptr);
    bound_.host.fail_allocation(2);
    EXPECT_EQ(run_datekey_statements(nullptr, nullptr), nullptr);
    EXPECT_EQ(notes(), (std::vector<Note>{{883, 301, {}}, {883, 601, {}}}));
}

// A script that reaches every statement routine of both drivers.
void script_everything(StatementScript& script) {
    // Every statement carries a label, the locale en_US and RULE_GIVEN, so the option paths run in
    // both drivers.
    auto named = [&script](const char* keyword, const std::vector<std::string>& names, std::uint8_t flags = 0) {
        ParsedStatement* statement = script.add(keyword, flags, STATEMENT_RULE_GIVEN);
        script.names(statement, SLOT_NAMES, names);
        script.text(statement, SLOT_LABEL, "A label");
        script.text(statement, SLOT_LOCALE, "en_US");
        return statement;
    };
    // Both definitions have a three-value date group and an observation, plus one catalogue code
    // and one named code 19.
    for (const char* keyword : {"EVENTDE", "DATEKEYDE"}) {
        ParsedStatement* d = named(keyword, {"DEF"});
        script.parse_dates(d, {{TOKEN_DATE, 0, {21915, 21946, 22006}}, {TOKEN_OBSERVATION, 0, {4}}});
        script.numbers(d, SLOT_KEY_CODES, {24, 19});
        script.names(d, SLOT_KEY_NAMES, {"X2W6NOVYR"});
    }
    for (const char* keyword : {"EVENTK", "DATEKEYK"}) {
        named(keyword, {"CHRISTMAS"});
        ParsedStatement* copy = named(keyword, {"COPY"});
        script.names(copy, SLOT_SECOND, {"DEF"});
    }
    // The selections name DEF and COPY, the two events made above.
    for (const char* keyword : {"EVENTS", "DATEKEYS"}) named(keyword, {"DEF", "COPY"});
    for (const char* keyword : {"EVENTC", "DATEKEYCO"}) {
        ParsedStatement* comb = named(keyword, {"COMB"});
        // EASTER, a predefined name, joins the set as an event.
        script.names(comb, SLOT_SECOND, {"DEF", "EASTER"});
    }
    for (const char* keyword : {"EVENTG", "DATEKEYG"}) {
        named(keyword, {"CUBICTREND"});
        ParsedStatement* listed = named(keyword, {"LISTED"}, STATEMENT_SECOND_OPTION);
        script.names(listed, SLOT_SECOND, {"DEF", "BOXING"});
    }
}

// Each allocation of the drivers failed in turn: the failure is reported once, and nothing
// is left once the set's pools go.
TEST(StatementDriversSweep, EveryAllocationFailedInTurn) {
    // Each driver is swept separately; every attempt builds its own host and script, so attempts
    // share nothing.
    for (bool datekey : {false, true}) {
        const refhost::SweepReport report = refhost::sweep_allocations(
            [datekey](refhost::SweepAttempt& attempt) -> std::string {
                refhost::BoundHost bound;
                StatementScript script(bound.host);
                script_everything(script);
                std::string problem;
                {
                    const auto watch = attempt.watch(bound.host);
                    EventSet* set = datekey ? run_datekey_statements(nullptr, nullptr)
                                            : build_events_from_statements(nullptr, nullptr);
                    // A set returned under a failed allocation must still pass the list check; a
                    // null set is accepted only when something failed.
                    if (set != nullptr) {
                        problem = event_set_testing::set_list_problem(set);
                        if (attempt.failing() == 0 && set->event_count != 11) {
                            problem = "events " + std::to_string(set->event_count);
                        }
                        close_event_data_sets(set);
                    } else if (attempt.failing() == 0) {
                        problem = "no set";
                    }
                    destroy_event_set_pools(set);
                }
                return problem;
            });
        EXPECT_TRUE(report.ok()) << (datekey ? "DATEKEY: " : "EVENT: ") << report.summary();
        // A floor on the number of allocations the sweep failed, so the check still covers the
        // drivers.
        EXPECT_GT(report.allocations, 20);
    }
}

// The severity a failed allocation is raised with: 9 for the arrays a definition or a
// predefined key gives an event, 0 for everything else, a copy's arrays included. The
// definition's arrays are sized apart from the copy's (eight values but seven kinds, six
// group sizes of which two are used, six key codes of which five make items), so that the
// failed size tells the two apart.
TEST(StatementDriversSweep, DefinitionBlocksFailWithSeverityNine) {
    // Values and kinds (8 x 8), group sizes and key codes (6 x 4) and key items (6 x 34) of
    // the definition; the key item and code of the predefined key (34, 4).
    constexpr std::int64_t DEFINITION_SIZES[] = {64, 24, 204, 34, 4};
    for (const char* form : {"EVENT", "DATEKEY"}) {
        const std::string keyword = form;
        const refhost::SweepReport report = refhost::sweep_allocations(
            [&keyword](refhost::SweepAttempt& attempt) -> std::string {
                // Each attempt has its own host and a fresh script of three statements.
                refhost::BoundHost bound({.echo_journal = false});
                StatementScript script(bound.host);
                ParsedStatement* definition = script.add(keyword + "DE");
                script.names(definition, SLOT_NAMES, {"DEF"});
                // Eight values against seven kinds cut the values to seven, and the groups {3, 4}
                // use all seven.
                script.numbers(definition, SLOT_SECOND, {21915, 21946, 21975, 22006, 22036, 22067, 22097, 22128});
                script.numbers(definition, SLOT_TIMING_KINDS, std::vector<double>(7, 2048));
                script.numbers(definition, SLOT_GROUP_SIZES, {3, 0, 4, 0, 0, 0});
                // Five codes of 24 make items; the final 19 has no name, so the copy ends with
                // five keys.
                script.numbers(definition, SLOT_KEY_CODES, {24, 24, 24, 24, 24, 19});
                ParsedStatement* copy = script.add(keyword + "K");
                script.names(copy, SLOT_NAMES, {"COPY"});
                script.names(copy, SLOT_SECOND, {"DEF"});
                ParsedStatement* key = script.add(keyword + "K");
                script.names(key, SLOT_NAMES, {"XMAS"});
                script.names(key, SLOT_SECOND, {"CHRISTMAS"});
                std::string problem;
                {
                    const auto watch = attempt.watch(bound.host);
                    EventSet* set = keyword == "DATEKEY" ? run_datekey_statements(nullptr, nullptr)
                                                         : build_events_from_statements(nullptr, nullptr);
                    if (set != nullptr) {
                        problem = event_set_testing::set_list_problem(set);
                        const EventDefinition* copied = find_event(set, "COPY", nullptr);
                        // On the run with no failure, the copy must hold the definition's seven
                        // values and five keys, so its arrays are sized apart from the
                        // definition's eight values and six codes.
                        if (attempt.failing() == 0 &&
                            (copied == nullptr || copied->timing_count != 7 || copied->key_count != 5)) {
                            problem = "the copy is not the definition's";
                        }
                        close_event_data_sets(set);
                    } else if (attempt.failing() == 0) {
                        problem = "no set";
                    }
                    destroy_event_set_pools(set);
                }
                return problem;
            },
            {.per_site = [&DEFINITION_SIZES](const refhost::Host::InjectedFailure& failed) {
                 // A failed block whose size is one of the definition's or the predefined key's is
                 // expected at severity 9; any other, the copy's included, at 0.
                 const bool definition = std::find(std::begin(DEFINITION_SIZES), std::end(DEFINITION_SIZES),
                                                   failed.size) != std::end(DEFINITION_SIZES);
                 return refhost::SweepSite{.severity = definition ? 9 : 0};
             }});
        EXPECT_TRUE(report.ok()) << keyword << ": " << report.summary();
        // Both forms must reach more than ten allocation sites.
        EXPECT_GT(report.allocations, 10);
    }
}

}  // namespace
