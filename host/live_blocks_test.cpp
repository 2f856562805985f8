#include "host/live_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct Info {
    std::int64_t size;
    int flags;
};

// Addresses as an allocator would hand them out: 16-byte steps, many of them landing in
// the same probe runs, so that removal has to close gaps across runs and the table's end.
void* address(std::uint64_t n) { return reinterpret_cast<void*>(0x10000 + n * 16); }

// A random mix of adds, lookups and removals agrees at every step with a standard map
// doing the same, through growth and while the table shrinks back to empty.
TEST(LiveBlocks, AgreesWithAStandardMapUnderRandomUse) {
    refhost::LiveBlocks<Info> table;
    std::unordered_map<void*, Info> reference;
    std::vector<void*> held;
    std::mt19937_64 random(12345);
    for (int step = 0; step < 200000; ++step) {
        const bool shrink = step > 150000;
        const auto choice = random() % 10;
        if (choice < (shrink ? 3u : 6u)) {
            void* block = address(random() % 4096);
            if (reference.count(block)) continue;
            const Info info{static_cast<std::int64_t>(random() % 1000), static_cast<int>(step)};
            table.emplace(block, info);
            reference.emplace(block, info);
            held.push_back(block);
        } else if (!held.empty()) {
            const std::size_t k = random() % held.size();
            void* block = held[k];
            held[k] = held.back();
            held.pop_back();
            auto it = table.find(block);
            ASSERT_NE(it, table.end());
            table.erase(it);
            reference.erase(block);
        }
        ASSERT_EQ(table.size(), reference.size());
        if (step % 97 == 0) {
            for (std::uint64_t n = 0; n < 4096; n += 7) {
                void* block = address(n);
                ASSERT_EQ(table.count(block), reference.count(block)) << n;
                if (reference.count(block)) {
                    EXPECT_EQ(table.at(block).size, reference.at(block).size);
                    EXPECT_EQ(table.at(block).flags, reference.at(block).flags);
                }
            }
            std::size_t walked = 0;
            for (const auto& [block, info] : table) {
                ASSERT_TRUE(reference.count(block));
                EXPECT_EQ(info.flags, reference.at(block).flags);
                ++walked;
            }
            ASSERT_EQ(walked, reference.size());
        }
    }
    for (void* block : held) table.erase(table.find(block));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
}

TEST(LiveBlocks, EmptyTableFindsNothing) {
    refhost::LiveBlocks<Info> table;
    EXPECT_EQ(table.find(address(1)), table.end());
    EXPECT_EQ(table.count(nullptr), 0u);
    EXPECT_THROW(table.at(address(1)), std::out_of_range);
    table.emplace(address(1), Info{8, 0});
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.count(address(1)), 0u);
}

}  // namespace
