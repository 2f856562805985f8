// INTFMT(interval, size): the recommended display format of an interval's values, in its
// long ('L...') or short ('S...') width, for example MONYY7. for MONTH and 'L'.
#include <cstring>

#include "frame/host_services.h"
#include "frame/module_entry.h"
#include "interval/interval_names.h"
#include "modules/common/interval_module.h"

namespace {

// Longest format name the engine gives: 8 characters for built-in intervals, up to 32 for
// the display format of a custom interval.
constexpr int kFormatNameMax = 32;

CallStatus intfmt(FunctionCall* call, void* result_place) {
    auto* result = static_cast<TextResult*>(result_place);

    const CutText name = cut_first_word(text_argument(call, 0));
    IntervalSpec interval{};
    if (parse_interval_name(name.text, name.length, &interval) != NAME_OK) {
        flag_argument(call, 0);
        return CALL_ARG_INVALID;
    }

    // The size is read by its first byte; a null, empty or blank-led text is rejected.
    const auto* size_argument = static_cast<const TextArgument*>(call->args[1].value);
    if (size_argument == nullptr || size_argument->text == nullptr ||
        static_cast<std::int32_t>(size_argument->length) == 0 || size_argument->length < 0 ||
        size_argument->text[0] == ' ') {
        flag_argument(call, 1);
        return CALL_ARG_INVALID;
    }

    char format_name[kFormatNameMax + 1] = {};  // and room for the terminator
    std::int16_t name_length = 0;
    std::int16_t long_width = 0;
    std::int16_t short_width = 0;
    default_interval_format(&interval, format_name, &name_length, &long_width, &short_width);

    std::int16_t width;
    switch (size_argument->text[0] & ~0x20) {
        case 'L': width = long_width; break;
        case 'S': width = short_width; break;
        default: return CALL_OK;
    }

    // The engine's name is not terminated: end a copy of it, so that the host reads
    // nothing past it.
    int length = name_length < 0 ? 0 : name_length > kFormatNameMax ? kFormatNameMax : name_length;
    format_name[length] = '\0';

    std::int64_t size = length + (width <= 9 ? 2 : 3);
    const std::int64_t capacity = result->capacity < 0 ? 0 : result->capacity;
    if (size > capacity) size = capacity;
    std::int64_t written = host_snprintf(result->buffer, size, "%*s%i.", length, format_name, int{width});
    if (written < 0) written = 0;
    if (written > capacity) written = capacity;
    result->length = written;
    return CALL_OK;
}

void* registration_handler(int kind) { return interval_module_registration(kind, ROW_INTFMT, &intfmt); }

}  // namespace

MCN_MODULE_RECORD("INTFMT", 0x1D5A0109u, &registration_handler);
