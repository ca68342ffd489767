// The set interfaces over hash sets (element checks, immutable items,
// frozen sets, all-or-nothing merges) and over a class that gives only the
// abstract members.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace set_interface_test {
namespace {

using namespace quon::testing::collection_names;

Any hash_set(Type const& type, std::initializer_list<int> items) {
  Any set(instance_ptr{object_value_hash_set::create(Any(type), immutable_set())});
  for (int i : items) static_cast<object_value_hash_set*>(set.get())->insert(Any(i));
  return set;
}

Any items_of(std::initializer_list<Any> values) {
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return List_Generic::create(std::move(items));
}

I_MutableSet_Generic mutable_set(Any const& value) {
  return quon::testing::face_of<I_MutableSet_Generic>(value);
}

using change = std::function<Any(I_MutableSet_Generic const&)>;

// A class of sets kept in `store`, a hash set of integers.
Any backed_set(char const* name, Any store) {
  object_value_class::type_arguments arguments;
  arguments.push_back(Integer::getType());
  Class_Generic parent =
      I_MutableSet_Generic::getClass().object()->instantiate(std::move(arguments)).unwrap();
  auto set = [store] { return I_MutableSet_Generic(store); };
  Any methods = list_of(
      {Any(23), parent,
       named_callable("contains", 2, [set](std::span<Any const> a) { return Any(set().contains(a[1])); }),
       named_callable("insert", 2, [set](std::span<Any const> a) { return Any(set().insert(a[1])); }),
       named_callable("remove", 2, [set](std::span<Any const> a) { return Any(set().remove(a[1])); }),
       named_callable("clear", 1, [set](std::span<Any const>) { return Any(set().clear()); }),
       named_callable("iter", 1, [set](std::span<Any const>) { return Any(set().iter()); })});
  Any len = class_builder_base::property_entry(
      String("__len__"),
      Property::create(make_callable(1, [set](std::span<Any const>) { return Any(set().length()); })));
  Class_Generic cls =
      define({Any(name), list_of({Any(9), parent}), methods, list_of({Any(31), parent, len})});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

}  // namespace

TEST(SetInterface, HashSetsCheckTheirItems) {
  struct row {
    char const* name;
    Type type;
    bool frozen;
    change op;
    char const* answer;
    char const* after;
  };
  row const rows[] = {
      {"insert new", Integer::getType(), false, [](auto const& s) { return Any(s.insert(Any(2))); }, "TRUE",
       "{1,2}"},
      {"insert present", Integer::getType(), false, [](auto const& s) { return Any(s.insert(Any(1))); },
       "FALSE", "{1}"},
      {"insert of another type", Integer::getType(), false,
       [](auto const& s) { return Any(s.insert(Any("a"))); },
       "error: [HashSet<Integer>::insert] An invalid object: a.", "{1}"},
      {"a mutable item is refused whatever the type", Any::getType(), false,
       [](auto const& s) { return Any(s.insert(items_of({}))); },
       "error: [HashSet<Any>::insert] An invalid object: <List<Any> []>.", "{1}"},
      {"remove present", Integer::getType(), false, [](auto const& s) { return Any(s.remove(Any(1))); },
       "TRUE", "{}"},
      {"remove absent", Integer::getType(), false, [](auto const& s) { return Any(s.remove(Any(5))); },
       "FALSE", "{1}"},
      {"remove a list", Integer::getType(), false, [](auto const& s) { return Any(s.remove(items_of({}))); },
       "FALSE", "{1}"},
      {"extend", Integer::getType(), false,
       [](auto const& s) {
         return Any(s.extend(I_Iterable_Generic(items_of({Any(2), Any(3), Any(2)}))));
       },
       "none", "{1,2,3}"},
      {"extend with a bad last item", Integer::getType(), false,
       [](auto const& s) {
         return Any(s.extend(I_Iterable_Generic(items_of({Any(2), Any(3), Any("x")}))));
       },
       "error: [HashSet::extend] An invalid object: x.", "{1}"},
      {"clear", Integer::getType(), false, [](auto const& s) { return Any(s.clear()); }, "none", "{}"},
      {"frozen insert of a present item", Integer::getType(), true,
       [](auto const& s) { return Any(s.insert(Any(1))); }, "error: Cannot modify frozen value", "{1}"},
      {"frozen insert of a bad item names it", Integer::getType(), true,
       [](auto const& s) { return Any(s.insert(Any("a"))); },
       "error: [HashSet<Integer>::insert] An invalid object: a.", "{1}"},
      {"frozen remove", Integer::getType(), true, [](auto const& s) { return Any(s.remove(Any(1))); },
       "error: Cannot modify frozen value", "{1}"},
      {"frozen remove of a list", Integer::getType(), true,
       [](auto const& s) { return Any(s.remove(items_of({}))); }, "FALSE", "{1}"},
      {"frozen extend", Integer::getType(), true,
       [](auto const& s) { return Any(s.extend(I_Iterable_Generic(items_of({Any(2)})))); },
       "error: Cannot modify frozen value", "{1}"},
      {"frozen clear", Integer::getType(), true, [](auto const& s) { return Any(s.clear()); },
       "error: Cannot modify frozen value", "{1}"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any set = hash_set(r.type, {1});
    if (r.frozen) set.get()->freeze();
    EXPECT_EQ(shown(r.op(mutable_set(set))), r.answer);
    EXPECT_EQ(shown(set), r.after);
  }
  Any empty = hash_set(Integer::getType(), {});
  EXPECT_EQ(shown(mutable_set(empty).isEmpty()), "TRUE");
  EXPECT_EQ(shown(mutable_set(empty).length()), "0");
  empty.get()->freeze();
  EXPECT_EQ(shown(mutable_set(empty).clear()), "none");
}

TEST(SetInterface, NativeBuiltSetsHoldEachItemOnce) {
  I_Set_Generic made = I_Set_Generic::createInstance(Integer::getType());
  made.reserveUnsafe(3);
  for (int i : {4, 4, 5}) made.insertUnsafe(I_Immutable(Any(i)));
  EXPECT_EQ(shown(made.length()), "2");
  EXPECT_TRUE(I_Set_Generic::getTypeInstance(Integer::getType()).matches(made));
  EXPECT_TRUE(I_MutableSet_Generic::getTypeInstance(Integer::getType()).matches(made));
  EXPECT_FALSE(I_MutableSet_Generic::getTypeInstance(Any::getType()).matches(made));
  EXPECT_TRUE(I_Set_Generic::cast(items_of({})).empty());
}

TEST(SetInterface, AClassExtendsThroughItsOwnInsert) {
  Any store = hash_set(Integer::getType(), {});
  Any set = backed_set("BackedSet", store);
  I_MutableSet_Generic face = mutable_set(set);
  EXPECT_FALSE(I_Set_Generic::cast(set).empty());
  EXPECT_EQ(shown(face.isEmpty()), "TRUE");
  EXPECT_EQ(shown(face.extend(I_Iterable_Generic(items_of({Any(1), Any(1), Any(2)})))), "none");
  EXPECT_EQ(shown(store), "{1,2}");
  EXPECT_EQ(shown(face.isEmpty()), "FALSE");
  // The items inserted before the failing one stay.
  EXPECT_EQ(shown(face.extend(I_Iterable_Generic(items_of({Any(3), Any("x"), Any(4)})))),
            "error: [HashSet<Integer>::insert] An invalid object: x.");
  EXPECT_EQ(shown(store), "{1,2,3}");
  EXPECT_EQ(shown(face.remove(Any(1))), "TRUE");
  EXPECT_EQ(shown(face.clear()), "none");
  EXPECT_EQ(shown(face.length()), "0");
}

}  // namespace set_interface_test
}  // namespace quon
