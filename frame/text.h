// Blank-padded 8-bit text helpers: fixed-length fields padded on the right with blanks
// (0x20), no terminator. Bytes compare unsigned; only 0x20 counts as a blank.
#pragma once

#include <cstdint>

// Copies into a blank-padded field of `size` bytes (size >= 0) or into a NUL-terminated
// buffer of -size bytes (size < 0). Overlap-safe. Returns the number of characters copied.
int copy_blank_padded(const char* source, int source_length, char* target, int size);

// Copies min(target_length, source_length) bytes and blank-fills the rest of the target.
void copy_pad_blanks(const char* source, int source_length, char* target, int target_length);

// Finds the content of a field and, for 'L', 'C' and 'R' (either case), moves it in place.
// Any other code ('n' by convention) only reports. Both out pointers may be null.
void justify_field(char* field, int length, int code, int* content_length, int* offset);

// justify_field without the offset; returns the content length.
int left_justify_length(char* field, int length, int code);

// 0-based position of the first occurrence of pattern in text, or -1. A negative pattern
// length means the pattern is NUL-terminated.
int find_substring(const char* text, int text_length, const char* pattern, int pattern_length);

// 0-based position of the first byte equal to `character`, or -1.
int find_char(const char* text, int length, int character);

// Decimal digits of value (with '-' when negative), no terminator; returns 1 to 11.
int int_to_text(std::int32_t value, char* buffer);

// 0 when equal once the shorter is blank-padded, else +-(1-based position of the first
// difference), negative when a sorts first. A null text counts as empty.
std::int64_t compare_blank_padded(const char* a, std::uint64_t a_length, const char* b,
                                  std::uint64_t b_length);

// compare_blank_padded through the host's upper-case table, or through the host's own
// comparison when the host encoding object asks for it.
std::int64_t compare_ignore_case(const char* a, std::uint64_t a_length, const char* b,
                                 std::uint64_t b_length, void* reserved);

// Length without trailing blanks; 0 for a null text.
std::uint64_t length_without_trailing_blanks(const char* text, std::uint64_t length);

inline int max_int(int a, int b) { return a > b ? a : b; }
inline int min_int(int a, int b) { return a < b ? a : b; }
