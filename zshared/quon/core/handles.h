// Handles of the built-in object kinds: each is an Any with typed accessors.
// They assume the object is of their kind; the cast helpers test it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/core/iterator_sequence.h"
#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/text/string.h"

namespace quon {

namespace internal {
class object_value_class;
class object_value_callable;
class object_value_list;
class object_value_hash_map;
class object_value_hash_set;
class object_value_tuple;
class object_value_weak_ref;

// An object handed to a cast: owned, the cast takes over its reference;
// borrowed, the cast adds one when it keeps the object.
struct Argument {
  object_value* object = nullptr;
  bool owned = false;
};
}  // namespace internal

class Error;
class Field;
class I_Sequence_Generic;
template <class T>
class I_Sequence;
class Generic_Generic;
template <class X>
class Generic;
class Property;
class HashMap_Generic;
class Type;
class TypeValue;
class TypeVariable;
class Signature;
class List_Generic;
template <class K, class V>
class HashMap;

// The result of three-way comparisons.
enum class Ordering : int { LESS = -1, EQUAL = 0, GREATER = 1, UNORDERED = 2 };
inline Ordering ordering_from_sign(int64_t sign) noexcept {
  return sign < 0 ? Ordering::LESS : (sign > 0 ? Ordering::GREATER : Ordering::EQUAL);
}

// TRUE or FALSE: a value is true exactly when it is the shared TRUE object.
class Boolean : public Any {
 public:
  Boolean() noexcept : Any(false) {}
  Boolean(bool v) noexcept : Any(v) {}
  explicit Boolean(Any v) noexcept : Any(std::move(v)) {}
  bool value() const noexcept;
  // The truth of any value: FALSE for nothing, None, Undefined, errors,
  // zero numbers and empty strings, byte arrays and containers; an
  // instance is asked through its __tryConvertTo__ and then __isEmpty__.
  static Boolean from(Any const& source);
  // The value as a boolean (computed values evaluated, weak references
  // resolved, prototypes looked through), or None.
  static Union<Boolean, None> cast(Any const& v);
  static Type const& getType();
  // The class "Boolean", its members bound on first use.
  static Class_Generic const& getClass();
};

// A signed 64-bit integer; the values -128 .. 255 are shared objects.
class Integer : public Any {
 public:
  Integer(long long v) noexcept : Any(v) {}
  Integer(long v) noexcept : Any(v) {}
  Integer(int v) noexcept : Any(v) {}
  explicit Integer(Any v) noexcept : Any(std::move(v)) {}
  // 0 for an empty handle.
  int64_t value() const noexcept;
  String toString() const;
  // The value as an integer (or enumeration value), looking through
  // computed values, weak references and prototypes; None otherwise.
  static Union<Integer, None> cast(Any const& v);
  static Type const& getType();
  static Class_Generic const& getClass();
};

// A double; every value equal to 0 is the shared 0.0 object.
class Float : public Any {
 public:
  Float() noexcept : Any(0.0) {}
  Float(double v) noexcept : Any(v) {}
  explicit Float(Any v) noexcept : Any(std::move(v)) {}
  double value() const noexcept;
  // Fixed notation with at most six fractional digits, trailing zeros and
  // a bare point dropped, and a "0" right before the point.
  String toString() const;
  // The integer as a Float when it lies in -2^53 .. 2^53 - 1, else the
  // Error "Integer value is out of range for Float conversion.".
  static Union<Float, Computed<Float>, Error> tryFromInteger(int64_t value);
  static Union<Float, None> cast(Any const& v);
  static Type const& getType();
  static Class_Generic const& getClass();
};

// A callable value. Classes are callable too (calling one makes an
// instance), so the class handle derives from this one.
class I_Callable_Generic : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_Callable_Generic)
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& bindArguments_key();
  static meta_method_untyped const& bindArgumentsFrom_key();
  static meta_method_untyped const& bindInstance_key();
  static meta_method_untyped const& bindNamedArgumentsFrom_key();
  static meta_method_untyped const& bindResultType_key();
  static meta_method_untyped const& call_key();
  static meta_method_untyped const& callWith_key();
  static meta_method_untyped const& callWithNamed_key();
  static meta_property_untyped const& declaringContext_key();
  static meta_property_untyped const& hasVariadicParameters_key();
  static meta_property_untyped const& importance_key();
  static meta_property_untyped const& isIndependent_key();
  static meta_property_untyped const& parameterCount_key();
  static meta_property_untyped const& requiredParameterCount_key();
  static meta_property_untyped const& resultType_key();
  static meta_property_untyped const& signature_key();
  // "_independent".
  static meta_field_untyped const& independent_key();
  // The callable object behind the handle; null for a class or an instance.
  internal::object_value_callable* object() const noexcept;
  String name() const;
  int parameterCount() const;
  int requiredParameterCount() const;
  bool hasVariadicParameters() const;
  bool isIndependent() const;
  Type resultType() const;
  Signature signature() const;
  // The class or module that declares the callable, or None.
  Any declaringContext() const;
  // A constant callable passes the context on to the value it gives when
  // that value has none of its own.
  void setDeclaringContext(Any const& context) const;
  // The documentation rank, DEFAULT (30) unless set.
  int importance() const;
  void setImportance(int importance) const;
  void setIndependent(bool independent) const;

  // The bindings; this callable is never changed. An independent, a
  // value-like (constant) callable, or an overload set without methods,
  // takes no instance and is given back as it is.
  I_Callable_Generic bindInstance(Any const& instance) const;
  // One value gives a one-value binding, more a several-values binding,
  // none this callable itself.
  I_Callable_Generic bindArgumentsFrom(List_Generic const& arguments) const;
  I_Callable_Generic bindArgumentsFrom(I_Sequence_Generic const& arguments) const;
  // Values by parameter name from the entries whose String key names them;
  // the parameters between them take their defaults when called.
  I_Callable_Generic bindNamedArgumentsFrom(HashMap_Generic const& arguments) const;
  // A callable whose results must match the type.
  I_Callable_Generic bindResultType(Type const& type) const;
  // The native forms: a constant callable is given back as it is.
  I_Callable_Generic bindSingleArgumentImpl(Any value) const;
  I_Callable_Generic bindMultipleArgumentsImpl(std::initializer_list<Any> values) const;
  // Calls with the items of `arguments`, in order: the callee's result, a
  // pending computation or an Error.
  Any callWith(List_Generic const& arguments) const;
  // The same with the items of any sequence (a list, a tuple, a pack); more
  // than 12 items give the too-many-arguments Error.
  Any callWith(I_Sequence_Generic const& arguments) const;
  // Calls with the values of an array assembled at run time.
  Any callWithSpan(internal::small_vector<Any, 6> const& arguments) const;
  // Calls with the entries of `arguments` (String keys) as the values of the
  // parameters they name; a parameter without a value or a default gives
  // "<prefix>Unable to get value for: <name>.".
  Any callWithNamed(HashMap_Generic const& arguments) const;
  // The Error of a call with more than 12 arguments: the callable's name
  // (or "<anonymous function>") first, then "Too many arguments.".
  Error errorTooManyArguments() const;
  // A callable object, or an instance whose class carries the callable mark.
  static bool is_callable(Any const& value) noexcept;
  static Union<I_Callable_Generic, None> cast(Any const& value);
  static Union<I_Callable_Generic, None> cast(internal::Argument argument);
  // The generic interface class "I_Callable<R>", parent of the classes whose
  // instances can be called.
  static Generic<I_Callable_Generic> const& getClass();
  // Its instantiation for the result type Any.
  static Class_Generic const& classAny();
  // The type of every callable value (computed values evaluated, weak
  // references resolved first); the same test naming I_Callable<Any>,
  // I_Callable<None> or I_Callable<Untyped> as its part.
  static Type const& getType();
  static Type const& getTypeAny();
  static Type const& getTypeNone();
  static Type const& getTypeUntyped();
  // A new type of the callables whose result type conforms to
  // `result_type`, naming `cls` (instances of `cls` conform to it).
  static Type getTypeInstance(Type const& result_type, Class_Generic const& cls);
};

namespace internal {
// The prefix of the messages a callable makes about its own call: "[",
// the declaring module's or class's name and ".", the callable's name (or
// "<anonymous function>"), "] ".
String callable_error_prefix(I_Callable_Generic const& callable);
// The class I_Callable<result_type>, made once per result type; throws the
// Error of a refused instantiation.
Class_Generic instantiate_callable(Type const& result_type);
// Whether a callable's declared result suits the result type wanted: any
// callable for None, Untyped and Any, else one whose result type conforms.
bool callable_result_conforms(I_Callable_Generic const& callable, Type const& wanted);
// A call's result as a result of the wanted type: an Error passes, a pending
// computation whose declared type conforms passes, a value the type matches
// passes; anything else becomes the cast Error naming the type.
Any typed_call_result(Any result, Type const& wanted);
}  // namespace internal

template <class R>
class I_Callable : public I_Callable_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Callable, I_Callable_Generic())
  I_Callable(I_Callable_Generic const& c) noexcept : Any(static_cast<Any const&>(c)) {}
  // The interface instantiated for R's type, made once.
  static Class_Generic const& getClass();
  // The value as a callable (see I_Callable_Generic::cast) whose result
  // suits R; None otherwise, and for the None object.
  static Union<I_Callable<R>, None> cast(Any const& value);
  static Union<I_Callable<R>, None> cast(I_Callable_Generic const& callable);
  // The callee's result converted to a result of R.
  Union<R, Computed<R>, Error> callWith(List_Generic const& arguments) const {
    return Union<R, Computed<R>, Error>(
        internal::typed_call_result(I_Callable_Generic::callWith(arguments), R::getType()));
  }
  Union<R, Computed<R>, Error> callWith(I_Sequence_Generic const& arguments) const {
    return Union<R, Computed<R>, Error>(
        internal::typed_call_result(I_Callable_Generic::callWith(arguments), R::getType()));
  }
  I_Callable<R> bindArgumentsFrom(List_Generic const& arguments) const {
    return I_Callable<R>(I_Callable_Generic::bindArgumentsFrom(arguments));
  }
  I_Callable<R> bindNamedArgumentsFrom(HashMap_Generic const& arguments) const {
    return I_Callable<R>(I_Callable_Generic::bindNamedArgumentsFrom(arguments));
  }
};

// A class object seen as a class: callable (it makes instances), documented,
// named and immutable, over one shared Any.
class Class_Generic : public I_Callable_Generic, public I_HasDoc, public I_HasName, public I_Immutable {
 public:
  QUON_DERIVED_HANDLE(Class_Generic, I_Callable_Generic(), I_HasDoc(), I_HasName(), I_Immutable())
  internal::object_value_class* object() const noexcept;
  String name() const;
  // The type whose values are class objects.
  static Type const& getType();
  // The value as a class (computed values evaluated, weak references
  // resolved), or None.
  static Union<Class_Generic, None> cast(Any const& value);
  static Union<Class_Generic, None> cast(internal::Argument argument);
  // The class of classes, the generic "Class<R>".
  static Generic<Class_Generic> const& getClass();

  // Identity of the class objects; the order is that of their addresses,
  // total and stable while they live, with no meaning across runs.
  bool operator==(Class_Generic const& other) const noexcept { return same_object(other); }
  bool operator<(Class_Generic const& other) const noexcept;

  // A new instance with empty slots, no initializer run; the factory's
  // result when the class has one; an Error for a generic definition or an
  // abstract class.
  Union<Any, Computed<Any>, Error> allocateInstance() const;
  // The value converted to the class (see coerce_to_class).
  Union<Any, Computed<Any>, Error> coerce(Any const& value) const;

  // Members as the class has them now, inherited ones included; None when
  // absent.
  Union<I_Callable_Generic, None> definedMethod(meta_method_untyped const& key) const;
  Union<I_Callable_Generic, None> definedAbstractMethod(meta_method_untyped const& key) const;
  Union<Property, None> definedProperty(meta_property_untyped const& key) const;
  Union<Property, None> definedAbstractProperty(meta_property_untyped const& key) const;
  // A new field descriptor of the slot's description.
  Union<Field, None> definedField(meta_field_untyped key) const;
  HashMap_Generic definedMethods() const;
  HashMap_Generic definedAbstractMethods() const;
  HashMap_Generic definedProperties() const;
  HashMap_Generic definedAbstractProperties() const;
  // The fields by name, each a new descriptor of its slot.
  HashMap<String, Field> definedFields() const;

  // The class whose implementation is in effect, and the class that first
  // introduced the member (along the first chain of parents that has it).
  Union<Class_Generic, None> definingClassOfField(meta_field_untyped key) const;
  Union<Class_Generic, None> definingClassOfMethod(meta_method_untyped const& key) const;
  Union<Class_Generic, None> definingClassOfProperty(meta_property_untyped const& key) const;
  Union<Class_Generic, None> originClassOfField(meta_field_untyped key) const;
  Union<Class_Generic, None> originClassOfMethod(meta_method_untyped const& key) const;
  Union<Class_Generic, None> originClassOfProperty(meta_property_untyped const& key) const;

  // A class is an ancestor of itself here.
  bool isAncestor(Class_Generic const& other) const;
  // The type arguments with which this class or an ancestor instantiates
  // `generic`.
  Union<List_Generic, Computed<List_Generic>, Error> parametersOf(Generic_Generic const& generic) const;
  List_Generic parameters() const;
  // The generic definition this class instantiates, as a generic (declared
  // in types/generic_class.h).
  Union<Generic_Generic, None> genericDefinition() const;
  List_Generic ancestors() const;
  List_Generic parentClasses() const;
  // A child being destroyed at that moment is an empty entry.
  I_Sequence<Class_Generic> childClasses() const;
  bool isAbstract() const;
  bool isFinalized() const;

  Union<Any, None> annotationValue(String const& name) const;
  bool hasAnnotation(String const& name) const;
  // Nothing for an empty name.
  void setAnnotation(String name, Any value) const;
  void removeAnnotation(String const& name) const;
  HashMap<String, Any> annotations() const;
};

// The typed form of a generic class definition, as the getClass of a native
// generic X gives it: a class handle like any other, which converts to the
// generic's own handle (types/generic_class.h) and instantiates the
// definition with types.
template <class X>
class Generic : public Class_Generic {
 public:
  QUON_DERIVED_HANDLE(Generic, Class_Generic())
  // The class instantiated for the types, or the Error of the
  // instantiation (defined in types/generic_class.h).
  template <class... T>
  Union<Class_Generic, Computed<Class_Generic>, Error> instantiate(T const&... types) const;
};

// Out of line: the class object must be a complete type here.
template <class R>
Class_Generic const& I_Callable<R>::getClass() {
  static Class_Generic const cls = internal::instantiate_callable(R::getType());
  return cls;
}

template <class R>
Union<I_Callable<R>, None> I_Callable<R>::cast(I_Callable_Generic const& callable) {
  if (callable.empty() || callable.is_kind(internal::ObjectType::NONE) ||
      !internal::callable_result_conforms(callable, R::getType()))
    return Union<I_Callable<R>, None>();
  return Union<I_Callable<R>, None>(static_cast<Any const&>(callable));
}

template <class R>
Union<I_Callable<R>, None> I_Callable<R>::cast(Any const& value) {
  Union<I_Callable_Generic, None> callable = I_Callable_Generic::cast(value);
  if (callable.empty()) return Union<I_Callable<R>, None>();
  return cast(I_Callable_Generic(static_cast<Any const&>(callable)));
}

// A type: an instance of the class Type (see types/type.cpp).
class Type : public I_HasAnnotations,
             public I_HasDoc,
             public I_HasName,
             public I_Immutable,
             public I_RuntimeOnly {
 public:
  enum flag : uint32_t {
    ANY = 0x01,
    DIFFERENCE = 0x02,
    EXPLICIT_NAME = 0x04,
    INTERSECTION = 0x08,
    TYPE_VARIABLE = 0x10,
    UNION = 0x20,
    UNTYPED = 0x40,
    TYPE_VALUE = 0x80,
  };

  // Adopting a handle takes it as it is: a type object or nothing.
  QUON_DERIVED_HANDLE(Type, I_HasAnnotations(), I_HasDoc(), I_HasName(), I_Immutable(), I_RuntimeOnly())
  Type(Class_Generic const& cls);
  Type(I_Callable<Boolean> const& predicate);
  Type(TypeValue const& value);
  Type(TypeVariable const& variable);

  bool matches(Any const& value) const;
  bool conformsTo(Class_Generic const& cls) const;
  bool conformsTo(I_Callable<Boolean> const& callable) const;
  bool conformsTo(Type const& other) const;
  bool conformsTo(TypeValue const& value) const;

  String name() const;
  void rename(String name) const;
  uint32_t flags() const;
  bool hasExplicitName() const { return (flags() & EXPLICIT_NAME) != 0; }
  bool isAny() const { return (flags() & ANY) != 0; }
  bool isDifference() const { return (flags() & DIFFERENCE) != 0; }
  bool isIntersection() const { return (flags() & INTERSECTION) != 0; }
  bool isTypeValue() const { return (flags() & TYPE_VALUE) != 0; }
  bool isTypeVariable() const { return (flags() & TYPE_VARIABLE) != 0; }
  bool isUnion() const { return (flags() & UNION) != 0; }
  bool isUntyped() const { return (flags() & UNTYPED) != 0; }

  String doc() const;
  void setDoc(String doc) const;
  HashMap<String, Any> annotations() const;
  Union<Any, None> annotationValue(String const& name) const;
  bool hasAnnotation(String const& name) const;
  void setAnnotation(String name, Any value) const;
  void removeAnnotation(String const& name) const;
  Any declaringContext() const;
  void setDeclaringContext(Any context) const;

  // A new list of the parts; part_items gives them without making a list.
  List_Generic parts() const;
  internal::small_vector<Any, 6> part_items() const;
  I_Callable<Boolean> predicate() const;
  Union<Class_Generic, None> toClass() const;
  Union<I_Callable<Boolean>, None> toCallable() const;
  Union<TypeValue, None> toTypeValue() const;
  Union<TypeVariable, None> toTypeVariable() const;

  Type without(Type const& part) const;
  Type difference(Type const& other) const;

  bool operator==(Type const& other) const;
  bool operator!=(Type const& other) const;
  bool operator<(Type const& other) const;

  static Union<Type, None> cast(Any const& value);
  // The type whose values are Types.
  static Type const& getType();
  static Class_Generic const& getClass();
  static Union<Type, Computed<Type>, Error> parse(String const& text);
  // The union or intersection of the parts of an iterable value (a list, a
  // tuple or a set of parts).
  static Type unionOf(Any const& parts);
  static Type intersection(Any const& parts);
  static I_Callable<Boolean> conformancePredicate(Class_Generic const& cls);
};

// A type that matches exactly one value.
class TypeValue : public Any {
 public:
  TypeValue() noexcept = default;
  explicit TypeValue(Any value);
  static TypeValue adopt(Any object) noexcept;
  Any value() const;
  static Union<TypeValue, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

// A named placeholder for a type given later.
class TypeVariable : public Any {
 public:
  TypeVariable() noexcept = default;
  explicit TypeVariable(String name);
  static TypeVariable adopt(Any object) noexcept;
  String name() const;
  static Union<TypeVariable, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

// A property: an instance of the class Property with a getter and an optional
// setter.
class Property : public Any {
 public:
  Property() noexcept = default;
  explicit Property(Any v) noexcept : Any(std::move(v)) {}
  static Property create(I_Callable_Generic getter, I_Callable_Generic setter = I_Callable_Generic());
  I_Callable_Generic getter() const;
  I_Callable_Generic setter() const;
  // The getter's value for `owner`: an independent getter is called without
  // arguments, any other with the owner.
  Any getValue(Any const& owner) const;

  // The own doc, else the getter's documentation, else empty.
  String doc() const;
  void setDoc(String doc) const;
  // DEFAULT (30) until set.
  int importance() const;
  void setImportance(int importance) const;
  // The class that defines the property, or empty.
  Class_Generic definingClass() const;
  void setDefiningClass(Class_Generic const& cls) const;
  // A new descriptor sharing the six slots' values.
  Property clone() const;
  // A new descriptor with deep copies of the getter, setter and annotations.
  Union<Property, Computed<Property>, Error> deepClone() const;
  void setAnnotation(String name, Any value) const;
  void removeAnnotation(String const& name) const;
  bool hasAnnotation(String const& name) const;
  Union<Any, None> annotationValue(String const& name) const;
  // A new map of the annotations (empty when there are none).
  HashMap<String, Any> annotations() const;
  static Union<Property, None> cast(Any const& value);
};

class I_Iterable_Generic;

// A mutable ordered run of values: a list object, or an instance of a class
// derived from List, whose field "_items" holds its list object. Each
// operation works on both: on an instance it calls the class's own member
// (through the class's cache, else by name), so an override sees native
// calls too. Results are the value, a pending computation (only from an
// override) or an Error; the checked changes name the element type.
class List_Generic : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(List_Generic)
  using none_result = Union<None, Computed<None>, Error>;
  using list_result = Union<List_Generic, Computed<List_Generic>, Error>;

  // A new list of the items, typed when `element_type` is not empty.
  static List_Generic create(internal::small_vector<Any, 6>&& items, Any element_type = Any());
  // The list object itself; only for a handle known to hold one.
  internal::object_value_list* object() const noexcept;
  // The number of items; an instance answers through "__len__" (0 when it
  // gives no integer).
  unsigned length() const;
  bool isEmpty() const;
  Any at(unsigned index) const;
  // The declared element type; Any for an untyped list.
  Type elementsType() const;

  // "[List<{}>::append] Invalid item: {}." (appendAt, set) when the item is
  // not of the element type; the frozen Error on a frozen list.
  none_result append(Any item) const;
  // The index counts from the end when negative and is clamped to the ends.
  none_result appendAt(int index, Any item) const;
  // A replacement by an equal item changes nothing, even on a frozen list.
  none_result set(int index, Any const& item) const;
  Union<Integer, Computed<Integer>, Error> removeAll(Any const& item) const;
  // A filter's Error ends the removal before anything is removed.
  Union<Integer, Computed<Integer>, Error> removeIf(I_Callable<Boolean> const& filter) const;
  Union<Boolean, Computed<Boolean>, Error> removeOne(Any const& item) const;
  none_result swapItemsAt(int index1, int index2) const;
  bool contains(Any const& item) const;
  int indexOf(Any const& item, int from = 0) const;
  int lastIndexOf(Any const& item, int from = -1) const;
  List_Generic sliced(int start) const;
  List_Generic sliced(int start, int stop) const;
  // Room for `count` items in all; nothing for an instance without items.
  void reserve(int count) const;
  // A new list of the same element type sharing the items, or deep copies.
  list_result clone() const;
  list_result deepClone() const;

  internal::small_vector<Any, 6> copyItems() const;
  std::vector<Any> copyAndLoadItems() const;
  // Appends the items of an iterable; a typed source is taken as it is, an
  // untyped one is tested item by item ("[List::extend] Invalid item: {}.").
  none_result extendChecked(I_Iterable_Generic const& items) const;
  // The list object of the value; std::logic_error when there is none.
  List_Generic rawListUnsafe() const;
  // Exchanges the items of two lists; on an instance its "swap".
  none_result swapChecked(Any const& other) const;

  // A list object, or an instance of a class derived from List; computed
  // values evaluated, weak references resolved and prototypes looked
  // through; None otherwise.
  static Union<List_Generic, None> cast(Any const& value);
  static Type const& getType();
  // The generic class "List<T>"; called with an element type it gives the
  // class of the lists of that type.
  static Generic<List_Generic> const& getClass();
};

namespace internal {
// The class List<element_type>, made by calling the generic list class and
// kept by it; throws the Error of a refused instantiation.
Class_Generic instantiate_list(Type const& element_type);
// The item at the index (counted from the end when negative); the Error
// "Index out of range: {}." is thrown when there is none.
Any list_item_or_throw(List_Generic const& list, int index);

// Steps of the typed list that need the interfaces: a new list of the
// element type holding the list's items and then the item, or the items of
// an iterable (the Error of either step instead); the last item removed; the
// list's items exchanged for the given ones.
List_Generic::list_result list_plus_item(List_Generic const& list, Type const& type, Any const& item);
List_Generic::list_result list_plus_items(List_Generic const& list, Type const& type,
                                          I_Iterable_Generic const& items);
void list_pop_back(List_Generic const& list);
List_Generic::none_result list_assign(List_Generic const& list, Type const& type,
                                      I_Iterable_Generic const& items);
List_Generic::none_result list_assign(List_Generic const& list, small_vector<Any, 6>&& items,
                                      Type const& type);
// The class a list object reports: the generic list class instantiated for
// its element type.
Class_Generic list_class_of(Any const& list);
}  // namespace internal

template <class T>
class I_Iterable;

// A list of T's; like every list it can be copied, shallow or deep. Made
// without arguments it is a new empty list of T's type, not an empty handle.
template <class T>
class List : public List_Generic, public I_Cloneable {
 public:
  template <class R>
  using result = Union<R, Computed<R>, Error>;

  List() : Any(create({}, T::getType())), List_Generic(), I_Cloneable() {}
  List(List const& o) noexcept : Any(static_cast<Any const&>(o)), List_Generic(), I_Cloneable() {}
  List(List&& o) noexcept : Any(std::move(static_cast<Any&>(o))), List_Generic(), I_Cloneable() {}
  List& operator=(List const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  List& operator=(List&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  explicit List(Any const& a) noexcept : Any(a) {}
  explicit List(Any&& a) noexcept : Any(std::move(a)) {}
  List(List_Generic const& l) noexcept : Any(static_cast<Any const&>(l)) {}
  // A new list of T's type holding the values in order.
  List(std::initializer_list<T> values) : Any(of(values)), List_Generic(), I_Cloneable() {}

  // A list whose element type is exactly T's type (a list of a narrower or
  // wider type is None).
  static Union<List<T>, None> cast(Any const& value) {
    Union<List_Generic, None> got = List_Generic::cast(value);
    if (got.empty() || !(List_Generic(static_cast<Any const&>(got)).elementsType() == T::getType()))
      return Union<List<T>, None>();
    return Union<List<T>, None>(static_cast<Any const&>(got));
  }
  // The generic list class instantiated for T's type, and its type (the
  // lists of exactly that element type), each made once.
  static Class_Generic const& getClass() {
    static Class_Generic const cls = internal::instantiate_list(T::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type(getClass());
    return type;
  }
  // A new list of T's type holding the values, unchecked: it is new.
  static List<T> of(std::initializer_list<T> values) {
    internal::small_vector<Any, 6> items;
    items.reserve(static_cast<unsigned>(values.size()));
    for (T const& v : values) items.push_back(v);
    return List<T>(create(std::move(items), T::getType()));
  }
  Type elementsType() const { return T::getType(); }
  result<List<T>> clone() const { return result<List<T>>(Any(List_Generic::clone())); }
  result<List<T>> deepClone() const { return result<List<T>>(Any(List_Generic::deepClone())); }
  List<T> sliced(int start) const { return List<T>(List_Generic::sliced(start)); }
  List<T> sliced(int start, int stop) const { return List<T>(List_Generic::sliced(start, stop)); }
  List<T> rawListUnsafe() const { return List<T>(List_Generic::rawListUnsafe()); }
  // The first and the last item; the Error of an empty list is thrown.
  T front() const { return item_or_throw(0); }
  T last() const { return item_or_throw(-1); }
  int rfind(T const& item, int from = -1) const { return lastIndexOf(item, from); }
  List<T> left(int n) const { return sliced(0, n); }
  List<T> right(int n) const { return sliced(-n); }
  List<T> mid(int start) const { return sliced(start); }
  List<T> mid(int start, int n) const { return sliced(start, start + n); }
  List<T> chopped(int n) const { return sliced(0, -n); }
  // A new list of the items in reverse order.
  List<T> reversed() const {
    internal::small_vector<Any, 6> items = copyItems();
    internal::small_vector<Any, 6> turned;
    turned.reserve(items.size());
    for (std::size_t i = items.size(); i > 0; --i) turned.push_back(std::move(items[i - 1]));
    return List<T>(create(std::move(turned), T::getType()));
  }
  void push_back(T const& item) const { static_cast<void>(append(item)); }
  // Drops the last item; nothing happens on an empty or frozen list.
  void pop_back() const { internal::list_pop_back(*this); }
  none_result operator+=(T const& item) const { return append(item); }
  // A new list: these items, then the item or the items of the iterable.
  result<List<T>> operator+(T const& item) const {
    return result<List<T>>(Any(internal::list_plus_item(*this, T::getType(), item)));
  }
  result<List<T>> operator+(I_Iterable<T> const& items) const {
    return result<List<T>>(Any(internal::list_plus_items(*this, T::getType(), items)));
  }
  // Exchanges the items with those of another list of T's.
  none_result swap(List<T> const& other) const { return swapChecked(other); }
  none_result extend(I_Iterable<T> const& items) const { return extendChecked(items); }
  // The list's items become the given ones; the list keeps its identity.
  none_result assign(I_Iterable<T> const& items) const {
    return internal::list_assign(*this, T::getType(), items);
  }
  none_result assign(std::initializer_list<T> values) const {
    internal::small_vector<Any, 6> items;
    items.reserve(static_cast<unsigned>(values.size()));
    for (T const& v : values) items.push_back(v);
    return internal::list_assign(*this, std::move(items), T::getType());
  }

 private:
  T item_or_throw(int index) const { return T(internal::list_item_or_throw(*this, index)); }
};

// A mutable table from immutable keys to values, with a key type and a value
// type. The typed changes test the key and the value first ("An invalid key:
// {}.", "An invalid value: {}."); the checked ones leave the types to their
// callers, whose types are fixed when the native code is compiled. A frozen
// map refuses every change that would change something with the frozen
// Error.
class HashMap_Generic : public Any {
 public:
  using none_result = Union<None, Computed<None>, Error>;
  HashMap_Generic() noexcept = default;
  explicit HashMap_Generic(Any v) noexcept : Any(std::move(v)) {}
  internal::object_value_hash_map* object() const noexcept;
  unsigned length() const;
  unsigned size() const { return length(); }
  bool isEmpty() const { return length() == 0; }
  bool contains(Any const& key) const;
  // The value under the key, or an empty handle.
  Any get(Any const& key) const;
  none_result set(Any const& key, Any value) const;
  none_result setChecked(Any const& key, Any value) const;
  // Adds every pair of the other map (a hash map, or any map walked as
  // (key, value) tuples); a frozen map takes none.
  none_result extendChecked(Any const& other) const;
  // Exchanges the pairs of two maps; each keeps its types.
  none_result swapChecked(HashMap_Generic const& other) const;
  // The removed value, none when the key is absent, the frozen Error on a
  // frozen map.
  Any remove(Any const& key) const;
  none_result clear() const;
  // New lists of the keys and of the values, in the table's order.
  List_Generic keys() const;
  List_Generic values() const;
  HashMap_Generic clone() const;
  Union<HashMap_Generic, Computed<HashMap_Generic>, Error> deepClone() const;
  // The pairs in the table's order, external values loaded; a pair whose
  // value fails to load is left out.
  std::vector<std::pair<Any, Any>> copyPairs() const;
  // A new map of the given types holding the pairs, which are not tested.
  HashMap_Generic toHashMapChecked(Type const& keys_type, Type const& values_type) const;
  // Puts a table built from the pairs (the first of a key wins) in place of
  // the map's, without the lock, the frozen test or the watchers: only for a
  // map no other thread can see yet.
  void replaceUnsafe(std::vector<std::pair<Any, Any>> const& pairs) const;

  static Union<HashMap_Generic, None> cast(Any const& value);
  static Type const& getType();
  // The maps of exactly these key and value types.
  static Type getTypeInstance(Type const& keys_type, Type const& values_type, Class_Generic const& cls);
  // The generic class "HashMap<K, V>"; K defaults to I_Immutable, V to Any.
  static Generic<HashMap_Generic> const& getClass();
};

namespace internal {
// The class HashMap<K, V>, made by the generic and kept by it; throws the
// Error of a refused instantiation.
Class_Generic instantiate_hash_map(Type const& keys_type, Type const& values_type);
}  // namespace internal

template <class K, class V>
class HashMap : public HashMap_Generic {
 public:
  using HashMap_Generic::HashMap_Generic;
  HashMap(HashMap_Generic const& m) noexcept : HashMap_Generic(m) {}
  // The generic instantiated for K and V, and the type of its maps, each
  // made once.
  static Class_Generic const& getClass() {
    static Class_Generic const cls = internal::instantiate_hash_map(K::getType(), V::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(K::getType(), V::getType(), getClass());
    return type;
  }
};

// An unordered collection of distinct immutable values of one element type.
// A frozen set refuses every change that would change something with the
// frozen Error.
class HashSet_Generic : public Any {
 public:
  HashSet_Generic() noexcept = default;
  explicit HashSet_Generic(Any v) noexcept : Any(std::move(v)) {}
  internal::object_value_hash_set* object() const noexcept;
  unsigned length() const;
  unsigned size() const { return length(); }
  bool isEmpty() const { return length() == 0; }
  bool empty() const { return isEmpty(); }
  bool contains(Any const& item) const;
  HashSet_Generic clone() const;
  Union<HashSet_Generic, Computed<HashSet_Generic>, Error> deepClone() const;
  Union<None, Computed<None>, Error> clear() const;
  // TRUE when the item was there; the frozen Error on a frozen set, also
  // for an item that is absent.
  Union<Boolean, Computed<Boolean>, Error> remove(Any const& item) const;
  // Adds without the element-type test: TRUE when added, FALSE when an
  // equal item was there.
  Union<Boolean, Computed<Boolean>, Error> insertChecked(Any const& item) const;

  // The items, copied under the set's lock.
  std::vector<Any> copyItems() const;
  // Exchanges the items of two sets, without checks: for callers that made
  // them.
  void swapChecked(HashSet_Generic const& other) const;

  static Union<HashSet_Generic, None> cast(Any const& value);
  static Type const& getType();
  // The sets whose element type is exactly `element_type`.
  static Type getTypeInstance(Type const& element_type, Class_Generic const& cls);
  // The generic class "HashSet<T>"; T defaults to I_Immutable.
  static Generic<HashSet_Generic> const& getClass();
};

// A finite ordered run of values fixed when it is made: a tuple object (a
// variadic pack is one). An instantiation of "Tuple<...>" fixes one element
// type per position; its tuples match exactly that many elements, each of
// its type.
class Tuple_Generic : public Any {
 public:
  Tuple_Generic() noexcept = default;
  explicit Tuple_Generic(Any v) noexcept : Any(std::move(v)) {}
  internal::object_value_tuple* object() const noexcept;
  unsigned length() const;
  Any at(int index) const;
  // A new tuple sharing the items of an iterable, or the Error of their
  // collection ("Unable to collect items from: {}." when none can be had).
  static Union<Tuple_Generic, Computed<Tuple_Generic>, Error> make(I_Iterable_Generic const& items);
  // A tuple object (computed values evaluated, weak references resolved,
  // prototypes looked through), or None.
  static Union<Tuple_Generic, None> cast(Any const& value);
  // The tuple when it has exactly as many elements as there are types and
  // each element matches its type; no prototype is tried.
  static Union<Tuple_Generic, None> castInstance(Any const& value, std::vector<Type> const& types);
  static Type const& getType();
  static Type getTypeInstance(std::vector<Type> types, Class_Generic const& cls);
  // The variadic generic class of tuples.
  static Generic<Tuple_Generic> const& getClass();
};

namespace internal {
// The class Tuple<types...>, made by the generic and kept by it; throws the
// Error of a refused instantiation.
Class_Generic instantiate_tuple(std::vector<Type> const& types);
}  // namespace internal

// Tuples of the element types T...: the class, its type and the exact cast.
template <class... T>
class Tuple : public Tuple_Generic {
 public:
  using Tuple_Generic::Tuple_Generic;
  Tuple(Tuple_Generic const& t) noexcept : Tuple_Generic(t) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = internal::instantiate_tuple({T::getType()...});
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance({T::getType()...}, getClass());
    return type;
  }
  static Union<Tuple_Generic, None> cast(Any const& value) { return castInstance(value, {T::getType()...}); }
};

// A run of values that is measured and indexed: a list, a tuple (a variadic
// pack is one), a string (its items are its UTF-16 code units, as
// integers), a byte array (its bytes, as integers 0 to 255), or an instance
// of a sequence class (which answers through its methods "at", "sliced",
// "indexOf" and "count" and its property "__len__"), seen through one face.
// Indexes below 0 count from the end (the length is added once).
class I_Sequence_Generic : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_Sequence_Generic)
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& at_key();
  static meta_method_untyped const& atOr_key();
  static meta_method_untyped const& count_key();
  static meta_method_untyped const& indexOf_key();
  static meta_method_untyped const& lastIndexOf_key();
  static meta_method_untyped const& sliced_key();
  // "__isEmpty__".
  static meta_property_untyped const& isEmpty_key();
  // "__len__".
  static meta_property_untyped const& len_key();
  // The number of items; 0 when an instance answers no integer.
  unsigned length() const;
  // The item at the index; the Error "Index out of range: {}." with the
  // index after the length was added when there is none.
  Union<Any, Computed<Any>, Error> at(int index) const;
  // The item at the index, or `fallback` when there is none.
  Any atOr(int index, Any const& fallback) const;
  // A new sequence of the same kind holding the items from `start` (up to,
  // not including, `stop`); bounds beyond the ends are clamped.
  Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> sliced(int start) const;
  Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> sliced(int start, int stop) const;
  // The position of the first item equal to `item` at or after `from`, or
  // -1. In a string the item is a code unit or a string searched for; in a
  // byte array a byte or a byte array.
  Union<Integer, Computed<Integer>, Error> indexOf(Any const& item, int from = 0) const;
  // The position of the last item equal to `item` at or before `from`
  // (counted from the end when negative, lowered to the last item), or -1.
  // In a string or a byte array only a code unit or a byte is searched.
  Union<Integer, Computed<Integer>, Error> lastIndexOf(Any const& item, int from = -1) const;
  // Whether there are no items; an instance answers through __isEmpty__.
  Union<Boolean, Computed<Boolean>, Error> isEmpty() const;
  // How many items equal `item`; a string or a byte array counts the
  // non-overlapping occurrences of a string (byte array) item, none for an
  // empty one.
  Union<Integer, Computed<Integer>, Error> count(Any const& item) const;
  // Lists, tuples, strings, byte arrays and instances whose class carries
  // the sequence mark; computed values evaluated, weak references resolved
  // and prototypes looked through; None otherwise.
  static Union<I_Sequence_Generic, None> cast(Any const& value);
  // The generic interface class "I_Sequence<T>", the type of every sequence
  // and the type of the sequences whose element type conforms to one.
  static Generic<I_Sequence_Generic> const& getClass();
  static Type const& getType();
  static Type getTypeInstance(Type const& element_type, Class_Generic const& cls);
  // "[{}:{}] Index out of range: {}." with the sequence's class name, the
  // method and the index, for classes that answer `at` themselves.
  static Error errorOutOfRange(I_Sequence_Generic const& sequence, String const& method, int index);
};

namespace internal {
// The class I_Sequence<element_type>, made once per element type; throws the
// Error of a refused instantiation.
Class_Generic instantiate_sequence(Type const& element_type);
}  // namespace internal

// A sequence whose items are T's: the interface instantiated for T and its
// type, each made once; the cast does not test the element type.
template <class T>
class I_Sequence : public I_Sequence_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Sequence, I_Sequence_Generic())
  I_Sequence(I_Sequence_Generic const& s) noexcept : Any(static_cast<Any const&>(s)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = internal::instantiate_sequence(T::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(T::getType(), getClass());
    return type;
  }
  static Union<I_Sequence, None> cast(Any const& value) {
    return Union<I_Sequence, None>(Any(I_Sequence_Generic::cast(value)));
  }
  // The item at the index; empty when there is none.
  T at(int index) const { return T(I_Sequence_Generic::atOr(index, Any())); }
  T first() const { return at(0); }
  T last() const { return at(-1); }
  T atOr(int index, T const& fallback) const { return T(I_Sequence_Generic::atOr(index, fallback)); }
  Union<T, None> atOrNone(int index) const {
    Any item = I_Sequence_Generic::atOr(index, Any());
    return item.empty() ? Union<T, None>() : Union<T, None>(item);
  }
  // New sequences of the kind: the first `n` items, the last `n`, `n` from
  // `position` (all to the end for a negative `n`), all but the last `n`.
  Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> left(int n) const {
    return sliced(0, n < 0 ? 0 : n);
  }
  Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> right(int n) const {
    int length = static_cast<int>(this->length());
    return sliced(n >= length ? 0 : length - (n < 0 ? 0 : n));
  }
  Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> mid(int position, int n = -1) const {
    if (n < 0) return sliced(position);
    int64_t stop = static_cast<int64_t>(position) + n;
    return sliced(position, stop > INT32_MAX ? INT32_MAX : static_cast<int>(stop));
  }
  Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> chopped(int n) const {
    int length = static_cast<int>(this->length());
    return sliced(0, n >= length ? 0 : length - (n < 0 ? 0 : n));
  }
  // A range loop visits the items present when it begins, up to the first
  // one that is not a T.
  internal::iterator_sequence begin() const {
    return internal::iterator_sequence(T::getType(), *this, static_cast<int>(length()));
  }
  internal::iterator_sequence end() const { return internal::iterator_sequence(T::getType(), Any(), 0); }
};

// A variadic pack: a tuple of the arguments that follow a function's fixed
// parameters.
namespace internal {
// The class Ellipsis<item_type>, made once per item type; throws the Error of
// a refused instantiation.
Class_Generic instantiate_ellipsis(Type const& item_type);
}  // namespace internal

// A pack is its own copy, shallow or deep.
class Ellipsis_Generic : public I_Cloneable {
 public:
  QUON_DERIVED_HANDLE(Ellipsis_Generic, I_Cloneable())
  // The value as a pack: computed values are evaluated and weak references
  // resolved; a plain tuple defers to its prototype, other kinds give None.
  static Union<Ellipsis_Generic, None> cast(Any const& value);
  // The type every pack matches.
  static Type const& getType();
  // A new type of the packs whose items all match `item_type`; conformance
  // asks `cls`.
  static Type getTypeInstance(Type const& item_type, Class_Generic const& cls);
  unsigned length() const;
  bool empty() const { return length() == 0; }
  Any at(unsigned index) const;
  // The generic class "Ellipsis<T>".
  static Generic<Ellipsis_Generic> const& getClass();
};

// Packs whose items are T: the class Ellipsis<T> instantiated for T's type
// and the type of those packs, each made once.
template <class T>
class Ellipsis : public Ellipsis_Generic {
 public:
  QUON_DERIVED_HANDLE(Ellipsis, Ellipsis_Generic())
  Ellipsis(Ellipsis_Generic const& pack) noexcept : Any(static_cast<Any const&>(pack)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = internal::instantiate_ellipsis(T::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(T::getType(), getClass());
    return type;
  }
};

// A value that stands for the outcome of a function not called yet: the
// function is called when the value is first asked for, or on the object
// system's worker pool, and its outcome is kept (callables/
// object_value_computed.h holds the contract). Typed forms add the checks
// of their result type.
class Computed_Generic : public Any {
 public:
  enum class Policy : uint8_t { CACHED, DEFERRED, EAGER, LAZY };
  Computed_Generic() noexcept = default;
  explicit Computed_Generic(Any v) noexcept : Any(std::move(v)) {}
  explicit Computed_Generic(internal::instance_ptr adopted) noexcept : Any(adopted) {}

  // A value already evaluated, LAZY and without a source.
  static Computed_Generic make(Any value);
  // A pending value of the policy over the function and its arguments.
  static Computed_Generic make(Policy policy, I_Callable_Generic function,
                               std::initializer_list<Any> arguments = {});

  // The outcome as the source call gave it: a value, a pending computation
  // or an Error, each handed back unevaluated.
  Union<Any, Computed<Any>, Error> evaluate() const;
  // Evaluates on the worker pool, then calls the callback (None for none)
  // with the value, or without arguments when it takes none.
  void evaluateAsync() const;
  void evaluateAsync(I_Callable<None> const& callback) const;
  // Forgets the value of a CACHED value; nothing for the other policies.
  void invalidate() const;
  // Waits for an evaluation that runs elsewhere, at most `milliseconds`
  // (no limit for 0 or less); true once evaluated.
  bool waitFor(int milliseconds) const;
  bool isEvaluated() const noexcept;
  bool isRequested() const noexcept;
  Policy policy() const noexcept;
  Union<I_Callable_Generic, None> sourceFunction() const;
  Union<List<Any>, None> sourceArguments() const;

  // Evaluated: the function called with the value now. Pending: a new LAZY
  // value over the function with this value as its one argument.
  Union<Any, Computed<Any>, Error> mapImpl(I_Callable<Any> const& function) const;
  // The function called with the values now when none is pending, else a
  // pending value that calls it with all of them.
  static Any multiMapImpl(I_Callable<Any> function, std::initializer_list<Any> values);

  // The value as a computed value: a weak reference resolved, other objects
  // looked at through their prototypes; None otherwise.
  static Union<Computed_Generic, None> cast(internal::Argument argument);
  static Union<Computed_Generic, None> cast(Any const& value);
  // The type of every computed value, and of the values of one policy.
  static Type const& getType();
  static Type const& getCachedType();
  static Type const& getDeferredType();
  static Type const& getEagerType();
  static Type const& getLazyType();
  // The generic class "Computed<R>".
  static Generic<Computed_Generic> const& getClass();

  // A computed value whose source result type conforms to the type (of the
  // policy, for the second form).
  static bool castInstance(Any const& value, Type const& result_type);
  static bool castInstance(Policy policy, Any const& value, Type const& result_type);
  // The types of the computed values whose result conforms to T.
  static Type getCachedTypeInstance(Type const& result_type);
  static Type getDeferredTypeInstance(Type const& result_type);
  static Type getEagerTypeInstance(Type const& result_type);
  static Type getLazyTypeInstance(Type const& result_type);
  static Type getTypeInstance(Type const& result_type, Class_Generic const& cls);

 protected:
  static internal::instance_ptr createInstance(Any value);
  static internal::instance_ptr createInstance(Policy policy, I_Callable_Generic function,
                                               std::initializer_list<Any> arguments);
};

template <class T>
class Computed : public Computed_Generic {
 public:
  using Computed_Generic::Computed_Generic;
};

class WeakRef_Generic : public Any {
 public:
  WeakRef_Generic() noexcept;  // the shared empty weak reference
  explicit WeakRef_Generic(Any const& target);
  // The target while it is alive, else empty.
  Union<Untyped, None> lock() const;
  Union<Untyped, None> resolve() const { return lock(); }
  bool expired() const;
  long use_count() const;

  // A computed value is evaluated; a weak reference is itself; anything else
  // is looked at through its prototype.
  static Union<WeakRef_Generic, None> cast(Any const& value);
  // A weak reference whose live target matches `type`, or whose target is
  // gone.
  static Union<WeakRef_Generic, None> castInstance(Any value, Type const& type);
  static WeakRef_Generic createInstance();
  static WeakRef_Generic createInstance(Any const& value);
  // The type of every weak reference, and the type of WeakRef<T>.
  static Type const& getType();
  static Type getTypeInstance(Type const& target, Class_Generic const& cls);
  static Generic<WeakRef_Generic> const& getClass();
};

// The one object that stands for the absence of a value.
class Undefined : public Any {
 public:
  Undefined() noexcept;
  static Union<Undefined, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

bool is_undefined(Any const& value);
// Whether the value is, or leads through a weak reference or prototypes to,
// a computed value not evaluated yet.
bool is_computed(Any const& value);
bool is_weak_ref(Any const& value);
WeakRef_Generic weak_ref(Any const& value);

// The message ids sent to watchers: one numbering for the senders and the
// enumeration. 3 is the call notification, which has no member here.
enum class MessageId : int {
  DESTROYING = 1,
  FIELD_CHANGED = 2,
  CLASS_EXTENDED = 3,  // an extension run added members to the class
  METHOD_CHANGED = 4,
  PROPERTY_CHANGED = 5,
  REMOVE = 6,
  RESET = 7,
  MAP_CLEARED = 8,
  MAP_INSERTED = 9,
  MAP_REMOVED = 10,
  SEQUENCE_CLEARED = 11,
  SEQUENCE_EXTENDED = 12,
  SEQUENCE_INSERTED = 13,
  SEQUENCE_REMOVED = 14,
  SEQUENCE_UPDATED = 15,
  SET_CLEARED = 16,
  SET_INSERTED = 17,
  SET_REMOVED = 18,
  HISTORY_ADD_REVISION = 19,
  HISTORY_CLEAR = 20,
  HISTORY_FREEZE = 21,
  HISTORY_SET_AUTO_SQUASH_KEY = 22,
  HISTORY_THAW = 23,
  TRANSACTION_BEGIN = 24,
  TRANSACTION_END = 25,
  USER_NOTICE = 255,
};

// Tells the watchers of the object that one of its properties changed.
void property_changed(Any const& object, meta_property_untyped const& key);

namespace internal {

// Writes the field after testing the value against the field's type,
// looking through computed values and weak references: None or an Error
// ("A field not found: <class>.<field>.").
Any set_field_value_impl(meta_field_untyped key, Any const& object, Any value);
// Calls the setter of the property that the object (its own dynamic
// property, its class, then its prototypes) has for the key: the setter's
// outcome, or "The property '<name>' is read-only for '<object>'." when only
// a getter is found, or "The property '<name>' not found for '<object>'.".
Any set_property_value_impl(Any const& object, meta_property_untyped key, Any const& value);
// The callable bound to the instance: called with the instance first; an
// independent callable is given back as it is.
I_Callable_Generic bind_instance(I_Callable_Generic const& callable, Any const& instance);

}  // namespace internal

}  // namespace quon
