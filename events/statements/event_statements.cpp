// The EVENT driver and the statement routines both drivers share.
#include <cstring>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/sets/date_keys.h"
#include "events/sets/event_set.h"
#include "events/sets/name_index.h"
#include "events/sets/predefined_events.h"
#include "events/statements/event_statements.h"
#include "events/statements/statement_data_sets.h"
#include "events/statements/statements_internal.h"
#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/inference.h"

namespace {

// Message numbers passed to host_put_message: all but NOTE_CUT go to the events catalogue, and
// NOTE_CUT goes to the statements catalogue.
constexpr int NOTE_NOT_PREDEFINED = 302;
constexpr int NOTE_NOT_A_GROUP = 303;
constexpr int NOTE_NOT_AN_EVENT = 304;
constexpr int NOTE_ALREADY_LISTED = 305;
constexpr int NOTE_COMB_NAMES_ITSELF = 306;
constexpr int NOTE_GROUP_NAMES_ITSELF = 307;
constexpr int NOTE_NO_TIMING = 308;
constexpr int NOTE_DATEKEY_NOT_PREDEFINED = 602;
constexpr int NOTE_DATEKEY_NO_TIMING = 608;
constexpr int NOTE_CUT = 176;
// A key code whose text is not taken from the catalogue but from the statement's key-name strings,
// read in the order such codes appear.
constexpr std::int32_t KEY_CODE_NAMED = 19;
// The member mode that add_event_member_options gets for every name a selection adds.
constexpr int SELECTION_MEMBER_MODE = 6;

// Every note in this file is put to the current task's context.
TaskContext* context() { return current_task_context(); }

// A status handed up from a set operation is raised, unless it is the out-of-memory error
// that the failing allocation raised already.
void raise_status(int status) {
    if (status != 0 && status != EVENT_OUT_OF_MEMORY) host_set_error(status, 0);
}

// The length of a slot's text, cut to `limit` with 208/176 when longer (the note pairs the
// given length with the statement's text and the limit with `cut`); 0 when negative.
int cut_length(const OptionSlot& slot, int limit, const char* what, const char* cut) {
    // The count doubles as the text length. A negative count or a missing text yields 0, so
    // callers copy nothing. For example, limit 32 and count 40 puts the note and returns 32.
    int length = slot.value.count;
    if (length < 0 || slot.pointer.text == nullptr) return 0;
    if (length > limit) {
        const int what_length = static_cast<int>(std::strlen(what));
        host_put_message(context(), MSGCAT_STATEMENTS, NOTE_CUT, what_length, what, length, slot.pointer.text, limit,
                         cut != nullptr ? cut : slot.pointer.text);
        length = limit;
    }
    return length;
}

// Reads the slot's number and narrows it through double_to_int32.
std::int32_t slot_integer(const ParsedStatement* statement, int slot) {
    return double_to_int32(statement_slot(statement, slot).value.number);
}

// The count of a slot's numbers: 0 without numbers or for a negative count.
std::int32_t number_count(const OptionSlot& slot) {
    if (slot.pointer.numbers == nullptr || slot.value.count < 0) return 0;
    return slot.value.count;
}

// Leaves both the flag and the interval untouched unless the slot was given with an object; when
// it was, the whole IntervalSpec is copied bytewise.
void copy_interval(const OptionSlot& slot, std::int32_t* given, IntervalSpec* interval) {
    if (!slot.given || slot.value.object == nullptr) return;
    *given = 1;
    std::memcpy(interval, slot.value.object, sizeof(IntervalSpec));
}

// A name ending at its length, for a note that takes a NUL-terminated text or a width.
struct TerminatedName {
    // Room for EVENT_NAME_MAX characters plus the terminator. The constructor clamps the length to
    // 0..EVENT_NAME_MAX, so a negative length gives an empty text and a longer name is cut.
    char text[EVENT_NAME_MAX + 1];
    TerminatedName(const char* name, int length) {
        if (length < 0) length = 0;
        if (length > EVENT_NAME_MAX) length = EVENT_NAME_MAX;
        std::memcpy(text, name, static_cast<std::size_t>(length));
        text[length] = '\0';
    }
};

// The slopes and durations: each is taken when its side's flag is set and its slot given,
// and marks that some slope or duration was given.
struct SidedOption {
    int slot;
    std::uint8_t side;
    // Pointers to members let one loop set the shared flag, the side's flag and the value for any
    // row.
    std::int32_t EventGivenAttributes::*either_given;
    std::int32_t EventGivenAttributes::*given;
    std::int32_t EventGivenAttributes::*value;
};
// Before-side rows need STATEMENT_BEFORE_GIVEN in second_flags and after-side rows need
// STATEMENT_AFTER_GIVEN. Both slope rows set slope_given and both duration rows set
// duration_given.
constexpr SidedOption kSidedOptions[] = {
    {SLOT_SLOPE_BEFORE, STATEMENT_BEFORE_GIVEN, &EventGivenAttributes::slope_given,
     &EventGivenAttributes::slope_before_given, &EventGivenAttributes::slope_before},
    {SLOT_DUR_BEFORE, STATEMENT_BEFORE_GIVEN, &EventGivenAttributes::duration_given,
     &EventGivenAttributes::dur_before_given, &EventGivenAttributes::dur_before},
    {SLOT_SLOPE_AFTER, STATEMENT_AFTER_GIVEN, &EventGivenAttributes::slope_given,
     &EventGivenAttributes::slope_after_given, &EventGivenAttributes::slope_after},
    {SLOT_DUR_AFTER, STATEMENT_AFTER_GIVEN, &EventGivenAttributes::duration_given,
     &EventGivenAttributes::dur_after_given, &EventGivenAttributes::dur_after},
};

// The name goes out with its length as a width, so it needs no terminator.
void note(int number, const StatementName& name) {
    host_put_message(context(), MSGCAT_EVENTS, number, static_cast<int>(name.length), name.text);
}

}  // namespace

// ---- What both drivers share ------------------------------------------------------------------

bool statement_is(const ParsedStatement* statement, StatementForm form, char first, char second) {
    // Compares the first 5 or 7 keyword characters with the form's word, then optionally the next
    // one or two. A zero letter matches anything, so ('K', 0) accepts any EVENT keyword whose
    // sixth character is K.
    const char* word = form == StatementForm::Event ? "EVENT" : "DATEKEY";
    const std::size_t n = form == StatementForm::Event ? 5 : 7;
    if (std::memcmp(statement->keyword, word, n) != 0) return false;
    return (first == 0 || statement->keyword[n] == first) && (second == 0 || statement->keyword[n + 1] == second);
}

// rows picks what is read: All reads every option, RuleLabelAndLocale reads only rule, label and
// locale, and LabelAndLocale reads only those two. Each value taken also sets its given flag, so
// later code can tell an option set to zero from one never given.
void apply_event_options(const ParsedStatement* statement, EventDefinition* event, EventOptionRows rows) {
    EventGivenAttributes& given = event->given;
    auto slot = [statement](int number) -> const OptionSlot& { return statement_slot(statement, number); };
    if (rows == EventOptionRows::All) {
        const std::uint8_t second = statement->second_flags;
        // The type is taken on the statement's second-option flag, not on whether its slot was
        // given.
        if (statement->flags & STATEMENT_SECOND_OPTION) {
            given.type_given = 1;
            given.type = slot_integer(statement, SLOT_TYPE);
        }
        if (slot(SLOT_VALUE).given) {
            given.value_given = 1;
            given.value = slot(SLOT_VALUE).value.number;
        }
        if (slot(SLOT_TCPARM).given) {
            given.tcparm_given = 1;
            given.tcparm = slot(SLOT_TCPARM).value.number;
        }
        // Example: with only STATEMENT_AFTER_GIVEN set and SLOT_SLOPE_AFTER given, just
        // slope_given, slope_after_given and slope_after change.
        for (const SidedOption& row : kSidedOptions) {
            if ((second & row.side) && slot(row.slot).given) {
                given.*row.either_given = 1;
                given.*row.given = 1;
                given.*row.value = slot_integer(statement, row.slot);
            }
        }
        if (slot(SLOT_SHIFT).given) {
            given.shift_given = 1;
            given.shift = slot_integer(statement, SLOT_SHIFT);
        }
        copy_interval(slot(SLOT_PULSE), &given.pulse_given, &given.pulse);
        copy_interval(slot(SLOT_PERIOD), &given.period_given, &given.period);
    }
    // The rule is read for All and RuleLabelAndLocale, on a bit of second_flags.
    if (rows != EventOptionRows::LabelAndLocale && (statement->second_flags & STATEMENT_RULE_GIVEN)) {
        given.rule_given = 1;
        given.rule = slot_integer(statement, SLOT_RULE);
    }
    if (slot(SLOT_LABEL).given) {
        // The label is copied, so that the event outlives the statement.
        const int length = cut_length(slot(SLOT_LABEL), EVENT_LABEL_MAX, "label", nullptr);
        // Blanking the whole buffer first leaves nothing from an earlier label past the new
        // length.
        std::memset(event->label, ' ', sizeof event->label);
        if (length > 0) std::memcpy(event->label, slot(SLOT_LABEL).pointer.text, static_cast<std::size_t>(length));
        given.label_given = 1;
        given.label_length = length;
        // label_text points into the event's own buffer, not into the statement.
        given.label_text = event->label;
    }
    if (slot(SLOT_LOCALE).given) {
        NamedText32 locale{};
        copy_option_locale(slot(SLOT_LOCALE), &locale);
        given.locale_given = 1;
        given.locale = locale;
        // The event keeps its own copy of the locale besides the one in the given attributes.
        event->locale_length = locale.length;
        std::memcpy(event->locale, locale.text, EVENT_NAME_MAX);
    }
}

void copy_option_locale(const OptionSlot& slot, NamedText32* locale) {
    // A negative count or missing text copies nothing, and the field is all blanks.
    const int given = slot.value.count < 0 || slot.pointer.text == nullptr ? 0 : slot.value.count;
    // At most EVENT_NAME_MAX characters are copied, and the rest is blank-padded.
    copy_pad_blanks(slot.pointer.text, given < EVENT_NAME_MAX ? given : EVENT_NAME_MAX, locale->text, EVENT_NAME_MAX);
    // The length is computed after the copy so that a cut note can quote the already-cut, padded
    // text.
    locale->length = static_cast<std::int16_t>(cut_length(slot, EVENT_NAME_MAX, "locale", locale->text));
}

// ---- Keys -----------------------------------------------------------------------------------

namespace {

// A DATEKEY key or definition whose locale the set's filter does not accept is passed over.
bool passed_over_for_locale(const ParsedStatement* statement, const EventSet* set, StatementForm form) {
    // EVENT statements are never passed over here; only DATEKEY ones are checked against the set's
    // locale filter.
    if (form != StatementForm::Datekey) return false;
    NamedText32 locale{};
    return copy_locale_option(&statement_slot(statement, SLOT_LOCALE), &locale, set) == LOCALE_MISMATCH;
}

}  // namespace

// Keys (or copies) an existing event under the first name. The source is the first name of the
// second slot, or the name itself when that slot is empty. An unreadable name ends the statement
// with EVENT_OK and no change.
int key_statement(ParsedStatement* statement, EventSet* set, StatementForm form) {
    if (set == nullptr) return EVENT_NO_SET;
    const bool datekey = form == StatementForm::Datekey;
    if (passed_over_for_locale(statement, set, form)) return EVENT_OK;
    StatementName name{};
    StatementName source{};
    if (!chain_name(statement_slot(statement, SLOT_NAMES), 0, &name)) return EVENT_OK;
    // A nonzero count of the second slot means a source name was given.
    const bool source_given = statement_slot(statement, SLOT_SECOND).value.count != 0;
    if (source_given) {
        if (!chain_name(statement_slot(statement, SLOT_SECOND), 0, &source)) return EVENT_OK;
    } else {
        text_name(name.text, name.length, true, &source);
    }
    const std::int32_t new_class = datekey ? EVENT_CLASS_DATEKEY : EVENT_CLASS_UNSET;
    int status = 0;
    EventDefinition* target = nullptr;
    EventDefinition* found = find_event(set, source.text, &status);
    // Combinations and groups are never used as a source; they fall through to the predefined
    // lookup below.
    if (found != nullptr && found->event_class != EVENT_CLASS_COMPLEX && found->event_class != EVENT_CLASS_COMB) {
        // Different names: a new event of the form's class is made under the new name and the
        // source's definition is copied into it. For DATEKEY the class is set once the copy is
        // made.
        if (!same_statement_name(name, source)) {
            target = new_event_of_class(set, nullptr, name.text, new_class, &status);
            if (target == nullptr) return status;
            copy_event(set, found, target);
            if (datekey) set_event_class(set, target, EVENT_CLASS_DATEKEY);
        } else {
            target = found;
            // Same name: the event is changed in place. When a source was given whose blank-padded
            // spelling differs from the stored name, the stored name is overwritten and the name
            // index rebuilt to match.
            if (source_given &&
                compare_blank_padded(found->name, EVENT_NAME_MAX, name.text, EVENT_NAME_MAX) != 0) {
                std::memcpy(found->name, name.text, static_cast<std::size_t>(name.length));
                reindex_event_names(set);
            }
        }
    } else {
        // For EVENT the lookup is also given the set's parent; for DATEKEY it gets null.
        target = resolve_predefined_event(set, datekey ? nullptr : set->parent, name.text, source.text, &status);
        // An unknown predefined name is noted and EVENT_NOT_FOUND is handed back without raising
        // it. The DATEKEY note takes a terminated text, while the EVENT note takes a width.
        if (status == EVENT_NOT_FOUND) {
            if (datekey) {
                const TerminatedName terminated(source.text, source.length);
                host_put_message(context(), MSGCAT_EVENTS, NOTE_DATEKEY_NOT_PREDEFINED, terminated.text);
            } else {
                note(NOTE_NOT_PREDEFINED, source);
            }
            return status;
        }
        // Any other failure is raised, then a null target ends the statement with that status.
        raise_status(status);
        if (target == nullptr) return status;
        if (datekey) set_event_class(set, target, EVENT_CLASS_DATEKEY);
    }
    // Every option row applies, whichever way the target was found.
    apply_event_options(statement, target, EventOptionRows::All);
    return EVENT_OK;
}

// The pool is not used by keys.
int define_key_event_statement(ParsedStatement* statement, EventSet* set, MemoryPool*) {
    return key_statement(statement, set, StatementForm::Event);
}

// ---- Definitions ----------------------------------------------------------------------------

namespace {

// The interval fits `count` values from `values`.
bool values_fit(const double* values, int count) {
    // A fit needs both a guessed interval kind and a result other than INFER_NO_FIT.
    IntervalSpec interval{};
    const int result = guess_interval_of_values(values, count, &interval, nullptr);
    return interval.kind != KIND_NONE && result != INFER_NO_FIT;
}

bool two_values_fit(double first, double second, char domain) {
    IntervalSpec interval{};
    // The domain letter is handed to the guess as a one-character string.
    const char text[2] = {domain, '\0'};
    const int result = guess_interval_of_two_values(first, second, text, &interval, nullptr);
    return interval.kind != KIND_NONE && result != INFER_NO_FIT;
}

// The domain letter of a timing kind (kind * 256 + sub-kind), or 0 for a kind without one.
char domain_of_kind(double kind) {
    // Example: a kind of TIMING_DATE*256 + 3 divides to TIMING_DATE and gives DOMAIN_DATE.
    switch (double_to_int32(kind) / 256) {
        case TIMING_OBS: return DOMAIN_OBS;
        case TIMING_DATE: return DOMAIN_DATE;
        case TIMING_DATETIME: return DOMAIN_SECONDS;
        default: return 0;
    }
}

// Whether a group of values starting at `at` keeps its first value: it does unless the
// values fit no interval and the values after the first do. For a group of four or more,
// "fit" means without gaps: when the values after the first fit some interval only with
// gaps, taking the first value away would not make the group regular, so the user's date
// stays rather than being lost for nothing.
bool keeps_first_value(const double* values, const double* kinds, std::int32_t at, std::int32_t size) {
    // Groups of one or two values always keep their first value.
    if (size < 3) return true;
    if (values_fit(values + at, size)) return true;
    if (size > 3) return !values_fit(values + at + 1, size - 1);
    const char domain = domain_of_kind(kinds[at]);
    // A group of exactly three whose values fit no interval drops its first value only when the
    // remaining two fit in the domain of the first value's kind. A kind without a domain keeps it.
    return domain == 0 || !two_values_fit(values[at + 1], values[at + 2], domain);
}

// An event's arrays could not all be had: the failure is reported as the host's failed
// size (when it has one) and ERR_OUT_OF_MEMORY with severity 9.
void definition_block_failed() {
    // ERR_OUT_OF_MEMORY is set only when event_allocation_failed reports false.
    if (!event_allocation_failed(0, 9)) host_set_error(ERR_OUT_OF_MEMORY, 9);
}

// The timing of a definition: its values, one kind per value and the groups. False when
// a block could not be had (reported).
bool take_timing(const ParsedStatement* statement, EventDefinition* event, MemoryPool* pool) {
    const OptionSlot& values_slot = statement_slot(statement, SLOT_SECOND);
    // Without values there are no timing arrays, and that is not a failure.
    const std::int32_t given = number_count(values_slot);
    if (given <= 0) return true;
    const OptionSlot& kinds_slot = statement_slot(statement, SLOT_TIMING_KINDS);
    const OptionSlot& groups_slot = statement_slot(statement, SLOT_GROUP_SIZES);
    const std::int32_t group_count = number_count(groups_slot);
    // Each block is tried only when the one before it was had: 8 bytes per double value or kind, 4
    // per group size.
    auto* values = static_cast<double*>(take_pool_block(pool, std::int64_t{given} * 8, 9));
    auto* kinds = values == nullptr ? nullptr : static_cast<double*>(take_pool_block(pool, std::int64_t{given} * 8, 9));
    auto* sizes = kinds == nullptr || group_count == 0
                      ? nullptr
                      : static_cast<std::int32_t*>(take_pool_block(pool, std::int64_t{group_count} * 4, 9));
    // A null sizes covers both a block that could not be had and a list with no group sizes.
    // Either way the blocks already taken are handed back and the definition fails.
    if (sizes == nullptr) {
        if (kinds != nullptr && group_count == 0) definition_block_failed();  // no groups: refused too
        free_pool_block(pool, kinds);
        free_pool_block(pool, values);
        return false;
    }
    // As many values as the kinds cover, in as many groups as are given, each group within
    // the values left; groups left empty are dropped.
    std::int32_t count = given < number_count(kinds_slot) ? given : number_count(kinds_slot);
    std::memcpy(values, values_slot.pointer.numbers, static_cast<std::size_t>(count) * 8);
    if (count > 0) std::memcpy(kinds, kinds_slot.pointer.numbers, static_cast<std::size_t>(count) * 8);
    std::int32_t left = count;
    std::int32_t groups = 0;
    // Example: 4 values and sizes [2, 0, 3, 1] give groups [2, 2]. The 0 is skipped, the 3 is cut
    // to the 2 values left, and the loop stops once none are left.
    for (std::int32_t k = 0; k < group_count && left > 0; ++k) {
        std::int32_t size = double_to_int32(groups_slot.pointer.numbers[k]);
        if (size <= 0) continue;
        if (size > left) size = left;
        sizes[groups++] = size;
        left -= size;
    }
    // Values no group covers are dropped. For example, 4 values with one group of 1 keeps 1.
    count -= left;
    // A group of three or more values that fit no interval, whose values after the first
    // do, loses its first value and that value's kind.
    std::int32_t at = 0;
    for (std::int32_t k = 0; k < groups; ++k) {
        if (!keeps_first_value(values, kinds, at, sizes[k])) {
            // The shift moves every later value and kind down by one, so the following groups stay
            // aligned. at then advances by the already-reduced size.
            const auto tail = static_cast<std::size_t>(count - at - 1) * 8;
            std::memmove(values + at, values + at + 1, tail);
            std::memmove(kinds + at, kinds + at + 1, tail);
            --count;
            --sizes[k];
        }
        at += sizes[k];
    }
    // Count can reach zero, for example when no kinds or no positive group size were given. The
    // event then has no timing, and the blocks are handed back.
    if (count <= 0) {
        free_pool_block(pool, sizes);
        free_pool_block(pool, kinds);
        free_pool_block(pool, values);
        return true;
    }
    // The event takes the three blocks and the pool they came from.
    event->timing_pool = pool;
    event->timing_values = values;
    event->timing_kinds = kinds;
    event->timing_group_sizes = sizes;
    event->timing_count = count;
    event->timing_group_count = groups;
    // The arrays keep the room they were taken with, which values or groups dropped above
    // may leave larger than the counts.
    event->timing_capacity = given;
    event->timing_group_capacity = group_count;
    return true;
}

// One key item: its text (cut to 32 characters, upper-cased) and its code. False when the
// code has no catalogue text or a named key has no string.
bool key_item(const ParsedStatement* statement, std::int32_t code, std::int32_t* named, KeywordItem* item,
              std::int32_t* item_code) {
    const char* text = nullptr;
    int length = 0;
    // Any code other than the named one must have catalogue text, or the item is skipped.
    if (code != KEY_CODE_NAMED) {
        if (host_message_pointer(MSGCAT_EVENTS, code, &text, &length) != 0 || text == nullptr) return false;
    } else {
        char* string = nullptr;
        std::int32_t string_length = 0;
        const CountedStringBlock* chain = statement_slot(statement, SLOT_KEY_NAMES).pointer.strings;
        // The named-string index advances on every named code, even when its lookup fails, so
        // later named codes still pair with their own strings.
        if (lookup_counted_string(chain, (*named)++, &string, &string_length) != 0) return false;
        text = string;
        length = string_length;
    }
    StatementName name{};
    // text_name puts the key text in the same form as statement names before it is stored in the
    // item.
    text_name(text, length, true, &name);
    item->length = name.length;
    std::memcpy(item->text, name.text, EVENT_NAME_MAX);
    *item_code = code;
    // A named key whose text decodes as an nth-weekday name, or else as an outlier name, takes the
    // decoded code. The outlier decode's other outputs are discarded.
    if (code == KEY_CODE_NAMED) {
        std::int32_t decoded = decode_nth_weekday_name(item->text, item->length, nullptr, nullptr, nullptr);
        if (decoded == 0) {
            double value = 0;
            std::int32_t kind = 0, extra = 0;
            int status = 0;
            decoded = decode_outlier_name(item->text, item->length, true, &value, &kind, &extra, &status);
        }
        if (decoded != 0) *item_code = decoded;
    }
    return true;
}

// The key names of a definition. False when a block could not be had (reported).
bool take_keys(const ParsedStatement* statement, EventDefinition* event, MemoryPool* pool) {
    const OptionSlot& codes_slot = statement_slot(statement, SLOT_KEY_CODES);
    // Codes count only when their slot was given.
    const std::int32_t count = codes_slot.given ? number_count(codes_slot) : 0;
    if (count <= 0) return true;
    auto* items = static_cast<KeywordItem*>(take_pool_block(pool, std::int64_t{count} * sizeof(KeywordItem), 9));
    auto* codes = items == nullptr ? nullptr : static_cast<std::int32_t*>(take_pool_block(pool, std::int64_t{count} * 4, 9));
    if (codes == nullptr) {
        free_pool_block(pool, items);
        return false;
    }
    // Skipped items leave no gap: made indexes the next free place, so made <= count.
    std::int32_t made = 0;
    std::int32_t named = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t code = double_to_int32(codes_slot.pointer.numbers[i]);
        if (key_item(statement, code, &named, &items[made], &codes[made])) ++made;
    }
    // When no item could be made, no key arrays are kept, and that is still success.
    if (made == 0) {
        free_pool_block(pool, codes);
        free_pool_block(pool, items);
        return true;
    }
    event->key_pool = pool;
    event->key_items = items;
    event->key_codes = codes;
    event->key_count = made;
    // The capacity records the room taken, which skipped items may leave larger than key_count.
    event->key_capacity = count;
    return true;
}

}  // namespace

// Order: locale filter, name, pool, new event, timing, then keys. Keys are taken only when timing
// succeeded, and either failure unlinks and frees the new event. A definition that ends with
// neither timing nor keys is noted and removed, yet returns EVENT_OK.
int definition_statement(ParsedStatement* statement, EventSet* set, MemoryPool* pool, StatementForm form) {
    if (set == nullptr) return EVENT_NO_SET;
    const bool datekey = form == StatementForm::Datekey;
    if (passed_over_for_locale(statement, set, form)) return EVENT_OK;
    StatementName name{};
    if (!chain_name(statement_slot(statement, SLOT_NAMES), 0, &name)) return EVENT_OK;
    int status = 0;
    // Without a caller's pool, the set's own pool is used.
    if (pool == nullptr && (status = event_set_pool(&pool, set)) != EVENT_OK) return status;
    EventDefinition* event = new_event_of_class(set, pool, name.text, datekey ? EVENT_CLASS_DATEKEY : EVENT_CLASS_SIMPLE,
                                                &status);
    if (event == nullptr) return status;
    if (!take_timing(statement, event, pool) || !take_keys(statement, event, pool)) {
        unlink_event(set, event, UNLINK_AND_FREE);
        return EVENT_OUT_OF_MEMORY;
    }
    if (event->timing_count <= 0 && event->key_count <= 0) {
        note(datekey ? NOTE_DATEKEY_NO_TIMING : NOTE_NO_TIMING, name);
        unlink_event(set, event, UNLINK_AND_FREE);
        return EVENT_OK;
    }
    apply_event_options(statement, event, EventOptionRows::All);
    return EVENT_OK;
}

int define_event_statement(ParsedStatement* statement, EventSet* set, MemoryPool* pool) {
    return definition_statement(statement, set, pool, StatementForm::Event);
}

// ---- Selections -----------------------------------------------------------------------------

namespace {

// The values a member of a selection takes besides its name.
struct MemberOptions {
    // Handed to add_event_member_options in this order for each name.
    std::int32_t required;
    std::int32_t option_int;
    char* option_text;
    double option_value;
    std::int32_t option_int2;
};

// Adds one name: 0 to go on, else the status that stops the adding.
int add_selected(EventSet* set, EventMember** list, const char* name, int length, const MemberOptions& options) {
    const int status = add_event_member_options(set, list, name, options.required, options.option_int,
                                                options.option_text, options.option_value, options.option_int2,
                                                SELECTION_MEMBER_MODE);
    // An unknown name or one already in the list is noted and the adding goes on.
    if (status == EVENT_NOT_FOUND) {
        host_put_message(context(), MSGCAT_EVENTS, NOTE_NOT_AN_EVENT, length, name);
        return 0;
    }
    if (status == EVENT_MEMBER_PRESENT) {
        host_put_message(context(), MSGCAT_EVENTS, NOTE_ALREADY_LISTED, length, name);
        return 0;
    }
    // Any other nonzero status stops the selection and is returned.
    return status;
}

// Combinations, groups and groups left to evaluation are not taken by a select-all.
bool selectable(const EventDefinition* event) {
    return event->event_class != EVENT_CLASS_COMB && event->event_class != EVENT_CLASS_COMPLEX &&
           event->event_class != EVENT_CLASS_PREDEFCOMP;
}

// Element i of a slot's array, or `past` beyond its count.
double element(const ParsedStatement* statement, int slot, std::int32_t i, double past) {
    // Example: with 2 numbers in the slot, i = 3 yields past.
    const OptionSlot& s = statement_slot(statement, slot);
    return i < number_count(s) ? s.pointer.numbers[i] : past;
}

int select_events(ParsedStatement* statement, EventSet* set, EventMember** list, bool with_values) {
    if (set == nullptr) return EVENT_NO_SET;
    const bool all = (statement->flags & STATEMENT_SECOND_OPTION) != 0;
    // required comes from the number in SLOT_PERIOD and option_int from the number in SLOT_LABEL,
    // once for the whole statement.
    MemberOptions options{slot_integer(statement, SLOT_PERIOD), slot_integer(statement, SLOT_LABEL), nullptr, MISSING, 0};
    // Only the variant with values refills the per-name options. In the select-all form every
    // event gets element 0.
    auto values_of = [&](std::int32_t i) {
        if (!with_values) return;
        const std::int32_t at = all ? 0 : i;
        const double text_bits = element(statement, SLOT_LOCALE, at, MISSING);
        std::memcpy(&options.option_text, &text_bits, sizeof text_bits);
        options.option_value = element(statement, SLOT_KEY_CODES, at, MISSING);
        // A missing kind element gives 0, while missing locale and key-code elements give MISSING.
        options.option_int2 = double_to_int32(element(statement, SLOT_TIMING_KINDS, at, 0));
    };
    if (all) {
        // Every event of the set takes the first values.
        values_of(0);
        for (EventDefinition* event = set->first_event; event != nullptr;) {
            EventDefinition* next = event->next;
            if (selectable(event)) {
                // The stored name is copied into a terminated buffer before it is added.
                const TerminatedName name(event->name, event->name_length);
                if (const int status = add_selected(set, list, name.text, event->name_length, options)) return status;
            }
            event = next;
        }
        return 0;
    }
    const OptionSlot& names = statement_slot(statement, SLOT_NAMES);
    // The loop stops at the first name that cannot be read; the names before it stay added.
    for (std::int32_t i = 0; i < names.value.count; ++i) {
        StatementName name{};
        if (!chain_name(names, i, &name)) break;
        values_of(i);
        if (const int status = add_selected(set, list, name.text, name.length, options)) return status;
    }
    return 0;
}

}  // namespace

// Adds names with only the required flag and the integer option; the per-name values stay at
// MISSING and 0.
int select_events_statement(ParsedStatement* statement, EventSet* set, EventMember** list) {
    return select_events(statement, set, list, false);
}

// Adds names with per-name values read from the locale, key-code and timing-kind slots.
int select_events_statement_alt(ParsedStatement* statement, EventSet* set, EventMember** list) {
    return select_events(statement, set, list, true);
}

void print_current_list(const EventMember* list) {
    host_log_printf("%n Current List:");
    for (const EventMember* member = list; member != nullptr; member = member->next) {
        const TerminatedName name(member->name, member->name_length);
        // Each member prints its name padded to its stored length, followed by its required flag.
        host_log_printf("%*s required=%d", static_cast<int>(member->name_length), name.text, member->required);
    }
}

// ---- Combinations and groups ------------------------------------------------------------------

namespace {

bool names_itself(const EventDefinition* event, const StatementName& member) {
    // A member names the event itself only when the lengths match and host_compare_text finds the
    // texts equal.
    return member.length == event->name_length && host_compare_text(member.text, event->name, member.length) == 0;
}

// The event of a combination or group; null when it cannot be had (reported).
EventDefinition* composite_event(ParsedStatement* statement, EventSet* set, MemoryPool* pool, std::int32_t event_class,
                                 int* status) {
    // An unreadable name returns null with EVENT_OK, so the callers end the statement quietly. A
    // pool failure returns null with the pool's status.
    StatementName name{};
    *status = EVENT_OK;
    if (!chain_name(statement_slot(statement, SLOT_NAMES), 0, &name)) return nullptr;
    if (pool == nullptr && (*status = event_set_pool(&pool, set)) != EVENT_OK) return nullptr;
    return new_event_of_class(set, pool, name.text, event_class, status);
}

}  // namespace

// Members are added in statement order with MEMBER_MODE_PREDEF, and unknown ones are noted without
// stopping. A member naming the combination itself removes the event and returns
// STATEMENT_NAMES_ITSELF. The result is the status of the last add, or EVENT_OK with no members.
int define_comb_event_statement(ParsedStatement* statement, EventSet* set, EventMember**, MemoryPool* pool) {
    if (set == nullptr) return EVENT_NO_SET;
    int status = 0;
    EventDefinition* event = composite_event(statement, set, pool, EVENT_CLASS_COMB, &status);
    if (event == nullptr) return status;
    const OptionSlot& members = statement_slot(statement, SLOT_SECOND);
    for (std::int32_t i = 0; i < members.value.count; ++i) {
        StatementName member{};
        if (!chain_name(members, i, &member)) break;
        if (names_itself(event, member)) {
            note(NOTE_COMB_NAMES_ITSELF, member);
            unlink_event(set, event, UNLINK_AND_FREE);
            return STATEMENT_NAMES_ITSELF;
        }
        status = add_event_member(set, &event->members, member.text, MEMBER_MODE_PREDEF);
        if (status == EVENT_NOT_FOUND) note(NOTE_NOT_AN_EVENT, member);
    }
    // A combination takes only rule, label and locale.
    apply_event_options(statement, event, EventOptionRows::RuleLabelAndLocale);
    return status;
}

int define_group_event_statement(ParsedStatement* statement, EventSet* set, EventMember**, MemoryPool* pool) {
    if (set == nullptr) return EVENT_NO_SET;
    // The second option means the members are listed. The first option alone means the second slot
    // holds a keyword to expand; if that keyword cannot be read, nothing is made.
    const bool members_given = (statement->flags & STATEMENT_SECOND_OPTION) != 0;
    const OptionSlot& members = statement_slot(statement, SLOT_SECOND);
    StatementName keyword{};
    if (!members_given && (statement->flags & STATEMENT_FIRST_OPTION) && !chain_name(members, 0, &keyword)) {
        return EVENT_OK;
    }
    int status = 0;
    EventDefinition* event = composite_event(statement, set, pool, EVENT_CLASS_COMPLEX, &status);
    if (event == nullptr) return status;
    if (members_given) {
        for (std::int32_t i = 0; i < members.value.count; ++i) {
            StatementName member{};
            if (!chain_name(members, i, &member)) break;
            if (names_itself(event, member)) {
                note(NOTE_GROUP_NAMES_ITSELF, member);
                unlink_event(set, event, UNLINK_AND_FREE);
                return STATEMENT_NAMES_ITSELF;
            }
            status = add_event_member(set, &event->members, member.text, MEMBER_MODE_DEFAULT);
            // Unknown members get the not-predefined note; other failures are raised, and adding
            // continues.
            if (status == EVENT_NOT_FOUND) {
                note(NOTE_NOT_PREDEFINED, member);
            } else {
                raise_status(status);
            }
        }
    } else {
        // With neither option, the group's own name is the keyword to expand.
        if (!(statement->flags & STATEMENT_FIRST_OPTION)) text_name(event->name, event->name_length, true, &keyword);
        status = expand_group_keyword(set, nullptr, keyword.text, &event->members);
        // A group left to evaluation becomes EVENT_CLASS_PREDEFCOMP, which selections skip. A
        // keyword that is no group, or whose members could not be added, is noted.
        if (status == GROUP_LEFT_TO_EVALUATION) {
            set_event_class(set, event, EVENT_CLASS_PREDEFCOMP);
        } else if (status == GROUP_NOT_A_GROUP || status == GROUP_MEMBER_NOT_ADDED) {
            note(NOTE_NOT_A_GROUP, keyword);
        } else {
            raise_status(status);
        }
    }
    // A group takes only label and locale.
    apply_event_options(statement, event, EventOptionRows::LabelAndLocale);
    return status;
}

// ---- The EVENT driver -------------------------------------------------------------------------

EventSet* build_events_from_statements(EventSet* set, MemoryPool* pool) {
    // With no set given, a new one is made from the caller's pool; if that fails, null is
    // returned.
    if (set == nullptr) {
        if ((set = new_event_set(pool)) == nullptr) return nullptr;
    }
    // From here on the set's own pool is used. If it cannot be had, the set is returned with no
    // statements processed.
    pool = nullptr;
    if (event_set_pool(&pool, set) != EVENT_OK) return set;
    // Runs handle on every EVENT statement whose keyword letters after EVENT match first and
    // second; zero matches any letter.
    auto each = [](char first, char second, auto&& handle) {
        for_each_statement(StatementForm::Event, first, second, handle);
    };
    // Input data sets (DA) are attached first, then variables are bound and rows loaded from each
    // definition input. Only after that are the statements handled that define events.
    each('D', 'A', [&](ParsedStatement* s) {
        set->statements.da_seen = 1;
        attach_statement_input_data_sets(s, set, pool);
    });
    bind_event_variables(set);
    for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr;
         node = event_data_set_node_next(node)) {
        load_event_rows(set, node);
    }
    // The selection list grows across all S statements and is printed after each one.
    EventMember* list = nullptr;
    // DE, DU, K and S statements are handled in one pass, in statement order.
    each(0, 0, [&](ParsedStatement* s) {
        if (statement_is(s, StatementForm::Event, 'D', 'E')) {
            define_event_statement(s, set, pool);
        } else if (statement_is(s, StatementForm::Event, 'D', 'U')) {
            set->statements.du_seen = 1;
            attach_statement_output_data_sets(s, set, pool);
        } else if (statement_is(s, StatementForm::Event, 'K', 0)) {
            define_key_event_statement(s, set, pool);
        } else if (statement_is(s, StatementForm::Event, 'S', 0)) {
            select_events_statement(s, set, &list);
            print_current_list(list);
        }
    });
    // Combinations and groups run after every DE and K statement, so their members can name events
    // defined anywhere among the statements. The list is passed but not read by either.
    each('C', 0, [&](ParsedStatement* s) { define_comb_event_statement(s, set, &list, pool); });
    each('G', 0, [&](ParsedStatement* s) { define_group_event_statement(s, set, &list, pool); });
    // Statuses from the handlers are discarded; the set is returned whatever they were.
    return set;
}
