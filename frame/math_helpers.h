// Powers and exponentials for the event shapes: a checked power that reports problems by
// status, and an unchecked power and exponential that signal overflow and domain errors
// as exceptions and then go on with a defined value.
#pragma once

#include <cstdint>

// The largest finite double: where sums and products saturate.
inline constexpr double LARGEST_DOUBLE = 1.7976931348623157e308;

// Exception codes: floating-point overflow and the domain error of a negative base.
inline constexpr std::uint32_t EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr std::uint32_t EXCEPTION_MATH_DOMAIN = 0xE0000001u;

// Statuses of power_checked.
inline constexpr int POWER_OK = 0;
inline constexpr int POWER_OVERFLOW = 1;
inline constexpr int POWER_DOMAIN = 2;
inline constexpr int POWER_ZERO_BASE = 3;

// x to the power y; status 0, or a nonzero status with MISSING as the result. A NaN
// argument is a domain error.
double power_checked(double x, double y, int* status);

// x to the power y. Overflow of y * ln x and a negative base with a non-integer or huge
// exponent are signalled through raise_math_exception; the result is then the largest
// double.
double power_with_exceptions(double x, double y);

// e to the power x by the module's own rational approximation. Above the double range it
// signals an overflow and answers infinity.
double exp_with_exceptions(double x);

// x * 2^n by replacing the exponent field: infinity above the range, 0 below it.
double scale_power_of_two(double x, int n);

// Delivers an exception code. The platform has no structured exceptions: this does
// nothing and the callers go on with the values above. It is weak so that a test can put
// a recorder in its place.
void raise_math_exception(std::uint32_t code);
