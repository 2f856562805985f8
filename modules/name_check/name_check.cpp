// INTTEST(interval): 1 when the text's first word is an interval name, else 0.
#include "frame/module_entry.h"
#include "interval/interval_names.h"
#include "modules/common/interval_module.h"

namespace {

// Only the first word cut from the argument is parsed; the result is 1 for NAME_OK and 0 for any
// other parse status, so the MISSING set first never survives.
CallStatus inttest(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    *result = MISSING;
    const CutText name = cut_first_word(text_argument(call, 0));
    IntervalSpec interval{};
    *result = parse_interval_name(name.text, name.length, &interval) == NAME_OK ? 1.0 : 0.0;
    return CALL_OK;
}

// Hands the host's requested kind to the shared interval module registration, tied to the
// ROW_INTTEST row and inttest.
void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTTEST, &inttest); }

}  // namespace

MCN_MODULE_RECORD("INTTEST", 0x1D5A010Bu, &registration_handler);
