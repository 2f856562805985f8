// Holiday answers over event data sets for season keys and PERIODs finer than a day, for
// seasons with an unbounded duration, and for unbounded runs over the whole calendar:
// through calhost on small CSV members as people use them, each row a call and its answer,
// and in-process through the reference host for the allocation sweep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/csv_folder.h"
#include "tests/testing/calhost_rows.h"
#include "tests/testing/holiday_agreement.h"
#include "tests/testing/holiday_sweep.h"

namespace {

// The fixtures: one member each.

// Seasons of a minute's 7th second and of an hour's 5th minute: every day holds them.
constexpr char kLongSeasons[] =
    "_NAME_,_KEYNAME_,_DUR_BEFORE_,_DUR_AFTER_\n"
    "S7,SECOND_7,0,0\n"
    "M5,MINUTE_5,0,0\n";

// A date repeated every second.
constexpr char kSecondsPeriod[] =
    "_NAME_,_STARTDATE_,_PERIOD_\n"
    "PS,2021-01-01,SECOND\n";

// Seasons whose run after each start is unbounded.
constexpr char kSeasonsOn[] =
    "_NAME_,_KEYNAME_,_DUR_AFTER_\n"
    "MayOn,MAY,.\n"
    "FridaysOn,FRIDAY,.\n"
    "Q2On,QTR_2,.\n"
    "H1On,SEMIYEAR_1,.\n"
    "HalfMonthOn,SEMIMONTH_2,.\n"
    "TenDaysOn,TENDAY_2,.\n";

// The day before Columbus day, then an unbounded run or three days.
constexpr char kColumbus[] =
    "_NAME_,_KEYNAME_,_DUR_BEFORE_,_DUR_AFTER_\n"
    "LONGWEEKEND,COLUMBUS,1,.\n"
    "BOUNDED,COLUMBUS,1,3\n";

// Seconds whose windows count in minutes: each occurrence is placed on its own.
constexpr char kPulsedSeconds[] =
    "_NAME_,_KEYNAME_,_PULSE_\n"
    "S7P,SECOND_7,MINUTE\n";

using calhost_rows::expect_rows;

// A key of every minute or hour marks every day it falls on however long the axis: one
// occurrence a day is enough to mark it. A date repeated every second agrees in HOLIDAY and
// HOLIDAYTEST; its repeats reach 2^31 seconds (about 68 years) either way from the date.
TEST(SeasonKeyAnswers, KeysAndPeriodsFinerThanADayMarkEveryDay) {
    std::string err;
    expect_rows(kLongSeasons,
                {
                    {"HOLIDAYCK(\"S7\", 2000-01-01, 2030-12-31)", "11323"},
                    {"HOLIDAYCK(\"S7\", 2000-01-01, 2040-12-31)", "14976"},
                    {"HOLIDAYCK(\"M5\", 1582-01-01, 3500-12-31)", "700900"},
                    {"HOLIDAYCK(\"M5\", -1e9, 1e9)", "6727397"},
                    {"HOLIDAY(\"S7\", 20000)", "6588971"},
                    {"HOLIDAYTEST(\"M5\", 2040-12-31)", "1"},
                    {"HOLIDAYNX(\"M5\", 2040-12-31)", "29586"},
                    {"HOLIDAYNY(\"S7\", 1582, 365)", "-137697"},
                },
                &err);
    EXPECT_EQ(err.find("1016"), std::string::npos) << err;
    expect_rows(kSecondsPeriod, {
                                    {"HOLIDAY(\"PS\", 2021)", "22281"},
                                    {"HOLIDAYTEST(\"PS\", 22281)", "1"},
                                    {"HOLIDAYCK(\"PS\", 2021-01-01, 2021-12-31)", "365"},
                                    {"HOLIDAY(\"PS\", 1960)", "0"},
                                    {"HOLIDAYCK(\"PS\", -1e9, 1e9)", "49712"},
                                    {"HOLIDAY(\"PS\", 1952)", "-2575"},
                                    {"HOLIDAYTEST(\"PS\", 1952-12-12)", "0"},
                                    {"HOLIDAYTEST(\"PS\", 2089-01-19)", "1"},
                                    {"HOLIDAYTEST(\"PS\", 2089-01-20)", "0"},
                                    {"HOLIDAYNX(\"PS\", 2089-01-15)", "47133"},
                                });
}

// A season with an unbounded duration after it occurs from the start of the season holding
// the day on: the window is realigned with the season's interval before its starts are
// looked for. A day of a later period of that interval is not reached.
TEST(SeasonKeyAnswers, UnboundedSeasonsRunFromTheSeasonHoldingTheDay) {
    expect_rows(kSeasonsOn, {
                                {"HOLIDAYTEST(\"MayOn\", 2021-05-15)", "1"},
                                {"HOLIDAYCK(\"MayOn\", 2021-05-10, 2021-05-20)", "11"},
                                {"HOLIDAYTEST(\"FridaysOn\", 2021-12-27)", "1"},
                                {"HOLIDAYNX(\"FridaysOn\", 2021-12-24)", "22639"},
                                {"HOLIDAYTEST(\"Q2On\", 2021-04-15)", "1"},
                                {"HOLIDAYTEST(\"MayOn\", 2021-06-15)", "0"},
                                {"HOLIDAYTEST(\"H1On\", 2021-03-01)", "1"},
                                {"HOLIDAYTEST(\"HalfMonthOn\", 2021-01-20)", "1"},
                                {"HOLIDAYTEST(\"HalfMonthOn\", 2021-02-10)", "0"},
                                {"HOLIDAYTEST(\"TenDaysOn\", 2021-01-15)", "1"},
                                {"HOLIDAYTEST(\"TenDaysOn\", 2021-01-25)", "0"},
                                {"HOLIDAY(\"MayOn\", 2021)", "22401"},
                                {"HOLIDAYNX(\"MayOn\", 2021-05-15, 0)", "22415"},
                                {"HOLIDAYCK(\"MayOn\", 2000-01-01, 2030-12-31)", "11202"},
                                {"HOLIDAYCOUNT(2021-05-15)", "4"},
                                {"HOLIDAYNY(\"FridaysOn\", 2021, 2)", "22282"},
                            });
}

// An unbounded run after each of about 18,000 occurrences over the whole calendar answers
// as it always did (and as fast as the bounded twin: bench/).
TEST(SeasonKeyAnswers, UnboundedRunsOverTheWholeCalendar) {
    expect_rows(kColumbus, {
                               {"HOLIDAYCK(\"LONGWEEKEND\", -1e9, 1e9)", "6727115"},
                               {"HOLIDAYCK(\"LONGWEEKEND\", 1582-01-01, 4000-12-31)", "883239"},
                               {"HOLIDAYCK(\"LONGWEEKEND\", 2000-01-01, 2099-12-31)", "36244"},
                               {"HOLIDAYCK(\"BOUNDED\", -1e9, 1e9)", "92095"},
                               {"HOLIDAYTEST(\"LONGWEEKEND\", 2021-10-09)", "0"},
                               {"HOLIDAYTEST(\"LONGWEEKEND\", 2021-10-10)", "1"},
                               {"HOLIDAYCK(\"LONGWEEKEND\", 2021-10-01, 2021-10-31)", "22"},
                           });
}

// Where the occurrences themselves must all be held (a pulse makes each second's window
// its own) and are more than can be, the failure is reported: the size asked for and error
// 1016 with severity 9; nothing occurs. A shorter axis still answers.
TEST(SeasonKeyAnswers, OccurrencesBeyondTheCapAreReported) {
    std::string err;
    expect_rows(kPulsedSeconds,
                {
                    {"HOLIDAYCK(\"S7P\", 2000-01-01, 2040-12-31)", "0"},
                },
                &err);
    EXPECT_NE(err.find("out of memory 172523536"), std::string::npos) << err;
    EXPECT_NE(err.find("error 1016 severity 9"), std::string::npos) << err;
    expect_rows(kPulsedSeconds, {{"HOLIDAYCK(\"S7P\", 2000-01-01, 2000-12-31)", "366"}}, &err);
    EXPECT_EQ(err.find("1016"), std::string::npos) << err;
}

// Each allocation of these calls failing in turn: no crash, nothing left behind, each
// site's report (1016; 9999 with severity 9 for a sub-pool).
TEST(SeasonKeyAnswers, AllocationFailureSweep) {
    using holiday_sweep::num;
    using holiday_sweep::text;
    holiday_sweep::expect_swept("(SEASONS PERIOD)", {{"SEASONS", kSeasonsOn}, {"PERIOD", kSecondsPeriod}},
                                {
        // The runs from 31 first days of May overlap up to 31 deep: their values come from a table.
        {"HOLIDAYCK", {text("MayOn"), num(14610), num(25932)}, 11202},
        {"HOLIDAY", {text("PS"), num(2021)}, 22281},
        {"HOLIDAYTEST", {text("FridaysOn"), num(22641)}, 1},
                                });
}

// HOLIDAYTEST, HOLIDAYCK, HOLIDAYNX, HOLIDAY and HOLIDAYNY agree on every event of the
// fixtures over December 2020 to January 2022; for the runs without an end only as far as
// their window rules let them (see holiday_agreement::Runs).
TEST(SeasonKeyAnswers, TheFunctionsAgreeOnEveryEventOfTheFixtures) {
    refhost::CsvFolder folder("agree");
    folder.write("long.csv", kLongSeasons);
    folder.write("period.csv", kSecondsPeriod);
    folder.write("seasons.csv", kSeasonsOn);
    folder.write("columbus.csv", kColumbus);
    constexpr std::int64_t kFirst = 22250, kLast = 22676;  // 2020-12-01 to 2022-01-31
    using holiday_agreement::expect_holidays_agree;
    using holiday_agreement::Runs;
    expect_holidays_agree(folder, "(NODEFAULTS MYLIB.LONG MYLIB.PERIOD)", {"S7", "M5", "PS"}, kFirst, kLast);
    expect_holidays_agree(folder, "(NODEFAULTS MYLIB.COLUMBUS)", {"BOUNDED"}, kFirst, kLast);
    expect_holidays_agree(folder, "(NODEFAULTS MYLIB.COLUMBUS MYLIB.SEASONS)",
                          {"LONGWEEKEND", "MayOn", "FridaysOn", "Q2On", "H1On", "HalfMonthOn", "TenDaysOn"}, kFirst,
                          kLast, {}, Runs::Unbounded);
}

}  // namespace
