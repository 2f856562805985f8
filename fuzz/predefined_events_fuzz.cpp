// Builds a working set from the input (PREDEFCOMP events with or without a first member,
// events of the parent, predefined names resolved, groups expanded, outlier members) and
// replaces its PREDEFCOMP events by their groups for a time ID taken from the input. The
// set's list must stay whole (links both ways, counts as the classes say), the host must
// record no fault, and destroying the set's pools must leave no pool. Any violation aborts.
//
// Input layout (bytes past the end read as 0):
//   0 time ID (kTimeIds; the first is none)   1 season count of an OBS time ID (mod 40)
//   2.. records of one operation byte and its names, until the input ends:
//     op % 6: 0 PREDEFCOMP event (bit 3: no member) named and keyed by two names;
//     1 event of the parent; 2 resolve a name with a new name; 3 expand a group into a
//     COMPLEX event; 4 outlier member (type, timing kind, value bytes); 5 another
//     PREDEFCOMP pass.
//   A name is one byte: below 200 a word of kWords, else (byte - 200) % 33 raw bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "events/datasets/event_set_loading.h"
#include "events/sets/event_set.h"
#include "events/sets/predefined_events.h"
#include "events/testing/event_set_testing.h"
#include "fuzz/byte_reader.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace {

const char* const kWords[] = {
    "SEASONAL", "WEEKDAYS", "MONTHS",  "DAYS",    "QTRS",      "WEEKS",          "WEEKVS",  "HOURS",
    "DTDAYS",   "OBSS",     "YEARS",   "MONTH5S", "MONTH3.S",  "CUBICTREND",     "QUADTREND", "LINEAR",
    "QUAD",     "LOG",      "INVERSE", "CHRISTMAS", "EASTER",  "MARCH",          "QTR_2",   "OBS_3",
    "X2W6NOVYR", "AO12OBS", "LS01JAN2020D", "TLS01JAN2020D3", "CBLS5OBS", "WEASTER", ".", "",
    "X",        "TERMS",    "TERM_2",  "HUGES",   "FORTNIGHTS", "DAYX",          "qtrs",    "seasonal",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

const char* const kTimeIds[] = {"", "MONTH", "QTR", "WEEKDAY", "WEEKDAY56W", "DAY", "DTHOUR", "OBS",
                                "WEEK", "YEAR", "MONTH3", "QTR.2", "TERM", "DTDAY", "WEEKV", "MONTH5"};

using Bytes = ByteReader;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "predefined events: %s\n", what);
    std::abort();
}

refhost::BoundHost& bound_host() {
    static refhost::BoundHost* bound = [] {
        auto* made = new refhost::BoundHost(refhost::HostSettings{.echo_journal = false});
        made->host.data_sets().put_work_member("TERM", "BEGIN,SEASON\n1,1\n11,2\n21,3\n31,1\n");
        made->host.data_sets().put_work_member("HUGE", "BEGIN,SEASON\n1,1\n11,1000000000\n");
        made->host.options()["INTERVALDS"] = "TERM=TERM HUGE=HUGE";
        return made;
    }();
    return *bound;
}

// A name of at most 32 characters, NUL-terminated.
struct Name {
    char text[EVENT_NAME_MAX + 1];
};

Name read_name(Bytes& in) {
    Name name{};
    const std::uint8_t pick = in.next();
    if (pick < 200) {
        std::strncpy(name.text, kWords[pick % kWordCount], EVENT_NAME_MAX);
        return name;
    }
    const int length = (pick - 200) % (EVENT_NAME_MAX + 1);
    for (int i = 0; i < length; ++i) name.text[i] = static_cast<char>(in.next());
    name.text[length] = '\0';
    return name;
}

void check_set(const EventSet* set) {
    const std::string problem = event_set_testing::set_list_problem(set);
    if (!problem.empty()) fail(problem.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    refhost::BoundHost& bound = bound_host();
    Bytes in{data, size};
    const char* time_id_name = kTimeIds[in.next() % (sizeof kTimeIds / sizeof kTimeIds[0])];
    const std::int32_t seasons = in.next() % 40;
    SeasonalIntervalSpec time_id{};
    const SeasonalIntervalSpec* time_id_given = nullptr;
    const int time_id_length = static_cast<int>(std::strlen(time_id_name));
    if (time_id_length > 0 && parse_interval_name(time_id_name, time_id_length, &time_id.interval_record) == NAME_OK) {
        if (time_id.interval_record.kind == KIND_OBS) time_id.season_count = seasons;
        time_id_given = &time_id;
    }

    EventSet* set = new_event_set(nullptr);
    if (set == nullptr) fail("no set");
    for (int record = 0; record < 64 && !in.done(); ++record) {
        const std::uint8_t op = in.next();
        switch (op % 6) {
        case 0: {
            const Name name = read_name(in);
            const Name member = read_name(in);
            EventDefinition* e = new_event_of_class(set, nullptr, name.text, EVENT_CLASS_PREDEFCOMP, nullptr);
            if (e != nullptr && (op & 8) == 0) add_comb_member(set, &e->members, member.text);
            break;
        }
        case 1: {
            const Name name = read_name(in);
            const double date = 22000;
            new_simple_event(set->parent, nullptr, name.text, &date, 1, TIMING_DATE, nullptr);
            break;
        }
        case 2: {
            const Name name = read_name(in);
            const Name new_name = read_name(in);
            int status = 0;
            EventDefinition* e = resolve_predefined_event(set, set->parent, new_name.text, name.text, &status);
            if (e != nullptr && status != 0) fail("an event with a failure status");
            if (e != nullptr && e != set->last_event && e->event_class != EVENT_CLASS_PREDEF) {
                fail("the event made is not the last");
            }
            break;
        }
        case 3: {
            const Name group = read_name(in);
            EventDefinition* e = new_event_of_class(set, nullptr, group.text, EVENT_CLASS_COMPLEX, nullptr);
            const SeasonalIntervalSpec* time_id_used = (op & 8) != 0 ? nullptr : time_id_given;
            if (e != nullptr) expand_group_keyword(set, time_id_used, group.text, &e->members);
            break;
        }
        case 4: {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits = bits << 8 | in.next();
            double value = 0;
            if ((op & 8) != 0) {
                std::memcpy(&value, &bits, sizeof value);
            } else {
                value = static_cast<double>(static_cast<std::int64_t>(bits % 6727397) - 138061);
            }
            static constexpr std::int32_t kKinds[] = {TIMING_DATE, TIMING_DATETIME, TIMING_OBS, 0};
            const std::int32_t kind = kKinds[(op >> 4) & 3];
            if (kind == TIMING_DATETIME && (op & 8) == 0) value *= 86400;
            EventMember* list = nullptr;
            char name[OUTLIER_NAME_SIZE];
            std::memset(name, 'x', sizeof name);
            const std::int32_t type = 1 + (op >> 6) % 3;
            const int status = add_outlier_member(type, value, kind, name, set, &list);
            if (type == 3 ? status != OUTLIER_TYPE_UNKNOWN : std::memchr(name, '\0', sizeof name) == nullptr) {
                fail("an outlier name without its end");
            }
            free_member_list(&list);
            break;
        }
        default:
            expand_predefcomp_events(set, time_id_given, nullptr);
            break;
        }
        check_set(set);
    }
    expand_predefcomp_events(set, time_id_given, nullptr);
    check_set(set);
    if (resolve_event_set(set) != 0) fail("the set does not resolve");
    check_set(set);
    destroy_event_set_pools(set);
    if (bound.host.live_pools() != 0) fail("a pool is left");
    if (!bound.host.faults().empty()) fail("the host recorded a fault");
    bound.host.journal().clear();
    return 0;
}
