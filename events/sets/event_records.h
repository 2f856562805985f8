// The records of the event engine, which every stage shares: the event set (a doubly
// linked list of event definitions with their timing values, key names, members and
// attributes, and the pools, data set lists and row images that the readers and writers of
// the set need), the row image of an event data set, the statement state kept on a set,
// and their code sets. The operations on them are each stage's own (the set's in
// event_set.h). Everything lives in host memory pools and dies with them.
//
// Names are blank-padded fields of at most 32 characters, stored in the case they were
// given in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "events/sets/season_names.h"
#include "frame/host_block.h"
#include "interval/interval_spec.h"

struct EventDataSetNode;    // one open event data set (the data-set stage)
struct KeptReaches;  // what the passes through key names over one range keep

inline constexpr int EVENT_NAME_MAX = 32;
inline constexpr int EVENT_LABEL_MAX = 256;
inline constexpr int EVENT_SET_POOL_MAX = 20;
// Member records are taken and freed as blocks of this size.
inline constexpr std::int64_t EVENT_MEMBER_BLOCK = 128;

// ---- Code sets ----------------------------------------------------------------------------

enum EventClass : std::int32_t {
    EVENT_CLASS_UNSET = 0,
    EVENT_CLASS_SIMPLE = 1,
    EVENT_CLASS_COMB = 3,
    EVENT_CLASS_PREDEF = 4,
    EVENT_CLASS_COMPLEX = 5,
    EVENT_CLASS_PREDEFCOMP = 6,
    EVENT_CLASS_DATEKEY = 7,
    EVENT_CLASS_UNKNOWN = -1,  // a reader's answer for an unknown keyword; never stored
};

enum EventType : std::int32_t {
    EVENT_TYPE_POINT = 1,
    EVENT_TYPE_LS = 2,
    EVENT_TYPE_RAMP = 3,
    EVENT_TYPE_TR = 4,
    EVENT_TYPE_TC = 5,
    EVENT_TYPE_LINEAR = 6,
    EVENT_TYPE_QUAD = 7,
    EVENT_TYPE_CUBIC = 8,
    EVENT_TYPE_INVERSE = 9,
    EVENT_TYPE_LOG = 10,
};

enum RuleCode : std::int32_t {
    RULE_ADD = 1,
    RULE_MAX = 2,
    RULE_MIN = 3,
    RULE_MINNZ = 4,
    RULE_MINMAG = 5,
    RULE_MULT = 6,
    RULE_AND = 7,
    RULE_OR = 8,
};

enum SlopeCode : std::int32_t {
    SLOPE_DECAY = 1,
    SLOPE_GROWTH = 2,
};

// Selector of set_event_attribute; 1, 2 and 13 select nothing.
enum AttributeCode : std::int32_t {
    ATTRIBUTE_VALUE = 3,
    ATTRIBUTE_TCPARM = 4,
    ATTRIBUTE_PULSE = 5,
    ATTRIBUTE_DUR_BEFORE = 6,
    ATTRIBUTE_DUR_AFTER = 7,
    ATTRIBUTE_TYPE = 8,
    ATTRIBUTE_SLOPE_BEFORE = 9,
    ATTRIBUTE_SLOPE_AFTER = 10,
    ATTRIBUTE_LABEL_GIVEN = 11,
    ATTRIBUTE_PERIOD = 12,
    ATTRIBUTE_RULE = 14,
    ATTRIBUTE_SHIFT = 15,
};

// Timing kinds; the timing arrays hold them multiplied by 256.
enum TimingKind : std::int32_t {
    TIMING_OBS = 4,
    TIMING_DATE = 8,
    TIMING_DATETIME = 10,
};

// Kinds of set.
inline constexpr std::int32_t EVENT_SET_WORKING = 0;
inline constexpr std::int32_t EVENT_SET_EVENTDS = 2;

// ---- Records ------------------------------------------------------------------------------

// A key name: length and text, upper-cased when stored. Arrays are packed.
struct KeywordItem {
    std::int16_t length;
    char text[EVENT_NAME_MAX];
};
static_assert(sizeof(KeywordItem) == 34);
static_assert(offsetof(KeywordItem, text) == 2);

// A 32-character text with a length: a blank-padded field and its used part.
struct NamedText32 {
    std::int16_t length;
    char text[EVENT_NAME_MAX];
};

struct EventMember {
    std::int16_t name_length;
    char name[EVENT_NAME_MAX];  // blank-padded, in the case it was given in
    std::int32_t required;
    std::int32_t option_int;
    char* option_text;
    double option_value;
    std::int32_t option_int2;
    EventMember* next;
    MemoryPool* pool;
};
static_assert(sizeof(EventMember) <= EVENT_MEMBER_BLOCK);

// The attributes an event was given, each with its flag. copy_event copies the block whole.
struct EventGivenAttributes {
    std::int32_t type_given;
    std::int32_t type;
    std::int32_t value_given;
    double value;
    std::int32_t pulse_given;
    IntervalSpec pulse;
    std::int32_t duration_given;  // some duration was given
    std::int32_t dur_before_given;
    std::int32_t dur_before;
    std::int32_t dur_after_given;
    std::int32_t dur_after;
    std::int32_t shift_given;
    std::int32_t shift;
    std::int32_t tcparm_given;
    double tcparm;
    std::int32_t slope_given;  // some slope was given
    std::int32_t slope_before_given;
    std::int32_t slope_before;
    std::int32_t slope_after_given;
    std::int32_t slope_after;
    std::int32_t rule_given;
    std::int32_t rule;
    std::int32_t locale_given;
    NamedText32 locale;
    std::int32_t label_given;
    std::int32_t label_length;
    char* label_text;  // points at the event's `label`
    std::int32_t period_given;
    IntervalSpec period;
};

struct EventDefinition {
    struct NameView {
        std::int64_t capacity;  // always 32
        std::int64_t length;
        char* text;             // the event's `name`
    } name_view;
    std::int16_t name_length;
    char name[EVENT_NAME_MAX];  // blank-padded, in the case it was given in
    std::int16_t locale_length;
    char locale[EVENT_NAME_MAX];
    std::int32_t label_set;
    std::int32_t label_length;
    char* label_text;
    char label[EVENT_LABEL_MAX];
    std::int32_t event_class;
    // Timing: timing_count values in timing_group_count groups.
    std::int32_t timing_count;
    std::int32_t timing_group_count;
    double* timing_values;
    double* timing_kinds;  // timing kind * 256 per value
    std::int32_t* timing_group_sizes;
    MemoryPool* timing_pool;
    // Key names.
    std::int32_t key_count;
    std::int32_t* key_codes;  // DateKeyCode per item
    KeywordItem* key_items;
    MemoryPool* key_pool;
    EventMember* members;
    EventGivenAttributes given;
    // Resolved attributes (resolution writes them; evaluation and the writer read them).
    std::int32_t resolved_type;
    double resolved_value;
    IntervalSpec resolved_pulse;
    std::int32_t resolved_dur_before;  // periods plus one; 0 unbounded
    std::int32_t resolved_dur_after;
    std::int32_t resolved_shift;
    double resolved_tcparm;
    std::int32_t resolved_rule;
    std::int32_t resolved_slope_before;
    std::int32_t resolved_slope_after;
    IntervalSpec resolved_period;
    EventDefinition* prev;
    EventDefinition* next;  // toward last_event
    MemoryPool* pool;
    // Evaluation's mark: 1 once a loop of key names through this event was noted (883/605).
    // A set lives in one host call, so a loop is noted once per call.
    mutable std::int32_t loop_noted;
    // Evaluation's marks of the notes on keys, each written once per call as loop_noted is:
    // 1 once a key naming this event was noted as leading, through key names, to one that
    // cannot be followed (883/603), or as too deep to follow (883/606); and the number of
    // this event's key names up to the last one noted as naming no event (883/602).
    mutable std::int32_t unfollowed_noted;
    mutable std::int32_t too_deep_noted;
    mutable std::int32_t missing_keys_noted;
    // Evaluation's marks of its passes through key names (events/evaluation/reached_events.h),
    // each a number taken from the set's key_walks and read only while it is the current
    // one: the pass whose chain of key names holds this event now, and the pass that last
    // reached it through a key name.
    mutable std::int64_t on_chain_in_walk;
    mutable std::int64_t reached_in_walk;
    // The number of what the passes over one range keep (KeptReaches) once it holds some
    // of this event's occurrences, and this event's place among the set's events when
    // their cycles of key names were looked for (the same number in `indexed_in_walk`).
    mutable std::int64_t kept_in_walk;
    mutable std::int64_t indexed_in_walk;
    mutable std::int32_t walk_index;
    // Elements the timing values and kinds, the timing group sizes and the two key arrays
    // have room for when they were grown ahead of their counts (add_timing_values and
    // add_keyword_item double them); 0 when they hold exactly their counts.
    std::int32_t timing_capacity;
    std::int32_t timing_group_capacity;
    std::int32_t key_capacity;
};

// The row image of an event data set, one field per variable; character variables are a
// length and a blank-padded text.
struct EventRow {
    NamedText32 name;
    NamedText32 locale;
    struct {
        std::int16_t length;
        char text[EVENT_LABEL_MAX];
    } label;
    NamedText32 event_class;
    NamedText32 keyname;
    double start_date;
    double end_date;
    NamedText32 date_interval;
    double start_dt;
    double end_dt;
    NamedText32 dt_interval;
    double start_obs;
    double end_obs;
    double obs_interval;
    NamedText32 type;
    double value;
    NamedText32 pulse;
    double shift;
    double dur_before;
    double dur_after;
    NamedText32 slope_before;
    NamedText32 slope_after;
    double tcparm;
    NamedText32 rule;
    NamedText32 period;
};

// What the statement front ends record on a set (written by the statement drivers, read
// by the output writers), kept as one record.
struct EventStatementState {
    std::int32_t da_seen;               // an EVENT DA statement was seen
    std::int32_t da_input_given;        // its input option (0x40)
    EventDataSetNode* definition_inputs;  // data sets read for definitions (EVENTDS too)
    std::int32_t da_output_given;       // its output option (0x20)
    EventDataSetNode* written_event_data_sets;  // output list kind 1
    std::int32_t du_seen;               // an EVENT DU statement was seen
    std::int32_t du_input_given;        // its 0x40 option
    EventDataSetNode* definition_outputs;
    std::int32_t dummy_output_given;    // its 0x20 option
    void* dummy_scratch_files[2];
    EventDataSetNode* dummy_tables;     // output list kind 2
    std::int32_t datekey_p_seen;        // a DATEKEY 'P' statement was seen
    std::int32_t definition_table_given;
    EventDataSetNode* definition_tables;  // output list kind 3
};

// What the data-set reader keeps with the input row image; it saves and restores both
// together. Zero in a new set; its use is the reader's.
struct EventReaderState {
    std::uint8_t bytes[40];
};
static_assert(sizeof(EventReaderState) == 40);

// One slot of a set's name index: the upper-cased 32-character field of a name (as the
// lookups by name compare it), the first event of the list with that field and how many
// events of the list have it. A slot stays taken when its events are all unlinked (first
// null, count 0): the name then has no event.
struct EventNameSlot {
    char key[EVENT_NAME_MAX];
    EventDefinition* first;
    std::int32_t count;
    std::int32_t taken;
};

// The name index of a set (events/sets/name_index.h): a table of `size` slots from the
// set's pool, holding the events of the list up to `indexed_last`; those appended after it
// are added on the next lookup. Zero in a new set (no index).
struct EventNameIndex {
    EventNameSlot* slots;
    std::int64_t size;
    std::int64_t taken;
    EventDefinition* indexed_last;
    std::int32_t state;
};

struct EventSet {
    std::int32_t kind;  // EVENT_SET_EVENTDS or EVENT_SET_WORKING
    std::int32_t locale_filter_on;
    std::int16_t locale_length;
    char locale[EVENT_LABEL_MAX];
    std::int32_t exclude_unlocalised;
    EventDefinition* first_event;
    EventDefinition* last_event;
    std::int32_t event_count;
    std::int32_t evaluable_count;  // events whose class is neither COMPLEX nor PREDEFCOMP
    EventSet* parent;               // the EVENTDS set of a working set
    MemoryPool* owner_pool;
    MemoryPool* current_pool;
    MemoryPool* pools[EVENT_SET_POOL_MAX];
    std::int32_t pool_count;
    EventStatementState statements;
    EventRow output_row;
    // The time-ID cell every output table binds its time ID to.
    double output_time_id;
    // The row buffers of the dummy tables (events/statements/output_tables.h), taken once
    // for the set from the host block's scratch allocator and given back by
    // release_event_output_buffers: the event values of a row with the summary after them,
    // and the copied input values; each with its number of cells.
    double* regressor_row;
    double* regressor_row2;
    std::uint32_t regressor_row2_length;
    std::uint32_t regressor_row_length;
    EventRow input_row;
    EventReaderState input_row_reader_state;
    std::int32_t note_limit;    // duplicate notes before the closing note; -1 none
    std::int32_t notes_issued;
    // The catalogue's season names, read the first time one of the set's operations
    // classifies a key name and used by every later one (a set lives in one host call).
    std::int32_t season_names_read;
    SeasonNameIndex season_names;
    // The first event of each name, for the lookups by name of a large set; kept by the
    // set's operations, whichever of them changes the list or a name, and so a cache that
    // a lookup on a const set may bring up to date.
    mutable EventNameIndex name_index;
    // The passes through key names that evaluations of the set's events have made, and what
    // they keep: each takes the next number, by which it tells its marks on the events from
    // older ones (events/evaluation/reached_events.h).
    mutable std::int64_t key_walks;
    // Set by the holder once the set's events no longer change (the holiday functions' sets
    // once read and resolved): what a pass keeps then serves every later evaluation of the
    // set over the same range, and `shared_reaches`, in the set's current pool, holds it.
    std::int32_t key_walks_shared;
    mutable KeptReaches* shared_reaches;
};
