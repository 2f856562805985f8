/*
 * Checks the compile-time descriptor builders and the registration records against a reference
 * host. Each registration test binds a refhost::BoundHost, whose registration allocator keeps
 * every live block with its size and flags, and whose journal holds the raised errors. Records the
 * code hands back are freed through the allocator's ops, so each test ends with no block left
 * live.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/host_services.h"
#include "frame/registration.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::EntryKind;

// The two bodies differ, so their addresses can be told apart in the copied callback list; neither
// is called.
CallStatus callback_a(FunctionCall*, void*) { return 0; }
CallStatus callback_b(FunctionCall*, void*) { return 1; }

// make_descriptor and argument_types are consteval, so a malformed row fails the build rather than
// a test.
constexpr FunctionDescriptor kTable[] = {
    make_descriptor("ALPHA", 1, 2, RESULT_NUMERIC, argument_types({ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("BETA", 0, 1, RESULT_CHARACTER, argument_types({ARG_EITHER})),
};
constexpr FunctionCallback kCallbacks[] = {&callback_a, &callback_b};

TEST(Descriptor, RowLayoutAndTypeWord) {
    const FunctionDescriptor& row = kTable[0];
    EXPECT_STREQ(row.name, "ALPHA");
    // "ALPHA" has 5 characters, so bytes 5 to 15 must be the padding of the value-initialised row.
    for (int i = 5; i < 16; ++i) EXPECT_EQ(row.name[i], '\0');
    for (auto byte : row.zero) EXPECT_EQ(byte, 0);
    EXPECT_EQ(row.constant_42, 0x42u);
    // Numeric (1) sits in bits 0-2 and character (2) in bits 3-5, so the word is 1 | 16 = 17.
    EXPECT_EQ(row.arg_types, 1u | (2u << 3));
    EXPECT_EQ(kTable[1].result_type, 0x102u);

    // 0x44A: character, numeric, numeric, character.
    constexpr std::uint32_t word = 0x44A;
    // 0x44A is 1098: 1098 & 7 = 2; then 137 & 7 = 1; then 17 & 7 = 1; then 2 & 7 = 2. Index 4
    // reads past the four types and gives 0.
    EXPECT_EQ(argument_type(word, 0), ARG_CHARACTER);
    EXPECT_EQ(argument_type(word, 1), ARG_NUMERIC);
    EXPECT_EQ(argument_type(word, 2), ARG_NUMERIC);
    EXPECT_EQ(argument_type(word, 3), ARG_CHARACTER);
    EXPECT_EQ(argument_type(word, 4), 0u);
    EXPECT_EQ(argument_types({ARG_CHARACTER, ARG_NUMERIC, ARG_NUMERIC, ARG_CHARACTER}), word);
}

TEST(Registration, FunctionListHoldsCountAndTable) {
    refhost::BoundHost bound;
    // The array overload passes N = 2 as the row count.
    auto* list = static_cast<FunctionList*>(answer_registration(1, kTable, kCallbacks));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 2u);
    EXPECT_EQ(list->table, kTable);
    auto& allocator = bound.host.registration_allocator();
    ASSERT_EQ(allocator.live.size(), 1u);
    // A FunctionList is 16 bytes.
    EXPECT_EQ(allocator.live.begin()->second.size, 16);
    EXPECT_EQ(allocator.live.begin()->second.flags, ALLOC_ZEROED);
    allocator.ops.free(&allocator.ops, list, -1, 4);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(Registration, CallbackListHoldsCallbacksInTableOrder) {
    refhost::BoundHost bound;
    FunctionCallback seven[7];
    for (int i = 0; i < 7; ++i) seven[i] = i % 2 == 0 ? &callback_a : &callback_b;
    // Seven alternating callbacks make a shifted or misordered copy visible, and 8 + 8 * 7 gives a
    // 64-byte block.
    auto* block = static_cast<unsigned char*>(make_registration_record(2, 7, nullptr, seven));
    ASSERT_NE(block, nullptr);
    auto& allocator = bound.host.registration_allocator();
    EXPECT_EQ(allocator.live.at(block).size, 64);
    for (int i = 0; i < 7; ++i) {
        FunctionCallback stored;
        // Read through memcpy so the check assumes nothing about the block's alignment.
        std::memcpy(&stored, block + 8 + 8 * i, sizeof stored);
        EXPECT_EQ(stored, seven[i]) << i;
    }
    allocator.ops.free(&allocator.ops, block, -1, 4);

    // No callbacks: an 8-byte block and nothing copied.
    void* empty = make_registration_record(2, 0, nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(allocator.live.at(empty).size, 8);
    allocator.ops.free(&allocator.ops, empty, -1, 4);
}

TEST(Registration, OtherKindsGiveNullAndAllocateNothing) {
    refhost::BoundHost bound;
    // Kinds on both sides of 1 and 2, including a negative one, must give null from both entry
    // points without touching the allocator.
    for (int kind : {0, 3, -1, 1000}) {
        EXPECT_EQ(answer_registration(kind, kTable, kCallbacks), nullptr) << kind;
        EXPECT_EQ(make_registration_record(kind, 2, kTable, kCallbacks), nullptr) << kind;
    }
    EXPECT_EQ(bound.host.registration_allocator().total_allocations, 0);
    EXPECT_TRUE(bound.host.journal().empty());
}

TEST(Registration, AllocationFailureRaisesOutOfMemoryWithSeverityZero) {
    for (int kind : {1, 2}) {
        refhost::BoundHost bound;
        // The allocation fails, so each kind reaches the out-of-memory path.
        bound.host.fail_allocation(1);
        EXPECT_EQ(answer_registration(kind, kTable, kCallbacks), nullptr);
        const auto errors = bound.host.entries(EntryKind::Error);
        ASSERT_EQ(errors.size(), 1u) << kind;
        EXPECT_EQ(errors[0].number, ERR_OUT_OF_MEMORY);
        EXPECT_EQ(errors[0].catalogue, 0);  // severity
        // A failed allocation leaves no live block behind.
        EXPECT_EQ(bound.host.registration_allocator().live.size(), 0u);
    }
}

}  // namespace
