// What the seven holiday functions share with the event engine: where their holidays come
// from (the EVENTDS option), the per-call event set built from the event data sets it
// names, and the resolution of a holiday or event name into an event definition of that
// set or a built-in HolidayCode.
#pragma once

#include <cstdint>

#include "frame/records.h"

struct EventSet;
struct EventDefinition;

// Where a holiday call takes its holidays from, as EVENTDS says.
enum HolidaySource : std::int32_t {
    HOLIDAY_SOURCE_BUILTIN = 0,      // unset, empty or exactly "(DEFAULTS)"
    HOLIDAY_SOURCE_DATA_SETS = 1,    // the value holds NODEFAULTS (anywhere, exact case)
    HOLIDAY_SOURCE_DATA_SETS_THEN_BUILTIN = 2,  // any other value
};

// Results of resolve_holiday_name.
enum HolidayResolution : std::int32_t {
    HOLIDAY_NAME_DEFINITION = 2,   // an event definition of the call's set
    HOLIDAY_NAME_BUILTIN = 1,      // a built-in holiday
    HOLIDAY_NAME_NO_PLACE = -1,    // the set or definition place was not given
    HOLIDAY_NAME_UNKNOWN_IN_DATA_SETS = -2,  // unknown, and only data sets count
    HOLIDAY_NAME_UNKNOWN = -3,     // unknown otherwise
};

// Longest event name the functions look up and report.
inline constexpr int HOLIDAY_EVENT_NAME_MAX = 32;

// Reads EVENTDS and gives its text back to the host whenever the read succeeded.
HolidaySource read_holiday_source();

// The call's event set from the event data sets EVENTDS names (source 1 or 2; nothing for
// source 0), filtered by a locale of `locale_length` (> 0) bytes, at most 256 of them: an
// EVENTDS set in a pool of its own, its definitions read and resolved without notes of
// duplicates. Null, with the pool destroyed, when none of the data sets opens or yields a
// definition, or the set cannot be made. Released with release_holiday_event_set.
EventSet* load_holiday_event_set(HolidaySource source, const char* locale,
                                 std::int32_t locale_length);

// Ends a call that built a set: closes its data sets and destroys its pools, with every
// vector taken from them. A null set does nothing.
void release_holiday_event_set(EventSet* set);

// Resolves the name of argument `name_index` (trimmed) of a call: first among the
// definitions of the call's set when EVENTDS names data sets, then among the built-in
// holidays unless EVENTDS says NODEFAULTS. `locale_index` is the locale argument, or -1
// when the call gives none. The set (or null) goes to *set, a definition found to
// *definition, a built-in's code to *code (0 otherwise). An unresolved name is flagged and,
// when a function name is given, reported as 1023/352, or 353 with a locale argument.
std::int32_t resolve_holiday_name(FunctionCall* call, int name_index, int locale_index,
                                  EventSet** set, EventDefinition** definition,
                                  std::int32_t* code, const char* function_name);

// A text argument without its leading and trailing blanks; a call without that argument
// (index < 0) gives the empty text.
struct TrimmedText {
    const char* text;
    std::int32_t length;
};
TrimmedText trimmed_argument(const FunctionCall* call, int index);
