// A folder of CSV members for one test, for a libref to map to: named after the prefix, the
// process and the running test, so that tests running side by side never share one, and
// removed with everything in it when the test is done.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace refhost {

struct CsvFolder {
    std::filesystem::path path;

    explicit CsvFolder(const std::string& prefix = "cal") {
        path = std::filesystem::temp_directory_path() /
               (prefix + "_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~CsvFolder() { std::filesystem::remove_all(path); }
    CsvFolder(const CsvFolder&) = delete;
    CsvFolder& operator=(const CsvFolder&) = delete;

    // Writes a file of the folder (a member is its lower-case name with ".csv").
    void write(const std::string& file, const std::string& text) const {
        std::ofstream(path / file, std::ios::binary) << text;
    }
};

}  // namespace refhost
