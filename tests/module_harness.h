// The end-to-end tests' way of loading one module through the reference host and calling
// its function as the runtime calls it, checking after every call that the call left
// nothing behind: no live scratch or task block, no fault or trap in the journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/loader.h"

namespace e2e {

inline std::string module_path(const char* deliverable) {
    return std::string(CAL_MODULE_DIR) + "/" + deliverable + ".so";
}

class ModuleHarness {
public:
    explicit ModuleHarness(const char* deliverable) {
        std::string error;
        module_ = runtime_.load(module_path(deliverable), &error);
        EXPECT_NE(module_, nullptr) << error;
    }

    refhost::CallOutcome call(const std::vector<refhost::Argument>& args, std::int64_t capacity = 200) {
        EXPECT_NE(module_, nullptr);
        EXPECT_EQ(module_->functions.size(), 1u);
        refhost::CallOutcome outcome = runtime_.call(module_->functions.at(0), args, capacity);
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        EXPECT_EQ(runtime_.host().live_call_blocks(), 0);
        for (const auto& fault : runtime_.host().faults()) ADD_FAILURE() << "host fault: " << fault.text;
        return outcome;
    }

    refhost::Host& host() { return runtime_.host(); }
    refhost::Runtime& runtime() { return runtime_; }
    refhost::LoadedModule* module() { return module_; }

private:
    refhost::Runtime runtime_;
    refhost::LoadedModule* module_ = nullptr;
};

inline refhost::Argument text(std::string value) { return refhost::Argument::character(std::move(value)); }
inline refhost::Argument number(double value) { return refhost::Argument::numeric(value); }

}  // namespace e2e
