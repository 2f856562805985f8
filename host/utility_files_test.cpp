/*
 * Drives the scratch-file services through the frame's entry points. Each case runs on a fresh
 * BoundHost, so its journal and open files start empty. The cases cover the descriptor check, the
 * position, read and write rules with their counters, and which statuses count as end of file.
 */
#include "host/utility_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frame/dataset_records.h"
#include "frame/host_services.h"
#include "host/testing/bound_host.h"

namespace {

using refhost::BoundHost;

UtilityFileSpec scratch_spec() {
    UtilityFileSpec descriptor;
    fill_utility_file_spec(&descriptor);
    return descriptor;
}

TEST(UtilityFileHost, OnlyTheScratchDescriptorOpens) {
    const struct {
        const char* what;
        void (*spoil)(UtilityFileSpec*);
    } cases[] = {
        {"another kind", [](UtilityFileSpec* s) { std::memcpy(s->kind, "UTILITYX", 8); }},
        {"other flags", [](UtilityFileSpec* s) { s->open_flags = 0x84000009u; }},
        {"a name at +0", [](UtilityFileSpec* s) { s->blanks_0[0] = 'A'; }},
        {"a nonzero word at +48", [](UtilityFileSpec* s) { s->zero_48 = 1; }},
        {"a byte past the fields", [](UtilityFileSpec* s) { s->reserved_124[100] = 1; }},
    };
    // A new host for each case means every spoiled field, taken alone, must give exactly one fault
    // and leave no open file.
    for (const auto& c : cases) {
        BoundHost bound;
        UtilityFileSpec descriptor = scratch_spec();
        c.spoil(&descriptor);
        void* file = nullptr;
        EXPECT_EQ(host_utility_open(&file, &descriptor), refhost::UTILITY_OPEN_REFUSED) << c.what;
        EXPECT_EQ(bound.host.faults().size(), 1u) << c.what;
        EXPECT_EQ(bound.host.utility_files().open_count(), 0) << c.what;
    }
}

TEST(UtilityFileHost, PositionsReadsAndWrites) {
    BoundHost bound;
    UtilityFileSpec descriptor = scratch_spec();
    void* file = nullptr;
    ASSERT_EQ(host_utility_open(&file, &descriptor), 0);
    const double block[4] = {1, 2, 3, 4};
    ASSERT_EQ(host_utility_write(file, block, sizeof block), 0);
    // Emptying is only allowed right after a rewind.
    EXPECT_EQ(host_utility_position(file, UTILITY_EMPTY), refhost::UTILITY_BAD_POSITION);
    // 5 is neither a rewind nor an empty.
    EXPECT_EQ(host_utility_position(file, 5), refhost::UTILITY_BAD_POSITION);
    ASSERT_EQ(host_utility_position(file, UTILITY_REWIND), 0);
    // A block written whole reads back record by record; then the end, then nothing more.
    double record[2];
    ASSERT_EQ(host_utility_read(file, record, sizeof record), 0);
    EXPECT_EQ(record[1], 2);
    // 24 bytes are asked for and 16 are left, so the read is refused without moving, and the next
    // read gets 3 and 4.
    EXPECT_EQ(host_utility_read(file, record, 24), refhost::UTILITY_SHORT_RECORD);
    ASSERT_EQ(host_utility_read(file, record, sizeof record), 0);
    EXPECT_EQ(record[0], 3);
    EXPECT_TRUE(utility_end_of_file(host_utility_read(file, record, sizeof record)));
    // Rewound and emptied: what is written next is the whole file.
    ASSERT_EQ(host_utility_position(file, UTILITY_REWIND), 0);
    ASSERT_EQ(host_utility_position(file, UTILITY_EMPTY), 0);
    ASSERT_EQ(host_utility_write(file, block, 8), 0);
    ASSERT_EQ(host_utility_position(file, UTILITY_REWIND), 0);
    ASSERT_EQ(host_utility_read(file, record, 8), 0);
    EXPECT_TRUE(utility_end_of_file(host_utility_read(file, record, 8)));
    const refhost::UtilityFileStore::File* state = bound.host.utility_files().file(file);
    // The three rewinds come from three rewind calls. The six reads are every read call, including
    // the short record and both ends of file.
    EXPECT_EQ(state->rewinds, 3);
    EXPECT_EQ(state->empties, 1);
    EXPECT_EQ(state->reads, 6);
    EXPECT_EQ(state->writes, 2);
    // A handle the host never gave out.
    EXPECT_EQ(host_utility_read(record, record, 8), refhost::UTILITY_NOT_OPEN);
    EXPECT_EQ(bound.host.faults().size(), 1u);
    // The file lives with the task, listed as live but not as left behind.
    EXPECT_TRUE(bound.host.leaks().empty());
    EXPECT_EQ(bound.host.live_resources().size(), 1u);
}

TEST(UtilityFileHost, EndOfFileStatusesUnderTheMask) {
    // Each true case keeps 0x801 in its low bits with the sign bit clear. A set sign bit or
    // another low value is not end of file.
    for (const std::uint32_t status : {0x801u, 0x7FC00801u, 0x00400801u}) EXPECT_TRUE(utility_end_of_file(static_cast<int>(status)));
    for (const std::uint32_t status : {0u, 0x80000801u, 0x802u, 0x80400801u}) EXPECT_FALSE(utility_end_of_file(static_cast<int>(status)));
}

}  // namespace
