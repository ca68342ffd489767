#include "zshared/quon/callables/object_value_callable.h"

#include "zshared/quon/errors/error.h"

namespace quon::internal {

object_value_callable::~object_value_callable() = default;

void object_value_callable::set_defaults(std::vector<Any> defaults) {
  lock_data();
  std::swap(m_defaults, defaults);
  unlock_data();
}

Any object_value_callable::declaring_context() const {
  data_lock_guard guard(data_spinlock());
  return m_declaring_context;
}

void object_value_callable::set_declaring_context(Any context) {
  lock_data();
  std::swap(m_declaring_context, context);
  unlock_data();
}

void object_value_callable::set_declaring_context_unsafe(Any context) {
  std::swap(m_declaring_context, context);
}

Any object_value_callable::doc() const {
  data_lock_guard guard(data_spinlock());
  return m_doc;
}

void object_value_callable::set_doc(Any doc) {
  lock_data();
  std::swap(m_doc, doc);
  unlock_data();
}

Any object_value_callable::name() const {
  data_lock_guard guard(data_spinlock());
  return m_name;
}

void object_value_callable::rename(Any name) {
  lock_data();
  std::swap(m_name, name);
  unlock_data();
}

Any object_value_callable::code() const {
  data_lock_guard guard(data_spinlock());
  return m_code;
}

Any object_value_callable::signature() const {
  data_lock_guard guard(data_spinlock());
  return m_signature;
}

void object_value_callable::set_signature_stored_unsafe(Any signature) {
  std::swap(m_signature, signature);
}

void object_value_callable::copy_from_unsafe(object_value_callable const& source) {
  data_lock_guard guard(source.data_spinlock());
  m_annotations = source.m_annotations;
  m_code = source.m_code;
  m_defaults = source.m_defaults;
  m_declaring_context = source.m_declaring_context;
  m_doc = source.m_doc;
  m_importance = source.m_importance;
  m_independent = source.m_independent;
  m_name = source.m_name;
  m_signature = source.m_signature;
}

Any object_value_callable::call_span(std::span<Any const> args) {
  return Error(
      String("Unable to find matched overload for {} with {} argument(s).")
          .arg(name().empty() ? Any("<anonymous>") : name(), Any(static_cast<long long>(args.size()))));
}

Any object_value_callable::call_with(Any const* a, unsigned n) {
  switch (n) {
    case 0:
      return call();
    case 1:
      return call(a[0]);
    case 2:
      return call(a[0], a[1]);
    case 3:
      return call(a[0], a[1], a[2]);
    case 4:
      return call(a[0], a[1], a[2], a[3]);
    case 5:
      return call(a[0], a[1], a[2], a[3], a[4]);
    case 6:
      return call(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case 9:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    case 10:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    case 11:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
    case 12:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
    default:
      return call_span(std::span<Any const>(a, n));
  }
}

#define QUON_ARGS(...)                \
  {                                   \
    Any const args[] = {__VA_ARGS__}; \
    return call_span(args);           \
  }
using A = Any const&;
Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h, A i, A j, A k, A l)
    QUON_ARGS(a, b, c, d, e, f, g, h, i, j, k,
              l) Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h, A i, A j, A k)
        QUON_ARGS(a, b, c, d, e, f, g, h, i, j, k) Any object_value_callable::call(A a, A b, A c, A d, A e,
                                                                                   A f, A g, A h, A i, A j)
            QUON_ARGS(a, b, c, d, e, f, g, h, i, j) Any object_value_callable::call(A a, A b, A c, A d, A e,
                                                                                    A f, A g, A h, A i)
                QUON_ARGS(a, b, c, d, e, f, g, h, i) Any
    object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h)
        QUON_ARGS(a, b, c, d, e, f, g, h) Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g)
            QUON_ARGS(a, b, c, d, e, f, g) Any object_value_callable::call(A a, A b, A c, A d, A e, A f)
                QUON_ARGS(a, b, c, d, e, f) Any object_value_callable::call(A a, A b, A c, A d, A e)
                    QUON_ARGS(a, b, c, d, e) Any object_value_callable::call(A a, A b, A c, A d)
                        QUON_ARGS(a, b, c, d) Any object_value_callable::call(A a, A b, A c)
                            QUON_ARGS(a, b, c) Any object_value_callable::call(A a, A b)
                                QUON_ARGS(a, b) Any object_value_callable::call(A a)
                                    QUON_ARGS(a) Any object_value_callable::call() {
  return call_span({});
}
#undef QUON_ARGS

bool object_value_callable_constant::is_same(object_value_callable const& other) const {
  auto const* c = dynamic_cast<object_value_callable_constant const*>(&other);
  return c && c->m_value.same_object(m_value);
}

}  // namespace quon::internal
