// INTFIT(from, to, type): the name of the interval by which one step leads from the first
// value to the second, for example DTHOUR for two datetimes an hour apart; the type says
// what the values are: "d" dates, "dt" datetimes, "obs" observation numbers.
#include <cstring>

#include "frame/host_services.h"
#include "frame/module_entry.h"
#include "frame/text.h"
#include "interval/inference.h"
#include "modules/common/interval_module.h"

namespace {

// The domain a type names: its n bytes compared with "d", "dt" and "obs" in turn (so a
// prefix such as "o" or "ob" names observations, and an empty type dates); 0 for none.
char domain_of_type(CutText type) {
    static constexpr struct {
        const char* text;
        char domain;
    } kTypes[] = {{"d", DOMAIN_DATE}, {"dt", DOMAIN_SECONDS}, {"obs", DOMAIN_OBS}};
    for (const auto& t : kTypes) {
        // A longer type cannot equal the literal (its terminator would differ), and the
        // literal is never read past its own length.
        if (type.length > static_cast<std::int32_t>(std::strlen(t.text))) continue;
        if (type.length == 0 || host_compare_text(type.text, t.text, type.length) == 0) return t.domain;
    }
    return 0;
}

// A value formatted for the note: DATE for dates, DATETIME for datetimes, INT for
// observation numbers, left-aligned in 20 characters and cut after its last non-blank.
void format_for_note(double value, char domain, char (&text)[21]) {
    std::memset(text, 0, sizeof text);
    const char* name = domain == DOMAIN_DATE ? "DATE" : domain == DOMAIN_SECONDS ? "DATETIME" : "INT     ";
    const int length = domain == DOMAIN_DATE ? 4 : domain == DOMAIN_SECONDS ? 8 : 3;
    int handle = 0;
    if (host_find_format(current_task_context(), name, length, 'F', nullptr, &handle) != 0) return;
    if (host_format_value(value, -20, handle, text) != 0) {
        std::memset(text, 0, sizeof text);
        return;
    }
    text[length_without_trailing_blanks(text, 20)] = '\0';
}

CallStatus intfit(FunctionCall* call, void* result_place) {
    auto* result = static_cast<TextResult*>(result_place);
    const double from = numeric_argument(call, 0);
    const double to = numeric_argument(call, 1);
    if (!is_given_number(from)) {
        flag_argument(call, 0);
        return CALL_ARG_MISSING;
    }
    if (!is_given_number(to)) {
        flag_argument(call, 1);
        return CALL_ARG_MISSING;
    }
    // The type's first word after any leading blanks (an all-blank type is empty: dates).
    const char domain = domain_of_type(cut_first_word_after_blanks(text_argument(call, 2)));
    if (domain == 0) {
        flag_argument(call, 2);
        return CALL_ARG_INVALID;
    }

    IntervalSpec interval{};
    const int status = guess_interval_of_two_values(from, to, &domain, &interval, nullptr);
    // Only the name is answered (whatever the status: empty when nothing fits), so the
    // interval's cycle and format are not asked for.
    write_interval_name(result, interval);
    if (status == INFER_MISSING) return CALL_ARG_MISSING;
    if (status == INFER_TOO_CLOSE) {
        char first[21];
        char second[21];
        format_for_note(from, domain, first);
        format_for_note(to, domain, second);
        host_put_call_message(MSGCAT_FUNCTION_NOTES, 14, "INTFIT", first, second);
        flag_argument(call, 0);
        flag_argument(call, 1);
        return CALL_ARG_INVALID;
    }
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTFIT, &intfit); }

}  // namespace

MCN_MODULE_RECORD("INTFIT", 0x1D5A0106u, &registration_handler);
