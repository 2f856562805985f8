// A fuzz input read one byte at a time, or at any place: bytes past the end read as 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at_index = 0;
    std::uint8_t next() { return at_index < size ? data[at_index++] : (at_index++, 0); }
    // Two bytes, the first the high one: read in that order on every compiler, so that a
    // saved input means the same everywhere.
    int next16() {
        const int high = next();
        return high << 8 | next();
    }
    bool done() const { return at_index >= size; }
    std::uint8_t at(std::size_t i) const { return i < size ? data[i] : 0; }
};
