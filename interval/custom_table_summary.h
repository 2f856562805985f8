// What every call on a custom interval's table needs beyond its rows, taken once when the
// task first uses the table and kept with the task's catalogue for as long as the table:
// whether the rows are in order, so that the period holding a value is found by binary
// search over the begins, the largest SEASON, so that the season count reads no rows, and
// the domain of the values its display format gives, so that a parse of its name neither
// transcodes the format's name nor looks it up.
//
// The catalogue block carries room for these summaries after its 72-byte head; a block
// made without that room (its head lacks the mark) keeps none, and every call then works
// from the rows alone, with the same answers.
#pragma once

#include <cstdint>

#include "interval/custom_intervals.h"

struct CustomIntervalTable;
struct CustomIntervalCatalog;

// Rows in order: every BEGIN known and strictly ascending, and with END every END known
// and below the next row's BEGIN. A value then lies in no row but the last one that begins
// at or before it.
inline constexpr std::uint32_t SUMMARY_IN_ORDER = 1;

struct CustomTableSummary {
    const CustomIntervalTable* table;  // null for a free entry
    std::uint32_t flags;               // SUMMARY_IN_ORDER
    std::int32_t domain;               // DOMAIN_* of its format; 0 until a parse works it out
    double largest_season;             // the largest usable SEASON, not truncated; MISSING without SEASON
};

// Summaries kept by one catalogue; a task using more custom tables than this works out the
// rest on each call.
inline constexpr int CATALOG_SUMMARIES = 32;

// The catalogue block: the pinned head, then the summaries.
struct CustomIntervalCatalogBlock;
std::uint64_t custom_catalog_block_size();
// Marks a freshly made (zero-filled) block as carrying the summaries.
void mark_custom_catalog_block(CustomIntervalCatalog* catalogue);

// The INTERVALDS text the catalogue split last, as the host handed it out (before upper-
// casing), with the entries split from it, so that a call that reads the option again
// splits it only when its text is not the one kept. Kept after the summaries in the same
// block; the zero-filled block keeps the empty text, which has no entries.
inline constexpr int KEPT_OPTION_BYTES = 1024;
inline constexpr int KEPT_OPTION_ENTRIES = 20;
struct KeptIntervaldsEntries {
    std::int32_t text_length;  // -1 while the kept text is being replaced
    std::int32_t count;
    char text[KEPT_OPTION_BYTES];
    CustomIntervalEntry entries[KEPT_OPTION_ENTRIES];
};

// The catalogue's room for the kept entries, or null (no catalogue, or a block without it).
KeptIntervaldsEntries* kept_intervalds_entries(CustomIntervalCatalog* catalogue);

// The summary of a table, worked out from its rows.
CustomTableSummary summarize_custom_table(const CustomIntervalTable* table);

// The summary of a table kept by the catalogue: found, or worked out and stored on first
// use. When the catalogue keeps no summaries or has no room left, it is worked out into
// *scratch. Null only for a null table.
const CustomTableSummary* custom_table_summary(CustomIntervalCatalog* catalogue, const CustomIntervalTable* table,
                                               CustomTableSummary* scratch);

// The summary of a table kept by the catalogue: found, or worked out and stored on first
// use; null when the catalogue keeps no summaries or has no room left (or table is null).
CustomTableSummary* kept_custom_table_summary(CustomIntervalCatalog* catalogue, const CustomIntervalTable* table);

// The summary the catalogue holds for a table, or null (for tests that set it aside).
CustomTableSummary* stored_custom_table_summary(CustomIntervalCatalog* catalogue, const CustomIntervalTable* table);

// The last row (1 to rows) whose BEGIN is at most x, or 0 when none, for begins in order.
std::int64_t last_row_beginning_by(const double* begin, std::int64_t rows, double x);
