// Aligning a series of values to a custom interval (custom_align.h), one value at a time
// through the period engine.
#include "interval/custom_align.h"

#include <limits>

#include "frame/missing.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_periods.h"

namespace {

// A value can be aligned when it is finite, or when it is the special missing .M or .I, which the
// period engine accepts as bounds before or after the data.
bool usable(double value) {
    const char code = missing_code_letter(value);
    return !is_not_finite(value) || code == 'M' || code == 'I';
}

// The accepted range is [min, -min). Both ends are exact powers of two as doubles, while the
// integer maximum 2^63 - 1 would round up to 2^63 and let 2^63 through. For int32 the range is
// [-2147483648, 2147483648).
template <typename Int>
bool fits(double number) {
    return number >= static_cast<double>(std::numeric_limits<Int>::min()) &&
           number < -static_cast<double>(std::numeric_limits<Int>::min());
}

// The bound the alignment letter chooses: E the end, M the midpoint, otherwise the begin.
double chosen_bound(char align, double begin, double end) {
    // With no letter or B, the begin is returned. The midpoint is missing when either bound is
    // missing, so .M or .I never enter the sum.
    if (align == 'E') return end;
    if (align == 'M') return is_not_finite(begin) || is_not_finite(end) ? MISSING : (begin + end) * 0.5;
    return begin;
}

// How each edition reaches the period engine.
struct NarrowPeriods {
    using Record = SeasonalIntervalSpec;
    using Letter = char;
    // The narrow record keeps kind and shift inside its nested interval_record, and the wide
    // record keeps them at its top level; align_series reads them only through these adapters.
    static int kind(const Record* r) { return r->interval_record.kind; }
    static std::int32_t shift_index(const Record* r) { return r->interval_record.shift_index; }
    static int find(Record* r, double x, double* index, double* begin, double* end, double* season) {
        return find_custom_period(r, x, index, begin, end, season);
    }
    static int lookup(Record* r, double k, double* begin, double* end, double* season) {
        return lookup_custom_period(r, k, begin, end, season);
    }
    // The period before the open period after the data.
    static void last_period(Record* r, double* begin, double* end, double* season) {
        advance_custom_bounds(r, missing_letter('I'), -1, begin, end, season);
    }
};

struct WidePeriods {
    using Record = WideIntervalSpec;
    using Letter = char16_t;
    static int kind(const Record* r) { return r->kind; }
    static std::int32_t shift_index(const Record* r) { return r->shift_index; }
    static int find(Record* r, double x, double* index, double* begin, double* end, double* season) {
        return find_custom_period_wide(r, x, index, begin, end, season);
    }
    static int lookup(Record* r, double k, double* begin, double* end, double* season) {
        return lookup_custom_period_wide(r, k, begin, end, season);
    }
    static void last_period(Record* r, double* begin, double* end, double* season) {
        previous_custom_period_wide(r, missing_letter('I'), begin, end, season);
    }
};

// The alignment letter B, E or M; 0 for any other (a UTF-16 unit is never narrowed onto one).
template <typename Letter>
char alignment_of(const Letter* letter) {
    if (letter == nullptr) return 0;
    const Letter l = *letter;
    if (l == Letter('B') || l == Letter('E') || l == Letter('M')) return static_cast<char>(l);
    return 0;
}

// First the outputs are preset, then each value's period is found and aligned in place, with
// order, codes and extremes collected. Unless the error limit stops the loop, the origin's period
// is found next, relative numbers are filled, and the gaps and bounds are looked up. The status
// gives not-found precedence over missing, missing over overflow, and overflow over a failed bound
// lookup.
template <class P, typename Int>
int align_series(CustomAlignmentRequestOf<typename P::Record>* request, const typename P::Letter* align_letter,
                 std::int64_t max_errors, Int* periods, Int* relative, std::int32_t* order_flags,
                 std::int32_t* code_flags, std::int32_t* codes, Int* first_gap, Int* last_gap, double* low_bound,
                 double* high_bound) {
    // Presetting every output means that the early returns below still leave defined values: -1
    // for flags and gaps, missing for bounds.
    if (order_flags != nullptr) *order_flags = -1;
    if (code_flags != nullptr) *code_flags = -1;
    if (first_gap != nullptr) *first_gap = -1;
    if (last_gap != nullptr) *last_gap = -1;
    if (low_bound != nullptr) *low_bound = MISSING;
    if (high_bound != nullptr) *high_bound = MISSING;
    // An empty or absent request returns before values is touched.
    if (request == nullptr || request->count < 1) return ALIGN_EMPTY;
    auto* interval_record = &request->interval_record;
    double* values = request->values;
    if (values == nullptr || P::kind(interval_record) != KIND_CUSTOM) return ALIGN_NOT_FOUND;
    const std::int64_t count = request->count;
    const char align = alignment_of(align_letter);

    // When periods is null, relative first holds the period numbers. The relative pass later reads
    // numbers[i] before it overwrites relative[i] for the same i, so that order must be kept.
    Int* numbers = periods != nullptr ? periods : relative;
    if (numbers != nullptr) {
        // -1 marks a value with no period, including one skipped after the error limit.
        for (std::int64_t i = 0; i < count; ++i) numbers[i] = -1;
    }
    double* scratch = nullptr;
    CustomAlignmentAllocator* allocator = request->allocator;
    // The scratch array keeps exact double indexes, so relative numbers stay right even when a
    // period number does not fit Int. If allocation fails, the relative pass falls back to the
    // other two sources.
    if (allocator != nullptr && relative != nullptr) {
        scratch = static_cast<double*>(allocator->alloc(allocator, count * static_cast<std::int64_t>(sizeof(double)),
                                                        ALIGNMENT_SCRATCH_FLAGS));
        if (scratch != nullptr) {
            for (std::int64_t i = 0; i < count; ++i) scratch[i] = MISSING;
        }
    }
    std::int32_t order = 0, code_union = 0;
    std::int64_t missing = 0, not_found = 0, overflow = 0, errors = 0;
    double previous = MISSING, smallest = MISSING, largest = MISSING;
    bool stopped = false;

    // With max_errors 0 there is no limit; otherwise the loop ends after the value that brings the
    // error count to max_errors.
    for (std::int64_t i = 0; i < count && !stopped; ++i) {
        const double x = values[i];
        std::int32_t code = ALIGN_CODE_NO_PERIOD;
        double index, begin, end, season;
        if (!usable(x)) {
            ++missing;
            ++errors;
            // Resetting previous means that order is compared only across neighbours that both
            // have periods: for periods 3, missing, 2 no descending flag is set.
            previous = MISSING;
        } else if (P::find(interval_record, x, &index, &begin, &end, &season) != 0 || is_not_finite(index)) {
            // Reached when the engine fails or returns a non-finite index.
            ++not_found;
            ++errors;
            previous = MISSING;
        } else {
            if (scratch != nullptr) scratch[i] = index;
            if (numbers != nullptr) {
                // An index outside Int's range leaves numbers[i] at -1 and is counted, but the
                // scratch array still holds it.
                if (fits<Int>(index)) {
                    numbers[i] = static_cast<Int>(index);
                } else {
                    ++overflow;
                }
            }
            if (!is_not_finite(previous)) {
                if (index == previous) order |= ALIGN_ORDER_SAME_PERIOD;
                if (index < previous) order |= ALIGN_ORDER_DESCENDING;
            }
            previous = index;
            if (is_not_finite(smallest) || index < smallest) smallest = index;
            if (is_not_finite(largest) || index > largest) largest = index;
            code = 0;
            // A begin of .M means the period starts before the data and an end of .I means the
            // period is open; any other missing bound sets a missing-bound bit.
            if (is_not_finite(begin)) code |= missing_code_letter(begin) == 'M' ? ALIGN_CODE_BEGIN_BEFORE_DATA : ALIGN_CODE_BEGIN_MISSING;
            if (is_not_finite(end)) code |= missing_code_letter(end) == 'I' ? ALIGN_CODE_END_OPEN : ALIGN_CODE_END_MISSING;
            // The values are replaced in place, so the origin fallback and the relative lookups
            // below read the aligned bounds, not the inputs. With no alignment letter the values
            // stay as they were.
            if (align == 'B') values[i] = begin;
            if (align == 'E') values[i] = end;
            if (align == 'M') values[i] = code == 0 ? (begin + end) * 0.5 : MISSING;
        }
        // Unusable values and values without a period get ALIGN_CODE_NO_PERIOD.
        if (codes != nullptr) codes[i] = code;
        code_union |= code;
        // Once stopped, the origin, relative numbers and summary are all skipped, and codes past
        // this value are left unwritten.
        if (max_errors != 0 && errors >= max_errors) stopped = true;
    }

    int summary_status = 0;
    if (!stopped) {
        // The origin's period.
        double origin = request->origin;
        // When the origin cannot be used, the first usable value stands in, after alignment has
        // already replaced the values.
        if (!usable(origin)) {
            origin = MISSING;
            for (std::int64_t i = 0; i < count; ++i) {
                if (usable(values[i])) {
                    origin = values[i];
                    break;
                }
            }
        }
        double origin_period = MISSING;
        // A missing origin is counted as missing, so without not-found values the call returns
        // ALIGN_SOME_MISSING.
        if (!usable(origin)) {
            ++missing;
        } else {
            double begin, end, season;
            if (P::find(interval_record, origin, &origin_period, &begin, &end, &season) != 0 ||
                is_not_finite(origin_period)) {
                ++not_found;
                origin_period = MISSING;
            }
        }
        if (relative != nullptr && !is_not_finite(origin_period)) {
            // From the scratch array, or from the period numbers when they all fitted, or
            // else by looking each value up again.
            const bool direct = fits<Int>(origin_period) && overflow == 0;
            for (std::int64_t i = 0; i < count; ++i) {
                double number = MISSING;
                if (scratch != nullptr) {
                    number = scratch[i];
                } else if (direct) {
                    // A -1 in numbers is read as no period.
                    if (numbers[i] != -1) number = static_cast<double>(numbers[i]);
                } else if (usable(values[i])) {
                    double index, begin, end, season;
                    // The lookup runs on values[i], which may already hold the aligned bound.
                    if (P::find(interval_record, values[i], &index, &begin, &end, &season) == 0) number = index;
                }
                relative[i] = -1;
                if (is_not_finite(number)) continue;
                // Both numbers go through int64 before subtracting; for example, period 10 against
                // origin period 7 gives 3.
                const double difference =
                    static_cast<double>(double_to_int64(number)) - static_cast<double>(double_to_int64(origin_period));
                if (fits<Int>(difference)) {
                    relative[i] = static_cast<Int>(difference);
                } else {
                    ++overflow;
                    // An overflowing difference counts as an error but does not stop the pass;
                    // relative[i] stays -1.
                    ++errors;
                }
            }
        }

        // Summary.
        double begin, end, season, index;
        // The gap is the last period's number minus the largest found; for a last period 40 and a
        // largest of 35 it is 5.
        if (!is_not_finite(largest) && last_gap != nullptr) {
            P::last_period(interval_record, &begin, &end, &season);
            if (!is_not_finite(begin) && P::find(interval_record, begin, &index, &begin, &end, &season) == 0 &&
                !is_not_finite(index) && fits<Int>(index - largest)) {
                *last_gap = static_cast<Int>(index - largest);
            }
        }
        if (!is_not_finite(smallest) && first_gap != nullptr) {
            // Looking up shift_index + 1 gives the begin of the first period, and find turns that
            // begin back into its number for the gap against smallest.
            if (P::lookup(interval_record, static_cast<double>(P::shift_index(interval_record)) + 1, &begin, &end, &season) == 0 &&
                P::find(interval_record, begin, &index, &begin, &end, &season) == 0 && !is_not_finite(index) &&
                fits<Int>(index - smallest)) {
                *first_gap = static_cast<Int>(index - smallest);
            }
        }
        // The low bound is taken from the smallest period and the high bound from the largest,
        // each by the alignment letter; with no letter the begin is used.
        for (int which = 0; which < 2; ++which) {
            double* out = which == 0 ? low_bound : high_bound;
            const double number = which == 0 ? smallest : largest;
            if (out == nullptr || is_not_finite(number)) continue;
            const int status = P::lookup(interval_record, number, &begin, &end, &season);
            if (status != 0) {
                // A later failing lookup overwrites an earlier status, and the remaining bound is
                // still tried.
                summary_status = status;
                continue;
            }
            *out = chosen_bound(align, begin, end);
        }
    }

    // The scratch array goes back to the allocator that gave it, on every path that reaches here.
    if (scratch != nullptr) allocator->free(allocator, scratch);
    if (order_flags != nullptr) *order_flags = order;
    if (code_flags != nullptr) *code_flags = code_union;
    // For example, one value not found and another missing returns ALIGN_NOT_FOUND.
    if (not_found > 0) return ALIGN_NOT_FOUND;
    if (missing > 0) return ALIGN_SOME_MISSING;
    if (overflow > 0) return ALIGN_OVERFLOW;
    return summary_status;
}

}  // namespace

int align_to_custom_interval(CustomAlignmentRequest* request, const char* align, std::int64_t max_errors,
                             std::int64_t* periods, std::int64_t* relative, std::int32_t* order_flags,
                             std::int32_t* code_flags, std::int32_t* codes, std::int64_t* first_gap,
                             std::int64_t* last_gap, double* low_bound, double* high_bound) {
    return align_series<NarrowPeriods, std::int64_t>(request, align, max_errors, periods, relative, order_flags, code_flags, codes,
                                      first_gap, last_gap, low_bound, high_bound);
}

// With 32-bit outputs, period numbers, differences and gaps outside [-2^31, 2^31) are counted as
// overflow or left at -1.
int align_to_custom_interval_i32(CustomAlignmentRequest* request, const char* align, std::int64_t max_errors,
                                 std::int32_t* periods, std::int32_t* relative, std::int32_t* order_flags,
                                 std::int32_t* code_flags, std::int32_t* codes, std::int32_t* first_gap,
                                 std::int32_t* last_gap, double* low_bound, double* high_bound) {
    return align_series<NarrowPeriods, std::int32_t>(request, align, max_errors, periods, relative, order_flags, code_flags, codes,
                                      first_gap, last_gap, low_bound, high_bound);
}

namespace {

// Holds the catalogue's table in the request's record for one alignment, so that the
// values are not each looked up again, and gives it back afterwards.
class TableForAlignment {
public:
    // Acts only on a custom record that has no table yet; a record that already holds one is left
    // alone and keeps it.
    explicit TableForAlignment(WideCustomAlignmentRequest* request) {
        if (request == nullptr || request->count < 1 || request->interval_record.kind != KIND_CUSTOM ||
            request->interval_record.custom_table != nullptr) {
            return;
        }
        record_ = &request->interval_record;
        // The table is installed only when loading succeeds.
        if (load_custom_interval_wide(record_, &table_) == 0) record_->custom_table = table_;
    }
    // The record's pointer is cleared before release, so the record never refers to a released
    // table.
    ~TableForAlignment() {
        if (record_ != nullptr) record_->custom_table = nullptr;
        if (table_ != nullptr && table_->release != nullptr) table_->release(table_);
    }
    // Copies are forbidden so that the table is released exactly once.
    TableForAlignment(const TableForAlignment&) = delete;
    TableForAlignment& operator=(const TableForAlignment&) = delete;

private:
    WideIntervalSpec* record_ = nullptr;
    CustomIntervalTable* table_ = nullptr;
};

}  // namespace

int align_to_custom_interval_wide(WideCustomAlignmentRequest* request, const char16_t* align,
                                  std::int64_t max_errors, std::int64_t* periods, std::int64_t* relative,
                                  std::int32_t* order_flags, std::int32_t* code_flags, std::int32_t* codes,
                                  std::int64_t* first_gap, std::int64_t* last_gap, double* low_bound,
                                  double* high_bound) {
    // The table stays installed for the whole alignment and is given back when align_series
    // returns.
    TableForAlignment table(request);
    return align_series<WidePeriods, std::int64_t>(request, align, max_errors, periods, relative, order_flags,
                                                   code_flags, codes, first_gap, last_gap, low_bound, high_bound);
}

int align_to_custom_interval_i32_wide(WideCustomAlignmentRequest* request, const char16_t* align,
                                      std::int64_t max_errors, std::int32_t* periods, std::int32_t* relative,
                                      std::int32_t* order_flags, std::int32_t* code_flags, std::int32_t* codes,
                                      std::int32_t* first_gap, std::int32_t* last_gap, double* low_bound,
                                      double* high_bound) {
    TableForAlignment table(request);
    return align_series<WidePeriods, std::int32_t>(request, align, max_errors, periods, relative, order_flags,
                                                   code_flags, codes, first_gap, last_gap, low_bound, high_bound);
}
