// The eight combination rules for a pair of values and a pair of arrays.
#include <cmath>
#include <cstring>

#include "events/evaluation/event_axis.h"
#include "frame/missing.h"

namespace {

// The table of the rules on two present values; rule already known to be 1..8.
double combine_present(double a, double b, std::int32_t rule) {
    switch (rule) {
    case RULE_ADD:
        // Adding two values of the same sign that would pass LARGEST_DOUBLE is clamped to
        // ±LARGEST_DOUBLE rather than overflowing. Mixed signs cannot overflow, so they are not
        // checked.
        if (a > 0 && b > 0 && b > LARGEST_DOUBLE - a) return LARGEST_DOUBLE;
        if (a < 0 && b < 0 && b < -LARGEST_DOUBLE - a) return -LARGEST_DOUBLE;
        return a + b;
    case RULE_MAX: return a > b ? a : b;
    case RULE_MIN: return a < b ? a : b;
    // Under MINNZ a zero operand gives way to the other one. Two zeros give b, which is 0.
    case RULE_MINNZ:
        if (a == 0) return b;
        if (b == 0) return a;
        return a < b ? a : b;
    // Equal magnitudes give b: a = -2, b = 2 returns 2.
    case RULE_MINMAG: return std::fabs(b) > std::fabs(a) ? a : b;
    case RULE_MULT: {
        const double fa = std::fabs(a);
        const double fb = std::fabs(b);
        // Only two magnitudes both above 1 can overflow. Such a product is clamped, with its sign
        // taken from the operands' sign bits.
        if (fa > 1 && fb > 1 && fb > LARGEST_DOUBLE / fa)
            return std::signbit(a) != std::signbit(b) ? -LARGEST_DOUBLE : LARGEST_DOUBLE;
        return a * b;
    }
    case RULE_AND: return (a != 0 && b != 0) ? 1.0 : 0.0;
    default: return (a != 0 || b != 0) ? 1.0 : 0.0;  // OR
    }
}

struct RuleName {
    const char* keyword;
    std::int32_t length;
};
// rule_keyword indexes this table by rule - 1, so its order must follow the rule constants from
// RULE_ADD on.
constexpr RuleName kRuleNames[] = {{"ADD", 3},   {"MAX", 3},    {"MIN", 3}, {"MINNZ", 5},
                                   {"MINMAG", 6}, {"MULT", 4}, {"AND", 3}, {"OR", 2}};

}  // namespace

bool known_rule(std::int32_t rule) { return rule >= RULE_ADD && rule <= RULE_OR; }

double combine_by_rule(double a, double b, std::int32_t rule, std::int32_t* status) {
    *status = EVAL_OK;
    // A non-finite operand is skipped and the other one returned, whatever the rule, even an
    // unknown one. Two missing operands give b.
    if (is_not_finite(a)) return b;
    if (is_not_finite(b)) return a;
    if (!known_rule(rule)) {
        *status = EVAL_UNKNOWN_RULE;
        return MISSING;
    }
    return combine_present(a, b, rule);
}

std::int32_t combine_arrays_by_rule(const double* a, const double* b, double* result,
                                    std::int64_t count, std::int32_t rule) {
    if (!known_rule(rule)) return EVAL_UNKNOWN_RULE;
    // Unlike combine_by_rule, MULT and AND turn a missing side into MISSING. OR turns a lone
    // present value into 1 or 0, and the other rules take the present side.
    const bool missing_poisons = rule == RULE_MULT || rule == RULE_AND;
    for (std::int64_t i = 0; i < count; ++i) {
        const double x = a[i];
        const double y = b[i];
        const bool mx = is_not_finite(x);
        const bool my = is_not_finite(y);
        double r;
        if (missing_poisons && (mx || my)) {
            r = MISSING;
        } else if (mx || my) {
            r = mx ? y : x;
            if (rule == RULE_OR) r = (!is_not_finite(r) && r != 0) ? 1.0 : 0.0;
        } else {
            r = combine_present(x, y, rule);
        }
        result[i] = r;
    }
    return EVAL_OK;
}

std::int32_t rule_keyword(std::int32_t rule, char* buffer) {
    // The buffer needs at least 32 chars. It is blank-padded and not NUL-terminated; the return
    // value is the keyword's length.
    std::memset(buffer, ' ', 32);
    if (!known_rule(rule)) {
        buffer[0] = '.';
        return 1;
    }
    const RuleName& name = kRuleNames[rule - 1];
    std::memcpy(buffer, name.keyword, static_cast<std::size_t>(name.length));
    return name.length;
}
