// Inference over a data set's variable (inference_variables.h). The values go through the
// same scan and pair test as an array's (inference_common.h), read row by row through the
// frame's row protocol: a reader without a cursor positions the data set on each row, and
// the host reads the variable's value of that row.
#include "interval/inference_variables.h"

#include <cstring>

#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/inference_common.h"

namespace {

using inference::SeriesCheck;

// Reads the variable's values from the first row on, handing each to `take` until it
// answers false; the reading mode is set before the first row and after the last. 0 when
// the rows ended or `take` stopped; INFER_READ_FAILED when a row or a value could not be
// read (the row access has reported a failed row to the host).
template <typename Take>
int read_values(DataSetView* data_set, int variable, Take&& take) {
    ViewReader reader{};
    reader.view = data_set;
    host_dataset_set_mode(data_set, DATASET_MODE_READ);
    int status = INFER_FIT;
    for (;;) {
        const RowReadStatus row = read_data_set_row(&reader, READ_NEXT);
        if (row != ROW_READ) {
            if (row == ROW_FAILED) status = INFER_READ_FAILED;
            break;
        }
        double value = MISSING;
        if (host_dataset_read_value(data_set, variable, &value) != 0) {
            status = INFER_READ_FAILED;
            break;
        }
        if (!take(value)) break;
    }
    host_dataset_set_mode(data_set, DATASET_MODE_READ);
    return status;
}

// Whether the variable of an open data set is one the routines can read: the host reads a
// value into an 8-byte buffer, which only a numeric variable fits. 0, INFER_BAD_VARIABLE
// when its attributes cannot be read, or INFER_NOT_NUMERIC.
int numeric_variable(DataSetView* data_set, int number) {
    VariableDescriptor info;
    if (number < 1 || host_variable_info(data_set, number, &info) < 0) return INFER_BAD_VARIABLE;
    return info.type == VARIABLE_NUMERIC ? INFER_FIT : INFER_NOT_NUMERIC;
}

// One value of a verification: the order tests, then the pair test.
int check_value(SeriesCheck* check, double value) {
    const int order = inference::series_order_status(check->started ? &check->previous : nullptr, value);
    if (order != INFER_FIT) return order;
    return inference::check_series_value(check, value, INFER_SERIES_MISSING);
}

// The verification pass, with the span of the values read.
int verify_rows(DataSetView* data_set, int variable, const IntervalSpec& interval, ValueSpan* span) {
    SeriesCheck check = inference::series_check(&interval);
    int status = INFER_FIT;
    bool read_one = false;
    const int read = read_values(data_set, variable, [&](double value) {
        if (span != nullptr) {
            if (!read_one) span->first = value;
            span->last = value;
        }
        read_one = true;
        status = check_value(&check, value);
        return status == INFER_FIT;
    });
    if (read != INFER_FIT) return read;
    if (status != INFER_FIT) return status;
    return check.gaps ? INFER_SERIES_GAPS : INFER_FIT;
}

// The guess: a scan for the closest triple, the guess from it, and a verification pass
// that checks the weekday variants alongside when the guess may try them, so that the data
// set is read twice at most.
int guess_rows(DataSetView* data_set, int variable, IntervalSpec* interval, IntervalAttributes* attributes) {
    inference::SeriesScan scan;
    int order = INFER_FIT;
    int read = read_values(data_set, variable, [&](double value) {
        order = inference::scan_series_value(&scan, value);
        return order == INFER_FIT;
    });
    if (read != INFER_FIT) return read;
    if (order != INFER_FIT) return order;
    if (scan.count < 3) return INFER_SERIES_TOO_FEW;
    const double first = scan.triple[0];
    if (guess_interval(first, scan.triple[1], scan.triple[2], interval, attributes) != INFER_FIT) {
        return INFER_SERIES_NONE;
    }

    // checks[0] verifies the guess, checks[1..4] the weekday variants in their order.
    constexpr int kVariants = sizeof inference::WEEKDAY_VARIANTS / sizeof inference::WEEKDAY_VARIANTS[0];
    SeriesCheck checks[1 + kVariants];
    int statuses[1 + kVariants] = {};
    checks[0] = inference::series_check(interval);
    const bool datetime = interval->domain == DOMAIN_SECONDS;
    for (int k = 0; k < kVariants; ++k) {
        checks[1 + k] = inference::series_check(&inference::candidate(inference::WEEKDAY_VARIANTS[k], datetime));
    }
    const bool variants = inference::tries_weekday_variants(*interval);
    const int used = variants ? 1 + kVariants : 1;
    read = read_values(data_set, variable, [&](double value) {
        for (int k = 0; k < used; ++k) {
            if (statuses[k] == INFER_FIT) statuses[k] = check_value(&checks[k], value);
        }
        return statuses[0] == INFER_FIT;
    });
    if (read != INFER_FIT) return read;
    if (statuses[0] != INFER_FIT) return INFER_SERIES_NONE;
    if (!checks[0].gaps) return INFER_FIT;
    if (!variants) return INFER_SERIES_GAPS;
    for (int k = 1; k < used; ++k) {
        if (statuses[k] == INFER_FIT) {
            return inference::take_weekday_variant(interval, *checks[k].interval, checks[k].gaps, first, attributes);
        }
    }
    return INFER_SERIES_GAPS;
}

// Opens the data set the name gives, finds its numeric variable, hands both to `work` and
// closes the data set: 102 to 105 when it gets no further, else what `work` answers.
template <typename Work>
int with_named_variable(const char* name, int name_length, const char* variable_name, int variable_length,
                        Work&& work) {
    if (name == nullptr || name_length < 1) return INFER_BAD_DATA_SET_NAME;
    NamePart parts[2];
    std::memset(parts, 0, sizeof parts);
    int count = 0;
    char work_area[16] = {};
    if (host_split_name(NAME_KIND_DATA_SET, name, name_length, &count, 2, parts, work_area) != 0 || count < 1 ||
        count > 2) {
        return INFER_BAD_DATA_SET_NAME;
    }
    // One part is a member of the host's default library. The open record holds a libref of
    // 8 characters and a member of 32: a longer name is refused, never cut to another one.
    const NamePart* libref = count == 2 ? &parts[0] : nullptr;
    const NamePart& member = parts[count - 1];
    const int libref_length = libref != nullptr ? libref->length : 0;
    if (data_set_name_fault(libref_length, member.length) != DATASET_NAME_FITS) return INFER_BAD_DATA_SET_NAME;
    ViewReader reader{};
    if (open_data_set(libref != nullptr ? libref->text : "", libref_length, member.text, member.length,
                      OPEN_FLAGS_VARIABLE_SCAN, &reader.view) != 0) {
        return INFER_DATA_SET_NOT_OPENED;
    }
    int status = INFER_BAD_VARIABLE;
    int number = 0;
    VariableDescriptor info;
    if (variable_name != nullptr && variable_length >= 1 &&
        find_data_set_variable(reader.view, variable_name, variable_length, &number, &info) >= 0 && number >= 1) {
        if (info.type != VARIABLE_NUMERIC) {
            status = INFER_NOT_NUMERIC;
        } else {
            host_dataset_binding_finish(reader.view);
            status = work(reader.view, number);
        }
    }
    close_data_set(&reader);
    return status;
}

void clear_results(IntervalSpec* interval, IntervalAttributes* attributes) {
    std::memset(interval, 0, sizeof *interval);
    if (attributes != nullptr) std::memset(attributes, 0, sizeof *attributes);
}

void clear_span(ValueSpan* span) {
    if (span != nullptr) span->first = span->last = MISSING;
}

}  // namespace

int guess_interval_of_variable(const char* data_set_name, int name_length, const char* variable_name,
                               int variable_length, IntervalSpec* interval, IntervalAttributes* attributes) {
    if (interval == nullptr) return INFER_SERIES_NONE;
    clear_results(interval, attributes);
    return with_named_variable(data_set_name, name_length, variable_name, variable_length,
                               [&](DataSetView* data_set, int number) {
                                   return guess_rows(data_set, number, interval, attributes);
                               });
}

int guess_interval_of_open_variable(DataSetView* data_set, int variable_number, IntervalSpec* interval,
                                    IntervalAttributes* attributes) {
    if (interval == nullptr) return INFER_SERIES_NONE;
    clear_results(interval, attributes);
    if (data_set == nullptr) return INFER_DATA_SET_NOT_OPENED;
    if (const int status = numeric_variable(data_set, variable_number); status != INFER_FIT) return status;
    return guess_rows(data_set, variable_number, interval, attributes);
}

int verify_interval_of_variable(const char* data_set_name, int name_length, const char* variable_name,
                                int variable_length, const IntervalSpec* interval, ValueSpan* span) {
    clear_span(span);
    if (interval == nullptr) return INFER_SERIES_NONE;
    return with_named_variable(data_set_name, name_length, variable_name, variable_length,
                               [&](DataSetView* data_set, int number) {
                                   return verify_rows(data_set, number, *interval, span);
                               });
}

int verify_interval_of_open_variable(DataSetView* data_set, int variable_number, const IntervalSpec* interval,
                                     ValueSpan* span) {
    clear_span(span);
    if (interval == nullptr) return INFER_SERIES_NONE;
    if (data_set == nullptr) return INFER_DATA_SET_NOT_OPENED;
    if (const int status = numeric_variable(data_set, variable_number); status != INFER_FIT) return status;
    return verify_rows(data_set, variable_number, *interval, span);
}

int check_variable_against_interval(DataSetView* data_set, int variable_number, const IntervalSpec* interval) {
    if (interval == nullptr) return INFER_SERIES_NONE;
    if (data_set == nullptr || numeric_variable(data_set, variable_number) != INFER_FIT) return INFER_READ_FAILED;
    return verify_rows(data_set, variable_number, *interval, nullptr);
}
