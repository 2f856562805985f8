// INTSHIFT(interval): the name of the interval in whose units the interval's shift
// counts, for example MONTH for MONTH3.2 and DTMONTH for DTQTR.
#include "frame/module_entry.h"
#include "interval/interval_names.h"
#include "modules/common/interval_module.h"

namespace {

CallStatus intshift(FunctionCall* call, void* result_place) {
    auto* result = static_cast<TextResult*>(result_place);
    blank_text_result(result);

    const CutText name = cut_trimmed(text_argument(call, 0));
    IntervalSpec interval{};
    if (parse_interval_name(name.text, name.length, &interval) != NAME_OK) {
        flag_argument(call, 0);
        return CALL_ARG_INVALID;
    }
    IntervalSpec shift{};
    // A kind without a shift interval leaves the blank buffer and an unwritten length.
    if (shift_interval_of_parsed(&interval, &shift) != 0) return CALL_OK;
    write_interval_name(result, shift);
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTSHIFT, &intshift); }

}  // namespace

MCN_MODULE_RECORD("INTSHIFT", 0x1D5A0108u, &registration_handler);
