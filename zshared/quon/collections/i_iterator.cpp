#include "zshared/quon/collections/i_iterator.h"

#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

constexpr int k_iterator_cast_steps = 256;
constexpr int k_iterator_importance = 40;  // PRIMARY

// An iterator is an instance whose own class carries the iterator bit.
bool iterator_instance(Any const& v) {
  return v.is_kind(ObjectType::INSTANCE) &&
         (static_cast<object_value_instance*>(v.get())->class_value()->cast_mask() & cast_bits::ITERATOR) !=
             0;
}

bool is_stop_iteration(Any const& error) {
  Class_Generic cls = class_of(error);
  object_value_class const* stop = builtin_class(builtin::STOP_ITERATION);
  return !cls.empty() && (cls.object() == stop || cls.object()->is_ancestor(stop));
}

// The iterator's next item: the implementation its class caches when it has
// no methods of its own, else the member found by name.
Any next_of(Any const& iterator) {
  auto* inst =
      iterator.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(iterator.get()) : nullptr;
  if (inst && !inst->has_dynamic_methods()) {
    I_Callable_Generic const* fn = inst->class_value()->methods_raw()[raw_method::NEXT];
    if (fn && !fn->empty()) return fn->isIndependent() ? (*fn)() : (*fn)(iterator);
  }
  Union<I_Callable_Generic, None> found = method_of(iterator, meta_method_untyped("next"));
  if (found.empty()) return helpers::error_method_not_found(String("next"), iterator);
  I_Callable_Generic fn(static_cast<Any const&>(found));
  return fn.isIndependent() ? fn() : fn(iterator);
}

Any iterator_iter(I_Iterator_Generic self) {
  return self;
}

Any iterator_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::ITERATOR);
}

bool test_iterator(predicate_data const&, Any const& value) {
  Any v = value;
  for (int step = 0; step < k_iterator_cast_steps && (is_computed(v) || is_weak_ref(v)); ++step)
    v = unwrap(v);
  return iterator_instance(unwrap(v));
}

bool test_iterator_of(predicate_data const& data, Any const& value) {
  Union<I_Iterator_Generic, None> cast = I_Iterator_Generic::cast(value);
  if (cast.empty()) return false;
  return I_Iterator_Generic(static_cast<Any const&>(cast)).elementsType().conformsTo(Type(data.first));
}

Any iterator_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return I_Iterator_Generic::getType();
  return I_Iterator_Generic::getTypeInstance(Type(arguments[0]), cls);
}

I_Callable_Generic abstract_next() {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String("next"));
  made.object()->set_signature(String("( self: @Self ) -> @T"));
  made.object()->set_doc(
      String("Returns a next element in the iteration. When no more elements are available, returns "
             "StopIteration."));
  made.object()->set_importance(k_iterator_importance);
  return made;
}

Generic<I_Iterator_Generic> build_iterator_interface() {
  Class_Generic const& iterable = I_Iterable_Generic::getClass();
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_Iterator<T>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::default_parameters, {Any::getType()}),
           class_entry(DefClassEntries::extends, {iterable, I_RuntimeOnly::getClass()}),
           class_entry(DefClassEntries::importance, {Any(k_iterator_importance)}),
           class_entry(DefClassEntries::instantiates, {iterable}),
           class_entry(DefClassEntries::type_factory,
                       {make_native_function("I_Iterator type factory", iterator_type_factory, "cls")}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_Iterator validator", iterator_validator, "cls")}),
           class_entry(DefClassEntries::doc, {Any("An iterator over a collection.")}),
           class_entry(DefClassEntries::methods_override,
                       {iterable, script_method("iter", &iterator_iter, "( self: @Self ) -> I_Iterator<@T>",
                                                "Returns itself.")}),
           class_entry(DefClassEntries::methods_abstract, {abstract_next()}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_Iterator_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::ITERATOR);
  register_class(made);
  return made;
}

}  // namespace

Generic<I_Iterator_Generic> const& I_Iterator_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Iterator");
  static Generic<I_Iterator_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_iterator_interface();
  }();
  return cls;
}

Type const& I_Iterator_Generic::getType() {
  static Type const type = interface_type(getClass(), test_iterator);
  return type;
}

Type I_Iterator_Generic::getTypeInstance(Type const& element_type, Class_Generic const& cls) {
  predicate_data data;
  data.first = element_type;
  return interface_type(cls, test_iterator_of, std::move(data));
}

Class_Generic I_Iterator_Generic::genericInstance(Type const& element_type) {
  return instantiate_interface(getClass(), {element_type});
}

Union<I_Iterator_Generic, None> I_Iterator_Generic::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < k_iterator_cast_steps; ++step) {
    current = unwrap(current);
    if (current.empty() || current.is_kind(ObjectType::NONE)) break;
    if (iterator_instance(current)) return Union<I_Iterator_Generic, None>(current);
    if (!current.get()->has_prototype()) break;
    current = current.get()->prototype();
  }
  return Union<I_Iterator_Generic, None>();
}

Union<Any, Computed<Any>, Error> I_Iterator_Generic::next() const {
  return Union<Any, Computed<Any>, Error>(next_of(*this));
}

namespace internal {

iterator_iterable::iterator_iterable(Type const& element_type, Any iterator)
    : m_iterator(std::move(iterator)) {
  if (m_iterator.empty()) return;
  m_type = element_type;
  m_predicate = element_type.predicate();
  advance();
}

iterator_iterable::iterator_iterable(iterator_iterable&& other) noexcept
    : m_iterator(std::move(other.m_iterator)),
      m_type(std::move(other.m_type)),
      m_predicate(std::move(other.m_predicate)),
      m_current(std::move(other.m_current)),
      m_failed(other.m_failed) {
  other.m_iterator = Any();
  other.m_failed = false;
}

iterator_iterable& iterator_iterable::operator=(iterator_iterable&& other) noexcept {
  m_iterator = std::move(other.m_iterator);
  m_type = std::move(other.m_type);
  m_predicate = std::move(other.m_predicate);
  m_current = std::move(other.m_current);
  m_failed = other.m_failed;
  other.m_iterator = Any();
  other.m_failed = false;
  return *this;
}

iterator_iterable& iterator_iterable::operator++() {
  advance();
  return *this;
}

void iterator_iterable::advance() {
  if (m_iterator.empty()) return;
  auto finish = [this] {
    m_iterator = Any();
    m_current = Any();
  };
  if (m_failed) return finish();
  Any item = unwrap(next_of(m_iterator));
  if (is_error_result(item)) {
    if (is_stop_iteration(item)) return finish();
    // Handed out once, then the next step ends.
    m_current = std::move(item);
    m_failed = true;
    return;
  }
  if (m_predicate.empty() || predicate_matches(I_Callable_Generic(m_predicate), item, m_type)) {
    m_current = std::move(item);
    return;
  }
  // The item that cannot be brought to the type ends the loop with the
  // coercion's failure as its last item.
  m_current = unwrap(coerce(Type(m_type), item));
  if (!is_error_result(m_current))
    m_current = Error(String("Unable to coerce value '{}' to type '{}'.").arg(item, Type(m_type).name()));
  m_failed = true;
}

}  // namespace internal
}  // namespace quon
