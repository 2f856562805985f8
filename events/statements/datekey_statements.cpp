// The DATEKEY driver and what only it calls.
#include <cstring>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/sets/event_set.h"
#include "events/statements/event_statements.h"
#include "events/statements/statement_data_sets.h"
#include "events/statements/statements_internal.h"
#include "frame/host_services.h"
#include "frame/text.h"

namespace {

// A DS statement: the locale filter (cut to its 256 characters) and the strict flag.
void set_locale_filter(const ParsedStatement* statement, EventSet* set) {
    // The filter is taken only when the label slot has a positive count and a text pointer;
    // otherwise the set's earlier filter fields stay as they were.
    const OptionSlot& filter = statement_slot(statement, SLOT_LABEL);
    int length = filter.value.count;
    if (length > 0 && filter.pointer.text != nullptr) {
        // Longer text is cut and the copy is padded with blanks to EVENT_LABEL_MAX, so
        // locale_length never exceeds it.
        if (length > EVENT_LABEL_MAX) length = EVENT_LABEL_MAX;
        set->locale_filter_on = 1;
        set->locale_length = static_cast<std::int16_t>(length);
        copy_pad_blanks(filter.pointer.text, length, set->locale, EVENT_LABEL_MAX);
    }
    // This flag is written on every DS statement, even one with no filter, so the last DS
    // statement handled decides it.
    set->exclude_unlocalised = (statement->flags & STATEMENT_SECOND_OPTION) ? 1 : 0;
}

}  // namespace

int copy_locale_option(const OptionSlot* locale, NamedText32* output, const EventSet* set) {
    if (locale == nullptr || !locale->given) return LOCALE_NOT_GIVEN;
    copy_option_locale(*locale, output);
    const int length = output->length;
    // A lone '.' is reported as unlocalised before the filter is consulted, so it is reported this
    // way whether or not a filter is on.
    if (length == 1 && output->text[0] == '.') return LOCALE_UNLOCALISED;
    if (set == nullptr || !set->locale_filter_on) return LOCALE_ACCEPTED;
    // A filter that is just '.' accepts every locale.
    if (set->locale_length == 1 && set->locale[0] == '.') return LOCALE_ACCEPTED;
    // Lengths must match before the host compares bytes, so a filter "en" (2) against "eng" (3) is
    // a mismatch without any comparison.
    if (set->locale_length == length && host_compare_text(set->locale, output->text, length) == 0) {
        return LOCALE_ACCEPTED;
    }
    return LOCALE_MISMATCH;
}

int define_datekey_key_statement(ParsedStatement* statement, EventSet* set, MemoryPool*) {
    return key_statement(statement, set, StatementForm::Datekey);
}

int define_datekey_event(ParsedStatement* statement, EventSet* set, MemoryPool* pool) {
    return definition_statement(statement, set, pool, StatementForm::Datekey);
}

// With no set, one is created and its own pool is used, and null is returned only if creation
// fails; an existing set is worked in the pool found for it.
EventSet* run_datekey_statements(EventSet* set, MemoryPool* pool) {
    if (set == nullptr) {
        if ((set = create_eventds_set(pool)) == nullptr) return nullptr;
        pool = set->current_pool;
    } else {
        pool = nullptr;
        // If no pool is found for the set, it is returned as is and no statement runs.
        if (event_set_pool(&pool, set) != EVENT_OK) return set;
        // A set that has read nothing yet reads the EVENTDS data sets; one that has them
        // open already does not open them a second time.
        if (set->first_event == nullptr && set->statements.definition_inputs == nullptr) {
            int status = 0;
            set = open_eventds_data_sets(set, pool, &status);
        }
    }
    set->kind = EVENT_SET_EVENTDS;
    // Runs the handler on the DATEKEY statements with the given two-letter code; the call with 0,
    // 0 below hands it statements of several codes, which statement_is then tells apart.
    auto each = [](char first, char second, auto&& handle) {
        for_each_statement(StatementForm::Datekey, first, second, handle);
    };
    each('D', 'S', [&](ParsedStatement* s) { set_locale_filter(s, set); });
    each('D', 'A', [&](ParsedStatement* s) {
        set->statements.da_seen = 1;
        attach_input_event_data_sets(s, set, pool);
    });
    // DS and DA run first, so the filter and the input data sets are in place before variables are
    // bound and inputs are read.
    bind_event_variables(set);
    for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr;
         node = event_data_set_node_next(node)) {
        // Every attached definition input is read here, before the pass below handles any DE, K or
        // S statement.
        read_event_data_set_once(set, node);
    }
    // After each S statement selects events, list holds that selection and is printed; the CO and
    // G passes then receive whatever the last S statement left in it.
    EventMember* list = nullptr;
    each(0, 0, [&](ParsedStatement* s) {
        if (statement_is(s, StatementForm::Datekey, 'C', 'A') || statement_is(s, StatementForm::Datekey, 'L', 'I')) {
            set->statements.du_seen = 1;
            attach_statement_output_data_sets(s, set, pool);
        } else if (statement_is(s, StatementForm::Datekey, 'D', 'E')) {
            define_datekey_event(s, set, pool);
        } else if (statement_is(s, StatementForm::Datekey, 'K', 0)) {
            define_datekey_key_statement(s, set, pool);
        } else if (statement_is(s, StatementForm::Datekey, 'P', 0)) {
            set->statements.datekey_p_seen = 1;
            attach_kind3_event_data_set(s, set, pool);
        } else if (statement_is(s, StatementForm::Datekey, 'S', 0)) {
            select_events_statement(s, set, &list);
            print_current_list(list);
        }
    });
    // CO and G statements run only after the whole general pass, in that order.
    each('C', 'O', [&](ParsedStatement* s) { define_comb_event_statement(s, set, &list, pool); });
    each('G', 0, [&](ParsedStatement* s) { define_group_event_statement(s, set, &list, pool); });
    return set;
}
