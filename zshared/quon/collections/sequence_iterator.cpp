#include "zshared/quon/collections/sequence_iterator.h"

#include <algorithm>
#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

// The fixed slots of every iterator.
constexpr unsigned k_count_slot = 0;
constexpr unsigned k_index_slot = 1;
constexpr unsigned k_source_slot = 2;

Error const& stop_iteration() {
  static Error const stop = StopIteration(String("Stop iteration"));
  return stop;
}

object_value_instance* iterator_object(Any const& self) {
  return static_cast<object_value_instance*>(self.get());
}

int64_t integer_slot(object_value_instance* inst, unsigned slot) {
  Any v = inst->raw_field_unsafe(slot);
  return v.is_kind(ObjectType::INTEGER) ? Integer(v).value() : 0;
}

// The count is read once: a length that fails gives an iterator at its end.
void set_source(object_value_instance* inst, I_Sequence_Generic const& source) {
  auto count = static_cast<int64_t>(source.length());
  inst->set_raw_field_unsafe(k_count_slot, Any(count));
  inst->set_raw_field_unsafe(k_source_slot, source);
}

I_Sequence_Generic sequence_argument(Any const& value) {
  Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(value);
  if (!cast.empty()) return I_Sequence_Generic(static_cast<Any const&>(cast));
  if (Error error = Error::cast(value); error.hasError()) throw closure_stop{error};
  throw_bad_argument(Any::getType(), value);
}

void iterator_init(SequenceIterator_Generic self, Any source) {
  set_source(iterator_object(self), sequence_argument(source));
}

Any iterator_next(SequenceIterator_Generic self) {
  object_value_instance* inst = iterator_object(self);
  int64_t count = integer_slot(inst, k_count_slot);
  int64_t index = integer_slot(inst, k_index_slot);
  Any source = inst->raw_field_unsafe(k_source_slot);
  if (index >= count || source.empty()) return stop_iteration();
  inst->set_raw_field_unsafe(k_index_slot, Any(index + 1));
  return I_Sequence_Generic(source).at(static_cast<int>(index));
}

int64_t iterator_len(SequenceIterator_Generic self) {
  object_value_instance* inst = iterator_object(self);
  return std::max<int64_t>(integer_slot(inst, k_count_slot) - integer_slot(inst, k_index_slot), 0);
}

bool test_sequence_iterator(predicate_data const&, Any const& value) {
  return !SequenceIterator_Generic::cast(value).empty();
}

Any sequence_iterator_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return SequenceIterator_Generic::getType();
  return I_Iterator_Generic::getTypeInstance(Type(arguments[0]), cls);
}

Generic<SequenceIterator_Generic> build_sequence_iterator() {
  Class_Generic const& iterator = I_Iterator_Generic::getClass();
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("SequenceIterator<T>"),
           class_entry(DefClassEntries::extends, {iterator}),
           class_entry(DefClassEntries::final),
           class_entry(DefClassEntries::instantiates, {iterator}),
           class_entry(DefClassEntries::type_factory,
                       {make_native_function("SequenceIterator type factory", sequence_iterator_type_factory,
                                             "cls")}),
           class_entry(DefClassEntries::doc, {Any("A common implementation of iterator over a sequence.")}),
           class_entry(DefClassEntries::methods,
                       {script_method("init", &iterator_init, "self, source",
                                      "Initializes an iterator with a reference to a parent sequence.")}),
           class_entry(DefClassEntries::methods_override, {iterator, script_method("next", &iterator_next)}),
           class_entry(DefClassEntries::properties,
                       {script_property<Integer>("__len__", &iterator_len, nullptr)}),
           class_entry(DefClassEntries::fields,
                       {class_builder_base::field_entry(String("_count"), k_count_slot, &Integer::getType),
                        class_builder_base::field_entry(String("_index"), k_index_slot, &Integer::getType),
                        class_builder_base::field_entry(String("_source"), k_source_slot, &Any::getType)}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<SequenceIterator_Generic> made(defined);
  register_class(made);
  return made;
}

}  // namespace

Generic<SequenceIterator_Generic> const& SequenceIterator_Generic::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "SequenceIterator");
  static Generic<SequenceIterator_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_sequence_iterator();
  }();
  return cls;
}

Type const& SequenceIterator_Generic::getType() {
  static Type const type = interface_type(getClass(), test_sequence_iterator);
  return type;
}

Union<SequenceIterator_Generic, None> SequenceIterator_Generic::cast(Any const& value) {
  Any found = cast_object(value, getClass());
  return found.empty() ? Union<SequenceIterator_Generic, None>()
                       : Union<SequenceIterator_Generic, None>(found);
}

SequenceIterator_Generic SequenceIterator_Generic::make(I_Sequence_Generic const& source) {
  return make(source, I_Iterable_Generic(static_cast<Any const&>(source)).elementsType());
}

SequenceIterator_Generic SequenceIterator_Generic::make(I_Sequence_Generic const& source,
                                                        Type const& element_type) {
  object_value_instance* inst =
      object_value_instance::create(instantiate_interface(getClass(), {element_type}));
  if (!inst) throw std::bad_alloc();
  Any made(instance_ptr{inst});
  set_source(inst, source);
  return SequenceIterator_Generic(made);
}

}  // namespace quon
