/*
 * Tests for the interval-name code: writing a parsed record back as a name, building records from
 * a kind, multiplier and shift, deriving the shift interval, choosing a default display format,
 * and looking up a format's category and value type in the sorted format table. Most checks go one
 * of two ways. Some parse a name, print it and parse the print again. Others build a record
 * directly and compare it byte for byte with the record that parsing the equivalent text produces.
 * Every test first constructs a refhost::BoundHost and keeps it alive for its whole body, since
 * the calls under test run against that host.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "interval/format_table.h"
#include "interval/interval_names.h"

namespace {

// A failed parse is only an EXPECT, so the test goes on with the zero-initialised record; the name
// is streamed so the failure shows which input broke. A length of -1 is used with NUL-terminated
// names, while the record-building test passes an explicit size.
IntervalSpec parsed(const char* name) {
    IntervalSpec interval{};
    EXPECT_EQ(parse_interval_name(name, -1, &interval), 0) << name;
    return interval;
}

// The 64-byte buffer is pre-filled with '#' so that a missing terminator shows up. Capacity goes
// in through `length` and the written length comes back through it. Because the capacity (32 by
// default) is below 64, buffer[length] always stays inside the array.
std::string printed(const IntervalSpec& interval, int capacity = 32) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int length = capacity;
    EXPECT_EQ(format_interval_name(buffer, &length, &interval), 0);
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer, length);
}

// The printed form is canonical rather than a copy of the input. It is upper-cased and takes
// aliases (ANNUAL to YEAR, DTHOUR to HOUR). Bare digits become OBS, and a multiplier with no shift
// gets a trailing '.'. The weekend list 17W is dropped, and weekend digits come out sorted (642
// becomes 246).
TEST(FormatIntervalName, WritesNamesBack) {
    refhost::BoundHost bound;
    struct Case {
        const char* name;
        const char* printed;
    };
    constexpr Case kCases[] = {
        {"DTMONTH3.2", "DTMONTH3.2"}, {"month", "MONTH"},       {"MONTH3", "MONTH3."},
        {"QTR.2", "QTR.2"},           {"WEEK", "WEEK1."},       {"DTWEEK", "DTWEEK"},
        {"WEEK2.3", "WEEK2.3"},       {"WEEKDAY17W", "WEEKDAY"}, {"WEEKDAY1W", "WEEKDAY1W"},
        {"WEEKDAY642W3.2", "WEEKDAY246W3.2"},                   {"DTWEEKDAY7W", "DTWEEKDAY7W"},
        {"DTHOUR", "HOUR"},           {"THOUR2", "HOUR2."},     {"DTDAY", "DTDAY"},
        {"12", "OBS12."},             {"OBS", "OBS"},           {"NONE", "NONE"},
        {"r445qtr.2", "R445QTR.2"},   {"ANNUAL", "YEAR"},       {"TENDAY", "TENDAY"},
        {"YR2147483647.99999999", "YEAR2147483647.99999999"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const IntervalSpec interval = parsed(c.name);
        const std::string text = printed(interval);
        EXPECT_EQ(text, c.printed);
        // What is written reads back as the same interval (when it is not too long a name:
        // YEAR2147483647.99999999 is the longest there is).
        if (text.size() > INTERVAL_NAME_MAX) continue;
        // Only the meaning fields are compared, never `name`, because the record keeps the name as
        // the caller gave it and "month" and "MONTH" differ there.
        const IntervalSpec again = parsed(text.c_str());
        EXPECT_EQ(again.kind, interval.kind);
        EXPECT_EQ(again.domain, interval.domain);
        EXPECT_EQ(again.multiplier, interval.multiplier);
        EXPECT_EQ(again.shift_index, interval.shift_index);
        EXPECT_EQ(std::memcmp(again.weekend, interval.weekend, 7), 0);
    }
}

// "MONTH" needs six bytes with its terminator. So a capacity of 5 gives 101 (NAME_BAD_LENGTH),
// while 6 succeeds and reports length 5, which leaves the NUL out of the count. A null buffer or a
// null record gives 1001 (NAME_NULL).
TEST(FormatIntervalName, CapacityNullsAndCustomNames) {
    refhost::BoundHost bound;
    const IntervalSpec month = parsed("MONTH");
    char buffer[16];
    int length = 5;
    EXPECT_EQ(format_interval_name(buffer, &length, &month), 101);
    length = 6;
    EXPECT_EQ(format_interval_name(buffer, &length, &month), 0);
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(buffer, "MONTH");
    length = 16;
    EXPECT_EQ(format_interval_name(nullptr, &length, &month), 1001);
    EXPECT_EQ(format_interval_name(buffer, &length, nullptr), 1001);

    // A custom interval is written as its name, blank-filled to the capacity.
    IntervalSpec custom{};
    // The custom name is copied without a NUL and is known only through name_length 6. The output
    // should be the name, a NUL, then three blanks to reach capacity 10, with byte 10 still '#'. A
    // capacity of 6 leaves no room for the terminator and fails with 101.
    custom.kind = KIND_CUSTOM;
    custom.domain = 'd';
    custom.multiplier = 2;
    std::memcpy(custom.name, "MyCal2", 6);
    custom.name_length = 6;
    std::memset(buffer, '#', sizeof buffer);
    length = 10;
    ASSERT_EQ(format_interval_name(buffer, &length, &custom), 0);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(buffer, 10), std::string("MyCal2\0   ", 10));
    EXPECT_EQ(buffer[10], '#');
    length = 6;
    EXPECT_EQ(format_interval_name(buffer, &length, &custom), 101);
}

TEST(IntervalSpecOfKind, EveryCode) {
    refhost::BoundHost bound;
    int kinds = 0;
    // The loop runs past both ends of the uint8_t kind range: -1 and 256 must be rejected with
    // status 1, like every other code that is no kind.
    for (int code = -1; code <= 256; ++code) {
        IntervalSpec interval{};
        const int status = interval_spec_of_kind(code, &interval);
        if (status != 0) {
            EXPECT_EQ(status, 1) << code;
            continue;
        }
        ++kinds;
        EXPECT_EQ(interval.kind, code);
        EXPECT_EQ(interval.multiplier, 1);
        EXPECT_EQ(interval.shift_index, 0);
        // Base names never carry a prefix.
        EXPECT_EQ(interval.domain, code == 0 ? 'u' : code == 1 ? 'o' : code < KIND_DAY ? 's' : 'd');
    }
    // The 25 accepted codes are every enumerator except KIND_CUSTOM, which has no base record
    // (checked below).
    EXPECT_EQ(kinds, 25);
    IntervalSpec interval{};
    ASSERT_EQ(interval_spec_of_kind(KIND_R445YR, &interval), 0);
    EXPECT_EQ(std::string(interval.name, interval.name_length), "R445YR");
    EXPECT_EQ(interval_spec_of_kind(KIND_CUSTOM, &interval), 1);
}

// A multiplier or shift of 0 is left out of the name, while an explicit 1 is kept ("MONTH1"). The
// shift argument is the number written after the dot ("WEEK.7"). Failures map to
// NAME_BAD_MULTIPLIER (1), NAME_BAD_SHIFT (2), NAME_UNKNOWN (103) or NAME_BAD_LENGTH (101). The
// last case's 25-character name is over INTERVAL_NAME_MAX (21).
TEST(BuildIntervalSpec, FromKindMultiplierAndShift) {
    refhost::BoundHost bound;
    struct Case {
        int kind, multiplier, shift, status;
        const char* name;
    };
    constexpr Case kCases[] = {
        {KIND_MONTH, 3, 2, 0, "MONTH3.2"},
        {KIND_MONTH, 0, 0, 0, "MONTH"},
        {KIND_MONTH, 1, 0, 0, "MONTH1"},
        {KIND_WEEK, 0, 7, 0, "WEEK.7"},
        {KIND_WEEKDAY, 2, 0, 0, "WEEKDAY2"},
        {KIND_MONTH, 0, 5, 2, nullptr},     // shift 5 of a single month
        {KIND_CUSTOM, 1, 0, 103, nullptr},  // the custom kind has no base name
        {2, 1, 0, 103, nullptr},            // 2 is no kind
        {KIND_NONE, 2, 0, 103, nullptr},    // NONE2
        {KIND_MONTH, -1, 0, 1, nullptr},
        {KIND_MONTH, 1, -1, 2, nullptr},
        {KIND_YEAR, 2147483647, 2147483647, 101, nullptr},  // YEAR2147483647.2147483647 is too long
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        IntervalSpec interval{};
        // ASSERT inside the loop stops the whole test at the first case whose status differs, so
        // the later cases do not run on a mismatch.
        ASSERT_EQ(build_interval_spec(c.kind, c.multiplier, c.shift, &interval), c.status);
        if (c.name != nullptr) {
            EXPECT_EQ(std::string(interval.name, interval.name_length), c.name);
        }
    }
}

// A record built from a kind, a prefix, a weekend list, a multiplier and a shift is the
// one the text "[DT]base[days W][multiplier][.shift]" parses to: same status, same bytes.
TEST(BuildIntervalRecord, BuiltDirectlyAsItsTextParses) {
    refhost::BoundHost bound;
    // kinds[k] is paired with base_names[k] by position, so both arrays must stay in the same
    // order. The last three entries (KIND_CUSTOM, 2, 255) have no base name and are only expected
    // to return NAME_UNKNOWN.
    const int kinds[] = {KIND_NONE,    KIND_OBS,     KIND_SECOND,  KIND_MINUTE,   KIND_HOUR,    KIND_DAY,
                         KIND_WEEKDAY, KIND_WEEK,    KIND_WEEKV,   KIND_TENDAY,   KIND_SEMIMONTH,
                         KIND_MONTH,   KIND_R445MON, KIND_R454MON, KIND_R544MON,  KIND_QTR,
                         KIND_R445QTR, KIND_R454QTR, KIND_R544QTR, KIND_SEMIYEAR, KIND_YEAR,
                         KIND_R445YR,  KIND_R454YR,  KIND_R544YR,  KIND_YEARV,    KIND_CUSTOM, 2, 255};
    // Both lists are 64-bit so that out-of-range values reach the functions under test: 2147483648
    // does not fit the int32 multiplier field, and negative values are included too. A 0 in either
    // list adds nothing to the text.
    const std::int64_t multipliers[] = {0, 1, 2, 3, 12, 52, 999999999, 2147483647, 2147483648, -1};
    const std::int64_t shifts[] = {0, 1, 2, 3, 4, 6, 7, 12, 13, 52, 53, 24, 2147483647, -5};
    const char* const base_names[] = {"NONE", "OBS", "SECOND", "MINUTE", "HOUR", "DAY", "WEEKDAY", "WEEK",
                                      "WEEKV", "TENDAY", "SEMIMONTH", "MONTH", "R445MON", "R454MON",
                                      "R544MON", "QTR", "R445QTR", "R454QTR", "R544QTR", "SEMIYEAR",
                                      "YEAR", "R445YR", "R454YR", "R544YR", "YEARV"};
    int compared = 0;
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        const int kind = kinds[k];
        for (const bool datetime : {false, true}) {
            // No list, every list for WEEKDAY, and for the others a list that only a parse
            // answers for.
            for (int weekend = -1; weekend < 128; ++weekend) {
                // A weekend value of -1 means no list. WEEKDAY goes through all 128 lists, while
                // other kinds stop after 0x41, covering -1 through 65.
                if (kind != KIND_WEEKDAY && weekend > 0x41) break;
                std::uint8_t flags[7] = {};
                // Bit d of `weekend` sets flags[d], which is written as digit '1'+d. For example,
                // weekend 5 has bits 0 and 2 set and yields "13W".
                for (int d = 0; d < 7; ++d) flags[d] = static_cast<std::uint8_t>((weekend >> d) & 1);
                for (const std::int64_t multiplier : multipliers) {
                    for (const std::int64_t shift : shifts) {
                        IntervalSpec direct;
                        // Both records are filled with the same 0x5A pattern before the calls. So
                        // the byte-wise compare at the end also requires the two paths to write
                        // the same padding and unused name bytes, or to leave the same ones
                        // untouched.
                        std::memset(&direct, 0x5A, sizeof direct);
                        const int direct_status = build_interval_record(kind, datetime, weekend < 0 ? nullptr : flags,
                                                                        multiplier, shift, &direct);
                        if (k >= std::size(base_names)) {
                            EXPECT_EQ(direct_status, NAME_UNKNOWN) << kind;
                            continue;
                        }
                        std::string text = datetime ? "DT" : "";
                        text += base_names[k];
                        if (weekend >= 0) {
                            for (int d = 0; d < 7; ++d) {
                                if (flags[d] != 0) text += static_cast<char>('1' + d);
                            }
                            text += 'W';
                        }
                        // Example: MONTH, datetime, weekend 3, multiplier 12 and shift 2 build the
                        // text "DTMONTH12W12.2". A negative shift is written as ".-5".
                        if (multiplier != 0) text += std::to_string(multiplier);
                        if (shift != 0) {
                            text += '.';
                            text += std::to_string(shift);
                        }
                        IntervalSpec by_text;
                        std::memset(&by_text, 0x5A, sizeof by_text);
                        // The explicit length is passed here because the text is a std::string,
                        // not a literal.
                        const int text_status = parse_interval_name(text.data(), static_cast<int>(text.size()), &by_text);
                        ASSERT_EQ(direct_status, text_status) << text;
                        ASSERT_EQ(std::memcmp(&direct, &by_text, sizeof direct), 0) << text;
                        ++compared;
                    }
                }
            }
        }
    }
    // The lower bound catches a loop that silently stops comparing, for example if the `continue`
    // above starts firing for real kinds.
    EXPECT_GT(compared, 20000);
}

// Every shift interval has multiplier 1 and shift_index 0. Weeks map to DAY, QTR, SEMIYEAR and
// YEAR map to MONTH, the retail quarter and year kinds map to their MON kind, and YEARV maps to
// WEEKV. A DT prefix or seconds domain is kept, and a non-default weekend list stays on WEEKDAY.
TEST(ShiftIntervalOf, EveryKind) {
    refhost::BoundHost bound;
    struct Case {
        const char* name;
        const char* shift;
        int kind;
        char domain;
    };
    constexpr Case kCases[] = {
        {"NONE", "NONE", KIND_NONE, 'u'},           {"OBS3", "OBS", KIND_OBS, 'o'},
        {"SECOND", "DTSECOND", KIND_SECOND, 's'},    {"MINUTE2", "DTMINUTE", KIND_MINUTE, 's'},
        {"DTHOUR", "DTHOUR", KIND_HOUR, 's'},      {"DAY3.2", "DAY", KIND_DAY, 'd'},
        {"WEEK", "DAY", KIND_DAY, 'd'},           {"DTWEEK", "DTDAY", KIND_DAY, 's'},
        {"WEEKV", "DAY", KIND_DAY, 'd'},          {"WEEKDAY", "WEEKDAY", KIND_WEEKDAY, 'd'},
        {"WEEKDAY17W", "WEEKDAY", KIND_WEEKDAY, 'd'}, {"WEEKDAY1W2", "WEEKDAY1W", KIND_WEEKDAY, 'd'},
        {"DTWEEKDAY67W", "DTWEEKDAY67W", KIND_WEEKDAY, 's'},
        {"TENDAY", "TENDAY", KIND_TENDAY, 'd'},      {"SEMIMONTH3", "SEMIMONTH", KIND_SEMIMONTH, 'd'},
        {"MONTH", "MONTH", KIND_MONTH, 'd'},        {"QTR", "MONTH", KIND_MONTH, 'd'},
        {"SEMIYEAR", "MONTH", KIND_MONTH, 'd'},     {"DTYEAR", "DTMONTH", KIND_MONTH, 's'},
        {"R445MON", "R445MON", KIND_R445MON, 'd'},    {"R445QTR", "R445MON", KIND_R445MON, 'd'},
        {"R445YR", "R445MON", KIND_R445MON, 'd'},     {"R454QTR", "R454MON", KIND_R454MON, 'd'},
        {"R454YR", "R454MON", KIND_R454MON, 'd'},     {"R544QTR", "R544MON", KIND_R544MON, 'd'},
        {"DTR544YR", "DTR544MON", KIND_R544MON, 's'}, {"YEARV", "WEEKV", KIND_WEEKV, 'd'},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const IntervalSpec interval = parsed(c.name);
        IntervalSpec out;
        std::memset(&out, 0x5A, sizeof out);
        ASSERT_EQ(shift_interval_of(&interval, &out), 0);
        EXPECT_EQ(std::string(out.name, out.name_length), c.shift);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.domain, c.domain);
        EXPECT_EQ(out.multiplier, 1);
        EXPECT_EQ(out.shift_index, 0);
    }
    IntervalSpec bogus{};
    bogus.kind = 2;
    bogus.domain = 'd';
    IntervalSpec out;
    std::memset(&out, 0x5A, sizeof out);
    // For a code that is no kind, the status is 2 and the output must equal a value-initialised
    // record. A failure therefore clears the 0x5A fill instead of leaving it behind.
    EXPECT_EQ(shift_interval_of(&bogus, &out), 2);
    const IntervalSpec zero{};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
}

// The shift interval built directly is the one its name parses to, field for field, for
// every kind (and codes that are none) in every domain, with every weekend list, several
// multipliers and shifts.
TEST(ShiftIntervalOf, BuiltDirectlyAsItsNameParses) {
    refhost::BoundHost bound;
    // Codes 2, 26, 66 and 255 are no kinds, and '\0' is no domain. These cases check that both
    // paths fail the same way, not only that they succeed the same way.
    const int kinds[] = {KIND_NONE,    KIND_OBS,     KIND_SECOND,  KIND_MINUTE,   KIND_HOUR,    KIND_DAY,
                         KIND_WEEKDAY, KIND_WEEK,    KIND_WEEKV,   KIND_TENDAY,   KIND_SEMIMONTH,
                         KIND_MONTH,   KIND_R445MON, KIND_R454MON, KIND_R544MON,  KIND_QTR,
                         KIND_R445QTR, KIND_R454QTR, KIND_R544QTR, KIND_SEMIYEAR, KIND_YEAR,
                         KIND_R445YR,  KIND_R454YR,  KIND_R544YR,  KIND_YEARV,    2, 26, 66, 255};
    int compared = 0;
    for (const int kind : kinds) {
        for (const char domain : {DOMAIN_DATE, DOMAIN_SECONDS, DOMAIN_OBS, DOMAIN_NONE, '\0'}) {
            for (int weekend = 0; weekend < 128; ++weekend) {
                if (kind != KIND_WEEKDAY && weekend != 0x41) continue;
                for (const int multiplier : {1, 3, 2147483647}) {
                    for (const int shift_index : {0, 4, 2147483646}) {
                        IntervalSpec interval{};
                        interval.kind = static_cast<std::uint8_t>(kind);
                        interval.domain = domain;
                        interval.multiplier = multiplier;
                        interval.shift_index = shift_index;
                        for (int d = 0; d < 7; ++d) interval.weekend[d] = (weekend >> d) & 1;
                        IntervalSpec direct;
                        IntervalSpec by_name;
                        std::memset(&direct, 0x5A, sizeof direct);
                        // Unlike the record test, the two outputs start with different patterns
                        // (0x5A and 0xA5). Any byte that either function leaves unwritten makes
                        // memcmp fail, even on an error status.
                        std::memset(&by_name, 0xA5, sizeof by_name);
                        const int direct_status = shift_interval_of(&interval, &direct);
                        const int name_status = shift_interval_by_name(&interval, &by_name);
                        ASSERT_EQ(direct_status, name_status) << kind << " " << domain << " " << weekend;
                        ASSERT_EQ(std::memcmp(&direct, &by_name, sizeof direct), 0)
                            << kind << " " << domain << " " << weekend;
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

// A custom name parsed once stands for its own parse: the shift interval taken from the
// parsed record is the one found by parsing its name again, field for field, whether the
// name carries a multiplier and shift, a shorter name the catalogue knows, or neither.
TEST(ShiftIntervalOf, ParsedCustomRecordAsItsNameParses) {
    refhost::BoundHost bound;
    // One member is read under a date format and the other under a datetime format. INTERVALDS
    // maps TEN and ten3 to the first member and STAMP to the second. That is why the lower- and
    // mixed-case names below must still parse as KIND_CUSTOM.
    bound.host.data_sets().put_work_member("TENS", "BEGIN:DATE9.\n2021-01-01\n2021-01-11\n2021-01-21\n");
    bound.host.data_sets().put_work_member("STAMPS", "BEGIN:DATETIME20.\n1900000000\n1900086400\n");
    bound.host.options()["INTERVALDS"] = "TEN=TENS ten3=TENS STAMP=STAMPS";
    for (const char* name : {"TEN", "ten", "Ten2", "TEN3", "ten3", "TEN2.2", "TEN02.02", "stamp", "STAMP4.3"}) {
        IntervalSpec parsed{};
        ASSERT_EQ(parse_interval_name(name, -1, &parsed), NAME_OK) << name;
        ASSERT_EQ(parsed.kind, KIND_CUSTOM) << name;
        IntervalSpec direct;
        IntervalSpec by_name;
        std::memset(&direct, 0x5A, sizeof direct);
        std::memset(&by_name, 0xA5, sizeof by_name);
        // The statuses are asserted equal before the bytes are compared. The different fills below
        // make every output byte count, as in the previous test.
        ASSERT_EQ(shift_interval_of_parsed(&parsed, &direct), shift_interval_by_name(&parsed, &by_name)) << name;
        EXPECT_EQ(std::memcmp(&direct, &by_name, sizeof direct), 0) << name;
    }
}

// Each case gives the recommended format name with its long and short widths. A multiplier or
// shift widens the seconds formats (MINUTE 13 versus MINUTE2.2 16). A shift on QTR or YEAR
// switches to MONYY. A DT prefix turns date format names into their DT forms with the same widths.
TEST(DefaultIntervalFormat, EveryKindInBothDomains) {
    refhost::BoundHost bound;
    struct Case {
        const char* name;  // null: a null record
        const char* format;
        int long_width, short_width;
    };
    constexpr Case kCases[] = {
        {nullptr, "D", 9, 7},
        {"NONE", "D", 9, 7},
        {"OBS", "F", 6, 4},
        {"5.", "F", 6, 4},
        {"DTOBS", "DATETIME", 16, 16},  // observations counted in seconds
        {"SECOND", "DATETIME", 16, 16},
        {"MINUTE", "DATETIME", 13, 13},
        {"MINUTE2.2", "DATETIME", 16, 16},
        {"HOUR", "DATETIME", 10, 10},
        {"HOUR2.2", "DATETIME", 13, 13},
        {"DAY", "DATE", 9, 7},
        {"DTDAY", "DTDATE", 9, 7},
        {"WEEKDAY", "DATE", 9, 7},
        {"TENDAY", "DATE", 9, 7},
        {"DTSEMIMONTH", "DTDATE", 9, 7},
        {"WEEK", "WEEKDATX", 17, 15},
        {"DTWEEK.3", "DTWKDATX", 17, 15},
        {"WEEKV", "WEEKV", 9, 7},
        {"R445MON", "WEEKV", 9, 7},
        {"DTR454QTR", "DTWEEKV", 9, 7},
        {"R544YR", "WEEKV", 9, 7},
        {"YEARV", "WEEKV", 9, 7},
        {"MONTH", "MONYY", 7, 5},
        {"DTMONTH", "DTMONYY", 7, 5},
        {"SEMIYEAR", "MONYY", 7, 5},
        {"QTR", "YYQC", 6, 4},
        {"DTQTR", "DTYYQC", 6, 4},
        {"QTR.2", "MONYY", 7, 5},
        {"YEAR", "YEAR", 4, 2},
        {"DTYEAR", "DTYEAR", 4, 2},
        {"YEAR.3", "MONYY", 7, 5},
        {"DTYEAR.3", "DTMONYY", 7, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        IntervalSpec interval{};
        if (c.name != nullptr) interval = parsed(c.name);
        char name[32];
        // The outputs start at -1 so that the expectations prove the function wrote every one of
        // them.
        std::int16_t length = -1, long_width = -1, short_width = -1;
        default_interval_format(c.name != nullptr ? &interval : nullptr, name, &length, &long_width,
                                &short_width);
        EXPECT_EQ(std::string(name, length), c.format);
        EXPECT_EQ(long_width, c.long_width);
        EXPECT_EQ(short_width, c.short_width);
        // Every recommended format is a display format of the table, of the record's domain.
        // (DTWEEKV is the one the built-in table does not list.)
        const char category = format_category_of(name, length);
        if (std::string(name, length) == "DTWEEKV") {
            EXPECT_EQ(category, 0);
        } else if (interval.domain == 'd' || interval.domain == 's') {
            EXPECT_EQ(category, interval.domain);
        } else {
            EXPECT_EQ(category, 'o');
        }
    }
    // A code that is no kind: by its domain.
    IntervalSpec bogus{};
    bogus.kind = 2;
    char name[32];
    std::int16_t length = 0, long_width = 0, short_width = 0;
    bogus.domain = 'd';
    default_interval_format(&bogus, name, &length, &long_width, &short_width);
    // Only the long width is checked for these two codes, and the name buffer and widths are
    // reused from the first call.
    EXPECT_EQ(std::string(name, length) + " " + std::to_string(long_width), "DATE 9");
    bogus.domain = 's';
    default_interval_format(&bogus, name, &length, &long_width, &short_width);
    EXPECT_EQ(std::string(name, length) + " " + std::to_string(long_width), "DATETIME 16");
}

// The category is 'd', 's' or 'o'. The value type is 4 for number, 8 for date, 9 for time and 10
// for datetime, 0 for a listed format of another kind, and -1 for an unknown name. Matching is
// case-sensitive and ignores trailing blanks but not leading ones. It does not accept prefixes or
// extensions ("DAT", "DATEX").
TEST(FormatCategory, CategoriesAndValueTypes) {
    refhost::BoundHost bound;
    struct Case {
        const char* name;
        char category;
        int value_type;
    };
    constexpr Case kCases[] = {
        {"DATE", 'd', 8},     {"DATETIME", 's', 10}, {"TIME", 's', 9},    {"BEST", 'o', 4},
        {"$CHAR", 0, 0},      {"NOSUCH", 0, -1},     {"", 0, -1},         {"date", 0, -1},
        {"DATE    ", 'd', 8}, {" DATE", 0, -1},      {"DAT", 0, -1},      {"DATEX", 0, -1},
        {"MONYY", 'd', 8},    {"DTMONYY", 's', 10},  {"YYQC", 'd', 8},    {"WEEKV", 'd', 8},
        {"F", 'o', 4},        {"D", 'o', 4},         {"HHMMSS", 's', 9},  {"DOLLAR", 0, 0},
        {"LOGPROB", 0, 0},    {"MSEC", 0, 0},        {"$", 0, 0},         {"ZDV", 0, 0},
        {"$ANYDTIF", 'd', 8}, {"$VELNAME", 0, 0},    {"YYWEEKW", 'd', 8}, {"NLDATMMDL", 's', 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(std::strlen(c.name));
        EXPECT_EQ(format_category_of(c.name, n), c.category);
        EXPECT_EQ(format_value_type_of(c.name, n), c.value_type);
    }
    EXPECT_EQ(format_category_of(nullptr, 4), 0);
    EXPECT_EQ(format_value_type_of(nullptr, 4), -1);
    // The null-name calls above return their "not found" values without recording any fault on the
    // host.
    EXPECT_TRUE(bound.host.faults().empty());
}

// The lookup relies on the table being sorted; every row must be found by its own name.
TEST(FormatCategory, EveryRowIsFoundByItsName) {
    refhost::BoundHost bound;
    for (int i = 1; i < kFormatTableSize; ++i) {
        const int order = std::strcmp(kFormatTable[i - 1].name, kFormatTable[i].name);
        // The table must be strictly ascending by strcmp. A repeated name is allowed only when its
        // kind increases.
        EXPECT_TRUE(order < 0 || (order == 0 && kFormatTable[i - 1].kind < kFormatTable[i].kind))
            << kFormatTable[i].name;
    }
    for (const FormatRow& row : kFormatTable) {
        // The value type follows from the row's category: Number 4, Date 8, Time 9, Datetime 10,
        // and 0 for any other category.
        const int expected = row.category == FormatCategory::Number     ? 4
                             : row.category == FormatCategory::Date     ? 8
                             : row.category == FormatCategory::Time     ? 9
                             : row.category == FormatCategory::Datetime ? 10
                                                                        : 0;
        EXPECT_EQ(format_value_type_of(row.name, static_cast<int>(std::strlen(row.name))), expected)
            << row.name;
    }
}

}  // namespace

namespace {

// A host whose encoding writes format names in small letters.
int lower_case_transcode(const char* name, int length, char* buffer, int* length_in_out) {
    // The transcoder copies at most the smaller of the input length and the buffer capacity. It
    // lowers only ASCII capitals ('A' 65 plus 32 gives 'a' 97) and reports the copied length back
    // through length_in_out.
    const int n = length < *length_in_out ? length : *length_in_out;
    for (int i = 0; i < n; ++i) {
        const char c = name[i];
        buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    *length_in_out = n;
    return 0;
}

// Names are compared in the host's encoding: with another encoding the row is still found.
TEST(FormatCategory, ComparesInTheHostEncoding) {
    refhost::BoundHost bound;
    // The transcoder is registered as a void pointer, so its signature must match the one the
    // lookup calls it through. After this call, table names are compared in their lower-case
    // transcoded form: "datetime" matches, "DATETIME" no longer does, and trailing blanks are
    // still ignored ("yyqc  ").
    bound.host.services().set(refhost::service_id::host_transcode_name,
                              reinterpret_cast<void*>(&lower_case_transcode));
    EXPECT_EQ(format_category_of("datetime", 8), 's');
    EXPECT_EQ(format_value_type_of("yyqc  ", 6), 8);
    EXPECT_EQ(format_category_of("DATETIME", 8), 0);
    EXPECT_EQ(format_value_type_of("DATETIME", 8), -1);
}

}  // namespace
