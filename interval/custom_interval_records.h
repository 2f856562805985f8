// Records that the modules exchange with the host's custom-interval extension "hxecintc"
// and keep in the task's catalogue slot. They are an interface between every module of a
// task and the host, so each is pinned at its offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/dataset_records.h"
#include "frame/host_block.h"

// Only named here, for records that pass it by pointer.
struct TaskContext;

struct CustomIntervalCatalogInstance;
struct CustomIntervalExtension;

// Functions of the loaded extension: create_instance at 8 makes the catalogue's instance on the
// given memory object.
struct CustomIntervalExtensionOperations {
    void* reserved_0;
    CustomIntervalCatalogInstance* (*create_instance)(CustomIntervalExtension* self,  // 8
                                                      HostMemoryObject* memory);
    CustomIntervalCatalogInstance* (*get_instance)(void* object, int zero);          // 16
};
static_assert(offsetof(CustomIntervalExtensionOperations, create_instance) == 8);
static_assert(offsetof(CustomIntervalExtensionOperations, get_instance) == 16);

// The loaded extension.
struct CustomIntervalExtension {
    // Reserved bytes that keep release at offset 16.
    std::uint8_t reserved_00[16];
    void (*release)(CustomIntervalExtension* self);                   // 16
    std::uint8_t reserved_24[72 - 24];
    // Pointer at 72 to the extension's function table.
    const CustomIntervalExtensionOperations* operations;              // 72
};
static_assert(offsetof(CustomIntervalExtension, release) == 16);
static_assert(offsetof(CustomIntervalExtension, operations) == 72);

// Names as the extension takes them: UTF-16, counted in 16-bit units.
struct CustomIntervalRegistration {
    // The buffer sizes are in bytes: 64 bytes hold 32 UTF-16 units and 16 bytes hold 8, as
    // register_entries allocates them.
    char16_t* name;                  // 0: buffer of 64 bytes
    std::int32_t name_units;         // 8
    char16_t* libref;                // 16: buffer of 16 bytes
    // 0 means the entry names no libref.
    std::int32_t libref_units;       // 24: 0 when there is none
    char16_t* member;                // 32: buffer of 64 bytes
    std::int32_t member_units;       // 40
};
static_assert(sizeof(CustomIntervalRegistration) == 48);
static_assert(offsetof(CustomIntervalRegistration, libref) == 16);
static_assert(offsetof(CustomIntervalRegistration, libref_units) == 24);
static_assert(offsetof(CustomIntervalRegistration, member) == 32);
static_assert(offsetof(CustomIntervalRegistration, member_units) == 40);

// What instance_resolve fills; the caller supplies the buffers.
struct CustomIntervalKey {
    // The caller owns the three buffers; ResolvedKey supplies 32, 10 and 32 units, matching the
    // CUSTOM_KEY_* byte sizes.
    char16_t* key;                   // 0: 64 bytes
    // After resolve a negative count is taken as failure and 0 as a name that is no custom
    // interval.
    std::int32_t key_units;          // 8: preset -1; 0 = not a custom interval
    char16_t* libref;                // 16: 20 bytes
    std::int32_t libref_units;       // 24: preset 0
    char16_t* member;                // 32: 64 bytes
    std::int32_t member_units;       // 40: preset 0
};
static_assert(sizeof(CustomIntervalKey) == 48);
static_assert(offsetof(CustomIntervalKey, key_units) == 8);
static_assert(offsetof(CustomIntervalKey, libref) == 16);
static_assert(offsetof(CustomIntervalKey, libref_units) == 24);
static_assert(offsetof(CustomIntervalKey, member) == 32);
static_assert(offsetof(CustomIntervalKey, member_units) == 40);
inline constexpr int CUSTOM_KEY_BYTES = 64;
inline constexpr int CUSTOM_KEY_LIBREF_BYTES = 20;
inline constexpr int CUSTOM_KEY_MEMBER_BYTES = 64;

// Which optional columns the data set provides; bind_custom_variables sets them and the row
// callback fills end and season only under them.
inline constexpr std::uint32_t LOAD_FLAG_END = 0x1;
inline constexpr std::uint32_t LOAD_FLAG_SEASON = 0x2;

struct CustomIntervalLoadRequest {
    std::uint32_t flags;             // 0: LOAD_FLAG_END, LOAD_FLAG_SEASON
    // The data set's row count; the row callback stores no more rows than this.
    std::int32_t row_count;          // 4
    const char16_t* libref;          // 8
    std::int32_t libref_units;       // 16
    std::uint32_t reserved_20;
    const char16_t* member;          // 24
    std::int32_t member_units;       // 32
    std::uint32_t reserved_36;
    // Points into a 32-unit buffer of load_custom_interval, so it is only valid during load_table.
    const char16_t* format_name;     // 40: null when BEGIN has no format
    std::int32_t format_name_units;  // 48
    // load_custom_interval stores the same value in both width fields.
    std::int32_t format_width;       // 52: -1 when the width is 0
    std::int32_t format_width_again; // 56
    std::int32_t zero_60;            // 60
};
static_assert(sizeof(CustomIntervalLoadRequest) == 64);
static_assert(offsetof(CustomIntervalLoadRequest, row_count) == 4);
static_assert(offsetof(CustomIntervalLoadRequest, libref) == 8);
static_assert(offsetof(CustomIntervalLoadRequest, libref_units) == 16);
static_assert(offsetof(CustomIntervalLoadRequest, member) == 24);
static_assert(offsetof(CustomIntervalLoadRequest, member_units) == 32);
static_assert(offsetof(CustomIntervalLoadRequest, format_name) == 40);
static_assert(offsetof(CustomIntervalLoadRequest, format_name_units) == 48);
static_assert(offsetof(CustomIntervalLoadRequest, format_width) == 52);
static_assert(offsetof(CustomIntervalLoadRequest, format_width_again) == 56);
static_assert(offsetof(CustomIntervalLoadRequest, zero_60) == 60);

// Periods of one custom interval, owned by the catalogue instance.
struct CustomIntervalTable {
    // Filled by the extension and owned by the catalogue instance; release gives it back.
    void* reserved_0;
    void (*release)(CustomIntervalTable* self);  // 8
    CustomIntervalCatalogInstance* owner;        // 16
    std::int32_t reserved_24;
    // The number of rows actually stored, set by read_custom_interval_rows.
    std::int32_t period_count;                   // 28
    // begin, end and season each index the same periods, 0 to period_count - 1.
    double* begin;                               // 32
    double* end;                                 // 40: null without END
    double* season;                              // 48: null without SEASON
    const char16_t* format_name;                 // 56
    std::int32_t format_name_units;              // 64
    std::int32_t format_width;                   // 68
};
static_assert(sizeof(CustomIntervalTable) == 72);
static_assert(offsetof(CustomIntervalTable, release) == 8);
static_assert(offsetof(CustomIntervalTable, owner) == 16);
static_assert(offsetof(CustomIntervalTable, period_count) == 28);
static_assert(offsetof(CustomIntervalTable, begin) == 32);
static_assert(offsetof(CustomIntervalTable, end) == 40);
static_assert(offsetof(CustomIntervalTable, season) == 48);
static_assert(offsetof(CustomIntervalTable, format_name) == 56);
static_assert(offsetof(CustomIntervalTable, format_name_units) == 64);
static_assert(offsetof(CustomIntervalTable, format_width) == 68);

// The row-reading state of a custom interval's data set: the frame's reader head, then the
// buffers its variables are bound to. The host hands it to the row callback unchanged.
struct RowReadState {
    // The reader head takes the first 88 bytes; the bound buffers follow it.
    ViewReader reader;            // 0
    // Bound to BEGIN; reset to MISSING before each row.
    double begin;                    // 88
    double end;                      // 96
    double season;                   // 104
    std::int64_t observation_count;  // 112
    // Written by read_custom_interval_rows; load_custom_interval prefers a negative value here
    // over the host's answer.
    std::int32_t status;             // 120: 0, or the negative host status that ended the reading
    std::uint32_t reserved_124;
};
static_assert(sizeof(RowReadState) == 128);
static_assert(offsetof(RowReadState, begin) == 88);
static_assert(offsetof(RowReadState, end) == 96);
static_assert(offsetof(RowReadState, season) == 104);
static_assert(offsetof(RowReadState, observation_count) == 112);
static_assert(offsetof(RowReadState, status) == 120);

using CustomRowCallback = int (*)(RowReadState* state, CustomIntervalLoadRequest* request,
                                  CustomIntervalTable* table);

struct CustomIntervalInstanceOperations {
    void* reserved_0;
    void* reserved_8;
    // Loads a table from request's data set by calling the callback with state; returns 0 on
    // success.
    int (*load_table)(CustomIntervalCatalogInstance* self, CustomIntervalLoadRequest* request,  // 16
                      CustomRowCallback callback, RowReadState* state, HostMemoryObject* memory);
    void* reserved_24;
    // Looks a loaded table up by its resolved key; a null result with 0 means none is cached.
    int (*find_table)(CustomIntervalCatalogInstance* self, const char16_t* key, int key_units,  // 32
                      CustomIntervalTable** table);
    int (*register_entry)(CustomIntervalCatalogInstance* self,                                  // 40
                          const CustomIntervalRegistration* registration);
    // Turns a name, multiplier and shift into the key and data-set reference written into key.
    int (*resolve)(CustomIntervalCatalogInstance* self, const char16_t* name, int name_units,   // 48
                   int multiplier, int shift_index, CustomIntervalKey* key, std::int32_t* a,
                   std::int32_t* b);
    // Returns 0 when the name is a custom interval; fills a 48-byte record that
    // is_custom_interval_name discards.
    int (*is_custom)(CustomIntervalCatalogInstance* self, const char16_t* name, int name_units, // 56
                     void* record48);
};
static_assert(offsetof(CustomIntervalInstanceOperations, load_table) == 16);
static_assert(offsetof(CustomIntervalInstanceOperations, find_table) == 32);
static_assert(offsetof(CustomIntervalInstanceOperations, register_entry) == 40);
static_assert(offsetof(CustomIntervalInstanceOperations, resolve) == 48);
static_assert(offsetof(CustomIntervalInstanceOperations, is_custom) == 56);

struct CustomIntervalCatalogInstance {
    std::uint8_t reserved_00[16];
    // release_custom_interval_catalog releases the instance before the extension that made it.
    void (*release)(CustomIntervalCatalogInstance* self);            // 16
    const CustomIntervalInstanceOperations* operations;              // 24
};
static_assert(offsetof(CustomIntervalCatalogInstance, release) == 16);
static_assert(offsetof(CustomIntervalCatalogInstance, operations) == 24);

// The task's catalogue, kept in the slot "_ZHXECINTC_" (72 bytes).
struct CustomIntervalCatalog {
    // Memory object the extension and instance are created on; load failures read their status
    // from it.
    HostMemoryObject* memory;                   // 0
    CustomIntervalExtension* extension;         // 8
    CustomIntervalCatalogInstance* instance;    // 16
    // Copied from the task context when the catalogue is opened: each transcoder pointer with its
    // field_58 and field_60 values.
    void* transcoder_a;                         // 24
    std::uint64_t transcoder_a_58;              // 32
    std::uint32_t transcoder_a_60;              // 40
    std::uint32_t padding_44;
    void* transcoder_b;                         // 48
    std::uint64_t transcoder_b_58;              // 56
    std::uint32_t transcoder_b_60;              // 64
    std::uint32_t padding_68;
};
static_assert(sizeof(CustomIntervalCatalog) == 72);
static_assert(offsetof(CustomIntervalCatalog, extension) == 8);
static_assert(offsetof(CustomIntervalCatalog, instance) == 16);
static_assert(offsetof(CustomIntervalCatalog, transcoder_a) == 24);
static_assert(offsetof(CustomIntervalCatalog, transcoder_a_58) == 32);
static_assert(offsetof(CustomIntervalCatalog, transcoder_a_60) == 40);
static_assert(offsetof(CustomIntervalCatalog, transcoder_b) == 48);
static_assert(offsetof(CustomIntervalCatalog, transcoder_b_58) == 56);
static_assert(offsetof(CustomIntervalCatalog, transcoder_b_60) == 64);

// The slot name the catalogue is found by; its length, 11, excludes the terminator.
inline constexpr char CATALOG_SLOT_KEY[] = "_ZHXECINTC_";
inline constexpr int CATALOG_SLOT_KEY_LENGTH = 11;
// host_find_slot's answer when no slot has the name yet; only then is a slot created.
inline constexpr int SLOT_NOT_FOUND = static_cast<int>(0x80008026u);
