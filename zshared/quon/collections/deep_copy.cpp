#include "zshared/quon/collections/deep_copy.h"

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

constexpr unsigned max_copy_depth = 512;

small_vector<object_value const*, 16>& copying() {
  thread_local small_vector<object_value const*, 16> stack;
  return stack;
}

}  // namespace

deep_copy_guard::deep_copy_guard(object_value const* container) {
  auto& stack = copying();
  for (object_value const* c : stack)
    if (c == container) {
      m_verdict = 1;
      return;
    }
  if (stack.size() >= max_copy_depth) {
    m_verdict = 2;
    return;
  }
  stack.push_back(container);
  m_entered = true;
}

deep_copy_guard::~deep_copy_guard() {
  if (m_entered) copying().pop_back();
}

Error deep_copy_guard::refusal() const {
  if (m_verdict == 1) return Error(String("Unable to copy a value that contains itself."));
  if (m_verdict == 2) return Error(String("Unable to copy a value nested too deeply."));
  return Error::cast(Any());
}

bool is_cloneable(Any const& value) {
  Any v = unwrap(value);
  object_value* p = v.get();
  if (!p) return false;
  switch (p->type()) {
    case ObjectType::CLASS:
    case ObjectType::EXTERNAL:
    case ObjectType::BOXED:
    case ObjectType::NONE:
    case ObjectType::UNDEFINED:
      return false;
    case ObjectType::INSTANCE: {
      object_value_class const* cls = static_cast<object_value_instance*>(p)->class_value();
      return cls->methods_raw()[raw_method::DEEP_CLONE] != nullptr ||
             cls->find_method(raw_method_key(raw_method::DEEP_CLONE)) != nullptr;
    }
    default:
      return true;
  }
}

Any deep_clone(Any const& value) {
  Any v = unwrap(value);
  object_value* p = v.get();
  if (!p) return v;
  Any made;
  switch (p->type()) {
    case ObjectType::LIST:
      made = static_cast<object_value_list*>(p)->deepcopy();
      break;
    case ObjectType::TUPLE:
      made = static_cast<object_value_tuple*>(p)->deepcopy();
      break;
    case ObjectType::HASH_MAP:
      made = static_cast<object_value_hash_map*>(p)->deepcopy();
      break;
    case ObjectType::HASH_SET:
      made = static_cast<object_value_hash_set*>(p)->deepcopy();
      break;
    case ObjectType::CALLABLE: {
      object_value_callable* copy = static_cast<object_value_callable*>(p)->clone();
      made = copy ? Any(instance_ptr{copy}) : v;
      break;
    }
    case ObjectType::INSTANCE: {
      Union<I_Callable_Generic, None> method = method_of(v, raw_method_key(raw_method::DEEP_CLONE));
      if (method.empty()) return Error(String("Unable to copy child element: {}.").arg(v));
      I_Callable_Generic fn(method);
      made = fn.isIndependent() ? fn() : fn(v);
      break;
    }
    default:
      return v;
  }
  while (made.is_kind(ObjectType::COMPUTED))
    made = static_cast<object_value_computed*>(made.get())->evaluate();
  return made;
}

}  // namespace quon::internal
