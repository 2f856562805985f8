#include <gtest/gtest.h>

#include <cstdint>

#include "frame/host_services.h"
#include "host/bound_host.h"

namespace {

int named_option(refhost::Host& host, const char16_t* name, std::int64_t length, int type,
                 std::int64_t* value, std::int64_t size = 8) {
    HostEnvironment* environment = host.block()->environment;
    return environment->get_option(environment, name, length, type, value, &size);
}

TEST(Options, YearCutoffByNumberAndByName) {
    refhost::BoundHost bound;
    int value = 7;
    int length = 0;
    std::int64_t named = 1950;

    // Unset: both lookups answer absent and leave the caller's value alone.
    EXPECT_LT(host_get_option_number(OPTION_YEAR_CUTOFF, 0, &value, &length, current_task_context()), 0);
    EXPECT_EQ(value, 7);
    EXPECT_NE(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER, &named), 0);
    EXPECT_EQ(named, 1950);

    bound.host.year_cutoff() = 1990;
    EXPECT_EQ(host_get_option_number(OPTION_YEAR_CUTOFF, 0, &value, &length, current_task_context()), 0);
    EXPECT_EQ(value, 1990);
    EXPECT_EQ(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER, &named), 0);
    EXPECT_EQ(named, 1990);
    EXPECT_EQ(named_option(bound.host, u"hx_name_yearcutoff", 18, OPTION_TYPE_INTEGER, &named), 0);

    // A 4-byte value is stored in 4 bytes and touches nothing beyond.
    std::int64_t narrow = -1;
    EXPECT_EQ(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_INTEGER, &narrow, 4), 0);
    const std::int32_t low = static_cast<std::int32_t>(narrow & 0xFFFFFFFF);
    EXPECT_EQ(low, 1990);
    EXPECT_EQ(narrow >> 32, -1);

    bound.host.year_cutoff().reset();
    EXPECT_LT(host_get_option_number(OPTION_YEAR_CUTOFF, 0, &value, &length, current_task_context()), 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(Options, OtherOptionsAreAbsent) {
    refhost::BoundHost bound;
    bound.host.year_cutoff() = 1990;
    int value = 0;
    int length = 0;
    std::int64_t named = 0;
    EXPECT_LT(host_get_option_number(4444, 0, &value, &length, current_task_context()), 0);
    EXPECT_NE(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 17, OPTION_TYPE_INTEGER, &named), 0);
    EXPECT_NE(named_option(bound.host, u"HX_NAME_YEARCUTOFF", 18, OPTION_TYPE_POINTER, &named), 0);
    EXPECT_NE(named_option(bound.host, u"INTERVALDS", 10, OPTION_TYPE_POINTER, &named), 0);
    EXPECT_NE(named_option(bound.host, u"_HXECINTC_", 10, OPTION_TYPE_POINTER, &named), 0);
    EXPECT_EQ(named, 0);
}

}  // namespace
