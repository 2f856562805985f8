/*
 * Exercises the host's pool services through their public entry points, each test on a fresh
 * BoundHost so faults and counts start empty. Blocks are checked for zero or poison fill by mode,
 * resizes for kept contents and for filling added bytes by the block's first flags, and the live
 * and peak byte totals across allocators and pools. Frees are checked for pool, size and mode.
 * Misuse and injected failures show up in the fault journal or in host_failed_alloc_size. The last
 * test checks that text-to-integer parsing takes only a sign and digits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/host_services.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::EntryKind;

// True when each of the first size bytes equals value; a size of 0 gives true.
bool all_bytes(const void* block, std::size_t size, std::uint8_t value) {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != value) return false;
    }
    return true;
}

TEST(HostPools, BlocksAreZeroedOrPoisonedAndDieWithThePool) {
    refhost::BoundHost bound;
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(bound.host.live_pools(), 1);
    HostAllocator* a = &pool->allocator;
    void* zeroed = a->alloc(a, 40, ALLOC_ZEROED);
    // A block not taken with ALLOC_ZEROED comes back poisoned rather than zeroed.
    void* poisoned = a->alloc(a, 24, ALLOC_INDEX_ARRAY);
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(poisoned, nullptr);
    EXPECT_TRUE(all_bytes(zeroed, 40, 0));
    EXPECT_TRUE(all_bytes(poisoned, 24, refhost::POISON_BYTE));
    EXPECT_EQ(bound.host.live_pool_blocks(), 2);
    // Destroying the pool releases both blocks without any free of its own, and no fault is
    // journaled.
    host_pool_destroy(pool);
    EXPECT_EQ(bound.host.live_pools(), 0);
    EXPECT_EQ(bound.host.live_pool_blocks(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HostPools, ReallocKeepsContentsAndFillsWhatItAdds) {
    refhost::BoundHost bound;
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    HostAllocator* a = &pool->allocator;
    auto* values = static_cast<double*>(a->alloc(a, 2 * sizeof(double), ALLOC_ZEROED));
    values[0] = 1.5;
    values[1] = -2.0;
    // Going from 16 to 48 bytes copies min(16, 48) = 16 bytes and fills the other 32 by the
    // block's first flags (zeroed). The flags argument only matters for a null block.
    auto* grown = static_cast<double*>(host_pool_realloc(pool, values, 16, 48, 4));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 1.5);
    EXPECT_EQ(grown[1], -2.0);
    EXPECT_TRUE(all_bytes(grown + 2, 32, 0));  // the block was taken zeroed

    void* index = a->alloc(a, 8, ALLOC_INDEX_ARRAY);
    std::memset(index, 7, 8);
    // This block was poisoned, so the result is 8 kept bytes of 7 and then 8 poison bytes.
    void* index_grown = host_pool_realloc(pool, index, 8, 16, 4);
    EXPECT_TRUE(all_bytes(index_grown, 8, 7));
    EXPECT_TRUE(all_bytes(static_cast<char*>(index_grown) + 8, 8, refhost::POISON_BYTE));

    // A null block is a new one; shrinking keeps the front.
    void* fresh = host_pool_realloc(pool, nullptr, 0, 12, ALLOC_ZEROED);
    EXPECT_TRUE(all_bytes(fresh, 12, 0));
    // Shrinking 48 to 8 keeps just the first double; the live blocks are then index_grown, fresh
    // and shrunk.
    auto* shrunk = static_cast<double*>(host_pool_realloc(pool, grown, 48, 8, 4));
    EXPECT_EQ(shrunk[0], 1.5);
    EXPECT_EQ(bound.host.live_pool_blocks(), 3);
    host_pool_destroy(pool);
    EXPECT_TRUE(bound.host.faults().empty());
}

// The live total counts every allocator and pool together; its peak holds the most at
// once, through frees, resizes and a pool destroyed whole, until it is reset.
TEST(HostPools, PeakLiveBytesOverAllocatorsAndPools) {
    refhost::BoundHost bound;
    refhost::Host& host = bound.host;
    // Totals are compared with base, the bytes live before this test takes any.
    const std::int64_t base = host.live_bytes();
    host.reset_peak_live_bytes();
    HostAllocator* scratch = mcn_host_block->scratch_allocator;
    void* block = scratch->alloc(scratch, 100, ALLOC_INDEX_ARRAY);
    MemoryPool* pool = host_pool_create(0, 1024, 6);
    HostAllocator* a = &pool->allocator;
    void* pooled = a->alloc(a, 50, ALLOC_ZEROED);
    EXPECT_EQ(host.live_bytes(), base + 150);
    // Resizing adds new minus old, 250 - 50 = 200, so 150 becomes 350, the peak this test expects.
    void* grown = host_pool_realloc(pool, pooled, 50, 250, 4);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(host.live_bytes(), base + 350);
    // Freeing the 100-byte scratch block leaves 250, all of it in the pool, which its destroy then
    // takes away.
    scratch->free(scratch, block, -1, FREE_MODE_DEFAULT);
    EXPECT_EQ(host.live_bytes(), base + 250);
    host_pool_destroy(pool);
    EXPECT_EQ(host.live_bytes(), base);
    EXPECT_EQ(host.peak_live_bytes(), base + 350);

    // A failed allocation adds nothing; a reset starts the peak from what is live.
    host.fail_allocation(1);
    // With one failure injected, the 1000-byte request returns null and adds nothing to the live
    // total.
    EXPECT_EQ(scratch->alloc(scratch, 1000, ALLOC_ZEROED), nullptr);
    host.reset_peak_live_bytes();
    EXPECT_EQ(host.peak_live_bytes(), base);
    void* small = scratch->alloc(scratch, 10, ALLOC_ZEROED);
    EXPECT_EQ(host.peak_live_bytes(), base + 10);
    scratch->free(scratch, small, -1, FREE_MODE_DEFAULT);
    EXPECT_TRUE(host.faults().empty());
}

TEST(HostPools, FreesAreCheckedForPoolSizeAndMode) {
    struct Case {
        const char* what;
        std::int64_t size;
        int mode;
        bool fault;
    };
    // Sizes -1 and 0 pass as an unknown size, and an exact size passes with mode 0. A wrong size
    // or mode 7 is expected to fault.
    const Case cases[] = {
        {"size -1, mode 4", -1, 4, false},
        {"size 0, mode 4", 0, 4, false},
        {"exact size 128, mode 0 (members)", 128, 0, false},
        {"wrong size", 64, 4, true},
        {"unknown mode", -1, 7, true},
    };
    for (const Case& c : cases) {
        refhost::BoundHost bound;
        MemoryPool* pool = host_pool_create(0, 1024, 6);
        HostAllocator* a = &pool->allocator;
        void* block = a->alloc(a, 128, ALLOC_ZEROED);
        a->free(a, block, c.size, c.mode);
        EXPECT_EQ(bound.host.faults().size(), c.fault ? 1u : 0u) << c.what;
        // Even a free that faults is expected to leave no live block behind.
        EXPECT_EQ(bound.host.live_pool_blocks(), 0) << c.what;
        host_pool_destroy(pool);
    }
}

TEST(HostPools, MisuseIsJournaledAsAFault) {
    refhost::BoundHost bound;
    MemoryPool* one = host_pool_create(0, 1024, 6);
    MemoryPool* two = host_pool_create(0, 1024, 6);
    void* block = one->allocator.alloc(&one->allocator, 16, ALLOC_ZEROED);
    // The free goes through the wrong pool, so it faults and the block stays in pool one.
    two->allocator.free(&two->allocator, block, -1, 4);  // another pool's block
    ASSERT_EQ(bound.host.faults().size(), 1u);
    EXPECT_NE(bound.host.faults()[0].text.find("does not hold"), std::string::npos);
    // Host::reallocate does not find the block in pool two, so it faults and returns null.
    EXPECT_EQ(host_pool_realloc(two, block, 16, 32, 4), nullptr);
    EXPECT_EQ(bound.host.faults().size(), 2u);
    host_pool_destroy(one);
    // The second destroy finds no live pool, so live_pool journals the third fault.
    host_pool_destroy(one);  // twice
    EXPECT_EQ(bound.host.faults().size(), 3u);
    host_pool_destroy(two);
    EXPECT_EQ(bound.host.live_pools(), 0);
}

TEST(HostPools, FaultInjectionFailsCreationAllocationAndRealloc) {
    refhost::BoundHost bound;
    bound.host.fail_allocation(1);
    // Pool creation counts as an allocation, so the injected failure refuses it.
    EXPECT_EQ(host_pool_create(0, 1024, 6), nullptr);
    EXPECT_NE(host_failed_alloc_size(), 0);
    // sub starts out non-null so the test can see that a failed sub-pool creation writes null.
    MemoryPool* sub = reinterpret_cast<MemoryPool*>(&bound);
    bound.host.fail_allocation(1);
    EXPECT_LT(host_subpool_create(&sub, 0, 1024, 2, current_task_context()), 0);
    EXPECT_EQ(sub, nullptr);

    MemoryPool* pool = host_pool_create(0, 1024, 6);
    ASSERT_NE(pool, nullptr);
    // A successful creation resets the failed size to 0.
    EXPECT_EQ(host_failed_alloc_size(), 0);
    HostAllocator* a = &pool->allocator;
    bound.host.fail_allocation(1);
    EXPECT_EQ(a->alloc(a, 72, ALLOC_ZEROED), nullptr);
    EXPECT_EQ(host_failed_alloc_size(), 72);
    void* block = a->alloc(a, 8, ALLOC_ZEROED);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(host_failed_alloc_size(), 0);
    std::memset(block, 3, 8);
    bound.host.fail_allocation(1);
    // The injected failure comes before any new block is taken, so the old block stays live and
    // unchanged.
    EXPECT_EQ(host_pool_realloc(pool, block, 8, 800, 4), nullptr);
    EXPECT_EQ(host_failed_alloc_size(), 800);
    EXPECT_TRUE(all_bytes(block, 8, 3));  // the old block is kept
    EXPECT_EQ(bound.host.live_pool_blocks(), 1);
    host_pool_destroy(pool);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HostPools, SubPoolsAreDestroyedLikePools) {
    refhost::BoundHost bound;
    MemoryPool* sub = nullptr;
    // Sub-pools go into the same pool table, so host_pool_destroy also frees this one along with
    // its 100-byte block.
    ASSERT_EQ(host_subpool_create(&sub, 0, 1024, 2, current_task_context()), 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub->allocator.alloc(&sub->allocator, 100, ALLOC_ZEROED), nullptr);
    EXPECT_EQ(bound.host.live_pools(), 1);
    host_pool_destroy(sub);
    EXPECT_EQ(bound.host.live_pools(), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(HostTextToInt, SignAndDigitsOnly) {
    refhost::BoundHost bound;
    struct Case {
        const char* text;
        int status;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"42", 0, 42},
        {"-7", 0, -7},
        {"+13", 0, 13},
        {"007", 0, 7},
        {"9223372036854775807", 0, INT64_MAX},
        {"-9223372036854775808", 0, INT64_MIN},
        {"9223372036854775808", 1, 0},
        {"99999999999999999999999", 1, 0},
        {"", 1, 0},
        {"-", 1, 0},
        {" 1", 1, 0},
        {"1 ", 1, 0},
        {"1.0", 1, 0},
        {"1e3", 1, 0},
        {"x1", 1, 0},
        {"--1", 1, 0},
    };
    for (const Case& c : cases) {
        // value starts at 12345 so a failing parse can be seen to leave it untouched.
        std::int64_t value = 12345;
        int state = -1;
        const int status =
            host_text_to_int(c.text, static_cast<int>(std::strlen(c.text)), 0, &state, &value);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(value, c.status == 0 ? c.value : 12345) << c.text;
    }
    std::int64_t value = 0;
    int state = 0;
    // Only the given length of 1 is read, so "12" parses as 1.
    EXPECT_EQ(host_text_to_int("12", 1, 0, &state, &value), 0);  // only the length given
    EXPECT_EQ(value, 1);
}

}  // namespace
