// Test fixture for the output tables: plays the host procedure that owns the input view,
// the time ID and the output data sets. A Procedure puts an input CSV into WORK, opens it
// and binds its time-ID variable to TimeIdVariable::value and its copied variables to the
// values array that InputViewContext +784 points to, as the host's binding does, and
// fills the three records (time ID and interval, the input context with its fill mode and
// last time ID, the copied-variable list). It also opens output data sets, attaches dummy
// and event-definition tables to a set, builds the range of the time values, and reads a
// written member back as CSV.
//
// Make it while a host is current and bound (refhost::BoundHost); it closes the input when
// it goes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "events/datasets/event_data_sets.h"
#include "events/evaluation/event_axis.h"
#include "events/sets/event_set.h"
#include "events/statements/output_table_records.h"
#include "frame/allocation.h"
#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "host/datasets.h"
#include "host/host.h"
#include "host/output_datasets.h"
#include "host/testing/alloc_sweep.h"
#include "interval/interval_names.h"

namespace procedure_testing {

struct ProcedureSetup {
    std::string csv;                       // the input's CSV text ("" : no input view)
    std::string member = "INPUT";          // its WORK member
    std::string time_id = "DATE";          // the time-ID variable; "" gives the time ID no name
    std::string label;                     // the time ID's label
    std::string format;                    // its display format and width
    int format_width = 0;
    std::string interval = "DAY";          // the interval of the axis and its alignment
    std::string alignment = "B";
    bool match = true;                     // input rows meet time points by time ID
    std::vector<std::string> copied;       // variables copied into the dummy tables
    std::vector<std::string> attributes;   // variables every layout copies first
    std::int32_t fill_mode = 0;
    double fill_value = 0;
};

class Procedure {
public:
    Procedure(refhost::Host& host, const ProcedureSetup& setup) : host_(host) {
        std::memset(&time_id, 0, sizeof time_id);
        std::memset(&input, 0, sizeof input);
        std::memset(&copied, 0, sizeof copied);
        time_id.value = MISSING;
        put_text(setup.time_id, time_id.name, sizeof time_id.name, &time_id.name_length);
        put_text(setup.label, time_id.label, sizeof time_id.label, &time_id.label_length);
        put_text(setup.format, time_id.format_name, sizeof time_id.format_name, &time_id.format_name_length);
        time_id.format_width = static_cast<std::int16_t>(setup.format_width);
        time_id.match_by_time_id = setup.match ? 1 : 0;
        EXPECT_EQ(parse_interval_name(setup.interval.data(), static_cast<int>(setup.interval.size()), &time_id.interval), 0)
            << setup.interval;
        std::memset(time_id.alignment, ' ', sizeof time_id.alignment);
        std::memcpy(time_id.alignment, setup.alignment.data(), std::min(setup.alignment.size(), sizeof time_id.alignment));
        input.fill_mode = setup.fill_mode;
        input.fill_value = setup.fill_value;
        input.last_time_id = MISSING;
        values_.assign(setup.copied.size(), MISSING);
        input.copied_values = values_.empty() ? nullptr : values_.data();
        entries_.assign(setup.copied.size(), CopiedVariable{});
        copied.count = static_cast<std::int32_t>(setup.copied.size());
        copied.entries = entries_.empty() ? nullptr : entries_.data();
        if (!setup.csv.empty()) open_input(setup);
    }
    ~Procedure() {
        close_outputs();
        close_data_set(&input.reader);
    }
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    // The axis of the time ID's interval over these time values.
    EvaluationRange range(const std::vector<double>& times) {
        times_ = times;
        EvaluationRange range{};
        range.axis.interval_record = time_id.interval;
        range.start = times_.empty() ? MISSING : times_[0];
        range.explicit_times = times_.data();
        range.points = static_cast<std::int64_t>(times_.size());
        return range;
    }

    // An output data set of WORK, opened as the procedure opens its outputs.
    DataSetView* output(const std::string& member) {
        DataSetView* view = nullptr;
        EXPECT_EQ(host_.output_data_sets().open_output("", member, &view), 0) << member;
        outputs_.push_back(view);
        return view;
    }

    // Closes every output opened here (their members are written).
    void close_outputs() {
        for (DataSetView* view : outputs_) host_dataset_close(view, 0);
        outputs_.clear();
    }

    // A dummy table of the set written to WORK.member, with the summary when asked (its
    // name "" gives _SUMMARY_), appended to the set's dummy tables.
    EventDataSetNode* add_dummy_table(EventSet* set, const std::string& member, bool summary = false,
                                      const std::string& summary_name = "") {
        EventDataSetNode* node = append_node(set, &set->statements.dummy_tables, member);
        set->statements.dummy_output_given = 1;
        if (summary) {
            node->output_name_given = 1;
            node->output_name.length = static_cast<std::int16_t>(std::min<std::size_t>(summary_name.size(), 32));
            std::memset(node->output_name.text, ' ', sizeof node->output_name.text);
            std::memcpy(node->output_name.text, summary_name.data(), static_cast<std::size_t>(node->output_name.length));
        }
        return node;
    }

    // An event-definition table of the set written to WORK.member.
    EventDataSetNode* add_definition_table(EventSet* set, const std::string& member) {
        EventDataSetNode* node = append_node(set, &set->statements.definition_tables, member);
        set->statements.definition_table_given = 1;
        return node;
    }

    // The CSV text of a WORK member ("<none>" when there is none).
    std::string member_text(const std::string& member) const {
        const std::string* text = host_.data_sets().work_member(member);
        return text != nullptr ? *text : "<none>";
    }

    TimeIdVariable time_id;
    InputViewContext input;
    CopiedVariableList copied;

private:
    template <typename Length>
    static void put_text(const std::string& text, char* field, std::size_t size, Length* length) {
        std::memset(field, ' ', size);
        const std::size_t n = std::min(text.size(), size);
        std::memcpy(field, text.data(), n);
        *length = static_cast<Length>(n);
    }

    int variable_number(const std::string& name) {
        int number = 0;
        VariableDescriptor info;
        EXPECT_EQ(find_data_set_variable(input.reader.view, name.data(), static_cast<int>(name.size()), &number, &info), 0)
            << name;
        return number;
    }

    void open_input(const ProcedureSetup& setup) {
        host_.data_sets().put_work_member(setup.member, setup.csv);
        ViewReader& reader = input.reader;
        ASSERT_EQ(open_data_set("WORK", 4, setup.member.data(), static_cast<int>(setup.member.size()),
                                OPEN_FLAGS_VARIABLE_SCAN, &reader.view),
                  0);
        ASSERT_EQ(begin_row_binding(&reader, static_cast<int>(setup.copied.size()) + 1), 0);
        if (!setup.time_id.empty()) {
            ASSERT_EQ(bind_row_variable(&reader, variable_number(setup.time_id), &time_id.value, 8), 0);
        }
        for (std::size_t k = 0; k < setup.copied.size(); ++k) {
            entries_[k].number = static_cast<std::uint32_t>(variable_number(setup.copied[k]));
            ASSERT_EQ(bind_row_variable(&reader, static_cast<int>(entries_[k].number), &values_[k], 8), 0);
        }
        finish_row_binding(&reader);
        for (const std::string& name : setup.attributes) attributes_.push_back(variable_number(name));
        input.attribute_count = static_cast<std::uint32_t>(attributes_.size());
        input.attributes = attributes_.empty() ? nullptr : attributes_.data();
        // The input's last time ID (its last row's, missing or not), as the procedure knows
        // it; then back to its start.
        host_dataset_set_mode(reader.view, DATASET_MODE_READ);
        while (read_data_set_row(&reader, READ_NEXT) == ROW_READ) input.last_time_id = time_id.value;
        host_dataset_set_mode(reader.view, DATASET_MODE_READ);
        time_id.value = MISSING;
        std::fill(values_.begin(), values_.end(), MISSING);
    }

    EventDataSetNode* append_node(EventSet* set, EventDataSetNode** list, const std::string& member) {
        auto* node = static_cast<EventDataSetNode*>(take_pool_block(set->owner_pool, sizeof(EventDataSetNode), 0));
        EXPECT_NE(node, nullptr);
        if (node == nullptr) return nullptr;
        while (*list != nullptr) list = &(*list)->next;
        *list = node;
        bind_data_set_node(node, output(member));
        return node;
    }

    refhost::Host& host_;
    std::vector<double> values_;
    std::vector<CopiedVariable> entries_;
    std::vector<std::int32_t> attributes_;
    std::vector<double> times_;
    std::vector<DataSetView*> outputs_;
};

// What the allocation sweep expects of a failed allocation while output tables are laid out
// and filled: the row buffers (`row_bytes` for the events and the summary, `copied_bytes`
// for the copied variables) raise with severity 9, the transposition's buffers are only
// reported, a sub-pool the host cannot make is a failed host call with severity 9, and
// every other site answers `others`.
inline refhost::SweepSite output_tables_sweep_site(const refhost::Host::InjectedFailure& failed,
                                                   std::int64_t row_bytes, std::int64_t copied_bytes,
                                                   refhost::SweepSite others) {
    if (failed.allocator == "scratch allocator") {
        if (failed.size == row_bytes || failed.size == copied_bytes) return refhost::SweepSite{.severity = 9};
        return refhost::SweepSite{.report_only = true};
    }
    if (failed.allocator == "sub-pool" && failed.flags == 0) {
        return refhost::SweepSite{.error = ERR_HOST_CALL_FAILED, .severity = 9};
    }
    return others;
}

}  // namespace procedure_testing
