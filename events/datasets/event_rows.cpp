// The row image of an event data set: reset values, normal form, comparison and codes.
#include "events/datasets/event_rows.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "events/sets/event_set.h"
#include "events/sets/event_set_internal.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"

namespace {

// Message number in the events catalogue that compare_event_rows puts, with no inserts, when two
// rows of one event differ.
constexpr int NOTE_ROWS_DIFFER = 461;

// The whole 32-character field is blanked before "." is written, so the blank-padded comparisons
// in compare_event_rows see "." followed by blanks, whatever the field held before.
void set_dot(NamedText32* field) {
    std::memset(field->text, ' ', sizeof field->text);
    field->text[0] = '.';
    field->length = 1;
}

// Left-justifies a field and stores its length without trailing blanks; upper-cases it
// through the host when asked. A blank field becomes "." when asked: an empty cell says
// what "." says.
template <typename Field>
void justify(Field* field, bool upper, bool dot_when_blank) {
    const int size = static_cast<int>(sizeof field->text);
    const int length = left_justify_length(field->text, size, 'L');
    field->length = static_cast<std::int16_t>(length);
    if (length == 0 && dot_when_blank) {
        field->text[0] = '.';
        field->length = 1;
    }
    // A lone "." (the empty cell, and most cells of a row) has no letter to upper-case.
    if (upper && length > 0 && !(length == 1 && field->text[0] == '.')) host_upcase(field->text, length);
}

// A keyword's code: its 1-based place among the words, or 0. Upper-casing keeps a text's
// length, so a text of no word's length (a lone "." above all) is told apart before the
// host is asked to upper-case it.
int keyword_index(const char* text, int length, const std::string_view* words, int count) {
    // The length is clamped to 0..EVENT_NAME_MAX before trailing blanks are dropped, so a negative
    // length counts as empty and a longer one is read only as far as the 32-character field.
    const int clamped = length < 0 ? 0 : length > EVENT_NAME_MAX ? EVENT_NAME_MAX : length;
    const std::uint64_t content = length_without_trailing_blanks(text, static_cast<std::uint64_t>(clamped));
    bool some_word_fits = false;
    // Only a word whose size equals the content length can match. For example, "max" (content 3)
    // fits ADD, MAX and MIN and goes on, while "." (content 1) fits none of the type, rule, slope
    // or class words and returns 0 here.
    for (int i = 0; i < count && !some_word_fits; ++i) some_word_fits = words[i].size() == content;
    if (!some_word_fits) return 0;
    char field[EVENT_NAME_MAX];
    // upper_name32 writes the upper-cased text into a 32-character buffer, which is then compared
    // blank-padded with each word. "max" becomes MAX, equal to the second rule word, so the result
    // is 2.
    upper_name32(text, length, field);
    for (int i = 0; i < count; ++i) {
        if (compare_blank_padded(field, EVENT_NAME_MAX, words[i].data(), words[i].size()) == 0) return i + 1;
    }
    return 0;
}

// Numbers match when both are finite and equal, or when both are non-finite. Any two missing
// values are the same whichever kind each is, while 1.0 against a missing value differs.
bool same_number(double a, double b) {
    const bool a_missing = is_not_finite(a), b_missing = is_not_finite(b);
    if (a_missing || b_missing) return a_missing && b_missing;
    return a == b;
}

// Both texts are compared over the full field size as blank-padded texts, so their stored length
// fields play no part.
bool same_text(const char* a, const char* b, int size) {
    return compare_blank_padded(a, static_cast<std::uint64_t>(size), b, static_cast<std::uint64_t>(size)) == 0;
}

}  // namespace

// _NAME_ is kept by copying it out before the whole row, lengths included, is zeroed, and putting
// it back afterwards. Every other field is then set anew.
void reset_event_row(EventRow* row) {
    NamedText32 name = row->name;
    std::memset(static_cast<void*>(row), 0, sizeof *row);
    row->name = name;
    set_dot(&row->locale);
    // The label is a 256-character field and set_dot takes a 32-character one, so the label is
    // blanked and given "." in place.
    std::memset(row->label.text, ' ', sizeof row->label.text);
    row->label.text[0] = '.';
    row->label.length = 1;
    for (NamedText32* field : {&row->event_class, &row->keyname, &row->date_interval, &row->dt_interval, &row->type,
                               &row->pulse, &row->slope_before, &row->slope_after, &row->rule, &row->period}) {
        set_dot(field);
    }
    for (double* value : {&row->start_date, &row->end_date, &row->start_dt, &row->end_dt, &row->start_obs,
                          &row->end_obs, &row->obs_interval, &row->value, &row->shift, &row->tcparm}) {
        *value = MISSING;
    }
    // These two alone among the numbers start at 0.0, not MISSING. That is the value the writer's
    // slope_keyword writes for a resolved duration of 1.
    row->dur_before = 0.0;
    row->dur_after = 0.0;
}

// Sets each of the eleven values, so no value from an earlier row survives.
void reset_attribute_row(AttributeRow* attributes) {
    for (double* value : {&attributes->type, &attributes->value, &attributes->pulse, &attributes->dur_before,
                          &attributes->dur_after, &attributes->tcparm, &attributes->rule, &attributes->slope_before,
                          &attributes->slope_after, &attributes->shift, &attributes->period}) {
        *value = MISSING;
    }
}

// Ties the variable numbers used as bit positions in normalize_bound_event_row (kUpperTexts, and
// bits 1 and 2) to the fields they name. Reordering EVENT_VARIABLES without changing those numbers
// fails to compile here rather than normalizing the wrong field.
static_assert(EVENT_VARIABLES[1].offset == offsetof(EventRow, locale.text) &&
              EVENT_VARIABLES[2].offset == offsetof(EventRow, label.text) &&
              EVENT_VARIABLES[3].offset == offsetof(EventRow, event_class.text) &&
              EVENT_VARIABLES[4].offset == offsetof(EventRow, keyname.text) &&
              EVENT_VARIABLES[7].offset == offsetof(EventRow, date_interval.text) &&
              EVENT_VARIABLES[10].offset == offsetof(EventRow, dt_interval.text) &&
              EVENT_VARIABLES[14].offset == offsetof(EventRow, type.text) &&
              EVENT_VARIABLES[16].offset == offsetof(EventRow, pulse.text) &&
              EVENT_VARIABLES[19].offset == offsetof(EventRow, slope_before.text) &&
              EVENT_VARIABLES[20].offset == offsetof(EventRow, slope_after.text) &&
              EVENT_VARIABLES[23].offset == offsetof(EventRow, rule.text) &&
              EVENT_VARIABLES[24].offset == offsetof(EventRow, period.text));

// All 32 bits are set, so every text is normalized whether or not a reader bound it.
void normalize_event_row(EventRow* row) { normalize_bound_event_row(row, ~std::uint32_t{0}); }

void normalize_bound_event_row(EventRow* row, std::uint32_t bound) {
    // Bits of the variables in EVENT_VARIABLES order.
    constexpr std::uint32_t kName = 1u << 0, kLocale = 1u << 1, kLabel = 1u << 2;
    // _NAME_ keeps its case and stays empty (length 0) when blank, instead of becoming "." as the
    // other texts do.
    if (bound & kName) justify(&row->name, false, false);
    if (bound & kLocale) justify(&row->locale, false, true);
    static constexpr struct {
        int variable;
        NamedText32 EventRow::*field;
    } kUpperTexts[] = {{3, &EventRow::event_class}, {4, &EventRow::keyname},       {14, &EventRow::type},
                       {19, &EventRow::slope_before}, {20, &EventRow::slope_after}, {23, &EventRow::rule},
                       {7, &EventRow::date_interval}, {10, &EventRow::dt_interval}, {16, &EventRow::pulse},
                       {24, &EventRow::period}};
    // Bit i stands for EVENT_VARIABLES[i]. For example, with bit 14 set, _TYPE_ " tc" becomes "TC"
    // with length 2, and an all-blank type becomes "." with length 1.
    for (const auto& text : kUpperTexts) {
        if (bound & (1u << text.variable)) justify(&(row->*text.field), true, true);
    }
    if (bound & kLabel) {
        // The label's leading blanks and case are kept. Only its length is taken, over all
        // EVENT_LABEL_MAX characters.
        row->label.length = static_cast<std::int16_t>(length_without_trailing_blanks(row->label.text, EVENT_LABEL_MAX));
        if (row->label.length == 0) {
            row->label.text[0] = '.';
            row->label.length = 1;
        }
    }
}

int compare_event_rows(const EventRow* saved, const EventRow* row) {
    // _NAME_, _KEYNAME_ and every start, end and interval are left out of the comparison, so two
    // rows of an event that differ only there count as equal.
    const bool equal =
        same_number(saved->dur_before, row->dur_before) && same_number(saved->dur_after, row->dur_after) &&
        same_number(saved->value, row->value) && same_number(saved->shift, row->shift) &&
        same_number(saved->tcparm, row->tcparm) && same_text(saved->locale.text, row->locale.text, EVENT_NAME_MAX) &&
        same_text(saved->label.text, row->label.text, EVENT_LABEL_MAX) &&
        same_text(saved->type.text, row->type.text, EVENT_NAME_MAX) &&
        same_text(saved->event_class.text, row->event_class.text, EVENT_NAME_MAX) &&
        same_text(saved->pulse.text, row->pulse.text, EVENT_NAME_MAX) &&
        same_text(saved->rule.text, row->rule.text, EVENT_NAME_MAX) &&
        same_text(saved->period.text, row->period.text, EVENT_NAME_MAX) &&
        same_text(saved->slope_before.text, row->slope_before.text, EVENT_NAME_MAX) &&
        same_text(saved->slope_after.text, row->slope_after.text, EVENT_NAME_MAX);
    if (equal) return EVENT_ROWS_EQUAL;
    // Differing rows are noted here before the status is returned, so a caller need not put the
    // note itself.
    host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_ROWS_DIFFER);
    return EVENT_ROWS_DIFFER;
}

double event_type_code(const char* text, int length) {
    // kTempRamp is the count of words, 11, which is also TEMPRAMP's 1-based place. That index
    // alone becomes EVENT_TYPE_TR; any other index from 1 to 10 is returned as it is.
    constexpr int kTempRamp = static_cast<int>(std::size(EVENT_TYPE_WORDS));
    const int index = keyword_index(text, length, EVENT_TYPE_WORDS, kTempRamp);
    if (index == 0) return MISSING;
    return index == kTempRamp ? static_cast<double>(EVENT_TYPE_TR) : static_cast<double>(index);
}

double combination_rule_code(const EventRow* row) {
    static constexpr std::string_view kWords[] = {"ADD", "MAX", "MIN", "MINNZ", "MINMAG", "MULT", "AND", "OR"};
    // The row's own length field is not used; the length is taken afresh from the text. For
    // example, "MinNZ" gives 5, fits only MINNZ, and yields code 4.
    const int length = static_cast<int>(length_without_trailing_blanks(row->rule.text, EVENT_NAME_MAX));
    const int index = keyword_index(row->rule.text, length, kWords, 8);
    return index == 0 ? MISSING : static_cast<double>(index);
}

double slope_code(const char* text, int length) {
    // For example, "growth" gives index 2, the second of SLOPE_WORDS.
    const int index = keyword_index(text, length, SLOPE_WORDS, static_cast<int>(std::size(SLOPE_WORDS)));
    return index == 0 ? MISSING : static_cast<double>(index);
}

std::int32_t event_class_code(const EventRow* row) {
    const int length = static_cast<int>(length_without_trailing_blanks(row->event_class.text, EVENT_NAME_MAX));
    // A blank or lone "." class is unset before any keyword is tried, so it never reaches
    // keyword_index.
    if (length == 0 || (length == 1 && row->event_class.text[0] == '.')) return EVENT_CLASS_UNSET;
    static constexpr std::string_view kWords[] = {"COMB", "COMPLEX", "DATEKEY", "PREDEF", "PREDEFCOMP", "SIMPLE"};
    // kCodes follows kWords place by place, so the words can stay in alphabetical order whatever
    // values the EventClass codes have.
    static constexpr std::int32_t kCodes[] = {EVENT_CLASS_COMB,       EVENT_CLASS_COMPLEX, EVENT_CLASS_DATEKEY,
                                              EVENT_CLASS_PREDEF,     EVENT_CLASS_PREDEFCOMP,
                                              EVENT_CLASS_SIMPLE};
    const int index = keyword_index(row->event_class.text, length, kWords, 6);
    // For example, "PREDEF" gives index 4 and kCodes[3], EVENT_CLASS_PREDEF, while "SIMPLEX"
    // matches no word and gives EVENT_CLASS_UNKNOWN.
    return index == 0 ? EVENT_CLASS_UNKNOWN : kCodes[index - 1];
}
