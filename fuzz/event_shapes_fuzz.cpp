// Places every event shape for one occurrence with attributes, pulses, a member and an axis
// taken from the input (DAY, MONTH, OBS or DTHOUR axes of 1 to 64 points), into a value
// vector with guard cells on both sides. The shape must leave every guard cell as it was,
// answer 0, 14 or 15, and (for a known rule) leave each axis cell equal to the combination
// of its old value with what the same shape writes into an all-missing vector. Any
// violation aborts.
//
// Input layout (bytes past the end read as 0):
//   0 axis (low 2 bits), origin form (bits 2-3: start, missing start with explicit times,
//     no origin), timing kind (bits 4-5: date, observation, datetime, kind 0), member (bit 6)
//   1 points - 1 (mod 64)      2 shape type (mod 10, + 1)   3 rule (mod 10: 0 and 9 unknown)
//   4 value (kValues)          5 TC parameter (kRates)
//   6.. the definition, then the member: stored durations before and after (mod 9 each),
//     slopes (bits 0 and 1), pulse (kPulses), shift (signed byte mod 9 - 4) - 5 bytes each
//   16-17 occurrence offset (signed 16 bits, in axis periods from the start)
//   18.. the old cell contents: one byte per cell, 0-199 a small number, 200-239 MISSING,
//     240-255 an extreme value
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "events/evaluation/event_axis.h"
#include "frame/missing.h"
#include "fuzz/byte_reader.h"
#include "host/testing/bound_host.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

constexpr double kJan1_2020 = 21915;
constexpr std::int64_t kGuard = 16;

const char* const kAxes[] = {"DAY", "MONTH", "OBS", "DTHOUR"};
const char* const kPulses[] = {"", "", "WEEK", "OBS2", "OBS3", "MONTH", "DAY3", "QTR", "DTHOUR", "WEEK.3", "YEAR", "OBS"};
constexpr double kValues[] = {1, 2, -3, 0, 0.5, 12, 1e308, -1e308, 1e-300};
constexpr double kRates[] = {0.5, 0, 2, -0.5, 1, 1e200, -3};

using Bytes = ByteReader;

[[noreturn]] void fail(const char* what, std::int64_t cell) {
    std::fprintf(stderr, "event shapes: %s (cell %lld)\n", what, static_cast<long long>(cell));
    std::abort();
}

bool same_cell(double a, double b) { return same_bits(a, b) || (std::isnan(a) && std::isnan(b)); }

refhost::BoundHost& bound_host() {
    static refhost::BoundHost* bound = new refhost::BoundHost();
    return *bound;
}

IntervalSpec parsed(const char* name) {
    IntervalSpec interval_record{};
    if (name[0] != '\0') parse_interval_name(name, static_cast<int>(std::strlen(name)), &interval_record);
    return interval_record;
}

void read_event(const Bytes& in, std::size_t at, EventDefinition* e) {
    e->resolved_dur_before = in.at(at) % 9;
    e->resolved_dur_after = in.at(at + 1) % 9;
    e->resolved_slope_before = (in.at(at + 2) & 1) != 0 ? SLOPE_DECAY : SLOPE_GROWTH;
    e->resolved_slope_after = (in.at(at + 2) & 2) != 0 ? SLOPE_DECAY : SLOPE_GROWTH;
    const char* pulse = kPulses[in.at(at + 3) % (sizeof kPulses / sizeof kPulses[0])];
    if (pulse[0] != '\0') {
        e->given.pulse_given = 1;
        e->resolved_pulse = parsed(pulse);
        e->given.pulse = e->resolved_pulse;
    }
    e->resolved_shift = static_cast<std::int8_t>(in.at(at + 4)) % 9 - 4;
}

std::int32_t place(std::int32_t type, const double* value, std::int32_t kind, const EventDefinition* def,
                   const EventDefinition* member, const EvaluationRange* range, double* cells) {
    switch (type) {
    case EVENT_TYPE_POINT:
    case EVENT_TYPE_LS:
        return place_point_shape(value, kind, def, member, range, cells);
    case EVENT_TYPE_RAMP:
    case EVENT_TYPE_TR:
        return place_ramp_shape(value, kind, def, member, range, cells);
    case EVENT_TYPE_TC:
        return place_tc_shape(value, kind, def, member, range, cells);
    case EVENT_TYPE_LINEAR:
    case EVENT_TYPE_QUAD:
    case EVENT_TYPE_CUBIC:
        return place_trend_shape(value, kind, def, member, type - EVENT_TYPE_LINEAR + 1, range, cells);
    default:
        return place_inverse_log_shape(value, kind, def, member, range, cells);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bound_host();
    const Bytes in{data, size};
    const std::uint8_t form = in.at(0);
    const IntervalSpec axis_interval = parsed(kAxes[form & 3]);
    const bool obs_axis = axis_interval.kind == KIND_OBS;
    const bool seconds = axis_interval.domain == DOMAIN_SECONDS;
    const std::int64_t n = 1 + in.at(1) % 64;

    EvaluationRange range{};
    range.axis.interval_record = axis_interval;
    range.points = n;
    const double start = obs_axis ? 1 : seconds ? kJan1_2020 * 86400.0 : kJan1_2020;
    std::vector<double> times;
    switch ((form >> 2) & 3) {
    case 1:  // explicit time values and no start
        for (std::int64_t i = 0; i < n; ++i) {
            IntervalSpec copy = axis_interval;
            times.push_back(obs_axis ? 1.0 + static_cast<double>(i) : zintnx2(&copy, start, static_cast<double>(i)));
        }
        range.explicit_times = times.data();
        range.start = MISSING;
        break;
    case 2:  // no origin at all
        range.start = MISSING;
        break;
    default:
        range.start = start;
    }
    static constexpr std::int32_t kKinds[] = {TIMING_DATE, TIMING_OBS, TIMING_DATETIME, 0};
    const std::int32_t kind = kKinds[(form >> 4) & 3];
    const bool with_member = (form & 64) != 0;

    EventDefinition def{}, member{};
    const std::int32_t type = 1 + in.at(2) % 10;
    def.resolved_type = type;
    def.resolved_rule = in.at(3) % 10;
    def.resolved_value = kValues[in.at(4) % (sizeof kValues / sizeof kValues[0])];
    def.resolved_tcparm = kRates[in.at(5) % (sizeof kRates / sizeof kRates[0])];
    read_event(in, 6, &def);
    member.resolved_type = EVENT_TYPE_POINT;
    member.resolved_rule = RULE_ADD;
    member.resolved_value = 1;
    read_event(in, 11, &member);

    // The occurrence, some periods away from the axis start, in the timing kind's units.
    const double periods = static_cast<double>(static_cast<std::int16_t>(in.at(16) | (in.at(17) << 8)));
    double occurrence = 0;
    if (kind == TIMING_OBS || obs_axis) {
        occurrence = 1 + periods;
    } else {
        IntervalSpec copy = axis_interval;
        const double at = zintnx2(&copy, start, periods);
        const bool value_in_seconds = kind == TIMING_DATETIME;
        if (is_not_finite(at))
            occurrence = at;
        else if (seconds == value_in_seconds)
            occurrence = at;
        else
            occurrence = seconds ? std::floor(at / 86400.0) : at * 86400.0;
    }

    // Old contents with guards around the axis cells.
    std::vector<double> cells(static_cast<std::size_t>(n + 2 * kGuard));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::uint8_t b = in.at(18 + i);
        cells[i] = b < 200 ? static_cast<double>(b) - 100 : b < 240 ? MISSING : (b & 1 ? 1e308 : -1e308);
    }
    const std::vector<double> before = cells;
    std::vector<double> alone(static_cast<std::size_t>(n), MISSING);

    const EventDefinition* m = with_member ? &member : nullptr;
    const std::int32_t status_alone = place(type, &occurrence, kind, &def, m, &range, alone.data());
    const std::int32_t status = place(type, &occurrence, kind, &def, m, &range, cells.data() + kGuard);

    for (std::int64_t g = 0; g < kGuard; ++g) {
        if (!same_bits(cells[g], before[g])) fail("a guard before the axis changed", g - kGuard);
        const std::size_t after = static_cast<std::size_t>(kGuard + n + g);
        if (!same_bits(cells[after], before[after])) fail("a guard after the axis changed", n + g);
    }
    if (status != EVAL_OK && status != EVAL_UNKNOWN_RULE && status != EVAL_CANNOT_PLACE) fail("unexpected status", status);
    // An unknown rule is only noticed where both operands are present.
    const bool known_rule = def.resolved_rule >= 1 && def.resolved_rule <= 8;
    if (known_rule && status != status_alone) fail("the status depends on the old cells", -1);
    if (status == EVAL_OK && known_rule) {
        for (std::int64_t k = 0; k < n; ++k) {
            std::int32_t ignored = 0;
            const double want = combine_by_rule(before[static_cast<std::size_t>(kGuard + k)],
                                                alone[static_cast<std::size_t>(k)], def.resolved_rule, &ignored);
            if (!same_cell(cells[static_cast<std::size_t>(kGuard + k)], want)) fail("a cell is not its combination", k);
        }
    }
    if (!bound_host().host.faults().empty()) fail("the host recorded a fault", -1);
    return 0;
}
