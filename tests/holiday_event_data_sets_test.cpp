// The holiday functions over event data sets: definitions read from the data sets EVENTDS
// names, evaluated over daily axes, before (or instead of) the built-in holidays; through
// calhost on CSV folders as people use them, and in-process through the reference host for
// the allocation sweep and a cross-check of 25 definitions against the built-in rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "host/testing/alloc_sweep.h"
#include "host/testing/csv_folder.h"
#include "tests/run_program.h"
#include "tests/testing/holiday_sweep.h"

namespace {

using refhost::Argument;
using refhost::CallOutcome;
using refhost::EntryKind;
using Outcome = e2e::RunOutcome;

const std::string kModulePath = std::string(CAL_MODULE_DIR) + "/calendar_events.so";

Argument text(std::string value) { return Argument::character(std::move(value)); }
Argument num(double value) { return Argument::numeric(value); }

// calhost with a libref MYLIB mapped to the folder and EVENTDS as given.
Outcome calhost_over(const refhost::CsvFolder& folder, const std::string& eventds, std::vector<std::string> calls,
                     std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--libname", "MYLIB=" + folder.path.string(), "--option", "EVENTDS=" + eventds};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), calls.begin(), calls.end());
    return e2e::run_program(CAL_CALHOST, args, {});
}

// A definition takes precedence over the built-in holiday of its name, in any letter case;
// a row keyed by a holiday and shifted a day; HOLIDAYNAME names a definition as stored.
TEST(HolidayEventDataSets, DefinitionsBeforeBuiltIns) {
    refhost::CsvFolder folder("hols");
    folder.write("hols.csv",
                 "_NAME_,_STARTDATE_,_KEYNAME_,_SHIFT_\n"
                 "christmas,2021-12-24,,\n"
                 "BLACKFRIDAY,,THANKSGIVING,1\n");
    const Outcome run = calhost_over(folder, "(MYLIB.HOLS)",
                                     {"HOLIDAY(\"CHRISTMAS\", 2021)", "HOLIDAYNAME(22638)", "HOLIDAY('BLACKFRIDAY', 2021)",
                                      "HOLIDAY('BLACKFRIDAY', 1582)", "HOLIDAY('EASTER', 2021)",
                                      "HOLIDAYTEST('BLACKFRIDAY', 22610)", "HOLIDAYCOUNT(22639)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "22638\nchristmas\n22610\n-137732\n22374\n1\n0\n");
}

// A definition on every Monday of 2022 (a start, an end and the interval WEEK).
TEST(HolidayEventDataSets, RepeatedRowsCountAndSelect) {
    refhost::CsvFolder folder("mondays");
    folder.write("mondays.csv",
                 "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n"
                 "MONDAYS,2022-01-03,2022-12-26,WEEK\n");
    folder.write("years.csv",
                 "_NAME_,_STARTDATE_\n"
                 "IN2026,2026-12-25\n"
                 "IN2027,2027-12-25\n");
    const Outcome run = calhost_over(
        folder, "(MYLIB.MONDAYS MYLIB.YEARS)",
        {"HOLIDAYNY('MONDAYS', 2022, 3)", "HOLIDAYNY('MONDAYS', 2022, 53)", "HOLIDAYCK('MONDAYS', 22646, 23010)",
         "HOLIDAYNX('IN2027', 22639)", "HOLIDAYNX('IN2026', 22639)", "HOLIDAYNX('CHRISTMAS', 22639, 7)",
         "HOLIDAYNX('MONDAYS', 22650, 0)", "HOLIDAYNX('MONDAYS', 22650, -1)", "HOLIDAYCK('MONDAYS', 23010, 22646)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "22662\n.\n52\n.\n24465\n25196\n22648\n.\n0\n");
}

TEST(HolidayEventDataSets, CountsNamesAndNotes) {
    refhost::CsvFolder folder("count");
    folder.write("hols.csv",
                 "_NAME_,_CLASS_,_STARTDATE_\n"
                 "CHRISTMAS,DATEKEY,2021-12-25\n"
                 "GIFTS,DATEKEY,2021-12-25\n"
                 "NOTHING,DATEKEY,\n");
    const Outcome run = calhost_over(folder, "(MYLIB.HOLS)",
                                     {"HOLIDAYCOUNT(22639)", "HOLIDAYNAME(22639, 1)", "HOLIDAYNAME(22639, 2)",
                                      "HOLIDAYNAME(22639, 3)", "HOLIDAY('NOTHING', 2021)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The built-in CHRISTMAS is skipped for the definition of its name.
    EXPECT_EQ(run.out, "2\nCHRISTMAS\nGIFTS\n\n.\n");
    // The row without timing or key: 1023/354 for HOLIDAYCOUNT, HOLIDAYNAME and HOLIDAY.
    EXPECT_NE(run.err.find("1023/354"), std::string::npos) << run.err;
    // NODEFAULTS with a data set that cannot be opened: nothing is defined.
    const Outcome none = calhost_over(folder, "(NODEFAULTS MYLIB.MISSING)",
                                      {"HOLIDAY('CHRISTMAS', 2021)", "HOLIDAYCOUNT(22639)"});
    EXPECT_EQ(none.out, "ERROR 120836 CALL_ARG_INVALID flagged=1\n.\n");
    EXPECT_NE(none.err.find("1023/352"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("744/350"), std::string::npos) << none.err;
}

TEST(HolidayEventDataSets, LocalesCustomSeasonsAndTheCalendarsEdges) {
    refhost::CsvFolder folder("locale");
    folder.write("hols.csv",
                 "_NAME_,_LOCALE_,_STARTDATE_,_KEYNAME_\n"
                 "FETE,fr,2021-07-14,\n"
                 "FETE,en,2021-07-04,\n"
                 "SECONDQ,,,FISCALQ_2\n"
                 "XMAS,,,CHRISTMAS\n");
    folder.write("fiscalq.csv",
                 "BEGIN:DATE9.,END,SEASON\n"
                 "2021-07-01,2021-09-30,1\n"
                 "2021-10-01,2021-12-31,2\n"
                 "2022-01-01,2022-03-31,3\n"
                 "2022-04-01,2022-06-30,4\n");
    const std::string long_locale = "'" + std::string(300, 'x') + "'";
    const Outcome run = calhost_over(folder, "(MYLIB.HOLS)",
                                     {"HOLIDAY('FETE', 2021, 'fr')", "HOLIDAY('FETE', 2021, 'en')",
                                      "HOLIDAY('SECONDQ', 2021)", "HOLIDAY('XMAS', 1582)", "HOLIDAY('XMAS', 20000)",
                                      "HOLIDAYNY('XMAS', 20000)", "HOLIDAYCK('XMAS', -1e9, 1e9)",
                                      // Each path reads a fractional n as written: a definition
                                      // takes its whole part, a built-in the year y + n.
                                      "HOLIDAYNX('XMAS', 22640, -0.5)", "HOLIDAYNX('CHRISTMAS', 22640, -0.5)",
                                      // Dates outside the calendar and n beyond 32 bits find nothing.
                                      "HOLIDAYNX('XMAS', 1e12)", "HOLIDAYNX('XMAS', 22640, 1e300)",
                                      "HOLIDAYNX('XMAS', 22640, -3e9)", "HOLIDAYNX('XMAS', 6589335)",
                                      "HOLIDAYNX('XMAS', 6589300)", "HOLIDAYNX('XMAS', -138000, 0)",
                                      // A locale of more than 256 characters is cut, and selects nothing here.
                                      "HOLIDAY('XMAS', 2021, " + long_locale + ")"},
                                     {"--option", "INTERVALDS=FISCALQ=MYLIB.FISCALQ"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              "22475\n22465\n22554\n-137703\n6589329\n6589329\n18419\n22639\n22274\n.\n.\n.\n.\n6589329\n.\n"
              "22639\n");
}

// A runtime with the holiday module whose EVENTDS names WORK members.
class HolidayRuntime {
public:
    explicit HolidayRuntime(const std::string& eventds) {
        std::string error;
        EXPECT_NE(runtime_.load(kModulePath, &error), nullptr) << error;
        runtime_.host().options()["EVENTDS"] = eventds;
    }
    void put(const char* member, std::string csv) { runtime_.host().data_sets().put_work_member(member, std::move(csv)); }
    CallOutcome call(const char* function, const std::vector<Argument>& args) {
        CallOutcome outcome = runtime_.call(function, args);
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        EXPECT_TRUE(runtime_.host().leaks().empty()) << runtime_.host().leaks().front();
        EXPECT_EQ(runtime_.host().data_sets().open_count(), 0);
        for (const auto& fault : runtime_.host().faults()) ADD_FAILURE() << "host fault: " << fault.text;
        return outcome;
    }
    refhost::Runtime& runtime() { return runtime_; }
    void eventds(const std::string& value) { runtime_.host().options()["EVENTDS"] = value; }

private:
    refhost::Runtime runtime_;
};

double number(const CallOutcome& outcome) { return outcome.number; }

// The built-in holidays in code order.
const char* const kBuiltIns[] = {
    "EASTER",         "THANKSGIVING", "BOXING",       "CANADA",      "CHRISTMAS",          "FATHERS",    "HALLOWEEN",
    "USINDEPENDENCE", "LABOR",        "MEMORIAL",     "MOTHERS",     "NEWYEAR",            "THANKSGIVINGCANADA",
    "VALENTINES",     "VICTORIA",     "CANADAOBSERVED", "MLK",       "USPRESIDENTS",       "VETERANS",   "VETERANSUSG",
    "VETERANSUSPS",   "COLUMBUS",     "JUNETEENTH",   "JUNETEENTHUSG", "JUNETEENTHUSPS",
};

// 25 DATEKEY rows named and keyed like the built-in holidays, in code order, give the
// built-in answers: the definitions take over every name, and the built-ins they name are
// skipped where both would count.
TEST(HolidayEventDataSets, DefinitionsKeyedLikeTheBuiltInsGiveTheirAnswers) {
    std::string rows = "_NAME_,_KEYNAME_\n";
    for (const char* name : kBuiltIns) rows += std::string(name) + ',' + name + '\n';
    HolidayRuntime h("(HOLS)");
    h.put("HOLS", rows);
    auto builtin = [&](const char* function, const std::vector<Argument>& args) {
        h.eventds("(DEFAULTS)");
        return h.call(function, args);
    };
    auto same = [&](const char* function, const std::vector<Argument>& args) {
        h.eventds("(NODEFAULTS HOLS)");
        const CallOutcome a = h.call(function, args);
        const CallOutcome b = builtin(function, args);
        EXPECT_EQ(a.status, b.status) << function;
        if (a.character) {
            EXPECT_EQ(a.text, b.text) << function << " " << args[0].number;
        } else {
            EXPECT_TRUE(same_bits(a.number, b.number) || a.number == b.number)
                << function << " " << (args[0].type == Argument::Type::Character ? args[0].text : "") << " "
                << args[1].number << ": " << a.number << " vs " << b.number;
        }
    };
    for (const char* builtin_name : kBuiltIns) {
        const std::string name = builtin_name;
        // EASTER (the hardest rule) every year of the calendar's first and last centuries and
        // every 13th between, THANKSGIVING (a weekday rule) every seventh, the others a
        // stride through the calendar.
        const bool easter = name == "EASTER";
        const int stride = easter ? 13 : name == "THANKSGIVING" ? 7 : 211;
        for (int year = 1582; year <= 20000; year += easter && (year < 1700 || year >= 19900) ? 1 : stride) {
            same("HOLIDAY", {text(name), num(year)});
            if (stride > 13 || year % 211 == 0) {
                const double date = number(builtin("HOLIDAY", {text(name), num(year)}));
                same("HOLIDAYTEST", {text(name), num(date)});
                same("HOLIDAYTEST", {text(name), num(date + 1)});
                same("HOLIDAYNY", {text(name), num(year), num(1)});
            }
        }
        // The others on sampled dates, n from -4 to 5.
        for (double date = 22000; date < 22800; date += 131) {
            for (int n : {-4, -1, 0, 1, 2, 5}) same("HOLIDAYNX", {text(name), num(date), num(n)});
            same("HOLIDAYCK", {text(name), num(date), num(date + 400)});
        }
    }
    for (double date = 21900; date < 22700; date += 7) {
        same("HOLIDAYCOUNT", {num(date)});
        for (int n = 1; n <= 3; ++n) same("HOLIDAYNAME", {num(date), num(n)});
    }
}

// Each allocation of a call over a data set failing in turn: no crash, nothing left
// behind, each site's report (1016; 9999 with severity 9 for a sub-pool).
TEST(HolidayEventDataSets, AllocationFailureSweep) {
    HolidayRuntime h("(HOLS)");
    h.put("HOLS",
          "_NAME_,_STARTDATE_,_KEYNAME_,_SHIFT_\n"
          "XMAS,2021-12-24,,\n"
          "BLACKFRIDAY,,THANKSGIVING,1\n"
          "MONDAYS,,MONDAY,\n");
    holiday_sweep::expect_swept(h.runtime(), {
        {"HOLIDAY", {text("BLACKFRIDAY"), num(2021)}, 22610},
        {"HOLIDAYCK", {text("MONDAYS"), num(22281), num(22645)}, 52},
        {"HOLIDAYCOUNT", {num(22638)}, 1},
        {"HOLIDAYNX", {text("XMAS"), num(22000), num(1)}, 22638},
                                });
}

// Runs of rows, names repeated apart, in other letter cases, equal in their first 32
// characters and in two data sets, through the sweep: the later definition of a name
// replaces the earlier, a lookup takes the first of a name in any case.
TEST(HolidayEventDataSets, RunsAndDuplicateNamesAcrossDataSetsThroughTheSweep) {
    const std::string long_name = std::string(32, 'L');
    holiday_sweep::expect_swept(
        "(ONE TWO NODEFAULTS)",
        {{"ONE",
          "_NAME_,_STARTDATE_,_KEYNAME_\n"
          "RUN,2021-03-01,\nRUN,2021-03-02,\nRUN,2021-03-03,\n"
          "Dup,2021-05-01,\nDUP,2021-05-02,\n"
          "RUN,2021-04-01,\nRUN,2021-04-02,\n"
          "TAIL,2021-06-01,\n" +
              long_name + "X,2021-08-01,\n"
              "KEYS,,CHRISTMAS\nKEYS,,EASTER\nKEYS,,THANKSGIVING\n"},
         {"TWO", "_NAME_,_STARTDATE_\nTAIL,2021-07-01\nTAIL,2021-07-02\n" + long_name + "Y,2021-09-01\n"}},
        {
            {"HOLIDAYCK", {text("RUN"), num(22281), num(22645)}, 2},
            {"HOLIDAYNY", {text("RUN"), num(2021), num(2)}, 22372},
            {"HOLIDAY", {text("DUP"), num(2021)}, 22401},
            {"HOLIDAYCK", {text("TAIL"), num(22281), num(22645)}, 2},
            {"HOLIDAY", {text(long_name + "Z"), num(2021)}, 22524},
            {"HOLIDAYCK", {text("keys"), num(22281), num(22645)}, 3},
        });
}

// Data sets that cannot be opened or read, a date the calendar does not have, columns of
// the other type (a _NAME_ and a _LOCALE_ of numbers) and a column named twice, through the
// sweep: the answer of the event that remains, nothing left behind, and the host's notes
// made once each by the call.
TEST(HolidayEventDataSets, DataSetsThatCannotServeAreNotedThroughTheSweep) {
    HolidayRuntime h("(HOLZ NONAME OLD BAD HOLZ YEARS LOCS TWICE)");
    h.put("NONAME", "NAME,_STARTDATE_\nX,2021-01-01\n");
    h.put("OLD", "_NAME_,_STARTDATE_,_DUR_AFTER_\nOLD,1500-06-01,0\nOK,2021-06-01,0\n");
    h.put("BAD", "_NAME_,_STARTDATE_\n\"BAD,2021-01-01\n");
    h.put("YEARS", "_NAME_,_STARTDATE_\n2021,2021-06-01\n");
    h.put("LOCS", "_NAME_,_LOCALE_,_STARTDATE_\nX,1,2021-06-01\n");
    h.put("TWICE", "_NAME_,_STARTDATE_,_STARTDATE_\nD,2021-06-01,2021-03-01\n");
    holiday_sweep::expect_swept(h.runtime(), {{"HOLIDAY", {text("OK"), num(2021)}, 22432}});
    std::vector<std::int64_t> codes;
    for (const auto& entry : h.runtime().host().entries(EntryKind::HostNote)) codes.push_back(entry.number);
    EXPECT_EQ(codes, (std::vector<std::int64_t>{refhost::NOTE_DATA_SET_NOT_OPENED, refhost::NOTE_CELLS_NOT_DATES,
                                                refhost::NOTE_DATA_SET_NOT_OPENED,
                                                refhost::NOTE_DATA_SET_CLOSED_UNREAD, refhost::NOTE_COLUMN_LEFT_UNREAD,
                                                refhost::NOTE_COLUMN_LEFT_UNREAD, refhost::NOTE_DUPLICATE_COLUMN}));
}

// Names are read up to their first blank: NEW YEAR, NEW and NEW YORK are the one event NEW,
// whose last definition stays, and a key NEW YEAR EVE names NEW. The answers stay so; the host
// notes each data set whose _NAME_ or _KEYNAME_ cells are cut, with the first such cell, once
// per data set and call. Blanks only after a name are not noted.
TEST(HolidayEventDataSets, NamesCutAtABlankAreNotedOncePerDataSetAndCall) {
    const std::string fest = "_NAME_,_STARTDATE_\nNEW YEAR,2021-01-04\nNEW,2021-02-01\nNEW YORK,2021-03-01\n";
    refhost::CsvFolder folder("blanks");
    folder.write("fest.csv", fest);
    const Outcome run = calhost_over(folder, "(MYLIB.FEST)",
                                     {"HOLIDAY(\"NEW\", 2021)", "HOLIDAYCK(\"NEW\", 22281, 22645)",
                                      "HOLIDAY(\"NEW YEAR\", 2021)", "HOLIDAYNAME(22284)"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "22340\n1\n22340\n\n");
    const std::string note = "host note: the data set MYLIB.FEST: line 2, column _NAME_: \"NEW YEAR\" is read as the "
                             "name NEW";
    std::size_t notes = 0;
    for (std::size_t at = run.err.find(note); at != std::string::npos; at = run.err.find(note, at + 1)) ++notes;
    EXPECT_EQ(notes, 4u) << run.err;  // one for each call

    HolidayRuntime h("(FEST KEYS FEST TRAIL)");
    h.put("FEST", fest);
    h.put("KEYS", "_NAME_,_STARTDATE_,_KEYNAME_,_SHIFT_\nK,,NEW YEAR EVE,1\n");
    h.put("TRAIL", "_NAME_,_STARTDATE_\n\"OLD   \",2021-06-01\n");
    holiday_sweep::expect_swept(h.runtime(), {{"HOLIDAY", {text("K"), num(2021)}, 22341},
                                              {"HOLIDAY", {text("OLD"), num(2021)}, 22432}});
    std::vector<std::vector<std::string>> inserts;
    for (const auto& entry : h.runtime().host().entries(EntryKind::HostNote)) {
        EXPECT_EQ(entry.number, refhost::NOTE_NAME_CUT_AT_BLANK);
        inserts.push_back(entry.inserts);
    }
    const std::vector<std::string> cut_name = {"WORK.FEST", "_NAME_", "2", "NEW YEAR", "NEW", "2"};
    const std::vector<std::string> cut_key = {"WORK.KEYS", "_KEYNAME_", "2", "NEW YEAR EVE", "NEW", "1"};
    EXPECT_EQ(inserts, (std::vector<std::vector<std::string>>{cut_name, cut_key, cut_name, cut_key}));
}

}  // namespace
