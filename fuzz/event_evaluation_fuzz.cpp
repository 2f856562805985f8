// Evaluates every event of a set built from the input: DATEKEY, SIMPLE, COMB and PREDEF
// events with timing values, key names (holidays, seasons, n-th weekdays, custom-free
// intervals and the names of the set's own events, so that references may lead back to
// themselves), attributes and members, over an axis taken from the input (DAY, MONTH,
// OBS, DTHOUR or WEEK, 1 to 512 points). Every evaluation must end; its vector must hold
// only numbers, only 0 and 1 for a DATEKEY event, zeros after a failure of a DATEKEY,
// SIMPLE or COMB event; the definitions must keep their types; the host must record no
// fault; destroying the set's pools must leave no pool. Any violation aborts.
//
// Input layout (bytes past the end read as 0):
//   0 axis (mod 5)   1-2 points - 1 (mod 512)   3-4 start offset in axis periods (signed)
//   5.. records of 8 bytes, one event each, until the input ends:
//     0 class (mod 4: DATEKEY, SIMPLE, COMB, PREDEF)   1 type (mod 11; 0 not given)
//     2 duration before, 3 duration after (mod 6; 0 not given, else given - 1)
//     4 shift (signed, mod 7 - 3)   5 rule (mod 9; 0 not given)   6 first name (kWords)
//     7 second name (kWords; bit 7: a date instead, low bits days from the axis start);
//     bit 4 of byte 0: PERIOD YEAR, bit 5: pulse WEEK
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "events/evaluation/evaluation.h"
#include "events/sets/event_set.h"
#include "events/testing/event_set_testing.h"
#include "frame/allocation.h"
#include "frame/missing.h"
#include "fuzz/byte_reader.h"
#include "host/testing/bound_host.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

const char* const kWords[] = {"E0", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "CHRISTMAS", "THANKSGIVING",
                              "EASTER", "SATURDAY", "MARCH", "QTR_2", "X4W5NOVYR", "WEEK_53", "OBS_3",
                              "HOUR_5", "AO12OBS", "WEASTER", "NOWHERE", "LINEAR", "NEWYEAR", "E0"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
const char* const kAxes[] = {"DAY", "MONTH", "OBS", "DTHOUR", "WEEK"};
constexpr double kJan1_2020 = 21915;

using Bytes = ByteReader;

[[noreturn]] void fail(const char* what, const EventDefinition* event) {
    std::fprintf(stderr, "event evaluation: %s (%.*s)\n", what, event != nullptr ? event->name_length : 0,
                 event != nullptr ? event->name : "");
    std::abort();
}

refhost::BoundHost& bound_host() {
    static refhost::BoundHost* bound = new refhost::BoundHost();
    return *bound;
}

using event_set_testing::item_of;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    refhost::BoundHost& bound = bound_host();
    const Bytes in{data, size};
    EvaluationRange range{};
    const char* axis = kAxes[in.at(0) % 5];
    parse_interval_name(axis, static_cast<int>(std::strlen(axis)), &range.axis.interval_record);
    range.points = 1 + ((in.at(1) | in.at(2) << 8) % 512);
    const auto offset = static_cast<std::int16_t>(in.at(3) | in.at(4) << 8);
    if (range.axis.interval_record.kind == KIND_OBS) {
        range.start = 1;
        range.axis.season_count = 12;
    } else {
        const double origin = range.axis.interval_record.domain == DOMAIN_SECONDS ? kJan1_2020 * 86400 : kJan1_2020;
        range.start = zintnx2(&range.axis.interval_record, origin, offset % 2000);
    }

    EventSet* set = new_bare_eventds_set(nullptr);
    if (set == nullptr) fail("no set", nullptr);
    set->kind = EVENT_SET_EVENTDS;
    set->note_limit = -1;
    for (std::size_t r = 5, e = 0; r < size; r += 8, ++e) {
        const std::string name = "E" + std::to_string(e % 8);
        const std::uint8_t cls = in.at(r) % 4;
        const char* first = kWords[in.at(r + 6) % kWordCount];
        const KeywordItem first_item = item_of(first);
        switch (cls) {
        case 0:
        case 1: {
            new_event_of_class(set, nullptr, name.c_str(), cls == 0 ? EVENT_CLASS_DATEKEY : EVENT_CLASS_SIMPLE, nullptr);
            add_keyword_item(set, name.c_str(), &first_item, EVENT_MODE_LAST);
            const std::uint8_t second = in.at(r + 7);
            if (second & 0x80) {
                const double date = kJan1_2020 + (second & 0x7F);
                add_timing_values(set, nullptr, name.c_str(), &date, 1, TIMING_DATE, EVENT_MODE_LAST);
            } else {
                const KeywordItem second_item = item_of(kWords[second % kWordCount]);
                add_keyword_item(set, name.c_str(), &second_item, EVENT_MODE_LAST);
            }
            break;
        }
        case 2: {
            new_comb_event(set, nullptr, name.c_str(), &first_item);
            std::int32_t last = 0;
            if (EventDefinition* comb = find_event_nth(set, name.c_str(), &last, nullptr); comb != nullptr) {
                add_comb_member(set, &comb->members, kWords[in.at(r + 7) % kWordCount]);
            }
            break;
        }
        default: new_predef_event(set, nullptr, name.c_str(), &first_item); break;
        }
        if (const std::uint8_t type = in.at(r + 1) % 11; type != 0) set_event_attribute(set, name.c_str(), ATTRIBUTE_TYPE, type);
        if (const std::uint8_t b = in.at(r + 2) % 6; b != 0) set_event_attribute(set, name.c_str(), ATTRIBUTE_DUR_BEFORE, b - 1);
        if (const std::uint8_t a = in.at(r + 3) % 6; a != 0) set_event_attribute(set, name.c_str(), ATTRIBUTE_DUR_AFTER, a - 1);
        set_event_attribute(set, name.c_str(), ATTRIBUTE_SHIFT, static_cast<std::int8_t>(in.at(r + 4)) % 7 - 3);
        if (const std::uint8_t rule = in.at(r + 5) % 9; rule != 0) set_event_attribute(set, name.c_str(), ATTRIBUTE_RULE, rule);
        if (in.at(r) & 0x10) set_event_attribute(set, name.c_str(), ATTRIBUTE_PERIOD, KIND_YEAR);
        if (in.at(r) & 0x20) set_event_attribute(set, name.c_str(), ATTRIBUTE_PULSE, KIND_WEEK);
    }
    resolve_event_set(set);

    const std::int64_t n = range.points;
    for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        const std::int32_t type = event->resolved_type;
        double* values = nullptr;
        const std::int32_t status = evaluate_event(set, event, &range, &values, set->current_pool);
        if (event->resolved_type != type) fail("type changed", event);
        if (values == nullptr) {
            if (status == 0) fail("no vector", event);
            continue;
        }
        const bool zeros_on_failure = event->event_class != EVENT_CLASS_PREDEF;
        for (std::int64_t i = 0; i < n; ++i) {
            const double v = values[i];
            if (is_not_finite(v)) fail("a value that is not a number", event);
            if (status != 0 && zeros_on_failure && v != 0) fail("values after a failure", event);
            if (event->event_class == EVENT_CLASS_DATEKEY && v != 0 && v != 1) fail("a DATEKEY value", event);
        }
        free_to_pool(set->current_pool, values, -1, FREE_MODE_DEFAULT);
    }
    // By name and as a matrix of every name.
    MemoryPool* pool = nullptr;
    std::int32_t status = 0;
    evaluate_event_by_name(kWords[in.at(5) % kWordCount], set, &range, &pool, &status);
    EventMember* names = nullptr;
    for (const EventDefinition* event = set->first_event; event != nullptr; event = event->next) {
        const std::string name(event->name, static_cast<std::size_t>(event->name_length));
        add_comb_member(set, &names, name.c_str());
    }
    if (const EventMatrix* matrix = evaluate_event_matrix(names, set, &range, &pool, &status); matrix != nullptr) {
        for (std::int64_t i = 0; i < matrix->rows * n; ++i) {
            if (is_not_finite(matrix->values[i])) fail("a matrix value that is not a number", nullptr);
        }
    }
    destroy_event_set_pools(set);
    if (bound.host.live_pools() != 0) fail("a pool left", nullptr);
    if (!bound.host.faults().empty()) fail(bound.host.faults().front().text.c_str(), nullptr);
    return 0;
}
