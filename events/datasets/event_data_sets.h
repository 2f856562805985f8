// Event data sets: the EVENTDS option and its tokens, the node that stands for one open
// event data set, the binding of its variables to the set's row image, and the two
// readers that turn its rows into event definitions: read_event_data_set for EVENTDS sets
// (the holiday functions) and load_event_rows for the statement front end.
//
// The format of an event data set (its 25 variables) is described with the row image in
// events/datasets/event_rows.h.
//
// The EVENTDS option: "(" tokens ")", tokens separated by blanks. Only a leading "(" and a
// trailing ")" are delimiters (a value without them is all tokens). NODEFAULTS and
// DEFAULTS are keywords; any other token names a data set, libref.member or member (split
// at its first '.'; a member alone is in WORK). A libref longer than 8 characters or a
// member longer than 32 is not opened, never cut to another name.
//
// The rows of one event are consecutive rows with the same _NAME_ and _LOCALE_; the first
// row of such a run makes the event and gives its attributes, the later ones add their
// timing (or key name) to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "events/datasets/event_rows.h"
#include "events/sets/event_set.h"
#include "frame/dataset_records.h"
#include "frame/host_services.h"

struct EventSet;
struct MemoryPool;

// Sets that can read one node; a further set reads it without being remembered.
inline constexpr int EVENT_NODE_READERS = 5;

// Node kinds.
inline constexpr std::int32_t EVENT_NODE_EVENTDS = 0;
inline constexpr std::int32_t EVENT_NODE_STATEMENT = 2;

// One open event data set, taken zero-filled from the set's pool.
struct EventDataSetNode {
    // The host's reader record: the data set (null once it was closed), the row the host
    // last read, the reader flags, the request and the variable binding.
    ViewReader reader;
    // Host data-set attributes 11 and 12, only carried.
    std::uint64_t attribute_11;
    std::uint64_t attribute_12;
    // The data set's label (host attribute 14, a DataSetLabel): length, then 256 characters.
    std::int16_t label_length;
    char label[EVENT_LABEL_MAX];
    // Host data-set attribute 81, only carried.
    std::uint64_t attribute_81;
    std::int32_t node_kind;  // EVENT_NODE_EVENTDS or EVENT_NODE_STATEMENT
    // Output options, set by the statements and read by the writer: leave out the columns
    // no event uses; write the predefined DATEKEY rows; write names only.
    std::int32_t omit_unused_columns;
    std::int32_t write_predefined_rows;
    std::int32_t names_only;
    std::int32_t output_name_given;  // a dummy table: the summary column is asked for
    NamedText32 output_name;         // a dummy table: the summary column's name
    // A dummy table: the events its layout made columns for, the first that many events of
    // the set that are neither COMPLEX nor PREDEFCOMP.
    std::int32_t dummy_columns;
    std::int32_t variables_bound;  // 1 once bind_event_variables has bound it
    std::uint32_t bound_variables; // bit i: EVENT_VARIABLES[i] is bound
    // The row image the variables are bound to (the input row of the set that bound them),
    // which the readers read whichever set they fill.
    EventRow* bound_row;
    EventSet* readers[EVENT_NODE_READERS];
    EventDataSetNode* next;
};

static_assert(offsetof(EventDataSetNode, label) - offsetof(EventDataSetNode, label_length) ==
              offsetof(DataSetLabel, text));
static_assert(offsetof(EventDataSetNode, reader) == 0);

// Status of open_eventds_data_sets when a node could not be had for an open data set.
inline constexpr int EVENTDS_NODE_FAILED = ERR_OUT_OF_MEMORY;

// Where a data-set reader stands after a row (the status of event_from_row).
enum EventRowStatus : int {
    EVENT_ROW_DONE = 0,
    // The row made no event and added nothing (its end lies before its start): it is not
    // remembered as the previous row, so a later row of its name does not repeat it.
    EVENT_ROW_SKIPPED = 15,
};

// ---- The option --------------------------------------------------------------------------

// Reads the EVENTDS option: the host's status (< 0: it cannot be read, *text null), and on
// success the text (held by the task: give it back with release_eventds_option) and its
// length.
int read_eventds_option(char** text, int* length);
void release_eventds_option(char* text);

// Whether an EVENTDS text holds NODEFAULTS anywhere (exact case).
bool eventds_text_has_nodefaults(const char* text, int length);

// The next token at or after index `start` (0-based; 0 for the first token, whose scan
// skips a leading "("; last + 1 for the one after a token): its class, with *first and
// *last its first and last indexes. Blanks separate tokens; a token ends before a
// trailing ")". EVENTDS_TOKEN_NONE when no token starts before the end. With a null *text
// the option is read (and given back) and the answer is EVENTDS_TOKEN_NONE.
int next_eventds_token(char** text, int* length, int start, int* first, int* last);

// 1 when the text holds NODEFAULTS, 0 when it does not or is empty, -1 when the option had
// to be read and could not be. With a null *text the option is read into *text and
// *length, tested and given back (*text is null again on return).
int eventds_has_nodefaults(char** text, int* length);

// ---- Nodes -------------------------------------------------------------------------------

// Opens every data set the EVENTDS option names and appends a node for each to the set's
// definition inputs (the option text is given back once, after the last token). A null set
// makes a working set in the pool. Returns the set; *status is the option read's status
// (< 0: nothing was opened), raised to at least EVENTDS_NODE_FAILED when a node could not
// be had (that data set is closed again). A data set that cannot be opened is skipped
// without a message.
EventSet* open_eventds_data_sets(EventSet* set, MemoryPool* pool, int* status);

// Closes the data set of every node of the set's definition inputs, and of its parent's,
// that still has one (its binding first). The nodes stay, without data sets, until the
// set's pool goes.
void close_event_data_sets(EventSet* set);

// Stores the data set in the node and reads its attributes 11, 12, 14 (the label) and 81.
void bind_data_set_node(EventDataSetNode* node, DataSetView* data_set);

// The node after this one in its list (null at the end).
EventDataSetNode* event_data_set_node_next(const EventDataSetNode* node);

// Binds the variables of every node of the set's definition inputs that has a data set
// and is not bound yet to the set's input row: _NAME_ to its text, then each of the other
// 24 variables the data set has. A variable whose type differs from its field (a numeric
// _LABEL_, a text _STARTDATE_) is not bound and keeps its reset value; a data set without
// a character _NAME_ is closed and its node skipped from then on. When the host cannot
// give the binding the failure is reported and the node stays unbound (and unread).
// Returns 0.
int bind_event_variables(EventSet* set);

// ---- Readers -----------------------------------------------------------------------------

// Reads the node into the set unless the set has read it already: read_event_data_set
// with the classes DATEKEY and unset (unset read as DATEKEY); the set is then remembered
// in the node's first free reader slot. Returns 0.
int read_event_data_set_once(EventSet* set, EventDataSetNode* node);

// The row loop of the EVENTDS reader over a bound node: every row whose class (unset read
// as default_class) is one of the `class_count` classes and whose locale passes the set's
// filter is read; rows of class DATEKEY become events (event_from_row). A blank _NAME_
// gives note 883/460 and skips the row. A filter is active when locale_filter_on is 1 and
// the set's locale is not "."; a row passes it when its _LOCALE_ equals the filter, or is
// "." and exclude_unlocalised is 0. Returns 0, or the host's read status when reading
// failed (reported with host_put_view_status).
int read_event_data_set(EventSet* set, EventDataSetNode* node, const std::int32_t* classes,
                        int class_count, std::int32_t default_class);

// Turns the row a bound node reads into a DATEKEY event of the set, or, for a repeat row,
// adds its timing (its key name, for a key row) to the last event of its name: looked for
// from *run_event on when that event has the name (the reader passes the event its latest
// row made), else in the whole set. *run_event becomes the event a new row makes. Notes 883/467 to 470 (name length and
// name) for a row that ends before it starts (EVENT_ROW_SKIPPED); 883/673 and 674 for a
// _PULSE_ or _PERIOD_ that is no interval name (the event keeps none). Returns
// EVENT_ROW_DONE, EVENT_ROW_SKIPPED, or the failure status of the set operation that
// ended the row.
int event_from_row(EventSet* set, EventDataSetNode* node, bool repeat, EventDefinition** run_event);

// The statement front end's reader (no locale filter): three passes over the rows, (1)
// unset, SIMPLE, PREDEF and PREDEFCOMP rows, (2) COMB rows, (3) COMPLEX rows; DATEKEY rows
// are not read here. Notes 883/460 (blank name), 471 (no class keyword), 473 and 474 (a
// _PULSE_ or _PERIOD_ that is no interval name), 467 to 470 (end before start). A node
// without a data set, or one the set has read, is left alone. Returns 0, or the host's
// read status.
int load_event_rows(EventSet* set, EventDataSetNode* node);

// Sets the given attributes of the last event of the name from the present values of the
// attribute row (durations and shift held to 32 bits, durations and slopes also marking
// that some duration or slope was given). EVENT_NO_SET, EVENT_NOT_FOUND, or 0.
int apply_attribute_row(EventSet* set, const char* name, const AttributeRow* attributes);

// The same on a given event.
void apply_attributes_to(EventDefinition* event, const AttributeRow* attributes);
