// Custom intervals: names that the user defines in the INTERVALDS option, each with a
// data set of periods (BEGIN, optional END and SEASON). The task's catalogue, kept in a
// slot of the task context and shared by every module of the task, holds the host
// extension's instance, which caches each interval's table of periods.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/dataset_rows.h"
#include "interval/interval_spec.h"

// Periods of one custom interval, owned by the catalogue instance.
struct CustomIntervalTable;
struct CustomIntervalCatalog;
struct CustomIntervalLoadRequest;
struct RowReadState;
struct TaskContext;

// A name in UTF-16 as a parse asked the catalogue about it, kept for the rest of that parse
// so that the name is transcoded once: `bytes` is the length of the 8-bit text it came
// from (-1 when none was kept), `count` its units.
struct CustomNameUnits {
    char16_t units[32];
    int count = 0;
    int bytes = -1;
};

// Statuses of the custom-interval set-up.
inline constexpr int CUSTOM_STATUS_FAILED = static_cast<int>(0x8001C80Bu);
inline constexpr int CUSTOM_ROWS_FAILED = static_cast<int>(0x803FC009u);

// One INTERVALDS entry: an interval name and the data set (libref.member or member) that
// holds its periods. Texts are upper case and blank-padded; a blank entry (no match) has
// all three lengths 0 and all three fields blank.
struct CustomIntervalEntry {
    std::int16_t name_length;    // at most 32
    char name[32];
    std::int16_t libref_length;  // without trailing blanks; 0 when there is none
    char libref[32];
    std::int16_t member_length;  // without trailing blanks
    char member[32];
};
static_assert(sizeof(CustomIntervalEntry) == 102);
static_assert(offsetof(CustomIntervalEntry, name) == 2);
static_assert(offsetof(CustomIntervalEntry, libref_length) == 34);
static_assert(offsetof(CustomIntervalEntry, libref) == 36);
static_assert(offsetof(CustomIntervalEntry, member_length) == 68);
static_assert(offsetof(CustomIntervalEntry, member) == 70);

// Splits the next entry of an upper-cased INTERVALDS text into *entry: 0, or 1 at the end
// of the list (the cursor then null). *cursor is null on the first call. A libref or member
// longer than its field keeps its full length, so that it is refused when opened.
int parse_intervalds_option(const char* text, CustomIntervalEntry* entry, const char** cursor);

// Splits INTERVALDS into entries[0 .. *count) (capacity in, number out); returns the number.
int list_intervalds_entries(CustomIntervalEntry* entries, int* count);

// The task's catalogue, created (with the INTERVALDS entries registered) when the task has
// none. 0, or a failure status.
int open_custom_interval_catalog(CustomIntervalCatalog** catalogue);

// The task's catalogue when it has one, or null; never creates it.
CustomIntervalCatalog* find_custom_interval_catalog();

// Destroy callback of the catalogue's slot.
void release_custom_interval_catalog(TaskContext* context, int slot_id);

// The row callback of a table load: reads the rows into the table. 0 or CUSTOM_ROWS_FAILED.
int read_custom_interval_rows(RowReadState* state, CustomIntervalLoadRequest* request,
                              CustomIntervalTable* table);

// Opens a custom interval's data set. 0 or a negative status (a reference too long for the
// open record is refused with CUSTOM_STATUS_FAILED).
int open_custom_data_set(const char* libref, int libref_length, const char* member,
                         int member_length, DataSetView** data_set);
// Binds BEGIN (numeric, required) and END and SEASON (numeric, optional) of the data set
// open in state->reader to the state's buffers; BEGIN's information into *begin_info, the
// LOAD_FLAG bits of what was bound into *flags. 0 or a negative status. The cursor stays in
// the state until close_data_set(&state->reader) (frame/dataset_rows.h).
int bind_custom_variables(RowReadState* state, VariableDescriptor* begin_info, std::uint32_t* flags);
// Reads one row (READ_NEXT, READ_LAST or READ_NUMBERED) into the state's buffers, which
// start the row MISSING; read_data_set_row tells what the answers mean.
RowReadStatus read_custom_row(RowReadState* state, int request, int* ended_by = nullptr);

// The INTERVALDS entry that names the custom interval of *interval, copied into *entry,
// with the multiplier and shift index the match implies; upper-cases interval->name in
// place. No match: the blank entry, both numbers -1, and 1 is returned (0 on a match).
int find_intervalds_entry(CustomIntervalEntry* entry, IntervalSpec* interval,
                          std::int32_t* multiplier, std::int32_t* shift_index);

// Loads (or finds) the periods of the custom interval that *interval names. 0 with *table set
// (null when the instance knows no such interval), or a negative host status.
int load_custom_interval(IntervalSpec* interval, CustomIntervalTable** table);

// The periods of the custom interval that *interval names when the task's catalogue already
// holds them: 0 with *table set (null when it holds none, or the task has no catalogue), or
// a negative status. Never creates the catalogue, never loads a table, reports nothing.
// `catalogue` is the task's catalogue when the caller holds it (null: looked up).
// `name` is the interval's name in UTF-16 when the caller holds it (null: transcoded here).
int find_loaded_custom_interval(IntervalSpec* interval, CustomIntervalTable** table,
                                CustomIntervalCatalog* catalogue = nullptr, const CustomNameUnits* name = nullptr);

// The display format name a table keeps (the one its BEGIN had when it was loaded) in the
// host encoding: the bytes written into name (at most capacity), 0 when it keeps none.
int custom_table_format_name(const CustomIntervalTable* table, char* name, int capacity);

// Gives a table back to its owner. A null table is ignored.
void release_custom_interval(CustomIntervalTable* table);

// Display format of the values of the custom interval *interval: the name (not terminated, at
// most 32 characters), its length and two widths, all three set to 0 first. Works on a
// temporary seasonal record holding *interval and releases any table it loaded. 0 or -1.
int custom_interval_format_of_spec(const IntervalSpec* interval, char* name,
                                   std::int16_t* name_length, std::int16_t* width,
                                   std::int16_t* second_width);
