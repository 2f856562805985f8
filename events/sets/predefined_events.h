// Predefined events: names that are no event of a set but stand for one (built-in
// holidays, season names, interval_n names, n-th weekday and outlier names, trends, WEASTER,
// events of the parent set), and group keywords that stand for several events at once
// (SEASONAL, DAYS, MONTHS, WEEKDAYS, QUADTREND, CUBICTREND, an interval name with a final S).
//
// Names are read as an event name is: the characters before the first blank or NUL, at
// most 32, compared in upper case.
#pragma once

#include <cstdint>

#include "events/sets/date_keys.h"

struct EventSet;
struct EventDefinition;
struct EventMember;
struct MemoryPool;
struct SeasonalIntervalSpec;

// ---- Group keywords -----------------------------------------------------------------------

struct GroupKeyword {
    char text[11];
    std::int32_t length;
};
// The group words. The expansion also knows DAYS, MONTHS and any interval name followed
// by S.
inline constexpr GroupKeyword GROUP_KEYWORDS[] = {
    {".", 1}, {"LINEAR", 6}, {"QUADTREND", 9}, {"CUBICTREND", 10}, {"SEASONAL", 8}, {"WEEKDAYS", 8},
};
enum GroupKeywordIndex : int {
    GROUP_NONE = -1,
    GROUP_DOT = 0,
    GROUP_LINEAR = 1,
    GROUP_QUADTREND = 2,
    GROUP_CUBICTREND = 3,
    GROUP_SEASONAL = 4,
    GROUP_WEEKDAYS = 5,
};

// The index in GROUP_KEYWORDS of an upper-case word of `length` characters, or GROUP_NONE.
int group_keyword_index(const char* word, int length);

// Statuses of the group routines.
enum GroupStatus : int {
    GROUP_EXPANDED = 0,
    GROUP_NO_SET = 2,
    GROUP_NO_TIME_ID = 12,          // the seasonality needs a time ID (resolution status 2)
    GROUP_NO_SEASONS = 23,          // the seasonality cannot be resolved, or has < 2 seasons
    GROUP_NOT_A_GROUP = 32,
    GROUP_LEFT_TO_EVALUATION = 34,  // the group was added as a member under its own name
    GROUP_MEMBER_NOT_ADDED = 35,
};

// The most members an interval name with a final S expands into: the seconds of a day.
// A custom interval may name up to 10^9 seasons; a group of more than this is refused
// before anything is added.
inline constexpr std::int32_t GROUP_SEASONS_MAX = 86400;

// A canonical group name: 32 characters, blank-filled, and a NUL.
inline constexpr int GROUP_NAME_SIZE = 33;

// ---- Outlier names ------------------------------------------------------------------------

enum OutlierType : std::int32_t {
    OUTLIER_TYPE_AO = 1,
    OUTLIER_TYPE_LS = 2,
};
inline constexpr int OUTLIER_TYPE_UNKNOWN = 21;  // status of add_outlier_member

// Room of an outlier name buffer: the prefix and a time name.
inline constexpr int OUTLIER_NAME_SIZE = 2 + EVENT_TIME_TEXT_MAX;

// The name of an AO (type 1) or LS (type 2) outlier at a time of the timing kind (4, 8 or
// 10): the prefix followed by format_event_time_name, as AO01JAN2020D, LS12OBS or
// AO01JAN2020h10m00s00DT; NUL-terminated in the buffer of OUTLIER_NAME_SIZE characters.
// Its length, or -1 for another type or timing kind (the buffer then holds no name).
int format_outlier_name(std::int32_t outlier_type, double time, std::int32_t timing_kind,
                        char* buffer);

// ---- Routines -----------------------------------------------------------------------------

// Makes the event that `name` stands for in the set, named by new_name when that is given
// and does not begin with a blank or "." (else by the name itself), with the timing, key
// item and attributes that make it behave as the name says, and its defaults applied.
// The first of these that fits the name, in upper case, decides:
//   - an event of the parent set: a SIMPLE event without timing values whose only key is
//     the name, of code 19 (the parent event's defaults are applied too);
//   - a built-in holiday: SIMPLE, key = the name (its holiday code), pulse DAY;
//   - a season name or interval_n name: SIMPLE, key = the name, pulse = the season's
//     interval kind (a custom interval: the interval named before the '_');
//   - an n-th weekday name: SIMPLE, key = the name, pulse DAY;
//   - an outlier name: SIMPLE with one timing value, the decoded time, no key; TC type TC;
//     LS, TLS, CBLS and NLS type LS; TLS its integer as duration after; CBLS and NLS value
//     -1; CBLS also shift -1, duration before -1 (unbounded) and after 0;
//   - LINEAR, QUAD, CUBIC: SIMPLE, one timing value 0 (an observation number), type 6, 7,
//     8; INVERSE, LOG: the same with the value 1, type 9, 10;
//   - SEASONAL: no event, *status 0;
//   - WEASTER: with a new name, a PREDEF event of that name with the member WEASTER,
//     duration before 21 and pulse DAY; without one, no event and *status 0.
// Returns the event made (the last of its name in the set) with *status 0; null with
// *status 3 when the name stands for nothing, 2 without a set, 1016 when memory fails (the
// half-made event is removed again).
EventDefinition* resolve_predefined_event(EventSet* set, EventSet* parent, const char* new_name,
                                          const char* name, int* status);

// Builds the name of an AO (type 1) or LS (type 2) outlier at a time into name_buffer
// (OUTLIER_NAME_SIZE characters) and adds it to the list as add_member_name does: the
// name is made a predefined event of the set when the set has no event of it. 0; 4 when
// the list holds the name already; 21 for another type; 2 without a set; 3 when the time
// cannot be written as an outlier name (another timing kind); else the failure of the
// predefined event.
int add_outlier_member(std::int32_t outlier_type, double time, std::int32_t timing_kind,
                       char* name_buffer, EventSet* set, EventMember** list);

// The canonical form of a group keyword, for a time ID (the statement's time axis with its
// cycle; read, never written): into name (GROUP_NAME_SIZE characters, blank-filled,
// NUL-terminated) and status 0:
//   - SEASONAL: the time ID interval's base word (DT-prefixed for datetime kinds above
//     HOUR) followed by S when its multiplier is 1 and it is built in, else its written
//     name followed by S: a monthly time ID gives MONTHS, MONTH3 gives MONTH3S. 12 when
//     its seasonality cannot be resolved for want of a cycle (resolution status 2), 23 when
//     it cannot be resolved otherwise or has fewer than 2 seasons;
//   - WEEKDAYS: WEEKDAYS;
//   - any other keyword ending in S after an interval name: the keyword.
// 12 without a time ID; 32 for any other keyword.
int check_group_keyword(const char* keyword, char* name, const SeasonalIntervalSpec* time_id);

// Adds the members a group stands for to *members (add_member_name; a member already in
// the list counts as added), for a time ID that may be null:
//   - CUBICTREND: LINEAR, QUAD, CUBIC; QUADTREND: LINEAR, QUAD;
//   - DAYS: the seven weekday names, MONTHS: the twelve month names (catalogue 883); with
//     a time ID whose interval has the kind and multiplier of the first member's resolved
//     pulse, every member event's resolved pulse takes the time ID's shift;
//   - SEASONAL: the member SEASONAL, 34;
//   - WEEKDAYS: without a time ID the member WEEKDAYS, 34. With a WEEKDAY time ID every
//     working day of its week; a day followed by k weekend days gets duration after k (a
//     Saturday-Sunday weekend: FRIDAY 2). With another time ID MONDAY to FRIDAY, FRIDAY
//     with duration after 2;
//   - an interval name followed by S: its w seasons in the cycle of the time ID (the
//     default cycle without one; 53 for WEEKV of 52) as the members interval_1 to
//     interval_w, each member event whose resolved pulse has the time ID interval's kind
//     and multiplier taking its shift. Without a time ID and w < 2 the group itself, 34.
//     12 or 23 when the seasonality cannot be resolved (as check_group_keyword); 35 when a
//     member is not added or w exceeds GROUP_SEASONS_MAX (then nothing is added).
// A member named by the group itself (34) is added although it is no predefined event.
// 0; 2 without a set; 32 for any other word (35 for one beginning with DAY); otherwise the
// first failing status of add_member_name.
int expand_group_keyword(EventSet* set, const SeasonalIntervalSpec* time_id, const char* group,
                         EventMember** members);

// Replaces every PREDEFCOMP event of the set whose first member names a group by a COMPLEX
// event named by the group's canonical name (check_group_keyword) with the group's members
// (expand_group_keyword). An event of that name other than the PREDEFCOMP event itself is
// left as it is, and so is the PREDEFCOMP event. A PREDEFCOMP event without members is
// skipped. The new event is dropped, with note 883/303 when the name is no group (32), with
// 883/465 when its seasonality cannot be resolved (23), silently on any other failure; it
// stays PREDEFCOMP when the expansion is left to evaluation (34). A first member whose
// canonical name cannot be had stops the pass: 883/465 when its seasonality cannot be
// resolved, else 883/466. The notes carry the member's name (length and text). Only the
// events present when the pass begins are visited. New events are taken from the pool (the
// set's pool when null). Returns 0.
int expand_predefcomp_events(EventSet* set, const SeasonalIntervalSpec* time_id, MemoryPool* pool);
