/*
 * Tests of the event writer. Each test builds a working set the way the statements do, resolves
 * it, opens a member of the OUT library for output, lays it out with
 * define_event_output_variables, fills it with write_event_rows, closes it, and parses the CSV
 * file the reference host wrote, checking the header, the cells, the labels and the notes. The
 * fixture records every set it creates so TearDown can close and free them all, then checks the
 * host for leaks, live pools and faults. Other tests make host services or allocations fail in
 * turn, and the last test reads a written set back through both readers and compares the events.
 */
#include "events/datasets/event_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/sets/event_set.h"
#include "events/testing/event_set_testing.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/output_datasets.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/bound_host.h"
#include "host/testing/csv_folder.h"

namespace {

using refhost::EntryKind;

// Day numbers of the fixtures.
constexpr double D2020_01_01 = 21915;
// Two and nine days after D2020_01_01: the steps 2 and 7 differ, so no single interval covers the
// three days together.
constexpr double D2020_01_03 = 21917;
constexpr double D2020_01_10 = 21924;

// The first day of each month of 2020.
const std::vector<double> kMonthStarts2020 = {21915, 21946, 21975, 22006, 22036, 22067,
                                              22097, 22128, 22159, 22189, 22220, 22250};

// std::getline drops an empty last field: "a,b," gives {"a", "b"}, which parse restores. An empty
// text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// A written member: its header cells and its rows' cells (no cell of the fixtures holds a
// comma or a quote).
struct Written {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The cell of a row under a header name, "" when the member has no such column.
    std::string cell(std::size_t row, const std::string& name) const {
        // A header cell is either the bare name or the name followed by ":" and its format (e.g.
        // "_STARTDATE_:DATE9."); rfind at position 0 is a prefix test.
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (header[c] == name || header[c].rfind(name + ":", 0) == 0) return rows.at(row).at(c);
        }
        // The empty result lets a test see that a column was left out, e.g. _DUR_BEFORE_ when
        // every event keeps the default.
        return "";
    }
    // One cell per row in row order; all "" when the column is absent.
    std::vector<std::string> column(const std::string& name) const {
        std::vector<std::string> cells;
        for (std::size_t r = 0; r < rows.size(); ++r) cells.push_back(cell(r, name));
        return cells;
    }
};

// The first line is the header, each further line is a row. A file that ends in a newline yields
// no empty last row, because getline stops there.
Written parse(const std::string& csv) {
    Written written;
    const auto lines = split(csv, '\n');
    if (lines.empty()) return written;
    written.header = split(lines[0], ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto cells = split(lines[i], ',');
        // Puts back the empty last cell that split dropped, so every row keeps as many cells as
        // the header.
        if (!lines[i].empty() && lines[i].back() == ',') cells.emplace_back();
        written.rows.push_back(cells);
    }
    return written;
}

// The header written without the leave-out option, with _SHIFT_ before _TCPARM_ as
// define_event_output_variables lays it out and the format after a colon.
const std::string kAllColumns =
    "_LOCALE_,_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_:DATE9.,_ENDDATE_:DATE9.,_DATEINTRVL_,"
    "_STARTDT_:DATETIME.,_ENDDT_:DATETIME.,_DTINTRVL_,_STARTOBS_,_ENDOBS_,_OBSINTRVL_,_TYPE_,_VALUE_,"
    "_PULSE_,_DUR_BEFORE_,_DUR_AFTER_,_SLOPE_BEF_,_SLOPE_AFT_,_SHIFT_,_TCPARM_,_RULE_,_PERIOD_,_LABEL_";

// A working set built as the statements build one, written to OUT.member through an
// output node; the host must end with nothing open, no pool and no fault.
class EventWriterTest : public ::testing::Test {
protected:
    // Binding OUT to the temporary folder makes open_output("OUT", member) write member.csv there.
    // set_ goes into sets_ so it is freed even after a test points set_ at a new set.
    void SetUp() override {
        folder_ = std::make_unique<refhost::CsvFolder>("calwrite");
        bound_.host.libraries()["OUT"] = folder_->path.string();
        set_ = new_bare_working_set(nullptr);
        ASSERT_NE(set_, nullptr);
        sets_.push_back(set_);
    }

    // Data sets are closed before the pools are destroyed. The host checks then catch anything the
    // writer left allocated, any open pool and any reported fault.
    void TearDown() override {
        for (EventSet* set : sets_) {
            close_event_data_sets(set);
            destroy_event_set_pools(set);
        }
        EXPECT_TRUE(bound_.host.leaks().empty());
        EXPECT_EQ(bound_.host.live_pools(), 0);
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }

    // After creating the event, the class of the newest event is overwritten. This is how the
    // tests get a DATEKEY event that still has timing values.
    void simple(const char* name, const std::vector<double>& values, std::int32_t kind = TIMING_DATE,
                std::int32_t event_class = EVENT_CLASS_SIMPLE) {
        ASSERT_EQ(new_simple_event(set_, nullptr, name, values.data(), static_cast<std::int32_t>(values.size()), kind,
                                   nullptr),
                  EVENT_OK);
        set_->last_event->event_class = event_class;
    }
    // Adds a further timing group to the named event. Each group is written as its own row or
    // rows.
    void group(const char* name, const std::vector<double>& values, std::int32_t kind = TIMING_DATE) {
        ASSERT_EQ(add_timing_values(set_, nullptr, name, values.data(), static_cast<std::int32_t>(values.size()), kind, 2),
                  EVENT_OK);
    }
    void attribute(const char* name, std::int32_t code, double value) {
        ASSERT_EQ(set_event_attribute(set_, name, code, value), EVENT_OK);
    }
    // Members are attached by name only. The member names are not checked against the set's events
    // here.
    EventDefinition* composite_event(const char* name, std::int32_t event_class, std::vector<const char*> members) {
        int status = 0;
        EventDefinition* event = new_event_of_class(set_, nullptr, name, event_class, &status);
        EXPECT_NE(event, nullptr);
        for (const char* member : members) add_comb_member(set_, &event->members, member);
        return event;
    }

    // Opens OUT.member for output into the node with the given kind and options.
    void open_node(const char* member, std::int32_t kind, bool omit = false, bool names_only = false,
                   bool predefined = false) {
        // The node is rebuilt each time, so no layout or option from an earlier write carries
        // over.
        node_ = EventDataSetNode{};
        DataSetView* view = nullptr;
        ASSERT_EQ(bound_.host.output_data_sets().open_output("OUT", member, &view), 0);
        node_.reader.view = view;
        node_.node_kind = kind;
        node_.omit_unused_columns = omit ? 1 : 0;
        node_.names_only = names_only ? 1 : 0;
        node_.write_predefined_rows = predefined ? 1 : 0;
    }

    // Resolves the set, writes it to OUT.member and gives back what the file holds.
    Written write(const char* member, std::int32_t kind, bool omit = false, bool names_only = false,
                  bool predefined = false) {
        // Resolved first, since every writer call expects a resolved set.
        resolve_event_set(set_);
        open_node(member, kind, omit, names_only, predefined);
        EXPECT_EQ(define_event_output_variables(set_, &node_), 0);
        EXPECT_EQ(write_event_rows(set_, &node_), 0);
        // The close produces the file. Its name is the member in lower case plus .csv, as read
        // below.
        EXPECT_EQ(host_dataset_close(node_.reader.view, 0), 0);
        // The node stops pointing at the closed view.
        node_.reader.view = nullptr;
        std::string lower(member);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ifstream in(folder_->path / (lower + ".csv"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return parse(text.str());
    }

    // Messages of the events catalogue as (number, inserts), in journal order.
    std::vector<std::pair<std::int64_t, std::vector<std::string>>> notes() const {
        std::vector<std::pair<std::int64_t, std::vector<std::string>>> out;
        for (const auto& entry : bound_.host.entries(EntryKind::Message)) {
            if (entry.catalogue == MSGCAT_EVENTS) out.emplace_back(entry.number, entry.inserts);
        }
        return out;
    }

    refhost::BoundHost bound_;
    std::unique_ptr<refhost::CsvFolder> folder_;
    EventSet* set_ = nullptr;
    std::vector<EventSet*> sets_;
    EventDataSetNode node_{};
};

// Two point events on a date: with the leave-out option only the columns they need remain. Which
// columns remain depends on the node kind.
TEST_F(EventWriterTest, ColumnsLeftOutByNodeKind) {
    simple("A", {D2020_01_01});
    simple("B", {D2020_01_03});
    const struct {
        const char* member;
        std::int32_t kind;
        bool omit;
        std::string header;
    } cases[] = {
        // SIMPLE events keep _CLASS_: a row without it is read back as a DATEKEY event.
        {"EVDS", EVENT_NODE_EVENTDS, true, "_NAME_,_CLASS_,_STARTDATE_:DATE9."},
        // A statement node keeps _RULE_ for every event that is not a DATEKEY event with OR.
        {"STMT", EVENT_NODE_STATEMENT, true, "_NAME_,_CLASS_,_STARTDATE_:DATE9.,_RULE_"},
        {"ALL", EVENT_NODE_EVENTDS, false, kAllColumns},
    };
    // Each case writes its own member from the same set. The data set and variable labels come
    // from catalogue 883 whatever columns are kept.
    for (const auto& c : cases) {
        const Written written = write(c.member, c.kind, c.omit);
        EXPECT_EQ(split(c.header, ','), written.header) << c.member;
        EXPECT_EQ(written.column("_NAME_"), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(written.column("_STARTDATE_"), (std::vector<std::string>{"2020-01-01", "2020-01-03"}));
        const auto labels = bound_.host.output_data_sets().labels(std::string("OUT.") + c.member);
        EXPECT_EQ(labels.data_set, "Event definitions");
        EXPECT_EQ(labels.variables.at("_NAME_"), "Event name");
        EXPECT_EQ(labels.variables.at("_STARTDATE_"), "Start date");
    }
    // Everything written, to check the defaults: _DUR_BEFORE_ "0" is the resolved duration less
    // one, _TCPARM_ 0.5 and _RULE_ ADD are the defaults of a point event, and "." stands for an
    // empty key or locale.
    const Written all = write("ALL2", EVENT_NODE_EVENTDS);
    EXPECT_EQ(all.cell(0, "_CLASS_"), "SIMPLE");
    EXPECT_EQ(all.cell(0, "_TYPE_"), "POINT");
    EXPECT_EQ(all.cell(0, "_RULE_"), "ADD");
    EXPECT_EQ(all.cell(0, "_KEYNAME_"), ".");
    EXPECT_EQ(all.cell(0, "_LOCALE_"), ".");
    EXPECT_EQ(all.cell(0, "_DUR_BEFORE_"), "0");
    EXPECT_EQ(all.cell(0, "_ENDDATE_"), ".");
    EXPECT_EQ(all.cell(0, "_TCPARM_"), "0.5");
}

// Worked rows, in order. MONTHS has 12 month starts and gives one MONTH range (row 0). DAYS gives
// one row per day (rows 1 to 3). OBS gives three rows (4 to 6). STEPS is 3, 7, 11, four apart, and
// gives one range (row 7). DOWN is descending and gives two rows (8, 9). HOURS is 3600 seconds
// apart and gives an HOUR range (row 10). TWO gives one range (row 11).
TEST_F(EventWriterTest, TimingGroupsAsRanges) {
    simple("MONTHS", kMonthStarts2020);
    simple("DAYS", {D2020_01_01, D2020_01_03, D2020_01_10});         // no interval steps to 10 January
    simple("OBS", {1, 32, 61}, TIMING_OBS);                            // guessed MONTH: not 61 values
    simple("STEPS", {3, 7, 11}, TIMING_OBS);
    simple("DOWN", {D2020_01_10, D2020_01_01});                        // descending
    simple("HOURS", {0, 3600, 7200, 10800}, TIMING_DATETIME);
    simple("TWO", {D2020_01_01, D2020_01_03});
    const Written written = write("RANGES", EVENT_NODE_EVENTDS);
    EXPECT_EQ(written.column("_NAME_"),
              (std::vector<std::string>{"MONTHS", "DAYS", "DAYS", "DAYS", "OBS", "OBS", "OBS", "STEPS", "DOWN", "DOWN",
                                        "HOURS", "TWO"}));
    EXPECT_EQ(written.cell(0, "_STARTDATE_"), "2020-01-01");
    EXPECT_EQ(written.cell(0, "_ENDDATE_"), "2020-12-01");
    EXPECT_EQ(written.cell(0, "_DATEINTRVL_"), "MONTH");
    // Row 3 is the last DAYS value, written as a start with no end.
    EXPECT_EQ(written.column("_STARTDATE_").at(3), "2020-01-10");
    EXPECT_EQ(written.column("_ENDDATE_").at(3), ".");
    // Row 6 is the third OBS value, written alone.
    EXPECT_EQ(written.column("_STARTOBS_").at(6), "61");
    EXPECT_EQ(written.cell(7, "_STARTOBS_"), "3");
    EXPECT_EQ(written.cell(7, "_ENDOBS_"), "11");
    EXPECT_EQ(written.cell(7, "_OBSINTRVL_"), "4");
    // DOWN's values are written one per row in the group's order, not sorted.
    EXPECT_EQ(written.column("_STARTDATE_").at(8), "2020-01-10");
    EXPECT_EQ(written.column("_STARTDATE_").at(9), "2020-01-01");
    // Datetime 0 is written as midnight of 1960-01-01, and 10800 seconds later as 03:00.
    EXPECT_EQ(written.cell(10, "_STARTDT_"), "1960-01-01T00:00:00");
    EXPECT_EQ(written.cell(10, "_ENDDT_"), "1960-01-01T03:00:00");
    EXPECT_EQ(written.cell(10, "_DTINTRVL_"), "HOUR");
    EXPECT_EQ(written.cell(11, "_ENDDATE_"), "2020-01-03");
    EXPECT_EQ(written.cell(11, "_DATEINTRVL_"), "DAY2.2");  // the first day's place in its interval
}

TEST_F(EventWriterTest, AttributesDurationsAndSlopes) {
    simple("LEVEL", {D2020_01_01});
    // LEVEL checks what a level shift resolves to. WIDE sets nearly every attribute. TC checks the
    // temporary-change parameter and the slope before.
    attribute("LEVEL", ATTRIBUTE_TYPE, EVENT_TYPE_LS);          // durations 1 and 0: 0 and unbounded
    simple("WIDE", {D2020_01_01});
    attribute("WIDE", ATTRIBUTE_DUR_BEFORE, 0);
    attribute("WIDE", ATTRIBUTE_DUR_AFTER, 3);
    attribute("WIDE", ATTRIBUTE_VALUE, 2.5);
    attribute("WIDE", ATTRIBUTE_SHIFT, -2);
    attribute("WIDE", ATTRIBUTE_PULSE, KIND_MONTH);
    attribute("WIDE", ATTRIBUTE_RULE, RULE_MAX);
    attribute("WIDE", ATTRIBUTE_SLOPE_AFTER, SLOPE_DECAY);
    simple("TC", {D2020_01_01});
    attribute("TC", ATTRIBUTE_TYPE, EVENT_TYPE_TC);
    attribute("TC", ATTRIBUTE_TCPARM, 0.25);
    attribute("TC", ATTRIBUTE_SLOPE_BEFORE, SLOPE_DECAY);
    // Written with the leave-out option, so _DUR_BEFORE_ and _PERIOD_, which no event needs, are
    // absent.
    const Written written = write("ATTRS", EVENT_NODE_EVENTDS, true);
    EXPECT_EQ(written.column("_TYPE_"), (std::vector<std::string>{"LS", "POINT", "TC"}));
    // Every event keeps one period before: the column is left out.
    EXPECT_EQ(written.cell(0, "_DUR_BEFORE_"), "");
    // ".A" is how MISSING_A, the unbounded duration, reaches the file.
    EXPECT_EQ(written.column("_DUR_AFTER_"), (std::vector<std::string>{".A", "3", ".A"}));
    EXPECT_EQ(written.column("_VALUE_"), (std::vector<std::string>{"1", "2.5", "1"}));
    EXPECT_EQ(written.column("_SHIFT_"), (std::vector<std::string>{"0", "-2", "0"}));
    EXPECT_EQ(written.column("_PULSE_"), (std::vector<std::string>{".", "MONTH", "."}));
    EXPECT_EQ(written.column("_RULE_"), (std::vector<std::string>{"ADD", "MAX", "ADD"}));
    // GROWTH is the slope written for any slope not set to DECAY.
    EXPECT_EQ(written.column("_SLOPE_BEF_"), (std::vector<std::string>{"GROWTH", "GROWTH", "DECAY"}));
    EXPECT_EQ(written.column("_SLOPE_AFT_"), (std::vector<std::string>{"GROWTH", "DECAY", "DECAY"}));
    EXPECT_EQ(written.column("_TCPARM_"), (std::vector<std::string>{"0.5", "0.5", "0.25"}));
    EXPECT_EQ(written.cell(0, "_PERIOD_"), "");  // no event has a period: the column is left out
}

TEST_F(EventWriterTest, CompositesAndKeys) {
    simple("A", {D2020_01_01});
    simple("B", {D2020_01_03});
    // The text is copied without a terminator; the length 9 bounds it.
    KeywordItem christmas{9, {}};
    std::memcpy(christmas.text, "CHRISTMAS", 9);
    // A simple event with no timing values, only a key: it is written as one row with _KEYNAME_
    // CHRISTMAS and no dates.
    ASSERT_EQ(new_simple_event(set_, nullptr, "XMAS", nullptr, 0, TIMING_DATE, &christmas), EVENT_OK);
    // Three members give three COMB rows. P's single member keys its one row. LONE has no member,
    // so its row is keyed ".".
    composite_event("BOTH", EVENT_CLASS_COMB, {"A", "B", "XMAS"});
    composite_event("P", EVENT_CLASS_PREDEF, {"A"});
    composite_event("LONE", EVENT_CLASS_PREDEF, {});
    const Written written = write("COMBS", EVENT_NODE_EVENTDS, true);
    EXPECT_EQ(written.column("_NAME_"), (std::vector<std::string>{"A", "B", "XMAS", "BOTH", "BOTH", "BOTH", "P", "LONE"}));
    EXPECT_EQ(written.column("_KEYNAME_"), (std::vector<std::string>{".", ".", "CHRISTMAS", "A", "B", "XMAS", "A", "."}));
    EXPECT_EQ(written.column("_CLASS_"),
              (std::vector<std::string>{"SIMPLE", "SIMPLE", "SIMPLE", "COMB", "COMB", "COMB", "PREDEF", "PREDEF"}));
    // The three rows of the COMB event differ only in _KEYNAME_.
    for (const std::string& name : written.header) {
        if (name == "_KEYNAME_") continue;
        EXPECT_EQ(written.cell(3, name), written.cell(4, name)) << name;
        EXPECT_EQ(written.cell(3, name), written.cell(5, name)) << name;
    }
    // Composite rows carry no timing of their own, so every start is missing.
    EXPECT_EQ(written.cell(3, "_STARTDATE_"), ".");
    EXPECT_EQ(written.cell(0, "_TYPE_"), "");  // every event a POINT event
}

// A PREDEF event names its key in _KEYNAME_: with no composite or keyed event in the set,
// a PREDEF event with a member alone keeps the column when unused columns are left out.
TEST_F(EventWriterTest, APredefEventAloneKeepsTheKeyColumn) {
    const struct {
        const char* member;
        std::vector<const char*> predef_members;
        std::vector<std::string> keys;  // the column's cells; empty: the column is left out
    } cases[] = {
        {"PREDEF1", {"A"}, {".", "A"}},
        {"PREDEF0", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // A fresh set per case, recorded for TearDown, so the other case's events cannot keep the
        // column.
        set_ = new_bare_working_set(nullptr);
        ASSERT_NE(set_, nullptr);
        sets_.push_back(set_);
        simple("A", {D2020_01_01});
        composite_event("P", EVENT_CLASS_PREDEF, c.predef_members);
        const Written written = write(c.member, EVENT_NODE_EVENTDS, true);
        EXPECT_EQ(written.column("_NAME_"), (std::vector<std::string>{"A", "P"}));
        // An empty keys list means the header must not name _KEYNAME_ at all.
        if (c.keys.empty()) {
            EXPECT_EQ(std::count(written.header.begin(), written.header.end(), "_KEYNAME_"), 0);
        } else {
            EXPECT_EQ(written.column("_KEYNAME_"), c.keys);
        }
    }
}

TEST_F(EventWriterTest, NamesOnlyWithThePredefinedRows) {
    // Defining CHRISTMAS as a DATEKEY event removes the built-in CHRISTMAS row. That leaves 24
    // built-in rows plus the set's 2 events: 26 rows.
    simple("CHRISTMAS", {D2020_01_01}, TIMING_DATE, EVENT_CLASS_DATEKEY);
    simple("Mine", {D2020_01_03});
    EventDefinition* mine = set_->last_event;
    // The label is given through the event's own buffer.
    mine->given.label_given = 1;
    std::strcpy(mine->label, "My own day");
    mine->given.label_text = mine->label;
    mine->given.label_length = -1;  // NUL-terminated
    const Written written = write("NAMES", EVENT_NODE_STATEMENT, false, true, true);
    ASSERT_EQ(written.rows.size(), 26u);
    EXPECT_EQ(written.cell(0, "_NAME_"), "EASTER");
    EXPECT_EQ(written.cell(0, "_LABEL_"), "Easter Sunday");
    // The built-in rows take the reference host's current locale.
    EXPECT_EQ(written.cell(0, "_LOCALE_"), "en_US");
    for (std::size_t r = 0; r < 24; ++r) EXPECT_NE(written.cell(r, "_NAME_"), "CHRISTMAS");
    // The set's own CHRISTMAS comes after all the built-in rows and has no locale of its own, so
    // "." is written.
    EXPECT_EQ(written.cell(24, "_NAME_"), "CHRISTMAS");
    EXPECT_EQ(written.cell(24, "_LOCALE_"), ".");
    EXPECT_EQ(written.cell(25, "_NAME_"), "Mine");
    EXPECT_EQ(written.cell(25, "_LABEL_"), "My own day");
    // Names only: the rest of each row is reset.
    EXPECT_EQ(written.cell(25, "_STARTDATE_"), ".");
    EXPECT_EQ(written.cell(25, "_CLASS_"), ".");

    // Without a readable locale the built-in rows say ".".
    bound_.host.fail_service("host_locale_name");
    const Written dots = write("NAMES2", EVENT_NODE_STATEMENT, false, true, true);
    EXPECT_EQ(dots.cell(0, "_LOCALE_"), ".");
    // Without the predefined option: the set's events only.
    EXPECT_EQ(write("NAMES3", EVENT_NODE_STATEMENT, false, true, false).rows.size(), 2u);
}

// Four events with nothing to write: no timing and no key (BARE, KEYLESS), no members (EMPTY,
// NOPARTS). Only KEPT gets a row, and each of the others gets one note: 479 names its own class
// word three times, while 480 repeats the node kind's word five times. The last insert says where
// the rows would have gone.
TEST_F(EventWriterTest, EventsThatCannotBeWrittenAreNoted) {
    for (const std::int32_t kind : {EVENT_NODE_EVENTDS, EVENT_NODE_STATEMENT}) {
        // The journal is cleared so the second pass sees only its own notes.
        bound_.host.journal().clear();
        EventSet* set = new_bare_working_set(nullptr);
        ASSERT_NE(set, nullptr);
        sets_.push_back(set);
        set_ = set;
        int status = 0;
        // The status is not checked: the test needs only the events to exist.
        new_event_of_class(set_, nullptr, "BARE", EVENT_CLASS_SIMPLE, &status);
        new_event_of_class(set_, nullptr, "KEYLESS", EVENT_CLASS_DATEKEY, &status);
        new_event_of_class(set_, nullptr, "EMPTY", EVENT_CLASS_COMPLEX, &status);
        new_event_of_class(set_, nullptr, "NOPARTS", EVENT_CLASS_PREDEFCOMP, &status);
        simple("KEPT", {D2020_01_01});
        const Written written = write(kind == EVENT_NODE_STATEMENT ? "NOTED2" : "NOTED0", kind);
        EXPECT_EQ(written.column("_NAME_"), std::vector<std::string>{"KEPT"});
        const std::string where = kind == EVENT_NODE_STATEMENT ? "the statement's output" : "the event data set";
        const std::string word = kind == EVENT_NODE_STATEMENT ? "DATEKEY" : "EVENT";
        using Note = std::pair<std::int64_t, std::vector<std::string>>;
        EXPECT_EQ(notes(), (std::vector<Note>{
                               {479, {"BARE", "EVENT", "EVENT", "EVENT", where}},
                               {479, {"KEYLESS", "DATEKEY", "DATEKEY", "DATEKEY", where}},
                               {480, {"EMPTY", word, word, word, word, word, where}},
                               {480, {"NOPARTS", word, word, word, word, word, where}},
                           }));
    }
}

TEST_F(EventWriterTest, ANodeWithoutALayoutGetsNoRows) {
    simple("A", {D2020_01_01});
    resolve_event_set(set_);
    open_node("NOLAYOUT", EVENT_NODE_EVENTDS);
    // The layout cannot be created. define_event_output_variables returns the host's -5 and leaves
    // the node without a layout. write_event_rows then returns 0 without writing, and closing the
    // view leaves no file.
    bound_.host.fail_service("host_layout_create", -5);
    EXPECT_EQ(define_event_output_variables(set_, &node_), -5);
    EXPECT_EQ(node_.reader.cursor, nullptr);
    EXPECT_EQ(write_event_rows(set_, &node_), 0);
    EXPECT_EQ(host_dataset_close(node_.reader.view, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_->path / "nolayout.csv"));
    // A node without a data set is left alone.
    EventDataSetNode closed{};
    define_all_event_output_variables(set_);
    EXPECT_EQ(write_event_rows(set_, &closed), 0);
}

// Each case fails one host service with -9. A failure while laying out leaves no member. A failure
// while appending or writing leaves the header only. Leaks are checked after every case.
TEST_F(EventWriterTest, LayoutServicesFailingInTurn) {
    simple("A", kMonthStarts2020);
    simple("B", {D2020_01_01, D2020_01_10});
    resolve_event_set(set_);
    const struct {
        const char* service;
        std::size_t rows;  // rows the member holds afterwards (none: no member written)
        bool written;
    } cases[] = {
        {"host_layout_create", 0, false},
        {"host_layout_add_variable", 0, false},  // a layout without variables writes no member
        {"host_layout_finish", 0, false},
        {"host_dataset_append", 0, true},
        {"output_write", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        bound_.host.fail_service(c.service, -9);
        // The member names F0 to F4 come from the case's index, by pointer difference within
        // cases.
        std::string member = std::string("F") + std::to_string(&c - cases);
        open_node(member.c_str(), EVENT_NODE_EVENTDS);
        define_event_output_variables(set_, &node_);
        EXPECT_EQ(write_event_rows(set_, &node_), 0);
        EXPECT_EQ(host_dataset_close(node_.reader.view, 0), 0);
        // Failures are cleared before the file is examined and before the next case arms its own.
        bound_.host.clear_service_failures();
        const auto path = folder_->path / (std::string("f") + std::to_string(&c - cases) + ".csv");
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        // Only the header line may be present: the header is read and a second getline must fail.
        if (c.written && c.rows == 0) {
            std::ifstream in(path);
            std::string header, row;
            std::getline(in, header);
            EXPECT_FALSE(std::getline(in, row)) << row;
        }
        EXPECT_TRUE(bound_.host.leaks().empty());
    }
}

// sweep_allocations fails each allocation in turn. Every attempt rebuilds the set with its own
// host, and the watch covers only the writer calls, so failures are injected there alone. The
// sweep's report must be clean.
TEST(EventWriter, EveryAllocationAndLayoutFailedInTurn) {
    const refhost::SweepReport report = refhost::sweep_allocations(
        [](refhost::SweepAttempt& attempt) -> std::string {
            refhost::BoundHost bound;
            EventSet* set = new_bare_working_set(nullptr);
            if (set == nullptr) return "no set";
            new_simple_event(set, nullptr, "MONTHS", kMonthStarts2020.data(), 12, TIMING_DATE, nullptr);
            new_simple_event(set, nullptr, "OBS", std::vector<double>{1, 32, 61}.data(), 3, TIMING_OBS, nullptr);
            resolve_event_set(set);
            EventDataSetNode node{};
            DataSetView* view = nullptr;
            // An empty library name here, unlike the OUT library the fixture uses.
            bound.host.output_data_sets().open_output("", "SWEPT", &view);
            node.reader.view = view;
            {
                const auto watch = attempt.watch(bound.host);
                define_event_output_variables(set, &node);
                write_event_rows(set, &node);
                host_dataset_close(view, 0);
            }
            // Pools are freed outside the watch, so freeing is never swept.
            destroy_event_set_pools(set);
            return "";
        },
        {.severity = 0});
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GE(report.allocations, 3);  // the layout and the arrays that check the two ranges
}

// ---- Written and read back ----------------------------------------------------------------

// What an event is, for comparing a set with the set read back.
struct EventImage {
    std::string name;
    std::int32_t event_class;
    std::vector<double> timing;
    std::vector<double> kinds;
    std::vector<std::string> keys;
    std::vector<std::string> members;
    std::int32_t type, dur_before, dur_after, shift, rule, slope_before, slope_after;
    double value, tcparm;
    std::int32_t pulse_kind, pulse_multiplier, period_kind;
    std::string label, locale;

    bool operator==(const EventImage&) const = default;
};

// Printed by gtest when two images differ.
std::ostream& operator<<(std::ostream& out, const EventImage& e) {
    out << e.name << " class " << e.event_class << " timing";
    for (double v : e.timing) out << " " << v;
    out << " keys";
    for (const auto& k : e.keys) out << " " << k;
    out << " members";
    for (const auto& m : e.members) out << " " << m;
    return out << " type " << e.type << " value " << e.value << " dur " << e.dur_before << "/" << e.dur_after
               << " shift " << e.shift << " rule " << e.rule << " slopes " << e.slope_before << "/" << e.slope_after
               << " tc " << e.tcparm << " pulse " << e.pulse_kind << "x" << e.pulse_multiplier << " period "
               << e.period_kind << " label '" << e.label << "' locale '" << e.locale << "'";
}

EventImage image_of(const EventDefinition* e) {
    EventImage image{};
    image.name.assign(e->name, static_cast<std::size_t>(e->name_length));
    image.event_class = e->event_class;
    image.timing.assign(e->timing_values, e->timing_values + e->timing_count);
    image.kinds.assign(e->timing_kinds, e->timing_kinds + e->timing_count);
    // Key names are kept in the event's order.
    for (std::int32_t i = 0; i < e->key_count; ++i) {
        image.keys.emplace_back(e->key_items[i].text, static_cast<std::size_t>(e->key_items[i].length));
    }
    for (const EventMember* m = e->members; m != nullptr; m = m->next) {
        image.members.emplace_back(m->name, static_cast<std::size_t>(m->name_length));
    }
    image.type = e->resolved_type;
    // A composite event's rows carry no durations (its members have their own): read back
    // they are missing, which resolves to unbounded; they are not compared.
    const bool composite = e->event_class == EVENT_CLASS_COMB || e->event_class == EVENT_CLASS_COMPLEX ||
                           e->event_class == EVENT_CLASS_PREDEFCOMP;
    // A composite event's durations are zeroed in every image, so missing durations read back
    // compare equal.
    image.dur_before = composite ? 0 : e->resolved_dur_before;
    image.dur_after = composite ? 0 : e->resolved_dur_after;
    image.shift = e->resolved_shift;
    image.rule = e->resolved_rule;
    image.slope_before = e->resolved_slope_before;
    image.slope_after = e->resolved_slope_after;
    image.value = e->resolved_value;
    image.tcparm = e->resolved_tcparm;
    // Pulse and period count only when given; otherwise both images hold 0 whatever the reader
    // resolved.
    image.pulse_kind = e->given.pulse_given ? e->resolved_pulse.kind : 0;
    image.pulse_multiplier = e->given.pulse_given ? e->resolved_pulse.multiplier : 0;
    image.period_kind = e->given.period_given ? e->resolved_period.kind : 0;
    if (e->given.label_given) {
        int n = e->label_length;
        // A negative length means the label is NUL-terminated.
        if (n < 0) n = static_cast<int>(std::strlen(e->label_text));
        image.label.assign(e->label_text, static_cast<std::size_t>(n));
        while (!image.label.empty() && image.label.back() == ' ') image.label.pop_back();
    }
    if (e->given.locale_given) image.locale.assign(e->locale, static_cast<std::size_t>(e->locale_length));
    return image;
}

// The set's events in definition order, filtered to DATEKEY or to the other classes. Order
// matters, since the vectors are compared whole.
std::vector<EventImage> images_of(const EventSet* set, bool datekey) {
    std::vector<EventImage> images;
    for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) {
        if ((e->event_class == EVENT_CLASS_DATEKEY) == datekey) images.push_back(image_of(e));
    }
    return images;
}

TEST_F(EventWriterTest, WrittenSetsReadBackAsTheSameEvents) {
    // The same round trip with every column written and with unused columns left out.
    for (const bool omit : {false, true}) {
        SCOPED_TRACE(omit ? "columns left out" : "every column");
        EventSet* source = new_bare_working_set(nullptr);
        ASSERT_NE(source, nullptr);
        sets_.push_back(source);
        set_ = source;
        // HOLS is a DATEKEY event with three separate days plus a month-starts group and a value.
        // Spring is a DATEKEY event with one date and a duration after.
        simple("HOLS", {D2020_01_01, D2020_01_03, D2020_01_10}, TIMING_DATE, EVENT_CLASS_DATEKEY);
        group("HOLS", kMonthStarts2020);
        attribute("HOLS", ATTRIBUTE_VALUE, 3);
        simple("Spring", {22006}, TIMING_DATE, EVENT_CLASS_DATEKEY);
        attribute("Spring", ATTRIBUTE_DUR_AFTER, 2);
        // A has four timing groups (month starts, observations, hours, descending days) and most
        // attributes. T carries a label and a locale.
        simple("A", kMonthStarts2020);
        group("A", {1, 32, 61}, TIMING_OBS);
        group("A", {0, 3600, 7200}, TIMING_DATETIME);
        group("A", {D2020_01_10, D2020_01_01});
        attribute("A", ATTRIBUTE_TYPE, EVENT_TYPE_RAMP);
        attribute("A", ATTRIBUTE_PULSE, KIND_WEEK);
        attribute("A", ATTRIBUTE_PERIOD, KIND_MONTH);
        attribute("A", ATTRIBUTE_SLOPE_AFTER, SLOPE_DECAY);
        attribute("A", ATTRIBUTE_RULE, RULE_MINNZ);
        attribute("A", ATTRIBUTE_SHIFT, 1);
        simple("T", {D2020_01_01});
        attribute("T", ATTRIBUTE_TYPE, EVENT_TYPE_TC);
        attribute("T", ATTRIBUTE_TCPARM, 0.75);
        attribute("T", ATTRIBUTE_DUR_BEFORE, 2);
        attribute("T", ATTRIBUTE_SLOPE_BEFORE, SLOPE_DECAY);
        EventDefinition* t = set_->last_event;
        t->given.label_given = 1;
        std::memcpy(t->label, "A temporary change", 18);
        t->given.label_text = t->label;
        t->given.label_length = 18;
        t->given.locale_given = 1;
        t->locale_length = 5;
        std::memcpy(t->locale, "fr_CA", 5);
        t->given.locale = NamedText32{5, {'f', 'r', '_', 'C', 'A'}};
        const KeywordItem christmas = event_set_testing::item_of("CHRISTMAS");
        ASSERT_EQ(new_simple_event(set_, nullptr, "K", nullptr, 0, TIMING_DATE, &christmas), EVENT_OK);
        composite_event("P", EVENT_CLASS_PREDEF, {"A"});
        // A PREDEFCOMP event as a group statement leaves it: its member names the group.
        // It is read back with the PREDEF events, before the combinations.
        composite_event("SEASONAL", EVENT_CLASS_PREDEFCOMP, {"SEASONAL"});
        composite_event("C", EVENT_CLASS_COMB, {"A", "T"});
        composite_event("X", EVENT_CLASS_COMPLEX, {"C", "K"});
        const char* member = omit ? "RT1" : "RT0";
        // Written through a statement node, so both DATEKEY and other events reach the same
        // member.
        const Written written = write(member, EVENT_NODE_STATEMENT, omit);
        ASSERT_FALSE(written.rows.empty());

        // DATEKEY events come back through the EVENTDS reader, the others through the
        // statement reader.
        bound_.host.options()["EVENTDS"] = std::string("(OUT.") + member + ")";
        EventSet* eventds = create_eventds_set(nullptr);
        ASSERT_NE(eventds, nullptr);
        sets_.push_back(eventds);
        eventds->kind = EVENT_SET_WORKING;  // resolved as the source was: rules default to ADD
        bind_event_variables(eventds);
        // Each definition input of the EVENTDS set is read once before resolving.
        for (EventDataSetNode* node = eventds->statements.definition_inputs; node != nullptr; node = node->next) {
            read_event_data_set_once(eventds, node);
        }
        resolve_event_set(eventds);
        EventSet* statements = new_bare_working_set(nullptr);
        ASSERT_NE(statements, nullptr);
        sets_.push_back(statements);
        int status = 0;
        ASSERT_EQ(open_eventds_data_sets(statements, nullptr, &status), statements);
        bind_event_variables(statements);
        ASSERT_NE(statements->statements.definition_inputs, nullptr);
        EXPECT_EQ(load_event_rows(statements, statements->statements.definition_inputs), 0);
        resolve_event_set(statements);

        // DATEKEY events are compared with the EVENTDS set, the others with the statement set.
        // Reading back must also produce no notes.
        const auto datekeys = images_of(source, true);
        const auto others = images_of(source, false);
        EXPECT_EQ(images_of(eventds, true), datekeys);
        EXPECT_EQ(images_of(statements, false), others);
        EXPECT_EQ(notes(), (std::vector<std::pair<std::int64_t, std::vector<std::string>>>{}));
    }
}

}  // namespace
