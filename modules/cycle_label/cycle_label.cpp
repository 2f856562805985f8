// INTCYCLE(interval, [seasonality]): the name of the interval's cycle, for example YEAR for
// MONTH; with a season count, the interval that many seasons long (QTR for MONTH and 3).
// The result is untouched when the interval has no such cycle, or when it cannot hold the
// long name of a custom interval's cycle (then with a note).
#include "frame/module_entry.h"
#include "interval/seasonal.h"
#include "modules/common/interval_module.h"

namespace {

// The note written when the result cannot hold a cycle's long name.
constexpr int NOTE_CYCLE_NAME_TOO_LONG = 15;

// Writes the name of a custom interval's cycle when it passes the 21 characters of a name
// (its entry's name and the digits of its multiplier): whole when the result holds it; cut,
// it would name another interval, so a result too short is left as it is, with a note that
// says why. False when the cycle's record holds its name.
bool write_long_cycle_name(TextResult* result, const IntervalSpec& interval, const IntervalSpec& cycle) {
    char long_name[LONG_CYCLE_NAME_MAX];
    const int length = long_custom_cycle_name(&interval, &cycle, long_name);
    if (length == 0) return false;
    if (length <= result->capacity) {
        write_text_result(result, long_name, length);
    } else {
        host_put_call_message(MSGCAT_FUNCTION_NOTES, NOTE_CYCLE_NAME_TOO_LONG, interval.name_size(), interval.name,
                              length, long_name, static_cast<int>(result->capacity < 0 ? 0 : result->capacity));
    }
    return true;
}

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
        const IntervalSpec& cycle = seasonal.cycle()->interval_record;
        if (cycle.kind != KIND_CUSTOM || !write_long_cycle_name(result, interval, cycle)) write_interval_name(result, cycle);
    }
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTCYCLE, &intcycle); }

}  // namespace

MCN_MODULE_RECORD("INTCYCLE", 0x1D5A0104u, &registration_handler);
