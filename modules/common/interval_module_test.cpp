#include "modules/common/interval_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/testing/bound_host.h"

namespace {

ArgumentText arg(const std::string& text) { return {text.data(), static_cast<std::int32_t>(text.size())}; }
std::string str(CutText cut) { return std::string(cut.text, static_cast<std::size_t>(cut.length)); }

TEST(IntervalArgumentCuts, ThreeRules) {
    const struct {
        const char* text;
        std::size_t size;  // explicit, for texts with NULs
        const char* first_word;
        const char* after_blanks;
        const char* trimmed;
    } cases[] = {
        {"MONTH  X", 8, "MONTH", "MONTH", "MONTH  X"},
        {"   QTR.2 ", 9, "", "QTR.2", "QTR.2"},
        {"  WEEK 2  ", 10, "", "WEEK", "WEEK 2"},
        {"DAY", 3, "DAY", "DAY", "DAY"},
        {"", 0, "", "", ""},
        {"    ", 4, "", "", ""},
        // A NUL ends a word, and a leading NUL is not skipped as a blank is.
        {"YEAR\0X", 6, "YEAR", "YEAR", nullptr},
        {" \0QTR", 5, "", "", nullptr},
    };
    for (const auto& c : cases) {
        const std::string text(c.text, c.size);
        SCOPED_TRACE(text);
        EXPECT_EQ(str(cut_first_word(arg(text))), c.first_word);
        EXPECT_EQ(str(cut_first_word_after_blanks(arg(text))), c.after_blanks);
        if (c.trimmed != nullptr) {
            EXPECT_EQ(str(cut_trimmed(arg(text))), c.trimmed);
        }
    }
    // The trimmed rule keeps inner NULs and blanks.
    const std::string nul("\0QTR ", 5);
    EXPECT_EQ(str(cut_trimmed(arg(nul))), std::string("\0QTR", 4));
    // Byte 0x80 has (b & 0xDF) == 0x80: it is part of a word; only blank and NUL end one.
    EXPECT_EQ(str(cut_first_word(arg("A\x80" "B C"))), "A\x80" "B");
}

TEST(IntervalArgumentCuts, HostLengthsOutsideTheIntRangeAreClamped) {
    // Negative and oversized 64-bit lengths never reach the cuts as such.
    const char text[] = "MONTH";
    TextArgument negative{{}, -5, text};
    TextArgument high_bits{{}, (std::int64_t{1} << 32) + 3, text};  // low 32 bits = 3
    EXPECT_EQ(read_text_argument(&negative).length, 0);
    EXPECT_EQ(str(cut_first_word(read_text_argument(&negative))), "");
    // An oversized length is clamped, and the first-word cut stops at the NUL.
    EXPECT_EQ(str(cut_first_word(read_text_argument(&high_bits))), "MONTH");
}

TEST(IntervalResult, NameIsCutToTheCapacity) {
    IntervalSpec interval{};
    std::memcpy(interval.name, "MONTH", 5);
    interval.name_length = 5;
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    TextResult result{3, -1, buffer};
    write_interval_name(&result, interval);
    EXPECT_EQ(result.length, 3);
    EXPECT_EQ(std::string(buffer, 8), "MON#####");

    // A name length out of its range is bounded: nothing past the 21 characters is read.
    interval.name_length = 300;
    char wide[64];
    TextResult big{64, -1, wide};
    write_interval_name(&big, interval);
    EXPECT_EQ(big.length, INTERVAL_NAME_MAX);
    interval.name_length = -4;
    write_interval_name(&big, interval);
    EXPECT_EQ(big.length, 0);
}

TEST(IntervalRegistration, OneRowPerModuleAndOnlyKindsOneAndTwo) {
    refhost::BoundHost bound;
    auto* list = static_cast<FunctionList*>(interval_module_registration(1, ROW_INTFMT, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1u);
    EXPECT_STREQ(list->table->name, "INTFMT");
    EXPECT_EQ(list->table->result_type, RESULT_CHARACTER);

    const FunctionCallback callback = [](FunctionCall*, void*) -> CallStatus { return CALL_OK; };
    auto* callbacks = static_cast<CallbackList*>(interval_module_registration(2, ROW_INTTEST, callback));
    ASSERT_NE(callbacks, nullptr);
    EXPECT_EQ(callbacks->callbacks[0], callback);

    EXPECT_EQ(interval_module_registration(3, ROW_INTTEST, callback), nullptr);
    EXPECT_EQ(interval_module_registration(0, ROW_INTTEST, callback), nullptr);
    EXPECT_EQ(bound.host.registration_allocator().total_allocations, 2);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
