// What the layouts and the row writers of the output tables share (output_tables.h).
#pragma once

#include <cstdint>

#include "events/evaluation/event_axis.h"
#include "events/sets/event_records.h"
#include "frame/dataset_records.h"

struct EventDataSetNode;

// An event that has a column: neither COMPLEX nor PREDEFCOMP.
bool counted_event(const EventDefinition* event);

// A label's length: a negative length means a NUL-terminated text, counted within 256;
// no text is 0.
int event_label_length(const char* text, std::int32_t length);

// The layout an output node keeps in its layout slot (null: none was made).
OutputLayout* node_layout(const EventDataSetNode* node);

// Whether rows can be written over the range: explicit time values for 1 to
// AXIS_POINTS_LIMIT - 1 points.
inline bool output_range_usable(const EvaluationRange* range) {
    return range != nullptr && range->explicit_times != nullptr && range->points >= 1 &&
           range->points < AXIS_POINTS_LIMIT;
}
