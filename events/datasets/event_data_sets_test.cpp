#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "events/evaluation/evaluation.h"
#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/sets/predefined_events.h"
#include "events/testing/evaluation_testing.h"
#include "events/testing/event_set_testing.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "host/datasets.h"
#include "interval/holidays.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"
#include "host/testing/csv_folder.h"

namespace {

using event_set_testing::member_names;
using event_set_testing::name_of;
using event_set_testing::names_in;
using refhost::EntryKind;

std::vector<double> timing_of(const EventDefinition* event) {
    return std::vector<double>(event->timing_values, event->timing_values + event->timing_count);
}

// An event's class and the attributes it was given, as a line.
std::string given_of(const EventDefinition* event) {
    const EventGivenAttributes& given = event->given;
    std::ostringstream out;
    out << "class " << event->event_class;
    if (given.type_given) out << " type " << given.type;
    if (given.value_given) out << " value " << given.value;
    if (given.pulse_given) out << " pulse " << static_cast<int>(given.pulse.kind);
    if (given.dur_before_given) out << " before " << given.dur_before;
    if (given.dur_after_given) out << " after " << given.dur_after;
    if (given.rule_given) out << " rule " << given.rule;
    if (given.locale_given) out << " locale " << std::string(event->locale, static_cast<std::size_t>(event->locale_length));
    if (given.label_given) {
        out << " label '" << std::string(given.label_text, static_cast<std::size_t>(given.label_length)) << "'";
    }
    return out.str();
}


// Day numbers used by the fixtures.
constexpr double D2020_01_01 = 21915;
constexpr double D2020_02_01 = 21946;
constexpr double D2021_01_01 = 22281;

// The notes of catalogue 883 in the journal, as (number, first insert or "").
std::vector<std::pair<std::int64_t, std::string>> notes_of(const refhost::Host& host) {
    std::vector<std::pair<std::int64_t, std::string>> notes;
    for (const auto& entry : host.entries(EntryKind::Message)) {
        if (entry.catalogue != MSGCAT_EVENTS) continue;
        notes.emplace_back(entry.number, entry.inserts.empty() ? "" : entry.inserts[0]);
    }
    return notes;
}

using Notes = std::vector<std::pair<std::int64_t, std::string>>;


// A bound host whose EVENTDS option names WORK members; load() runs the EVENTDS path of
// the holiday functions (open, bind, read every node once, resolve). At the end the data
// sets are closed and the pools destroyed, and the host must hold nothing: no open data
// set, no option text, no pool, no fault.
class EventDataSetsTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (set_ != nullptr) {
            close_event_data_sets(set_);
            destroy_event_set_pools(set_);
        }
        EXPECT_EQ(bound_.host.data_sets().open_count(), 0);
        EXPECT_EQ(bound_.host.outstanding_option_texts(), 0);
        EXPECT_EQ(bound_.host.live_pools(), 0);
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    void put(const char* member, std::string csv) { bound_.host.data_sets().put_work_member(member, std::move(csv)); }
    void option(const std::string& value) { bound_.host.options()["EVENTDS"] = value; }

    EventSet* load(const std::string& locale = "", bool exclude_unlocalised = false) {
        set_ = create_eventds_set(nullptr);
        EXPECT_NE(set_, nullptr);
        set_->kind = EVENT_SET_EVENTDS;
        set_->note_limit = -1;
        if (!locale.empty()) {
            set_->locale_filter_on = 1;
            set_->locale_length = static_cast<std::int16_t>(locale.size());
            copy_pad_blanks(locale.data(), static_cast<int>(locale.size()), set_->locale, EVENT_LABEL_MAX);
        }
        set_->exclude_unlocalised = exclude_unlocalised ? 1 : 0;
        bind_event_variables(set_);
        for (EventDataSetNode* node = set_->statements.definition_inputs; node != nullptr; node = node->next) {
            read_event_data_set_once(set_, node);
        }
        resolve_event_set(set_);
        return set_;
    }

    // Opens the data sets the option names into the working set and reads the first with
    // the statement reader.
    void read_statements(EventSet* set) {
        int status = -1;
        ASSERT_EQ(open_eventds_data_sets(set, nullptr, &status), set);
        EXPECT_EQ(status, 0);
        bind_event_variables(set);
        ASSERT_NE(set->statements.definition_inputs, nullptr);
        EXPECT_EQ(load_event_rows(set, set->statements.definition_inputs), 0);
    }

    EventDefinition* event(const char* name) {
        EventDefinition* found = find_event(set_, name, nullptr);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    refhost::BoundHost bound_;
    EventSet* set_ = nullptr;
};

TEST_F(EventDataSetsTest, TheOptionOpensItsDataSetTokensOnly) {
    refhost::CsvFolder folder("calevds");
    folder.write("hols.csv", "_NAME_\nA\n");
    bound_.host.libraries()["MYLIB"] = folder.path.string();
    put("HOLS", "_NAME_\nB\n");
    struct Case {
        const char* value;
        std::vector<std::string> opened;
    } cases[] = {
        {"(MYLIB.HOLS NODEFAULTS)", {"MYLIB.HOLS"}},
        {"(NODEFAULTS)", {}},
        {"(HOLS)", {"WORK.HOLS"}},
        {"(  DEFAULTS   hols  )", {"WORK.HOLS"}},
        {"(MYLIB.HOLS WORK.ABSENT HOLS)", {"MYLIB.HOLS", "WORK.HOLS"}},
        // Only a leading "(" and a trailing ")" are delimiters: nothing of a name is lost.
        {"MYLIB.HOLS", {"MYLIB.HOLS"}},
        {"MYLIB.HOLS)", {"MYLIB.HOLS"}},
        // A libref or member too long is not opened, never cut to another name.
        {"(MYLIBRARY.HOLS)", {}},
        {"(HOLS456789012345678901234567890123)", {}},
        {"(MYLIB.)", {}},
        {"()", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        option(c.value);
        EventSet* set = create_eventds_set(nullptr);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(bound_.host.data_sets().open_names(), c.opened);
        int nodes = 0;
        for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr; node = node->next) ++nodes;
        EXPECT_EQ(nodes, static_cast<int>(c.opened.size()));
        close_event_data_sets(set);
        destroy_event_set_pools(set);
        EXPECT_EQ(bound_.host.outstanding_option_texts(), 0);
    }
}

TEST_F(EventDataSetsTest, TokensAndNodefaults) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, std::string>> tokens;
        int nodefaults;
    } cases[] = {
        {"(A.B NODEFAULTS)", {{EVENTDS_TOKEN_DATA_SET, "A.B"}, {EVENTDS_TOKEN_NODEFAULTS, "NODEFAULTS"}}, 1},
        {"( DEFAULTS  X)", {{EVENTDS_TOKEN_DEFAULTS, "DEFAULTS"}, {EVENTDS_TOKEN_DATA_SET, "X"}}, 0},
        {"(nodefaults XNODEFAULTS)", {{EVENTDS_TOKEN_DATA_SET, "nodefaults"}, {EVENTDS_TOKEN_DATA_SET, "XNODEFAULTS"}}, 1},
        {"X Y", {{EVENTDS_TOKEN_DATA_SET, "X"}, {EVENTDS_TOKEN_DATA_SET, "Y"}}, 0},
        {"(   )", {}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string copy = c.text;
        char* text = copy.data();
        int length = static_cast<int>(copy.size());
        std::vector<std::pair<int, std::string>> tokens;
        int first = -1, last = -1;
        for (int token = next_eventds_token(&text, &length, 0, &first, &last); token != EVENTDS_TOKEN_NONE;
             token = next_eventds_token(&text, &length, last + 1, &first, &last)) {
            tokens.emplace_back(token, copy.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1)));
        }
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(eventds_has_nodefaults(&text, &length), c.nodefaults);
    }
    // Without a text the option itself is read, and given back.
    char* text = nullptr;
    int length = 0, first = 0, last = 0;
    EXPECT_EQ(eventds_has_nodefaults(&text, &length), -1);  // no option: it cannot be read
    option("(HOLS NODEFAULTS)");
    EXPECT_EQ(eventds_has_nodefaults(&text, &length), 1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(next_eventds_token(&text, &length, 1, &first, &last), EVENTDS_TOKEN_NONE);
    EXPECT_EQ(bound_.host.outstanding_option_texts(), 0);
}

TEST_F(EventDataSetsTest, ADataSetWithoutATextNameIsClosedAndGivesNothing) {
    put("NONAME", "NAME,_STARTDATE_\nA,2020-01-01\n");
    put("NUMNAME", "_NAME_,_STARTDATE_\n1,2020-01-01\n");
    put("GOOD", "_NAME_,_STARTDATE_\nA,2020-01-01\n");
    option("(NONAME NUMNAME GOOD)");
    EventSet* set = load();
    EXPECT_EQ(names_in(set), std::vector<std::string>{"A"});
    EXPECT_EQ(bound_.host.data_sets().open_names(), std::vector<std::string>{"WORK.GOOD"});
}

TEST_F(EventDataSetsTest, OnlyDatekeyAndUnsetRowsBecomeEvents) {
    put("CLASSES",
        "_NAME_,_CLASS_,_STARTDATE_\n"
        "PLAIN,,2020-01-01\n"
        "DOT,.,2020-01-01\n"
        "KEYED,datekey,2020-01-01\n"
        "SIMPLEROW,SIMPLE,2020-01-01\n"
        "COMBROW,COMB,2020-01-01\n"
        "ODD,WHATEVER,2020-01-01\n");
    put("NOCLASS", "_NAME_,_STARTDATE_\nBARE,2020-02-01\n");
    option("(CLASSES NOCLASS)");
    EventSet* set = load();
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"PLAIN", "DOT", "KEYED", "BARE"}));
    for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) {
        EXPECT_EQ(e->event_class, EVENT_CLASS_DATEKEY) << name_of(e);
        EXPECT_EQ(e->timing_count, 1) << name_of(e);
        EXPECT_EQ(e->timing_kinds[0], 8 * 256.0) << name_of(e);
        EXPECT_EQ(e->resolved_rule, RULE_OR) << name_of(e);
    }
    EXPECT_EQ(timing_of(event("BARE")), std::vector<double>{D2020_02_01});
}

TEST_F(EventDataSetsTest, RowsOfOneEventAndRowsOfTheSameNameApart) {
    put("RUNS",
        "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_VALUE_,_KEYNAME_\n"
        "RUN,2020-01-01,2020-03-01,MONTH,2,\n"
        "RUN,2021-01-01,,,3,\n"      // differs in _VALUE_: note 461, the first row's value holds
        "RUN,,,,2,christmas\n"      // a key row of the run adds its key
        "OTHER,2020-01-01,,,,\n"
        "AGAIN,2019-01-01,,,,\n"
        "OTHER,2021-01-01,,,,\n");  // apart from the first OTHER: a second event, which stays
    option("(RUNS)");
    EventSet* set = load();
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"RUN", "AGAIN", "OTHER"}));
    const EventDefinition* run = event("RUN");
    EXPECT_EQ(run->timing_group_count, 2);
    EXPECT_EQ(timing_of(run), (std::vector<double>{D2020_01_01, D2020_02_01, 21975, D2021_01_01}));
    EXPECT_EQ(run->resolved_value, 2.0);
    ASSERT_EQ(run->key_count, 1);
    EXPECT_EQ(run->key_codes[0], 24);
    EXPECT_EQ(timing_of(event("OTHER")), std::vector<double>{D2021_01_01});
    EXPECT_EQ(notes_of(bound_.host), (Notes{{461, ""}}));
}

// Long runs of rows grow one event (values and keys past the room they had), a run apart
// from an earlier one of its name adds to the later event, names are cut at 32 characters,
// and the same name in a second data set makes an event that replaces the first's.
TEST_F(EventDataSetsTest, RunsOfRowsAddToTheLastEventOfTheirName) {
    const std::string long_x = std::string(32, 'L') + "X", long_y = std::string(32, 'L') + "Y";
    put("RUNS",
        "_NAME_,_STARTDATE_,_KEYNAME_\n"
        "A,2020-01-01,\n"
        "A,2020-01-02,\n"
        "B,2020-02-01,\n"
        "A,2020-03-01,\n"  // apart from the first run: a second A, which the rows below fill
        "A,2020-03-02,\n"
        "A,2020-03-03,\n"
        "A,2020-03-04,\n"
        "A,2020-03-05,\n"
        "K,,CHRISTMAS\n"
        "K,,EASTER\n"
        "K,,BOXING\n"
        "K,2020-05-01,\n"
        "K,2020-05-02,\n" +
        long_x + ",2020-04-01,\n" +
        long_y + ",2020-04-02,\n"  // the same name cut to 32 characters: the run goes on
        "T,2020-06-01,\n");
    put("MORE", "_NAME_,_STARTDATE_\nT,2020-07-01\nT,2020-07-02\nb,2020-08-01\n");
    option("(RUNS MORE)");
    EventSet* set = load();
    const std::string cut(32, 'L');
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"B", "A", "K", cut, "T", "b"}));
    EXPECT_EQ(timing_of(event("A")), (std::vector<double>{21975, 21976, 21977, 21978, 21979}));
    EXPECT_EQ(event("A")->timing_group_count, 5);
    const EventDefinition* k = event("K");
    EXPECT_EQ(timing_of(k), (std::vector<double>{22036, 22037}));
    ASSERT_EQ(k->key_count, 3);
    EXPECT_EQ((std::vector<std::int32_t>{k->key_codes[0], k->key_codes[1], k->key_codes[2]}),
              (std::vector<std::int32_t>{24, 20, 22}));
    EXPECT_EQ(timing_of(event(cut.c_str())), (std::vector<double>{22006, 22007}));
    EXPECT_EQ(timing_of(event("T")), (std::vector<double>{22097, 22098}));
    EXPECT_EQ(timing_of(find_event(set, "B", nullptr)), std::vector<double>{D2020_02_01});  // B before b
}

// A key row of a run may name an event read before it, in an EVENTDS set and in the
// EVENTDS parent of a working set alike.
TEST_F(EventDataSetsTest, AKeyRowMayNameAnEventReadBefore) {
    put("KEYS", "_NAME_,_STARTDATE_,_KEYNAME_\nA,2020-01-01,\nB,2020-02-01,\nB,,A\n");
    option("(KEYS)");
    load();
    const EventDefinition* b = event("B");
    ASSERT_EQ(b->key_count, 1);
    EXPECT_EQ(b->key_codes[0], DATEKEY_EVENT);
    close_event_data_sets(set_);
    destroy_event_set_pools(set_);

    set_ = new_event_set(nullptr);
    ASSERT_NE(set_, nullptr);
    const EventDefinition* parent_b = find_event(set_->parent, "B", nullptr);
    ASSERT_NE(parent_b, nullptr);
    ASSERT_EQ(parent_b->key_count, 1);
    EXPECT_EQ(parent_b->key_codes[0], DATEKEY_EVENT);
}

// A key row of a run keeps its key whatever it names when read, as the first row of an
// event keeps its key: a later event (classified as such by resolution), a date key, or
// nothing at all (code 0, noted by resolution with 883/604). Both readers alike; the
// statement reader's working set looks keys up in its EVENTDS parent, which holds none of
// them.
TEST_F(EventDataSetsTest, AKeyRowKeepsAKeyNamingAnEventOfALaterRow) {
    const std::string csv =
        "_NAME_,_CLASS_,_STARTDATE_,_KEYNAME_\n"
        "A,,2020-01-01,\n"
        "A,,,LATER\n"
        "A,,,EASTER\n"
        "A,,,NOSUCHNAME\n"
        "FIRST,,,LATER\n"
        "LATER,,2020-02-01,\n";
    using Keys = std::vector<std::pair<std::string, std::int32_t>>;
    const struct {
        const char* reader;
        Keys a, first;
        Notes notes;  // the first insert of each is the key
    } cases[] = {
        {"EVENTDS", {{"LATER", DATEKEY_EVENT}, {"EASTER", HOLIDAY_EASTER}, {"NOSUCHNAME", 0}}, {{"LATER", DATEKEY_EVENT}},
         {{604, "NOSUCHNAME"}}},
        {"statements", {{"LATER", 0}, {"EASTER", HOLIDAY_EASTER}, {"NOSUCHNAME", 0}}, {{"LATER", 0}},
         {{604, "LATER"}, {604, "NOSUCHNAME"}, {604, "LATER"}}},
    };
    const auto keys_of = [](const EventDefinition* e) {
        Keys keys;
        for (std::int32_t i = 0; i < e->key_count; ++i) {
            keys.emplace_back(std::string(e->key_items[i].text, static_cast<std::size_t>(e->key_items[i].length)),
                              e->key_codes[i]);
        }
        return keys;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        const std::size_t noted_before = notes_of(bound_.host).size();
        put("KEYS", csv);
        option("(KEYS)");
        if (std::string(c.reader) == "EVENTDS") {
            load();
        } else {
            set_ = new_bare_working_set(nullptr);
            ASSERT_NE(set_, nullptr);
            ASSERT_NO_FATAL_FAILURE(read_statements(set_));
            resolve_event_set(set_);
        }
        EXPECT_EQ(names_in(set_), (std::vector<std::string>{"A", "FIRST", "LATER"}));
        EXPECT_EQ(keys_of(event("A")), c.a);
        EXPECT_EQ(keys_of(event("FIRST")), c.first);
        EXPECT_EQ(timing_of(event("A")), std::vector<double>{D2020_01_01});
        const Notes notes = notes_of(bound_.host);
        EXPECT_EQ(Notes(notes.begin() + static_cast<std::ptrdiff_t>(noted_before), notes.end()), c.notes);
        close_event_data_sets(set_);
        destroy_event_set_pools(set_);
        set_ = nullptr;
    }
}

TEST_F(EventDataSetsTest, ARowThatMadeNothingIsNoRunToRepeat) {
    put("GAPS",
        "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n"
        "X,2019-01-01,,\n"
        "Y,2019-01-01,,\n"
        "X,2020-05-01,2020-01-01,MONTH\n"
        "X,2021-01-01,,\n");
    option("(GAPS)");
    EventSet* set = load();
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"Y", "X"}));
    EXPECT_EQ(timing_of(event("X")), std::vector<double>{D2021_01_01});
    EXPECT_EQ(notes_of(bound_.host), (Notes{{467, "X"}}));
}

TEST_F(EventDataSetsTest, LocaleFilter) {
    put("LOCALES",
        "_NAME_,_LOCALE_,_STARTDATE_\n"
        "FRONLY,fr,2020-01-01\n"
        "DEONLY,de,2020-01-01\n"
        "EVERY,.,2020-01-01\n"
        "BLANK,,2020-01-01\n");
    option("(LOCALES)");
    struct Case {
        std::string locale;
        bool exclude_unlocalised;
        std::vector<std::string> names;
    } cases[] = {
        {"fr", false, {"FRONLY", "EVERY", "BLANK"}},
        {"fr", true, {"FRONLY"}},
        {".", true, {"FRONLY", "DEONLY", "EVERY", "BLANK"}},
        {"", false, {"FRONLY", "DEONLY", "EVERY", "BLANK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + (c.exclude_unlocalised ? " excluding" : ""));
        EventSet* set = load(c.locale, c.exclude_unlocalised);
        EXPECT_EQ(names_in(set), c.names);
        close_event_data_sets(set);
        destroy_event_set_pools(set);
        set_ = nullptr;
    }
    EXPECT_EQ(bound_.host.data_sets().open_count(), 0);
}

TEST_F(EventDataSetsTest, AttributesOfTheFirstRowResolve) {
    put("ATTRS",
        "_NAME_,_STARTDATE_,_DUR_BEFORE_,_TYPE_,_SLOPE_BEF_,_SLOPE_AFT_,_PULSE_,_PERIOD_,_LABEL_,_LOCALE_,_RULE_,_SHIFT_\n"
        "UNBOUNDED,2020-01-01,.,LS,DECAY,growth,,,,,,\n"
        "IGNORED,2020-01-01,-3,ls,UP,.,MONTH,QTR,My label,fr,MAX,3e9\n"
        "TWO,2020-01-01,2,TC,,,NOINTERVAL,NOPERIOD,.,.,nosuchrule,-2\n");
    put("NODUR", "_NAME_,_STARTDATE_,_TYPE_\nLINEAR1,2020-01-01,LINEAR\n");
    option("(ATTRS NODUR)");
    load();
    struct Expect {
        const char* name;
        std::int32_t before, after, type, slope_before, slope_after, rule, shift;
    } expected[] = {
        {"UNBOUNDED", 0, 1, EVENT_TYPE_LS, SLOPE_DECAY, SLOPE_GROWTH, RULE_OR, 0},
        {"IGNORED", 1, 1, EVENT_TYPE_LS, SLOPE_GROWTH, SLOPE_GROWTH, RULE_MAX, 2147483647},
        {"TWO", 3, 1, EVENT_TYPE_TC, SLOPE_GROWTH, SLOPE_DECAY, RULE_OR, -2},
        // No duration column: the reset 0 counts as given on both sides, whatever the type.
        {"LINEAR1", 1, 1, EVENT_TYPE_LINEAR, SLOPE_GROWTH, SLOPE_GROWTH, RULE_OR, 0},
    };
    for (const Expect& x : expected) {
        SCOPED_TRACE(x.name);
        const EventDefinition* e = event(x.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->resolved_dur_before, x.before);
        EXPECT_EQ(e->resolved_dur_after, x.after);
        EXPECT_EQ(e->resolved_type, x.type);
        EXPECT_EQ(e->resolved_slope_before, x.slope_before);
        EXPECT_EQ(e->resolved_slope_after, x.slope_after);
        EXPECT_EQ(e->resolved_rule, x.rule);
        EXPECT_EQ(e->resolved_shift, x.shift);
    }
    const EventDefinition* ignored = event("IGNORED");
    EXPECT_EQ(ignored->resolved_pulse.kind, KIND_MONTH);
    EXPECT_EQ(ignored->resolved_period.kind, KIND_QTR);
    EXPECT_EQ(std::string(ignored->label_text, static_cast<std::size_t>(ignored->label_length)), "My label");
    EXPECT_EQ(std::string(ignored->locale, static_cast<std::size_t>(ignored->locale_length)), "fr");
    const EventDefinition* two = event("TWO");
    EXPECT_EQ(two->given.pulse_given, 0);
    EXPECT_EQ(two->resolved_pulse.kind, 0);
    EXPECT_EQ(two->given.period_given, 0);
    EXPECT_EQ(two->given.label_given, 0);
    EXPECT_EQ(two->given.locale_given, 0);
    EXPECT_EQ(notes_of(bound_.host), (Notes{{673, "TWO"}, {674, "TWO"}}));
}

TEST_F(EventDataSetsTest, RowsThatAreSkippedSayWhy) {
    put("BAD",
        "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_STARTDT_,_ENDDT_,_DTINTRVL_,_STARTOBS_,_ENDOBS_,_OBSINTRVL_\n"
        ",2020-01-01,,,,,,,,\n"
        "DATES,2020-05-01,2020-01-01,MONTH,,,,,,\n"
        "TIMES,,,,2020-01-01T10:00:00,2020-01-01T09:00:00,HOUR,,,\n"
        "OBS,,,,,,,9,3,1\n"
        "MIXED,2020-01-01,,,2020-01-01T10:00:00,,,,,\n");
    option("(BAD)");
    EventSet* set = load();
    // A row whose units mix still makes its event, without timing.
    EXPECT_EQ(names_in(set), std::vector<std::string>{"MIXED"});
    EXPECT_EQ(event("MIXED")->timing_count, 0);
    EXPECT_EQ(notes_of(bound_.host), (Notes{{460, ""}, {467, "DATES"}, {468, "TIMES"}, {469, "OBS"}}));
}

TEST_F(EventDataSetsTest, AColumnOfTheWrongTypeIsNotBound) {
    // _STARTDATE_ holds text: it is not read as a number, the row is a key row (no
    // timing); an all-"." _LABEL_ column is numeric and still means ".".
    put("TYPES", "_NAME_,_STARTDATE_,_LABEL_,_KEYNAME_\nSOON,soon,.,CHRISTMAS\nLATER,later,.,.\n");
    option("(TYPES)");
    load();
    const EventDefinition* soon = event("SOON");
    EXPECT_EQ(soon->timing_count, 0);
    ASSERT_EQ(soon->key_count, 1);
    EXPECT_EQ(soon->key_codes[0], 24);
    EXPECT_EQ(soon->given.label_given, 0);
    EXPECT_EQ(event("LATER")->key_count, 0);
}

TEST_F(EventDataSetsTest, TheStatementReaderMakesEventsOfEveryClassInThreePasses) {
    EventSet* set = set_ = new_event_set(nullptr);
    ASSERT_NE(set, nullptr);
    put("STMTS",
        "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_PULSE_,_PERIOD_,_LABEL_,_TYPE_,_VALUE_\n"
        "D,COMPLEX,A,,,,,,\n"
        "D,COMPLEX,C,,,,,,\n"
        "C,COMB,A,,,,,,\n"
        "C,COMB,B,,,,,,\n"
        "C,COMB,A,,,,,,\n"
        "A,SIMPLE,,2020-01-01,,,,,\n"
        "A,SIMPLE,,2020-02-01,,,,,\n"
        "B,,,2021-01-01,NOPULSE,,,,\n"
        "E,WHAT,,,,,,,\n"
        "F,DATEKEY,,2020-01-01,,,,,\n"
        "G,SIMPLE,,2020-01-01,,NOPERIOD,,,\n"
        "P,PREDEF,.,,,,,,\n"
        "Q,PREDEFCOMP,,,,,,,\n"
        "X,PREDEF,christmas,,,,Predef X,LS,5\n"
        "S,PREDEFCOMP,SEASONAL,,,,,,\n"
        ",SIMPLE,,2020-01-01,,,,,\n");
    option("(STMTS)");
    ASSERT_NO_FATAL_FAILURE(read_statements(set));
    EventDataSetNode* node = set->statements.definition_inputs;
    // A PREDEF member that is a predefined name is made an event of the set on the way.
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"A", "B", "G", "P", "Q", "X", "CHRISTMAS", "S", "C", "D"}));
    EXPECT_EQ(set->event_count, 10);
    EXPECT_EQ(set->evaluable_count, 7);  // all but the PREDEFCOMP and the COMPLEX events
    EXPECT_EQ(event("A")->event_class, EVENT_CLASS_SIMPLE);
    EXPECT_EQ(event("A")->timing_group_count, 2);
    EXPECT_EQ(event("B")->given.pulse_given, 0);
    EXPECT_EQ(event("P")->event_class, EVENT_CLASS_PREDEF);
    EXPECT_EQ(event("Q")->event_class, EVENT_CLASS_PREDEFCOMP);
    EXPECT_EQ(event("Q")->members, nullptr);  // keyed ".": no member
    EXPECT_EQ(member_names(event("X")->members), std::vector<std::string>{"CHRISTMAS"});  // keys read upper-cased
    // X's row gives its attributes to X, not to CHRISTMAS, which its key made on the way.
    EXPECT_EQ(given_of(event("X")), "class 4 type 2 value 5 before 0 after 0 label 'Predef X'");
    EXPECT_EQ(given_of(event("CHRISTMAS")), "class 1 pulse 25");
    EXPECT_EQ(member_names(event("S")->members), std::vector<std::string>{"SEASONAL"});
    EXPECT_EQ(event("C")->event_class, EVENT_CLASS_COMB);
    EXPECT_EQ(member_names(event("C")->members), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(event("D")->event_class, EVENT_CLASS_COMPLEX);
    EXPECT_EQ(member_names(event("D")->members), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(notes_of(bound_.host), (Notes{{473, "B"}, {471, "E"}, {474, "G"}, {460, ""}}));
    // Read once per set.
    EXPECT_EQ(load_event_rows(set, node), 0);
    EXPECT_EQ(set->event_count, 10);

    // For a monthly time ID the PREDEFCOMP event keyed SEASONAL becomes the composite event
    // MONTHS of the twelve months; the one keyed "." has no group and stays as it is.
    IntervalSpec month{};
    ASSERT_EQ(parse_interval_name("MONTH", 5, &month), NAME_OK);
    SeasonalIntervalSpec time_id = seasonal_of(month);
    EXPECT_EQ(expand_predefcomp_events(set, &time_id, nullptr), 0);
    const EventDefinition* months = event("MONTHS");
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(months->event_class, EVENT_CLASS_COMPLEX);
    EXPECT_EQ(member_names(months->members).size(), 12u);
    EXPECT_EQ(event("Q")->event_class, EVENT_CLASS_PREDEFCOMP);
}

// A PREDEF, PREDEFCOMP, COMB or COMPLEX row whose key is a predefined name that is no
// event yet makes that name an event after its own: the row's class and attributes go to
// the event the row made, never to its key's: HOLS is then Easter and Christmas alone.
TEST_F(EventDataSetsTest, TheStatementReaderGivesARowsAttributesToTheEventItMade) {
    EventSet* set = set_ = new_event_set(nullptr);
    ASSERT_NE(set, nullptr);
    put("MADE",
        "_NAME_,_CLASS_,_KEYNAME_,_RULE_,_LABEL_,_LOCALE_,_STARTDATE_,_TYPE_,_VALUE_,_DUR_BEFORE_,_DUR_AFTER_\n"
        "HOLS,COMB,CHRISTMAS,MAX,Two holidays,fr,,,,,\n"
        "HOLS,COMB,EASTER,MAX,Two holidays,fr,,,,,\n"
        "GRP,COMPLEX,NEWYEAR,,A complex one,,,,,,\n"
        "PD,PREDEF,THANKSGIVING,,Predef label,,,LS,5,2,3\n"
        "PC,PREDEFCOMP,EASTER,,,,,,,,\n");
    option("(MADE)");
    ASSERT_NO_FATAL_FAILURE(read_statements(set));
    EXPECT_EQ(names_in(set),
              (std::vector<std::string>{"PD", "THANKSGIVING", "PC", "EASTER", "HOLS", "CHRISTMAS", "GRP", "NEWYEAR"}));
    EXPECT_EQ(set->evaluable_count, 6);  // all but PC and GRP
    const struct {
        const char* name;
        std::string given;
    } cases[] = {
        // Missing durations are unbounded (-1).
        {"HOLS", "class 3 before -1 after -1 rule 2 locale fr label 'Two holidays'"},
        {"CHRISTMAS", "class 1 pulse 25"},
        {"EASTER", "class 1 pulse 25"},
        {"GRP", "class 5 before -1 after -1 label 'A complex one'"},
        {"NEWYEAR", "class 1 pulse 25"},
        {"PD", "class 4 type 2 value 5 before 2 after 3 label 'Predef label'"},
        {"THANKSGIVING", "class 1 pulse 25"},
        {"PC", "class 6 before -1 after -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(given_of(event(c.name)), c.given) << c.name;
    EXPECT_EQ(member_names(event("HOLS")->members), (std::vector<std::string>{"CHRISTMAS", "EASTER"}));

    resolve_event_set(set);
    EvaluationRange year = evaluation_testing::axis_of("DAY", D2021_01_01, 365);
    MemoryPool* pool = nullptr;
    ASSERT_EQ(event_set_pool(&pool, set), 0);
    double* values = nullptr;
    EXPECT_EQ(evaluate_event(set, event("HOLS"), &year, &values, pool), 0);
    ASSERT_NE(values, nullptr);
    std::vector<double> days;
    for (std::int64_t k = 0; k < year.points; ++k) {
        if (values[k] != 0) days.push_back(D2021_01_01 + static_cast<double>(k));
    }
    EXPECT_EQ(days, (std::vector<double>{evaluation_testing::civil(2021, 4, 4), evaluation_testing::civil(2021, 12, 25)}));
    free_pool_block(pool, values);
}

TEST_F(EventDataSetsTest, AttributeRowsGiveOnlyWhatIsPresentHeldTo32Bits) {
    EventSet* set = set_ = new_event_set(nullptr);
    ASSERT_NE(set, nullptr);
    int status = -1;
    ASSERT_NE(new_event_of_class(set, nullptr, "E", EVENT_CLASS_SIMPLE, &status), nullptr);
    AttributeRow row;
    reset_attribute_row(&row);
    row.dur_before = 3e9;
    row.dur_after = 4.9;
    row.shift = -3e9;
    row.pulse = KIND_MONTH;
    row.slope_after = SLOPE_DECAY;
    EXPECT_EQ(apply_attribute_row(set, "e", &row), EVENT_OK);
    const EventGivenAttributes& given = event("E")->given;
    EXPECT_EQ(given.duration_given, 1);
    EXPECT_EQ(given.dur_before, 2147483647);
    EXPECT_EQ(given.dur_after, 4);
    EXPECT_EQ(given.shift, -2147483647 - 1);
    EXPECT_EQ(given.pulse_given, 1);
    EXPECT_EQ(given.pulse.kind, KIND_MONTH);
    EXPECT_EQ(given.slope_given, 1);
    EXPECT_EQ(given.slope_before_given, 0);
    EXPECT_EQ(given.slope_after, SLOPE_DECAY);
    EXPECT_EQ(given.type_given + given.value_given + given.tcparm_given + given.rule_given + given.period_given, 0);
    resolve_event_set(set);
    EXPECT_EQ(event("E")->resolved_dur_before, 2147483647);  // held, never wrapped
    EXPECT_EQ(apply_attribute_row(set, "F", &row), EVENT_NOT_FOUND);
    EXPECT_EQ(apply_attribute_row(nullptr, "E", &row), EVENT_NO_SET);
}

TEST(EventRows, KeywordCodes) {
    refhost::BoundHost bound;
    EventRow row{};
    reset_event_row(&row);
    const auto set = [](NamedText32* field, const char* text) {
        std::memset(field->text, ' ', sizeof field->text);
        std::memcpy(field->text, text, std::strlen(text));
        field->length = static_cast<std::int16_t>(std::strlen(text));
    };
    struct Case {
        const char* text;
        double type, rule;
        std::int32_t event_class;
    } cases[] = {
        {"POINT", 1, MISSING, -1},  {"tr", 4, MISSING, -1},      {"TEMPRAMP", 4, MISSING, -1},
        {"LOG", 10, MISSING, -1},   {"MINNZ", MISSING, 4, -1},  {"or", MISSING, 8, -1},
        {"PREDEFCOMP", MISSING, MISSING, EVENT_CLASS_PREDEFCOMP}, {"datekey", MISSING, MISSING, EVENT_CLASS_DATEKEY},
        {".", MISSING, MISSING, EVENT_CLASS_UNSET}, {"", MISSING, MISSING, EVENT_CLASS_UNSET},
        {"POINTS", MISSING, MISSING, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        set(&row.type, c.text);
        set(&row.rule, c.text);
        set(&row.event_class, c.text);
        EXPECT_TRUE(same_bits(event_type_code(row.type.text, row.type.length), c.type));
        EXPECT_TRUE(same_bits(combination_rule_code(&row), c.rule));
        EXPECT_EQ(event_class_code(&row), c.event_class);
    }
}

// A row as the host binds it (texts blank-padded, where the cell put them) into the
// readers' form: texts left-justified with their lengths, all but _NAME_ and _LOCALE_
// upper-cased, a blank text other than _NAME_ read as "."; _LABEL_ keeps its text and
// gets the length without trailing blanks.
TEST(EventRows, NormalizingARowAsTheHostBoundIt) {
    refhost::BoundHost bound;
    const auto bind = [](auto* field, const std::string& text) {
        std::memset(field->text, ' ', sizeof field->text);
        std::memcpy(field->text, text.data(), text.size());
        field->length = 0;
    };
    const auto read = [](const auto& field) { return std::string(field.text, static_cast<std::size_t>(field.length)); };
    const struct {
        NamedText32 EventRow::*field;
        std::string bound, normal;
    } cases[] = {
        {&EventRow::name, "  Xmas Eve", "Xmas Eve"},
        {&EventRow::locale, " fr_CA", "fr_CA"},
        {&EventRow::event_class, "   comb", "COMB"},
        {&EventRow::keyname, "christmas", "CHRISTMAS"},
        {&EventRow::date_interval, " month2.2", "MONTH2.2"},
        {&EventRow::dt_interval, ".", "."},
        {&EventRow::type, "", "."},
        {&EventRow::pulse, "  day", "DAY"},
        {&EventRow::slope_before, "growth", "GROWTH"},
        {&EventRow::slope_after, "", "."},
        {&EventRow::rule, " max", "MAX"},
        {&EventRow::period, "qtr", "QTR"},
    };
    for (const std::string& label : {std::string("  My label"), std::string()}) {
        EventRow row{};
        reset_event_row(&row);
        for (const auto& c : cases) bind(&(row.*c.field), c.bound);
        bind(&row.label, label);
        normalize_event_row(&row);
        for (const auto& c : cases) EXPECT_EQ(read(row.*c.field), c.normal) << c.bound;
        EXPECT_EQ(read(row.label), label.empty() ? "." : label);
        // A blank name stays blank: the readers skip its row with note 883/460.
        bind(&row.name, "");
        normalize_event_row(&row);
        EXPECT_EQ(row.name.length, 0);
    }
}

// Opening, binding and reading with each allocation failing in turn: the failure is
// reported once and nothing stays open or allocated.
TEST(EventDataSetsSweep, EveryAllocationFailureIsReportedOnceAndLeavesNothing) {
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            bound.host.data_sets().put_work_member(
                "HOLS",
                "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_KEYNAME_,_LOCALE_,_LABEL_,_PULSE_\n"
                "A,2020-01-01,2020-03-01,MONTH,,fr,Label A,DAY\n"
                "A,2021-01-01,,,,fr,Label A,DAY\n"
                "A,,,,CHRISTMAS,fr,Label A,DAY\n"
                "B,,,,EASTER,.,.,.\n"
                "B,,,,C,.,.,.\n"  // C is read from the next data set
                "A,2022-01-01,,,,.,.,.\n");
            bound.host.data_sets().put_work_member("OTHER", "_NAME_,_STARTOBS_\nC,4\n");
            bound.host.options()["EVENTDS"] = "(HOLS OTHER NODEFAULTS)";
            std::int32_t events = -1;
            {
                const auto watch = attempt.watch(bound.host);
                EventSet* set = create_eventds_set(nullptr);
                if (set != nullptr) {
                    set->kind = EVENT_SET_EVENTDS;
                    set->note_limit = -1;
                    bind_event_variables(set);
                    for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr;
                         node = node->next) {
                        read_event_data_set_once(set, node);
                    }
                    resolve_event_set(set);
                    events = set->event_count;
                    close_event_data_sets(set);
                    destroy_event_set_pools(set);
                }
            }
            if (bound.host.data_sets().open_count() != 0) return "a data set stayed open";
            if (attempt.failing() == 0) return events == 3 ? "" : "events " + std::to_string(events);
            return "";
        },
        {.severity = std::nullopt});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GT(report.allocations, 10);
}

}  // namespace
