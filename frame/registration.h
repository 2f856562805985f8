// Registration records and the registration handler every module carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "frame/records.h"

// Builds the registration record of a kind for the host:
//   kind 1: a FunctionList (16 bytes) holding the count and the descriptor table;
//   kind 2: a CallbackList (8 + 8 * count bytes) holding the callbacks in table order;
//   any other kind: null, nothing allocated.
// The block comes from the registration allocator, zero-filled, and belongs to the host.
// When the allocation fails, raises ERR_OUT_OF_MEMORY with severity 0 and returns null.
void* make_registration_record(std::int32_t kind, std::uint32_t count,
                               const FunctionDescriptor* table, const FunctionCallback* callbacks);

// The body of every module's registration handler: the function list for kind 1, the
// callback list for kind 2, null for any other kind.
void* answer_registration(std::int32_t kind, std::uint32_t rows, const FunctionDescriptor* table,
                          const FunctionCallback* callbacks);

template <std::size_t N>
void* answer_registration(std::int32_t kind, const FunctionDescriptor (&table)[N],
                          const FunctionCallback (&callbacks)[N]) {
    return answer_registration(kind, static_cast<std::uint32_t>(N), table, callbacks);
}

// The argument-type word of a descriptor: 3 bits per argument, the first lowest.
consteval std::uint32_t argument_types(std::initializer_list<std::uint32_t> types) {
    std::uint32_t word = 0;
    int shift = 0;
    for (std::uint32_t type : types) {
        if (type < ARG_NUMERIC || type > ARG_EITHER || shift > 27) throw "bad argument type";
        word |= type << shift;
        shift += 3;
    }
    return word;
}

// A descriptor row: upper-case name of at most 15 characters, argument counts, result
// type (RESULT_NUMERIC or RESULT_CHARACTER) and the argument-type word.
template <std::size_t N>
consteval FunctionDescriptor make_descriptor(const char (&name)[N], std::uint16_t min_args,
                                             std::uint16_t max_args, std::uint32_t result_type,
                                             std::uint32_t arg_types) {
    static_assert(N <= 16, "a function name has at most 15 characters");
    FunctionDescriptor row{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (name[i] >= 'a' && name[i] <= 'z') throw "function names are upper case";
        row.name[i] = name[i];
    }
    row.min_args = min_args;
    row.max_args = max_args;
    if (min_args > max_args) throw "minimum above maximum";
    row.constant_42 = DESCRIPTOR_CONSTANT;
    row.result_type = result_type;
    row.arg_types = arg_types;
    return row;
}
