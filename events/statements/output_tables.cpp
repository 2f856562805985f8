// Layouts of the output tables, their row buffers, and the rows of the event-definition
// tables (output_tables.h). The rows of the dummy tables are in regressor_rows.cpp.
#include "events/statements/output_tables.h"

#include <algorithm>
#include <cstring>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_writer.h"
#include "events/evaluation/evaluation.h"
#include "events/sets/event_set.h"
#include "events/statements/output_tables_internal.h"
#include "events/statements/utility_files.h"
#include "frame/allocation.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/interval_arith.h"

namespace {

// Catalogue 883: labels of the time ID, an event without one, the summary, and the
// definition table's columns.
constexpr int LABEL_TIME_ID = 440;
// Catalogue 883 number of the event column's label; the event's name is passed as the insert when
// the event has no label of its own.
constexpr int LABEL_EVENT = 441;
constexpr int LABEL_SUMMARY = 443;
constexpr int LABEL_NAME = 410;
constexpr int LABEL_LOCALE = 431;

// Default column name when the time ID has none; its length is taken as sizeof minus one, so the
// terminator is never counted.
constexpr char TIME_ID_NAME[] = "_TIMEID_";
constexpr char SUMMARY_NAME[] = "_SUMMARY_";

// A variable as a layout is given it: stack texts that the host copies when it adds it.
struct LayoutVariable {
    // The texts need not be terminated, because only the given lengths are read. The defaults
    // describe a numeric column of 8 bytes with no display format.
    const char* name;
    int name_length;
    const char* label;
    int label_length;
    const char* format = "";
    int format_length = 0;
    int format_width = 0;
    std::uint8_t type = VARIABLE_NUMERIC;
    int length = 8;
};

// Fills a host descriptor after the host's init and adds the column bound to `cell`. Name and
// label lengths are clamped here (for example a name length of 40 becomes EVENT_NAME_MAX), but
// format lengths are not, so callers clamp those. Callers here ignore the returned result.
int add_layout_variable(void* layout, const LayoutVariable& variable, void* cell) {
    VariableDescriptor descriptor;
    host_variable_descriptor_init(&descriptor);
    descriptor.type = variable.type;
    descriptor.length = variable.length;
    descriptor.zero_40 = 0;
    descriptor.name = variable.name;
    descriptor.name_length = static_cast<std::int16_t>(std::clamp(variable.name_length, 0, EVENT_NAME_MAX));
    descriptor.label = variable.label;
    descriptor.label_length = static_cast<std::int16_t>(std::clamp(variable.label_length, 0, EVENT_LABEL_MAX));
    descriptor.format_name = variable.format;
    descriptor.format_name_length = static_cast<std::int16_t>(variable.format_length);
    descriptor.format_width = static_cast<std::int16_t>(variable.format_width);
    descriptor.format_decimals = 0;
    // The column reads its value from `cell`, so the writers set that cell before each row is
    // appended.
    return host_layout_add_variable(layout, &descriptor, 0, cell, variable.length, 0, 0);
}

// A catalogue 883 text without inserts into a 256-character buffer: its length.
int catalogue_label(char* buffer, int number) {
    // The whole buffer is blanked first, so anything past the returned text stays blank. A
    // negative host result clamps to an empty label.
    std::memset(buffer, ' ', EVENT_LABEL_MAX);
    return std::clamp(host_message_text(buffer, EVENT_LABEL_MAX, MSGCAT_EVENTS, number), 0, EVENT_LABEL_MAX);
}

// A name of at most 32 characters, blank-padded, from a field of the given length.
void padded_name(char (&buffer)[EVENT_NAME_MAX], const char* text, int length) {
    copy_pad_blanks(text, std::clamp(length, 0, EVENT_NAME_MAX), buffer, EVENT_NAME_MAX);
}

// The time ID column: the TimeIdVariable's name and label, or _TIMEID_ with 883/440; its
// display format and width either way.
void add_time_id_variable(void* layout, const TimeIdVariable* time_id, double* cell) {
    // Either branch leaves `name` fully blank-padded. The label is copied only up to
    // `label_length`, which is the only part read later.
    char name[EVENT_NAME_MAX];
    char label[EVENT_LABEL_MAX];
    int name_length = 0;
    int label_length = 0;
    // A null time ID, or one with a zero or negative name length, falls back to _TIMEID_ with the
    // catalogue label.
    if (time_id != nullptr && time_id->name_length > 0) {
        name_length = std::min<int>(time_id->name_length, EVENT_NAME_MAX);
        padded_name(name, time_id->name, name_length);
        // A negative label length gives an empty label rather than a negative copy size.
        label_length = std::clamp<int>(time_id->label_length, 0, EVENT_LABEL_MAX);
        std::memcpy(label, time_id->label, static_cast<std::size_t>(label_length));
    } else {
        name_length = static_cast<int>(sizeof TIME_ID_NAME - 1);
        padded_name(name, TIME_ID_NAME, name_length);
        label_length = catalogue_label(label, LABEL_TIME_ID);
    }
    LayoutVariable variable{name, name_length, label, label_length};
    // The format is taken from any non-null time ID, even an unnamed one that fell back to
    // _TIMEID_.
    if (time_id != nullptr) {
        variable.format = time_id->format_name;
        // Clamped to the 32-byte format_name field, so an oversized length cannot read past it.
        variable.format_length = std::clamp<int>(time_id->format_name_length, 0, sizeof time_id->format_name);
        variable.format_width = time_id->format_width;
    }
    add_layout_variable(layout, variable, cell);
}

// The input variables every output layout copies first.
void copy_input_attributes(void* layout, const InputViewContext* input) {
    // Nothing is copied without an input or with zero attributes. Each layout calls this before
    // adding its own columns, so these attributes come first.
    if (input != nullptr && input->attribute_count != 0) {
        host_layout_copy_attributes(layout, input->reader.view, input->attributes,
                                    static_cast<int>(input->attribute_count), 0);
    }
}

// An event column: the event's name and its label (883/441 with the name without one).
void add_event_variable(void* layout, const EventDefinition* event, double* cell) {
    // An event whose label_set is nonzero but whose label measures 0 gets an empty label, not the
    // catalogue text.
    char label[EVENT_LABEL_MAX];
    const int name_length = std::clamp<int>(event->name_length, 0, EVENT_NAME_MAX);
    int label_length = 0;
    if (event->label_set != 0) {
        label_length = event_label_length(event->label_text, event->label_length);
        if (label_length > 0) std::memcpy(label, event->label_text, static_cast<std::size_t>(label_length));
    } else {
        // The catalogue text takes the event's name, at its clamped length, as its insert.
        label_length = std::clamp(host_format_message(current_task_context(), label, EVENT_LABEL_MAX, MSGCAT_EVENTS,
                                                      LABEL_EVENT, name_length, event->name),
                                  0, EVENT_LABEL_MAX);
    }
    add_layout_variable(layout, {event->name, name_length, label, label_length}, cell);
}

// The summary column: the node's summary name, or _SUMMARY_; labelled with 883/443.
void add_summary_variable(void* layout, const EventDataSetNode* node, double* cell) {
    char name[EVENT_NAME_MAX];
    char label[EVENT_LABEL_MAX];
    // A zero or negative output-name length falls to the else branch, because min keeps negatives
    // and the test needs a positive length.
    int name_length = std::min<int>(node->output_name.length, EVENT_NAME_MAX);
    if (name_length > 0) {
        padded_name(name, node->output_name.text, name_length);
    } else {
        name_length = static_cast<int>(sizeof SUMMARY_NAME - 1);
        padded_name(name, SUMMARY_NAME, name_length);
    }
    const int label_length = catalogue_label(label, LABEL_SUMMARY);
    add_layout_variable(layout, {name, name_length, label, label_length}, cell);
}

// A block of `cells` doubles from the host block's scratch allocator; none for 0 cells.
double* take_row_buffer(std::int64_t cells) {
    // Each cell is a double, so the request is 8 bytes per cell.
    HostAllocator* allocator = mcn_host_block->scratch_allocator;
    return static_cast<double*>(allocator->alloc(allocator, cells * 8, ALLOC_INDEX_ARRAY));
}

// The set's row buffers, taken when the set has none yet: false (reported) when one that
// is needed cannot be had.
bool ready_row_buffers(EventSet* set, std::int32_t events, std::int32_t copied) {
    // Buffers are taken only when absent, so an existing buffer is reused whatever its length. The
    // first holds one cell per counted event plus one for the summary: 3 events give 4 cells, with
    // cells 0 to 2 for events and cell 3 for the summary.
    if (set->regressor_row == nullptr) {
        set->regressor_row = take_row_buffer(std::int64_t{events} + 1);
        // A failed allocation records length 0, so the length check in create_event_dummy_table
        // never trusts a null buffer.
        set->regressor_row_length = set->regressor_row != nullptr ? static_cast<std::uint32_t>(events) + 1 : 0;
    }
    // The second buffer, one cell per copied variable, is needed only when variables are copied.
    if (set->regressor_row2 == nullptr && copied > 0) {
        set->regressor_row2 = take_row_buffer(copied);
        set->regressor_row2_length = set->regressor_row2 != nullptr ? static_cast<std::uint32_t>(copied) : 0;
    }
    // The failure is reported once here; the caller turns false into ERR_OUT_OF_MEMORY.
    if (set->regressor_row == nullptr || (copied > 0 && set->regressor_row2 == nullptr)) {
        interval_allocation_failed(nullptr);
        return false;
    }
    return true;
}

// The start column of a definition table for the time ID's domain, or null for none.
struct StartColumn {
    char domain;
    const char* name;
    int label;
    const char* format;
    int format_width;
};
// The first entry whose domain matches the time ID's interval domain is used. A domain not listed
// gives a definition table with no start column.
constexpr StartColumn kStartColumns[] = {
    {DOMAIN_DATE, "_STARTDATE_", 411, "DATE", 9},
    {DOMAIN_SECONDS, "_STARTDT_", 414, "DATETIME", 0},
    {DOMAIN_OBS, "_STARTOBS_", 417, "", 0},
};

// A null time ID also means no start column, both when the layout is made and when rows are
// written.
const StartColumn* start_column_of(const TimeIdVariable* time_id) {
    if (time_id == nullptr) return nullptr;
    for (const StartColumn& column : kStartColumns) {
        if (column.domain == time_id->interval.domain) return &column;
    }
    return nullptr;
}

// The field of the set's output row behind an event data set variable.
char* output_field(EventSet* set, const char* name) {
    // Matches the terminated name exactly against EVENT_VARIABLES and returns the address at that
    // variable's offset inside set->output_row, or null when the name is not listed.
    for (const EventVariable& variable : EVENT_VARIABLES) {
        if (std::strcmp(variable.name, name) == 0) return reinterpret_cast<char*>(&set->output_row) + variable.offset;
    }
    return nullptr;
}

// A character column of 32 bound to the output row, labelled with a catalogue text.
void add_row_text_variable(void* layout, EventSet* set, const char* name, int label_number) {
    // The column is EVENT_NAME_MAX characters wide and bound directly into the set's output row,
    // so put_row_text writes what the host reads.
    char label[EVENT_LABEL_MAX];
    const int label_length = catalogue_label(label, label_number);
    LayoutVariable variable{name, static_cast<int>(std::strlen(name)), label, label_length};
    variable.type = VARIABLE_CHARACTER;
    variable.length = EVENT_NAME_MAX;
    add_layout_variable(layout, variable, output_field(set, name));
}

// Blank-pads the field and stores the clamped length. For example "." with length 1 becomes one
// dot followed by blanks, with length 1.
void put_row_text(NamedText32* field, const char* text, int length) {
    const int n = std::clamp(length, 0, EVENT_NAME_MAX);
    copy_pad_blanks(text, n, field->text, EVENT_NAME_MAX);
    field->length = static_cast<std::int16_t>(n);
}

}  // namespace

// ---- Shared with the dummy table rows ----------------------------------------------------

bool counted_event(const EventDefinition* event) {
    // Complex and predefined-complex events are left out. Both the dummy columns and the
    // definition rows use this test, so column counts and cell indices agree.
    return event->event_class != EVENT_CLASS_COMPLEX && event->event_class != EVENT_CLASS_PREDEFCOMP;
}

// A null text measures 0, and a nonnegative length is capped at EVENT_LABEL_MAX. A negative length
// means the text is terminated and is scanned, so "Holiday" followed by a terminator measures 7.
int event_label_length(const char* text, std::int32_t length) {
    if (text == nullptr) return 0;
    if (length >= 0) return std::min(length, EVENT_LABEL_MAX);
    int n = 0;
    while (n < EVENT_LABEL_MAX && text[n] != '\0') ++n;
    return n;
}

// The create functions store the layout in reader.cursor; it stays null for a node whose layout
// was not made.
OutputLayout* node_layout(const EventDataSetNode* node) { return reinterpret_cast<OutputLayout*>(node->reader.cursor); }

// ---- Layouts -----------------------------------------------------------------------------

int create_event_dummy_table(EventSet* set, EventDataSetNode* node, TimeIdVariable* time_id, InputViewContext* input,
                             CopiedVariableList* copied) {
    // These are cleared before any check, so a node that fails below is left with no layout and no
    // dummy columns.
    if (set == nullptr || node == nullptr) return ERR_OUTPUT_TABLE;
    node->reader.cursor = nullptr;
    node->dummy_columns = 0;
    std::int32_t events = 0;
    for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        if (counted_event(event)) ++events;
    }
    // A negative copied count is treated as zero.
    const std::int32_t copied_count = copied != nullptr ? std::max(0, copied->count) : 0;
    if (!ready_row_buffers(set, events, copied_count)) return ERR_OUT_OF_MEMORY;
    // Every table binds to the set's cells: one that needs more than they hold is refused.
    if (std::int64_t{events} + 1 > set->regressor_row_length ||
        static_cast<std::uint32_t>(copied_count) > set->regressor_row2_length) {
        host_set_error(ERR_OUTPUT_TABLE, 0);
        return ERR_OUTPUT_TABLE;
    }
    if (node->reader.view == nullptr) return ERR_OUTPUT_TABLE;

    // The summary column is added only when output_name_given is exactly 1.
    const bool summary = node->output_name_given == 1;
    // The capacity counts attributes, copied variables, events, one time ID and the optional
    // summary: 2 + 1 + 3 + 1 + 1 = 8.
    const std::int64_t count = std::int64_t{input != nullptr ? input->attribute_count : 0u} + copied_count + events +
                               1 + (summary ? 1 : 0);
    void* layout = nullptr;
    const int created =
        host_layout_create(node->reader.view, static_cast<int>(std::min<std::int64_t>(count, INT32_MAX)), 32, &layout);
    // A negative host result is returned unchanged; a null layout with a nonnegative result
    // becomes ERR_OUT_OF_MEMORY's sibling ERR_OUTPUT_TABLE.
    if (created < 0 || layout == nullptr) {
        event_allocation_failed();
        return created < 0 ? created : ERR_OUTPUT_TABLE;
    }
    // The node records the layout and its event column count before any column is added.
    node->reader.cursor = static_cast<DataSetCursor*>(layout);
    node->dummy_columns = events;

    // Columns go in this order: input attributes, time ID, copied variables, events, summary.
    copy_input_attributes(layout, input);
    add_time_id_variable(layout, time_id, &set->output_time_id);
    DataSetView* input_view = input != nullptr ? input->reader.view : nullptr;
    // Entry numbers are 1-based in the input view. A variable the host cannot describe is skipped,
    // but cell k stays reserved for it, so cell indices keep matching entry indices.
    for (std::int32_t k = 0; k < copied_count && input_view != nullptr; ++k) {
        VariableDescriptor info;
        if (host_variable_info(input_view, static_cast<int>(copied->entries[k].number), &info) < 0) continue;
        VariableDescriptor copy;
        std::memcpy(&copy, &info, sizeof copy);
        host_layout_add_variable(layout, &copy, 0, set->regressor_row2 + k, 8, 0, 0);
    }
    std::int32_t column = 0;
    // The `column < events` guard keeps the event columns within the cells counted above.
    for (const EventDefinition* event = set->first_event; event != nullptr && column < events; event = event->next) {
        if (counted_event(event)) add_event_variable(layout, event, set->regressor_row + column++);
    }
    if (summary) add_summary_variable(layout, node, set->regressor_row + events);
    return host_layout_finish(layout);
}

void create_event_dummy_tables(EventSet* set, TimeIdVariable* time_id, InputViewContext* input,
                               CopiedVariableList* copied) {
    // Nothing happens unless dummy output was requested.
    if (set == nullptr || set->statements.dummy_output_given == 0) return;
    void** files = set->statements.dummy_scratch_files;
    // A failure to open the utility files sets the error, but the dummy tables are still created.
    if (open_utility_files(&files[0], &files[1]) != UTILITY_FILES_OPEN) host_set_error(ERR_OUTPUT_TABLE, 0);
    for (EventDataSetNode* node = set->statements.dummy_tables; node != nullptr;
         node = event_data_set_node_next(node)) {
        // Each node is tried on its own, and a failure on one does not stop the rest.
        create_event_dummy_table(set, node, time_id, input, copied);
    }
}

void create_event_definition_table(EventSet* set, TimeIdVariable* time_id, InputViewContext* input,
                                   CopiedVariableList* /*copied*/) {
    if (set == nullptr || set->statements.definition_table_given == 0) return;
    const StartColumn* start = start_column_of(time_id);
    for (EventDataSetNode* node = set->statements.definition_tables; node != nullptr;
         node = event_data_set_node_next(node)) {
        // Cleared first, so a node that is skipped has no layout and write_event_definition_rows
        // passes over it.
        node->reader.cursor = nullptr;
        if (node->reader.view == nullptr) continue;
        // The attribute count is capped at INT32_MAX - 4, so adding the four own columns cannot
        // overflow int.
        const int copied_attributes = input != nullptr ? static_cast<int>(std::min<std::uint32_t>(
                                                             input->attribute_count, INT32_MAX - 4))
                                                       : 0;
        void* layout = nullptr;
        // The four own columns are _LOCALE_, the time ID, _NAME_ and the start column.
        const int created = host_layout_create(node->reader.view, copied_attributes + 4, 32, &layout);
        if (created < 0 || layout == nullptr) {
            event_allocation_failed();
            continue;
        }
        node->reader.cursor = static_cast<DataSetCursor*>(layout);
        copy_input_attributes(layout, input);
        add_row_text_variable(layout, set, "_LOCALE_", LABEL_LOCALE);
        add_time_id_variable(layout, time_id, &set->output_time_id);
        add_row_text_variable(layout, set, "_NAME_", LABEL_NAME);
        // The start column is bound into the output row, which write_event_definition_rows fills
        // for each row.
        if (start != nullptr) {
            char label[EVENT_LABEL_MAX];
            const int label_length = catalogue_label(label, start->label);
            LayoutVariable variable{start->name, static_cast<int>(std::strlen(start->name)), label, label_length};
            variable.format = start->format;
            variable.format_length = static_cast<int>(std::strlen(start->format));
            variable.format_width = start->format_width;
            add_layout_variable(layout, variable, output_field(set, start->name));
        }
        host_layout_finish(layout);
    }
}

void create_event_output_tables(EventSet* set, TimeIdVariable* time_id, InputViewContext* input,
                                CopiedVariableList* copied) {
    if (set == nullptr) return;
    // Output variables are defined first, then the definition tables, then the dummy tables.
    define_all_event_output_variables(set);
    create_event_definition_table(set, time_id, input, copied);
    create_event_dummy_tables(set, time_id, input, copied);
}

// Frees both row buffers and zeroes their lengths, so the next create_event_dummy_table takes
// fresh ones.
void release_event_output_buffers(EventSet* set) {
    if (set == nullptr) return;
    HostAllocator* allocator = mcn_host_block->scratch_allocator;
    for (double** buffer : {&set->regressor_row, &set->regressor_row2}) {
        if (*buffer != nullptr) allocator->free(allocator, *buffer, -1, FREE_MODE_DEFAULT);
        *buffer = nullptr;
    }
    set->regressor_row_length = 0;
    set->regressor_row2_length = 0;
}

// ---- Definition table rows ------------------------------------------------------------------

void write_event_definition_rows(EventSet* set, EvaluationRange* range, TimeIdVariable* time_id) {
    // Rows need a usable range and a time ID, since each row's time comes from the range.
    if (set == nullptr || !output_range_usable(range) || time_id == nullptr) return;
    MemoryPool* pool = nullptr;
    if (event_set_pool(&pool, set) != EVENT_OK) return;
    const StartColumn* start = start_column_of(time_id);
    // This is the same output-row field the definition layout bound its start column to, so
    // setting it sets the row's value.
    auto* start_field = start != nullptr ? reinterpret_cast<double*>(output_field(set, start->name)) : nullptr;
    EventRow& row = set->output_row;
    for (EventDataSetNode* node = set->statements.definition_tables; node != nullptr;
         node = event_data_set_node_next(node)) {
        OutputLayout* layout = node_layout(node);
        // Nodes whose view or layout is missing get no rows.
        if (node->reader.view == nullptr || layout == nullptr) continue;
        // The vector pointer is passed to evaluate_event for every event of this node.
        double* vector = nullptr;
        // Events a COMB appends while it is evaluated are walked too.
        for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
            if (!counted_event(event)) continue;
            evaluate_event(set, event, range, &vector, pool);
            if (vector == nullptr) continue;  // the failure is reported; the event has no rows
            EventVector summary{};
            summary.values = vector;
            summary.count = range->points;
            summarize_event_vector(&summary);
            // An event that is zero at every point writes no rows.
            if (summary.all_zero != 0) continue;
            // Without a given locale the row's locale is ".".
            if (event->given.locale_given != 0) {
                put_row_text(&row.locale, event->locale, event->locale_length);
            } else {
                put_row_text(&row.locale, ".", 1);
            }
            put_row_text(&row.name, event->name, event->name_length);
            reset_output_row_timing(&row);
            // Only nonzero points give rows. A vector {0,1,0,0,2} gives two rows, at
            // explicit_times[1] and explicit_times[4].
            for (std::int64_t k = 0; k < range->points; ++k) {
                if (vector[k] == 0.0) continue;
                const double time = range->explicit_times[k];
                set->output_time_id = time;
                // The start value is derived by zintnx2 from the time ID's interval and the
                // point's time.
                if (start_field != nullptr) *start_field = zintnx2(&time_id->interval, time, 0);
                // The row is taken from the bound cells: locale, time ID, name and start, all set
                // above.
                append_view_row(layout, reinterpret_cast<ViewWriter*>(&node->reader));
            }
        }
        // The vector is returned to the pool once per node, after all of that node's events.
        if (vector != nullptr) free_to_pool(pool, vector, -1, FREE_MODE_DEFAULT);
    }
}
