#include "frame/text_u16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/environment.h"

namespace {

using refhost::BoundHost;
using refhost::HostSettings;

std::int64_t len(const std::u16string& s) { return static_cast<std::int64_t>(s.size()); }

HostSettings nls_settings(bool with_nls) {
    HostSettings settings;
    settings.with_nls = with_nls;
    return settings;
}

// ---- Blank-padded fields ---------------------------------------------------------------

TEST(BlankPaddedU16, CopyPadsOrTerminates) {
    struct Case {
        const char16_t* source;
        std::int64_t source_length;
        std::int64_t size;
        std::u16string expected;  // the target's first |size| units
        std::int64_t copied;
    };
    const Case cases[] = {
        {u"AB", 2, 5, std::u16string(u"AB   "), 2},
        {u"AB", 2, -5, std::u16string(u"AB\0??", 5), 2},
        {u"AB", 2, -2, std::u16string(u"A\0", 2), 1},
        {u"ABCDEF", 6, 3, u"ABC", 3},
        {nullptr, 4, 3, u"   ", 0},
        {nullptr, 4, -3, std::u16string(u"\0??", 3), 0},
        {u"AB", -1, 2, u"  ", 0},
    };
    for (const Case& c : cases) {
        char16_t target[8];
        std::fill(std::begin(target), std::end(target), u'?');
        EXPECT_EQ(copy_blank_padded_u16(c.source, c.source_length, target, c.size), c.copied);
        const std::size_t shown = static_cast<std::size_t>(c.size < 0 ? -c.size : c.size);
        EXPECT_EQ(std::u16string(target, shown), c.expected) << "size " << c.size;
        EXPECT_EQ(target[shown], u'?') << "wrote past the field, size " << c.size;
    }
}

TEST(BlankPaddedU16, CopyIsOverlapSafe) {
    char16_t field[8] = {u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h'};
    EXPECT_EQ(copy_blank_padded_u16(field, 4, field + 2, 6), 4);
    EXPECT_EQ(std::u16string(field, 8), u"ababcd  ");
}

TEST(BlankPaddedU16, Justify) {
    struct Case {
        std::u16string field;
        int code;
        std::u16string expected;
        std::int64_t content;
        std::int64_t offset;
    };
    const Case cases[] = {
        {u"  ab   ", 'C', u"  ab   ", 2, 2},
        {u"  ab   ", 'L', u"ab     ", 2, 0},
        {u"  ab   ", 'l', u"ab     ", 2, 0},
        {u"  ab   ", 'R', u"     ab", 2, 5},
        {u"  ab   ", 'n', u"  ab   ", 2, 2},
        {u"abc       ", 'C', u"   abc    ", 3, 3},
        {u" a b  ", 'r', u"   a b", 3, 3},
        {u"    ", 'L', u"    ", 0, 0},
        {u"", 'L', u"", 0, 0},
    };
    for (const Case& c : cases) {
        std::u16string field = c.field;
        std::int64_t content = -1, offset = -1;
        justify_field_u16(field.data(), len(field), c.code, &content, &offset);
        EXPECT_EQ(field, c.expected) << static_cast<char>(c.code);
        EXPECT_EQ(content, c.content);
        EXPECT_EQ(offset, c.offset);
    }
    std::u16string field = u" x ";
    justify_field_u16(field.data(), len(field), 'L', nullptr, nullptr);
    EXPECT_EQ(field, u"x  ");
}

TEST(BlankPaddedU16, FindSubstring) {
    const std::u16string month = u"MONTH";
    EXPECT_EQ(find_substring_u16(month.data(), 5, u"TH", 2), 3);
    EXPECT_EQ(find_substring_u16(month.data(), 5, u"TH", -1), 3);   // terminated pattern
    EXPECT_EQ(find_substring_u16(month.data(), 5, u"X", 0), 0);
    EXPECT_EQ(find_substring_u16(month.data(), 5, nullptr, -1), 0);
    EXPECT_EQ(find_substring_u16(month.data(), 0, u"A", 1), -1);
    EXPECT_EQ(find_substring_u16(month.data(), 5, u"MONTHS", 6), -1);
    EXPECT_EQ(find_substring_u16(month.data(), 5, u"HT", 2), -1);
    EXPECT_EQ(find_substring_u16(month.data(), 4, u"TH", 2), -1);   // only within the length
}

TEST(BlankPaddedU16, CompareTrailingBlanksAndOrder) {
    struct Case {
        std::u16string a, b;
        int expected;
    };
    const Case cases[] = {
        {u"AB", u"AB  ", 0},
        {u"AB  ", u"AB", 0},
        {u"AB", u"ABC", -1},
        {u"ABC", u"AB", 1},
        {u"AB", u"AB\t", -1},        // a non-blank tail decides by which side is longer
        {u"ABD", u"ABC", 1},
        {u"\uFF21", u"z", 1},        // units compare unsigned
        {u"\u00E9", u"\uFF21", -1},
        {u"", u"   ", 0},
        {u"", u"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_blank_padded_u16(c.a.data(), len(c.a), c.b.data(), len(c.b)), c.expected);
    }
    EXPECT_EQ(compare_blank_padded_u16(nullptr, 3, u"  ", 2), 0);
    const char16_t big[] = {0xFFFF};
    const char16_t small[] = {0x0001};
    EXPECT_EQ(compare_u16_units(big, small, 1), 1);
    EXPECT_EQ(compare_u16_units(small, big, 1), -1);
    EXPECT_EQ(compare_u16_units(big, big, 1), 0);
}

TEST(BlankPaddedU16, EqualIgnoringCase) {
    struct Case {
        std::u16string a, b;
        int expected;
    };
    const Case cases[] = {
        {u"Straße", u"STRASSE", 0},           // different lengths
        {u"\u00C0B", u"\u00E0b", 1},          // ÀB and àb
        {u"P\u00C2QUES", u"p\u00E2ques", 1},
        {u"\u03A3\u0391", u"\u03C3\u03B1", 1},  // ΣΑ and σα
        {u"\u03C3", u"\u03C2", 0},            // σ and final ς: ς maps to itself
        {u"i", u"\u0130", 0},                 // İ maps to itself
        {u"I", u"\u0131", 0},                 // ı maps to itself
        {u"\uFF21\u2160", u"\uFF41\u2170", 1},  // full-width A, Roman numeral one
        {u"\u0181", u"\u0253", 1},            // through the pair list
        {u"AB", u"AC", 0},
        {u"", u"", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equal_ignore_case_u16(c.a.data(), len(c.a), c.b.data(), len(c.b)), c.expected)
            << "case " << (&c - cases);
    }
}

TEST(BlankPaddedU16, CompareIgnoringCase) {
    struct Case {
        std::u16string a, b;
        int expected;
    };
    const Case cases[] = {
        {u"abc", u"abc", 0},
        {u"abc", u"ABC", 1},         // equal but for case: the raw order of a vs A
        {u"ABC", u"abc", -1},
        {u"aBc", u"Abc", 1},         // the first raw difference decides the sign
        {u"aBc", u"Abd", -2},        // a difference beyond case decides alone
        {u"abc", u"ABD", -2},
        {u"ab", u"AB   ", 1},        // blank tail keeps the sign
        {u"ab", u"ab", 0},
        {u"abc", u"ab", 2},          // a longer and its tail not blank
        {u"ab", u"abc", -2},
        {u"", u"  ", 0},
        {u"", u"x", -2},
        {u"\u00C0", u"\u00E0", -1},  // À sorts before à, equal ignoring case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_ignore_case_u16(c.a.data(), len(c.a), c.b.data(), len(c.b)), c.expected)
            << "case " << (&c - cases);
    }
}

// ---- Case mapping ----------------------------------------------------------------------

TEST(CaseTablesU16, TellingRows) {
    struct Case {
        char16_t c, upper, lower;
    };
    const Case cases[] = {
        {u'A', u'A', u'a'},        {u'a', u'A', u'a'},        {u'1', u'1', u'1'},
        {0x00C0, 0x00C0, 0x00E0},  {0x00E0, 0x00C0, 0x00E0},  // À à
        {0x03A3, 0x03A3, 0x03C3},  {0x03C3, 0x03A3, 0x03C3},  // Σ σ
        {0x0410, 0x0410, 0x0430},  {0x0430, 0x0410, 0x0430},  // А а
        {0x2160, 0x2160, 0x2170},  {0x2170, 0x2160, 0x2170},  // Ⅰ ⅰ
        {0xFF21, 0xFF21, 0xFF41},  {0xFF41, 0xFF21, 0xFF41},  // Ａ ａ
        {0x24B6, 0x24B6, 0x24D0},  {0x24D0, 0x24B6, 0x24D0},  // Ⓐ ⓐ
        {0x0531, 0x0531, 0x0561},  {0x0561, 0x0531, 0x0561},  // Armenian
        {0x00FF, 0x0178, 0x00FF},  {0x0178, 0x0178, 0x00FF},  // ÿ Ÿ
        {0x017F, u'S', 0x017F},                               // ſ through the pair list
        {0x0181, 0x0181, 0x0253},  {0x0253, 0x0181, 0x0253},  // Ɓ ɓ through the pair lists
        {0x1F78, 0x1FF8, 0x1F78},  {0x1FF8, 0x1FF8, 0x1F78},  // ὸ Ὸ: 128 apart
        {0x0130, 0x0130, 0x0130},  {0x0131, 0x0131, 0x0131},  // İ ı map to themselves
        {0x03C2, 0x03C2, 0x03C2},  {0x00DF, 0x00DF, 0x00DF},  // ς ß
        {0x1E9E, 0x1E9E, 0x1E9E},                             // ẞ
        {0x4E2D, 0x4E2D, 0x4E2D},  {0xD800, 0xD800, 0xD800},  // no case; a surrogate unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(upcase_unit_u16(c.c)), static_cast<int>(c.upper)) << std::hex << int(c.c);
        EXPECT_EQ(static_cast<int>(lowcase_unit_u16(c.c)), static_cast<int>(c.lower)) << std::hex << int(c.c);
    }
}

// The built-in tables against the host's (ICU) simple case mappings, unit by unit: they
// agree except where the built-in tables keep a unit unchanged (the self-mapped letters and
// mappings that leave the table's blocks). The 32-bit tables agree everywhere.
TEST(CaseTablesU16, AgreeWithTheHostsMappings) {
    BoundHost bound(nls_settings(true));
    NlsObject* nls = bound.host.environment().ops.nls;
    ASSERT_NE(nls, nullptr);
    int unchanged_where_host_maps = 0;
    for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<char16_t>(c);
        const std::uint32_t host_upper = nls->upcase(nls, c, 1);
        const std::uint32_t host_lower = nls->lowcase(nls, c, 1);
        for (const auto& [built, host] : {std::pair{upcase_unit_u16(unit), host_upper},
                                          std::pair{lowcase_unit_u16(unit), host_lower}}) {
            if (built == unit && host != c) {
                ++unchanged_where_host_maps;
            } else {
                ASSERT_EQ(static_cast<std::uint32_t>(built), host) << std::hex << c;
            }
        }
        char16_t text[2] = {unit, unit};
        upcase_u16_table32(text, 1);
        lowcase_u16_table32(text + 1, 1);
        ASSERT_EQ(static_cast<std::uint32_t>(text[0]), host_upper) << std::hex << c;
        ASSERT_EQ(static_cast<std::uint32_t>(text[1]), host_lower) << std::hex << c;
    }
    // The built-in tables cover the Latin, Greek, Cyrillic, Armenian and full-width letters:
    // most mappings of the database are outside them, but far from all.
    EXPECT_GT(unchanged_where_host_maps, 0);
}

class WithAndWithoutNls : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Host, WithAndWithoutNls, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithNls" : "WithoutNls"; });

TEST_P(WithAndWithoutNls, CaseMappingInPlace) {
    BoundHost bound(nls_settings(GetParam()));
    const bool nls = GetParam();
    struct Case {
        std::u16string text, upper, lower;
    };
    const Case cases[] = {
        {u"Pâques Noël", u"PÂQUES NOËL", u"pâques noël"},
        {u"\u017F", u"S", u"\u017F"},                       // ſ
        {u"\u00FF\u0178", u"\u0178\u0178", u"\u00FF\u00FF"},  // ÿ Ÿ
        {u"\u03A3\u03C3", u"\u03A3\u03A3", u"\u03C3\u03C3"},
        {u"\uFF21\uFF41", u"\uFF21\uFF21", u"\uFF41\uFF41"},
        // ı: unchanged by the built-in tables, I by the host's mapping.
        {u"\u0131", nls ? u"I" : u"\u0131", u"\u0131"},
        // ẞ: unchanged by the built-in tables, ß by the host's lower-casing.
        {u"\u1E9E", u"\u1E9E", nls ? u"\u00DF" : u"\u1E9E"},
        // Ɐ: outside the built-in tables' blocks.
        {u"\u0250", nls ? u"\u2C6F" : u"\u0250", u"\u0250"},
    };
    for (const Case& c : cases) {
        std::u16string upper = c.text, lower = c.text;
        upcase_u16_inplace(upper.data(), len(upper));
        lowcase_u16_inplace(lower.data(), len(lower));
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
    }
    // Only n units change.
    std::u16string partial = u"abc";
    upcase_u16_inplace(partial.data(), 2);
    EXPECT_EQ(partial, u"ABc");
    EXPECT_TRUE(bound.host.faults().empty());
    // Case mapping never needs the character database.
    EXPECT_EQ(bound.host.environment().counters.extension_loads.count("hxnlsudb"), 0u);
}

// ---- Character classes -----------------------------------------------------------------

struct ClassRow {
    std::uint32_t c;
    const char* classes;  // d digit, l lower, u upper, a alpha, n alnum, x hex, s space,
                          // p punct, c cntrl, g graph, r print
};

std::string classes_of(std::uint32_t c) {
    std::string out;
    if (is_digit_u16(c)) out += 'd';
    if (is_lower_u16(c)) out += 'l';
    if (is_upper_u16(c)) out += 'u';
    if (is_alpha_u16(c)) out += 'a';
    if (is_alnum_u16(c)) out += 'n';
    if (is_hex_digit_u16(c)) out += 'x';
    if (is_space_u16(c)) out += 's';
    if (is_punct_u16(c)) out += 'p';
    if (is_cntrl_u16(c)) out += 'c';
    if (is_graph_u16(c)) out += 'g';
    if (is_print_u16(c)) out += 'r';
    return out;
}

TEST_P(WithAndWithoutNls, CharacterClasses) {
    BoundHost bound(nls_settings(GetParam()));
    const ClassRow rows[] = {
        {u'0', "dnxgr"},   {u'9', "dnxgr"},   {u'A', "uanxgr"},  {u'f', "lanxgr"},
        {u'g', "langr"},  {u'_', "pgr"},     {u'-', "pgr"},     {u'(', "pgr"},
        {u')', "pgr"},     {u'+', "pgr"},     {u' ', "sr"},      {u'\t', "sc"},
        {0x0B, "sc"},      {0x00, "c"},       {0x7F, "c"},       {0x0660, "dnxgr"},
        {0x06F9, "dnxgr"}, {0xFF10, "dnxgr"}, {0xFF21, "uanxgr"}, {0xFF46, "lanxgr"},
        {0xFF47, "langr"}, {0x00E9, "langr"}, {0x00C9, "uangr"}, {0x00DF, "langr"},
        {0x4E2D, "angr"},  {0x00A0, "sr"},    {0x2028, "sc"},    {0x3000, "sr"},
        {0x00BF, "pgr"},   {0x00D7, "gr"},    {0x0085, "sc"},    {0x01C5, "angr"},
        {0x02B0, "angr"},  {0x0301, "gr"},    {0x2160, "gr"},    {0xE000, "g"},
        {0xD800, ""},      {0x0378, ""},
    };
    for (const ClassRow& row : rows) {
        EXPECT_EQ(classes_of(row.c), row.classes) << std::hex << row.c;
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

// Every unit has the same classes from the built-in tables as from the host's
// classification (both come from one version of the Unicode character database).
TEST(CharacterClassesU16, BuiltInTablesAgreeWithTheHost) {
    std::vector<std::string> without(0x10000);
    {
        BoundHost bound(nls_settings(false));
        for (std::uint32_t c = 0; c <= 0xFFFF; ++c) without[c] = classes_of(c);
    }
    BoundHost bound(nls_settings(true));
    for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        ASSERT_EQ(classes_of(c), without[c]) << std::hex << c;
    }
    // The character records below 128 agree with the host's classification too.
    for (std::uint32_t c = 0; c < 128; ++c) {
        const CharacterRecord* record = character_record(c);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->code_point, c);
        EXPECT_EQ(record->class_bits, refhost::class_bits_of_code_point(c)) << c;
        EXPECT_EQ(record->upper, c >= 'a' && c <= 'z' ? c - 32 : 0u);
        EXPECT_EQ(record->lower, c >= 'A' && c <= 'Z' ? c + 32 : 0u);
    }
    EXPECT_EQ(character_record(128), nullptr);
}

TEST(CharacterClassesU16, CharacterDatabaseLoadedOnceAndCached) {
    BoundHost bound(nls_settings(true));
    NlsObject* nls = bound.host.environment().ops.nls;
    const auto& loads = bound.host.environment().counters.extension_loads;
    // Questions below 128 are answered from the records.
    EXPECT_EQ(is_alpha_u16('a'), 1);
    EXPECT_EQ(is_digit_u16('7'), 1);
    EXPECT_EQ(nls->character_database, nullptr);
    EXPECT_EQ(loads.count("hxnlsudb"), 0u);
    // The first question above 127 loads the database; later ones use the cached handle.
    EXPECT_EQ(is_alpha_u16(0x00E9), 1);
    EXPECT_NE(nls->character_database, nullptr);
    void* handle = nls->character_database;
    for (std::uint32_t c = 128; c < 4096; ++c) {
        is_digit_u16(c);
        is_print_u16(c);
        is_hex_digit_u16(c);
        is_alnum_u16(c);
    }
    EXPECT_EQ(loads.at("hxnlsudb"), 1);
    EXPECT_EQ(nls->character_database, handle);
}

TEST(CharacterClassesU16, WithoutNlsNothingIsLoaded) {
    BoundHost bound(nls_settings(false));
    EXPECT_EQ(is_digit_u16(0x0660), 1);   // Arabic-Indic zero
    EXPECT_EQ(is_hex_digit_u16(0xFF21), 1);
    EXPECT_EQ(is_alpha_u16(0x00E9), 1);
    EXPECT_TRUE(bound.host.environment().counters.extension_loads.empty());
    EXPECT_TRUE(bound.host.faults().empty());
}

// ---- Converters --------------------------------------------------------------------------

TEST(NlsTranscode, WithoutNlsWritesNothing) {
    BoundHost bound(nls_settings(false));
    const std::u16string text = u"Noël";
    char target[16];
    std::memset(target, '?', sizeof target);
    std::int64_t size = sizeof target;
    for (int flag : {0, 1}) {
        EXPECT_EQ(nls_transcode(text.data(), len(text), flag, &size, target), NLS_NOT_AVAILABLE);
        EXPECT_EQ(nls_transcode_alt(text.data(), len(text), flag, &size, target), NLS_NOT_AVAILABLE);
    }
    EXPECT_EQ(NLS_NOT_AVAILABLE, static_cast<std::int32_t>(0x803FC32B));
    EXPECT_TRUE(all_bytes_equal('?', target, sizeof target));
    EXPECT_EQ(size, 16);
}

TEST(NlsTranscode, WithNlsConvertsBothWays) {
    BoundHost bound(nls_settings(true));
    const std::u16string text = u"Pâques";
    // UTF-16 to the host's 8-bit encoding (flag set) and back (flag clear).
    char bytes[16];
    std::int64_t size = sizeof bytes;
    ASSERT_EQ(nls_transcode(text.data(), len(text), 1, &size, bytes), 0);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(size)), "P\xC3\xA2ques");
    char16_t units[10];
    std::int64_t unit_size = 10;
    ASSERT_EQ(nls_transcode(bytes, size, 0, &unit_size, units), 0);
    EXPECT_EQ(std::u16string(units, static_cast<std::size_t>(unit_size)), text);
    // The alternative operations fill the field with blanks.
    unit_size = 10;
    ASSERT_EQ(nls_transcode_alt(bytes, size, 0, &unit_size, units), 0);
    EXPECT_EQ(std::u16string(units, 10), u"Pâques    ");
    EXPECT_EQ(unit_size, 10);
    size = 9;
    ASSERT_EQ(nls_transcode_alt(text.data(), len(text), 1, &size, bytes), 0);
    EXPECT_EQ(std::string(bytes, 9), "P\xC3\xA2ques  ");
    // A target too small: a failure status and nothing written.
    std::memset(bytes, '?', sizeof bytes);
    size = 4;
    EXPECT_NE(nls_transcode(text.data(), len(text), 1, &size, bytes), 0);
    EXPECT_TRUE(all_bytes_equal('?', bytes, sizeof bytes));
}

// ---- Journals ----------------------------------------------------------------------------

constexpr std::uint32_t HOLIDAY_ID = 0x857FC000u;

MessageJournal* open_holiday_journal() {
    JournalRequest request{};
    request.flags = JOURNAL_REQUEST_FLAGS;
    return mcn_host_environment->open_journal(mcn_host_environment, &request, 0, "HOLIDAYJnl");
}

// The code of a localized holiday name, as the holiday functions find it: each journal
// text, left-justified and trimmed, compared ignoring case.
int code_of_localized_name(MessageJournal* journal, const std::u16string& name) {
    for (std::uint32_t id = HOLIDAY_ID + 20; id <= HOLIDAY_ID + 44; ++id) {
        char16_t text[32];
        if (journal_message_text(journal, id, text, 32, nullptr) != 0) continue;
        std::int64_t content = 0;
        justify_field_u16(text, 32, 'l', &content, nullptr);
        if (equal_ignore_case_u16(text, content, name.data(), len(name))) {
            return static_cast<int>(id - HOLIDAY_ID);
        }
    }
    return 0;
}

TEST_P(WithAndWithoutNls, JournalTextsInEnglish) {
    BoundHost bound(nls_settings(GetParam()));
    MessageJournal* journal = open_holiday_journal();
    ASSERT_NE(journal, nullptr);
    char16_t text[32];
    ASSERT_EQ(journal_message_text(journal, HOLIDAY_ID + 24, text, 32, nullptr), 0);
    EXPECT_EQ(std::u16string(text, 32), u"CHRISTMAS" + std::u16string(23, u' '));
    ASSERT_EQ(journal_message_text(journal, HOLIDAY_ID + 44, text, 32, nullptr), 0);
    EXPECT_EQ(std::u16string(text, 14), u"JUNETEENTHUSPS");
    EXPECT_NE(journal_message_text(journal, HOLIDAY_ID + 19, text, 32, nullptr), 0);
    EXPECT_NE(journal_message_text(journal, HOLIDAY_ID + 45, text, 32, nullptr), 0);
    EXPECT_EQ(code_of_localized_name(journal, u"christmas"), 24);
    EXPECT_EQ(code_of_localized_name(journal, u"Easter"), 20);
    EXPECT_EQ(code_of_localized_name(journal, u"JUNETEENTHUSPS"), 44);
    EXPECT_EQ(code_of_localized_name(journal, u"CHRISTMA"), 0);
    journal->close(journal);
    EXPECT_EQ(bound.host.environment().counters.open_journals(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST_P(WithAndWithoutNls, JournalTextsInTheFixtureLanguage) {
    HostSettings settings = nls_settings(GetParam());
    settings.journal_language = refhost::JournalLanguage::Fixture;
    BoundHost bound(settings);
    MessageJournal* journal = open_holiday_journal();
    ASSERT_NE(journal, nullptr);
    char16_t text[32];
    ASSERT_EQ(journal_message_text(journal, HOLIDAY_ID + 24, text, 32, nullptr), 0);
    EXPECT_EQ(std::u16string(text, 8), u"Noël    ");
    EXPECT_NE(journal_message_text(journal, HOLIDAY_ID + 26, text, 32, nullptr), 0);
    struct Case {
        std::u16string name;
        int code;
    };
    const Case cases[] = {
        {u"PÂQUES", 20},      // another case, accented
        {u"noël", 24},        // trailing blanks in the journal
        {u"NOËL", 24},
        {u"labor", 28},       // leading blanks in the journal
        {u"SAINTVALENTIN", 33},
        {u"MLK", 36},
        {u"JuneTeenth", 42},
        {u"HALLOWEEN", 0},    // unreadable in this language
        {u"CHRISTMAS", 0},    // the English name is not this language's
        {u"JUNETEENTHUSPS", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(code_of_localized_name(journal, c.name), c.code);
    }
    journal->close(journal);
    EXPECT_EQ(bound.host.environment().counters.journals_opened, 1);
    EXPECT_EQ(bound.host.environment().counters.journals_closed, 1);
    EXPECT_TRUE(bound.host.faults().empty());
}

// ---- General routines --------------------------------------------------------------------

TEST(GeneralRoutines, LengthsAndCopies) {
    EXPECT_EQ(length_u16(u"abc"), 3);
    EXPECT_EQ(length_u16(nullptr), 0);
    EXPECT_EQ(length_text("abcd"), 4);
    EXPECT_EQ(length_text(nullptr), 0);

    char text[8] = "zzzzzzz";
    copy_text("ab", text);
    EXPECT_STREQ(text, "ab");
    copy_text(nullptr, text);
    EXPECT_STREQ(text, "");
    copy_text("ab", nullptr);  // does nothing
    char16_t units[8] = u"zzzzzzz";
    copy_u16(u"xy", units);
    EXPECT_EQ(std::u16string(units), u"xy");
    copy_u16(nullptr, units);
    EXPECT_EQ(units[0], 0);

    char16_t filled[4];
    fill_u16(filled, u'*', 4);
    EXPECT_EQ(all_units_equal_u16(u'*', filled, 4), 1);
    filled[3] = u'-';
    EXPECT_EQ(all_units_equal_u16(u'*', filled, 4), 0);
    EXPECT_EQ(find_unit_not_u16(filled, 4, u'*'), 3);
    EXPECT_EQ(all_units_equal_u16(u'*', filled, 0), 1);

    char buffer[6] = "aB1z!";
    upcase_ascii_inplace(buffer, 5);
    EXPECT_STREQ(buffer, "AB1Z!");
    lowcase_ascii_inplace(buffer, 3);
    EXPECT_STREQ(buffer, "ab1Z!");
}

TEST(GeneralRoutines, BytesSearchesAndMissing) {
    char bytes[6];
    fill_bytes(bytes, 'x', 6);
    EXPECT_EQ(all_bytes_equal('x', bytes, 6), 1);
    EXPECT_EQ(all_bytes_equal('y', bytes, 0), 1);
    bytes[4] = 'y';
    EXPECT_EQ(find_byte(bytes, 6, 'y'), 4);
    EXPECT_EQ(find_byte(bytes, 4, 'y'), -1);
    EXPECT_EQ(find_byte(nullptr, 6, 'y'), -1);
    EXPECT_EQ(find_byte_not(bytes, 6, 'x'), 4);
    EXPECT_EQ(find_byte_not(bytes, 0, 'x'), -1);

    const unsigned char high[] = {0x80};
    const unsigned char low[] = {0x7F};
    EXPECT_EQ(compare_bytes(high, low, 1), 1);
    EXPECT_EQ(compare_bytes(low, high, 1), -1);
    EXPECT_EQ(compare_bytes("abc", "abc", 3), 0);

    // The forward copy repeats the first bytes into an overlapping target; the move keeps them.
    char pattern[8] = "ab.....";
    copy_bytes(pattern, pattern + 2, 5);
    EXPECT_STREQ(pattern, "abababa");
    char moved[8] = "ab.....";
    move_bytes(moved, moved + 2, 5);
    EXPECT_STREQ(moved, "abab...");

    const double values[] = {1.0, MISSING, 2.0};
    EXPECT_EQ(any_missing(values, 3), 1);
    EXPECT_EQ(any_missing(values, 1), 0);
    const double nan_values[] = {std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(any_missing(nan_values, 1), 0);  // only the top-16-bit pattern counts
}

}  // namespace
