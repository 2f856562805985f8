// The event data set writer: an event set written back as event data sets (the format of
// events/datasets/event_rows.h), so that a later EVENTDS reading or statement finds the
// same events again; or a list of event names, optionally with the built-in holidays.
//
// The output node is an EventDataSetNode of the set's written_event_data_sets list whose
// data set the host procedure opened for output. Its three output options decide: leave
// out the columns no event uses, write the 25 predefined DATEKEY rows, write names only;
// its kind (EVENT_NODE_STATEMENT or EVENT_NODE_EVENTDS) chooses the rule of _RULE_ and
// the words of the notes. define_event_output_variables lays the data set out (the layout
// is kept in the node's reader.cursor, its layout slot); write_event_rows then builds each
// row in the set's output_row and appends it through the layout, posting it with the node
// as the writer (append_view_row, frame/dataset_rows.h).
//
// Every call expects a resolved set (resolve_event_set).
#pragma once

#include <cstdint>

struct EventSet;
struct EventDefinition;
struct EventDataSetNode;
struct EventRow;

// The output columns in the order of the column flags. The data set's variables are
// defined in another order (_SHIFT_ before _TCPARM_): flags and variables meet by name.
enum EventOutputColumn : int {
    OUTPUT_LOCALE, OUTPUT_NAME, OUTPUT_CLASS, OUTPUT_KEYNAME,
    OUTPUT_STARTDATE, OUTPUT_ENDDATE, OUTPUT_DATEINTRVL,
    OUTPUT_STARTDT, OUTPUT_ENDDT, OUTPUT_DTINTRVL,
    OUTPUT_STARTOBS, OUTPUT_ENDOBS, OUTPUT_OBSINTRVL,
    OUTPUT_TYPE, OUTPUT_VALUE, OUTPUT_PULSE, OUTPUT_DUR_BEFORE, OUTPUT_DUR_AFTER,
    OUTPUT_SLOPE_BEF, OUTPUT_SLOPE_AFT, OUTPUT_TCPARM, OUTPUT_RULE, OUTPUT_PERIOD,
    OUTPUT_SHIFT, OUTPUT_LABEL,
    EVENT_OUTPUT_COLUMNS,
};

// define_event_output_variables for every node of the set's written_event_data_sets that
// has a data set.
void define_all_event_output_variables(EventSet* set);

// Lays out the node's data set: the columns the flags keep (all 25 without the leave-out
// option), in the order _LOCALE_, _NAME_, _CLASS_, _KEYNAME_, _STARTDATE_, _ENDDATE_,
// _DATEINTRVL_, _STARTDT_, _ENDDT_, _DTINTRVL_, _STARTOBS_, _ENDOBS_, _OBSINTRVL_, _TYPE_,
// _VALUE_, _PULSE_, _DUR_BEFORE_, _DUR_AFTER_, _SLOPE_BEF_, _SLOPE_AFT_, _SHIFT_, _TCPARM_,
// _RULE_, _PERIOD_, _LABEL_, each bound to its field of the set's output_row (texts of 32
// characters, _LABEL_ of 256, numbers of 8; _STARTDATE_ and _ENDDATE_ with the format
// DATE9., _STARTDT_ and _ENDDT_ with DATETIME) and labelled with its catalogue 883 text
// (410 to 434); a node without a label gives the data set the text of 883/300 (attribute
// 22). Returns what host_layout_finish answers, or the host's status when the layout
// cannot be made: the node then keeps no layout, and a failed allocation is reported in
// the event-engine form (reported and ERR_OUT_OF_MEMORY raised).
int define_event_output_variables(EventSet* set, EventDataSetNode* node);

// The 25 column flags (EventOutputColumn order; 1 = leave the column out) for the node:
// all 0 without its leave-out option; otherwise 1 but for _NAME_ and the columns some event
// of the set needs (see the .cpp for each column's rule).
void summarize_event_features(EventSet* set, EventDataSetNode* node, std::int32_t* flags);

// Appends the rows of the set's events to the node's data set; nothing for a node without
// a data set or without a layout. With the names-only and predefined-rows options, first a
// row for each built-in holiday the set does not define as a DATEKEY event (its name, the
// label 883/8020 + k and the host's current locale, "." when it cannot be read). Then per
// event: names only, one row of _NAME_, _LOCALE_ and _LABEL_ (the output row reset first);
// otherwise SIMPLE and DATEKEY events a row per key name and per timing group (note
// 883/479 without either), a PREDEF event one row keyed by its first member ("." without
// one), COMB, COMPLEX and PREDEFCOMP events a row per member (note 883/480 without). A
// timing group of one value writes its start; of more, start, end and the interval
// inferred from the values when reading that row back gives exactly the group's values,
// else one row per value. Returns 0.
int write_event_rows(EventSet* set, EventDataSetNode* node);

// _TYPE_ of the set's output row from the event's resolved type: POINT, LS, RAMP, TR, TC,
// LINEAR, QUAD, CUBIC, INVERSE or LOG, "." for any other code.
void event_type_keyword(EventSet* set, const EventDefinition* event);

// _DUR_BEFORE_ and _DUR_AFTER_ of the output row from the resolved durations (periods:
// the resolved value less 1, MISSING_A for an unbounded one), _SLOPE_BEF_ and _SLOPE_AFT_
// from the resolved slopes (DECAY, GROWTH, "." for any other code).
void slope_keyword(EventSet* set, const EventDefinition* event);

// The seven timing numbers of a row MISSING, _DATEINTRVL_ and _DTINTRVL_ ".".
void reset_output_row_timing(EventRow* row);
