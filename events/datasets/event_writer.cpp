// The event data set writer (event_writer.h).
#include "events/datasets/event_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_rows.h"
#include "events/datasets/row_timing.h"
#include "events/evaluation/event_axis.h"
#include "events/sets/event_set.h"
#include "events/sets/event_set_internal.h"
#include "frame/allocation.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/inference.h"
#include "interval/interval_names.h"

namespace {

// Catalogue 883: the data set's label, the first column label, the holidays' names and
// labels, the words and the notes of events that cannot be written.
constexpr int MSG_DATA_SET_LABEL = 300;
// Built-in holiday k (0 to BUILT_IN_HOLIDAYS - 1) has its name at message MSG_FIRST_HOLIDAY + k
// and its label at MSG_FIRST_HOLIDAY_LABEL + k. For example, k = 3 reads messages 23 and 8023.
constexpr int MSG_FIRST_HOLIDAY = 20;
constexpr int MSG_FIRST_HOLIDAY_LABEL = 8020;
constexpr int BUILT_IN_HOLIDAYS = 25;
// Words put into notes 479 and 480: the place (data set or statement) and the kind of event (event
// or date key) that is not written.
constexpr int MSG_WORD_DATA_SET = 475;
constexpr int MSG_WORD_STATEMENT = 476;
constexpr int MSG_WORD_EVENT = 477;
constexpr int MSG_WORD_DATEKEY = 478;
constexpr int MSG_NO_TIMING = 479;
constexpr int MSG_NO_MEMBERS = 480;

// ---- Row fields ----------------------------------------------------------------------

// Puts a text into a blank-padded field (a 32-character name or the 256-character label),
// cut to the field's size.
template <typename Field>
void put_text(Field* field, const char* text, int length) {
    // A negative length gives an empty field and a longer one is cut. For example, a 40-character
    // name into a 32-character field keeps the first 32, with length 32. The rest of the field is
    // always blanks.
    const int n = std::clamp(length, 0, static_cast<int>(sizeof field->text));
    std::memset(field->text, ' ', sizeof field->text);
    if (n > 0) std::memcpy(field->text, text, static_cast<std::size_t>(n));
    field->length = static_cast<std::int16_t>(n);
}

void put_dot(NamedText32* field) { put_text(field, ".", 1); }

// A label's length: a negative length means a NUL-terminated text, counted within 256.
int label_length_of(const char* text, std::int32_t length) {
    // A null text gives length 0, so the label field becomes blank with length 0.
    if (text == nullptr) return 0;
    // For example, a given length of 300 is cut to EVENT_LABEL_MAX. A length of -1 makes the loop
    // count to the first NUL, at most EVENT_LABEL_MAX characters.
    if (length >= 0) return std::min(length, EVENT_LABEL_MAX);
    int n = 0;
    while (n < EVENT_LABEL_MAX && text[n] != '\0') ++n;
    return n;
}

// A catalogue 883 text (pointer and length; empty when the host has none).
struct CatalogueText {
    const char* text = "";
    int length = 0;
};
// A nonzero status, a null text or a zero length all give the empty text, so callers can pass it
// on to the host or test length == 0.
CatalogueText catalogue_text(int number) {
    CatalogueText out;
    const char* text = nullptr;
    int length = 0;
    if (host_message_pointer(MSGCAT_EVENTS, number, &text, &length) == 0 && text != nullptr && length > 0) {
        out.text = text;
        out.length = length;
    }
    return out;
}

// ---- Columns ------------------------------------------------------------------------------

// The columns in the order the data set defines them, each with its flag, its label and
// its display format; the row field, type and width come from the variable of the same
// name (EVENT_VARIABLES).
struct OutputColumn {
    const char* name;
    EventOutputColumn flag;
    // Message number of the column's label in the events catalogue, read when the column is
    // defined.
    int label_message;
    const char* format;   // "" for none
    std::int16_t format_width;
};

// _LOCALE_ comes before _NAME_ and _LABEL_ comes last here, unlike EVENT_VARIABLES, which only
// lends each column its field, type and width.
constexpr OutputColumn kColumns[] = {
    {"_LOCALE_", OUTPUT_LOCALE, 434, "", 0},
    {"_NAME_", OUTPUT_NAME, 410, "", 0},
    {"_CLASS_", OUTPUT_CLASS, 427, "", 0},
    {"_KEYNAME_", OUTPUT_KEYNAME, 428, "", 0},
    {"_STARTDATE_", OUTPUT_STARTDATE, 411, "DATE", 9},
    {"_ENDDATE_", OUTPUT_ENDDATE, 412, "DATE", 9},
    {"_DATEINTRVL_", OUTPUT_DATEINTRVL, 413, "", 0},
    {"_STARTDT_", OUTPUT_STARTDT, 414, "DATETIME", 0},
    {"_ENDDT_", OUTPUT_ENDDT, 415, "DATETIME", 0},
    {"_DTINTRVL_", OUTPUT_DTINTRVL, 416, "", 0},
    {"_STARTOBS_", OUTPUT_STARTOBS, 417, "", 0},
    {"_ENDOBS_", OUTPUT_ENDOBS, 418, "", 0},
    {"_OBSINTRVL_", OUTPUT_OBSINTRVL, 419, "", 0},
    {"_TYPE_", OUTPUT_TYPE, 420, "", 0},
    {"_VALUE_", OUTPUT_VALUE, 421, "", 0},
    {"_PULSE_", OUTPUT_PULSE, 422, "", 0},
    {"_DUR_BEFORE_", OUTPUT_DUR_BEFORE, 423, "", 0},
    {"_DUR_AFTER_", OUTPUT_DUR_AFTER, 424, "", 0},
    {"_SLOPE_BEF_", OUTPUT_SLOPE_BEF, 432, "", 0},
    {"_SLOPE_AFT_", OUTPUT_SLOPE_AFT, 433, "", 0},
    {"_SHIFT_", OUTPUT_SHIFT, 430, "", 0},
    {"_TCPARM_", OUTPUT_TCPARM, 425, "", 0},
    {"_RULE_", OUTPUT_RULE, 426, "", 0},
    {"_PERIOD_", OUTPUT_PERIOD, 429, "", 0},
    {"_LABEL_", OUTPUT_LABEL, 431, "", 0},
};
// There is one column per output flag, so the flags array of summarize_event_features covers each
// column once.
static_assert(std::size(kColumns) == EVENT_OUTPUT_COLUMNS);

// The event data set variable of a column.
const EventVariable* variable_of(const OutputColumn& column) {
    // A linear search by exact name. A column with no matching variable gets null, and
    // define_event_output_variables leaves it out.
    for (const EventVariable& variable : EVENT_VARIABLES) {
        if (std::strcmp(variable.name, column.name) == 0) return &variable;
    }
    return nullptr;
}

bool composite(const EventDefinition* event) {
    return event->event_class == EVENT_CLASS_COMB || event->event_class == EVENT_CLASS_COMPLEX ||
           event->event_class == EVENT_CLASS_PREDEFCOMP;
}

std::int32_t group_kind(const EventDefinition* event, std::int64_t first) {
    // The kind is the whole part of the group's first kind entry divided by 256. For example, an
    // entry of 515.0 gives 2.
    return static_cast<std::int32_t>(event->timing_kinds[first] / 256.0);
}

// Calls visit(values, size, kind) for each timing group of the event that lies within its
// values; a group that does not is passed over.
template <typename Visit>
void for_each_timing_group(const EventDefinition* event, Visit visit) {
    // first is the offset of group g among the timing values. It advances by each size even for a
    // skipped group, so later groups keep their places. For example, sizes 2 and 3 with
    // timing_count 4 visit values 0 and 1, then skip the second group, which would need 5 values.
    std::int64_t first = 0;
    for (std::int32_t g = 0; g < event->timing_group_count; ++g) {
        const std::int32_t size = event->timing_group_sizes[g];
        if (size > 0 && first + size <= event->timing_count) {
            visit(event->timing_values + first, size, group_kind(event, first));
        }
        first += size;
    }
}

// Whether a SIMPLE or DATEKEY event has rows to write: a key or a timing value. One with
// neither is noted and left out.
bool has_keys_or_timing(const EventDefinition* event) { return event->key_count > 0 || event->timing_count > 0; }

// ---- Rows ---------------------------------------------------------------------------------

OutputLayout* layout_of(EventDataSetNode* node) { return reinterpret_cast<OutputLayout*>(node->reader.cursor); }

void append_row(EventDataSetNode* node) {
    // The node posts its own rows: its reader head is the writer (view first, no image).
    append_view_row(layout_of(node), reinterpret_cast<ViewWriter*>(&node->reader));
}

// capacity goes in as the buffer size and comes back as the name's length. The field becomes "."
// when the interval was not given, has kind 0, or formats to an error or an empty name.
void put_interval_name(NamedText32* field, const IntervalSpec& interval, bool given) {
    char name[EVENT_NAME_MAX + 1];
    int capacity = sizeof name;
    if (given && interval.kind != 0 && format_interval_name(name, &capacity, &interval) == 0 && capacity > 0) {
        put_text(field, name, capacity);
    } else {
        put_dot(field);
    }
}

// The attributes of a SIMPLE, DATEKEY or PREDEF event's rows.
void put_simple_attributes(EventSet* set, const EventDefinition* event) {
    // Fills everything but name, locale, label, class and key name. slope_keyword writes the
    // durations as well as the slopes. The timing fields are reset last, so no timing from an
    // earlier event's rows remains.
    EventRow& row = set->output_row;
    event_type_keyword(set, event);
    row.value = event->resolved_value;
    put_interval_name(&row.pulse, event->resolved_pulse, event->given.pulse_given != 0);
    slope_keyword(set, event);
    row.shift = event->resolved_shift;
    row.tcparm = event->resolved_tcparm;
    char rule[EVENT_NAME_MAX];
    // The value rule_keyword returns serves as the text's length, which put_text clamps to the
    // field.
    put_text(&row.rule, rule, rule_keyword(event->resolved_rule, rule));
    put_interval_name(&row.period, event->resolved_period, event->given.period_given != 0);
    reset_output_row_timing(&row);
}

// Whether reading start, end and interval of the output row back gives exactly the values.
bool row_gives_back(EventSet* set, const double* values, std::int32_t count) {
    // Reading back needs a pool for the values event_row_timing allocates. Without one, the row is
    // taken not to give back its values.
    MemoryPool* pool = nullptr;
    if (event_set_pool(&pool, set) != 0) return false;
    std::int32_t got = 0;
    double* back = nullptr;
    std::int32_t kind = 0;
    const int status = event_row_timing(&set->output_row, &got, &back, &kind, pool);
    bool same = status == ROW_TIMING_OK && got == count && back != nullptr;
    // The status must be OK and the count must match; then each value read back is checked against
    // its original with same_bits, stopping at the first mismatch.
    for (std::int32_t i = 0; same && i < count; ++i) same = same_bits(back[i], values[i]);
    // The values read back are freed to the pool they came from, whatever the outcome.
    if (back != nullptr) free_to_pool(pool, back, -1, FREE_MODE_DEFAULT);
    return same;
}

// Any kind other than date or datetime is written as an observation number.
void put_start(EventRow* row, std::int32_t kind, double value) {
    switch (kind) {
        case TIMING_DATE: row->start_date = value; break;
        case TIMING_DATETIME: row->start_dt = value; break;
        default: row->start_obs = value; break;
    }
}

// A timing group: its start, end and interval when they read back as the group's values,
// else one row per value.
void write_timing_group(EventSet* set, EventDataSetNode* node, const double* values, std::int32_t count,
                        std::int32_t kind) {
    EventRow& row = set->output_row;
    // Clears timing left by the previous group or event, so only the fields set below are present.
    // A single value (count 1) becomes one row with only its start.
    reset_output_row_timing(&row);
    put_start(&row, kind, values[0]);
    if (count == 1) {
        append_row(node);
        return;
    }
    IntervalSpec interval{};
    int inferred = INFER_NO_FIT;
    if (count == 2) {
        // Two values get the two-value guess with a one-letter domain for dates, datetimes or
        // observations. Three or more use the general guess over all values.
        const char* domain = kind == TIMING_DATE ? "d" : kind == TIMING_DATETIME ? "s" : "o";
        inferred = guess_interval_of_two_values(values[0], values[1], domain, &interval, nullptr);
    } else {
        inferred = guess_interval_of_values(values, count, &interval, nullptr);
    }
    switch (kind) {
        case TIMING_DATE:
            row.end_date = values[count - 1];
            put_interval_name(&row.date_interval, interval, true);
            break;
        case TIMING_DATETIME:
            row.end_dt = values[count - 1];
            put_interval_name(&row.dt_interval, interval, true);
            break;
        default:
            row.end_obs = values[count - 1];
            // Observations have no interval name; their step is the interval's multiplier.
            row.obs_interval = interval.multiplier;
            break;
    }
    // Only an interval that steps through every value can give them back; whether the row
    // does (an observation step, a day of the month kept) is asked of the reading itself.
    if (inferred == INFER_FIT && interval.kind != 0 && row_gives_back(set, values, count)) {
        append_row(node);
        return;
    }
    // This is the fallback: one row per value with only its start, the end and interval reset to
    // MISSING and ".". For example, three values the guess does not fit give three rows.
    for (std::int32_t i = 0; i < count; ++i) {
        reset_output_row_timing(&row);
        put_start(&row, kind, values[i]);
        append_row(node);
    }
}

// Note 883/479 (the word three times) or 883/480 (five times): the event's name, the
// word, and where the event is not written.
void put_note(int number, const EventDefinition* event, int word_message, int place_message) {
    // Either catalogue text may be empty; the host still gets each as a length and pointer.
    const CatalogueText word = catalogue_text(word_message);
    const CatalogueText place = catalogue_text(place_message);
    const int name_length = static_cast<int>(length_without_trailing_blanks(event->name, EVENT_NAME_MAX));
    TaskContext* context = current_task_context();
    if (number == MSG_NO_TIMING) {
        host_put_message(context, MSGCAT_EVENTS, number, name_length, event->name, word.length, word.text,
                         word.length, word.text, word.length, word.text, place.length, place.text);
    } else {
        host_put_message(context, MSGCAT_EVENTS, number, name_length, event->name, word.length, word.text,
                         word.length, word.text, word.length, word.text, word.length, word.text, word.length,
                         word.text, place.length, place.text);
    }
}

void write_event(EventSet* set, EventDataSetNode* node, const EventDefinition* event) {
    EventRow& row = set->output_row;
    // Whether the node is a statement decides the place word of either note.
    const bool statement = node->node_kind == EVENT_NODE_STATEMENT;
    const int place = statement ? MSG_WORD_STATEMENT : MSG_WORD_DATA_SET;
    switch (event->event_class) {
        case EVENT_CLASS_SIMPLE:
        case EVENT_CLASS_DATEKEY: {
            const bool datekey = event->event_class == EVENT_CLASS_DATEKEY;
            // A SIMPLE or DATEKEY event with neither keys nor timing writes no row, only note 479.
            if (!has_keys_or_timing(event)) {
                put_note(MSG_NO_TIMING, event, datekey ? MSG_WORD_DATEKEY : MSG_WORD_EVENT, place);
                return;
            }
            put_text(&row.event_class, datekey ? "DATEKEY" : "SIMPLE", datekey ? 7 : 6);
            put_simple_attributes(set, event);
            // Each key gives one row with the same attributes and its own key name. For example,
            // two keys and one timing group of one value give three rows.
            for (std::int32_t i = 0; i < event->key_count; ++i) {
                const KeywordItem& item = event->key_items[i];
                put_text(&row.keyname, item.text, item.length);
                append_row(node);
            }
            // Timing rows carry no key name, so the last key is replaced by "." before they are
            // written.
            put_dot(&row.keyname);
            for_each_timing_group(event, [&](const double* values, std::int32_t size, std::int32_t kind) {
                write_timing_group(set, node, values, size, kind);
            });
            return;
        }
        case EVENT_CLASS_PREDEF: {
            put_text(&row.event_class, "PREDEF", 6);
            put_simple_attributes(set, event);
            // A PREDEF event without members has no key to name: its row says ".".
            if (event->members != nullptr) {
                put_text(&row.keyname, event->members->name, event->members->name_length);
            } else {
                put_dot(&row.keyname);
            }
            append_row(node);
            return;
        }
        case EVENT_CLASS_COMB:
        case EVENT_CLASS_COMPLEX:
        case EVENT_CLASS_PREDEFCOMP: {
            // A composite event without members writes no row, only note 480.
            if (event->members == nullptr) {
                put_note(MSG_NO_MEMBERS, event, statement ? MSG_WORD_DATEKEY : MSG_WORD_EVENT, place);
                return;
            }
            const char* keyword = event->event_class == EVENT_CLASS_COMB      ? "COMB"
                                  : event->event_class == EVENT_CLASS_COMPLEX ? "COMPLEX"
                                                                              : "PREDEFCOMP";
            put_text(&row.event_class, keyword, static_cast<int>(std::strlen(keyword)));
            // Composite rows carry no attributes of their own: texts are "." and numbers MISSING.
            // The durations are MISSING too, not the 0.0 of a reset row.
            for (NamedText32* text : {&row.type, &row.pulse, &row.period, &row.slope_before, &row.slope_after}) {
                put_dot(text);
            }
            row.value = MISSING;
            row.dur_before = MISSING;
            row.dur_after = MISSING;
            row.shift = MISSING;
            row.tcparm = MISSING;
            reset_output_row_timing(&row);
            // Only COMB rows state a rule; COMPLEX and PREDEFCOMP rows say ".".
            if (event->event_class == EVENT_CLASS_COMB) {
                char rule[EVENT_NAME_MAX];
                put_text(&row.rule, rule, rule_keyword(event->resolved_rule, rule));
            } else {
                put_dot(&row.rule);
            }
            // One row per member in list order, each naming the member in _KEYNAME_.
            for (const EventMember* member = event->members; member != nullptr; member = member->next) {
                put_text(&row.keyname, member->name, member->name_length);
                append_row(node);
            }
            return;
        }
        default:
            // Any other class, such as an unset or unknown one, writes nothing and puts no note.
            return;
    }
}

// Whether the set defines a DATEKEY event of the name (any case).
bool defines_datekey(const EventSet* set, const char* name, int length) {
    char key[EVENT_NAME_MAX];
    // The name is upper-cased once, then compared with each event's name ignoring case, so "abc"
    // matches a DATEKEY event named Abc.
    const int key_length = upper_name32(name, length, key);
    for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        if (event->event_class == EVENT_CLASS_DATEKEY &&
            same_name_ignoring_case(key, key_length, event->name, event->name_length)) {
            return true;
        }
    }
    return false;
}

// The name of the host's current locale into the field; "." when it cannot be read.
void put_current_locale(NamedText32* field) {
    LocaleRecord locale{};
    char name[EVENT_NAME_MAX];
    // length goes in as the buffer size. A failure of either host call, or an empty name, gives
    // ".".
    int length = sizeof name;
    if (host_current_locale(current_task_context(), &locale) >= 0 &&
        host_locale_name(locale.code, 0, name, &length) == 0 && length > 0) {
        put_text(field, name, length);
    } else {
        put_dot(field);
    }
}

void write_predefined_rows(EventSet* set, EventDataSetNode* node) {
    EventRow& row = set->output_row;
    // The row is reset once for all holidays. Only name, label and locale are set per row, so
    // every other column keeps its reset value.
    reset_event_row(&row);
    NamedText32 locale;
    put_current_locale(&locale);
    for (int k = 0; k < BUILT_IN_HOLIDAYS; ++k) {
        const CatalogueText name = catalogue_text(MSG_FIRST_HOLIDAY + k);
        // A holiday with no name message is not written. Neither is one the set defines as a
        // DATEKEY event of the same name in any case, which leaves the set's own event to describe
        // it.
        if (name.length == 0 || defines_datekey(set, name.text, name.length)) continue;
        put_text(&row.name, name.text, name.length);
        char label[EVENT_LABEL_MAX];
        // Whatever length comes back is clamped by put_text to 0..EVENT_LABEL_MAX.
        const int length = host_message_text(label, EVENT_LABEL_MAX, MSGCAT_EVENTS, MSG_FIRST_HOLIDAY_LABEL + k);
        put_text(&row.label, label, length);
        // The locale is read from the host once, before the loop, and copied into each row.
        row.locale = locale;
        append_row(node);
    }
}

}  // namespace

void reset_output_row_timing(EventRow* row) {
    // Every start, end and observation step becomes MISSING, and both named intervals become ".".
    // obs_interval is numeric, so it has no ".".
    row->start_date = MISSING;
    row->end_date = MISSING;
    row->start_dt = MISSING;
    row->end_dt = MISSING;
    row->start_obs = MISSING;
    row->end_obs = MISSING;
    row->obs_interval = MISSING;
    put_dot(&row->date_interval);
    put_dot(&row->dt_interval);
}

void event_type_keyword(EventSet* set, const EventDefinition* event) {
    const std::int32_t type = event->resolved_type;
    // Types from POINT to LOG take their word from EVENT_TYPE_WORDS at type - 1; for example, a
    // resolved type of 3 gives EVENT_TYPE_WORDS[2], RAMP. Any other resolved type is written as
    // ".".
    if (type >= EVENT_TYPE_POINT && type <= EVENT_TYPE_LOG) {
        const std::string_view keyword = EVENT_TYPE_WORDS[type - 1];
        put_text(&set->output_row.type, keyword.data(), static_cast<int>(keyword.size()));
    } else {
        put_dot(&set->output_row.type);
    }
}

void slope_keyword(EventSet* set, const EventDefinition* event) {
    EventRow& row = set->output_row;
    const auto periods = [](std::int32_t resolved) {
        // Resolved durations are one more than the periods written: 1 gives 0.0 and 3 gives 2.0. 0
        // gives -1, which is written as the special missing value from missing_letter('A').
        const double value = static_cast<double>(resolved) - 1.0;
        return value == -1.0 ? missing_letter('A') : value;
    };
    row.dur_before = periods(event->resolved_dur_before);
    row.dur_after = periods(event->resolved_dur_after);
    const auto slope = [](NamedText32* field, std::int32_t code) {
        // DECAY and GROWTH index SLOPE_WORDS at code - 1; any other code is written as ".".
        if (code == SLOPE_DECAY || code == SLOPE_GROWTH) {
            const std::string_view keyword = SLOPE_WORDS[code - 1];
            put_text(field, keyword.data(), static_cast<int>(keyword.size()));
        } else {
            put_dot(field);
        }
    };
    slope(&row.slope_before, event->resolved_slope_before);
    slope(&row.slope_after, event->resolved_slope_after);
}

void summarize_event_features(EventSet* set, EventDataSetNode* node, std::int32_t* flags) {
    // A flag is 0 for a column kept and 1 for one left out. Without omit_unused_columns, every
    // column is kept.
    if (node->omit_unused_columns == 0) {
        std::fill(flags, flags + EVENT_OUTPUT_COLUMNS, 0);
        return;
    }
    // Starts with every column left out except _NAME_, then keeps each column some event needs.
    std::fill(flags, flags + EVENT_OUTPUT_COLUMNS, 1);
    flags[OUTPUT_NAME] = 0;
    const bool statement = node->node_kind == EVENT_NODE_STATEMENT;
    const bool names_only = node->names_only != 0;
    const auto need = [flags](EventOutputColumn column) { flags[column] = 0; };
    for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        const std::int32_t event_class = event->event_class;
        if (event->given.locale_given != 0) need(OUTPUT_LOCALE);
        // A row without _CLASS_ reads back as SIMPLE through the statement reader and as
        // DATEKEY through the EVENTDS reader: every class keeps the column, SIMPLE too when
        // the event writes rows that carry its class (rows of names only carry none).
        const bool writes_simple_rows = !names_only && has_keys_or_timing(event);
        if (event_class != EVENT_CLASS_SIMPLE || writes_simple_rows) need(OUTPUT_CLASS);
        // A PREDEF event's key is its member: its row needs the column too.
        if (composite(event) || event->key_count > 0 || (event_class == EVENT_CLASS_PREDEF && event->members != nullptr)) {
            need(OUTPUT_KEYNAME);
        }
        for_each_timing_group(event, [&](const double*, std::int32_t size, std::int32_t kind) {
            // A group of one value fills the start only; more values the end and interval too.
            static constexpr EventOutputColumn kDate[] = {OUTPUT_STARTDATE, OUTPUT_ENDDATE, OUTPUT_DATEINTRVL};
            static constexpr EventOutputColumn kDatetime[] = {OUTPUT_STARTDT, OUTPUT_ENDDT, OUTPUT_DTINTRVL};
            static constexpr EventOutputColumn kObs[] = {OUTPUT_STARTOBS, OUTPUT_ENDOBS, OUTPUT_OBSINTRVL};
            const EventOutputColumn* columns = kind == TIMING_DATE       ? kDate
                                               : kind == TIMING_DATETIME ? kDatetime
                                                                         : kObs;
            need(columns[0]);
            if (size > 1) {
                need(columns[1]);
                need(columns[2]);
            }
        });
        // Each attribute column is kept only when some event differs from the value tested. For
        // example, if every event resolves to type POINT, _TYPE_ is left out.
        if (event->resolved_type != EVENT_TYPE_POINT) need(OUTPUT_TYPE);
        if (event->given.pulse_given != 0 && event->given.pulse.kind != 0) need(OUTPUT_PULSE);
        if (event->given.period_given != 0 && event->given.period.kind != 0) need(OUTPUT_PERIOD);
        if (event->given.label_given != 0) need(OUTPUT_LABEL);
        // Statement nodes keep _RULE_ unless the event is DATEKEY with rule OR. Data set nodes
        // keep it for any class but COMPLEX and PREDEFCOMP, when the rule is not ADD.
        if (statement ? !(event_class == EVENT_CLASS_DATEKEY && event->resolved_rule == RULE_OR)
                      : (event_class != EVENT_CLASS_COMPLEX && event_class != EVENT_CLASS_PREDEFCOMP &&
                         event->resolved_rule != RULE_ADD)) {
            need(OUTPUT_RULE);
        }
        // Composite events skip the checks below, because their rows write these attributes as
        // MISSING or ".".
        if (composite(event)) continue;
        if (event->resolved_value != 1.0) need(OUTPUT_VALUE);
        // slope_keyword writes a resolved duration of 1 as 0.0, so only other resolved values keep
        // the column.
        if (event->resolved_dur_before != 1) need(OUTPUT_DUR_BEFORE);
        if (event->resolved_dur_after != 1) need(OUTPUT_DUR_AFTER);
        if (event->resolved_slope_before != SLOPE_GROWTH) need(OUTPUT_SLOPE_BEF);
        // A TC event's after-slope is tested against DECAY; every other type's is tested against
        // GROWTH.
        const std::int32_t default_after = event->resolved_type == EVENT_TYPE_TC ? SLOPE_DECAY : SLOPE_GROWTH;
        if (event->resolved_slope_after != default_after) need(OUTPUT_SLOPE_AFT);
        if (event->resolved_shift != 0) need(OUTPUT_SHIFT);
        if (event->resolved_tcparm != 0.5) need(OUTPUT_TCPARM);
    }
}

int define_event_output_variables(EventSet* set, EventDataSetNode* node) {
    std::int32_t flags[EVENT_OUTPUT_COLUMNS];
    summarize_event_features(set, node, flags);
    int kept = 0;
    // kept counts the columns whose flag is 0, and it sizes the layout.
    for (const std::int32_t flag : flags) kept += flag == 0 ? 1 : 0;
    void* layout = nullptr;
    // Cleared first so that, when the layout cannot be made, layout_of gives null and
    // write_event_rows writes no rows for this node.
    node->reader.cursor = nullptr;
    const int created = host_layout_create(node->reader.view, kept, 32, &layout);
    if (created < 0 || layout == nullptr) {
        event_allocation_failed();
        // A negative host status is passed on; a null layout without an error status becomes -1.
        return created < 0 ? created : -1;
    }
    node->reader.cursor = static_cast<DataSetCursor*>(layout);
    for (const OutputColumn& column : kColumns) {
        // Left-out columns are skipped in kColumns order, so the layout's variables keep that
        // order.
        if (flags[column.flag] != 0) continue;
        const EventVariable* variable = variable_of(column);
        if (variable == nullptr) continue;
        VariableDescriptor descriptor;
        host_variable_descriptor_init(&descriptor);
        char label[EVENT_LABEL_MAX];
        const int label_length = host_format_message(current_task_context(), label, EVENT_LABEL_MAX, MSGCAT_EVENTS,
                                                     column.label_message);
        descriptor.name = variable->name;
        descriptor.name_length = static_cast<std::int16_t>(variable->name_length);
        descriptor.type = variable->numeric ? VARIABLE_NUMERIC : VARIABLE_CHARACTER;
        descriptor.length = variable->width;
        descriptor.label = label;
        descriptor.label_length = static_cast<std::int16_t>(std::clamp(label_length, 0, EVENT_LABEL_MAX));
        descriptor.format_name = column.format;
        descriptor.format_name_length = static_cast<std::int16_t>(std::strlen(column.format));
        descriptor.format_width = column.format_width;
        // Each variable is bound to its field inside set->output_row at the variable's offset, so
        // appending a row posts whatever that row holds at the time.
        host_layout_add_variable(layout, &descriptor, 0, reinterpret_cast<char*>(&set->output_row) + variable->offset,
                                 variable->width, 0, 0);
    }
    // A data set label already set on the node is kept; only an empty one is filled from the
    // catalogue and passed to the host.
    if (node->label_length == 0) {
        const int length = host_format_message(current_task_context(), node->label, EVENT_LABEL_MAX, MSGCAT_EVENTS,
                                               MSG_DATA_SET_LABEL);
        node->label_length = static_cast<std::int16_t>(std::clamp(length, 0, EVENT_LABEL_MAX));
        host_dataset_attribute(node->reader.view, DATASET_ATTRIBUTE_SET_LABEL, &node->label_length);
    }
    // A nonzero status from finishing the layout is reported as an allocation failure and
    // returned.
    const int finished = host_layout_finish(layout);
    if (finished != 0) event_allocation_failed();
    return finished;
}

void define_all_event_output_variables(EventSet* set) {
    for (EventDataSetNode* node = set->statements.written_event_data_sets; node != nullptr;
         node = event_data_set_node_next(node)) {
        // Nodes without an open view are skipped and get no variables.
        if (node->reader.view != nullptr) define_event_output_variables(set, node);
    }
}

int write_event_rows(EventSet* set, EventDataSetNode* node) {
    // A node whose layout could not be made gets no rows.
    if (node->reader.view == nullptr || layout_of(node) == nullptr) return 0;
    EventRow& row = set->output_row;
    const bool names_only = node->names_only != 0;
    // Built-in holiday rows come first, and only for name-only nodes that ask for them.
    if (names_only && node->write_predefined_rows != 0) write_predefined_rows(set, node);
    for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        // Name-only rows are reset per event, so nothing of the previous event remains in them.
        if (names_only) reset_event_row(&row);
        put_text(&row.name, event->name, event->name_length);
        if (event->given.locale_given != 0) {
            put_text(&row.locale, event->locale, event->locale_length);
        } else {
            put_dot(&row.locale);
        }
        if (event->given.label_given != 0) {
            put_text(&row.label, event->label_text, label_length_of(event->label_text, event->label_length));
        } else {
            put_text(&row.label, ".", 1);
        }
        // A name-only row carries only _NAME_, _LOCALE_ and _LABEL_, one row per event whatever
        // its class.
        if (names_only) {
            append_row(node);
            continue;
        }
        write_event(set, node, event);
    }
    // Always 0; events that cannot be written are only noted.
    return 0;
}
