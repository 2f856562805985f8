// Records of the host's data sets as the modules see them: the name record given to the
// open service, the open data set (view) with its row-reading fields, a cursor (variable
// binding), the reader head that the data set's read operation takes, and the variable
// information. The offsets are the host's interface; the reference host builds these same
// records.
#pragma once

#include <cstddef>
#include <cstdint>

// Name record of host_dataset_open: 896 bytes, zero-filled, then these fields.
struct DataSetOpenSpec {
    char libref[8];                  // 0: blank-padded, 8 blanks when there is none
    std::uint8_t reserved_8[40];
    std::int16_t member_length;      // 48: 0 when there is none
    char member[32];                 // 50: 32 blanks when none, otherwise zero after the text
    std::uint8_t reserved_82[38];
    std::uint32_t open_flags;        // 120
    std::uint8_t reserved_124[12];
    std::int64_t minus_one;          // 136: -1
    std::int32_t one;                // 144: 1
    std::uint8_t reserved_148[896 - 148];
};
static_assert(sizeof(DataSetOpenSpec) == 896);
static_assert(offsetof(DataSetOpenSpec, member_length) == 48);
static_assert(offsetof(DataSetOpenSpec, member) == 50);
static_assert(offsetof(DataSetOpenSpec, open_flags) == 120);
static_assert(offsetof(DataSetOpenSpec, minus_one) == 136);
static_assert(offsetof(DataSetOpenSpec, one) == 144);

// One part of a name split by host_split_name: its length and its text, not terminated.
// A part longer than the text field is not split off (the split fails).
struct NamePart {
    std::int16_t length;
    char text[32];
};
static_assert(sizeof(NamePart) == 34);
static_assert(offsetof(NamePart, text) == 2);

// host_split_name's first argument for a data-set name: libref.member, or member alone.
inline constexpr int NAME_KIND_DATA_SET = 4;

inline constexpr std::uint32_t OPEN_FLAGS_CUSTOM_INTERVALS = 0x4000001;
inline constexpr std::uint32_t OPEN_FLAGS_VARIABLE_SCAN = 0x1000001;
inline constexpr int DATASET_LIBREF_MAX = 8;
inline constexpr int DATASET_MEMBER_MAX = 32;

struct DataSetReader;

// Operations of an open data set: slot 0 reads a row through a reader, slot 3 writes one.
struct DataSetOperations {
    int (*read)(DataSetReader* reader);   // 0x00
    void* reserved_08;
    void* reserved_10;
    int (*write)(void* writer);           // 0x18
};
static_assert(offsetof(DataSetOperations, read) == 0x00);
static_assert(offsetof(DataSetOperations, write) == 0x18);

// An open data set, as host_dataset_open hands it out.
struct DataSetView {
    std::uint8_t reserved_00[0x18];
    const DataSetOperations* operations;  // 0x18
    void* current_row;                    // 0x20: the row last read, null when none
    std::int32_t read_status;             // 0x28: result of the last read
    std::uint32_t reserved_2c;
    void* fetched_row;                    // 0x30
    std::uint8_t reserved_38[8];
    std::uint32_t row_image_size;         // 0x40
    std::uint32_t flags;                  // 0x44: bit 0 rows are fetched, bit 1 report every read
    std::int64_t rows_read;               // 0x48
};
static_assert(offsetof(DataSetView, operations) == 0x18);
static_assert(offsetof(DataSetView, current_row) == 0x20);
static_assert(offsetof(DataSetView, read_status) == 0x28);
static_assert(offsetof(DataSetView, fetched_row) == 0x30);
static_assert(offsetof(DataSetView, row_image_size) == 0x40);
static_assert(offsetof(DataSetView, flags) == 0x44);
static_assert(offsetof(DataSetView, rows_read) == 0x48);

inline constexpr std::uint32_t VIEW_FLAG_FETCHED = 0x1;
inline constexpr std::uint32_t VIEW_FLAG_REPORT = 0x2;

struct DataSetCursor;

// The record a cursor's source points to. Its field at 0x20 is nonzero while the cursor has
// buffered rows to hand out; the cursor takes that value at 0x28 before each fetch.
struct CursorRowSource {
    std::uint8_t reserved_00[0x20];
    std::int64_t buffered;                // 0x20
};
static_assert(offsetof(CursorRowSource, buffered) == 0x20);

// Operations of a cursor with buffered rows: entry 0 moves the next buffered row into the
// bound buffers, answering 0 or the value that ends the reading.
struct DataSetCursorOperations {
    int (*fetch)(DataSetCursor* cursor);  // 0x00
};
static_assert(offsetof(DataSetCursorOperations, fetch) == 0x00);

// A variable binding (cursor) made by host_binding_create.
struct DataSetCursor {
    std::uint8_t reserved_00[0x10];
    CursorRowSource* source;              // 0x10: read when flag bit 0 is set
    std::uint8_t reserved_18[8];
    const DataSetCursorOperations* operations;  // 0x20: its fetch when rows are buffered
    std::int64_t buffered_28;             // 0x28: takes the source's buffered count
    std::int64_t buffered_30;             // 0x30: cleared before a fetch
    std::uint8_t reserved_38[8];
    std::uint32_t flags;                  // 0x40: bit 0 the cursor has buffered rows
    std::uint32_t reserved_44;
};
static_assert(offsetof(DataSetCursor, source) == 0x10);
static_assert(offsetof(DataSetCursor, operations) == 0x20);
static_assert(offsetof(DataSetCursor, buffered_28) == 0x28);
static_assert(offsetof(DataSetCursor, buffered_30) == 0x30);
static_assert(offsetof(DataSetCursor, flags) == 0x40);

inline constexpr std::uint32_t CURSOR_FLAG_BUFFERED = 0x1;

// The head of every row-reading state that the read operation takes: the data set, the
// row the read found, the row number of a numbered read, the flags and the request, and
// the cursor that moves the row's values into the bound buffers. A reader that binds
// buffers of its own places them after this head (the host passes the whole state on).
struct DataSetReader {
    DataSetView* view;                    // 0: null when none is open
    std::uint8_t reserved_8[16];
    void* row;                            // 24: set by the read operation
    std::int64_t row_number;              // 32: 1-based, for READ_NUMBERED
    std::uint8_t reserved_40[4];
    std::uint32_t flags;                  // 44
    std::int32_t request;                 // 48
    std::uint8_t reserved_52[28];
    DataSetCursor* cursor;                // 80: made by host_binding_create
};
static_assert(sizeof(DataSetReader) == 88);
static_assert(offsetof(DataSetReader, row) == 24);
static_assert(offsetof(DataSetReader, row_number) == 32);
static_assert(offsetof(DataSetReader, flags) == 44);
static_assert(offsetof(DataSetReader, request) == 48);
static_assert(offsetof(DataSetReader, cursor) == 80);

inline constexpr std::int32_t READ_LAST = 3;
inline constexpr std::int32_t READ_NUMBERED = 4;
inline constexpr std::int32_t READ_NEXT = 11;
inline constexpr std::uint32_t READER_FLAG_READING = 0x40;

// host_dataset_set_mode's mode before rows are read (it rewinds).
inline constexpr int DATASET_MODE_READ = 66;

// Attributes of host_dataset_attribute: 64-bit values, except the label (a DataSetLabel).
inline constexpr int DATASET_ATTRIBUTE_LOGICAL_COUNT = 2;
inline constexpr int DATASET_ATTRIBUTE_OBSERVATIONS = 3;
inline constexpr int DATASET_ATTRIBUTE_VARIABLES = 11;   // number of variables
inline constexpr int DATASET_ATTRIBUTE_ROW_LENGTH = 12;  // bytes of the host's row image
inline constexpr int DATASET_ATTRIBUTE_LABEL = 14;
inline constexpr int DATASET_ATTRIBUTE_ENCODING = 81;    // character encoding of the values

inline constexpr std::int64_t DATASET_ENCODING_UTF8 = 20;

// The label of a data set as attribute 14 gives it: a length, then 256 characters
// blank-padded.
struct DataSetLabel {
    std::int16_t length;
    char text[256];
};
static_assert(sizeof(DataSetLabel) == 258);
static_assert(offsetof(DataSetLabel, text) == 2);

// What host_variable_info tells about a variable (192 bytes).
struct VariableDescriptor {
    std::uint8_t reserved_00[12];
    std::int16_t format_width;            // 12
    std::int16_t format_decimals;         // 14
    std::uint8_t reserved_16[20];
    std::int32_t length;                  // 36: bytes (8 for numeric variables)
    std::int32_t zero_40;                 // 40
    std::int16_t name_length;             // 44
    std::int16_t label_length;            // 46
    std::uint8_t type;                    // 48: 1 numeric, 2 character
    std::uint8_t reserved_49[23];
    const char* name;                     // 72
    const char* label;                    // 80
    std::uint8_t reserved_88[32];
    const char* format_name;              // 120
    std::uint8_t reserved_128[8];
    std::int16_t format_name_length;      // 136
    std::uint8_t reserved_138[192 - 138];
};
static_assert(sizeof(VariableDescriptor) == 192);
static_assert(offsetof(VariableDescriptor, format_width) == 12);
static_assert(offsetof(VariableDescriptor, format_decimals) == 14);
static_assert(offsetof(VariableDescriptor, length) == 36);
static_assert(offsetof(VariableDescriptor, name_length) == 44);
static_assert(offsetof(VariableDescriptor, label_length) == 46);
static_assert(offsetof(VariableDescriptor, type) == 48);
static_assert(offsetof(VariableDescriptor, name) == 72);
static_assert(offsetof(VariableDescriptor, label) == 80);
static_assert(offsetof(VariableDescriptor, format_name) == 120);
static_assert(offsetof(VariableDescriptor, format_name_length) == 136);

inline constexpr std::uint8_t VARIABLE_NUMERIC = 1;
inline constexpr std::uint8_t VARIABLE_CHARACTER = 2;
