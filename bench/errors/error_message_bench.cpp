// Cost of turning an error code into its message: catalogue lookup alone,
// a formatted message with parameters, and a code outside the catalogue.
#include <benchmark/benchmark.h>

#include "zkernel/errors/error_message_formatter.h"
#include "zkernel/errors/error_table.h"
#include "zkernel/errors/message_language.h"
#include "zkernel/strings/init_backpointers.h"

namespace {

void BM_FindErrorRow(benchmark::State& state) {
  uint32_t codes[] = {0x00000, 0x70503, 0x9952D, 0xF0000, 0x42501, 0x74500, 0x12345};
  for (auto _ : state)
    for (uint32_t code : codes) benchmark::DoNotOptimize(tqr::FindErrorRow(code));
}
BENCHMARK(BM_FindErrorRow);

void BM_FormatErrorMessage(benchmark::State& state) {
  tqr::InitBackpointers();
  tqr::SetGlobalLanguageID(static_cast<uint32_t>(state.range(0)));
  const char16_t* const params[4] = {u"column_name", u"table_name", u"UNKNOWN", u"UNKNOWN"};
  for (auto _ : state) benchmark::DoNotOptimize(tqr::FormatErrorMessageU(0x23501, params));
  tqr::SetGlobalLanguageID(tqr::kLanguageEnglish);
}
BENCHMARK(BM_FormatErrorMessage)->Arg(tqr::kLanguageEnglish)->Arg(tqr::kLanguageRussian);

void BM_FormatUnknownCode(benchmark::State& state) {
  tqr::InitBackpointers();
  const char16_t* const params[4] = {u"Raised by user.", u"UNKNOWN", u"UNKNOWN", u"UNKNOWN"};
  for (auto _ : state) benchmark::DoNotOptimize(tqr::FormatErrorMessageU(0x50001, params));
}
BENCHMARK(BM_FormatUnknownCode);

}  // namespace

BENCHMARK_MAIN();
