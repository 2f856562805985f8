// Reads CSV bytes as an event data set through both readers: the EVENTDS path of the
// holiday functions (open, bind, read once, resolve), the seven holiday functions of the
// loaded module over it (names of its first rows and built-in ones), and the statement
// front end's reader
// (three passes over every class, then its PREDEFCOMP events replaced by their groups for a
// time ID the input picks), each into a set of its own, with an EVENTDS value that is one
// of a few fixed forms or taken from the input. Afterwards the host must hold
// nothing: no open data set, no option text, no pool, no live block, no fault. Any
// violation aborts.
//
// Input layout: byte 0 chooses the EVENTDS value (low 3 bits: one of kOptions, or 7: the
// input up to its first newline); the rest is the member's CSV text. Bytes 1 and 2, when
// the first bit of byte 0 above the choice is set, fail the n-th allocation of the run
// (byte 1) and the m-th row read (byte 2). Bits 4 and 5 of byte 0 set a locale filter (fr
// or "."), bits 6 and 7 the time ID of the groups (none, MONTH, WEEKDAY17W, QTR).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "events/datasets/event_data_sets.h"
#include "events/datasets/event_set_loading.h"
#include "events/sets/event_set.h"
#include "events/sets/predefined_events.h"
#include "host/testing/bound_host.h"
#include "host/datasets.h"
#include "host/loader.h"
#include "interval/interval_names.h"
#include "interval/seasonal.h"

namespace {

const char* const kOptions[] = {"(FUZZ)", "(FUZZ NODEFAULTS)", "FUZZ", "(WORK.FUZZ FUZZ)", "( DEFAULTS fuzz )",
                                "(MYLIBRARY.FUZZ FUZZ)", "(FUZZ.)"};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "event data sets: %s\n", what.c_str());
    std::abort();
}

// The holiday functions' path: an EVENTDS set filled from every data set of the option.
void read_eventds(const std::string& locale) {
    EventSet* set = create_eventds_set(nullptr);
    if (set == nullptr) return;
    set->kind = EVENT_SET_EVENTDS;
    set->note_limit = -1;
    if (!locale.empty()) {
        set->locale_filter_on = 1;
        set->locale_length = static_cast<std::int16_t>(locale.size());
        for (std::size_t i = 0; i < sizeof set->locale; ++i) set->locale[i] = i < locale.size() ? locale[i] : ' ';
    }
    bind_event_variables(set);
    for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr; node = node->next) {
        read_event_data_set_once(set, node);
    }
    resolve_event_set(set);
    close_event_data_sets(set);
    destroy_event_set_pools(set);
}

const char* const kTimeIds[] = {nullptr, "MONTH", "WEEKDAY17W", "QTR"};

// The statement front end's path: a working set reading the same data sets in three
// passes, its PREDEFCOMP events replaced by their groups for the time ID (when there is
// one), then resolved.
void load_statements(const char* time_id_name) {
    EventSet* set = new_event_set(nullptr);
    if (set == nullptr) return;
    int status = 0;
    open_eventds_data_sets(set, nullptr, &status);
    bind_event_variables(set);
    for (EventDataSetNode* node = set->statements.definition_inputs; node != nullptr; node = node->next) {
        load_event_rows(set, node);
    }
    SeasonalIntervalSpec time_id{};
    if (time_id_name != nullptr) {
        IntervalSpec interval{};
        parse_interval_name(time_id_name, -1, &interval);
        time_id = seasonal_of(interval);
    }
    expand_predefcomp_events(set, time_id_name != nullptr ? &time_id : nullptr, nullptr);
    resolve_event_set(set);
    close_event_data_sets(set);
    destroy_event_set_pools(set);
}

void check_nothing_left(refhost::Host& host) {
    if (host.data_sets().open_count() != 0) fail("a data set stayed open");
    if (host.outstanding_option_texts() != 0) fail("an option text was not given back");
    if (host.live_pools() != 0) fail("a pool stayed alive");
    if (!host.leaks().empty()) fail("left behind: " + host.leaks()[0]);
    if (!host.faults().empty()) fail("host fault: " + host.faults()[0].text);
}

// The holiday module, loaded once by a runtime of its own for every input.
refhost::Runtime& holiday_runtime() {
    static refhost::Runtime* runtime = [] {
        auto* made = new refhost::Runtime();
        std::string error;
        if (made->load(std::string(CAL_MODULE_DIR) + "/calendar_events.so", &error) == nullptr) fail(error);
        return made;
    }();
    return *runtime;
}

// The name of the first cell of a row of the CSV text (the rows after the header), or "".
std::string first_cell(const std::string& csv, int row) {
    std::size_t at = 0;
    for (int r = 0; r <= row && at != std::string::npos; ++r) {
        at = csv.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos || at >= csv.size()) return "";
    const std::size_t end = csv.find_first_of(",\n", at);
    return csv.substr(at, (end == std::string::npos ? csv.size() : end) - at);
}

// The seven functions over the member, each call leaving nothing behind.
void call_holiday_functions(const std::string& csv, const std::string& option, const std::string& locale) {
    refhost::Runtime& runtime = holiday_runtime();
    refhost::Host& host = runtime.host();
    host.data_sets().put_work_member("FUZZ", csv);
    host.options()["EVENTDS"] = option;
    using refhost::Argument;
    const Argument place = Argument::character(locale);
    for (const std::string& name : {first_cell(csv, 1), first_cell(csv, 2), std::string("CHRISTMAS")}) {
        const Argument n = Argument::character(name);
        const std::vector<Argument> calls[] = {
            {n, Argument::numeric(2021), place},
            {n, Argument::numeric(21915), place},
            {n, Argument::numeric(21915), Argument::numeric(-2), place},
            {n, Argument::numeric(21550), Argument::numeric(22645), place},
            {n, Argument::numeric(2020), Argument::numeric(2), place},
        };
        const char* functions[] = {"HOLIDAY", "HOLIDAYTEST", "HOLIDAYNX", "HOLIDAYCK", "HOLIDAYNY"};
        for (int i = 0; i < 5; ++i) {
            const refhost::CallOutcome outcome = runtime.call(functions[i], calls[i]);
            if (!outcome.error.empty()) fail(std::string(functions[i]) + ": " + outcome.error);
        }
    }
    runtime.call("HOLIDAYCOUNT", {Argument::numeric(21915), place});
    runtime.call("HOLIDAYNAME", {Argument::numeric(21915), Argument::numeric(1), place});
    if (host.data_sets().open_count() != 0) fail("a data set stayed open after a holiday call");
    if (!host.leaks().empty()) fail("a holiday call left behind: " + host.leaks()[0]);
    if (!host.faults().empty()) fail("host fault in a holiday call: " + host.faults()[0].text);
}

void write_seeds(const std::string& dir) {
    std::filesystem::create_directories(dir);
    const char* const seeds[] = {
        "\x00_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_VALUE_\nA,2020-01-01,2020-03-01,MONTH,2\nA,2021-01-01,,,3\n",
        "\x01_NAME_,_CLASS_,_KEYNAME_,_STARTOBS_,_ENDOBS_,_OBSINTRVL_\nC,COMB,A,,,\nA,SIMPLE,,3,11,4\nD,COMPLEX,C,,,\n",
        "\x02_NAME_,_LOCALE_,_STARTDT_,_ENDDT_,_DTINTRVL_,_PULSE_,_PERIOD_\nX,fr,2020-01-01T00:00:00,"
        "2020-01-02T00:00:00,HOUR6,DAY,QTR\nX,.,2020-01-01T00:00:00,,,x,y\n",
        "\x07(FUZZ NODEFAULTS)\n_NAME_,_KEYNAME_,_DUR_BEFORE_,_DUR_AFTER_,_SHIFT_,_TYPE_,_RULE_,_SLOPE_BEF_\n"
        "Y,CHRISTMAS,.,-3,3e9,TC,MAX,DECAY\n,,,,,,,\n",
        "\x08\x05\x02_NAME_,_CLASS_,_STARTDATE_\nP,PREDEF,2020-01-01\nQ,PREDEFCOMP,.\nR,,2020-01-01\n",
        "\x80_NAME_,_CLASS_,_KEYNAME_\nS,PREDEFCOMP,SEASONAL\nW,PREDEFCOMP,WEEKDAYS\nQ,PREDEFCOMP,.\nX,PREDEF,CHRISTMAS\n",
    };
    int n = 0;
    for (const char* seed : seeds) {
        const std::size_t length = std::char_traits<char>::length(seed + 1) + 1;
        std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary).write(seed, static_cast<std::streamsize>(length));
    }
    std::printf("event_data_sets_fuzz: %d seeds in %s\n", n, dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("CAL_FUZZ_WRITE_SEEDS"); dir != nullptr && *dir != '\0') {
        write_seeds(dir);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t form = data[0];
    std::size_t at = 1;
    std::int64_t fail_allocation = 0, fail_read = 0;
    if ((form & 0x08) != 0) {
        fail_allocation = size > 1 ? data[1] : 0;
        fail_read = size > 2 ? data[2] : 0;
        at = 3;
    }
    const char* text = reinterpret_cast<const char*>(data);
    std::string option;
    if ((form & 0x07) == 7) {
        std::size_t end = at;
        while (end < size && text[end] != '\n') ++end;
        if (at < size) option.assign(text + at, end - at);
        at = end < size ? end + 1 : size;
    } else {
        option = kOptions[form & 0x07];
    }
    const std::string csv = at < size ? std::string(text + at, size - at) : std::string();

    const std::string locale = (form & 0x10) != 0 ? "fr" : (form & 0x20) != 0 ? "." : "";
    call_holiday_functions(csv, option, locale);
    refhost::BoundHost bound;
    bound.host.data_sets().put_work_member("FUZZ", csv);
    bound.host.options()["EVENTDS"] = option;
    if (fail_allocation > 0) bound.host.fail_allocation(fail_allocation);
    if (fail_read > 0) bound.host.data_sets().fail_read(fail_read);
    read_eventds(locale);
    bound.host.disarm_allocation_failure();
    check_nothing_left(bound.host);
    if (fail_allocation > 0) bound.host.fail_allocation(fail_allocation);
    if (fail_read > 0) bound.host.data_sets().fail_read(fail_read);
    load_statements(kTimeIds[(form >> 6) & 3]);
    bound.host.disarm_allocation_failure();
    check_nothing_left(bound.host);
    return 0;
}
