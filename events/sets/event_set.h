// The event set: a doubly linked list of event definitions with their timing values, key
// names, members and attributes, and the pools, data set lists and row images that the
// readers and writers of the set need. Everything lives in host memory pools and dies with
// them.
//
// Names are blank-padded fields of at most 32 characters. Lookups ignore case (both sides
// upper-cased through the host); the duplicate rule of resolve_event_set alone compares
// stored names exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host_block.h"
#include "interval/interval_spec.h"

struct EventDataSetNode;  // one open event data set (the data-set stage)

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

// Statuses of the set operations (other values are date-key statuses passed on).
enum EventSetStatus : std::int32_t {
    EVENT_OK = 0,
    EVENT_NOT_FREED = 1,       // unlinked, but the event has no pool to be freed to
    EVENT_NO_SET = 2,
    EVENT_NOT_FOUND = 3,
    EVENT_MEMBER_PRESENT = 4,  // its options updated where the operation says so
    EVENT_LIST_EMPTY = 5,
    EVENT_NO_EVENT = 6,
    EVENT_KEY_UNKNOWN = 13,
    EVENT_OUT_OF_MEMORY = 1016,
};

// Modes of add_event_member (the default is any other value, 0 by convention), of the
// attribute setters (which event of a name) and of unlink_event.
inline constexpr int MEMBER_MODE_DEFAULT = 0;
inline constexpr int MEMBER_MODE_PREDEF = 11;
inline constexpr int MEMBER_MODE_KEEP_GOING_14 = 14;
inline constexpr int MEMBER_MODE_KEEP_GOING_20 = 20;
inline constexpr int MEMBER_MODE_COMB = 25;
inline constexpr int EVENT_MODE_FIRST = 1;
inline constexpr int EVENT_MODE_LAST = 2;
inline constexpr int UNLINK_AND_FREE = 7;
inline constexpr int UNLINK_ONLY = 8;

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
    double output_time_id;
    std::uint64_t* regressor_row;
    std::uint64_t* regressor_row2;
    std::uint32_t regressor_row2_length;
    EventRow input_row;
    EventReaderState input_row_reader_state;
    std::int32_t note_limit;    // duplicate notes before the closing note; -1 none
    std::int32_t notes_issued;
};

// ---- Names --------------------------------------------------------------------------------

// Characters before the first blank or NUL, at most 32; 0 for null.
int name_length32(const char* name);

// ---- Sets ---------------------------------------------------------------------------------

// An EVENTDS set in the pool (a null pool: a new pool), with the event data sets of the
// EVENTDS option opened into it; null when the set cannot be had.
EventSet* create_eventds_set(MemoryPool* pool);
// A working set in the pool with its EVENTDS parent, read and resolved; null when the set
// cannot be had.
EventSet* new_event_set(MemoryPool* pool);
// *pool, when already set; else the set's current pool, made (and listed) when there is
// none. 0, EVENT_NO_SET, or EVENT_OUT_OF_MEMORY (also for a pool beyond the 20th).
int event_set_pool(MemoryPool** pool, EventSet* set);
// Destroys every pool of the set's list, the owner's last; the set is gone afterwards.
void destroy_event_set_pools(EventSet* set);

// ---- Events -------------------------------------------------------------------------------

EventDefinition* new_event_of_class(EventSet* set, MemoryPool* pool, const char* name,
                                    std::int32_t event_class, int* status);
int new_simple_event(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                     std::int32_t count, std::int32_t timing_kind, const KeywordItem* key_item);
int new_predef_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item);
int new_complex_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item);
int new_comb_event(EventSet* set, MemoryPool* pool, const char* name, const KeywordItem* key_item);

EventDefinition* find_event(const EventSet* set, const char* name, int* status);
// The n-th event of the name (1-based; the last for n <= 0); n becomes the count.
EventDefinition* find_event_nth(const EventSet* set, const char* name, std::int32_t* n, int* status);

int add_timing_values(EventSet* set, MemoryPool* pool, const char* name, const double* values,
                      std::int32_t count, std::int32_t timing_kind, int mode);
int add_keyword_item(EventSet* set, const char* name, const KeywordItem* item, int mode);
int set_event_attribute(EventSet* set, const char* name, std::int32_t attribute, double value);
int copy_event(EventSet* set, const EventDefinition* source, EventDefinition* destination);
int unlink_event(EventSet* set, EventDefinition* event, int mode);
int free_pool_block(MemoryPool* pool, void* block);
int free_event(EventDefinition* event);
int sort_events_by_name(EventSet* set);

// ---- Members ------------------------------------------------------------------------------

int add_event_member(EventSet* set, EventMember** list, const char* name, int mode);
int add_member_name(EventSet* set, EventMember** list, const char* name);
int add_predef_member(EventSet* set, EventMember** list, const char* name);
int add_comb_member(EventSet* set, EventMember** list, const char* name);
int add_event_member_value(EventSet* set, EventMember** list, const char* name, std::int32_t value,
                           int mode);
int add_event_member_options(EventSet* set, EventMember** list, const char* name,
                             std::int32_t required, std::int32_t option_int, char* option_text,
                             double option_value, std::int32_t option_int2, int mode);
int remove_event_member(EventMember** list, const char* name);
int merge_member_lists(EventSet* set, EventMember** source, EventMember** destination);
int free_member_list(EventMember** list);

// ---- Resolution ---------------------------------------------------------------------------

int resolve_event_set(EventSet* set);
int resolve_event_defaults(EventSet* set, const char* name);
int resolve_event_defaults_nth(EventSet* set, const char* name, std::int32_t* n);
