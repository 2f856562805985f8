/*
 * Checks the date-key classifier against a bound reference host, whose message catalogue supplies
 * the season and holiday names. Names are packed into blank-padded 32-character key items and run
 * through classify_datekey_name and the lower-level decoders. The season names read once into a
 * SeasonNameIndex must classify each name exactly as the search does, including over a catalogue
 * with colliding, missing and empty texts. Time texts must round-trip through format and parse,
 * and the UTF-16 edition must agree with the 8-bit one while also reading localized holidays and
 * lower-case season names.
 */
#include "events/sets/date_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "events/datasets/event_set_loading.h"
#include "events/sets/date_keys_internal.h"
#include "events/sets/event_set.h"
#include "frame/int_math.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "host/testing/bound_host.h"

namespace {

// Builds a key item as the classifier sees it: the text copied into a field pre-filled with blanks
// and cut to 32 characters, so a longer name keeps only its first 32 characters.
KeywordItem item_of(const std::string& text) {
    KeywordItem item{};
    std::memset(item.text, ' ', sizeof item.text);
    std::memcpy(item.text, text.data(), std::min<std::size_t>(text.size(), 32));
    item.length = static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 32));
    return item;
}

std::int32_t classify(const std::string& text, const EventSet* lookup = nullptr) {
    const KeywordItem item = item_of(text);
    return classify_datekey_name(&item, lookup);
}

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The catalogue text of one message, or an empty string when the host reports a nonzero status, so
// a missing message reads as an empty name.
std::string catalogue_text(int number) {
    const char* text = nullptr;
    int length = 0;
    if (host_message_pointer(MSGCAT_EVENTS, number, &text, &length) != 0) return {};
    return std::string(text, static_cast<std::size_t>(length));
}

class DateKeyTest : public ::testing::Test {
protected:
    // Any fault the host recorded during a test, even one no assertion looked at, becomes a
    // failure of that test.
    void TearDown() override {
        for (const auto& fault : bound_.host.faults()) ADD_FAILURE() << fault.text;
    }
    refhost::BoundHost bound_;
};

TEST_F(DateKeyTest, KeyNamesClassify) {
    struct Case {
        std::string name;
        std::int32_t code;
    };
    const Case cases[] = {
        {catalogue_text(1203), 1203},
        {"DTMONTH_3", 1203},
        {"MONTH_3", 0},
        {"QTR_2", 402},
        {"DTQTR_2", 402},
        {"SUNDAY", 701},
        {"DTDAY_7", 707},
        {"WEEK_53", 5353},
        {"HOUR_24", 2424},
        {"OBS_2", 102},
        {"OBS_100", 200},
        {"CHRISTMAS", 24},
        {"EASTER", 20},
        {"christmas", 0},  // built-in names match in upper case only, as the host compares
        {"X2W6NOVYR", 9376},
        {"x2w6novyr", 9376},
        {"A1W1JANYRMORE", 9000},
        {"X5W7DECYR", 9419},
        {"X6W1JANYR", 0},
        {"X0W1JANYR", 0},
        {"X1W8JANYR", 0},
        {"X1W1JUNXR", 0},
        {"AO12OBS", 101},
        {"LS01JAN2020D", 102},
        {"TC01JAN2020D", 105},
        {"NLS3OBS", 113},
        {"CBLS01JAN2020D", 112},
        {"TLS01JAN2020D3", 111},
        {"TLS01JAN2020D", 0},
        {"AO01JAN2020:10:30:00DT", 101},
        {"AO01JAN2020h10m30s00DT", 101},
        {"AO", 0},
        {"AO31FEB2021D", 0},
        {"NOTHING", 0},
        {"MY_EVENT", 0},
        {"FOO_3", 0},
    };
    // Each n-th weekday code is 9000 + 35 (month - 1) + 5 (weekday - 1) + (n - 1): X2W6NOVYR gives
    // 9000 + 350 + 25 + 1 = 9376 and X5W7DECYR the last code 9419; lower case is accepted,
    // trailing text after YR is ignored, and n 0 or 6, weekday 8 or a month not followed by YR
    // give 0. TLS without its trailing integer and a date such as 31 February give 0.
    for (const Case& c : cases) EXPECT_EQ(classify(c.name), c.code) << c.name;
}

TEST_F(DateKeyTest, SeasonNumbersOutsideTheirRowAreNoKeys) {
    // As written, the sum base + n would land in another family: DTYEAR has no seasons
    // (base -1), so DTYEAR_21 would be 20, EASTER.
    for (const char* name : {"DTYEAR_21", "DTYEAR_1", "DTQTR_5", "DTQTR_0", "DTMONTH_13", "DTMONTH_-1",
                             "DTWEEK_54", "OBS_0", "OBS_101", "OBS_-100", "OBS_99999999999",
                             "OBS_4294967298", "DTMONTH_4294967299", "DTSEMIYEAR_3", "DTMONTH_",
                             "DTMONTH_+", "DTMONTH_1X"}) {
        // Starts from a value no kind has, so the test does not rest on what the out parameter
        // held before the call.
        std::int32_t kind = -7;
        EXPECT_EQ(season_code_of_name(name, static_cast<int>(std::strlen(name)), &kind), 0) << name;
        EXPECT_EQ(classify(name), 0) << name;
    }
    // Numbers beyond 32 bits, such as 4294967298 (2^32 + 2), are among the names above that must
    // give 0 and not wrap to a small valid season; the cases below give the largest valid numbers
    // of SEMIYEAR and a small one of OBS.
    std::int32_t kind = 0;
    EXPECT_EQ(season_code_of_name("DTSEMIYEAR_2", 12, &kind), 202);
    EXPECT_EQ(kind, KIND_SEMIYEAR);
    EXPECT_EQ(season_code_of_name("OBS_7", 5, &kind), 107);
    EXPECT_EQ(kind, KIND_OBS);
}

TEST_F(DateKeyTest, EveryCatalogueSeasonNameClassifiesToItsNumber) {
    int checked = 0;
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) {
        // KIND_MESSAGE_BASE must send every kind back to its own row, so that a season name and
        // the DT interval_n form give the same code.
        EXPECT_EQ(KIND_MESSAGE_BASE[row.kind], row.first);
        for (std::int32_t j = row.first + 1; j <= row.first + row.count; ++j) {
            const std::string text = catalogue_text(j);
            ASSERT_FALSE(text.empty()) << j;
            std::int32_t kind = 0;
            EXPECT_EQ(season_code_of_name(text.data(), static_cast<int>(text.size()), &kind), j) << text;
            EXPECT_EQ(kind, row.kind) << text;
            EXPECT_EQ(classify(text), j) << text;
            ++checked;
        }
    }
    // The three retail month rows add up to 36 names and the three retail quarter rows to 12, so
    // the total is 383.
    EXPECT_EQ(checked, 12 + 4 + 7 + 53 + 53 + 36 + 12 + 24 + 60 + 60 + 36 + 24 + 2);
}

// Names of every family, for comparing the season names read once with the search that
// reads them one by one.
std::vector<std::string> names_of_every_family() {
    // For each catalogue season name it adds the lower-case text and one character more and one
    // fewer, so near misses are compared as well as exact hits.
    std::vector<std::string> names;
    for (const SeasonNameRange& row : SEASON_NAME_RANGES) {
        for (std::int32_t j = row.first + 1; j <= row.first + row.count; ++j) {
            const std::string text = catalogue_text(j);
            names.push_back(text);
            std::string lower = text;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            names.push_back(lower);
            names.push_back(text + "X");
            if (text.size() > 1) names.push_back(text.substr(0, text.size() - 1));
        }
    }
    for (const BuiltinHoliday& holiday : BUILTIN_HOLIDAY_TABLE) {
        names.emplace_back(holiday.name, static_cast<std::size_t>(holiday.length));
    }
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (const char* month : months) {
        // Digits run one step past each valid range (weekday 0 and 8, n 0 and 6), so both the
        // accepted and the rejected n-th weekday names are covered.
        for (char weekday = '0'; weekday <= '8'; ++weekday) {
            for (char n = '0'; n <= '6'; ++n) {
                std::string name = "X";
                name += n;
                name += 'W';
                name += weekday;
                name += month;
                name += "YR";
                names.push_back(name);
            }
        }
    }
    for (const char* interval : {"OBS", "DTMONTH", "MONTH", "DTQTR", "QTR", "DTDAY", "DTWEEK", "DTWEEKV",
                                 "DTTENDAY", "DTSEMIMONTH", "DTSEMIYEAR", "DTYEAR", "HOUR", "DTHOUR",
                                 "MINUTE", "SECOND", "DTR445MON", "DTR544QTR", "WEEK", "YEAR"}) {
        // The numbers include 0, negatives and values just past each interval's count, where the
        // code would otherwise spill into another family.
        for (int n : {-1, 0, 1, 2, 3, 4, 5, 7, 12, 13, 24, 36, 53, 54, 60, 100, 101}) {
            names.push_back(std::string(interval) + "_" + std::to_string(n));
        }
    }
    for (const char* outlier : {"AO12OBS", "LS01JAN2020D", "TLS01JAN2020D3", "TLS01JAN2020D", "TC1OBS",
                                "NLS01JAN2020:10:00:00DT", "CBLS01JAN2020h10m00s00DT"}) {
        names.emplace_back(outlier);
    }
    // A fixed seed makes the 4000 random names the same in every run, so a failing name can be
    // reproduced.
    std::mt19937 random(20261214);
    const char alphabet[] = "ABCDEHJMNOQRSTUWXYabcdejmnorstuy0123456789_:-. ";
    for (int i = 0; i < 4000; ++i) {
        // Lengths run from 1 to 32, the width of a key item; sizeof alphabet - 1 leaves out the
        // terminating NUL.
        std::string name(1 + random() % 32, ' ');
        for (char& c : name) c = alphabet[random() % (sizeof alphabet - 1)];
        names.push_back(name);
    }
    return names;
}

TEST_F(DateKeyTest, SeasonNamesReadOnceClassifyAsTheSearch) {
    SeasonNameIndex index;
    read_season_names(&index);
    int seasons = 0;
    for (const std::string& name : names_of_every_family()) {
        const KeywordItem item = item_of(name);
        const std::int32_t expected = classify_datekey_name(&item, nullptr);
        ASSERT_EQ(classify_datekey_name_in(index, &item, nullptr), expected) << name;
        // Both season searches get the length the classifier would use, with trailing blanks
        // removed from the 32-character field.
        const auto length = static_cast<int>(length_without_trailing_blanks(item.text, EVENT_NAME_MAX));
        std::int32_t kind = -1, expected_kind = -1;
        ASSERT_EQ(season_code_in_index(index, item.text, length, &kind),
                  season_code_of_name(item.text, length, &expected_kind)) << name;
        ASSERT_EQ(kind, expected_kind) << name;
        if (expected_kind > 0) ++seasons;
    }
    // The exact catalogue names alone give 383 hits, so the count must also include the DT
    // interval_n forms found by both searches.
    EXPECT_GT(seasons, 383);
}

// A host catalogue whose season texts collide with each other and with other families,
// with a missing message, an empty text and one longer than any key name.
const char* g_odd_catalogue_text(int number) {
    switch (number) {
        case 1203: return "SPRING";
        // MONTH's row is searched before QTR's, so SPRING must classify as 1203.
        case 402: return "SPRING";     // found after MONTH's row
        // WEEK's row (5300) comes before R445MON's (1300) in SEASON_NAME_RANGES, so MAR is
        // expected to give 5310.
        case 1353: return "MAR";       // the same text in two rows: WEEK's is searched first
        case 5310: return "MAR";
        case 702: return "CHRISTMAS";  // a season name before the holiday
        case 703: return "X2W6NOVYR";  // before the n-th weekday
        case 704: return "AO12OBS";    // before the outlier
        case 705: return "OBS_3";      // before the numbered form
        case 706: return "";
        // This text has 33 characters, one more than a key item holds, so the 32-character item
        // made from it must not match.
        case 707: return "A_SEASON_NAME_LONGER_THAN_ANY_KEY";
        default: return nullptr;
    }
}

using MessagePointer = int (*)(int, int, const char**, int*);
// The host's own message function, saved before the odd one is installed, so every message the odd
// catalogue does not override reads as usual.
MessagePointer g_catalogue_message_pointer = nullptr;

int odd_message_pointer(int catalogue, int number, const char** text, int* length) {
    // Message 1201 always fails, so the usual name of January must stop being a key.
    if (catalogue == MSGCAT_EVENTS && number == 1201) return -1;  // missing
    if (catalogue == MSGCAT_EVENTS) {
        if (const char* odd = g_odd_catalogue_text(number)) {
            *text = odd;
            *length = static_cast<int>(std::strlen(odd));
            return 0;
        }
    }
    return g_catalogue_message_pointer(catalogue, number, text, length);
}

TEST_F(DateKeyTest, AnOddCatalogueClassifiesAsTheSearchWithTheFirstMatchWinning) {
    // Reads the service slot before HOST_INSTALL replaces it, so odd_message_pointer can forward
    // to it.
    g_catalogue_message_pointer =
        reinterpret_cast<MessagePointer>(bound_.host.services().slot(0, 95));
    // Fetched before the odd catalogue is installed, since afterwards message 1201 fails and the
    // text could not be had.
    const std::string january = catalogue_text(1201);
    HOST_INSTALL(bound_.host.services(), host_message_pointer, odd_message_pointer);
    SeasonNameIndex index;
    // The index is read after the install, so both the index and the one-by-one search see the
    // same odd catalogue.
    read_season_names(&index);
    struct Case {
        std::string name;
        std::int32_t code;
    };
    const Case cases[] = {
        {"SPRING", 1203},   {"MAR", 5310},       {"CHRISTMAS", 702}, {"X2W6NOVYR", 703},
        {"AO12OBS", 704},   {"OBS_3", 705},      {"OBS_4", 104},     {january, 0},
        {"EASTER", 20},     {"A_SEASON_NAME_LONGER_THAN_ANY_KE", 0},
    };
    for (const Case& c : cases) {
        const KeywordItem item = item_of(c.name);
        EXPECT_EQ(classify_datekey_name(&item, nullptr), c.code) << c.name;
        EXPECT_EQ(classify_datekey_name_in(index, &item, nullptr), c.code) << c.name;
    }
    for (const std::string& name : names_of_every_family()) {
        const KeywordItem item = item_of(name);
        ASSERT_EQ(classify_datekey_name_in(index, &item, nullptr), classify_datekey_name(&item, nullptr)) << name;
    }
}

TEST_F(DateKeyTest, NthWeekdayNamesRoundTrip) {
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // 12 months times 7 weekdays times 5 values of n is 420 codes; the range checks plus the seen
    // flags prove each name gets a distinct code in 9000 to 9419.
    std::vector<bool> seen(420, false);
    for (int month = 1; month <= 12; ++month) {
        for (int weekday = 1; weekday <= 7; ++weekday) {
            for (int n = 1; n <= 5; ++n) {
                // Any first character is accepted before n, here W.
                std::string name = "W";
                name += std::to_string(n);
                name += 'W';
                name += std::to_string(weekday);
                name += months[month - 1];
                name += "YR";
                std::int32_t got_n = 0, got_weekday = 0, got_month = 0;
                const std::int32_t code =
                    decode_nth_weekday_name(name.data(), static_cast<int>(name.size()), &got_n, &got_weekday, &got_month);
                ASSERT_GE(code, DATEKEY_NTH_WEEKDAY_FIRST) << name;
                ASSERT_LE(code, DATEKEY_NTH_WEEKDAY_LAST) << name;
                EXPECT_FALSE(seen[code - DATEKEY_NTH_WEEKDAY_FIRST]) << name;
                seen[code - DATEKEY_NTH_WEEKDAY_FIRST] = true;
                EXPECT_EQ(got_n, n);
                EXPECT_EQ(got_weekday, weekday);
                EXPECT_EQ(got_month, month);
            }
        }
    }
}

TEST_F(DateKeyTest, OutlierNamesDecode) {
    struct Case {
        std::string name;
        std::int32_t code;
        double value;
        std::int32_t kind;
        std::int32_t extra;
    };
    // 37815 below is 10 h, 30 min and 15 s (36000 + 1800 + 15) added to the day's seconds.
    const double jan1 = 21915;  // 1 January 2020
    // The h, m and s separators read in either case, a five-digit year is accepted, and the TLS
    // integer goes to extra whatever the timing kind.
    const Case cases[] = {
        {"AO12OBS", 101, 12, TIMING_OBS, 0},
        {"ls01jan2020d", 102, jan1, TIMING_DATE, 0},
        {"TLS01JAN2020D3", 111, jan1, TIMING_DATE, 3},
        {"TLS5OBS12", 111, 5, TIMING_OBS, 12},
        {"TLS01JAN2020:00:00:01DT7", 111, jan1 * 86400 + 1, TIMING_DATETIME, 7},
        {"AO01JAN2020h10m30s15DT", 101, jan1 * 86400 + 37815, TIMING_DATETIME, 0},
        {"AO01JAN2020H10M30S15DT", 101, jan1 * 86400 + 37815, TIMING_DATETIME, 0},
        {"AO01JAN20000h10m30s15DT", 101, 6588971.0 * 86400 + 37815, TIMING_DATETIME, 0},
        {"AO01JAN20000D", 101, 6588971, TIMING_DATE, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        std::int32_t kind = 0, extra = -1;
        int status = -1;
        EXPECT_EQ(decode_outlier_name(c.name.data(), static_cast<int>(c.name.size()), false, &value, &kind, &extra,
                                      &status),
                  c.code)
            << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(extra, c.extra) << c.name;
        EXPECT_EQ(status, 0) << c.name;
    }
    // Every failing name leaves the value missing; an unknown prefix such as XX leaves the status
    // 0, while a known prefix with an unreadable rest gives OUTLIER_NOT_DECODED.
    for (const std::string name : {"TLS01JAN2020D", "TLS12OBS", "AO.OBS", "AOOBS", "AO01JAN2020", "LS99XYZ2020D", "XX12OBS"}) {
        double value = 0;
        std::int32_t kind = -1, extra = -1;
        int status = -1;
        EXPECT_EQ(decode_outlier_name(name.data(), static_cast<int>(name.size()), false, &value, &kind, &extra, &status), 0)
            << name;
        EXPECT_TRUE(same_bits(value, MISSING)) << name;
        EXPECT_EQ(status, name == "XX12OBS" ? 0 : OUTLIER_NOT_DECODED) << name;
    }
}

TEST_F(DateKeyTest, TimeTextsRoundTripFrom1582To20000) {
    // The day range covers the years 1582 to 20000 named by the test, with days around 0 and
    // around the move to five-digit years added to every 4999th day.
    const std::int64_t first = -138061, last = 6589335;
    std::vector<std::int64_t> days{first, first + 1, -1, 0, 1, 21915, 6588970, 6588971, last - 1, last};
    for (std::int64_t day = first; day <= last; day += 4999) days.push_back(day);
    char name[EVENT_TIME_TEXT_MAX];
    for (const std::int64_t day : days) {
        // Multiplying by 7919 spreads the times over the whole day; floor_mod keeps the seconds at
        // or above 0 for negative days.
        const auto seconds_of_day = static_cast<double>(floor_mod(day * 7919, 86400));
        const struct {
            std::int32_t kind;
            double value;
        } values[] = {{TIMING_DATE, static_cast<double>(day)},
                      {TIMING_DATETIME, static_cast<double>(day) * 86400 + seconds_of_day},
                      {TIMING_OBS, static_cast<double>(day)}};
        for (const auto& v : values) {
            const int length = format_event_time_name(v.value, v.kind, name);
            ASSERT_GT(length, 0) << day;
            ASSERT_EQ(static_cast<std::size_t>(length), std::strlen(name));
            // The DT form must write h, m and s instead of colons, so a name never holds a colon.
            ASSERT_EQ(std::strchr(name, ':'), nullptr) << name;
            double value = 0;
            std::int32_t kind = 0;
            ASSERT_EQ(parse_event_time_text(name, length, &value, &kind), 0) << name;
            EXPECT_EQ(value, v.value) << name;
            EXPECT_EQ(kind, v.kind) << name;
            // Prefixing LS makes the time name an outlier name; already_upper true has it read
            // without first upper-casing a copy.
            const std::string outlier = std::string("LS") + name;
            std::int32_t extra = 0;
            int status = 0;
            EXPECT_EQ(decode_outlier_name(outlier.data(), static_cast<int>(outlier.size()), true, &value, &kind, &extra,
                                          &status),
                      DATEKEY_LS)
                << outlier;
            EXPECT_EQ(value, v.value) << outlier;
        }
    }
    // Timing kind 9 is none of DATE, DATETIME or INT, so nothing is written and the length is -1.
    EXPECT_EQ(format_event_time_text(1, 9, name), -1);
    EXPECT_EQ(format_event_time_text(21915, TIMING_DATE, name), 9);
    EXPECT_STREQ(name, "01JAN2020");
    // One hour past midnight gives a 20-character name: 9 for the date, 9 for h01m00s00 and 2 for
    // DT.
    EXPECT_EQ(format_event_time_name(21915 * 86400.0 + 3600, TIMING_DATETIME, name), 20);
    EXPECT_STREQ(name, "01JAN2020h01m00s00DT");
}

TEST_F(DateKeyTest, TheTlsIntegerReadsAfterTheSuffix) {
    struct Case {
        const char* text;
        std::int32_t kind;
        int status;
        double value;
    };
    // The integer is read only after the suffix of the given kind: 7OBS3 has no D suffix for a
    // date, and a text ending at its suffix has no integer; each failure sets the value to
    // missing.
    for (const Case c : {Case{"01JAN2020D12", TIMING_DATE, 0, 12}, Case{"7OBS-3", TIMING_OBS, 0, -3},
                         Case{"01JAN2020:00:00:00DT4", TIMING_DATETIME, 0, 4},
                         Case{"01JAN2020D", TIMING_DATE, TIME_TEXT_NO_FORM, MISSING},
                         Case{"7OBS3", TIMING_DATE, TIME_TEXT_NO_FORM, MISSING},
                         Case{"nothing", TIMING_OBS, TIME_TEXT_NO_FORM, MISSING}}) {
        double value = 0;
        EXPECT_EQ(read_time_with_informat(c.text, static_cast<int>(std::strlen(c.text)), c.kind, &value), c.status)
            << c.text;
        EXPECT_TRUE(same_bits(value, c.value)) << c.text;
    }
    double value = 0;
    std::int32_t kind = 0;
    // Digits without an OBS, DT or D suffix fit no form.
    EXPECT_EQ(parse_event_time_text("12345", 5, &value, &kind), TIME_TEXT_NO_FORM);
}

TEST_F(DateKeyTest, EventNamesClassifyOnlyWithALookupSet) {
    EventSet* set = new_event_set(nullptr);
    int status = 0;
    // Creates an event named StoreSale; the upper-case key name below still finds it in the lookup
    // set.
    new_event_of_class(set->parent, nullptr, "StoreSale", EVENT_CLASS_SIMPLE, &status);
    EXPECT_EQ(classify("STORESALE", set->parent), DATEKEY_EVENT);
    EXPECT_EQ(classify("STORESALE", nullptr), 0);
    // Predefined names are tried before the lookup set, so a set event could never take over
    // CHRISTMAS.
    EXPECT_EQ(classify("CHRISTMAS", set->parent), 24);  // a predefined name comes first
    destroy_event_set_pools(set);
}

TEST_F(DateKeyTest, WideTwinsAgreeWithTheNarrowEdition) {
    const char* names[] = {"MARCH", "DTMONTH_3", "QTR_1", "SATURDAY", "WEEKV_53", "R544QTR_4", "OBS_2",
                           "SEMIYEAR_2", "DTYEAR_21", "OBS_101", "DTQTR_5", "NOTHING", "CHRISTMAS"};
    for (const char* name : names) {
        std::int32_t narrow_kind = -1, wide_kind = -1;
        const std::u16string text = wide(name);
        const std::int32_t narrow = season_code_of_name(name, static_cast<int>(std::strlen(name)), &narrow_kind);
        EXPECT_EQ(seasonal_keyword_code(text.data(), static_cast<std::int64_t>(text.size()), &wide_kind), narrow) << name;
        if (narrow != 0) {
            EXPECT_EQ(wide_kind, narrow_kind) << name;
        }
    }
    // Codes 20 to 44 are the built-in holidays; the catalogue text of each must give back its code
    // when read as a localized name.
    for (std::int32_t code = 20; code <= 44; ++code) {
        const std::u16string text = wide(catalogue_text(code));
        EXPECT_EQ(holiday_code_of_localized_name(text.data(), static_cast<std::int64_t>(text.size())), code);
    }
    for (const char* name : {"AO12OBS", "LS01JAN2020D", "TLS01JAN2020D3", "TLS01JAN2020D", "AO01JAN2020h10m30s15DT",
                             "tc01jan20000d", "NLS1JAN2020D", "AO31FEB2020D", "XYZ"}) {
        double narrow_value = 0, wide_value = 0;
        std::int32_t narrow_kind = 0, wide_kind = 0, narrow_extra = 0, wide_extra = 0;
        int narrow_status = 0, wide_status = 0;
        const std::u16string text = wide(name);
        const std::int32_t narrow = decode_outlier_name(name, static_cast<int>(std::strlen(name)), false, &narrow_value,
                                                        &narrow_kind, &narrow_extra, &narrow_status);
        EXPECT_EQ(parse_outlier_keyword(text.data(), static_cast<std::int64_t>(text.size()), &wide_value, &wide_kind,
                                        &wide_extra, &wide_status),
                  narrow)
            << name;
        EXPECT_TRUE(same_bits(wide_value, narrow_value)) << name;
        EXPECT_EQ(wide_kind, narrow_kind) << name;
        EXPECT_EQ(wide_extra, narrow_extra) << name;
    }
    // Dates in the outlier names were read by the format extension, and every holiday journal the
    // lookups opened has been closed again.
    EXPECT_GT(bound_.host.environment().counters.extension_loads["hxefmt"], 0);
    EXPECT_EQ(bound_.host.environment().counters.open_journals(), 0);
}

TEST_F(DateKeyTest, WideFormsOnlyTheUtf16EditionReads) {
    struct Case {
        std::u16string name;
        std::int32_t code;
        std::int32_t kind;
    };
    // Season names and base words in any letter case, and interval_n of any kind above HOUR.
    const Case cases[] = {
        {u"MONTH_3", 1203, KIND_MONTH}, {u"march", 1203, KIND_MONTH},  {u"qtr_4", 404, KIND_QTR},
        {u"Week_53", 5353, KIND_WEEK},  {u"DAY_1", 701, KIND_DAY},     {u"MONTH_13", 0, 0},
        {u"MONTH_0", 0, 0},             {u"YEAR_2", 0, 0},             {u"obs_100", 200, KIND_OBS},
        {u"R445MON_12", 1312, KIND_R445MON}, {u"MONTH_", 0, 0},        {u"_3", 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t kind = 0;
        EXPECT_EQ(seasonal_keyword_code(c.name.data(), static_cast<std::int64_t>(c.name.size()), &kind), c.code)
            << std::string(c.name.begin(), c.name.end());
        if (c.code != 0) {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

TEST(DateKeyWide, FixtureLanguageHolidayNames) {
    // The fixture journal language gives the holidays other names, so the English CHRISTMAS and
    // HALLOWEEN give 0 while noël matches in either case.
    refhost::BoundHost bound(refhost::HostSettings{.journal_language = refhost::JournalLanguage::Fixture});
    struct Case {
        std::u16string name;
        std::int32_t code;
    };
    for (const Case& c : {Case{u"noël", 24}, Case{u"NOËL", 24}, Case{u"Pâques", 20}, Case{u"nouvelan", 31},
                          Case{u"CHRISTMAS", 0}, Case{u"Labor", 28}, Case{u"HALLOWEEN", 0}}) {
        EXPECT_EQ(holiday_code_of_localized_name(c.name.data(), static_cast<std::int64_t>(c.name.size())), c.code)
            << std::string(c.name.begin(), c.name.end());
    }
    std::int32_t kind = 0;
    // Season names still come from the catalogue, not the journal, so MARCH keeps its code.
    EXPECT_EQ(seasonal_keyword_code(u"MARCH", 5, &kind), 1203);
    EXPECT_EQ(bound.host.environment().counters.open_journals(), 0);
}

TEST(DateKeyWide, WithoutTheExtensionNoOutlierReads) {
    refhost::BoundHost bound;
    HostEnvironment* environment = bound.host.block()->environment;
    auto* load = environment->load_extension;
    // A loader that always returns null stands for a host without the format extension; the real
    // loader is put back at the end.
    environment->load_extension = [](HostEnvironment*, const char16_t*, std::int64_t, void*) -> void* { return nullptr; };
    double value = 0;
    std::int32_t kind = 0, extra = 0;
    int status = 0;
    EXPECT_EQ(parse_outlier_keyword(u"AO12OBS", 7, &value, &kind, &extra, &status), 0);
    EXPECT_EQ(status, OUTLIER_NOT_DECODED);
    environment->load_extension = load;
}

// The extension reads only the en_US locale and only the DATE and DATETIME readers; month names
// must be English, and a form such as 2021-12-25 is refused.
TEST(FormatExtension, ReadsDatesAndDatetimesForEnUs) {
    refhost::BoundHost bound;
    HostEnvironment* environment = bound.host.block()->environment;
    auto* extension = static_cast<FormatExtension*>(
        environment->load_extension(environment, FORMAT_EXTENSION_NAME, FORMAT_EXTENSION_NAME_LENGTH, nullptr));
    ASSERT_NE(extension, nullptr);
    double value = 0;
    EXPECT_EQ(extension->read_value(extension, "en_US", FORMAT_READER_DATE, u"25dec2021", 9, &value), 0);
    EXPECT_EQ(value, 22639);
    EXPECT_EQ(extension->read_value(extension, "en_US", FORMAT_READER_DATETIME, u"25DEC2021:10:00:00", 18, &value), 0);
    EXPECT_EQ(value, 22639.0 * 86400 + 36000);
    value = 5;
    EXPECT_NE(extension->read_value(extension, "fr_FR", FORMAT_READER_DATE, u"25DEC2021", 9, &value), 0);
    EXPECT_NE(extension->read_value(extension, "en_US", 4, u"12", 2, &value), 0);
    EXPECT_NE(extension->read_value(extension, "en_US", FORMAT_READER_DATE, u"25DÉC2021", 9, &value), 0);
    EXPECT_NE(extension->read_value(extension, "en_US", FORMAT_READER_DATE, u"2021-12-25", 10, &value), 0);
    EXPECT_EQ(value, 5);
}

}  // namespace
