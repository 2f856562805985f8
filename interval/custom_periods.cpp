// The custom-interval period engine: one set of rules over rows that come either from the
// catalogue's table or from the data set itself (custom_periods.h).
#include "interval/custom_periods.h"

#include <cmath>
#include <cstring>

#include "frame/host_services.h"
#include "frame/int_math.h"
#include "frame/missing.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_hooks.h"
#include "interval/custom_intervals.h"
#include "interval/custom_table_summary.h"
#include "interval/wide_interval.h"

namespace {

// Special missing values used as period bounds: .M stands for the open beginning of the period
// before the data, and .I for the open end of the last period.
const double MARK_M = missing_letter('M');
const double MARK_I = missing_letter('I');

// Period numbers beyond this lie outside any data a data set can hold.
constexpr std::int64_t PERIOD_LIMIT = std::int64_t{1} << 33;

// Ordinary and special missing values both count as unknown here, since they are not finite
// values.
bool known(double value) { return !is_not_finite(value); }

// ceil(a / b) for b > 0.
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

// The rows of one custom interval, from a table or from an open data set.
struct Rows {
    // A default Rows describes a table form with no rows, multiplier 1 and shift index 0; callers
    // fill the fields before using it.
    Rows() = default;
    Rows(const Rows&) = delete;  // the summary may point into the rows' own scratch
    Rows& operator=(const Rows&) = delete;

    // Chooses where row() reads from: the table's arrays, or the open data set through `state`.
    CustomPeriodForm form = CustomPeriodForm::Table;
    // Read only in the table form; it must be set whenever form is Table.
    const CustomIntervalTable* table = nullptr;
    RowReadState state{};  // the data-set form reads through it
    // Row count; rows are numbered 1..n.
    std::int64_t n = 0;
    bool has_end = false;
    bool has_season = false;
    // Multiplier: the number of consecutive rows that make one period; callers keep it at 1 or
    // more.
    std::int64_t m = 1;
    // Shift index: how many leading rows fall before period 1. lookup and find_value reject any
    // value outside 0..m-1.
    std::int64_t s = 0;
    // Never cleared once set, so one failed read makes every later result of the operation fail.
    bool failed = false;     // a row could not be read
    // 0 means no row is cached yet; row() also resets it to 0 after a failed read so stale values
    // are not reused.
    std::int64_t cached = 0;  // row whose values the state holds (data-set form)
    // What the task keeps with the table (table form only), looked up the first time an
    // operation needs it: operations that read single rows never do.
    const CustomTableSummary* summary() {
        // The data-set form has no kept summary, so in_order() is false for it and the row walks
        // are used instead.
        if (form != CustomPeriodForm::Table) return nullptr;
        // Looked up once and then reused. The summary may live in scratch_summary_, which is why
        // Rows cannot be copied.
        if (summary_ == nullptr) summary_ = custom_table_summary(find_custom_interval_catalog(), table, &scratch_summary_);
        return summary_;
    }

    // Rows in order: a value lies in no row but the last that begins at or before it.
    bool in_order() {
        // Asks for the summary and so may trigger its first lookup. Only the table form can answer
        // true.
        const CustomTableSummary* kept = summary();
        // With the flag unset, or with no summary at all, callers fall back to a row-by-row walk.
        return kept != nullptr && (kept->flags & SUMMARY_IN_ORDER) != 0;
    }
    // The last of rows 1 to `last` whose BEGIN is at most x (0 when none), rows in order.
    std::int64_t last_beginning_by(double x, std::int64_t last) const {
        // Reads table->begin directly, so it is valid only in the table form; it is called only
        // after in_order() returned true.
        return last_row_beginning_by(table->begin, last, x);
    }

private:
    // Null until summary() first asks the catalogue.
    const CustomTableSummary* summary_ = nullptr;
    // Storage that custom_table_summary may fill and point summary_ at; it lives as long as the
    // Rows.
    CustomTableSummary scratch_summary_{};

public:

    // BEGIN, END and SEASON of row r (1..n) as stored, the SEASON as usable_season reads
    // it; MISSING for absent variables.
    void row(std::int64_t r, double* b, double* e, double* se) {
        *b = *e = *se = MISSING;
        // A row outside 1..n yields all MISSING without marking the rows as failed; callers rely
        // on this, for example when they ask for BEGIN of row n+1.
        if (r < 1 || r > n) return;
        // The table form reads the arrays at index r-1, and reads END and SEASON only when the
        // table has them.
        if (form == CustomPeriodForm::Table) {
            const auto i = static_cast<std::size_t>(r - 1);
            *b = table->begin[i];
            if (has_end) *e = table->end[i];
            if (has_season) *se = usable_season(table->season[i]);
            return;
        }
        // begin(), raw_end() and season() each call row(), so the cache keeps repeated requests
        // for the same row down to one data-set read.
        if (r != cached) {
            state.reader.row_number = r;
            // The row is read by number, and on failure `failed` is set for the whole operation.
            if (read_custom_row(&state, READ_NUMBERED) != ROW_READ) {
                failed = true;
                cached = 0;
                return;
            }
            cached = r;
        }
        *b = state.begin;
        if (has_end) *e = state.end;
        if (has_season) *se = usable_season(state.season);
    }
    // Each single-value accessor calls row() and drops the other two values.
    double begin(std::int64_t r) {
        double b, e, se;
        row(r, &b, &e, &se);
        return b;
    }
    double raw_end(std::int64_t r) {
        double b, e, se;
        row(r, &b, &e, &se);
        return e;
    }
    double season(std::int64_t r) {
        double b, e, se;
        row(r, &b, &e, &se);
        return se;
    }
    // end(r): END, or the next BEGIN minus 1, or .I for the last row without END.
    double end(std::int64_t r) {
        // With END the stored value is returned as is, even when it is missing.
        if (has_end) return raw_end(r);
        // Without END the last row has no next BEGIN, so its end stays open. For example, with
        // BEGINs 1, 32 and 60, end(1) is 31 and end(3) is .I.
        if (r >= n) return MARK_I;
        const double next = begin(r + 1);
        // A missing next BEGIN leaves this row's end unknown rather than borrowing a later row's
        // BEGIN.
        return known(next) ? next - 1 : MISSING;
    }
};

// Makes the rows of a seasonal interval available: its cached table (loaded on first use), or its
// data set when no table can be had and the operation may read it.
//
// The UTF-16 edition's records have the table form only: the record's own table, else the
// one the catalogue instance already holds, looked up for this use and given back at the
// end of it; no data set is ever read and nothing is reported.
class RowAccess {
public:
    // Tries the seasonal's cached table first unless force_data_set is set. It opens the data set
    // only when no table can be had and allow_data_set permits it; otherwise ok() stays false.
    RowAccess(SeasonalIntervalSpec* seasonal, bool allow_data_set, bool force_data_set = false) {
        if (!force_data_set) {
            if (seasonal->custom_table == nullptr) {
                // A loaded table is stored in the seasonal's own custom_table and stays there;
                // only negative statuses are reported to the host.
                const int status = load_custom_interval(&seasonal->interval_record, &seasonal->custom_table);
                if (status < 0) host_put_status(0, status);
            }
            // A table found here is the seasonal's own and is not released by this object, because
            // looked_up_ stays null.
            if (seasonal->custom_table != nullptr) {
                use_table(seasonal->custom_table, seasonal->interval_record.multiplier,
                          seasonal->interval_record.shift_index);
                return;
            }
        }
        // force_data_set with allow_data_set false would leave the access unusable.
        if (allow_data_set) open_from_data_set(seasonal);
    }
    // A null interval, or a table that cannot be had, leaves ok() false.
    explicit RowAccess(WideIntervalSpec* interval) {
        if (interval == nullptr) return;
        CustomIntervalTable* table = interval->custom_table;
        if (table == nullptr) {
            // Whatever table the lookup hands back is remembered for release even when the status
            // is nonzero, although only a zero status lets it be used.
            const int status = load_custom_interval_wide(interval, &table);
            looked_up_ = table;
            if (status != 0) table = nullptr;
        }
        if (table != nullptr) use_table(table, interval->multiplier, interval->shift_index);
    }
    // Runs for every form. Closing the reader covers a data set opened here, including one whose
    // variables failed to bind.
    ~RowAccess() {
        close_data_set(&rows_.state.reader);
        // Gives back only a table looked up by the UTF-16 constructor; a table held by the
        // interval itself is left alone.
        if (looked_up_ != nullptr && looked_up_->release != nullptr) looked_up_->release(looked_up_);
    }
    RowAccess(const RowAccess&) = delete;
    RowAccess& operator=(const RowAccess&) = delete;

    // False when neither a table nor a data set could be made available; every operation then
    // answers MISSING or -1.
    bool ok() const { return ok_; }
    Rows& rows() { return rows_; }
    // Filled only by the data-set form's variable binding; custom_interval_format reads BEGIN's
    // format from it.
    const VariableDescriptor& begin_info() const { return begin_info_; }

private:
    // A multiplier below 1 is treated as 1. The shift index is copied unchecked and validated
    // later by lookup and find_value.
    void use_table(const CustomIntervalTable* table, std::int32_t multiplier, std::int32_t shift_index) {
        rows_.form = CustomPeriodForm::Table;
        rows_.table = table;
        rows_.n = table->period_count;
        rows_.has_end = table->end != nullptr;
        rows_.has_season = table->season != nullptr;
        rows_.m = multiplier < 1 ? 1 : multiplier;
        rows_.s = shift_index;
        ok_ = true;
    }

    // Each early return leaves ok_ false. From the first failure onward, the rows are not usable.
    void open_from_data_set(SeasonalIntervalSpec* seasonal) {
        CustomIntervalEntry entry;
        std::int32_t m = -1, s = -1;
        // The INTERVALDS entry supplies the library and member names and the multiplier and shift
        // index written in the interval's name.
        if (find_intervalds_entry(&entry, &seasonal->interval_record, &m, &s) != 0) return;
        DataSetView* data_set = nullptr;
        if (open_custom_data_set(entry.libref, entry.libref_length, entry.member, entry.member_length, &data_set) < 0) {
            return;
        }
        // The form and view are set before binding so that the destructor closes the data set even
        // if binding fails.
        rows_.form = CustomPeriodForm::DataSet;
        rows_.state.reader.view = data_set;
        std::uint32_t flags = 0;
        if (bind_custom_variables(&rows_.state, &begin_info_, &flags) < 0) return;
        std::int64_t count = 0;
        // The observation count comes first; when it is not positive, the logical count is used
        // instead.
        host_dataset_attribute(data_set, DATASET_ATTRIBUTE_OBSERVATIONS, &count);
        if (count <= 0) host_dataset_attribute(data_set, DATASET_ATTRIBUTE_LOGICAL_COUNT, &count);
        rows_.state.observation_count = count;
        // A negative count means no rows.
        rows_.n = count > 0 ? count : 0;
        rows_.has_end = (flags & LOAD_FLAG_END) != 0;
        rows_.has_season = (flags & LOAD_FLAG_SEASON) != 0;
        rows_.m = m < 1 ? 1 : m;
        rows_.s = s;
        // The data set is switched to read mode only after everything succeeded, just before the
        // access is marked usable.
        host_dataset_set_mode(data_set, DATASET_MODE_READ);
        ok_ = true;
    }

    Rows rows_;
    VariableDescriptor begin_info_{};
    CustomIntervalTable* looked_up_ = nullptr;  // a table held for this use only
    bool ok_ = false;
};

// ---- Bounds of a period --------------------------------------------------------------

int lookup(Rows& rows, double k_value, double* begin, double* end, double* season) {
    *begin = *end = *season = MISSING;
    // Period k covers rows d = m(k-1)+s+1 through e = mk+s. For example, with m=3 and s=1, period
    // 2 covers rows 5 to 7, and row 1 forms period 0.
    const std::int64_t n = rows.n, m = rows.m, s = rows.s;
    // A shift index outside 0..m-1 makes every period undefined.
    if (s >= m || s < 0) return -1;
    std::int64_t k = 0;
    if (!known(k_value)) {
        // .L asks for the last period: n itself when m is 1, else ceil((n-s)/m). For example,
        // n=10, m=3 and s=1 give period 3.
        if (missing_code_letter(k_value) != 'L') return -1;
        k = m == 1 ? n : ceil_div(n - s, m);
    } else {
        // Limits |k| to below 2^33 so that the row arithmetic below cannot overflow. A fractional
        // k is truncated toward zero.
        if (!(std::fabs(k_value) < static_cast<double>(PERIOD_LIMIT))) return -1;
        k = static_cast<std::int64_t>(k_value);
    }
    const std::int64_t d = m * (k - 1) + s + 1;
    std::int64_t e = m * k + s;
    // c is the first row that cannot start a complete period. With END, a period ending on row n
    // is complete: n=10, m=3, s=1 give c=11. Without END the last row is open, so c=8 and rows 8
    // to 10 form an incomplete period.
    const std::int64_t c = rows.has_end ? n + 1 - floor_mod(n - s, m) : n - floor_mod(n - s - 1, m);
    // g is the largest starting row still answered: the incomplete period or the one right after
    // the data. Starts beyond g return -1.
    const std::int64_t g = m == 1 ? c : c + m - 1;

    // In a complete period every row from d to e exists, so its bounds are BEGIN(d) and END(e), or
    // BEGIN(e+1)-1 when there is no END.
    if (d > s && d < c) {  // a complete period
        // Guards against periods outside 1..n, which can occur when c is computed from a very
        // small table.
        if (d < 1 || e > n || n < 1) return -1;
        *begin = rows.begin(d);
        if (rows.has_end) {
            *end = rows.raw_end(e);
        } else {
            const double next = rows.begin(e + 1);
            *end = known(next) ? next - 1 : MISSING;
        }
        // Only single-row periods carry a SEASON; a combined period has none.
        if (m == 1) *season = rows.season(d);
    } else if (d > s) {  // the incomplete last period, or the period just after the data
        // Without END, a period starting after the open last period is not answered. For example,
        // with n=10, m=3 and s=1, period 4 starts at row 11, which is above g=10.
        if (d > g) return -1;
        // A start past the data is measured from c. With END, that gives the period just after the
        // last row, beginning at END(n)+1.
        const std::int64_t c2 = d > n ? c : d;
        if (c2 > n) {
            if (n < 1) return -1;
            // Without END the last row's own open period begins at BEGIN(n).
            if (rows.has_end) {
                const double last = rows.raw_end(n);
                *begin = known(last) ? last + 1 : MISSING;
            } else {
                *begin = rows.begin(n);
            }
        } else if (c2 == 0) {
            // c2 can be 0 only through c, when few rows and a large shift leave no complete
            // period; the period then has an open beginning.
            if (n < 1) return -1;
            *begin = MARK_M;
        } else if (c2 >= 1) {
            *begin = rows.begin(c2);
            // With m of 1 the incomplete period is row n itself, so it takes that row's SEASON.
            if (m == 1 && c2 == n) *season = rows.season(c2);
        } else {
            return -1;
        }
        *end = MARK_I;
    } else {  // period 0
        // Only k of 0 or below reaches this branch, and this test rejects every k below 0. Period
        // 0 therefore covers rows 1 to s.
        if (m == 1 ? d < s : d < s - m + 1) return -1;
        bool end_set = false;
        if (e < 1) {
            // With no shift, period 0 lies wholly before row 1 and ends at BEGIN(1)-1.
            if (s < 1) {
                if (n < 1) return -1;
                const double first = rows.begin(1);
                *end = known(first) ? first - 1 : MISSING;
                end_set = true;
            } else {
                e = s;
            }
        }
        if (!end_set) {
            if (e > n) return -1;
            // When period 0 reaches the last row, its end is END(n), or .I when there is no END.
            if (e == n) {
                if (n < 1) return -1;
                *end = rows.has_end ? rows.raw_end(n) : MARK_I;
            } else if (rows.has_end) {
                *end = rows.raw_end(e);
            } else {
                const double next = rows.begin(e + 1);
                *end = known(next) ? next - 1 : MISSING;
            }
        }
        *begin = MARK_M;
    }
    // Any failed data-set read made along the way turns the result into a failure, even when
    // bounds were set.
    return rows.failed ? -1 : 0;
}

// ---- The period of a value -----------------------------------------------------------

int find_value(Rows& rows, double x, double* index, double* begin, double* end, double* season) {
    *index = *begin = *end = *season = MISSING;
    const std::int64_t n = rows.n, m = rows.m, s = rows.s;
    // The shift index is checked before the rows are scanned, as lookup would reject it anyway.
    if (s >= m || s < 0) return -1;
    const bool data_set_form = rows.form == CustomPeriodForm::DataSet;
    // Without END the last row's end is open, so it is left to the "after the data" case below and
    // not scanned.
    const std::int64_t last_scanned = rows.has_end ? n : n - 1;
    std::int64_t first_row = 0, last_row = 0, row = 0;
    double first_begin = MISSING, last_end = MISSING, running_end = MISSING;
    double found_begin = MISSING, found_end = MISSING, found_season = MISSING;
    bool found = false;
    // With n of 1 and no END, no rows are scanned. For example, a BEGIN of 100 gives last_end 99,
    // so x=150 falls in row 1 as the period after it, and x=50 falls in row 0 before it.
    if (!rows.has_end && n == 1) {
        // A single row without END is the last row of its table, which holds every value
        // from its BEGIN on: the known end before it is its BEGIN minus 1.
        first_begin = rows.begin(1);
        if (known(first_begin)) {
            first_row = 1;
            last_end = first_begin - 1;
        }
    }
    // This fast path needs the kept summary, so it is taken only in the table form.
    if (rows.in_order() && last_scanned >= 1) {
        // Rows in order: only the last row that begins at or before x can hold it, and the
        // first begin and the last end the walk would find are those of the first and the
        // last row it scans.
        first_begin = rows.begin(1);
        first_row = 1;
        last_end = rows.end(last_scanned);
        last_row = last_scanned;
        const std::int64_t r = rows.last_beginning_by(x, last_scanned);
        if (r >= 1) {
            const double e = rows.end(r);
            // Failing this test means x lies in a gap after row r or past the scanned rows. Which
            // of those it is gets decided below; the loop is skipped.
            if (x <= e) {
                found = true;
                row = r;
                found_begin = rows.begin(r);
                found_end = e;
                found_season = rows.has_season ? rows.season(r) : MISSING;
            }
        }
    }
    // in_order() is re-evaluated on each pass, but the summary is looked up only once, so this
    // costs little.
    for (std::int64_t r = 1; r <= last_scanned && !found && !rows.in_order(); ++r) {
        double b, e, se;
        rows.row(r, &b, &e, &se);
        // Stops at the first failed read rather than scanning on with stale values.
        if (rows.failed) return -1;
        if (rows.has_end) {
            running_end = e;
        } else {
            // A row whose next BEGIN is missing keeps the end of the row before it.
            const double next = rows.begin(r + 1);
            if (known(next)) running_end = next - 1;
        }
        // first_begin and first_row come from the first row with a known BEGIN.
        if (!known(first_begin) && known(b)) {
            first_begin = b;
            first_row = r;
        }
        // last_end and last_row come from the last row with a known end, and that end may be
        // inherited from an earlier row.
        if (known(running_end)) {
            last_end = running_end;
            last_row = r;
        }
        // The first row whose known bounds hold x wins, so with overlapping rows the earlier row
        // answers.
        if (known(b) && known(running_end) && b <= x && x <= running_end) {
            found = true;
            row = r;
            found_begin = b;
            found_end = running_end;
            found_season = rows.has_season ? rows.season(r) : MISSING;
        }
    }
    if (!found) {
        // The data-set form tests "after the data" against the end of the last row read.
        double after_end = last_end;
        std::int64_t after_row = last_row;
        if (data_set_form && last_scanned >= 1) {
            after_end = rows.end(last_scanned);
            after_row = last_scanned;
        }
        if (known(after_end) && x > after_end) {
            // The period after the data takes the next row number. Without END that row is the
            // open last row itself: with BEGINs 1, 11, 21, 31 and 41 and x=45, the result is row
            // 5, beginning 41 and ending .I.
            row = after_row + 1;
            found_begin = after_end + 1;
            found_end = MARK_I;
            found_season = !rows.has_end && rows.has_season && row <= n ? rows.season(row) : MISSING;
        } else if (known(first_begin) && x < first_begin) {
            // Before the data, the table form counts from the first row with a known BEGIN, while
            // the data-set form always uses row 0.
            row = data_set_form ? 0 : first_row - 1;
            found_begin = MARK_M;
            found_end = first_begin - 1;
            found_season = !data_set_form && row >= 1 && rows.has_season ? rows.season(row) : MISSING;
        } else {
            // x lies in a gap between rows, or the rows give no known bounds to compare with.
            return -1;
        }
    }
    if (rows.failed) return -1;
    // With one row per period the row number is the period index, and the row's own bounds stand.
    if (m == 1) {
        *index = static_cast<double>(row);
        *begin = found_begin;
        *end = found_end;
        *season = found_season;
        return 0;
    }
    // The row is turned into its period: with m=3 and s=1, row 5 gives ceil(4/3)=2 and row 1 gives
    // 0. lookup then recomputes bounds that span the whole combined period.
    const std::int64_t k = ceil_div(row - s, m);
    *index = static_cast<double>(k);
    return lookup(rows, static_cast<double>(k), begin, end, season);
}

// A known x is located by value. The special missing values .F, .M and .L name the first period,
// period 0, and the period that holds the last row's BEGIN; any other missing value fails.
int find(Rows& rows, double x, double* index, double* begin, double* end, double* season) {
    *index = *begin = *end = *season = MISSING;
    if (known(x)) return find_value(rows, x, index, begin, end, season);
    switch (missing_code_letter(x)) {
        case 'F':
            *index = 1;
            return lookup(rows, 1, begin, end, season);
        case 'M':
            *index = 0;
            return lookup(rows, 0, begin, end, season);
        case 'L': {
            // .L is located through the last row's BEGIN, so a combined or shifted interval maps
            // it to the period holding that row.
            const double last = rows.n >= 1 ? rows.begin(rows.n) : MISSING;
            if (!known(last) || rows.failed) return -1;
            return find_value(rows, last, index, begin, end, season);
        }
        default:
            return -1;
    }
}

// ---- Extent --------------------------------------------------------------------------

struct Extent {
    // The defaults (MISSING, row -1, mode ' ') remain for any end not requested or not found.
    double first = MISSING, last = MISSING;
    std::int64_t first_row = -1, last_row = -1;
    char first_mode = ' ', last_mode = ' ';
};

// `which` at or below 0 finds the first bound, at or above 0 finds the last, and 0 finds both.
// Mode 'B' means the bound came from a BEGIN and 'E' from an end.
int extent(Rows& rows, int which, Extent* out) {
    int status = 0;
    if (which <= 0) {
        bool done = false;
        for (std::int64_t r = 1; r <= rows.n && !done && !rows.failed; ++r) {
            const double b = rows.begin(r);
            // The first known BEGIN is preferred. A row with a missing BEGIN can still give its
            // end, and the last-bound fields are kept.
            if (known(b)) {
                *out = {b, out->last, r, out->last_row, 'B', out->last_mode};
                done = true;
            } else if (const double e = rows.end(r); known(e)) {
                *out = {e, out->last, r, out->last_row, 'E', out->last_mode};
                done = true;
            }
        }
        if (!done) status = -1;
    }
    if (which >= 0) {
        bool done = false;
        // Scanning from the end, ends are preferred. Without END, the last row's end is .I, so it
        // falls back to that row's BEGIN with mode 'B'.
        for (std::int64_t r = rows.n; r >= 1 && !done && !rows.failed; --r) {
            if (const double e = rows.end(r); known(e)) {
                out->last = e;
                out->last_row = r;
                out->last_mode = 'E';
                done = true;
            } else if (const double b = rows.begin(r); known(b)) {
                out->last = b;
                out->last_row = r;
                out->last_mode = 'B';
                done = true;
            }
        }
        // status is -1 when either requested bound was not found, while the other bound may still
        // be filled.
        if (!done) status = -1;
    }
    return rows.failed ? -1 : status;
}

// ---- Advance -------------------------------------------------------------------------

void advance(Rows& rows, double a, double n, double* begin, double* end, double* season) {
    *begin = *end = *season = MISSING;
    // n is the number of periods to move. Missing or 0 returns the starting period itself wherever
    // a start can be found.
    double index, b, e, se;
    const bool n_missing = !known(n);
    double k = 0;
    auto own = [&]() {
        *begin = b;
        *end = e;
        *season = se;
    };
    if (known(a)) {
        // The start must lie in some period; a value in a gap gives all MISSING.
        if (find(rows, a, &index, &b, &e, &se) != 0 || !known(index)) return;
        if (n_missing || n == 0) return own();
        k = index + n;
    } else {
        switch (missing_code_letter(a)) {
            case 'F':
                if (n_missing) return;
                // .F is period 1, so moving n periods from it lands on period n+1.
                k = n + 1;
                break;
            case 'M':
                if (n_missing) return;
                // .M is period 0, so moving n periods lands on period n.
                k = n;
                break;
            case 'L':
                if (find(rows, a, &index, &b, &e, &se) != 0 || !known(index)) return;
                if (n_missing || n == 0) return own();
                k = index + n;
                break;
            case 'I': {
                // The open period after the data: from the last row.
                if (rows.n < 1) return;
                const double last_end = rows.end(rows.n);
                // same_bits is needed because a special missing value never compares equal.
                // Without END the open last period is found through BEGIN(n); with END a value one
                // past END(n) lies in the period after the data.
                const double o = same_bits(last_end, MARK_I) ? rows.begin(rows.n) : last_end + 1;
                if (find(rows, o, &index, &b, &e, &se) != 0 || !known(index)) return;
                if (n_missing || n == 0) return own();
                // Nothing lies beyond the open period after the data, so only backward moves are
                // answered.
                if (n > 0) return;
                k = index + n;
                break;
            }
            default:
                return;
        }
    }
    double lb, le, ls;
    // A fractional n makes k fractional as well, and lookup truncates it toward zero.
    if (lookup(rows, k, &lb, &le, &ls) != 0) return;
    *begin = lb;
    *end = le;
    *season = ls;
}

// The largest SEASON, by the running rule: a missing running value takes each row's
// SEASON; afterwards a known SEASON replaces it when larger.
double largest_season(Rows& rows) {
    // For example, SEASONs of ., 3, . and 5 give 5, since a known running value is never replaced
    // by a missing one.
    double largest = MISSING;
    for (std::int64_t r = 1; r <= rows.n && !rows.failed; ++r) {
        const double season = rows.season(r);
        if (!known(largest)) {
            largest = season;
        } else if (known(season) && season > largest) {
            largest = season;
        }
    }
    // A failed read discards the partial maximum.
    return rows.failed ? MISSING : largest;
}

// ---- Operations on rows, shared by both editions ------------------------------------

void put(double* out, double value) {
    // Each output pointer may be null, meaning the caller does not want that value.
    if (out != nullptr) *out = value;
}

int find_with(RowAccess& access, double x, double* index, double* begin, double* end, double* season) {
    double i = MISSING, b = MISSING, e = MISSING, s = MISSING;
    // An unusable access still sets every requested output, to MISSING.
    const int status = access.ok() ? find(access.rows(), x, &i, &b, &e, &s) : -1;
    put(index, i);
    put(begin, b);
    put(end, e);
    put(season, s);
    return status;
}

int lookup_with(RowAccess& access, double k, double* begin, double* end, double* season) {
    double b = MISSING, e = MISSING, s = MISSING;
    const int status = access.ok() ? lookup(access.rows(), k, &b, &e, &s) : -1;
    if (!access.ok()) b = e = s = MISSING;
    put(begin, b);
    put(end, e);
    put(season, s);
    return status;
}

// Periods from a to b: the difference of their period indexes, negative when b lies before a. For
// example, periods 2 and 5 give 3. Either value in a gap gives MISSING.
double count_with(RowAccess& access, double a, double b) {
    if (!access.ok()) return MISSING;
    double ia, ib, bb, e, s;
    if (find(access.rows(), a, &ia, &bb, &e, &s) != 0 || !known(ia)) return MISSING;
    if (find(access.rows(), b, &ib, &bb, &e, &s) != 0 || !known(ib)) return MISSING;
    return static_cast<double>(double_to_int64(ib) - double_to_int64(ia));
}

// Mode is char or char16_t for the two editions, and the modes ' ', 'B' and 'E' are narrowed into
// it.
template <typename Mode>
int extent_with(RowAccess& access, int which, double* first_value, std::int64_t* first_row, Mode* first_mode,
                double* last_value, std::int64_t* last_row, Mode* last_mode) {
    Extent out;
    const int status = access.ok() ? extent(access.rows(), which, &out) : -1;
    put(first_value, out.first);
    if (first_row != nullptr) *first_row = out.first_row;
    if (first_mode != nullptr) *first_mode = static_cast<Mode>(out.first_mode);
    put(last_value, out.last);
    if (last_row != nullptr) *last_row = out.last_row;
    if (last_mode != nullptr) *last_mode = static_cast<Mode>(out.last_mode);
    return status;
}

// Returns the row number holding x, or a special missing value: .B before the rows, .A after them,
// .H in a hole between rows. MISSING is returned when x fits none of these. The outputs give the
// row index and the bounds of that row or region.
double classify_with(RowAccess& access, double x, double* index, double* begin, double* end) {
    double i = MISSING, b = MISSING, e = MISSING;
    auto give = [&](double answer) {
        put(index, i);
        put(begin, b);
        put(end, e);
        return answer;
    };
    if (!access.ok() || access.rows().n < 1) return give(MISSING);
    Rows& rows = access.rows();
    Extent ex;
    // Both ends are needed because every case below compares against them.
    if (extent(rows, 0, &ex) != 0) return give(MISSING);
    const double F = ex.first, L = ex.last;
    const auto fr = static_cast<double>(ex.first_row), lr = static_cast<double>(ex.last_row);
    auto before = [&]() {
        // When the first bound is a BEGIN, values below it lie before the data, ending at F-1.
        // When it is an end (the first row's BEGIN is missing), row fr has an open beginning and
        // holds them.
        if (ex.first_mode == 'B') {
            i = fr - 1, b = MARK_M, e = F - 1;
            return give(missing_letter('B'));
        }
        i = fr, b = MARK_M, e = F;
        return give(fr);
    };
    auto after = [&]() {
        // Likewise, when the last bound is an end, values above it lie after the data; when it is
        // a BEGIN, row lr's open end holds them.
        if (ex.last_mode == 'E') {
            i = lr + 1, b = L + 1, e = MARK_I;
            return give(missing_letter('A'));
        }
        i = lr, b = L, e = MARK_I;
        return give(lr);
    };
    if (!known(x)) {
        const char code = missing_code_letter(x);
        // .M and .I classify as the region before and after the data, like values beyond F and L.
        if (code == 'M') return before();
        if (code == 'I') return after();
        return give(MISSING);
    }
    if (x < F) return before();
    // An end taken as the first bound belongs to its own row, not to the region before it.
    if (x == F && ex.first_mode == 'E') {
        i = fr, b = MARK_M, e = F;
        return give(fr);
    }
    if (x > L) return after();
    // A BEGIN taken as the last bound belongs to its own open row.
    if (x == L && ex.last_mode == 'B') {
        i = lr, b = L, e = MARK_I;
        return give(lr);
    }
    if (rows.in_order()) {
        // Rows in order (the extent runs from row 1 to row n): the walk below stops at the
        // last row that begins at or before x, holding x, or at the gap after it.
        const std::int64_t last = rows.has_end ? ex.last_row : ex.last_row - 1;
        const std::int64_t r = rows.last_beginning_by(x, last);
        if (r >= 1) {
            const double rb = rows.begin(r), re = rows.end(r);
            if (x <= re) {
                i = static_cast<double>(r), b = rb, e = re;
                return give(static_cast<double>(r));
            }
            // Only rows with END can leave holes. For example, rows covering 1 to 10 and 21 to 30
            // put x=15 in hole 1, bounded by 11 and 20.
            if (rows.has_end && r < ex.last_row) {
                i = static_cast<double>(r), b = re + 1, e = rows.begin(r + 1) - 1;
                return give(missing_letter('H'));
            }
        }
        return give(MISSING);
    }
    // A row with a missing BEGIN is skipped, but its END still bounds a hole before the next row.
    if (rows.has_end) {
        double previous = MISSING;
        for (std::int64_t r = ex.first_row; r <= ex.last_row; ++r) {
            const double rb = rows.begin(r), re = rows.raw_end(r);
            if (!known(rb)) {
                previous = re;
                continue;
            }
            if (known(previous) && previous < x && x < rb) {
                i = static_cast<double>(r - 1), b = previous + 1, e = rb - 1;
                return give(missing_letter('H'));
            }
            if (rb <= x && known(re) && x <= re) {
                i = static_cast<double>(r), b = rb, e = re;
                return give(static_cast<double>(r));
            }
            previous = re;
        }
    } else {
        double running = MISSING;
        // The last extent row is left out because after() and the L test have already placed
        // values at or beyond L.
        for (std::int64_t r = ex.first_row; r < ex.last_row; ++r) {
            const double rb = rows.begin(r), next = rows.begin(r + 1);
            if (known(next)) running = next - 1;
            if (known(rb) && known(running) && rb <= x && x <= running) {
                i = static_cast<double>(r), b = rb, e = running;
                return give(static_cast<double>(r));
            }
        }
    }
    // x lies in no row or hole, for example where a needed bound is missing.
    return give(MISSING);
}

// An unusable access gives all MISSING without attempting the move.
void bounds_with(RowAccess& access, double a, double n, double* begin, double* end, double* season) {
    double b = MISSING, e = MISSING, s = MISSING;
    if (access.ok()) advance(access.rows(), a, n, &b, &e, &s);
    put(begin, b);
    put(end, e);
    put(season, s);
}

// The number of seasons: the whole part of the largest SEASON, as every rule uses a
// SEASON (2147483647.9 counts 2147483647 seasons). The table form takes none for combined
// or badly shifted periods; the data-set form does not test the multiplier.
double season_count_with(RowAccess& access) {
    // An interval whose rows cannot be had has no season count.
    if (!access.ok()) return MISSING;
    Rows& rows = access.rows();
    if (rows.form == CustomPeriodForm::Table && (rows.m > 1 || rows.s >= rows.m)) return MISSING;
    if (!rows.has_season) return MISSING;
    // The table form takes the largest SEASON kept in the summary. The data-set form scans every
    // row.
    const CustomTableSummary* kept = rows.summary();
    const double largest = kept != nullptr ? kept->largest_season : largest_season(rows);
    // usable_season leaves only SEASONs whose whole part is a 32-bit integer.
    return known(largest) ? static_cast<double>(double_to_int32(largest)) : largest;
}

}  // namespace

// ---- Operations of the 8-bit edition -------------------------------------------------

int find_custom_period_in_form(SeasonalIntervalSpec* seasonal, CustomPeriodForm form, double x, double* index,
                               double* begin, double* end, double* season) {
    // The Table form still falls back to the data set when no table can be loaded, while the
    // DataSet form skips the table entirely.
    RowAccess access(seasonal, true, form == CustomPeriodForm::DataSet);
    return find_with(access, x, index, begin, end, season);
}

int find_custom_period(SeasonalIntervalSpec* seasonal, double x, double* index, double* begin, double* end,
                       double* season) {
    // The same as the in-form call with the table form preferred.
    return find_custom_period_in_form(seasonal, CustomPeriodForm::Table, x, index, begin, end, season);
}

int lookup_custom_period_in_form(SeasonalIntervalSpec* seasonal, CustomPeriodForm form, double k, double* begin,
                                 double* end, double* season) {
    RowAccess access(seasonal, true, form == CustomPeriodForm::DataSet);
    return lookup_with(access, k, begin, end, season);
}

int lookup_custom_period(SeasonalIntervalSpec* seasonal, double k, double* begin, double* end, double* season) {
    return lookup_custom_period_in_form(seasonal, CustomPeriodForm::Table, k, begin, end, season);
}

int lookup_custom_period_in_data_set(SeasonalIntervalSpec* seasonal, double k, double* begin, double* end,
                                     double* season) {
    // Always reads the data set, even when a table is cached.
    return lookup_custom_period_in_form(seasonal, CustomPeriodForm::DataSet, k, begin, end, season);
}

double count_custom_periods(SeasonalIntervalSpec* seasonal, double a, double b) {
    // Each public call builds its own RowAccess, so no rows or data-set position carry over
    // between calls.
    RowAccess access(seasonal, true);
    return count_with(access, a, b);
}

double custom_period_begin_in_data(SeasonalIntervalSpec* seasonal, double x, bool open_end) {
    // Special missing values are not resolved here, unlike in find.
    if (!known(x)) return MISSING;
    RowAccess access(seasonal, true);
    if (!access.ok()) return MISSING;
    Rows& rows = access.rows();
    double index, begin, end, season;
    // The begin must be known: a period before the data, with begin .M, never qualifies.
    if (find(rows, x, &index, &begin, &end, &season) != 0 || !known(begin)) return MISSING;
    // An open end is the data's own only where the rows have no END (their last period
    // holds every later value), and only when the caller takes it.
    return known(end) || (open_end && !rows.has_end) ? begin : MISSING;
}

int custom_period_extent(SeasonalIntervalSpec* seasonal, int which, double* first_value, std::int64_t* first_row,
                         char* first_mode, double* last_value, std::int64_t* last_row, char* last_mode) {
    // `which` selects the first, the last or both bounds as in extent().
    RowAccess access(seasonal, true);
    return extent_with(access, which, first_value, first_row, first_mode, last_value, last_row, last_mode);
}

int custom_extent_values(SeasonalIntervalSpec* seasonal, int which, double* first_value, double* last_value) {
    return custom_period_extent(seasonal, which, first_value, nullptr, nullptr, last_value, nullptr, nullptr);
}

// Returns one row by its row number, not by period, always read from the data set. r is truncated,
// .L names the last row, and a row outside 1..n fails with MISSING outputs.
int find_custom_period_in_view(SeasonalIntervalSpec* seasonal, double r, double* begin, double* end, double* season) {
    double b = MISSING, e = MISSING, s = MISSING;
    int status = -1;
    RowAccess access(seasonal, true, true);
    if (access.ok()) {
        Rows& rows = access.rows();
        std::int64_t row = -1;
        if (known(r) && std::fabs(r) < static_cast<double>(PERIOD_LIMIT)) row = static_cast<std::int64_t>(r);
        if (!known(r) && missing_code_letter(r) == 'L') row = rows.n;
        if (row >= 1 && row <= rows.n) {
            b = rows.begin(row);
            e = rows.end(row);
            s = rows.season(row);
            // A row read that failed turns even the values already set into a failure status.
            status = rows.failed ? -1 : 0;
        }
    }
    put(begin, b);
    put(end, e);
    put(season, s);
    return status;
}

double classify_against_custom_periods(SeasonalIntervalSpec* seasonal, double x, double* index, double* begin,
                                       double* end) {
    // The data set is never read here, so without a table the result is MISSING.
    RowAccess access(seasonal, false);
    return classify_with(access, x, index, begin, end);
}

void advance_custom_bounds(SeasonalIntervalSpec* seasonal, double a, double n, double* begin, double* end,
                           double* season) {
    // Each of the begin, end and season wrappers below repeats this whole call and reads the rows
    // again.
    RowAccess access(seasonal, true);
    bounds_with(access, a, n, begin, end, season);
}

double advance_custom_begin(SeasonalIntervalSpec* seasonal, double a, double n) {
    double b, e, s;
    advance_custom_bounds(seasonal, a, n, &b, &e, &s);
    return b;
}

double advance_custom_end(SeasonalIntervalSpec* seasonal, double a, double n) {
    double b, e, s;
    advance_custom_bounds(seasonal, a, n, &b, &e, &s);
    return e;
}

double advance_custom_season(SeasonalIntervalSpec* seasonal, double a, double n) {
    double b, e, s;
    advance_custom_bounds(seasonal, a, n, &b, &e, &s);
    return s;
}

// The second argument is ignored.
double custom_season_count(SeasonalIntervalSpec* seasonal, double) {
    RowAccess access(seasonal, true);
    return season_count_with(access);
}

// ---- Operations of the UTF-16 edition ------------------------------------------------
// The same rules on the table alone (RowAccess of a WideIntervalSpec).

int find_custom_period_wide(WideIntervalSpec* interval, double x, double* index, double* begin, double* end,
                            double* season) {
    // The UTF-16 edition reads the table only. Without one, every operation answers MISSING or -1.
    RowAccess access(interval);
    return find_with(access, x, index, begin, end, season);
}

int lookup_custom_period_wide(WideIntervalSpec* interval, double k, double* begin, double* end,
                              double* season) {
    RowAccess access(interval);
    return lookup_with(access, k, begin, end, season);
}

// The first period is period 1; the second argument is ignored.
int first_custom_period_wide(WideIntervalSpec* interval, double, double* begin, double* end,
                             double* season) {
    return lookup_custom_period_wide(interval, 1, begin, end, season);
}

// Period 0 is the one before period 1, usually with an open beginning.
int custom_period_zero_wide(WideIntervalSpec* interval, double, double* begin, double* end, double* season) {
    return lookup_custom_period_wide(interval, 0, begin, end, season);
}

double count_custom_periods_wide(WideIntervalSpec* interval, double a, double b) {
    RowAccess access(interval);
    return count_with(access, a, b);
}

double advance_custom_begin_wide(WideIntervalSpec* interval, double a, double n) {
    double b, e, s;
    RowAccess access(interval);
    bounds_with(access, a, n, &b, &e, &s);
    return b;
}

// Moves one period back from the period of x, using the same rules as advance.
void previous_custom_period_wide(WideIntervalSpec* interval, double x, double* begin, double* end,
                                 double* season) {
    RowAccess access(interval);
    bounds_with(access, x, -1, begin, end, season);
}

double custom_season_count_wide(WideIntervalSpec* interval) {
    RowAccess access(interval);
    return season_count_with(access);
}

int custom_period_extent_wide(WideIntervalSpec* interval, int which, double* first_value,
                              std::int64_t* first_row, char16_t* first_mode, double* last_value,
                              std::int64_t* last_row, char16_t* last_mode) {
    RowAccess access(interval);
    return extent_with(access, which, first_value, first_row, first_mode, last_value, last_row, last_mode);
}

// Returns the first and last bound values only; the rows and modes are dropped.
int custom_period_bounds_by_index_wide(WideIntervalSpec* interval, int which, double* first_value,
                                       double* last_value) {
    return custom_period_extent_wide(interval, which, first_value, nullptr, nullptr, last_value, nullptr,
                                     nullptr);
}

double classify_against_custom_periods_wide(WideIntervalSpec* interval, double x, double* index,
                                            double* begin, double* end) {
    RowAccess access(interval);
    return classify_with(access, x, index, begin, end);
}

namespace {

// DATETIME when the first or the last bound lies a day's worth of seconds or more from 0,
// else DATE; nothing when either bound is missing.
void set_format_by_bounds(double first, double last, char* name, std::int16_t* name_length, std::int16_t* width,
                          std::int16_t* second_width) {
    // A missing bound leaves name, length and widths untouched, so callers see a name length of 0.
    if (!known(first) || !known(last)) return;
    // Bounds of 86400 or more (the seconds in a day) are read as datetime values, and smaller ones
    // as dates.
    if (std::fabs(first) >= 86400 || std::fabs(last) >= 86400) {
        // The name is copied without a terminator; name_length carries its length.
        std::memcpy(name, "DATETIME", 8);
        *name_length = 8;
        *width = *second_width = 16;
    } else {
        std::memcpy(name, "DATE", 4);
        *name_length = 4;
        *width = 9;
        *second_width = 7;
    }
}

}  // namespace

// BEGIN's width as the table kept it, or -1 when BEGIN gave none: the format's own widths.
int custom_interval_format_of_table(const CustomIntervalTable* table, char* name, std::int16_t* name_length,
                                    std::int16_t* width, std::int16_t* second_width) {
    *name_length = *width = *second_width = 0;
    // Up to 32 units of the format name kept with the table are copied into name.
    if (const int length = custom_table_format_name(table, name, 32); length > 0) {
        *name_length = static_cast<std::int16_t>(length);
        // A kept width of -1 means BEGIN gave none, so the host's default and short widths for
        // that format are used.
        if (table->format_width != -1) {
            *width = *second_width = static_cast<std::int16_t>(table->format_width);
        } else {
            FormatInformation format{};
            int handle = 0;
            host_find_format(current_task_context(), name, length, 'F', &format, &handle);
            *width = format.default_width;
            *second_width = format.short_width;
        }
        return 0;
    }
    // Without a kept format, the bounds are taken from the table rows directly. These Rows keep
    // multiplier 1 and shift index 0, and extent needs no summary.
    Rows rows;
    rows.table = table;
    rows.n = table->period_count;
    rows.has_end = table->end != nullptr;
    rows.has_season = table->season != nullptr;
    Extent bounds;
    extent(rows, 0, &bounds);
    set_format_by_bounds(bounds.first, bounds.last, name, name_length, width, second_width);
    // Missing bounds leave the name empty, and that is reported as failure.
    return *name_length > 0 ? 0 : -1;
}

// The outputs are zeroed first, so every failure leaves an empty name.
int custom_interval_format(SeasonalIntervalSpec* seasonal, char* name, std::int16_t* name_length, std::int16_t* width,
                           std::int16_t* second_width) {
    *name_length = *width = *second_width = 0;
    // A table the task already holds answers from what was kept when it was loaded; only
    // before that is the data set read here.
    CustomIntervalTable* looked_up = nullptr;
    const CustomIntervalTable* held = seasonal->custom_table;
    // Looks only for a table already loaded and does not load one. A table found this way must be
    // given back.
    if (held == nullptr && find_loaded_custom_interval(&seasonal->interval_record, &looked_up) == 0) {
        held = looked_up;
    }
    if (held != nullptr) {
        const int status = custom_interval_format_of_table(held, name, name_length, width, second_width);
        // looked_up is still null when the seasonal held its own table, and that table is not
        // given back.
        release_custom_interval(looked_up);
        return status;
    }
    // Reads the data set to get BEGIN's variable descriptor, which the table path does not
    // provide.
    RowAccess access(seasonal, true, true);
    if (!access.ok()) return -1;
    const VariableDescriptor& info = access.begin_info();
    if (info.format_name_length > 0 && info.format_name != nullptr) {
        // The format name is truncated to 32 units, the same limit as the table path.
        const int length = info.format_name_length > 32 ? 32 : info.format_name_length;
        std::memcpy(name, info.format_name, static_cast<std::size_t>(length));
        *name_length = static_cast<std::int16_t>(length);
        // A width of 0 means BEGIN has none, so the host's widths for that format apply.
        if (info.format_width != 0) {
            *width = *second_width = info.format_width;
        } else {
            FormatInformation format{};
            int handle = 0;
            host_find_format(current_task_context(), name, length, 'F', &format, &handle);
            *width = format.default_width;
            *second_width = format.short_width;
        }
        return 0;
    }
    double first = MISSING, last = MISSING;
    // This opens a separate RowAccess that may load the table, or read the data set again, to get
    // both bounds.
    if (custom_extent_values(seasonal, 0, &first, &last) != 0) return -1;
    set_format_by_bounds(first, last, name, name_length, width, second_width);
    return *name_length > 0 ? 0 : -1;
}
