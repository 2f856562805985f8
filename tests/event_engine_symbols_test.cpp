// The holiday module carries the whole event engine: the routines a host procedure calls
// are in its symbol table, while it still exports only its two entry points.
#include <gtest/gtest.h>

#include <elf.h>

#include <set>
#include <string>

#include "tests/elf_symbols.h"

namespace {

const std::string kModulePath = std::string(CAL_MODULE_DIR) + "/calendar_events.so";

// Whether a symbol of the table is the routine `name` (plain, or as a mangled C++ name,
// where the identifier stands after its length).
bool carries(const std::set<std::string>& symbols, const std::string& name) {
    const std::string mangled = std::to_string(name.size()) + name;
    for (const std::string& symbol : symbols) {
        if (symbol == name || (symbol.rfind("_Z", 0) == 0 && symbol.find(mangled) != std::string::npos)) {
            return true;
        }
    }
    return false;
}

TEST(EventEngineInModule, SeriesStatisticsAreCarriedNotExported) {
    const std::set<std::string> symbols = e2e::defined_symbols(kModulePath, SHT_SYMTAB);
    ASSERT_FALSE(symbols.empty()) << kModulePath << " has no symbol table";
    for (const char* routine :
         {"select_order_statistics", "select_order_statistics_wide", "accumulate_by_period",
          "accumulate_row", "fill_missing_by_statistic", "median_of_series",
          "summarize_groups_sorted", "summarize_groups_indexed", "combine_group_summaries",
          "index_occupancy_map", "check_time_id_spacing", "check_time_id_spacing_alt",
          "evaluate_event_by_name", "evaluate_outlier_event", "evaluate_event_matrix", "summarize_event_vector"}) {
        EXPECT_TRUE(carries(symbols, routine)) << routine;
    }
    EXPECT_EQ(e2e::exported_symbols(kModulePath), (std::set<std::string>{"mcn_main", "hxvercn1"}));
}

// The inference over a data set's variable has no caller in any module; the holiday module
// carries it for a host procedure.
TEST(EventEngineInModule, VariableInferenceIsCarried) {
    const std::set<std::string> symbols = e2e::defined_symbols(kModulePath, SHT_SYMTAB);
    ASSERT_FALSE(symbols.empty()) << kModulePath << " has no symbol table";
    for (const char* routine : {"guess_interval_of_variable", "guess_interval_of_open_variable",
                                "verify_interval_of_variable", "verify_interval_of_open_variable",
                                "check_variable_against_interval"}) {
        EXPECT_TRUE(carries(symbols, routine)) << routine;
    }
}

TEST(EventEngineInModule, ScratchFileAndWriterRoutinesAreCarried) {
    const std::set<std::string> symbols = e2e::defined_symbols(kModulePath, SHT_SYMTAB);
    ASSERT_FALSE(symbols.empty()) << kModulePath << " has no symbol table";
    for (const char* routine :
         {"open_utility_files", "transpose_utility_file", "copy_strided", "write_view_to_utility_file",
          "write_view_columns_to_utility_file", "read_utility_file_to_view", "read_utility_file_to_rows",
          "define_all_event_output_variables", "define_event_output_variables", "summarize_event_features",
          "write_event_rows", "event_type_keyword", "slope_keyword", "reset_output_row_timing"}) {
        EXPECT_TRUE(carries(symbols, routine)) << routine;
    }
}

// The statement drivers and the parser's action routine have no caller in any module; the
// holiday module carries them for a host procedure.
TEST(EventEngineInModule, StatementDriversAreCarriedNotExported) {
    const std::set<std::string> symbols = e2e::defined_symbols(kModulePath, SHT_SYMTAB);
    ASSERT_FALSE(symbols.empty()) << kModulePath << " has no symbol table";
    for (const char* routine : {"build_events_from_statements", "run_datekey_statements",
                                "statement_list_parse_callback", "lookup_counted_string"}) {
        EXPECT_TRUE(carries(symbols, routine)) << routine;
    }
    EXPECT_EQ(e2e::exported_symbols(kModulePath), (std::set<std::string>{"mcn_main", "hxvercn1"}));
}

// The output tables have no caller in any module; the holiday module carries them for a
// host procedure.
TEST(EventEngineInModule, OutputTableRoutinesAreCarried) {
    const std::set<std::string> symbols = e2e::defined_symbols(kModulePath, SHT_SYMTAB);
    ASSERT_FALSE(symbols.empty()) << kModulePath << " has no symbol table";
    for (const char* routine :
         {"create_event_output_tables", "create_event_dummy_tables", "create_event_dummy_table",
          "compute_event_regressors", "supply_dummy_table_row", "write_event_definition_rows",
          "create_event_definition_table", "release_event_output_buffers"}) {
        EXPECT_TRUE(carries(symbols, routine)) << routine;
    }
}

}  // namespace
