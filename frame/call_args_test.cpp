/*
 * Tests the argument and result helpers at their limits: length clamping across the 64-bit range,
 * a null text, copies cut to the result's capacity with the bytes around them untouched, a blank
 * fill of exactly the capacity, and a flag that sets one bit of one slot.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "frame/call_args.h"

namespace {

TEST(TextArgument, LengthIsClampedToThe32BitRange) {
    const char* text = "MONTH  ";
    struct Case {
        std::int64_t length;
        std::int32_t expected;
    };
    // Each case pairs a 64-bit length with the 32-bit length expected from it: negatives give 0,
    // and anything above INT32_MAX gives INT32_MAX.
    for (const Case c : {Case{7, 7}, Case{0, 0}, Case{-1, 0},
                         Case{std::numeric_limits<std::int64_t>::min(), 0},
                         Case{0x100000005LL, std::numeric_limits<std::int32_t>::max()},
                         Case{std::numeric_limits<std::int32_t>::max(),
                              std::numeric_limits<std::int32_t>::max()}}) {
        TextArgument argument{};
        argument.length = c.length;
        argument.text = text;
        const ArgumentText read = read_text_argument(&argument);
        EXPECT_EQ(read.length, c.expected) << c.length;
        EXPECT_EQ(read.text, text);
    }
    TextArgument null_text{};
    null_text.length = 5;
    EXPECT_EQ(read_text_argument(&null_text).length, 0);
    // Even with a null text, the pointer that is read must not be null.
    EXPECT_NE(read_text_argument(&null_text).text, nullptr);
}

TEST(TextResult, NeverWritesPastTheCapacity) {
    struct Case {
        std::int64_t capacity;
        std::int64_t length;
        std::int64_t written;
    };
    for (const Case c : {Case{8, 5, 5}, Case{3, 5, 3}, Case{0, 5, 0}, Case{-4, 5, 0},
                         Case{8, -2, 0}}) {
        char storage[16];
        std::memset(storage, '#', sizeof storage);
        // The buffer starts 4 bytes into a '#'-filled array, so the loop below detects any write
        // before it or past the copied count.
        TextResult result{c.capacity, -1, storage + 4};
        EXPECT_EQ(write_text_result(&result, "MONTH", c.length), c.written);
        EXPECT_EQ(result.length, c.written);
        EXPECT_EQ(std::string(storage + 4, static_cast<std::size_t>(c.written)),
                  std::string("MONTH").substr(0, static_cast<std::size_t>(c.written)));
        for (int i = 0; i < 16; ++i) {
            if (i < 4 || i >= 4 + c.written) {
                EXPECT_EQ(storage[i], '#') << i;
            }
        }
    }
}

TEST(TextResult, BlankFillCoversExactlyTheCapacity) {
    char storage[10];
    std::memset(storage, '#', sizeof storage);
    TextResult result{6, 99, storage + 2};
    blank_text_result(&result);
    EXPECT_EQ(std::string(storage, 10), "##      ##");
    EXPECT_EQ(result.length, 99);
}

TEST(Arguments, FlagSetsOnlyBitZeroOfThatSlot) {
    // The storage is 0x28 bytes plus three 16-byte slots, zeroed so that the slots left alone must
    // still read 0.
    alignas(FunctionCall) unsigned char storage[0x28 + 3 * 16] = {};
    auto* call = reinterpret_cast<FunctionCall*>(storage);
    call->arg_count = 3;
    // Bit 7 is set beforehand, so the test shows that flagging ORs in bit 0 rather than
    // overwriting the byte.
    call->args[1].flags = 0x80;
    flag_argument(call, 1);
    EXPECT_EQ(call->args[0].flags, 0);
    EXPECT_EQ(call->args[1].flags, 0x81);
    EXPECT_EQ(call->args[2].flags, 0);
}

}  // namespace
