// UTF-16 text library: blank-padded fields of 16-bit units (padding unit 0x0020, no
// terminator), case mapping and character classes, the host's message journals and text
// converters, and a set of general byte and unit routines.
//
// A unit is taken as it is: surrogates are ordinary units. Units compare as unsigned
// values. Case and class questions go to the host's national-language object when the host
// has one and to the built-in tables otherwise; equal_ignore_case_u16 and
// compare_ignore_case_u16 always use the built-in tables. Lengths are counts of units,
// 64-bit; a negative length counts as 0 unless a routine says otherwise.
#pragma once

#include <cstdint>

#include "frame/host_block.h"

// One built-in record per code point below 128.
struct CharacterRecord {
    std::uint32_t code_point;
    std::uint32_t class_bits;   // CLASS_* bits below
    std::uint32_t category;     // index of the record's class bit
    std::uint32_t reserved_0c;
    std::uint32_t upper;        // upper-case mapping of a small letter, else 0
    std::uint32_t lower;        // lower-case mapping of a capital, else 0
    std::uint32_t reserved_18[2];
};
static_assert(sizeof(CharacterRecord) == 32);
static_assert(offsetof(CharacterRecord, class_bits) == 4);
static_assert(offsetof(CharacterRecord, upper) == 16);
static_assert(offsetof(CharacterRecord, lower) == 20);

// Class bits of the character records and of the host's classify operation.
inline constexpr std::uint32_t CLASS_CAPITAL = 0x1;
inline constexpr std::uint32_t CLASS_SMALL = 0x2;
inline constexpr std::uint32_t CLASS_DECIMAL_DIGIT = 0x40;
inline constexpr std::uint32_t CLASS_BLANK = 0x200;
inline constexpr std::uint32_t CLASS_SPACE_CONTROL = 0x800;
inline constexpr std::uint32_t CLASS_CONTROL = 0x1000;
inline constexpr std::uint32_t CLASS_CONNECTOR = 0x80000;
inline constexpr std::uint32_t CLASS_DASH = 0x100000;
inline constexpr std::uint32_t CLASS_OPEN_BRACKET = 0x200000;
inline constexpr std::uint32_t CLASS_OTHER_PUNCTUATION = 0x2000000;

// Class masks of the tests.
inline constexpr std::uint32_t MASK_DIGIT = 0x40;
inline constexpr std::uint32_t MASK_LOWER = 0x2;
inline constexpr std::uint32_t MASK_UPPER = 0x1;
inline constexpr std::uint32_t MASK_ALPHA = 0x60007;
inline constexpr std::uint32_t MASK_ALNUM = 0x60047;
inline constexpr std::uint32_t MASK_PRINT = 0x3FFE03FF;
inline constexpr std::uint32_t MASK_PUNCT = 0x3F80000;
inline constexpr std::uint32_t MASK_GRAPH = 0xFFFE81FF;
inline constexpr std::uint32_t MASK_CNTRL = 0x3C00;

// Status of nls_transcode and nls_transcode_alt when the host has no national-language
// object (or it gives no converter); nothing is written then.
inline constexpr std::int32_t NLS_NOT_AVAILABLE = static_cast<std::int32_t>(0x803FC32Bu);

// Name of the host's character-database extension, loaded for class questions above 127.
inline constexpr char16_t CHARACTER_DATABASE_NAME[] = u"hxnlsudb";
inline constexpr std::int64_t CHARACTER_DATABASE_NAME_LENGTH = 8;

// ---- Blank-padded fields ---------------------------------------------------------------

// size >= 0: copies min(size, source length) units into a field of `size` units and pads it
// with blanks; size < 0: copies at most -size - 1 units and stores a 0 unit after them. A
// null source gives an all-blank field (or a single 0 unit). Overlap-safe. Returns the
// units copied.
std::int64_t copy_blank_padded_u16(const char16_t* source, std::int64_t source_length,
                                   char16_t* target, std::int64_t size);

// Finds the content of a field (leading and trailing blanks removed) and, for the codes
// 'L', 'C' and 'R' (either case), moves it to the left, centre (the odd blank to the right)
// or right, blanking what it vacated. Any other code only reports. An all-blank or empty
// field reports 0 and 0. Both out pointers may be null.
void justify_field_u16(char16_t* field, std::int64_t length, int code,
                       std::int64_t* content_length, std::int64_t* offset);

// 0-based position of the first occurrence of the pattern, or -1. A pattern length of 0, or
// a negative length with a null pattern, gives 0; a negative length with a pattern means a
// 0-terminated pattern. A text length of 0, a null text or a longer pattern gives -1.
std::int64_t find_substring_u16(const char16_t* text, std::int64_t length,
                                const char16_t* pattern, std::int64_t pattern_length);

// -1, 0 or 1. The common length decides first; then equal lengths give 0, and the longer
// text gives 0 when its tail is all blanks, else 1 when a is longer and -1 when b is.
int compare_blank_padded_u16(const char16_t* a, std::int64_t a_length, const char16_t* b,
                             std::int64_t b_length);

// -1, 0 or 1 at the first unequal unit of n.
int compare_u16_units(const char16_t* a, const char16_t* b, std::int64_t n);

// 1 when the lengths are equal and the texts are equal after lower-casing every unit
// through the built-in tables, else 0.
int equal_ignore_case_u16(const char16_t* a, std::int64_t a_length, const char16_t* b,
                          std::int64_t b_length);

// Case-insensitive comparison through the built-in tables: -1 or 1 when the texts differ
// only in case (by the raw order of the first differing units), -2 or 2 when they differ
// otherwise, 0 when equal; trailing blanks of the longer text are insignificant.
int compare_ignore_case_u16(const char16_t* a, std::int64_t a_length, const char16_t* b,
                            std::int64_t b_length);

// ---- Case mapping ----------------------------------------------------------------------

// Upper- or lower-cases n units in place: units above 127 through the host's
// national-language object when there is one, every other unit through the built-in tables.
void upcase_u16_inplace(char16_t* text, std::int64_t n);
void lowcase_u16_inplace(char16_t* text, std::int64_t n);

// One unit through the built-in tables.
char16_t upcase_unit_u16(char16_t c);
char16_t lowcase_unit_u16(char16_t c);

// n units in place through the 32-bit case tables (every simple case mapping below U+10000).
void upcase_u16_table32(char16_t* text, std::int64_t n);
void lowcase_u16_table32(char16_t* text, std::int64_t n);

// Only the ASCII letters of an 8-bit buffer change.
void upcase_ascii_inplace(char* buffer, std::int64_t n);
void lowcase_ascii_inplace(char* buffer, std::int64_t n);

// ---- Character classes (1 or 0) --------------------------------------------------------

int is_digit_u16(std::uint32_t c);
int is_lower_u16(std::uint32_t c);
int is_upper_u16(std::uint32_t c);
int is_alpha_u16(std::uint32_t c);
int is_alnum_u16(std::uint32_t c);
int is_print_u16(std::uint32_t c);
int is_punct_u16(std::uint32_t c);
int is_graph_u16(std::uint32_t c);
int is_cntrl_u16(std::uint32_t c);
int is_hex_digit_u16(std::uint32_t c);
// White space: 9 to 13, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000; never asks the host.
int is_space_u16(std::uint32_t c);

// The built-in character record of a code point below 128 (null above).
const CharacterRecord* character_record(std::uint32_t c);

// ---- Host journals and converters ------------------------------------------------------

// Converts a text with a converter of the host's national-language object: with flag
// nonzero the converter's operation at 0x1A8, else the one at 0x1B0, called as
// (converter, text, length, 0, fifth, fourth); returns its status. Without a
// national-language object (or without a converter) returns NLS_NOT_AVAILABLE and writes
// nothing.
std::int32_t nls_transcode(const void* text, std::int64_t length, int flag, void* fourth,
                           void* fifth);
// The same with the operations at 0x188 (flag nonzero) and 0x190.
std::int32_t nls_transcode_alt(const void* text, std::int64_t length, int flag, void* fourth,
                               void* fifth);

// The text of message `id` of a journal into a UTF-16 buffer of `capacity` units, through
// the journal's text operation with the remaining arguments as insertions. Returns its
// status: 0 when the text was stored.
int journal_message_text(MessageJournal* journal, std::uint32_t id, char16_t* buffer,
                         std::int64_t capacity, void* fifth, ...);

// ---- General routines ------------------------------------------------------------------

// Units before the first 0 unit; 0 for null.
std::int64_t length_u16(const char16_t* text);
// Bytes before the NUL; 0 for null.
std::int64_t length_text(const char* text);

void fill_u16(char16_t* target, char16_t unit, std::int64_t n);
void fill_bytes(void* buffer, int value, std::int64_t n);

// Copy with the terminator. A null target does nothing; a null source stores an empty
// text. The _unchecked forms make no null checks.
void copy_text(const char* source, char* target);
void copy_text_unchecked(const char* source, char* target);
void copy_u16(const char16_t* source, char16_t* target);
void copy_u16_unchecked(const char16_t* source, char16_t* target);

// 1 when all n elements equal the value (1 for n = 0).
int all_bytes_equal(int value, const void* buffer, std::int64_t n);
int all_units_equal_u16(char16_t value, const char16_t* buffer, std::int64_t n);

// -1, 0 or 1 by the first unequal byte, unsigned.
int compare_bytes(const void* a, const void* b, std::int64_t n);

// Forward byte-by-byte copy (an overlapping target above the source repeats the source's
// first bytes); move_bytes is overlap-safe.
void copy_bytes(const void* source, void* target, std::int64_t n);
void move_bytes(const void* source, void* target, std::int64_t n);

// 0-based position of the first element equal (find_byte) or not equal (find_byte_not,
// find_unit_not_u16) to the value; -1 when there is none, the buffer is null or n <= 0.
std::int64_t find_byte(const void* buffer, std::int64_t n, int value);
std::int64_t find_byte_not(const void* buffer, std::int64_t n, int value);
std::int64_t find_unit_not_u16(const char16_t* buffer, std::int64_t n, char16_t value);

// 1 when one of n doubles is a missing value (top 16 bits all ones).
int any_missing(const double* values, std::int64_t n);
