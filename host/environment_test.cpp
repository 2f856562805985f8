/*
 * Exercises the reference host's environment through its function-pointer tables, calling each
 * operation with the object itself as the first argument, as a module would. Each test builds a
 * Host from settings_with; the journal tests also make it current with CurrentHost. Journals are
 * opened and read through the small open and text_of wrappers, and are closed through their own
 * close pointer. After misuse, the host's counters, faults and trap entries are checked to show
 * that the host recorded the misuse and answered with a status.
 */
#include "host/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/messages.h"

namespace refhost {
namespace {

// Only the two fields the tests vary are set; everything else keeps HostSettings' defaults, and
// English is the journal language unless a test asks for the Fixture one.
HostSettings settings_with(bool nls, JournalLanguage language = JournalLanguage::English) {
    HostSettings settings;
    settings.with_nls = nls;
    settings.journal_language = language;
    return settings;
}

// The request is zero-initialised apart from its flags, so a test can pass 0 to see the host
// refuse a request without them; the third argument is always 0 here.
MessageJournal* open(HostEnvironment& environment, const char* name,
                     std::uint32_t flags = JOURNAL_REQUEST_FLAGS) {
    JournalRequest request{};
    request.flags = flags;
    return environment.open_journal(&environment, &request, 0, name);
}

// Both trailing arguments are null, so no insertions are ever supplied to the text operation.
int text_of(MessageJournal* journal, std::uint32_t id, char16_t* buffer, std::int64_t capacity) {
    return journal->message_text(journal, id, buffer, capacity, nullptr, nullptr);
}

TEST(Journals, OpenOnlyTheHolidayJournalAndCountOpenAndClose) {
    Host host(settings_with(false));
    CurrentHost current(&host);
    HostEnvironment& environment = host.environment().ops;
    // Names match exactly: an unknown name and the holiday name in lower case both answer null and
    // leave the opened counter at 0.
    EXPECT_EQ(open(environment, "NOSUCHJnl"), nullptr);
    EXPECT_EQ(open(environment, "holidayjnl"), nullptr);
    EXPECT_EQ(host.environment().counters.journals_opened, 0);

    MessageJournal* first = open(environment, "HOLIDAYJnl");
    MessageJournal* second = open(environment, "HOLIDAYJnl");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each open yields its own journal object, and open_journals() falls by one as each of them is
    // closed.
    EXPECT_NE(first, second);
    EXPECT_EQ(host.environment().counters.open_journals(), 2);
    first->close(first);
    EXPECT_EQ(host.environment().counters.open_journals(), 1);
    second->close(second);
    EXPECT_EQ(host.environment().counters.journals_opened, 2);
    EXPECT_EQ(host.environment().counters.journals_closed, 2);
    // The refused names recorded no fault, so asking for an unknown journal is not treated as
    // misuse.
    EXPECT_TRUE(host.faults().empty());
}

TEST(Journals, MisuseIsReported) {
    Host host(settings_with(false));
    CurrentHost current(&host);
    HostEnvironment& environment = host.environment().ops;
    // The journal request must carry the flags.
    EXPECT_EQ(open(environment, "HOLIDAYJnl", 0), nullptr);
    // Refusing the flagless request records exactly one fault.
    ASSERT_EQ(host.faults().size(), 1u);

    MessageJournal* journal = open(environment, "HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    // The function pointers are copied before closing so that they can still be called on the
    // closed journal afterwards.
    auto close = journal->close;
    auto text = journal->message_text;
    journal->close(journal);
    // A closed journal is no longer read or closed; the host says so instead.
    char16_t buffer[32];
    EXPECT_EQ(text(journal, HOLIDAY_MESSAGE_BASE + 24, buffer, 32, nullptr, nullptr),
              JOURNAL_MESSAGE_UNREADABLE);
    // The second close is not counted as a close; together with the read after close it brings the
    // faults to three.
    close(journal);
    EXPECT_EQ(host.faults().size(), 3u);
    EXPECT_EQ(host.environment().counters.journals_closed, 1);
}

TEST(Journals, TextIsBlankPaddedToTheCapacity) {
    Host host(settings_with(false));
    CurrentHost current(&host);
    MessageJournal* journal = open(host.environment().ops, "HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    char16_t buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), u'?');
    // Id base+31 is NEWYEAR: seven units plus three blanks fill the capacity of 10, and units 10
    // and 11 keep their '?'.
    ASSERT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + 31, buffer, 10), 0);
    EXPECT_EQ(std::u16string(buffer, 12), u"NEWYEAR   ??");
    // The name exactly fills the buffer.
    ASSERT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + 32, buffer, 12), JOURNAL_BUFFER_TOO_SMALL);
    char16_t exact[18];
    // THANKSGIVINGCANADA is 18 units, so a capacity of 12 is refused while 18 takes it with no
    // room left for blanks.
    ASSERT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + 32, exact, 18), 0);
    EXPECT_EQ(std::u16string(exact, 18), u"THANKSGIVINGCANADA");
    // Too small: nothing written.
    std::fill(std::begin(buffer), std::end(buffer), u'?');
    // The name under base+27 needs more than 5 units, so the call answers
    // JOURNAL_BUFFER_TOO_SMALL, and the '?' fill shows that nothing was written.
    EXPECT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + 27, buffer, 5), JOURNAL_BUFFER_TOO_SMALL);
    EXPECT_EQ(std::u16string(buffer, 12), std::u16string(12, u'?'));
    // A null buffer is reported as too small, not as unreadable.
    EXPECT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + 24, nullptr, 32), JOURNAL_BUFFER_TOO_SMALL);
    // Every English name is readable; ids beside the range are not.
    for (std::uint32_t code = 20; code <= 44; ++code) {
        char16_t name[32];
        // code runs over ids 20..44, the 25 holiday ids from EASTER onward.
        EXPECT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + code, name, 32), 0) << code;
    }
    // base+19 lies just below the holiday range and a bare 24 lacks the base, so both answer
    // unreadable.
    EXPECT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + 19, buffer, 12), JOURNAL_MESSAGE_UNREADABLE);
    EXPECT_EQ(text_of(journal, 24, buffer, 12), JOURNAL_MESSAGE_UNREADABLE);
    journal->close(journal);
}

TEST(Journals, FixtureLanguageHasUnreadableIds) {
    Host host(settings_with(false, JournalLanguage::Fixture));
    CurrentHost current(&host);
    MessageJournal* journal = open(host.environment().ops, "HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    int unreadable = 0;
    for (std::uint32_t code = 20; code <= 44; ++code) {
        char16_t name[32];
        if (text_of(journal, HOLIDAY_MESSAGE_BASE + code, name, 32) != 0) ++unreadable;
    }
    // In the Fixture language, four of the 25 holiday ids have no readable text.
    EXPECT_EQ(unreadable, 4);
    char16_t name[8];
    ASSERT_EQ(text_of(journal, HOLIDAY_MESSAGE_BASE + 20, name, 8), 0);
    // base+20 is Easter; its Fixture text is six UTF-16 units, padded with two blanks to the
    // capacity of 8.
    EXPECT_EQ(std::u16string(name, 8), u"Pâques  ");
    journal->close(journal);
}

// Ids beyond the holiday names read the host's catalogue 883 under the same number.
TEST(Journals, OtherIdsReadCatalogue883) {
    Host host(settings_with(false, JournalLanguage::Fixture));
    CurrentHost current(&host);
    MessageJournal* journal = open(host.environment().ops, "HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    // Every number below 4000 outside the holiday range is checked against catalogue 883: a
    // missing message, one taking insertions, or one longer than the 64-unit buffer must fail, and
    // any other must read.
    for (int number = 0; number < 4000; ++number) {
        if (number >= 20 && number <= 44) continue;
        const CatalogueMessage* message = find_catalogue_message(883, number);
        char16_t text[64];
        const int status = text_of(journal, HOLIDAY_MESSAGE_BASE + static_cast<std::uint32_t>(number), text, 64);
        if (message == nullptr || message->inserts[0] != 0 || std::strlen(message->text) > 64) {
            EXPECT_NE(status, 0) << number;
            continue;
        }
        ASSERT_EQ(status, 0) << number;
        // ASCII texts unit for unit, then blanks.
        const std::string expected = message->text;
        std::u16string wide(expected.begin(), expected.end());
        wide.resize(64, u' ');
        // Only texts whose chars are all positive are compared unit for unit; where char is
        // signed, this leaves out texts with bytes above 127, whose UTF-16 form differs from a
        // byte-wise widening.
        if (std::all_of(expected.begin(), expected.end(), [](char c) { return c > 0; })) {
            EXPECT_EQ(std::u16string(text, 64), wide) << number;
        }
    }
    journal->close(journal);
}

TEST(Extensions, FixedRegistryByExactName) {
    Host host(settings_with(false));
    HostEnvironment& environment = host.environment().ops;
    // Each name differs from hxnlsudb by a suffix, by case, by a missing letter, as a library file
    // name, as a path or by being empty, and each must answer null.
    const std::u16string names[] = {u"hxnlsudbx", u"HXNLSUDB", u"hxnlsud", u"libhxnlsudb.so",
                                    u"./hxnlsudb", u""};
    for (const std::u16string& name : names) {
        EXPECT_EQ(environment.load_extension(&environment, name.data(),
                                             static_cast<std::int64_t>(name.size()), nullptr),
                  nullptr);
    }
    // A null name with a nonzero length also answers null, and none of these refused loads is
    // counted.
    EXPECT_EQ(environment.load_extension(&environment, nullptr, 8, nullptr), nullptr);
    EXPECT_TRUE(host.environment().counters.extension_loads.empty());

    // The length counts: the first 8 units of a longer text name the extension.
    void* first = environment.load_extension(&environment, u"hxnlsudb--", 8, nullptr);
    void* second = environment.load_extension(&environment, u"hxnlsudb", 8, nullptr);
    ASSERT_NE(first, nullptr);
    // Both calls give the same handle, since the character database is one per host, and each
    // successful load is counted under its name.
    EXPECT_EQ(first, second);
    EXPECT_EQ(host.environment().counters.extension_loads.at("hxnlsudb"), 2);
}

TEST(NationalLanguage, PresentOnlyWhenAskedFor) {
    Host without(settings_with(false));
    // Without with_nls, the environment has no national-language object at all.
    EXPECT_EQ(without.environment().ops.nls, nullptr);
    Host with(settings_with(true));
    NlsObject* nls = with.environment().ops.nls;
    ASSERT_NE(nls, nullptr);
    // The object points back to the environment's operations, and no character database is
    // attached to it right after construction.
    EXPECT_EQ(nls->environment, &with.environment().ops);
    EXPECT_EQ(nls->character_database, nullptr);
}

TEST(NationalLanguage, SimpleCaseMappingAndClasses) {
    Host host(settings_with(true));
    NlsObject* nls = host.environment().ops.nls;
    struct Case {
        std::uint32_t c, upper, lower;
    };
    // Simple mappings only: ß stays ß rather than becoming SS, dotless ı uppers to I, İ lowers to
    // i, long s uppers to S and ÿ uppers to Ÿ at 0x178; 0x10400 lowers to 0x10428, and 0x110000,
    // past Unicode's range, maps to itself.
    const Case cases[] = {
        {'a', 'A', 'a'},          {0x00FF, 0x0178, 0x00FF}, {0x0178, 0x0178, 0x00FF},
        {0x0131, 'I', 0x0131},    {0x0130, 0x0130, 'i'},    {0x00DF, 0x00DF, 0x00DF},
        {0x017F, 'S', 0x017F},    {0x10400, 0x10400, 0x10428},  // beyond 16 bits
        {0x110000, 0x110000, 0x110000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nls->upcase(nls, c.c, 1), c.upper) << std::hex << c.c;
        EXPECT_EQ(nls->lowcase(nls, c.c, 1), c.lower) << std::hex << c.c;
    }
    // classify answers 1 when the code point's class bits share a bit with the mask; 0x110000
    // shares none even with a full mask.
    EXPECT_EQ(nls->classify(nls, 0x0660, 0x40), 1);
    EXPECT_EQ(nls->classify(nls, 0x0660, 0x3), 0);
    EXPECT_EQ(nls->classify(nls, 0x00E9, 0x2), 1);
    EXPECT_EQ(nls->classify(nls, 0x00E9, 0x60007), 1);
    EXPECT_EQ(nls->classify(nls, 0x2028, 0x3C00), 1);
    EXPECT_EQ(nls->classify(nls, 0x110000, 0xFFFFFFFF), 0);
    // Tab has the white-space control bit, while vertical tab, which is not among tab, line feed
    // and carriage return, gets a different bit.
    EXPECT_EQ(class_bits_of_code_point('\t'), 0x800u);
    EXPECT_EQ(class_bits_of_code_point(0x0B), 0x1000u);
    EXPECT_EQ(class_bits_of_code_point('+'), 0x2000000u);   // ASCII symbols: punctuation
    EXPECT_EQ(class_bits_of_code_point(0x00D7), 0x4000000u);  // × stays a math symbol
    // '(' is an opening bracket, so below 128 it keeps a bit of its own, unlike '+', which becomes
    // other punctuation.
    EXPECT_EQ(class_bits_of_code_point('('), 0x200000u);

    // No locale service: the host says so rather than answering silently.
    EXPECT_EQ(nls->locale_by_name(nls, "en_US"), nullptr);
    // The missing locale service is recorded as one Trap entry while locale_by_name answers null.
    EXPECT_EQ(host.entries(EntryKind::Trap).size(), 1u);
}

TEST(NationalLanguage, ConverterRejectsIllFormedTextAndWritesNothing) {
    Host host(settings_with(true));
    NlsObject* nls = host.environment().ops.nls;
    // The one converter object carries all four conversions; which one runs depends on the pointer
    // called.
    NlsConverter* converter = nls->get_converter(nls, 0, 0, nullptr);
    ASSERT_NE(converter, nullptr);
    char bytes[16];
    char16_t units[16];
    std::memset(bytes, '?', sizeof bytes);
    std::fill(std::begin(units), std::end(units), u'?');
    std::int64_t size = 16;

    const char16_t lone_surrogate[] = {u'a', 0xD800, u'b'};
    // 0xD800 without a following low surrogate is ill-formed UTF-16.
    EXPECT_EQ(converter->convert_set(converter, lone_surrogate, 3, 0, bytes, &size),
              CONVERT_ILL_FORMED);
    // 0xC3 starts a two-byte UTF-8 sequence, but '(' is not a continuation byte.
    const char bad_utf8[] = "a\xC3(";
    EXPECT_EQ(converter->convert_clear(converter, bad_utf8, 3, 0, units, &size),
              CONVERT_ILL_FORMED);
    EXPECT_EQ(converter->convert_alt_clear(converter, bad_utf8, 3, 0, units, &size),
              CONVERT_ILL_FORMED);
    // A missing size pointer and a negative source length are bad arguments, a status distinct
    // from an ill-formed source.
    EXPECT_EQ(converter->convert_set(converter, u"abc", 3, 0, bytes, nullptr),
              CONVERT_BAD_ARGUMENTS);
    EXPECT_EQ(converter->convert_set(converter, u"abc", -1, 0, bytes, &size),
              CONVERT_BAD_ARGUMENTS);
    // After all five failures, size still holds 16 and both targets are untouched.
    EXPECT_EQ(size, 16);
    EXPECT_EQ(std::string(bytes, 16), std::string(16, '?'));
    EXPECT_EQ(std::u16string(units, 16), std::u16string(16, u'?'));

    // A pair of surrogates is one code point: four bytes and back.
    const char16_t pair[] = {0xD801, 0xDC00};
    // D801 DC00 form U+10400, whose UTF-8 form is four bytes; size returns 4 and is passed on as
    // the source length of the reverse conversion.
    ASSERT_EQ(converter->convert_set(converter, pair, 2, 0, bytes, &size), 0);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(size)), "\xF0\x90\x90\x80");
    std::int64_t unit_count = 16;
    ASSERT_EQ(converter->convert_clear(converter, bytes, size, 0, units, &unit_count), 0);
    EXPECT_EQ(unit_count, 2);
    EXPECT_EQ(units[0], 0xD801);
    EXPECT_EQ(units[1], 0xDC00);
    // An empty text converts to nothing.
    size = 0;
    // An empty source succeeds even without a target, and size comes back 0.
    EXPECT_EQ(converter->convert_set(converter, u"", 0, 0, nullptr, &size), 0);
    EXPECT_EQ(size, 0);
}

}  // namespace
}  // namespace refhost
