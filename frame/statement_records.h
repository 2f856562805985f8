// Records of the host's statement parser as the event engine reads them: the chain of
// parsed EVENT and DATEKEY statements with their option slots, the counted-string chains
// and growable arrays the slots point to, the parse state through which the parser's
// action routine fills the date lists of a definition statement, and the token and action
// records the parser hands that routine. The host builds and owns all of them; the
// offsets are the host's interface, and the reference host builds these same records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host_block.h"

struct ParsedStatement;
struct StatementOptions;

// ---- Option slots -------------------------------------------------------------------------

// One option of a statement: written or not, a value and a pointer. Which of the value's
// forms a slot holds, and what its pointer points to, is the slot's own (see the slot
// numbers below). A HostArray has the same shape: the parser's action routine grows some
// slots as arrays of doubles.
struct OptionSlot {
    std::uint8_t given;               // +0: nonzero when the option was written (a host
                                      // array's type)
    std::uint8_t array_flag;          // +1: 1 once the slot is used as a host array
    std::uint8_t reserved_02[6];
    union {
        std::int32_t count;           // +8: a count or a length
        double number;                // +8: a number
        void* object;                 // +8: a host data set handle or an IntervalSpec*
    } value;
    union {
        struct CountedStringBlock* strings;  // +16: a counted-string chain
        const char* text;                    // +16: a text of `value.count` characters
        double* numbers;                     // +16: `value.count` doubles
    } pointer;
};
static_assert(sizeof(OptionSlot) == 24);
static_assert(offsetof(OptionSlot, given) == 0);
static_assert(offsetof(OptionSlot, array_flag) == 1);
static_assert(offsetof(OptionSlot, value) == 8);
static_assert(offsetof(OptionSlot, pointer) == 16);

// A slot grown by host_array_append: type 3 and flag 1, a count and its doubles.
using HostArray = OptionSlot;
inline constexpr std::uint8_t HOST_ARRAY_TYPE = 3;
inline constexpr std::uint8_t HOST_ARRAY_FLAG = 1;
// Statuses of host_array_append besides the new element's index.
inline constexpr std::int64_t HOST_ARRAY_NO_MEMORY = -1;
inline constexpr std::int64_t HOST_ARRAY_BAD = -5;

// The slots of a statement, numbered by their place (slot k lies at byte 24k). What each
// slot holds depends on the statement; the names give the EVENT statements' use, the
// comments the other uses.
enum StatementSlot : int {
    SLOT_NAMES = 1,         // names (chain); data statements: input data set handle (value)
    SLOT_SECOND = 2,        // source names or members (count, chain); definitions: timing
                            // values (count, doubles); data statements: output handle
    SLOT_VALUE = 3,         // VALUE; dummy tables: summary name (length, text)
    SLOT_TCPARM = 4,
    SLOT_PULSE = 5,         // IntervalSpec* in the value
    SLOT_DUR_BEFORE = 6,
    SLOT_DUR_AFTER = 7,
    SLOT_TYPE = 8,
    SLOT_SLOPE_BEFORE = 9,
    SLOT_SLOPE_AFTER = 10,
    SLOT_LABEL = 11,        // label (length, text); selections: the second member option;
                            // DATEKEY locale filter (length, text)
    SLOT_PERIOD = 12,       // IntervalSpec* in the value; selections: the required value
    SLOT_SHIFT = 13,
    SLOT_RULE = 14,
    SLOT_KEY_CODES = 15,    // count, doubles; second selection: 8-byte values
    SLOT_KEY_NAMES = 16,    // names of the code-19 keys (chain)
    SLOT_LOCALE = 17,       // locale (length, text); second selection: 8-byte values
    SLOT_TIMING_KINDS = 20, // one kind per timing value (doubles); second selection: numbers
    SLOT_GROUP_SIZES = 21,  // values per timing item (count, doubles)
};
inline constexpr int STATEMENT_SLOT_COUNT = 22;

struct StatementOptions {
    OptionSlot slots[STATEMENT_SLOT_COUNT];
};
static_assert(sizeof(StatementOptions) == 24 * STATEMENT_SLOT_COUNT);
static_assert(offsetof(StatementOptions, slots) + 24 * SLOT_SECOND == 48);
static_assert(offsetof(StatementOptions, slots) + 24 * SLOT_LABEL == 264);
static_assert(offsetof(StatementOptions, slots) + 24 * SLOT_LOCALE == 408);
static_assert(offsetof(StatementOptions, slots) + 24 * SLOT_GROUP_SIZES == 504);

// ---- Counted strings ------------------------------------------------------------------------

// One block of a chain of strings: the strings are numbered from 0 across the blocks, and
// each block holds those up to its last index, each a length byte and that many characters,
// packed one after the other from byte 24 on.
struct CountedStringBlock {
    std::uint8_t reserved_00[8];
    CountedStringBlock* next;         // +8
    std::uint8_t reserved_10[4];
    std::int32_t last_index;          // +20
    // The packed strings follow the header.
    const std::uint8_t* strings() const { return reinterpret_cast<const std::uint8_t*>(this) + 24; }
    std::uint8_t* strings() { return reinterpret_cast<std::uint8_t*>(this) + 24; }
};
static_assert(sizeof(CountedStringBlock) == 24);
static_assert(offsetof(CountedStringBlock, next) == 8);
static_assert(offsetof(CountedStringBlock, last_index) == 20);

// ---- Statements -----------------------------------------------------------------------------

// Statement flags (+40): the data-set options, "all events" of a selection, "members given"
// of a group and TYPE given of key and definition statements share 0x40.
inline constexpr std::uint8_t STATEMENT_OPTION_FLAG_04 = 0x04;
inline constexpr std::uint8_t STATEMENT_OPTION_FLAG_08 = 0x08;
inline constexpr std::uint8_t STATEMENT_OPTION_FLAG_10 = 0x10;
inline constexpr std::uint8_t STATEMENT_FIRST_OPTION = 0x20;
inline constexpr std::uint8_t STATEMENT_SECOND_OPTION = 0x40;
// Second flags (+41).
inline constexpr std::uint8_t STATEMENT_RULE_GIVEN = 0x02;
inline constexpr std::uint8_t STATEMENT_AFTER_GIVEN = 0x04;
inline constexpr std::uint8_t STATEMENT_BEFORE_GIVEN = 0x08;

inline constexpr int STATEMENT_KEYWORD_MAX = 32;

struct ParsedStatement {
    ParsedStatement* next;                   // +0
    char keyword[STATEMENT_KEYWORD_MAX];     // +8: "EVENT" or "DATEKEY", then the statement letters
    std::uint8_t flags;                      // +40
    std::uint8_t second_flags;               // +41
    std::uint8_t reserved_42[38];
    StatementOptions* options;               // +80
};
static_assert(offsetof(ParsedStatement, next) == 0);
static_assert(offsetof(ParsedStatement, keyword) == 8);
static_assert(offsetof(ParsedStatement, flags) == 40);
static_assert(offsetof(ParsedStatement, second_flags) == 41);
static_assert(offsetof(ParsedStatement, options) == 80);
static_assert(sizeof(ParsedStatement) == 88);

// The node before the first statement; it carries no statement itself.
struct StatementChainHead {
    ParsedStatement* first;                  // +0
};
static_assert(offsetof(StatementChainHead, first) == 0);

// ---- Parsing --------------------------------------------------------------------------------

// What the action routine works on while the parser reads a statement's date lists.
struct StatementParseState {
    StatementChainHead* head;                // +0
    std::uint8_t reserved_08[8];
    ParsedStatement* parsing;                // +16: the statement being parsed
    std::int16_t pending_status;             // +24: raised by every call once set
    std::uint8_t reserved_26[54];
    std::int16_t filling_slot;               // +80: the slot whose values are being read
    std::uint8_t reserved_82[190];
    HostArray* timing_kinds;                 // +272
    HostArray* group_sizes;                  // +280
};
static_assert(offsetof(StatementParseState, head) == 0);
static_assert(offsetof(StatementParseState, parsing) == 16);
static_assert(offsetof(StatementParseState, pending_status) == 24);
static_assert(offsetof(StatementParseState, filling_slot) == 80);
static_assert(offsetof(StatementParseState, timing_kinds) == 272);
static_assert(offsetof(StatementParseState, group_sizes) == 280);
static_assert(sizeof(StatementParseState) == 288);

// The way from the current task record to the parse state: the task's procedure step
// (task record +72), its parser (+80) and the parser's state (+160).
struct StatementParser {
    std::uint8_t reserved_000[160];
    StatementParseState* state;              // +160
};
static_assert(offsetof(StatementParser, state) == 160);

struct ProcedureStep {
    std::uint8_t reserved_00[80];
    StatementParser* parser;                 // +80
};
static_assert(offsetof(ProcedureStep, parser) == 80);

// A token of the statement parser: its kind and sub-kind.
struct ParserToken {
    std::uint8_t reserved_00[16];
    std::int16_t kind;                       // +16
    std::int16_t sub_kind;                   // +18
};
static_assert(offsetof(ParserToken, kind) == 16);
static_assert(offsetof(ParserToken, sub_kind) == 18);

// An action of the statement parser: its code, its step and two slot numbers.
struct ParserAction {
    std::int16_t code;                       // +0
    std::uint8_t reserved_02[2];
    std::int16_t step;                       // +4
    std::int16_t first_slot;                 // +6
    std::int16_t second_slot;                // +8
};
static_assert(offsetof(ParserAction, code) == 0);
static_assert(offsetof(ParserAction, step) == 4);
static_assert(offsetof(ParserAction, first_slot) == 6);
static_assert(offsetof(ParserAction, second_slot) == 8);

// The action code of the date lists and its three steps.
inline constexpr std::int16_t PARSER_ACTION_DATE_LIST = 41;
inline constexpr std::int16_t PARSER_STEP_START = 1;
inline constexpr std::int16_t PARSER_STEP_VALUE = 2;
inline constexpr std::int16_t PARSER_STEP_CLOSE = 3;

// Token kinds of timing values; the other kinds are no value of a date list. A timing kind
// is the token's kind times 256 plus its sub-kind.
inline constexpr std::int16_t TOKEN_OBSERVATION = 4;
inline constexpr std::int16_t TOKEN_DATE = 8;
inline constexpr std::int16_t TOKEN_NUMBER = 9;
inline constexpr std::int16_t TOKEN_DATETIME = 10;

// The status the action routine leaves pending for a malformed action or token.
inline constexpr std::int16_t STATEMENT_PARSE_ERROR = 3000;
