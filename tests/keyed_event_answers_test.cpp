// Holiday answers over event data sets for definitions keyed by other definitions, and for
// windows that reach past the calendar's edges: each row a call through calhost on a small
// CSV fixture, then the holiday functions agreeing on every event of the fixtures, and
// calls over chains and edges through the allocation-failure sweep. Keys that name nothing
// and loops of keys: the notes each call journals, and calhost showing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/loader.h"
#include "host/testing/csv_folder.h"
#include "tests/testing/calhost_rows.h"
#include "tests/testing/holiday_agreement.h"
#include "tests/testing/holiday_sweep.h"

namespace {

// Definitions keyed by a definition keyed by THANKSGIVING (25 November 2021, day 22609):
// REF1 a day after it, REF2 on it and two days after. ANNS is 15 June of every year
// shifted three days (18 June), and REFANNS and REFANNS2 are keyed by it.
constexpr char kChained[] =
    "_NAME_,_STARTDATE_,_KEYNAME_,_PERIOD_,_DUR_BEFORE_,_DUR_AFTER_,_SHIFT_\n"
    "TG,,THANKSGIVING,,0,0,0\n"
    "REF1,,TG,,0,0,1\n"
    "REF2,,TG,,0,2,0\n"
    "ANNS,2000-06-15,,YEAR,0,0,3\n"
    "REFANNS,,ANNS,,0,0,0\n"
    "REFANNS2,,ANNS,,0,2,0\n";

// Events keyed by events with shifts: SALEDAY the day after THANKSGIVING, CYBERMON three
// days after SALEDAY, AFTERCM the day after that; REFBF on BF; BFW a two-day run from the
// day after THANKSGIVING (its window carries its shift), REFBFW on it; WKND a two-day run
// from SALEDAY, REFWKND on it.
constexpr char kShifted[] =
    "_NAME_,_KEYNAME_,_DUR_AFTER_,_SHIFT_\n"
    "SALEDAY,THANKSGIVING,0,1\n"
    "CYBERMON,SALEDAY,0,3\n"
    "AFTERCM,CYBERMON,0,1\n"
    "BF,THANKSGIVING,0,1\n"
    "REFBF,BF,0,0\n"
    "BFW,THANKSGIVING,1,1\n"
    "REFBFW,BFW,0,0\n"
    "WKND,SALEDAY,1,0\n"
    "REFWKND,WKND,0,0\n";

// Runs that reach past the calendar's edges: NYWeek from two days before New Year to the
// day after it, BoxLate from four to six days after Boxing Day, Y1583 from three days
// before 2 January to the day before it, every year.
constexpr char kEdges[] =
    "_NAME_,_KEYNAME_,_STARTDATE_,_PERIOD_,_DUR_BEFORE_,_DUR_AFTER_,_SHIFT_\n"
    "NYWeek,NEWYEAR,.,.,0,3,-2\n"
    "BoxLate,BOXING,.,.,2,0,6\n"
    "Y1583,.,1583-01-02,YEAR,0,2,-3\n";

// A misspelled key (CHRISTMASS) among the rows of T1, whose date is 1 March 2021 (day
// 22340); LOOP1 and LOOP2 keyed by each other.
constexpr char kKeysNamingNothing[] =
    "_NAME_,_STARTDATE_,_KEYNAME_\n"
    "T1,2021-03-01,\n"
    "T1,,CHRISTMASS\n"
    "LOOP1,,LOOP2\n"
    "LOOP2,,LOOP1\n";

// The calendar's first and last periods: W1 a Saturday of the calendar's first week (which
// begins in 1581) repeated every week; VET Veterans Day and a weekly run from 2 November
// to 31 December 20000 (its last step, 4 January 20001, is beyond the calendar); DEC the
// month of 9 December 20000 and LASTDAY the calendar's last day; FIRSTWK the week of
// 1 January 1582 and SHIFTWK that week moved on a week; JAN the three days before each
// 1 January and that day, REFJAN keyed by JAN; Q3 10 January 1582 repeated every quarter
// of the quarters from February, the first of which begins in November 1581.
constexpr char kCalendarEnds[] =
    "_NAME_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_PERIOD_,_PULSE_,_DUR_BEFORE_,_SHIFT_\n"
    "W1,.,1582-01-02,.,.,WEEK,.,0,0\n"
    "VET,VETERANS,.,.,.,.,.,0,0\n"
    "VET,.,20000-11-02,20000-12-31,WEEK,.,.,0,0\n"
    "DEC,.,20000-12-09,.,.,.,MONTH,0,0\n"
    "LASTDAY,.,20000-12-31,.,.,.,DAY,0,0\n"
    "FIRSTWK,.,1582-01-01,.,.,.,WEEK,0,0\n"
    "JAN,JANUARY,.,.,.,.,.,3,0\n"
    "REFJAN,JAN,.,.,.,.,.,0,0\n"
    "Q3,.,1582-01-10,.,.,QTR.2,.,0,0\n"
    "SHIFTWK,.,1582-01-01,.,.,.,WEEK,0,1\n";

// Events keyed by densely repeated events: DAILY is every day three times over (three
// dates, each repeated by DAY), E is keyed by it and E2 by E; MINUTELY is every minute,
// EMIN and EMIN2 a chain on it, LATER its minutes a day later and ELATER keyed by LATER;
// HOURLYP is every hour with a pulse of an hour, EHP keyed by it.
constexpr char kDense[] =
    "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_KEYNAME_,_PERIOD_,_PULSE_,_SHIFT_\n"
    "DAILY,2020-01-01,2020-01-03,DAY,,DAY,,\n"
    "E,,,,DAILY,,,\n"
    "E2,,,,E,,,\n"
    "MINUTELY,2020-01-01,,,,MINUTE,,\n"
    "EMIN,,,,MINUTELY,,,\n"
    "EMIN2,,,,EMIN,,,\n"
    "LATER,,,,MINUTELY,,,1\n"
    "ELATER,,,,LATER,,,\n"
    "HOURLYP,2020-01-01,,,,HOUR,HOUR,\n"
    "EHP,,,,HOURLYP,,,\n";

// Events keyed by events of many dates, whose sources come in and out of time order: A
// has dates of 1 to 5 March 2021, a second time on 1 March, a datetime on 4 March and
// 2 March after 3 March; B is keyed by A and C by B. MM has 1 June and 31 December 2021,
// then A's days and MONDAYS' (the 52 Mondays of 2021, 1 March among them), N is keyed by
// MM: 58 days. DAYS is every day of 2015 to 2024, RB keyed by it.
constexpr char kManyDates[] =
    "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_STARTDT_,_KEYNAME_\n"
    "A,2021-03-01,,,,\n"
    "A,,,,2021-03-01T10:00:00,\n"
    "A,2021-03-03,,,,\n"
    "A,2021-03-02,,,,\n"
    "A,,,,2021-03-04T23:59:59,\n"
    "A,2021-03-05,,,,\n"
    "A,2021-03-05,,,,\n"
    "B,,,,,A\n"
    "C,,,,,B\n"
    "MONDAYS,2021-01-04,2021-12-27,WEEK,,\n"
    "MM,2021-06-01,,,,\n"
    "MM,,,,2021-12-31T12:00:00,\n"
    "MM,,,,,A\n"
    "MM,,,,,MONDAYS\n"
    "N,,,,,MM\n"
    "DAYS,2015-01-01,2024-12-31,DAY,,\n"
    "RB,,,,,DAYS\n";

// At the calendar's last and first days: W53 the 53rd week (from Sunday) of each year that
// has one; P and M Christmas with a pulse of an hour, shifted an hour one way and the other,
// and the same with a minute (PMIN, MMIN) and two hours (P2, M2); PX and MX the first Monday
// of September so, and PR and MR 15 June of every year from 1600 so.
constexpr char kSubDayEdges[] =
    "_NAME_,_KEYNAME_,_STARTDATE_,_PERIOD_,_PULSE_,_SHIFT_\n"
    "W53,WEEK_53,,,,\n"
    "P,CHRISTMAS,,,HOUR,1\n"
    "M,CHRISTMAS,,,HOUR,-1\n"
    "PMIN,CHRISTMAS,,,MINUTE,1\n"
    "MMIN,CHRISTMAS,,,MINUTE,-1\n"
    "P2,CHRISTMAS,,,HOUR2,1\n"
    "M2,CHRISTMAS,,,HOUR2,-1\n"
    "PX,X1W2SEPYR,,,HOUR,1\n"
    "MX,X1W2SEPYR,,,HOUR,-1\n"
    "PR,,1600-06-15,YEAR,HOUR,1\n"
    "MR,,1600-06-15,YEAR,HOUR,-1\n";

// Occurrences that a shift moves out of the calendar while their durations reach back into
// it: SD 1 January 1582 a day back with two days after, without a pulse and with DAY (SDP),
// HOUR (SDH, an hour back and 25 after), HOUR2 (SDH2) and MINUTE (SDM), and a month back with
// a month after (SMP); EN, EDP and EMP 31 December 20000 moved on a day or a month with one
// before, and EDH 24 hours on with 24 before. KDP is SDP keyed by NEWYEAR, XDP Christmas a
// week on with a week before, PDP and QMP repeats by YEAR; RSD and REDP are keyed by SD and
// EDP. GONE is moved wholly out. SDP21 and MMP are the same in 2021.
constexpr char kShiftedPastTheEdges[] =
    "_NAME_,_STARTDATE_,_KEYNAME_,_PERIOD_,_PULSE_,_SHIFT_,_DUR_BEFORE_,_DUR_AFTER_\n"
    "SD,1582-01-01,,,,-1,0,2\n"
    "SDP,1582-01-01,,,DAY,-1,0,2\n"
    "SDH,1582-01-01,,,HOUR,-1,0,25\n"
    "SDH2,1582-01-01,,,HOUR2,-1,0,13\n"
    "SDM,1582-01-01,,,MINUTE,-1,0,1441\n"
    "SMP,1582-01-01,,,MONTH,-1,0,1\n"
    "EN,20000-12-31,,,,1,1,0\n"
    "EDP,20000-12-31,,,DAY,1,1,0\n"
    "EMP,20000-12-31,,,MONTH,1,1,0\n"
    "EDH,20000-12-31,,,HOUR,24,24,0\n"
    "KDP,,NEWYEAR,,DAY,-1,0,2\n"
    "XDP,,CHRISTMAS,,DAY,7,7,0\n"
    "PDP,1582-01-01,,YEAR,DAY,-1,0,2\n"
    "QMP,1583-12-31,,YEAR,MONTH,1,1,0\n"
    "RSD,,SD,,,0,0,0\n"
    "REDP,,EDP,,,0,0,0\n"
    "GONE,1582-01-01,,,DAY,-3,0,2\n"
    "SDP21,2021-01-01,,,DAY,-1,0,2\n"
    "MMP,2021-12-31,,,MONTH,1,1,0\n";

using calhost_rows::expect_rows;

// A definition keyed by another definition finds the key's occurrences that its own
// duration and shift bring onto the axis, as well as those the referenced definition's
// bring: on one-day axes and at the edges of HOLIDAYNX's and HOLIDAYCK's windows too.
TEST(KeyedEventAnswers, ADefinitionsOwnDurationsAndShiftWidenItsKeysWindow) {
    refhost::CsvFolder folder("keyed");
    folder.write("chained.csv", kChained);
    expect_rows(folder, "(MYLIB.CHAINED)",
                {
                    {"HOLIDAY('REF1', 2021)", "22610"},
                    {"HOLIDAYTEST('REF1', 22610)", "1"},         // was 0
                    {"HOLIDAYCK('REF1', 22610, 22610)", "1"},    // was 0
                    {"HOLIDAYNX('REF1', 22609)", "22610"},       // was 22974, a year later
                    {"HOLIDAYTEST('REF2', 22611)", "1"},         // was 0
                    {"HOLIDAYNX('REF2', 22609)", "22610"},       // was 22973
                    {"HOLIDAYCOUNT(22610)", "2"},                // was 0
                    {"HOLIDAYNAME(22610, 1)", "REF1"},           // was empty
                    {"HOLIDAYNAME(22610, 2)", "REF2"},
                    // A referenced event repeated every year: 18 June 2021 (22449).
                    {"HOLIDAY('ANNS', 2021)", "22449"},
                    {"HOLIDAY('REFANNS', 2021)", "22449"},       // was 22446, 15 June
                    {"HOLIDAYTEST('REFANNS', 22449)", "1"},      // was 0
                    {"HOLIDAYTEST('REFANNS', 22446)", "0"},
                    {"HOLIDAYTEST('REFANNS2', 22451)", "1"},     // was 0
                    {"HOLIDAYCK('REFANNS2', 22451, 22460)", "1"},  // was 0
                });
}

// An event keyed by an event with a shift occurs where that event occurs, whether or not
// the event has durations, and down a chain of such events.
TEST(KeyedEventAnswers, AReferencedEventsShiftIsCarried) {
    refhost::CsvFolder folder("keyed");
    folder.write("shifted.csv", kShifted);
    expect_rows(folder, "(MYLIB.SHIFTED)",
                {
                    {"HOLIDAY('SALEDAY', 2021)", "22610"},
                    {"HOLIDAY('CYBERMON', 2021)", "22613"},          // was 22612
                    {"HOLIDAYTEST('CYBERMON', 22613)", "1"},         // was 0
                    {"HOLIDAYNX('CYBERMON', 22281)", "22613"},       // was 22612
                    {"HOLIDAY('REFBF', 2021)", "22610"},             // was 22609
                    {"HOLIDAYCK('REFBF', 22281, 22645)", "1"},
                    {"HOLIDAY('AFTERCM', 2021)", "22614"},           // was 22610
                    // With a duration the shift was carried already.
                    {"HOLIDAY('REFBFW', 2021)", "22610"},
                    {"HOLIDAYCK('REFBFW', 22281, 22645)", "2"},
                    {"HOLIDAYTEST('REFBFW', 22611)", "1"},
                    // ... but not that of an event it is keyed by in turn.
                    {"HOLIDAY('REFWKND', 2021)", "22610"},           // was 22609
                    {"HOLIDAYTEST('REFWKND', 22611)", "1"},          // was 0
                    {"HOLIDAYCK('REFWKND', 22281, 22645)", "2"},
                });
}

// A window widened past the calendar's edge and shifted back into it keeps the occurrences
// inside the calendar.
TEST(KeyedEventAnswers, WindowsReachingPastTheCalendarsEdges) {
    refhost::CsvFolder folder("keyed");
    folder.write("edges.csv", kEdges);
    expect_rows(folder, "(MYLIB.EDGES)",
                {
                    {"HOLIDAY('NYWeek', 1582)", "-138061"},                   // was -137698
                    {"HOLIDAYTEST('NYWeek', 1582-01-02)", "1"},               // was 0
                    {"HOLIDAYCK('NYWeek', 1582-01-01, 1582-01-31)", "2"},     // was 0
                    {"HOLIDAYTEST('BoxLate', 6589335)", "1"},                 // was 0
                    {"HOLIDAYNY('BoxLate', 20000, 2)", "6589334"},            // was .
                    {"HOLIDAY('Y1583', 1582)", "-138061"},                    // was -137698
                    {"HOLIDAYCK('Y1583', 1582-01-01, 1582-12-31)", "3"},      // was 2
                });
}

// A note of catalogue 883: its number and inserts.
using Note = std::pair<std::int64_t, std::vector<std::string>>;

// One call through the runtime: status 0, the answer (a missing value by its bits), the
// notes of catalogue 883 it journals, in order, and nothing left behind.
void expect_call_notes(refhost::Runtime& runtime, const char* function, const std::vector<refhost::Argument>& args,
                       double answer, const std::vector<Note>& expected) {
    const std::size_t start = runtime.host().journal().size();
    const refhost::CallOutcome outcome = runtime.call(function, args);
    ASSERT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(outcome.status, CALL_OK);
    if (is_missing(answer)) {
        EXPECT_TRUE(same_bits(outcome.number, answer)) << outcome.number;
    } else {
        EXPECT_EQ(outcome.number, answer);
    }
    std::vector<Note> notes;
    const auto& journal = runtime.host().journal();
    for (std::size_t i = start; i < journal.size(); ++i) {
        if (journal[i].kind == refhost::EntryKind::Message && journal[i].catalogue == MSGCAT_EVENTS)
            notes.emplace_back(journal[i].number, journal[i].inserts);
    }
    EXPECT_EQ(notes, expected);
    EXPECT_TRUE(runtime.host().leaks().empty());
}

// A key that names neither an event nor a date key is noted with its event (883/604) when
// the call reads the event data sets, once, and a loop of key names as the loop (883/605),
// no longer as a key naming no event (602). The answers stay: neither event occurs.
TEST(KeyedEventAnswers, KeysNamingNothingAndLoopsAreNoted) {
    refhost::Runtime runtime;
    ASSERT_NO_FATAL_FAILURE(holiday_sweep::load_holidays(runtime, "(KEYS)", {{"KEYS", kKeysNamingNothing}}));
    using holiday_sweep::num;
    using holiday_sweep::text;
    const Note misspelled = {604, {"CHRISTMASS", "T1"}};
    const Note loop = {605, {"LOOP1 -> LOOP2 -> LOOP1"}};
    const struct {
        const char* function;
        std::vector<refhost::Argument> args;
        double answer;
        std::vector<Note> notes;  // of catalogue 883, in order
    } rows[] = {
        {"HOLIDAY", {text("T1"), num(2021)}, MISSING, {misspelled}},           // was: no note
        {"HOLIDAYTEST", {text("T1"), num(22340)}, 0, {misspelled}},
        {"HOLIDAYNX", {text("T1"), num(22281)}, MISSING, {misspelled}},
        {"HOLIDAYCK", {text("T1"), num(22281), num(22645)}, 0, {misspelled}},
        // Every call that reads the data sets resolves them, as for a key naming no event.
        {"HOLIDAY", {text("EASTER"), num(2021)}, 22374, {misspelled}},
        // was 602 (LOOP1), then 603 (LOOP2)
        {"HOLIDAY", {text("LOOP1"), num(2021)}, MISSING, {misspelled, loop, {603, {"LOOP2"}}}},
        // LOOP2 reaches the loop already noted in the call.
        {"HOLIDAYCOUNT", {num(22340)}, 0, {misspelled, loop, {603, {"LOOP2"}}, {603, {"LOOP1"}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function + (" " + row.args[0].text));
        expect_call_notes(runtime, row.function, row.args, row.answer, row.notes);
    }
}

// calhost shows the new notes on standard error, each call's once.
TEST(KeyedEventAnswers, CalhostShowsTheNotesOfKeysNamingNothing) {
    std::string err;
    expect_rows(kKeysNamingNothing,
                {
                    {"HOLIDAY('T1', 2021)", "."},
                    {"HOLIDAY('LOOP1', 2021)", "."},
                },
                &err);
    EXPECT_NE(err.find("message 883/604: "), std::string::npos) << err;
    EXPECT_NE(err.find("message 883/605: "), std::string::npos) << err;
    EXPECT_EQ(err.find("883/602"), std::string::npos) << err;
}

// 300 events: C0 on 1 June 2021 (day 22432) and each Ci keyed by C(i-1).
std::string chain_of_keys() {
    std::string csv = "_NAME_,_STARTDATE_,_KEYNAME_\nC0,2021-06-01,\n";
    for (int i = 1; i < 300; ++i) csv += "C" + std::to_string(i) + ",,C" + std::to_string(i - 1) + "\n";
    return csv;
}

// A chain of keys is followed 256 events deep: C255 reaches C0, C256 does not. Where the
// chain stops, the note names the key not followed, the last event followed and the limit
// (883/606), not a key naming no event (602); each key on the way notes that its event
// refers to one that cannot be followed (603), innermost first.
TEST(KeyedEventAnswers, AChainDeeperThanFollowedIsNotedWhereItStops) {
    const std::string fixture = chain_of_keys();
    refhost::Runtime runtime;
    ASSERT_NO_FATAL_FAILURE(holiday_sweep::load_holidays(runtime, "(CHAIN)", {{"CHAIN", fixture}}));
    using holiday_sweep::num;
    using holiday_sweep::text;
    std::vector<Note> stopped = {{606, {"C0", "C1", "256"}}};  // was 602 (C0)
    for (int i = 1; i <= 255; ++i) stopped.push_back({603, {"C" + std::to_string(i)}});
    const struct {
        const char* name;
        double answer;
        std::vector<Note> notes;  // of catalogue 883, in order
    } rows[] = {
        {"C255", 22432, {}},
        {"C256", MISSING, stopped},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expect_call_notes(runtime, "HOLIDAY", {text(row.name), num(2021)}, row.answer, row.notes);
    }

    // calhost: the same answers, and the note on standard error.
    std::string err;
    expect_rows(fixture.c_str(), {{"HOLIDAY('C255', 2021)", "22432"}, {"HOLIDAY('C256', 2021)", "."}}, &err);
    EXPECT_NE(err.find("message 883/606: "), std::string::npos) << err;
    EXPECT_EQ(err.find("883/602"), std::string::npos) << err;
}

// Key names that branch and meet again: C0 on 1 June 2021 (day 22432) and C1 to C`levels`,
// each keyed twice by the one before (a row written twice) or, in a diamond, by the one
// before and the one before that. `c0_key`, when given, is a further key of C0: NOWHERE
// names nothing; the top event closes a loop.
std::string keys_meeting_again(int levels, bool diamond, const std::string& c0_key = "") {
    std::string csv = "_NAME_,_STARTDATE_,_KEYNAME_\nC0,2021-06-01,\n";
    if (!c0_key.empty()) csv += "C0,," + c0_key + "\n";
    for (int k = 1; k <= levels; ++k) {
        const int second = diamond && k > 1 ? k - 2 : k - 1;
        csv += "C" + std::to_string(k) + ",,C" + std::to_string(k - 1) + "\n";
        csv += "C" + std::to_string(k) + ",,C" + std::to_string(second) + "\n";
    }
    return csv;
}

// Each path of such keys was followed on its own, so a call took twice as long with every
// level (minutes at 28 levels, without end at 40). Now each event is collected once for
// each way of reaching it that can change what it gives, and the answers stay: at 40
// levels, beyond the 256 events deep that a chain is followed, and with a loop.
TEST(KeyedEventAnswers, KeysThatBranchAndMeetAgain) {
    const struct {
        int levels;
        const char* c0_key;
        const char* top;
        std::vector<const char*> answers;  // HOLIDAY, HOLIDAYCOUNT, HOLIDAYCK, HOLIDAYTEST
    } rows[] = {
        {40, "", "C40", {"22432", "41", "1", "1"}},
        // C256 and above reach C0 only beyond the depth followed.
        {300, "", "C300", {".", "256", "0", "0"}},
        // Every event is on the loop, and so answers nothing.
        {40, "C40", "C40", {".", "0", "0", "0"}},
    };
    for (const bool diamond : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(diamond ? "diamond " : "twice ") + std::to_string(row.levels) + row.c0_key);
            const std::string top = row.top;
            const std::string calls[] = {"HOLIDAY('" + top + "', 2021)", "HOLIDAYCOUNT(2021-06-01)",
                                         "HOLIDAYCK('" + top + "', 2021-01-01, 2021-12-31)",
                                         "HOLIDAYTEST('" + top + "', 2021-06-01)"};
            const std::string fixture = keys_meeting_again(row.levels, diamond, row.c0_key);
            expect_rows(fixture.c_str(), {{calls[0].c_str(), row.answers[0]},
                                          {calls[1].c_str(), row.answers[1]},
                                          {calls[2].c_str(), row.answers[2]},
                                          {calls[3].c_str(), row.answers[3]}});
        }
    }
}

// The notes of keys that cannot be followed are written once for each event in a call, in
// the order a path-by-path evaluation writes them first: a chain ending in a key that
// names nothing notes each event on the way back (883/603), and the depth followed is
// noted where the first path stops (883/606).
TEST(KeyedEventAnswers, KeysMeetingAgainNoteEachEventOnce) {
    using holiday_sweep::num;
    using holiday_sweep::text;
    auto back_from = [](int first, int last) {
        std::vector<Note> notes;
        for (int k = first; k <= last; ++k) notes.push_back({603, {"C" + std::to_string(k)}});
        return notes;
    };
    const Note nowhere = {604, {"NOWHERE", "C0"}};
    std::vector<Note> to_c4 = {nowhere};
    for (const Note& note : back_from(0, 3)) to_c4.push_back(note);
    std::vector<Note> from_depth = {{606, {"C44", "C45", "256"}}};
    for (const Note& note : back_from(45, 299)) from_depth.push_back(note);
    const struct {
        std::string fixture;
        const char* function;
        std::vector<refhost::Argument> args;
        double answer;
        std::vector<Note> notes;  // of catalogue 883, in order
    } rows[] = {
        // was 603 for C0 eight times, C1 four times, C2 twice, then C3
        {keys_meeting_again(4, false, "NOWHERE"), "HOLIDAY", {text("C4"), num(2021)}, MISSING, to_c4},
        // Each definition evaluated on the day reaches the notes of the one before.
        {keys_meeting_again(4, false, "NOWHERE"), "HOLIDAYCOUNT", {num(22432)}, 0, to_c4},
        {keys_meeting_again(300, false), "HOLIDAY", {text("C300"), num(2021)}, MISSING, from_depth},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        refhost::Runtime runtime;
        ASSERT_NO_FATAL_FAILURE(holiday_sweep::load_holidays(runtime, "(MEET)", {{"MEET", row.fixture}}));
        expect_call_notes(runtime, row.function, row.args, row.answer, row.notes);
    }
}

// A period cut by the calendar's edge counts from or to the edge, and a repeat or row step
// that falls outside the calendar is dropped, not the event.
TEST(KeyedEventAnswers, TheCalendarsFirstAndLastPeriods) {
    refhost::CsvFolder folder("keyed");
    folder.write("ends.csv", kCalendarEnds);
    expect_rows(folder, "(MYLIB.ENDS)",
                {
                    {"HOLIDAYCK('W1', 2021-01-01, 2021-12-31)", "52"},       // was 0
                    {"HOLIDAY('W1', 2021)", "22282"},                         // was ., 2 January
                    {"HOLIDAYCK('W1', 1582-01-01, 1582-12-31)", "52"},       // was 0
                    {"HOLIDAYNY('W1', 20000, 52)", "6589332"},               // was ., 28 December
                    {"HOLIDAY('VET', 2021)", "22595"},                        // was .
                    {"HOLIDAYCK('VET', 6589276, 6589335)", "10"},            // was 0
                    {"HOLIDAYCK('DEC', 6589305, 6589335)", "31"},            // was 0
                    {"HOLIDAYTEST('LASTDAY', 6589335)", "1"},                 // was 0
                    {"HOLIDAYCK('FIRSTWK', 1582-01-01, 1582-01-31)", "2"},   // was 0
                    {"HOLIDAYTEST('REFJAN', 1582-01-01)", "1"},               // was 0
                    {"HOLIDAYTEST('JAN', 1582-01-01)", "1"},
                    {"HOLIDAY('Q3', 1582)", "-138052"},                       // was ., 10 January
                    {"HOLIDAYCK('Q3', 1582-01-01, 1582-12-31)", "4"},        // was 0
                    {"HOLIDAYCK('SHIFTWK', 1582-01-01, 1582-01-31)", "7"},   // was 0, 3 to 9 January
                    {"HOLIDAY('SHIFTWK', 1582)", "-138059"},                  // was .
                });
}

// A week 53 that would begin after the calendar is dropped, not the weeks 53 before it; a
// window that a shift in hours, minutes or two-hour periods moves past the calendar's first
// or last second is held there, so the occurrences inside the calendar stay.
TEST(KeyedEventAnswers, Week53AndSubDayShiftsAtTheCalendarsEdges) {
    expect_rows(kSubDayEdges,
                {
                    {"HOLIDAYCK('W53', 19990-01-01, 19999-12-31)", "2"},
                    {"HOLIDAYCK('W53', 19990-01-01, 20000-12-31)", "2"},       // was 0
                    {"HOLIDAY('W53', 19998)", "6588605"},                       // 31 December 19998
                    {"HOLIDAYNX('W53', 19996-12-25)", "6588605"},               // was .
                    {"HOLIDAYCK('P', 1582-01-01, 1582-12-31)", "1"},            // was 0
                    {"HOLIDAY('P', 1582)", "-137703"},                          // was ., 25 December
                    {"HOLIDAYCK('M', 20000-01-01, 20000-12-31)", "1"},          // was 0
                    {"HOLIDAY('M', 20000)", "6589328"},                         // was ., 24 December
                    {"HOLIDAYNX('M', 20000-01-01)", "6589328"},                 // was .
                    {"HOLIDAYNX('P', 1582-12-31, 0)", "-137703"},               // was .
                    {"HOLIDAYCK('PMIN', 1582-01-01, 1582-12-31)", "1"},         // was 0
                    {"HOLIDAY('MMIN', 20000)", "6589328"},                      // was .
                    {"HOLIDAY('P2', 1582)", "-137703"},                         // was .
                    {"HOLIDAYCK('M2', 20000-01-01, 20000-12-31)", "1"},         // was 0
                    {"HOLIDAY('PX', 1582)", "-137813"},                         // was ., 6 September
                    {"HOLIDAYCK('MX', 20000-01-01, 20000-12-31)", "1"},         // was 0
                    {"HOLIDAY('MX', 20000)", "6589214"},                        // was ., 1 September
                    {"HOLIDAY('PR', 1582)", "-137896"},                         // was ., 15 June
                    {"HOLIDAYCK('MR', 20000-01-01, 20000-12-31)", "1"},         // was 0
                    {"HOLIDAY('MR', 20000)", "6589135"},                        // was ., 14 June
                    // Inside the calendar, as before.
                    {"HOLIDAY('P', 2021)", "22639"},
                    {"HOLIDAY('M', 2021)", "22638"},
                    {"HOLIDAY('PX', 2021)", "22529"},
                    {"HOLIDAY('MR', 2021)", "22445"},
                });
}

// An occurrence that its shift moves out of the calendar keeps the days its window holds
// inside it, with a pulse of any length as without one, reached through a key name or a
// repeat too; one moved wholly out marks nothing. Inside the calendar, as before.
TEST(KeyedEventAnswers, PulsedOccurrencesShiftedPastTheCalendarsEdges) {
    expect_rows(kShiftedPastTheEdges,
                {
                    {"HOLIDAYCK('SD', 1582-01-01, 1582-01-31)", "2"},
                    {"HOLIDAYCK('SDP', 1582-01-01, 1582-01-31)", "2"},   // was 0
                    {"HOLIDAYCK('SDH', 1582-01-01, 1582-01-31)", "2"},   // was 0
                    {"HOLIDAYCK('SDH2', 1582-01-01, 1582-01-31)", "2"},  // was 0
                    {"HOLIDAYCK('SDM', 1582-01-01, 1582-01-31)", "2"},   // was 0
                    {"HOLIDAYCK('SMP', 1582-01-01, 1582-02-28)", "31"},  // was 0
                    {"HOLIDAY('SDP', 1582)", "-138061"},                 // was .
                    {"HOLIDAYTEST('EN', 20000-12-31)", "1"},
                    {"HOLIDAYTEST('EDP', 20000-12-31)", "1"},            // was 0
                    {"HOLIDAYTEST('EMP', 20000-12-31)", "1"},            // was 0
                    {"HOLIDAYCK('EMP', 20000-12-01, 20000-12-31)", "31"},  // was 0
                    {"HOLIDAY('EMP', 20000)", "6589305"},                // was ., 1 December
                    {"HOLIDAYTEST('EDH', 20000-12-31)", "1"},            // was 0
                    {"HOLIDAYCK('EDH', 20000-12-01, 20000-12-31)", "1"},  // was 0
                    {"HOLIDAYCK('KDP', 1582-01-01, 1582-01-31)", "2"},   // was 0
                    {"HOLIDAY('KDP', 1582)", "-138061"},                 // was 31 December
                    {"HOLIDAYCK('XDP', 20000-12-01, 20000-12-31)", "7"},  // was 0
                    {"HOLIDAYCK('PDP', 1582-01-01, 1582-01-31)", "2"},   // was 0
                    {"HOLIDAYCK('QMP', 20000-12-01, 20000-12-31)", "31"},  // was 0
                    {"HOLIDAYCK('RSD', 1582-01-01, 1582-01-31)", "2"},   // was 0
                    {"HOLIDAYTEST('REDP', 20000-12-31)", "1"},           // was 0
                    {"HOLIDAYNX('REDP', 20000-12-01)", "6589335"},       // was .
                    {"HOLIDAYCK('GONE', 1582-01-01, 1582-01-31)", "0"},
                    {"HOLIDAYCK('SDP21', 2020-12-01, 2021-01-31)", "3"},
                    {"HOLIDAYCK('MMP', 2021-11-01, 2022-02-28)", "62"},
                    {"HOLIDAYCK('PDP', 2020-12-01, 2021-01-31)", "3"},
                    {"HOLIDAYCOUNT(1582-01-01)", "10"},  // was 2: SD and NEWYEAR
                });
}

// An event keyed by a densely repeated event marks each day as that event does, over the
// whole calendar too: down the chain of key names only the first occurrence in each day is
// collected where the events on the chain have no pulse, as for a key of its own. Before,
// every occurrence was collected and past 2^24 the evaluation failed (1016) and answered 0.
TEST(KeyedEventAnswers, DenselyRepeatedKeysOverLongRanges) {
    std::string err;
    expect_rows(kDense,
                {
                    {"HOLIDAYCK('E', -138061, 6589335)", "6727397"},  // was 0
                    {"HOLIDAYCK('E', -138061, 3000000)", "3138062"},
                    {"HOLIDAYCK('E', 3000001, 6589335)", "3589335"},
                    {"HOLIDAYCK('DAILY', -138061, 6589335)", "6727397"},
                    {"HOLIDAYCK('MINUTELY', 2000-01-01, 2040-12-31)", "14976"},
                    {"HOLIDAYCK('EMIN', 2000-01-01, 2040-12-31)", "14976"},   // was 0
                    {"HOLIDAYCK('EMIN2', 2000-01-01, 2040-12-31)", "14976"},  // was 0
                    {"HOLIDAYCK('LATER', 2000-01-01, 2040-12-31)", "14976"},  // was 0
                    {"HOLIDAYCK('ELATER', 2000-01-01, 2040-12-31)", "14976"}, // was 0
                    // MINUTELY's last minute (2^31 - 1 minutes on) is on day 1513223; LATER's
                    // a day later.
                    {"HOLIDAYTEST('MINUTELY', 1513224)", "0"},
                    {"HOLIDAYTEST('ELATER', 1513224)", "1"},
                    {"HOLIDAYCK('ELATER', 1513200, 1513300)", "25"},
                },
                &err);
    EXPECT_EQ(err.find("1016"), std::string::npos) << err;
}

// Where every occurrence must still be held (a pulse of an hour on the event named makes
// each hour's window its own) and they are more than can be, the failure is reported as
// before: the size asked for and error 1016; nothing occurs. A shorter range answers.
TEST(KeyedEventAnswers, DenseOccurrencesThatMustAllBeHeldBeyondTheCapAreReported) {
    std::string err;
    expect_rows(kDense, {{"HOLIDAYCK('EHP', -138061, 6589335)", "0"}}, &err);
    EXPECT_NE(err.find("out of memory 1291660224"), std::string::npos) << err;
    EXPECT_NE(err.find("error 1016 severity 9"), std::string::npos) << err;
    expect_rows(kDense, {{"HOLIDAYCK('EHP', 2000-01-01, 2000-12-31)", "366"}}, &err);
    EXPECT_EQ(err.find("1016"), std::string::npos) << err;
}

// An event keyed by an event of many dates marks each of its days once, whether the
// dates come in time order (thinned as they are appended), out of it (merged), or both
// in turn, down a chain of key names too.
TEST(KeyedEventAnswers, KeysOfManyDatesInAndOutOfTimeOrder) {
    expect_rows(kManyDates,
                {
                    {"HOLIDAYCK('B', 2021-03-01, 2021-03-31)", "5"},
                    {"HOLIDAYCK('C', 2021-03-01, 2021-03-31)", "5"},
                    {"HOLIDAYTEST('C', 2021-03-04)", "1"},
                    {"HOLIDAYTEST('C', 2021-03-06)", "0"},
                    {"HOLIDAYCK('N', 2021-01-01, 2021-12-31)", "58"},
                    {"HOLIDAY('N', 2021)", "22284"},               // 4 January
                    {"HOLIDAYNX('N', 2021-05-31)", "22432"},       // 1 June
                    {"HOLIDAYNX('N', 2021-12-27)", "22645"},       // 31 December
                    {"HOLIDAYCK('RB', 2015-01-01, 2024-12-31)", "3653"},
                    {"HOLIDAYTEST('RB', 2024-12-31)", "1"},
                    {"HOLIDAYTEST('RB', 2025-01-01)", "0"},
                    {"HOLIDAYCOUNT(2021-03-02)", "7"},             // A, B, C, MM, N, DAYS, RB
                });
}

// HOLIDAYTEST, HOLIDAYCK, HOLIDAYNX, HOLIDAY and HOLIDAYNY agree on every event of the
// fixtures over two years, and at both edges of the calendar.
TEST(KeyedEventAnswers, TheFunctionsAgreeOnEveryEventOfTheFixtures) {
    refhost::CsvFolder folder("agree");
    folder.write("chained.csv", kChained);
    folder.write("shifted.csv", kShifted);
    folder.write("edges.csv", kEdges);
    constexpr std::int64_t k2021 = 22281, k2022_end = 23010;
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.CHAINED)",
                                             {"TG", "REF1", "REF2", "ANNS", "REFANNS", "REFANNS2"}, k2021,
                                             k2022_end);
    holiday_agreement::expect_holidays_agree(
        folder, "(NODEFAULTS MYLIB.SHIFTED)",
        {"SALEDAY", "CYBERMON", "AFTERCM", "BF", "REFBF", "BFW", "REFBFW", "WKND", "REFWKND"}, k2021, k2022_end);
    // 1582 and January 1583; December 19999 and 20000.
    const std::vector<std::string> edges = {"NYWeek", "BoxLate", "Y1583"};
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.EDGES)", edges, -138061, -137666);
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.EDGES)", edges, 6588940, 6589335);
    folder.write("keys.csv", kKeysNamingNothing);
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.KEYS)", {"T1", "LOOP1", "LOOP2"}, k2021,
                                             k2022_end);
    folder.write("ends.csv", kCalendarEnds);
    const std::vector<std::string> ends = {"W1", "VET", "DEC", "LASTDAY", "FIRSTWK", "JAN", "REFJAN", "Q3", "SHIFTWK"};
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.ENDS)", ends, -138061, -137666);
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.ENDS)", ends, 6588940, 6589335);
    folder.write("subday.csv", kSubDayEdges);
    const std::vector<std::string> subday = {"W53", "P", "M", "PMIN", "MMIN", "P2", "M2", "PX", "MX", "PR", "MR"};
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.SUBDAY)", subday, -138061, -137666);
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.SUBDAY)", subday, 6588940, 6589335);
    folder.write("outside.csv", kShiftedPastTheEdges);
    const std::vector<std::string> out = {"SD",  "SDP", "SDH", "SDH2", "SDM", "SMP",  "EN",   "EDP",
                                          "EMP", "EDH", "KDP", "XDP",  "PDP", "QMP",  "RSD",  "REDP"};
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.OUTSIDE)", out, -138061, -137666);
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.OUTSIDE)", out, 6588940, 6589335);
    folder.write("dense.csv", kDense);
    // 2020 and a fortnight either side; the pulsed events, which hold every hour, over January.
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.DENSE)",
                                             {"DAILY", "E", "E2", "MINUTELY", "EMIN", "EMIN2", "LATER", "ELATER"},
                                             21900, 22295);
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.DENSE)", {"HOURLYP", "EHP"}, 21915, 21945);
    folder.write("many.csv", kManyDates);
    holiday_agreement::expect_holidays_agree(folder, "(NODEFAULTS MYLIB.MANY)",
                                             {"A", "B", "C", "MONDAYS", "MM", "N", "RB"}, 22281, 22676);
}

// Each allocation of calls over chains of keyed events and over the calendar's edges
// failing in turn: no crash, nothing left behind, each site's report (1016; 9999 with
// severity 9 for a sub-pool), and the clean answer the rows above give.
TEST(KeyedEventAnswers, AllocationFailureSweep) {
    using holiday_sweep::num;
    using holiday_sweep::text;
    holiday_sweep::expect_swept("(NODEFAULTS CHAINED SHIFTED EDGES ENDS)",
                                {{"CHAINED", kChained}, {"SHIFTED", kShifted}, {"EDGES", kEdges}, {"ENDS", kCalendarEnds}},
                                {
        {"HOLIDAYTEST", {text("REF1"), num(22610)}, 1},
        {"HOLIDAYNX", {text("REF2"), num(22609)}, 22610},
        {"HOLIDAY", {text("AFTERCM"), num(2021)}, 22614},
        {"HOLIDAYCK", {text("REFANNS"), num(22281), num(23010)}, 2},
        {"HOLIDAY", {text("NYWeek"), num(1582)}, -138061},
        {"HOLIDAY", {text("VET"), num(2021)}, 22595},
        {"HOLIDAYCK", {text("W1"), num(22281), num(22645)}, 52},
        {"HOLIDAYTEST", {text("REFJAN"), num(-138061)}, 1},
                                });
    // Calls that write the notes of a key naming nothing and of a loop.
    holiday_sweep::expect_swept("(NODEFAULTS KEYS)", {{"KEYS", kKeysNamingNothing}},
                                {
                                    {"HOLIDAYTEST", {text("T1"), num(22340)}, 0},
                                    {"HOLIDAYCK", {text("LOOP1"), num(22281), num(22645)}, 0},
                                    {"HOLIDAYCOUNT", {num(22340)}, 0},
                                });
    holiday_sweep::expect_swept("(NODEFAULTS SUBDAY)", {{"SUBDAY", kSubDayEdges}},
                                {
                                    {"HOLIDAYCK", {text("W53"), num(6585319), num(6589335)}, 2},
                                    {"HOLIDAY", {text("P"), num(1582)}, -137703},
                                    {"HOLIDAYCK", {text("MX"), num(6588971), num(6589335)}, 1},
                                    {"HOLIDAY", {text("PR"), num(1582)}, -137896},
                                });
    holiday_sweep::expect_swept("(NODEFAULTS OUT)", {{"OUT", kShiftedPastTheEdges}},
                                {
                                    {"HOLIDAYCK", {text("SDH"), num(-138061), num(-138031)}, 2},
                                    {"HOLIDAYTEST", {text("EMP"), num(6589335)}, 1},
                                    {"HOLIDAY", {text("KDP"), num(1582)}, -138061},
                                    {"HOLIDAYCK", {text("RSD"), num(-138061), num(-138031)}, 2},
                                });
    holiday_sweep::expect_swept("(NODEFAULTS DENSE)", {{"DENSE", kDense}},
                                {
        {"HOLIDAYCK", {text("E2"), num(21915), num(21945)}, 31},
        {"HOLIDAYTEST", {text("ELATER"), num(21916)}, 1},
                                });
    holiday_sweep::expect_swept("(NODEFAULTS MANY)", {{"MANY", kManyDates}},
                                {
                                    {"HOLIDAYCK", {text("N"), num(22281), num(22645)}, 58},
                                    {"HOLIDAYTEST", {text("C"), num(22343)}, 1},
                                });
    // Keys meeting again: what a call keeps of the events reached again, shared by the
    // evaluations of HOLIDAYCOUNT, and the cycles of key names found where loops close.
    holiday_sweep::expect_swept("(NODEFAULTS TWICE)", {{"TWICE", keys_meeting_again(5, false)}},
                                {
                                    {"HOLIDAY", {text("C5"), num(2021)}, 22432},
                                    {"HOLIDAYCOUNT", {num(22432)}, 6},
                                });
    holiday_sweep::expect_swept("(NODEFAULTS LOOP)", {{"LOOP", keys_meeting_again(5, true, "C5")}},
                                {
                                    {"HOLIDAYTEST", {text("C3"), num(22432)}, 0},
                                    {"HOLIDAYCOUNT", {num(22432)}, 0},
                                });
    // T keyed twice by M, which is on a loop with N that closes below T.
    holiday_sweep::expect_swept("(NODEFAULTS INNER)",
                                {{"INNER", "_NAME_,_STARTDATE_,_KEYNAME_\nN,,M\nM,2021-06-01,\nM,,N\nT,,M\nT,,M\n"}},
                                {{"HOLIDAYTEST", {text("T"), num(22432)}, 0}});
}

}  // namespace
