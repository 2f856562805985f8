#include "events/statistics/order_statistics.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// A weighted target that lies this little above a boundary counts as on it: the sums of
// scaled weights are formed in different orders and may differ in their last bits.
constexpr double BOUNDARY_TOLERANCE = 1.0000000000002274;
// Weights adding up to no more than this cannot be scaled.
constexpr double SMALLEST_WEIGHT_SUM = 1e-12;
// Positions of elements equal to the current minimum or maximum recorded per end-pass scan.
constexpr int EQUAL_LIST = 32;
// Intervals of at most this many positions (plus one) are sorted by insertion.
constexpr int SMALL_INTERVAL = 10;
// Pending intervals. The larger part of every split is pushed first, so the smaller is
// taken next and the stack never holds more entries than the bits of a position.
constexpr int STACK_DEPTH = 64;

template <typename Pos>
struct Pending {
    std::int32_t first_rank;
    std::int32_t last_rank;
    Pos first;
    Pos last;
    double below;   // cumulative weight below `first`
};

template <typename Pos, bool Weighted, bool WithPayload>
class Selection {
public:
    Selection(const OrderStatisticRequest<Pos>& request, double scale)
        : n_(request.n),
          v_(request.values),
          w_(request.weights),
          m_(request.m),
          ranks_(request.ranks),
          out_(request.out),
          next_(request.next),
          payload_(static_cast<unsigned char*>(request.payload)),
          size_(static_cast<std::size_t>(request.size)),
          swap_(request.swap),
          scale_(scale) {}

    int run() {
        if (rank(0) <= 0 || rank(m_ - 1) >= static_cast<double>(n_ - 1)) return end_pass();
        Pending<Pos> first{0, m_ - 1, 0, n_ - 1, 0.0};
        return interval_pass(first);
    }

private:
    // Scaled weight of the element at position i (1 without weights).
    double weight(Pos i) const {
        if constexpr (Weighted) {
            return w_[i] * scale_;
        } else {
            (void)i;
            return 1.0;
        }
    }

    // The rank the phases work with. Without weights a rank answers as its ceiling does
    // (x(ceil r) and x(ceil r + 1)), so fractional ranks are answered as whole ones and
    // every phase gives the same answer for them.
    double rank(std::int32_t k) const {
        if constexpr (Weighted) {
            return ranks_[k];
        } else {
            return std::ceil(ranks_[k]);
        }
    }

    void exchange(Pos a, Pos b) {
        if (a == b) return;
        std::swap(v_[a], v_[b]);
        if constexpr (Weighted) std::swap(w_[a], w_[b]);
        if constexpr (WithPayload) {
            unsigned char* pa = payload_ + static_cast<std::size_t>(a) * size_;
            unsigned char* pb = payload_ + static_cast<std::size_t>(b) * size_;
            std::memcpy(swap_, pa, size_);
            std::memcpy(pa, pb, size_);
            std::memcpy(pb, swap_, size_);
        }
    }

    void answer(std::int32_t k, double value, double follower) {
        out_[k] = value;
        if (next_ != nullptr) next_[k] = follower;
    }

    // The value after position q in sorted order: everything above an active range or a
    // pending interval is already in its sorted place; the top value follows itself.
    double follower(Pos q) const { return q < n_ - 1 ? v_[q + 1] : v_[q]; }

    // ---- End pass: peels the smallest and largest values while ranks sit at the ends.
    // Under weights only its first scan counts: it answers the ranks at or below 0 and at
    // or above n - 1, and the interval pass answers the rest.

    int end_pass() {
        Pos lo = 0;
        Pos hi = n_ - 1;
        double below = 0;   // weight below lo
        double above = 0;   // weight above hi
        std::int32_t i = 0;
        std::int32_t j = m_ - 1;
        const double top = static_cast<double>(n_ - 1);
        for (;;) {
            if (lo > hi) {
                // Every element is in its sorted place: walk the weights over the array.
                answer_sorted(i, j, 0, n_ - 1, 0.0);
                return ORDER_DONE;
            }
            const bool low = below >= rank(i);
            const bool high = rank(j) >= top - above;
            if (!low && !high) {
                Pending<Pos> rest{i, j, lo, hi, below};
                return interval_pass(rest);
            }

            // One scan of the active range: minimum (its equal list and the second smallest)
            // and maximum (its equal list). Both start from the first element, so that
            // infinities are found like any other value.
            Pos low_list[EQUAL_LIST];
            Pos high_list[EQUAL_LIST];
            double minimum = v_[lo];
            double maximum = v_[lo];
            double second = std::numeric_limits<double>::infinity();
            std::int64_t low_count = 1;
            std::int64_t high_count = 1;
            low_list[0] = lo;
            high_list[0] = lo;
            for (Pos k = lo + 1; k <= hi; ++k) {
                const double x = v_[k];
                if (x < minimum) {
                    second = minimum;
                    minimum = x;
                    low_list[0] = k;
                    low_count = 1;
                } else if (x == minimum) {
                    if (low_count < EQUAL_LIST) low_list[low_count] = k;
                    ++low_count;
                } else if (x < second) {
                    second = x;
                }
                if (x > maximum) {
                    maximum = x;
                    high_list[0] = k;
                    high_count = 1;
                } else if (x == maximum) {
                    if (high_count < EQUAL_LIST) high_list[high_count] = k;
                    ++high_count;
                }
            }

            if (!(minimum < maximum)) {
                // One value fills the range (or values that compare with nothing): every
                // pending rank lies in it. A rank at the top of the range is followed by
                // the value above the range.
                for (std::int32_t k = i; k <= j; ++k) {
                    answer(k, minimum, rank(k) >= top - above ? follower(hi) : minimum);
                }
                return ORDER_DONE;
            }

            // Answers before the groups are moved.
            while (i <= j && rank(i) <= below) {
                answer(i, minimum, below > rank(i) || low_count > 1 ? minimum : second);
                ++i;
            }
            // A rank at the top of the range takes the maximum, followed by the value above
            // the range; this also supplies the follower where the low side had none.
            const double above_range = hi < n_ - 1 ? v_[hi + 1] : maximum;
            while (j >= 0 && rank(j) >= top - above) {
                answer(j, maximum, above_range);
                --j;
            }
            if (j < i) return ORDER_DONE;
            if constexpr (Weighted) {
                // The rules below count elements, as unit weights do. Under weights the
                // ranks left (all strictly inside 0 .. n-1) are answered by the cumulative
                // weights over the whole array, as they would be if asked alone.
                Pending<Pos> rest{i, j, 0, n_ - 1, 0.0};
                return interval_pass(rest);
            }

            // Moving the groups: the minima to lo, lo+1, ..., the maxima to hi, hi-1, ...
            Pos low_end = lo;      // one past the low group
            Pos high_start = hi;   // one before the high group
            if (low) {
                const int listed = low_count < EQUAL_LIST ? static_cast<int>(low_count) : EQUAL_LIST;
                for (int k = 0; k < listed; ++k) {
                    const Pos target = lo + k;
                    const Pos source = low_list[k];
                    if (source == target) continue;
                    exchange(source, target);
                    // A listed maximum that stood at the target is now at the source.
                    for (int h = 0; h < EQUAL_LIST && h < high_count; ++h) {
                        if (high_list[h] == target) high_list[h] = source;
                    }
                }
                low_end = lo + listed;
            }
            if (high) {
                const int listed =
                    high_count < EQUAL_LIST ? static_cast<int>(high_count) : EQUAL_LIST;
                for (int k = 0; k < listed; ++k) {
                    const Pos target = hi - k;
                    const Pos source = high_list[k];
                    if (source == target) continue;
                    exchange(source, target);
                    for (int h = k + 1; h < listed; ++h) {
                        if (high_list[h] == target) high_list[h] = source;
                    }
                }
                high_start = hi - listed;
            }
            const bool more_low = low && low_count > EQUAL_LIST;
            const bool more_high = high && high_count > EQUAL_LIST;
            if (more_low || more_high) {
                // The elements beyond the recorded ones: minima up behind the moved ones,
                // maxima down in front of theirs.
                Pos k = low_end;
                while (k <= high_start) {
                    if (more_low && v_[k] == minimum) {
                        exchange(low_end, k);
                        ++low_end;
                        ++k;
                    } else if (more_high && v_[k] == maximum) {
                        exchange(k, high_start);
                        --high_start;
                    } else {
                        ++k;
                    }
                }
            }
            // Unit weights from here on: the groups weigh what they count.
            if (low) below += static_cast<double>(low_end - lo);
            if (high) above += static_cast<double>(hi - high_start);

            // Answers after the move.
            while (i <= j && below >= rank(i) + 1) {
                answer(i, minimum, below >= rank(i) + 2 ? minimum : second);
                ++i;
            }
            while (j >= i && above >= static_cast<double>(n_) - rank(j)) {
                answer(j, maximum, maximum);
                --j;
            }
            if (j < i) return ORDER_DONE;

            lo = low_end;
            hi = high_start;
        }
    }

    // ---- Interval pass: selection by three-way partitioning on an explicit stack.

    int interval_pass(const Pending<Pos>& first) {
        Pending<Pos> stack[STACK_DEPTH];
        int depth = 0;
        stack[depth++] = first;
        while (depth > 0) {
            const Pending<Pos> t = stack[--depth];
            if (t.last_rank < t.first_rank) continue;
            if (t.first == t.last) {
                for (std::int32_t k = t.first_rank; k <= t.last_rank; ++k) {
                    answer(k, v_[t.first], v_[t.first]);
                }
                continue;
            }
            if (t.last - t.first < SMALL_INTERVAL) {
                insertion_sort(t.first, t.last);
                answer_sorted(t.first_rank, t.last_rank, t.first, t.last, t.below);
                continue;
            }
            split(t, stack, depth);
        }
        return ORDER_DONE;
    }

    void insertion_sort(Pos first, Pos last) {
        for (Pos k = first + 1; k <= last; ++k) {
            for (Pos i = k; i > first && v_[i] < v_[i - 1]; --i) exchange(i, i - 1);
        }
    }

    // Answers ranks a..b from the sorted positions first..last, `below` the weight under
    // them; their targets wait in out.
    void answer_sorted(std::int32_t a, std::int32_t b, Pos first, Pos last, double below) {
        if (a > b) return;
        if constexpr (!Weighted) {
            const double span = static_cast<double>(last - first + 1);
            for (std::int32_t k = a; k <= b; ++k) {
                // The target counts positions: position first + offset - 1 reaches it and
                // the next position holds its follower (never past the array).
                double offset = out_[k] - below;
                if (!(offset >= 1)) offset = 1;
                if (offset > span) offset = span;
                const Pos s = first + static_cast<Pos>(offset);
                answer(k, v_[s - 1], s <= n_ - 1 ? v_[s] : v_[n_ - 1]);
            }
        } else {
            Pos e = first;
            std::int32_t k = a;
            double remaining = out_[a] - below;
            while (k <= b) {
                const double w = weight(e);
                const bool inside = w > remaining;
                const bool on_boundary = !inside && remaining <= w * BOUNDARY_TOLERANCE;
                if (inside || on_boundary || e == last) {
                    // A target the last element does not quite reach (rounding of the
                    // weight sums) is answered by it: the walk never leaves the interval.
                    const double target = out_[k];
                    answer(k, v_[e], inside ? v_[e] : follower(e));
                    ++k;
                    if (k <= b) remaining += out_[k] - target;
                } else {
                    remaining -= w;
                    ++e;
                }
            }
        }
    }

    // Median of three values.
    static double med3(double x, double y, double w) {
        if ((x <= y && y <= w) || (w <= y && y <= x)) return y;
        if (y > x) return x > w ? x : w;
        return x < w ? x : w;
    }

    double choose_pivot(Pos p, Pos q) const {
        const Pos z = q - p + 1;
        if (z > 40) {
            const Pos mid = p + z / 2;
            const double a = med3(v_[p], v_[p + z / 8], v_[p + z / 4]);
            const double b = med3(v_[mid - z / 8], v_[mid], v_[mid + z / 8]);
            const double c = med3(v_[q - z / 4], v_[q - z / 8], v_[q]);
            return med3(a, b, c);
        }
        return med3(v_[p], v_[p + z / 2], v_[q]);
    }

    void split(const Pending<Pos>& t, Pending<Pos>* stack, int& depth) {
        const Pos p = t.first;
        const Pos q = t.last;
        const double pivot = choose_pivot(p, q);

        // Three-way partition: equal elements are swapped to both ends while the others
        // are partitioned, then gathered between the smaller and the larger ones. Weights
        // are summed on the way (without weights the totals come from the positions).
        double below_weight = 0;
        double equal_weight = 0;
        Pos a = p, b = p, c = q, d = q;
        for (;;) {
            while (b <= c && v_[b] <= pivot) {
                if (v_[b] == pivot) {
                    if constexpr (Weighted) equal_weight += weight(b);
                    exchange(a, b);
                    ++a;
                } else {
                    if constexpr (Weighted) below_weight += weight(b);
                }
                ++b;
            }
            while (b <= c && v_[c] >= pivot) {
                if (v_[c] == pivot) {
                    if constexpr (Weighted) equal_weight += weight(c);
                    exchange(c, d);
                    --d;
                }
                --c;
            }
            if (b > c) break;
            if constexpr (Weighted) below_weight += weight(c);
            exchange(b, c);
            ++b;
            --c;
        }
        const Pos left_equal = a - p;
        const Pos below_count = b - a;
        const Pos above_count = d - c;
        const Pos right_equal = q - d;
        Pos s = left_equal < below_count ? left_equal : below_count;
        for (Pos k = 0; k < s; ++k) exchange(p + k, b - s + k);
        s = right_equal < above_count ? right_equal : above_count;
        for (Pos k = 0; k < s; ++k) exchange(b + k, q - s + 1 + k);
        if constexpr (!Weighted) {
            // Without weights the totals are counts of positions.
            below_weight = static_cast<double>(below_count);
            equal_weight = static_cast<double>(left_equal + right_equal);
        }
        const Pos equal_first = p + below_count;          // first equal position
        const Pos above_first = q - above_count + 1;      // first larger position

        // Splitting the ranks by their targets: below B to the smaller elements; at B the
        // largest smaller element followed by the pivot; up to E the pivot, followed at E by
        // the smallest larger element; beyond E to the larger elements.
        const double B = t.below + below_weight;
        const double E = B + equal_weight;
        std::int32_t k = t.first_rank;
        if (below_count > 0) {
            while (k <= t.last_rank && out_[k] < B) ++k;
        }
        const std::int32_t below_last_rank = k - 1;
        if (below_count > 0 && k <= t.last_rank && reaches(out_[k], B)) {
            double largest = v_[p];
            for (Pos i = p + 1; i < equal_first; ++i) {
                if (v_[i] > largest) largest = v_[i];
            }
            while (k <= t.last_rank && reaches(out_[k], B)) answer(k++, largest, pivot);
        }
        bool have_smallest = false;
        double smallest = 0;
        while (k <= t.last_rank) {
            const double target = out_[k];
            const bool at_top = reaches(target, E) || !(target < E);
            if (at_top && !reaches(target, E) && above_count > 0) break;
            if (at_top) {
                if (!have_smallest) {
                    smallest = follower(q);
                    if (above_count > 0) {
                        smallest = v_[above_first];
                        for (Pos i = above_first + 1; i <= q; ++i) {
                            if (v_[i] < smallest) smallest = v_[i];
                        }
                    }
                    have_smallest = true;
                }
                answer(k, pivot, smallest);
            } else {
                answer(k, pivot, pivot);
            }
            ++k;
        }
        const std::int32_t above_first_rank = k;

        Pending<Pos> lower{t.first_rank, below_last_rank, p, equal_first - 1, t.below};
        Pending<Pos> upper{above_first_rank, t.last_rank, above_first, q, E};
        const bool push_lower = below_last_rank >= t.first_rank;
        const bool push_upper = t.last_rank >= above_first_rank;
        // The larger part first, so that the smaller is taken next.
        if (push_lower && push_upper && below_count < above_count) {
            stack[depth++] = upper;
            stack[depth++] = lower;
        } else {
            if (push_lower) stack[depth++] = lower;
            if (push_upper) stack[depth++] = upper;
        }
    }

    // Whether a target lies on the boundary X: exactly without weights, within the
    // tolerance above it with weights.
    static bool reaches(double target, double X) {
        if constexpr (Weighted) {
            return X <= target && target <= X * BOUNDARY_TOLERANCE;
        } else {
            return target == X;
        }
    }

    Pos n_;
    double* v_;
    double* w_;
    std::int32_t m_;
    const double* ranks_;
    double* out_;
    double* next_;
    unsigned char* payload_;
    std::size_t size_;
    void* swap_;
    double scale_;
};

template <typename Pos>
int select(const OrderStatisticRequest<Pos>& r) {
    // Validation: nothing is written before it is passed.
    if (r.n < 1 || r.m < 1 || r.values == nullptr || r.ranks == nullptr || r.out == nullptr) {
        return ORDER_INVALID_REQUEST;
    }
    if (r.payload != nullptr && (r.size < 1 || r.swap == nullptr)) return ORDER_INVALID_REQUEST;
    if (!(r.ranks[0] >= -1)) return ORDER_INVALID_REQUEST;
    for (std::int32_t k = 1; k < r.m; ++k) {
        if (!(r.ranks[k - 1] <= r.ranks[k])) return ORDER_INVALID_REQUEST;
    }
    if (r.weights == nullptr && !(r.ranks[r.m - 1] <= static_cast<double>(r.n - 1))) {
        return ORDER_INVALID_REQUEST;
    }

    // The targets: rank + 1 (the ceiling of the rank + 1 without weights).
    if (r.weights == nullptr) {
        for (std::int32_t k = 0; k < r.m; ++k) r.out[k] = std::ceil(r.ranks[k]) + 1;
    } else {
        for (std::int32_t k = 0; k < r.m; ++k) r.out[k] = r.ranks[k] + 1;
    }

    double scale = 1;
    if (r.weights != nullptr) {
        double sum = 0;
        for (Pos i = 0; i < r.n; ++i) sum += r.weights[i];
        if (!(sum > SMALLEST_WEIGHT_SUM)) return ORDER_WEIGHTS_TOO_SMALL;
        scale = static_cast<double>(r.n) / sum;
    }

    if (r.weights != nullptr) {
        if (r.payload != nullptr) return Selection<Pos, true, true>(r, scale).run();
        return Selection<Pos, true, false>(r, scale).run();
    }
    if (r.payload != nullptr) return Selection<Pos, false, true>(r, scale).run();
    return Selection<Pos, false, false>(r, scale).run();
}

}  // namespace

int select_order_statistics(std::int32_t n, double* values, double* weights, std::int32_t m,
                            const double* ranks, double* out, double* next, void* payload,
                            std::int32_t size, void* swap) {
    return select(OrderStatisticRequest<std::int32_t>{n, values, weights, m, ranks, out, next,
                                                      payload, size, swap});
}

int select_order_statistics_wide(std::int64_t n, double* values, double* weights,
                                 std::int32_t m, const double* ranks, double* out, double* next,
                                 void* payload, std::int32_t size, void* swap) {
    return select(OrderStatisticRequest<std::int64_t>{n, values, weights, m, ranks, out, next,
                                                      payload, size, swap});
}

int select_median(std::int64_t count, double* values, double* median) {
    if (count < 1) return ORDER_INVALID_REQUEST;
    const bool even = count % 2 == 0;
    const double rank = static_cast<double>(even ? count / 2 - 1 : count / 2);
    double out = 0;
    double next = 0;
    const int status =
        count > std::numeric_limits<std::int32_t>::max()
            ? select_order_statistics_wide(count, values, nullptr, 1, &rank, &out,
                                           even ? &next : nullptr, nullptr, 0, nullptr)
            : select_order_statistics(static_cast<std::int32_t>(count), values, nullptr, 1,
                                      &rank, &out, even ? &next : nullptr, nullptr, 0, nullptr);
    if (status == ORDER_DONE) *median = even ? std::midpoint(out, next) : out;
    return status;
}
