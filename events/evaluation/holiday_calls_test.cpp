/*
 * Tests read_holiday_source and resolve_holiday_name against a BoundHost, which holds the EVENTDS
 * option and records call messages, option texts not given back and faults. The source test sets
 * each EVENTDS value in turn and checks the source read and that no option text stays outstanding.
 * The name tests build call blocks with TextCall and check the resolution, the code, the set, the
 * argument's flags and the messages, first with EVENTDS unset and then under NODEFAULTS.
 */
#include "events/evaluation/holiday_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/bound_host.h"
#include "interval/holidays.h"

namespace {

using refhost::BoundHost;
using refhost::EntryKind;

// A call block of text arguments, as the host builds one.
class TextCall {
public:
    // The block is sized as 0x28 bytes plus 16 per argument, rounded up to whole 8-byte words; two
    // arguments take (40 + 32 + 7) / 8 = 9 words. Holding it as uint64_t keeps the FunctionCall
    // 8-byte aligned.
    explicit TextCall(std::vector<std::string> texts) : texts_(std::move(texts)) {
        arguments_.resize(texts_.size());
        block_.assign((0x28 + 16 * texts_.size() + 7) / 8, 0);
        FunctionCall* c = call();
        c->arg_count = static_cast<std::int32_t>(texts_.size());
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            arguments_[i].length = static_cast<std::int64_t>(texts_[i].size());
            // The argument points into texts_, which is never resized after this, so the pointer
            // stays valid while the TextCall lives; arguments_ is resized before any address of it
            // is taken, for the same reason.
            arguments_[i].text = texts_[i].data();
            c->args[i].type = SLOT_CHARACTER;
            c->args[i].value = &arguments_[i];
        }
    }
    FunctionCall* call() { return reinterpret_cast<FunctionCall*>(block_.data()); }
    // The flags that flag_argument sets on a rejected argument; the tests read FLAG_REJECTED here.
    std::uint8_t flags(int i) { return call()->args[i].flags; }

private:
    std::vector<std::string> texts_;
    std::vector<TextArgument> arguments_;
    std::vector<std::uint64_t> block_;
};

// The option's text is given back whenever it was read, an empty one included; a value
// that cannot be read (absent, or refused as too long) means built-ins only.
TEST(HolidaySource, ReadFromEventDataSetOption) {
    BoundHost bound;
    const struct {
        const char* value;  // null: unset
        HolidaySource source;
    } cases[] = {
        {nullptr, HOLIDAY_SOURCE_BUILTIN},
        {"", HOLIDAY_SOURCE_BUILTIN},
        {"(DEFAULTS)", HOLIDAY_SOURCE_BUILTIN},
        {"(DEFAULTS) ", HOLIDAY_SOURCE_DATA_SETS_THEN_BUILTIN},
        {"(DEFAULTS WORK.E)", HOLIDAY_SOURCE_DATA_SETS_THEN_BUILTIN},
        {"(defaults)", HOLIDAY_SOURCE_DATA_SETS_THEN_BUILTIN},
        {"(NODEFAULTS)", HOLIDAY_SOURCE_DATA_SETS},
        {"(LIB.NODEFAULTSX)", HOLIDAY_SOURCE_DATA_SETS},
        {"(nodefaults)", HOLIDAY_SOURCE_DATA_SETS_THEN_BUILTIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        if (c.value == nullptr) {
            bound.host.options().erase("EVENTDS");
        } else {
            bound.host.options()["EVENTDS"] = c.value;
        }
        EXPECT_EQ(read_holiday_source(), c.source);
        // Checked after every case: each successful read gave its text back.
        EXPECT_EQ(bound.host.outstanding_option_texts(), 0);
    }
    // A value over 300 characters is refused by the read, which means built-ins only, and the
    // refusal raises no fault.
    bound.host.options()["EVENTDS"] = "(NODEFAULTS " + std::string(300, 'X') + ")";
    EXPECT_EQ(read_holiday_source(), HOLIDAY_SOURCE_BUILTIN);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HolidayNames, ResolveToBuiltInCodes) {
    BoundHost bound;
    // The blanks around the name are trimmed before lookup; with EVENTDS unset no set is built, so
    // set stays null.
    TextCall call({"  VETERANSUSG ", "fr"});
    EventSet* set = nullptr;
    EventDefinition* definition = nullptr;
    std::int32_t code = -1;
    EXPECT_EQ(resolve_holiday_name(call.call(), 0, 1, &set, &definition, &code, "HOLIDAY"),
              HOLIDAY_NAME_BUILTIN);
    EXPECT_EQ(code, HOLIDAY_VETERANSUSG);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(call.flags(0), 0);

    // Without set places a built-in name still resolves while EVENTDS names no data set.
    EXPECT_EQ(resolve_holiday_name(call.call(), 0, -1, nullptr, nullptr, &code, nullptr),
              HOLIDAY_NAME_BUILTIN);
    EXPECT_TRUE(bound.host.entries(EntryKind::CallMessage).empty());
}

TEST(HolidayNames, UnresolvedNames) {
    BoundHost bound;
    std::int32_t code = -1;
    EventSet* set = nullptr;
    EventDefinition* definition = nullptr;
    {
        // Unknown, without a function name: flagged, no message.
        TextCall call({"Christmas"});
        // A null function name makes report_unknown_name return at once: the argument is flagged
        // but no message is put.
        EXPECT_EQ(resolve_holiday_name(call.call(), 0, -1, &set, &definition, &code, nullptr),
                  HOLIDAY_NAME_UNKNOWN);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(call.flags(0), FLAG_REJECTED);
        EXPECT_TRUE(bound.host.entries(EntryKind::CallMessage).empty());
    }
    bound.host.options()["EVENTDS"] = "(NODEFAULTS)";
    {
        // Data sets only, and none read: unknown, reported.
        TextCall call({"CHRISTMAS", "en"});
        code = -1;
        // The bound host yields no set, so no definition is searched, and under NODEFAULTS there
        // is no built-in fallback. The locale argument makes the message 353, with "en" as its
        // third insert.
        EXPECT_EQ(resolve_holiday_name(call.call(), 0, 1, &set, &definition, &code, "HOLIDAYTEST"),
                  HOLIDAY_NAME_UNKNOWN_IN_DATA_SETS);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(set, nullptr);
        EXPECT_EQ(call.flags(0), FLAG_REJECTED);
        const auto messages = bound.host.entries(EntryKind::CallMessage);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].number, 353);
        EXPECT_EQ(messages[0].inserts, (std::vector<std::string>{"HOLIDAYTEST", "CHRISTMAS", "en"}));
    }
    {
        // With data sets to read, a caller without places for a set cannot resolve.
        TextCall call({"CHRISTMAS"});
        code = -1;
        // NO_PLACE flags the argument but puts no message, so the count stays at the one from the
        // previous block.
        EXPECT_EQ(resolve_holiday_name(call.call(), 0, -1, nullptr, nullptr, &code, "HOLIDAY"),
                  HOLIDAY_NAME_NO_PLACE);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(call.flags(0), FLAG_REJECTED);
        EXPECT_EQ(bound.host.entries(EntryKind::CallMessage).size(), 1u);
    }
    // Every option text read by the three calls above was given back.
    EXPECT_EQ(bound.host.outstanding_option_texts(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
