// Set algebra over ten million ids for every kind pair, and bit counting.
// Bytes processed are the operands' storage, so the figures read as memory speed.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/set_algebra.h"

namespace {

using namespace tqr;

constexpr uint32_t kIds = 10'000'000;

// Every second id for one operand, every third for the other.
smart_ptr<I_Set> Make(uint32_t kind, uint32_t step) {
  if (kind == kBitSetKind) {
    smart_ptr<BitSet> set = new BitSet(kIds);
    for (uint32_t id = step; id <= kIds; id += step) set->Append(id);
    return set;
  }
  smart_ptr<ArraySet> set = new ArraySet(kIds / step + 1);
  for (uint32_t id = step; id <= kIds; id += step) set->Append(id);
  return set;
}

uint64_t StorageBytes(const I_Set& set) {
  return set.get_Kind() == kBitSetKind ? static_cast<const BitSet&>(set).get_Size()
                                       : uint64_t{set.get_Count()} * 4;
}

template <int Op>
void BM_Algebra(benchmark::State& state) {
  smart_ptr<I_Set> a = Make(static_cast<uint32_t>(state.range(0)), 2);
  smart_ptr<I_Set> b = Make(static_cast<uint32_t>(state.range(1)), 3);
  for (auto _ : state) {
    smart_ptr<I_Set> r = Op == 0   ? a->Union(b)
                         : Op == 1 ? a->Intersection(b)
                         : Op == 2 ? a->Difference(b)
                                   : a->SymmetricDifference(b);
    benchmark::DoNotOptimize(r.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (StorageBytes(*a) + StorageBytes(*b))));
}

void KindPairs(benchmark::internal::Benchmark* b) {
  for (int x : {1, 2})
    for (int y : {1, 2}) b->Args({x, y});
  b->ArgNames({"receiver", "argument"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Algebra<0>)->Name("Union")->Apply(KindPairs);
BENCHMARK(BM_Algebra<1>)->Name("Intersection")->Apply(KindPairs);
BENCHMARK(BM_Algebra<2>)->Name("Difference")->Apply(KindPairs);
BENCHMARK(BM_Algebra<3>)->Name("SymmetricDifference")->Apply(KindPairs);

void BM_CountBits(benchmark::State& state) {
  Bits bits(kIds * 8);
  bits.SetBits(1, kIds * 4);
  for (auto _ : state) benchmark::DoNotOptimize(bits.CountBits_1());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bits.get_Size()));
}
BENCHMARK(BM_CountBits)->Unit(benchmark::kMillisecond);

// The ids of a bit set as an ascending array set, as every array-set result
// with a bit set is made; bytes are those written.
void BM_BitSetToArraySet(benchmark::State& state) {
  smart_ptr<I_Set> bits = Make(kBitSetKind, 2);
  bits->UnionInPlace(Make(kBitSetKind, 3));
  for (auto _ : state) benchmark::DoNotOptimize(ArraySet(bits, 0xFFFFFFFFu).get_Count());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uint64_t{bits->get_Count()} * 4));
}
BENCHMARK(BM_BitSetToArraySet)->Unit(benchmark::kMillisecond);

}  // namespace
