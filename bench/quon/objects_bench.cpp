// Creating, copying and releasing a million small objects and strings. The
// "bytes_per_object" counter is the heap that each live object costs (header
// groups, kind fields, inline text and allocator overhead), measured with the
// allocator's own statistics.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"

using namespace quon;

namespace {

constexpr int kObjects = 1'000'000;

template <class Make>
void run(benchmark::State& state, Make make) {
  double bytes = 0;
  for (auto _ : state) {
    std::vector<Any> held;
    held.reserve(kObjects);
    std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kObjects; ++i) held.push_back(make(i));
    std::size_t after = mallinfo2().uordblks;
    bytes = static_cast<double>(after - before) / kObjects;
    std::vector<Any> copies(held);  // one atomic add per handle
    benchmark::DoNotOptimize(copies.data());
  }  // copies and originals released here
  state.counters["bytes_per_object"] = bytes;
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Floats(benchmark::State& state) {
  run(state, [](int i) { return Any(0.5 + i); });
}

void BM_LargeIntegers(benchmark::State& state) {
  run(state, [](int i) { return Any(1000 + i); });
}

void BM_SmallIntegers(benchmark::State& state) {
  run(state, [](int i) { return Any(i & 0x7F); });
}

void BM_Utf8Strings(benchmark::State& state) {
  run(state, [](int i) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "key%07d", i);
    return Any(std::string_view(text, static_cast<std::size_t>(n)));
  });
}

void BM_Utf16Strings(benchmark::State& state) {
  run(state, [](int i) {
    char16_t text[8] = {u'k', u'e', u'y', static_cast<char16_t>(u'0' + i % 10), 0};
    return Any(text, 4);
  });
}

void BM_EmptyLists(benchmark::State& state) {
  run(state, [](int) { return Any(internal::instance_ptr{new internal::object_value_list()}); });
}

}  // namespace

BENCHMARK(BM_Floats)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeIntegers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmallIntegers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Utf8Strings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Utf16Strings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyLists)->Unit(benchmark::kMillisecond)->Iterations(3);
