// What each module supplies to the common entry code: its ModuleRecord, built from its
// short name, its own 32-bit value and its registration handler.
#pragma once

#include <cstdint>

#include "frame/host_services.h"
#include "frame/records.h"

extern "C" {
int mcn_matherr_float(void* exception_record) __attribute__((visibility("hidden")));
int mcn_matherr_long(void* exception_record) __attribute__((visibility("hidden")));
extern const ModuleRecord mcn_module_record __attribute__((visibility("hidden")));
}

template <std::size_t N>
consteval ModuleRecord make_module_record(const char (&short_name)[N], std::uint32_t module_value,
                                          RegistrationHandler handler) {
    static_assert(N <= 12, "a module's short name has at most 11 characters");
    ModuleRecord record{};
    record.zero = 0;
    record.all_ones = 0xFFFF;
    record.size_a = 0x400;
    record.size_b = 0x400;
    for (std::size_t i = 0; i + 1 < N; ++i) record.short_name[i] = short_name[i];
    record.handler = handler;
    record.one = 1;
    record.release_code = 0x25D3;
    record.module_value = module_value;
    record.fifteen = 15;
    record.matherr_float = &mcn_matherr_float;
    record.module_record_service = &host_module_record_service;
    record.matherr_long = &mcn_matherr_long;
    record.three = 3;
    return record;
}

// Defines the module's record. Use once, at namespace scope, in the module's source.
#define MCN_MODULE_RECORD(short_name, module_value, handler)                         \
    extern "C" constinit const ModuleRecord mcn_module_record =                     \
        make_module_record(short_name, module_value, handler)
