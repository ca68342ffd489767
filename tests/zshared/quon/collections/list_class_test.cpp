// The script class List<T> and the native list face: its members called as a
// script calls them and natively, the refusals with their texts, the factory
// of an instantiation, and classes derived from a list class.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/support/recorder.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/typed_interfaces.h"

namespace quon {
namespace list_class_test {
namespace {

using namespace quon::testing::collection_names;
using quon::testing::recorder;

Any integers(std::initializer_list<int> values) {
  small_vector<Any, 6> items;
  for (int v : values) items.push_back(Any(v));
  return List_Generic::create(std::move(items), Integer::getType());
}

// A member called as a script calls it: found on the value's class, bound
// to the value, the missing trailing arguments taken from its defaults.
Any script_call(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no member"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

Any script_property(Any const& self, char const* name) {
  return self.propertyValue(meta_property_untyped(name));
}

struct member_row {
  char const* name;
  std::function<Any(Any const&)> call;
  char const* answer;
  char const* after;
};

void check_rows(std::vector<member_row> const& rows, std::function<Any()> const& make) {
  for (member_row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any list = make();
    EXPECT_EQ(shown(r.call(list)), r.answer);
    EXPECT_EQ(shown(list), r.after);
  }
}

// A class extending List<Integer>; it gives up the inherited swap, as such a
// class must.
Class_Generic derived_class(char const* name, std::initializer_list<Any> more = {}) {
  Class_Generic const& parent = List<Integer>::getClass();
  std::vector<Any> items{Any(name), list_of({Any(9), parent}), list_of({Any(20), parent, Any("swap")})};
  for (Any const& m : more) items.push_back(m);
  small_vector<Any, 6> definition;
  for (Any const& i : items) definition.push_back(i);
  return defined(defclass(List_Generic::create(std::move(definition))));
}

}  // namespace

TEST(ListClass, TheMembersWorkOnTheItemsAsAScriptCallsThem) {
  check_rows(
      {
          {"append", [](Any const& l) { return script_call(l, "append", {Any(4)}); }, "none", "[1,2,3,4]"},
          {"append of another type", [](Any const& l) { return script_call(l, "append", {Any("x")}); },
           "error: [List<Integer>::append] An invalid item.", "[1,2,3]"},
          {"appendAt at -1",
           [](Any const& l) {
             return script_call(l, "appendAt", {Any(-1), Any(9)});
           },
           "none", "[1,2,9,3]"},
          {"appendAt refused as append",
           [](Any const& l) {
             return script_call(l, "appendAt", {Any(0), Any("x")});
           },
           "error: [List<Integer>::append] An invalid item.", "[1,2,3]"},
          {"set",
           [](Any const& l) {
             return script_call(l, "set", {Any(-1), Any(7)});
           },
           "none", "[1,2,7]"},
          {"set of another type",
           [](Any const& l) {
             return script_call(l, "set", {Any(0), Any("x")});
           },
           "error: [List<Integer>::set] An invalid item.", "[1,2,3]"},
          {"set beyond the end",
           [](Any const& l) {
             return script_call(l, "set", {Any(-5), Any(7)});
           },
           "error: Index out of range: -2.", "[1,2,3]"},
          {"at", [](Any const& l) { return script_call(l, "at", {Any(-1)}); }, "3", "[1,2,3]"},
          {"at out of range", [](Any const& l) { return script_call(l, "at", {Any(3)}); },
           "error: Index out of range: 3.", "[1,2,3]"},
          {"atOr",
           [](Any const& l) {
             return script_call(l, "atOr", {Any(10), Any(-1)});
           },
           "-1", "[1,2,3]"},
          {"pop by default", [](Any const& l) { return script_call(l, "pop"); }, "3", "[1,2]"},
          {"removeAt by default", [](Any const& l) { return script_call(l, "removeAt", {Any(0)}); }, "none",
           "[2,3]"},
          {"removeAt more than there are",
           [](Any const& l) {
             return script_call(l, "removeAt", {Any(1), Any(100)});
           },
           "none", "[1]"},
          {"removeAll", [](Any const& l) { return script_call(l, "removeAll", {Any(2)}); }, "1", "[1,3]"},
          {"removeOne", [](Any const& l) { return script_call(l, "removeOne", {Any(5)}); }, "FALSE",
           "[1,2,3]"},
          {"swapItemsAt",
           [](Any const& l) {
             return script_call(l, "swapItemsAt", {Any(0), Any(2)});
           },
           "none", "[3,2,1]"},
          {"swapItemsAt out of range",
           [](Any const& l) {
             return script_call(l, "swapItemsAt", {Any(0), Any(7)});
           },
           "error: Index out of range: 7.", "[1,2,3]"},
          {"clear", [](Any const& l) { return script_call(l, "clear"); }, "none", "[]"},
          {"contains", [](Any const& l) { return script_call(l, "contains", {Any(2)}); }, "TRUE", "[1,2,3]"},
          {"indexOf by default", [](Any const& l) { return script_call(l, "indexOf", {Any(3)}); }, "2",
           "[1,2,3]"},
          {"lastIndexOf by default", [](Any const& l) { return script_call(l, "lastIndexOf", {Any(1)}); },
           "0", "[1,2,3]"},
          {"sliced by default", [](Any const& l) { return script_call(l, "sliced"); }, "[1,2,3]", "[1,2,3]"},
          {"sliced(1)", [](Any const& l) { return script_call(l, "sliced", {Any(1)}); }, "[2,3]", "[1,2,3]"},
          {"sliced(0, -1)",
           [](Any const& l) {
             return script_call(l, "sliced", {Any(0), Any(-1)});
           },
           "[1,2]", "[1,2,3]"},
          {"extend",
           [](Any const& l) {
             return script_call(l, "extend", {integers({4, 5})});
           },
           "none", "[1,2,3,4,5]"},
          {"extend with one bad item",
           [](Any const& l) {
             return script_call(l, "extend", {list_of({Any(4), Any("x")})});
           },
           "error: [List<Integer>::extend] An object doesn't match the type-mask: x.", "[1,2,3]"},
          {"__add__", [](Any const& l) { return script_call(l, "__add__", {integers({4})}); }, "[1,2,3,4]",
           "[1,2,3]"},
          {"collectReversed", [](Any const& l) { return script_call(l, "collectReversed"); }, "[3,2,1]",
           "[1,2,3]"},
          {"clone", [](Any const& l) { return script_call(l, "clone"); }, "[1,2,3]", "[1,2,3]"},
          {"__display__", [](Any const& l) { return script_call(l, "__display__"); }, "'3 items'", "[1,2,3]"},
          {"__len__", [](Any const& l) { return script_property(l, "__len__"); }, "3", "[1,2,3]"},
          {"__isEmpty__", [](Any const& l) { return script_property(l, "__isEmpty__"); }, "FALSE", "[1,2,3]"},
          {"swap with another element type",
           [](Any const& l) { return script_call(l, "swap", {list_of({Any(1)})}); },
           "error: [List<Integer>::swap] Elements types mismatch.", "[1,2,3]"},
          {"swap", [](Any const& l) { return script_call(l, "swap", {integers({8})}); }, "none", "[8]"},
          {"append without its argument",
           [](Any const& l) { return is_error_result(script_call(l, "append")); }, "TRUE", "[1,2,3]"},
      },
      [] {
        return integers({1, 2, 3});
      });
}

TEST(ListClass, AFrozenListRefusesEveryChangeButTheOnesThatChangeNothing) {
  Any frozen_empty = integers({});
  script_call(frozen_empty, "__freeze__");
  EXPECT_EQ(shown(script_call(frozen_empty, "clear")), "none");
  check_rows(
      {
          {"append", [](Any const& l) { return script_call(l, "append", {Any(4)}); },
           "error: Cannot modify frozen value", "[1,2,3]"},
          {"native append", [](Any const& l) { return Any(List_Generic(l).append(Any(4))); },
           "error: Cannot modify frozen value", "[1,2,3]"},
          {"pop", [](Any const& l) { return script_call(l, "pop"); }, "error: Cannot modify frozen value",
           "[1,2,3]"},
          {"removeAt", [](Any const& l) { return script_call(l, "removeAt", {Any(0)}); },
           "error: Cannot modify frozen value", "[1,2,3]"},
          {"clear", [](Any const& l) { return script_call(l, "clear"); }, "error: Cannot modify frozen value",
           "[1,2,3]"},
          {"removeOne", [](Any const& l) { return script_call(l, "removeOne", {Any(1)}); },
           "error: Cannot modify frozen value", "[1,2,3]"},
          {"set to the same value",
           [](Any const& l) {
             return script_call(l, "set", {Any(0), Any(1)});
           },
           "none", "[1,2,3]"},
          {"swapItemsAt of one index",
           [](Any const& l) {
             return script_call(l, "swapItemsAt", {Any(1), Any(1)});
           },
           "none", "[1,2,3]"},
          {"the clone is not frozen",
           [](Any const& l) {
             Any copy = script_call(l, "clone");
             return script_call(copy, "append", {Any(4)});
           },
           "none", "[1,2,3]"},
      },
      [] {
        Any l = integers({1, 2, 3});
        script_call(l, "__freeze__");
        return l;
      });
}

TEST(ListClass, TheNativeFaceNamesTheElementTypeAndTheItem) {
  check_rows(
      {
          {"append", [](Any const& l) { return Any(List_Generic(l).append(Any("x"))); },
           "error: [List<Integer>::append] Invalid item: x.", "[1,2,3]"},
          {"appendAt", [](Any const& l) { return Any(List_Generic(l).appendAt(0, Any("x"))); },
           "error: [List<Integer>::appendAt] Invalid item: x.", "[1,2,3]"},
          {"set", [](Any const& l) { return Any(List_Generic(l).set(0, Any("x"))); },
           "error: [List<Integer>::set] Invalid item: x.", "[1,2,3]"},
          {"appendAt clamps", [](Any const& l) { return Any(List_Generic(l).appendAt(-10, Any(0))); }, "none",
           "[0,1,2,3]"},
          {"indexOf from the last", [](Any const& l) { return Any(List_Generic(l).indexOf(Any(1), -1)); },
           "-1", "[1,2,3]"},
          {"lastIndexOf from beyond",
           [](Any const& l) { return Any(List_Generic(l).lastIndexOf(Any(3), 100)); }, "2", "[1,2,3]"},
          {"contains of another kind", [](Any const& l) { return Any(List_Generic(l).contains(Any(1.0))); },
           "FALSE", "[1,2,3]"},
          {"sliced(3, 1)", [](Any const& l) { return Any(List_Generic(l).sliced(3, 1)); }, "[]", "[1,2,3]"},
          {"extendChecked from an untyped source",
           [](Any const& l) {
             Any source = List_Generic::create({Any(4), Any("x")}, Untyped::getType());
             return Any(List_Generic(l).extendChecked(I_Iterable_Generic(source)));
           },
           "error: [List::extend] Invalid item: x.", "[1,2,3]"},
          {"extendChecked from a typed source",
           [](Any const& l) { return Any(List_Generic(l).extendChecked(I_Iterable_Generic(integers({4})))); },
           "none", "[1,2,3,4]"},
          {"swapChecked", [](Any const& l) { return Any(List_Generic(l).swapChecked(integers({9}))); },
           "none", "[9]"},
          {"deepClone of an item that cannot be copied",
           [](Any const&) {
             Any holder = List_Generic::create({Any(1), Any(List<Integer>::getClass())});
             return Any(List_Generic(holder).deepClone());
           },
           "error: Unable to copy child element: <class List<Integer>>.", "[1,2,3]"},
      },
      [] {
        return integers({1, 2, 3});
      });
}

TEST(ListClass, TheTypedViewSlicesAndTurnsWithItsElementType) {
  List<Integer> l = List<Integer>::of({Integer(1), Integer(2), Integer(3), Integer(4)});
  EXPECT_TRUE(l.elementsType() == Integer::getType());
  EXPECT_EQ(l.front().value(), 1);
  EXPECT_EQ(l.last().value(), 4);
  struct slice_row {
    char const* name;
    List<Integer> made;
    char const* expected;
  } const rows[] = {
      {"left(2)", l.left(2), "[1,2]"},         {"right(2)", l.right(2), "[3,4]"},
      {"mid(1)", l.mid(1), "[2,3,4]"},         {"mid(1, 2)", l.mid(1, 2), "[2,3]"},
      {"chopped(1)", l.chopped(1), "[1,2,3]"}, {"reversed", l.reversed(), "[4,3,2,1]"},
  };
  for (slice_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(r.made), r.expected);
    EXPECT_TRUE(r.made.List_Generic::elementsType() == Integer::getType());
  }
  l.push_back(Integer(5));
  EXPECT_EQ(shown(Any(l += Integer(6))), "none");
  EXPECT_EQ(l.rfind(Integer(1)), 0);
  EXPECT_EQ(shown(l), "[1,2,3,4,5,6]");
  EXPECT_THROW(static_cast<void>(List<Integer>::of({}).front()), Error);
}

// A typed list made without arguments is a list, not an empty handle; its
// cast and its type take lists of exactly its element type, and every list
// reports the list class of its own element type.
TEST(ListClass, ATypedListBelongsToTheClassOfItsElementTypeAlone) {
  List<Integer> made;
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(made.is_kind(ObjectType::LIST));
  EXPECT_TRUE(made.List_Generic::elementsType() == Integer::getType());
  EXPECT_EQ(shown(made), "[]");
  EXPECT_FALSE(made.same_object(List<Integer>()));
  List<Integer> braced{Integer(1), Integer(2)};
  EXPECT_EQ(shown(braced), "[1,2]");

  Class_Generic cls = derived_class("CastList");
  ASSERT_FALSE(cls.empty());
  struct cast_row {
    char const* name;
    Any value;
    bool integers;
    bool anything;
    char const* class_name;
  } const rows[] = {
      {"a list of Integer", integers({1}), true, false, "List<Integer>"},
      {"an untyped list", list_of({Any(1)}), false, true, "List<Any>"},
      {"a list of String", List<String>::of({String("a")}), false, false, "List<String>"},
      {"an instance of a class extending List<Integer>", unwrap(cls()), true, false, "CastList"},
      {"an Integer", Any(3), false, false, "Integer"},
  };
  for (cast_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!List<Integer>::cast(r.value).empty(), r.integers);
    EXPECT_EQ(!List<Any>::cast(r.value).empty(), r.anything);
    EXPECT_EQ(List<Integer>::getType().matches(r.value), r.integers);
    EXPECT_EQ(List<Any>::getType().matches(r.value), r.anything);
    EXPECT_EQ(std::string(class_of(r.value).name().u8()), r.class_name);
  }
  EXPECT_TRUE(class_of(made).same_object(List<Integer>::getClass()));
  EXPECT_TRUE(class_of(list_of({})).same_object(List<Any>::getClass()));
  EXPECT_TRUE(kind_of(made, List_Generic::getClass()));
  // A script call on a typed list finds the members through its class and
  // names that class.
  EXPECT_EQ(shown(script_call(made, "append", {Any("x")})),
            "error: [List<Integer>::append] An invalid item.");
  EXPECT_EQ(shown(script_call(made, "append", {Any(4)})), "none");
  EXPECT_EQ(shown(made), "[4]");
  EXPECT_EQ(std::string(display(made).u8()), "<List<Integer> [4]>");
}

// The typed view's joins, assignments and drops: each change keeps the
// list's identity, each refusal leaves it as it was.
TEST(ListClass, TheTypedViewJoinsAssignsSwapsAndDrops) {
  using list_of_integers = List<Integer>;
  auto frozen = [](list_of_integers l) {
    script_call(l, "__freeze__");
    return l;
  };
  auto typed = [](std::initializer_list<int> values) { return list_of_integers(integers(values)); };
  // A list made for an untyped script language: its items are tested.
  auto untyped = [](std::initializer_list<Any> items) {
    return List_Generic::create(small_vector<Any, 6>(items), Untyped::getType());
  };
  struct change_row {
    char const* name;
    std::function<Any(list_of_integers const&)> change;
    char const* answer;
    char const* after;
    bool frozen = false;
  } const rows[] = {
      {"+ an item", [](list_of_integers const& l) { return Any(l + Integer(3)); }, "[1,2,3]", "[1,2]"},
      {"+ an item not of the element type",
       [](list_of_integers const& l) { return Any(l + Integer(Any("a"))); },
       "error: [List<Integer>::append] Invalid item: a.", "[1,2]"},
      {"+ the items of a typed list",
       [&](list_of_integers const& l) {
         return Any(l + I_Iterable<Integer>(typed({3, 4})));
       },
       "[1,2,3,4]", "[1,2]"},
      {"+ an untyped list holding a text",
       [&](list_of_integers const& l) {
         return Any(l + I_Iterable<Integer>(untyped({Any(3), Any("a")})));
       },
       "error: [List::extend] Invalid item: a.", "[1,2]"},
      {"+ on a frozen list makes a new list", [](list_of_integers const& l) { return Any(l + Integer(3)); },
       "[1,2,3]", "[1,2]", true},
      {"assign the items of an iterable",
       [&](list_of_integers const& l) {
         return Any(l.assign(I_Iterable<Integer>(typed({7, 8, 9}))));
       },
       "none", "[7,8,9]"},
      {"assign values", [](list_of_integers const& l) { return Any(l.assign({Integer(5)})); }, "none", "[5]"},
      {"assign an untyped list holding a text",
       [&](list_of_integers const& l) { return Any(l.assign(I_Iterable<Integer>(untyped({Any("a")})))); },
       "error: [List::extend] Invalid item: a.", "[1,2]"},
      {"assign to a frozen list", [](list_of_integers const& l) { return Any(l.assign({Integer(5)})); },
       "error: Cannot modify frozen value", "[1,2]", true},
      {"extend", [&](list_of_integers const& l) { return Any(l.extend(I_Iterable<Integer>(typed({3})))); },
       "none", "[1,2,3]"},
      {"extend a frozen list",
       [&](list_of_integers const& l) { return Any(l.extend(I_Iterable<Integer>(typed({3})))); },
       "error: Cannot modify frozen value", "[1,2]", true},
      {"swap", [&](list_of_integers const& l) { return Any(l.swap(typed({9}))); }, "none", "[9]"},
      {"swap a frozen list", [&](list_of_integers const& l) { return Any(l.swap(typed({9}))); },
       "error: Cannot modify frozen value", "[1,2]", true},
      {"pop_back",
       [](list_of_integers const& l) {
         l.pop_back();
         return Any();
       },
       "none", "[1]"},
      {"pop_back of a frozen list",
       [](list_of_integers const& l) {
         l.pop_back();
         return Any();
       },
       "none", "[1,2]", true},
  };
  for (change_row const& r : rows) {
    SCOPED_TRACE(r.name);
    list_of_integers l = r.frozen ? frozen(typed({1, 2})) : typed({1, 2});
    Any const same = l;
    Any answer = r.change(l);
    EXPECT_EQ(shown(answer), r.answer);
    EXPECT_EQ(shown(l), r.after);
    EXPECT_TRUE(l.same_object(same));
    if (List_Generic::cast(answer).empty()) continue;
    EXPECT_FALSE(unwrap(answer).same_object(l)) << "a join makes a new list";
    EXPECT_TRUE(List_Generic(unwrap(answer)).elementsType() == Integer::getType());
  }
  list_of_integers empty;
  empty.pop_back();
  EXPECT_EQ(shown(empty), "[]");
  // The other side of a swap takes this list's items.
  list_of_integers one = typed({1}), other = typed({2, 3});
  EXPECT_EQ(shown(Any(one.swap(other))), "none");
  EXPECT_EQ(shown(other), "[1]");
}

TEST(ListClass, AnInstantiationMakesListsOfItsElementType) {
  Class_Generic const& cls = List<Integer>::getClass();
  Any empty_list = unwrap(cls());
  ASSERT_TRUE(empty_list.is_kind(ObjectType::LIST));
  EXPECT_TRUE(List_Generic(empty_list).elementsType() == Integer::getType());
  EXPECT_EQ(shown(cls(list_of({Any(1), Any(2)}))), "[1,2]");
  EXPECT_EQ(shown(cls(list_of({Any(1), Any("a")}))),
            "error: [List<Integer>] The item type is incompatible: a.");
  EXPECT_TRUE(cls.isAncestor(I_MutableSequence_Generic::getClass()));
  EXPECT_TRUE(cls.isAncestor(I_Cloneable::getClass()));
  EXPECT_FALSE(List_Generic::cast(empty_list).empty());
  EXPECT_TRUE(List_Generic::cast(Any(3)).empty());
  EXPECT_TRUE(List_Generic::getType().matches(empty_list));
  EXPECT_FALSE(List_Generic::getType().matches(Any("abc")));
}

TEST(ListClass, ADerivedClassKeepsItsItemsInItsOwnList) {
  Class_Generic cls = derived_class("NumberList");
  ASSERT_FALSE(cls.empty());
  Any made = unwrap(cls());
  ASSERT_TRUE(made.is_kind(ObjectType::INSTANCE));
  recorder watched(made);
  List_Generic list(made);
  EXPECT_EQ(shown(Any(list.append(Any(5)))), "none");
  EXPECT_EQ(shown(script_call(made, "append", {Any("x")})), "error: [NumberList::append] An invalid item.");
  EXPECT_EQ(list.length(), 1u);
  EXPECT_EQ(shown(list.rawListUnsafe()), "[5]");
  ASSERT_FALSE(watched.log().empty()) << "the forwarder tells the instance";
  EXPECT_EQ(watched.last().id, static_cast<int>(MessageId::SEQUENCE_INSERTED));
  EXPECT_FALSE(List_Generic::cast(made).empty());
  EXPECT_TRUE(List_Generic::getType().matches(made));
  // Each instance has its own items.
  Any other = unwrap(cls());
  EXPECT_EQ(List_Generic(other).length(), 0u);
}

TEST(ListClass, TheInstanceHearsOfItsItemListUntilAnotherListIsAssigned) {
  Class_Generic cls = derived_class("WatchedList");
  ASSERT_FALSE(cls.empty());
  Any made = unwrap(cls());
  List_Generic list(made);
  list.append(Any(1));
  list.append(Any(2));
  recorder watched(made);
  int const reset = static_cast<int>(MessageId::RESET);
  // The item list's reset comes on with TRUE.
  EXPECT_EQ(shown(Any(list.swapItemsAt(0, 1))), "none");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched.last().id, reset);
  EXPECT_EQ(shown(watched.last().payload), "TRUE");
  // A new list in "_items" resets the instance; the new list is not heard.
  Any other = integers({7});
  EXPECT_EQ(shown(Any(made.setFieldValue(meta_field_untyped("_items"), other))), "none");
  bool reset_told = false;
  for (auto const& entry : watched.log())
    if (entry.id == reset && shown(entry.payload) == "TRUE") reset_told = true;
  EXPECT_TRUE(reset_told);
  std::size_t before = watched.size();
  EXPECT_EQ(shown(Any(list.append(Any(8)))), "none");
  EXPECT_EQ(shown(other), "[7,8]");
  EXPECT_EQ(watched.size(), before);
  // Freezing through the script member freezes the item list.
  script_call(made, "__freeze__");
  EXPECT_TRUE(other.get()->is_frozen());
  EXPECT_FALSE(made.get()->is_frozen());
  EXPECT_EQ(shown(script_call(made, "append", {Any(9)})), "error: Cannot modify frozen value");
}

TEST(ListClass, AResetOfTheInstanceResetsItsItemListWithoutAnEcho) {
  Class_Generic cls = derived_class("EchoFreeList");
  ASSERT_FALSE(cls.empty());
  Any made = unwrap(cls());
  Any items = List_Generic(made).rawListUnsafe();
  recorder instance_heard(made), items_heard(items);
  int const reset = static_cast<int>(MessageId::RESET);
  made.get()->notify(Any(reset), Any());
  ASSERT_EQ(items_heard.size(), 1u);
  EXPECT_EQ(items_heard.last().id, reset);
  EXPECT_EQ(shown(items_heard.last().payload), "TRUE");
  ASSERT_EQ(instance_heard.size(), 1u) << "the item list's reset with a payload is not sent back";
  EXPECT_TRUE(instance_heard.last().payload.empty());
}

TEST(ListClass, NativeCallsOnADerivedInstanceReachItsOverride) {
  int calls = 0;
  Class_Generic const& parent = List<Integer>::getClass();
  Any override_append = named_callable("append", 2, [&calls](std::span<Any const>) {
    ++calls;
    return Any(Error(String("refused by the class")));
  });
  Class_Generic cls = derived_class("Picky", {list_of({Any(23), parent, override_append})});
  ASSERT_FALSE(cls.empty());
  Any made = unwrap(cls());
  EXPECT_EQ(shown(Any(List_Generic(made).append(Any(1)))), "error: refused by the class");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(List_Generic(made).length(), 0u);
}

TEST(ListClass, TheValidatorRefusesClassesThatCannotBeLists) {
  Class_Generic const& parent = List<Integer>::getClass();
  struct refusal {
    char const* name;
    std::function<Any()> definition;
    char const* message;
  } const rows[] = {
      {"swap inherited",
       [&] {
         return list_of({Any("KeepsSwap"), list_of({Any(9), parent})});
       },
       "[KeepsSwap] Need to override or delete the 'swap' method defined into 'List'."},
      {"another iterable type",
       [&] {
         Class_Generic strings = I_Iterable_Generic::genericInstance(String::getType());
         return list_of(
             {Any("Mixed"), list_of({Any(9), parent, strings}), list_of({Any(20), parent, Any("swap")})});
       },
       "[Mixed] Found incompatible parent classes: I_Iterable<String>, I_Iterable<Integer>."},
      {"a narrower iterable type",
       [&] {
         Class_Generic integers = I_Iterable_Generic::genericInstance(Integer::getType());
         Class_Generic const& anything = List<Any>::getClass();
         return list_of({Any("Narrowed"), list_of({Any(9), anything, integers}),
                         list_of({Any(20), anything, Any("swap")})});
       },
       "[Narrowed] Found incompatible parent classes: I_Iterable<Integer>, List<Any>."},
  };
  for (refusal const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(testing::message_of(defclass(List_Generic(r.definition()))), r.message);
  }
}

TEST(ListClass, RawListOfAnInstanceWithoutItemsIsALogicError) {
  Class_Generic plain = define({Any("NoItems")});
  Any made = unwrap(plain());
  EXPECT_THROW(static_cast<void>(List_Generic(made).rawListUnsafe()), std::logic_error);
  EXPECT_EQ(List_Generic(made).length(), 0u);
}

}  // namespace list_class_test
}  // namespace quon
