// The host's statement records and host arrays: the task record leads to the parse
// state, and host_array_append grows only the arrays whose numbers the host made.
#include "host/statements.h"

#include <gtest/gtest.h>

#include "frame/host_services.h"
#include "frame/statement_records.h"
#include "host/testing/bound_host.h"

namespace {

TEST(HostStatements, TheTaskRecordLeadsToTheParseState) {
    refhost::BoundHost bound;
    const ProcedureStep* step = bound.host.block()->current_task->procedure_step;
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->parser, nullptr);
    EXPECT_EQ(step->parser->state, &bound.host.statements().state());
    EXPECT_EQ(step->parser->state->head, &bound.host.statements().head());
    EXPECT_EQ(bound.host.statements().head().first, nullptr);
}

TEST(HostStatements, AppendGrowsOnlyTheHostsOwnArrays) {
    refhost::BoundHost bound;
    refhost::StatementHost& statements = bound.host.statements();
    HostArray array{};
    // Each append answers its index 0 to 19. Twenty elements make the block grow from 8 to 16 to
    // 32.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(host_array_append(&array, 8, i * 1.5), i);
    EXPECT_EQ(array.value.count, 20);
    EXPECT_EQ(array.pointer.numbers[19], 19 * 1.5);
    EXPECT_EQ(host_array_append(&array, 4, 1.0), HOST_ARRAY_BAD);
    EXPECT_EQ(host_array_append(nullptr, 8, 1.0), HOST_ARRAY_BAD);
    double own[4] = {};
    HostArray foreign{};
    foreign.value.count = 1;
    foreign.pointer.numbers = own;
    // Numbers that no host block holds are refused, even with a valid count.
    EXPECT_EQ(host_array_append(&foreign, 8, 1.0), HOST_ARRAY_BAD);
    HostArray negative{};
    negative.value.count = -1;
    EXPECT_EQ(host_array_append(&negative, 8, 1.0), HOST_ARRAY_BAD);
    // Growing fails like any allocation: the array stays as it was.
    HostArray small{};
    for (int i = 0; i < 8; ++i) host_array_append(&small, 8, 1.0);
    // The ninth append has to grow from 8 to 16 elements, so the request that fails is 16 × 8 =
    // 128 bytes.
    bound.host.fail_allocation(1);
    EXPECT_EQ(host_array_append(&small, 8, 2.0), HOST_ARRAY_NO_MEMORY);
    EXPECT_EQ(small.value.count, 8);
    EXPECT_EQ(bound.host.failed_alloc_size(), 16 * 8);
    // After the failed growth, the next append succeeds at index 8.
    EXPECT_EQ(host_array_append(&small, 8, 2.0), 8);
    statements.release(&array);
    statements.release(&small);
    EXPECT_EQ(array.value.count, 0);
    EXPECT_EQ(statements.live_arrays(), 0);
    // Neither release journals a fault, because both blocks were the host's.
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
