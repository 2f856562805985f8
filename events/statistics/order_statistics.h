// Order statistics of an array of doubles, selected in place: for each requested rank the
// value a full ascending sort would put there, optionally under weights, optionally with
// the value that follows it, with payload records moved in step with the values.
#pragma once

#include <cstdint>

enum OrderStatisticStatus : int {
    ORDER_DONE = 0,
    ORDER_INVALID_REQUEST = -1,   // nothing is written
    ORDER_WEIGHTS_TOO_SMALL = -2, // the weights add up to at most 1e-12; out holds the targets
};

// The arguments of one selection, in the order the entry points take them. Pos is the
// type of positions: 32-bit for select_order_statistics, 64-bit for the wide form.
template <typename Pos>
struct OrderStatisticRequest {
    Pos n;                 // number of values, at least 1
    double* values;        // reordered in place
    double* weights;       // moved with the values; null: weight 1 each
    std::int32_t m;        // number of ranks, at least 1
    const double* ranks;   // 0-based, ascending, the first at least -1
    double* out;           // the statistic of each rank (working storage during the call)
    double* next;          // the follower of each statistic, or null
    void* payload;         // n records of `size` bytes moved with the values, or null
    std::int32_t size;     // payload record size, at least 1 with payload
    void* swap;            // one record of `size` bytes, needed with payload
};

// Without weights rank r answers x(ceil r) and its follower x(ceil r + 1) (x(n-1) at the
// top; rank -1 answers the minimum in both). With weights (scaled to add up to n) a rank
// answers the first value whose cumulative weight reaches r + 1, and the follower is the
// value after it when r + 1 falls on that value's upper boundary. No memory is taken.
int select_order_statistics(std::int32_t n, double* values, double* weights, std::int32_t m,
                            const double* ranks, double* out, double* next, void* payload,
                            std::int32_t size, void* swap);

// The same with 64-bit positions, for more than 2147483647 values.
int select_order_statistics_wide(std::int64_t n, double* values, double* weights,
                                 std::int32_t m, const double* ranks, double* out, double* next,
                                 void* payload, std::int32_t size, void* swap);

// The median of `count` values (reordered in place): the value of rank count/2 when count
// is odd, the mean of ranks count/2 - 1 and count/2 when it is even, selected with the
// wide form when count needs it. Returns the selection's status; *median is written only
// when it is ORDER_DONE.
int select_median(std::int64_t count, double* values, double* median);
