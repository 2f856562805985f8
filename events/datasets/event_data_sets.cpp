// Event data sets: the EVENTDS option, the nodes of open data sets, the binding of their
// variables and the two row readers (see event_data_sets.h).
#include "events/datasets/event_data_sets.h"

#include <cstddef>
#include <iterator>
#include <cstring>
#include <initializer_list>

#include "events/datasets/event_set_loading.h"
#include "events/datasets/row_timing.h"
#include "events/sets/event_set.h"
#include "events/sets/event_set_internal.h"
#include "frame/allocation.h"
#include "frame/dataset_records.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/interval_names.h"

namespace {

constexpr char kOptionName[] = "EVENTDS";
constexpr int kOptionCapacity = 256;

// Notes of catalogue 883.
constexpr int NOTE_BLANK_NAME = 460;
constexpr int NOTE_END_BEFORE_START_DATE = 467;
constexpr int NOTE_END_BEFORE_START_DATETIME = 468;
constexpr int NOTE_END_BEFORE_START_OBS = 469;
constexpr int NOTE_END_BEFORE_START = 470;
constexpr int NOTE_UNKNOWN_CLASS = 471;
constexpr int NOTE_STATEMENT_BAD_PULSE = 473;
constexpr int NOTE_STATEMENT_BAD_PERIOD = 474;
constexpr int NOTE_EVENTDS_BAD_PULSE = 673;
constexpr int NOTE_EVENTDS_BAD_PERIOD = 674;


template <typename Field>
bool is_dot(const Field& text) {
    return text.length == 1 && text.text[0] == '.';
}

// A key item or member name is taken only when it does not begin with a blank or ".".
bool names_something(const NamedText32& text) {
    return text.length > 0 && text.text[0] != ' ' && text.text[0] != '.';
}

// A 32-character field as a NUL-terminated name.
void terminated(const NamedText32& text, char* out) {
    int length = text.length < 0 ? 0 : text.length > EVENT_NAME_MAX ? EVENT_NAME_MAX : text.length;
    std::memcpy(out, text.text, static_cast<std::size_t>(length));
    out[length] = '\0';
}

KeywordItem key_item_of(const NamedText32& text) {
    KeywordItem item;
    item.length = text.length;
    std::memcpy(item.text, text.text, sizeof item.text);
    return item;
}

bool read_by(const EventDataSetNode* node, const EventSet* set) {
    for (const EventSet* reader : node->readers) {
        if (reader == set) return true;
    }
    return false;
}

void remember_reader(EventDataSetNode* node, EventSet* set) {
    for (EventSet*& reader : node->readers) {
        if (reader == nullptr) {
            reader = set;
            return;
        }
    }
}

// Opens one data set token: "libref.member" or "member" (WORK). Null when it is no name
// the open record can carry whole (never cut to another name) or the host cannot open it.
DataSetView* open_token(const char* token, int length) {
    const DataSetReference reference = split_data_set_reference(token, length);
    DataSetView* view = nullptr;
    open_data_set(reference.libref, static_cast<int>(reference.libref_length), reference.member,
                  static_cast<int>(reference.member_length), OPEN_FLAGS_CUSTOM_INTERVALS, &view);
    return view;
}

// ---- Rows and events ---------------------------------------------------------------------

// Where the reader is in a run of rows of one event: the name and the first row of the
// run (the saved row) with the bytes the set keeps after its row image.
struct RowRun {
    bool has_previous = false;
    NamedText32 name{};
    EventRow saved{};
    EventReaderState saved_state{};
    // The event the latest row of the name made or added to: a repeat row's event, the last
    // of its name, is looked for from it on (last_event_named), not in the whole set.
    EventDefinition* event = nullptr;

    bool repeats(const EventRow& row) const {
        return has_previous && compare_blank_padded(name.text, EVENT_NAME_MAX, row.name.text, EVENT_NAME_MAX) == 0 &&
               compare_blank_padded(saved.locale.text, EVENT_NAME_MAX, row.locale.text, EVENT_NAME_MAX) == 0;
    }
    void remember(const EventRow& row, const EventReaderState& state) {
        has_previous = true;
        name = row.name;
        saved = row;
        saved_state = state;
    }
};

struct RowNotes {
    int bad_pulse;
    int bad_period;
};
constexpr RowNotes kEventdsNotes{NOTE_EVENTDS_BAD_PULSE, NOTE_EVENTDS_BAD_PERIOD};
constexpr RowNotes kStatementNotes{NOTE_STATEMENT_BAD_PULSE, NOTE_STATEMENT_BAD_PERIOD};

void put_name_note(int note, const char* name) {
    host_put_message(current_task_context(), MSGCAT_EVENTS, note, name_length32(name), name);
}

// Parses an interval text of the row into the event's pulse or period; a text that is no
// interval name gives the note and leaves the attribute unset.
void give_interval(const NamedText32& text, std::int32_t* given, IntervalSpec* interval, int note, const char* name) {
    if (is_dot(text)) return;
    *given = 1;
    if (parse_interval_name(text.text, text.length, interval) == NAME_OK) return;
    put_name_note(note, name);
    *given = 0;
    std::memset(interval, 0, sizeof *interval);
}

// Gives the event just made from the row (the last of its name) the attributes of the
// row: value, durations, shift, TC parameter, type, slopes and rule, then locale, label,
// pulse and period. The event is handed over rather than searched for by name: every row
// would otherwise scan the set again.
void give_row_attributes(EventDefinition* event, const char* name, const EventRow& row, const RowNotes& notes) {
    AttributeRow attributes;
    reset_attribute_row(&attributes);
    attributes.value = row.value;
    // A missing duration is unbounded (-1, resolved to 0); a negative one is not given.
    const auto duration = [](double value) {
        if (is_not_finite(value)) return -1.0;
        return value >= 0 ? value : MISSING;
    };
    attributes.dur_before = duration(row.dur_before);
    attributes.dur_after = duration(row.dur_after);
    attributes.shift = row.shift;
    attributes.tcparm = row.tcparm;
    attributes.type = event_type_code(row.type.text, row.type.length);
    attributes.slope_before = slope_code(row.slope_before.text, row.slope_before.length);
    attributes.slope_after = slope_code(row.slope_after.text, row.slope_after.length);
    attributes.rule = combination_rule_code(&row);

    EventGivenAttributes& given = event->given;
    if (!is_dot(row.locale)) {
        event->locale_length = row.locale.length;
        std::memcpy(event->locale, row.locale.text, EVENT_NAME_MAX);
        given.locale_given = 1;
        given.locale = row.locale;
    }
    if (!is_dot(row.label)) {
        given.label_given = 1;
        given.label_length = row.label.length;
        std::memcpy(event->label, row.label.text, EVENT_LABEL_MAX);
        given.label_text = event->label;
    }
    give_interval(row.pulse, &given.pulse_given, &given.pulse, notes.bad_pulse, name);
    give_interval(row.period, &given.period_given, &given.period, notes.bad_period, name);
    apply_attributes_to(event, &attributes);
}

int end_before_start_note(std::int32_t kind) {
    switch (kind) {
        case TIMING_DATE: return NOTE_END_BEFORE_START_DATE;
        case TIMING_DATETIME: return NOTE_END_BEFORE_START_DATETIME;
        case TIMING_OBS: return NOTE_END_BEFORE_START_OBS;
        default: return NOTE_END_BEFORE_START;
    }
}

// The timing of a row of a SIMPLE or DATEKEY event: a repeat adds it (or its key name) to
// the last event of the name; a new row makes the event, of class new_class, and gives
// it the row's attributes. *run_event is where the last event of the name is looked for
// from; it becomes the event made.
int simple_event_from_row(EventSet* set, const EventRow& row, bool repeat, std::int32_t new_class,
                          const RowNotes& notes, EventDefinition** run_event) {
    char name[EVENT_NAME_MAX + 1];
    terminated(row.name, name);
    MemoryPool* pool = nullptr;
    if (const int status = event_set_pool(&pool, set); status != EVENT_OK) return status;
    std::int32_t count = 0, kind = 0;
    double* values = nullptr;
    const int timing = event_row_timing(&row, &count, &values, &kind, pool);
    if (timing == ROW_TIMING_END_BEFORE_START) {
        put_name_note(end_before_start_note(kind), name);
        return EVENT_ROW_SKIPPED;
    }
    if (timing != ROW_TIMING_OK) count = 0;
    const KeywordItem key = key_item_of(row.keyname);
    int status = EVENT_OK;
    if (repeat) {
        if (timing == ROW_TIMING_KEY_ONLY) {
            // A key that is no date key yet may name an event of a later row: it is kept, as
            // the key of an event's first row is, and resolution classifies it.
            if (names_something(row.keyname)) {
                status = add_keyword_item_unclassified_after(set, name, &key, EVENT_MODE_LAST, *run_event);
            }
        } else {
            status = add_timing_values_after(set, nullptr, name, values, count, kind, EVENT_MODE_LAST, *run_event);
        }
        free_pool_block(pool, values);
        return status;
    }
    status = new_simple_event(set, nullptr, name, values, count, kind, names_something(row.keyname) ? &key : nullptr);
    free_pool_block(pool, values);
    if (status != EVENT_OK) return status;
    EventDefinition* event = set->last_event;  // the event just appended
    *run_event = event;
    if (new_class != EVENT_CLASS_SIMPLE) set_event_class(set, event, new_class);
    give_row_attributes(event, name, row, notes);
    return EVENT_OK;
}

}  // namespace

// ---- The option --------------------------------------------------------------------------

int read_eventds_option(char** text, int* length) {
    *text = nullptr;
    *length = 0;
    const int status = host_get_option_text(kOptionName, 7, 0, 0, kOptionCapacity, text, length, 0,
                                            current_task_context());
    if (status < 0) {
        *text = nullptr;
        *length = 0;
    }
    return status;
}

void release_eventds_option(char* text) {
    if (text != nullptr) host_context_free(current_task_context(), text);
}

bool eventds_text_has_nodefaults(const char* text, int length) {
    return text != nullptr && length > 0 && find_substring(text, length, "NODEFAULTS", 10) >= 0;
}

int next_eventds_token(char** text, int* length, int start, int* first, int* last) {
    if (*text == nullptr) {
        char* read = nullptr;
        int read_length = 0;
        read_eventds_option(&read, &read_length);
        release_eventds_option(read);
        return EVENTDS_TOKEN_NONE;
    }
    return eventds_text::next_token(*text, *length, start, first, last);
}

int eventds_has_nodefaults(char** text, int* length) {
    if (*text != nullptr) return eventds_text_has_nodefaults(*text, *length) ? 1 : 0;
    if (read_eventds_option(text, length) < 0) return -1;
    const int answer = eventds_text_has_nodefaults(*text, *length) ? 1 : 0;
    release_eventds_option(*text);
    *text = nullptr;
    return answer;
}

// ---- Nodes -------------------------------------------------------------------------------

EventSet* open_eventds_data_sets(EventSet* set, MemoryPool* pool, int* status) {
    int local = 0;
    if (status == nullptr) status = &local;
    if (set == nullptr && (set = new_event_set(pool)) == nullptr) {
        *status = EVENTDS_NODE_FAILED;
        return nullptr;
    }
    char* text = nullptr;
    int length = 0;
    *status = read_eventds_option(&text, &length);
    if (*status < 0) return set;
    if (length <= 0) {
        // Read once more when the first read gave no text; the first text is given back too.
        release_eventds_option(text);
        *status = read_eventds_option(&text, &length);
        if (*status < 0) return set;
    }
    MemoryPool* node_pool = pool;
    EventDataSetNode** tail = &set->statements.definition_inputs;
    while (*tail != nullptr) tail = &(*tail)->next;
    int first = 0, last = 0;
    for (int token = next_eventds_token(&text, &length, 0, &first, &last); token != EVENTDS_TOKEN_NONE;
         token = next_eventds_token(&text, &length, last + 1, &first, &last)) {
        if (token != EVENTDS_TOKEN_DATA_SET) continue;
        DataSetView* data_set = open_token(text + first, last - first + 1);
        if (data_set == nullptr) continue;
        EventDataSetNode* node = nullptr;
        if (event_set_pool(&node_pool, set) == EVENT_OK) {
            node = static_cast<EventDataSetNode*>(take_pool_block(node_pool, sizeof(EventDataSetNode), 0));
        }
        if (node == nullptr) {
            // The data set is not left open without a node to close it through.
            host_dataset_close(data_set, 0);
            if (*status < EVENTDS_NODE_FAILED) *status = EVENTDS_NODE_FAILED;
            continue;
        }
        node->node_kind = EVENT_NODE_EVENTDS;
        *tail = node;
        tail = &node->next;
        bind_data_set_node(node, data_set);
    }
    release_eventds_option(text);
    return set;
}

void close_event_data_sets(EventSet* set) {
    for (EventSet* holder : {set, set != nullptr ? set->parent : nullptr}) {
        if (holder == nullptr) continue;
        for (EventDataSetNode* node = holder->statements.definition_inputs; node != nullptr; node = node->next) {
            close_data_set(&node->reader);
        }
    }
}

void bind_data_set_node(EventDataSetNode* node, DataSetView* data_set) {
    node->reader.view = data_set;
    host_dataset_attribute(data_set, DATASET_ATTRIBUTE_VARIABLES, &node->attribute_11);
    host_dataset_attribute(data_set, DATASET_ATTRIBUTE_ROW_LENGTH, &node->attribute_12);
    host_dataset_attribute(data_set, DATASET_ATTRIBUTE_LABEL, &node->label_length);
    host_dataset_attribute(data_set, DATASET_ATTRIBUTE_ENCODING, &node->attribute_81);
}

EventDataSetNode* event_data_set_node_next(const EventDataSetNode* node) {
    return node != nullptr ? node->next : nullptr;
}

int bind_event_variables(EventSet* set) {
    if (set == nullptr) return EVENT_NO_SET;
    for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr; node = node->next) {
        DataSetView* data_set = node->reader.view;
        if (data_set == nullptr || node->variables_bound) continue;
        if (begin_row_binding(&node->reader, 25) < 0) {
            // Reported when the host could not give the binding; the node stays unbound.
            event_allocation_failed();
            continue;
        }
        EventRow* row = &set->input_row;
        const auto buffer_of = [row](const EventVariable& variable) {
            return reinterpret_cast<char*>(row) + variable.offset;
        };
        // _NAME_ must be there as text; without it the data set gives no events and is
        // closed now.
        const EventVariable& name = EVENT_VARIABLES[0];
        int number = 0;
        VariableDescriptor info;
        if (find_data_set_variable(data_set, name.name, name.name_length, &number, &info) < 0 || number < 1 ||
            info.type != VARIABLE_CHARACTER || bind_row_variable(&node->reader, number, buffer_of(name), name.width) < 0) {
            close_data_set(&node->reader);
            continue;
        }
        // The others when the data set has them; one of the other type is never read into
        // the field and keeps its reset value.
        std::uint32_t bound = 1;  // _NAME_
        for (std::size_t i = 1; i < std::size(EVENT_VARIABLES); ++i) {
            const EventVariable& variable = EVENT_VARIABLES[i];
            if (bind_optional_row_variable(&node->reader, variable.name, variable.name_length,
                                           variable.numeric ? VARIABLE_NUMERIC : VARIABLE_CHARACTER,
                                           buffer_of(variable), variable.width)) {
                bound |= 1u << i;
            }
        }
        node->bound_variables = bound;
        finish_row_binding(&node->reader);
        node->bound_row = row;
        node->variables_bound = 1;
    }
    return EVENT_OK;
}

// ---- Readers -----------------------------------------------------------------------------

int read_event_data_set_once(EventSet* set, EventDataSetNode* node) {
    if (set == nullptr || node == nullptr || node->reader.view == nullptr || read_by(node, set)) return EVENT_OK;
    static constexpr std::int32_t kClasses[] = {EVENT_CLASS_DATEKEY, EVENT_CLASS_UNSET};
    const int status = read_event_data_set(set, node, kClasses, 2, EVENT_CLASS_DATEKEY);
    remember_reader(node, set);
    return status;
}

int read_event_data_set(EventSet* set, EventDataSetNode* node, const std::int32_t* classes, int class_count,
                        std::int32_t default_class) {
    if (set == nullptr || node == nullptr || node->reader.view == nullptr || !node->variables_bound) return EVENT_OK;
    EventRow& row = *node->bound_row;
    reset_event_row(&row);
    RowRun run;
    const bool filter = set->locale_filter_on == 1 && !(set->locale_length == 1 && set->locale[0] == '.');
    host_dataset_set_mode(node->reader.view, DATASET_MODE_READ);
    for (;;) {
        int ended_by = 0;
        if (read_data_set_row(&node->reader, READ_NEXT, &ended_by) != ROW_READ) return ended_by < 0 ? ended_by : EVENT_OK;
        normalize_bound_event_row(&row, node->bound_variables);
        if (row.name.length == 0) {
            host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_BLANK_NAME);
            continue;
        }
        std::int32_t event_class = event_class_code(&row);
        bool wanted = false;
        for (int i = 0; i < class_count; ++i) wanted = wanted || classes[i] == event_class;
        if (!wanted) continue;
        if (filter) {
            const bool same_locale = row.locale.length == set->locale_length &&
                                     host_compare_text(row.locale.text, set->locale, row.locale.length) == 0;
            if (!same_locale && !(is_dot(row.locale) && set->exclude_unlocalised == 0)) continue;
        }
        if (event_class == EVENT_CLASS_UNSET) event_class = default_class;
        const bool repeat = run.repeats(row);
        const bool differs = repeat && compare_event_rows(&run.saved, &row) != EVENT_ROWS_EQUAL;
        int status = EVENT_ROW_DONE;
        if (event_class == EVENT_CLASS_DATEKEY) {
            // The saved row keeps the first row of the run; the event is made from it.
            status = event_from_row(set, node, repeat, &run.event);
        }
        // A row that made nothing is not remembered: a later row of its name does not
        // repeat it.
        if (!differs && status == EVENT_ROW_DONE) run.remember(row, set->input_row_reader_state);
    }
}

int event_from_row(EventSet* set, EventDataSetNode* node, bool repeat, EventDefinition** run_event) {
    return simple_event_from_row(set, *node->bound_row, repeat, EVENT_CLASS_DATEKEY, kEventdsNotes, run_event);
}

int load_event_rows(EventSet* set, EventDataSetNode* node) {
    if (set == nullptr || node == nullptr || node->reader.view == nullptr || !node->variables_bound ||
        read_by(node, set)) {
        return EVENT_OK;
    }
    EventRow& row = *node->bound_row;
    reset_event_row(&row);
    host_dataset_set_mode(node->reader.view, DATASET_MODE_READ);
    for (int pass = 1; pass <= 3; ++pass) {
        host_dataset_set_mode(node->reader.view, DATASET_MODE_READ);
        RowRun run;
        for (;;) {
            int ended_by = 0;
            if (read_data_set_row(&node->reader, READ_NEXT, &ended_by) != ROW_READ) {
                if (ended_by < 0) return ended_by;
                break;
            }
            normalize_bound_event_row(&row, node->bound_variables);
            if (row.name.length == 0) {
                if (pass == 1) host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_BLANK_NAME);
                continue;
            }
            char name[EVENT_NAME_MAX + 1];
            terminated(row.name, name);
            const std::int32_t event_class = event_class_code(&row);
            if (event_class == EVENT_CLASS_UNKNOWN) {
                if (pass == 1) put_name_note(NOTE_UNKNOWN_CLASS, name);
                continue;
            }
            const bool simple = event_class == EVENT_CLASS_UNSET || event_class == EVENT_CLASS_SIMPLE;
            const bool predef = event_class == EVENT_CLASS_PREDEF || event_class == EVENT_CLASS_PREDEFCOMP;
            const bool in_pass = (pass == 1 && (simple || predef)) || (pass == 2 && event_class == EVENT_CLASS_COMB) ||
                                 (pass == 3 && event_class == EVENT_CLASS_COMPLEX);
            if (!in_pass) continue;
            const bool repeat = run.repeats(row);
            const bool differs = repeat && compare_event_rows(&run.saved, &row) != EVENT_ROWS_EQUAL;
            const KeywordItem key = key_item_of(row.keyname);
            const KeywordItem* item = names_something(row.keyname) ? &key : nullptr;
            int status = EVENT_OK;
            if (simple) {
                status = simple_event_from_row(set, row, repeat, EVENT_CLASS_SIMPLE, kStatementNotes, &run.event);
            } else if (repeat) {
                if (pass > 1 && item != nullptr) {
                    EventDefinition* event = last_event_named(set, name, run.event, &status);
                    char member[EVENT_NAME_MAX + 1];
                    terminated(row.keyname, member);
                    if (event != nullptr) {
                        status = add_event_member(set, &event->members, member,
                                                  pass == 2 ? MEMBER_MODE_COMB : MEMBER_MODE_DEFAULT);
                        if (status == EVENT_MEMBER_PRESENT) status = EVENT_OK;
                    }
                }
            } else {
                // The class and the attributes go to the event the row made, the last of its
                // name: its key, when a predefined name that is no event yet, is appended
                // after it as an event of its own.
                EventDefinition* const before = set->last_event;
                if (pass == 1) {
                    status = new_predef_event(set, nullptr, name, item);
                } else if (pass == 2) {
                    status = new_comb_event(set, nullptr, name, item);
                } else {
                    status = new_complex_event(set, nullptr, name, item);
                }
                if (status == EVENT_OK) {
                    EventDefinition* made = appended_after(set, before);
                    run.event = made;
                    if (event_class == EVENT_CLASS_PREDEFCOMP) set_event_class(set, made, EVENT_CLASS_PREDEFCOMP);
                    give_row_attributes(made, name, row, kStatementNotes);
                }
            }
            if (!differs && status == EVENT_OK) run.remember(row, set->input_row_reader_state);
        }
    }
    remember_reader(node, set);
    return EVENT_OK;
}

int apply_attribute_row(EventSet* set, const char* name, const AttributeRow* attributes) {
    if (set == nullptr) return EVENT_NO_SET;
    std::int32_t n = 0;
    int status = 0;
    EventDefinition* event = find_event_nth(set, name, &n, &status);
    if (event == nullptr) return status;
    apply_attributes_to(event, attributes);
    return EVENT_OK;
}

void apply_attributes_to(EventDefinition* event, const AttributeRow* attributes) {
    EventGivenAttributes& given = event->given;
    const auto present = [](double value) { return !is_missing(value); };
    // Codes and kinds are small; durations and the shift are held to 32 bits rather than
    // converted to the most negative integer.
    const auto code = [](double value) { return double_to_int32(value); };
    const auto periods = [](double value) { return double_to_int32_saturated(value); };
    if (present(attributes->type)) {
        given.type_given = 1;
        given.type = code(attributes->type);
    }
    if (present(attributes->value)) {
        given.value_given = 1;
        given.value = attributes->value;
    }
    if (present(attributes->pulse)) {
        given.pulse_given = 1;
        interval_spec_of_kind(code(attributes->pulse), &given.pulse);
    }
    if (present(attributes->period)) {
        given.period_given = 1;
        interval_spec_of_kind(code(attributes->period), &given.period);
    }
    if (present(attributes->dur_before)) {
        given.duration_given = 1;
        given.dur_before_given = 1;
        given.dur_before = periods(attributes->dur_before);
    }
    if (present(attributes->dur_after)) {
        given.duration_given = 1;
        given.dur_after_given = 1;
        given.dur_after = periods(attributes->dur_after);
    }
    if (present(attributes->shift)) {
        given.shift_given = 1;
        given.shift = periods(attributes->shift);
    }
    if (present(attributes->slope_before)) {
        given.slope_given = 1;
        given.slope_before_given = 1;
        given.slope_before = code(attributes->slope_before);
    }
    if (present(attributes->slope_after)) {
        given.slope_given = 1;
        given.slope_after_given = 1;
        given.slope_after = code(attributes->slope_after);
    }
    if (present(attributes->tcparm)) {
        given.tcparm_given = 1;
        given.tcparm = attributes->tcparm;
    }
    if (present(attributes->rule)) {
        given.rule_given = 1;
        given.rule = code(attributes->rule);
    }
}
