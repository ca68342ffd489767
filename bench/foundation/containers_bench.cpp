// Appending to the foundation's arrays (amortised constant through doubling)
// and the round trip of one small job through the worker pool.
#include <benchmark/benchmark.h>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/threads/thread_pool.h"

namespace {

class Item : public tqr::UnknownImpl<tqr::I_Unknown> {
 public:
  const tqr::INTERFACE_ITEM* GetInterfaceTable() const override {
    static const tqr::INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
    return table;
  }
};

void BM_ArrayOfSmartPtrsAppend(benchmark::State& state) {
  tqr::smart_ptr<Item> item(new Item());
  for (auto _ : state) {
    tqr::smart_ptr<tqr::ArrayOfSmartPtrs<tqr::smart_ptr<Item>>> array(
        new tqr::ArrayOfSmartPtrs<tqr::smart_ptr<Item>>());
    for (int64_t i = 0; i < state.range(0); ++i) array->AddItem(item);
    benchmark::DoNotOptimize(array->get_Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayOfSmartPtrsAppend)->Arg(1000)->Arg(100000);

void BM_ArrayOfSimplesAppend(benchmark::State& state) {
  for (auto _ : state) {
    tqr::smart_ptr<tqr::ArrayOfSimples<unsigned>> array(new tqr::ArrayOfSimples<unsigned>());
    for (int64_t i = 0; i < state.range(0); ++i) array->Append(static_cast<unsigned>(i));
    benchmark::DoNotOptimize(array->get_Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayOfSimplesAppend)->Arg(100000);

void BM_ThreadPoolRoundTrip(benchmark::State& state) {
  tqr::ThreadPool pool(2);
  for (auto _ : state) benchmark::DoNotOptimize(pool.push([] { return 1; }).get());
}
BENCHMARK(BM_ThreadPoolRoundTrip);

}  // namespace
