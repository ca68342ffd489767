// Native closures: a plain function, a function object or a member function of
// a handle class (the instance first) bound as a callable.
// Each argument is converted to its parameter's type before the call: a value
// of the type is taken, then its prototype when that is one; an Error is
// passed back as the call's result; a value that converts in no other way
// gives a BadArgument error naming the expected type. The native result is
// boxed into a handle, and a native exception becomes the Error result.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/scalars/sized_integers.h"

namespace quon::internal {

// Thrown inside a closure call to end it with an Error result.
struct closure_stop {
  Any result;
};

// The BadArgument error of a value that is no value of the expected type.
BadArgument bad_argument_error(Type const& expected, Any const& value);
[[noreturn]] void throw_bad_argument(Type const& expected, Any const& value);

template <class T>
struct argument_conversion {
  using value_type = std::remove_cv_t<std::remove_reference_t<T>>;
  static Type const& type() { return value_type::getType(); }
  static Union<value_type, None> try_cast(Any const& v) { return value_type::cast(v); }
  static value_type convert(Any const& v) {
    if constexpr (std::is_same_v<value_type, Any>) {
      return v;
    } else {
      for (Any candidate : {v, v.empty() ? Any() : v.get()->prototype()}) {
        if (candidate.empty()) continue;
        Union<value_type, None> cast = try_cast(candidate);
        if (!cast.empty()) return value_type(static_cast<Any const&>(cast));
      }
      if (Error error = Error::cast(v); error.hasError()) throw closure_stop{error};
      Union<Any, Computed<Any>, Error> coerced = coerce(type(), v);
      // A coercion answers a value said to match the type; it is still cast,
      // so that the native never receives a handle of another kind.
      if (!coerced.empty() && !coerced.isError() && !coerced.isLazy()) {
        Union<value_type, None> cast = try_cast(Any(coerced));
        if (!cast.empty()) return value_type(static_cast<Any const&>(cast));
      }
      throw_bad_argument(type(), v);
    }
  }
};

template <>
struct argument_conversion<Any> {
  static Type const& type() { return Any::getType(); }
  static Any convert(Any const& v) { return v; }
};
template <>
struct argument_conversion<Any const&> : argument_conversion<Any> {};

// Native numbers and flags.
template <>
struct argument_conversion<bool> {
  static Type const& type() { return Boolean::getType(); }
  // Every value but an Error has a truth.
  static bool convert(Any const& v) {
    Union<Boolean, None> b = Boolean::cast(v);
    if (!b.empty()) return Boolean(static_cast<Any const&>(b)).value();
    if (Error error = Error::cast(v); error.hasError()) throw closure_stop{error};
    return Boolean::from(v).value();
  }
};
template <>
struct argument_conversion<Boolean> {
  static Type const& type() { return Boolean::getType(); }
  static Boolean convert(Any const& v) { return Boolean(argument_conversion<bool>::convert(v)); }
};

// The sized integer class of a native integer type: Int8 … Int64 by width
// for the signed types, UInt8 … UInt64 for the unsigned ones (char16_t is
// UInt16).
template <class T>
auto sized_integer_class_of() {
  if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) == 1)
      return Int8(Any());
    else if constexpr (sizeof(T) == 2)
      return Int16(Any());
    else if constexpr (sizeof(T) == 4)
      return Int32(Any());
    else
      return Int64(Any());
  } else {
    if constexpr (sizeof(T) == 1)
      return UInt8(Any());
    else if constexpr (sizeof(T) == 2)
      return UInt16(Any());
    else if constexpr (sizeof(T) == 4)
      return UInt32(Any());
    else
      return UInt64(Any());
  }
}
template <class T>
using sized_integer_t = decltype(sized_integer_class_of<T>());

template <class T>
inline constexpr bool is_native_integer_v = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
constexpr integer_bounds native_integer_bounds() {
  integer_bounds b;
  if constexpr (std::is_signed_v<T>) {
    b.low = std::numeric_limits<T>::min();
    b.high = std::numeric_limits<T>::max();
  } else {
    b.unsigned_high = std::numeric_limits<T>::max();
    b.is_unsigned = true;
  }
  return b;
}

// A native integer parameter takes an integer in its type's range; a value
// out of it is refused as a value of another type, never cut to the width.
template <class T>
requires is_native_integer_v<T>
struct argument_conversion<T> {
  static Type const& type() { return sized_integer_t<T>::getType(); }
  static T convert(Any const& v) {
    Union<Integer, None> i = Integer::cast(v);
    if (!i.empty()) {
      Any const& number = i;
      // A 64-bit signed parameter takes every integer, as its class does.
      if constexpr (std::is_signed_v<T> && sizeof(T) == 8) {
        return static_cast<T>(Integer(number).value());
      } else {
        int64_t value = 0;
        if (integer_value_in_bounds(number, native_integer_bounds<T>(), value)) return static_cast<T>(value);
      }
    }
    if (Error error = Error::cast(v); error.hasError()) throw closure_stop{error};
    throw_bad_argument(type(), v);
  }
};
template <>
struct argument_conversion<String> {
  static Type const& type() { return String::getType(); }
  static String convert(Any const& v);
};
template <>
struct argument_conversion<String const&> : argument_conversion<String> {};

template <class R>
Any box_result(R&& value) {
  using value_type = std::remove_cv_t<std::remove_reference_t<R>>;
  if constexpr (std::is_same_v<value_type, bool> || std::is_integral_v<value_type>)
    return Any(value);
  else
    return Any(std::forward<R>(value));
}

// A result that is the value, a pending computation of it or an Error is
// declared as the value's type.
template <class R>
struct result_union_value {};
template <class X>
struct result_union_value<Union<X, Computed<X>, Error>> {
  using type = X;
};
template <class R>
concept result_union = requires {
  typename result_union_value<R>::type;
};

template <class R>
Type const& result_type_of() {
  if constexpr (std::is_void_v<R>)
    return None::getType();
  else if constexpr (std::is_same_v<R, bool>)
    return Boolean::getType();
  else if constexpr (is_native_integer_v<R>)
    return sized_integer_t<R>::getType();
  else if constexpr (result_union<std::remove_cv_t<std::remove_reference_t<R>>>)
    return result_union_value<std::remove_cv_t<std::remove_reference_t<R>>>::type::getType();
  else
    return std::remove_cv_t<std::remove_reference_t<R>>::getType();
}

// Whether the parameter type is a variadic pack: the closure whose last
// parameter is one gathers every argument beyond its fixed ones into it.
template <class T>
inline constexpr bool is_pack_parameter_v =
    std::is_base_of_v<Ellipsis_Generic, std::remove_cv_t<std::remove_reference_t<T>>>;

template <class... P>
constexpr bool ends_with_pack() {
  if constexpr (sizeof...(P) == 0)
    return false;
  else
    return is_pack_parameter_v<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>;
}

// A closure over a function object (a lambda or a function pointer) of the
// signature R(P...). When the last parameter is a variadic pack, a call of
// any count first completes the fixed parameters from the defaults and then
// gathers the rest into a pack of values of any type.
template <class F, class R, class... P>
class object_value_closure : public object_value_callable {
 public:
  static constexpr bool variadic = ends_with_pack<P...>();
  static constexpr unsigned fixed_count = variadic ? sizeof...(P) - 1 : sizeof...(P);

  explicit object_value_closure(F function) : m_function(std::move(function)) {}
  std::vector<Type> generate_signature(std::vector<String>*) const override {
    return {result_type_of<R>(), argument_conversion<P>::type()...};
  }
  bool has_variadic_parameters() const override { return variadic; }
  // The function pointer itself, or the address of the stored function
  // object or member-function adapter.
  void* as_pointer() const noexcept override {
    if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>)
      return reinterpret_cast<void*>(m_function);
    else
      return const_cast<void*>(static_cast<void const*>(&m_function));
  }
  int parameter_count() const override { return static_cast<int>(sizeof...(P)); }
  Type result_type() const override { return result_type_of<R>(); }
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_closure(m_function));
  }
  bool is_same(object_value_callable const& other) const override {
    // A stored function object has no identity that two closures could
    // share, so only a plain function pointer makes closures the same.
    if constexpr (std::is_pointer_v<F>) {
      auto const* same = dynamic_cast<object_value_closure const*>(&other);
      return same && same->m_function == m_function;
    } else {
      return false;
    }
  }

 protected:
  F const& stored_function() const noexcept { return m_function; }
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override {
    if constexpr (variadic) {
      small_vector<Any, 6> packed;
      Any refused;
      try {
        refused = pack_arguments(*this, args, fixed_count, Any::getType(), packed);
      } catch (...) {
        // Making the pack failed (out of memory): the call's Error result.
        return Error::fromCurrentException();
      }
      if (!refused.empty()) return refused;
      return call_converted(std::span<Any const>(packed.data(), packed.size()));
    } else {
      if (args.size() != sizeof...(P)) return object_value_callable::call_span(args);
      return call_converted(args);
    }
  }

 private:
  Any call_converted(std::span<Any const> args) {
    try {
      return invoke(args, std::index_sequence_for<P...>{});
    } catch (closure_stop const& stop) {
      return stop.result;
    } catch (...) {
      // Every native failure becomes the call's Error result.
      return Error::fromCurrentException();
    }
  }

  template <std::size_t K, class Slots>
  static void convert_into(Slots& slots, std::span<Any const> args) {
    using parameter = std::tuple_element_t<K, std::tuple<P...>>;
    std::get<K>(slots).emplace(argument_conversion<parameter>::convert(args[K]));
  }

  template <std::size_t... I>
  Any invoke(std::span<Any const> args, std::index_sequence<I...>) {
    std::tuple<std::optional<decltype(argument_conversion<P>::convert(args[I]))>...> slots;
    // The last argument is converted first: when several are unsuitable,
    // the failure names the rightmost of them.
    (..., convert_into<sizeof...(P) - 1 - I>(slots, args));
    auto call = [this](auto&... converted) -> decltype(auto) { return m_function(std::move(*converted)...); };
    if constexpr (std::is_void_v<R>) {
      std::apply(call, slots);
      return Any();
    } else {
      return box_result(std::apply(call, slots));
    }
  }

  F m_function;
};

// A callable over `function`, named `name`.
template <class R, class... P>
I_Callable_Generic make_closure(R (*function)(P...), String const& name) {
  auto* made = new object_value_closure<R (*)(P...), R, P...>(function);
  I_Callable_Generic handle(Any(instance_ptr{made}));
  made->rename(name);
  return handle;
}

template <class R, class... P, class F>
I_Callable_Generic make_closure_of(F function, String const& name) {
  auto* made = new object_value_closure<F, R, P...>(std::move(function));
  I_Callable_Generic handle(Any(instance_ptr{made}));
  made->rename(name);
  return handle;
}

// Binds a member function of the handle class K: the instance is the
// closure's first parameter, converted to K like any argument.
template <class Pointer, bool Const, bool Noexcept, class R, class K, class... P>
class method_adapter {
 public:
  explicit method_adapter(Pointer method) noexcept : m_method(method) {}
  virtual ~method_adapter() = default;
  method_adapter(method_adapter const&) = default;
  method_adapter& operator=(method_adapter const&) = default;
  virtual bool is_const() const noexcept { return Const; }
  virtual bool is_noexcept() const noexcept { return Noexcept; }
  R operator()(K self, P... args) const { return (self.*m_method)(std::forward<P>(args)...); }

 private:
  Pointer m_method;
};

template <class R, class K, class... P>
using function_from_method = method_adapter<R (K::*)(P...), false, false, R, K, P...>;
template <class R, class K, class... P>
using function_from_method_const = method_adapter<R (K::*)(P...) const, true, false, R, K, P...>;
template <class R, class K, class... P>
using function_from_method_const_noexcept =
    method_adapter<R (K::*)(P...) const noexcept, true, true, R, K, P...>;

// A closure over a member function, through its adapter.
template <class Adapter, class R, class K, class... P>
class object_value_method_closure : public object_value_closure<Adapter, R, K, P...> {
  using base = object_value_closure<Adapter, R, K, P...>;

 public:
  using adapter_type = Adapter;
  using base::base;
  bool is_method_pointer() const override { return true; }
  object_value_callable* clone() const override {
    return this->with_state_of_this(new object_value_method_closure(this->stored_function()));
  }
  // Never the same as another closure, not even one over the same member
  // function or this closure itself.
  bool is_same(object_value_callable const&) const override { return false; }
};

// A callable over the member function `method` of K, named `name`.
template <class R, class K, class... P>
I_Callable_Generic make_method_closure(R (K::*method)(P...), String const& name) {
  using adapter = function_from_method<R, K, P...>;
  auto* made = new object_value_method_closure<adapter, R, K, P...>(adapter(method));
  I_Callable_Generic handle(Any(instance_ptr{made}));
  made->rename(name);
  return handle;
}
template <class R, class K, class... P>
I_Callable_Generic make_method_closure(R (K::*method)(P...) const, String const& name) {
  using adapter = function_from_method_const<R, K, P...>;
  auto* made = new object_value_method_closure<adapter, R, K, P...>(adapter(method));
  I_Callable_Generic handle(Any(instance_ptr{made}));
  made->rename(name);
  return handle;
}
template <class R, class K, class... P>
I_Callable_Generic make_method_closure(R (K::*method)(P...) const noexcept, String const& name) {
  using adapter = function_from_method_const_noexcept<R, K, P...>;
  auto* made = new object_value_method_closure<adapter, R, K, P...>(adapter(method));
  I_Callable_Generic handle(Any(instance_ptr{made}));
  made->rename(name);
  return handle;
}

// The closure type over a member-function pointer of type M.
template <class M>
struct method_closure_of;
template <class R, class K, class... P>
struct method_closure_of<R (K::*)(P...)> {
  using type = object_value_method_closure<function_from_method<R, K, P...>, R, K, P...>;
};
template <class R, class K, class... P>
struct method_closure_of<R (K::*)(P...) const> {
  using type = object_value_method_closure<function_from_method_const<R, K, P...>, R, K, P...>;
};
template <class R, class K, class... P>
struct method_closure_of<R (K::*)(P...) const noexcept> {
  using type = object_value_method_closure<function_from_method_const_noexcept<R, K, P...>, R, K, P...>;
};
template <class M>
using method_closure_t = typename method_closure_of<M>::type;

// Memory that a caller provides for one closure of type Closure, aligned as
// objects are.
template <class Closure>
struct closure_place {
  alignas(object_alignment) unsigned char bytes[sizeof(Closure)];
};

// Constructs the closure over `method` in the caller's memory instead of
// the object pool. The closure is destroyed when its last handle goes, as
// any object; the memory keeps one weak count of its own, so it is never
// handed to the pool and stays the caller's. The caller keeps the memory
// alive while any handle or weak reference reaches the closure.
template <class M>
I_Callable_Generic make_method_closure_at(closure_place<method_closure_t<M>>& place, M method,
                                          String const& name) {
  using closure = method_closure_t<M>;
  using adapter = typename closure::adapter_type;
  auto* made = new (static_cast<void*>(place.bytes)) closure(adapter(method));
  made->add_weak();
  I_Callable_Generic handle(Any(instance_ptr{made}));
  made->rename(name);
  return handle;
}

}  // namespace quon::internal
