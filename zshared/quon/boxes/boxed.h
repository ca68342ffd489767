// Boxed native values: a native value of any type T travels through Any as a
// box (object kind 12) that copies, compares, swaps and converts it as far
// as T allows. Each native type gets a script class of its own, "CXX_"
// followed by the demangled type name with every character other than a
// letter, a digit or "_" made "_" ("void*" gives "CXX_void_"), made once per
// process and instantiating the generic "Boxed<T>".
//
// A pointer with a deleter is the box's own: the deleter runs once, when the
// box that holds the pointer last goes, however often values were swapped.
//
// A native container type derives its box from object_value_boxed<T> and
// answers the container operations; the description it gives when its class
// is built (element, key and value types, sequence and mutable flags) makes
// the class take the matching collection interfaces, whose members call
// those operations.
#pragma once

#include <compare>
#include <concepts>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_boxed.h"

namespace quon {

namespace internal {

// The demangled name of a type's information.
std::string demangled_name(std::type_info const& info);
// The script class name of a native type name.
std::string boxed_class_name(std::string const& native_name);

// A native container type derives from the box of its type and overrides
// the container operations of object_value_boxed_base.
template <class T>
class object_value_boxed : public object_value_boxed_base {
 public:
  explicit object_value_boxed(T value) : m_value(std::move(value)) {}

  T const& value() const noexcept { return m_value; }
  // The value under the box's lock, for a reader that copies it.
  T copy_value() const {
    data_lock_guard guard(data_spinlock());
    return m_value;
  }

  // Numbers, pointers and whatever tests as a truth (a smart pointer, a
  // stored exception, an owned pointer) have a truth value.
  std::optional<bool> to_boolean() const override {
    if constexpr (std::is_constructible_v<bool, T const&>) {
      data_lock_guard guard(data_spinlock());
      return static_cast<bool>(m_value);
    } else {
      return std::nullopt;
    }
  }
  std::optional<int64_t> to_integer() const override {
    if constexpr (std::is_arithmetic_v<T>) {
      data_lock_guard guard(data_spinlock());
      return static_cast<int64_t>(m_value);
    } else {
      return std::nullopt;
    }
  }
  std::optional<double> to_float() const override {
    if constexpr (std::is_arithmetic_v<T>) {
      data_lock_guard guard(data_spinlock());
      return static_cast<double>(m_value);
    } else {
      return std::nullopt;
    }
  }
  std::optional<std::string> to_string() const override {
    if constexpr (std::is_arithmetic_v<T>) {
      data_lock_guard guard(data_spinlock());
      return std::to_string(m_value);
    } else {
      return std::nullopt;
    }
  }
  char const* type_name() const noexcept override { return name_of_type(); }
  bool equals(object_value_boxed_base const& other) const override {
    auto const* o = dynamic_cast<object_value_boxed const*>(&other);
    if (!o) return false;
    if constexpr (std::is_same_v<T, std::exception_ptr> || !std::equality_comparable<T>)
      return false;  // a stored failure, an owner or a value without equality equals no box
    else
      return o == this || o->m_value == m_value;
  }
  int compare(object_value_boxed_base const& other) const override {
    auto const* o = dynamic_cast<object_value_boxed const*>(&other);
    if (!o) return order_by_address(other);
    if constexpr (std::totally_ordered<T>) {
      T mine = copy_value(), theirs = o->copy_value();
      return mine < theirs ? -1 : (theirs < mine ? 1 : 0);
    } else if constexpr (std::equality_comparable<T>) {
      return copy_value() == o->copy_value() ? 0 : 2;
    } else {
      return order_by_address(other);
    }
  }
  bool swap_with(object_value_boxed_base& other) override {
    auto* o = dynamic_cast<object_value_boxed*>(&other);
    if (!o) return false;
    if (o == this) return true;
    if constexpr (std::is_swappable_v<T>) {
      // Both locks in address order, so two swaps of one pair never wait on
      // each other.
      spinlock& first = std::less<>()(this, o) ? data_spinlock() : o->data_spinlock();
      spinlock& second = std::less<>()(this, o) ? o->data_spinlock() : data_spinlock();
      first.lock();
      second.lock();
      using std::swap;
      swap(m_value, o->m_value);
      second.unlock();
      first.unlock();
      return true;
    } else {
      return false;
    }
  }
  bool assign_from(object_value_boxed_base const& other) override {
    if constexpr (std::is_copy_assignable_v<T>) {
      auto const* o = dynamic_cast<object_value_boxed const*>(&other);
      if (!o) return false;
      if (o == this) return true;
      T copy = o->copy_value();
      data_lock_guard guard(data_spinlock());
      m_value = std::move(copy);
      return true;
    } else {
      return false;
    }
  }
  object_value_boxed_base* clone_box() const override {
    if constexpr (std::is_copy_constructible_v<T>)
      return new object_value_boxed(copy_value());
    else
      return nullptr;
  }
  void* raw_pointer() noexcept override { return &m_value; }
  Any value_class() const override;
  uint32_t size_of_value() const noexcept override { return static_cast<uint32_t>(sizeof(T)); }

  static char const* name_of_type() {
    static std::string const name = demangled_name(typeid(T));
    return name.c_str();
  }

 protected:
  // The value itself, for a derived container box that holds the lock.
  T& value_unlocked() noexcept { return m_value; }
  T const& value_unlocked() const noexcept { return m_value; }

 private:
  // Boxes of other types, and values without an order, go by the address
  // of their boxes.
  int order_by_address(object_value_boxed_base const& other) const {
    if (&other == this) return 0;
    return std::less<>()(static_cast<object_value_boxed_base const*>(this), &other) ? -1 : 1;
  }

  T m_value;
};

// A pointer that its box owns, with the function that releases it.
struct pointer_with_deleter {
  void* pointer = nullptr;
  void (*deleter)(void*) = nullptr;

  pointer_with_deleter() noexcept = default;
  pointer_with_deleter(void* p, void (*d)(void*)) noexcept : pointer(p), deleter(d) {}
  pointer_with_deleter(pointer_with_deleter const&) = delete;
  pointer_with_deleter& operator=(pointer_with_deleter const&) = delete;
  pointer_with_deleter(pointer_with_deleter&& o) noexcept
      : pointer(std::exchange(o.pointer, nullptr)), deleter(std::exchange(o.deleter, nullptr)) {}
  pointer_with_deleter& operator=(pointer_with_deleter&& o) noexcept {
    std::swap(pointer, o.pointer);
    std::swap(deleter, o.deleter);
    return *this;
  }
  ~pointer_with_deleter() {
    if (pointer && deleter) deleter(pointer);
  }
  explicit operator bool() const noexcept { return pointer != nullptr; }
  friend void swap(pointer_with_deleter& a, pointer_with_deleter& b) noexcept {
    std::swap(a.pointer, b.pointer);
    std::swap(a.deleter, b.deleter);
  }
};

}  // namespace internal

class Boxed_Generic : public Any {
 public:
  Boxed_Generic() noexcept = default;
  explicit Boxed_Generic(Any value) noexcept : Any(std::move(value)) {}

  // The value's truth and conversions, as far as the native type has them.
  Union<None, Computed<None>, Error> swap(Boxed_Generic const& other) const;
  Union<None, Computed<None>, Error> assignFrom(Boxed_Generic const& other) const;
  char const* typeName() const;
  // 0 for an empty handle.
  uint32_t sizeOfValue() const;
  // The stored value's address, handed out without the box's lock and
  // without the frozen check.
  void* toRawPointerUnsafe() const;

  // The script class of a native type name, built once per name: building
  // happens outside the cache's lock (a class being built may ask for other
  // boxed classes) and the first class stored wins.
  static Class_Generic instantiateBoxedClass(std::string const& native_name, I_Callable_Generic factory,
                                             bool cloneable);
  // The same with script members, added when the class is first built:
  // methods of one name join one overload set (a name the class has
  // already keeps its method); the constructors, or without them the
  // factory, make the values when the class is called.
  static Class_Generic instantiateBoxedClass(std::string const& native_name, I_Callable_Generic factory,
                                             bool cloneable,
                                             std::vector<I_Callable_Generic> const& constructors,
                                             std::vector<I_Callable_Generic> const& methods);
  // The same for boxes of a constant value too (their class, cached apart
  // under "const " and the name, is named after "const " and the name), with
  // properties by name, added unless the class has one of that name. The
  // class's `__init__` is the one constructor, an overload set of the
  // factory and the constructors, or a call of the factory.
  static Class_Generic instantiateBoxedClass(std::string const& native_name, I_Callable_Generic factory,
                                             bool cloneable, bool is_const,
                                             std::vector<I_Callable_Generic> const& constructors,
                                             std::vector<I_Callable_Generic> const& methods,
                                             std::vector<std::pair<String, Property>> const& properties);
  // The same for a native container type: `element_type` (the items'
  // type when iterated; empty for none) adds I_Iterable, with `key_type`
  // I_Set or, with `value_type` too, I_Map; `sequence` adds I_Sequence, and
  // `is_mutable` the matching mutable interface. Each member the interfaces
  // add calls the box's container operation of its name.
  static Class_Generic instantiateBoxedClass(std::string const& native_name, I_Callable_Generic factory,
                                             bool cloneable, bool sequence, bool is_mutable, bool is_const,
                                             Type const& element_type, Type const& key_type,
                                             Type const& value_type,
                                             std::vector<I_Callable_Generic> const& constructors,
                                             std::vector<I_Callable_Generic> const& methods,
                                             std::vector<std::pair<String, Property>> const& properties);
  // A new type of the boxes of exactly that native name and constness,
  // listing the class.
  static Type createBoxedType(std::string const& native_name, Class_Generic const& cls, bool is_const);
  static Union<Boxed_Generic, None> cast(Any const& value);
  // A callable without parameters over `make`, as a boxed class's factory.
  static I_Callable_Generic factoryOf(Any (*make)());
  static Generic<Boxed_Generic> const& getClass();
  static Type const& getType();
};

// Boxes of one native type T.
template <class T>
class Boxed : public Boxed_Generic {
 public:
  using Boxed_Generic::Boxed_Generic;
  static Boxed make(T value) {
    auto* box = new internal::object_value_boxed<T>(std::move(value));
    if (!box) throw std::bad_alloc();
    return Boxed(Any(internal::instance_ptr{box}));
  }
  // The value under the box's lock; the box must be one of T.
  T value() const { return static_cast<internal::object_value_boxed<T> const*>(get())->copy_value(); }
  // A copyable type's class makes a box of a value-initialised T when it is
  // called without arguments; an owner of its value has no factory.
  static Class_Generic const& getClass() {
    static Class_Generic const cls = [] {
      I_Callable_Generic factory;
      if constexpr (std::is_default_constructible_v<T> && std::is_copy_constructible_v<T>)
        factory = factoryOf(&Boxed::makeDefault);
      return instantiateBoxedClass(internal::object_value_boxed<T>::name_of_type(), std::move(factory),
                                   std::is_copy_constructible_v<T>);
    }();
    return cls;
  }
  static Any makeDefault() { return make(T()); }
  // The boxes of T and no other native type.
  static Type const& getType() {
    static Type const type =
        createBoxedType(internal::object_value_boxed<T>::name_of_type(), getClass(), false);
    return type;
  }
};

template <class T>
Any internal::object_value_boxed<T>::value_class() const {
  return Boxed<T>::getClass();
}

}  // namespace quon
