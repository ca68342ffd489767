// Finding a method on an instance: through the class table keyed by interned
// names (no string hashing), through the class's method cache, and the call
// by a None-result key that looks the method up and runs it.
#include <benchmark/benchmark.h>

#include <span>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;

namespace {

class noop_callable : public object_value_callable {
 public:
  std::vector<Type> generate_signature(std::vector<String>*) const override { return {}; }
  bool has_variadic_parameters() const override { return true; }
  int parameter_count() const override { return 1; }
  Type result_type() const override { return Type(); }
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  Any call_span(std::span<Any const>) override { return Any(); }
};

struct fixture {
  Class_Generic cls{Any(instance_ptr{new object_value_class(String("Bench"))})};
  Any object;

  fixture() {
    for (char const* name : {"append", "clear", "at", "get", "set", "pop", "next", "toString"})
      cls.object()->add_class_method_unsafe(meta_method_untyped(name), cls.object(),
                                            I_Callable_Generic(Any(instance_ptr{new noop_callable})));
    cls.object()->cache_methods(meta_method_untyped(""));
    object = Any(instance_ptr{object_value_instance::create(cls.object())});
  }
};

void BM_MethodOfTable(benchmark::State& state) {
  fixture f;
  meta_method_untyped key("clear");
  for (auto _ : state) benchmark::DoNotOptimize(method_of(f.object, key).get());
}

void BM_MethodCache(benchmark::State& state) {
  fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.cls.object()->methods_raw()[raw_method::CLEAR]);
}

void BM_CallByNoneKey(benchmark::State& state) {
  fixture f;
  meta_method<None> clear("clear");
  for (auto _ : state) benchmark::DoNotOptimize(clear(f.object).get());
}

}  // namespace

BENCHMARK(BM_MethodOfTable);
BENCHMARK(BM_MethodCache);
BENCHMARK(BM_CallByNoneKey);
