// Comparing numeric values of different types: read through the conversion
// cell, against the way through a converted copy that such comparisons took
// before, and against a comparison of two values of one type.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "support/kernel_strings.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace {

using namespace tqr;

smart_ptr<I_Value> Make(uint32_t code, double number) {
  static const bool registered = [] {
    test::UseKernelStrings();
    internal::RegisterStandardValues();
    return true;
  }();
  benchmark::DoNotOptimize(registered);
  smart_ptr<I_Value> value(internal::CreateValue(code, 0));
  value->put_Double(number);
  return value;
}

// Pairs: Long against Double, Double against Long, ULLong against LLong.
constexpr uint32_t kPairs[][2] = {
    {kTypeLong, kTypeDouble}, {kTypeDouble, kTypeLong}, {kTypeULLong, kTypeLLong}};

void MixedTypes(benchmark::State& state) {
  const auto* pair = kPairs[state.range(0)];
  smart_ptr<I_Value> a = Make(pair[0], 12345), b = Make(pair[1], 12345.5);
  for (auto _ : state) benchmark::DoNotOptimize(a->Compare(*b));
}
BENCHMARK(MixedTypes)->DenseRange(0, 2);

void MixedTypesThroughACopy(benchmark::State& state) {
  const auto* pair = kPairs[state.range(0)];
  smart_ptr<I_Value> a = Make(pair[0], 12345), b = Make(pair[1], 12345.5);
  for (auto _ : state) {
    smart_ptr<I_Value> converted = a->Clone(false);
    converted->Assign(*b);
    benchmark::DoNotOptimize(a->Compare(*converted));
  }
}
BENCHMARK(MixedTypesThroughACopy)->DenseRange(0, 2);

void OneType(benchmark::State& state) {
  smart_ptr<I_Value> a = Make(kTypeLong, 12345), b = Make(kTypeLong, 12346);
  for (auto _ : state) benchmark::DoNotOptimize(a->Compare(*b));
}
BENCHMARK(OneType);

}  // namespace
