// Evaluating events over a time axis: one event by its class (SIMPLE and DATEKEY events by
// their timing values and key names, COMB events by folding their members, PREDEF events
// by their predefined member), events by name, outliers, lists of events into a matrix,
// and the summary of a value vector. The axis and result records are in event_axis.h.
//
// Value vectors hold one double per axis point and live in the pool the caller names (or
// the set's current pool for the entry points that take a pool place); nothing is freed
// singly but the sub-pools an evaluation makes for its occurrences, which it destroys
// before it returns. A failed allocation is reported to the host (its size, then
// ERR_OUT_OF_MEMORY with severity 0) and answered with EVAL_OUT_OF_MEMORY, the missing
// block untouched; an axis of AXIS_POINTS_LIMIT points or more is such a failure without
// asking the host. A sub-pool the host cannot make is reported (its status, then
// ERR_HOST_CALL_FAILED with severity 9) and the evaluation goes on without one: the
// routines that need it then answer EVAL_NO_POOL.
//
// References that lead back to an event being evaluated end there: a COMB member that is
// an event whose members are being folded is not found (EVAL_NOT_FOUND), and a key name
// that leads back to an event whose occurrences are being collected is not followed (note
// 883/605 naming the loop, once per loop in the set's call; status 13, and 883/603 for
// each event whose key led to it). A chain of references is followed EVALUATION_DEPTH_LIMIT
// events deep: a COMB member beyond is not found, and a key name beyond ends as a key
// naming no event does (13, and 883/603 for each event whose key led to it), its note
// 883/606 naming the key and the last event followed instead of 883/602. Each of these
// notes is written once in the set's call for the event it names, in the order in which
// following every path on its own would first write it.
//
// An event that key names reach again is collected once for each way of reaching it that
// can change what it gives (reached_events.h), not once per path.
#pragma once

#include <cstdint>

#include "events/evaluation/event_axis.h"

struct EventSet;

// Status 13: a key name names no event of the set.
inline constexpr std::int32_t EVAL_KEY_NOT_FOUND = 13;
// Deepest chain of COMB members, and of key names, that is followed.
inline constexpr int EVALUATION_DEPTH_LIMIT = 256;

// ---- One event ------------------------------------------------------------------------

// Evaluates the event over the axis into *vector (taken from `pool`, flags 8198, when it
// is null; the vector is filled with MISSING first). SIMPLE events are evaluated against
// the set's parent, DATEKEY events against the set itself when it is an EVENTDS set, else
// its parent; COMB events fold their members' vectors by their rule (MULT and AND start
// from 1.0, the others from nothing), each member found in the set or made there as a
// predefined event; a COMB member that several members of the COMB events reached name is
// evaluated once and its vector folded for each of them (the values, statuses and notes of
// evaluating it anew each time); PREDEF events by evaluate_predefined_event. Every value that is not a
// number becomes 0 before the vector is returned; other classes give 0 and the vector all
// MISSING. Statuses: 0; 1 no pool; 10 fewer than one point (*vector untouched); 1016; the
// statuses of the class evaluators. SIMPLE, DATEKEY and COMB failures leave a vector of
// zeros, among them 3 for a COMB member found nowhere; PREDEF failures a cleaned vector.
std::int32_t evaluate_event(EventSet* set, const EventDefinition* definition,
                            const EvaluationRange* range, double** vector, MemoryPool* pool);

// A PREDEF event: its first member must be WEASTER (else 3, also without members); the
// key is the member's name without its first letter, whose occurrences (dates of the key,
// or a custom interval's season) each get the event's value by apply_predefined_shape.
// The vector is refilled with MISSING (taken from the pool when null) and cleaned as
// evaluate_event cleans it. 31 for another class; 1; 10; 15 when an occurrence cannot be
// placed (the vector then as it stands); the date routines' failures.
std::int32_t evaluate_predefined_event(const EventDefinition* definition,
                                       const EvaluationRange* range, double** vector,
                                       MemoryPool* pool);

// Combines the event's resolved value into the cells one occurrence reaches: without a
// pulse in effect the occurrence's cell moved by the shift, widened by the durations (a
// stored 0 reaching the axis edge); with one, its window in pulse periods. A timing kind
// other than observations on an observation axis places nothing. 0, 14 from the rule, or
// 15 when the occurrence cannot be placed on the axis.
std::int32_t apply_predefined_shape(const double* occurrence, std::int32_t timing_kind,
                                    const EventDefinition* definition,
                                    const EvaluationRange* range, double* vector);

// ---- SIMPLE and DATEKEY events ----------------------------------------------------------

// Evaluates a SIMPLE or DATEKEY event: each timing value (repeated every PERIOD when one
// was given and its dates can be found, else placed as it is) and each key name (dates of
// a predefined key, seasons of a custom interval, or the occurrences of the event of the
// set it names, which keeps its own pulse and durations) places the event's shape, the
// placements combined by the event's rule. Under AND each group (the timing values
// together, when there are any, then each key name) is placed alone, its empty cells
// counting 0, and folded into the result. A DATEKEY event is placed as a POINT and its
// values become 1.0 where non-zero (the definition is not changed). `set` is where key
// names of other events are looked up. The vector as evaluate_event takes it, MISSING
// first; values that are not numbers end as 0. Statuses: 0; 31 another class; 1; 10;
// 1016; 16 neither timing values nor key names, and 15 an occurrence that cannot be
// placed, both leaving zeros; otherwise the last failure a date routine, a referenced
// event's occurrences or a shape reported (13 for a key naming no event, with 883/602).
std::int32_t evaluate_simple_event(const EventDefinition* definition, const EventSet* set,
                                   const EvaluationRange* range, double** vector,
                                   MemoryPool* pool);

// The occurrences of an event reached through a key name: its timing values (repeated by
// its PERIOD where the dates can be found, else as they are) and, recursively, those of
// its key names, in order, each with its timing kind. *dates and *kinds start null and
// grow in `pool`; *count is their length. 0, 13 for a key naming no event (883/602, and
// 883/603 where a deeper key did), 1016, or a date routine's failure; what was collected
// before a failure stays in the arrays.
std::int32_t collect_event_timing(const EventDefinition* event, const EventSet* set,
                                  const EvaluationRange* range, MemoryPool* pool, double** dates,
                                  std::int64_t* count, std::int32_t** kinds);

// The placement of evaluate_simple_event on a vector the caller owns and has filled: an
// unknown type is 21 before the class is looked at (31); a DATEKEY event keeps its own
// type and values; without timing values and key names the vector is filled with MISSING
// and 16 returned; nothing is zeroed or cleaned.
std::int32_t evaluate_simple_event_alt(const EventDefinition* definition, const EventSet* set,
                                       const EvaluationRange* range, double* vector);

// ---- By name and by list ----------------------------------------------------------------

// The event of that name in the set, or the predefined event it stands for (made in the
// set), evaluated into a new vector of the pool (*pool, or the set's current pool when
// null, which it then becomes), with its summary. Null with *status: 2 no set; 3 no such
// event; 33 a COMPLEX or PREDEFCOMP event, 31 another class that is not SIMPLE, COMB or
// PREDEF (DATEKEY too); the failure of the pool or the evaluation; 1016.
EventVector* evaluate_event_by_name(const char* name, EventSet* set, const EvaluationRange* range,
                                    MemoryPool** pool, std::int32_t* status);

// An AO (outlier kind 1) or LS (2) outlier at a time of the timing kind, evaluated as
// evaluate_event_by_name evaluates its name, which is written into `name` (at most 32
// characters and a NUL, so it holds 33): the prefix, the time and the suffix D, DT (the
// time's colons as h, m and s) or OBS, such as AO01JAN2020D. 21 for another outlier kind
// or timing kind.
EventVector* evaluate_outlier_event(std::int32_t outlier_kind, double time, std::int32_t timing_kind,
                                    char* name, EventSet* set, const EvaluationRange* range,
                                    MemoryPool** pool, std::int32_t* status);

// One row of values per name of the list (only the members' names are read), in order,
// with each row's all-zero and constant flags. A name that is no event of the set ends
// the matrix with 3, an evaluation failure with its status: the rows made so far are
// returned (null before the first). Events of classes other than SIMPLE, COMB and PREDEF
// get a row of zeros. 10 fewer than one point; 2 no set; 1016, also for names × points of
// AXIS_POINTS_LIMIT or more.
EventMatrix* evaluate_event_matrix(const EventMember* names, EventSet* set,
                                   const EvaluationRange* range, MemoryPool** pool,
                                   std::int32_t* status);

// Fills the vector's all-zero and constant flags and its largest and smallest non-zero
// magnitudes from its values. 0, or 10 for a count of 0 or less (flags 1, magnitudes 0).
std::int32_t summarize_event_vector(EventVector* vector);
