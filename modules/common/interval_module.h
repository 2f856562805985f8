// What the eleven interval function modules share: their descriptor rows, the
// registration handler, the rules for cutting character arguments before they are parsed,
// the numeric argument tests, the character-result writer and the scratch blocks.
#pragma once

#include <cstdint>

#include "frame/allocation.h"
#include "frame/call_args.h"
#include "frame/missing.h"
#include "frame/records.h"
#include "frame/registration.h"
#include "interval/interval_spec.h"
#include "interval/seasonal.h"

// Row of each interval module in kIntervalDescriptors.
enum IntervalModuleRow : int {
    ROW_INTCINDEX = 0,
    ROW_INTINDEX,
    ROW_INTSEAS,
    ROW_INTCYCLE,
    ROW_INTGET,
    ROW_INTFIT,
    ROW_INTNEST,
    ROW_INTSHIFT,
    ROW_INTFMT,
    ROW_NWKDOM,
    ROW_INTTEST,
    INTERVAL_MODULE_ROWS
};

// One descriptor row per interval module; each module registers its own row (count 1).
inline constexpr FunctionDescriptor kIntervalDescriptors[INTERVAL_MODULE_ROWS] = {
    make_descriptor("INTCINDEX", 2, 2, RESULT_NUMERIC, argument_types({ARG_CHARACTER, ARG_NUMERIC})),
    make_descriptor("INTINDEX", 2, 3, RESULT_NUMERIC,
                    argument_types({ARG_CHARACTER, ARG_NUMERIC, ARG_EITHER})),
    make_descriptor("INTSEAS", 1, 2, RESULT_NUMERIC, argument_types({ARG_CHARACTER, ARG_EITHER})),
    make_descriptor("INTCYCLE", 1, 2, RESULT_CHARACTER, argument_types({ARG_CHARACTER, ARG_NUMERIC})),
    make_descriptor("INTGET", 3, 3, RESULT_CHARACTER,
                    argument_types({ARG_NUMERIC, ARG_NUMERIC, ARG_NUMERIC})),
    make_descriptor("INTFIT", 3, 3, RESULT_CHARACTER,
                    argument_types({ARG_NUMERIC, ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("INTNEST", 2, 2, RESULT_NUMERIC, argument_types({ARG_CHARACTER, ARG_CHARACTER})),
    make_descriptor("INTSHIFT", 1, 1, RESULT_CHARACTER, argument_types({ARG_CHARACTER})),
    make_descriptor("INTFMT", 2, 2, RESULT_CHARACTER, argument_types({ARG_CHARACTER, ARG_CHARACTER})),
    make_descriptor("NWKDOM", 4, 4, RESULT_NUMERIC,
                    argument_types({ARG_NUMERIC, ARG_NUMERIC, ARG_NUMERIC, ARG_NUMERIC})),
    make_descriptor("INTTEST", 1, 1, RESULT_NUMERIC, argument_types({ARG_CHARACTER})),
};

// The type word of each row written out as the host reads it, three bits per argument
// from the lowest (1 a number, 2 a text, 3 either): the host checks every call's arguments
// against these words, so a change to a row's argument types shows here.
static_assert(kIntervalDescriptors[ROW_INTCINDEX].arg_types == 0xA);
static_assert(kIntervalDescriptors[ROW_INTINDEX].arg_types == 0xCA);
static_assert(kIntervalDescriptors[ROW_INTSEAS].arg_types == 0x1A);
static_assert(kIntervalDescriptors[ROW_INTCYCLE].arg_types == 0xA);
static_assert(kIntervalDescriptors[ROW_INTGET].arg_types == 0x49);
static_assert(kIntervalDescriptors[ROW_INTFIT].arg_types == 0x89);
static_assert(kIntervalDescriptors[ROW_INTNEST].arg_types == 0x12);
static_assert(kIntervalDescriptors[ROW_INTSHIFT].arg_types == 0x2);
static_assert(kIntervalDescriptors[ROW_INTFMT].arg_types == 0x12);
static_assert(kIntervalDescriptors[ROW_NWKDOM].arg_types == 0x249);
static_assert(kIntervalDescriptors[ROW_INTTEST].arg_types == 0x2);

// The registration handler of an interval module: its one row for kind 1, its one
// callback for kind 2, null for any other kind.
void* interval_module_registration(std::int32_t kind, IntervalModuleRow row, FunctionCallback callback);

// ---- Cutting character arguments -----------------------------------------------------

// A cut of a text argument: where it starts and how many bytes it keeps (0 or more).
struct CutText {
    const char* text;
    std::int32_t length;
};

// From the first byte to the first blank or NUL (the first byte b with (b & 0xDF) == 0).
CutText cut_first_word(ArgumentText argument);
// From the first byte that is not a blank (a NUL is not skipped) to the next blank or NUL.
CutText cut_first_word_after_blanks(ArgumentText argument);
// Leading and trailing blanks removed, blanks inside kept.
CutText cut_trimmed(ArgumentText argument);

// ---- Numeric arguments ---------------------------------------------------------------

// The finiteness test: false for every NaN and both infinities, which count as not given.
inline bool is_given_number(double value) { return !is_not_finite(value); }

// A seasonality given as a number: truncated toward zero; a value that is not finite or
// lies outside the 32-bit range gives the most negative integer, so it fails any test for
// at least 1.
inline std::int32_t seasonality_of(double value) { return double_to_int32(value); }

// The interval (argument 1, cut by the first-word rule) and the value (argument 2) of
// INTINDEX and INTCINDEX. An interval that does not parse flags argument 1 with
// CALL_ARG_INVALID; a value failing the finiteness test flags argument 2 with
// `missing_value_status`. CALL_OK when both are usable.
CallStatus read_interval_and_value(FunctionCall* call, IntervalSpec* interval, double* value,
                                   CallStatus missing_value_status);

// ---- Results -------------------------------------------------------------------------

// Copies the name of an interval into a character result: min(capacity, name length)
// bytes, no padding, no terminator.
void write_interval_name(TextResult* result, const IntervalSpec& interval);

// ---- Scratch blocks ------------------------------------------------------------------
//
// Index arrays and cycle blocks themselves are the frame's (frame/allocation.h).

// A cycle block holding one seasonal record, and its return: any custom-interval table
// cached in the record is given back first.
SeasonalIntervalSpec* take_seasonal_cycle_block();
void give_back_seasonal_cycle_block(SeasonalIntervalSpec* block);

// An interval with a cycle block as its cycle record, for the callbacks that resolve a
// cycle. The block is taken on construction (on failure the out-of-memory error is raised
// and `taken()` is false) and given back, with any custom-interval table cached in either
// record, when the object goes out of scope.
class SeasonalWithCycleBlock {
public:
    explicit SeasonalWithCycleBlock(const IntervalSpec& interval);
    ~SeasonalWithCycleBlock();
    SeasonalWithCycleBlock(const SeasonalWithCycleBlock&) = delete;
    SeasonalWithCycleBlock& operator=(const SeasonalWithCycleBlock&) = delete;

    bool taken() const { return record.cycle != nullptr; }
    SeasonalIntervalSpec* cycle() { return record.cycle; }

    SeasonalIntervalSpec record;
};

// Parses a cut interval argument; an unusable name flags the argument (false).
bool parse_interval_argument(FunctionCall* call, int index, CutText name, IntervalSpec* interval);

// ---- Seasonality arguments -----------------------------------------------------------

// Reads a seasonality argument (INTSEAS, INTINDEX): a number ((type & 0xFB) == 1) is a
// season count, truncated, and below 1 rejected; a text is cut by the first-word-after-
// blanks rule and parsed, and when not empty it goes into the head of the cycle block as
// the requested cycle. False, with the argument flagged, when it is rejected.
bool read_seasonality_argument(FunctionCall* call, int index, SeasonalIntervalSpec* cycle_block,
                               std::int32_t* seasons);
