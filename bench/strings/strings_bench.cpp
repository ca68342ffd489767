// Hot paths of the text layer: appending, converting short texts through the
// internal buffer, and reference counting.
#include <benchmark/benchmark.h>

#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/strings/string.h"

namespace {

void AppendUnits(benchmark::State& state) {
  for (auto _ : state) {
    tqr::String s;
    for (int64_t i = 0; i < state.range(0); ++i) s += u'x';
    benchmark::DoNotOptimize(s.c_str());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(AppendUnits)->RangeMultiplier(10)->Range(10, 100000)->Complexity(benchmark::oN);

void ShortToUtf8(benchmark::State& state) {
  tqr::String text(u"a short text of less than sixty-four units");
  tqr::I_Converter* utf8 = tqr::GetConverter_UTF8();
  for (auto _ : state) {
    tqr::StFromUTF16 narrow(text, utf8);
    benchmark::DoNotOptimize(narrow.c_str());
  }
}
BENCHMARK(ShortToUtf8);

void CompareEqual(benchmark::State& state) {
  tqr::String a(std::u16string(static_cast<size_t>(state.range(0)), u'q').c_str());
  tqr::String b(a);
  for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(CompareEqual)->Arg(16)->Arg(1024);

}  // namespace
