/*
 * Tests of the event set, run against a bound reference host whose journal records the messages
 * and errors the code writes. The fixture keeps the set it made in `set_`; after each test it
 * destroys all of that set's pools and requires that no pool is left live and that no fault was
 * caught. The tests cover: new sets; which duplicates resolution drops and how many notes it
 * writes; the defaults resolution fills in and the labels it adds; dropping events whose key names
 * a missing event; lookup by name and by count; member lists; copying; classifying key items; the
 * pool limit; composite events; and sorting. Two sweeps build and resolve small sets and require
 * that each allocation can fail without harm.
 */
#include "events/sets/event_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "events/datasets/event_set_loading.h"
#include "events/sets/date_keys.h"
#include "events/testing/event_set_testing.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::EntryKind;
using event_set_testing::item_of;
using event_set_testing::member_names;
using event_set_testing::name_of;
using event_set_testing::names_in;

// Counts journal messages with this number in the MSGCAT_EVENTS catalogue only; a message with the
// same number from another catalogue is not counted. The tests use 500 for a duplicate note (its
// insert is the name), 3 for the note that closes them and 602 for a dropped key.
std::size_t notes(const refhost::Host& host, int number) {
    std::size_t count = 0;
    for (const auto& entry : host.entries(EntryKind::Message)) {
        if (entry.catalogue == MSGCAT_EVENTS && entry.number == number) ++count;
    }
    return count;
}

// A bound host with a pool; at the end every pool of the set is destroyed and the host must
// hold nothing live and have caught no fault.
class EventSetTest : public ::testing::Test {
protected:
    // The pools are destroyed before live_pools is read, or the set's own pools would count as a
    // leak. Each fault is then reported with its text, so a failure shows more than an empty-check
    // result. Tests that make their own host and set leave `set_` null, so only the checks run.
    void TearDown() override {
        if (set_ != nullptr) destroy_event_set_pools(set_);
        EXPECT_EQ(bound_.host.live_pools(), 0);
        EXPECT_TRUE(bound_.host.faults().empty());
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    // Storing into `set_` lets TearDown free the set. As the first test checks, a new working set
    // comes with an EVENTDS parent that shares its one pool.
    EventSet* working_set() { return set_ = new_event_set(nullptr); }
    EventSet* eventds_set() {
        // The kind is written after creation, so the set is EVENTDS whatever create_eventds_set
        // leaves in it.
        set_ = create_eventds_set(nullptr);
        set_->kind = EVENT_SET_EVENTDS;
        return set_;
    }

    EventDefinition* add(EventSet* set, const char* name, std::int32_t event_class = EVENT_CLASS_SIMPLE) {
        // Status starts at -1, so the check shows that the call really wrote 0 and did not just
        // leave the value alone. The pool argument is null here, as in every call the tests make.
        int status = -1;
        EventDefinition* event = new_event_of_class(set, nullptr, name, event_class, &status);
        EXPECT_EQ(status, 0);
        return event;
    }

    // An event with a given label.
    EventDefinition* add_labelled(EventSet* set, const char* name, const char* label) {
        // The label is copied into the event's own `label` buffer without a terminator, and
        // `label_text` points back at that buffer. The label must fit the buffer; its length comes
        // from strlen.
        EventDefinition* event = add(set, name);
        const auto length = static_cast<std::int32_t>(std::strlen(label));
        std::memcpy(event->label, label, static_cast<std::size_t>(length));
        event->given.label_given = 1;
        event->given.label_length = length;
        event->given.label_text = event->label;
        return event;
    }

    // The host the code under test reports to, and the set that TearDown frees.
    refhost::BoundHost bound_;
    EventSet* set_ = nullptr;
};

TEST_F(EventSetTest, NewSetsAreSetUpInOnePool) {
    EventSet* set = working_set();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->parent, nullptr);
    EXPECT_EQ(set->kind, EVENT_SET_WORKING);
    EXPECT_EQ(set->parent->kind, EVENT_SET_EVENTDS);
    EXPECT_EQ(set->owner_pool, set->parent->owner_pool);
    EXPECT_EQ(set->pool_count, 1);
    EXPECT_EQ(set->pools[0], set->owner_pool);
    // A new set allows 25 duplicate notes before the closing note, as DuplicateNotesStopAtTheLimit
    // counts.
    EXPECT_EQ(set->note_limit, 25);
    EXPECT_EQ(bound_.host.live_pools(), 1);
}

TEST_F(EventSetTest, DuplicateNamesKeepTheLastDefinition) {
    EventSet* set = working_set();
    // Only exact names are duplicates. Of the two A's, the later one is kept, and it takes the
    // later place, after B. The attribute set on the second A before resolution must survive, as
    // the check of value 7 shows. Xmas and XMAS differ only in case, so both stay.
    add(set, "A");
    add(set, "B");
    add(set, "A");
    ASSERT_EQ(set_event_attribute(set, "A", ATTRIBUTE_VALUE, 7.0), 0);  // the second A
    add(set, "Xmas");
    add(set, "XMAS");
    ASSERT_EQ(resolve_event_set(set), 0);
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"B", "A", "Xmas", "XMAS"}));
    EXPECT_EQ(set->event_count, 4);
    EXPECT_EQ(set->evaluable_count, 4);
    EXPECT_EQ(find_event(set, "A", nullptr)->resolved_value, 7.0);
    // A single note is written, and its one insert is the name of the dropped duplicate.
    EXPECT_EQ(notes(bound_.host, 500), 1u);
    EXPECT_EQ(bound_.host.entries(EntryKind::Message)[0].inserts, std::vector<std::string>{"A"});
    int status = -1;
    // A lookup ignores case, so "xmas" finds Xmas, the first of the two case variants in the list.
    EXPECT_EQ(name_of(find_event(set, "xmas", &status)), "Xmas");
    EXPECT_EQ(status, 0);
}

TEST_F(EventSetTest, DuplicateNotesStopAtTheLimit) {
    struct Case {
        std::int32_t limit;
        std::size_t duplicate_notes;
        std::size_t closing_notes;
    };
    // Thirty events named D give 29 duplicates. With limit 25 there are 26 duplicate notes (limit
    // plus one), the other 3 are not noted, and one closing note follows. Limit 0 gives one
    // duplicate note and one closing note. A negative limit writes neither.
    for (const Case c : {Case{-1, 0, 0}, Case{0, 1, 1}, Case{25, 26, 1}}) {
        // Each case uses its own host and frees its set inside the loop, so the notes of one case
        // are never counted in the next.
        refhost::BoundHost bound;
        EventSet* set = new_event_set(nullptr);
        set->note_limit = c.limit;
        for (int i = 0; i < 30; ++i) new_event_of_class(set, nullptr, "D", EVENT_CLASS_SIMPLE, nullptr);
        resolve_event_set(set);
        EXPECT_EQ(set->event_count, 1) << c.limit;
        EXPECT_EQ(notes(bound.host, 500), c.duplicate_notes) << c.limit;
        EXPECT_EQ(notes(bound.host, 3), c.closing_notes) << c.limit;
        destroy_event_set_pools(set);
        EXPECT_EQ(bound.host.live_pools(), 0);
    }
}

// Exact names decide what is a duplicate: names in other letter cases stay, names equal in
// their first 32 characters are one name; the notes follow the order of the list.
TEST_F(EventSetTest, DuplicatesAreExactNamesNotedInTheOrderOfTheList) {
    EventSet* set = eventds_set();
    // Both long names are cut to 32 L's when stored, so they become one name. Tracing the rule
    // over A B a A LA C B LB A: the first A, the first B, the second A and the cut LA each have a
    // later equal name, so they are noted in that order. That leaves a, C, B, the cut name and A.
    const std::string long_a = std::string(32, 'L') + "A", long_b = std::string(32, 'L') + "B";
    for (const std::string& name : {std::string("A"), std::string("B"), std::string("a"), std::string("A"), long_a,
                                    std::string("C"), std::string("B"), long_b, std::string("A")}) {
        add(set, name.c_str());
    }
    ASSERT_EQ(resolve_event_set(set), 0);
    const std::string cut(32, 'L');
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"a", "C", "B", cut, "A"}));
    std::vector<std::string> inserts;
    for (const auto& entry : bound_.host.entries(EntryKind::Message)) {
        if (entry.number == 500) inserts.push_back(entry.inserts.at(0));
    }
    EXPECT_EQ(inserts, (std::vector<std::string>{"A", "B", "A", cut}));
    EXPECT_EQ(name_of(find_event(set, "A", nullptr)), "a");  // lookups ignore case: the first
}

// Many names, several in two or three letter cases or repeated far apart: what stays and
// the notes' order are those of comparing each event with every later one.
TEST_F(EventSetTest, DuplicatesOfALargeSetAreThoseOfThePairwiseRule) {
    EventSet* set = eventds_set();
    // The limit is raised so that every duplicate is noted and the list of inserts can be compared
    // in full.
    set->note_limit = 1 << 20;
    std::vector<std::string> names;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A fixed linear congruential sequence gives names N0..N699. About a third of them start
        // with a lowercase n, and about a fifth get 31 P's in front, which makes them longer than
        // 32 characters.
        seed = seed * 1103515245u + 12345u;
        std::string name = "N" + std::to_string((seed >> 8) % 700);
        if ((seed >> 20) % 3 == 0) name[0] = 'n';
        if ((seed >> 24) % 5 == 0) name = std::string(31, 'P') + name;  // cut to 32: P...PN or P...Pn
        names.push_back(name);
        add(set, name.c_str());
    }
    // Models the 32-character cut of stored names, so two long names can count as one.
    const auto stored = [](const std::string& name) { return name.substr(0, 32); };
    std::vector<std::string> kept, noted;
    // The reference rule, quadratic on purpose. An entry is noted when any later entry has the
    // same stored name, otherwise it is kept. Both lists follow the order of the input.
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < names.size() && !later; ++j) later = stored(names[j]) == stored(names[i]);
        (later ? noted : kept).push_back(stored(names[i]));
    }
    ASSERT_EQ(resolve_event_set(set), 0);
    EXPECT_EQ(names_in(set), kept);
    std::vector<std::string> inserts;
    for (const auto& entry : bound_.host.entries(EntryKind::Message)) {
        if (entry.number == 500) inserts.push_back(entry.inserts.at(0));
    }
    EXPECT_EQ(inserts, noted);
    EXPECT_EQ(set->event_count, static_cast<std::int32_t>(kept.size()));
}

TEST_F(EventSetTest, ResolutionFillsDefaults) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, double>> given;
        std::int32_t type, before, after, slope_before, slope_after, rule;
        double value, tcparm;
    };
    // The expected resolved type, durations, slopes, rule, value and tcparm for each given
    // attribute. Given durations resolve one higher: AFTER3's after of 3 becomes 4, and BEFORE2's
    // 2 and -1 become 3 and 0. Linear and cubic events default both durations to 0. LS defaults to
    // 1 before and 0 after, unless a pulse is given, which gives 1 after. TC events take growth
    // before and decay after unless a slope is given.
    const Case cases[] = {
        {"PLAIN", {}, EVENT_TYPE_POINT, 1, 1, SLOPE_GROWTH, SLOPE_GROWTH, RULE_ADD, 1.0, 0.5},
        {"LIN", {{ATTRIBUTE_TYPE, EVENT_TYPE_LINEAR}}, EVENT_TYPE_LINEAR, 0, 0, 2, 2, RULE_ADD, 1.0, 0.5},
        {"CUB", {{ATTRIBUTE_TYPE, EVENT_TYPE_CUBIC}}, EVENT_TYPE_CUBIC, 0, 0, 2, 2, RULE_ADD, 1.0, 0.5},
        {"SHIFTED", {{ATTRIBUTE_TYPE, EVENT_TYPE_LS}}, EVENT_TYPE_LS, 1, 0, 2, 2, RULE_ADD, 1.0, 0.5},
        {"PULSED", {{ATTRIBUTE_TYPE, EVENT_TYPE_LS}, {ATTRIBUTE_PULSE, KIND_MONTH}}, EVENT_TYPE_LS, 1, 1, 2, 2,
         RULE_ADD, 1.0, 0.5},
        {"AFTER3", {{ATTRIBUTE_DUR_AFTER, 3}}, EVENT_TYPE_POINT, 1, 4, 2, 2, RULE_ADD, 1.0, 0.5},
        {"BEFORE2", {{ATTRIBUTE_DUR_BEFORE, 2}, {ATTRIBUTE_DUR_AFTER, -1}}, 1, 3, 0, 2, 2, RULE_ADD, 1.0, 0.5},
        {"TC", {{ATTRIBUTE_TYPE, EVENT_TYPE_TC}}, EVENT_TYPE_TC, 1, 0, SLOPE_GROWTH, SLOPE_DECAY, RULE_ADD, 1.0, 0.5},
        {"TCUP", {{ATTRIBUTE_TYPE, EVENT_TYPE_TC}, {ATTRIBUTE_SLOPE_BEFORE, SLOPE_DECAY}}, EVENT_TYPE_TC, 1, 0,
         SLOPE_DECAY, SLOPE_DECAY, RULE_ADD, 1.0, 0.5},
        {"GIVEN", {{ATTRIBUTE_VALUE, -2.5}, {ATTRIBUTE_TCPARM, 0.9}, {ATTRIBUTE_RULE, RULE_MAX}, {ATTRIBUTE_SHIFT, 4},
                   {ATTRIBUTE_SLOPE_AFTER, SLOPE_DECAY}},
         EVENT_TYPE_POINT, 1, 1, SLOPE_GROWTH, SLOPE_DECAY, RULE_MAX, -2.5, 0.9},
    };
    EventSet* set = working_set();
    for (const Case& c : cases) {
        add(set, c.name);
        // Attributes are set by name after the event exists. Integer attributes travel as doubles.
        for (const auto& [attribute, value] : c.given) ASSERT_EQ(set_event_attribute(set, c.name, attribute, value), 0);
    }
    ASSERT_EQ(resolve_event_set(set), 0);
    for (const Case& c : cases) {
        const EventDefinition* e = find_event(set, c.name, nullptr);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->resolved_type, c.type) << c.name;
        EXPECT_EQ(e->resolved_dur_before, c.before) << c.name;
        EXPECT_EQ(e->resolved_dur_after, c.after) << c.name;
        EXPECT_EQ(e->resolved_slope_before, c.slope_before) << c.name;
        EXPECT_EQ(e->resolved_slope_after, c.slope_after) << c.name;
        EXPECT_EQ(e->resolved_rule, c.rule) << c.name;
        EXPECT_EQ(e->resolved_value, c.value) << c.name;
        EXPECT_EQ(e->resolved_tcparm, c.tcparm) << c.name;
    }
    const EventDefinition* pulsed = find_event(set, "PULSED", nullptr);
    EXPECT_EQ(pulsed->resolved_pulse.kind, KIND_MONTH);
    EXPECT_EQ(find_event(set, "GIVEN", nullptr)->resolved_shift, 4);
    EXPECT_EQ(find_event(set, "PLAIN", nullptr)->resolved_pulse.kind, KIND_NONE);
}

TEST_F(EventSetTest, EventdsSetsDefaultToOrAndWorkingSetsToAdd) {
    EventSet* set = working_set();
    add(set, "W");
    add(set->parent, "P");
    // Resolving the working set also resolves its parent's events. The rule then defaults to OR in
    // the EVENTDS parent and to ADD in the working set.
    resolve_event_set(set);
    EXPECT_EQ(find_event(set, "W", nullptr)->resolved_rule, RULE_ADD);
    EXPECT_EQ(find_event(set->parent, "P", nullptr)->resolved_rule, RULE_OR);
}

TEST_F(EventSetTest, UnlabelledEventsGetTheCatalogueLabel) {
    EventSet* set = working_set();
    add(set, "EASTERSALE");
    add_labelled(set, "L", "Given label");
    resolve_event_set(set);
    char expected[256];
    // The expected label is catalogue message 441 with the event's name as its insert, formatted
    // into a 256-byte buffer. The comparison uses the returned length, because neither string is
    // terminated.
    const int length = host_format_message(current_task_context(), expected, 256, MSGCAT_EVENTS, 441, 10,
                                           "EASTERSALE");
    const EventDefinition* e = find_event(set, "EASTERSALE", nullptr);
    EXPECT_EQ(e->label_set, 1);
    EXPECT_EQ(std::string(e->label_text, static_cast<std::size_t>(e->label_length)),
              std::string(expected, static_cast<std::size_t>(length)));
    const EventDefinition* l = find_event(set, "L", nullptr);
    EXPECT_EQ(std::string(l->label_text, static_cast<std::size_t>(l->label_length)), "Given label");
}

TEST_F(EventSetTest, ResolvingWithGivenLabelsOnlyLeavesTheOthersUnlabelled) {
    EventSet* set = working_set();
    add(set, "EASTERSALE");
    EventDefinition* labelled = add_labelled(set, "L", "Given label");
    // The given fields are written directly rather than through set_event_attribute, to show that
    // a given type still resolves under given_only.
    labelled->given.type_given = 1;
    labelled->given.type = EVENT_TYPE_LS;
    ASSERT_EQ(resolve_event_set_labelled(set, EventLabels::given_only), 0);
    const EventDefinition* e = find_event(set, "EASTERSALE", nullptr);
    EXPECT_EQ(e->label_set, 0);
    // Under given_only, an event without a label keeps label_set 0 and a null text pointer.
    EXPECT_EQ(e->label_text, nullptr);
    EXPECT_EQ(e->resolved_value, 1.0);  // the other attributes are resolved all the same
    const EventDefinition* l = find_event(set, "L", nullptr);
    EXPECT_EQ(l->label_set, 1);
    EXPECT_EQ(std::string(l->label_text, static_cast<std::size_t>(l->label_length)), "Given label");
    EXPECT_EQ(l->resolved_type, EVENT_TYPE_LS);
}

TEST_F(EventSetTest, AnEventWhoseKeyNamesNoEventIsDropped) {
    EventSet* set = eventds_set();
    add(set, "TARGET");
    KeywordItem key = item_of("TARGET");
    // A key that names an event of the set is classified as DATEKEY_EVENT. A holiday name gets
    // code 24 and is stored upper-cased.
    ASSERT_EQ(new_simple_event(set, nullptr, "FOLLOWER", nullptr, 0, TIMING_DATE, &key), 0);
    KeywordItem holiday = item_of("christmas");
    ASSERT_EQ(new_simple_event(set, nullptr, "XMAS", nullptr, 0, TIMING_DATE, &holiday), 0);
    EventDefinition* follower = find_event(set, "FOLLOWER", nullptr);
    EXPECT_EQ(follower->key_codes[0], DATEKEY_EVENT);
    EXPECT_EQ(find_event(set, "XMAS", nullptr)->key_codes[0], 24);
    EXPECT_EQ(std::string(find_event(set, "XMAS", nullptr)->key_items[0].text, 9), "CHRISTMAS");
    // Once TARGET is unlinked and freed, resolution drops FOLLOWER and writes note 602 with TARGET
    // as its insert. XMAS remains.
    ASSERT_EQ(unlink_event(set, find_event(set, "TARGET", nullptr), UNLINK_AND_FREE), 0);
    resolve_event_set(set);
    EXPECT_EQ(names_in(set), std::vector<std::string>{"XMAS"});
    ASSERT_EQ(notes(bound_.host, 602), 1u);
    EXPECT_EQ(bound_.host.entries(EntryKind::Message).back().inserts, std::vector<std::string>{"TARGET"});
}

TEST_F(EventSetTest, FindNthCountsEventsOfTheName) {
    EventSet* set = working_set();
    EventDefinition* first = add(set, "N");
    add(set, "other");
    EventDefinition* second = add(set, "n");
    struct Case {
        std::int32_t n;
        const EventDefinition* found;
        std::int32_t count;
        int status;
    };
    // n counts matches ignoring case ("N" and "n" here) and is written back as the number of
    // matches, 2. An n of 0 or below gives the last match, 1 the first and 2 the second. An n past
    // the count gives null, yet still status 0.
    for (const Case c : {Case{0, second, 2, 0}, Case{-3, second, 2, 0}, Case{1, first, 2, 0},
                         Case{2, second, 2, 0}, Case{5, nullptr, 2, 0}}) {
        std::int32_t n = c.n;
        int status = -1;
        EXPECT_EQ(find_event_nth(set, "N", &n, &status), c.found) << c.n;
        EXPECT_EQ(n, c.count) << c.n;
        EXPECT_EQ(status, c.status) << c.n;
    }
    std::int32_t n = 1;
    int status = -1;
    // An unknown name gives null, writes 0 into n and sets EVENT_NOT_FOUND. A null set gives
    // EVENT_NO_SET.
    EXPECT_EQ(find_event_nth(set, "NONE", &n, &status), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(status, EVENT_NOT_FOUND);
    EXPECT_EQ(find_event(nullptr, "N", &status), nullptr);
    EXPECT_EQ(status, EVENT_NO_SET);
}

TEST_F(EventSetTest, MembersAreAddedOnceRemovedAndMerged) {
    EventSet* set = working_set();
    for (const char* name : {"A", "B", "C"}) add(set, name);
    EventMember* list = nullptr;
    // Removing from an empty list reports EVENT_LIST_EMPTY, not EVENT_NOT_FOUND.
    EXPECT_EQ(remove_event_member(&list, "A"), EVENT_LIST_EMPTY);
    EXPECT_EQ(add_member_name(set, &list, "A"), 0);
    EXPECT_EQ(add_member_name(set, &list, "b"), 0);
    // Members are compared ignoring case, but stored as spelled: "b" stays lowercase, and "a" is
    // refused as a repeat of A.
    EXPECT_EQ(add_member_name(set, &list, "a"), EVENT_MEMBER_PRESENT);
    EXPECT_EQ(member_names(list), (std::vector<std::string>{"A", "b"}));
    // A name that is no event: the default mode refuses it, the combination mode keeps it.
    EXPECT_EQ(add_member_name(set, &list, "NOSUCH"), EVENT_NOT_FOUND);
    EXPECT_EQ(add_comb_member(set, &list, "NOSUCH"), 0);
    // Adding a member that is already present still returns EVENT_MEMBER_PRESENT, yet writes its
    // required count. A is at the head of the list, so `list->required` becomes 3.
    EXPECT_EQ(add_event_member_value(set, &list, "A", 3, MEMBER_MODE_DEFAULT), EVENT_MEMBER_PRESENT);
    EXPECT_EQ(list->required, 3);
    // Removal ignores case, so "nosuch" removes NOSUCH. A second removal finds nothing.
    EXPECT_EQ(remove_event_member(&list, "nosuch"), 0);
    EXPECT_EQ(remove_event_member(&list, "nosuch"), EVENT_NOT_FOUND);

    EventMember* other = nullptr;
    add_member_name(set, &other, "C");
    // After the merge, `other` holds exactly A and b, with A's required count of 3. C, which
    // `other` held before, is not among them.
    ASSERT_EQ(merge_member_lists(set, &list, &other), 0);
    EXPECT_EQ(member_names(other), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(other->required, 3);
    // Merging a list into itself leaves it as it is.
    ASSERT_EQ(merge_member_lists(set, &other, &other), 0);
    EXPECT_EQ(member_names(other), (std::vector<std::string>{"A", "b"}));
    EventMember* alias = other;
    // A second handle on the same head is treated like the same list.
    ASSERT_EQ(merge_member_lists(set, &alias, &other), 0);
    EXPECT_EQ(member_names(other), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(merge_member_lists(nullptr, &list, &other), EVENT_NO_SET);
    free_member_list(&list);
    free_member_list(&other);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(bound_.host.live_pool_blocks(), 2 + 3);  // the two sets and three events
}

TEST_F(EventSetTest, ACopyOutlivesItsSource) {
    EventSet* set = working_set();
    KeywordItem key = item_of("NEWYEAR");
    // The key NEWYEAR is classified as code 31. Two date values go in with the event and one
    // observation value is added later, giving three values in two groups.
    const double dates[] = {21915, 22280};
    ASSERT_EQ(new_simple_event(set, nullptr, "SOURCE", dates, 2, TIMING_DATE, &key), 0);
    ASSERT_EQ(add_timing_values(set, nullptr, "SOURCE", dates, 1, TIMING_OBS, EVENT_MODE_LAST), 0);
    EventDefinition* source = find_event(set, "SOURCE", nullptr);
    std::memcpy(source->label, "New year's day", 14);
    source->given.label_given = 1;
    source->given.label_length = 14;
    source->given.label_text = source->label;
    set_event_attribute(set, "SOURCE", ATTRIBUTE_TYPE, EVENT_TYPE_LS);
    EventDefinition* copy = add(set, "COPY");
    // The copy must own everything it takes: the source is unlinked and freed before any check.
    // The checks show the timing kinds stored as 2048 for dates and 1024 for the observation, and
    // the copied label pointing at the copy's own buffer. The copy keeps its own name.
    ASSERT_EQ(copy_event(set, source, copy), 0);
    ASSERT_EQ(unlink_event(set, source, UNLINK_AND_FREE), 0);
    EXPECT_EQ(copy->event_class, EVENT_CLASS_SIMPLE);
    ASSERT_EQ(copy->timing_count, 3);
    ASSERT_EQ(copy->timing_group_count, 2);
    EXPECT_EQ(copy->timing_values[1], 22280);
    EXPECT_EQ(copy->timing_kinds[0], 2048.0);
    EXPECT_EQ(copy->timing_kinds[2], 1024.0);
    EXPECT_EQ(copy->timing_group_sizes[1], 1);
    ASSERT_EQ(copy->key_count, 1);
    EXPECT_EQ(copy->key_codes[0], 31);
    EXPECT_EQ(std::string(copy->key_items[0].text, 7), "NEWYEAR");
    EXPECT_EQ(copy->given.type, EVENT_TYPE_LS);
    EXPECT_EQ(copy->given.label_text, copy->label);
    EXPECT_EQ(std::string(copy->given.label_text, 14), "New year's day");
    EXPECT_EQ(name_of(copy), "COPY");
    EXPECT_EQ(set->event_count, 1);
}

TEST_F(EventSetTest, KeyItemsAreClassifiedBeforeTheyAreStored) {
    EventSet* set = working_set();
    add(set, "K");
    KeywordItem unknown = item_of("NOTHING");
    // An item that classifies as nothing is refused and not stored, which is why only two keys are
    // counted later.
    EXPECT_EQ(add_keyword_item(set, "K", &unknown, EVENT_MODE_LAST), EVENT_KEY_UNKNOWN);
    KeywordItem month = item_of("march");
    KeywordItem weekday = item_of("x1w2mayyr");
    ASSERT_EQ(add_keyword_item(set, "K", &month, EVENT_MODE_LAST), 0);
    ASSERT_EQ(add_keyword_item(set, "K", &weekday, EVENT_MODE_FIRST), 0);
    const EventDefinition* k = find_event(set, "K", nullptr);
    ASSERT_EQ(k->key_count, 2);
    EXPECT_EQ(k->key_codes[0], 1203);
    EXPECT_EQ(std::string(k->key_items[0].text, 5), "MARCH");
    // The expected code is written as this sum; the month's code is 1203 and its text is stored
    // upper-cased. With a single K, FIRST and LAST find the same event.
    EXPECT_EQ(k->key_codes[1], 9000 + 35 * 4 + 5 * 1 + 0);
    EXPECT_EQ(add_keyword_item(set, "NONE", &month, EVENT_MODE_LAST), EVENT_NOT_FOUND);
}

// A key kept unclassified (a reader's key row) is stored with code 0 until resolution
// finds the event it names; a date key gets its code at once.
TEST_F(EventSetTest, AKeyItemKeptUnclassifiedIsClassifiedByResolution) {
    EventSet* set = eventds_set();
    add(set, "K");
    KeywordItem later = item_of("later");
    KeywordItem month = item_of("march");
    KeywordItem nothing = item_of("NOTHING");
    for (const KeywordItem* item : {&later, &month, &nothing}) {
        // Unclassified adding stores every item. LATER and NOTHING get code 0, while march gets
        // its date code 1203 at once.
        ASSERT_EQ(add_keyword_item_unclassified(set, "K", item, EVENT_MODE_LAST), 0);
    }
    const EventDefinition* k = find_event(set, "K", nullptr);
    ASSERT_EQ(k->key_count, 3);
    EXPECT_EQ(std::string(k->key_items[0].text, 5), "LATER");
    EXPECT_EQ(std::vector<std::int32_t>(k->key_codes, k->key_codes + 3), (std::vector<std::int32_t>{0, 1203, 0}));
    // An event named Later makes the key "later" name an event, ignoring case. Resolution then
    // writes DATEKEY_EVENT for it, and NOTHING stays 0. K is still read through the same pointer
    // afterwards.
    add(set, "Later");
    ASSERT_EQ(resolve_event_set(set), 0);
    EXPECT_EQ(std::vector<std::int32_t>(k->key_codes, k->key_codes + 3),
              (std::vector<std::int32_t>{DATEKEY_EVENT, 1203, 0}));
    EXPECT_EQ(add_keyword_item_unclassified(set, "NONE", &month, EVENT_MODE_LAST), EVENT_NOT_FOUND);
}

TEST_F(EventSetTest, ATwentyFirstPoolIsRefused) {
    EventSet* set = working_set();
    for (int i = 1; i < EVENT_SET_POOL_MAX; ++i) {
        // Clearing current_pool makes event_set_pool open a new pool. Each one opened is recorded
        // at the next slot of `pools`, after the owner pool in slot 0.
        set->current_pool = nullptr;
        MemoryPool* pool = nullptr;
        ASSERT_EQ(event_set_pool(&pool, set), 0);
        EXPECT_EQ(set->pools[i], pool);
    }
    EXPECT_EQ(set->pool_count, EVENT_SET_POOL_MAX);
    set->current_pool = nullptr;
    MemoryPool* pool = nullptr;
    // When the table is full, the call fails with EVENT_OUT_OF_MEMORY, records one Error entry and
    // leaves the count unchanged. The journal is cleared afterwards.
    EXPECT_EQ(event_set_pool(&pool, set), EVENT_OUT_OF_MEMORY);
    EXPECT_EQ(set->pool_count, EVENT_SET_POOL_MAX);
    EXPECT_EQ(bound_.host.live_pools(), EVENT_SET_POOL_MAX);
    EXPECT_EQ(bound_.host.entries(EntryKind::Error).size(), 1u);
    bound_.host.journal().clear();
}

TEST_F(EventSetTest, CompositeEventsTakeTheirKeyAsAMember) {
    EventSet* set = working_set();
    add(set, "BASE");
    const KeywordItem base = item_of("base");
    const KeywordItem unknown = item_of("GHOST");
    const KeywordItem dot = item_of(".");
    // A combination takes its key as a member even when the key names no event. The complex event
    // takes "base" as spelled. The predefined key "." gives no members at all.
    ASSERT_EQ(new_comb_event(set, nullptr, "COMB", &unknown), 0);
    ASSERT_EQ(new_complex_event(set, nullptr, "COMPLEX", &base), 0);
    ASSERT_EQ(new_predef_event(set, nullptr, "PREDEF", &dot), 0);
    EXPECT_EQ(set->event_count, 4);
    // Four events, counting BASE, of which COMPLEX is the only one not counted as evaluable.
    // Unlinking it leaves the evaluable count at 3.
    EXPECT_EQ(set->evaluable_count, 3);  // COMPLEX is not evaluated by itself
    // A combination keeps a name that is no event (evaluation reports it); the others
    // take only events and predefined names.
    EXPECT_EQ(member_names(find_event(set, "COMB", nullptr)->members), std::vector<std::string>{"GHOST"});
    EXPECT_EQ(member_names(find_event(set, "COMPLEX", nullptr)->members), std::vector<std::string>{"base"});
    EXPECT_EQ(find_event(set, "PREDEF", nullptr)->members, nullptr);
    EXPECT_EQ(find_event(set, "COMB", nullptr)->event_class, EVENT_CLASS_COMB);
    ASSERT_EQ(unlink_event(set, find_event(set, "COMPLEX", nullptr), UNLINK_AND_FREE), 0);
    EXPECT_EQ(set->evaluable_count, 3);
    // Unlinking a null event is refused with EVENT_NO_EVENT.
    EXPECT_EQ(unlink_event(set, nullptr, UNLINK_ONLY), EVENT_NO_EVENT);
}

TEST_F(EventSetTest, SortingKeepsTheCounts) {
    EventSet* set = working_set();
    add(set, "delta");
    add(set, "Alpha", EVENT_CLASS_PREDEFCOMP);
    add(set, "charlie", EVENT_CLASS_COMPLEX);
    add(set, "BRAVO");
    // Names are sorted ignoring case. Going back through the prev links from the last event must
    // reach the first, so the links are rebuilt too. The PREDEFCOMP and COMPLEX events still do
    // not count as evaluable.
    ASSERT_EQ(sort_events_by_name(set), 0);
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"Alpha", "BRAVO", "charlie", "delta"}));
    EXPECT_EQ(set->last_event->prev->prev->prev, set->first_event);
    EXPECT_EQ(set->event_count, 4);
    EXPECT_EQ(set->evaluable_count, 2);
    EXPECT_EQ(sort_events_by_name(nullptr), EVENT_NO_SET);
}

// Builds a small set and resolves it; 0, or the first failing status.
int build_and_resolve_small_set(EventSet** made) {
    // `*made` is set before anything can fail, so the caller can free a partly built set. Each
    // nonzero status is returned unchanged.
    EventSet* set = *made = new_event_set(nullptr);
    if (set == nullptr) return EVENT_OUT_OF_MEMORY;
    const double dates[] = {21915, 22280, 22645};
    KeywordItem key = item_of("CHRISTMAS");
    if (const int s = new_simple_event(set, nullptr, "SALE", dates, 3, TIMING_DATE, &key); s != 0) return s;
    if (const int s = add_timing_values(set, nullptr, "SALE", dates, 2, TIMING_DATE, EVENT_MODE_LAST); s != 0) return s;
    KeywordItem month = item_of("JANUARY");
    if (const int s = add_keyword_item(set, "SALE", &month, EVENT_MODE_LAST); s != 0) return s;
    int status = 0;
    EventDefinition* comb = new_event_of_class(set, nullptr, "BOTH", EVENT_CLASS_COMB, &status);
    if (comb == nullptr) return status;
    if (const int s = add_comb_member(set, &comb->members, "SALE"); s != 0) return s;
    if (const int s = add_comb_member(set, &comb->members, "EXTRA"); s != 0) return s;
    // A second SALE turns the first into a duplicate for resolution. find_event still gives the
    // first SALE, the one with dates and keys, so COPY copies its data. The member EXTRA names no
    // event, which add_comb_member accepts.
    if (new_event_of_class(set, nullptr, "SALE", EVENT_CLASS_SIMPLE, &status) == nullptr) return status;
    EventDefinition* copy = new_event_of_class(set, nullptr, "COPY", EVENT_CLASS_SIMPLE, &status);
    if (copy == nullptr) return status;
    if (const int s = copy_event(set, find_event(set, "SALE", nullptr), copy); s != 0) return s;
    return resolve_event_set(set);
}

TEST(EventSetAllocation, EachAllocationOfBuildingAndResolvingMayFail) {
    const refhost::SweepReport report = event_set_testing::sweep_set_building(&build_and_resolve_small_set);
    EXPECT_TRUE(report.ok()) << report.summary();
    // More than ten allocations must be counted, so the sweep is not satisfied by a builder that
    // barely allocates.
    EXPECT_GT(report.allocations, 10);
}

EventSet* new_eventds_set_for_growth() {
    // A set made without a parent, given the EVENTDS kind by hand, as in eventds_set.
    EventSet* set = new_bare_eventds_set(nullptr);
    if (set != nullptr) set->kind = EVENT_SET_EVENTDS;
    return set;
}

// An event grown row by row past the room its arrays had, and within it, and a set of
// duplicates resolved; the arrays' contents are checked in the counting run.
int grow_rows_and_resolve(EventSet** made) {
    EventSet* set = *made = new_eventds_set_for_growth();
    if (set == nullptr) return EVENT_OUT_OF_MEMORY;
    const double first = 21915;
    // RUN starts with one value and no key. Rows then add 2, 1, 2, 1 and 2 dates, making 9 values
    // in 6 groups with a last group of 2. They also add 5 keys, alternating CHRISTMAS (code 24)
    // and EASTER, ending on CHRISTMAS.
    if (const int s = new_simple_event(set, nullptr, "RUN", &first, 1, TIMING_DATE, nullptr); s != 0) return s;
    for (int i = 1; i < 6; ++i) {
        const double dates[] = {first + 2 * i, first + 2 * i + 1};
        if (const int s = add_timing_values(set, nullptr, "RUN", dates, i % 2 + 1, TIMING_DATE, EVENT_MODE_LAST); s != 0)
            return s;
        KeywordItem key = item_of(i % 2 == 0 ? "EASTER" : "CHRISTMAS");
        if (const int s = add_keyword_item(set, "RUN", &key, EVENT_MODE_LAST); s != 0) return s;
    }
    int status = 0;
    // Duplicates for resolution: the first D and the grown RUN each have a later exact match. "d"
    // differs only in case.
    for (const char* name : {"D", "RUN", "d", "D"}) {
        if (new_event_of_class(set, nullptr, name, EVENT_CLASS_SIMPLE, &status) == nullptr) return status;
    }
    // Checked before resolution, which would drop this RUN as a duplicate. find_event gives the
    // first RUN, the grown one. A return of -1 marks wrong contents, apart from any failing
    // status.
    const EventDefinition* run = find_event(set, "RUN", nullptr);
    const std::vector<double> timing(run->timing_values, run->timing_values + run->timing_count);
    const std::vector<double> expected = {21915, 21917, 21918, 21919, 21921, 21922, 21923, 21925, 21926};
    if (timing != expected || run->timing_group_count != 6 || run->timing_group_sizes[5] != 2 ||
        run->key_count != 5 || run->key_codes[4] != 24) {
        return -1;
    }
    return resolve_event_set(set);
}

TEST(EventSetAllocation, EachAllocationOfGrowingAnEventAndDroppingDuplicatesMayFail) {
    const refhost::SweepReport report = event_set_testing::sweep_set_building(&grow_rows_and_resolve);
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 10);
}

}  // namespace
