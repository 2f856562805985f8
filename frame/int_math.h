// Integer division and remainder rounding toward minus infinity.
#pragma once

#include <cstdint>

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The remainder of floor_div: in 0 to b - 1 for a positive b.
// Taken from the remainder itself, so that no product can overflow.
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    if (b == -1) return 0;
    const std::int64_t r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}
