// The host's output data sets (output_datasets.cpp): members opened for output by a host
// procedure, their layouts, the rows appended through a layout and posted through the
// view, and the CSV member written when the data set is closed.
//
// Opening. A host procedure (a test, a tool) opens LIBREF.MEMBER for output with
// open_output; the modules never open one themselves. Names follow the rules of the data
// sets (datasets.h); the member need not exist and is replaced on close.
//
// Layout. host_layout_create(data set, count, 32, &layout) gives an OutputLayout for at
// most `count` variables (one layout per data set); host_variable_descriptor_init resets a
// VariableDescriptor; host_layout_add_variable(layout, descriptor, 0, buffer, length, 0, 0)
// adds the descriptor's variable bound to the buffer: numeric (type 1) of length 8, or
// character (type 2) of 1 to 256 bytes, with a name of the data-set rules not yet used,
// its label and its display format; host_layout_finish ends it.
// host_layout_copy_attributes(layout, input view, list, count, 0) adds, before the
// module's variables, `count` variables of an open input data set, the list holding their
// 32-bit variable numbers: each takes the input variable's name, label, display format,
// type and length, and its value in a row appended is the input's value in its row in
// hand (MISSING, or empty, when the input has none). Creating a layout counts
// as one allocation for the fault injection (a failed one answers with the failed size
// set, as the host's allocators do).
//
// Rows. host_dataset_append(layout, 0) takes the values of the bound buffers as the row
// in hand (character values without trailing blanks, cut at a NUL); the view's write
// operation (slot 3) posts the row in hand to the data set. A post without a row in hand,
// or a second post of the same row, is refused.
//
// Fetching. host_dataset_fetch(reader) reads the next row of the reader's view with the
// view's read operation and makes it the view's fetched row (null at the end): the
// answer is the read's status.
//
// Attributes. host_dataset_attribute(data set, 22, &label) sets the data set's label (a
// DataSetLabel); attribute 14 reads it back.
//
// Closing. host_dataset_close writes the member as CSV when the layout was finished with a
// variable at least (otherwise the member is left as it was): the
// header cells are the names, with ":FORMATw." for a variable that has a display format
// ("_STARTDATE_:DATE9.", "_STARTDT_:DATETIME."); numeric columns of the DATE and DATETIME
// formats hold ISO dates and datetimes where the value is a whole day or second inside the
// calendar (other values as numbers); numbers are written in their shortest round-trip
// form, missing values as "." or ".A" to ".Z", "._"; character values are quoted when the
// CSV needs it. The labels stay in the host (labels()). The member's cached parse is
// dropped, so that a later open reads what was written.
//
// Failure switches (Host::fail_service): host_dataset_fetch, host_layout_create, host_layout_add_variable,
// host_layout_copy_attributes, host_layout_finish, host_dataset_append, output_write (the view's post).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/dataset_records.h"
#include "host/resources.h"

namespace refhost {

class Host;
class DataSetStore;

inline constexpr int DATASET_ROW_REFUSED = static_cast<int>(0x80008118u);

class OutputDataSetStore final : public ResourceKind {
public:
    OutputDataSetStore();
    ~OutputDataSetStore() override;
    OutputDataSetStore(const OutputDataSetStore&) = delete;
    OutputDataSetStore& operator=(const OutputDataSetStore&) = delete;

    // Opens LIBREF.MEMBER (an empty libref: WORK) for output: 0 with *view, or
    // DATASET_BAD_NAME or DATASET_NO_LIBRARY (*view null).
    int open_output(std::string_view libref, std::string_view member, DataSetView** view);
    std::int64_t open_count() const;

    // The labels of a member this host wrote ("WORK.DAYS"): the data set's and each
    // variable's, by name. Empty when it wrote none of that name.
    struct Labels {
        std::string data_set;
        std::map<std::string, std::string> variables;
    };
    Labels labels(const std::string& name) const;

    void list_live(std::vector<LiveResource>& out) const override;
    void list_leaks(std::vector<std::string>& out) const override;

    struct Output;  // output_datasets.cpp

private:
    friend struct OutputServices;
    friend void install_output_dataset_services(Host& host);
    DataSetStore* data_sets_ = nullptr;  // where members are placed and written
    std::map<const void*, std::unique_ptr<Output>> open_;
    std::map<std::string, Labels> written_;
    // The data-set services of datasets.cpp that the output data sets stand in front of.
    void* input_close_ = nullptr;
    void* input_attribute_ = nullptr;
};

// A numeric value as a cell of the CSV the host writes: "." or ".A" for missing values, an
// ISO date or datetime under `format` DATE or DATETIME when the value is a whole day or
// second inside the calendar, else the shortest text that reads back to the value.
std::string output_cell(double value, std::string_view format);

// Installs the services of the output data sets in front of the data sets' own close and
// attributes (after install_dataset_services).
void install_output_dataset_services(Host& host);

}  // namespace refhost
