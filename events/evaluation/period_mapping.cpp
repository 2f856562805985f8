// Time values to period indexes of an interval, counted from an origin.
#include <cstring>
#include <new>

#include "events/evaluation/event_axis.h"
#include "frame/missing.h"
#include "interval/custom_align.h"
#include "interval/interval_arith.h"

namespace {

// Supported calendar of each domain: 1 January 1582 to 31 December 20000.
constexpr double kFirstDay = FIRST_VALID_DAY;
// The calendar's ranges are half-open: kDayLimit is the day after the last valid day, and the
// second bounds are those days times 86400, from midnight of the first day to midnight after the
// last.
constexpr double kDayLimit = LAST_VALID_DAY + 1.0;
constexpr double kFirstSecond = kFirstDay * 86400.0;
constexpr double kSecondLimit = kDayLimit * 86400.0;
// 2^63 is exact as a double and serves as the exclusive upper bound for a 64-bit index.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Only the date and seconds domains are bounded; any other domain never counts as outside.
bool outside_calendar(char domain, double v) {
    if (domain == DOMAIN_DATE) return !(v >= kFirstDay && v < kDayLimit);
    if (domain == DOMAIN_SECONDS) return !(v >= kFirstSecond && v < kSecondLimit);
    return false;
}

// A custom interval's periods come from its table: each value is looked up there, and the
// indexes are its period numbers less the origin's.
std::int32_t map_values_to_custom_periods(const IntervalSpec* interval, const char* alignment,
                                          const double* values, std::int64_t n, double origin,
                                          std::int32_t no_check, std::int64_t* indexes,
                                          std::int64_t* largest_index, double* low_bound,
                                          double* high_bound) {
    // No values: 1 is returned and no index is written.
    if (n < 1) return 1;
    // The alignment rewrites the values it is given: it works on a copy, the caller's
    // values stay as they are.
    double one[8];
    // Up to eight values are copied to the stack; more are allocated without throwing, and a
    // failed allocation gives -5.
    double* copy = n <= 8 ? one : new (std::nothrow) double[static_cast<std::size_t>(n)];
    if (copy == nullptr) return -5;
    std::memcpy(copy, values, static_cast<std::size_t>(n) * sizeof(double));
    CustomAlignmentRequest request{};
    request.origin = origin;
    request.interval_record = seasonal_of(*interval);  // no cached table
    request.values = copy;
    request.count = n;
    std::int32_t order = 0, code_flags = 0;
    const int status = align_to_custom_interval(&request, alignment, 0, nullptr, indexes, &order,
                                                &code_flags, nullptr, nullptr, nullptr, low_bound,
                                                high_bound);
    // The seasonal table is released and the copy freed whatever the alignment answered.
    release_seasonal_table(&request.interval_record);
    if (copy != one) delete[] copy;
    // Statuses are folded into the results of map_values_to_periods: not found gives -5, -4 and
    // overflow pass through, missing or empty values give -1, any other nonzero status -5, and a
    // missing begin or end gives -2.
    if (status == ALIGN_NOT_FOUND) return -5;
    if (status == -4 || status == ALIGN_OVERFLOW) return status;
    if (status > 0 && (status & (ALIGN_SOME_MISSING | ALIGN_EMPTY)) != 0) return -1;
    if (status != 0) return -5;
    if ((code_flags & (ALIGN_CODE_BEGIN_MISSING | ALIGN_CODE_END_MISSING)) != 0) return -2;
    // top starts at 0, so *largest_index is never negative, even when every index is.
    std::int64_t top = 0;
    for (std::int64_t i = 0; i < n; ++i)
        if (indexes[i] > top) top = indexes[i];
    if (largest_index) *largest_index = top;
    if (n < 2) return 1;
    // A nonzero no_check is returned as it stands, skipping the order test.
    if (no_check != 0) return no_check;
    // Descending order wins over a shared period: 3 before 2.
    if ((order & ALIGN_ORDER_DESCENDING) != 0) return 3;
    return (order & ALIGN_ORDER_SAME_PERIOD) != 0 ? 2 : 1;
}

}  // namespace

std::int32_t map_values_to_periods(const IntervalSpec* interval, const char* alignment,
                                   const double* values, std::int64_t n, double origin,
                                   std::int32_t no_check, std::int64_t* indexes,
                                   std::int64_t* largest_index, double* low_bound,
                                   double* high_bound) {
    // The outputs are reset first, so an error return leaves MISSING bounds and a largest index of
    // 0.
    if (low_bound) *low_bound = MISSING;
    if (high_bound) *high_bound = MISSING;
    if (largest_index) *largest_index = 0;
    // Only KIND_CUSTOM itself goes to the table lookup; every other kind is counted
    // arithmetically.
    if (interval->kind == KIND_CUSTOM)
        return map_values_to_custom_periods(interval, alignment, values, n, origin, no_check,
                                            indexes, largest_index, low_bound, high_bound);
    if (n < 1) return 1;
    IntervalSpec interval_record = *interval;
    double smallest = 0, largest = 0;
    // The first pass rejects missing or non-finite values (-1) and values outside the calendar
    // (-2), and finds the smallest and largest values.
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = values[i];
        if (is_missing(v) || is_not_finite(v)) return -1;
        if (outside_calendar(interval_record.domain, v)) return -2;
        if (i == 0 || v < smallest) smallest = v;
        if (i == 0 || v > largest) largest = v;
    }
    // scale turns the day limits into seconds on a seconds axis.
    const double scale = interval_record.domain == DOMAIN_SECONDS ? 86400.0 : 1.0;
    // When the smallest value's period has no aligned bound, the end of the calendar's first
    // period is used, or the smallest value itself when that end is not below it.
    double low = advance_interval_aligned(&interval_record, smallest, 0, alignment, nullptr);
    if (is_missing(low)) {
        low = advance_interval_aligned(&interval_record, kFirstDay * scale, 0, "E", nullptr);
        if (!is_missing(low) && !(low < smallest)) low = smallest;
        if (is_missing(low)) return -2;
    }
    double high = advance_interval_aligned(&interval_record, largest, 0, alignment, nullptr);
    if (is_missing(high)) {
        // On the upper side, the begin aligned from the calendar's limit is used, or the largest
        // value when that begin is not above it.
        high = advance_interval_aligned(&interval_record, kDayLimit * scale, 0, "B", nullptr);
        if (!is_missing(high) && !(high > largest)) high = largest;
        if (is_missing(high)) return -2;
    }
    if (low_bound) *low_bound = low;
    if (high_bound) *high_bound = high;
    // Without an origin, counting starts at low, so the smallest value's period gets index 0.
    if (is_missing(origin) || is_not_finite(origin)) origin = low;
    std::int64_t top = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        double a = advance_interval_aligned(&interval_record, values[i], 0, alignment, nullptr);
        // The calendar's first period has no begin and its last no end: a value there is
        // counted from itself, which lies in the same period.
        if (is_missing(a)) a = values[i];
        const double count = zintck2(&interval_record, origin, a);
        if (is_missing(count) || is_not_finite(count)) return -2;
        // Tested before the conversion: beyond +-2^63 there is no 64-bit index.
        if (!(count >= -kTwoTo63 && count < kTwoTo63)) return -3;
        indexes[i] = static_cast<std::int64_t>(count);
        if (indexes[i] > top) top = indexes[i];
    }
    if (largest_index) *largest_index = top;
    if (n <= 1) return 1;
    if (no_check != 0) return no_check;
    std::int32_t result = 1;
    // 1 means strictly rising indexes, 2 that some neighbours are equal, 3 that one falls. For
    // example, 0,0,1 gives 2, and 0,2,1 returns 3 at the third index.
    for (std::int64_t i = 1; i < n; ++i) {
        if (indexes[i] < indexes[i - 1]) return 3;
        if (indexes[i] == indexes[i - 1]) result = 2;
    }
    return result;
}
