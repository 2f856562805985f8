// Custom intervals in the UTF-16 edition: the period operations answer as the 8-bit
// edition's on the tables the catalogue holds, and fail quietly without one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "interval/testing/arith_test_util.h"
#include "interval/custom_align.h"
#include "interval/testing/custom_fixture_tables.h"
#include "interval/custom_hooks.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_periods.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"
#include "interval/wide_interval.h"

namespace {

using arith_test::day;

// Missing values that carry a letter, used as requests. In the FOUR table (BEGIN 1, 11, 21, 31),
// advancing .F by 0 gives 1, the first BEGIN, and advancing .I by 0 gives 31, the last.
const double F_ = missing_letter('F');
const double L_ = missing_letter('L');
const double M_ = missing_letter('M');
const double I_ = missing_letter('I');
// The plain missing value, expected wherever an operation has no answer.
constexpr double X = MISSING;

// Bitwise equality matches two identical missing values, which == may not match. == then accepts
// ordinary numbers that compare equal but differ in bits, such as 0 and -0.
bool same(double a, double b) { return same_bits(a, b) || a == b; }

// Renders a value for failure messages: "." for the plain missing value, "." plus the letter for a
// lettered one (".M"), else std::to_string, which writes 15 as "15.000000".
std::string text_of(double value) {
    if (same_bits(value, MISSING)) return ".";
    const char letter = missing_code_letter(value);
    if (letter != 0) {
        std::string text = ".";
        text += letter;
        return text;
    }
    return std::to_string(value);
}

// Every month of 1990 to 2030 as one row, with its month as SEASON.
std::string months_csv() {
    // 41 years of 12 months give 492 rows. There is no END column, only BEGIN and the month number
    // as SEASON.
    std::string csv = "BEGIN,SEASON\n";
    for (int year = 1990; year <= 2030; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            // The cast to long writes the day number as integer text, so the data set never holds
            // decimals.
            csv += std::to_string(static_cast<long>(day(year, month, 1)));
            csv += ',';
            csv += std::to_string(month);
            csv += '\n';
        }
    }
    return csv;
}

// Fiscal years from 1 April 1990 to 31 March 2031, with END.
std::string fiscal_years_csv() {
    // Each row's END is the day before the next 1 April, so the 1990 row ends on 31 March 1991 and
    // the rows leave no gaps.
    std::string csv = "BEGIN,END\n";
    for (int year = 1990; year <= 2030; ++year) {
        csv += std::to_string(static_cast<long>(day(year, 4, 1)));
        csv += ',';
        csv += std::to_string(static_cast<long>(day(year + 1, 4, 1) - 1));
        csv += '\n';
    }
    return csv;
}

// A host whose INTERVALDS names each fixture data set as its own interval.
struct Fixtures {
    refhost::BoundHost bound;
    // The host is filled before any test code runs, so every Narrow or wide record below can
    // resolve its name through INTERVALDS.
    Fixtures() {
        auto& store = bound.host.data_sets();
        // The returned entries name the shared fixture tables (OPEN3, GAPS, FOUR and the rest).
        // The three work members are appended after a space as name=member pairs.
        std::string entries = put_custom_fixture_tables(store);
        store.put_work_member("MONTHS", months_csv());
        store.put_work_member("FISCAL", fiscal_years_csv());
        // UNUSED is only ever named through the UTF-16 edition, so no 8-bit record loads it into
        // the catalogue.
        store.put_work_member("UNUSED", "BEGIN\n1\n11\n");
        entries.append(" MYMONTH=MONTHS FISCALYR=FISCAL UNLOADED=UNUSED");
        bound.host.options()["INTERVALDS"] = entries;
    }
    // Each test must give back every table hold and close every data set before this runs.
    // Fixtures is declared first in each test, so it is destroyed after the Narrow objects.
    ~Fixtures() {
        EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
        EXPECT_EQ(bound.host.data_sets().open_count(), 0);
        EXPECT_TRUE(bound.host.faults().empty());
    }
    // The catalogue instance behind the host option "_HXECINTC_" (null before any module
    // created the task's catalogue).
    CustomIntervalCatalogInstance* instance() {
        // The option holds no object until an 8-bit record has created the task's catalogue.
        void* object = refhost::custom_interval_option_object(bound.host);
        if (object == nullptr) return nullptr;
        return static_cast<CustomIntervalExtension*>(object)->operations->get_instance(object, 0);
    }
};

// Builds the text form of a name: the multiplier, a dot and the one-based shift. ("FIVE", 3, 1)
// gives "FIVE3.2", while ("FIVE", 1, 0) stays "FIVE" because nothing is added for a multiplier of
// 1 with no shift.
std::string name_with(const std::string& name, int multiplier, int shift_index) {
    std::string text = name;
    if (multiplier > 1 || shift_index > 0) {
        text += std::to_string(multiplier);
        text += '.';
        text += std::to_string(shift_index + 1);
    }
    return text;
}

// The 8-bit edition's record of a custom interval; its first use loads the table into the
// task's catalogue, where the UTF-16 edition finds it.
struct Narrow {
    // Zero-initialised, so custom_table starts null and the first find loads it.
    SeasonalIntervalSpec record{};
    Narrow(const std::string& name, int multiplier = 1, int shift_index = 0) {
        const std::string text = name_with(name, multiplier, shift_index);
        record.interval_record.kind = KIND_CUSTOM;
        record.interval_record.multiplier = multiplier;
        record.interval_record.shift_index = shift_index;
        record.interval_record.name_length = static_cast<std::int16_t>(text.size());
        // No terminator is copied; name_length alone bounds the name.
        std::memcpy(record.interval_record.name, text.data(), text.size());
        double ignored[4];
        // The results are dropped. The call only makes the 8-bit edition load the table and put it
        // in the catalogue.
        find_custom_period(&record, 0, &ignored[0], &ignored[1], &ignored[2], &ignored[3]);
    }
    // Releasing the hold keeps outstanding_holds at zero for the Fixtures destructor. Copying is
    // deleted so that each hold is released exactly once.
    ~Narrow() { release_seasonal_table(&record); }
    Narrow(const Narrow&) = delete;
    Narrow& operator=(const Narrow&) = delete;
};

// The UTF-16 record of the same interval, as a parse leaves it without its table: the
// instance is reached through the host option.
WideIntervalSpec wide(const std::string& name, int multiplier = 1, int shift_index = 0) {
    const std::string text = name_with(name, multiplier, shift_index);
    // Zeroing leaves catalog_instance and custom_table null. load_custom_interval_wide then falls
    // back to the instance behind the host option.
    WideIntervalSpec w{};
    w.kind = KIND_CUSTOM;
    w.domain = DOMAIN_OBS;
    w.multiplier = multiplier;
    w.shift_index = shift_index;
    w.name_length = static_cast<std::int16_t>(text.size());
    // Each byte is widened to one UTF-16 unit, which is exact for the ASCII names used here.
    for (std::size_t i = 0; i < text.size(); ++i) w.name[i] = static_cast<char16_t>(text[i]);
    return w;
}

// The outputs of one operation. Classification stores its result in index. Comparison goes through
// same, so missing values must agree in their letter too.
struct Bounds {
    int status;
    double index, begin, end, season;
    bool operator==(const Bounds& o) const {
        return status == o.status && same(index, o.index) && same(begin, o.begin) && same(end, o.end) &&
               same(season, o.season);
    }
};

// Lets gtest print both sides of a failed EXPECT_EQ in readable form.
std::ostream& operator<<(std::ostream& out, const Bounds& b) {
    return out << b.status << " " << text_of(b.index) << " " << text_of(b.begin) << " " << text_of(b.end) << " "
               << text_of(b.season);
}

TEST(WideCustomPeriods, EveryOperationAnswersAsThe8BitEdition) {
    Fixtures fixtures;
    // Requests include the lettered markers, an unlettered 'Q', and the plain missing value, ahead
    // of the whole numbers -3 to 105.
    const std::vector<double> requests = {F_, L_, M_, I_, missing_letter('Q'), X};
    // Each table is tried with multipliers 1 to 3 and every shift below the multiplier: six
    // records per name, 48 in all.
    for (const char* name : {"OPEN3", "GAPS", "FIVE", "TENROWS", "HOLES", "NOBEGIN", "BLANK", "SEASONS"}) {
        for (int m = 1; m <= 3; ++m) {
            for (int s = 0; s < m; ++s) {
                Narrow narrow(name, m, s);
                WideIntervalSpec w = wide(name, m, s);
                const std::string where = name_with(name, m, s);
                std::vector<double> xs = requests;
                for (double x = -3; x <= 105; x += 1) xs.push_back(x);
                for (double x : xs) {
                    Bounds a{}, b{};
                    a.status = find_custom_period(&narrow.record, x, &a.index, &a.begin, &a.end, &a.season);
                    b.status = find_custom_period_wide(&w, x, &b.index, &b.begin, &b.end, &b.season);
                    EXPECT_EQ(b, a) << where << " find " << text_of(x);

                    // Resetting both sides between operations stops values left by find from
                    // hiding an output that classify fails to set.
                    a = b = {};
                    a.index = classify_against_custom_periods(&narrow.record, x, nullptr, &a.begin, &a.end);
                    b.index = classify_against_custom_periods_wide(&w, x, nullptr, &b.begin, &b.end);
                    EXPECT_EQ(b, a) << where << " classify " << text_of(x);

                    // Steps cover backward, zero, forward and a missing step.
                    for (double n : {-2.0, -1.0, 0.0, 1.0, 3.0, X}) {
                        EXPECT_TRUE(same(advance_custom_begin_wide(&w, x, n), advance_custom_begin(&narrow.record, x, n)))
                            << where << " advance " << text_of(x) << " " << n;
                    }
                    a = b = {};
                    advance_custom_bounds(&narrow.record, x, -1, &a.begin, &a.end, &a.season);
                    // The 8-bit edition has no separate call for the period before, so the
                    // reference is its advance by -1.
                    previous_custom_period_wide(&w, x, &b.begin, &b.end, &b.season);
                    EXPECT_EQ(b, a) << where << " previous " << text_of(x);

                    // Counting spans a fixed 17 units from each value.
                    const double y = x + 17;
                    EXPECT_TRUE(same(count_custom_periods_wide(&w, x, y), count_custom_periods(&narrow.record, x, y)))
                        << where << " count " << text_of(x);
                }
                // Indexes run past both ends of the tables and include the lettered markers.
                for (double k : {-2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 11.0, L_, F_, X}) {
                    Bounds a{}, b{};
                    a.status = lookup_custom_period(&narrow.record, k, &a.begin, &a.end, &a.season);
                    b.status = lookup_custom_period_wide(&w, k, &b.begin, &b.end, &b.season);
                    EXPECT_EQ(b, a) << where << " lookup " << text_of(k);
                }
                // Period 1 and period 0 whatever the second argument.
                Bounds a{}, b{};
                a.status = lookup_custom_period(&narrow.record, 1, &a.begin, &a.end, &a.season);
                // The second arguments 99 and X must not matter: the answers equal the 8-bit
                // lookups of periods 1 and 0.
                b.status = first_custom_period_wide(&w, 99, &b.begin, &b.end, &b.season);
                EXPECT_EQ(b, a) << where << " first";
                a.status = lookup_custom_period(&narrow.record, 0, &a.begin, &a.end, &a.season);
                b.status = custom_period_zero_wide(&w, X, &b.begin, &b.end, &b.season);
                EXPECT_EQ(b, a) << where << " zero";

                // The extents also return row numbers and marker characters. The 8-bit markers are
                // chars and are widened before comparison. bounds_by_index must agree with extent
                // on both status and values.
                for (int which : {-1, 0, 1}) {
                    double f1 = 0, l1 = 0, f2 = 0, l2 = 0;
                    std::int64_t fr1 = 0, lr1 = 0, fr2 = 0, lr2 = 0;
                    char fm1 = 0, lm1 = 0;
                    char16_t fm2 = 0, lm2 = 0;
                    const int s1 = custom_period_extent(&narrow.record, which, &f1, &fr1, &fm1, &l1, &lr1, &lm1);
                    const int s2 = custom_period_extent_wide(&w, which, &f2, &fr2, &fm2, &l2, &lr2, &lm2);
                    EXPECT_EQ(s2, s1) << where << " extent " << which;
                    EXPECT_TRUE(same(f2, f1) && same(l2, l1)) << where << " extent " << which;
                    EXPECT_EQ(fr2, fr1);
                    EXPECT_EQ(lr2, lr1);
                    EXPECT_EQ(fm2, static_cast<char16_t>(fm1));
                    EXPECT_EQ(lm2, static_cast<char16_t>(lm1));
                    double f3 = 0, l3 = 0;
                    EXPECT_EQ(custom_period_bounds_by_index_wide(&w, which, &f3, &l3), s1);
                    EXPECT_TRUE(same(f3, f1) && same(l3, l1));
                }
                EXPECT_TRUE(same(custom_season_count_wide(&w), custom_season_count(&narrow.record, 0))) << where;
                EXPECT_EQ(w.custom_table, nullptr);  // looked up for each call and given back
            }
        }
    }
    // Neither edition wrote to the host's journal during the whole sweep.
    EXPECT_TRUE(fixtures.bound.host.journal().empty());
}

TEST(WideCustomPeriods, AdvanceSeasonsAndThePeriodBefore) {
    Fixtures fixtures;
    Narrow four_narrow("FOUR"), seasons_narrow("SEASONS");
    WideIntervalSpec four = wide("FOUR");  // BEGIN 1, 11, 21, 31 without END
    const struct {
        double a, n, begin;
    } advances[] = {
        {15, 1, 21}, {15, -1, 1}, {15, 5, X}, {15, 0, 11}, {F_, 0, 1}, {M_, 1, 1}, {I_, 0, 31}, {I_, 1, X},
    };
    // With BEGIN 1, 11, 21, 31: 15 lies in the period beginning 11, so one step on gives 21 and
    // one back gives 1. Five steps run past 31 and give X. .I starts from 31, so one more step
    // gives X.
    for (const auto& c : advances) {
        EXPECT_TRUE(same(advance_custom_begin_wide(&four, c.a, c.n), c.begin)) << text_of(c.a) << " " << c.n;
    }
    // The period before: a value's, period 0 for .F, none for .M.
    const struct {
        double x;
        Bounds want;
    } previous[] = {
        {15, {0, X, 1, 10, X}},   {F_, {0, X, M_, 0, X}}, {M_, {0, X, X, X, X}},
        {L_, {0, X, 21, 30, X}},  {I_, {0, X, 21, 30, X}}, {5, {0, X, M_, 0, X}},
    };
    for (const auto& c : previous) {
        // begin, end and season start at 0, so each expected value proves that
        // previous_custom_period_wide wrote it. index is not an output here and stays X.
        Bounds got{0, X, 0, 0, 0};
        previous_custom_period_wide(&four, c.x, &got.begin, &got.end, &got.season);
        EXPECT_EQ(got, c.want) << text_of(c.x);
    }
    WideIntervalSpec seasons = wide("SEASONS"), paired = wide("SEASONS", 2, 0);
    Narrow paired_narrow("SEASONS", 2, 0);
    // SEASONS has four seasons. With multiplier 2 the count is missing, as it is for FOUR, whose
    // table has no SEASON column.
    EXPECT_EQ(custom_season_count_wide(&seasons), 4);
    EXPECT_TRUE(same_bits(custom_season_count_wide(&paired), MISSING));
    EXPECT_TRUE(same_bits(custom_season_count_wide(&four), MISSING));  // no SEASON
    // A shift index not below the multiplier fails every operation.
    WideIntervalSpec bad = wide("FOUR");
    // wide("FOUR") has multiplier 1, so shift index 1 is not below it.
    bad.shift_index = 1;
    double index = 0, begin = 0, end = 0, season = 0;
    EXPECT_EQ(find_custom_period_wide(&bad, 15, &index, &begin, &end, &season), -1);
    EXPECT_TRUE(same_bits(index, MISSING));
    EXPECT_TRUE(same_bits(advance_custom_begin_wide(&bad, 15, 1), MISSING));
}

TEST(WideCustomPeriods, WithoutATableEveryOperationFailsQuietly) {
    Fixtures fixtures;
    // Every wide operation must fail on the record, including the arithmetic entry points and the
    // format. The format outputs are preset to 3 to show that they are zeroed even on failure.
    const auto all_fail = [](WideIntervalSpec* w, const std::string& where) {
        double index = 0, begin = 0, end = 0, season = 0;
        EXPECT_EQ(find_custom_period_wide(w, 5, &index, &begin, &end, &season), -1) << where;
        EXPECT_TRUE(same_bits(index, MISSING) && same_bits(begin, MISSING) && same_bits(season, MISSING)) << where;
        EXPECT_EQ(lookup_custom_period_wide(w, 1, &begin, &end, &season), -1) << where;
        EXPECT_EQ(first_custom_period_wide(w, 0, &begin, &end, &season), -1) << where;
        EXPECT_EQ(custom_period_zero_wide(w, 0, &begin, &end, &season), -1) << where;
        EXPECT_TRUE(same_bits(count_custom_periods_wide(w, 1, 25), MISSING)) << where;
        EXPECT_TRUE(same_bits(advance_custom_begin_wide(w, 5, 1), MISSING)) << where;
        previous_custom_period_wide(w, 15, &begin, &end, &season);
        EXPECT_TRUE(same_bits(begin, MISSING) && same_bits(end, MISSING) && same_bits(season, MISSING)) << where;
        EXPECT_TRUE(same_bits(custom_season_count_wide(w), MISSING)) << where;
        double first = 0, last = 0;
        EXPECT_EQ(custom_period_bounds_by_index_wide(w, 0, &first, &last), -1) << where;
        EXPECT_TRUE(same_bits(first, MISSING) && same_bits(last, MISSING)) << where;
        EXPECT_TRUE(same_bits(classify_against_custom_periods_wide(w, 5, &index, &begin, &end), MISSING)) << where;
        EXPECT_TRUE(same_bits(zintnx2_wide(w, 5, 1), MISSING)) << where;
        EXPECT_TRUE(same_bits(zintck2_wide(w, 5, 25), MISSING)) << where;
        char16_t name[32];
        std::int16_t length = 3, width = 3, second = 3;
        EXPECT_EQ(custom_interval_format_wide(w, name, &length, &width, &second), -1) << where;
        EXPECT_EQ(length + width + second, 0) << where;
    };
    // No module has created the task's catalogue: no instance behind the option.
    WideIntervalSpec open3 = wide("OPEN3");
    // No Narrow exists yet, so the record's table, its catalog_instance and the option are all
    // null, and loading reports WIDE_NO_CATALOG.
    CustomIntervalTable* table = nullptr;
    EXPECT_EQ(load_custom_interval_wide(&open3, &table), WIDE_NO_CATALOG);
    all_fail(&open3, "no catalogue");
    {
        // The scope ends the Narrow objects before the journal check and the Fixtures destructor.
        Narrow loaded("OPEN3");  // the catalogue now exists and holds OPEN3's table
        ASSERT_NE(fixtures.instance(), nullptr);
        WideIntervalSpec unloaded = wide("UNLOADED");  // known, but no module loaded its table
        all_fail(&unloaded, "no table");
        WideIntervalSpec unknown = wide("NOSUCH");
        all_fail(&unknown, "unknown name");
        // Values and periods outside the table.
        double index = 0, begin = 0, end = 0, season = 0;
        WideIntervalSpec gaps = wide("GAPS");
        Narrow gaps_narrow("GAPS");
        // 8 falls in none of GAPS's periods and 6 is past its last index, so both calls fail.
        EXPECT_EQ(find_custom_period_wide(&gaps, 8, &index, &begin, &end, &season), -1);
        EXPECT_EQ(lookup_custom_period_wide(&gaps, 6, &begin, &end, &season), -1);
        EXPECT_TRUE(same_bits(advance_custom_begin_wide(&open3, 15, 2), MISSING));
        // From 15 in OPEN3, one step reaches the period beginning 21. Two steps leave the table,
        // so the answer is missing.
        EXPECT_EQ(advance_custom_begin_wide(&open3, 15, 1), 21);
    }
    // Nothing is ever reported to the host by this edition.
    for (const auto& entry : fixtures.bound.host.journal()) {
        ADD_FAILURE() << "journal entry " << entry.catalogue << " " << entry.number;
    }
}

// Runs both editions' alignment on the same series and compares every output.
template <typename Int>
void compare_alignments(Narrow& narrow, const WideIntervalSpec& w, const std::vector<double>& series, double origin,
                        char letter, std::int64_t max_errors, const std::string& where) {
    const std::size_t count = series.size();
    CustomAlignmentRequest a{};
    a.origin = origin;
    a.interval_record = narrow.record;
    // The request loads its own table, which is given back at the release below, leaving the
    // Narrow's hold untouched.
    a.interval_record.custom_table = nullptr;  // this copy loads and gives back its own
    WideCustomAlignmentRequest b{};
    b.origin = origin;
    b.interval_record = w;
    std::vector<double> va = series, vb = series;
    a.values = va.data();
    b.values = vb.data();
    a.count = b.count = static_cast<std::int64_t>(count);
    // Every output is preset to 7, so an output written by one edition and not the other shows up
    // as a difference.
    std::vector<Int> pa(count, 7), pb(count, 7), ra(count, 7), rb(count, 7);
    std::vector<std::int32_t> ca(count, 7), cb(count, 7);
    std::int32_t oa = 7, ob = 7, fa = 7, fb = 7;
    Int ga1 = 7, gb1 = 7, ga2 = 7, gb2 = 7;
    double la = 7, lb = 7, ha = 7, hb = 7;
    // Letters are single characters with a terminator. A zero letter passes nullptr instead.
    const char narrow_letter[] = {letter, 0};
    const char16_t wide_letter[] = {static_cast<char16_t>(letter), 0};
    int sa = 0, sb = 0;
    // The entry points are chosen by the width of Int: 64-bit or 32-bit period numbers.
    if constexpr (sizeof(Int) == 8) {
        sa = align_to_custom_interval(&a, letter ? narrow_letter : nullptr, max_errors, pa.data(), ra.data(), &oa,
                                      &fa, ca.data(), &ga1, &ga2, &la, &ha);
        sb = align_to_custom_interval_wide(&b, letter ? wide_letter : nullptr, max_errors, pb.data(), rb.data(),
                                           &ob, &fb, cb.data(), &gb1, &gb2, &lb, &hb);
    } else {
        sa = align_to_custom_interval_i32(&a, letter ? narrow_letter : nullptr, max_errors, pa.data(), ra.data(),
                                          &oa, &fa, ca.data(), &ga1, &ga2, &la, &ha);
        sb = align_to_custom_interval_i32_wide(&b, letter ? wide_letter : nullptr, max_errors, pb.data(),
                                               rb.data(), &ob, &fb, cb.data(), &gb1, &gb2, &lb, &hb);
    }
    // Given back before the checks, so the hold count returns to zero however the comparison ends.
    release_seasonal_table(&a.interval_record);
    EXPECT_EQ(b.interval_record.custom_table, nullptr) << where;
    EXPECT_EQ(sb, sa) << where;
    EXPECT_EQ(pb, pa) << where;
    EXPECT_EQ(rb, ra) << where;
    EXPECT_EQ(cb, ca) << where;
    EXPECT_EQ(ob, oa) << where;
    EXPECT_EQ(fb, fa) << where;
    EXPECT_EQ(gb1, ga1) << where;
    EXPECT_EQ(gb2, ga2) << where;
    EXPECT_TRUE(same(lb, la) && same(hb, ha)) << where;
    // The values are compared too, because alignment can rewrite them in place: with letter B they
    // become period begins.
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(same(vb[i], va[i])) << where << " value " << i;
}

TEST(WideCustomAlignment, AlignsAsThe8BitEdition) {
    Fixtures fixtures;
    // A fixed seed keeps the random series the same on every run.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> value(-5, 60);
    std::uniform_int_distribution<int> kind_of_value(0, 9);
    for (const char* name : {"OPEN3", "GAPS", "FIVE", "TENROWS"}) {
        for (int m = 1; m <= 2; ++m) {
            for (int s = 0; s < m; ++s) {
                Narrow narrow(name, m, s);
                const WideIntervalSpec w = wide(name, m, s);
                for (int round = 0; round < 12; ++round) {
                    std::vector<double> series(static_cast<std::size_t>(1 + round % 7));
                    for (double& x : series) {
                        const int k = kind_of_value(random);
                        // Kind 0 gives plain missing, 1 gives .M and 2 gives .I, each about one
                        // value in ten. The rest are whole numbers from -5 to 60.
                        x = k == 0 ? X : k == 1 ? M_ : k == 2 ? I_ : value(random);
                    }
                    const double origin = round % 3 == 0 ? X : value(random);
                    // Rounds cycle through the letters B, E, M and x. Index 4 hits the explicit
                    // \0, so the fifth round passes no letter.
                    const char letter = "BEMx\0"[round % 5];
                    std::string where = name_with(name, m, s);
                    where += " round ";
                    where += std::to_string(round);
                    // A maximum of one error is tried only in rounds 3, 7 and 11, and only for
                    // 64-bit periods.
                    compare_alignments<std::int64_t>(narrow, w, series, origin, letter, round % 4 == 3 ? 1 : 0, where);
                    compare_alignments<std::int32_t>(narrow, w, series, origin, letter, 0, where);
                }
            }
        }
    }
}

TEST(WideCustomAlignment, LettersAreUtf16UnitsAndATableIsNeeded) {
    Fixtures fixtures;
    Narrow narrow("OPEN3");
    WideCustomAlignmentRequest request{};
    request.interval_record = wide("OPEN3");
    std::vector<double> values = {15, 25, 5};
    request.values = values.data();
    request.count = 3;
    request.origin = X;
    std::int64_t periods[3];
    std::int32_t codes[3];
    // A unit whose low byte is 'B' is no alignment letter.
    const char16_t not_b = static_cast<char16_t>(0x100 | 'B');
    EXPECT_EQ(align_to_custom_interval_wide(&request, &not_b, 0, periods, nullptr, nullptr, nullptr, codes,
                                            nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(values, (std::vector<double>{15, 25, 5}));
    // In OPEN3, 15 lies in period 2 and 25 in period 3, whose end is open.
    EXPECT_EQ(periods[0], 2);
    EXPECT_EQ(periods[1], 3);
    EXPECT_EQ(codes[1], ALIGN_CODE_END_OPEN);
    const char16_t begin = u'B';
    EXPECT_EQ(align_to_custom_interval_wide(&request, &begin, 0, periods, nullptr, nullptr, nullptr, codes, nullptr,
                                            nullptr, nullptr, nullptr),
              0);
    // Letter B moves each value to the BEGIN of its period: 15 to 11, 25 to 21 and 5 to 1.
    EXPECT_EQ(values, (std::vector<double>{11, 21, 1}));
    // Without a table every value lies in no period.
    request.interval_record = wide("UNLOADED");
    std::int32_t code_flags = 0;
    // UNLOADED's table is not in the catalogue, so every value lies in no period. code_flags
    // collects that code as well.
    EXPECT_EQ(align_to_custom_interval_wide(&request, nullptr, 0, periods, nullptr, nullptr, &code_flags, codes,
                                            nullptr, nullptr, nullptr, nullptr),
              ALIGN_NOT_FOUND);
    EXPECT_EQ(periods[0], -1);
    EXPECT_EQ(codes[2], ALIGN_CODE_NO_PERIOD);
    EXPECT_EQ(code_flags, ALIGN_CODE_NO_PERIOD);
}

// zintnx2_wide and zintck2_wide on parsed UTF-16 names of custom intervals (multipliers
// and shifts included) against the 8-bit edition on random values.
TEST(WideCustomArithmetic, AdvanceAndCountAsThe8BitEdition) {
    Fixtures fixtures;
    // These loads put both tables in the catalogue, so the parsed names can be checked through the
    // instance.
    Narrow months("MYMONTH"), fiscal("FISCALYR");  // the tables are in the catalogue now
    CustomIntervalCatalogInstance* instance = fixtures.instance();
    ASSERT_NE(instance, nullptr);
    std::mt19937 random(1214);
    // Values run from June 1989 to the end of 2031, past both ends of the tables, so out-of-table
    // answers are compared too.
    std::uniform_int_distribution<int> value(static_cast<int>(day(1989, 6, 1)), static_cast<int>(day(2031, 12, 31)));
    std::uniform_int_distribution<int> step(-30, 30);
    // The mixed cases and the suffixes check that parsing matches the 8-bit parse in multiplier,
    // shift and domain.
    for (const char* name : {"MYMONTH", "mymonth3.2", "MyMonth12", "FISCALYR", "FISCALYR2.2", "FISCALYR5.4"}) {
        IntervalSpec narrow{};
        ASSERT_EQ(parse_interval_name(name, -1, &narrow), NAME_OK) << name;
        WideIntervalSpec w{};
        w.kind = KIND_CUSTOM;
        // The parse is given the instance, so it can recognise the custom names.
        w.catalog_instance = instance;
        std::u16string text;
        for (const char* c = name; *c != 0; ++c) text += static_cast<char16_t>(*c);
        ASSERT_EQ(parse_interval_name_wide(text.data(), static_cast<int>(text.size()), &w), NAME_OK) << name;
        EXPECT_EQ(w.kind, KIND_CUSTOM);
        EXPECT_EQ(w.multiplier, narrow.multiplier) << name;
        EXPECT_EQ(w.shift_index, narrow.shift_index) << name;
        EXPECT_EQ(w.domain, static_cast<std::uint16_t>(narrow.domain)) << name;
        for (int i = 0; i < 300; ++i) {
            const double x = value(random), y = value(random), n = step(random);
            EXPECT_TRUE(same(zintnx2_wide(&w, x, n), zintnx2(&narrow, x, n))) << name << " " << x << " " << n;
            EXPECT_TRUE(same(zintck2_wide(&w, x, y), zintck2(&narrow, x, y))) << name << " " << x << " " << y;
        }
        for (double marker : {M_, I_}) {
            for (double n : {-2.0, 0.0, 1.0}) {
                EXPECT_TRUE(same(zintnx2_wide(&w, marker, n), zintnx2(&narrow, marker, n))) << name;
            }
            EXPECT_TRUE(same(zintck2_wide(&w, marker, 12000), zintck2(&narrow, marker, 12000))) << name;
        }
        // The parse may attach a table to the record. If it did, the hold is given back here.
        if (w.custom_table != nullptr) w.custom_table->release(w.custom_table);
    }
    // Inside the data, the months answer as MONTH.
    WideIntervalSpec month{};
    ASSERT_EQ(parse_interval_name_wide(u"MONTH", -1, &month), NAME_OK);
    WideIntervalSpec custom = wide("MYMONTH");
    for (int i = 0; i < 200; ++i) {
        // Each value is halfway between a random day and 1 January 2010, roughly late 1999 to
        // 2020. With steps of at most 30 months, the results stay inside MONTHS's 1990 to 2030.
        const double x = value(random) / 2 + day(2010, 1, 1) / 2, y = value(random) / 2 + day(2010, 1, 1) / 2;
        const double n = step(random);
        EXPECT_TRUE(same(zintnx2_wide(&custom, x, n), zintnx2_wide(&month, x, n))) << x << " " << n;
        EXPECT_TRUE(same(zintck2_wide(&custom, x, y), zintck2_wide(&month, x, y))) << x << " " << y;
    }
}

}  // namespace
