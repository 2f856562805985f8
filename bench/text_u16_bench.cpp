// The UTF-16 text library on the paths the holiday names take: a localized name looked up
// in the holiday journal (25 texts read, justified and compared ignoring case), and the
// character-class tests with and without the host's national-language object.
#include <benchmark/benchmark.h>

#include <string>

#include "frame/text_u16.h"
#include "host/testing/bound_host.h"

namespace {

int lookup(const std::u16string& name) {
    JournalRequest request{};
    request.flags = JOURNAL_REQUEST_FLAGS;
    MessageJournal* journal =
        mcn_host_environment->open_journal(mcn_host_environment, &request, 0, "HOLIDAYJnl");
    int code = 0;
    for (std::uint32_t id = 0x857FC014u; id <= 0x857FC02Cu && code == 0; ++id) {
        char16_t text[32];
        if (journal_message_text(journal, id, text, 32, nullptr) != 0) continue;
        std::int64_t length = 0;
        justify_field_u16(text, 32, 'l', &length, nullptr);
        if (equal_ignore_case_u16(text, length, name.data(), static_cast<std::int64_t>(name.size()))) {
            code = static_cast<int>(id - 0x857FC000u);
        }
    }
    journal->close(journal);
    return code;
}

void BM_LocalizedHolidayLookup(benchmark::State& state) {
    refhost::HostSettings settings;
    settings.with_nls = state.range(0) != 0;
    refhost::BoundHost bound(settings);
    const std::u16string name = u"juneteenthusps";  // the last id: every text is read
    for (auto _ : state) benchmark::DoNotOptimize(lookup(name));
}
BENCHMARK(BM_LocalizedHolidayLookup)->Arg(0)->Arg(1);

void BM_ClassTestsBmp(benchmark::State& state) {
    refhost::HostSettings settings;
    settings.with_nls = state.range(0) != 0;
    refhost::BoundHost bound(settings);
    for (auto _ : state) {
        int count = 0;
        for (std::uint32_t c = 0; c <= 0xFFFF; ++c) count += is_alpha_u16(c) + is_digit_u16(c);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 0x10000 * 2);
}
BENCHMARK(BM_ClassTestsBmp)->Arg(0)->Arg(1);

}  // namespace
