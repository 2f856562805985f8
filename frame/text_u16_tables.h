// The built-in character tables of the UTF-16 text library. The data is generated from the
// Unicode character database by frame/tools/gen_case_tables.py into text_u16_tables.cpp;
// everything here is constant data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/text_u16.h"

namespace u16tables {

// {source, target} of a case mapping that does not fit a byte delta. Lists end with a
// source of 0.
struct CasePair {
    std::uint16_t source;
    std::uint16_t target;
};

// Inclusive range of code points.
struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};

// A sorted range table and its length.
struct RangeTable {
    const CodeRange* ranges;
    std::size_t count;
};

inline constexpr int CASE_PAGES = 512;     // blocks of 128 code points below U+10000
inline constexpr int CASE_ROWS = 19;       // blocks with mappings
inline constexpr std::int8_t TO_PAIR_LIST = -128;

// 16-bit case tables: page index (-1, or the offset of the block's row in the deltas).
extern const std::int16_t kCasePageIndex[CASE_PAGES];
extern const std::int8_t kLowerDelta[CASE_ROWS * 128];
extern const std::int8_t kUpperDelta[CASE_ROWS * 128];
extern const CasePair kLowerPairs[];
extern const CasePair kUpperPairs[];

// 32-bit case tables, one page index per direction.
extern const std::int32_t kUpper32PageIndex[CASE_PAGES];
extern const std::int32_t kUpper32Delta[];
extern const std::int32_t kLower32PageIndex[CASE_PAGES];
extern const std::int32_t kLower32Delta[];

// Character records of the code points below 128.
extern const CharacterRecord kCharacterRecords[128];

// Class range tables.
extern const RangeTable kDigitTable;
extern const RangeTable kLowerTable;
extern const RangeTable kUpperTable;
extern const RangeTable kAlphaTable;
extern const RangeTable kPrintTable;
extern const RangeTable kHexDigitTable;
extern const RangeTable kPunctTable;
extern const RangeTable kGraphTable;
extern const RangeTable kCntrlTable;

}  // namespace u16tables
