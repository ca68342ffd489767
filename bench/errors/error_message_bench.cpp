// Cost of turning an error code into its message: catalogue lookup alone,
// a formatted message with parameters, and a code outside the catalogue.
#include <benchmark/benchmark.h>

#include "zkernel/base/errors/error_message_formatter.h"
#include "zkernel/base/errors/error_table.h"
#include "zkernel/base/errors/message_language.h"
#include "zkernel/text/strings/init_backpointers.h"
#include "zshared/foundation/errors/error_codes.h"

namespace {

void BM_FindErrorRow(benchmark::State& state) {
  uint32_t codes[] = {tqr::ERR_OK,
                      tqr::ERR_TABLE_NOT_FOUND,
                      tqr::ERR_JOURNALED_PAGE_NOT_UNIQUE,
                      tqr::ERR_CONFIG_FILE_ERROR,
                      tqr::ERR_SYNTAX_ERROR,
                      tqr::ERR_ADMIN_CREDENTIALS_NOT_FOUND,
                      0x12345};
  for (auto _ : state)
    for (uint32_t code : codes) benchmark::DoNotOptimize(tqr::FindErrorRow(code));
}
BENCHMARK(BM_FindErrorRow);

void BM_FormatErrorMessage(benchmark::State& state) {
  tqr::InitBackpointers();
  tqr::SetGlobalLanguageID(static_cast<uint32_t>(state.range(0)));
  const char16_t* const params[4] = {u"column_name", u"table_name", u"UNKNOWN", u"UNKNOWN"};
  for (auto _ : state)
    benchmark::DoNotOptimize(tqr::FormatErrorMessageU(tqr::ERR_CONSTRAINT_NOT_NULL_VIOLATION, params));
  tqr::SetGlobalLanguageID(tqr::kLanguageEnglish);
}
BENCHMARK(BM_FormatErrorMessage)->Arg(tqr::kLanguageEnglish)->Arg(tqr::kLanguageRussian);

void BM_FormatUnknownCode(benchmark::State& state) {
  tqr::InitBackpointers();
  const char16_t* const params[4] = {u"Raised by user.", u"UNKNOWN", u"UNKNOWN", u"UNKNOWN"};
  for (auto _ : state)
    benchmark::DoNotOptimize(tqr::FormatErrorMessageU(tqr::ERR_USER_EXCEPTION + 1, params));
}
BENCHMARK(BM_FormatUnknownCode);

}  // namespace

BENCHMARK_MAIN();
