// Records shared with the host as they lie in memory: version and module records,
// registration records and the call contract. Every offset is pinned.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Version and module records -------------------------------------------------

struct ModuleRecord;

struct VersionStamp {
    char image_information[24];        // 0x00 "VEL_Image_Information=" NUL-padded
    std::uint32_t magic;               // 0x18 0xB0BDEBED
    std::uint32_t eight;               // 0x1C 8
    char short_release[6];             // 0x20
    char release_id[20];               // 0x26
    char build_date[30];               // 0x3A
    const ModuleRecord* const* module_list;  // 0x58 -> modules[0] of this stamp
    const char* notice;                // 0x60
    char level[8];                     // 0x68 "001"
    const ModuleRecord* modules[2];    // 0x70 the module record, 0x78 null
};
static_assert(sizeof(VersionStamp) == 128);
static_assert(offsetof(VersionStamp, magic) == 0x18);
static_assert(offsetof(VersionStamp, eight) == 0x1C);
static_assert(offsetof(VersionStamp, short_release) == 0x20);
static_assert(offsetof(VersionStamp, release_id) == 0x26);
static_assert(offsetof(VersionStamp, build_date) == 0x3A);
static_assert(offsetof(VersionStamp, module_list) == 0x58);
static_assert(offsetof(VersionStamp, notice) == 0x60);
static_assert(offsetof(VersionStamp, level) == 0x68);
static_assert(offsetof(VersionStamp, modules) == 0x70);

inline constexpr std::uint32_t VERSION_STAMP_MAGIC = 0xB0BDEBED;

using RegistrationHandler = void* (*)(int kind);

struct ModuleRecord {
    std::uint16_t zero;                // 0x00 0
    std::uint16_t all_ones;            // 0x02 0xFFFF
    std::uint32_t size_a;              // 0x04 0x400
    std::uint32_t size_b;              // 0x08 0x400
    char short_name[12];               // 0x0C NUL-padded, at most 11 characters
    RegistrationHandler handler;       // 0x18
    std::uint32_t one;                 // 0x20 1
    std::uint32_t release_code;        // 0x24 0x25D3
    std::uint32_t module_value;        // 0x28 differs per module
    std::uint32_t fifteen;             // 0x2C 15
    int (*matherr_float)(void*);       // 0x30
    void (*module_record_service)();   // 0x38 the module's stub of service 1.2
    int (*matherr_long)(void*);        // 0x40
    std::uint32_t three;               // 0x48 3
    std::uint8_t zero_tail[12];        // 0x4C
};
static_assert(sizeof(ModuleRecord) == 88);
static_assert(offsetof(ModuleRecord, all_ones) == 0x02);
static_assert(offsetof(ModuleRecord, size_a) == 0x04);
static_assert(offsetof(ModuleRecord, size_b) == 0x08);
static_assert(offsetof(ModuleRecord, short_name) == 0x0C);
static_assert(offsetof(ModuleRecord, handler) == 0x18);
static_assert(offsetof(ModuleRecord, one) == 0x20);
static_assert(offsetof(ModuleRecord, release_code) == 0x24);
static_assert(offsetof(ModuleRecord, module_value) == 0x28);
static_assert(offsetof(ModuleRecord, fifteen) == 0x2C);
static_assert(offsetof(ModuleRecord, matherr_float) == 0x30);
static_assert(offsetof(ModuleRecord, module_record_service) == 0x38);
static_assert(offsetof(ModuleRecord, matherr_long) == 0x40);
static_assert(offsetof(ModuleRecord, three) == 0x48);
static_assert(offsetof(ModuleRecord, zero_tail) == 0x4C);

// 26 slots of 8 bytes; text slots point to NUL-terminated texts.
struct VersionRecord {
    const void* slots[26];
};
static_assert(sizeof(VersionRecord) == 208);

// ---- Registration records -------------------------------------------------------

struct FunctionDescriptor {
    char name[16];                     // 0x00 upper case, NUL-padded
    std::uint8_t zero[8];              // 0x10
    std::uint16_t min_args;            // 0x18
    std::uint16_t max_args;            // 0x1A
    std::uint32_t constant_42;         // 0x1C 0x42
    std::uint32_t result_type;         // 0x20 0 numeric, 0x102 character
    std::uint32_t arg_types;           // 0x24 3 bits per argument, lowest first
};
static_assert(sizeof(FunctionDescriptor) == 40);
static_assert(offsetof(FunctionDescriptor, zero) == 0x10);
static_assert(offsetof(FunctionDescriptor, min_args) == 0x18);
static_assert(offsetof(FunctionDescriptor, max_args) == 0x1A);
static_assert(offsetof(FunctionDescriptor, constant_42) == 0x1C);
static_assert(offsetof(FunctionDescriptor, result_type) == 0x20);
static_assert(offsetof(FunctionDescriptor, arg_types) == 0x24);

inline constexpr std::uint32_t DESCRIPTOR_CONSTANT = 0x42;
inline constexpr std::uint32_t RESULT_NUMERIC = 0;
inline constexpr std::uint32_t RESULT_CHARACTER = 0x102;
inline constexpr std::uint32_t ARG_NUMERIC = 1;
inline constexpr std::uint32_t ARG_CHARACTER = 2;
inline constexpr std::uint32_t ARG_EITHER = 3;

// Argument type i (0-based) of a descriptor's type word.
constexpr std::uint32_t argument_type(std::uint32_t type_word, int index) {
    return (type_word >> (3 * index)) & 7u;
}

struct FunctionCall;
struct TextResult;
using CallStatus = std::int32_t;
using FunctionCallback = CallStatus (*)(FunctionCall* call, void* result);

struct FunctionList {
    std::uint32_t count;               // 0x00
    std::uint32_t unwritten;           // 0x04 left as allocated
    const FunctionDescriptor* table;   // 0x08
};
static_assert(sizeof(FunctionList) == 16);
static_assert(offsetof(FunctionList, table) == 0x08);

struct CallbackList {
    std::uint64_t unwritten;           // 0x00 left as allocated
    FunctionCallback callbacks[1];     // 0x08 + 8i
};
static_assert(offsetof(CallbackList, callbacks) == 0x08);

// ---- Call contract --------------------------------------------------------------

struct TextArgument {
    std::uint8_t not_read[8];          // 0x00
    std::int64_t length;               // 0x08
    const char* text;                  // 0x10 blank-padded, not terminated
};
static_assert(sizeof(TextArgument) == 24);
static_assert(offsetof(TextArgument, length) == 0x08);
static_assert(offsetof(TextArgument, text) == 0x10);

struct ArgumentSlot {
    std::uint8_t type;                 // 0x00 1 numeric, 2 character (5 numeric too)
    std::uint8_t flags;                // 0x01 bit 0: rejected by the callback
    std::uint8_t not_read[6];          // 0x02
    void* value;                       // 0x08 double* or TextArgument*
};
static_assert(sizeof(ArgumentSlot) == 16);
static_assert(offsetof(ArgumentSlot, flags) == 0x01);
static_assert(offsetof(ArgumentSlot, value) == 0x08);

inline constexpr std::uint8_t SLOT_NUMERIC = 1;
inline constexpr std::uint8_t SLOT_CHARACTER = 2;
inline constexpr std::uint8_t FLAG_REJECTED = 1;

struct FunctionCall {
    std::uint8_t host_data[32];        // 0x00
    std::int32_t arg_count;            // 0x20
    std::int32_t padding;              // 0x24
    ArgumentSlot args[1];              // 0x28 + 16i (as many as the host gives)
};
static_assert(offsetof(FunctionCall, arg_count) == 0x20);
static_assert(offsetof(FunctionCall, args) == 0x28);

struct TextResult {
    std::int64_t capacity;             // 0x00
    std::int64_t length;               // 0x08 never above capacity
    char* buffer;                      // 0x10 no terminator
};
static_assert(sizeof(TextResult) == 24);
static_assert(offsetof(TextResult, length) == 0x08);
static_assert(offsetof(TextResult, buffer) == 0x10);

inline constexpr CallStatus CALL_OK = 0;
inline constexpr CallStatus CALL_ARG_MISSING = 120833;
inline constexpr CallStatus CALL_ARG_INVALID = 120836;
inline constexpr CallStatus CALL_RESULT_MISSING = static_cast<CallStatus>(0x8001D802u);

// Numeric argument slot (type byte 1, or 5 read as numeric).
constexpr bool slot_is_numeric(std::uint8_t type) { return (type & 0xFB) == SLOT_NUMERIC; }
