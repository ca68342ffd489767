// Tuples: the native face and the script class "Tuple<...>", whose built-in
// variadic generic takes its members on first use. An instantiation with
// element types makes tuples of the values it is called with; its tuples are
// told by position, exactly as many as there are types.
#include <span>
#include <vector>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_tuple.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

// The tuple that fields of a tuple class start with: made once, never freed.
Tuple_Generic const& tc_empty_tuple() {
  static Tuple_Generic const* empty = [] {
    object_value_tuple* made = object_value_tuple::create(object_value_tuple::items_t());
    if (!made) std::abort();
    made->mark_immortal();
    return new Tuple_Generic(Any(instance_ptr{made}));
  }();
  return *empty;
}

bool tc_elements_match(Any const& value, std::vector<Type> const& types) {
  if (!value.is_kind(ObjectType::TUPLE)) return false;
  auto* tuple = static_cast<object_value_tuple*>(value.get());
  if (tuple->length() != types.size()) return false;
  object_value_tuple::items_t items = tuple->copy_and_load_items();
  for (std::size_t i = 0; i < types.size(); ++i)
    if (!types[i].matches(items[i])) return false;
  return true;
}

bool tc_test(predicate_data const&, Any const& value) {
  return unwrap(value).is_kind(ObjectType::TUPLE);
}

bool tc_test_of(predicate_data const& data, Any const& value) {
  std::vector<Type> types;
  for (Any const& t : data.types) types.emplace_back(t);
  return tc_elements_match(unwrap(value), types);
}

Tuple_Generic tc_new_tuple(object_value_tuple::items_t&& items) {
  object_value_tuple* made = object_value_tuple::create(std::move(items));
  if (!made) throw std::bad_alloc();
  return Tuple_Generic(Any(instance_ptr{made}));
}

Any tc_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cast.empty()) return None::value();
  Class_Generic cls(cast);
  object_value_class* c = cls.object();
  // The packs derive from the tuples and keep their own factories.
  object_value_class const* packs = builtin_class(builtin::ELLIPSIS);
  if (c == packs || c->is_ancestor(packs) || c->parent_generic() == packs) return None::value();
  c->set_initial_value_for_fields(I_Immutable(static_cast<Any const&>(tc_empty_tuple())));
  // The generic definition itself stays as it is: its instantiations decide
  // for themselves whether they are immutable.
  if (c->parameter_count() != 0) return None::value();
  small_vector<Type, 2> const& types = c->parameter_values();
  if (types.empty()) {
    auto make_empty = []() -> Any { return tc_new_tuple(object_value_tuple::items_t()); };
    I_Callable_Generic factory = make_closure_of<Any>(std::move(make_empty), String());
    factory.setIndependent(true);
    c->set_factory_unsafe(I_Callable<Any>(factory));
  } else {
    auto make_filled = [](Ellipsis_Generic values) -> Any {
      object_value_tuple::items_t items;
      for (unsigned i = 0; i < values.length(); ++i) items.push_back(values.at(i));
      return tc_new_tuple(std::move(items));
    };
    I_Callable_Generic factory = make_closure_of<Any, Ellipsis_Generic>(std::move(make_filled), String());
    factory.setIndependent(true);
    c->set_factory_unsafe(I_Callable<Any>(factory));
  }
  ensure_value_classes();
  Class_Generic const& immutable = I_Immutable::getClass();
  for (Type const& t : types)
    if (!t.conformsTo(immutable) && t != None::getType()) return None::value();
  attach_interface(c, immutable);
  return None::value();
}

Any tc_type_factory(std::span<Any const> args) {
  Class_Generic cls(args[0]);
  small_vector<Type, 2> const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return Tuple_Generic::getType();
  return Tuple_Generic::getTypeInstance(std::vector<Type>(arguments.begin(), arguments.end()), cls);
}

// ---- the members

// A variadic pack is its own copy; any other tuple copies its elements.
bool tc_is_pack(Tuple_Generic const& self) {
  return dynamic_cast<object_value_ellipsis*>(self.get()) != nullptr;
}
Any tc_clone(Tuple_Generic self) {
  if (tc_is_pack(self)) return self;
  return self.object()->copy();
}
Any tc_deep_clone(Tuple_Generic self) {
  if (tc_is_pack(self)) return self;
  return self.object()->deepcopy();
}
Any tc_at(I_Sequence_Generic self, int index) {
  return self.at(index);
}
Any tc_at_or(I_Sequence_Generic self, int index, Any def) {
  return self.atOr(index, def);
}
void tc_init(Ellipsis_Generic) {}
Any tc_make(Ellipsis_Generic items) {
  return items;
}
int tc_length(I_Tuple_Generic self) {
  return self.length();
}

void bind_tuple_members() {
  Class_Generic cls = builtin_class_handle(builtin::TUPLE);
  Class_Generic const& cloneable = I_Cloneable::getClass();
  Class_Generic const& tuple_interface = I_Tuple_Generic::getClass();
  meta_method_untyped const try_from_key("__tryFrom__");
  I_Callable_Generic const* try_from = tuple_interface.object()->find_method(try_from_key);
  std::vector<Any> members{
      script_method("at", &tc_at, nullptr, "Returns object from the tuple by index.",
                    {"const int n = Tuple<Integer>( 0 ).at<0>();", "quon.Tuple.make( 1 )[ 0 ]"}),
      script_method(
          "atOr", &tc_at_or, nullptr, "Returns object from the tuple by index or default value.",
          {"const auto item = Tuple<Integer>( 0 ).atOr( 1, 0 );", "quon.Tuple.make( 1 ).atOr( 1, 123 )"})};
  if (try_from) members.push_back(*try_from);
  extend_builtin_class({
      cls,
      // The packs derive from this class; they give up the conversion of
      // I_Tuple ("__tryFrom__") that the tuples take over.
      class_entry(DefClassEntries::extends, {cloneable, tuple_interface}),
      class_entry(DefClassEntries::instantiates, {tuple_interface}),
      class_entry(DefClassEntries::validator, {make_native_function("Tuple validator", tc_validator, "cls")}),
      class_entry(DefClassEntries::type_factory,
                  {make_native_function("Tuple type factory", tc_type_factory, "cls")}),
      class_entry(DefClassEntries::doc, {Any("A finite ordered list of elements.")}),
      class_entry(DefClassEntries::example, {Any("C++"), Any("const Tuple<Integer> t( 1 );")}),
      class_entry(DefClassEntries::example, {Any("JavaScript"), Any("quon.Tuple.make( 1, false )")}),
      class_entry(
          DefClassEntries::methods_override,
          {cloneable,
           script_method("clone", &tc_clone, nullptr, "Creates new tuple, shares child objects.",
                         {"const Tuple t = Tuple<Integer>( 0 ).clone();", "quon.Tuple.make( 1 ).clone()"}),
           script_method(
               "deepClone", &tc_deep_clone, nullptr,
               "Creates a new tuple via deep copying of the source object.",
               {"const Tuple t = Tuple<Integer>( 0 ).deepClone();", "quon.Tuple.make( 1 ).deepClone()"})}),
      class_entry(DefClassEntries::methods_override, {tuple_interface}, members),
      class_entry(DefClassEntries::methods,
                  {script_method("__init__", &tc_init, "( values...: Any )", nullptr, {}, true),
                   script_method("make", &tc_make, "( items...: Any ) -> Tuple", "Creates new tuple object.",
                                 {"const Tuple<Integer> t( 0 );", "quon.Tuple.make( 1, false )"}, true)}),
      class_entry(
          DefClassEntries::properties_override,
          {tuple_interface, script_property<Integer>("__len__", &tc_length, "Count of items in the tuple.",
                                                     {"const auto count = Tuple<Integer>( 0 ).length();",
                                                      "quon.Tuple.make( 1 ).length"})}),
  });
}

member_binding g_tuple_members{bind_tuple_members};

[[maybe_unused]] bool const g_tuple_registered = [] {
  add_init_handler(InitLevel::Classes, [] { static_cast<void>(Tuple_Generic::getClass()); });
  return true;
}();

}  // namespace

namespace internal {
Class_Generic instantiate_tuple(std::vector<Type> const& types) {
  object_value_class::type_arguments arguments;
  for (Type const& t : types) arguments.push_back(t);
  Any made = unwrap(Tuple_Generic::getClass().object()->instantiate(std::move(arguments)));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}
}  // namespace internal

Union<Tuple_Generic, Computed<Tuple_Generic>, Error> Tuple_Generic::make(I_Iterable_Generic const& items) {
  using result = Union<Tuple_Generic, Computed<Tuple_Generic>, Error>;
  Any collected = unwrap(items.collectImpl(Any::getType()));
  if (is_error_result(collected)) return result(collected);
  object_value_list* list = raw_list_value(collected);
  if (!list) return result(Error(String("Unable to collect items from: {}.").arg(items)));
  return result(tc_new_tuple(list->copy_items_unsafe()));
}

Union<Tuple_Generic, None> Tuple_Generic::cast(Any const& value) {
  return cast_along_prototypes<Tuple_Generic>(value,
                                              [](Any const& v) { return v.is_kind(ObjectType::TUPLE); });
}

Union<Tuple_Generic, None> Tuple_Generic::castInstance(Any const& value, std::vector<Type> const& types) {
  Any plain = unwrap(value);
  return tc_elements_match(plain, types) ? Union<Tuple_Generic, None>(plain) : Union<Tuple_Generic, None>();
}

Type const& Tuple_Generic::getType() {
  static Type const type = interface_type(builtin_class_handle(builtin::TUPLE), tc_test);
  return type;
}

Type Tuple_Generic::getTypeInstance(std::vector<Type> types, Class_Generic const& cls) {
  predicate_data data;
  for (Type& t : types) data.types.push_back(std::move(t));
  return interface_type(cls, tc_test_of, std::move(data));
}

Generic<Tuple_Generic> const& Tuple_Generic::getClass() {
  static Generic<Tuple_Generic> const cls(builtin_class_handle(builtin::TUPLE));
  g_tuple_members.ensure();
  return cls;
}

}  // namespace quon
