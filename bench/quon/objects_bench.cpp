// Creating, copying and releasing a million small objects and strings, and the
// containers filled with a million items: list append, map insert and look-up,
// set membership. bench/quon/run_vs_cpython.sh runs the
// same work in CPython beside these and prints the ratios; keep the two in step.
// The "bytes_per_object" counter is the heap that each live object costs (header
// groups, kind fields, inline text and allocator overhead), measured with the
// allocator's own statistics.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_pool.h"

using namespace quon;

namespace {

constexpr int kObjects = 1'000'000;

// Bytes taken from the normal allocator and from the object pools; nothing is
// released while it is measured.
std::size_t heap_taken() {
  return mallinfo2().uordblks + internal::object_pool::thread_pooled_bytes();
}

template <class Make>
void run(benchmark::State& state, Make make) {
  double bytes = 0;
  for (auto _ : state) {
    std::vector<Any> held;
    held.reserve(kObjects);
    std::size_t before = heap_taken();
    for (int i = 0; i < kObjects; ++i) held.push_back(make(i));
    bytes = static_cast<double>(heap_taken() - before) / kObjects;
    std::vector<Any> copies(held);  // one atomic add per handle
    benchmark::DoNotOptimize(copies.data());
  }  // copies and originals released here
  state.counters["bytes_per_object"] = bytes;
  state.SetItemsProcessed(state.iterations() * kObjects);
}

Any key(int i) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "key%07d", i);
  return Any(std::string_view(text, static_cast<std::size_t>(n)));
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
  run(state, key);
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

// Appending a million existing integers to a new list, then dropping it.
void BM_ListAppend(benchmark::State& state) {
  std::vector<Any> items;
  items.reserve(kObjects);
  for (int i = 0; i < kObjects; ++i) items.emplace_back(1000 + i);
  for (auto _ : state) {
    Any list(internal::instance_ptr{new internal::object_value_list()});
    auto* object = static_cast<internal::object_value_list*>(list.get());
    for (Any const& item : items) object->append(item);
    benchmark::DoNotOptimize(object);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

std::vector<Any> keys() {
  std::vector<Any> made;
  made.reserve(kObjects);
  for (int i = 0; i < kObjects; ++i) made.push_back(key(i));
  return made;
}

// A new map that maps each key to itself. The builder holds the only
// reference, so the entries go in without the lock.
Any map_of(std::vector<Any> const& keys) {
  auto* object = new internal::object_value_hash_map();
  Any map(internal::instance_ptr{object});
  for (Any const& k : keys) object->set_unsafe(I_Immutable(k), k);
  return map;
}

// Inserting a million existing string keys into a new map, then dropping it.
void BM_MapInsert(benchmark::State& state) {
  std::vector<Any> const made = keys();
  for (auto _ : state) benchmark::DoNotOptimize(map_of(made).get());
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// Looking each of a million string keys up in a map that holds them all.
void BM_MapLookup(benchmark::State& state) {
  std::vector<Any> const made = keys();
  HashMap_Generic map(map_of(made));
  for (auto _ : state) {
    int found = 0;
    for (Any const& k : made) found += !map.get(k).empty();
    if (found != kObjects) state.SkipWithError("a key is missing");
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// Testing each of a million string keys for membership in a set that holds
// them all.
void BM_SetMembership(benchmark::State& state) {
  std::vector<Any> const made = keys();
  auto* object = new internal::object_value_hash_set(Type());
  Any set(internal::instance_ptr{object});
  for (Any const& k : made) object->insert_unsafe(I_Immutable(k));
  for (auto _ : state) {
    int found = 0;
    for (Any const& k : made) found += object->contains(k);
    if (found != kObjects) state.SkipWithError("a key is missing");
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

}  // namespace

BENCHMARK(BM_Floats)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeIntegers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmallIntegers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Utf8Strings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Utf16Strings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyLists)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListAppend)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapLookup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetMembership)->Unit(benchmark::kMillisecond)->Iterations(3);
