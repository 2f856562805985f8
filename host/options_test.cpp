#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/host_services.h"
#include "host/testing/bound_host.h"

namespace {

int named_option(refhost::Host& host, const char16_t* name, std::int64_t length, int type,
                 std::int64_t* value, std::int64_t size = 8) {
    HostEnvironment* environment = host.block()->environment;
    return environment->get_option(environment, name, length, type, value, &size);
}

TEST(Options, YearCutoffByNumberAndByName) {
    refhost::BoundHost bound;
    int value = 7;
    int length = 0;
    std::int64_t named = 1950;

    // Unset: both lookups answer absent and leave the caller's value alone.
    EXPECT_LT(host_get_option_number(OPTION_YEAR_CUTOFF, 0, &value, &length, current_task_context()), 0);
    EXPECT_EQ(value, 7);
    EXPECT_NE(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER, &named), 0);
    EXPECT_EQ(named, 1950);

    bound.host.year_cutoff() = 1990;
    EXPECT_EQ(host_get_option_number(OPTION_YEAR_CUTOFF, 0, &value, &length, current_task_context()), 0);
    EXPECT_EQ(value, 1990);
    EXPECT_EQ(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER, &named), 0);
    EXPECT_EQ(named, 1990);
    EXPECT_EQ(named_option(bound.host, u"hx_name_yearcutoff", 18, OPTION_TYPE_INTEGER, &named), 0);

    // A 4-byte value is stored in 4 bytes and touches nothing beyond.
    std::int64_t narrow = -1;
    EXPECT_EQ(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER, &narrow, 4), 0);
    const std::int32_t low = static_cast<std::int32_t>(narrow & 0xFFFFFFFF);
    EXPECT_EQ(low, 1990);
    EXPECT_EQ(narrow >> 32, -1);

    bound.host.year_cutoff().reset();
    EXPECT_LT(host_get_option_number(OPTION_YEAR_CUTOFF, 0, &value, &length, current_task_context()), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(Options, OtherOptionsAreAbsent) {
    refhost::BoundHost bound;
    bound.host.year_cutoff() = 1990;
    int value = 0;
    int length = 0;
    std::int64_t named = 0;
    EXPECT_LT(host_get_option_number(4444, 0, &value, &length, current_task_context()), 0);
    EXPECT_NE(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 17, OPTION_TYPE_INTEGER, &named), 0);
    EXPECT_NE(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_POINTER, &named), 0);
    EXPECT_NE(named_option(bound.host, u"INTERVALDS", 10, OPTION_TYPE_POINTER, &named), 0);
    EXPECT_NE(named_option(bound.host, u"_HXECINTC_", 10, OPTION_TYPE_POINTER, &named), 0);
    EXPECT_EQ(named, 0);
}

// EVENTDS as the user set it, held by the task until it is given back; a value longer
// than the capacity is refused whole; the after-call check sees what is outstanding.
TEST(Options, OptionTextsAreHeldUntilFreed) {
    refhost::BoundHost bound;
    char* value = nullptr;
    int length = -1;
    const auto read = [&](const char* name, int capacity) {
        return host_get_option_text(name, static_cast<int>(std::strlen(name)), 0, 0, capacity,
                                    &value, &length, 0, current_task_context());
    };
    EXPECT_LT(read("EVENTDS", 256), 0);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, -1);

    bound.host.options()["EVENTDS"] = "(NODEFAULTS WORK.EVENTS)";
    ASSERT_EQ(read("eventds", 256), 0);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), "(NODEFAULTS WORK.EVENTS)");
    EXPECT_EQ(value[length], '\0');
    EXPECT_EQ(bound.host.live_call_blocks(), 1);
    ASSERT_EQ(bound.host.leaks().size(), 1u);
    EXPECT_EQ(bound.host.leaks()[0], "option text EVENTDS: 24 bytes");
    host_context_free(current_task_context(), value);
    EXPECT_EQ(bound.host.live_call_blocks(), 0);
    EXPECT_TRUE(bound.host.faults().empty());

    // An empty value is a value: it is handed out and must be given back too.
    bound.host.options()["EVENTDS"] = "";
    ASSERT_EQ(read("EVENTDS", 256), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(bound.host.outstanding_option_texts(), 1);
    host_context_free(current_task_context(), value);
    EXPECT_EQ(bound.host.outstanding_option_texts(), 0);

    // Too long for the capacity: refused, nothing handed out, nothing written; a note gives
    // the option, its length and the capacity.
    bound.host.options()["EVENTDS"] = std::string(257, 'A');
    value = nullptr;
    length = -1;
    bound.host.begin_call();
    EXPECT_LT(read("EVENTDS", 256), 0);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(bound.host.outstanding_option_texts(), 0);
    std::vector<refhost::JournalEntry> notes = bound.host.entries(refhost::EntryKind::HostNote);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].number, refhost::NOTE_OPTION_TOO_LONG);
    EXPECT_EQ(notes[0].inserts, (std::vector<std::string>{"EVENTDS", "257", "256"}));
    bound.host.options()["EVENTDS"] = std::string(256, 'A');
    ASSERT_EQ(read("EVENTDS", 256), 0);
    EXPECT_EQ(length, 256);
    host_context_free(current_task_context(), value);
    notes = bound.host.entries(refhost::EntryKind::HostNote);
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const refhost::JournalEntry& note) { return note.number == refhost::NOTE_OPTION_TOO_LONG; }),
              1);
    EXPECT_TRUE(bound.host.faults().empty());

    // Giving back a block twice, or one the task never held, is the module's fault.
    host_context_free(current_task_context(), value);
    ASSERT_EQ(bound.host.faults().size(), 1u);
}

// Names match the user's options in any ASCII case and only whole; the host's own
// "_HXECINTC_" never comes from the user's options, in whatever case it is set.
TEST(Options, OptionNamesMatchWholeInAnyCase) {
    refhost::BoundHost bound;
    bound.host.options()["EventDs"] = "(WORK.EVENTS)";
    bound.host.options()["_hxecintc_"] = "user's";
    struct {
        const char* name;
        bool found;
    } const cases[] = {{"EVENTDS", true}, {"eventds", true}, {"eVENTdS", true},
                       {"EVENTD", false}, {"EVENTDSX", false}, {"EVENTDS ", false},
                       {"_HXECINTC_", false}, {"_hxecintc_", false}, {"EVENTDṠ", false}};
    for (const auto& c : cases) {
        char* value = nullptr;
        int length = -1;
        const int status = host_get_option_text(c.name, static_cast<int>(std::strlen(c.name)), 0, 0,
                                                256, &value, &length, 0, current_task_context());
        EXPECT_EQ(status == 0, c.found) << c.name;
        char* copy = host_get_option_value(c.name, nullptr);
        EXPECT_EQ(copy != nullptr, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), "(WORK.EVENTS)");
            EXPECT_STREQ(copy, "(WORK.EVENTS)");
            host_context_free(current_task_context(), value);
        }
    }
    bound.host.release_option_copies();
    EXPECT_EQ(bound.host.outstanding_option_texts(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// "C1=R.C1 ... Cn=R.Cn", entries `from` to `to`.
std::string intervalds_entries(int from, int to) {
    std::string value;
    for (int i = from; i <= to; ++i) value += "C" + std::to_string(i) + "=R.C" + std::to_string(i) + " ";
    return value;
}

// An INTERVALDS value of more entries than the 20 the modules look up is handed out whole,
// with one note per call naming the entries left out.
TEST(Options, IntervaldsEntriesBeyondTheTwentiethAreNoted) {
    refhost::BoundHost bound;
    const struct {
        std::string value;
        std::vector<std::string> left_out;  // empty: no note
    } cases[] = {
        {intervalds_entries(1, 20), {}},
        {"(" + intervalds_entries(1, 20) + "C21)", {}},  // a name without a data set is no entry
        {intervalds_entries(1, 20) + "c21=r.c21", {"C21=R.C21"}},
        {"(" + intervalds_entries(1, 20) + ",,C21 = R.C21, (C22=C22))", {"C21=R.C21", "C22=C22"}},
    };
    for (const auto& c : cases) {
        bound.host.options()["intervalds"] = c.value;
        bound.host.begin_call();
        const std::size_t from = bound.host.journal().size();
        for (int read = 0; read < 2; ++read) EXPECT_EQ(host_get_option_value("INTERVALDS", nullptr), c.value);
        bound.host.release_option_copies();
        std::vector<refhost::JournalEntry> notes;
        for (std::size_t i = from; i < bound.host.journal().size(); ++i) notes.push_back(bound.host.journal()[i]);
        if (c.left_out.empty()) {
            EXPECT_TRUE(notes.empty()) << c.value;
            continue;
        }
        ASSERT_EQ(notes.size(), 1u) << c.value;
        EXPECT_EQ(notes[0].kind, refhost::EntryKind::HostNote);
        EXPECT_EQ(notes[0].number, refhost::NOTE_ENTRIES_LEFT_OUT);
        std::vector<std::string> inserts{"INTERVALDS", std::to_string(20 + c.left_out.size()), "20"};
        inserts.insert(inserts.end(), c.left_out.begin(), c.left_out.end());
        EXPECT_EQ(notes[0].inserts, inserts);
    }
    // Another option of many tokens is no INTERVALDS.
    bound.host.options().clear();
    bound.host.options()["EVENTDS"] = intervalds_entries(1, 30);
    const std::size_t from = bound.host.journal().size();
    EXPECT_NE(host_get_option_value("EVENTDS", nullptr), nullptr);
    bound.host.release_option_copies();
    EXPECT_EQ(bound.host.journal().size(), from);
}

// The data sets of EVENTDS and INTERVALDS whose names the modules refuse before they ask
// the host (a libref over 8 characters, a member empty or over 32) get a note each when the
// option is handed out, split as the modules split it; names that fit (those the host's own
// open judges included) and keywords get none.
TEST(Options, DataSetNamesNoDataSetCanHaveAreNoted) {
    refhost::BoundHost bound;
    const std::string libref9(9, 'L'), member32(32, 'M'), member33(33, 'M');
    using Noted = std::vector<std::string>;  // the entries noted, in order
    const struct {
        const char* option;
        std::string value;
        std::vector<Noted> notes;  // each note's option and entry
    } cases[] = {
        {"EVENTDS", "(NODEFAULTS REF.HOLS HOLS .HOLS DEFAULTS RE-F.HOLS REFERENC." + member32 + ")", {}},
        {"EVENTDS", "(" + libref9 + ".HOLS ref. " + member33 + " REF." + member33 + " NODEFAULTS)",
         {{"EVENTDS", libref9 + ".HOLS"}, {"EVENTDS", "REF."}, {"EVENTDS", member33}, {"EVENTDS", "REF." + member33}}},
        // Blanks alone separate the tokens of EVENTDS: a comma stays in the member.
        {"EVENTDS", "REF.A,REF.", {}},
        {"EVENTDS", "(REF.HOLS,TOOLONGREF.X " + libref9 + ")", {}},
        {"INTERVALDS", "(FY=REF.FY FQ=FQ)", {}},
        {"INTERVALDS", "(fy=" + libref9 + ".FY, FQ=ref.) FZ=" + member33,
         {{"INTERVALDS", "FY=" + libref9 + ".FY"}, {"INTERVALDS", "FQ=REF."}, {"INTERVALDS", "FZ=" + member33}}},
        // A name without a data set is no entry; entries beyond the 20th are registered too.
        {"INTERVALDS", intervalds_entries(1, 20) + "C21=REF. C22", {{"INTERVALDS", "C21=REF."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        bound.host.options().clear();
        bound.host.options()[c.option] = c.value;
        bound.host.begin_call();
        const std::size_t from = bound.host.journal().size();
        for (int read = 0; read < 2; ++read) {
            if (std::string(c.option) == "EVENTDS") {
                char* value = nullptr;
                int length = 0;
                ASSERT_EQ(host_get_option_text(c.option, 7, 0, 0, 256, &value, &length, 0, current_task_context()), 0);
                host_context_free(current_task_context(), value);
            } else {
                EXPECT_EQ(host_get_option_value(c.option, nullptr), c.value);
            }
        }
        bound.host.release_option_copies();
        std::vector<Noted> noted;
        for (std::size_t i = from; i < bound.host.journal().size(); ++i) {
            const refhost::JournalEntry& entry = bound.host.journal()[i];
            if (entry.kind != refhost::EntryKind::HostNote || entry.number == refhost::NOTE_ENTRIES_LEFT_OUT) continue;
            EXPECT_EQ(entry.number, refhost::NOTE_NAME_NO_DATA_SET_CAN_HAVE);
            ASSERT_EQ(entry.inserts.size(), 3u);
            EXPECT_FALSE(entry.inserts[2].empty());
            noted.push_back({entry.inserts[0], entry.inserts[1]});
        }
        EXPECT_EQ(noted, c.notes);  // once per call, however often the option is read
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
