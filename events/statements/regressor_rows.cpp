// The rows of the dummy tables: event vectors through the scratch files into the row
// buffer, and the row callback that supplies the time ID and the copied input values
// (output_tables.h).
#include <algorithm>
#include <cstring>

#include "events/datasets/event_data_sets.h"
#include "events/evaluation/evaluation.h"
#include "events/sets/event_set.h"
#include "events/statements/output_tables.h"
#include "events/statements/output_tables_internal.h"
#include "events/statements/utility_files.h"
#include "frame/allocation.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/interval_arith.h"

namespace {

// Catalogue 883: the notes of evaluated events.
constexpr int NOTE_SUPPRESSED = 3;
constexpr int NOTE_ALL_ZERO = 462;
constexpr int NOTE_CONSTANT = 463;
constexpr int NOTE_CANNOT_PLACE = 472;

// The notes about one evaluated event, while the set's notes issued are within its limit.
void note_event(EventSet* set, const EventDefinition* event, std::int32_t status, const EventVector& summary) {
    if (set->notes_issued > set->note_limit) return;
    TaskContext* context = current_task_context();
    const int name_length = std::clamp<int>(event->name_length, 0, EVENT_NAME_MAX);
    if (status == EVAL_CANNOT_PLACE) host_put_message(context, MSGCAT_EVENTS, NOTE_CANNOT_PLACE, name_length, event->name);
    int note = 0;
    if (summary.all_zero != 0) {
        note = NOTE_ALL_ZERO;
    } else if (summary.constant != 0) {
        note = NOTE_CONSTANT;
    }
    if (note == 0) return;
    if (set->notes_issued == set->note_limit) {
        host_put_message(context, MSGCAT_EVENTS, NOTE_SUPPRESSED);
    } else {
        host_put_message(context, MSGCAT_EVENTS, note, name_length, event->name);
    }
    ++set->notes_issued;
}

// Writes one record of `points` values to a scratch file; a failure is reported and the
// transposition then finds the file short.
void write_record(void* file, const double* values, std::int64_t points) {
    if (const int status = host_utility_write(file, values, points * 8); status != 0) host_put_status(0, status);
}

// The table's events (the first `columns` counted events of the set) and the summary into
// the first scratch file: false when the table is given up (an evaluation left no vector,
// or the set no longer has that many events).
bool write_event_columns(EventSet* set, const EventDataSetNode* node, const EvaluationRange* range, MemoryPool* pool,
                         void* file, double* summary) {
    const std::int64_t points = range->points;
    double* vector = nullptr;
    std::int32_t written = 0;
    for (const EventDefinition* event = set->first_event; event != nullptr && written < node->dummy_columns;
         event = event->next) {
        if (!counted_event(event)) continue;
        const std::int32_t status = evaluate_event(set, event, range, &vector, pool);
        if (vector == nullptr) return false;  // evaluate_event reported the failure
        EventVector values{};
        values.values = vector;
        values.count = points;
        summarize_event_vector(&values);
        note_event(set, event, status, values);
        if (summary != nullptr && values.all_zero == 0) {
            for (std::int64_t k = 0; k < points; ++k) summary[k] += vector[k];
        }
        write_record(file, vector, points);
        ++written;
    }
    if (vector != nullptr) free_to_pool(pool, vector, -1, FREE_MODE_DEFAULT);
    return written == node->dummy_columns;
}

// The callback of read_utility_file_to_rows.
int dummy_row_callback(void* context, std::int32_t index, std::int32_t, double*) {
    return supply_dummy_table_row(static_cast<RegressorRowContext*>(context), index);
}

void compute_table(EventSet* set, EventDataSetNode* node, const EvaluationRange* range, TimeIdVariable* time_id,
                   const InputViewContext& input, MemoryPool* pool) {
    OutputLayout* layout = node_layout(node);
    void* first = set->statements.dummy_scratch_files[0];
    void* second = set->statements.dummy_scratch_files[1];
    const std::int64_t points = range->points;
    // Both files start empty for every table: a transposition that failed leaves its source
    // full (and, failing at its start, its target as the last table left it), and this
    // table would take those records as its columns or its rows.
    for (void* file : {first, second}) {
        if (const int status = rewind_utility_file(file, true); status != 0) {
            host_put_status(0, status);
            return;
        }
    }
    const std::int32_t events = node->dummy_columns;
    const bool summary_asked = node->output_name_given == 1;
    auto* summary = summary_asked ? static_cast<double*>(take_pool_block(pool, points * 8, 0)) : nullptr;
    const bool complete = write_event_columns(set, node, range, pool, first, summary);
    std::int32_t columns = events;
    if (complete && summary != nullptr) {
        write_record(first, summary, points);
        ++columns;
    }
    if (summary != nullptr) free_to_pool(pool, summary, -1, FREE_MODE_DEFAULT);
    if (!complete) return;
    // Without its block the summary column holds MISSING: no record lands in its cell.
    if (summary_asked && summary == nullptr) set->regressor_row[events] = MISSING;
    if (columns > 0) transpose_utility_file(first, second, columns, static_cast<std::int32_t>(points));

    RegressorRowContext context{};
    context.time_id = time_id;
    context.times = range->explicit_times;
    context.points = points;
    context.input = input;
    context.copied = set->regressor_row2;
    context.copied_count = static_cast<std::int32_t>(set->regressor_row2_length);
    context.time_cell = &set->output_time_id;
    time_id->value = MISSING;
    if (input.reader.view != nullptr) host_dataset_set_mode(input.reader.view, DATASET_MODE_READ);
    if (columns > 0) {
        read_utility_file_to_rows(node->reader.view, layout, second, &context, columns, set->regressor_row,
                                  dummy_row_callback);
        return;
    }
    // No event column and no summary: the rows come from the callback alone.
    for (std::int32_t i = 0;; ++i) {
        const int answer = supply_dummy_table_row(&context, i);
        if (answer > ROW_SKIP) return;
        if (answer == ROW_TAKE) append_view_row(layout, reinterpret_cast<ViewWriter*>(&node->reader));
    }
}

// ---- The row callback ---------------------------------------------------------------------

// Where the callback stands with the input's current row.
struct InputPosition {
    double aligned = MISSING;  // the current time ID aligned to the time ID's interval
    bool skip = false;         // the row is passed over while matching
};

double aligned(const TimeIdVariable* time_id, double value) {
    return advance_interval_aligned(&time_id->interval, value, 0, time_id->alignment, nullptr);
}

// The aligned input time and the skip mark of the current time ID. A custom interval's row
// whose time ID lies in no period is passed over: before the data it aligns to .M, in a
// gap between two periods to MISSING; neither meets a time point, and a row left standing
// would hold back every row after it.
InputPosition position_of(const TimeIdVariable* time_id) {
    InputPosition position;
    if (is_not_finite(time_id->value)) return position;
    position.aligned = aligned(time_id, time_id->value);
    position.skip = time_id->interval.kind == KIND_CUSTOM && is_not_finite(position.aligned);
    return position;
}

bool has_view(const RegressorRowContext* context) { return context->input.reader.view != nullptr; }

// Reads the input's next row: true with a row (its values in the bound buffers).
bool read_input(RegressorRowContext* context) {
    return read_data_set_row(&context->input.reader, READ_NEXT) == ROW_READ;
}

void set_copied(RegressorRowContext* context, double value) {
    for (std::int32_t k = 0; k < context->copied_count; ++k) context->copied[k] = value;
}

// The input's current values into the copied-variable buffer, missing ones filled.
void copy_input_row(RegressorRowContext* context) {
    const double* values = context->input.copied_values;
    if (values == nullptr) {
        set_copied(context, MISSING);
        return;
    }
    const bool fill = context->input.fill_mode == FILL_WITH_VALUE;
    for (std::int32_t k = 0; k < context->copied_count; ++k) {
        const double value = values[k];
        context->copied[k] = fill && is_missing(value) ? context->input.fill_value : value;
    }
}

int take_point(RegressorRowContext* context, double time) {
    *context->time_cell = time;
    return ROW_TAKE;
}

// No input row for this time point: the fill mode decides.
int no_input_row(RegressorRowContext* context, double time) {
    switch (context->input.fill_mode) {
    case FILL_LEAVE_OUT: return ROW_SKIP;
    case FILL_WITH_VALUE: set_copied(context, context->input.fill_value); break;
    default: set_copied(context, MISSING); break;
    }
    return take_point(context, time);
}

}  // namespace

void compute_event_regressors(EventSet* set, EvaluationRange* range, TimeIdVariable* time_id,
                              InputViewContext* input) {
    if (set == nullptr || time_id == nullptr || set->regressor_row == nullptr || !output_range_usable(range)) return;
    // Without the scratch files no table can be filled (error 1020 was raised at their open).
    if (set->statements.dummy_scratch_files[0] == nullptr || set->statements.dummy_scratch_files[1] == nullptr) return;
    MemoryPool* pool = nullptr;
    if (event_set_pool(&pool, set) != EVENT_OK) return;
    InputViewContext none{};
    none.last_time_id = MISSING;
    for (EventDataSetNode* node = set->statements.dummy_tables; node != nullptr;
         node = event_data_set_node_next(node)) {
        if (node->reader.view == nullptr || node_layout(node) == nullptr) continue;
        compute_table(set, node, range, time_id, input != nullptr ? *input : none, pool);
    }
}

int supply_dummy_table_row(RegressorRowContext* context, std::int32_t index) {
    if (index < 0 || index >= context->points) return ROW_STOP;
    const TimeIdVariable* time_id = context->time_id;
    const double time = context->times[index];
    InputPosition position = position_of(time_id);

    // After the input's last time ID no copied value is known.
    if (time > aligned(time_id, context->input.last_time_id)) {
        set_copied(context, MISSING);
        return take_point(context, time);
    }

    // Rows taken in order, one per time point.
    if (time_id->match_by_time_id == 0) {
        if (has_view(context)) read_input(context);
        copy_input_row(context);
        return take_point(context, time);
    }

    // Rows matched by time ID: read until a row aligns at or after the time point. An
    // input that ends (or fails) ends the matching: reading it again finds nothing.
    if (index == 0 && has_view(context)) {
        read_input(context);
        position = position_of(time_id);
    }
    for (;;) {
        if (is_not_finite(time_id->value)) {
            if (!has_view(context) || !read_input(context)) return no_input_row(context, time);
        } else if (position.skip || time > position.aligned) {
            if (!has_view(context)) break;
            if (!read_input(context)) {
                if (is_not_finite(time_id->value)) return no_input_row(context, time);
                break;
            }
        } else {
            break;
        }
        position = position_of(time_id);
    }
    if (position.aligned == time) {
        copy_input_row(context);
        return take_point(context, time);
    }
    return no_input_row(context, time);
}
