// A module built only for the tests: it proves the frame and the reference host end to
// end through a real shared library. TSTNUM is numeric, TSTCHR character; each calls
// host services of both kinds, plain and variadic.
#include <cstring>

#include "frame/allocation.h"
#include "frame/call_args.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/module_entry.h"
#include "frame/registration.h"

namespace {

// TSTNUM(x [, action]): the action chooses what the call does besides answering.
enum Action {
    ACTION_DOUBLE = 0,     // result 2x
    ACTION_SET_ERROR = 1,  // host_set_error(x, 9): a plain service; result x
    ACTION_DIAGNOSTIC = 2, // host_diagnostic_printf with a double, an int and a text
    ACTION_SCRATCH = 3,    // takes and frees a scratch block of x bytes; result x
    ACTION_LEAK = 4,       // takes a scratch block of x bytes and keeps it (a fault)
    ACTION_SNPRINTF = 5,   // host_snprintf of x into a buffer; result the count written
    ACTION_PAIR = 6,       // takes two scratch blocks of x bytes and frees both; result x
    ACTION_PAIR_LEAKY = 7, // the same, but keeps the first when the second fails (a leak
                           // on the failure path, for the allocation-failure sweep to find)
};

[[maybe_unused]] CallStatus tstnum(FunctionCall* call, void* result) {
    double* out = static_cast<double*>(result);
    *out = MISSING;
    const double x = numeric_argument(call, 0);
    if (is_missing(x)) {
        flag_argument(call, 0);
        return CALL_ARG_MISSING;
    }
    if (is_not_finite(x)) {
        flag_argument(call, 0);
        return CALL_ARG_INVALID;
    }
    int action = ACTION_DOUBLE;
    if (call->arg_count > 1) {
        action = double_to_int32(numeric_argument(call, 1));
        if (action < ACTION_DOUBLE || action > ACTION_PAIR_LEAKY) {
            flag_argument(call, 1);
            return CALL_ARG_INVALID;
        }
    }
    switch (action) {
        case ACTION_DOUBLE:
            *out = 2 * x;
            break;
        case ACTION_SET_ERROR:
            host_set_error(double_to_int32(x), 9);
            *out = x;
            break;
        case ACTION_DIAGNOSTIC:
            host_diagnostic_printf("tstnum: x=%.3f n=%d s=%s%n", x, 42, "done");
            *out = x;
            break;
        case ACTION_SCRATCH:
        case ACTION_LEAK: {
            HostAllocator* scratch = mcn_host_block->scratch_allocator;
            const std::int64_t size = double_to_int64(x);
            if (size <= 0 || size > (std::int64_t{1} << 20)) {
                flag_argument(call, 0);
                return CALL_ARG_INVALID;
            }
            void* block = scratch->alloc(scratch, size, ALLOC_ZEROED);
            if (interval_allocation_failed(block)) return CALL_OK;
            if (action == ACTION_SCRATCH) scratch->free(scratch, block, -1, FREE_MODE_DEFAULT);
            *out = x;
            break;
        }
        case ACTION_PAIR:
        case ACTION_PAIR_LEAKY: {
            HostAllocator* scratch = mcn_host_block->scratch_allocator;
            const std::int64_t size = double_to_int64(x);
            if (size <= 0 || size > (std::int64_t{1} << 20)) {
                flag_argument(call, 0);
                return CALL_ARG_INVALID;
            }
            void* first = scratch->alloc(scratch, size, ALLOC_ZEROED);
            if (interval_allocation_failed(first)) return CALL_OK;
            void* second = scratch->alloc(scratch, size, ALLOC_ZEROED);
            if (interval_allocation_failed(second)) {
                if (action == ACTION_PAIR) scratch->free(scratch, first, -1, FREE_MODE_DEFAULT);
                return CALL_OK;
            }
            scratch->free(scratch, second, -1, FREE_MODE_DEFAULT);
            scratch->free(scratch, first, -1, FREE_MODE_DEFAULT);
            *out = x;
            break;
        }
        case ACTION_SNPRINTF: {
            char buffer[16];
            *out = host_snprintf(buffer, sizeof buffer, "%.2f", x);
            break;
        }
    }
    return CALL_OK;
}

// TSTCHR(text): the text trimmed of trailing blanks and upper-cased by the host. An
// all-blank text is rejected.
[[maybe_unused]] CallStatus tstchr(FunctionCall* call, void* result) {
    auto* out = static_cast<TextResult*>(result);
    blank_text_result(out);
    const ArgumentText text = text_argument(call, 0);
    int length = text.length;
    while (length > 0 && text.text[length - 1] == ' ') --length;
    if (length == 0) {
        flag_argument(call, 0);
        return CALL_ARG_INVALID;
    }
    char buffer[256];
    if (length > static_cast<int>(sizeof buffer)) length = sizeof buffer;
    std::memcpy(buffer, text.text, static_cast<std::size_t>(length));
    host_upcase(buffer, length);
    write_text_result(out, buffer, length);
    return CALL_OK;
}

// INTSHIFT and INTTEST stand-ins, for the calhost tests (built with TEST_MODULE_STANDIN):
// INTSHIFT gives back its text as given, control bytes included; INTTEST journals a
// diagnostic and a log line naming its text and answers the text's length.
[[maybe_unused]] CallStatus standin_text(FunctionCall* call, void* result) {
    auto* out = static_cast<TextResult*>(result);
    const ArgumentText text = text_argument(call, 0);
    write_text_result(out, text.text, text.length);
    return CALL_OK;
}

[[maybe_unused]] CallStatus standin_number(FunctionCall* call, void* result) {
    const ArgumentText text = text_argument(call, 0);
    host_diagnostic_printf("standin diagnostic %.*s%n", text.length, text.text);
    host_log_printf("standin log %.*s%n", text.length, text.text);
    *static_cast<double*>(result) = text.length;
    return CALL_OK;
}

// TSTBAD(misdeed, text): answers "OK" after doing what the misdeed number says, each a
// thing a callback may not do, for the host's checks after a call to catch (built with
// TEST_MODULE_MISDEEDS).
enum Misdeed {
    MISDEED_NONE = 0,
    MISDEED_PAST_CAPACITY = 1,    // writes the byte after the result's capacity
    MISDEED_HOST_DATA = 2,        // writes into the call block's host bytes
    MISDEED_ARG_COUNT = 3,        // changes the call block's argument count
    MISDEED_SLOT_TYPE = 4,        // changes argument 1's slot type
    MISDEED_SLOT_FLAGS = 5,       // sets a flag bit other than the rejected bit
    MISDEED_SLOT_VALUE = 6,       // points argument 2's slot elsewhere
    MISDEED_NUMBER = 7,           // writes into argument 1's value
    MISDEED_TEXT_RECORD = 8,      // writes into argument 2's length
    MISDEED_TEXT_BYTES = 9,       // writes into argument 2's text
    MISDEED_CAPACITY = 10,        // changes the result's capacity
    MISDEED_LENGTH = 11,          // stores a length above the capacity
    MISDEED_POOL = 12,            // leaves a memory pool live
    MISDEED_REJECTED_ONLY = 13,   // sets only the rejected bit of argument 1: allowed
};

[[maybe_unused]] CallStatus tstbad(FunctionCall* call, void* result) {
    auto* out = static_cast<TextResult*>(result);
    write_text_result(out, "OK", 2);
    auto* text = static_cast<TextArgument*>(call->args[1].value);
    switch (double_to_int32(numeric_argument(call, 0))) {
        case MISDEED_PAST_CAPACITY: out->buffer[out->capacity] = 'x'; break;
        case MISDEED_HOST_DATA: call->host_data[5] = 1; break;
        case MISDEED_ARG_COUNT: call->arg_count = 1; break;
        case MISDEED_SLOT_TYPE: call->args[0].type = 5; break;
        case MISDEED_SLOT_FLAGS: call->args[0].flags |= 2; break;
        case MISDEED_SLOT_VALUE: call->args[1].value = call->args[0].value; break;
        case MISDEED_NUMBER: *static_cast<double*>(call->args[0].value) += 1; break;
        case MISDEED_TEXT_RECORD: text->length -= 1; break;
        case MISDEED_TEXT_BYTES: const_cast<char*>(text->text)[0] ^= 0x20; break;
        case MISDEED_CAPACITY: out->capacity -= 1; break;
        case MISDEED_LENGTH: out->length = out->capacity + 1; break;
        case MISDEED_POOL: host_pool_create(0, 0, 0); break;
        case MISDEED_REJECTED_ONLY: flag_argument(call, 0); break;
        default: break;
    }
    return CALL_OK;
}

// Built a second and third time with TEST_MODULE_FAULT set, to give the loader a module
// to refuse: 1 a descriptor row without its 0x42 constant, 2 a callback list that is one
// callback short.
#ifndef TEST_MODULE_FAULT
#define TEST_MODULE_FAULT 0
#endif

[[maybe_unused]] constexpr FunctionDescriptor bad_constant(FunctionDescriptor row) {
    if (TEST_MODULE_FAULT == 1) row.constant_42 = 0x41;
    return row;
}

#if defined(TEST_MODULE_MISDEEDS)
constexpr FunctionDescriptor kTable[] = {
    make_descriptor("TSTBAD", 2, 2, RESULT_CHARACTER, argument_types({ARG_NUMERIC, ARG_CHARACTER})),
};
constexpr FunctionCallback kCallbacks[] = {&tstbad};
#elif defined(TEST_MODULE_STANDIN)
constexpr FunctionDescriptor kTable[] = {
    make_descriptor("INTSHIFT", 1, 1, RESULT_CHARACTER, argument_types({ARG_CHARACTER})),
    make_descriptor("INTTEST", 1, 1, RESULT_NUMERIC, argument_types({ARG_CHARACTER})),
};
constexpr FunctionCallback kCallbacks[] = {&standin_text, &standin_number};
#else
constexpr FunctionDescriptor kTable[] = {
    make_descriptor("TSTNUM", 1, 2, RESULT_NUMERIC, argument_types({ARG_NUMERIC, ARG_NUMERIC})),
    bad_constant(make_descriptor("TSTCHR", 1, 1, RESULT_CHARACTER, argument_types({ARG_CHARACTER}))),
};
constexpr FunctionCallback kCallbacks[] = {&tstnum, &tstchr};
#endif

void* registration_handler(int kind) {
    if (TEST_MODULE_FAULT == 2 && kind == 2) return make_registration_record(2, 1, nullptr, kCallbacks);
    return answer_registration(kind, kTable, kCallbacks);
}

}  // namespace

MCN_MODULE_RECORD("TESTMOD", 0x7E570001u, &registration_handler);
