// Union handles: one Any holding a value of one of the alternatives. A union
// with None stores None as an empty handle; results end with Error and may
// hold a pending computation, resolved one level at a time by unwrap().
#pragma once

#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "zshared/quon/core/any.h"

namespace quon {

class Error;
template <class T>
class Computed;

namespace internal {
bool is_error_result(Any const& v);
bool is_lazy_result(Any const& v);
bool is_lazy_error_result(Any const& v);
Any result_unwrap_lazy(Any const& v);
[[noreturn]] void throw_error_result(Any const& error);
[[noreturn]] void throw_bad_result_access(char const* type_name);
}  // namespace internal

template <class... T>
class Union : public Any {
 public:
  Union() noexcept = default;
  Union(Any value) noexcept : Any(std::move(value)) {}
  template <class U, class = std::enable_if_t<(std::is_base_of_v<Any, U> && !std::is_same_v<U, Any>)>>
  Union(U const& value) noexcept : Any(static_cast<Any const&>(value)) {}

  bool isNone() const noexcept { return empty(); }
  bool isError() const { return internal::is_error_result(*this); }
  bool isLazy() const { return internal::is_lazy_result(*this); }

  // The value as the first alternative; a held error is thrown, an empty
  // handle gives bad_result_access.
  auto unwrap() const {
    using First = std::tuple_element_t<0, std::tuple<T...>>;
    Any v = *this;
    while (internal::is_lazy_result(v) || v.is_kind(internal::ObjectType::COMPUTED))
      v = internal::result_unwrap_lazy(v);
    if (internal::is_error_result(v)) internal::throw_error_result(v);
    if (v.empty()) internal::throw_bad_result_access(typeid(First).name());
    return First(std::move(v));
  }
};

}  // namespace quon
