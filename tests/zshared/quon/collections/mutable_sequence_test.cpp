// The mutable-sequence interface over lists (element types, frozen lists,
// index rules) and over a class that gives only the abstract members.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace mutable_sequence_test {
namespace {

using namespace quon::testing::collection_names;

Any list_with(Type const& type, std::initializer_list<int> values) {
  small_vector<Any, 6> items;
  for (int v : values) items.push_back(Any(v));
  return Any(instance_ptr{object_value_list::create(Any(type), std::move(items))});
}

Any untyped(std::initializer_list<int> values) {
  return list_with(Type(), values);
}

I_MutableSequence_Generic mutable_face(Any const& value) {
  return quon::testing::face_of<I_MutableSequence_Generic>(value);
}

using change = std::function<Any(I_MutableSequence_Generic const&)>;

int argument(std::span<Any const> args, std::size_t i) {
  return static_cast<int>(Integer(unwrap(args[i])).value());
}

// An instance of a class whose abstract members change `store`; the
// default members are the interface's. `visited` records the elements the
// filter of removeIf is asked about.
Any backed_by(char const* name, Any store) {
  object_value_class::type_arguments arguments;
  arguments.push_back(Integer::getType());
  Class_Generic parent =
      I_MutableSequence_Generic::getClass().object()->instantiate(std::move(arguments)).unwrap();
  auto list = [store] { return I_MutableSequence_Generic(store); };
  Any methods = list_of(
      {Any(23), parent,
       named_callable("append", 2, [list](std::span<Any const> a) { return Any(list().append(a[1])); }),
       named_callable("appendAt", 3,
                      [list](std::span<Any const> a) { return Any(list().appendAt(argument(a, 1), a[2])); }),
       named_callable("clear", 1, [list](std::span<Any const>) { return Any(list().clear()); }),
       named_callable("pop", 2, [list](std::span<Any const> a) { return Any(list().pop(argument(a, 1))); }),
       named_callable(
           "removeAt", 3,
           [list](std::span<Any const> a) { return Any(list().removeAt(argument(a, 1), argument(a, 2))); }),
       named_callable("removeOne", 2, [list](std::span<Any const> a) { return Any(list().removeOne(a[1])); }),
       named_callable("set", 3,
                      [list](std::span<Any const> a) { return Any(list().set(argument(a, 1), a[2])); }),
       named_callable("at", 2, [list](std::span<Any const> a) { return Any(list().at(argument(a, 1))); })});
  Any len = class_builder_base::property_entry(
      String("__len__"), Property::create(make_callable(1, [list](std::span<Any const>) {
        return Any(static_cast<int>(list().length()));
      })));
  Class_Generic cls =
      define({Any(name), list_of({Any(9), parent}), methods, list_of({Any(31), parent, len})});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

// A change to a list, the answer it gives and the list after it.
struct change_row {
  char const* name;
  change op;
  char const* answer;
  char const* after;
};

}  // namespace

TEST(MutableSequences, ListsCheckTheirElementType) {
  change_row const rows[] = {
      {"append", [](auto const& s) { return Any(s.append(Any("a"))); },
       "error: [List<Integer>::append] An invalid object a.", "[1,2]"},
      {"appendAt", [](auto const& s) { return Any(s.appendAt(0, Any("a"))); },
       "error: [List<Integer>::appendAt] An invalid object.", "[1,2]"},
      {"set", [](auto const& s) { return Any(s.set(0, Any("a"))); },
       "error: [List<Integer>::set] An invalid object: a.", "[1,2]"},
      {"extend with one bad item",
       [](auto const& s) {
         small_vector<Any, 6> items;
         items.push_back(Any(3));
         items.push_back(Any("a"));
         return Any(s.extend(I_Iterable_Generic(Any(List_Generic::create(std::move(items))))));
       },
       "error: [List::extend] The object's type isn't match to list: a.", "[1,2]"},
      {"append a good one", [](auto const& s) { return Any(s.append(Any(3))); }, "none", "[1,2,3]"},
  };
  for (change_row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any list = list_with(Integer::getType(), {1, 2});
    EXPECT_EQ(shown(r.op(mutable_face(list))), r.answer);
    EXPECT_EQ(shown(list), r.after);
  }
}

TEST(MutableSequences, IndexRulesOfLists) {
  change_row const rows[] = {
      {"appendAt past the end", [](auto const& s) { return Any(s.appendAt(100, Any(9))); }, "none",
       "[1,2,3,9]"},
      {"appendAt before the start", [](auto const& s) { return Any(s.appendAt(-100, Any(9))); }, "none",
       "[9,1,2,3]"},
      {"appendAt from the end", [](auto const& s) { return Any(s.appendAt(-1, Any(9))); }, "none",
       "[1,2,9,3]"},
      {"removeAt a negative count", [](auto const& s) { return Any(s.removeAt(1, -1)); }, "none", "[1]"},
      {"removeAt nothing", [](auto const& s) { return Any(s.removeAt(1, 0)); }, "none", "[1,2,3]"},
      {"removeAt outside", [](auto const& s) { return Any(s.removeAt(3, 1)); },
       "error: Index out of range: 3.", "[1,2,3]"},
      {"swap outside names the index", [](auto const& s) { return Any(s.swapItemsAt(0, 7)); },
       "error: Index out of range: 7.", "[1,2,3]"},
      {"swap from the end", [](auto const& s) { return Any(s.swapItemsAt(-1, 0)); }, "none", "[3,2,1]"},
      {"pop", [](auto const& s) { return Any(s.pop(-1)); }, "3", "[1,2]"},
      {"removeOne", [](auto const& s) { return Any(s.removeOne(Any(2))); }, "TRUE", "[1,3]"},
      {"removeAll", [](auto const& s) { return Any(s.removeAll(Any(5))); }, "0", "[1,2,3]"},
  };
  for (change_row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any list = untyped({1, 2, 3});
    EXPECT_EQ(shown(r.op(mutable_face(list))), r.answer);
    EXPECT_EQ(shown(list), r.after);
  }
  EXPECT_EQ(shown(mutable_face(untyped({})).pop(-1)), "error: Index out of range: -1.");
}

TEST(MutableSequences, FrozenValuesRefuseChanges) {
  struct row {
    char const* name;
    change op;
    char const* answer;
  };
  row const rows[] = {
      {"append", [](auto const& s) { return Any(s.append(Any(3))); }, "error: Cannot modify frozen value"},
      {"appendAt", [](auto const& s) { return Any(s.appendAt(0, Any(3))); },
       "error: Cannot modify frozen value"},
      {"set", [](auto const& s) { return Any(s.set(0, Any(3))); }, "error: Cannot modify frozen value"},
      {"pop", [](auto const& s) { return Any(s.pop(0)); }, "error: Cannot modify frozen value"},
      {"removeOne", [](auto const& s) { return Any(s.removeOne(Any(1))); },
       "error: Cannot modify frozen value"},
      {"removeAt", [](auto const& s) { return Any(s.removeAt(0, 1)); }, "error: Cannot modify frozen value"},
      {"swap", [](auto const& s) { return Any(s.swapItemsAt(0, 1)); }, "error: Cannot modify frozen value"},
      {"clear", [](auto const& s) { return Any(s.clear()); }, "error: Cannot modify frozen value"},
      {"a refused item comes first", [](auto const& s) { return Any(s.append(Any("a"))); },
       "error: [List<Integer>::append] An invalid object a."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any list = list_with(Integer::getType(), {1, 2});
    list.get()->freeze();
    EXPECT_EQ(shown(r.op(mutable_face(list))), r.answer);
    EXPECT_EQ(shown(list), "[1,2]");
  }
  Any empty = untyped({});
  empty.get()->freeze();
  EXPECT_EQ(shown(mutable_face(empty).clear()), "none");
}

TEST(MutableSequences, CastAndTypes) {
  EXPECT_TRUE(I_MutableSequence_Generic::cast(String("ab")).empty());
  EXPECT_TRUE(I_MutableSequence_Generic::cast(ByteArray("ab", 2)).empty());
  small_vector<Any, 6> one;
  one.push_back(Any(1));
  EXPECT_TRUE(
      I_MutableSequence_Generic::cast(Any(instance_ptr{object_value_tuple::create(std::move(one))})).empty());
  EXPECT_FALSE(I_MutableSequence_Generic::cast(untyped({})).empty());
  Type of_integers = I_MutableSequence_Generic::getTypeInstance(Integer::getType());
  EXPECT_TRUE(of_integers.matches(list_with(Integer::getType(), {})));
  EXPECT_FALSE(of_integers.matches(list_with(Float::getType(), {})));
  EXPECT_TRUE(I_MutableSequence_Generic::getType().matches(untyped({})));
}

TEST(MutableSequences, AClassGetsTheDefaultsFromItsAbstractMembers) {
  Any store = untyped({1, 2, 3, 2});
  Any seq = backed_by("BackedSequence", store);
  I_MutableSequence_Generic face = mutable_face(seq);
  EXPECT_EQ(shown(face.removeAll(Any(2))), "2");
  EXPECT_EQ(shown(store), "[1,3]");
  small_vector<Any, 6> more;
  more.push_back(Any(4));
  more.push_back(Any(5));
  EXPECT_EQ(shown(face.extend(I_Iterable_Generic(Any(List_Generic::create(std::move(more)))))), "none");
  EXPECT_EQ(shown(store), "[1,3,4,5]");
  EXPECT_EQ(shown(face.swapItemsAt(0, -1)), "none");
  EXPECT_EQ(shown(store), "[5,3,4,1]");
  // Equal indexes need no element, even outside.
  EXPECT_EQ(shown(face.swapItemsAt(9, 9)), "none");
  std::vector<int> visited;
  I_Callable<Boolean> odd(make_callable(1, [&visited](std::span<Any const> a) {
    visited.push_back(static_cast<int>(Integer(unwrap(a[0])).value()));
    return Any(Integer(unwrap(a[0])).value() % 2 == 1);
  }));
  EXPECT_EQ(shown(face.removeIf(odd)), "3");
  EXPECT_EQ(visited, (std::vector<int>{1, 4, 3, 5}));
  EXPECT_EQ(shown(store), "[4]");
  seq.get()->freeze();
  EXPECT_EQ(shown(face.append(Any(1))), "error: Cannot modify frozen value");
}

}  // namespace mutable_sequence_test
}  // namespace quon
