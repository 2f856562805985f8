/*
 * Implements the argument and result helpers: text arguments are read with a clamped length, and
 * results are copied in up to the buffer's capacity or blank-filled.
 */
#include "frame/call_args.h"

#include <cstring>
#include <limits>

ArgumentText read_text_argument(const TextArgument* argument) {
    if (argument == nullptr || argument->text == nullptr || argument->length <= 0) {
        // A null argument reads as "" with length 0. A nonnull text with a length of 0 or less
        // keeps its pointer and reads as length 0.
        return {argument != nullptr && argument->text != nullptr ? argument->text : "", 0};
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Example: 0x100000005 exceeds kMax, so it becomes 2147483647 instead of being truncated to 5.
    const std::int64_t length = argument->length > kMax ? kMax : argument->length;
    return {argument->text, static_cast<std::int32_t>(length)};
}

std::int64_t write_text_result(TextResult* result, const char* text, std::int64_t length) {
    std::int64_t n = length < 0 || text == nullptr ? 0 : length;
    const std::int64_t capacity = result->capacity < 0 ? 0 : result->capacity;
    if (n > capacity) n = capacity;
    if (n > 0) std::memmove(result->buffer, text, static_cast<std::size_t>(n));
    result->length = n;
    return n;
}

void blank_text_result(TextResult* result) {
    if (result->capacity > 0) std::memset(result->buffer, ' ', static_cast<std::size_t>(result->capacity));
}
