#include "zshared/quon/boxes/boxed.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_map.h"
#include "zshared/quon/collections/i_mutable_map.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/collections/sequence_iterator.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/generators/generator.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/raw_pointer.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace internal {

std::string demangled_name(std::type_info const& info) {
  int status = 0;
  char* made = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && made ? std::string(made) : std::string(info.name());
  std::free(made);
  return name;
}

std::string boxed_class_name(std::string const& native_name) {
  std::string name = "CXX_" + native_name;
  for (std::size_t i = 4; i < name.size(); ++i) {
    char c = name[i];
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!keep) name[i] = '_';
  }
  return name;
}

namespace {

Any not_supported() {
  return Error(String("Not supported."));
}

Any new_list(Any const& element_type, small_vector<Any, 6>&& values) {
  object_value_list* list = object_value_list::create(element_type, std::move(values));
  if (!list) throw std::bad_alloc();
  return Any(instance_ptr{list});
}

Any new_empty_list() {
  return new_list(Any(), small_vector<Any, 6>{});
}

}  // namespace

Any const& empty_iterator() {
  // An iterator over a list that never gains an item stays at its end,
  // whoever asks it for the next item.
  static Any const* const made =
      new Any(SequenceIterator_Generic::make(I_Sequence_Generic(new_empty_list()), Any::getType()));
  return *made;
}

Any object_value_boxed_base::make_list(Any const& element_type, small_vector<Any, 6>&& values) {
  return new_list(element_type, std::move(values));
}

Any object_value_boxed_base::make_generator(Any const& element_type, Any function) {
  Type items = element_type.empty() ? Any::getType() : Type(element_type);
  return Generator_Generic::make(I_Callable_Generic(std::move(function)), items);
}

bool object_value_boxed_base::contains(Any const&) const {
  return false;
}
Any object_value_boxed_base::elements_type() const {
  return Any();
}
Any object_value_boxed_base::iter() const {
  return empty_iterator();
}
Any object_value_boxed_base::get(Any const&, Any const& def) const {
  return def;
}
Any object_value_boxed_base::keys() const {
  return new_empty_list();
}
Any object_value_boxed_base::values() const {
  return new_empty_list();
}
Any object_value_boxed_base::clear() {
  return not_supported();
}
Any object_value_boxed_base::append(Any const&) {
  return not_supported();
}
Any object_value_boxed_base::append_at(int, Any const&) {
  return not_supported();
}
Any object_value_boxed_base::set_at(int, Any const&) {
  return not_supported();
}
Any object_value_boxed_base::pop(int) {
  return not_supported();
}
Any object_value_boxed_base::remove_at(int, int) {
  return not_supported();
}
Any object_value_boxed_base::remove_one(Any const&) {
  return not_supported();
}
Any object_value_boxed_base::set(Any const&, Any const&) {
  return not_supported();
}
Any object_value_boxed_base::remove(Any const&) {
  return not_supported();
}
Any object_value_boxed_base::insert(Any const&) {
  return not_supported();
}
Any object_value_boxed_base::remove_value(Any const&) {
  return not_supported();
}
Any object_value_boxed_base::at(int, Any const*) const {
  return Any();
}

}  // namespace internal

namespace {

object_value_boxed_base* box_of(Any const& value) {
  return static_cast<object_value_boxed_base*>(value.get());
}

Any boxed_clone(Boxed_Generic self) {
  object_value_boxed_base* copy = box_of(self)->clone_box();
  if (!copy) return Error(String("The object is non-copyable."));
  return Any(instance_ptr{copy});
}
uint32_t boxed_size_of_value(Boxed_Generic self) {
  return self.sizeOfValue();
}
RawPointer boxed_raw_pointer(Boxed_Generic self) {
  return RawPointer(self.toRawPointerUnsafe());
}
Any boxed_assign_from(Boxed_Generic self, Boxed_Generic other) {
  return self.assignFrom(other);
}
Any boxed_swap(Boxed_Generic self, Boxed_Generic other) {
  return self.swap(other);
}
Any boxed_compare(Boxed_Generic self, Any other) {
  Union<Boxed_Generic, None> box = Boxed_Generic::cast(other);
  if (box.empty()) return Any(2);
  return Any(box_of(self)->compare(*box_of(box)));
}
bool boxed_is_same(Boxed_Generic self, Any other) {
  Union<Boxed_Generic, None> box = Boxed_Generic::cast(other);
  return !box.empty() && box_of(self)->equals(*box_of(box));
}
Any boxed_convert(Boxed_Generic self, Class_Generic cls) {
  object_value_boxed_base const* box = box_of(self);
  object_value_class const* target = cls.object();
  if (target == builtin_class(builtin::BOOLEAN))
    if (std::optional<bool> b = box->to_boolean()) return Any(*b);
  if (target == builtin_class(builtin::INTEGER))
    if (std::optional<int64_t> i = box->to_integer()) return Any(static_cast<long long>(*i));
  if (target == builtin_class(builtin::FLOAT))
    if (std::optional<double> f = box->to_float()) return Any(*f);
  if (target == builtin_class(builtin::STRING))
    if (std::optional<std::string> s = box->to_string()) return String(std::string_view(*s));
  return unsupported_conversion();
}

void bind_boxed_members() {
  Class_Generic cls = builtin_class_handle(builtin::BOXED);
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::doc, {Any("A native value of the system, boxed.")}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__compare__", &boxed_compare), script_method("__isSame__", &boxed_is_same),
           script_method("__tryConvertTo__", &boxed_convert),
           script_method("assignFrom", &boxed_assign_from, "self, other",
                         "Copies value from another boxed value."),
           script_method("sizeOfValue", &boxed_size_of_value, "self",
                         "Returns the size in bytes of the boxed value."),
           script_method("swap", &boxed_swap, "self, other", "Swaps value with another boxed value."),
           script_method("toRawPointerUnsafe", &boxed_raw_pointer, "self",
                         "Returns a direct mutable pointer to stored value without locking or frozen-state "
                         "checks.")}),
  });
}

member_binding g_boxed_members{bind_boxed_members};

// ---- the members a container description adds, each over the box
// operation of its name

Any boxed_iter(Boxed_Generic self) {
  return box_of(self)->iter();
}
Any boxed_get(Boxed_Generic self, Any key, Any def) {
  return box_of(self)->get(key, def);
}
bool boxed_contains(Boxed_Generic self, Any value) {
  return box_of(self)->contains(value);
}
Any boxed_keys(Boxed_Generic self) {
  return box_of(self)->keys();
}
Any boxed_values(Boxed_Generic self) {
  return box_of(self)->values();
}
int64_t boxed_length(Boxed_Generic self) {
  return box_of(self)->length().value_or(0);
}
Any boxed_at(Boxed_Generic self, int index) {
  Any got = box_of(self)->at(index, nullptr);
  if (got.empty()) return I_Sequence_Generic::errorOutOfRange(I_Sequence_Generic(self), String("at"), index);
  return got;
}
Any boxed_at_or(Boxed_Generic self, int index, Any def) {
  Any got = box_of(self)->at(index, &def);
  return got.empty() ? def : got;
}
Any boxed_append(Boxed_Generic self, Any value) {
  return box_of(self)->append(value);
}
Any boxed_append_at(Boxed_Generic self, int index, Any value) {
  return box_of(self)->append_at(index, value);
}
Any boxed_clear(Boxed_Generic self) {
  return box_of(self)->clear();
}
Any boxed_pop(Boxed_Generic self, int index) {
  return box_of(self)->pop(index);
}
Any boxed_remove_at(Boxed_Generic self, int index, int count) {
  return box_of(self)->remove_at(index, count);
}
Any boxed_remove_one(Boxed_Generic self, Any value) {
  return box_of(self)->remove_one(value);
}
Any boxed_set_at(Boxed_Generic self, int index, Any value) {
  return box_of(self)->set_at(index, value);
}
Any boxed_set(Boxed_Generic self, Any key, Any value) {
  return box_of(self)->set(key, value);
}
Any boxed_remove(Boxed_Generic self, Any key) {
  return box_of(self)->remove(key);
}
Any boxed_insert(Boxed_Generic self, Any value) {
  return box_of(self)->insert(value);
}
Any boxed_remove_value(Boxed_Generic self, Any value) {
  return box_of(self)->remove_value(value);
}

// A sequence extended by itself (or by a box equal to it) reads a snapshot
// of its items, so that the appends never meet the items being read.
Any boxed_extend(Boxed_Generic self, I_Iterable_Generic items) {
  Union<Boxed_Generic, None> other = Boxed_Generic::cast(items);
  if (!other.empty() &&
      (static_cast<Any const&>(other).same_object(self) || box_of(self)->equals(*box_of(other)))) {
    Any snapshot = unwrap(Any(items.collectOnly(items.elementsType())));
    if (Error error = Error::cast(snapshot); error.hasError()) return error;
    return I_MutableSequence_Generic(self).extend(I_Iterable_Generic(snapshot));
  }
  // The loop ends at the last item, or with the iterator's failure as its
  // last item.
  for (auto it = items.beginImpl(Any::getType()), end = items.end(); it != end; ++it) {
    if (Error error = Error::cast(*it); error.hasError()) return error;
    Any appended = unwrap(box_of(self)->append(*it));
    if (Error error = Error::cast(appended); error.hasError()) return error;
  }
  return None::value();
}

// The class stays abstract while the generic's `__init__` is left to
// override; a class that has nothing abstract left takes no mark.
Any abstract_mark(Class_Generic const& cls) {
  return cls.isAbstract() ? class_entry(DefClassEntries::abstract) : Any();
}

// A type the description must give for the interface asked for.
Type const& required(Type const& type) {
  if (type.empty()) throw std::bad_optional_access();
  return type;
}

bool has_cast_bit(Class_Generic const& cls, uint64_t bit) {
  return (cls.object()->cast_mask() & bit) != 0;
}

// The class extended by the entries; the extension's Error is thrown. The
// extension is the unchecked one: the members that the generic's
// instantiation inherits have no defining class for the checked merge to
// find, and every entry here overrides an interface the class takes as a
// parent in the same extension.
void extend_box_class(Class_Generic const& cls, std::vector<Any> entries) {
  small_vector<Any, 6> description;
  description.push_back(cls);
  for (Any& entry : entries)
    if (!entry.empty()) description.push_back(std::move(entry));
  Union<Class_Generic, Error> extended = extension_unchecked(List_Generic::create(std::move(description)));
  if (extended.isError()) throw Error::cast(extended);
}

// The interface instantiated with the types, or nothing when it refuses them.
Class_Generic try_instantiate(Class_Generic const& generic, std::initializer_list<Type> arguments) {
  try {
    return instantiate_interface(generic, arguments);
  } catch (Error const&) {
    return Class_Generic();  // the class goes without that interface
  }
}

Any constant_type_property(char const* name, Type const& type) {
  property_builder<Type> builder{String(name)};
  builder.value(type);
  return class_builder_base::property_entry(builder);
}

Any length_property() {
  return script_property<Integer>("__len__", &boxed_length, nullptr);
}

void add_box_cloning(Class_Generic const& cls) {
  Class_Generic const& cloneable = I_Cloneable::getClass();
  if (cls.isAncestor(cloneable) || has_cast_bit(cls, cast_bits::CLONEABLE)) return;
  extend_box_class(
      cls, {class_entry(DefClassEntries::extends, {cloneable}), abstract_mark(cls),
            class_entry(DefClassEntries::methods_override, {cloneable, script_method("clone", &boxed_clone),
                                                            script_method("deepClone", &boxed_clone)})});
}

struct box_containers {
  bool sequence;
  bool is_mutable;
  Type element_type;
  Type key_type;
  Type value_type;
};

void add_box_containers(Class_Generic const& cls, box_containers const& d) {
  bool const elements = !d.element_type.empty(), keyed = !d.key_type.empty(), valued = !d.value_type.empty();
  if (elements) {
    if (Class_Generic iterable = try_instantiate(I_Iterable_Generic::getClass(), {d.element_type});
        !iterable.empty())
      extend_box_class(
          cls,
          {class_entry(DefClassEntries::extends, {iterable}), abstract_mark(cls),
           class_entry(DefClassEntries::methods_override, {iterable, script_method("iter", &boxed_iter)}),
           class_entry(DefClassEntries::properties_override,
                       {iterable, constant_type_property("elementsType", d.element_type)})});
  }
  if (elements && keyed && valued && !has_cast_bit(cls, cast_bits::MAP)) {
    if (Class_Generic map = try_instantiate(I_Map_Generic::getClass(), {d.key_type, d.value_type});
        !map.empty())
      extend_box_class(cls, {class_entry(DefClassEntries::extends, {map}), abstract_mark(cls),
                             class_entry(DefClassEntries::methods_override,
                                         {map, script_method("contains", &boxed_contains, "self, value"),
                                          script_method("get", &boxed_get, "self, key, def", nullptr, {},
                                                        false, {None::value()}),
                                          script_method("iter", &boxed_iter)}),
                             class_entry(DefClassEntries::properties_override,
                                         {map, script_property<Any>("keys", &boxed_keys, nullptr),
                                          length_property(), constant_type_property("keysType", d.key_type),
                                          script_property<Any>("values", &boxed_values, nullptr),
                                          constant_type_property("valuesType", d.value_type)})});
  } else if (elements && keyed && !valued && !has_cast_bit(cls, cast_bits::SET)) {
    if (Class_Generic set = try_instantiate(I_Set_Generic::getClass(), {d.element_type}); !set.empty())
      extend_box_class(cls, {class_entry(DefClassEntries::extends, {set}), abstract_mark(cls),
                             class_entry(DefClassEntries::methods_override,
                                         {set, script_method("contains", &boxed_contains, "self, value")}),
                             class_entry(DefClassEntries::properties_override, {set, length_property()})});
  }
  if (elements && !keyed && d.sequence && !has_cast_bit(cls, cast_bits::SEQUENCE)) {
    if (Class_Generic sequence = try_instantiate(I_Sequence_Generic::getClass(), {d.element_type});
        !sequence.empty()) {
      // The sequence's own iteration walks `at` up to `__len__`.
      I_Callable_Generic const* iter =
          I_Sequence_Generic::getClass().object()->find_method(meta_method_untyped("iter"));
      if (!iter) throw bad_option_access(I_Iterator_Generic::getType());
      extend_box_class(cls,
                       {class_entry(DefClassEntries::extends, {sequence}), abstract_mark(cls),
                        class_entry(DefClassEntries::methods_override,
                                    {sequence, script_method("at", &boxed_at, "self, index"),
                                     script_method("atOr", &boxed_at_or, "self, index, def"), *iter}),
                        class_entry(DefClassEntries::properties_override, {sequence, length_property()})});
    }
  }
  if (!d.is_mutable) return;
  // The mutable interfaces take the types as given; a refusal is the
  // caller's fault and is thrown.
  if (d.sequence && !keyed) {
    Class_Generic mutable_sequence =
        instantiate_interface(I_MutableSequence_Generic::getClass(), {required(d.element_type)});
    extend_box_class(
        cls,
        {class_entry(DefClassEntries::extends, {mutable_sequence}), abstract_mark(cls),
         class_entry(DefClassEntries::methods_override,
                     {mutable_sequence, script_method("extend", &boxed_extend),
                      script_method("append", &boxed_append), script_method("appendAt", &boxed_append_at),
                      script_method("clear", &boxed_clear), script_method("pop", &boxed_pop),
                      script_method("removeAt", &boxed_remove_at),
                      script_method("removeOne", &boxed_remove_one), script_method("set", &boxed_set_at)})});
  } else if (valued) {
    Class_Generic mutable_map =
        instantiate_interface(I_MutableMap_Generic::getClass(), {required(d.key_type), d.value_type});
    extend_box_class(
        cls, {class_entry(DefClassEntries::extends, {mutable_map}), abstract_mark(cls),
              class_entry(DefClassEntries::methods_override,
                          {mutable_map, script_method("clear", &boxed_clear),
                           script_method("set", &boxed_set), script_method("remove", &boxed_remove)})});
  } else if (keyed) {
    Class_Generic mutable_set = instantiate_interface(I_MutableSet_Generic::getClass(), {d.key_type});
    extend_box_class(cls, {class_entry(DefClassEntries::extends, {mutable_set}), abstract_mark(cls),
                           class_entry(DefClassEntries::methods_override,
                                       {mutable_set, script_method("clear", &boxed_clear),
                                        script_method("insert", &boxed_insert),
                                        script_method("remove", &boxed_remove_value)})});
  }
}

// Methods of one name become one overload set, in the order given; a name
// the class or an ancestor has already keeps its own method.
void add_box_methods(Class_Generic const& cls, std::vector<I_Callable_Generic> const& methods) {
  std::vector<std::pair<std::string, Multimethod_Generic>> sets;
  for (I_Callable_Generic const& method : methods) {
    String name = method.object() ? method.object()->name() : String();
    if (name.length() == 0) throw bad_option_access(Type(I_HasName::getClass()));
    if (cls.object()->find_method(meta_method_untyped(std::string(name.u8()).c_str()))) continue;
    auto found = std::find_if(sets.begin(), sets.end(), [&](auto const& s) { return s.first == name.u8(); });
    if (found == sets.end()) {
      Multimethod_Generic set = Multimethod_Generic::create(Any::getType());
      set.object()->rename(name);
      found = sets.insert(sets.end(), {std::string(name.u8()), std::move(set)});
    }
    found->second.addOverloadChecked(method);
  }
  if (sets.empty()) return;
  std::vector<Any> entries;
  for (auto const& [name, set] : sets) entries.push_back(set);
  Union<Class_Generic, Error> extended =
      extension_unchecked(List_Generic::create({cls, class_entry(DefClassEntries::methods, {}, entries)}));
  if (extended.isError()) throw Error::cast(extended);
}

// Properties of names the class does not have yet.
void add_box_properties(Class_Generic const& cls,
                        std::vector<std::pair<String, Property>> const& properties) {
  std::vector<Any> entries;
  for (auto const& [name, property] : properties) {
    if (cls.object()->find_property(meta_property_untyped(std::string(name.u8()).c_str()))) continue;
    entries.push_back(class_builder_base::property_entry(name, property));
  }
  if (entries.empty()) return;
  Union<Class_Generic, Error> extended =
      extension(List_Generic::create({cls, class_entry(DefClassEntries::properties, {}, entries)}));
  if (extended.isError()) throw Error::cast(extended);
}

// What calling the class runs: the one constructor, an overload set of the
// factory (called without arguments) and the constructors, or the factory.
I_Callable_Generic box_maker(I_Callable_Generic const& factory,
                             std::vector<I_Callable_Generic> const& constructors) {
  if (constructors.empty()) return factory;
  if (constructors.size() == 1 && factory.empty()) return constructors.front();
  Multimethod_Generic set = Multimethod_Generic::create(Any::getType());
  if (!factory.empty()) set.addOverloadChecked(factory);
  for (I_Callable_Generic const& constructor : constructors) set.addOverloadChecked(constructor);
  return set;
}

// The maker as the class's `__init__`, called without an instance; a class
// without a maker cannot be constructed by scripts and keeps none.
void add_box_init(Class_Generic const& cls, I_Callable_Generic const& maker) {
  if (maker.empty()) return;
  I_Callable_Generic init(Any(instance_ptr{maker.object()->clone()}));
  init.object()->rename(String("__init__"));
  init.setIndependent(true);
  Union<Class_Generic, Error> extended =
      extension_unchecked(List_Generic::create({cls, class_entry(DefClassEntries::methods, {init})}));
  if (extended.isError()) throw Error::cast(extended);
}

bool test_boxed_of_name(predicate_data const& data, Any const& value) {
  Any plain = unwrap(value);
  if (!plain.is_kind(ObjectType::BOXED)) return false;
  auto const* box = static_cast<object_value_boxed_base const*>(plain.get());
  String name(data.first);
  return box->is_const() == (data.mark != 0) && name.u8() == std::string_view(box->type_name());
}

struct class_cache {
  spinlock lock;
  std::unordered_map<std::string, Class_Generic> classes;
  // Held while a class is built: the instantiation of "Boxed<T>" for a
  // name is one class object, which two builders must not extend at once.
  // A build may ask for other boxed classes on its own thread, which the
  // recursive lock lets through; the spin lock guards only the map.
  std::recursive_mutex building;
};

class_cache& cache() {
  static auto* made = new class_cache;  // outlives every static destructor
  return *made;
}

}  // namespace

namespace {
bool one_native_type(object_value_boxed_base const* a, object_value_boxed_base const* b) {
  return a && b && a->is_const() == b->is_const() && std::string_view(a->type_name()) == b->type_name();
}
}  // namespace

Union<None, Computed<None>, Error> Boxed_Generic::swap(Boxed_Generic const& other) const {
  using result = Union<None, Computed<None>, Error>;
  object_value_boxed_base *mine = box_of(*this), *theirs = box_of(other);
  if (!one_native_type(mine, theirs)) return result(Error(String("Types mismatch.")));
  if (mine == theirs) return result();
  if (mine->is_frozen() || theirs->is_frozen()) return result(Error::frozen());
  if (!mine->swap_with(*theirs)) return result(Error(String("Not swappable.")));
  return result();
}

Union<None, Computed<None>, Error> Boxed_Generic::assignFrom(Boxed_Generic const& other) const {
  using result = Union<None, Computed<None>, Error>;
  object_value_boxed_base *mine = box_of(*this), *theirs = box_of(other);
  if (mine && mine->is_frozen()) return result(Error::frozen());
  if (!one_native_type(mine, theirs)) return result(Error(String("Types mismatch.")));
  if (!mine->assign_from(*theirs)) return result(Error(String("Not assignable.")));
  return result();
}

char const* Boxed_Generic::typeName() const {
  return box_of(*this)->type_name();
}

uint32_t Boxed_Generic::sizeOfValue() const {
  return empty() ? 0 : box_of(*this)->size_of_value();
}

void* Boxed_Generic::toRawPointerUnsafe() const {
  return empty() ? nullptr : box_of(*this)->raw_pointer();
}

Class_Generic Boxed_Generic::instantiateBoxedClass(std::string const& native_name, I_Callable_Generic factory,
                                                   bool cloneable) {
  return instantiateBoxedClass(native_name, std::move(factory), cloneable, {}, {});
}

Class_Generic Boxed_Generic::instantiateBoxedClass(std::string const& native_name, I_Callable_Generic factory,
                                                   bool cloneable,
                                                   std::vector<I_Callable_Generic> const& constructors,
                                                   std::vector<I_Callable_Generic> const& methods) {
  return instantiateBoxedClass(native_name, std::move(factory), cloneable, false, constructors, methods, {});
}

Class_Generic Boxed_Generic::instantiateBoxedClass(
    std::string const& native_name, I_Callable_Generic factory, bool cloneable, bool is_const,
    std::vector<I_Callable_Generic> const& constructors, std::vector<I_Callable_Generic> const& methods,
    std::vector<std::pair<String, Property>> const& properties) {
  return instantiateBoxedClass(native_name, std::move(factory), cloneable, false, false, is_const, Type(),
                               Type(), Type(), constructors, methods, properties);
}

Class_Generic Boxed_Generic::instantiateBoxedClass(
    std::string const& native_name, I_Callable_Generic factory, bool cloneable, bool sequence,
    bool is_mutable, bool is_const, Type const& element_type, Type const& key_type, Type const& value_type,
    std::vector<I_Callable_Generic> const& constructors, std::vector<I_Callable_Generic> const& methods,
    std::vector<std::pair<String, Property>> const& properties) {
  // The key is the native name: a constant value's boxes get a class apart.
  std::string const key = is_const ? "const " + native_name : native_name;
  class_cache& c = cache();
  {
    data_lock_guard guard(c.lock);
    auto found = c.classes.find(key);
    if (found != c.classes.end()) return found->second;
  }
  // Built without the map's spin lock: a class being built may need other
  // boxed classes, and a spin lock held across the build would wait for
  // itself.
  std::lock_guard<std::recursive_mutex> build(c.building);
  {
    data_lock_guard guard(c.lock);
    auto found = c.classes.find(key);
    if (found != c.classes.end()) return found->second;
  }
  thread_local std::vector<std::string> t_keys_being_built;
  if (std::find(t_keys_being_built.begin(), t_keys_being_built.end(), key) != t_keys_being_built.end())
    throw std::runtime_error("Recursive call detected while initializing class: " + boxed_class_name(key));
  t_keys_being_built.push_back(key);
  struct key_done {
    ~key_done() { t_keys_being_built.pop_back(); }
  } done;
  Class_Generic placeholder = get_placeholder_class(String(std::string_view(boxed_class_name(key))));
  Any made = unwrap(getClass()(Type(placeholder)));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  Class_Generic cls(made);
  if (cloneable) add_box_cloning(cls);
  add_box_containers(cls, {sequence, is_mutable, element_type, key_type, value_type});
  add_box_methods(cls, methods);
  add_box_properties(cls, properties);
  if (I_Callable_Generic maker = box_maker(factory, constructors); !maker.empty()) {
    add_box_init(cls, maker);
    cls.object()->set_factory_unsafe(I_Callable<Any>(maker));
  }
  cls.setAnnotation(String("@cppNativeName"), String(std::string_view(key)));
  data_lock_guard guard(c.lock);
  auto [it, inserted] = c.classes.try_emplace(key, cls);
  (void)inserted;
  return it->second;
}

Type Boxed_Generic::createBoxedType(std::string const& native_name, Class_Generic const& cls, bool is_const) {
  predicate_data data;
  data.first = String(std::string_view(native_name));
  data.mark = is_const ? 1 : 0;
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  return make_type(make_predicate(test_boxed_of_name, std::move(data)), std::move(parts), 0);
}

I_Callable_Generic Boxed_Generic::factoryOf(Any (*make)()) {
  return make_closure(make, String("__init__"));
}

Union<Boxed_Generic, None> Boxed_Generic::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < 256 && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::BOXED:
        return Union<Boxed_Generic, None>(current);
      case ObjectType::COMPUTED:
      case ObjectType::WEAK_REF:
        current = unwrap(std::move(current));
        continue;
      default:
        break;
    }
    if (!p->has_prototype()) break;
    current = p->prototype();
  }
  return Union<Boxed_Generic, None>();
}

Generic<Boxed_Generic> const& Boxed_Generic::getClass() {
  static Generic<Boxed_Generic> const cls(builtin_class_handle(builtin::BOXED));
  g_boxed_members.ensure();
  return cls;
}

namespace {
bool test_boxed(predicate_data const&, Any const& value) {
  return unwrap(value).is_kind(ObjectType::BOXED);
}
}  // namespace

Type const& Boxed_Generic::getType() {
  static Type const type = [] {
    small_vector<Any, 6> parts;
    parts.push_back(getClass());
    return make_type(make_predicate(test_boxed, predicate_data{}), std::move(parts), 0);
  }();
  return type;
}

}  // namespace quon
