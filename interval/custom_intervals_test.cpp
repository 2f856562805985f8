/*
 * Tests the custom-interval code against a bound reference host, whose options, data sets, task
 * services and extension counters each test sets and then inspects. The INTERVALDS tests drive the
 * option parser directly, then the entry lookup and listing, which read the option from the host
 * as it stands at each call. The catalogue tests open the task's catalogue, load tables through
 * it, release every hold and run the task's teardown to check that nothing stays allocated.
 * Failures are injected by switching named host services or reads to fail, and each case checks
 * both the returned status and what the host journal reports. Names are also parsed through the
 * narrow and wide interval-name editions to check that both resolve to the same table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "host/task_services.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_intervals.h"
#include "interval/interval_names.h"
#include "interval/wide_interval.h"

namespace {

using refhost::BoundHost;
using refhost::EntryKind;

// Copies exactly length bytes of a blank-padded field, so the comparison sees the text without its
// padding; a length of 0 gives the empty string.
std::string field(const char* text, int length) { return std::string(text, static_cast<std::size_t>(length)); }

// One parsed entry as strings; member_length is kept apart because a member longer than its field
// keeps its full length while only 32 bytes are stored.
struct Split {
    std::string name, libref, member;
    int member_length;
};

// Calls the parser until it stops returning 0, starting from a null cursor as the parser requires;
// after the last entry the cursor must be null again.
std::vector<Split> split_all(std::string text) {
    std::vector<Split> out;
    const char* cursor = nullptr;
    CustomIntervalEntry entry;
    while (parse_intervalds_option(text.c_str(), &entry, &cursor) == 0) {
        // The member copy is cut to 32 with std::min because the field holds 32 bytes even when
        // member_length says more: a length of 40 copies 32 bytes while member_length stays 40.
        out.push_back({field(entry.name, entry.name_length), field(entry.libref, entry.libref_length),
                       field(entry.member, std::min<int>(entry.member_length, 32)), entry.member_length});
    }
    EXPECT_EQ(cursor, nullptr);
    return out;
}

TEST(IntervalDsOption, SplitsPairsAtAnyRunOfDelimiters) {
    // Parentheses act as delimiters and the dot splits the libref from the member.
    auto one = split_all("(MYINT=MYLIB.PERIODS)");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "MYINT");
    EXPECT_EQ(one[0].libref, "MYLIB");
    EXPECT_EQ(one[0].member, "PERIODS");

    // Entry B has no dot, so the whole reference is the member and its libref is empty.
    auto two = split_all("A=L.M B=N");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].name, "B");
    EXPECT_EQ(two[1].libref, "");
    EXPECT_EQ(two[1].member, "N");
    EXPECT_EQ(split_all("A=L.M B").size(), 1u);  // a name without a reference is dropped
    EXPECT_EQ(split_all("A = L.M , B = L.N").size(), 2u);
    // Only delimiters and a bare equals sign: no entry at all, and the cursor still ends null.
    EXPECT_EQ(split_all("  ((,=)) ").size(), 0u);

    // A 40-character name is cut to its 32-byte field; a blank alone separates name and reference
    // here, so '=' is not required.
    auto long_name = split_all(std::string(40, 'N') + " L.M");
    ASSERT_EQ(long_name.size(), 1u);
    EXPECT_EQ(long_name[0].name, std::string(32, 'N'));
    // A member too long for its field keeps its length, so opening refuses it.
    auto long_member = split_all("X L." + std::string(40, 'M'));
    ASSERT_EQ(long_member.size(), 1u);
    EXPECT_EQ(long_member[0].member_length, 40);
}

// Builds a custom interval record; the name is copied without a terminator and its length kept in
// name_length, so it must fit the record's name field.
IntervalSpec spec_named(const char* name, int multiplier = 1, int shift_index = 0) {
    IntervalSpec interval_record{};
    interval_record.kind = KIND_CUSTOM;
    interval_record.multiplier = multiplier;
    interval_record.shift_index = shift_index;
    interval_record.name_length = static_cast<std::int16_t>(std::strlen(name));
    std::memcpy(interval_record.name, name, std::strlen(name));
    return interval_record;
}

TEST(IntervalDsOption, EntryLookup) {
    BoundHost bound;
    // Lower-case text in the option; the lookup upper-cases it, so myint still matches MYINT.
    bound.host.options()["INTERVALDS"] = "(myint=lib.first, MYINT2=LIB.SECOND)";
    const struct {
        const char* name;
        int multiplier, shift_index;
        const char* member;
        // The numbers the lookup reports; both are -1 when no entry matches.
        int found_multiplier, found_shift;
    } cases[] = {
        {"MYINT2", 1, 0, "SECOND", 1, 0},  // exact beats MYINT followed by 2
        {"myint3.2", 3, 1, "FIRST", 3, 1},
        {"MYINT3", 3, 0, "FIRST", 3, 0},
        {"MYINT.1", 1, 0, "FIRST", 1, 0},
        {"MYINT2.1", 2, 0, "FIRST", 2, 0},  // MYINT followed by the multiplier and shift
        {"MYINT4.9", 4, 1, nullptr, -1, -1},  // shift digits must match
        {"OTHER", 1, 0, nullptr, -1, -1},
        // The digits after the entry's name are read as the numbers they write.
        {"MYINT01", 1, 0, "FIRST", 1, 0},
        {"MYINT3.", 3, 0, "FIRST", 3, 0},
        {"MYINT3.02", 3, 1, "FIRST", 3, 1},
        {"MYINT003.2", 3, 1, "FIRST", 3, 1},
        {"MYINT3.03", 3, 1, nullptr, -1, -1},
    };
    // The lookup checks the record's multiplier and shift index against the digits after the
    // entry's name: myint3.2 with multiplier 3 and shift index 1 reads as MYINT, multiplier 3,
    // shift 2, which fits; MYINT3.03 writes shift 3 against shift index 1 and matches nothing. On
    // no match the entry comes back blank, so its member compares equal to the empty string.
    for (const auto& c : cases) {
        IntervalSpec interval_record = spec_named(c.name, c.multiplier, c.shift_index);
        CustomIntervalEntry entry;
        std::int32_t m = 0, s = 0;
        const int result = find_intervalds_entry(&entry, &interval_record, &m, &s);
        EXPECT_EQ(result, c.member != nullptr ? 0 : 1) << c.name;
        EXPECT_EQ(field(entry.member, entry.member_length), c.member != nullptr ? c.member : "") << c.name;
        EXPECT_EQ(m, c.found_multiplier) << c.name;
        EXPECT_EQ(s, c.found_shift) << c.name;
    }

    // Only the first 20 entries are looked at.
    std::string many;
    // Builds 21 entries, N101 to N121, each with its own member, so N120 is the twentieth and N121
    // the twenty-first.
    for (int i = 101; i <= 121; ++i) many += "N" + std::to_string(i) + "=M" + std::to_string(i) + " ";
    bound.host.options()["INTERVALDS"] = many;
    CustomIntervalEntry entry;
    std::int32_t m = 0, s = 0;
    IntervalSpec twentieth = spec_named("N120"), twenty_first = spec_named("N121");
    EXPECT_EQ(find_intervalds_entry(&entry, &twentieth, &m, &s), 0);
    // The twenty-first entry is past the ones looked at: result 1 and multiplier -1.
    EXPECT_EQ(find_intervalds_entry(&entry, &twenty_first, &m, &s), 1);
    EXPECT_EQ(m, -1);

    // With the option unset the lookup gives 1 and the blank entry: length 0 and a blank first
    // name byte.
    bound.host.options().erase("INTERVALDS");
    EXPECT_EQ(find_intervalds_entry(&entry, &twentieth, &m, &s), 1);
    EXPECT_EQ(entry.name_length, 0);
    EXPECT_EQ(entry.name[0], ' ');
}

// The option split into the caller's array, upper case, up to the array's capacity.
TEST(IntervalDsOption, ListsEntriesUpToTheCapacity) {
    BoundHost bound;
    // Mixed case and both separators; the second entry has no libref.
    bound.host.options()["INTERVALDS"] = "(fy2=lib.half, Fyb=Half) Q4CAL=L.QUARTERS";
    CustomIntervalEntry entries[4];
    // count goes in as the array's capacity and comes back as the number of entries filled.
    int count = 4;
    ASSERT_EQ(list_intervalds_entries(entries, &count), 3);
    ASSERT_EQ(count, 3);
    const struct {
        const char *name, *libref, *member;
    } expected[] = {{"FY2", "LIB", "HALF"}, {"FYB", "", "HALF"}, {"Q4CAL", "L", "QUARTERS"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(field(entries[i].name, entries[i].name_length), expected[i].name);
        EXPECT_EQ(field(entries[i].libref, entries[i].libref_length), expected[i].libref);
        EXPECT_EQ(field(entries[i].member, entries[i].member_length), expected[i].member);
    }
    // Capacity 2 stops after two entries, still split in the option's order.
    count = 2;
    EXPECT_EQ(list_intervalds_entries(entries, &count), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(field(entries[1].name, entries[1].name_length), "FYB");
    count = 0;
    EXPECT_EQ(list_intervalds_entries(entries, &count), 0);
    EXPECT_EQ(count, 0);
    count = 4;
    // A null array gives 0 entries and sets count to 0 although the capacity passed was 4.
    EXPECT_EQ(list_intervalds_entries(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    bound.host.options().erase("INTERVALDS");
    count = 4;
    EXPECT_EQ(list_intervalds_entries(entries, &count), 0);
    EXPECT_EQ(count, 0);
    // None of these calls wrote a fault to the host.
    EXPECT_TRUE(bound.host.faults().empty());
}

// With the task's catalogue open the split entries are kept between calls; every call
// still answers from the option's text as it stands then.
TEST(IntervalDsOption, EntryFollowsTheOptionTextWithinATask) {
    BoundHost bound;
    bound.host.options()["INTERVALDS"] = "fy=lib.a";
    CustomIntervalCatalog* catalogue = nullptr;
    // With the task's catalogue open, the split entries can be kept between lookups.
    ASSERT_EQ(open_custom_interval_catalog(&catalogue), 0);
    // 1100 blanks ahead of the entry make the text too long to keep, so each lookup with it splits
    // the option again.
    const std::string long_text = std::string(1100, ' ') + "FY=LIB.LONG";
    const struct {
        std::string option;  // empty: the option is unset
        const char* member;  // null: no entry names FY
    } steps[] = {
        {"fy=lib.a", "A"},
        {"fy=lib.a", "A"},    // the kept entries
        {"fy=lib.b", "B"},    // same length, other text
        {"FY=LIB.B", "B"},    // same entries from another spelling
        {"fq=lib.b", nullptr},
        {long_text, "LONG"},  // too long to keep: split every time
        {long_text, "LONG"},
        {"", nullptr},
        {"fy=lib.a", "A"},
    };
    // Each step sets or erases the option before looking up FY, so a kept split that no longer
    // matched the text would show up as the old member.
    for (const auto& step : steps) {
        if (step.option.empty()) {
            bound.host.options().erase("INTERVALDS");
        } else {
            bound.host.options()["INTERVALDS"] = step.option;
        }
        // Mixed-case name; the lookup upper-cases it in place, which is checked after the call.
        IntervalSpec fy = spec_named("Fy");
        CustomIntervalEntry entry;
        std::int32_t m = 0, s = 0;
        EXPECT_EQ(find_intervalds_entry(&entry, &fy, &m, &s), step.member != nullptr ? 0 : 1) << step.option;
        EXPECT_EQ(field(entry.member, entry.member_length), step.member != nullptr ? step.member : "") << step.option;
        EXPECT_EQ(std::string(fy.name, 2), "FY");
    }
}

// Header BEGIN and four rows, so the table loaded from it has 4 periods and neither END nor
// SEASON.
constexpr char kTenDays[] = "BEGIN\n1\n11\n21\n31\n";

TEST(CustomCatalog, MadeOncePerTaskAndFreedAtTaskEnd) {
    BoundHost bound;
    bound.host.options()["INTERVALDS"] = "TEN=TENS";
    bound.host.data_sets().put_work_member("TENS", kTenDays);
    CustomIntervalCatalog* first = nullptr;
    CustomIntervalCatalog* second = nullptr;
    // Two opens in one task give the same catalogue; the host counts one instance, one
    // registration and one live block.
    ASSERT_EQ(open_custom_interval_catalog(&first), 0);
    ASSERT_EQ(open_custom_interval_catalog(&second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(bound.host.custom_intervals().instances_created, 1);
    EXPECT_EQ(bound.host.custom_intervals().registrations, 1);
    EXPECT_EQ(bound.host.catalogue_allocator().live.size(), 1u);
    // ten matches entry TEN in any case; TENS is only a member name, not an interval name, so it
    // gives 0.
    EXPECT_EQ(is_custom_interval_name("ten", 3), KIND_CUSTOM);
    EXPECT_EQ(is_custom_interval_name("TENS", 4), 0);

    IntervalSpec interval_record = spec_named("Ten");
    CustomIntervalTable* table = nullptr;
    ASSERT_EQ(load_custom_interval(&interval_record, &table), 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->period_count, 4);
    EXPECT_EQ(table->end, nullptr);
    EXPECT_EQ(table->season, nullptr);
    EXPECT_EQ(table->begin[3], 31);
    CustomIntervalTable* again = nullptr;
    // The second load of the same name returns the cached table; the data set was opened once and
    // none is left open.
    ASSERT_EQ(load_custom_interval(&interval_record, &again), 0);
    EXPECT_EQ(again, table);
    EXPECT_EQ(bound.host.data_sets().opened(), 1);  // the second load found the cache
    EXPECT_EQ(bound.host.data_sets().open_count(), 0);
    // Each load took its own hold, so both pointers are released even though they are equal.
    release_custom_interval(table);
    release_custom_interval(again);
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);

    IntervalSpec unknown = spec_named("NOPE");
    // A name that no entry has loads no table but still returns 0.
    ASSERT_EQ(load_custom_interval(&unknown, &table), 0);
    EXPECT_EQ(table, nullptr);

    // Teardown runs the slot's destroy callback, which must free the catalogue block, release the
    // instance and the extension and leave no memory object.
    bound.host.run_teardown();
    EXPECT_TRUE(bound.host.catalogue_allocator().live.empty());
    EXPECT_EQ(bound.host.custom_intervals().instances_released, 1);
    EXPECT_EQ(bound.host.custom_intervals().extensions_released, 1);
    EXPECT_EQ(bound.host.task_services().live_memory_objects(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// For each host service switched to fail, opening returns that service's status, leaves no
// catalogue, slot, memory object or fault, and the name check answers negative.
TEST(CustomCatalog, EveryFailureOfTheSetUpGivesItsStatusAndLeavesNothing) {
    const struct {
        const char* what;
        const char* service;  // switched to fail
        int status;
    } cases[] = {
        {"no memory for the block", "catalogue_allocation", static_cast<int>(0x80000803u)},
        {"slot lookup", "host_find_slot", -7},
        {"destroy callback", "host_make_destroy_callback", -7},
        {"slot creation", "host_create_slot", -7},
        {"slot naming", "host_name_slot", -7},
        {"memory object", "host_create_memory_object", static_cast<int>(0x80000803u)},
        {"extension", "hxecintc.load", refhost::EXTENSION_FAILED},
        {"instance", "hxecintc.create_instance", refhost::EXTENSION_FAILED},
        {"registration", "hxecintc.register", CUSTOM_STATUS_FAILED},
    };
    for (const auto& c : cases) {
        BoundHost bound;
        bound.host.options()["INTERVALDS"] = "A=B";
        bound.host.fail_service(c.service, c.status);
        CustomIntervalCatalog* catalogue = nullptr;
        EXPECT_EQ(open_custom_interval_catalog(&catalogue), c.status) << c.what;
        EXPECT_EQ(catalogue, nullptr);
        EXPECT_LT(is_custom_interval_name("A", 1), 0) << c.what;
        EXPECT_TRUE(bound.host.catalogue_allocator().live.empty()) << c.what;
        EXPECT_TRUE(bound.host.task_services().slots.empty()) << c.what;
        EXPECT_EQ(bound.host.task_services().live_memory_objects(), 0) << c.what;
        EXPECT_TRUE(bound.host.faults().empty()) << c.what;
        // Once the switch is off, the task makes its catalogue.
        bound.host.clear_service_failures();
        // After the switch is cleared the same task opens its catalogue, so a failed set-up must
        // not leave a half-made slot that blocks a later try.
        EXPECT_EQ(open_custom_interval_catalog(&catalogue), 0) << c.what;
    }

    // A slot that exists without an object takes the catalogue.
    BoundHost bound;
    // Makes the slot by hand with the same destroy callback and key the catalogue uses, but with
    // no object in it.
    int id = 0;
    TaskContext* context = bound.host.task_context();
    void* callback = nullptr;
    ASSERT_EQ(host_make_destroy_callback(reinterpret_cast<void*>(&release_custom_interval_catalog), &callback,
                                         context, nullptr),
              0);
    ASSERT_EQ(host_create_slot(context, &id, nullptr, callback), 0);
    ASSERT_EQ(host_name_slot(context, 1, CATALOG_SLOT_KEY, CATALOG_SLOT_KEY_LENGTH, id), 0);
    // Putting the object into the existing slot fails: the open returns -9 and frees the block it
    // had allocated.
    bound.host.fail_service("host_set_slot_object", -9);
    CustomIntervalCatalog* catalogue = nullptr;
    EXPECT_EQ(open_custom_interval_catalog(&catalogue), -9);
    EXPECT_TRUE(bound.host.catalogue_allocator().live.empty());
    bound.host.clear_service_failures();
    ASSERT_EQ(open_custom_interval_catalog(&catalogue), 0);
    // The retry puts the catalogue into the slot that already exists instead of making another.
    EXPECT_EQ(bound.host.task_services().object(id), catalogue);
    bound.host.run_teardown();
    EXPECT_TRUE(bound.host.catalogue_allocator().live.empty());
    EXPECT_EQ(bound.host.task_services().live_memory_objects(), 0);
}

// A name whose multiplier and shift are written with other digits (leading zeros, a bare
// dot) resolves to its entry's table; other numbers name no table.
TEST(CustomCatalog, EverySpellingOfTheDigitsLoadsTheEntrysTable) {
    BoundHost bound;
    bound.host.data_sets().put_work_member("TENS", kTenDays);
    // Only entry MYINT; its table is loaded first so that every spelling can be compared with it.
    bound.host.options()["INTERVALDS"] = "MYINT=TENS";
    IntervalSpec plain = spec_named("MYINT");
    CustomIntervalTable* entry_table = nullptr;
    ASSERT_EQ(load_custom_interval(&plain, &entry_table), 0);
    ASSERT_NE(entry_table, nullptr);
    const struct {
        const char* name;
        int multiplier, shift_index;
        bool found;
    } cases[] = {
        {"MYINT01", 1, 0, true},    {"MYINT1.", 1, 0, true},     {"myint3.02", 3, 1, true},
        {"MYINT3.", 3, 0, true},    {"MYINT3.03", 3, 1, false},  {"MYINT2", 3, 0, false},
    };
    // myint3.02 with multiplier 3 and shift index 1 reads as MYINT, 3, shift 02 = 2, which fits
    // and gives the entry's table; MYINT2 with multiplier 3 does not fit and gives null, which
    // release ignores.
    for (const auto& c : cases) {
        IntervalSpec interval_record = spec_named(c.name, c.multiplier, c.shift_index);
        CustomIntervalTable* table = nullptr;
        EXPECT_EQ(load_custom_interval(&interval_record, &table), 0) << c.name;
        EXPECT_EQ(table, c.found ? entry_table : nullptr) << c.name;
        release_custom_interval(table);
    }
    release_custom_interval(entry_table);
    // All matching spellings share the one table the host loaded.
    EXPECT_EQ(bound.host.custom_intervals().tables_loaded, 1);
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// A name an entry has is that entry, with multiplier 1 and no shift; only a name no entry
// has is read as a shorter entry's name followed by a multiplier and shift, the longest
// such entry first (FY22 is FY2 times 2, as FY2's cycle is named). Both editions parse
// alike and load the same table; the shift interval is named by the entry's name.
TEST(CustomNames, AnEntrysOwnNameBeforeItsDigitsAsMultiplierAndShift) {
    BoundHost bound;
    // H has two rows with seasons 1 and 2, Q four rows with seasons 1 to 4.
    bound.host.data_sets().put_work_member("H", "BEGIN,END,SEASON\n1,10,1\n11,20,2\n");
    bound.host.data_sets().put_work_member("Q", "BEGIN,END,SEASON\n1,5,1\n6,10,2\n11,15,3\n16,20,4\n");
    bound.host.options()["INTERVALDS"] = "FY=Q FY2=H FYB=H";
    const struct {
        const char* name;
        int status;
        int multiplier, shift_index;
        const char* member;  // the table it loads
        const char* shift;   // its shift interval
    } cases[] = {
        {"FY2", NAME_OK, 1, 0, "H", "FY2"},      {"fy2", NAME_OK, 1, 0, "H", "fy2"},
        {"FY22", NAME_OK, 2, 0, "H", "FY2"},     {"FY2.1", NAME_OK, 1, 0, "H", "FY2"},
        {"FYB2", NAME_OK, 2, 0, "H", "FYB"},     {"FY3", NAME_OK, 3, 0, "Q", "FY"},
        {"FY02", NAME_OK, 2, 0, "Q", "FY"},      // no entry FY0: FY with its multiplier
        {"FY20", NAME_OK, 20, 0, "Q", "FY"},     // FY2 times 0 is no multiplier: FY times 20
        {"FY2.2", NAME_OK, 2, 1, "Q", "FY"},     // FY2 has no second shift: FY2.2 of FY
        {"FY0", NAME_BAD_MULTIPLIER, 0, 0, nullptr, nullptr},
        {"FY2.3", NAME_BAD_SHIFT, 0, 0, nullptr, nullptr},
        {"FYX2", NAME_UNKNOWN, 0, 0, nullptr, nullptr},
    };
    IntervalSpec half = spec_named("FY2"), quarter = spec_named("FY");
    CustomIntervalTable* half_table = nullptr;
    CustomIntervalTable* quarter_table = nullptr;
    ASSERT_EQ(load_custom_interval(&half, &half_table), 0);
    ASSERT_EQ(load_custom_interval(&quarter, &quarter_table), 0);
    ASSERT_NE(half_table, quarter_table);
    // The option object is the extension the host keeps for the option; its get_instance gives the
    // catalogue instance that the wide parse needs.
    void* option_object = refhost::custom_interval_option_object(bound.host);
    ASSERT_NE(option_object, nullptr);
    CustomIntervalCatalogInstance* instance =
        static_cast<CustomIntervalExtension*>(option_object)->operations->get_instance(option_object, 0);
    // Each name goes through both editions; the wide parse may hold a table in wide.custom_table,
    // which is released even when the parse fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int length = static_cast<int>(std::strlen(c.name));
        IntervalSpec narrow{};
        ASSERT_EQ(parse_interval_name(c.name, length, &narrow), c.status);
        WideIntervalSpec wide{};
        wide.kind = KIND_CUSTOM;
        wide.catalog_instance = instance;
        // Widening each char to a char16_t is enough because these names are ASCII.
        std::u16string text(c.name, c.name + length);
        EXPECT_EQ(parse_interval_name_wide(text.data(), length, &wide), c.status);
        if (c.status != NAME_OK) {
            release_custom_interval(wide.custom_table);
            continue;
        }
        EXPECT_EQ(narrow.kind, KIND_CUSTOM);
        EXPECT_EQ(narrow.multiplier, c.multiplier);
        EXPECT_EQ(narrow.shift_index, c.shift_index);
        EXPECT_EQ(wide.multiplier, c.multiplier);
        EXPECT_EQ(wide.shift_index, c.shift_index);
        // The member names which of the two preloaded tables the parse must resolve to.
        CustomIntervalTable* expected = std::string(c.member) == "H" ? half_table : quarter_table;
        CustomIntervalTable* table = nullptr;
        EXPECT_EQ(load_custom_interval(&narrow, &table), 0);
        EXPECT_EQ(table, expected);
        release_custom_interval(table);
        EXPECT_EQ(wide.custom_table, expected);
        release_custom_interval(wide.custom_table);
        // The shift interval is named by the matched entry, with multiplier 1: FY22 gives FY2, FY3
        // gives FY.
        IntervalSpec shift{};
        ASSERT_EQ(shift_interval_of(&narrow, &shift), NAME_OK);
        EXPECT_EQ(field(shift.name, shift.name_length), c.shift);
        EXPECT_EQ(shift.multiplier, 1);
    }
    release_custom_interval(half_table);
    release_custom_interval(quarter_table);
    // Every hold taken by the loads and both parses has been released.
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(CustomCatalog, LoadFailures) {
    BoundHost bound;
    auto& store = bound.host.data_sets();
    // LONGREF's libref has 9 characters, more than registration accepts.
    bound.host.options()["INTERVALDS"] =
        "EMPTY=E NOBEGIN=NB TEXT=TB GONE=MISSINGDS BIG=HUGE LONGREF=ABCDEFGHI.M FINE=TENS";
    store.put_work_member("E", "BEGIN\n");
    store.put_work_member("NB", "START\n1\n");
    store.put_work_member("TB", "BEGIN\nx\n");
    store.put_work_member("HUGE", kTenDays);
    store.put_work_member("TENS", kTenDays);
    // Sets HUGE's observation count to 2^31, one more than the largest 32-bit int.
    store.set_observation_count("WORK", "HUGE", std::int64_t{1} << 31);
    const struct {
        const char* name;
        int status;
        // Whether the failure status is also written to the host journal; GONE returns its status
        // with no report.
        bool reported;
    } cases[] = {
        {"EMPTY", static_cast<int>(0x8000080Bu), true},
        {"NOBEGIN", refhost::DATASET_NO_VARIABLE, true},
        {"TEXT", CUSTOM_STATUS_FAILED, true},
        {"GONE", refhost::DATASET_NOT_FOUND, false},
        {"BIG", CUSTOM_STATUS_FAILED, true},  // 2^31 rows are refused, never wrapped
    };
    // The catalogue reports the entry it cannot register (LONGREF) when it is made.
    ASSERT_EQ(is_custom_interval_name("FINE", 4), KIND_CUSTOM);
    // Making the catalogue reported exactly one status, the one for LONGREF.
    ASSERT_EQ(bound.host.entries(EntryKind::Status).size(), 1u);
    for (const auto& c : cases) {
        // Clearing the journal lets each case see only its own reports.
        bound.host.journal().clear();
        IntervalSpec interval_record = spec_named(c.name);
        CustomIntervalTable* table = nullptr;
        EXPECT_EQ(load_custom_interval(&interval_record, &table), c.status) << c.name;
        EXPECT_EQ(table, nullptr);
        const auto statuses = bound.host.entries(EntryKind::Status);
        ASSERT_EQ(statuses.size(), c.reported ? 1u : 0u) << c.name << " " << (statuses.empty() ? 0 : statuses[0].number);
        if (c.reported) {
            EXPECT_EQ(statuses[0].number, c.status) << c.name;
        }
        // Every failing load closes the data set it opened.
        EXPECT_EQ(store.open_count(), 0) << c.name;
    }
    // A libref longer than 8 characters was refused at registration, so the name is no
    // custom interval; the others still are.
    EXPECT_EQ(is_custom_interval_name("LONGREF", 7), 0);
    EXPECT_EQ(is_custom_interval_name("FINE", 4), KIND_CUSTOM);
    // A failed read ends the load with its status.
    store.fail_read(2, -33);
    // The switched read makes the load fail with -33, with the data set closed; the next load of
    // FINE succeeds.
    IntervalSpec fine = spec_named("FINE");
    CustomIntervalTable* table = nullptr;
    EXPECT_EQ(load_custom_interval(&fine, &table), -33);
    EXPECT_EQ(store.open_count(), 0);
    ASSERT_EQ(load_custom_interval(&fine, &table), 0);
    ASSERT_NE(table, nullptr);
    release_custom_interval(table);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
