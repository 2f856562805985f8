// Writes a random event set to a WORK member and reads it back: DATEKEY events through the
// EVENTDS reader (which reads no other), the others through the statement reader. Each
// event keeps its timing values, in order, whatever the order and spacing of its groups
// and their kinds, and its key names, in order, whether they name an event written before
// or after it or a holiday; after each input nothing is left open and the host caught no
// fault. Any violation aborts.
//
// Input layout (bytes past the end read as 0):
//   0 events (mod 6, + 1), node kind (bit 3), leave-out option (bit 4)
//   then per event: class (bit 0: DATEKEY), groups (bits 1-2, + 1), key names (bits 3-4),
//   no groups when it has key names (bit 5); then one byte per key name: an event of the
//   set (mod events + 1; events itself names CHRISTMAS); then per group:
//     kind (mod 3: date, datetime, observation), values (mod 7, + 1), start (two bytes),
//     spacing rule (mod 8) and step (one byte); each value steps from the last by the rule:
//     0 the step, 1 the step times 7, 2 a month (dates and datetimes) or the step, 3 a random
//     gap, 4 backwards, 5 no step, 6 the step plus one more every other value, 7 a year
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/datasets/event_writer.h"
#include "events/sets/event_set.h"
#include "events/testing/event_set_testing.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "fuzz/byte_reader.h"
#include "host/datasets.h"
#include "host/host_calendar.h"
#include "host/output_datasets.h"
#include "host/testing/bound_host.h"

namespace {

using Bytes = ByteReader;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "event writer: %s\n", what.c_str());
    std::abort();
}

struct Built {
    std::string name;
    bool datekey;
    std::vector<double> values;
    std::vector<std::string> keys;
};

// The day of a month start after `day` (dates), or that many seconds later (datetimes).
double next_month(double value, std::int32_t kind) {
    const double unit = kind == TIMING_DATETIME ? 86400.0 : 1.0;
    std::int64_t year = 0;
    int month = 0, day = 0;
    refhost::host_calendar::date_of_days(static_cast<std::int64_t>(value / unit), &year, &month, &day);
    if (++month > 12) {
        month = 1;
        ++year;
    }
    std::int64_t days = 0;
    if (!refhost::host_calendar::days_of_date(year, month, 1, &days)) return value + unit;
    return static_cast<double>(days) * unit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    refhost::HostSettings settings;
    settings.echo_journal = false;
    refhost::BoundHost bound(settings);
    const std::uint8_t head = in.next();
    const int event_count = head % 6 + 1;
    EventSet* source = new_bare_working_set(nullptr);
    if (source == nullptr) fail("no set");
    std::vector<Built> built;
    for (int e = 0; e < event_count; ++e) {
        const std::uint8_t shape = in.next();
        Built event{"E" + std::to_string(e), (shape & 1) != 0, {}, {}};
        const int key_count = (shape >> 3) % 4;
        const int groups = key_count > 0 && (shape & 0x20) != 0 ? 0 : (shape >> 1) % 4 + 1;
        for (int k = 0; k < key_count; ++k) {
            const int named = in.next() % (event_count + 1);
            event.keys.push_back(named == event_count ? "CHRISTMAS" : "E" + std::to_string(named));
        }
        if (groups == 0 && new_simple_event(source, nullptr, event.name.c_str(), nullptr, 0, TIMING_DATE, nullptr) != EVENT_OK)
            fail("the set refused an event");
        for (int g = 0; g < groups; ++g) {
            const std::int32_t kind = std::vector<std::int32_t>{TIMING_DATE, TIMING_DATETIME, TIMING_OBS}[in.next() % 3];
            const int count = in.next() % 7 + 1;
            const int start = in.next16();
            const int rule = in.next() % 8;
            const int step = in.next() % 40 + 1;
            const double unit = kind == TIMING_DATETIME ? 3600.0 : 1.0;
            double value = kind == TIMING_OBS ? start % 500 + 1 : (kind == TIMING_DATE ? 21000.0 + start : (21000.0 + start) * 86400.0);
            std::vector<double> values;
            for (int i = 0; i < count; ++i) {
                values.push_back(value);
                switch (rule) {
                    case 0: value += step * unit; break;
                    case 1: value += step * 7 * unit; break;
                    case 2: value = kind == TIMING_OBS ? value + step : next_month(value, kind); break;
                    case 3: value += (in.next() % 50 + 1) * unit; break;
                    case 4: value -= step * unit; break;
                    case 5: break;
                    case 6: value += (step + i % 2) * unit; break;
                    default: value += 365 * step * (kind == TIMING_DATETIME ? 86400.0 : 1.0); break;
                }
            }
            const int status = g == 0 ? new_simple_event(source, nullptr, event.name.c_str(), values.data(), count, kind, nullptr)
                                      : add_timing_values(source, nullptr, event.name.c_str(), values.data(), count, kind, 2);
            if (status != EVENT_OK) fail("the set refused an event");
            event.values.insert(event.values.end(), values.begin(), values.end());
        }
        // Keys that name events of the set, before or after this one, are kept as they are.
        for (const std::string& key : event.keys) {
            const KeywordItem item = event_set_testing::item_of(key);
            if (add_keyword_item_unclassified(source, event.name.c_str(), &item, EVENT_MODE_LAST) != EVENT_OK)
                fail("the set refused a key");
        }
        if (event.datekey) source->last_event->event_class = EVENT_CLASS_DATEKEY;
        built.push_back(event);
    }
    resolve_event_set(source);

    EventDataSetNode node{};
    DataSetView* view = nullptr;
    if (bound.host.output_data_sets().open_output("", "FUZZ", &view) != 0) fail("no output");
    node.reader.view = view;
    node.node_kind = (head & 8) != 0 ? EVENT_NODE_STATEMENT : EVENT_NODE_EVENTDS;
    node.omit_unused_columns = (head & 16) != 0 ? 1 : 0;
    define_event_output_variables(source, &node);
    write_event_rows(source, &node);
    host_dataset_close(view, 0);

    bound.host.options()["EVENTDS"] = "(FUZZ)";
    EventSet* eventds = create_eventds_set(nullptr);
    EventSet* statements = new_bare_working_set(nullptr);
    if (eventds == nullptr || statements == nullptr) fail("no reading set");
    bind_event_variables(eventds);
    for (EventDataSetNode* n = eventds->statements.definition_inputs; n != nullptr; n = n->next) {
        read_event_data_set_once(eventds, n);
    }
    int status = 0;
    open_eventds_data_sets(statements, nullptr, &status);
    bind_event_variables(statements);
    if (statements->statements.definition_inputs == nullptr) fail("the written member did not open");
    load_event_rows(statements, statements->statements.definition_inputs);
    for (const Built& event : built) {
        const EventDefinition* back = find_event(event.datekey ? eventds : statements, event.name.c_str(), nullptr);
        if (back == nullptr) fail(event.name + ": not read back");
        // A SIMPLE event's rows say so, whatever columns are left out.
        if (!event.datekey && find_event(eventds, event.name.c_str(), nullptr) != nullptr) fail(event.name + ": read back as DATEKEY");
        if (back->timing_count != static_cast<std::int32_t>(event.values.size()))
            fail(event.name + ": another number of occurrences");
        for (std::size_t i = 0; i < event.values.size(); ++i) {
            if (!same_bits(back->timing_values[i], event.values[i])) fail(event.name + ": another occurrence");
        }
        if (back->key_count != static_cast<std::int32_t>(event.keys.size())) fail(event.name + ": another number of keys");
        for (std::size_t i = 0; i < event.keys.size(); ++i) {
            const KeywordItem& item = back->key_items[i];
            if (std::string(item.text, static_cast<std::size_t>(item.length)) != event.keys[i])
                fail(event.name + ": another key");
        }
    }
    for (EventSet* set : {source, eventds, statements}) {
        close_event_data_sets(set);
        destroy_event_set_pools(set);
    }
    if (!bound.host.leaks().empty()) fail("left open: " + bound.host.leaks().front());
    if (bound.host.live_pools() != 0) fail("a pool left");
    if (!bound.host.faults().empty()) fail("host fault: " + bound.host.faults().front().text);
    return 0;
}
