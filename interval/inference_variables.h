// Inference over a numeric variable of a host data set: the interval of its values, read
// observation by observation (the closest triple guesses, every consecutive pair verifies,
// daily data with gaps tries the weekday intervals), or the check of its values against an
// interval the caller gives. The data set is read twice at most and no value is kept.
//
// Each routine comes in two forms: one opens the data set from its name ("LIBREF.MEMBER",
// or "MEMBER" in the host's default library), finds the variable and closes the data set
// before it returns; the other works on a data set the caller opened, changing nothing but
// its reading position. Statuses are those of IntervalInferenceStatus: 0 to 30 as for an
// array of the same values (inference.h), and
//   102 the name is empty, is not libref.member or member, or its libref is longer than 8
//       or its member longer than 32 characters
//   103 the data set cannot be opened
//   104 the variable's name is empty, there is no such variable, or its attributes
//       cannot be read
//   105 the variable is not numeric
//   106 a row or a value cannot be read (in any pass).
// Nothing is allocated and nothing is reported: the host's row access itself reports a
// failed row read to the host.
#pragma once

#include "frame/dataset_records.h"
#include "interval/inference.h"
#include "interval/interval_spec.h"

// What a verification read: the first value and the last one (the value at which the scan
// ended, also when it ended on a failure). Both MISSING when no value was read.
struct ValueSpan {
    double first;
    double last;
};

// Guesses the interval of the variable and verifies every pair against it: the answers of
// guess_interval_of_values on the same values, or 102 to 106. The result and the
// attributes (may be null) are cleared first; a scan that ends early leaves what it found.
int guess_interval_of_variable(const char* data_set_name, int name_length, const char* variable_name,
                               int variable_length, IntervalSpec* interval, IntervalAttributes* attributes);
int guess_interval_of_open_variable(DataSetView* data_set, int variable_number, IntervalSpec* interval,
                                    IntervalAttributes* attributes);

// Verifies the variable against *interval: 0 every pair one interval apart, 1 with gaps, 2,
// 10, 20, 21 as check_variable_against_interval, or 102 to 106. The span, when given,
// receives the first and the last value read.
int verify_interval_of_variable(const char* data_set_name, int name_length, const char* variable_name,
                                int variable_length, const IntervalSpec* interval, ValueSpan* span);
int verify_interval_of_open_variable(DataSetView* data_set, int variable_number, const IntervalSpec* interval,
                                     ValueSpan* span);

// One verification pass over the rows: for each value, missing 10, below the one before it
// 20, equal to it 21, a pair whose count is missing 10, less than one interval apart 2, and
// under a weekday interval a value that is no working day 2. At the end 1 when some pair
// was more than one interval apart, else 0. A row or value that cannot be read, including a
// variable that is not numeric, answers 106.
int check_variable_against_interval(DataSetView* data_set, int variable_number, const IntervalSpec* interval);
