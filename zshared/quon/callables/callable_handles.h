// The native faces of the callable kinds: a native callable with its
// descriptive data (CppCallable), a callable that always gives one value
// (ConstantCallable), an overload set (Multimethod) and a callable with many
// targets (Signal). Each has its script class in module "quon".
#pragma once

#include <initializer_list>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"

namespace quon {

// Any callable object seen as a native callable: its name, doc, code,
// annotations, signature and defaults live in the shared object, so every
// handle sees a change at once.
class CppCallable_Generic : public I_Callable_Generic, public I_HasCode {
 public:
  QUON_DERIVED_HANDLE(CppCallable_Generic, I_Callable_Generic(), I_HasCode())

  String code() const;
  CppCallable_Generic const& setCode(String code) const;
  String doc() const;
  CppCallable_Generic const& setDoc(String doc) const;
  void rename(String name) const;
  HashMap<String, Any> annotations() const;
  Union<Any, None> annotationValue(String const& name) const;
  bool hasAnnotation(String const& name) const;
  // Nothing for an empty name.
  void setAnnotation(String name, Any value) const;
  void removeAnnotation(String const& name) const;
  void setSignature(Signature const& signature) const;
  void setSignature(String const& text) const;
  List<Any> parameterDefaults() const;
  void setParameterDefaults(std::initializer_list<Any> values) const;
  // The items of any iterable, in order; an empty one clears them.
  void setParameterDefaults(Any const& iterable) const;

  // A new constant callable that gives the value, whatever it is.
  static CppCallable_Generic fromValue(Any value);
  // Any callable object (computed values evaluated, weak references
  // resolved, prototypes looked through), else None.
  static Union<CppCallable_Generic, None> cast(internal::Argument argument);
  static Union<CppCallable_Generic, None> cast(Any const& value);
  static Generic<CppCallable_Generic> const& getClass();
  static Type const& getType();
  static Type getTypeAny();
  static Type getTypeInstance(Type const& result_type, Class_Generic const& cls);
};

// A callable that answers every call of up to 11 arguments with its value.
class ConstantCallable_Generic : public CppCallable_Generic {
 public:
  QUON_DERIVED_HANDLE(ConstantCallable_Generic, CppCallable_Generic())

  Any value() const;
  static ConstantCallable_Generic make(Any value);
  static Union<ConstantCallable_Generic, None> cast(internal::Argument argument);
  static Union<ConstantCallable_Generic, None> cast(Any const& value);
  static Generic<ConstantCallable_Generic> const& getClass();
  static Type const& getType();
  static Type getTypeAny();
  static Type getTypeInstance(Type const& result_type, Class_Generic const& cls);
};

// An ordered set of overloads under one callable; it only grows.
class Multimethod_Generic : public CppCallable_Generic {
 public:
  QUON_DERIVED_HANDLE(Multimethod_Generic, CppCallable_Generic())

  // None, or "Return type of the function doesn't match: {} and {}." when
  // the callable's result type does not conform to the set's.
  Union<None, Computed<None>, Error> addOverload(I_Callable<Any> const& function) const;
  // Adds without the result-type check.
  void addOverloadChecked(I_Callable_Generic function) const;
  // A snapshot of the overloads in the order they were added.
  List<I_Callable<Any>> overloads() const;

  // A new set of the callables, in order, without a declared result type.
  static Multimethod_Generic make(std::initializer_list<I_Callable_Generic> functions);
  static Multimethod_Generic make(Any const& iterable);
  // A new empty set whose result type is the one given.
  static Multimethod_Generic create(Type const& result_type);
  static Union<Multimethod_Generic, None> cast(internal::Argument argument);
  static Union<Multimethod_Generic, None> cast(Any const& value);
  static Generic<Multimethod_Generic> const& getClass();
  static Type const& getType();
  static Type getTypeAny();
  static Type getTypeInstance(Type const& result_type, Class_Generic const& cls);
};

// The interface of signals: callables without a result that keep connected
// slots. Each operation calls the member of its name on the value (without
// the value when the member is independent); the interface itself
// implements only "emit", which calls the value's "call" member.
class I_Signal : public I_Callable<None> {
 public:
  QUON_DERIVED_HANDLE(I_Signal, I_Callable<None>())
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& connect_key();
  static meta_method_untyped const& disconnect_key();
  static meta_method_untyped const& disconnectAll_key();
  static meta_method_untyped const& emit_key();
  // The member's result; "{}: Method not found: {}" without the member.
  Union<None, Computed<None>, Error> connect(I_Callable<None> const& slot) const;
  // True only for a final TRUE answer.
  bool disconnect(I_Callable<None> const& slot) const;
  // The answer, a failure or a missing member included, is dropped.
  void disconnectAll() const;
  // An instance of a class derived from I_Signal (computed values
  // evaluated, weak references resolved, prototypes followed), or None.
  static Union<I_Signal, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

// An object that is connected and disconnected and tells its state. Every
// operation reaches the member of its name; no class of the system
// implements the interface.
class I_Connectable : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_Connectable)
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& connect_key();
  static meta_method_untyped const& disconnect_key();
  static meta_property_untyped const& isConnected_key();
  // The member's answer as a Boolean result; "{}: Method not found: {}"
  // without the member.
  Union<Boolean, Computed<Boolean>, Error> connect() const;
  Union<Boolean, Computed<Boolean>, Error> disconnect() const;
  // True only for a final TRUE answer; false without the property.
  bool isConnected() const;
  // An instance whose class derives from the interface (computed values
  // evaluated, weak references resolved; prototypes are not followed).
  static Union<I_Connectable, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

// A callable with connected slots: calling it calls every slot, in the
// order they were connected, with as many of the arguments as each takes.
// With a signature, only matching slots are connected.
class Signal : public I_Signal {
 public:
  Signal();
  explicit Signal(Signature const& signature);
  explicit Signal(Any value) noexcept : Any(std::move(value)) {}
  Signal(Signal const& other) noexcept : Any(static_cast<Any const&>(other)), I_Signal() {}
  Signal& operator=(Signal const& other) noexcept {
    Any::operator=(static_cast<Any const&>(other));
    return *this;
  }

  // None, or "The slot doesn't match to the signal's signature.".
  Union<None, Computed<None>, Error> connect(I_Callable<None> const& slot) const;
  // Removes one occurrence (the same slot, or an equal callable).
  bool disconnect(I_Callable<None> const& slot) const;
  void disconnectAll() const;
  // Exchanges the slots; each signal keeps its signature.
  void swap(Signal const& other) const;
  // A new list of the slots, in order.
  List<I_Callable<None>> connectedSlots() const;
  // Emits: every slot of the list as it stood when the emission began.
  Any emit(std::initializer_list<Any> arguments) const;

  static Union<Signal, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

// Whether the value is nothing: an empty handle, None, an expired weak
// reference, or a computed value that gives one of these.
bool is_none(Any const& value);

}  // namespace quon
