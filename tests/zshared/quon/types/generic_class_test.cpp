#include "zshared/quon/types/generic_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace generic_class_test {
namespace {

// The typed handle through which native code instantiates a definition.
Generic<Generic_Generic> typed(Any const& definition) {
  return Generic<Generic_Generic>(definition);
}

// Generic definitions kept for the process: a generic and its
// instantiations hold each other.
Generic_Generic generic(char const* head) {
  static auto* all = new std::vector<Class_Generic>;
  all->push_back(defined(defgeneric(List_Generic(list_of({Any(head)})))));
  return Generic_Generic(static_cast<Any const&>(all->back()));
}

// A generic of any number of type arguments.
Generic_Generic variadic(char const* name) {
  static auto* all = new std::vector<Class_Generic>;
  auto* cls = new object_value_class(String(name));
  all->push_back(Class_Generic(Any(instance_ptr{cls})));
  cls->set_parameter_names_unsafe(std::vector<String>{});
  return Generic_Generic(static_cast<Any const&>(all->back()));
}

Generic_Generic list_generic() {
  return Generic_Generic(static_cast<Any const&>(List_Generic::getClass()));
}

List_Generic types(std::vector<Type> const& items) {
  small_vector<Any, 6> v;
  for (Type const& t : items) v.push_back(t);
  return List_Generic::create(std::move(v));
}

std::string error_of(Any const& result) {
  Error error = Error::cast(result);
  return error.hasError() ? std::string(error.message().u8()) : std::string();
}

std::vector<Type> defaults_of(Generic_Generic const& g) {
  std::vector<Type> out;
  for (Any const& item : List_Generic(g.parameterDefaults()).copyAndLoadItems()) out.push_back(Type(item));
  return out;
}

TEST(GenericClass, NameShowsTheParameterList) {
  struct row {
    char const* name;
    Generic_Generic generic;
    char const* text;
  };
  row const rows[] = {
      {"Named", generic("Pairing<K, V>"), "Pairing<K, V>"},
      {"List", list_generic(), "List<T>"},
      {"Variadic", variadic("Many"), "Many<...>"},
      {"Empty", Generic_Generic(), ""},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.generic.nameWithParameters().u8(), r.text);
  }
}

TEST(GenericClass, DefaultsAreReplacedWholeAndNeverTooMany) {
  Generic_Generic g = generic("Defaulted<K, V>");
  ASSERT_FALSE(g.empty());
  EXPECT_TRUE(defaults_of(g).empty());
  EXPECT_FALSE(g.setParameterDefaults(types({Integer::getType(), String::getType()})).isError());
  std::vector<Type> two = defaults_of(g);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(two[0] == Integer::getType());
  EXPECT_TRUE(two[1] == String::getType());
  // Each read is a new list of its own.
  EXPECT_FALSE(g.parameterDefaults().same_object(g.parameterDefaults()));

  EXPECT_EQ(
      error_of(g.setParameterDefaults(types({Integer::getType(), String::getType(), Boolean::getType()}))),
      "Too many values.");
  EXPECT_EQ(defaults_of(g).size(), 2u);
  // An item that is no type refuses the whole list.
  small_vector<Any, 6> mixed;
  mixed.push_back(Integer::getType());
  mixed.push_back(Any(5));
  std::string refused = error_of(g.setParameterDefaults(List_Generic::create(std::move(mixed))));
  EXPECT_EQ(refused.rfind("[Result<Type>] Unable to cast the source object: ", 0), 0u) << refused;
  EXPECT_EQ(defaults_of(g).size(), 2u);

  // Instantiating with one argument takes the second default.
  Any with_one = unwrap(typed(g).instantiate(Boolean::getType()));
  Any with_both = unwrap(typed(g).instantiate(Boolean::getType(), String::getType()));
  ASSERT_EQ(error_of(with_one), "");
  EXPECT_TRUE(with_one.same_object(with_both));

  EXPECT_FALSE(g.setParameterDefaults(List_Generic()).isError());
  EXPECT_TRUE(defaults_of(g).empty());
  EXPECT_EQ(error_of(typed(g).instantiate(Boolean::getType())), "Parameters count mismatch: Defaulted.");

  Generic_Generic many = variadic("ManyDefaults");
  EXPECT_FALSE(many.setParameterDefaults(types({Integer::getType(), String::getType(), Boolean::getType()}))
                   .isError());
  EXPECT_EQ(defaults_of(many).size(), 3u);
}

TEST(GenericClass, InstantiationIsTheDefinitionsOwn) {
  Any made = unwrap(typed(list_generic()).instantiate(String::getType()));
  EXPECT_TRUE(made.same_object(List<String>::getClass()));
  // And the instantiation knows its definition as a generic.
  Union<Generic_Generic, None> definition = List<String>::getClass().genericDefinition();
  ASSERT_FALSE(definition.empty());
  EXPECT_EQ(Generic_Generic(static_cast<Any const&>(definition)).nameWithParameters().u8(), "List<T>");
  Generic_Generic not_generic(static_cast<Any const&>(define({Any("PlainForGeneric")})));
  EXPECT_EQ(error_of(typed(not_generic).instantiate(String::getType())),
            "Must be called for generic classes only: PlainForGeneric.");
}

TEST(GenericClass, CallingDescription) {
  Generic_Generic pair = generic("Described<K, V>");
  ASSERT_FALSE(pair.setParameterDefaults(types({Integer::getType()})).isError());
  Signature signature = pair.signature();
  small_vector<Any, 6> parameters = signature.parameter_items();
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(Parameter(parameters[0]).name().u8(), "K");
  EXPECT_EQ(Parameter(parameters[1]).name().u8(), "V");
  EXPECT_TRUE(Parameter(parameters[0]).type() == Type::getType());
  ASSERT_EQ(signature.default_items().size(), 1u);
  EXPECT_TRUE(Type(signature.default_items()[0]) == Integer::getType());
  EXPECT_TRUE(signature.resultType() == Class_Generic::getType());
  EXPECT_TRUE(pair.resultType() == Type(Class_Generic(static_cast<Any const&>(pair))));

  struct row {
    char const* name;
    Generic_Generic generic;
    int count;
    bool variadic;
    std::size_t parameters;
  };
  row const rows[] = {
      {"List", list_generic(), 1, false, 1},
      {"Variadic", variadic("ManyCounted"), -1, true, 0},
      {"Pair", pair, 2, false, 2},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.generic.parameterCount(), r.count);
    EXPECT_EQ(r.generic.hasVariadicParameters(), r.variadic);
    EXPECT_EQ(r.generic.signature().parameter_items().size(), r.parameters);
  }
}

TEST(GenericClass, CastFindsOnlyGenericDefinitions) {
  Generic_Generic list = list_generic();
  Any holder = List_Generic::create(small_vector<Any, 6>());
  ASSERT_TRUE(holder.get()->set_prototype(Any(list)));
  struct row {
    char const* name;
    Any value;
    bool generic;
    bool matches;  // by the predicate of the type of generics, which ignores prototypes
  };
  row const rows[] = {
      {"Generic", list, true, true},
      {"Instantiated", List<String>::getClass(), false, false},
      {"PlainClass", Integer::getType().toClass(), false, false},
      {"Integer", Any(3), false, false},
      {"WeakReference", WeakRef_Generic(list), true, true},
      {"Prototype", holder, true, false},
      {"Nothing", Any(), false, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<Generic_Generic, None> cast = Generic_Generic::cast(r.value);
    EXPECT_EQ(!cast.empty(), r.generic);
    if (r.generic) {
      EXPECT_TRUE(cast.same_object(list));
    }
    Any answer = Generic_Generic::getType().predicate()(r.value);
    EXPECT_EQ(answer.same_object(Any(true)), r.matches);
  }
  list.get()->add_strong();
  Union<Generic_Generic, None> owned = Generic_Generic::cast(Argument{list.get(), true});
  EXPECT_TRUE(owned.same_object(list));
}

// The script class answers through its members what the handle answers.
TEST(GenericClass, ScriptClassMembers) {
  Class_Generic const& cls = Generic_Generic::getClass();
  ASSERT_FALSE(cls.empty());
  EXPECT_EQ(cls.name().u8(), "Generic");
  EXPECT_TRUE(cls.isFinalized());
  EXPECT_NE(cls.object()->parameter_count(), 0);
  Generic_Generic list = list_generic();

  Union<I_Callable_Generic, None> call = cls.definedMethod(meta_method_untyped("call"));
  ASSERT_FALSE(call.empty());
  I_Callable_Generic call_fn(static_cast<Any const&>(call));
  EXPECT_TRUE(unwrap(call_fn(list, String::getType())).same_object(List<String>::getClass()));
  EXPECT_NE(error_of(call_fn(list, Any(5))), "");

  auto value = [&](char const* name, Any const& owner) {
    Union<Property, None> property = cls.definedProperty(meta_property_untyped(name));
    if (property.empty()) ADD_FAILURE() << name << " missing";
    return property.empty() ? Any() : unwrap(Property(static_cast<Any const&>(property)).getValue(owner));
  };
  EXPECT_EQ(String(value("nameWithParameters", list)).u8(), "List<T>");
  EXPECT_EQ(Integer(value("parameterCount", list)).value(), 1);
  EXPECT_FALSE(Boolean(value("hasVariadicParameters", list)).value());
  EXPECT_TRUE(Type(value("resultType", list)) == list.resultType());
  EXPECT_EQ(Signature(value("signature", list)).parameter_items().size(), 1u);

  Generic_Generic g = generic("Scripted<A, B>");
  Union<Property, None> defaults = cls.definedProperty(meta_property_untyped("parameterDefaults"));
  ASSERT_FALSE(defaults.empty());
  I_Callable_Generic setter = Property(static_cast<Any const&>(defaults)).setter();
  ASSERT_FALSE(setter.empty());
  EXPECT_EQ(error_of(setter(g, types({Integer::getType(), Integer::getType(), Integer::getType()}))),
            "Too many values.");
  EXPECT_EQ(error_of(setter(g, types({Integer::getType()}))), "");
  EXPECT_EQ(List_Generic(value("parameterDefaults", g)).length(), 1u);
}

Any pack_of_types(std::initializer_list<Type> items) {
  Any pack = create_ellipsis(Type::getType(), static_cast<unsigned>(items.size()));
  int i = 0;
  for (Type const& item : items) assign_ellipsis_item(i++, pack, item);
  return pack;
}

Any tuple_of_types(std::initializer_list<Type> items) {
  small_vector<Any, 6> v;
  for (Type const& item : items) v.push_back(item);
  return Any(instance_ptr{object_value_tuple::create(std::move(v))});
}

Any set_of_type(Type const& item) {
  object_value_hash_set* set = object_value_hash_set::create(Any(), immutable_set());
  Any made(instance_ptr{set});
  set->insert(item);
  return made;
}

// The native generics give their definitions typed; each converts to the
// generic's own handle.
TEST(GenericClass, NativeGenericsGiveTypedDefinitions) {
  struct row {
    char const* name;
    Generic_Generic generic;
    char const* text;
  };
  row const rows[] = {
      {"List", List_Generic::getClass(), "List<T>"},
      {"Tuple", Tuple_Generic::getClass(), "Tuple<...>"},
      {"Ellipsis", Ellipsis_Generic::getClass(), "Ellipsis<T>"},
      {"Callable", I_Callable_Generic::getClass(), "I_Callable<R>"},
      {"Generic", Generic_Generic::getClass(), "Generic<R>"},
      {"Computed", Computed_Generic::getClass(), "Computed<R>"},
      {"WeakRef", WeakRef_Generic::getClass(), "WeakRef<T>"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.generic.nameWithParameters().u8(), r.text);
    EXPECT_TRUE(Generic_Generic::cast(Any(r.generic)).same_object(r.generic));
  }
}

TEST(GenericClass, TypedDefinitionsInstantiateOncePerArgumentList) {
  Any list = unwrap(List_Generic::getClass().instantiate(String::getType()));
  EXPECT_TRUE(list.same_object(List<String>::getClass()));
  Any pair = unwrap(Tuple_Generic::getClass().instantiate(String::getType(), Any::getType()));
  ASSERT_EQ(error_of(pair), "");
  EXPECT_TRUE(
      pair.same_object(unwrap(Tuple_Generic::getClass().instantiate(String::getType(), Any::getType()))));
  EXPECT_FALSE(
      pair.same_object(unwrap(Tuple_Generic::getClass().instantiate(Any::getType(), String::getType()))));
  EXPECT_TRUE(unwrap(Ellipsis_Generic::getClass().instantiate(Type::getType()))
                  .same_object(Ellipsis<Type>::getClass()));
}

TEST(GenericClass, DefaultsComeFromAnyIterable) {
  struct row {
    char const* name;
    Any defaults;
    std::size_t count;
  };
  row const rows[] = {
      {"List", types({Integer::getType(), String::getType()}), 2},
      {"Tuple", tuple_of_types({String::getType()}), 1},
      {"Pack", pack_of_types({Boolean::getType(), Integer::getType()}), 2},
      {"Set", set_of_type(Integer::getType()), 1},
      {"EmptyTuple", tuple_of_types({}), 0},
      {"None", None::value(), 0},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Generic_Generic g = generic("IterableDefaults<A, B>");
    ASSERT_FALSE(g.setParameterDefaults(types({Float::getType()})).isError());
    EXPECT_EQ(error_of(g.setParameterDefaults(r.defaults)), "");
    EXPECT_EQ(defaults_of(g).size(), r.count);
  }
  // A value that is not iterable changes nothing.
  Generic_Generic g = generic("NotIterableDefaults<A>");
  ASSERT_FALSE(g.setParameterDefaults(types({Float::getType()})).isError());
  std::string refused = error_of(g.setParameterDefaults(Any(5)));
  EXPECT_EQ(refused.rfind("[Result<I_Iterable<Type>>] Unable to cast the source object: ", 0), 0u) << refused;
  ASSERT_EQ(defaults_of(g).size(), 1u);
  EXPECT_TRUE(defaults_of(g)[0] == Float::getType());
}

// Calling a generic is described by its parameters alone: the signature
// carries no list of parameter types.
TEST(GenericClass, CallingSignatureHasNoParameterTypes) {
  Signature signature = generic("Untyped<K, V>").signature();
  EXPECT_EQ(signature.parameter_items().size(), 2u);
  EXPECT_EQ(signature.parameter_type_items().size(), 0u);
  EXPECT_EQ(signature.parameterTypes().length(), 0u);
}

}  // namespace
}  // namespace generic_class_test
