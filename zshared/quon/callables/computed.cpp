// The handle of computed values, their types and their mapping. A type of
// computed values tests a value without evaluating it: its predicate asks
// the value's policy and the result type its source declares.
#include <initializer_list>

#include "zshared/quon/callables/computed_types.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

object_value_computed* computed_of(Any const& value) noexcept {
  return static_cast<object_value_computed*>(value.get());
}

// Prototype links followed before a cast gives up.
constexpr int k_max_cast_steps = 256;

Any computed_behind(Any value) {
  for (int step = 0; step < k_max_cast_steps && !value.empty(); ++step) {
    object_value* p = value.get();
    if (p->type() == ObjectType::COMPUTED) return value;
    if (p->type() == ObjectType::WEAK_REF) {
      value = static_cast<weak_ref_builtin*>(p)->resolve();
      continue;
    }
    if (!p->has_prototype()) return Any();
    value = p->prototype();
  }
  return Any();
}

// The predicate behind every type of computed values: a computed value,
// optionally of one policy, optionally with a source result conforming to a
// type. It evaluates nothing.
class object_value_computed_type_predicate final : public object_value_callable {
 public:
  using Policy = Computed_Generic::Policy;
  object_value_computed_type_predicate(bool has_policy, Policy policy, Any result_type) noexcept
      : m_policy(policy), m_has_policy(has_policy), m_result_type(std::move(result_type)) {}

  std::vector<Type> generate_signature(std::vector<String>*) const override {
    return {Boolean::getType(), Any::getType()};
  }
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return 1; }
  Type result_type() const override { return Boolean::getType(); }
  object_value_callable* clone() const override {
    return with_state_of_this(
        new object_value_computed_type_predicate(m_has_policy, m_policy, m_result_type));
  }
  bool is_same(object_value_callable const& other) const override {
    auto const* o = dynamic_cast<object_value_computed_type_predicate const*>(&other);
    if (!o || o->m_has_policy != m_has_policy || (m_has_policy && o->m_policy != m_policy)) return false;
    if (m_result_type.empty() != o->m_result_type.empty()) return false;
    return m_result_type.empty() || Type(m_result_type) == Type(o->m_result_type);
  }

  bool matches(Any const& value) const {
    Any found = computed_behind(value);
    if (found.empty()) return false;
    if (m_has_policy && computed_of(found)->policy() != m_policy) return false;
    return m_result_type.empty() || computed_of(found)->source_result_type().conformsTo(Type(m_result_type));
  }
  // Whether every value that `other` accepts is one this accepts.
  bool conformed_by(object_value_computed_type_predicate const& other) const {
    if (m_has_policy && (!other.m_has_policy || other.m_policy != m_policy)) return false;
    if (m_result_type.empty()) return true;
    if (other.m_result_type.empty()) return false;
    return Type(other.m_result_type).conformsTo(Type(m_result_type));
  }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override {
    if (args.size() != 1) return object_value_callable::call_span(args);
    return Any(matches(args[0]));
  }

 private:
  Policy m_policy;
  bool m_has_policy;
  Any m_result_type;
};

object_value_computed_type_predicate const* computed_predicate_of(Any const& callable) {
  if (!callable.is_kind(ObjectType::CALLABLE)) return nullptr;
  return dynamic_cast<object_value_computed_type_predicate const*>(
      static_cast<object_value_callable const*>(callable.get()));
}

// The conformance hook of a type of computed values: given another type, it
// tells whether that type's values are all values of this one.
class object_value_computed_conformance final : public object_value_callable_fixed {
 public:
  explicit object_value_computed_conformance(Any predicate) noexcept
      : object_value_callable_fixed(false, 1), m_predicate(std::move(predicate)) {}
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  Any call_span(std::span<Any const> args) override {
    if (args.size() != 1) return object_value_callable::call_span(args);
    if (!is_type_object(args[0])) return Any(false);
    auto const* other = computed_predicate_of(type_slot_value(args[0], TYPE_PREDICATE));
    auto const* mine = computed_predicate_of(m_predicate);
    return Any(other && mine && mine->conformed_by(*other));
  }

 private:
  Any m_predicate;
};

}  // namespace

namespace internal {
bool computed_types_conformance(Type const& type, Type const& target, bool& conforms) {
  auto const* mine = computed_predicate_of(type_slot_value(type, TYPE_PREDICATE));
  auto const* theirs = computed_predicate_of(type_slot_value(target, TYPE_PREDICATE));
  if (!mine || !theirs) return false;
  conforms = theirs->conformed_by(*mine);
  return true;
}
}  // namespace internal

namespace {

Type computed_type(bool has_policy, Computed_Generic::Policy policy, Any result_type,
                   Class_Generic const& cls) {
  Any predicate(
      instance_ptr{new object_value_computed_type_predicate(has_policy, policy, std::move(result_type))});
  Any conformance(instance_ptr{new object_value_computed_conformance(predicate)});
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  Type made = make_type(predicate, std::move(parts), 0);
  set_type_slot(made, TYPE_CONFORMED_BY, std::move(conformance));
  return made;
}

// A creator of pending values of one policy over a callable, the prototype
// of that policy's type.
class object_value_policy_maker final : public object_value_callable_fixed {
 public:
  explicit object_value_policy_maker(Computed_Generic::Policy policy) noexcept
      : object_value_callable_fixed(false, 1), m_policy(policy) {}
  bool is_same(object_value_callable const& other) const override { return &other == this; }
  Type result_type() const override { return Computed_Generic::getType(); }

 protected:
  Any call_span(std::span<Any const> args) override {
    if (args.size() != 1) return object_value_callable::call_span(args);
    Union<I_Callable_Generic, None> fn = I_Callable_Generic::cast(args[0]);
    if (fn.empty()) {
      if (Error error = Error::cast(args[0]); error.hasError()) return error;
      return bad_argument_error(Type(I_Callable_Generic::getClass()), args[0]);
    }
    return Computed_Generic::make(m_policy, I_Callable_Generic(static_cast<Any const&>(fn)));
  }

 private:
  Computed_Generic::Policy m_policy;
};

Type policy_type(Computed_Generic::Policy policy) {
  Type made = computed_type(true, policy, Any(), Computed_Generic::getClass());
  Any maker(instance_ptr{new object_value_policy_maker(policy)});
  made.get()->set_prototype(std::move(maker));
  return made;
}

Class_Generic computed_class_for(Type const& result_type) {
  Any made = unwrap(Computed_Generic::getClass()(result_type));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}

// Whether the value counts as pending for a multi-map: a computed value, or
// a weak reference leading to one.
bool is_pending(Any value) {
  for (int step = 0; step < k_max_cast_steps && !value.empty(); ++step) {
    if (value.is_kind(ObjectType::COMPUTED)) return true;
    if (!value.is_kind(ObjectType::WEAK_REF)) return false;
    value = static_cast<weak_ref_builtin*>(value.get())->resolve();
  }
  return false;
}

}  // namespace

namespace internal {

// The callable without parameters that a multi-map evaluates: the function
// called with the list of the values.
class object_value_propagated_lazy final : public object_value_callable {
 public:
  object_value_propagated_lazy(List_Generic arguments, I_Callable_Generic function)
      : m_arguments(std::move(arguments)), m_function(std::move(function)) {
    set_declaring_context_unsafe(m_function.object() ? m_function.object()->declaring_context() : Any());
    if (object_value_callable* fn = m_function.object()) {
      set_doc_unsafe(fn->doc());
      rename_unsafe(fn->name());
    } else if (m_function.is_kind(ObjectType::CLASS)) {
      rename_unsafe(m_function.name());
    }
    set_signature_stored_unsafe(make_signature_unchecked(m_function.resultType(), {}, {}));
  }
  std::vector<Type> generate_signature(std::vector<String>*) const override { return {result_type()}; }
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return 0; }
  Type result_type() const override { return m_function.resultType(); }
  object_value_callable* clone() const override {
    return new object_value_propagated_lazy(m_arguments, m_function);
  }
  bool is_same(object_value_callable const&) const override { return false; }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override {
    if (!args.empty()) return object_value_callable::call_span(args);
    return m_function.callWith(m_arguments);
  }

 private:
  List_Generic m_arguments;
  I_Callable_Generic m_function;
};

}  // namespace internal

instance_ptr Computed_Generic::createInstance(Any value) {
  return instance_ptr{new object_value_computed(std::move(value))};
}

instance_ptr Computed_Generic::createInstance(Policy policy, I_Callable_Generic function,
                                              std::initializer_list<Any> arguments) {
  small_vector<Any, 6> items;
  for (Any const& a : arguments) items.push_back(a);
  return instance_ptr{new object_value_computed(std::move(function), std::move(items), Type(), policy)};
}

Computed_Generic Computed_Generic::make(Any value) {
  Computed_Generic made(createInstance(std::move(value)));
  if (made.empty()) throw std::bad_alloc();
  return made;
}

Computed_Generic Computed_Generic::make(Policy policy, I_Callable_Generic function,
                                        std::initializer_list<Any> arguments) {
  Computed_Generic made(createInstance(policy, std::move(function), arguments));
  if (made.empty()) throw std::bad_alloc();
  return made;
}

Union<Any, Computed<Any>, Error> Computed_Generic::evaluate() const {
  return Union<Any, Computed<Any>, Error>(computed_of(*this)->evaluate());
}

void Computed_Generic::evaluateAsync() const {
  computed_of(*this)->evaluate_async(Any());
}

void Computed_Generic::evaluateAsync(I_Callable<None> const& callback) const {
  computed_of(*this)->evaluate_async(callback);
}

void Computed_Generic::invalidate() const {
  computed_of(*this)->invalidate();
}

bool Computed_Generic::waitFor(int milliseconds) const {
  return computed_of(*this)->wait_for(milliseconds);
}

bool Computed_Generic::isEvaluated() const noexcept {
  return computed_of(*this)->evaluated();
}

bool Computed_Generic::isRequested() const noexcept {
  return computed_of(*this)->requested();
}

Computed_Generic::Policy Computed_Generic::policy() const noexcept {
  return computed_of(*this)->policy();
}

Union<I_Callable_Generic, None> Computed_Generic::sourceFunction() const {
  return Union<I_Callable_Generic, None>(computed_of(*this)->source_func());
}

Union<List<Any>, None> Computed_Generic::sourceArguments() const {
  return Union<List<Any>, None>(computed_of(*this)->source_args());
}

Union<Any, Computed<Any>, Error> Computed_Generic::mapImpl(I_Callable<Any> const& function) const {
  using result = Union<Any, Computed<Any>, Error>;
  if (isEvaluated()) return result(function(computed_of(*this)->evaluate()));
  return result(make(Policy::LAZY, function, {*this}));
}

Any Computed_Generic::multiMapImpl(I_Callable<Any> function, std::initializer_list<Any> values) {
  bool pending = false;
  for (Any const& v : values)
    if (is_pending(v)) {
      pending = true;
      break;
    }
  if (!pending) {
    if (values.size() > 12) return function.errorTooManyArguments();
    return function.call_n(values.begin(), static_cast<unsigned>(values.size()));
  }
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  List_Generic list = List_Generic::create(std::move(items));
  Any source(instance_ptr{new object_value_propagated_lazy(std::move(list), std::move(function))});
  return make(Policy::LAZY, I_Callable_Generic(std::move(source)));
}

Union<Computed_Generic, None> Computed_Generic::cast(Argument argument) {
  if (!argument.object) return Union<Computed_Generic, None>();
  // An owned reference is adopted as it is; a borrowed one gets its own.
  if (!argument.owned) argument.object->add_strong();
  Any value(instance_ptr{argument.object});
  return cast(value);
}

Union<Computed_Generic, None> Computed_Generic::cast(Any const& value) {
  return Union<Computed_Generic, None>(computed_behind(value));
}

bool Computed_Generic::castInstance(Any const& value, Type const& result_type) {
  return value.is_kind(ObjectType::COMPUTED) &&
         computed_of(value)->source_result_type().conformsTo(result_type);
}

bool Computed_Generic::castInstance(Policy policy, Any const& value, Type const& result_type) {
  return value.is_kind(ObjectType::COMPUTED) && computed_of(value)->policy() == policy &&
         computed_of(value)->source_result_type().conformsTo(result_type);
}

Type const& Computed_Generic::getType() {
  static Type const type = computed_type(false, Policy::LAZY, Any(), getClass());
  return type;
}
Type const& Computed_Generic::getCachedType() {
  static Type const type = policy_type(Policy::CACHED);
  return type;
}
Type const& Computed_Generic::getDeferredType() {
  static Type const type = policy_type(Policy::DEFERRED);
  return type;
}
Type const& Computed_Generic::getEagerType() {
  static Type const type = policy_type(Policy::EAGER);
  return type;
}
Type const& Computed_Generic::getLazyType() {
  static Type const type = policy_type(Policy::LAZY);
  return type;
}

Type Computed_Generic::getCachedTypeInstance(Type const& result_type) {
  return computed_type(true, Policy::CACHED, result_type, computed_class_for(result_type));
}
Type Computed_Generic::getDeferredTypeInstance(Type const& result_type) {
  return computed_type(true, Policy::DEFERRED, result_type, computed_class_for(result_type));
}
Type Computed_Generic::getEagerTypeInstance(Type const& result_type) {
  return computed_type(true, Policy::EAGER, result_type, computed_class_for(result_type));
}
Type Computed_Generic::getLazyTypeInstance(Type const& result_type) {
  return computed_type(true, Policy::LAZY, result_type, computed_class_for(result_type));
}
Type Computed_Generic::getTypeInstance(Type const& result_type, Class_Generic const& cls) {
  return computed_type(false, Policy::LAZY, result_type, cls);
}

}  // namespace quon
