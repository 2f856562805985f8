// Timing the reference host's reading of a data-set member from its file, as it reads the
// file the first time a call opens the member.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/csv_members.h"

// Writes `text` to a temporary file of its own and reads it into a member once per
// iteration; the member of the last read is left in `member`. A failed read ends the
// benchmark with its status. The file is removed in every case.
inline void time_member_file_reads(benchmark::State& state, const std::string& text, refhost::CsvMember* member) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cal_bench_member_" + std::to_string(::getpid()) + ".csv");
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        *member = refhost::CsvMember{};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int status = refhost::read_csv_member_file(fd, member);
        ::close(fd);
        if (status != 0) {
            std::filesystem::remove(path);
            return state.SkipWithError(("status " + std::to_string(status)).c_str());
        }
    }
    std::filesystem::remove(path);
}
