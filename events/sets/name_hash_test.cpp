#include "events/sets/name_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "events/sets/event_set.h"
#include "events/sets/name_index.h"
#include "events/testing/colliding_names.h"
#include "events/testing/event_set_testing.h"
#include "host/testing/bound_host.h"

namespace {

using colliding_names::fnv1a_name_field;
using colliding_names::fnv1a_stored_name;

// The reference outputs of SipHash-2-4 under the key 00 01 ... 0F for the messages
// 00 01 ... (n-1): every length of a last partial word, and whole words alone.
TEST(NameHash, SipHashGivesItsReferenceOutputs) {
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0x726FDB47DD0E0E31ull}, {1, 0x74F839C593DC67FDull}, {2, 0x0D6C8009D9A94F5Aull},
        {3, 0x85676696D7FB7E2Dull}, {4, 0xCF2794E0277187B7ull}, {5, 0x18765564CD99A68Dull},
        {6, 0xCBC9466E58FEE3CEull}, {7, 0xAB0200F58B01D137ull}, {8, 0x93F5F5799A932462ull},
        {9, 0x9E0082DF0BA9E4B0ull}, {15, 0xA129CA6149BE45E5ull},
    };
    char message[64];
    for (std::size_t i = 0; i < sizeof message; ++i) message[i] = static_cast<char>(i);
    for (const auto& c : cases) {
        EXPECT_EQ((sip_hash<2, 4>(0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull, message, c.length)), c.hash)
            << c.length;
    }
}

// host_compare_text counting, for each second text, the comparisons made with it: the
// duplicate-name table compares the name it places or looks for with the name in each
// taken slot it passes, so a name's count is its probe runs there.
std::map<const void*, int>* g_compares_with = nullptr;
int counting_compare_text(const void* a, const void* b, std::int64_t length) {
    ++(*g_compares_with)[b];
    return length <= 0 ? 0 : std::memcmp(a, b, static_cast<std::size_t>(length));
}

// A thousand names that an unkeyed hash (FNV-1a) puts in one slot of both tables, and one
// event keyed by the first, so that resolution looks it up through the name index: no
// name passes more than a short run of taken slots in either table, where the unkeyed
// hash made one run of them all.
TEST(NameTables, NamesCraftedToCollideUnderAnUnkeyedHashDoNotCluster) {
    constexpr std::size_t kNames = 1000;
    constexpr std::int64_t kTableSize = 2048;  // twice the events, rounded up to a power of two
    constexpr int kShortRun = 128;             // a run this long: less than once in 10^9 tables
    const std::vector<std::string> names = colliding_names::names_colliding_under_fnv1a(kNames, 16);
    ASSERT_EQ(names.size(), kNames);
    for (const std::string& name : names) {
        ASSERT_EQ(fnv1a_stored_name(name) % kTableSize, fnv1a_stored_name(names[0]) % kTableSize) << name;
        ASSERT_EQ(fnv1a_name_field(name) % kTableSize, fnv1a_name_field(names[0]) % kTableSize) << name;
    }

    refhost::BoundHost bound;
    std::map<const void*, int> compares_with;
    g_compares_with = &compares_with;
    HOST_INSTALL(bound.host.services(), host_compare_text, counting_compare_text);
    EventSet* set = new_bare_eventds_set(nullptr);
    set->kind = EVENT_SET_EVENTDS;
    const double date = 22465;
    for (const std::string& name : names) {
        ASSERT_EQ(new_simple_event(set, nullptr, name.c_str(), &date, 1, TIMING_DATE, nullptr), 0);
    }
    const KeywordItem key = event_set_testing::item_of(names[0]);
    ASSERT_EQ(new_simple_event(set, nullptr, "KEYED", nullptr, 0, TIMING_DATE, &key), 0);
    ASSERT_EQ(resolve_event_set(set), 0);
    ASSERT_EQ(set->event_count, static_cast<std::int32_t>(kNames + 1));

    int most_compares = 0, all_compares = 0;
    for (const EventDefinition* e = set->first_event; e != nullptr; e = e->next) {
        const int compares = compares_with[e->name];
        most_compares = std::max(most_compares, compares);
        all_compares += compares;
    }
    EXPECT_GT(all_compares, 0);  // the table compares through the host, as counted
    // Placing a name and looking it up again pass the same slots.
    EXPECT_LT(most_compares, 2 * kShortRun);

    const EventNameIndex& index = set->name_index;
    ASSERT_EQ(index.state, NAME_INDEX_READY);
    ASSERT_EQ(index.size, kTableSize);
    std::int64_t longest = 0, run = 0;
    for (std::int64_t i = 0; i < 2 * index.size; ++i) {  // twice round: a run may wrap
        run = index.slots[i % index.size].taken != 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, kShortRun);
    destroy_event_set_pools(set);
    g_compares_with = nullptr;
}

}  // namespace
