// The host procedure's records that the output-table writers read: the time ID with its
// interval, the procedure's input view with the values of its current row, and the list
// of input variables copied into the dummy tables. The host procedure builds and owns
// them; the offsets are the host's layout, and the reference host's procedure fixture
// builds these same records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/dataset_records.h"
#include "interval/interval_spec.h"

// The time ID of the procedure: the value of the input's current row (the host's binding
// writes it when a row is read), its name, label and display format, whether input rows
// are matched to the time points by it, and the interval of the time axis with its
// alignment.
struct TimeIdVariable {
    double value;                     // 0
    std::int16_t name_length;         // 8: 0 when the time ID has no name
    char name[32];                    // 10: blank-padded
    std::int16_t label_length;        // 42
    char label[256];                  // 44
    std::int16_t format_name_length;  // 300
    char format_name[32];             // 302
    std::uint8_t reserved_334[10];
    std::int16_t format_width;        // 344
    std::uint8_t reserved_346[2];
    std::int32_t match_by_time_id;    // 348: nonzero: input rows meet time points by time ID
    std::uint8_t reserved_352[48];
    IntervalSpec interval;            // 400: the interval of one time point
    std::uint8_t reserved_after_interval[490 - 400 - sizeof(IntervalSpec)];
    char alignment[8];                // 490: first letter B, M, E or S
    std::uint8_t reserved_498[6];
};
static_assert(offsetof(TimeIdVariable, value) == 0);
static_assert(offsetof(TimeIdVariable, name_length) == 8);
static_assert(offsetof(TimeIdVariable, name) == 10);
static_assert(offsetof(TimeIdVariable, label_length) == 42);
static_assert(offsetof(TimeIdVariable, label) == 44);
static_assert(offsetof(TimeIdVariable, format_name_length) == 300);
static_assert(offsetof(TimeIdVariable, format_name) == 302);
static_assert(offsetof(TimeIdVariable, format_width) == 344);
static_assert(offsetof(TimeIdVariable, match_by_time_id) == 348);
static_assert(offsetof(TimeIdVariable, interval) == 400);
static_assert(offsetof(TimeIdVariable, interval) + offsetof(IntervalSpec, kind) == 401);
static_assert(offsetof(TimeIdVariable, alignment) == 490);

// What becomes of a time point for which the input has no row (InputViewContext::fill_mode).
inline constexpr std::int32_t FILL_LEAVE_OUT = 11;    // the point is not in the table
inline constexpr std::int32_t FILL_WITH_VALUE = 100;  // copied values take fill_value
// Any other mode leaves the copied values MISSING.

// The procedure's input view: its reader, the values of the copied variables in its
// current row, the fill mode, the input variables whose attributes every output layout
// copies first, and the input's last time ID. 3544 bytes; the writers copy it whole.
struct InputViewContext {
    std::uint8_t reserved_0[136];
    ViewReader reader;                // 136: its view is the input (null: no input)
    std::uint8_t reserved_224[784 - 224];
    double* copied_values;            // 784: one per CopiedVariableList entry
    std::uint8_t reserved_792[2156 - 792];
    std::int32_t fill_mode;           // 2156: FILL_LEAVE_OUT, FILL_WITH_VALUE or another
    double fill_value;                // 2160
    std::uint8_t reserved_2168[3136 - 2168];
    std::uint32_t attribute_count;    // 3136: input variables every layout copies first
    std::uint8_t reserved_3140[4];
    void* attributes;                 // 3144: their list, for host_layout_copy_attributes
    std::uint8_t reserved_3152[3464 - 3152];
    double last_time_id;              // 3464: the input's last time ID
    std::uint8_t reserved_3472[3544 - 3472];
};
static_assert(sizeof(InputViewContext) == 3544);
static_assert(offsetof(InputViewContext, reader) == 136);
static_assert(offsetof(InputViewContext, reader) + offsetof(ViewReader, cursor) == 216);
static_assert(offsetof(InputViewContext, copied_values) == 784);
static_assert(offsetof(InputViewContext, fill_mode) == 2156);
static_assert(offsetof(InputViewContext, fill_value) == 2160);
static_assert(offsetof(InputViewContext, attribute_count) == 3136);
static_assert(offsetof(InputViewContext, attributes) == 3144);
static_assert(offsetof(InputViewContext, last_time_id) == 3464);

// One input variable copied into the dummy tables: its number in the input view first.
struct CopiedVariable {
    std::uint32_t number;             // 0: 1-based variable number of the input view
    std::uint8_t reserved_4[332];
};
static_assert(sizeof(CopiedVariable) == 336);

struct CopiedVariableList {
    std::int32_t count;               // 0
    std::uint8_t reserved_4[12];
    CopiedVariable* entries;          // 16
};
static_assert(offsetof(CopiedVariableList, count) == 0);
static_assert(offsetof(CopiedVariableList, entries) == 16);
