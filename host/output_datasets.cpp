// The host's output data sets (output_datasets.h).
#include "host/output_datasets.h"

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "frame/missing.h"
#include "host/csv_members.h"
#include "host/datasets.h"
#include "host/host.h"
#include "host/host_calendar.h"
#include "host/service_support.h"

namespace refhost {

namespace {

// Keeps output data sets open for the modules and turns what they write into CSV members.
// open_output locates the member and hands out a view whose operations hold only post; the
// services installed over the service table then let a module build a layout, append rows and
// close. The order the code needs is layout_create, then add_variable or copy_attributes up to the
// layout's capacity, then layout_finish; only then does append turn the variables' values into one
// staged CSV line, which post adds to the output's rows. close writes a header of names and
// formats followed by those rows as the member, records the labels under the member's name and
// erases the output. Handles that are not open outputs are passed on to the data sets' own close
// and attribute services, saved at install time.
constexpr std::uint64_t OUTPUT_MAGIC = 0x4F55545055544453ull;

// One variable of an output layout. The module's own variables have their value read from `buffer`
// at each append; copied ones have `source` set instead and `buffer` left null.
struct Variable {
    std::string name;
    std::string label;
    std::string format;
    std::int16_t format_width = 0;
    std::int16_t format_decimals = 0;
    std::uint8_t type = VARIABLE_NUMERIC;
    // 8 for numeric variables and 1 to 256 for character ones, as add_variable and copy_attributes
    // enforce.
    int length = 8;
    const void* buffer = nullptr;
    // A variable copied from an input data set (host_layout_copy_attributes): its value is
    // that input's in its row in hand when the row is appended.
    const void* source = nullptr;
    // The input view's 32-bit variable number, looked up again at each append, so an input closed
    // in the meantime yields a missing or empty cell.
    int source_number = 0;
};

// The one layout an output may have. `capacity` caps the variables from add_variable and
// copy_attributes together, and `finished` both allows append and stops further variables.
struct Layout {
    OutputLayout record{};              // first: the modules hold a pointer to it
    OutputDataSetStore::Output* owner = nullptr;
    int capacity = 0;
    bool finished = false;
    std::vector<Variable> variables;
    // Set by append and cleared by post, so each append is posted at most once.
    bool staged = false;                // a row is in hand
    std::string pending;                // its CSV line
};

// A text of a variable descriptor given with its length, without trailing blanks.
std::string text_of(const char* text, std::int64_t length) {
    // A null text or a length of zero or less gives an empty string; "AGE   " with length 6 gives
    // "AGE".
    if (text == nullptr || length <= 0) return {};
    auto n = static_cast<std::size_t>(length);
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

// A character value as the host keeps it: cut at a NUL, without trailing blanks.
std::string character_value(const void* buffer, int length) {
    // Stops at a NUL within `length`, then trims blanks: "AB \0xy" with length 6 gives "AB".
    const auto* text = static_cast<const char*>(buffer);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(length) && text[n] != '\0') ++n;
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

// A CSV field, quoted when a reader would not get it back as it stands.
std::string csv_field(const std::string& value) {
    // Plain means non-empty, free of comma, quote, CR and LF, and neither starting nor ending with
    // a blank or tab; an empty value is also written as an empty field.
    const bool plain = !value.empty() && value.find_first_of(",\"\r\n") == std::string::npos &&
                       value.front() != ' ' && value.front() != '\t' && value.back() != ' ' && value.back() != '\t';
    if (plain || value.empty()) return value;
    // Room for every character doubled plus two enclosing quotes; csv_write returns the count
    // written, which the resize keeps.
    std::string out(value.size() * 2 + 2, '\0');
    out.resize(csv_write(out.data(), out.size(), value.data(), value.size()));
    return out;
}

}  // namespace

// Missing values become "." or "." plus their code letter, and infinities and NaN become "."; a
// whole value within the calendar's range under DATE or DATETIME is written as an ISO date or
// date-time, anything else as the shortest round-trip number. Under DATETIME, 90061 gives day 1
// and 3661 seconds, written as that day's date followed by T01:01:01.
std::string output_cell(double value, std::string_view format) {
    if (is_missing(value)) {
        const char letter = missing_code_letter(value);
        return letter == 0 ? std::string(".") : std::string(".") + letter;
    }
    if (!std::isfinite(value)) return ".";
    if (format == "DATE" || format == "DATETIME") {
        const bool datetime = format == "DATETIME";
        const double day = datetime ? std::floor(value / 86400.0) : value;
        // A fractional value, or a day outside the calendar's range, falls through to the plain
        // number below.
        if (value == std::floor(value) && day >= static_cast<double>(host_calendar::kFirstDay) &&
            day <= static_cast<double>(host_calendar::kLastDay)) {
            std::int64_t year = 0;
            int month = 0, mday = 0;
            host_calendar::date_of_days(static_cast<std::int64_t>(day), &year, &month, &mday);
            char buffer[40];
            int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d", static_cast<long long>(year), month, mday);
            if (datetime) {
                const auto seconds = static_cast<std::int64_t>(value - day * 86400.0);
                n += std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), "T%02d:%02d:%02d",
                                   static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                                   static_cast<int>(seconds % 60));
            }
            return std::string(buffer, static_cast<std::size_t>(n));
        }
    }
    char buffer[40];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string(".");
}

// An open output, owned by open_ and keyed by the address of `view`, which is also the handle the
// modules pass back.
struct OutputDataSetStore::Output {
    DataSetView view{};                 // first: the modules hold a pointer to it
    std::uint64_t magic = OUTPUT_MAGIC;
    DataSetStore::MemberPlace place;
    std::string label;
    std::unique_ptr<Layout> layout;
    std::string rows;                   // the CSV lines of the rows posted
};

OutputDataSetStore::OutputDataSetStore() = default;
OutputDataSetStore::~OutputDataSetStore() = default;

std::int64_t OutputDataSetStore::open_count() const { return static_cast<std::int64_t>(open_.size()); }

// An empty Labels when close never wrote a member under this name.
OutputDataSetStore::Labels OutputDataSetStore::labels(const std::string& name) const {
    auto it = written_.find(name);
    return it == written_.end() ? Labels{} : it->second;
}

// Every output still in open_ is reported as live.
void OutputDataSetStore::list_live(std::vector<LiveResource>& out) const {
    for (const auto& [handle, output] : open_) out.push_back({"output data sets", output->place.name + " open", false});
}

// Every output still in open_ is reported as a leak.
void OutputDataSetStore::list_leaks(std::vector<std::string>& out) const {
    for (const auto& [handle, output] : open_) out.push_back("output data set " + output->place.name + " left open");
}

struct OutputServices {
    static OutputDataSetStore& store() { return host().output_data_sets(); }

    // Only the view address handed out by open_output finds an output.
    static OutputDataSetStore::Output* output_of(const void* handle) {
        auto it = store().open_.find(handle);
        return it == store().open_.end() ? nullptr : it->second.get();
    }

    // The layout behind a handle, with a fault journaled when it is none of an open output.
    static Layout* layout_of(void* handle, const char* service) {
        for (const auto& [key, output] : store().open_) {
            if (output->layout != nullptr && &output->layout->record == handle) return output->layout.get();
        }
        fault(std::string(service) + " on a layout of no open output data set");
        return nullptr;
    }

    static int post(ViewWriter* writer);

    // Reads the next row through the view's read operation; fetched_row points at the reader's row
    // on success and is cleared on any failure.
    static int fetch(void* handle) {
        auto* reader = static_cast<ViewReader*>(handle);
        if (reader == nullptr || reader->view == nullptr || reader->view->operations == nullptr ||
            reader->view->operations->read == nullptr) {
            fault("host_dataset_fetch without a reader of a readable view");
            return DATASET_BAD_ARGUMENT;
        }
        int status = 0;
        if (failing("host_dataset_fetch", DATASET_READ_FAILED, &status)) return status;
        reader->request = READ_NEXT;
        status = reader->view->operations->read(reader);
        reader->view->fetched_row = status == 0 ? reader->row : nullptr;
        return status;
    }

    // `*layout` is cleared first, so every failure leaves it null. A second layout on the same
    // output is refused, and `count` becomes the capacity.
    static int layout_create(void* data_set, int count, int, void** layout) {
        if (layout != nullptr) *layout = nullptr;
        OutputDataSetStore::Output* output = output_of(data_set);
        if (output == nullptr) {
            fault("host_layout_create on a data set not open for output");
            return DATASET_NOT_OPEN;
        }
        if (layout == nullptr || count < 0 || output->layout != nullptr) return DATASET_BAD_ARGUMENT;
        int status = 0;
        if (failing("host_layout_create", DATASET_BAD_ARGUMENT, &status)) return status;
        if (host().allocation_fails("layout", static_cast<std::int64_t>(sizeof(Layout)), 0)) {
            return static_cast<int>(0x80000803u);
        }
        output->layout = std::make_unique<Layout>();
        output->layout->owner = output;
        output->layout->capacity = count;
        *layout = &output->layout->record;
        return 0;
    }

    // Zeroes exactly one VariableDescriptor.
    static void descriptor_init(void* descriptor) {
        if (descriptor != nullptr) std::memset(descriptor, 0, sizeof(VariableDescriptor));
    }

    // Only the buffer's address is kept, so it must stay valid and hold the current value at each
    // append. Numeric variables must be 8 bytes and character ones 1 to 256, with a valid name not
    // already in the layout in any case.
    static int add_variable(void* handle, void* descriptor, int, void* buffer, int length, int, int) {
        Layout* layout = layout_of(handle, "host_layout_add_variable");
        if (layout == nullptr) return DATASET_NOT_OPEN;
        int status = 0;
        if (failing("host_layout_add_variable", DATASET_BAD_ARGUMENT, &status)) return status;
        if (descriptor == nullptr || buffer == nullptr || layout->finished ||
            static_cast<int>(layout->variables.size()) >= layout->capacity) {
            return DATASET_BAD_ARGUMENT;
        }
        const auto& d = *static_cast<const VariableDescriptor*>(descriptor);
        Variable variable;
        variable.name = text_of(d.name, d.name_length);
        variable.label = text_of(d.label, d.label_length);
        // Upper-cased so that output_cell's DATE and DATETIME checks match whatever case the
        // module gives.
        variable.format = upper(text_of(d.format_name, d.format_name_length));
        variable.format_width = d.format_width;
        variable.format_decimals = d.format_decimals;
        variable.type = d.type;
        variable.length = length;
        variable.buffer = buffer;
        const bool numeric = d.type == VARIABLE_NUMERIC && length == 8;
        const bool character = d.type == VARIABLE_CHARACTER && length >= 1 && length <= 256;
        if (!valid_variable_name(variable.name) || !(numeric || character)) return DATASET_BAD_ARGUMENT;
        if (name_taken(layout->variables, variable.name)) return DATASET_BAD_ARGUMENT;
        layout->variables.push_back(std::move(variable));
        return 0;
    }

    // Whether one of the variables has the name already (names match without regard to case).
    static bool name_taken(const std::vector<Variable>& variables, const std::string& name) {
        const std::string key = upper(name);
        for (const Variable& other : variables) {
            if (upper(other.name) == key) return true;
        }
        return false;
    }

    // The input variables named by the attribute list (32-bit variable numbers of the
    // view), each with its name, label, format, type and length, added to the layout
    // before the module's own; their values come from the input's row in hand.
    static int copy_attributes(void* handle, void* view, void* attributes, int count, int) {
        Layout* layout = layout_of(handle, "host_layout_copy_attributes");
        if (layout == nullptr) return DATASET_NOT_OPEN;
        int status = 0;
        if (failing("host_layout_copy_attributes", DATASET_BAD_ARGUMENT, &status)) return status;
        if (layout->finished || count < 0 || (count > 0 && attributes == nullptr) ||
            static_cast<std::int64_t>(layout->variables.size()) + count > layout->capacity) {
            return DATASET_BAD_ARGUMENT;
        }
        const DataSetStore& inputs = *store().data_sets_;
        std::vector<Variable> copied;
        for (int i = 0; i < count; ++i) {
            std::int32_t number = 0;
            // Copied byte by byte, so the list need not be aligned for 32-bit reads.
            std::memcpy(&number, static_cast<const char*>(attributes) + 4 * i, 4);
            const CsvColumn* column = inputs.open_column(view, number);
            if (column == nullptr) return DATASET_NO_VARIABLE;
            Variable variable;
            variable.name = column->name;
            variable.format = column->format;
            variable.format_width = column->format_width;
            variable.format_decimals = column->format_decimals;
            variable.type = column->numeric ? VARIABLE_NUMERIC : VARIABLE_CHARACTER;
            // A character column's width is clamped to the 1 to 256 that add_variable allows.
            variable.length = column->numeric ? 8 : std::clamp(column->width, 1, 256);
            variable.source = view;
            variable.source_number = number;
            if (name_taken(copied, variable.name) || name_taken(layout->variables, variable.name)) {
                return DATASET_BAD_ARGUMENT;
            }
            copied.push_back(std::move(variable));
        }
        for (Variable& variable : copied) layout->variables.push_back(std::move(variable));
        return 0;
    }

    // A copied input variable's cell: its value in the input's row in hand, MISSING (or
    // empty) when the input has none or was closed.
    static std::string input_cell(const Variable& variable) {
        const DataSetStore& inputs = *store().data_sets_;
        const CsvColumn* column = inputs.open_column(variable.source, variable.source_number);
        const std::int64_t row = inputs.row_in_hand(variable.source);
        if (column == nullptr || row == 0) return variable.type == VARIABLE_NUMERIC ? "." : "";
        const auto index = static_cast<std::size_t>(row - 1);
        if (column->numeric) return output_cell(column->numbers[index], variable.format);
        return csv_field(character_value(column->text(index).data(),
                                         static_cast<int>(std::min<std::size_t>(column->text(index).size(), 256))));
    }

    // A second finish is refused, as is any later add_variable or copy_attributes.
    static int layout_finish(void* handle) {
        Layout* layout = layout_of(handle, "host_layout_finish");
        if (layout == nullptr) return DATASET_NOT_OPEN;
        int status = 0;
        if (failing("host_layout_finish", DATASET_BAD_ARGUMENT, &status)) return status;
        if (layout->finished) return DATASET_BAD_ARGUMENT;
        layout->finished = true;
        return 0;
    }

    // Builds a fresh line in `pending` each time, so a second append before post replaces the
    // first row rather than adding another. A layout not yet finished is refused.
    static int append(void* handle, int) {
        Layout* layout = layout_of(handle, "host_dataset_append");
        if (layout == nullptr) return DATASET_NOT_OPEN;
        int status = 0;
        if (failing("host_dataset_append", DATASET_ROW_REFUSED, &status)) return status;
        if (!layout->finished) return DATASET_ROW_REFUSED;
        // The row is taken as its CSV line: the buffers may change before it is posted.
        std::string& line = layout->pending;
        line.clear();
        for (std::size_t i = 0; i < layout->variables.size(); ++i) {
            const Variable& variable = layout->variables[i];
            if (i > 0) line += ',';
            if (variable.source != nullptr) {
                line += input_cell(variable);
            } else if (variable.type == VARIABLE_NUMERIC) {
                double number = 0;
                // Copied byte by byte, so the module's buffer need not be aligned for a double.
                std::memcpy(&number, variable.buffer, 8);
                line += output_cell(number, variable.format);
            } else {
                line += csv_field(character_value(variable.buffer, variable.length));
            }
        }
        line += '\n';
        layout->staged = true;
        return 0;
    }

    // A handle that is no open output is passed to the data sets' own attribute service. Only
    // setting and reading the label are served; any other attribute is refused.
    static int attribute(void* handle, int attribute, void* value) {
        OutputDataSetStore::Output* output = output_of(handle);
        if (output == nullptr) {
            auto input = reinterpret_cast<service_type::host_dataset_attribute*>(store().input_attribute_);
            return input(handle, attribute, value);
        }
        if (value == nullptr) return DATASET_BAD_ARGUMENT;
        if (attribute == DATASET_ATTRIBUTE_SET_LABEL) {
            const auto* label = static_cast<const DataSetLabel*>(value);
            // Clamps the given length to between 0 and the size of the label's text.
            const int length = std::max(0, std::min<int>(label->length, sizeof label->text));
            output->label = character_value(label->text, length);
            return 0;
        }
        if (attribute == DATASET_ATTRIBUTE_LABEL) {
            DataSetLabel label;
            std::memset(label.text, ' ', sizeof label.text);
            // The reply is blank-padded to the full text, with `length` giving the kept label's
            // size.
            std::memcpy(label.text, output->label.data(), output->label.size());
            label.length = static_cast<std::int16_t>(output->label.size());
            std::memcpy(value, &label, sizeof label);
            return 0;
        }
        return DATASET_BAD_ARGUMENT;
    }

    // A handle that is no open output goes to the data sets' own close. The member is written only
    // when the layout is finished and has variables; otherwise the output is dropped with status 0
    // and nothing is written. Erasing destroys the output and its layout, so their handles refer
    // to nothing afterwards.
    static int close(void* handle, int mode) {
        OutputDataSetStore::Output* output = output_of(handle);
        if (output == nullptr) {
            auto input = reinterpret_cast<service_type::host_dataset_close*>(store().input_close_);
            return input(handle, mode);
        }
        OutputDataSetStore& s = store();
        int status = 0;
        // A member needs a header: a layout without variables writes none.
        if (output->layout != nullptr && output->layout->finished && !output->layout->variables.empty()) {
            const Layout& layout = *output->layout;
            OutputDataSetStore::Labels labels;
            labels.data_set = output->label;
            std::string csv;
            for (std::size_t i = 0; i < layout.variables.size(); ++i) {
                const Variable& variable = layout.variables[i];
                if (i > 0) csv += ',';
                csv += variable.name;
                if (!variable.format.empty()) {
                    // A header field is the name alone, or the name, a colon and the format's
                    // text.
                    csv += ':' + format_text(variable.format, variable.format_width, variable.format_decimals);
                }
                labels.variables[variable.name] = variable.label;
            }
            csv += '\n';
            csv += output->rows;
            status = host().data_sets().write_member(output->place, csv);
            // Labels are recorded only for members actually written, even when write_member fails.
            s.written_[output->place.name] = std::move(labels);
        }
        s.open_.erase(handle);
        return status;
    }
};

// Adds the staged line to the output's rows and clears `staged`, so a post without a fresh append
// is refused.
int OutputServices::post(ViewWriter* writer) {
    OutputDataSetStore::Output* output = writer != nullptr ? output_of(writer->view) : nullptr;
    if (output == nullptr) {
        fault("an output view's write with a writer of no open output data set");
        return DATASET_NOT_OPEN;
    }
    int status = 0;
    if (failing("output_write", DATASET_ROW_REFUSED, &status)) return status;
    Layout* layout = output->layout.get();
    if (layout == nullptr || !layout->staged) return DATASET_ROW_REFUSED;
    output->rows += layout->pending;
    layout->staged = false;
    return 0;
}

// `*view` is cleared first; when locate fails, the unsaved Output is destroyed on return and
// nothing is opened.
int OutputDataSetStore::open_output(std::string_view libref, std::string_view member, DataSetView** view) {
    *view = nullptr;
    auto output = std::make_unique<Output>();
    if (const int status = data_sets_->locate(libref, member, &output->place); status != 0) {
        return status;
    }
    // Shared by all outputs: the first three operations are null, so an output view can only be
    // posted to.
    static constexpr DataSetOperations kOperations{nullptr, nullptr, nullptr, &OutputServices::post};
    output->view.operations = &kOperations;
    *view = &output->view;
    open_[&output->view] = std::move(output);
    return 0;
}

// Points the store at the host's data sets and puts the output services in front of theirs.
void install_output_dataset_services(Host& host) {
    ServiceTable& table = host.services();
    OutputDataSetStore& store = host.output_data_sets();
    store.data_sets_ = &host.data_sets();
    // The outputs stand in front of the data sets' own close and attributes.
    store.input_close_ = table.slot(service_id::host_dataset_close.group, service_id::host_dataset_close.slot);
    store.input_attribute_ =
        table.slot(service_id::host_dataset_attribute.group, service_id::host_dataset_attribute.slot);
    HOST_INSTALL(table, host_dataset_close, OutputServices::close);
    HOST_INSTALL(table, host_dataset_attribute, OutputServices::attribute);
    HOST_INSTALL(table, host_layout_create, OutputServices::layout_create);
    HOST_INSTALL(table, host_variable_descriptor_init, OutputServices::descriptor_init);
    HOST_INSTALL(table, host_layout_add_variable, OutputServices::add_variable);
    HOST_INSTALL(table, host_layout_finish, OutputServices::layout_finish);
    HOST_INSTALL(table, host_layout_copy_attributes, OutputServices::copy_attributes);
    HOST_INSTALL(table, host_dataset_append, OutputServices::append);
    HOST_INSTALL(table, host_dataset_fetch, OutputServices::fetch);
}

}  // namespace refhost
