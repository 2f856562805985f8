// INTGET(value 1, value 2, value 3): the name of the widest interval on whose boundaries
// the three ascending values sit alike, for example QTR for 1 January, 1 April and 1 July;
// an empty text when none fits.
#include "frame/module_entry.h"
#include "interval/inference.h"
#include "modules/common/interval_module.h"

namespace {

CallStatus intget(FunctionCall* call, void* result_place) {
    auto* result = static_cast<TextResult*>(result_place);
    double values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = numeric_argument(call, i);
        if (!is_given_number(values[i])) {
            flag_argument(call, i);
            return CALL_ARG_MISSING;
        }
    }
    IntervalSpec interval{};
    const int status = guess_interval(values[0], values[1], values[2], &interval, nullptr);
    // Only the name is answered (whatever the status: empty when nothing fits), so the
    // interval's cycle and format are not asked for.
    write_interval_name(result, interval);
    switch (status) {
    case INFER_MISSING: return CALL_ARG_MISSING;
    case INFER_TOO_CLOSE: return CALL_ARG_INVALID;
    default: return CALL_OK;
    }
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTGET, &intget); }

}  // namespace

MCN_MODULE_RECORD("INTGET", 0x1D5A0105u, &registration_handler);
