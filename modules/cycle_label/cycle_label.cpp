// INTCYCLE(interval, [seasonality]): the name of the interval's cycle, for example YEAR for
// MONTH; with a season count, the interval that many seasons long (QTR for MONTH and 3).
// The result is untouched when the interval has no such cycle.
#include "frame/module_entry.h"
#include "interval/seasonal.h"
#include "modules/common/interval_module.h"

namespace {

CallStatus intcycle(FunctionCall* call, void* result_place) {
    auto* result = static_cast<TextResult*>(result_place);

    const ArgumentText argument = text_argument(call, 0);
    const CutText name = cut_first_word_after_blanks(argument);
    // A lone '.' after blanks is refused; a '.' at the very start is parsed (as OBS).
    if (name.length == 1 && name.text[0] == '.' && name.text != argument.text) {
        flag_argument(call, 0);
        return CALL_ARG_INVALID;
    }
    IntervalSpec interval{};
    if (!parse_interval_argument(call, 0, name, &interval)) return CALL_ARG_INVALID;
    SeasonalWithCycleBlock seasonal(interval);
    // Out of memory: the error is raised; the result stays untouched.
    if (!seasonal.taken()) return CALL_OK;

    std::int32_t seasons = 0;
    if (call->arg_count >= 2) {
        const double value = numeric_argument(call, 1);
        if (is_given_number(value)) seasons = seasonality_of(value);
        if (seasons < 1) {
            flag_argument(call, 1);
            return CALL_ARG_INVALID;
        }
    }
    if (resolve_seasonality(&seasonal.record, 0.0, nullptr, &seasons) == CYCLE_FOUND) {
        write_interval_name(result, seasonal.cycle()->interval_record);
    }
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTCYCLE, &intcycle); }

}  // namespace

MCN_MODULE_RECORD("INTCYCLE", 0x1D5A0104u, &registration_handler);
