// Powers and exponentials for the event shapes.
#include "frame/math_helpers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "frame/missing.h"

namespace {

constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr double LOG_OVERFLOW = 709.782712893384;     // ln of the largest double
// The cutoff for exp_with_exceptions only; both powers compare y * ln x against LOG_OVERFLOW
// instead.
constexpr double EXP_OVERFLOW = 709.78271289339;
constexpr double LOG_UNDERFLOW = -708.3964185;        // below: the result is 0
constexpr double INT_LIMIT = 2147483647.0;

// Infinity counts as an integer, as trunc leaves it unchanged; the callers rule out NaN first.
bool is_integer(double value) { return std::trunc(value) == value; }

// a to the power n (n >= 0) by repeated squaring, lowest bit first.
double power_by_squaring(double a, std::int64_t n) {
    // Example n = 5 (binary 101): result takes a, power squares to a^4, result takes a^4, giving
    // a^5. No squaring follows the last bit.
    double result = 1.0;
    double power = a;
    while (n != 0) {
        if ((n & 1) != 0) result *= power;
        n >>= 1;
        if (n != 0) power *= power;
    }
    return result;
}

}  // namespace

__attribute__((weak)) void raise_math_exception(std::uint32_t) {}

double scale_power_of_two(double x, int n) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Only the 11-bit exponent field changes, so the sign survives. Example 1.5 with n = 3: field
    // 1023 becomes 1026, giving 12.
    const auto field = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
    // Zero keeps field 0 for every n. A field of 2047 or more would mean infinity or NaN, so that
    // case returns the overflowed product instead.
    const std::int64_t e = field + (x == 0.0 ? 0 : n);
    if (e >= 2047) return LARGEST * LARGEST;
    if (e < 0) return 0.0;
    bits = (bits & ~(0x7FFull << 52)) | (static_cast<std::uint64_t>(e) << 52);
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

double exp_with_exceptions(double x) {
    if (std::isnan(x)) return MISSING;
    if (x > EXP_OVERFLOW) {
        raise_math_exception(EXCEPTION_FLT_OVERFLOW);
        // Going on, the scaling passes the exponent range for every such x.
        return LARGEST * LARGEST;
    }
    if (x < LOG_UNDERFLOW) return 0.0;
    if (std::fabs(x) < 2.710505e-20) return 1.0;
    // Splits x into an integer k, rounded half up in magnitude, and a small remainder r. A
    // rational function of r gives the fraction, and scaling by 2^(k+1) restores the size.
    const double magnitude = std::floor(std::fabs(x) * 1.4426950408889634 + 0.5);
    const double k = x < 0 ? -magnitude : magnitude;
    const double r = x - k * 0.6931471805599453;
    const double d = r * r;
    const double p = ((1.6520330026827912e-05 * d + 0.006943600015117929) * d + 0.25) * r;
    const double q = (0.0004958628849054413 * d + 0.05555386669690012) * d + 0.5;
    return scale_power_of_two(0.5 + p / (q - p), static_cast<int>(k) + 1);
}

double power_with_exceptions(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return MISSING;
    // A zero base answers 0 for any nonzero y, negative ones included, and raises nothing.
    if (x == 0.0) return y == 0.0 ? 1.0 : 0.0;
    if (y < -INT_LIMIT || y > INT_LIMIT) {
        if (x >= 0.0) {
            const double e = y * std::log(x);
            if (e > LOG_OVERFLOW) {
                raise_math_exception(EXCEPTION_FLT_OVERFLOW);
                return LARGEST;
            }
            if (e < LOG_UNDERFLOW) return 0.0;
            return exp_with_exceptions(e);
        }
    } else if (is_integer(y)) {
        const double base = y < 0 ? 1.0 / x : x;
        return power_by_squaring(base, static_cast<std::int64_t>(std::fabs(y)));
    } else if (x >= 0.0) {
        return std::pow(x, y);
    }
    // A negative base with a non-integer or huge exponent.
    raise_math_exception(EXCEPTION_MATH_DOMAIN);
    return LARGEST;
}

double power_checked(double x, double y, int* status) {
    *status = POWER_OK;
    if (std::isnan(x) || std::isnan(y)) {
        *status = POWER_DOMAIN;
        return MISSING;
    }
    // Early answers: 0^y is 0 for y > 0 but POWER_ZERO_BASE for y <= 0; x^1 is x and x^0 is 1.
    if (y > 0.0) {
        if (x == 0.0) return 0.0;
        if (y == 1.0) return x;
    } else {
        if (x == 0.0) {
            *status = POWER_ZERO_BASE;
            return MISSING;
        }
        if (y == 0.0) return 1.0;
    }

    const double m = std::fabs(y);
    const double a = std::fabs(x);
    bool integer = false;
    bool odd = false;
    std::int64_t n = 0;
    if (m >= INT_LIMIT) {
        if (x < 0.0) {
            *status = POWER_DOMAIN;
            return MISSING;
        }
        if (a == 1.0) return 1.0;
    } else if (is_integer(m)) {
        integer = true;
        n = static_cast<std::int64_t>(m);
        odd = (n & 1) != 0;
        if (a == 1.0) return x >= 0.0 || !odd ? 1.0 : -1.0;
    } else {
        if (x < 0.0) {
            *status = POWER_DOMAIN;
            return MISSING;
        }
        if (a == 1.0) return 1.0;
    }

    // At this size only the side of 1 matters. |x| > 1 with y > 0, or |x| < 1 with y < 0,
    // overflows; the rest underflows to 0.
    if (m >= 1.3407807929943e154) {
        if ((a > 1.0) == (y > 0.0)) {
            *status = POWER_OVERFLOW;
            return MISSING;
        }
        return 0.0;
    }

    // Example x = 10, y = 309: l is about 711.5, so the result is POWER_OVERFLOW. With y = -400, l
    // is about -921 and the answer is 0.
    const double l = 1.0000000000000007 * y * std::log(a);
    if (l >= LOG_OVERFLOW) {
        *status = POWER_OVERFLOW;
        return MISSING;
    }
    if (l <= LOG_UNDERFLOW) return 0.0;

    double result;
    // Example x = -2, y = 3: n = 3 is odd and l is about 2.08, so squaring gives 8 and the final
    // step negates it to -8.
    if (integer && std::fabs(l) < 72.0873067782343) {
        result = power_by_squaring(a, n);
        if (y < 0.0) result = 1.0 / result;
    } else {
        result = power_with_exceptions(a, y);
    }
    return odd && x < 0.0 ? -result : result;
}
