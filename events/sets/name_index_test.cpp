#include "events/sets/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/testing/event_set_testing.h"
#include "host/testing/bound_host.h"

namespace {

using event_set_testing::item_of;
using event_set_testing::names_in;
using event_set_testing::set_list_problem;

const std::string kLongL = std::string(32, 'L');  // names cut to 32 characters

// The names of a large set: numbered names, some given again in another case or cut to the
// same 32 characters as an earlier one, so that lookups must find the first of a name.
std::vector<std::string> large_set_names() {
    std::vector<std::string> names;
    for (int i = 0; i < 90; ++i) {
        std::string name = "Ev" + std::to_string(i);
        if (i % 7 == 3) name = "ev" + std::to_string(i - 1);  // the name of the one before, in lower case
        if (i % 11 == 5) name = "EV" + std::to_string(i - 4);
        names.push_back(name);
    }
    names.push_back(kLongL + "first");
    names.push_back(std::string(32, 'l') + "second");  // the same name as the one before
    names.push_back(kLongL);
    return names;
}

// Every name a lookup may be asked for: each name of the set as given, upper-cased and
// lower-cased, names cut to 32 characters, and names no event has.
std::vector<std::string> lookup_names() {
    std::vector<std::string> queries = {"NOPE", "ev", "EV1000", kLongL + "x", std::string(31, 'L'), "e v1", ""};
    for (int i = 0; i < 100; ++i) {
        for (const char* prefix : {"Ev", "ev", "EV"}) queries.push_back(prefix + std::to_string(i));
    }
    for (const std::string& name : large_set_names()) queries.push_back(name);
    return queries;
}

// The first query whose lookup differs from the scan of the list (find_event_nth for the
// first event of the name), or "".
std::string lookup_problem(const EventSet* set) {
    for (const std::string& name : lookup_names()) {
        std::int32_t n = 1;
        int scan_status = -1, status = -1;
        const EventDefinition* scanned = find_event_nth(set, name.c_str(), &n, &scan_status);
        if (scan_status == EVENT_OK && scanned == nullptr) scan_status = EVENT_NOT_FOUND;
        const EventDefinition* found = find_event(set, name.c_str(), &status);
        if (found != scanned || status != scan_status) return "lookup of '" + name + "'";
    }
    return "";
}

// A large EVENTDS set of large_set_names. Events keyed by the event before them (its name
// upper- or lower-cased) make resolution look names up; one of those named is unlinked
// before resolution, so that resolution drops the event keyed by it, and then the one keyed
// by that one.
EventSet* large_set(int index_state) {
    EventSet* set = new_bare_eventds_set(nullptr);
    set->kind = EVENT_SET_EVENTDS;
    set->name_index.state = index_state;
    const std::vector<std::string> names = large_set_names();
    const double date = 22465;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string key;
        if (i % 5 == 1 || i % 5 == 2) key = names[i - 1];
        for (char& c : key) c = static_cast<char>(i % 5 == 1 ? std::toupper(c) : std::tolower(c));
        if (i == 60) key = "christmas";
        const KeywordItem item = item_of(key);
        const int status = new_simple_event(set, nullptr, names[i].c_str(), key.empty() ? &date : nullptr,
                                            key.empty() ? 1 : 0, TIMING_DATE, key.empty() ? nullptr : &item);
        EXPECT_EQ(status, 0) << names[i];
    }
    EXPECT_EQ(unlink_event(set, find_event(set, "EV40", nullptr), UNLINK_AND_FREE), 0);
    return set;
}

struct Resolved {
    std::vector<std::string> names;
    std::vector<std::int32_t> key_codes;
    std::vector<std::vector<std::string>> notes;  // number and inserts of each note
};

Resolved resolved(refhost::BoundHost& bound, EventSet* set) {
    const std::size_t before = bound.host.entries(refhost::EntryKind::Message).size();
    EXPECT_EQ(resolve_event_set(set), 0);
    Resolved out{names_in(set), {}, {}};
    for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) {
        for (std::int32_t i = 0; i < e->key_count; ++i) out.key_codes.push_back(e->key_codes[i]);
    }
    const auto entries = bound.host.entries(refhost::EntryKind::Message);
    for (std::size_t i = before; i < entries.size(); ++i) {
        std::vector<std::string> note = {std::to_string(entries[i].number)};
        note.insert(note.end(), entries[i].inserts.begin(), entries[i].inserts.end());
        out.notes.push_back(note);
    }
    return out;
}

// Resolving a large set through its index drops, classifies and notes exactly what the
// scan of its names does.
TEST(EventNameIndex, ResolutionAnswersAsTheScan) {
    refhost::BoundHost bound;
    EventSet* scanned_set = large_set(NAME_INDEX_OFF);
    const Resolved scanned = resolved(bound, scanned_set);
    EventSet* indexed_set = large_set(NAME_INDEX_NONE);
    const Resolved indexed = resolved(bound, indexed_set);
    EXPECT_EQ(indexed_set->name_index.state, NAME_INDEX_READY);
    EXPECT_EQ(scanned_set->name_index.slots, nullptr);
    EXPECT_EQ(indexed.names, scanned.names);
    EXPECT_EQ(indexed.key_codes, scanned.key_codes);
    EXPECT_EQ(indexed.notes, scanned.notes);
    // The cases the set was made for: a dropped chain, and keys classified as events.
    std::vector<std::vector<std::string>> dropped;
    for (const auto& note : indexed.notes) {
        if (note.at(0) == "602") dropped.push_back(note);
    }
    EXPECT_EQ(dropped, (std::vector<std::vector<std::string>>{{"602", "EV40"}, {"602", "EV41"}}));
    EXPECT_EQ(std::count(indexed.key_codes.begin(), indexed.key_codes.end(), DATEKEY_EVENT),
              static_cast<std::ptrdiff_t>(indexed.key_codes.size()) - 1);
    destroy_event_set_pools(scanned_set);
    destroy_event_set_pools(indexed_set);
    EXPECT_EQ(bound.host.live_pools(), 0);
}

// After each change of the list the lookups through the index are those of the scan.
TEST(EventNameIndex, LookupsFollowEveryChangeOfTheList) {
    refhost::BoundHost bound;
    EventSet* set = large_set(NAME_INDEX_NONE);
    ASSERT_EQ(resolve_event_set(set), 0);
    ASSERT_EQ(set->name_index.state, NAME_INDEX_READY);
    const auto append = [set](const char* name) {
        int status = -1;
        EXPECT_NE(new_event_of_class(set, nullptr, name, EVENT_CLASS_SIMPLE, &status), nullptr) << name;
    };
    const auto unlink = [set](const char* name, std::int32_t nth) {
        std::int32_t n = nth;
        EventDefinition* event = find_event_nth(set, name, &n, nullptr);
        ASSERT_NE(event, nullptr) << name << " " << nth;
        EXPECT_EQ(unlink_event(set, event, UNLINK_AND_FREE), 0);
    };
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"appended: a new name, one of another case, one cut to 32", [&] { append("NEW1"); append("ev10"); append(("l" + kLongL).c_str()); }},
        {"the first of a name with later ones unlinked", [&] { unlink("EV2", 1); }},
        {"a later one of a name unlinked", [&] { unlink(kLongL.c_str(), 0); }},
        {"the only one of a name unlinked, then the name appended", [&] { unlink("Ev20", 1); append("ev20"); }},
        {"the last event unlinked, then one appended", [&] { unlink("ev20", 1); append("NEW2"); }},
        {"every event of a name unlinked",
         [&] {
             std::int32_t n = 0;
             find_event_nth(set, "EV23", &n, nullptr);
             EXPECT_GE(n, 2);
             while (find_event(set, "EV23", nullptr) != nullptr) unlink("EV23", 1);
         }},
        {"the list sorted", [&] { ASSERT_EQ(sort_events_by_name(set), 0); }},
        {"appended after sorting", [&] { append("ev6"); append("AAA"); }},
        {"the first of a name unlinked after sorting", [&] { unlink("EV2", 1); }},
    };
    for (const auto& change : changes) {
        change.make();
        ASSERT_EQ(set_list_problem(set), "") << change.change;
        EXPECT_EQ(lookup_problem(set), "") << change.change;
        EXPECT_EQ(set->name_index.state, NAME_INDEX_READY) << change.change;
    }
    destroy_event_set_pools(set);
}

// Building a large set, resolving it through its index and changing it afterwards: each
// allocation may fail, the one of the index included (resolution then tells of it, and the
// names are scanned).
int build_resolve_and_change_large_set(EventSet** made) {
    EventSet* set = *made = new_bare_eventds_set(nullptr);
    if (set == nullptr) return EVENT_OUT_OF_MEMORY;
    set->kind = EVENT_SET_EVENTDS;
    const double date = 22465;
    for (int i = 0; i < NAME_INDEX_MIN_EVENTS + 6; ++i) {
        const std::string name = "E" + std::to_string(i), key = "e" + std::to_string(i - 1);
        const KeywordItem item = item_of(key);
        const int s = new_simple_event(set, nullptr, name.c_str(), i == 0 ? &date : nullptr, i == 0 ? 1 : 0,
                                       TIMING_DATE, i == 0 ? nullptr : &item);
        if (s != 0) return s;
    }
    if (const int s = resolve_event_set(set); s != 0) return s;
    int status = 0;
    if (new_event_of_class(set, nullptr, "e3", EVENT_CLASS_SIMPLE, &status) == nullptr) return status;
    if (const int s = unlink_event(set, find_event(set, "E3", nullptr), UNLINK_AND_FREE); s != 0) return s;
    if (!lookup_problem(set).empty() || set->name_index.state != NAME_INDEX_READY) return -1;
    return 0;
}

TEST(EventNameIndex, EachAllocationOfAnIndexedSetMayFail) {
    const refhost::SweepReport report = event_set_testing::sweep_set_building(&build_resolve_and_change_large_set);
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 2 * NAME_INDEX_MIN_EVENTS);
}

}  // namespace
