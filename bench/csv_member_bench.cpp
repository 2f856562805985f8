// Reading a large CSV member: a million rows (a date, a datetime, a whole number, a
// decimal number and a short text: about 50 MB) beside the CSV library's own scan of the
// same text with callbacks that do nothing, the floor. The host reads a member in one pass
// straight into its columns: the aim is within 2x of the scan, with the member it keeps
// within about 3x of the text (the counter bytes_per_text_byte).
#include <benchmark/benchmark.h>
#include <csv.h>

#include <cstdio>
#include <string>

#include "bench/member_file_reads.h"
#include "host/csv_members.h"

namespace {

const std::string& large_csv() {
    static const std::string text = [] {
        std::string csv = "DAY:DATE9.,STAMP:DATETIME,COUNT,AMOUNT,NOTE\n";
        char row[128];
        for (int i = 0; i < 1'000'000; ++i) {
            const int year = 1990 + i % 40, month = 1 + i % 12, day = 1 + i % 28;
            std::snprintf(row, sizeof row, "%d-%02d-%02d,%d-%02d-%02dT%02d:%02d:%02d,%d,%d.%02d,n%d\n", year, month,
                          day, year, month, day, i % 24, i % 60, (i * 7) % 60, i, i % 100000, i % 100, i % 1000);
            csv += row;
        }
        return csv;
    }();
    return text;
}

void ignore_field(void*, std::size_t, void*) {}
void ignore_row(int, void*) {}

void BM_CsvScanFloor(benchmark::State& state) {
    const std::string& text = large_csv();
    for (auto _ : state) {
        csv_parser parser;
        csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
        benchmark::DoNotOptimize(csv_parse(&parser, text.data(), text.size(), ignore_field, ignore_row, nullptr));
        csv_fini(&parser, ignore_field, ignore_row, nullptr);
        csv_free(&parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void report(benchmark::State& state, const refhost::CsvMember& member, std::size_t text_size) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_size));
    state.counters["bytes_per_text_byte"] = static_cast<double>(member.bytes()) / static_cast<double>(text_size);
}

void BM_CsvMemberFromText(benchmark::State& state) {
    const std::string& text = large_csv();
    refhost::CsvMember member;
    for (auto _ : state) {
        member = refhost::CsvMember{};
        if (const int status = refhost::read_csv_member(text, &member); status != 0) {
            return state.SkipWithError(("status " + std::to_string(status)).c_str());
        }
    }
    report(state, member, text.size());
}

void BM_CsvMemberFromFile(benchmark::State& state) {
    refhost::CsvMember member;
    time_member_file_reads(state, large_csv(), &member);
    report(state, member, large_csv().size());
}

BENCHMARK(BM_CsvScanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvMemberFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvMemberFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
