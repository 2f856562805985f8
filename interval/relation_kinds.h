// What the relation routines know of each kind code, in one table: the family that decides
// which routine and which row treats it, and the factors that bring its multiplier and
// shift to the family's base unit (read from the kind table).
#pragma once

#include <array>
#include <cstdint>

#include "interval/interval_kinds.h"
#include "interval/interval_spec.h"

enum class RelationFamily : std::uint8_t {
    Unknown,   // no kind: reported by the routine that meets it
    None,
    Obs,
    Time,      // SECOND, MINUTE, HOUR
    Day,
    Weekday,
    Week,
    Weekv,
    Yearv,
    Calendar,  // TENDAY, SEMIMONTH, MONTH, QTR, SEMIYEAR, YEAR
    Retail,    // the retail months, quarters and years
    Custom,
};

struct RelationKind {
    RelationFamily family = RelationFamily::Unknown;
    // Base units per unit of the kind: months for QTR, SEMIYEAR, YEAR and the retail kinds,
    // weeks for YEARV, seconds for the time kinds; 1 otherwise.
    std::int32_t base_units = 1;
    // Calendar kinds: units per month (TENDAY 3, SEMIMONTH 2, the month family 1).
    std::int32_t parts_per_month = 0;
};

namespace relation_detail {

// Base units per unit of a kind, from the kind table: seconds of the time kinds, months of
// the kinds counted in months, weeks of the week kinds and YEARV; 1 otherwise.
constexpr std::int32_t base_units_of(int kind) {
    const int r = interval_kind_index(kind);
    if (r < 0) return 1;
    const IntervalKindRow& row = kIntervalKinds[r];
    if (row.unit_seconds != 0) return row.unit_seconds;
    if (row.unit_months != 0) return row.unit_months;
    if (row.unit_weeks != 0) return row.unit_weeks;
    return 1;
}

constexpr std::array<RelationKind, 256> make_relation_kinds() {
    std::array<RelationKind, 256> table{};
    using F = RelationFamily;
    auto set = [&table](int kind, F family, std::int32_t parts_per_month) {
        table[kind] = {family, base_units_of(kind), parts_per_month};
    };
    set(KIND_NONE, F::None, 0);
    set(KIND_OBS, F::Obs, 0);
    for (int kind : {KIND_SECOND, KIND_MINUTE, KIND_HOUR}) set(kind, F::Time, 0);
    set(KIND_DAY, F::Day, 0);
    set(KIND_WEEKDAY, F::Weekday, 0);
    set(KIND_WEEK, F::Week, 0);
    set(KIND_WEEKV, F::Weekv, 0);
    set(KIND_TENDAY, F::Calendar, 3);
    set(KIND_SEMIMONTH, F::Calendar, 2);
    for (int kind : {KIND_MONTH, KIND_QTR, KIND_SEMIYEAR, KIND_YEAR}) set(kind, F::Calendar, 1);
    for (int kind : {KIND_R445MON, KIND_R454MON, KIND_R544MON, KIND_R445QTR, KIND_R454QTR, KIND_R544QTR,
                     KIND_R445YR, KIND_R454YR, KIND_R544YR}) {
        set(kind, F::Retail, 0);
    }
    set(KIND_YEARV, F::Yearv, 0);
    set(KIND_CUSTOM, F::Custom, 0);
    return table;
}

inline constexpr std::array<RelationKind, 256> kRelationKinds = make_relation_kinds();

}  // namespace relation_detail

inline constexpr const RelationKind& relation_kind(int kind) {
    return relation_detail::kRelationKinds[static_cast<std::uint8_t>(kind)];
}

inline constexpr RelationFamily family_of(int kind) { return relation_kind(kind).family; }

// Seconds in one unit of a time kind.
inline constexpr std::int64_t seconds_per_unit(int kind) { return relation_kind(kind).base_units; }

// A record built directly from a kind, multiplier and shift index, in the date domain.
inline IntervalSpec relation_record(int kind, std::int64_t multiplier, std::int64_t shift_index) {
    IntervalSpec record{};
    record.domain = DOMAIN_DATE;
    record.kind = static_cast<std::uint8_t>(kind);
    record.multiplier = static_cast<std::int32_t>(multiplier);
    record.shift_index = static_cast<std::int32_t>(shift_index);
    return record;
}

// Multiplier as the relations use it: at least 1.
inline std::int64_t relation_multiplier(const IntervalSpec* interval) {
    return interval->multiplier < 1 ? 1 : interval->multiplier;
}

// The diagnostic for a second interval's kind that a routine's table does not cover.
double forgot_b_code(int kind);

// A WEEKDAY interval w inside the Monday-based calendars (ISO years, retail calendars):
// -1 when they hold whole w periods, else why not.
double monday_rule(const IntervalSpec* w);

// A time interval of mb units with shift index sb seen in whole days: the shortest span of
// whole days made of whole time intervals (`days`, holding `count` of them) and, when some
// boundary of the time interval falls on a midnight, the shift index of the spans as a
// DAY interval of that length.
struct TimeDaySpan {
    std::int64_t days;
    std::int64_t count;
    bool at_midnight;        // some boundary falls on a midnight
    std::int64_t day_shift;  // shift index of the spans (days), when at_midnight
};
TimeDaySpan time_day_span(int kind, std::int64_t mb, std::int64_t sb);
