/*
 * Tests of the reference host's core services, run against the entries the host journals and the
 * state it exposes. Most tests build a BoundHost, whose host then sees the effects of the free
 * host_* calls: journal entries (errors, statuses, logs, messages, faults), usage flags and
 * allocator accounting. The allocator tests check zero fill, poisoning, live-block counts, leak
 * reports, wrong frees and injected failures. The formatting tests compare host_snprintf,
 * character for character, with the C library's snprintf over many directives. The message tests
 * tie catalogue lookup, copying and insert expansion together.
 */
#include <gtest/gtest.h>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/messages.h"

#include <cstring>
#include <string>

namespace {

using refhost::EntryKind;

// host_set_error must journal exactly one Error entry carrying its two arguments as number and
// catalogue, and must set the usage flag of its own service group only; the loop fails if any
// other group's flag moves from 0.
TEST(HostCore, StubMarksOnlyItsGroupAndPassesArguments) {
    refhost::BoundHost bound;
    host_set_error(1016, 9);
    const auto errors = bound.host.entries(EntryKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 1016);
    EXPECT_EQ(errors[0].catalogue, 9);
    for (int g = 0; g < HOST_SERVICE_GROUPS; ++g) {
        EXPECT_EQ(bound.host.usage_flags()[g], g == 39 ? 1 : 0) << "group " << g;
    }
}

// The variadic forwarding must keep doubles intact next to a string and a negative int: 2.5 under
// %.2f gives 2.50 and 1e300 under %g gives 1e+300. The returned count gives the length, since
// host_snprintf writes no terminator.
TEST(HostCore, VariadicStubKeepsDoubles) {
    refhost::BoundHost bound;
    char buffer[64];
    const int n = host_snprintf(buffer, sizeof buffer, "%s %i %.2f %g", "x", -7, 2.5, 1e300);
    EXPECT_EQ(std::string(buffer, n), "x -7 2.50 1e+300");
}

// A service the host does not implement journals one Trap fault whose catalogue and number
// identify that service, rather than returning silently.
TEST(HostCore, UnimplementedServiceTrapsWithItsFailureValue) {
    refhost::BoundHost bound;
    host_view_service_3();
    const auto faults = bound.host.faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, EntryKind::Trap);
    EXPECT_EQ(faults[0].catalogue, 48);
    EXPECT_EQ(faults[0].number, 3);
}

// Uses a plain Host with no binding, so each check reads only the block the host built for itself
// and the tables and allocators it owns.
TEST(HostBlock, EveryFieldTheModulesReadIsSet) {
    refhost::Host host;
    const HostBlock& b = *host.block();
    EXPECT_EQ(b.mode, 0);
    EXPECT_NE(b.service_table, nullptr);
    EXPECT_EQ(b.usage_flags, host.usage_flags());
    ASSERT_NE(b.current_task, nullptr);
    EXPECT_EQ(b.current_task->context, host.task_context());
    EXPECT_EQ(host.task_context()->allocator, &host.task_allocator().ops);
    EXPECT_EQ(b.scratch_allocator, &host.scratch_allocator().ops);
    EXPECT_EQ(b.registration_allocator, &host.registration_allocator().ops);
    EXPECT_EQ(b.catalogue_allocator, &host.catalogue_allocator().ops);
    EXPECT_NE(b.transcoders, nullptr);
    EXPECT_NE(b.environment, nullptr);
    ASSERT_NE(b.encoding_state, nullptr);
    EXPECT_EQ(b.encoding_state->encoding, nullptr);
    // Only ASCII letters are folded: 'a' becomes 'A', 'Z' stays, and the byte 0xE4 stays as it is.
    EXPECT_EQ(b.upcase_table[std::uint8_t{'a'}], 'A');
    EXPECT_EQ(b.upcase_table[std::uint8_t{'Z'}], 'Z');
    EXPECT_EQ(b.upcase_table[0xE4], 0xE4);
    // A character outside letters and digits, such as '_', carries no class bits at all.
    EXPECT_EQ(b.class_table[std::uint8_t{'q'}], CLASS_LOWER);
    EXPECT_EQ(b.class_table[std::uint8_t{'Q'}], CLASS_UPPER);
    EXPECT_EQ(b.class_table[std::uint8_t{'7'}], CLASS_DIGIT);
    EXPECT_EQ(b.class_table[std::uint8_t{'_'}], 0);

    // Every listed group is sized to its highest slot; unlisted groups are absent.
    EXPECT_EQ(refhost::service_group_size(39), 337);
    // An unlisted group has size 0 and a null row in the service table, while a slot inside a
    // listed group (group 212, slot 72) is filled.
    EXPECT_EQ(refhost::service_group_size(2), 0);
    EXPECT_EQ(b.service_table[2], nullptr);
    EXPECT_NE(b.service_table[212][72], nullptr);

    // The encoding state is set only when asked for: constructing with host_encoding gives a
    // non-null encoding with compare_in_host stored as 1, and set_host_encoding(false, false) sets
    // it back to null while the host lives.
    refhost::Host encoded({.host_encoding = true, .compare_in_host = true});
    ASSERT_NE(encoded.block()->encoding_state->encoding, nullptr);
    EXPECT_EQ(encoded.block()->encoding_state->encoding->compare_in_host, 1);
    encoded.set_host_encoding(false, false);
    EXPECT_EQ(encoded.block()->encoding_state->encoding, nullptr);
}

// Checked for every allocator the host lists: ALLOC_ZEROED yields zero bytes, ALLOC_INDEX_ARRAY
// yields POISON_BYTE in each byte, and two 32-byte blocks count as 2 live entries and 64 live
// bytes.
TEST(Allocators, ZeroFillPoisonAndAccounting) {
    refhost::BoundHost bound;
    for (refhost::Allocator* allocator : bound.host.allocators()) {
        HostAllocator* ops = &allocator->ops;
        auto* zeroed = static_cast<unsigned char*>(ops->alloc(ops, 32, ALLOC_ZEROED));
        auto* poisoned = static_cast<unsigned char*>(ops->alloc(ops, 32, ALLOC_INDEX_ARRAY));
        ASSERT_NE(zeroed, nullptr);
        ASSERT_NE(poisoned, nullptr);
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(zeroed[i], 0);
            ASSERT_EQ(poisoned[i], refhost::POISON_BYTE);
        }
        EXPECT_EQ(allocator->live.size(), 2u);
        EXPECT_EQ(allocator->live_bytes(), 64);
        // Both free forms must be accepted: size -1 with FREE_MODE_DEFAULT, and the exact size 32
        // with mode 0. After them nothing stays live and no fault is journaled.
        ops->free(ops, zeroed, -1, FREE_MODE_DEFAULT);
        ops->free(ops, poisoned, 32, 0);
        EXPECT_TRUE(allocator->live.empty()) << allocator->name;
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(Allocators, LeaksAndWrongFreesAreCaught) {
    refhost::BoundHost bound;
    refhost::Host& host = bound.host;
    HostAllocator* scratch = mcn_host_block->scratch_allocator;
    HostAllocator* task = current_task_context()->allocator;

    void* leaked = scratch->alloc(scratch, 40, ALLOC_ZEROED);
    // A block still held shows up at once, both in the live count and as a leak line giving the
    // allocator's name, the size and the flags in hex.
    EXPECT_EQ(host.live_call_blocks(), 1);
    ASSERT_EQ(host.leaks().size(), 1u);
    EXPECT_EQ(host.leaks()[0], "scratch allocator: 40 bytes, flags 0x2006");

    struct Case {
        const char* what;
        HostAllocator* allocator;
        std::int64_t size;
        int mode;
        bool frees;
    };
    // Each case frees a fresh 40-byte scratch block the wrong way and expects exactly one Fault. A
    // free through another allocator leaves the block held, so the test gives it back properly. A
    // wrong size or mode still releases it; the leak check at the end would fail if it did not.
    for (const Case c : {Case{"through another allocator", task, -1, 4, false},
                         Case{"with a wrong size", scratch, 41, 4, true},
                         Case{"with a wrong mode", scratch, -1, 7, true}}) {
        void* block = scratch->alloc(scratch, 40, ALLOC_ZEROED);
        // Clearing the journal before each free makes faults() count only the entries of that
        // free.
        host.journal().clear();
        c.allocator->free(c.allocator, block, c.size, c.mode);
        const auto faults = host.faults();
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_EQ(faults[0].kind, EntryKind::Fault);
        if (!c.frees) {
            EXPECT_NE(faults[0].text.find("belongs to scratch allocator"), std::string::npos);
            scratch->free(scratch, block, -1, 4);
        }
    }

    // A block freed twice, and a pointer that was never handed out.
    void* twice = scratch->alloc(scratch, 8, ALLOC_ZEROED);
    scratch->free(scratch, twice, -1, 4);
    host.journal().clear();
    // A second free of the same block, a stack address and a null pointer each give one fault, so
    // there are 3 after the clear.
    scratch->free(scratch, twice, -1, 4);
    int local = 0;
    scratch->free(scratch, &local, -1, 4);
    scratch->free(scratch, nullptr, -1, 4);
    EXPECT_EQ(host.faults().size(), 3u);

    // Freeing the first block last brings the live count to 0 and empties the leak report, so
    // leaks() reflects the blocks held at the moment it is called.
    scratch->free(scratch, leaked, -1, 4);
    EXPECT_EQ(host.live_call_blocks(), 0);
    EXPECT_TRUE(host.leaks().empty());
}

TEST(Allocators, FaultInjectionAndFailedSize) {
    refhost::BoundHost bound;
    refhost::Host& host = bound.host;
    HostAllocator* scratch = mcn_host_block->scratch_allocator;
    HostAllocator* registration = mcn_host_block->registration_allocator;
    // The count toward the failing allocation is shared across allocators: scratch is first,
    // registration second, and the next scratch request is the third, so it fails.
    host.fail_allocation(3);
    void* first = scratch->alloc(scratch, 10, ALLOC_ZEROED);
    void* second = registration->alloc(registration, 20, ALLOC_ZEROED);
    // host_failed_alloc_size stays 0 until an allocation fails, keeps reporting 30 on repeated
    // calls, and goes back to 0 once an allocation succeeds.
    EXPECT_EQ(host_failed_alloc_size(), 0);
    EXPECT_EQ(scratch->alloc(scratch, 30, ALLOC_ZEROED), nullptr);  // the third fails
    EXPECT_EQ(host_failed_alloc_size(), 30);
    EXPECT_EQ(host_failed_alloc_size(), 30);  // until an allocation succeeds
    void* fourth = scratch->alloc(scratch, 40, ALLOC_ZEROED);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(host_failed_alloc_size(), 0);

    // Beyond the host's largest block: failure, no fault.
    EXPECT_EQ(scratch->alloc(scratch, refhost::MAX_ALLOCATION + 1, ALLOC_ZEROED), nullptr);
    EXPECT_EQ(host_failed_alloc_size(), refhost::MAX_ALLOCATION + 1);
    EXPECT_TRUE(host.faults().empty());

    // Each block is given back through the allocator it came from, so the test ends with nothing
    // live.
    for (void* block : {first, fourth}) scratch->free(scratch, block, -1, 4);
    registration->free(registration, second, -1, 4);
}

// host_alloc and host_free work through the allocator handed in; without one they answer
// nothing and the misuse is journaled as a fault with the size asked for.
TEST(AllocationServices, TheAllocatorHandedInOrAFault) {
    refhost::BoundHost bound;
    refhost::Host& host = bound.host;
    HostAllocator* scratch = mcn_host_block->scratch_allocator;
    auto* block = static_cast<unsigned char*>(host_alloc(scratch, 24, ALLOC_ZEROED));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(block[i], 0);
    EXPECT_EQ(host.live_call_blocks(), 1);
    host_free(scratch, block, -1, FREE_MODE_DEFAULT);
    EXPECT_EQ(host.live_call_blocks(), 0);
    EXPECT_TRUE(host.faults().empty());

    // With a null allocator host_alloc answers null and host_free touches nothing (local stays 0).
    // Each call journals a fault whose number is the size passed in: 24 and 8.
    EXPECT_EQ(host_alloc(nullptr, 24, ALLOC_ZEROED), nullptr);
    int local = 0;
    host_free(nullptr, &local, 8, FREE_MODE_DEFAULT);
    const auto faults = host.faults();
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].text, "host_alloc: no allocator");
    EXPECT_EQ(faults[0].number, 24);
    EXPECT_EQ(faults[1].text, "host_free: no allocator");
    EXPECT_EQ(faults[1].number, 8);
    EXPECT_EQ(local, 0);
}

TEST(CoreServices, ErrorsStatusesAndOutOfMemoryAreJournaled) {
    refhost::BoundHost bound;
    host_set_error(9999, 9);
    // An error with catalogue 0 is journaled like any other and returns. The journal keeps call
    // order, so the four entries are checked by index.
    host_set_error(1016, 0);  // returns: the next line runs
    host_put_status(0, -2147450846);
    host_report_out_of_memory(1 << 20);
    const auto& journal = bound.host.journal();
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].kind, EntryKind::Error);
    EXPECT_EQ(journal[0].number, 9999);
    EXPECT_EQ(journal[0].catalogue, 9);
    EXPECT_EQ(journal[1].number, 1016);
    EXPECT_EQ(journal[1].catalogue, 0);
    EXPECT_EQ(journal[2].kind, EntryKind::Status);
    EXPECT_EQ(journal[2].number, -2147450846);
    EXPECT_EQ(journal[3].kind, EntryKind::OutOfMemory);
    EXPECT_EQ(journal[3].number, 1 << 20);
}

// Unlike the C library, host_snprintf writes at most size bytes and returns the count it wrote.
// Size 3 gives "ab-" with n = 3, and size 0 or -1 gives nothing. buffer[n] still holds '#' even at
// size 20, so no terminator is written.
TEST(CoreServices, SnprintfWritesAtMostSizeWithoutTerminator) {
    refhost::BoundHost bound;
    struct Case {
        std::int64_t size;
        const char* expected;
    };
    for (const Case c : {Case{20, "ab-12"}, Case{5, "ab-12"}, Case{3, "ab-"}, Case{0, ""},
                         Case{-1, ""}}) {
        char buffer[24];
        std::memset(buffer, '#', sizeof buffer);
        const int n = host_snprintf(buffer, c.size, "%s%d", "ab", -12);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), c.expected);
        EXPECT_EQ(buffer[n], '#') << c.size;
    }
}

TEST(CoreServices, SnprintfStarWidthAndPrecision) {
    refhost::BoundHost bound;
    struct Case {
        const char* format;
        int star;
        const char* expected;
    };
    // A negative '*' width left-justifies; a negative '*' precision counts as none.
    for (const Case c : {Case{"[%*d]", 4, "[  42]"}, Case{"[%*d]", -4, "[42  ]"},
                         Case{"[%.*d]", 3, "[042]"}, Case{"[%.*d]", -1, "[42]"},
                         Case{"[%.*s]", 2, "[he]"}, Case{"[%.*s]", -3, "[hello]"},
                         Case{"[%.*f]", -2, "[2.500000]"}}) {
        char buffer[32];
        int n = 0;
        // The argument type is picked from the conversion because the star value comes first in
        // every case, and the argument after it must match %s, %f or %d.
        if (std::strstr(c.format, "s]") != nullptr) {
            n = host_snprintf(buffer, sizeof buffer, c.format, c.star, "hello");
        } else if (std::strstr(c.format, "f]") != nullptr) {
            n = host_snprintf(buffer, sizeof buffer, c.format, c.star, 2.5);
        } else {
            n = host_snprintf(buffer, sizeof buffer, c.format, c.star, 42);
        }
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), c.expected)
            << c.format << " with " << c.star;
    }
}

// Pieces longer than the room a directive is first given, and a directive longer than
// the host keeps on the stack, come out as the C library writes them.
TEST(CoreServices, SnprintfLongPiecesAndDirectivesMatchTheCLibrary) {
    refhost::BoundHost bound;
    const std::string long_text(300, 'x');
    // Sixty repeated '-' flags make a directive longer than the host keeps on the stack; the
    // result must still be 42 left-justified in width 5.
    const std::string many_flags = "%" + std::string(60, '-') + "5d|";
    char expected[512];
    char buffer[512];
    int n = host_snprintf(buffer, sizeof buffer, "<%s>", long_text.c_str());
    int want = std::snprintf(expected, sizeof expected, "<%s>", long_text.c_str());
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), std::string(expected, static_cast<std::size_t>(want)));
    // A width of 120 and a precision of 90 give pieces larger than the room first reserved, and
    // they must match std::snprintf with the same values written into the format.
    n = host_snprintf(buffer, sizeof buffer, "%*d|%.*f", 120, 7, 90, 1.0 / 3.0);
    want = std::snprintf(expected, sizeof expected, "%120d|%.90f", 7, 1.0 / 3.0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), std::string(expected, static_cast<std::size_t>(want)));
    n = host_snprintf(buffer, sizeof buffer, many_flags.c_str(), 42);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "42   |");
}

// The host writes integers, characters and texts itself: every combination of flags,
// width, precision and length modifier gives the C library's text.
TEST(CoreServices, SnprintfWritesWhatTheCLibraryWrites) {
    refhost::BoundHost bound;
    // Combined, these give 13 × 4 × 6 = 312 directive heads. Each head is checked with six integer
    // conversions, eleven values and three length forms, which alone comes to 61776 checks.
    const char* const kFlags[] = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#", "+ ", "-+0#"};
    const char* const kWidths[] = {"", "1", "4", "12"};
    const char* const kPrecisions[] = {"", ".", ".0", ".1", ".3", ".12"};
    const long long kIntegers[] = {0, 1, -1, 7, 42, -255, 65535, 2147483647, -2147483647 - 1,
                                   4294967296LL, -9223372036854775807LL - 1};
    const char* const kTexts[] = {"", "a", "hello", "DTMONYY"};
    char expected[160];
    char actual[160];
    int checked = 0;
    auto check = [&](const std::string& format, int want, int got) {
        ASSERT_GE(want, 0) << format;
        EXPECT_EQ(std::string(actual, static_cast<std::size_t>(got)),
                  std::string(expected, static_cast<std::size_t>(want)))
            << format;
        ++checked;
    };
    for (const char* flags : kFlags) {
        for (const char* width : kWidths) {
            for (const char* precision : kPrecisions) {
                const std::string head = std::string("[%") + flags + width + precision;
                for (const char conversion : {'d', 'i', 'u', 'x', 'X', 'o'}) {
                    for (const long long v : kIntegers) {
                        std::string format = head;
                        format += conversion;
                        format += ']';
                        // The int form truncates 64-bit values through the cast, and the hh form
                        // passes an int just as C's argument promotion does. Only the ll form
                        // passes the value whole.
                        check(format, std::snprintf(expected, sizeof expected, format.c_str(), static_cast<int>(v)),
                              host_snprintf(actual, sizeof actual, format.c_str(), static_cast<int>(v)));
                        std::string wide = head + "ll";
                        wide += conversion;
                        wide += ']';
                        check(wide, std::snprintf(expected, sizeof expected, wide.c_str(), v),
                              host_snprintf(actual, sizeof actual, wide.c_str(), v));
                        std::string narrow = head + "hh";
                        narrow += conversion;
                        narrow += ']';
                        check(narrow, std::snprintf(expected, sizeof expected, narrow.c_str(), static_cast<int>(v)),
                              host_snprintf(actual, sizeof actual, narrow.c_str(), static_cast<int>(v)));
                    }
                }
                if (std::strchr(flags, '0') != nullptr) continue;  // '0' with %s or %c is undefined
                for (const char* text : kTexts) {
                    const std::string format = head + "s]";
                    check(format, std::snprintf(expected, sizeof expected, format.c_str(), text),
                          host_snprintf(actual, sizeof actual, format.c_str(), text));
                }
                // %c is checked only without a precision.
                if (precision[0] == '\0') {
                    const std::string format = head + "c]";
                    check(format, std::snprintf(expected, sizeof expected, format.c_str(), 'Q'),
                          host_snprintf(actual, sizeof actual, format.c_str(), 'Q'));
                }
            }
        }
    }
    // '*' widths and precisions, negative ones included, and the directive INTFMT uses.
    for (const int star : {-12, -3, 0, 2, 9}) {
        check("[%*d|%-*.*x]", std::snprintf(expected, sizeof expected, "[%*d|%-*.*x]", star, -42, star, star, 255u),
              host_snprintf(actual, sizeof actual, "[%*d|%-*.*x]", star, -42, star, star, 255u));
        check("%*s%i.", std::snprintf(expected, sizeof expected, "%*s%i.", star, "MONYY", star),
              host_snprintf(actual, sizeof actual, "%*s%i.", star, "MONYY", star));
    }
    // Guards against the loops silently running too little; the integer checks alone come to
    // 61776.
    EXPECT_GT(checked, 10000);
}

TEST(CoreServices, PrintfLinesReadPercentNAsALineBreak) {
    refhost::BoundHost bound;
    int untouched = 77;
    // %n consumes no argument and writes nothing; it becomes a line break. %5.1f of 2.25 gives "
    // 2.2". In the second log line, &untouched is passed but never written, so it stays 77.
    host_log_printf("%n Current List:%n%s %5.1f", "x", 2.25);
    host_diagnostic_printf("zintnx2: bad intcode=%i", -3);
    host_log_printf("%d%%, %n, done", 5, &untouched);
    EXPECT_EQ(untouched, 77);
    // Diagnostic lines go to their own kind and do not appear among the Log entries.
    const auto log = bound.host.entries(EntryKind::Log);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "\n Current List:\nx   2.2");
    EXPECT_EQ(log[1].text, "5%, \n, done");
    ASSERT_EQ(bound.host.entries(EntryKind::Diagnostic).size(), 1u);
    EXPECT_EQ(bound.host.entries(EntryKind::Diagnostic)[0].text, "zintnx2: bad intcode=-3");
}

TEST(CoreServices, CompareTextAndUpcase) {
    refhost::BoundHost bound;
    // Exactly length bytes are compared, with case kept: length 1 compares only 'd' with 'd', and
    // length 0 is always equal.
    EXPECT_EQ(host_compare_text("obs", "obs", 3), 0);
    EXPECT_NE(host_compare_text("OBS", "obs", 3), 0);  // case-sensitive
    EXPECT_EQ(host_compare_text("dt", "dx", 1), 0);
    EXPECT_EQ(host_compare_text("a", "b", 0), 0);
    char text[] = "month3.2 \xe4z";
    // The length 11 covers the whole text: only ASCII letters change, while the digits, the dot,
    // the blank and 0xE4 stay. With length 2, the third letter stays lowercase.
    host_upcase(text, 11);
    EXPECT_STREQ(text, "MONTH3.2 \xe4Z");
    char partial[] = "abc";
    host_upcase(partial, 2);
    EXPECT_STREQ(partial, "ABc");
}

TEST(CoreServices, CompareIgnoreCase) {
    refhost::BoundHost bound;
    struct Case {
        const char* a;
        std::uint64_t a_length;
        const char* b;
        std::uint64_t b_length;
        std::int64_t expected;
    };
    // The expected values show the rule: the shorter text compares as if padded with blanks, and a
    // null text reads as blanks. The magnitude is the 1-based position of the first difference and
    // the sign tells which side is greater; "abd" against "ABC" gives 3, and "ab" against "AB\t"
    // gives 3 because a tab sorts below a blank.
    for (const Case c : {Case{"abc", 3, "ABC", 3, 0}, Case{"abc", 3, "ABC  ", 5, 0},
                         Case{"ab", 2, "ABC", 3, -3}, Case{"abd", 3, "ABC", 3, 3},
                         Case{"ab", 2, "AB\t", 3, 3}, Case{"ab~", 3, "AB", 2, 3},
                         Case{nullptr, 4, "  ", 2, 0}, Case{nullptr, 0, "x", 1, -1},
                         Case{"", 0, "", 0, 0}}) {
        EXPECT_EQ(host_compare_ignore_case(c.a, c.a_length, c.b, c.b_length, nullptr), c.expected)
            << (c.a ? c.a : "(null)") << " / " << c.b;
    }
    // The compare service also sets the usage flag of its own group.
    EXPECT_EQ(bound.host.usage_flags()[4], 1);
}

TEST(Messages, NotesAreJournaledWithTheirInserts) {
    refhost::BoundHost bound;
    // Call messages and task messages are separate kinds. The catalogue constant is journaled as
    // its value, with the inserts in call order.
    host_put_call_message(MSGCAT_FUNCTION_NOTES, 14, "INTFIT", "05JAN2021", "01JAN2021");
    host_put_message(current_task_context(), MSGCAT_FUNCTION_NOTES, 14, "F", "1", "2");
    const auto notes = bound.host.entries(EntryKind::CallMessage);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].catalogue, 744);
    EXPECT_EQ(notes[0].number, 14);
    EXPECT_EQ(notes[0].inserts, (std::vector<std::string>{"INTFIT", "05JAN2021", "01JAN2021"}));
    const auto messages = bound.host.entries(EntryKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].inserts, (std::vector<std::string>{"F", "1", "2"}));
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(Messages, TextsForLabels) {
    refhost::BoundHost bound;
    const refhost::CatalogueMessage* message = refhost::find_catalogue_message(744, 14);
    ASSERT_NE(message, nullptr);
    const std::string raw = message->text;

    const char* pointer = nullptr;
    int length = -1;
    // host_message_pointer returns 0 and the catalogue's own text pointer, not a copy, and its
    // length in length.
    EXPECT_EQ(host_message_pointer(744, 14, &pointer, &length), 0);
    EXPECT_EQ(pointer, message->text);
    EXPECT_EQ(length, static_cast<int>(raw.size()));

    char buffer[256];
    std::memset(buffer, ' ', sizeof buffer);
    // host_message_text copies the raw text and returns its length; a 5-byte buffer truncates it
    // and returns 5.
    EXPECT_EQ(host_message_text(buffer, 256, 744, 14), static_cast<int>(raw.size()));
    EXPECT_EQ(std::string(buffer, raw.size()), raw);
    EXPECT_EQ(host_message_text(buffer, 5, 744, 14), 5);

    std::memset(buffer, '#', sizeof buffer);
    // host_format_message expands the inserts just as expand_message does and writes no terminator
    // (buffer[n] stays '#'). A 4-byte buffer returns 4.
    const int n = host_format_message(current_task_context(), buffer, 256, 744, 14, "INTFIT", "A", "B");
    const std::string formatted(buffer, static_cast<std::size_t>(n));
    EXPECT_NE(formatted.find("INTFIT"), std::string::npos);
    EXPECT_EQ(formatted, refhost::expand_message(*message, {"INTFIT", "A", "B"}));
    EXPECT_EQ(buffer[n], '#');
    EXPECT_EQ(host_format_message(current_task_context(), buffer, 4, 744, 14, "INTFIT", "A", "B"), 4);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(Messages, AMessageTheHostLacksIsAFault) {
    refhost::BoundHost bound;
    // pointer and length start non-null and nonzero so that the test can see a failed lookup reset
    // them to null and 0.
    const char* pointer = "x";
    int length = 5;
    EXPECT_NE(host_message_pointer(744, 99999, &pointer, &length), 0);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(length, 0);
    host_put_message(current_task_context(), 744, 99999);
    EXPECT_TRUE(bound.host.entries(EntryKind::Message).empty());
    // The missing message journals no Message entry; each of the two calls journals a fault of its
    // own.
    EXPECT_EQ(bound.host.faults().size(), 2u);
}

TEST(Messages, LengthTextInsertsAndExpansion) {
    // Each &n is replaced by the n-th insert, and &9, which has no insert, expands to nothing.
    const refhost::CatalogueMessage message{1, 2, "LSID", "&1|&2|&3|&4|&9"};
    EXPECT_EQ(refhost::expand_message(message, {"loc", "x", "32", "2.5"}), "loc|x|32|2.5|");
}

}  // namespace
