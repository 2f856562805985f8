// The allocation-failure sweep over the test module: it passes a call that handles every
// failure, and names the allocation behind each fault it is shown (a leak on a failure
// path, a wrong failure answer, an error not journaled once).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/alloc_sweep.h"
#include "host/loader.h"

namespace {

using refhost::Argument;
using refhost::CallFailure;
using refhost::Runtime;
using refhost::SweepReport;

const std::string kTestModule = std::string(CAL_TEST_MODULE_DIR) + "/test_module.so";

Argument num(double value) { return Argument::numeric(value); }

// TSTNUM's actions (test_module.cpp): 3 one scratch block, 6 two, 7 two with a leak of the
// first when the second fails.
constexpr double kScratch = 3, kPair = 6, kPairLeaky = 7, kLeak = 4, kSetError = 1;

const CallFailure kIntervalFailure{.status = CALL_OK, .number = MISSING};

SweepReport sweep(Runtime& runtime, std::vector<Argument> args, const CallFailure& failure = kIntervalFailure,
                  refhost::CallOutcome* clean = nullptr) {
    return refhost::sweep_call(runtime, *runtime.find("TSTNUM"), args, failure, clean);
}

TEST(AllocationSweep, PassesCallsThatHandleEveryFailure) {
    Runtime runtime;
    std::string error;
    ASSERT_NE(runtime.load(kTestModule, &error), nullptr) << error;
    const struct {
        double action;
        std::int64_t allocations;
    } cases[] = {{0, 0}, {kScratch, 1}, {kPair, 2}};
    for (const auto& c : cases) {
        refhost::CallOutcome clean;
        const SweepReport report = sweep(runtime, {num(48), num(c.action)}, kIntervalFailure, &clean);
        EXPECT_TRUE(report.ok()) << report.summary();
        EXPECT_EQ(report.allocations, c.allocations) << c.action;
        EXPECT_EQ(clean.number, c.action == 0 ? 96 : 48);
    }
    EXPECT_EQ(sweep(runtime, {num(48), num(kPair)}).summary(), "no problem in 2 allocations");
    // The host is left as the calls themselves left it: the failing runs' errors, service
    // use and failed size are gone.
    refhost::Host& host = runtime.host();
    EXPECT_EQ(host.live_call_blocks(), 0);
    EXPECT_TRUE(host.journal().empty());
    EXPECT_EQ(host.failed_alloc_size(), 0);
    for (int g = 0; g < HOST_SERVICE_GROUPS; ++g) EXPECT_EQ(host.usage_flags()[g], 0) << g;
}

TEST(AllocationSweep, FindsALeakOnAFailurePath) {
    Runtime runtime;
    ASSERT_NE(runtime.load(kTestModule, nullptr), nullptr);
    const SweepReport report = sweep(runtime, {num(48), num(kPairLeaky)});
    EXPECT_EQ(report.allocations, 2);
    ASSERT_EQ(report.problems.size(), 1u) << report.summary();
    EXPECT_EQ(report.problems[0].allocation, 2);
    const std::string& text = report.problems[0].text;
    EXPECT_EQ(text.rfind("allocation 2 of 2 (scratch allocator, 48 bytes, flags 0x2006): left live: "
                         "scratch allocator: 48 bytes at ", 0), 0u) << text;
    // The sweep ends with the leaked block still accounted, as the host saw it.
    EXPECT_EQ(runtime.host().live_call_blocks(), 1);
}

TEST(AllocationSweep, NamesEveryCheckThatFails) {
    const struct {
        const char* what;
        std::vector<Argument> args;
        CallFailure failure;
        std::int64_t allocation;    // the allocation the problem is reported for
        const char* fragment;       // a piece of the problem's text
    } cases[] = {
        {"a leak in the counting run", {num(16), num(kLeak)}, kIntervalFailure, 0,
         "counting run: left live: scratch allocator: 16 bytes"},
        {"a failure answer other than the expected",
         {num(16), num(kScratch)}, CallFailure{.status = CALL_OK, .number = 0.0}, 1,
         "allocation 1 of 1 (scratch allocator, 16 bytes, flags 0x2006): result -nan (bits 0xffffd10000000000), not 0"},
        {"a status other than the expected",
         {num(16), num(kScratch)}, CallFailure{.status = CALL_ARG_INVALID}, 1, "status 0, not 120836"},
        {"an error raised with another severity",
         {num(16), num(kScratch)}, CallFailure{.journal = {ERR_OUT_OF_MEMORY, 0}}, 1,
         "error 1016 raised with severity 9, not 0"},
        {"an error other than the expected one",
         {num(16), num(kScratch)}, CallFailure{.journal = {1017, std::nullopt}}, 1,
         "error 1017 journaled 0 times, not once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime runtime;
        ASSERT_NE(runtime.load(kTestModule, nullptr), nullptr);
        const SweepReport report = sweep(runtime, c.args, c.failure);
        ASSERT_EQ(report.problems.size(), 1u) << report.summary();
        EXPECT_EQ(report.problems[0].allocation, c.allocation);
        EXPECT_NE(report.problems[0].text.find(c.fragment), std::string::npos) << report.problems[0].text;
    }
}

TEST(AllocationSweep, ACallThatCannotBeMadeIsAProblem) {
    Runtime runtime;
    ASSERT_NE(runtime.load(kTestModule, nullptr), nullptr);
    const SweepReport report = sweep(runtime, {num(1), num(2), num(3)});
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].text.find("could not be made: TSTNUM takes 1 to 2 arguments"), std::string::npos)
        << report.problems[0].text;
}

// The generic form: an error journaled by code that also fails an allocation counts twice.
TEST(AllocationSweep, GenericRunsSeeTheJournalOfTheWatchedPartOnly) {
    Runtime runtime;
    ASSERT_NE(runtime.load(kTestModule, nullptr), nullptr);
    const refhost::FunctionEntry& tstnum = *runtime.find("TSTNUM");
    runtime.call(tstnum, {num(1016), num(kSetError)});  // before the sweep: not counted
    const SweepReport report = refhost::sweep_allocations([&](refhost::SweepAttempt& attempt) -> std::string {
        {
            const auto watch = attempt.watch(runtime.host());
            runtime.call(tstnum, {num(32), num(kScratch)});
            if (attempt.failing() > 0) runtime.call(tstnum, {num(1016), num(kSetError)});
        }
        return {};
    });
    EXPECT_EQ(report.allocations, 1);
    ASSERT_EQ(report.problems.size(), 1u) << report.summary();
    EXPECT_NE(report.problems[0].text.find("error 1016 journaled 2 times, not once"), std::string::npos);
}

TEST(AllocationSweep, LoadingFailsCleanlyAtEveryAllocation) {
    const SweepReport report = refhost::sweep_load(kTestModule);
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.allocations, 2);  // the function list and the callback list
}

}  // namespace
