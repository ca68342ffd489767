// The dynamic type of the object a handle points at. A handle's dereference
// written inside typeid is a call, which the compiler warns is evaluated.
#pragma once

#include <typeinfo>

namespace tqr::test {

template <class Handle>
std::type_info const& DynamicTypeOf(Handle const& handle) {
  auto const& object = *handle;
  return typeid(object);
}

}  // namespace tqr::test
