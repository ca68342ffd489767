// The script class of sequences, "I_Sequence<T>": a class that gives `at`
// and `__len__` gets `atOr`, `count`, `indexOf`, `lastIndexOf`, `sliced`,
// `__isEmpty__` and its iteration from the defaults here, each written
// through the length and `at` of the same value. Its validator gives every
// class below it the sequence bit that the casts test.
#include <algorithm>
#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/collections/sequence_iterator.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

constexpr int k_sequence_primary = 40;

// The length the defaults work from, waited for when it comes later. An
// Error in it is thrown, so that it becomes the member's answer instead of an
// empty sequence's; a length that is no integer counts 0.
int64_t sequence_length(I_Sequence_Generic const& self) {
  if (!self.is_kind(ObjectType::INSTANCE)) return static_cast<int64_t>(self.length());
  Any n = unwrap(read_interface_property(self, raw_property::LEN, "__len__"));
  if (Error error = Error::cast(n); error.hasError()) throw error;
  return n.is_kind(ObjectType::INTEGER) ? Integer(n).value() : 0;
}

bool equal_item(Any const& item, Any const& element) {
  return compare_objects_value(item, element) == 0;
}

Any sequence_at_or(I_Sequence_Generic self, int index, Any def) {
  Any got = unwrap(self.at(index));
  return is_error_result(got) ? def : got;
}

int64_t sequence_count(I_Sequence_Generic self, Any item) {
  int64_t n = sequence_length(self), found = 0;
  for (int64_t i = 0; i < n; ++i)
    if (equal_item(item, unwrap(self.at(static_cast<int>(i))))) ++found;
  return found;
}

int64_t sequence_index_of(I_Sequence_Generic self, Any item, int from) {
  int64_t n = sequence_length(self);
  int64_t start = from < 0 ? from + n : from;
  for (int64_t i = std::max<int64_t>(start, 0); i < n; ++i)
    if (equal_item(item, unwrap(self.at(static_cast<int>(i))))) return i;
  return -1;
}

int64_t sequence_last_index_of(I_Sequence_Generic self, Any item, int from) {
  int64_t n = sequence_length(self);
  int64_t start = std::min<int64_t>(from < 0 ? from + n : from, n - 1);
  for (int64_t i = start; i >= 0; --i)
    if (equal_item(item, unwrap(self.at(static_cast<int>(i))))) return i;
  return -1;
}

Any sequence_sliced(I_Sequence_Generic self, int start, Any stop) {
  int64_t n = sequence_length(self);
  Type type = I_Iterable_Generic(static_cast<Any const&>(self)).elementsType();
  small_vector<Any, 6> items;
  Any until = unwrap(stop);
  int64_t s = start < 0 ? start + n : start;
  int64_t e = n;
  if (until.is_kind(ObjectType::INTEGER))
    e = Integer(until).value() < 0 ? Integer(until).value() + n : Integer(until).value();
  for (int64_t i = std::max<int64_t>(s, 0); i < std::min(e, n); ++i) {
    Any got = unwrap(self.at(static_cast<int>(i)));
    if (is_error_result(got)) return got;
    items.push_back(std::move(got));
  }
  object_value_list* list = object_value_list::create(Any(type), std::move(items));
  if (!list) throw std::bad_alloc();
  return Any(instance_ptr{list});
}

bool sequence_is_empty(I_Sequence_Generic self) {
  return sequence_length(self) <= 0;
}

Any sequence_iter(I_Sequence_Generic self) {
  return SequenceIterator_Generic::make(self);
}

Any sequence_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::SEQUENCE);
}

bool test_sequence_value(predicate_data const&, Any const& value) {
  return !I_Sequence_Generic::cast(value).empty();
}

bool test_sequence_of(predicate_data const& data, Any const& value) {
  Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(value);
  if (cast.empty()) return false;
  return I_Iterable_Generic(static_cast<Any const&>(cast)).elementsType().conformsTo(Type(data.first));
}

Any sequence_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return I_Sequence_Generic::getType();
  return I_Sequence_Generic::getTypeInstance(Type(arguments[0]), cls);
}

I_Callable_Generic abstract_at() {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String("at"));
  made.object()->set_signature(String("( self, index: Integer ) -> @T"));
  made.object()->set_doc(String("Returns object from sequence by index"));
  made.object()->set_importance(k_sequence_primary);
  return made;
}

Generic<I_Sequence_Generic> build_sequence_interface() {
  Class_Generic const& iterable = I_Iterable_Generic::getClass();
  property_builder<Integer> length{String("__len__")};
  length.doc(String("Count of elements in the sequence."));
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_Sequence<T>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::default_parameters, {Any::getType()}),
           class_entry(DefClassEntries::extends, {iterable}),
           class_entry(DefClassEntries::instantiates, {iterable}),
           class_entry(DefClassEntries::type_factory,
                       {make_native_function("I_Sequence type factory", sequence_type_factory, "cls")}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_Sequence validator", sequence_validator, "cls")}),
           class_entry(DefClassEntries::doc,
                       {Any("Base class for sequences (iterable object with known count of elements).")}),
           class_entry(DefClassEntries::methods_override, {iterable, script_method("iter", &sequence_iter)}),
           class_entry(DefClassEntries::methods_abstract, {abstract_at()}),
           class_entry(
               DefClassEntries::methods,
               {script_method("atOr", &sequence_at_or, "( self, index: Integer, def: @T ) -> @T",
                              "Returns object from sequence by index or default value"),
                script_method("count", &sequence_count, "self, item",
                              "Returns count of occurrences of an object in the sequence."),
                script_method("indexOf", &sequence_index_of, "self, item, from",
                              "Returns index of first instance of an object in the sequence, or -1 if "
                              "not found.",
                              {}, false, {Any(0)}),
                script_method("lastIndexOf", &sequence_last_index_of, "self, item, from",
                              "Returns index of last instance of an object in the sequence, or -1 if "
                              "not found.",
                              {}, false, {Any(-1)}),
                script_method("sliced", &sequence_sliced,
                              "( self, start: Integer = 0, stop: Integer? = none ) -> I_Sequence<@T>",
                              "Returns sequence's part.", {}, false, {Any(0), None::value()})}),
           class_entry(DefClassEntries::properties,
                       {script_property<Boolean>("__isEmpty__", &sequence_is_empty,
                                                 "TRUE if the sequence doesn't contain any elements.")}),
           class_entry(DefClassEntries::properties_abstract, {class_builder_base::property_entry(length)}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_Sequence_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::SEQUENCE);
  register_class(made);
  return made;
}

}  // namespace

Generic<I_Sequence_Generic> const& I_Sequence_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Sequence");
  static Generic<I_Sequence_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_sequence_interface();
  }();
  return cls;
}

Type const& I_Sequence_Generic::getType() {
  static Type const type = interface_type(getClass(), test_sequence_value);
  return type;
}

Type I_Sequence_Generic::getTypeInstance(Type const& element_type, Class_Generic const& cls) {
  predicate_data data;
  data.first = element_type;
  return interface_type(cls, test_sequence_of, std::move(data));
}

}  // namespace quon
