#include <gtest/gtest.h>

#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/bound_host.h"

namespace {

using refhost::EntryKind;

TEST(HostCore, StubMarksOnlyItsGroupAndPassesArguments) {
    refhost::BoundHost bound;
    host_set_error(1016, 9);
    const auto errors = bound.host.entries(EntryKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 1016);
    EXPECT_EQ(errors[0].catalogue, 9);
    for (int g = 0; g < HOST_SERVICE_GROUPS; ++g) {
        EXPECT_EQ(bound.host.usage_flags()[g], g == 39 ? 1 : 0) << "group " << g;
    }
}

TEST(HostCore, VariadicStubKeepsDoubles) {
    refhost::BoundHost bound;
    char buffer[64];
    const int n = host_snprintf(buffer, sizeof buffer, "%s %i %.2f %g", "x", -7, 2.5, 1e300);
    EXPECT_EQ(std::string(buffer, n), "x -7 2.50 1e+300");
}

TEST(HostCore, UnimplementedServiceTrapsWithItsFailureValue) {
    refhost::BoundHost bound;
    EXPECT_EQ(host_pool_create(0, 1024, 6), nullptr);
    const auto faults = bound.host.faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, EntryKind::Trap);
    EXPECT_EQ(faults[0].catalogue, 39);
    EXPECT_EQ(faults[0].number, 32);
}

}  // namespace
