// The seven holiday functions of the calendar_events module: their descriptor rows, in
// registration order, and their callbacks.
#pragma once

#include "frame/records.h"
#include "frame/registration.h"

// Each enumerator is the index of its function in both kHolidayDescriptors and kHolidayCallbacks,
// and HOLIDAY_FUNCTION_ROWS, the count, sizes both arrays; a new function goes before it, at the
// same position in both tables.
enum HolidayFunctionRow : int {
    ROW_HOLIDAY = 0,
    ROW_HOLIDAYCOUNT,
    ROW_HOLIDAYNAME,
    ROW_HOLIDAYTEST,
    ROW_HOLIDAYNX,
    ROW_HOLIDAYCK,
    ROW_HOLIDAYNY,
    HOLIDAY_FUNCTION_ROWS
};

// Rows follow the enum's order, so the row and the callback at one index belong to one function;
// each argument_types list gives one type per argument position, first argument first.
inline constexpr FunctionDescriptor kHolidayDescriptors[HOLIDAY_FUNCTION_ROWS] = {
    make_descriptor("HOLIDAY", 2, 3, RESULT_NUMERIC,
                    argument_types({ARG_CHARACTER, ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("HOLIDAYCOUNT", 1, 2, RESULT_NUMERIC, argument_types({ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("HOLIDAYNAME", 1, 3, RESULT_CHARACTER,
                    argument_types({ARG_NUMERIC, ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("HOLIDAYTEST", 1, 3, RESULT_NUMERIC,
                    argument_types({ARG_CHARACTER, ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("HOLIDAYNX", 1, 4, RESULT_NUMERIC,
                    argument_types({ARG_CHARACTER, ARG_NUMERIC, ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("HOLIDAYCK", 3, 4, RESULT_NUMERIC,
                    argument_types({ARG_CHARACTER, ARG_NUMERIC, ARG_NUMERIC, ARG_CHARACTER})),
    make_descriptor("HOLIDAYNY", 2, 4, RESULT_NUMERIC,
                    argument_types({ARG_CHARACTER, ARG_NUMERIC, ARG_NUMERIC, ARG_CHARACTER})),
};

// Each word packs three bits per argument from the lowest, 1 for a number and 2 for a text:
// HOLIDAY's text, number, text gives 2 + 1*8 + 2*64 = 138 = 0x8a, and HOLIDAYNX's four arguments
// add 2*512 for 0x44a, so changing a row's types without its word fails the build.
static_assert(kHolidayDescriptors[ROW_HOLIDAY].arg_types == 0x8a);
static_assert(kHolidayDescriptors[ROW_HOLIDAYCOUNT].arg_types == 0x11);
static_assert(kHolidayDescriptors[ROW_HOLIDAYNAME].arg_types == 0x89);
static_assert(kHolidayDescriptors[ROW_HOLIDAYTEST].arg_types == 0x8a);
static_assert(kHolidayDescriptors[ROW_HOLIDAYNX].arg_types == 0x44a);
static_assert(kHolidayDescriptors[ROW_HOLIDAYCK].arg_types == 0x44a);
static_assert(kHolidayDescriptors[ROW_HOLIDAYNY].arg_types == 0x44a);

// Each callback takes the call and a pointer for its result and reports a CallStatus;
// kHolidayCallbacks lists them in row order.
CallStatus holiday_callback(FunctionCall* call, void* result);
CallStatus holidaycount_callback(FunctionCall* call, void* result);
CallStatus holidayname_callback(FunctionCall* call, void* result);
CallStatus holidaytest_callback(FunctionCall* call, void* result);
CallStatus holidaynx_callback(FunctionCall* call, void* result);
CallStatus holidayck_callback(FunctionCall* call, void* result);
CallStatus holidayny_callback(FunctionCall* call, void* result);

// In table order.
inline constexpr FunctionCallback kHolidayCallbacks[HOLIDAY_FUNCTION_ROWS] = {
    &holiday_callback,   &holidaycount_callback, &holidayname_callback, &holidaytest_callback,
    &holidaynx_callback, &holidayck_callback,    &holidayny_callback,
};

// Kind 1: the seven rows; kind 2: the seven callbacks; any other kind: null.
void* holiday_handler(int kind);
