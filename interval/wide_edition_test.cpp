// The UTF-16 edition against the 8-bit edition and against an independent calendar walk:
// its calendar helpers day by day over the whole valid range, its parser on a table of
// names and on random texts, and its advance and count on random values for every built-in
// kind with multipliers and shifts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>

#include "frame/calendar.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/custom_interval_ext.h"
#include "interval/testing/arith_test_util.h"
#include "interval/custom_interval_records.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/wide_interval.h"

namespace {

using namespace arith_test;

// Copies each char into one char16_t unit by value, so an ASCII name reads the same in both
// editions; the tables of names below use only ASCII.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The wide record with the fields of an 8-bit one (no custom interval).
WideIntervalSpec wide_of(const IntervalSpec& s) {
    // Value-initialising leaves every field that IntervalSpec lacks, such as catalog_instance and
    // custom_table, zero or null, so the record names a built-in interval only.
    WideIntervalSpec w{};
    // The cast goes through unsigned char so that a domain letter is not sign-extended when it is
    // stored in the wide field.
    w.domain = static_cast<unsigned char>(s.domain);
    w.kind = s.kind;
    w.multiplier = s.multiplier;
    w.shift_index = s.shift_index;
    w.workdays = s.workdays;
    for (int i = 0; i < 7; ++i) w.weekend[i] = s.weekend[i];
    w.name_length = s.name_length;
    // Each name byte is widened through unsigned char. Only the first name_length units are
    // written, and the rest stay zero from the initialiser.
    for (int i = 0; i < s.name_length; ++i) w.name[i] = static_cast<unsigned char>(s.name[i]);
    return w;
}

// Both calendar helpers are checked against the hand walk on every day from FIRST_VALID_DAY to
// LAST_VALID_DAY: building a date from the walk's month, day and year, and splitting the day
// number back into them.
TEST(WideCalendar, EveryDayOfTheValidRange) {
    refhost::BoundHost bound;
    // An independent walk: day by day from 1 January 1582, months and years rolled by hand.
    int y = 1582, m = 1, d = 1;
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int failures = 0;
    // The loop stops after five mismatches, so one broken rule in the helpers does not flood the
    // output with millions of failures.
    for (std::int64_t day = FIRST_VALID_DAY; day <= LAST_VALID_DAY && failures < 5; ++day) {
        const double made = date_from_mdy_wide(m, d, y);
        int mm = 0, dd = 0, yy = 0;
        const int status = mdy_from_date_wide(&mm, &dd, &yy, static_cast<double>(day));
        // A day passes only if both directions agree: the built value equals the day index, and
        // the split succeeds with status 0 and gives the walk's own date.
        if (made != static_cast<double>(day) || status != 0 || mm != m || dd != d || yy != y) {
            ADD_FAILURE() << "day " << day << ": " << y << "-" << m << "-" << d << " made " << made
                          << " split " << yy << "-" << mm << "-" << dd;
            ++failures;
        }
        // February gains one day in a leap year; every other month keeps its table length.
        const int length = lengths[m - 1] + (m == 2 && is_leap_year(y) ? 1 : 0);
        if (++d > length) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    EXPECT_EQ(y, 20001);
}

TEST(WideCalendar, EdgesAndTwoDigitYears) {
    refhost::BoundHost bound;
    // Day numbers count from 1 January 1960 as day 0.
    EXPECT_EQ(date_from_mdy_wide(1, 1, 1960), 0);
    EXPECT_EQ(date_from_mdy_wide(12, 31, 20000), 6589335);
    // 4000 is a common year: 29 February reads as 1 March.
    EXPECT_EQ(date_from_mdy_wide(2, 29, 4000), date_from_mdy_wide(3, 1, 4000));
    // A two-digit year is placed by the host's year cutoff. By default, 30 reads as 1930 and 20 as
    // 2020.
    EXPECT_EQ(date_from_mdy_wide(1, 1, 30), date_from_mdy_wide(1, 1, 1930));
    EXPECT_EQ(date_from_mdy_wide(1, 1, 20), date_from_mdy_wide(1, 1, 2020));
    bound.host.year_cutoff() = 1950;
    EXPECT_EQ(date_from_mdy_wide(1, 1, 30), date_from_mdy_wide(1, 1, 2030));
    // Months outside 1 to 12 never index the month table.
    EXPECT_TRUE(is_missing_value(date_from_mdy_wide(0, 1, 2021)));
    EXPECT_TRUE(is_missing_value(date_from_mdy_wide(13, 1, 2021)));

    int month = 0, mday = 0, year = 0;
    EXPECT_EQ(mdy_from_date_wide(&month, &mday, &year, -138061), 0);
    EXPECT_EQ(month * 10000 + mday * 100 + (year - 1582), 10100);
    // A NaN or a day far past the range gives status -1 rather than a date.
    EXPECT_EQ(mdy_from_date_wide(&month, &mday, &year, NAN), -1);
    EXPECT_EQ(mdy_from_date_wide(&month, &mday, &year, 1e300), -1);

    // The julian value is year*1000 + day of year. 2021032 is day 32 of 2021, so it is 1 February,
    // packed as 20210201.
    EXPECT_EQ(mdy_from_julian_wide(&year, &month, &mday, 2021032), 0);
    EXPECT_EQ(year * 10000 + month * 100 + mday, 20210201);
    // 2020 is a leap year, so day 366 is its last day, 31 December.
    EXPECT_EQ(mdy_from_julian_wide(&year, &month, &mday, 2020366), 0);
    EXPECT_EQ(year * 10000 + month * 100 + mday, 20201231);
    // A two-digit year 21 with the 1950 cutoff set above becomes 2021, and day 1 gives 1 January.
    EXPECT_EQ(mdy_from_julian_wide(&year, &month, &mday, 21001), 0);  // cutoff 1950
    EXPECT_EQ(year * 10000 + month * 100 + mday, 20210101);
    // A day of the year beyond the year's end stays in December.
    EXPECT_EQ(mdy_from_julian_wide(&year, &month, &mday, 2021999), 0);
    EXPECT_EQ(month, 12);
    // In 2021, January to November hold 334 days. Day 999 is therefore placed in December with a
    // day of the month of 999 - 334 = 665, not rolled into the next year.
    EXPECT_EQ(mday, 999 - 334);
    // The host records no fault for any of these inputs, including the invalid ones.
    EXPECT_TRUE(bound.host.faults().empty());
}

// Parses one name with both editions and requires the same status. On success, every field of the
// two records must match, and the wide name must equal the widened input text.
void expect_same_parse(const std::string& name) {
    IntervalSpec narrow{};
    WideIntervalSpec wide{};
    const std::u16string text = widen(name);
    const int narrow_status = parse_interval_name(name.data(), static_cast<int>(name.size()), &narrow);
    const int wide_status = parse_interval_name_wide(text.data(), static_cast<int>(text.size()), &wide);
    ASSERT_EQ(wide_status, narrow_status) << name;
    // A failed parse is compared by its status alone; the record fields are not checked.
    if (narrow_status != NAME_OK) return;
    EXPECT_EQ(wide.domain, static_cast<unsigned char>(narrow.domain)) << name;
    EXPECT_EQ(wide.kind, narrow.kind) << name;
    EXPECT_EQ(wide.multiplier, narrow.multiplier) << name;
    EXPECT_EQ(wide.shift_index, narrow.shift_index) << name;
    EXPECT_EQ(wide.workdays, narrow.workdays) << name;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(wide.weekend[i], narrow.weekend[i]) << name;
    EXPECT_EQ(wide.name_length, narrow.name_length) << name;
    // The stored name must keep the input exactly, so a lowercase input such as "day" stays
    // lowercase in both editions.
    EXPECT_EQ(std::u16string(wide.name, wide.name_length), text) << name;
}

TEST(WideNames, ParseAsThe8BitEdition) {
    refhost::BoundHost bound;
    // The table mixes valid names, case variants, multipliers at and just past the int32 limit,
    // stray dots, an empty text, a long text and spelled-out words that neither edition is
    // expected to know.
    const char* names[] = {
        "WEEK.1", "WEEK.2", "WEEK.3", "WEEK.4", "WEEK.5", "WEEK.6", "WEEK.7", "WEEK.8", "DAY",
        "DTDAY", "day", "dtweek.3", "MONTH3.2", "qtr", "Semiyear2.12", "YEAR.13", "R445YR",
        "r454qtr2.6", "DTR544MON", "WEEKDAY", "WEEKDAY17W", "weekday1w3.2", "WEEKDAY1234567W",
        "WEEKDAYW", "TENDAY", "TDAY", "THOUR", "HOUR8", "DTSECOND60.60", "minute.2", "OBS",
        "12", "12.", ".", "3.4", "NONE", "NONE2", "YEARV", "YEARV.52", "YEARV.53", "WEEKV2.14",
        "MONTH0", "MONTH2147483647", "MONTH2147483648", "DAY2147483647.2147483647",
        "XYZ", "XYZ2.1", "MONTH.1.2", "MONTH3W", "MY-INTERVAL", "", "ABCDEFGHIJKLMNOPQRSTUV",
        "ANNUAL", "QUARTERLY", "SEMIMONTHLY", "HR", "MIN", "SEC", "WEEKLY", "YR2.24",
    };
    for (const char* name : names) expect_same_parse(name);

    // Random texts over the alphabet of names.
    std::mt19937_64 rnd(0x1a11e);
    const std::string alphabet = "DTWEKAYMONHQRSVX0123456789.wdy -";
    const char* stems[] = {"", "DT", "WEEK", "WEEKDAY", "MONTH", "R445", "YEARV", "QTR", "T"};
    for (int i = 0; i < 20000; ++i) {
        // Each random name is a known stem followed by zero to seven characters from the alphabet.
        // Most texts therefore start like a real name and test the parser's handling of suffixes.
        std::string name = stems[rnd() % std::size(stems)];
        const int extra = static_cast<int>(rnd() % 8);
        for (int k = 0; k < extra; ++k) name += alphabet[rnd() % alphabet.size()];
        expect_same_parse(name);
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(WideNames, TextOnlyTheWideEditionReads) {
    refhost::BoundHost bound;
    WideIntervalSpec w{};
    // NUL-terminated, and a non-ASCII letter (no word contains one).
    EXPECT_EQ(parse_interval_name_wide(u"month3", -1, &w), NAME_OK);
    EXPECT_EQ(w.kind, KIND_MONTH);
    EXPECT_EQ(w.multiplier, 3);
    EXPECT_EQ(parse_interval_name_wide(u"M\u00D6NTH", -1, &w), NAME_UNKNOWN);
    // A digit of another script is a digit without an ASCII value.
    EXPECT_EQ(parse_interval_name_wide(u"MONTH\u0663", -1, &w), NAME_BAD_CHARACTER);
    // A null text with a nonzero length is refused with NAME_NULL before anything is read.
    EXPECT_EQ(parse_interval_name_wide(nullptr, 3, &w), NAME_NULL);

    // U+0663 is a digit in another script. digit_value_wide gives -1 for it and for 'a', and
    // values only for '0' to '9'.
    const char16_t digits[] = u"09a\u0663";
    EXPECT_EQ(digit_value_wide(digits), 0);
    EXPECT_EQ(digit_value_wide(digits + 1), 9);
    EXPECT_EQ(digit_value_wide(digits + 2), -1);
    EXPECT_EQ(digit_value_wide(digits + 3), -1);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(WideNames, CustomIntervalsNeedAnInstance) {
    refhost::BoundHost bound;
    WideIntervalSpec w{};
    // A fresh record knows no catalogue instance, so no name is custom.
    EXPECT_EQ(parse_interval_name_wide(u"FISCALYEAR", -1, &w), NAME_UNKNOWN);
    CustomIntervalTable* table = reinterpret_cast<CustomIntervalTable*>(&w);
    EXPECT_EQ(load_custom_interval_wide(&w, &table), WIDE_NO_CATALOG);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(is_custom_interval_name_wide(nullptr, u"FISCALYEAR", 10), 0);

    // Every custom operation on a record whose table cannot be found fails quietly.
    w = WideIntervalSpec{};
    w.kind = KIND_CUSTOM;
    w.domain = DOMAIN_DATE;
    w.multiplier = 1;
    EXPECT_TRUE(is_missing_value(zintnx2_wide(&w, 100, 1)));
    EXPECT_TRUE(is_missing_value(zintck2_wide(&w, 100, 200)));
    char16_t name[32];
    // The outputs start at 5, so a sum of 0 shows that the failing call overwrote them.
    std::int16_t length = 5, width = 5, second = 5;
    EXPECT_EQ(custom_interval_format_wide(&w, name, &length, &width, &second), -1);
    EXPECT_EQ(length + width + second, 0);
    EXPECT_TRUE(bound.host.faults().empty());
    // Both the fault list and the journal stay empty: these failures produce no reports.
    EXPECT_TRUE(bound.host.journal().empty());
}

// A catalogue instance of the host's extension that knows FISCAL (WORK.FISCAL) and holds its
// table of three periods, and OPEN (WORK.OPEN) without a table.
struct CatalogueFixture {
    HostMemoryObject* memory = nullptr;
    CustomIntervalExtension* extension = nullptr;
    CustomIntervalCatalogInstance* instance = nullptr;

    // The setup creates a memory object, loads the extension named by the 8-unit text "hxecintc",
    // and creates an instance in it. It then registers FISCAL and OPEN, each with its own name as
    // member, and loads a three-row table for FISCAL only.
    explicit CatalogueFixture(const char16_t* format, int format_units, int width, double scale = 1) {
        memory = static_cast<HostMemoryObject*>(host_create_memory_object(nullptr, nullptr));
        extension = static_cast<CustomIntervalExtension*>(
            mcn_host_environment->load_extension(mcn_host_environment, u"hxecintc", 8, memory));
        instance = extension->operations->create_instance(extension, memory);
        for (const char16_t* name : {u"FISCAL", u"OPEN"}) {
            char16_t name_buffer[32], member[32];
            const int units = static_cast<int>(std::u16string(name).size());
            std::u16string(name).copy(name_buffer, units);
            std::u16string(name).copy(member, units);
            // The name and member buffers are local copies; the registration is passed by address
            // and made for each name in turn.
            CustomIntervalRegistration registration{name_buffer, units, nullptr, 0, member, units};
            EXPECT_EQ(instance->operations->register_entry(instance, &registration), 0);
        }
        CustomIntervalLoadRequest request{};
        // The END and SEASON flags match what the row callback fills: the end and season arrays
        // beside begin.
        request.flags = LOAD_FLAG_END | LOAD_FLAG_SEASON;
        request.row_count = 3;
        request.member = u"FISCAL";
        request.member_units = 6;
        request.format_name = format;
        request.format_name_units = format_units;
        request.format_width = width;
        RowReadState state{};
        // The row callback is a captureless lambda, so it reads the scale through a static that is
        // set before each load.
        static double row_scale;
        row_scale = scale;
        const auto rows = [](RowReadState*, CustomIntervalLoadRequest*, CustomIntervalTable* table) {
            for (int r = 0; r < 3; ++r) {
                // Row r spans days 100+10r to 109+10r, giving 100–109, 110–119 and 120–129 when
                // the scale is 1. A scale of 86400 turns these into second counts.
                table->begin[r] = (100 + 10 * r) * row_scale;
                table->end[r] = (109 + 10 * r) * row_scale;
                table->season[r] = r + 1;
            }
            table->period_count = 3;
            return 0;
        };
        EXPECT_EQ(instance->operations->load_table(instance, &request, rows, &state, memory), 0);
    }
    // Releases run in reverse order of creation: the instance, then the extension, then the memory
    // object.
    ~CatalogueFixture() {
        instance->release(instance);
        extension->release(extension);
        memory->release(memory);
    }
    // Copying is deleted because a copy would release the same three objects a second time.
    CatalogueFixture(const CatalogueFixture&) = delete;
    CatalogueFixture& operator=(const CatalogueFixture&) = delete;
};

// A record of the custom interval FISCAL as a parse leaves it, without its table.
WideIntervalSpec fiscal_record(CustomIntervalCatalogInstance* instance) {
    WideIntervalSpec w{};
    w.kind = KIND_CUSTOM;
    w.multiplier = 1;
    w.catalog_instance = instance;
    w.name_length = 6;
    std::u16string(u"FISCAL").copy(w.name, 6);
    return w;
}

TEST(WideCustom, TheCatalogueInstanceOfTheRecordOrOfTheOption) {
    refhost::BoundHost bound;
    CatalogueFixture catalogue(u"DATE", 4, 9);
    // The lookup ignores case, since "fiscal" matches FISCAL, but not extra letters: "FISCALX"
    // gives 0.
    EXPECT_EQ(is_custom_interval_name_wide(catalogue.instance, u"fiscal", 6), KIND_CUSTOM);
    EXPECT_EQ(is_custom_interval_name_wide(catalogue.instance, u"FISCALX", 7), 0);

    // A fresh record only takes built-in names.
    WideIntervalSpec fresh{};
    EXPECT_EQ(parse_interval_name_wide(u"FISCAL", -1, &fresh), NAME_UNKNOWN);

    // A record that holds a custom interval asks its instance.
    WideIntervalSpec w{};
    w.kind = KIND_CUSTOM;
    w.catalog_instance = catalogue.instance;
    ASSERT_EQ(parse_interval_name_wide(u"Fiscal", -1, &w), NAME_OK);
    EXPECT_EQ(w.kind, KIND_CUSTOM);
    EXPECT_EQ(w.domain, DOMAIN_DATE);
    EXPECT_EQ(w.catalog_instance, catalogue.instance);
    ASSERT_NE(w.custom_table, nullptr);
    EXPECT_EQ(w.custom_table->period_count, 3);
    EXPECT_EQ(std::u16string(w.format_name, w.format_name_length), u"DATE");
    EXPECT_EQ(w.format_width, 9);
    // Known to the instance, but without a table: unknown to this edition.
    WideIntervalSpec open{};
    open.kind = KIND_CUSTOM;
    open.catalog_instance = catalogue.instance;
    EXPECT_EQ(parse_interval_name_wide(u"OPEN", -1, &open), NAME_UNKNOWN);

    // Without an instance in the record, the option "_HXECINTC_" leads to one.
    WideIntervalSpec by_name = fiscal_record(nullptr);
    CustomIntervalTable* table = nullptr;
    // The lookup returns the same table that the parse attached to w and takes a hold on it, which
    // is released at once.
    EXPECT_EQ(load_custom_interval_wide(&by_name, &table), 0);
    EXPECT_EQ(table, w.custom_table);
    if (table != nullptr) table->release(table);

    // The display format: the table's name and width; looked-up tables are given back.
    const std::int64_t holds = bound.host.custom_intervals().outstanding_holds();
    char16_t name[32];
    std::int16_t length = 0, width = 0, second = 0;
    EXPECT_EQ(custom_interval_format_wide(&by_name, name, &length, &width, &second), 0);
    EXPECT_EQ(std::u16string(name, length), u"DATE");
    EXPECT_EQ(width, 9);
    // Both widths are 9 here because the table carries a format width of 9.
    EXPECT_EQ(second, 9);
    EXPECT_EQ(by_name.custom_table, nullptr);
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), holds);
    // Releasing the table that the parse kept brings the holds to zero, so the parse took exactly
    // one.
    w.custom_table->release(w.custom_table);
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(WideCustom, DisplayFormatWithoutAFormatName) {
    for (const auto& [scale, expected, long_width, short_width] :
         {std::tuple{1.0, u"DATE", 9, 7}, std::tuple{86400.0, u"DATETIME", 16, 16}}) {
        // Each case builds its own host and catalogue, so the scale of one load does not reach the
        // other.
        refhost::BoundHost bound;
        // Scale 1 gives day values and a DATE format with widths 9 and 7. Scale 86400 gives second
        // values and DATETIME with 16 and 16.
        CatalogueFixture catalogue(nullptr, 0, 0, scale);
        WideIntervalSpec w = fiscal_record(catalogue.instance);
        char16_t name[32];
        std::int16_t length = 0, width = 0, second = 0;
        EXPECT_EQ(custom_interval_format_wide(&w, name, &length, &width, &second), 0);
        EXPECT_EQ(std::u16string(name, length), expected);
        EXPECT_EQ(width, long_width);
        EXPECT_EQ(second, short_width);
    }
    // A table whose format name has no width: both widths -1.
    refhost::BoundHost bound;
    // A format name with a zero width leaves the widths unset, which the call reports as -1 for
    // both.
    CatalogueFixture catalogue(u"YYQ", 3, 0);
    WideIntervalSpec w = fiscal_record(catalogue.instance);
    char16_t name[32];
    std::int16_t length = 0, width = 0, second = 0;
    EXPECT_EQ(custom_interval_format_wide(&w, name, &length, &width, &second), 0);
    EXPECT_EQ(std::u16string(name, length), u"YYQ");
    EXPECT_EQ(width, -1);
    EXPECT_EQ(second, -1);
}

// A catalogue that knows its intervals by their plain names only: a name with a multiplier
// or a shift resolves to nothing; everything else is the host's instance.
struct PlainNamesOnly {
    CustomIntervalCatalogInstance record{};
    CustomIntervalInstanceOperations operations{};
    // The replacement operations are captureless lambdas, so they reach the wrapped instance
    // through this static. A second PlainNamesOnly would redirect the first one's operations as
    // well.
    static inline CustomIntervalCatalogInstance* inner = nullptr;

    explicit PlainNamesOnly(CustomIntervalCatalogInstance* instance) {
        inner = instance;
        // The whole operation table is copied, so every operation that is not replaced below
        // behaves as in the host's instance.
        operations = *instance->operations;
        operations.resolve = [](CustomIntervalCatalogInstance*, const char16_t* name, int units, int multiplier,
                                int shift_index, CustomIntervalKey* key, std::int32_t* a, std::int32_t* b) {
            if (multiplier == 1 && shift_index == 0) {
                return inner->operations->resolve(inner, name, units, multiplier, shift_index, key, a, b);
            }
            // A zero key length stands for a name that resolves to nothing.
            key->key_units = 0;
            return 0;
        };
        operations.find_table = [](CustomIntervalCatalogInstance*, const char16_t* key, int units,
                                   CustomIntervalTable** table) {
            return inner->operations->find_table(inner, key, units, table);
        };
        operations.is_custom = [](CustomIntervalCatalogInstance*, const char16_t* name, int units, void* record48) {
            return inner->operations->is_custom(inner, name, units, record48);
        };
        // The record points at this object's own operations member, so the object must stay in
        // place while the record is in use.
        record.operations = &operations;
    }
};

// The format of a custom interval with a multiplier or a shift whose own name the catalogue
// does not resolve is the format of the name without them; a name unknown in that form
// too gets no format.
TEST(WideCustom, DefaultFormatFallsBackToThePlainName) {
    refhost::BoundHost bound;
    CatalogueFixture catalogue(u"YYQ", 3, 6);
    PlainNamesOnly plain(catalogue.instance);
    const struct {
        const char16_t* name;
        int multiplier, shift_index;
        const char16_t* format;
        int width;
    } cases[] = {
        {u"FISCAL", 1, 0, u"YYQ", 6},
        {u"FISCAL2", 2, 0, u"YYQ", 6},
        {u"FISCAL3.2", 3, 1, u"YYQ", 6},
        {u"fiscal.2", 1, 1, u"YYQ", 6},
        {u"GONE2", 2, 0, u"", 0},
    };
    for (const auto& c : cases) {
        WideIntervalSpec w{};
        w.kind = KIND_CUSTOM;
        w.domain = DOMAIN_DATE;
        w.catalog_instance = &plain.record;
        const std::u16string name(c.name);
        name.copy(w.name, name.size());
        w.name_length = static_cast<std::int16_t>(name.size());
        w.multiplier = c.multiplier;
        w.shift_index = c.shift_index;
        char16_t format[32];
        // The outputs start at -1, so the GONE2 case shows that the call wrote an empty name and
        // widths of 0.
        std::int16_t length = -1, width = -1, second = -1;
        // Only plain FISCAL resolves through the wrapper. The other FISCAL cases must reach YYQ
        // and width 6 by falling back to the plain name, and GONE2 has no plain form the catalogue
        // knows.
        default_interval_format_wide(&w, format, &length, &width, &second);
        const std::string what(name.begin(), name.end());
        EXPECT_EQ(std::u16string(format, length), c.format) << what;
        EXPECT_EQ(width, c.width) << what;
        EXPECT_EQ(second, c.width) << what;
    }
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(WideNames, DefaultFormatsAsThe8BitEdition) {
    refhost::BoundHost bound;
    const char* names[] = {"DAY", "DTDAY", "WEEK", "DTWEEK", "WEEKV", "MONTH", "QTR", "QTR.2",
                           "YEAR", "YEAR.3", "DTYEAR", "SEMIYEAR", "R445MON", "HOUR", "HOUR2.2",
                           "MINUTE", "SECOND", "OBS", "NONE", "TENDAY", "YEARV", "WEEKDAY"};
    for (const char* name : names) {
        IntervalSpec narrow{};
        ASSERT_EQ(parse_interval_name(name, -1, &narrow), NAME_OK) << name;
        // The wide record is built from the parsed 8-bit one, so both format calls see identical
        // fields.
        const WideIntervalSpec wide = wide_of(narrow);
        char expected[32];
        char16_t got[32];
        std::int16_t el = 0, elw = 0, esw = 0, gl = 0, glw = 0, gsw = 0;
        default_interval_format(&narrow, expected, &el, &elw, &esw);
        default_interval_format_wide(&wide, got, &gl, &glw, &gsw);
        EXPECT_EQ(std::u16string(got, gl), widen(std::string(expected, el))) << name;
        EXPECT_EQ(glw, elw) << name;
        EXPECT_EQ(gsw, esw) << name;
    }
    char16_t got[32];
    std::int16_t gl = 0, glw = 0, gsw = 0;
    // A null record gets the default D format with widths 9 and 7.
    default_interval_format_wide(nullptr, got, &gl, &glw, &gsw);
    EXPECT_EQ(std::u16string(got, gl), u"D");
    EXPECT_EQ(glw, 9);
    EXPECT_EQ(gsw, 7);
}

// ---- Advance and count: the two editions agree ------------------------------------------

struct KindRange {
    int kind;
    int shift_units;
    double unit_days;
};

constexpr KindRange kKinds[] = {
    {KIND_DAY, 1, 1},       {KIND_WEEKDAY, 1, 1.4}, {KIND_WEEK, 7, 7},      {KIND_WEEKV, 7, 7},
    {KIND_TENDAY, 1, 10},   {KIND_SEMIMONTH, 1, 15}, {KIND_MONTH, 1, 30},   {KIND_R445MON, 1, 30},
    {KIND_R454MON, 1, 30},  {KIND_R544MON, 1, 30},  {KIND_QTR, 3, 91},      {KIND_R445QTR, 3, 91},
    {KIND_R454QTR, 3, 91},  {KIND_R544QTR, 3, 91},  {KIND_SEMIYEAR, 6, 182}, {KIND_YEAR, 12, 365},
    {KIND_R445YR, 12, 365}, {KIND_R454YR, 12, 365}, {KIND_R544YR, 12, 365}, {KIND_YEARV, 52, 365},
    {KIND_SECOND, 1, 1.0 / 86400}, {KIND_MINUTE, 1, 1.0 / 1440}, {KIND_HOUR, 1, 1.0 / 24},
    {KIND_OBS, 1, 1},       {KIND_NONE, 1, 1},
};

void expect_same_bits(double wide, double narrow, const std::string& what) {
    // Equal bit patterns pass, so two results must carry the same missing value exactly. Plain
    // equality covers other equal values, and == alone would never pass for a NaN.
    EXPECT_TRUE(same_bits(wide, narrow) || wide == narrow) << what << ": wide " << wide << " 8-bit " << narrow;
}

TEST(WideArithmetic, AdvanceAndCountAgreeWithThe8BitEdition) {
    refhost::BoundHost bound;
    std::mt19937_64 rnd(0xed171075);
    auto between = [&rnd](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rnd);
    };
    const double specials[] = {MISSING, MISSING_UNDERSCORE, missing_for_code('M'), INFINITY, NAN,
                               FIRST_VALID_DAY, LAST_VALID_DAY, FIRST_VALID_DAY - 1.0,
                               LAST_VALID_DAY + 1.0, 2147483647.0, -2147483648.0, 0.5};
    for (const KindRange& k : kKinds) {
        int answered = 0;
        for (int i = 0; i < 4000; ++i) {
            const std::int64_t pick = between(0, 99);
            // Multipliers are 1–4 sixty times in a hundred, 5–400 thirty-five times and within 3
            // of the int32 maximum otherwise.
            const int m = pick < 60   ? static_cast<int>(between(1, 4))
                          : pick < 95 ? static_cast<int>(between(5, 400))
                                      : 2147483647 - static_cast<int>(between(0, 3));
            // The product is taken in 64 bits because a multiplier near the int32 maximum times 52
            // overflows int.
            const std::int64_t limit = static_cast<std::int64_t>(m) * k.shift_units;
            const int shift_index =
                between(0, 2) == 0 ? 0 : static_cast<int>(between(0, std::min<std::int64_t>(limit - 1, 2147483646)));
            // OBS and NONE keep their own domains, and kinds below KIND_DAY always use seconds.
            // Date kinds use seconds one time in five.
            const char domain = k.kind == KIND_OBS    ? 'o'
                                : k.kind == KIND_NONE ? 'u'
                                : k.kind < KIND_DAY   ? 's'
                                : between(0, 4) == 0  ? 's'
                                                      : 'd';
            IntervalSpec s = interval(k.kind, m, shift_index, domain);
            if (k.kind == KIND_WEEKDAY && between(0, 1) == 0) {
                const char* weekends[] = {"1", "17", "67", "123456", "2", ""};
                s = weekday_spec(weekends[between(0, 5)], m, shift_index, domain);
            }
            WideIntervalSpec w = wide_of(s);
            const double scale = domain == 's' ? 86400.0 : 1.0;
            // The start ranges 400 days past each end of the valid range, so out-of-range inputs
            // reach both editions.
            double a = static_cast<double>(between(FIRST_VALID_DAY - 400, LAST_VALID_DAY + 400)) * scale;
            if (domain == 's') a += static_cast<double>(between(0, 86399));
            double b = static_cast<double>(between(FIRST_VALID_DAY, LAST_VALID_DAY)) * scale;
            if (between(0, 30) == 0) a = specials[between(0, std::size(specials) - 1)];
            if (between(0, 30) == 0) b = specials[between(0, std::size(specials) - 1)];
            // 6727396 is LAST_VALID_DAY 6589335 minus FIRST_VALID_DAY -138061. For MONTH with
            // multiplier 1, it gives 6727396/30 + 1 = 224247.5, so counts span about ±224247,
            // enough to step across the whole range.
            const double reach = 6727396.0 / (m * k.unit_days * k.shift_units) + 1;
            const std::int64_t span = static_cast<std::int64_t>(std::min(reach, 2147483647.0));
            // One count in ten is drawn from the full int32 range and one past it, which tests
            // overflow handling.
            double n = between(0, 9) == 0 ? static_cast<double>(between(-2147483648LL, 2147483648LL))
                                          : static_cast<double>(between(-span, span));
            if (between(0, 40) == 0) n = specials[between(0, std::size(specials) - 1)];
            // About one count in eleven gains a half, so fractional counts are compared too.
            if (between(0, 10) == 0) n += 0.5;
            const std::string what = "kind " + std::to_string(k.kind) + " m " + std::to_string(m) +
                                     " shift_index " + std::to_string(shift_index) + " domain " +
                                     domain + " a " + std::to_string(a) + " b " + std::to_string(b) +
                                     " n " + std::to_string(n);
            const double advanced = zintnx2(&s, a, n);
            expect_same_bits(zintnx2_wide(&w, a, n), advanced, "zintnx2 " + what);
            expect_same_bits(zintck2_wide(&w, a, b), zintck2(&s, a, b), "zintck2 " + what);
            answered += is_missing(advanced) ? 0 : 1;
            // The run stops at the first failure, so one wrong rule does not print thousands of
            // messages.
            if (::testing::Test::HasFailure()) return;
        }
        // The values must reach the arithmetic, not only the range checks.
        EXPECT_GT(answered, 1000) << "kind " << k.kind;
    }
    // Month-based stepping on its own, at the ends of the valid range.
    for (const int kind : {KIND_MONTH, KIND_R445YR, KIND_R544QTR, KIND_TENDAY, KIND_SEMIMONTH}) {
        // The days are the first and last valid days, a day a few steps inside each, and day 0.
        for (const double day : {-138061.0, -138055.0, 6589335.0, 6589330.0, 0.0}) {
            for (const double n : {-1.0, 0.0, 1.0, 2.0}) {
                expect_same_bits(advance_month_based_wide(kind, day, n, 1, 0),
                                 advance_month_based(kind, day, n, 1, 0),
                                 "month-based kind " + std::to_string(kind) + " day " + std::to_string(day));
            }
        }
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(WideArithmetic, UnknownKindsAnswerMissingWithoutReports) {
    refhost::BoundHost bound;
    // None of these five values names a built-in kind that either edition handles.
    for (const int kind : {2, 12, 26, 42, 49}) {
        WideIntervalSpec w{};
        w.kind = static_cast<std::uint8_t>(kind);
        w.multiplier = 1;
        w.domain = kind < KIND_DAY ? DOMAIN_SECONDS : DOMAIN_DATE;
        EXPECT_TRUE(is_missing_value(zintnx2_wide(&w, 1000, 1))) << kind;
        EXPECT_TRUE(is_missing_value(zintck2_wide(&w, 1000, 2000))) << kind;
    }
    // The journal stays empty: unknown kinds yield missing values without writing any report.
    EXPECT_TRUE(bound.host.journal().empty());
}

}  // namespace
