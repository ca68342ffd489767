#include "zshared/quon/boxes/boxed.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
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

}  // namespace internal

namespace {

object_value_boxed_base* box_of(Any const& value) {
  return static_cast<object_value_boxed_base*>(value.get());
}

Any boxed_clone(Boxed_Generic self) {
  object_value_boxed_base* copy = box_of(self)->clone_box();
  if (!copy) return Error(String("The boxed value cannot be copied: {}").arg(String(self.typeName())));
  return Any(instance_ptr{copy});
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
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass()}),
      class_entry(DefClassEntries::doc, {Any("A native value of the system, boxed.")}),
      class_entry(
          DefClassEntries::methods_override,
          {I_Cloneable::getClass(), script_method("clone", &boxed_clone, nullptr, "Copies the native value."),
           script_method("deepClone", &boxed_clone, nullptr, "Copies the native value.")}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__compare__", &boxed_compare), script_method("__isSame__", &boxed_is_same),
           script_method("__tryConvertTo__", &boxed_convert),
           script_method("assignFrom", &boxed_assign_from, "self, other",
                         "Copies value from another boxed value."),
           script_method("swap", &boxed_swap, "self, other", "Swaps values with another boxed value.")}),
  });
}

member_binding g_boxed_members{bind_boxed_members};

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
};

class_cache& cache() {
  static auto* made = new class_cache;  // outlives every static destructor
  return *made;
}

}  // namespace

Union<None, Computed<None>, Error> Boxed_Generic::swap(Boxed_Generic const& other) const {
  using result = Union<None, Computed<None>, Error>;
  if (!box_of(*this)->swap_with(*box_of(other))) return result(Error(String("Not swappable.")));
  return result();
}

Union<None, Computed<None>, Error> Boxed_Generic::assignFrom(Boxed_Generic const& other) const {
  using result = Union<None, Computed<None>, Error>;
  if (!box_of(*this)->assign_from(*box_of(other))) return result(Error(String("Not assignable.")));
  return result();
}

char const* Boxed_Generic::typeName() const {
  return box_of(*this)->type_name();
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
  // The key is the native name: a constant value's boxes get a class apart.
  std::string const key = is_const ? "const " + native_name : native_name;
  class_cache& c = cache();
  {
    data_lock_guard guard(c.lock);
    auto found = c.classes.find(key);
    if (found != c.classes.end()) return found->second;
  }
  // Built without the lock: a class being built may need other boxed
  // classes, and a spin lock held across the build would wait for itself.
  Class_Generic placeholder = get_placeholder_class(String(std::string_view(boxed_class_name(key))));
  Any made = unwrap(getClass()(Type(placeholder)));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  Class_Generic cls(made);
  add_box_methods(cls, methods);
  add_box_properties(cls, properties);
  if (I_Callable_Generic maker = box_maker(factory, constructors); !maker.empty()) {
    add_box_init(cls, maker);
    cls.object()->set_factory_unsafe(I_Callable<Any>(maker));
  }
  (void)cloneable;  // the generic class carries clone for every box; a box that cannot copy says so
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
