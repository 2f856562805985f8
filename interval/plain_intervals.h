// Records of the built-in kinds with multiplier 1 and no shift, exactly as the parser makes
// them of the base name ("MONTH", or "DTMONTH" for the datetime form), built at compile
// time. Cycles, candidates of inference and the intervals that season indices step by are
// such records; building them here spares a print and a parse on every call.
#pragma once

#include <cstdint>

#include "interval/interval_kinds.h"
#include "interval/interval_spec.h"

namespace plain_intervals {

// The record of `kind` (its datetime form when `datetime`); a WEEKDAY gets the weekend
// days listed in `weekend` (1 Sunday to 7 Saturday, "17" the default one) and the name
// suffix `suffix` ("56W" for WEEKDAY56W, empty for the default). The name is the base name
// with the DT prefix and the suffix; the datetime form is of the seconds domain, OBS too.
// Kind NONE (with an empty name) for codes that are no kind.
constexpr IntervalSpec build(int kind, bool datetime, const char* weekend = "17", const char* suffix = "") {
    IntervalSpec record{};
    const int row = interval_kind_index(kind);
    if (row < 0 || kind == KIND_NONE) return record;
    const std::string_view base = kind_base_name(kind);
    record.kind = static_cast<std::uint8_t>(kind);
    record.multiplier = 1;
    record.domain = datetime ? DOMAIN_SECONDS : kIntervalKinds[row].domain;
    if (kind == KIND_WEEKDAY) {
        int days = 0;
        for (const char* d = weekend; *d != '\0'; ++d, ++days) record.weekend[*d - '1'] = 1;
        record.workdays = static_cast<std::uint8_t>(7 - days);
    }
    int n = 0;
    if (datetime) {
        record.name[n++] = 'D';
        record.name[n++] = 'T';
    }
    for (char c : base) record.name[n++] = c;
    for (const char* p = suffix; *p != '\0'; ++p) record.name[n++] = *p;
    record.name_length = static_cast<std::int16_t>(n);
    return record;
}

struct Table {
    IntervalSpec records[2][KIND_CUSTOM];  // [datetime][kind]
};

constexpr Table make_table() {
    Table table{};
    for (int kind = 0; kind < KIND_CUSTOM; ++kind) {
        table.records[0][kind] = build(kind, false);
        table.records[1][kind] = build(kind, true);
    }
    return table;
}

inline constexpr Table kTable = make_table();

}  // namespace plain_intervals

// The record of a built-in kind with multiplier 1 and no shift, in its datetime form when
// `datetime`; null for codes that are no built-in kind.
inline const IntervalSpec* plain_interval(int kind, bool datetime) {
    if (kind <= KIND_NONE || kind >= KIND_CUSTOM) return nullptr;
    const IntervalSpec* record = &plain_intervals::kTable.records[datetime ? 1 : 0][kind];
    return record->kind == KIND_NONE ? nullptr : record;
}
