// The calendar_events module: registers the seven holiday functions.
#include "frame/module_entry.h"
#include "modules/calendar_events/holiday_functions.h"

void* holiday_handler(int kind) { return answer_registration(kind, kHolidayDescriptors, kHolidayCallbacks); }

MCN_MODULE_RECORD("HOLIDAY", 0x1D5A0100u, &holiday_handler);
