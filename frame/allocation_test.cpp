/*
 * Drives the allocation helpers against a bound reference host: fail_allocation makes the host
 * refuse its next allocation, and the host's journal of out-of-memory and error entries is read
 * back to see what each reporting form reported. The event form is checked for the reported size,
 * the raised number and its severity, and for staying silent once a later allocation has
 * succeeded. The interval form is checked for testing its block first. The index-array and
 * cycle-block helpers are checked for allocator, size and flags, for giving every block back, and
 * for refusing bad counts without asking the host.
 */
#include <gtest/gtest.h>

#include "frame/allocation.h"
#include "frame/host_services.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::EntryKind;

TEST(AllocationFailure, EventFormReportsFailedSizeAndRaisesLargerStatus) {
    // Each case gives the status, severity and added size passed in, and the size and number the
    // journal must then show; the error entry's catalogue field carries the severity.
    struct Case {
        int status;
        int severity;
        std::int64_t added;
        std::int64_t reported;
        int raised;
    };
    // The refused request is 48 bytes in every case, reported alone or as 48 + 100 = 148 with an
    // added size. Status 2000 is raised as it is, while status 12 and status 0 both give 1016, the
    // larger number.
    for (const Case c : {Case{0, 0, 0, 48, 1016}, Case{2000, 9, 0, 48, 2000},
                         Case{12, 0, 100, 148, 1016}}) {
        // A fresh host per case keeps the journal down to this case's entries.
        refhost::BoundHost bound;
        HostAllocator* scratch = mcn_host_block->scratch_allocator;
        bound.host.fail_allocation(1);
        void* block = scratch->alloc(scratch, 48, ALLOC_ZEROED);
        EXPECT_EQ(block, nullptr);
        EXPECT_TRUE(event_allocation_failed(c.status, c.severity, c.added));
        const auto oom = bound.host.entries(EntryKind::OutOfMemory);
        ASSERT_EQ(oom.size(), 1u);
        EXPECT_EQ(oom[0].number, c.reported);
        const auto errors = bound.host.entries(EntryKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, c.raised);
        EXPECT_EQ(errors[0].catalogue, c.severity);
    }
}

TEST(AllocationFailure, EventFormIsSilentAfterASuccessfulAllocation) {
    refhost::BoundHost bound;
    HostAllocator* scratch = mcn_host_block->scratch_allocator;
    bound.host.fail_allocation(1);
    EXPECT_EQ(scratch->alloc(scratch, 48, ALLOC_ZEROED), nullptr);
    // The 16-byte allocation succeeds after the refused one, so the event form must find no failed
    // size and report nothing.
    void* block = scratch->alloc(scratch, 16, ALLOC_ZEROED);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(event_allocation_failed());
    EXPECT_TRUE(bound.host.journal().empty());
    scratch->free(scratch, block, -1, 4);
}

TEST(AllocationFailure, IntervalFormTestsTheBlockFirst) {
    refhost::BoundHost bound;
    int dummy = 0;
    // A non-null block gives false before the host is asked anything, so the journal stays empty.
    EXPECT_FALSE(interval_allocation_failed(&dummy));
    EXPECT_TRUE(bound.host.journal().empty());

    HostAllocator* scratch = mcn_host_block->scratch_allocator;
    bound.host.fail_allocation(1);
    void* block = scratch->alloc(scratch, 4096, ALLOC_ZEROED);
    EXPECT_TRUE(interval_allocation_failed(block));
    ASSERT_EQ(bound.host.entries(EntryKind::OutOfMemory).size(), 1u);
    // The reported size is the refused request's 4096 bytes, and the severity is 9.
    EXPECT_EQ(bound.host.entries(EntryKind::OutOfMemory)[0].number, 4096);
    const auto errors = bound.host.entries(EntryKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, ERR_OUT_OF_MEMORY);
    EXPECT_EQ(errors[0].catalogue, 9);
}

TEST(AllocationFailure, IntervalFormWithoutAFailedSizeStillRaises) {
    refhost::BoundHost bound;
    // With no refused allocation there is no failed size: no out-of-memory entry is made, but the
    // error is still raised.
    EXPECT_TRUE(interval_allocation_failed(nullptr));
    EXPECT_TRUE(bound.host.entries(EntryKind::OutOfMemory).empty());
    ASSERT_EQ(bound.host.entries(EntryKind::Error).size(), 1u);
}

TEST(IntervalScratch, BlocksComeFromTheirAllocatorsAndGoBack) {
    refhost::BoundHost bound;
    std::int32_t* indices = take_index_array(5);
    ASSERT_NE(indices, nullptr);
    const auto& scratch = bound.host.scratch_allocator().live;
    ASSERT_EQ(scratch.size(), 1u);
    // Five 32-bit entries make a 20-byte block.
    EXPECT_EQ(scratch.begin()->second.size, 20);
    EXPECT_EQ(scratch.begin()->second.flags, ALLOC_INDEX_ARRAY);

    void* cycle = take_cycle_block(96);
    ASSERT_NE(cycle, nullptr);
    const auto& task = bound.host.task_allocator().live;
    ASSERT_EQ(task.size(), 1u);
    EXPECT_EQ(task.begin()->second.flags, ALLOC_ZEROED);

    give_back_index_array(indices);
    give_back_cycle_block(cycle);
    // With both blocks given back, no live block is left on the host.
    EXPECT_EQ(bound.host.live_call_blocks(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(IntervalScratch, FailureReportsTheSizeAndRaisesOutOfMemory) {
    refhost::BoundHost bound;
    bound.host.fail_allocation(1);
    EXPECT_EQ(take_index_array(10), nullptr);
    auto oom = bound.host.entries(refhost::EntryKind::OutOfMemory);
    ASSERT_EQ(oom.size(), 1u);
    // Ten entries of 4 bytes are reported as a 40-byte failure.
    EXPECT_EQ(oom[0].number, 40);
    auto errors = bound.host.entries(refhost::EntryKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, ERR_OUT_OF_MEMORY);
    EXPECT_EQ(errors[0].catalogue, 9);  // severity

    bound.host.fail_allocation(1);
    EXPECT_EQ(take_cycle_block(64), nullptr);
    EXPECT_EQ(bound.host.entries(refhost::EntryKind::Error).size(), 2u);

    // Counts that would size an absurd block are refused without asking the host.
    const std::int64_t before = bound.host.scratch_allocator().total_allocations;
    // 0, -3 and MAX_INDEX_ENTRIES + 1 all lie outside 1 to MAX_INDEX_ENTRIES; the unchanged
    // allocation total shows that none of them reached the allocator.
    EXPECT_EQ(take_index_array(0), nullptr);
    EXPECT_EQ(take_index_array(-3), nullptr);
    EXPECT_EQ(take_index_array(MAX_INDEX_ENTRIES + 1), nullptr);
    EXPECT_EQ(bound.host.scratch_allocator().total_allocations, before);
    EXPECT_EQ(bound.host.live_call_blocks(), 0);
}

}  // namespace
