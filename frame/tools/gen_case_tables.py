#!/usr/bin/env python3
"""Generates frame/text_u16_tables.cpp, the built-in character tables of the UTF-16 text
library, from the Unicode character database (UnicodeData.txt).

    python3 frame/tools/gen_case_tables.py [/usr/share/unicode/UnicodeData.txt] > frame/text_u16_tables.cpp

Debian's unicode-data package provides the database; it is needed only to run this script,
never to build. The output is committed.

What is generated:
- The 16-bit case tables: a page index of 512 entries (one per block of 128 code points)
  shared by both directions, a lower-case and an upper-case delta table of one 128-entry row
  per block with mappings, and two pair lists for the mappings whose distance does not fit
  a signed byte. Only the blocks listed in CASE_BLOCKS carry mappings, and a mapping is kept
  only when its target lies in those blocks too, so the two directions stay each other's
  inverse. The code points of SELF_MAPPED map to themselves both ways.
- The 32-bit case tables: a page index per direction and 128 32-bit deltas per page with a
  mapping: every simple case mapping of the code points below U+10000.
- The character records of the code points below 128.
- The class range tables of all code points (a UTF-16 unit never exceeds U+FFFF, but the
  class tests take any code point).
"""

import sys

PATH = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt"

# ---- Class bits --------------------------------------------------------------------------
# One bit per general category (the white-space controls tab, line feed and carriage return
# have a bit of their own). The character records, the range tables and the reference host's
# classify operation all use this assignment.
CLASS_BITS = {
    "Lu": 0x1, "Ll": 0x2, "Lt": 0x4, "Mn": 0x8, "Mc": 0x10, "Me": 0x20, "Nd": 0x40,
    "Nl": 0x80, "No": 0x100, "Zs": 0x200, "Zl": 0x400, "WS": 0x800, "Cc": 0x1000,
    "Zp": 0x2000, "Cf": 0x4000, "Co": 0x8000, "Cs": 0x10000, "Lm": 0x20000, "Lo": 0x40000,
    "Pc": 0x80000, "Pd": 0x100000, "Ps": 0x200000, "Pe": 0x400000, "Pi": 0x800000,
    "Pf": 0x1000000, "Po": 0x2000000, "Sm": 0x4000000, "Sc": 0x8000000, "Sk": 0x10000000,
    "So": 0x20000000, "Cn": 0,
}

MASK_DIGIT = 0x40
MASK_LOWER = 0x2
MASK_UPPER = 0x1
MASK_ALPHA = 0x60007
MASK_PRINT = 0x3FFE03FF
MASK_PUNCT = 0x3F80000
MASK_GRAPH = 0xFFFE81FF
MASK_CNTRL = 0x3C00

BMP = 0x10000
CODE_SPACE = 0x110000

# ---- Reading the database ----------------------------------------------------------------
category = ["Cn"] * CODE_SPACE
upper = {}
lower = {}
with open(PATH, encoding="utf-8") as f:
    first = None
    for line in f:
        fields = line.rstrip("\n").split(";")
        cp = int(fields[0], 16)
        name, gc = fields[1], fields[2]
        if name.endswith(", First>"):
            first = cp
            continue
        if name.endswith(", Last>"):
            for c in range(first, cp + 1):
                category[c] = gc
            first = None
            continue
        category[cp] = gc
        if cp >= BMP:
            continue
        if fields[12]:
            upper[cp] = int(fields[12], 16)
        if fields[13]:
            lower[cp] = int(fields[13], 16)


def class_bits(c):
    gc = category[c]
    if c in (0x09, 0x0A, 0x0D):
        return CLASS_BITS["WS"]
    if c < 0x80 and (gc[0] == "S" or gc == "Pe"):
        # ASCII symbols and closing brackets count as other punctuation, as in the C locale.
        return CLASS_BITS["Po"]
    return CLASS_BITS[gc]


def ranges_of(test):
    out = []
    start = None
    for c in range(CODE_SPACE):
        if test(c):
            if start is None:
                start = c
        elif start is not None:
            out.append((start, c - 1))
            start = None
    if start is not None:
        out.append((start, CODE_SPACE - 1))
    return out


# ---- 16-bit case tables ------------------------------------------------------------------
CASE_BLOCKS = [0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 33, 60, 61, 62, 63, 66, 73, 510]
SELF_MAPPED = {0x0130, 0x0131, 0x03C2, 0x00DF, 0x1E9E}
block_set = set(CASE_BLOCKS)
row_of_block = {b: i for i, b in enumerate(CASE_BLOCKS)}


def case_rows(mapping):
    rows = [[0] * 128 for _ in CASE_BLOCKS]
    pairs = []
    for b in CASE_BLOCKS:
        for c in range(b * 128, b * 128 + 128):
            t = mapping.get(c, c)
            if t == c or c in SELF_MAPPED or t in SELF_MAPPED or (t >> 7) not in block_set:
                continue
            d = t - c
            if -127 <= d <= 127:
                rows[row_of_block[b]][c & 0x7F] = d
            else:
                rows[row_of_block[b]][c & 0x7F] = -128
                pairs.append((c, t))
    return rows, pairs


upper_rows, upper_pairs = case_rows(upper)
lower_rows, lower_pairs = case_rows(lower)
assert lower_pairs[0] == (0x181, 0x253)
assert (0x17F, 0x53) in upper_pairs

# Every listed block has a row; the page index points at the row's offset.
assert len(CASE_BLOCKS) == 19
page_index = [-1] * 512
for b in CASE_BLOCKS:
    page_index[b] = row_of_block[b] * 128


# ---- 32-bit case tables ------------------------------------------------------------------
def tables32(mapping):
    pages = sorted({c >> 7 for c, t in mapping.items() if t != c and c < BMP})
    index = [-1] * 512
    rows = []
    for i, p in enumerate(pages):
        index[p] = i * 128
        rows.append([mapping.get(c, c) - c for c in range(p * 128, p * 128 + 128)])
    return index, rows


upper32_index, upper32_rows = tables32(upper)
lower32_index, lower32_rows = tables32(lower)

# ---- Character records -------------------------------------------------------------------
records = []
for c in range(128):
    bits = class_bits(c)
    number = bits.bit_length() - 1 if bits else 0
    up = c - 32 if 0x61 <= c <= 0x7A else 0
    lo = c + 32 if 0x41 <= c <= 0x5A else 0
    records.append((c, bits, number, up, lo))

# ---- Class ranges ------------------------------------------------------------------------
bits_all = [class_bits(c) for c in range(CODE_SPACE)]


def by_mask(mask):
    return ranges_of(lambda c: bits_all[c] & mask)


digit_ranges = by_mask(MASK_DIGIT)
assert digit_ranges[:3] == [(0x30, 0x39), (0x660, 0x669), (0x6F0, 0x6F9)], digit_ranges[:3]
hex_extra = [(0x41, 0x46), (0x61, 0x66), (0xFF21, 0xFF26), (0xFF41, 0xFF46)]
hex_ranges = sorted(digit_ranges + hex_extra)
tables = [
    ("kDigitRanges", digit_ranges),
    ("kLowerRanges", by_mask(MASK_LOWER)),
    ("kUpperRanges", by_mask(MASK_UPPER)),
    ("kAlphaRanges", by_mask(MASK_ALPHA)),
    ("kPrintRanges", by_mask(MASK_PRINT)),
    ("kHexDigitRanges", hex_ranges),
    ("kPunctRanges", by_mask(MASK_PUNCT)),
    ("kGraphRanges", by_mask(MASK_GRAPH)),
    ("kCntrlRanges", by_mask(MASK_CNTRL)),
]


# ---- Output ------------------------------------------------------------------------------
def emit_array(ctype, name, values, per_line, fmt):
    out = [f"constexpr {ctype} {name}[{len(values)}] = {{"]
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(fmt(v) for v in values[i:i + per_line]) + ",")
    out.append("};")
    return "\n".join(out)


def hex4(v):
    return f"0x{v:04X}"


lines = []
lines.append("// Generated by frame/tools/gen_case_tables.py from the Unicode character database.")
lines.append("// Do not edit; run the script again instead.")
lines.append('#include "frame/text_u16_tables.h"')
lines.append("")
lines.append("// clang-format off")
lines.append("")
lines.append("namespace u16tables {")
lines.append("")
lines.append(emit_array("std::int16_t", "kCasePageIndex", page_index, 16, str))
lines.append("")
flat_lower = [d for row in lower_rows for d in row]
flat_upper = [d for row in upper_rows for d in row]
lines.append(emit_array("std::int8_t", "kLowerDelta", flat_lower, 32, str))
lines.append("")
lines.append(emit_array("std::int8_t", "kUpperDelta", flat_upper, 32, str))
lines.append("")
for name, pairs in (("kLowerPairs", lower_pairs), ("kUpperPairs", upper_pairs)):
    lines.append(f"constexpr CasePair {name}[{len(pairs) + 1}] = {{")
    for s, t in pairs:
        lines.append(f"    {{{hex4(s)}, {hex4(t)}}},")
    lines.append("    {0, 0},")
    lines.append("};")
    lines.append("")
for name, index, rows in (("Upper32", upper32_index, upper32_rows),
                          ("Lower32", lower32_index, lower32_rows)):
    lines.append(emit_array("std::int32_t", f"k{name}PageIndex", index, 16, str))
    lines.append("")
    lines.append(emit_array("std::int32_t", f"k{name}Delta", [d for r in rows for d in r], 16, str))
    lines.append("")
lines.append("constexpr CharacterRecord kCharacterRecords[128] = {")
for c, bits, number, up, lo in records:
    lines.append(f"    {{0x{c:02X}, 0x{bits:08X}, {number}, 0, 0x{up:02X}, 0x{lo:02X}, {{0, 0}}}},")
lines.append("};")
lines.append("")
for name, ranges in tables:
    lines.append(f"constexpr CodeRange {name}[{len(ranges)}] = {{")
    for i in range(0, len(ranges), 4):
        lines.append("    " + " ".join(f"{{{hex4(a)}, {hex4(b)}}}," for a, b in ranges[i:i + 4]).rstrip())
    lines.append("};")
    table = name.replace("Ranges", "Table")
    lines.append(f"constexpr RangeTable {table}{{{name}, {len(ranges)}}};")
    lines.append("")
lines.append("}  // namespace u16tables")
lines.append("// clang-format on")

header_sizes = {
    "UPPER32_PAGES": len(upper32_rows), "LOWER32_PAGES": len(lower32_rows),
    **{name: len(r) for name, r in tables},
}
sys.stderr.write("sizes: " + ", ".join(f"{k}={v}" for k, v in header_sizes.items()) + "\n")
print("\n".join(lines))
