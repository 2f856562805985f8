// Reading a call's arguments and writing its result, as every callback does.
#pragma once

#include <cstdint>

#include "frame/records.h"

// A text argument as the callbacks use it: its bytes and a length of 0 to INT32_MAX.
struct ArgumentText {
    const char* text;
    std::int32_t length;
};

// Reads a TextArgument. The host's 64-bit length is clamped to 0..INT32_MAX, so a
// negative or oversized length never reaches the 32-bit text helpers; a null text reads
// as empty.
ArgumentText read_text_argument(const TextArgument* argument);

// The text of argument `index` (0-based) of a call; the slot must hold a text.
inline ArgumentText text_argument(const FunctionCall* call, int index) {
    return read_text_argument(static_cast<const TextArgument*>(call->args[index].value));
}

// The number of argument `index`; the slot must hold a number.
inline double numeric_argument(const FunctionCall* call, int index) {
    return *static_cast<const double*>(call->args[index].value);
}

// Marks argument `index` as the one the callback rejects (bit 0 of its flag byte only).
inline void flag_argument(FunctionCall* call, int index) {
    call->args[index].flags = static_cast<std::uint8_t>(call->args[index].flags | FLAG_REJECTED);
}

// Copies at most the result's capacity of `text` into its buffer and stores the number
// copied as the length, which is returned. A negative capacity or length counts as 0.
std::int64_t write_text_result(TextResult* result, const char* text, std::int64_t length);

// Fills the result's buffer with blanks up to its capacity; the length is not touched.
void blank_text_result(TextResult* result);
