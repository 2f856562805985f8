// Records of the built-in kinds with multiplier 1 and no shift, exactly as the parser makes
// them of the base name ("MONTH", or "DTMONTH" for the datetime form), built at compile
// time. Cycles, candidates of inference and the intervals that season indices step by are
// such records; building them here spares a print and a parse on every call.
#pragma once

#include <cstdint>

#include "interval/interval_spec.h"

namespace plain_intervals {

// The base name of each built-in kind; null for codes that are no kind.
constexpr const char* base_name_of(int kind) {
    switch (kind) {
    case KIND_OBS: return "OBS";
    case KIND_SECOND: return "SECOND";
    case KIND_MINUTE: return "MINUTE";
    case KIND_HOUR: return "HOUR";
    case KIND_DAY: return "DAY";
    case KIND_WEEKDAY: return "WEEKDAY";
    case KIND_WEEK: return "WEEK";
    case KIND_WEEKV: return "WEEKV";
    case KIND_TENDAY: return "TENDAY";
    case KIND_SEMIMONTH: return "SEMIMONTH";
    case KIND_MONTH: return "MONTH";
    case KIND_R445MON: return "R445MON";
    case KIND_R454MON: return "R454MON";
    case KIND_R544MON: return "R544MON";
    case KIND_QTR: return "QTR";
    case KIND_R445QTR: return "R445QTR";
    case KIND_R454QTR: return "R454QTR";
    case KIND_R544QTR: return "R544QTR";
    case KIND_SEMIYEAR: return "SEMIYEAR";
    case KIND_YEAR: return "YEAR";
    case KIND_R445YR: return "R445YR";
    case KIND_R454YR: return "R454YR";
    case KIND_R544YR: return "R544YR";
    case KIND_YEARV: return "YEARV";
    default: return nullptr;
    }
}

// The record of `kind` (its datetime form when `datetime`); a WEEKDAY gets the weekend
// days listed in `weekend` (1 Sunday to 7 Saturday, "17" the default one) and the name
// suffix `suffix` ("56W" for WEEKDAY56W, empty for the default). The name is the base name
// with the DT prefix and the suffix; the datetime form is of the seconds domain, OBS too.
// Kind NONE (with an empty name) for codes that are no kind.
constexpr IntervalSpec build(int kind, bool datetime, const char* weekend = "17", const char* suffix = "") {
    IntervalSpec record{};
    const char* base = base_name_of(kind);
    if (base == nullptr) return record;
    record.kind = static_cast<std::uint8_t>(kind);
    record.multiplier = 1;
    record.domain = datetime             ? DOMAIN_SECONDS
                    : kind == KIND_OBS   ? DOMAIN_OBS
                    : kind < KIND_DAY    ? DOMAIN_SECONDS
                                         : DOMAIN_DATE;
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
    for (const char* p = base; *p != '\0'; ++p) record.name[n++] = *p;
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
