// Records of the host's data sets as the modules see them: the name record given to the
// open service, the open data set (view) with its row-reading fields, a cursor (variable
// binding), the reader head that the data set's read operation takes, the writer head that
// its write operation takes, the layout of an output data set, the variable information and
// the descriptor of a scratch file. The offsets are the host's interface; the reference host
// builds these same records. Also the rules by which the modules read data-set names from
// their options, which the reference host shares to note the names the modules refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A data-set reference as the modules read it from an option: libref.member, split at its
// first '.', or a member alone (libref_length 0).
struct DataSetReference {
    const char* libref;
    std::int64_t libref_length;
    const char* member;
    std::int64_t member_length;
};

inline DataSetReference split_data_set_reference(const char* text, std::int64_t length) {
    for (std::int64_t dot = 0; dot < length; ++dot) {
        if (text[dot] == '.') return {text, dot, text + dot + 1, length - dot - 1};
    }
    return {text, 0, text, length};
}

// Why a libref and member name no data set: the open record carries a libref of at most
// DATASET_LIBREF_MAX characters and a member of 1 to DATASET_MEMBER_MAX. The modules refuse
// any other name before they ask the host (never cutting it to another name); the reference
// host notes, with the same rule, the names an option gives that are refused so.
enum DataSetNameFault : int {
    DATASET_NAME_FITS = 0,
    DATASET_LIBREF_TOO_LONG,
    DATASET_MEMBER_EMPTY,
    DATASET_MEMBER_TOO_LONG,
};

inline DataSetNameFault data_set_name_fault(std::int64_t libref_length, std::int64_t member_length) {
    if (libref_length < 0 || libref_length > DATASET_LIBREF_MAX) return DATASET_LIBREF_TOO_LONG;
    if (member_length < 1) return DATASET_MEMBER_EMPTY;
    if (member_length > DATASET_MEMBER_MAX) return DATASET_MEMBER_TOO_LONG;
    return DATASET_NAME_FITS;
}

// How the text of the EVENTDS option is split into the data sets it names: a leading "("
// and a trailing ")" belong to no token, blanks separate tokens, NODEFAULTS and DEFAULTS
// (exactly so) are keywords, and every other token names a data set (libref.member or a
// member alone, split as split_data_set_reference splits it). The event engine opens the
// data sets with it; the reference host notes with it the names that no data set can have.
enum EventdsToken : int {
    EVENTDS_TOKEN_NONE = -1,  // no token before the end (or no text to scan)
    EVENTDS_TOKEN_DEFAULTS = 0,
    EVENTDS_TOKEN_NODEFAULTS = 1,
    EVENTDS_TOKEN_DATA_SET = 2,
};

namespace eventds_text {

inline bool is_word(const char* token, int length, const char* word) {
    const std::size_t n = std::strlen(word);
    return length >= 0 && static_cast<std::size_t>(length) == n && std::memcmp(token, word, n) == 0;
}

// The next token of the value's n characters at or after index `start` (0 for the first):
// its kind, with *first and *last its first and last indexes; EVENTDS_TOKEN_NONE when no
// token starts before the end.
inline int next_token(const char* value, int n, int start, int* first, int* last) {
    const int begin = n > 0 && value[0] == '(' ? 1 : 0;
    const int end = n > begin && value[n - 1] == ')' ? n - 1 : n;
    int i = start > begin ? start : begin;
    while (i < end && value[i] == ' ') ++i;
    if (i >= end) return EVENTDS_TOKEN_NONE;
    int j = i;
    while (j < end && value[j] != ' ') ++j;
    *first = i;
    *last = j - 1;
    if (is_word(value + i, j - i, "NODEFAULTS")) return EVENTDS_TOKEN_NODEFAULTS;
    if (is_word(value + i, j - i, "DEFAULTS")) return EVENTDS_TOKEN_DEFAULTS;
    return EVENTDS_TOKEN_DATA_SET;
}

}  // namespace eventds_text

struct ViewReader;
struct ViewWriter;

// Operations of an open data set: slot 0 reads a row through a reader, slot 3 posts the
// row an output layout appended through a writer.
struct DataSetOperations {
    int (*read)(ViewReader* reader);      // 0x00
    void* reserved_08;
    void* reserved_10;
    int (*write)(ViewWriter* writer);     // 0x18
};
static_assert(offsetof(DataSetOperations, read) == 0x00);
static_assert(offsetof(DataSetOperations, write) == 0x18);

// An open data set, as host_dataset_open hands it out.
struct DataSetView {
    std::uint8_t reserved_00[0x18];
    const DataSetOperations* operations;  // 0x18
    void* current_row;                    // 0x20: the row last read, null when none
    std::int32_t read_status;             // 0x28: result of the last read or write
    std::uint32_t reserved_2c;
    void* fetched_row;                    // 0x30: the row host_dataset_fetch gave
    std::uint8_t reserved_38[8];
    std::uint32_t row_image_size;         // 0x40: bytes of a row image
    std::uint32_t flags;                  // 0x44: bit 0 rows are fetched, bit 1 report every read or write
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

// The host's record behind an output layout (host_layout_create). A layout whose flag bit 1
// is set and whose target has buffered data appends through its own operation (entry 0 of
// the table at 0x20, called with the layout) after taking the buffered counts at 0x30 and
// 0x38; any other layout appends with host_dataset_append(layout, 0).
struct OutputLayout;
struct OutputLayoutOperations {
    int (*append)(OutputLayout* layout);  // 0x00
};
static_assert(offsetof(OutputLayoutOperations, append) == 0x00);

struct OutputLayout {
    std::uint8_t reserved_00[0x10];
    CursorRowSource* target;              // 0x10: its 0x20 holds the buffered rows
    CursorRowSource* second;              // 0x18: may be null
    const OutputLayoutOperations* operations;  // 0x20
    std::int64_t buffered_28;             // 0x28: cleared before an own append
    std::int64_t buffered_30;             // 0x30: takes the target's buffered count
    std::int64_t buffered_38;             // 0x38: takes the second's, 0 without one
    std::uint32_t flags;                  // 0x40: bit 1 the layout appends through its own operation
    std::uint32_t reserved_44;
};
static_assert(offsetof(OutputLayout, target) == 0x10);
static_assert(offsetof(OutputLayout, second) == 0x18);
static_assert(offsetof(OutputLayout, operations) == 0x20);
static_assert(offsetof(OutputLayout, buffered_28) == 0x28);
static_assert(offsetof(OutputLayout, buffered_30) == 0x30);
static_assert(offsetof(OutputLayout, buffered_38) == 0x38);
static_assert(offsetof(OutputLayout, flags) == 0x40);

inline constexpr std::uint32_t LAYOUT_FLAG_BUFFERED = 0x2;

// The head of every row-reading state that the read operation takes: the data set, the
// row the read found, the row number of a numbered read, the flags and the request, and
// the cursor that moves the row's values into the bound buffers. A reader that binds
// buffers of its own places them after this head (the host passes the whole state on).
struct ViewReader {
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
static_assert(sizeof(ViewReader) == 88);
static_assert(offsetof(ViewReader, row) == 24);
static_assert(offsetof(ViewReader, row_number) == 32);
static_assert(offsetof(ViewReader, flags) == 44);
static_assert(offsetof(ViewReader, request) == 48);
static_assert(offsetof(ViewReader, cursor) == 80);

// The head that a view's write operation takes: the view and, when there is one, a row
// image that is copied into the view's current row before the row is posted. It has the
// reader's shape (view first, row at 24), so that a reader can post through itself.
struct ViewWriter {
    DataSetView* view;                    // 0
    std::uint8_t reserved_8[16];
    void* image;                          // 24: null when the writer has none
};
static_assert(sizeof(ViewWriter) == 32);
static_assert(offsetof(ViewWriter, image) == offsetof(ViewReader, row));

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

// host_dataset_attribute's attribute that sets an output data set's label from a
// DataSetLabel.
inline constexpr int DATASET_ATTRIBUTE_SET_LABEL = 22;

// The descriptor host_utility_open takes for a scratch file (280 bytes, zero but for these
// fields).
struct UtilityFileSpec {
    char blanks_0[8];                     // 0: 8 blanks
    std::uint8_t reserved_8[40];
    std::int16_t zero_48;                 // 48: 0
    char blanks_50[32];                   // 50: 32 blanks
    char kind[8];                         // 82: "UTILITY "
    std::uint8_t reserved_90[30];
    std::uint32_t open_flags;             // 120: UTILITY_OPEN_FLAGS
    std::uint8_t reserved_124[280 - 124];
};
static_assert(sizeof(UtilityFileSpec) == 280);
static_assert(offsetof(UtilityFileSpec, zero_48) == 48);
static_assert(offsetof(UtilityFileSpec, blanks_50) == 50);
static_assert(offsetof(UtilityFileSpec, kind) == 82);
static_assert(offsetof(UtilityFileSpec, open_flags) == 120);

inline constexpr std::uint32_t UTILITY_OPEN_FLAGS = 0x84000008u;

// The descriptor of a scratch file, as the modules hand it to host_utility_open.
inline void fill_utility_file_spec(UtilityFileSpec* record) {
    std::memset(record, 0, sizeof *record);
    std::memset(record->blanks_0, ' ', sizeof record->blanks_0);
    std::memset(record->blanks_50, ' ', sizeof record->blanks_50);
    std::memcpy(record->kind, "UTILITY ", sizeof record->kind);
    record->open_flags = UTILITY_OPEN_FLAGS;
}

// A scratch-file read status means the end of the file when, under this mask, it is
// UTILITY_END_OF_FILE; every other nonzero status is a failure.
inline constexpr std::uint32_t UTILITY_STATUS_MASK = 0x803FFFFFu;
inline constexpr std::uint32_t UTILITY_END_OF_FILE = 0x801u;
constexpr bool utility_end_of_file(int status) {
    return (static_cast<std::uint32_t>(status) & UTILITY_STATUS_MASK) == UTILITY_END_OF_FILE;
}
// Positions of host_utility_position: the start of the file, and (right after it) empty.
inline constexpr std::int64_t UTILITY_REWIND = 0;
inline constexpr std::int64_t UTILITY_EMPTY = -2;
