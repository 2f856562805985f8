// A module loaded through the reference host for end-to-end tests. Every call goes
// through the allocation-failure sweep: the call is made once (its outcome is what the
// test sees), then once per allocation it made with that allocation failing; the sweep's
// problems, and any fault the host caught, fail the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/alloc_sweep.h"
#include "host/loader.h"

namespace e2e {

inline std::string module_path(const char* deliverable) {
    return std::string(CAL_MODULE_DIR) + "/" + deliverable + ".so";
}

class ModuleHarness {
public:
    // The module's load is swept too. `failure` is what a call answers when one of its
    // allocations fails.
    explicit ModuleHarness(const char* deliverable, refhost::CallFailure failure = {},
                           refhost::HostSettings settings = {})
        : runtime_(settings), failure_(std::move(failure)) {
        const refhost::SweepReport load = refhost::sweep_load(module_path(deliverable), settings);
        EXPECT_TRUE(load.ok()) << deliverable << ": " << load.summary();
        std::string error;
        module_ = runtime_.load(module_path(deliverable), &error);
        EXPECT_NE(module_, nullptr) << error;
    }

    // Calls the module's function (the first one, or the named one).
    refhost::CallOutcome call(const std::vector<refhost::Argument>& args, std::int64_t capacity = 200) {
        EXPECT_NE(module_, nullptr);
        if (module_ == nullptr) return {};
        return call(module_->functions.at(0), args, capacity);
    }
    refhost::CallOutcome call(const char* function, const std::vector<refhost::Argument>& args,
                              std::int64_t capacity = 200) {
        const refhost::FunctionEntry* entry = module_ != nullptr ? module_->find(function) : nullptr;
        EXPECT_NE(entry, nullptr) << function;
        if (entry == nullptr) return {};
        return call(*entry, args, capacity);
    }

    refhost::Host& host() { return runtime_.host(); }
    refhost::Runtime& runtime() { return runtime_; }
    refhost::LoadedModule* module() { return module_; }
    // Allocations the calls so far made (counted once per call).
    std::int64_t allocations() const { return allocations_; }

private:
    refhost::CallOutcome call(const refhost::FunctionEntry& function, const std::vector<refhost::Argument>& args,
                              std::int64_t capacity) {
        refhost::CallOutcome outcome;
        const refhost::SweepReport report =
            refhost::sweep_call(runtime_, function, args, failure_, &outcome, capacity);
        EXPECT_TRUE(report.ok()) << report.summary();
        allocations_ += report.allocations;
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        return outcome;
    }

    refhost::Runtime runtime_;
    refhost::CallFailure failure_;
    refhost::LoadedModule* module_ = nullptr;
    std::int64_t allocations_ = 0;
};

}  // namespace e2e
