// The outlier-name grammar shared by the 8-bit and the UTF-16 edition of the date keys
// (the two differ only in the readers of the time texts), and the season names of the
// host's catalogue read once for classifying many key names in one call.
#pragma once

#include <cstdint>

#include "events/sets/date_keys.h"
#include "events/sets/event_records.h"
#include "events/sets/season_names.h"

// Reads `length` characters of a time text of a timing kind (4 through the informat INT,
// 8 a date, 10 a datetime): an informat status with the value.
struct TimeTextReader {
    int (*read)(const void* context, std::int32_t timing_kind, const char* text, int length,
                double* value);
    const void* context;
};

// The code of season n of an interval kind: its KIND_MESSAGE_BASE entry + n for n from 1
// to the count of the kind's seasons (100 for OBS); 0 for any other n or a kind without
// seasons.
std::int32_t season_code_for_number(std::int32_t kind, std::int64_t n);

// The host's informats INT, DATE and DATETIME.
TimeTextReader host_informat_reader();

// decode_outlier_name on an upper-cased name in a 32-character field (`length` used).
std::int32_t decode_outlier_field(char* field, int length, const TimeTextReader& reader,
                                  double* value, std::int32_t* timing_kind, std::int32_t* extra,
                                  int* status);

// ---- Season names read once: events/sets/season_names.h ----------------------------------

// Reads every season name of the host's catalogue once (host_message_pointer).
void read_season_names(SeasonNameIndex* index);

// season_code_of_name for a name of 1 to EVENT_NAME_MAX characters, the season names
// taken from the index.
std::int32_t season_code_in_index(const SeasonNameIndex& index, const char* name, int length,
                                  std::int32_t* kind);

// classify_datekey_name with the season names taken from the index: the same code.
std::int32_t classify_datekey_name_in(const SeasonNameIndex& index, const KeywordItem* item,
                                      const EventSet* lookup_set);
