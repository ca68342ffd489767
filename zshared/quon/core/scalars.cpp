#include "zshared/quon/core/scalars.h"

#include <cstdlib>
#include <new>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/object_value_string.h"

namespace quon::internal {

namespace {

class object_value_string_u16_static final : public object_value_string_u16 {
 public:
  object_value_string_u16_static() noexcept : object_value_string_u16(u"", 0) {}
  bool is_static() const noexcept override { return true; }
  void on_release_last_strong() override {}
};

class object_value_tuple_empty final : public object_value_tuple {
 public:
  object_value_tuple_empty() noexcept : object_value_tuple(0u) {}
};

template <class T, class... A>
object_value* make_static(A&&... args) {
  object_value* p = new T(std::forward<A>(args)...);
  if (!p) std::abort();
  p->mark_immortal();
  return p;
}

}  // namespace

object_value* g_value_boolean_false = nullptr;
object_value* g_value_boolean_true = nullptr;
object_value* g_value_none = nullptr;
object_value* g_value_undefined = nullptr;
object_value* g_value_weak_ref_empty = nullptr;
object_value* g_value_string_empty = nullptr;
object_value* g_value_byte_array_empty = nullptr;
object_value* g_value_float_zero = nullptr;
object_value* g_value_integer_zero = nullptr;
object_value* g_value_tuple_empty = nullptr;

namespace {
// Runs before any other initialiser of the library; the objects are never
// freed.
struct statics_maker {
  statics_maker() {
    g_value_boolean_false = make_static<object_value_boolean>(false);
    g_value_boolean_true = make_static<object_value_boolean>(true);
    g_value_none = make_static<object_value_none>();
    g_value_undefined = make_static<object_value_undefined>();
    g_value_weak_ref_empty = make_static<object_value_weak_ref_static>();
    g_value_string_empty = make_static<object_value_string_u16_static>();
    g_value_byte_array_empty = make_static<object_value_byte_array_static>("", 0u);
    g_value_float_zero = make_static<object_value_float_static>(0.0);
    g_value_integer_zero = make_static<object_value_integer_static>(0LL);
    // An ordinary tuple that the library holds for its whole life.
    g_value_tuple_empty = make_static<object_value_tuple_empty>();
  }
};
statics_maker const g_statics_maker __attribute__((init_priority(101)));
}  // namespace

object_value* small_integer(int value) noexcept {
  constexpr int count = small_integer_max - small_integer_min + 1;
  static object_value_integer_static* const block = [] {
    void* raw = object_value::allocate(sizeof(object_value_integer_static) * count);
    if (!raw) std::abort();
    auto* ints = static_cast<object_value_integer_static*>(raw);
    for (int i = 0; i < count; ++i) {
      ::new (ints + i) object_value_integer_static(small_integer_min + i);
      ints[i].mark_immortal();
    }
    return ints;
  }();
  return block + (value - small_integer_min);
}

}  // namespace quon::internal
