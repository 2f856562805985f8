// The host's statement parser records (statements.cpp): the procedure step that the task
// record leads to, its parser and parse state with the head of the statement chain, and
// the storage of the host arrays that host_array_append grows.
//
// The host's user plays the procedure: it builds ParsedStatement records, links them
// after the chain head (head().first) and points the parse state at the statement being
// parsed; the records stay the user's. Host arrays are the host's: their doubles live in
// blocks of the host's "statement arrays" allocator (counted by the fault injection, each
// listed as live until release gives it back), and a slot whose numbers the host did not
// make is no host array.
//
// host_array_append(array, 8, value): appends the double `value` and answers its index;
// HOST_ARRAY_NO_MEMORY when the grown block cannot be had (the array as it was),
// HOST_ARRAY_BAD for a null array, an element size other than 8, a negative count or
// numbers the host did not make. Failure switch (Host::fail_service): host_array_append
// answers its switch's status.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/statement_records.h"
#include "host/host.h"
#include "host/resources.h"

namespace refhost {

class StatementHost final : public ResourceKind {
public:
    explicit StatementHost(Host& host);
    ~StatementHost() override;
    StatementHost(const StatementHost&) = delete;
    StatementHost& operator=(const StatementHost&) = delete;

    ProcedureStep* step() { return &step_; }
    StatementParseState& state() { return state_; }
    StatementChainHead& head() { return head_; }

    // The service's work, for the host's user as for the modules.
    std::int64_t append(HostArray* array, double value);
    // Gives the array's doubles back and empties it (count 0, no numbers); nothing for an
    // array the host did not fill.
    void release(HostArray* array);
    // Blocks of host arrays still held.
    std::int64_t live_arrays() const { return static_cast<std::int64_t>(arrays_.live.size()); }

    void list_live(std::vector<LiveResource>& out) const override;

private:
    Host& host_;
    Allocator arrays_;
    ProcedureStep step_{};
    StatementParser parser_{};
    StatementParseState state_{};
    StatementChainHead head_{};
};

}  // namespace refhost
