/*
 * Tests align_to_custom_interval over a custom interval TEN whose periods come from a work data
 * set named by the INTERVALDS option. The align helper builds a request over TEN, presets every
 * per-value output with 99, runs the 64-bit routine and then releases any table the call cached in
 * the request's record. The first test traces period numbers, relative numbers, order flags,
 * codes, bounds, the three alignments and the scratch provider's balance. The second covers
 * missing values, the max_errors stop, a value in a gap, an empty series and the 32-bit routine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/missing.h"
#include "host/testing/bound_host.h"
#include "host/custom_interval_ext.h"
#include "host/datasets.h"
#include "interval/custom_align.h"

namespace {

// A scratch provider that counts what it hands out.
struct Scratch {
    // ops must stay the first member: the routine hands back the address of ops, and alloc and
    // free cast that address to the whole Scratch.
    CustomAlignmentAllocator ops{};
    // Counted separately so the test can check that each block handed out was also given back.
    int taken = 0, given_back = 0;
    static void* alloc(CustomAlignmentAllocator* self, std::int64_t bytes, int flags) {
        auto* scratch = reinterpret_cast<Scratch*>(self);
        // The routine must ask with ALIGNMENT_SCRATCH_FLAGS; any other flags fail the test without
        // refusing the block.
        EXPECT_EQ(flags, ALIGNMENT_SCRATCH_FLAGS);
        ++scratch->taken;
        return ::operator new(static_cast<std::size_t>(bytes));
    }
    static void free(CustomAlignmentAllocator* self, void* block) {
        ++reinterpret_cast<Scratch*>(self)->given_back;
        ::operator delete(block);
    }
    // Fills the slots at offsets 24 and 32; the reserved bytes stay zero from ops{}.
    Scratch() {
        ops.alloc = &alloc;
        ops.free = &free;
    }
};

// A request over the custom interval TEN, counting from `origin`.
CustomAlignmentRequest request_over_ten(double origin) {
    // Value-initialised, so values, count and allocator are null or zero until the caller sets
    // them.
    CustomAlignmentRequest request{};
    request.origin = origin;
    // Only kind, multiplier and name are set; the name TEN matches the INTERVALDS entry TEN=TEN.
    request.interval_record.interval_record.kind = KIND_CUSTOM;
    request.interval_record.interval_record.multiplier = 1;
    // No terminator is copied; name_length carries the length.
    std::memcpy(request.interval_record.interval_record.name, "TEN", 3);
    request.interval_record.interval_record.name_length = 3;
    return request;
}

// Every output of one call, with the values as they stand after any in-place alignment.
struct Aligned {
    int status;
    std::vector<double> values;
    std::vector<std::int64_t> periods, relative;
    std::vector<std::int32_t> codes;
    std::int32_t order, code_flags;
    std::int64_t first_gap, last_gap;
    double low, high;
};

Aligned align(refhost::BoundHost&, std::vector<double> values, const char* letter, std::int64_t max_errors = 0,
              double origin = MISSING, CustomAlignmentAllocator* allocator = nullptr) {
    CustomAlignmentRequest request = request_over_ten(origin);
    Aligned out{};
    out.values = std::move(values);
    request.values = out.values.data();
    request.count = static_cast<std::int64_t>(out.values.size());
    request.allocator = allocator;
    // Preset with 99 so any slot the routine never writes stays visible, as the stopped run
    // checks.
    out.periods.assign(out.values.size(), 99);
    out.relative.assign(out.values.size(), 99);
    out.codes.assign(out.values.size(), 99);
    out.status = align_to_custom_interval(&request, letter, max_errors, out.periods.data(), out.relative.data(),
                                          &out.order, &out.code_flags, out.codes.data(), &out.first_gap,
                                          &out.last_gap, &out.low, &out.high);
    // The call may cache TEN's table in the record; releasing it here keeps outstanding_holds at
    // 0.
    release_seasonal_table(&request.interval_record);
    return out;
}

TEST(CustomAlign, PeriodsCodesAndOrder) {
    refhost::BoundHost bound;
    // Only a BEGIN column: periods begin at 1, 11 and 21, and the third has no known end.
    bound.host.data_sets().put_work_member("TEN", "BEGIN\n1\n11\n21\n");
    bound.host.options()["INTERVALDS"] = "TEN=TEN";

    Scratch scratch;
    // Values 5, 15, 15, 12 fall in periods 1, 2, 2, 2; the drop from 15 to 12 stays inside period
    // 2, so only SAME_PERIOD is expected, not DESCENDING.
    Aligned a = align(bound, {5, 15, 15, 12}, nullptr, 0, MISSING, &scratch.ops);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.periods, (std::vector<std::int64_t>{1, 2, 2, 2}));
    EXPECT_EQ(a.relative, (std::vector<std::int64_t>{0, 1, 1, 1}));  // from the first value's period
    EXPECT_EQ(a.order, ALIGN_ORDER_SAME_PERIOD);
    EXPECT_EQ(a.codes, (std::vector<std::int32_t>{0, 0, 0, 0}));
    // With no alignment the bounds are the begins of the lowest and highest periods seen, 1 and
    // 11.
    EXPECT_EQ(a.low, 1);
    EXPECT_EQ(a.high, 11);
    EXPECT_EQ(a.last_gap, 0);  // the period before the open one (3) is the largest, 2
    EXPECT_EQ(a.first_gap, 0);
    // One block is taken for the call and given back before it returns.
    EXPECT_EQ(scratch.taken, 1);
    EXPECT_EQ(scratch.given_back, 1);

    // 15 in period 2 followed by 5 in period 1 is a falling series.
    EXPECT_EQ(align(bound, {15, 5}, nullptr).order, ALIGN_ORDER_DESCENDING);

    // The middle of the open last period is unknown; before the first row is period 0.
    Aligned m = align(bound, {25, 0}, "M");
    // 25 lies in the open third period, so its middle is unknown and the value becomes MISSING; 0
    // lies before the first begin, in period 0.
    EXPECT_EQ(m.codes, (std::vector<std::int32_t>{ALIGN_CODE_END_OPEN, ALIGN_CODE_BEGIN_BEFORE_DATA}));
    EXPECT_TRUE(same_bits(m.values[0], MISSING));
    // With origin 25, relative numbers count from period 3; 14 moves to its begin 11, while 0 in
    // period 0 has no begin.
    Aligned b = align(bound, {0, 14}, "B", 0, 25);
    EXPECT_EQ(b.periods, (std::vector<std::int64_t>{0, 2}));
    // The value is the special missing .M, not the plain MISSING.
    EXPECT_EQ(missing_code_letter(b.values[0]), 'M');
    EXPECT_EQ(b.values[1], 11);
    EXPECT_EQ(b.relative, (std::vector<std::int64_t>{-3, -1}));  // from the origin's period 3
    // Without END, period 2 ends the day before period 3 begins: 21 - 1 = 20, which also becomes
    // the high bound.
    Aligned e = align(bound, {14}, "E");
    EXPECT_EQ(e.values[0], 20);
    EXPECT_EQ(e.high, 20);
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(CustomAlign, MissingValuesStopsAndEmptySeries) {
    refhost::BoundHost bound;
    // With END the rows leave gaps, 6 to 10 and 16 to 20, that lie in no period.
    bound.host.data_sets().put_work_member("TEN", "BEGIN,END\n1,5\n11,15\n21,25\n");
    bound.host.options()["INTERVALDS"] = "TEN=TEN";

    // max_errors 0 sets no limit: the MISSING value gets period -1 and NO_PERIOD, the run goes on
    // to 12 and the status reports missing values.
    Aligned runs = align(bound, {3, MISSING, 12}, nullptr, 0);
    EXPECT_EQ(runs.status, ALIGN_SOME_MISSING);
    EXPECT_EQ(runs.periods, (std::vector<std::int64_t>{1, -1, 2}));
    EXPECT_EQ(runs.codes[1], ALIGN_CODE_NO_PERIOD);
    // With a limit of one error the run stops at the MISSING value: later periods read -1 but
    // later codes are never written.
    Aligned stops = align(bound, {3, MISSING, 12}, nullptr, 1);
    EXPECT_EQ(stops.periods, (std::vector<std::int64_t>{1, -1, -1}));
    EXPECT_EQ(stops.codes[2], 99);  // never reached
    // A value in a gap lies in no period.
    EXPECT_EQ(align(bound, {3, 8}, nullptr).status, ALIGN_NOT_FOUND);

    // An empty series reports -1 for the order and the first gap.
    Aligned empty = align(bound, {}, "B");
    EXPECT_EQ(empty.status, ALIGN_EMPTY);
    EXPECT_EQ(empty.order, -1);
    EXPECT_EQ(empty.first_gap, -1);

    // The 32-bit edition gives the same numbers.
    CustomAlignmentRequest request = request_over_ten(MISSING);
    // 22 lies in period 3 (21 to 25) and 3 in period 1; relative numbers count from the first
    // value's period, so 1 - 3 = -2.
    std::vector<double> values{22, 3};
    request.values = values.data();
    request.count = 2;
    std::int32_t periods[2], relative[2], order = 0, flags = 0, first = 0, last = 0;
    // Codes and bounds are passed as null, which the routine accepts.
    EXPECT_EQ(align_to_custom_interval_i32(&request, nullptr, 0, periods, relative, &order, &flags, nullptr, &first,
                                           &last, nullptr, nullptr),
              0);
    release_seasonal_table(&request.interval_record);
    EXPECT_EQ(periods[0], 3);
    EXPECT_EQ(relative[1], -2);
    EXPECT_EQ(order, ALIGN_ORDER_DESCENDING);
    // Every table hold taken across the test has been given back.
    EXPECT_EQ(bound.host.custom_intervals().outstanding_holds(), 0);
}

}  // namespace
