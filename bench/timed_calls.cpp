/*
 * Reports timed calls that fail: each failure bumps a file-wide counter and skips the benchmark
 * with a message naming the call and its status as text and name. For a full call outcome, the
 * message also gives the 1-based positions of the arguments flagged rejected.
 */
#include "bench/timed_calls.h"

#include <string>

#include "tools/calhost_syntax.h"

namespace bench {

namespace {

// Never reset, so rejected_calls gives the total over the whole process.
int rejected = 0;

bool fail(benchmark::State& state, std::string_view call, const std::string& why) {
    ++rejected;
    state.SkipWithError((std::string(call) + ": " + why).c_str());
    return false;
}

std::string status_words(std::int32_t status) {
    return "status " + calhost::status_text(status) + " " + calhost::status_name(status);
}

}  // namespace

bool accepted(benchmark::State& state, std::string_view call, const refhost::CallOutcome& outcome) {
    if (!outcome.error.empty()) return fail(state, call, "cannot be made: " + outcome.error);
    if (outcome.status == CALL_OK) return true;
    std::string flagged;
    for (std::size_t i = 0; i < outcome.flags.size(); ++i) {
        if ((outcome.flags[i] & FLAG_REJECTED) == 0) continue;
        // Rejected flags at indexes 0 and 2 give "1,3".
        flagged += (flagged.empty() ? "" : ",") + std::to_string(i + 1);
    }
    return fail(state, call, status_words(outcome.status) + " flagged=" + flagged);
}

bool accepted(benchmark::State& state, std::string_view call, CallStatus status) {
    // fail runs only for a non-OK status, and it always returns false.
    return status == CALL_OK || fail(state, call, status_words(status));
}

int rejected_calls() { return rejected; }

}  // namespace bench
