// The row callback of the dummy tables over random inputs, fill modes and axes: a WORK
// member of time IDs (ascending, repeated, stepping back or missing) with two copied
// variables, read through the procedure's binding as a host procedure reads it. For every
// time point the callback must end and answer; the last index answers "no more rows".
//   - Rows matched by time ID: the copied values of a row written are those of an input
//     row whose aligned time ID is that time point (missing values filled under mode 100),
//     or every one the fill value (mode 100), or every one MISSING (other modes, or after
//     the input's last time ID); a point is left out only under mode 11. When the rows
//     that align to a period come in ascending order (rows of a missing time ID, or of one
//     in no period of a custom interval, anywhere between), a point that such a row aligns
//     to takes the first of them.
//   - Rows taken in order: time point k takes the input's k-th row (its last once the
//     input has ended), filled, until the points pass the input's last time ID; after it
//     every copied value is MISSING.
// The time-ID cell always holds the time point; the host catches no fault. Any violation
// aborts.
//
// Input layout (bytes past the end read as 0):
//   0 bit 0 match by time ID, bits 1-2 fill mode (11, 100, 0, 7), bits 3-4 the interval
//     (DAY, WEEK, MONTH, WEEKDAY), bits 5-6 the alignment (B, M, E, S), bit 7 the custom
//     interval PARTS in place of bits 3-4: periods of five days with gaps of two, the
//     fourth beginning at the axis start (a time ID before them aligns to .M, one in a
//     gap to MISSING)
//   1 points (mod 48, + 1); 2-3 the axis start, in days from 1 January 2017; 4 the fill value
//   5 input rows (mod 40); then per row: the time ID (below 200 a step of (byte % 40 - 8)
//     days from the last, 200-227 MISSING, 228-255 .M) and one byte per copied value
//     (below 200 the value, else MISSING); then per point a step of 1 or 2 intervals
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "events/statements/output_tables.h"
#include "events/statements/utility_files.h"
#include "fuzz/byte_reader.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/testing/bound_host.h"
#include "interval/interval_arith.h"
#include "interval/interval_names.h"

namespace {

constexpr int kCopied = 2;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "dummy table rows: %s\n", what.c_str());
    std::abort();
}

struct InputRow {
    double time;
    double values[kCopied];
    double at = MISSING;  // the time ID aligned to the interval (MISSING for a missing one)
};

bool all_are(const double* values, double value) {
    for (int k = 0; k < kCopied; ++k) {
        if (!same_bits(values[k], value)) return false;
    }
    return true;
}

// The row's values as the callback copies them: missing ones filled under mode 100.
bool equals_filled(const double* copied, const double* row, std::int32_t mode, double fill) {
    for (int k = 0; k < kCopied; ++k) {
        const double expected = mode == FILL_WITH_VALUE && is_missing(row[k]) ? fill : row[k];
        if (!same_bits(copied[k], expected)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in{data, size};
    refhost::HostSettings settings;
    settings.echo_journal = false;
    refhost::BoundHost bound(settings);

    const std::uint8_t head = in.next();
    const bool match = (head & 1) != 0;
    const std::int32_t modes[] = {FILL_LEAVE_OUT, FILL_WITH_VALUE, 0, 7};
    const std::int32_t mode = modes[(head >> 1) & 3];
    const bool custom = (head & 0x80) != 0;
    const char* intervals[] = {"DAY", "WEEK", "MONTH", "WEEKDAY"};
    const char* interval_name = custom ? "PARTS" : intervals[(head >> 3) & 3];
    const char alignment = "BMES"[(head >> 5) & 3];
    const int points = in.next() % 48 + 1;
    const double start = 20820.0 + (in.next16() % 2000);
    const double fill = in.next();
    if (custom) {
        // Far more periods than the axis and the time IDs reach.
        std::string periods = "BEGIN,END\n";
        for (int k = 0; k < 300; ++k) {
            const int begin = static_cast<int>(start) - 21 + 7 * k;
            periods += std::to_string(begin) + "," + std::to_string(begin + 4) + "\n";
        }
        bound.host.data_sets().put_work_member("PARTS", periods);
        bound.host.options()["INTERVALDS"] = "PARTS=PARTS";
    }

    TimeIdVariable time_id;
    std::memset(&time_id, 0, sizeof time_id);
    time_id.value = MISSING;
    time_id.match_by_time_id = match ? 1 : 0;
    if (parse_interval_name(interval_name, static_cast<int>(std::strlen(interval_name)), &time_id.interval) != 0)
        fail("an interval name does not parse");
    std::memset(time_id.alignment, ' ', sizeof time_id.alignment);
    time_id.alignment[0] = alignment;
    const auto aligned = [&](double value) {
        return advance_interval_aligned(&time_id.interval, value, 0, time_id.alignment, nullptr);
    };

    // The input member.
    std::vector<InputRow> rows(in.next() % 40);
    std::string csv = "DATE,A,B\n";
    double day = start;
    for (InputRow& row : rows) {
        const std::uint8_t t = in.next();
        if (t < 200) {
            day += t % 40 - 8;
            row.time = day;
        } else {
            row.time = t < 228 ? MISSING : missing_letter('M');
        }
        for (double& value : row.values) {
            const std::uint8_t v = in.next();
            value = v < 200 ? v : MISSING;
        }
        char line[96];
        const auto cell = [](double value) {
            if (same_bits(value, MISSING)) return std::string(".");
            if (is_not_finite(value)) return std::string(".M");
            return std::to_string(static_cast<int>(value));
        };
        std::snprintf(line, sizeof line, "%s,%s,%s\n", cell(row.time).c_str(), cell(row.values[0]).c_str(),
                      cell(row.values[1]).c_str());
        csv += line;
    }
    bound.host.data_sets().put_work_member("INPUT", csv);

    // The procedure's binding: the time ID into TimeIdVariable::value, the copied variables
    // into the values the input context points to.
    InputViewContext input;
    std::memset(&input, 0, sizeof input);
    double values[kCopied] = {MISSING, MISSING};
    input.copied_values = values;
    input.fill_mode = mode;
    input.fill_value = fill;
    input.last_time_id = rows.empty() ? MISSING : rows.back().time;
    ViewReader& reader = input.reader;
    if (open_data_set("WORK", 4, "INPUT", 5, OPEN_FLAGS_VARIABLE_SCAN, &reader.view) != 0) fail("the input does not open");
    if (begin_row_binding(&reader, kCopied + 1) != 0) fail("no binding");
    const char* names[] = {"DATE", "A", "B"};
    void* buffers[] = {&time_id.value, &values[0], &values[1]};
    for (int k = 0; k < kCopied + 1; ++k) {
        int number = 0;
        VariableDescriptor info;
        if (find_data_set_variable(reader.view, names[k], 1 + (k == 0 ? 3 : 0), &number, &info) != 0 ||
            bind_row_variable(&reader, number, buffers[k], 8) != 0)
            fail(std::string("no variable ") + names[k]);
    }
    finish_row_binding(&reader);
    host_dataset_set_mode(reader.view, DATASET_MODE_READ);

    // The axis: aligned time points one or two intervals apart.
    std::vector<double> times;
    double steps = 0;
    for (int k = 0; k < points; ++k) {
        times.push_back(advance_interval_aligned(&time_id.interval, start, steps, time_id.alignment, nullptr));
        steps += 1 + in.next() % 2;
    }

    double copied[kCopied] = {-1, -1};
    double time_cell = -1;
    RegressorRowContext context{};
    context.time_id = &time_id;
    context.times = times.data();
    context.points = points;
    context.input = input;
    context.copied = copied;
    context.copied_count = kCopied;
    context.time_cell = &time_cell;

    const double last = aligned(input.last_time_id);
    for (InputRow& row : rows) {
        if (!is_not_finite(row.time)) row.at = aligned(row.time);
    }
    // Whether a row of a time ID aligns to the time point.
    const auto aligns_to = [](const InputRow& row, double t) {
        return !is_not_finite(row.time) && same_bits(row.at, t);
    };
    // Whether the rows that align to a period do so in ascending order: then each point
    // that one of them aligns to takes the first of them.
    bool ascending = true;
    double previous = -1e300;
    for (const InputRow& row : rows) {
        if (is_not_finite(row.at)) continue;
        ascending = ascending && row.at >= previous;
        previous = row.at;
    }
    const auto first_row_at = [&](double t) -> const InputRow* {
        for (const InputRow& row : rows) {
            if (aligns_to(row, t)) return &row;
        }
        return nullptr;
    };
    std::size_t taken_in_order = 0;  // rows read so far without matching
    for (int i = 0; i <= points; ++i) {
        const int answer = supply_dummy_table_row(&context, i);
        if (i == points) {
            if (answer != ROW_STOP) fail("the callback goes on past the last point");
            break;
        }
        const double t = times[static_cast<std::size_t>(i)];
        const bool after_last = t > last;
        const InputRow* own = match && ascending && !after_last && !is_not_finite(t) ? first_row_at(t) : nullptr;
        if (answer == ROW_SKIP) {
            if (!match || mode != FILL_LEAVE_OUT || after_last || own != nullptr) fail("a point left out that has its row");
            continue;
        }
        if (answer != ROW_TAKE) fail("a point answers " + std::to_string(answer));
        if (!same_bits(time_cell, t)) fail("the time-ID cell does not hold the time point");
        if (after_last) {
            if (!all_are(copied, MISSING)) fail("a point after the input's last time ID has values");
            continue;
        }
        if (!match) {
            // The k-th row, or the last once the input has ended (none: the values as bound).
            taken_in_order = std::min(taken_in_order + 1, rows.size());
            const double none[kCopied] = {MISSING, MISSING};
            const double* row = taken_in_order == 0 ? none : rows[taken_in_order - 1].values;
            if (!equals_filled(copied, row, mode, fill)) fail("a point does not take the input's next row");
            continue;
        }
        if (own != nullptr) {
            if (!equals_filled(copied, own->values, mode, fill)) fail("a point does not take its first row");
            continue;
        }
        bool known = (mode == FILL_WITH_VALUE && all_are(copied, fill)) ||
                     (mode != FILL_WITH_VALUE && mode != FILL_LEAVE_OUT && all_are(copied, MISSING));
        for (const InputRow& row : rows) {
            if (known) break;
            known = aligns_to(row, t) && equals_filled(copied, row.values, mode, fill);
        }
        if (!known) fail("a point holds values of no input row of its time");
    }
    close_data_set(&reader);
    if (!bound.host.faults().empty()) fail("the host caught a fault: " + bound.host.faults()[0].text);
    return 0;
}
