#include "interval/custom_table_summary.h"

#include <cstddef>

#include "frame/missing.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_periods.h"

namespace {

// The word the head's last padding carries in a block with summaries.
constexpr std::uint32_t kSummariesMark = 0x53554D31u;

bool known(double value) { return !is_not_finite(value); }

}  // namespace

struct CustomIntervalCatalogBlock {
    CustomIntervalCatalog head;
    CustomTableSummary summaries[CATALOG_SUMMARIES];
    KeptIntervaldsEntries option;
};
static_assert(offsetof(CustomIntervalCatalogBlock, head) == 0);

std::uint64_t custom_catalog_block_size() { return sizeof(CustomIntervalCatalogBlock); }

void mark_custom_catalog_block(CustomIntervalCatalog* catalogue) { catalogue->padding_68 = kSummariesMark; }

CustomTableSummary summarize_custom_table(const CustomIntervalTable* table) {
    CustomTableSummary summary{table, 0, 0, MISSING};
    const std::int64_t n = table->period_count;
    bool in_order = n >= 1;
    for (std::int64_t r = 0; r < n && in_order; ++r) {
        const double begin = table->begin[r];
        if (!known(begin) || (r > 0 && !(table->begin[r - 1] < begin))) in_order = false;
        if (table->end != nullptr && (!known(table->end[r]) || (r + 1 < n && !(table->end[r] < table->begin[r + 1])))) {
            in_order = false;
        }
    }
    if (in_order) summary.flags |= SUMMARY_IN_ORDER;
    if (table->season != nullptr) {
        // A missing running value takes each row's SEASON; afterwards a known SEASON
        // replaces it when larger.
        double largest = MISSING;
        for (std::int64_t r = 0; r < n; ++r) {
            const double season = usable_season(table->season[r]);
            if (!known(largest)) {
                largest = season;
            } else if (known(season) && season > largest) {
                largest = season;
            }
        }
        summary.largest_season = largest;
    }
    return summary;
}

namespace {

// The block's summary of the table; when it has none, the first free entry summarizing it
// if `fill`, else null. Null too when the block carries no summaries or all are taken.
CustomTableSummary* summary_entry(CustomIntervalCatalog* catalogue, const CustomIntervalTable* table, bool fill) {
    if (catalogue == nullptr || table == nullptr || catalogue->padding_68 != kSummariesMark) return nullptr;
    // Entries are filled in order and never given back while the catalogue lives.
    auto* block = reinterpret_cast<CustomIntervalCatalogBlock*>(catalogue);
    for (CustomTableSummary& summary : block->summaries) {
        if (summary.table == table) return &summary;
        if (summary.table == nullptr) {
            if (!fill) return nullptr;
            summary = summarize_custom_table(table);
            return &summary;
        }
    }
    return nullptr;
}

}  // namespace

CustomTableSummary* stored_custom_table_summary(CustomIntervalCatalog* catalogue, const CustomIntervalTable* table) {
    return summary_entry(catalogue, table, false);
}

CustomTableSummary* kept_custom_table_summary(CustomIntervalCatalog* catalogue, const CustomIntervalTable* table) {
    return summary_entry(catalogue, table, true);
}

const CustomTableSummary* custom_table_summary(CustomIntervalCatalog* catalogue, const CustomIntervalTable* table,
                                               CustomTableSummary* scratch) {
    if (table == nullptr) return nullptr;
    if (CustomTableSummary* kept = kept_custom_table_summary(catalogue, table)) return kept;
    *scratch = summarize_custom_table(table);
    return scratch;
}

KeptIntervaldsEntries* kept_intervalds_entries(CustomIntervalCatalog* catalogue) {
    if (catalogue == nullptr || catalogue->padding_68 != kSummariesMark) return nullptr;
    return &reinterpret_cast<CustomIntervalCatalogBlock*>(catalogue)->option;
}

std::int64_t last_row_beginning_by(const double* begin, std::int64_t rows, double x) {
    // Invariant: rows below `low` begin at or before x, rows from `high` on after it.
    std::int64_t low = 0, high = rows;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (begin[middle] <= x) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}
