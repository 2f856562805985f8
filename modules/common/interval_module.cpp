/*
 * Shared helpers of the interval function modules. Registration answers with one descriptor row
 * and its callback. Character arguments are cut to a word or trimmed before parse_interval_name
 * reads them, and each argument reader flags the argument that fails and reports it through a
 * status or false. Seasonal records get a cycle block that is taken on construction and given
 * back, with any cached table, on destruction.
 */
#include "modules/common/interval_module.h"

#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/text.h"
#include "interval/interval_names.h"

void* interval_module_registration(std::int32_t kind, IntervalModuleRow row, FunctionCallback callback) {
    // The row pointer and this one-element callback array go to answer_registration with count 1,
    // and it chooses what to answer by kind.
    const FunctionCallback callbacks[1] = {callback};
    return answer_registration(kind, 1, &kIntervalDescriptors[row], callbacks);
}

namespace {

// Masking with 0xDF clears bit 0x20, so only 0x00 and a blank (0x20) give zero; 0x80 keeps its
// high bit and stays inside a word.
bool ends_word(char c) { return (static_cast<unsigned char>(c) & 0xDF) == 0; }

// Scans from start to the first word end or the argument's length; a start already on a blank, a
// NUL or the end gives length 0.
CutText word_from(ArgumentText argument, std::int32_t start) {
    std::int32_t end = start;
    while (end < argument.length && !ends_word(argument.text[end])) ++end;
    return {argument.text + start, end - start};
}

}  // namespace

CutText cut_first_word(ArgumentText argument) { return word_from(argument, 0); }

// Only 0x20 is skipped, so a NUL after leading blanks stops the skip and the cut is empty.
CutText cut_first_word_after_blanks(ArgumentText argument) {
    std::int32_t start = 0;
    while (start < argument.length && argument.text[start] == ' ') ++start;
    return word_from(argument, start);
}

CutText cut_trimmed(ArgumentText argument) {
    int content_length = 0;
    int offset = 0;
    // Code 'n' only reports where the content lies; the text is not written.
    justify_field(const_cast<char*>(argument.text), argument.length, 'n', &content_length, &offset);
    return {argument.text + offset, content_length};
}

CallStatus read_interval_and_value(FunctionCall* call, IntervalSpec* interval, double* value,
                                   CallStatus missing_value_status) {
    const CutText name = cut_first_word(text_argument(call, 0));
    // The value is read only after the name parses, so on CALL_ARG_INVALID *value is left as it
    // was.
    if (parse_interval_name(name.text, name.length, interval) != NAME_OK) {
        flag_argument(call, 0);
        return CALL_ARG_INVALID;
    }
    *value = numeric_argument(call, 1);
    if (!is_given_number(*value)) {
        flag_argument(call, 1);
        return missing_value_status;
    }
    return CALL_OK;
}

void write_interval_name(TextResult* result, const IntervalSpec& interval) {
    write_text_result(result, interval.name, interval.name_size());
}

SeasonalIntervalSpec* take_seasonal_cycle_block() {
    return static_cast<SeasonalIntervalSpec*>(take_cycle_block(sizeof(SeasonalIntervalSpec)));
}

void give_back_seasonal_cycle_block(SeasonalIntervalSpec* block) {
    if (block == nullptr) return;
    release_seasonal_table(block);
    give_back_cycle_block(block);
}

SeasonalWithCycleBlock::SeasonalWithCycleBlock(const IntervalSpec& interval) : record(seasonal_of(interval)) {
    record.cycle = take_seasonal_cycle_block();
}

SeasonalWithCycleBlock::~SeasonalWithCycleBlock() {
    // The record's own table goes first; give_back_seasonal_cycle_block then also handles a null
    // cycle left by a failed take.
    release_seasonal_table(&record);
    give_back_seasonal_cycle_block(record.cycle);
}

bool parse_interval_argument(FunctionCall* call, int index, CutText name, IntervalSpec* interval) {
    if (parse_interval_name(name.text, name.length, interval) == NAME_OK) return true;
    flag_argument(call, index);
    return false;
}

bool read_seasonality_argument(FunctionCall* call, int index, SeasonalIntervalSpec* cycle_block,
                               std::int32_t* seasons) {
    if (slot_is_numeric(call->args[index].type)) {
        *seasons = seasonality_of(numeric_argument(call, index));
        // The number is truncated first: 4.7 gives 4 and passes, while 0.9 gives 0 and a NaN gives
        // the most negative integer, both rejected.
        if (*seasons >= 1) return true;
        flag_argument(call, index);
        return false;
    }
    const CutText name = cut_first_word_after_blanks(text_argument(call, index));
    IntervalSpec requested{};
    if (parse_interval_name(name.text, name.length, &requested) != NAME_OK) {
        flag_argument(call, index);
        return false;
    }
    // On this text path *seasons is never written, and a text that cuts to length 0 and still
    // parses leaves the cycle block as it was.
    if (name.length > 0) cycle_block->interval_record = requested;
    return true;
}
