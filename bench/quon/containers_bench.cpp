// Container operations over a million items: appending to a list, inserting
// into and looking up a hash map, and membership in a hash set. Each
// benchmark reports "ns_per_item"; run_vs_cpython.sh runs the same work in
// CPython beside it. Keys and values are integers from 0 up, as the CPython
// side uses them, so both sides pay for their integer objects the same way.
#include <benchmark/benchmark.h>

#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"

using namespace quon;
using namespace quon::internal;

namespace {

constexpr int kItems = 1'000'000;

std::vector<Any> const& integers() {
  static std::vector<Any> const made = [] {
    std::vector<Any> all;
    all.reserve(kItems);
    for (int i = 0; i < kItems; ++i) all.emplace_back(i);
    return all;
  }();
  return made;
}

// Sets "ns_per_item" from the time the loop measured.
class item_timer {
 public:
  explicit item_timer(benchmark::State& state) : m_state(state) {}
  ~item_timer() {
    m_state.SetItemsProcessed(m_state.iterations() * kItems);
    m_state.counters["ns_per_item"] =
        benchmark::Counter(static_cast<double>(m_state.iterations()) * kItems * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }

 private:
  benchmark::State& m_state;
};

void BM_ListAppendNewIntegers(benchmark::State& state) {
  item_timer timer(state);
  for (auto _ : state) {
    Any list(instance_ptr{new object_value_list()});
    auto* l = static_cast<object_value_list*>(list.get());
    for (int i = 0; i < kItems; ++i) l->append(Any(i));
    benchmark::DoNotOptimize(l);
  }
}

void BM_ListAppendExistingItems(benchmark::State& state) {
  item_timer timer(state);
  std::vector<Any> const& items = integers();
  for (auto _ : state) {
    Any list(instance_ptr{new object_value_list()});
    auto* l = static_cast<object_value_list*>(list.get());
    for (Any const& item : items) l->append(item);
    benchmark::DoNotOptimize(l);
  }
}

void BM_MapInsert(benchmark::State& state) {
  item_timer timer(state);
  std::vector<Any> const& keys = integers();
  for (auto _ : state) {
    Any map(instance_ptr{new object_value_hash_map()});
    auto* m = static_cast<object_value_hash_map*>(map.get());
    for (Any const& key : keys) m->set(key, key);
    benchmark::DoNotOptimize(m);
  }
}

void BM_MapLookup(benchmark::State& state) {
  item_timer timer(state);
  std::vector<Any> const& keys = integers();
  Any map(instance_ptr{new object_value_hash_map()});
  auto* m = static_cast<object_value_hash_map*>(map.get());
  for (Any const& key : keys) m->set(key, key);
  for (auto _ : state)
    for (Any const& key : keys) benchmark::DoNotOptimize(m->get(key));
}

void BM_SetMembership(benchmark::State& state) {
  item_timer timer(state);
  std::vector<Any> const& keys = integers();
  Any set(instance_ptr{new object_value_hash_set(Type())});
  auto* s = static_cast<object_value_hash_set*>(set.get());
  for (Any const& key : keys) s->insert(key);
  for (auto _ : state)
    for (Any const& key : keys) benchmark::DoNotOptimize(s->contains(key));
}

}  // namespace

BENCHMARK(BM_ListAppendNewIntegers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAppendExistingItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetMembership)->Unit(benchmark::kMillisecond);
