// Layout of the host's block and of the host objects the modules read.
// The offsets are the host's interface; every field the modules use is pinned below.
// The reference host builds these same records; the modules only read them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TaskContext;
struct MemoryPool;
struct HostEnvironment;
struct NlsObject;
struct MessageJournal;
struct Transcoder;

// Host allocator: alloc(self, size, flags) and free(self, block, size, mode).
struct HostAllocator {
    void* (*alloc)(HostAllocator* self, std::int64_t size, int flags);
    void (*free)(HostAllocator* self, void* block, std::int64_t size, int mode);
};
static_assert(offsetof(HostAllocator, alloc) == 0x00);
static_assert(offsetof(HostAllocator, free) == 0x08);

// Allocation flags and free modes used by the modules.
inline constexpr int ALLOC_ZEROED = 0x2006;      // zero-filled block
inline constexpr int ALLOC_INDEX_ARRAY = 0x2004; // written in full before it is read
inline constexpr int ALLOC_DOUBLES = 0x2002;     // arrays of doubles
inline constexpr int FREE_MODE_DEFAULT = 4;

// A memory pool has the allocator interface; the rest is the host's.
struct MemoryPool {
    HostAllocator allocator;
};

// Memory object made by host_create_memory_object(0, 0): handed to host extensions, which
// report their failures through it.
struct HostMemoryObject {
    std::uint8_t reserved_00[16];
    void (*release)(HostMemoryObject* self);                          // 16
    std::uint8_t reserved_24[112 - 24];
    std::uint32_t validity;                                           // 112
    std::uint32_t reserved_116;
    int (*status)(HostMemoryObject* self, int* status);               // 120
};
static_assert(offsetof(HostMemoryObject, release) == 16);
static_assert(offsetof(HostMemoryObject, validity) == 112);
static_assert(offsetof(HostMemoryObject, status) == 120);
inline constexpr std::uint32_t MEMORY_OBJECT_VALID = 0x66666666u;

// Task context: first argument of the message, option, format and slot services.
struct TaskContext {
    std::uint8_t reserved_00[0x10];
    Transcoder* transcoder_a;        // 0x10
    Transcoder* transcoder_b;        // 0x18
    std::uint8_t reserved_20[0x08];
    HostAllocator* allocator;        // 0x28
    void** slot_pages;               // 0x30: slot id = page << 16 | index
};
static_assert(offsetof(TaskContext, transcoder_a) == 0x10);
static_assert(offsetof(TaskContext, transcoder_b) == 0x18);
static_assert(offsetof(TaskContext, allocator) == 0x28);
static_assert(offsetof(TaskContext, slot_pages) == 0x30);

struct ProcedureStep;  // statement_records.h

// The current task record; its task context lies at 0x110. The procedure step it runs
// leads to the statements the host parsed (statement_records.h); null when none.
struct TaskRecord {
    std::uint8_t reserved_000[0x48];
    ProcedureStep* procedure_step;   // 0x48
    std::uint8_t reserved_050[0x110 - 0x50];
    TaskContext* context;            // 0x110
};
static_assert(offsetof(TaskRecord, procedure_step) == 0x48);
static_assert(offsetof(TaskRecord, context) == 0x110);

// Host encoding object: case-insensitive comparison goes to the host when the byte at
// 0x48 is nonzero.
struct HostEncoding {
    std::uint8_t reserved_00[0x48];
    std::uint8_t compare_in_host;    // 0x48
};
static_assert(offsetof(HostEncoding, compare_in_host) == 0x48);

struct EncodingState {
    std::uint8_t reserved_00[0x18];
    HostEncoding* encoding;          // 0x18
};
static_assert(offsetof(EncodingState, encoding) == 0x18);

// A text transcoder: its operation at 0x20 converts `length` bytes of source into at most
// `capacity` bytes and stores the bytes written (0 when nothing could be converted). A
// reads the host encoding and writes UTF-16; B the other way. The task context's two
// transcoder objects carry the fields at 0x58 and 0x60.
struct Transcoder {
    std::uint8_t reserved_00[0x20];
    int (*convert)(Transcoder* self, const void* source, std::int64_t length, void* target,  // 0x20
                   std::int64_t capacity, std::int64_t* written, int zero);
    std::uint8_t reserved_28[0x30];
    std::uint64_t field_58;          // 0x58
    std::uint32_t field_60;          // 0x60
    std::uint32_t reserved_64;
};
static_assert(offsetof(Transcoder, convert) == 0x20);
static_assert(offsetof(Transcoder, field_58) == 0x58);
static_assert(offsetof(Transcoder, field_60) == 0x60);

// Transcoder block: two text transcoders far into the block.
struct TranscoderBlock {
    std::uint8_t reserved[0x283F8];
    Transcoder* transcoder_a;        // 0x283F8: host encoding to UTF-16
    Transcoder* transcoder_b;        // 0x28400: UTF-16 to host encoding
};
static_assert(offsetof(TranscoderBlock, transcoder_a) == 0x283F8);
static_assert(offsetof(TranscoderBlock, transcoder_b) == 0x28400);

// Message journal: close at 0x10, message text at 0x30. The text operation stores the
// message's text into a UTF-16 buffer of `capacity` units; `insertions` points to the
// caller's va_list of the remaining insertion arguments.
struct MessageJournal {
    std::uint8_t reserved_00[0x10];
    void (*close)(MessageJournal* self);                                  // 0x10
    std::uint8_t reserved_18[0x18];
    int (*message_text)(MessageJournal* self, std::uint32_t id, char16_t* buffer,  // 0x30
                        std::int64_t capacity, void* fifth, void* insertions);
};
static_assert(offsetof(MessageJournal, close) == 0x10);
static_assert(offsetof(MessageJournal, message_text) == 0x30);

// Record handed to environment_open_journal: 0x110000 in its 32-bit field at 0x10.
struct JournalRequest {
    std::uint8_t reserved_00[0x10];
    std::uint32_t flags;             // 0x10
    std::uint32_t reserved_14;
};
inline constexpr std::uint32_t JOURNAL_REQUEST_FLAGS = 0x110000;
static_assert(offsetof(JournalRequest, flags) == 0x10);

// Converter returned by the national-language object; four text operations.
struct NlsConverter {
    std::uint8_t reserved_000[0x188];
    int (*convert_alt_set)(NlsConverter*, const void*, std::int64_t, int, void*, void*);   // 0x188
    int (*convert_alt_clear)(NlsConverter*, const void*, std::int64_t, int, void*, void*); // 0x190
    std::uint8_t reserved_198[0x10];
    int (*convert_set)(NlsConverter*, const void*, std::int64_t, int, void*, void*);       // 0x1A8
    int (*convert_clear)(NlsConverter*, const void*, std::int64_t, int, void*, void*);     // 0x1B0
};
static_assert(offsetof(NlsConverter, convert_alt_set) == 0x188);
static_assert(offsetof(NlsConverter, convert_alt_clear) == 0x190);
static_assert(offsetof(NlsConverter, convert_set) == 0x1A8);
static_assert(offsetof(NlsConverter, convert_clear) == 0x1B0);

// National-language object of the host environment (may be absent).
struct NlsObject {
    std::uint8_t reserved_000[0x28];
    HostEnvironment* environment;                                      // 0x28
    std::uint8_t reserved_030[0xF8 - 0x30];
    std::uint32_t (*upcase)(NlsObject* self, std::uint32_t code_point, int one);    // 0xF8
    std::uint32_t (*lowcase)(NlsObject* self, std::uint32_t code_point, int one);   // 0x100
    void* (*locale_by_name)(NlsObject* self, const char* name, ...);                // 0x108
    std::uint8_t reserved_110[0x350 - 0x110];
    int (*classify)(NlsObject* self, std::uint32_t code_point, std::uint32_t mask); // 0x350
    std::uint8_t reserved_358[0x3E0 - 0x358];
    NlsConverter* (*get_converter)(NlsObject* self, std::int64_t length, int flag, void* fourth); // 0x3E0
    std::uint8_t reserved_3e8[0x4A8 - 0x3E8];
    void* character_database;                                          // 0x4A8
};
static_assert(offsetof(NlsObject, environment) == 0x28);
static_assert(offsetof(NlsObject, upcase) == 0xF8);
static_assert(offsetof(NlsObject, lowcase) == 0x100);
static_assert(offsetof(NlsObject, locale_by_name) == 0x108);
static_assert(offsetof(NlsObject, classify) == 0x350);
static_assert(offsetof(NlsObject, get_converter) == 0x3E0);
static_assert(offsetof(NlsObject, character_database) == 0x4A8);

// What host_find_format tells about a format when the caller passes this record (it may
// pass null): the format's default width and its shorter alternative.
struct FormatInformation {
    std::int16_t reserved_0;
    std::int16_t default_width;      // 0x2
    std::int16_t short_width;        // 0x4
    std::int16_t reserved_6;
};
static_assert(offsetof(FormatInformation, default_width) == 0x2);
static_assert(offsetof(FormatInformation, short_width) == 0x4);

// The host's format extension "hxefmt", loaded with environment_load_extension: readers of
// values as a locale writes them. read_value reads a whole UTF-16 text with the reader of a
// kind for a locale (an 8-bit, NUL-terminated name such as "en_US"): 0 with the value;
// nonzero, the value untouched, when the locale or the reader is unknown or the text is not
// of its form. An empty text or "." reads as MISSING.
struct FormatExtension {
    int (*read_value)(FormatExtension* self, const char* locale, int reader,   // 0x00
                      const char16_t* text, std::int64_t length, double* value);
};
static_assert(offsetof(FormatExtension, read_value) == 0x00);
inline constexpr char16_t FORMAT_EXTENSION_NAME[] = u"hxefmt";
inline constexpr std::int64_t FORMAT_EXTENSION_NAME_LENGTH = 6;
// Readers of the format extension: dates and datetimes as the DATE and DATETIME informats
// read them in the locale.
inline constexpr int FORMAT_READER_DATE = 8;
inline constexpr int FORMAT_READER_DATETIME = 10;

// Value types of environment_get_option.
inline constexpr int OPTION_TYPE_INTEGER = 3;
inline constexpr int OPTION_TYPE_POINTER = 5;

// Host environment: journals, extensions, options and the national-language object.
struct HostEnvironment {
    std::uint8_t reserved_00[0x28];
    MessageJournal* (*open_journal)(HostEnvironment* self, JournalRequest* request, int zero,    // 0x28
                                    const char* name);
    std::uint8_t reserved_30[0x18];
    void* (*load_extension)(HostEnvironment* self, const char16_t* name,                   // 0x48
                            std::int64_t length, void* allocator);
    std::uint8_t reserved_50[0x20];
    int (*get_option)(HostEnvironment* self, const char16_t* name, std::int64_t length,   // 0x70
                      int value_type, void* value, std::int64_t* size);
    std::uint8_t reserved_78[0xD8 - 0x78];
    NlsObject* nls;                                                                         // 0xD8
};
static_assert(offsetof(HostEnvironment, open_journal) == 0x28);
static_assert(offsetof(HostEnvironment, load_extension) == 0x48);
static_assert(offsetof(HostEnvironment, get_option) == 0x70);
static_assert(offsetof(HostEnvironment, nls) == 0xD8);

// The block the host hands to mcn_main.
struct HostBlock {
    void*** service_table;                   // 0x000: group g at 8g, slot s at 8s
    std::uint8_t* usage_flags;               // 0x008: one byte per group
    std::uint8_t reserved_010[0x10];
    TaskRecord* current_task;                // 0x020
    HostAllocator* scratch_allocator;        // 0x028
    const std::uint8_t* upcase_table;        // 0x030: 256 bytes
    std::uint8_t reserved_038[0x08];
    const std::uint8_t* class_table;         // 0x040: 256 bytes, 0x1|0x2 letter, 0x4 digit
    std::uint8_t reserved_048[0x08];
    HostAllocator* registration_allocator;   // 0x050
    std::uint8_t reserved_058[0x10];
    EncodingState* encoding_state;           // 0x068
    std::uint8_t reserved_070[0x28];
    HostAllocator* catalogue_allocator;      // 0x098
    std::uint8_t reserved_0a0[0x68];
    TranscoderBlock* transcoders;            // 0x108
    std::uint8_t reserved_110[0x180];
    HostEnvironment* environment;            // 0x290
    std::uint8_t reserved_298[0x60];
    std::int64_t mode;                       // 0x2F8: the modules require zero
};
static_assert(offsetof(HostBlock, service_table) == 0x000);
static_assert(offsetof(HostBlock, usage_flags) == 0x008);
static_assert(offsetof(HostBlock, current_task) == 0x020);
static_assert(offsetof(HostBlock, scratch_allocator) == 0x028);
static_assert(offsetof(HostBlock, upcase_table) == 0x030);
static_assert(offsetof(HostBlock, class_table) == 0x040);
static_assert(offsetof(HostBlock, registration_allocator) == 0x050);
static_assert(offsetof(HostBlock, encoding_state) == 0x068);
static_assert(offsetof(HostBlock, catalogue_allocator) == 0x098);
static_assert(offsetof(HostBlock, transcoders) == 0x108);
static_assert(offsetof(HostBlock, environment) == 0x290);
static_assert(offsetof(HostBlock, mode) == 0x2F8);
static_assert(sizeof(HostBlock) == 0x300);

// Character-class bits of the host's 256-byte class table.
inline constexpr std::uint8_t CLASS_UPPER = 0x1;
inline constexpr std::uint8_t CLASS_LOWER = 0x2;
inline constexpr std::uint8_t CLASS_DIGIT = 0x4;

// Number of service groups the host's table and usage flags cover.
inline constexpr int HOST_SERVICE_GROUPS = 213;

// Opaque handle the host gives each module.
using ModuleHandle = void*;

// The task's locale as host_current_locale fills it: the code that host_locale_name turns
// into the locale's name ("en_US").
struct LocaleRecord {
    std::int32_t code;                       // 0
    std::uint8_t reserved_4[60];
};
static_assert(sizeof(LocaleRecord) == 64);
static_assert(offsetof(LocaleRecord, code) == 0);
