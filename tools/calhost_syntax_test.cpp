/*
 * Tests the call syntax with GoogleTest: literals of each kind and the reasons bad ones are
 * refused, the calendar's 4000-year rule and its round trip, splitting of calls, and the printed
 * forms of numbers, statuses and excerpts. Most tests run a table of cases through the public
 * functions and stream the input and reason into each failing assertion.
 */
#include "tools/calhost_syntax.h"

#include <gtest/gtest.h>

#include "frame/missing.h"
#include "frame/records.h"

namespace {

using calhost::Literal;

struct NumberCase {
    const char* text;
    double expected;
};

// The dates cover the epoch (0), both ends of the calendar's range (-138061 and 6589335), and a
// datetime one second before the epoch (-1). "  7  " checks that surrounding blanks are trimmed.
TEST(CalhostLiteral, NumbersDatesAndDatetimes) {
    const NumberCase cases[] = {
        {"2021", 2021.0},
        {"-1.5", -1.5},
        {"+2", 2.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"  7  ", 7.0},
        {"1960-01-01", 0.0},
        {"2021-12-25", 22639.0},
        {"1582-01-01", -138061.0},
        {"20000-12-31", 6589335.0},
        {"1959-12-31T23:59:59", -1.0},
        {"2021-12-25T10:00:00", 22639.0 * 86400 + 36000},
        {"2021-12-25T10:00:00.5", 22639.0 * 86400 + 36000.5},
    };
    for (const NumberCase& c : cases) {
        std::string reason;
        const auto literal = calhost::parse_literal(c.text, &reason);
        ASSERT_TRUE(literal) << c.text << ": " << reason;
        EXPECT_EQ(literal->kind, Literal::Kind::Number) << c.text;
        EXPECT_EQ(literal->number, c.expected) << c.text;
    }
}

// Results are compared with same_bits rather than by value. ".z" parses to the same code as 'Z'
// and prints in upper case, hence the special expected text.
TEST(CalhostLiteral, MissingValuesKeepTheirBitPatterns) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {{".", MISSING}, {".A", missing_letter('A')}, {".z", missing_letter('Z')},
                 {"._", MISSING_UNDERSCORE}};
    for (const auto& c : cases) {
        std::string reason;
        const auto literal = calhost::parse_literal(c.text, &reason);
        ASSERT_TRUE(literal) << c.text;
        EXPECT_TRUE(same_bits(literal->number, c.expected)) << c.text;
        EXPECT_EQ(calhost::format_number(literal->number), c.text[1] == 'z' ? ".Z" : c.text);
    }
}

// The cases cover both kinds of quote, a doubled quote, the other kind of quote kept as text,
// blanks kept inside the quotes, and a comma and parenthesis inside a text.
TEST(CalhostLiteral, QuotedTexts) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"\"MONTH\"", "MONTH"},     {"'MONTH'", "MONTH"},       {"\"\"", ""},
                 {"\"a\"\"b\"", "a\"b"},     {"'it''s'", "it's"},        {"\"'\"", "'"},
                 {"\"  WEEK 2  \"", "  WEEK 2  "}, {"\"a,b)\"", "a,b)"}};
    for (const auto& c : cases) {
        std::string reason;
        const auto literal = calhost::parse_literal(c.text, &reason);
        ASSERT_TRUE(literal) << c.text << ": " << reason;
        EXPECT_EQ(literal->kind, Literal::Kind::Text);
        EXPECT_EQ(literal->text, c.expected) << c.text;
    }
}

// Each case fails a different check: a bare word, text after the closing quote, inf, nan and
// hexadecimal, a two-letter missing code, a nonexistent date, a date outside the range, short
// fields, hour 24, missing seconds, an exponent without digits, and a doubled sign. Every refusal
// must also give a reason.
TEST(CalhostLiteral, RejectsBadLiterals) {
    const char* cases[] = {"",           "MONTH",      "\"open",      "\"a\"b",     "inf",
                           "nan",        "0x10",       ".AB",         ".?",         "1..2",
                           "2021-02-29", "2021-13-01", "1581-12-31",  "20001-01-01", "2021-1-1",
                           "2021-12-25T24:00:00", "2021-12-25T10:00", "1e",     "--1"};
    for (const char* text : cases) {
        std::string reason;
        EXPECT_FALSE(calhost::parse_literal(text, &reason)) << text;
        EXPECT_FALSE(reason.empty()) << text;
    }
}

// Numbers a double cannot hold are refused in words; the smallest it holds are accepted.
TEST(CalhostLiteral, NumbersOutOfRangeSaySo) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"1e400", "number 1e400 is too large for a double (overflow)"},
        {"-1.5e309", "number -1.5e309 is too large for a double (overflow)"},
        {"+1e400", "number +1e400 is too large for a double (overflow)"},
        {"1e-400", "number 1e-400 is too close to zero for a double (underflow)"},
        {"-2e-330", "number -2e-330 is too close to zero for a double (underflow)"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(calhost::parse_literal(c.text, &reason)) << c.text;
        EXPECT_EQ(reason, c.reason);
    }
    // The smallest subnormal and the largest double are accepted, and "0e-999" is an exact zero,
    // not an underflow.
    for (const char* text : {"1e-310", "4.9e-324", "1.7976931348623157e308", "0e-999", "0.0"}) {
        std::string reason;
        EXPECT_TRUE(calhost::parse_literal(text, &reason)) << text << ": " << reason;
    }
}

TEST(CalhostOutput, ExcerptsAreShortAndShowControlBytes) {
    // The explicit length of 11 keeps the embedded NUL. The UTF-8 bytes of é and the backslash
    // pass through unchanged.
    EXPECT_EQ(calhost::escape_controls(std::string("a\0b\tc\n\x7f\xc3\xa9\\x", 11)),
              "a\\x00b\\x09c\\x0A\\x7F\xc3\xa9\\x");
    EXPECT_EQ(calhost::excerpt(std::string(80, 'a')), std::string(80, 'a'));
    EXPECT_EQ(calhost::excerpt(std::string(81, 'a')), std::string(80, 'a') + "...");
    // Truncation happens at byte 80 before escaping, so the control byte at index 79 is kept and
    // shown as four characters.
    EXPECT_EQ(calhost::excerpt(std::string(79, 'a') + "\x01z"), std::string(79, 'a') + "\\x01...");
}

TEST(CalhostCalendar, FourThousandYearRuleAndRoundTrip) {
    // 4000 is a common year in the modules' calendar.
    EXPECT_FALSE(calhost::day_number(4000, 2, 29));
    EXPECT_EQ(*calhost::day_number(4000, 3, 1) - *calhost::day_number(4000, 2, 28), 1);
    EXPECT_EQ(*calhost::day_number(2000, 3, 1) - *calhost::day_number(2000, 2, 28), 2);
    // The list includes both ends of the range and 748000, a day in year 4007, after the day
    // dropped in 4000.
    for (std::int64_t n : {-138061LL, -1LL, 0LL, 22639LL, 748000LL, 6589335LL}) {
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(calhost::civil_date(n, &y, &m, &d)) << n;
        EXPECT_EQ(*calhost::day_number(y, m, d), n);
    }
    for (int year : {4000, 8000, 20000}) {
        const std::int64_t march = *calhost::day_number(year, 3, 1);
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(calhost::civil_date(march - 1, &y, &m, &d));
        // m * 100 + d packs the month and day, so 228 means 28 February: the day before 1 March is
        // never the 29th in these years.
        EXPECT_EQ(m * 100 + d, 228) << year;
    }
    int y = 0, m = 0, d = 0;
    // Each of these is one day past an end of the range.
    EXPECT_FALSE(calhost::civil_date(-138062, &y, &m, &d));
    EXPECT_FALSE(calhost::civil_date(6589336, &y, &m, &d));
    EXPECT_EQ(calhost::readable_date(22639), "2021-12-25");
    EXPECT_EQ(calhost::readable_datetime(-1), "1959-12-31T23:59:59");
    EXPECT_EQ(calhost::readable_date(0.5), "");
}

TEST(CalhostCall, ParsesNameAndArguments) {
    std::string reason;
    // Blanks are allowed around the name, the parenthesis and the arguments. The name keeps its
    // case, and single quotes work.
    auto call = calhost::parse_call("  intfmt ( \"QTR\" , 'l' )  ", &reason);
    ASSERT_TRUE(call) << reason;
    EXPECT_EQ(call->name, "intfmt");
    ASSERT_EQ(call->arguments.size(), 2u);
    EXPECT_EQ(call->arguments[0].text, "QTR");
    EXPECT_EQ(call->arguments[1].text, "l");

    call = calhost::parse_call("NWKDOM(5, 1, 2, 2021)", &reason);
    ASSERT_TRUE(call) << reason;
    EXPECT_EQ(call->arguments.size(), 4u);

    call = calhost::parse_call("F()", &reason);
    ASSERT_TRUE(call) << reason;
    EXPECT_TRUE(call->arguments.empty());

    call = calhost::parse_call("F(\"a)b,c\", .)", &reason);
    ASSERT_TRUE(call) << reason;
    EXPECT_EQ(call->arguments[0].text, "a)b,c");
    // The quoted comma and ')' do not split the argument, and the echo rebuilds the line exactly.
    EXPECT_EQ(calhost::echo_call(*call), "F(\"a)b,c\", .)");
}

TEST(CalhostCall, RejectsMalformedCalls) {
    // The cases are: no name, no parenthesis, no closing parenthesis, an empty argument at either
    // end, text after ')', a quote left open, a bare word, and a name starting with a digit.
    const char* cases[] = {"", "(1)", "F", "F(1", "F(1,)", "F(,1)", "F(1) x", "F(\"x)", "F(MONTH)", "1F(2)"};
    for (const char* text : cases) {
        std::string reason;
        EXPECT_FALSE(calhost::parse_call(text, &reason)) << text;
        EXPECT_FALSE(reason.empty()) << text;
    }
}

TEST(CalhostOutput, NumbersAndStatuses) {
    EXPECT_EQ(calhost::format_number(22639.0), "22639");
    EXPECT_EQ(calhost::format_number(0.5), "0.5");
    EXPECT_EQ(calhost::format_number(-12.0), "-12");
    EXPECT_EQ(calhost::format_number(0.1), "0.1");
    EXPECT_EQ(calhost::format_number(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(calhost::format_number(missing_from_bits(0xFFFFD10000000001ull)), ".");
    // CALL_ARG_INVALID is non-negative, so it prints in decimal; CALL_RESULT_MISSING has the top
    // bit set, so it prints in hex.
    EXPECT_EQ(calhost::status_text(CALL_ARG_INVALID), "120836");
    EXPECT_EQ(calhost::status_name(CALL_ARG_MISSING), "CALL_ARG_MISSING");
    EXPECT_EQ(calhost::status_text(CALL_RESULT_MISSING), "0x8001D802");
}

// Whole numbers up to 2^53 in magnitude are integers on output; past 2^53, and for every
// number that is not whole, the shortest round-trip form holds.
TEST(CalhostOutput, WholeNumbersUpTo2To53AreWrittenInFull) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e5, "100000"},
        {-1e6, "-1000000"},
        {1e15, "1000000000000000"},
        {9007199254740992.0, "9007199254740992"},
        {-9007199254740992.0, "-9007199254740992"},
        {9007199254740991.0, "9007199254740991"},
        {1e16, "1e+16"},
        {-1e20, "-1e+20"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {100000.5, "100000.5"},
        {1e-7, "1e-07"},
        {4.9e-324, "5e-324"},
        {0.0, "0"},
        {-0.0, "-0"},
    };
    for (const auto& c : cases) EXPECT_EQ(calhost::format_number(c.value), c.text) << c.text;
}

}  // namespace
