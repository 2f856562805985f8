/*
 * Exercises the host's format services through the entry points a module uses: name transcoding,
 * format lookup, formatting a value and reading one with an informat. Each test binds a
 * refhost::BoundHost for its own scope and looks up handles by name and kind, 'F' for a format and
 * 'I' for an informat. It then runs a table of cases, and most tests end by checking that the
 * host's journal holds no faults or traps. The two helpers turn a failed lookup into handle 0 and
 * make any write past the requested field width visible.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/missing.h"
#include "host/testing/bound_host.h"

namespace {

// Calls go through the frame's stubs, as a module's would.
int find(const char* name, int kind, FormatInformation* information = nullptr) {
    // Any non-zero status becomes handle 0, so the tests read 0 as "no such format".
    int handle = 0;
    const int status = host_find_format(current_task_context(), name,
                                        static_cast<int>(std::strlen(name)), kind, information,
                                        &handle);
    return status == 0 ? handle : 0;
}

// A negative width asks for left alignment and a positive one for right alignment. The field is
// the absolute value: -12 gives 12 bytes, and buffer[12] must still hold the guard byte.
std::string formatted(const char* format, double value, int negative_width) {
    const int handle = find(format, 'F');
    EXPECT_NE(handle, 0) << format;
    char buffer[64];
    // Prefilling with '#' is what lets the check below catch a write of even one byte past the
    // field.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(host_format_value(value, negative_width, handle, buffer), 0);
    const int width = negative_width < 0 ? -negative_width : negative_width;
    EXPECT_EQ(buffer[width], '#') << "wrote past the field";
    // Only the field's bytes are taken, so the host need not terminate the text.
    return std::string(buffer, static_cast<std::size_t>(width));
}

TEST(HostTranscodeName, CopiesAtMostTheBuffer) {
    refhost::BoundHost bound;
    char buffer[32];
    int length = 32;
    // length goes in as the buffer's capacity and comes back as the number of bytes copied.
    ASSERT_EQ(host_transcode_name("DATETIME", 8, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "DATETIME");
    // A capacity of 3 truncates to "DAT" and still succeeds; truncation is not an error.
    length = 3;
    ASSERT_EQ(host_transcode_name("DATETIME", 8, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "DAT");
    // A null name is refused with a status but leaves no fault, as the check below confirms.
    EXPECT_NE(host_transcode_name(nullptr, 8, buffer, &length), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HostFindFormat, KnownNamesKindsAndWidths) {
    refhost::BoundHost bound;
    for (const char* name : {"DATE", "DATETIME", "INT", "MONYY", "DTMONYY", "WEEKDATX", "DTWKDATX",
                             "WEEKV", "DTWEEKV", "YYQC", "DTYYQC", "YEAR", "DTYEAR", "DTDATE", "F",
                             "D"}) {
        EXPECT_NE(find(name, 'F'), 0) << name;
    }
    for (const char* name : {"DATE", "DATETIME", "INT"}) EXPECT_NE(find(name, 'I'), 0) << name;
    // WEEKDATX exists only as a format, so the informat lookup fails.
    EXPECT_EQ(find("WEEKDATX", 'I'), 0);
    EXPECT_EQ(find("NOSUCH", 'F'), 0);
    EXPECT_EQ(find("DATE", 'X'), 0);
    // Blank-padded, any case; the given length counts ("INT     " with length 3).
    int handle = 0;
    // Only the given 3 bytes are read, and the result is the same handle as a plain "INT" lookup,
    // so handles are stable per name and kind.
    EXPECT_EQ(host_find_format(current_task_context(), "INT     ", 3, 'F', nullptr, &handle), 0);
    EXPECT_EQ(handle, find("INT", 'F'));
    EXPECT_EQ(find("date  ", 'F'), find("DATE", 'F'));
    // A format and an informat of the same name get different handles.
    EXPECT_NE(find("DATE", 'F'), find("DATE", 'I'));

    FormatInformation information{};
    ASSERT_NE(find("DATE", 'F', &information), 0);
    // These widths match the cases below: "25DEC2021" fills 9 columns and "25DEC21" fills 7.
    EXPECT_EQ(information.default_width, 9);
    EXPECT_EQ(information.short_width, 7);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HostFormatValue, FormsAlignmentAndMissingValues) {
    refhost::BoundHost bound;
    struct Case {
        const char* format;
        double value;
        int negative_width;
        const char* text;
    };
    // Too narrow a field or a day outside 01JAN1582..31DEC20000 (days -138061..6589335) prints
    // stars. Fractions of a day are dropped, as 22639.75 shows. DT formats take seconds, so
    // 1.5*86400 is day 1, 02JAN1960. INT rounds halves away from zero, and F spends the spare
    // width on decimals.
    const Case kCases[] = {
        {"DATE", 0, 9, "01JAN1960"},
        {"DATE", 22639, 9, "25DEC2021"},
        {"DATE", 22639, -12, "25DEC2021   "},
        {"DATE", 22639, 12, "   25DEC2021"},
        {"DATE", 22639, 7, "25DEC21"},
        {"DATE", -138061, 9, "01JAN1582"},
        {"DATE", 6589335, 10, "31DEC20000"},
        {"DATE", 6589336, 9, "*********"},
        {"DATE", -138062, 9, "*********"},
        {"DATE", 22639.75, 9, "25DEC2021"},
        {"DATE", MISSING, 4, "   ."},
        {"DATE", missing_letter('A'), -4, ".A  "},
        {"DATE", MISSING_UNDERSCORE, 2, "._"},
        {"DTDATE", 1.5 * 86400, 9, "02JAN1960"},
        {"DATETIME", 0, 18, "01JAN1960:00:00:00"},
        {"DATETIME", -1, 18, "31DEC1959:23:59:59"},
        {"DATETIME", 36000, 16, "01JAN60:10:00:00"},
        {"DATETIME", 36000, 13, "01JAN60:10:00"},
        {"DATETIME", 36000, -20, "01JAN1960:10:00:00  "},
        {"MONYY", 22639, 7, "DEC2021"},
        {"MONYY", 22639, 5, "DEC21"},
        {"DTMONYY", 22639 * 86400.0, 7, "DEC2021"},
        {"YYQC", 22639, 6, "2021:4"},
        {"DTYYQC", 22639 * 86400.0, 4, "21:4"},
        {"YEAR", 22639, 4, "2021"},
        {"DTYEAR", 22639 * 86400.0, 2, "21"},
        {"WEEKDATX", 22639, 30, "    Saturday, 25 December 2021"},
        {"WEEKDATX", 22639, 17, " Sat, 25 Dec 2021"},
        {"DTWKDATX", 0, 15, "Fri, 1 Jan 1960"},
        {"WEEKV", 0, 11, "1959-W53-05"},
        {"WEEKV", 22639, 9, "2021W5106"},
        {"DTWEEKV", 22639 * 86400.0, 7, "21W5106"},
        {"INT", 2.5, 4, "   3"},
        {"INT", -2.5, -4, "-3  "},
        {"INT", -0.2, 2, " 0"},
        {"F", 0.5, 6, "   0.5"},
        {"F", 1.0 / 3, 6, "0.3333"},
        {"F", 12, 6, "    12"},
        {"F", 123456789, 6, "******"},
        {"D", -1.25, 9, "    -1.25"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        EXPECT_EQ(formatted(c.format, c.value, c.negative_width), c.text);
    }
    char buffer[16];
    // format_value refuses both an unknown handle and a valid informat handle.
    EXPECT_NE(host_format_value(1, 5, 12345, buffer), 0);             // no such handle
    EXPECT_NE(host_format_value(1, 5, find("DATE", 'I'), buffer), 0);  // an informat's handle
    EXPECT_TRUE(bound.host.faults().empty());
}

// Day numbers follow the modules' calendar: 4000 and 8000 are common years.
TEST(HostFormatValue, YearsDivisibleBy4000AreCommon) {
    refhost::BoundHost bound;
    const int date_in = find("DATE", 'I');
    double feb28 = 0;
    // Feb 28 is read back, and one day later formats as 01MAR4000, so there is no Feb 29 in 4000.
    ASSERT_EQ(host_informat_value("28FEB4000", 9, 0, date_in, &feb28), 0);
    EXPECT_EQ(formatted("DATE", feb28 + 1, 9), "01MAR4000");
    double value = 0;
    EXPECT_NE(host_informat_value("29FEB4000", 9, 0, date_in, &value), 0);
    ASSERT_EQ(host_informat_value("29FEB2000", 9, 0, date_in, &value), 0);
    ASSERT_EQ(host_informat_value("31DEC20000", 10, 0, date_in, &value), 0);
    // The top of the DATE range reads back to the same day number the format test prints.
    EXPECT_EQ(value, 6589335);
}

TEST(HostInformatValue, DatesDatetimesIntegersAndNumbers) {
    refhost::BoundHost bound;
    struct Case {
        const char* informat;
        const char* text;
        int ok;
        double value;
    };
    // Leading and trailing blanks and lower case are accepted, while trailing text, year 1581,
    // hour 24 or a DATETIME without a time part are rejected.
    const Case kCases[] = {
        {"DATE", "25DEC2021", 1, 22639},
        {"DATE", "  25dec2021 ", 1, 22639},
        {"DATE", "1JAN1960", 1, 0},
        {"DATE", "25DEC21", 1, 22639},   // two-digit years from the cutoff 1926
        {"DATE", "25DEC25", 1, 24100},   // 2025
        {"DATE", "25DEC26", 1, -12060},  // 1926
        {"DATE", "32DEC2021", 0, 0},
        {"DATE", "25DXC2021", 0, 0},
        {"DATE", "25DEC1581", 0, 0},
        {"DATE", "25DEC2021X", 0, 0},
        {"DATETIME", "01JAN1960:10:00:00", 1, 36000},
        {"DATETIME", "01JAN1960:10:00", 1, 36000},
        {"DATETIME", "01JAN1960:10:00:01.5", 1, 36001.5},
        {"DATETIME", "31DEC1959:23:59:59", 1, -1},
        {"DATETIME", "01JAN1960:24:00:00", 0, 0},
        {"DATETIME", "01JAN1960", 0, 0},
        {"INT", "42", 1, 42},
        {"INT", " -7 ", 1, -7},
        {"INT", "4.5", 0, 0},
        {"INT", "x", 0, 0},
        // The number informats read what strtod reads whole, finite numbers only.
        {"F", "1.5", 1, 1.5},
        {"F", " -2.25e3 ", 1, -2250},
        {"F", "+.5", 1, 0.5},
        {"D", "12", 1, 12},
        {"F", "1.5x", 0, 0},
        {"F", "1 5", 0, 0},
        {"F", "1e400", 0, 0},
        {"F", "inf", 0, 0},
        {"D", "nan", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.informat) + " " + c.text);
        // The preset -99 is compared only when the case succeeds.
        double value = -99;
        const int status = host_informat_value(c.text, static_cast<int>(std::strlen(c.text)), 0,
                                               find(c.informat, 'I'), &value);
        EXPECT_EQ(status == 0, c.ok == 1);
        if (c.ok == 1) {
            EXPECT_EQ(value, c.value);
        }
    }
    double value = 0;
    ASSERT_EQ(host_informat_value(" . ", 3, 0, find("INT", 'I'), &value), 0);
    // Missing values are compared bit for bit, since distinct missing values such as .B must stay
    // distinguishable.
    EXPECT_TRUE(same_bits(value, MISSING));
    // The letter after the dot is read in any case: ".b" yields the same value as
    // missing_letter('B').
    ASSERT_EQ(host_informat_value(".b", 2, 0, find("DATE", 'I'), &value), 0);
    EXPECT_TRUE(same_bits(value, missing_letter('B')));
    // An informat call with a format's handle is refused.
    EXPECT_NE(host_informat_value("1", 1, 0, find("INT", 'F'), &value), 0);
}

}  // namespace
