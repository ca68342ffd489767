// The class Ellipsis<T>: its typed forms, its type factory and its members.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <type_traits>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;

namespace {

Any pack_of(std::initializer_list<Any> items) {
  Any pack = create_ellipsis(Any::getType(), static_cast<unsigned>(items.size()));
  int i = 0;
  for (Any const& item : items) assign_ellipsis_item(i++, pack, item);
  return pack;
}

Any tuple_of(std::initializer_list<Any> items) {
  small_vector<Any, 6> list;
  for (Any const& item : items) list.push_back(item);
  return Any(instance_ptr{object_value_tuple::create(std::move(list))});
}

I_Callable_Generic method(char const* name) {
  I_Callable_Generic const* found =
      Ellipsis_Generic::getClass().object()->find_method(meta_method_untyped(name));
  return found ? *found : I_Callable_Generic();
}

std::string example(I_Callable_Generic const& fn, char const* language) {
  Union<Any, None> examples = fn.object()->annotation_value(String("@examples"));
  if (examples.empty()) return std::string();
  Any code = HashMap_Generic(Any(examples)).object()->get(String(language));
  return code.empty() ? std::string() : std::string(String(code).u8());
}

}  // namespace

TEST(EllipsisClass, TypedFormsAreMadeOnceForTheirItemType) {
  Class_Generic const& integers = Ellipsis<Integer>::getClass();
  ASSERT_FALSE(integers.empty());
  EXPECT_TRUE(&integers == &Ellipsis<Integer>::getClass());
  EXPECT_EQ(integers.object()->parent_generic(), Ellipsis_Generic::getClass().object());
  Type const& type = Ellipsis<Integer>::getType();
  EXPECT_TRUE(&type == &Ellipsis<Integer>::getType());
  EXPECT_TRUE(type.matches(pack_of({Any(1), Any(2), Any(3)})));
  EXPECT_TRUE(type.matches(pack_of({})));
  EXPECT_FALSE(type.matches(pack_of({Any(1), Any("two")})));
  EXPECT_FALSE(type.matches(tuple_of({Any(1), Any(2)})));
  EXPECT_TRUE(Ellipsis<Any>::getType().matches(pack_of({Any(1), Any("two")})));
}

TEST(EllipsisClass, TheTypeFactoryGivesPackTypes) {
  object_value_class* generic = Ellipsis_Generic::getClass().object();
  ASSERT_TRUE(generic->has_type_factory());
  Type all(generic->typemask());
  EXPECT_TRUE(all.matches(pack_of({Any("x")})));
  EXPECT_FALSE(all.matches(tuple_of({Any("x")})));
  Type integers(Ellipsis<Integer>::getClass().object()->typemask());
  EXPECT_TRUE(integers.matches(pack_of({Any(4)})));
  EXPECT_FALSE(integers.matches(pack_of({Any("x")})));
}

TEST(EllipsisClass, IsAFinalTupleWithItsDocumentation) {
  object_value_class* cls = Ellipsis_Generic::getClass().object();
  EXPECT_TRUE(cls->is_ancestor(Tuple_Generic::getClass().object()));
  EXPECT_TRUE(cls->finalized());
  EXPECT_EQ(cls->doc().u8(), "A finite ordered list of elements.");
}

TEST(EllipsisClass, AnInstantiationHasTheTupleOfItsItemTypeAsParent) {
  object_value_class* integers = Ellipsis<Integer>::getClass().object();
  object_value_class::type_arguments arguments;
  arguments.push_back(Integer::getType());
  Any tuple_of_integers = unwrap(Tuple_Generic::getClass().object()->instantiate(std::move(arguments)));
  ASSERT_TRUE(tuple_of_integers.is_kind(ObjectType::CLASS));
  auto* parent = static_cast<object_value_class*>(tuple_of_integers.get());
  EXPECT_TRUE(integers->is_ancestor(parent));
  EXPECT_TRUE(integers->is_ancestor(Tuple_Generic::getClass().object()));
  EXPECT_FALSE(Ellipsis_Generic::getClass().object()->is_ancestor(parent));
}

TEST(EllipsisClass, PacksDoNotTakeOverTheTupleConversionFromOtherValues) {
  meta_method_untyped const try_from("__tryFrom__");
  EXPECT_EQ(Ellipsis_Generic::getClass().object()->find_method(try_from), nullptr);
  EXPECT_EQ(Ellipsis<Integer>::getClass().object()->find_method(try_from), nullptr);
}

TEST(EllipsisClass, MakePacksItsArgumentsAndClonesAreTheSamePack) {
  I_Callable_Generic make = method("make");
  ASSERT_FALSE(make.empty());
  EXPECT_TRUE(make.isIndependent());
  EXPECT_TRUE(make.hasVariadicParameters());
  Any made = make(Any(1), Any(false));
  Union<Ellipsis_Generic, None> pack = Ellipsis_Generic::cast(made);
  ASSERT_FALSE(pack.empty());
  Ellipsis_Generic items(pack);
  ASSERT_EQ(items.length(), 2u);
  EXPECT_EQ(Integer(items.at(0)).value(), 1);
  EXPECT_TRUE(items.at(1).same_object(Any(false)));
  EXPECT_EQ(Ellipsis_Generic(make()).length(), 0u);
  EXPECT_TRUE(method("clone")(made).same_object(made));
  EXPECT_TRUE(method("deepClone")(made).same_object(made));
  EXPECT_TRUE(Error::cast(method("clone")(Any(3))).hasError());
  EXPECT_TRUE(method("__init__")(Any(1), Any(2)).empty());
}

TEST(EllipsisClass, MembersCarryTheirDocsAndExamples) {
  struct doc_row {
    char const* member;
    char const* doc;
    char const* cpp;
    char const* js;
  };
  for (doc_row const& row :
       {doc_row{"make", "Creates new tuple object.", "const Tuple<Integer> t( 0 );",
                "quon.Tuple.make( 1, false )"},
        doc_row{"deepClone", "Creates a new tuple via deep copying of the source object.",
                "const Tuple t = Tuple<Integer>( 0 ).deepClone();", "quon.Tuple.make( 1 ).deepClone()"},
        doc_row{"clone", "Creates new tuple, shares child objects.",
                "const Tuple t = Tuple<Integer>( 0 ).copy();", "quon.Tuple.make( 1 ).copy()"}}) {
    SCOPED_TRACE(row.member);
    I_Callable_Generic fn = method(row.member);
    ASSERT_FALSE(fn.empty());
    EXPECT_EQ(std::string(String(fn.object()->doc()).u8()), row.doc);
    EXPECT_EQ(example(fn, "C++"), row.cpp);
    EXPECT_EQ(example(fn, "JavaScript"), row.js);
    EXPECT_EQ(example(fn, "Python"), "");
  }
}

// The variadic members declare their pack as Ellipsis<Any>, an instantiation,
// so signatures see the parameter as variadic with items of any type: a
// signature of two fixed parameters fits them.
TEST(EllipsisClass, VariadicMembersTakeAPackOfAny) {
  small_vector<Any, 6> two;
  two.push_back(Parameter(String("a"), Integer::getType()));
  two.push_back(Parameter(String("b"), String::getType()));
  Signature two_fixed(Any::getType(), two, small_vector<Any, 6>());
  for (char const* name : {"make", "__init__"}) {
    SCOPED_TRACE(name);
    I_Callable_Generic fn = method(name);
    ASSERT_FALSE(fn.empty());
    Signature signature = fn.signature();
    ASSERT_FALSE(signature.empty());
    small_vector<Any, 6> parameters = signature.parameter_items();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_TRUE(Parameter(parameters[0]).isEllipsis());
    EXPECT_TRUE(two_fixed.matches(fn));
    small_vector<Any, 6> types = signature.parameter_type_items();
    ASSERT_EQ(types.size(), 1u);
    Union<Class_Generic, None> cls = Type(types[0]).toClass();
    ASSERT_FALSE(cls.empty());
    EXPECT_TRUE(cls.same_object(Ellipsis<Any>::getClass()));
    EXPECT_TRUE(Type(types[0]).matches(pack_of({Any(1), Any("x")})));
  }
  EXPECT_EQ(Ellipsis<Any>::getClass().object()->parameter_values()[0], Any::getType());
}

// A pack handle is also its cloneable face, and a pack's copy is the pack.
TEST(EllipsisClass, APackHandleIsCloneableAndIsItsOwnCopy) {
  EXPECT_TRUE((std::is_base_of_v<I_Cloneable, Ellipsis_Generic>));
  Any made = pack_of({Any(1), Any("x")});
  Ellipsis<Any> pack(Ellipsis_Generic::cast(made));
  ASSERT_TRUE(pack.same_object(made));
  I_Cloneable const& face = pack;
  EXPECT_TRUE(face.same_object(made));
  EXPECT_TRUE(face.clone().same_object(made));
  EXPECT_EQ(pack.length(), 2u);
}
