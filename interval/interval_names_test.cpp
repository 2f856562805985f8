/*
 * Tests drive parse_interval_name over a table of names, checking the status and every field of
 * the record. They also cover the NUL-terminated form, agreement with the reference grammar in
 * both 8-bit and UTF-16 form, null pointers and bad lengths, upper-casing and character classes
 * taken from the host, and the full word list of match_interval_keyword. Each test first creates a
 * refhost::BoundHost, so host-dependent lookups such as mcn_host_block have a host behind them for
 * the duration of the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/testing/bound_host.h"
#include "interval/interval_names.h"
#include "interval/testing/reference_name_grammar.h"
#include "interval/wide_interval.h"

namespace {

// One expected outcome per name. Only rows with status 0 use the record fields; the other rows
// hold zeros and a null weekend because the test stops after the status check.
struct NameCase {
    const char* name;
    int status;
    int kind;
    char domain;
    int multiplier;
    // Zero-based: the text after the dot minus one, so "QTR2.3" expects 2 and "YEAR.12" expects
    // 11.
    int shift_index;
    // Seven minus the count of weekend days: "WEEKDAY67W3.2" flags Friday and Saturday ("0000011")
    // and expects 5; kinds other than WEEKDAY expect 0.
    int workdays;
    const char* weekend;  // Sunday first, '1' = weekend day
};

// Every kind except WEEKDAY keeps the seven weekend flags at zero, which the whole-record
// comparisons rely on.
constexpr const char* kNoWeekend = "0000000";

// One row per name: status and, for status 0, every field of the record.
constexpr NameCase kNames[] = {
    // Case, DT/T prefixes and TENDAY.
    {"month", 0, KIND_MONTH, 'd', 1, 0, 0, kNoWeekend},
    {"Month", 0, KIND_MONTH, 'd', 1, 0, 0, kNoWeekend},
    {"MONTH", 0, KIND_MONTH, 'd', 1, 0, 0, kNoWeekend},
    {"DTMONTH", 0, KIND_MONTH, 's', 1, 0, 0, kNoWeekend},
    {"dtMonth", 0, KIND_MONTH, 's', 1, 0, 0, kNoWeekend},
    {"TMONTH", 0, KIND_MONTH, 's', 1, 0, 0, kNoWeekend},
    {"TENDAY", 0, KIND_TENDAY, 'd', 1, 0, 0, kNoWeekend},
    {"DTTENDAY", 0, KIND_TENDAY, 's', 1, 0, 0, kNoWeekend},
    {"THOUR", 0, KIND_HOUR, 's', 1, 0, 0, kNoWeekend},
    {"HOUR", 0, KIND_HOUR, 's', 1, 0, 0, kNoWeekend},
    {"DTOBS", 0, KIND_OBS, 's', 1, 0, 0, kNoWeekend},
    {"OBS", 0, KIND_OBS, 'o', 1, 0, 0, kNoWeekend},
    {"NONE", 0, KIND_NONE, 'u', 1, 0, 0, kNoWeekend},
    {"DAY", 0, KIND_DAY, 'd', 1, 0, 0, kNoWeekend},
    {"DAILY", 0, KIND_DAY, 'd', 1, 0, 0, kNoWeekend},
    {"SEC", 0, KIND_SECOND, 's', 1, 0, 0, kNoWeekend},
    {"MIN", 0, KIND_MINUTE, 's', 1, 0, 0, kNoWeekend},
    {"MON", 0, KIND_MONTH, 'd', 1, 0, 0, kNoWeekend},
    {"SEMIANN", 0, KIND_SEMIYEAR, 'd', 1, 0, 0, kNoWeekend},
    {"ANNUALLY", 0, KIND_YEAR, 'd', 1, 0, 0, kNoWeekend},
    {"QUARTERLY", 0, KIND_QTR, 'd', 1, 0, 0, kNoWeekend},
    {"SEMIMONTHLY", 0, KIND_SEMIMONTH, 'd', 1, 0, 0, kNoWeekend},
    {"YEARV", 0, KIND_YEARV, 'd', 1, 0, 0, kNoWeekend},
    {"WEEKV", 0, KIND_WEEKV, 'd', 1, 0, 0, kNoWeekend},
    // Multipliers and shifts at their bounds.
    {"QTR2.3", 0, KIND_QTR, 'd', 2, 2, 0, kNoWeekend},
    {"QTR.3", 0, KIND_QTR, 'd', 1, 2, 0, kNoWeekend},
    {"QTR.4", 2, 0, 0, 0, 0, 0, nullptr},
    {"YEAR.12", 0, KIND_YEAR, 'd', 1, 11, 0, kNoWeekend},
    {"YEAR.13", 2, 0, 0, 0, 0, 0, nullptr},
    {"SEMIYEAR.6", 0, KIND_SEMIYEAR, 'd', 1, 5, 0, kNoWeekend},
    {"SEMIYEAR.7", 2, 0, 0, 0, 0, 0, nullptr},
    {"WEEK.7", 0, KIND_WEEK, 'd', 1, 6, 0, kNoWeekend},
    {"WEEK.8", 2, 0, 0, 0, 0, 0, nullptr},
    {"WEEKV2.14", 0, KIND_WEEKV, 'd', 2, 13, 0, kNoWeekend},
    {"YEARV.52", 0, KIND_YEARV, 'd', 1, 51, 0, kNoWeekend},
    {"YEARV.53", 2, 0, 0, 0, 0, 0, nullptr},
    {"MONTH0", 1, 0, 0, 0, 0, 0, nullptr},
    {"MONTH2147483647", 0, KIND_MONTH, 'd', 2147483647, 0, 0, kNoWeekend},
    {"MONTH2147483648", 1, 0, 0, 0, 0, 0, nullptr},
    {"MONTH99999999999999", 1, 0, 0, 0, 0, 0, nullptr},
    {"MONTH2.0", 2, 0, 0, 0, 0, 0, nullptr},
    {"MONTH.1", 0, KIND_MONTH, 'd', 1, 0, 0, kNoWeekend},
    {"MONTH3.", 0, KIND_MONTH, 'd', 3, 0, 0, kNoWeekend},
    {"MONTH.", 0, KIND_MONTH, 'd', 1, 0, 0, kNoWeekend},
    {"DAY.2147483648", 2, 0, 0, 0, 0, 0, nullptr},
    // multiplier x units above 2^31: the bound is taken exactly.
    {"YR2147483647.99999999", 0, KIND_YEAR, 'd', 2147483647, 99999998, 0, kNoWeekend},
    {"QTR1000000000.2999999", 0, KIND_QTR, 'd', 1000000000, 2999998, 0, kNoWeekend},
    {"SEMIMONTHLY1234567890", 0, KIND_SEMIMONTH, 'd', 1234567890, 0, 0, kNoWeekend},
    {"MONTH.1.2", 102, 0, 0, 0, 0, 0, nullptr},
    {"MONTH.X", 102, 0, 0, 0, 0, 0, nullptr},
    {"MONTH2W", 102, 0, 0, 0, 0, 0, nullptr},
    {"MONTH2X", 103, 0, 0, 0, 0, 0, nullptr},
    // Weekday weekends.
    {"WEEKDAY", 0, KIND_WEEKDAY, 'd', 1, 0, 5, "1000001"},
    {"WEEKDAYS", 0, KIND_WEEKDAY, 'd', 1, 0, 5, "1000001"},
    {"WEEKDAY17W", 0, KIND_WEEKDAY, 'd', 1, 0, 5, "1000001"},
    {"weekday17w", 0, KIND_WEEKDAY, 'd', 1, 0, 5, "1000001"},
    {"WEEKDAY1W", 0, KIND_WEEKDAY, 'd', 1, 0, 6, "1000000"},
    {"WEEKDAY11W", 0, KIND_WEEKDAY, 'd', 1, 0, 6, "1000000"},
    {"WEEKDAY123456W", 0, KIND_WEEKDAY, 'd', 1, 0, 1, "1111110"},
    {"WEEKDAY67W3.2", 0, KIND_WEEKDAY, 'd', 3, 1, 5, "0000011"},
    {"DTWEEKDAY17W", 0, KIND_WEEKDAY, 's', 1, 0, 5, "1000001"},
    {"WEEKDAY2.3", 2, 0, 0, 0, 0, 0, nullptr},
    {"WEEKDAY1234567W", 102, 0, 0, 0, 0, 0, nullptr},
    {"WEEKDAY8W", 102, 0, 0, 0, 0, 0, nullptr},
    {"WEEKDAY0W", 102, 0, 0, 0, 0, 0, nullptr},
    {"WEEKDAYW", 103, 0, 0, 0, 0, 0, nullptr},
    {"WEEK2W", 102, 0, 0, 0, 0, 0, nullptr},
    {"WEEKDAY1W2W", 103, 0, 0, 0, 0, 0, nullptr},
    // Retail names.
    {"R445YR", 0, KIND_R445YR, 'd', 1, 0, 0, kNoWeekend},
    {"R454QTR", 0, KIND_R454QTR, 'd', 1, 0, 0, kNoWeekend},
    {"R544MON2", 0, KIND_R544MON, 'd', 2, 0, 0, kNoWeekend},
    {"r445qtr2.6", 0, KIND_R445QTR, 'd', 2, 5, 0, kNoWeekend},
    {"DTR454YR.12", 0, KIND_R454YR, 's', 1, 11, 0, kNoWeekend},
    {"R544QTR.4", 2, 0, 0, 0, 0, 0, nullptr},
    {"X445YR", 103, 0, 0, 0, 0, 0, nullptr},
    {"R445", 103, 0, 0, 0, 0, 0, nullptr},
    {"R445X", 103, 0, 0, 0, 0, 0, nullptr},
    // NONE takes nothing after it.
    {"NONE2", 103, 0, 0, 0, 0, 0, nullptr},
    {"NONE.", 103, 0, 0, 0, 0, 0, nullptr},
    // Names of digits only are observation intervals.
    {"12", 0, KIND_OBS, 'o', 12, 0, 0, kNoWeekend},
    {"12.", 0, KIND_OBS, 'o', 12, 0, 0, kNoWeekend},
    {".", 0, KIND_OBS, 'o', 1, 0, 0, kNoWeekend},
    {"12.3", 2, 0, 0, 0, 0, 0, nullptr},
    {".5", 2, 0, 0, 0, 0, 0, nullptr},
    {"0", 1, 0, 0, 0, 0, 0, nullptr},
    {"2147483648", 1, 0, 0, 0, 0, 0, nullptr},
    {"1.2.3", 102, 0, 0, 0, 0, 0, nullptr},
    {"12W", 102, 0, 0, 0, 0, 0, nullptr},
    // Too short a word, unknown words and irregular names (no catalogue knows them).
    {"D", 103, 0, 0, 0, 0, 0, nullptr},
    {"T", 103, 0, 0, 0, 0, 0, nullptr},
    {"DT", 103, 0, 0, 0, 0, 0, nullptr},
    {"Q", 103, 0, 0, 0, 0, 0, nullptr},
    {"TEST", 103, 0, 0, 0, 0, 0, nullptr},
    {"MY_CAL2.1", 103, 0, 0, 0, 0, 0, nullptr},
    {"MY_CAL2.X", 102, 0, 0, 0, 0, 0, nullptr},
    // Length.
    {"", 101, 0, 0, 0, 0, 0, nullptr},
    {"SEMIMONTHLY12345678901", 101, 0, 0, 0, 0, 0, nullptr},
};

// The bound limit is checked at both ends: "YR2147483647.99999999" passes because 99999999 does
// not exceed 2147483647 × 12 in 64-bit arithmetic, giving shift_index 99999998. A 21-character
// name parses, and a 22-character one gets 101.
TEST(ParseIntervalName, TableOfNames) {
    refhost::BoundHost bound;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        IntervalSpec interval;
        // Filling with 0x5A makes any field the parser fails to write show up as a mismatch,
        // instead of passing by an accidental zero.
        std::memset(&interval, 0x5A, sizeof interval);
        const int n = static_cast<int>(std::strlen(c.name));
        ASSERT_EQ(parse_interval_name(c.name, n, &interval), c.status);
        // A failed parse may leave the record partly written, so its fields are not compared.
        if (c.status != 0) continue;
        EXPECT_EQ(interval.kind, c.kind);
        EXPECT_EQ(interval.domain, c.domain);
        EXPECT_EQ(interval.multiplier, c.multiplier);
        EXPECT_EQ(interval.shift_index, c.shift_index);
        EXPECT_EQ(interval.workdays, c.workdays);
        std::string weekend;
        // The flags become a "0"/"1" string, Sunday first, to compare with the table's text.
        for (std::uint8_t flag : interval.weekend) weekend += static_cast<char>('0' + flag);
        EXPECT_EQ(weekend, c.weekend);
        // The name is kept exactly as given, the rest of the field zero.
        EXPECT_EQ(interval.name_length, n);
        EXPECT_EQ(std::string(interval.name, n), c.name);
        // begin_narrow_parse zeroes the whole record before copying the name, so every byte past
        // the name must be 0; the loop checks through byte 21.
        for (int i = n; i < 22; ++i) EXPECT_EQ(interval.name[i], 0);
        // A NUL-terminated text parses the same.
        IntervalSpec again;
        // With length -1 the text is counted up to its NUL, stopping one past the longest allowed
        // name.
        EXPECT_EQ(parse_interval_name(c.name, -1, &again), 0);
        // A byte-wise comparison is meaningful only because both parses start from a fully zeroed
        // record, padding included.
        EXPECT_EQ(std::memcmp(&again, &interval, sizeof interval), 0);
    }
    // Every parse in the loop must leave the host's fault list empty.
    EXPECT_TRUE(bound.host.faults().empty());
}

// The parser and the plain grammar it was written from give every name of the table the
// same status and record, in both editions.
TEST(ParseIntervalName, TableOfNamesAgreesWithThePlainGrammar) {
    refhost::BoundHost bound;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(std::strlen(c.name));
        IntervalSpec fast, plain;
        std::memset(&fast, 0x5A, sizeof fast);
        std::memset(&plain, 0x5A, sizeof plain);
        // Failing names are compared too, so both parsers must also agree on what they leave in a
        // rejected record.
        EXPECT_EQ(parse_interval_name(c.name, n, &fast), reference_parse_interval_name(c.name, n, &plain));
        EXPECT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0);

        std::u16string wide;
        // Each byte is widened as unsigned char, so a byte above 127 becomes the same code unit
        // instead of a sign-extended one.
        for (int i = 0; i < n; ++i) wide += static_cast<char16_t>(static_cast<unsigned char>(c.name[i]));
        WideIntervalSpec wide_fast, wide_plain;
        std::memset(&wide_fast, 0x5A, sizeof wide_fast);
        std::memset(&wide_plain, 0x5A, sizeof wide_plain);
        EXPECT_EQ(parse_interval_name_wide(wide.data(), n, &wide_fast),
                  reference_parse_interval_name_wide(wide.data(), n, &wide_plain));
        EXPECT_EQ(std::memcmp(&wide_fast, &wide_plain, sizeof wide_fast), 0);
    }
}

TEST(ParseIntervalName, NullsAndUntouchedRecord) {
    refhost::BoundHost bound;
    IntervalSpec interval;
    // A null text or null record gives 1001 before anything is written.
    EXPECT_EQ(parse_interval_name(nullptr, 5, &interval), 1001);
    EXPECT_EQ(parse_interval_name("MONTH", 5, nullptr), 1001);

    // A bad length leaves the record as it was.
    std::memset(&interval, 0x5A, sizeof interval);
    // Saved so that the rejected lengths below can be shown to leave the record byte-for-byte
    // unchanged: the length check comes before the memset in begin_narrow_parse.
    IntervalSpec before = interval;
    EXPECT_EQ(parse_interval_name("MONTH", 0, &interval), 101);
    EXPECT_EQ(parse_interval_name("", -1, &interval), 101);
    // 25 characters: the NUL count stops past the maximum, so this gets the same length error.
    EXPECT_EQ(parse_interval_name("MONTHMONTHMONTHMONTHMONTH", -1, &interval), 101);
    EXPECT_EQ(std::memcmp(&before, &interval, sizeof interval), 0);

    // Only the given length counts: the text may go on.
    EXPECT_EQ(parse_interval_name("MONTH3 and more", 6, &interval), 0);
    EXPECT_EQ(interval.multiplier, 3);
}

// Upper-casing goes through the host when the host block names an encoding object, and
// through the host's table otherwise.
TEST(ParseIntervalName, UpperCasesThroughHostEncodingWhenPresent) {
    refhost::BoundHost bound;
    IntervalSpec interval;
    // Slot 0 of the usage flags records whether host_upcase ran.
    bound.host.clear_usage_flags();
    ASSERT_EQ(parse_interval_name("dtweek2.3", -1, &interval), 0);
    // With no encoding object, narrow_upper_copy uses the block's upper-case table and never calls
    // host_upcase.
    EXPECT_EQ(bound.host.usage_flags()[0], 0);

    // Setting the encoding pointer switches narrow_upper_copy to copying the text and then calling
    // host_upcase.
    bound.host.block()->encoding_state->encoding = &bound.host.encoding();
    ASSERT_EQ(parse_interval_name("dtweek2.3", -1, &interval), 0);
    EXPECT_EQ(bound.host.usage_flags()[0], 1);
    EXPECT_EQ(interval.kind, KIND_WEEK);
    EXPECT_EQ(interval.domain, 's');
    EXPECT_EQ(interval.multiplier, 2);
    EXPECT_EQ(interval.shift_index, 2);
    // Upper-casing is used only for matching, so the stored name keeps the caller's lower case.
    EXPECT_EQ(std::string(interval.name, interval.name_length), "dtweek2.3");
    EXPECT_TRUE(bound.host.faults().empty());
}

// Letters and digits are what the host's class table says they are.
TEST(ParseIntervalName, CharacterClassesComeFromTheHost) {
    refhost::BoundHost bound;
    std::uint8_t classes[256];
    // A local copy is patched and installed in place of the host's table, so it must stay alive
    // until the last parse below.
    std::memcpy(classes, bound.host.block()->class_table, sizeof classes);
    classes[static_cast<unsigned char>('_')] = CLASS_UPPER;
    bound.host.block()->class_table = classes;
    IntervalSpec interval;
    // With '_' a letter, MONTH_ is one word (unknown) rather than an irregular name.
    EXPECT_EQ(parse_interval_name("MONTH_2.X", -1, &interval), 102);
    EXPECT_EQ(parse_interval_name("MONTH_2", -1, &interval), 103);
    // With '3' no longer a digit, "MONTH3" reads as one unknown word, like "TEST".
    classes[static_cast<unsigned char>('3')] = 0;
    EXPECT_EQ(parse_interval_name("MONTH3", -1, &interval), 103);
}

// Passes the bare matcher only exact upper-case words with an explicit count; no host is bound
// here.
TEST(MatchIntervalKeyword, AllWordsAndNearMisses) {
    struct Word {
        const char* word;
        int kind;
    };
    constexpr Word kWords[] = {
        {"NONE", KIND_NONE},       {"OBS", KIND_OBS},         {"SECOND", KIND_SECOND},     {"SECONDS", KIND_SECOND},
        {"SEC", KIND_SECOND},       {"MINUTE", KIND_MINUTE},     {"MINUTES", KIND_MINUTE},    {"MIN", KIND_MINUTE},
        {"HOUR", KIND_HOUR},      {"HOURLY", KIND_HOUR},     {"HOURS", KIND_HOUR},      {"HR", KIND_HOUR},
        {"DAY", KIND_DAY},       {"DAILY", KIND_DAY},      {"DAYS", KIND_DAY},       {"WEEKDAY", KIND_WEEKDAY},
        {"WEEKDAYS", KIND_WEEKDAY},  {"WEEK", KIND_WEEK},       {"WEEKLY", KIND_WEEK},     {"WEEKS", KIND_WEEK},
        {"WEEKV", KIND_WEEKV},     {"TENDAY", KIND_TENDAY},     {"SEMIMONTH", KIND_SEMIMONTH},  {"SEMIMONTHLY", KIND_SEMIMONTH},
        {"SEMIMONTHS", KIND_SEMIMONTH}, {"SEMIMON", KIND_SEMIMONTH},   {"MONTH", KIND_MONTH},      {"MONTHLY", KIND_MONTH},
        {"MONTHS", KIND_MONTH},    {"MON", KIND_MONTH},        {"R445MON", KIND_R445MON},    {"R454MON", KIND_R454MON},
        {"R544MON", KIND_R544MON},   {"QTR", KIND_QTR},        {"QUARTER", KIND_QTR},    {"QUARTERLY", KIND_QTR},
        {"QUARTERS", KIND_QTR},  {"QTRLY", KIND_QTR},      {"QTRS", KIND_QTR},       {"R445QTR", KIND_R445QTR},
        {"R454QTR", KIND_R454QTR},   {"R544QTR", KIND_R544QTR},    {"SEMIYEAR", KIND_SEMIYEAR},   {"SEMIYEARLY", KIND_SEMIYEAR},
        {"SEMIYEARS", KIND_SEMIYEAR}, {"SEMIYR", KIND_SEMIYEAR},     {"SEMIANNUAL", KIND_SEMIYEAR}, {"SEMIANN", KIND_SEMIYEAR},
        {"YEAR", KIND_YEAR},      {"YEARS", KIND_YEAR},      {"YEARLY", KIND_YEAR},     {"YR", KIND_YEAR},
        {"ANNUAL", KIND_YEAR},    {"ANNUALLY", KIND_YEAR},   {"ANNUALS", KIND_YEAR},    {"R445YR", KIND_R445YR},
        {"R454YR", KIND_R454YR},    {"R544YR", KIND_R544YR},     {"YEARV", KIND_YEARV},
    };
    // Keeps the row count fixed, so a word added to or dropped from the list must be matched by a
    // change here.
    static_assert(std::size(kWords) == 59);
    for (const Word& w : kWords) {
        SCOPED_TRACE(w.word);
        const int n = static_cast<int>(std::strlen(w.word));
        EXPECT_EQ(match_interval_keyword(w.word, n), w.kind);
        // The whole word, exact in length: one letter more or less is no match (unless
        // that is another word of the table).
        const std::string longer = std::string(w.word) + "X";
        // One extra letter must never match, since no word of the list is another word plus "X".
        EXPECT_EQ(match_interval_keyword(longer.c_str(), n + 1), -1);
        bool shorter_is_word = false;
        for (const Word& other : kWords) {
            // A word one letter shorter may itself be a word, such as "SECOND" from "SECONDS" or
            // "MONTH" from "MONTHS", which would match correctly.
            shorter_is_word |= std::string(other.word) == std::string(w.word, n - 1);
        }
        // Skipped for two-letter words like "HR", since the shorter text would be a single letter.
        if (!shorter_is_word && n > 2) {
            EXPECT_EQ(match_interval_keyword(w.word, n - 1), -1);
        }
    }
    // The matcher compares upper case only; parse_interval_name upper-cases the name before it
    // reaches the matcher.
    EXPECT_EQ(match_interval_keyword("month", 5), -1);  // upper case only
    EXPECT_EQ(match_interval_keyword("BOGUS", 5), -1);
    // A count of 1 matches nothing even though the text goes on; only the given letters count.
    EXPECT_EQ(match_interval_keyword("MONTH", 1), -1);
    EXPECT_EQ(match_interval_keyword(nullptr, 5), -1);
}

}  // namespace
