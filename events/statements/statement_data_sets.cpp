// The data-set options of the statements.
#include "events/statements/statement_data_sets.h"

#include <cstring>

#include "events/datasets/event_data_sets.h"
#include "events/sets/event_set.h"
#include "frame/allocation.h"
#include "frame/dataset_records.h"
#include "frame/host_services.h"
#include "frame/text.h"

namespace {

// Catalogue 883 texts of the default labels.
constexpr int LABEL_EVENTS_WRITTEN = 300;
constexpr int LABEL_DUMMY_TABLE = 310;
constexpr int LABEL_DEFINITION_TABLE = 311;
constexpr int LABEL_DATEKEY_DUMMY_TABLE = 312;
constexpr int LABEL_DATEKEY_EVENTS_WRITTEN = 313;
// Attribute number given to host_dataset_attribute together with the node's label length, so that
// the data set takes the default label.
constexpr int DATASET_ATTRIBUTE_SET_LABEL = 22;

// The slot's object is used as a data-set handle with no check; a null object leaves the node
// unbound.
DataSetView* slot_handle(const StatementOptions* options, int slot) {
    return static_cast<DataSetView*>(options->slots[slot].value.object);
}

// A node appended to the list and bound to the handle; null when it cannot be had.
EventDataSetNode* append_node(EventDataSetNode** list, DataSetView* handle, MemoryPool* pool) {
    // The node is taken before the list is walked, so a failed take leaves the list unchanged;
    // appending at the tail keeps nodes in statement order.
    auto* node = static_cast<EventDataSetNode*>(take_pool_block(pool, sizeof(EventDataSetNode), 0));
    if (node == nullptr) return nullptr;
    while (*list != nullptr) list = &(*list)->next;
    *list = node;
    // Binding reads the data set's label, so default_label, called later, can tell whether the
    // data set already had one.
    if (handle != nullptr) bind_data_set_node(node, handle);
    return node;
}

// An unlabelled data set takes the catalogue text as its label.
void default_label(EventDataSetNode* node, int message) {
    // A label the data set already carries is kept.
    if (node->label_length > 0) return;
    // Blank-filled first, so the field past the formatted text is blanks.
    std::memset(node->label, ' ', sizeof node->label);
    const int length = host_format_message(current_task_context(), node->label, EVENT_LABEL_MAX, MSGCAT_EVENTS,
                                           message);
    // The formatter's result is clamped: -1 becomes 0, and anything past EVENT_LABEL_MAX is cut to
    // it.
    node->label_length = static_cast<std::int16_t>(length < 0 ? 0 : length > EVENT_LABEL_MAX ? EVENT_LABEL_MAX : length);
    // Only a bound node has a data set on which to set the label.
    if (node->reader.view != nullptr) {
        host_dataset_attribute(node->reader.view, DATASET_ATTRIBUTE_SET_LABEL, &node->label_length);
    }
}

void summary_name(EventDataSetNode* node, const StatementOptions* options) {
    const OptionSlot& slot = options->slots[SLOT_VALUE];
    if (!slot.given) return;
    int length = slot.value.count;
    // A null text counts as length 0 whatever the count says; a count of 40 is cut to 32.
    if (length < 0 || slot.pointer.text == nullptr) length = 0;
    if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
    node->output_name_given = 1;
    node->output_name.length = static_cast<std::int16_t>(length);
    copy_pad_blanks(slot.pointer.text, length, node->output_name.text, EVENT_NAME_MAX);
}

// The predefined DATEKEY rows are written unless the EVENTDS option holds NODEFAULTS or
// cannot be read.
bool predefined_rows_wanted() {
    char* text = nullptr;
    int length = 0;
    // Zero means the option was read and holds no NODEFAULTS; the returned text and length are not
    // used.
    return eventds_has_nodefaults(&text, &length) == 0;
}

// The two forms of an output node: the EVENTDS set's (node kind 2, all flags, its own
// labels) and the working set's.
enum class Form { Eventds, Working };

// The kind chooses the list and the pair of labels, and the form chooses one label of that pair.
int attach_output(EventSet* set, StatementOptions* options, const std::uint8_t* flags, std::int32_t kind,
                  MemoryPool* pool, Form form) {
    if (set == nullptr) return EVENT_NO_SET;
    EventStatementState& state = set->statements;
    EventDataSetNode** list = nullptr;
    int label = 0;
    switch (kind) {
        case STATEMENT_WRITE_EVENTS:
            list = &state.written_event_data_sets;
            label = form == Form::Eventds ? LABEL_DATEKEY_EVENTS_WRITTEN : LABEL_EVENTS_WRITTEN;
            break;
        case STATEMENT_DUMMY_TABLE:
            list = &state.dummy_tables;
            label = form == Form::Eventds ? LABEL_DATEKEY_DUMMY_TABLE : LABEL_DUMMY_TABLE;
            break;
        case STATEMENT_DEFINITION_TABLE:
            // A working set gets no definition table; this is answered EVENT_OK with no node.
            if (form != Form::Eventds) return EVENT_OK;
            list = &state.definition_tables;
            label = LABEL_DEFINITION_TABLE;
            break;
        default: return EVENT_OK;
    }
    EventDataSetNode* node = append_node(list, slot_handle(options, SLOT_SECOND), pool);
    if (node == nullptr) return EVENT_OUT_OF_MEMORY;
    // Null flags count as no flags at all.
    const std::uint8_t statement_flags = flags != nullptr ? *flags : 0;
    if (form == Form::Eventds) node->node_kind = EVENT_NODE_STATEMENT;
    if (kind == STATEMENT_WRITE_EVENTS) {
        if (statement_flags & STATEMENT_OPTION_FLAG_10) node->omit_unused_columns = 1;
        if (form == Form::Eventds && (statement_flags & STATEMENT_OPTION_FLAG_08)) {
            node->names_only = 1;
            // predefined_rows_wanted is read only when 0x04 is clear, because && stops early.
            if (!(statement_flags & STATEMENT_OPTION_FLAG_04) && predefined_rows_wanted()) {
                node->write_predefined_rows = 1;
            }
        }
    }
    // Set after binding, so only data sets that are still unlabelled take the default.
    default_label(node, label);
    if (kind == STATEMENT_DUMMY_TABLE) summary_name(node, options);
    return EVENT_OK;
}

// Kind 1 goes to the inputs and kind 2 to the outputs; any other kind is answered EVENT_OK with no
// node.
int append_definition(EventSet* set, DataSetView* handle, std::int32_t kind, MemoryPool* pool) {
    if (set == nullptr) return EVENT_NO_SET;
    EventDataSetNode** list = kind == STATEMENT_DEFINITION_INPUT    ? &set->statements.definition_inputs
                              : kind == STATEMENT_DEFINITION_OUTPUT ? &set->statements.definition_outputs
                                                                    : nullptr;
    if (list == nullptr) return EVENT_OK;
    return append_node(list, handle, pool) == nullptr ? EVENT_OUT_OF_MEMORY : EVENT_OK;
}

// The data statement; the form of its node to write follows the set's kind, or is the
// EVENTDS set's.
int attach_inputs(ParsedStatement* statement, EventSet* set, MemoryPool* pool, Form form) {
    if (set == nullptr) return EVENT_NO_SET;
    int status = EVENT_OK;
    if (statement->flags & STATEMENT_FIRST_OPTION) {
        // The request flag is set before the node is attached, so it remains set even if the node
        // cannot be had.
        set->statements.da_output_given = 1;
        status = attach_output(set, statement->options, &statement->flags, STATEMENT_WRITE_EVENTS, pool, form);
    }
    if (statement->flags & STATEMENT_SECOND_OPTION) {
        set->statements.da_input_given = 1;
        const int appended = append_definition_data_set(set, statement->options, STATEMENT_DEFINITION_INPUT, pool);
        // The second option is still attached after a failure of the first, but the first
        // failure's status is the one returned.
        if (status == EVENT_OK) status = appended;
    }
    return status;
}

Form form_of(const EventSet* set) { return set->kind == EVENT_SET_EVENTDS ? Form::Eventds : Form::Working; }

}  // namespace

int attach_event_data_set(EventSet* set, StatementOptions* options, const std::uint8_t* flags, std::int32_t kind,
                          MemoryPool* pool) {
    return attach_output(set, options, flags, kind, pool, Form::Eventds);
}

int attach_event_data_set_labelled(EventSet* set, StatementOptions* options, const std::uint8_t* flags,
                                   std::int32_t kind, MemoryPool* pool) {
    return attach_output(set, options, flags, kind, pool, Form::Working);
}

// Checked here because form_of reads set->kind before attach_inputs could check the set itself.
int attach_statement_input_data_sets(ParsedStatement* statement, EventSet* set, MemoryPool* pool) {
    if (set == nullptr) return EVENT_NO_SET;
    return attach_inputs(statement, set, pool, form_of(set));
}

int attach_input_event_data_sets(ParsedStatement* statement, EventSet* set, MemoryPool* pool) {
    return attach_inputs(statement, set, pool, Form::Eventds);
}

int attach_statement_output_data_sets(ParsedStatement* statement, EventSet* set, MemoryPool* pool) {
    if (set == nullptr) return EVENT_NO_SET;
    int status = EVENT_OK;
    if (statement->flags & STATEMENT_FIRST_OPTION) {
        set->statements.dummy_output_given = 1;
        status = attach_output(set, statement->options, &statement->flags, STATEMENT_DUMMY_TABLE, pool, form_of(set));
    }
    // The second option only records its request; no node is attached for it.
    if (statement->flags & STATEMENT_SECOND_OPTION) set->statements.du_input_given = 1;
    return status;
}

int attach_kind3_event_data_set(ParsedStatement* statement, EventSet* set, MemoryPool* pool) {
    if (set == nullptr) return EVENT_NO_SET;
    // Without the first option nothing is requested and the set is left untouched.
    if (!(statement->flags & STATEMENT_FIRST_OPTION)) return EVENT_OK;
    set->statements.definition_table_given = 1;
    return attach_output(set, statement->options, &statement->flags, STATEMENT_DEFINITION_TABLE, pool,
                         Form::Eventds);
}

int append_definition_data_set(EventSet* set, StatementOptions* options, std::int32_t kind, MemoryPool* pool) {
    return append_definition(set, slot_handle(options, SLOT_NAMES), kind, pool);
}

int append_definition_data_set_handle(EventSet* set, DataSetView* handle, std::int32_t kind, MemoryPool* pool) {
    return append_definition(set, handle, kind, pool);
}
