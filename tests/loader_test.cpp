// The frame and the reference host end to end: the test module loaded from its shared
// library as the runtime loads every module.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>

#include "frame/missing.h"
#include "host/loader.h"

namespace {

using refhost::Argument;
using refhost::EntryKind;
using refhost::Runtime;
using refhost::FunctionEntry;

// CAL_TEST_MODULE_DIR must be defined when this test is compiled. Every test loads this plain
// module except the broken-module cases, the misdeeds case and the copies made in temp
// directories.
const std::string kTestModule = std::string(CAL_TEST_MODULE_DIR) + "/test_module.so";

// These shorthands let the case tables read as lists of numeric and character arguments. text
// takes its string by value and moves it into the Argument.
Argument num(double value) { return Argument::numeric(value); }
Argument text(std::string value) { return Argument::character(std::move(value)); }

// A failed load is only a non-fatal expectation that prints the loader's error text. Callers must
// still ASSERT_NE the result before they dereference it.
refhost::LoadedModule* load(Runtime& runtime, const std::string& path = kTestModule) {
    std::string error;
    refhost::LoadedModule* module = runtime.load(path, &error);
    EXPECT_NE(module, nullptr) << error;
    return module;
}

// Groups whose usage byte is set.
std::vector<int> used_groups(refhost::Host& host) {
    // The scan runs through the HOST_SERVICE_GROUPS usage bytes in order, so the result is sorted
    // ascending. An untouched host yields an empty vector, which the tests compare against
    // std::vector<int>{}.
    std::vector<int> groups;
    for (int g = 0; g < HOST_SERVICE_GROUPS; ++g) {
        if (host.usage_flags()[g] != 0) groups.push_back(g);
    }
    return groups;
}

TEST(ModuleRecords, StampModuleRecordAndVersionRecord) {
    Runtime runtime;
    refhost::LoadedModule* module = load(runtime);
    ASSERT_NE(module, nullptr);
    const auto* stamp = reinterpret_cast<const unsigned char*>(module->stamp);
    // memcmp compares all 24 bytes, including the two zero bytes after the label, where a string
    // comparison would stop at the first NUL.
    EXPECT_EQ(std::memcmp(stamp, "VEL_Image_Information=\0\0", 24), 0);
    const void* list;
    // The pointer at offset 0x58 is copied out with memcpy instead of being dereferenced in place,
    // because nothing guarantees its alignment. It must point back into the stamp at 0x70.
    std::memcpy(&list, stamp + 0x58, sizeof list);
    EXPECT_EQ(list, stamp + 0x70);
    const void* entries[2];
    // There are two pointer slots at 0x70: the first must be the module record and the second a
    // terminating null.
    std::memcpy(entries, stamp + 0x70, sizeof entries);
    EXPECT_EQ(entries[0], module->record);
    EXPECT_EQ(entries[1], nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(stamp + 0x68), "001");
    // The text at 0x3A must be three letters with a leading capital, a day without a leading zero,
    // and a four-digit year. It is streamed out on failure.
    EXPECT_TRUE(std::regex_match(reinterpret_cast<const char*>(stamp + 0x3A),
                                 std::regex("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}")))
        << reinterpret_cast<const char*>(stamp + 0x3A);

    const auto* record = reinterpret_cast<const unsigned char*>(module->record);
    // The lambda reads a 4-byte field at a byte offset into the record. memcpy avoids an unaligned
    // read, and the value is taken in host byte order.
    auto u32 = [&](int offset) {
        std::uint32_t v;
        std::memcpy(&v, record + offset, 4);
        return v;
    };
    EXPECT_EQ(u32(0x00), 0xFFFF0000u);
    EXPECT_EQ(u32(0x04), 0x400u);
    EXPECT_EQ(u32(0x08), 0x400u);
    EXPECT_EQ(std::memcmp(record + 0x0C, "TESTMOD\0\0\0\0\0", 12), 0);
    EXPECT_EQ(u32(0x20), 1u);
    EXPECT_EQ(u32(0x24), 0x25D3u);
    EXPECT_EQ(u32(0x28), 0x7E570001u);
    EXPECT_EQ(u32(0x2C), 15u);
    EXPECT_EQ(u32(0x48), 3u);
    // Every byte from 0x4C (76) up to 87 must be zero. The index is streamed so that a failure
    // names the offending byte.
    for (int i = 0x4C; i < 88; ++i) EXPECT_EQ(record[i], 0) << i;
    // Both matherr slots in the record must be callable with a null argument and return 1.
    EXPECT_EQ(module->record->matherr_float(nullptr), 1);
    EXPECT_EQ(module->record->matherr_long(nullptr), 1);

    // hxvercn1 writes exactly 208 bytes.
    auto hxvercn1 = reinterpret_cast<int (*)(void*)>(dlsym(module->library, "hxvercn1"));
    ASSERT_NE(hxvercn1, nullptr);
    unsigned char buffer[300];
    // The buffer is filled with 0xEE so that any write past byte 208 shows up as a changed
    // sentinel. The ASSERT stops at the first overrun byte.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(hxvercn1(buffer), 0);
    for (std::size_t i = 208; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
    const char* slots[26];
    // On a 64-bit build, 26 pointer slots fill exactly the 208 bytes. Slot 3, at offset 0x18, is
    // read separately below as an integer rather than a string.
    std::memcpy(slots, buffer, sizeof slots);
    for (int i = 17; i < 26; ++i) EXPECT_EQ(slots[i], nullptr) << i;
    EXPECT_STREQ(slots[2], "");
    EXPECT_STREQ(slots[4], "base");
    EXPECT_EQ(std::strlen(slots[5]), 8u);
    EXPECT_STREQ(slots[6], "fnc");
    EXPECT_EQ(std::strlen(slots[7]), 19u);
    EXPECT_STREQ(slots[9], "version");
    EXPECT_STREQ(slots[10], "::");
    // Each of these two slots is a label padded with spaces to 65 characters: 26 + 39 and 25 + 40.
    EXPECT_EQ(std::string(slots[12]), "VEL_VERSION_HOTFIX_NUMBER=" + std::string(39, ' '));
    EXPECT_EQ(std::string(slots[14]), "VERCON_IMAGE_DESCRIPTION=" + std::string(40, ' '));
    std::uint64_t build_time;
    std::memcpy(&build_time, buffer + 0x18, 8);
    // The build time must be above 1600000000 and below 2^32, even though it is stored in 8 bytes.
    EXPECT_GT(build_time, 1600000000u);
    EXPECT_LT(build_time, std::uint64_t{1} << 32);
}

TEST(ModuleRecords, ExportsOnlyTheTwoEntries) {
    Runtime runtime;
    refhost::LoadedModule* module = load(runtime);
    ASSERT_NE(module, nullptr);
    // None of these internal symbols may be visible through dlsym. The loop checks only these six
    // names and does not enumerate the real exports.
    for (const char* hidden : {"mcn_host_block", "mcn_module_record", "mcn_version_stamp",
                               "host_set_error", "make_registration_record", "module_entry_point"}) {
        EXPECT_EQ(dlsym(module->library, hidden), nullptr) << hidden;
    }
}

TEST(Registration, ListsReadThroughTheLoader) {
    Runtime runtime;
    refhost::LoadedModule* module = load(runtime);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->functions.size(), 2u);
    // The loader's parsed vector and the module's own function list must agree on two functions.
    EXPECT_EQ(module->function_list->count, 2u);
    const FunctionEntry& num_entry = module->functions[0];
    EXPECT_EQ(num_entry.name, "TSTNUM");
    EXPECT_EQ(num_entry.descriptor.min_args, 1);
    EXPECT_EQ(num_entry.descriptor.max_args, 2);
    EXPECT_EQ(num_entry.descriptor.result_type, 0u);
    // 011 is an octal literal, so the expected value is 9, not eleven.
    EXPECT_EQ(num_entry.descriptor.arg_types, 011u);
    EXPECT_EQ(module->functions[1].name, "TSTCHR");
    EXPECT_EQ(module->functions[1].descriptor.result_type, 0x102u);
    // The callback list runs parallel to the function list, so callback 0 belongs to TSTNUM.
    EXPECT_EQ(module->callback_list->callbacks[0], num_entry.callback);
    // Lookup ignores case: "tstchr" returns the address of the stored entry itself, and an
    // unregistered name returns null.
    EXPECT_EQ(runtime.find("tstchr"), &module->functions[1]);
    EXPECT_EQ(runtime.find("TSTNONE"), nullptr);
    // Registration by itself must leave no faults in the journal.
    EXPECT_TRUE(runtime.host().faults().empty());
}

TEST(Registration, TheLoaderRefusesBrokenModules) {
    struct Case {
        std::string path;
        const char* reason;
    };
    const std::string dir = CAL_TEST_MODULE_DIR;
    // Each broken or absent file must be refused with an error containing its phrase. The refusal
    // must also leave no module listed and no registration block live, so a failed registration
    // frees what it allocated.
    for (const Case& c : {Case{dir + "/test_module_fault1.so", "0x42"},
                          Case{dir + "/test_module_fault2.so", "one callback per function"},
                          Case{dir + "/no_such_module.so", "cannot open"}}) {
        // A fresh runtime for each case keeps one refusal's state from leaking into the next.
        Runtime runtime;
        std::string error;
        EXPECT_EQ(runtime.load(c.path, &error), nullptr) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(runtime.modules().empty());
        EXPECT_TRUE(runtime.host().registration_allocator().live.empty());
    }
}

TEST(Registration, HandlerKindsThroughTheModule) {
    Runtime runtime;
    refhost::LoadedModule* module = load(runtime);
    ASSERT_NE(module, nullptr);
    refhost::Host& host = runtime.host();
    // The CurrentHost object stays alive for the rest of the test, so the handler calls below run
    // while it is in scope.
    refhost::CurrentHost current(&host);
    const std::int64_t before = host.registration_allocator().total_allocations;
    // Kinds 0, 3 and -1 return null without allocating, as the unchanged total_allocations count
    // shows.
    for (int kind : {0, 3, -1}) EXPECT_EQ(module->record->handler(kind), nullptr) << kind;
    EXPECT_EQ(host.registration_allocator().total_allocations, before);

    // The next allocation is armed to fail. Kind 2 does allocate, so its handler returns null and
    // exactly one error, 1016 in catalogue 0, is journaled.
    host.fail_allocation(1);
    EXPECT_EQ(module->record->handler(2), nullptr);
    const auto errors = host.entries(EntryKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 1016);
    EXPECT_EQ(errors[0].catalogue, 0);
    EXPECT_EQ(host.failed_alloc_size(), 24);  // 8 + 8 * 2
}

TEST(Calls, StatusesResultsAndFlags) {
    Runtime runtime;
    ASSERT_NE(load(runtime), nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Argument> args;
        CallStatus status;
        std::vector<std::uint8_t> flags;
        double number;          // numeric result (bit pattern compared)
        const char* text;       // character result
    };
    // Each row gives the expected status, one flag per argument, and either a numeric or a text
    // result. For example, 21 doubles to 42, and a missing value made from code 'Q' still returns
    // plain MISSING. Infinity, and 9 as the second argument, are invalid, and the flags mark the
    // argument at fault.
    const Case cases[] = {
        {"TSTNUM", {num(21)}, CALL_OK, {0}, 42, nullptr},
        {"tstnum", {num(-1.5), num(0)}, CALL_OK, {0, 0}, -3, nullptr},
        {"TSTNUM", {num(MISSING)}, CALL_ARG_MISSING, {1}, MISSING, nullptr},
        {"TSTNUM", {num(missing_for_code('Q'))}, CALL_ARG_MISSING, {1}, MISSING, nullptr},
        {"TSTNUM", {num(inf)}, CALL_ARG_INVALID, {1}, MISSING, nullptr},
        {"TSTNUM", {num(1), num(9)}, CALL_ARG_INVALID, {0, 1}, MISSING, nullptr},
        {"TSTNUM", {num(1), num(MISSING)}, CALL_ARG_INVALID, {0, 1}, MISSING, nullptr},
        {"TSTCHR", {text("month3.2  ")}, CALL_OK, {0}, 0, "MONTH3.2"},
        {"TSTCHR", {text("   ")}, CALL_ARG_INVALID, {1}, 0, ""},
        {"TSTCHR", {text("")}, CALL_ARG_INVALID, {1}, 0, ""},
    };
    for (const Case& c : cases) {
        const FunctionEntry* function = runtime.find(c.name);
        ASSERT_NE(function, nullptr);
        const refhost::CallOutcome outcome = runtime.call(*function, c.args);
        // The label uses the row index, computed by pointer difference into the array. The find
        // and call above it are not covered by the trace.
        SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(&c - cases));
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.flags, c.flags);
        // A null text marks a numeric row. number_written must be set even when the result is
        // MISSING, and the comparison is bit for bit through bits_of rather than ==.
        if (c.text == nullptr) {
            EXPECT_TRUE(outcome.number_written);
            EXPECT_EQ(bits_of(outcome.number), bits_of(c.number));
        } else {
            EXPECT_EQ(outcome.text, c.text);
        }
    }
    // No row, valid or refused, may journal a fault.
    EXPECT_TRUE(runtime.host().faults().empty());
}

TEST(Calls, CharacterResultStaysWithinItsCapacity) {
    Runtime runtime;
    ASSERT_NE(load(runtime), nullptr);
    const FunctionEntry& tstchr = *runtime.find("TSTCHR");
    // The length is min(capacity, 8): capacity 3 yields "ABC", 0 yields empty text, and 200 yields
    // all eight letters. The status stays CALL_OK even when the text is truncated.
    for (std::int64_t capacity : {0, 1, 3, 8, 200}) {
        const auto outcome = runtime.call(tstchr, {text("abcdefgh")}, capacity);
        EXPECT_EQ(outcome.status, CALL_OK);
        EXPECT_EQ(outcome.length, std::min<std::int64_t>(capacity, 8));
        // substr is taken at outcome.length, so a length that disagrees with the text is caught as
        // well.
        EXPECT_EQ(outcome.text, std::string("ABCDEFGH").substr(0, static_cast<std::size_t>(outcome.length)));
    }
    EXPECT_TRUE(runtime.host().faults().empty());
}

TEST(Calls, BadArgumentListsAreRefusedBeforeTheCallback) {
    Runtime runtime;
    ASSERT_NE(load(runtime), nullptr);
    const FunctionEntry& tstnum = *runtime.find("TSTNUM");
    // The refused lists are: an empty list, one argument too many, text where a number is
    // expected, and text as the second argument. Each must come back with an error message.
    for (const auto& args : std::vector<std::vector<Argument>>{
             {}, {num(1), num(2), num(3)}, {text("1")}, {num(1), text("x")}}) {
        const auto outcome = runtime.call(tstnum, args);
        EXPECT_FALSE(outcome.error.empty());
    }
    EXPECT_FALSE(runtime.call(*runtime.find("TSTCHR"), {num(1)}).error.empty());
    EXPECT_EQ(runtime.call("TSTNONE", {num(1)}).error, "unknown function TSTNONE");
    // After the refusals a valid call still works: 4 yields 8.
    EXPECT_EQ(runtime.call("tstnum", {num(4)}).number, 8);
    // None of these calls marks a service group, not even the valid one.
    EXPECT_EQ(used_groups(runtime.host()), std::vector<int>{});
    // A text may be reported shorter than it is (or negative), never longer.
    Argument longer = text("abc");
    longer.reported_length = 4;
    EXPECT_EQ(runtime.call(*runtime.find("TSTCHR"), {longer}).error,
              "argument 1 reports more bytes than its text holds");
    // Shorter and negative lengths are accepted. A length of 2 yields "AB", while -1 and INT64_MIN
    // both yield empty text.
    for (const std::int64_t length : {std::int64_t{2}, std::int64_t{-1}, INT64_MIN}) {
        Argument shorter = text("abc");
        shorter.reported_length = length;
        const auto outcome = runtime.call(*runtime.find("TSTCHR"), {shorter});
        EXPECT_TRUE(outcome.error.empty()) << length;
        EXPECT_EQ(outcome.text, length == 2 ? "AB" : "") << length;
    }
}

// Every check the host makes after a call fires for the misdeed it guards against, on a
// runtime that reuses its call block, argument copies and result buffer from call to
// call; a well-behaved call after each misdeed finds everything rebuilt and is clean.
TEST(Calls, EveryCheckAfterACallFires) {
    Runtime runtime;
    // A separate module supplies TSTBAD, whose first argument selects which misdeed it commits.
    ASSERT_NE(load(runtime, std::string(CAL_TEST_MODULE_DIR) + "/test_module_misdeeds.so"), nullptr);
    const FunctionEntry& tstbad = *runtime.find("TSTBAD");
    struct Case {
        int misdeed;
        const char* fault;  // the words of the one fault journaled, or null for none
    };
    // Each misdeed maps to the phrase expected in its single journaled fault. Misdeed 13 journals
    // nothing but flags argument 1; misdeed 0, used below, is the well-behaved call.
    constexpr Case kCases[] = {
        {1, "wrote past the result's capacity"},
        {2, "wrote into the call block"},
        {3, "wrote into the call block"},
        {4, "wrote into the call block"},
        {5, "wrote into the call block"},
        {6, "wrote into the call block"},
        {7, "wrote into argument 1"},
        {8, "wrote into argument 2"},
        {9, "wrote into argument 2"},
        {10, "changed the result's capacity or buffer"},
        {11, "stored a result length outside 0 to the capacity"},
        {12, "left a memory pool live"},
        {13, nullptr},
    };
    refhost::Host& host = runtime.host();
    for (const Case& c : kCases) {
        SCOPED_TRACE("misdeed " + std::to_string(c.misdeed));
        // Every misdeed runs with a roomy capacity and a tight one, so each check must fire
        // whether or not the text fits.
        for (const std::int64_t capacity : {std::int64_t{200}, std::int64_t{3}}) {
            // Faults pile up across the whole loop, so each check compares counts against the size
            // taken before the call.
            const std::size_t before = host.faults().size();
            const auto outcome = runtime.call(tstbad, {num(c.misdeed), text("abc")}, capacity);
            EXPECT_TRUE(outcome.error.empty()) << outcome.error;
            const auto faults = host.faults();
            if (c.fault == nullptr) {
                EXPECT_EQ(faults.size(), before);
                EXPECT_EQ(outcome.flags, (std::vector<std::uint8_t>{1, 0}));
            } else {
                ASSERT_EQ(faults.size(), before + 1);
                EXPECT_NE(faults.back().text.find(c.fault), std::string::npos) << faults.back().text;
                // rfind at position 0 checks that the fault text starts with the function name
                // prefix.
                EXPECT_EQ(faults.back().text.rfind("TSTBAD: ", 0), 0u) << faults.back().text;
            }
            // The clean call must add no fault, return "OK" and leave zero flags. This shows that
            // what the misdeed damaged was rebuilt, including at capacity 3.
            const auto clean = runtime.call(tstbad, {num(0), text("abc")}, capacity);
            EXPECT_EQ(host.faults().size(), faults.size());
            EXPECT_EQ(clean.text, "OK");
            EXPECT_EQ(clean.flags, (std::vector<std::uint8_t>{0, 0}));
        }
    }
}

TEST(Stubs, PlainServiceMarksOnlyItsGroupAndKeepsArguments) {
    Runtime runtime;
    ASSERT_NE(load(runtime), nullptr);
    refhost::Host& host = runtime.host();
    EXPECT_EQ(used_groups(host), std::vector<int>{});
    // A second argument of 1 makes TSTNUM use one host service. That marks only group 39 and
    // journals an error carrying the first argument, 123456, in catalogue 9.
    const auto outcome = runtime.call(*runtime.find("TSTNUM"), {num(123456), num(1)});
    EXPECT_EQ(outcome.status, CALL_OK);
    EXPECT_EQ(used_groups(host), std::vector<int>{39});
    const auto errors = host.entries(EntryKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 123456);
    EXPECT_EQ(errors[0].catalogue, 9);

    // The flags are cleared so that TSTCHR's use of group 0 is seen on its own.
    host.clear_usage_flags();
    EXPECT_EQ(runtime.call(*runtime.find("TSTCHR"), {text("a")}).text, "A");
    EXPECT_EQ(used_groups(host), std::vector<int>{0});
}

TEST(Stubs, VariadicServicesKeepDoubles) {
    Runtime runtime;
    ASSERT_NE(load(runtime), nullptr);
    refhost::Host& host = runtime.host();
    // With n=2 the module writes a formatted diagnostic through group 206. The printed 2.500 shows
    // that the double reached the variadic service intact.
    EXPECT_EQ(runtime.call(*runtime.find("TSTNUM"), {num(2.5), num(2)}).status, CALL_OK);
    EXPECT_EQ(used_groups(host), std::vector<int>{206});
    const auto lines = host.entries(EntryKind::Diagnostic);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "tstnum: x=2.500 n=42 s=done\n");

    host.clear_usage_flags();
    // With n=5 the service used is in group 39 rather than 206.
    const auto outcome = runtime.call(*runtime.find("TSTNUM"), {num(-3.14159), num(5)});
    EXPECT_EQ(outcome.number, 5);  // "-3.14"
    EXPECT_EQ(used_groups(host), std::vector<int>{39});
}

TEST(Stubs, ModulesSideBySideUseTheirOwnHost) {
    // The process id in the directory name keeps concurrent runs from clashing.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("cal_side_by_side_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string first = (dir / "copy_a.so").string();
    const std::string second = (dir / "copy_b.so").string();
    std::filesystem::copy_file(kTestModule, first, std::filesystem::copy_options::overwrite_existing);
    // The two copies at different paths load as distinct libraries with distinct stamps, one in
    // each runtime.
    std::filesystem::copy_file(kTestModule, second, std::filesystem::copy_options::overwrite_existing);
    {
        Runtime a;
        Runtime b;
        refhost::LoadedModule* module_a = load(a, first);
        refhost::LoadedModule* module_b = load(b, second);
        ASSERT_NE(module_a, nullptr);
        ASSERT_NE(module_b, nullptr);
        EXPECT_NE(module_a->library, module_b->library);
        EXPECT_NE(module_a->stamp, module_b->stamp);

        // The first copy still reaches the first host after the second was started.
        EXPECT_EQ(a.call(*module_a->find("TSTNUM"), {num(11), num(1)}).status, CALL_OK);
        // A call through the first copy marks and journals only in a's host, and b's journal stays
        // empty.
        EXPECT_EQ(used_groups(a.host()), std::vector<int>{39});
        EXPECT_EQ(used_groups(b.host()), std::vector<int>{});
        EXPECT_EQ(a.host().entries(EntryKind::Error).size(), 1u);
        EXPECT_TRUE(b.host().journal().empty());

        EXPECT_EQ(b.call(*module_b->find("TSTCHR"), {text("b")}).text, "B");
        EXPECT_EQ(used_groups(b.host()), std::vector<int>{0});
        EXPECT_EQ(used_groups(a.host()), std::vector<int>{39});

        // One file cannot serve two hosts at once; the same runtime gets its entry back.
        std::string error;
        // Loading a's file through b is refused, naming another host. Loading it again through a
        // returns the existing module and adds no entry.
        EXPECT_EQ(b.load(first, &error), nullptr);
        EXPECT_NE(error.find("another host"), std::string::npos) << error;
        EXPECT_EQ(a.load(first, &error), module_a);
        EXPECT_EQ(a.modules().size(), 1u);
    }
    // Both runtimes are destroyed at the end of the inner block, before the copied files are
    // removed.
    std::filesystem::remove_all(dir);
}

TEST(Memory, ScratchBlocksAreAccountedThroughTheModule) {
    Runtime runtime;
    ASSERT_NE(load(runtime), nullptr);
    refhost::Host& host = runtime.host();
    const FunctionEntry& tstnum = *runtime.find("TSTNUM");
    // With n=3 the 64-byte scratch block is freed inside the call. With n=4 it is left live,
    // leaving one live call block and one leak report that names 64 bytes.
    EXPECT_EQ(runtime.call(tstnum, {num(64), num(3)}).number, 64);
    EXPECT_EQ(host.live_call_blocks(), 0);
    EXPECT_EQ(runtime.call(tstnum, {num(64), num(4)}).number, 64);
    EXPECT_EQ(host.live_call_blocks(), 1);
    ASSERT_EQ(host.leaks().size(), 1u);
    EXPECT_NE(host.leaks()[0].find("64 bytes"), std::string::npos) << host.leaks()[0];
    // The leaked block is released by hand through the scratch allocator, using the first key of
    // its live map, before the runtime goes out of scope.
    host.release(host.scratch_allocator(), host.scratch_allocator().live.begin()->first, -1, 4);
}

TEST(Memory, InjectedFailureReachesTheModule) {
    Runtime runtime;
    ASSERT_NE(load(runtime), nullptr);
    refhost::Host& host = runtime.host();
    const FunctionEntry& tstnum = *runtime.find("TSTNUM");
    // The armed failure hits the 200-byte scratch allocation. The module still returns CALL_OK
    // with MISSING, and one out-of-memory entry for 200 plus one catalogue-9 error are journaled.
    host.fail_allocation(1);
    const auto failed = runtime.call(tstnum, {num(200), num(3)});
    EXPECT_EQ(failed.status, CALL_OK);
    EXPECT_EQ(bits_of(failed.number), bits_of(MISSING));
    ASSERT_EQ(host.entries(EntryKind::OutOfMemory).size(), 1u);
    EXPECT_EQ(host.entries(EntryKind::OutOfMemory)[0].number, 200);
    ASSERT_EQ(host.entries(EntryKind::Error).size(), 1u);
    EXPECT_EQ(host.entries(EntryKind::Error)[0].catalogue, 9);
    EXPECT_EQ(host.failed_alloc_size(), 200);
    ASSERT_TRUE(host.injected_failure().has_value());
    EXPECT_EQ(host.injected_failure()->allocator, "scratch allocator");
    // A following 300-byte call succeeds, which shows the failure fired only once. The failed size
    // resets to 0 and no block stays live.
    EXPECT_EQ(runtime.call(tstnum, {num(300), num(3)}).number, 300);
    EXPECT_EQ(host.failed_alloc_size(), 0);
    EXPECT_EQ(host.live_call_blocks(), 0);
}

// A countdown armed for a call that takes fewer blocks ends with the call: it never fails
// an allocation of a later call or a later load.
TEST(Memory, FaultInjectionIsDisarmedWhenACallOrALoadEnds) {
    Runtime runtime;
    refhost::Host& host = runtime.host();
    // The countdown of 3 outlasts the load's two allocations, so the load succeeds and the
    // countdown is disarmed when the load ends.
    host.fail_allocation(3);
    ASSERT_NE(load(runtime), nullptr);  // two allocations: the countdown did not fire
    EXPECT_FALSE(host.allocation_failure_armed());
    const FunctionEntry& tstnum = *runtime.find("TSTNUM");

    host.fail_allocation(1);
    EXPECT_EQ(runtime.call(tstnum, {num(5)}).number, 10);  // takes no block
    EXPECT_FALSE(host.allocation_failure_armed());
    // This call takes a block, so its success with no error shows that the countdown armed before
    // the blockless call is gone.
    EXPECT_EQ(runtime.call(tstnum, {num(64), num(3)}).number, 64);
    EXPECT_TRUE(host.entries(EntryKind::Error).empty());

    // A call refused before the callback disarms too.
    host.fail_allocation(1);
    EXPECT_FALSE(runtime.call(tstnum, {text("x")}).error.empty());
    EXPECT_FALSE(host.allocation_failure_armed());

    // A later load in the same task is not refused.
    const auto copy = std::filesystem::temp_directory_path() / ("cal_disarm_" + std::to_string(::getpid()) + ".so");
    std::filesystem::copy_file(kTestModule, copy, std::filesystem::copy_options::overwrite_existing);
    host.fail_allocation(1);
    // An input of 1 takes no block, so the armed countdown ends with this call and cannot fail the
    // load that follows.
    EXPECT_EQ(runtime.call(tstnum, {num(1)}).number, 2);
    EXPECT_NE(load(runtime, copy.string()), nullptr);
    EXPECT_TRUE(host.entries(EntryKind::Error).empty());
    // The runtime is shut down before the copied file is removed.
    runtime.shutdown();
    std::filesystem::remove(copy);
}

TEST(Teardown, DestroyCallbacksRunBeforeTheModuleIsUnloaded) {
    // The teardown lambda captures nothing, so what it reads and writes lives in statics. They are
    // reset here in case the test body runs more than once in a process.
    static std::string path;
    static bool loaded_during_teardown = false;
    path = kTestModule;
    loaded_during_teardown = false;
    {
        Runtime runtime;
        ASSERT_NE(load(runtime), nullptr);
        runtime.host().add_teardown(
            [](void*) {
                // With RTLD_NOLOAD, dlopen returns a handle only if the library is already
                // resident and does not load it. The reference it takes is dropped again with
                // dlclose.
                void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
                loaded_during_teardown = handle != nullptr;
                if (handle != nullptr) dlclose(handle);
            },
            nullptr);
    }
    // True means the teardown callback ran while the module was still loaded, before the runtime
    // unloaded it at the end of the block.
    EXPECT_TRUE(loaded_during_teardown);
}

}  // namespace
