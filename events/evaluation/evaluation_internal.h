// What the evaluators of the event classes share: value vectors, the sub-pool of one
// evaluation, and the chains that stop references leading back to an event in progress.
#pragma once

#include <cstdint>

#include "events/evaluation/evaluation.h"

// A block of `count` doubles from the pool with `flags`, or null with the failure reported
// (the size, then ERR_OUT_OF_MEMORY with severity 0); a count of AXIS_POINTS_LIMIT or more
// is such a failure without asking the host.
double* take_value_vector(MemoryPool* pool, std::int64_t count, int flags);

void fill_values(double* values, std::int64_t count, double value);

// The vector of an evaluation ready to be filled: EVAL_NO_POOL without a pool,
// EVAL_NO_POINTS for fewer than one point (*vector untouched), EVAL_OUT_OF_MEMORY when a
// null *vector cannot be taken from the pool (flags 8198); else 0 with every value MISSING.
std::int32_t ready_vector(MemoryPool* pool, const EvaluationRange* range, double** vector);

// Every value that is not a number becomes 0.
void clean_values(double* values, std::int64_t count);

// Point and level-shift windows counted rather than combined one by one. Every window an
// event places combines the same value by the same rule, so a cell that starts missing ends
// with what that value combined c times gives, c being the number of windows covering it.
// count_point_shape marks a window in `counts` (n doubles, 0 at the start) where it begins
// and after it ends, in constant time however long the window (an unbounded run to an axis
// edge too); write_point_counts then sums the marks in one pass and writes every cell: the
// same values, bit for bit, as placing each window with place_point_shape would have left
// in a vector of MISSING, for a known rule. Statuses as place_point_shape's;
// write_point_counts returns EVAL_OUT_OF_MEMORY (reported, the values 0) when the table of
// combined values cannot be had.
std::int32_t count_point_shape(const double* value, std::int32_t kind, const EventDefinition* definition,
                               const EventDefinition* member, const EvaluationRange* range, double* counts);
std::int32_t write_point_counts(const EventDefinition* definition, std::int64_t n, double* values,
                                MemoryPool* pool);

// A sub-pool of the task for one evaluation, destroyed when it goes out of scope. One the
// host cannot make is reported (its status, then ERR_HOST_CALL_FAILED, severity 9) and
// left null.
class EvaluationSubPool {
public:
    EvaluationSubPool();
    ~EvaluationSubPool();
    EvaluationSubPool(const EvaluationSubPool&) = delete;
    EvaluationSubPool& operator=(const EvaluationSubPool&) = delete;
    MemoryPool* get() const { return pool_; }

private:
    MemoryPool* pool_ = nullptr;
};

// The events in progress on one kind of reference (COMB members, or key names), innermost
// first.
struct EvaluationChain {
    const EventDefinition* event;
    const EvaluationChain* outer;
    int depth;
};

// Whether the event is in progress on the chain, or the chain is already too deep to follow
// one more reference.
bool chain_refuses(const EvaluationChain* chain, const EventDefinition* event);

// Whether the event is in progress on the chain.
bool chain_holds(const EvaluationChain* chain, const EventDefinition* event);

// A key name of the chain's innermost event names `event`, which is in progress further out:
// note 883/605 with the loop, the names from `event` round to it again ("A -> B -> A"; one
// too long to show whole keeps its first names, then "... -> A"). Every event on the loop
// is marked, so that the loop is noted once in the set's call from whichever event it is
// reached: nothing is noted when the innermost event, whose key closes the loop, is marked.
void note_key_loop(const EvaluationChain* chain, const EventDefinition* event);

// The note on key name `key` (0 first) of the chain's innermost event, which is not
// followed: 883/602 when it names no event (`found` null), the loop's note 883/605 when the
// event it names is in progress on the chain, else 883/606 (the key name, the innermost
// event, the limit): the chain already holds EVALUATION_DEPTH_LIMIT events, and the key
// would lead deeper. Each is written once in the set's call: 602 once for each key of an
// event, 606 once for each event a key names.
void note_key_not_followed(const EvaluationChain* chain, const EventDefinition* found, const char* name,
                           std::int32_t key);

// Note 883/603 on `name`, a key naming `found`, whose occurrences could not all be
// collected because a key name reached through it names no event or is not followed: once
// for each such event in the set's call.
void note_key_unfollowed(const EventDefinition* found, const char* name);
