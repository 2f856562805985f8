// The reference host's environment objects (environment.cpp): message journals, extensions
// loaded by name, and the national-language object with its converter.
//
// Journals. environment_open_journal knows one journal, "HOLIDAYJnl": the names of the 25
// holidays under the message ids 0x857FC014 (EASTER) to 0x857FC02C, in the language the
// host settings choose. Its text operation (self, id, buffer, capacity, fifth, insertions)
// stores the text followed by blanks up to `capacity` units and answers 0; an id without a
// readable text answers JOURNAL_MESSAGE_UNREADABLE and a buffer too small for the text
// JOURNAL_BUFFER_TOO_SMALL, both writing nothing.
//
// Extensions come from a fixed registry in the host, by exact UTF-16 name; an unknown name
// answers null. "hxnlsudb" (the character database) gives one handle per host; "hxefmt" (the
// format extension, FormatExtension) reads dates and datetimes for the locale en_US.
//
// The national-language object maps case and classifies through ICU: upper and lower are
// the simple case mappings of a code point; classify answers whether the code point's
// general category has a bit in the mask (class_bits_of_code_point). Its converter
// converts between UTF-16 and the host's 8-bit encoding, UTF-8. Each of its operations is
// called as (converter, source, source length, 0, target, &size), `size` holding the
// target's capacity on entry (bytes for UTF-8, units for UTF-16) and the count written on
// return:
//   0x1A8  UTF-16 (length in units) to UTF-8
//   0x1B0  UTF-8 (length in bytes) to UTF-16
//   0x188  UTF-16 to UTF-8, the target blank-padded to its capacity
//   0x190  UTF-8 to UTF-16, the target blank-padded to its capacity
// An ill-formed source, a target too small or a missing target or size give a nonzero
// status and write nothing.
#pragma once

#include <cstdint>

namespace refhost {

inline constexpr int JOURNAL_MESSAGE_UNREADABLE = 1;
inline constexpr int JOURNAL_BUFFER_TOO_SMALL = 2;

inline constexpr int CONVERT_BAD_ARGUMENTS = static_cast<int>(0x803FC340u);
inline constexpr int CONVERT_ILL_FORMED = static_cast<int>(0x803FC341u);
inline constexpr int CONVERT_TARGET_TOO_SMALL = static_cast<int>(0x803FC342u);

inline constexpr std::uint32_t HOLIDAY_MESSAGE_BASE = 0x857FC000u;

// The class bit of a code point's general category; the white-space controls tab, line
// feed and carriage return have a bit of their own, and below 128 symbols and closing
// brackets count as other punctuation.
std::uint32_t class_bits_of_code_point(std::uint32_t code_point);

}  // namespace refhost
