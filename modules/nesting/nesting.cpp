// INTNEST(interval 1, interval 2): how the two intervals nest, as zintc answers it: 0 for
// the same interval, +k or -k for a whole multiple, +1 or -1 for a varying number of whole
// intervals, or a special missing value naming why they do not nest. A first interval
// that does not parse answers .O, a second one .T; no argument is ever flagged.
#include "frame/module_entry.h"
#include "interval/interval_names.h"
#include "interval/relations.h"
#include "modules/common/interval_module.h"

namespace {

CallStatus intnest(FunctionCall* call, void* result_place) {
    auto* result = static_cast<double*>(result_place);
    // Both names are cut before either is parsed.
    const CutText first = cut_first_word(text_argument(call, 0));
    const CutText second = cut_first_word(text_argument(call, 1));
    IntervalSpec a{}, b{};
    if (parse_interval_name(first.text, first.length, &a) != NAME_OK) {
        *result = missing_for_code('O');
        return CALL_OK;
    }
    if (parse_interval_name(second.text, second.length, &b) != NAME_OK) {
        *result = missing_for_code('T');
        return CALL_OK;
    }
    *result = zintc(&a, &b);
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTNEST, &intnest); }

}  // namespace

MCN_MODULE_RECORD("INTNEST", 0x1D5A0107u, &registration_handler);
