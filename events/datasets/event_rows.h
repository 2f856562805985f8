// The row image of an event data set (EventRow, in events/sets/event_set.h) and the
// attribute row that carries a row's attributes to its event: their reset values, the
// normal form a read row is put into, the comparison of two rows of one event, and the
// codes of the keyword variables.
//
// The event data set. Every variable but _NAME_ is optional; an absent one keeps its
// reset value. Character variables are blank-padded; _NAME_ and _LOCALE_ keep their case,
// the other 32-character ones are upper-cased on reading.
//
//   _NAME_       char 32   event name; a blank name is rejected
//   _LOCALE_     char 32   locale the row applies to; "." every locale
//   _LABEL_      char 256  label of the event; "." none (the default label applies)
//   _CLASS_      char 32   class keyword (SIMPLE, COMB, PREDEF, COMPLEX, PREDEFCOMP,
//                          DATEKEY); "." or blank unset
//   _KEYNAME_    char 32   a predefined date key or the name of another event
//   _STARTDATE_, _ENDDATE_ (num), _DATEINTRVL_ (char 32)   dates stepped by an interval
//   _STARTDT_, _ENDDT_ (num), _DTINTRVL_ (char 32)         datetimes likewise
//   _STARTOBS_, _ENDOBS_, _OBSINTRVL_ (num)                observation numbers and step
//   _TYPE_       char 32   POINT LS RAMP TR (TEMPRAMP) TC LINEAR QUAD CUBIC INVERSE LOG
//   _VALUE_      num       value of the event
//   _PULSE_      char 32   interval name of the pulse
//   _DUR_BEFORE_, _DUR_AFTER_ (num)   periods before and after; missing unbounded
//   _SLOPE_BEF_, _SLOPE_AFT_ (char 32)   DECAY or GROWTH
//   _SHIFT_      num       shift in periods
//   _TCPARM_     num       TC parameter
//   _RULE_       char 32   ADD MAX MIN MINNZ MINMAG MULT AND OR
//   _PERIOD_     char 32   interval name of the period
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "events/sets/event_records.h"

// The 25 variables of an event data set, in the order the readers bind them, with their
// field in the row image (EventRow). _NAME_ comes first and must be there.
struct EventVariable {
    const char* name;
    int name_length;
    std::size_t offset;  // of the text (character variables) or the value
    int width;           // 32 or 256 for character variables, 8 for numeric ones
    bool numeric;
};

#define EVENT_TEXT(name, field) {name, sizeof(name) - 1, offsetof(EventRow, field.text), EVENT_NAME_MAX, false}
#define EVENT_NUMBER(name, field) {name, sizeof(name) - 1, offsetof(EventRow, field), 8, true}
inline constexpr EventVariable EVENT_VARIABLES[] = {
    EVENT_TEXT("_NAME_", name),
    EVENT_TEXT("_LOCALE_", locale),
    {"_LABEL_", 7, offsetof(EventRow, label.text), EVENT_LABEL_MAX, false},
    EVENT_TEXT("_CLASS_", event_class),
    EVENT_TEXT("_KEYNAME_", keyname),
    EVENT_NUMBER("_STARTDATE_", start_date),
    EVENT_NUMBER("_ENDDATE_", end_date),
    EVENT_TEXT("_DATEINTRVL_", date_interval),
    EVENT_NUMBER("_STARTDT_", start_dt),
    EVENT_NUMBER("_ENDDT_", end_dt),
    EVENT_TEXT("_DTINTRVL_", dt_interval),
    EVENT_NUMBER("_STARTOBS_", start_obs),
    EVENT_NUMBER("_ENDOBS_", end_obs),
    EVENT_NUMBER("_OBSINTRVL_", obs_interval),
    EVENT_TEXT("_TYPE_", type),
    EVENT_NUMBER("_VALUE_", value),
    EVENT_TEXT("_PULSE_", pulse),
    EVENT_NUMBER("_DUR_BEFORE_", dur_before),
    EVENT_NUMBER("_DUR_AFTER_", dur_after),
    EVENT_TEXT("_SLOPE_BEF_", slope_before),
    EVENT_TEXT("_SLOPE_AFT_", slope_after),
    EVENT_NUMBER("_SHIFT_", shift),
    EVENT_NUMBER("_TCPARM_", tcparm),
    EVENT_TEXT("_RULE_", rule),
    EVENT_TEXT("_PERIOD_", period),
};
#undef EVENT_TEXT
#undef EVENT_NUMBER
static_assert(std::size(EVENT_VARIABLES) == 25);

// A row's attributes on their way to its event: eleven values, each absent when its top
// 16 bits are all ones. Type, rule and slopes hold their codes; pulse and period an
// IntervalKind.
struct AttributeRow {
    double type;
    double value;
    double pulse;
    double dur_before;
    double dur_after;
    double tcparm;
    double rule;
    double slope_before;
    double slope_after;
    double shift;
    double period;
};
static_assert(sizeof(AttributeRow) == 11 * 8);

// Statuses of compare_event_rows.
enum EventRowComparison : int {
    EVENT_ROWS_EQUAL = 0,
    EVENT_ROWS_DIFFER = 20,
};

// Every character variable but _NAME_ becomes "." (length 1), every numeric one MISSING,
// and _DUR_BEFORE_ and _DUR_AFTER_ 0.0 (given, so a data set without them gives zero
// periods on both sides). _NAME_ is not touched.
void reset_event_row(EventRow* row);

// Makes every value of the attribute row absent (MISSING).
void reset_attribute_row(AttributeRow* attributes);

// Puts a row as the host read it into the readers' form: _NAME_ and _LOCALE_
// left-justified, the other 32-character texts left-justified and upper-cased, each with
// its length without trailing blanks; _LABEL_ gets its length without trailing blanks.
// A blank text other than _NAME_ becomes "." (an empty cell says what "." says).
void normalize_event_row(EventRow* row);

// The same for the texts of the variables whose bits are set in `bound` (bit i:
// EVENT_VARIABLES[i]) alone: a reader whose binding writes only those leaves the others
// as reset_event_row made them, which is their normal form.
void normalize_bound_event_row(EventRow* row, std::uint32_t bound);

// Whether a repeat row says what the first row of its event said: the durations, value,
// shift and TC parameter (both missing, or equal), then locale, label, type, class,
// pulse, rule, period and slopes as blank-padded texts. EVENT_ROWS_EQUAL, or at the first
// difference note 883/461 (no inserts) and EVENT_ROWS_DIFFER.
int compare_event_rows(const EventRow* saved, const EventRow* row);

// The type keywords by EventType (POINT = 1 to LOG = 10), then TEMPRAMP, read as TR; and
// the slope keywords by SlopeCode (DECAY = 1, GROWTH = 2). Reading and writing rows share
// them.
inline constexpr std::string_view EVENT_TYPE_WORDS[] = {"POINT", "LS",    "RAMP",    "TR",  "TC",      "LINEAR",
                                                        "QUAD",  "CUBIC", "INVERSE", "LOG", "TEMPRAMP"};
inline constexpr std::string_view SLOPE_WORDS[] = {"DECAY", "GROWTH"};

// The EventType of a _TYPE_ text (upper case) as a double; MISSING for "." and for a text
// that is no type keyword.
double event_type_code(const char* text, int length);
// The RuleCode of the row's _RULE_ as a double; MISSING for "." and for no rule keyword.
double combination_rule_code(const EventRow* row);
// The SlopeCode of a _SLOPE_BEF_ or _SLOPE_AFT_ text as a double; MISSING otherwise.
double slope_code(const char* text, int length);
// The EventClass of the row's _CLASS_: 0 for "." or blank, -1 for no class keyword.
std::int32_t event_class_code(const EventRow* row);
