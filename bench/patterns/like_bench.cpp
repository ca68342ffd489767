// LIKE matching on typical patterns and on patterns built to make a
// backtracking matcher slow: runs of '%', many '%'-separated pieces, and a
// long piece after a '%' that almost matches everywhere.
#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <memory>
#include <string>

#include "support/kernel_strings.h"
#include "zkernel/text/patterns/like_match.h"
#include "zkernel/text/strings/locale_icu.h"

namespace {

int Like(std::u16string const& text, std::u16string const& pattern) {
  return tqr::MatchLikePattern(text.data(), static_cast<int32_t>(text.size()), pattern.data(),
                               static_cast<int32_t>(pattern.size()), u'\\');
}

std::u16string const kSentence = u"The quick brown fox jumps over the lazy dog near the riverbank at dawn";

void TypicalPatterns(benchmark::State& state) {
  static std::u16string const patterns[] = {u"The%", u"%dawn", u"%lazy%", u"The _uick%fox%", u"%river\\%%"};
  std::u16string const& pattern = patterns[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(Like(kSentence, pattern));
}
BENCHMARK(TypicalPatterns)->DenseRange(0, 4);

void TypicalPatternsThroughACollator(benchmark::State& state) {
  std::unique_ptr<tqr::I_Collator> collator(tqr::Locale_ICU("en_US").CreateCollator());
  int32_t status = 0;
  collator->put_Attribute(UCOL_STRENGTH, UCOL_SECONDARY, &status);
  std::u16string const pattern = u"%LAZY%";
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tqr::MatchLikePatternNoCase(kSentence.data(), static_cast<int32_t>(kSentence.size()), pattern.data(),
                                    static_cast<int32_t>(pattern.size()), u'\\', collator.get()));
}
BENCHMARK(TypicalPatternsThroughACollator);

// "%a%a...%a%b" against a text of 'a' only: n pieces, no match.
void ManyPieces(benchmark::State& state) {
  std::u16string pattern;
  for (int64_t i = 0; i < state.range(0); ++i) pattern += u"%a";
  pattern += u"%b";
  std::u16string const text(static_cast<size_t>(state.range(0)) * 4, u'a');
  for (auto _ : state) benchmark::DoNotOptimize(Like(text, pattern));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ManyPieces)->RangeMultiplier(4)->Range(16, 16384)->Complexity();

// A run of n '%' before the last unit.
void PercentRun(benchmark::State& state) {
  std::u16string const pattern = std::u16string(static_cast<size_t>(state.range(0)), u'%') + u"b";
  std::u16string const text = std::u16string(static_cast<size_t>(state.range(0)), u'a') + u"b";
  for (auto _ : state) benchmark::DoNotOptimize(Like(text, pattern));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(PercentRun)->RangeMultiplier(4)->Range(16, 65536)->Complexity();

// "%aaa...ab" against 'a' only: the worst case, text length times piece length.
void LongPieceAfterPercent(benchmark::State& state) {
  std::u16string const pattern = u"%" + std::u16string(static_cast<size_t>(state.range(0)), u'a') + u"b";
  std::u16string const text(4096, u'a');
  for (auto _ : state) benchmark::DoNotOptimize(Like(text, pattern));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(LongPieceAfterPercent)->RangeMultiplier(4)->Range(4, 1024)->Complexity();

}  // namespace
