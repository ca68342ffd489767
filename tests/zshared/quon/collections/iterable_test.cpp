// The iterable and iterator interfaces over the built-in kinds and over
// classes that implement them, the range adaptor and the sequence iterator.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/collections/sequence_iterator.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace iterable_test {
namespace {

using namespace quon::testing::collection_names;

std::string shown(Any const& value) {
  return quon::testing::shown(value, "<empty>");
}

Any ints(std::initializer_list<int> values) {
  small_vector<Any, 6> items;
  for (int i : values) items.push_back(Any(i));
  return List_Generic::create(std::move(items));
}

Any tuple_of(std::initializer_list<Any> values) {
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return Any(instance_ptr{object_value_tuple::create(std::move(items))});
}

Any map_of(std::initializer_list<std::pair<char const*, int>> entries) {
  Any map(instance_ptr{object_value_hash_map::create(Any(), Any(), immutable_map())});
  for (auto const& [key, value] : entries) HashMap_Generic(map).set(Any(key), Any(value));
  return map;
}

Any set_of(std::initializer_list<int> values) {
  Any set(instance_ptr{object_value_hash_set::create(Any(), immutable_set())});
  for (int v : values) static_cast<object_value_hash_set*>(set.get())->insert(Any(v));
  return set;
}

I_Iterable_Generic iterable(Any const& value) {
  Union<I_Iterable_Generic, None> cast = I_Iterable_Generic::cast(value);
  EXPECT_FALSE(cast.empty()) << shown(value);
  return I_Iterable_Generic(static_cast<Any const&>(cast));
}

// The items a native range loop visits.
std::string looped(Any const& value) {
  std::string text;
  for (Any const& item : iterable(value)) text += (text.empty() ? "" : ",") + shown(item);
  return text;
}

Any named_method(char const* name, int parameters, quon::testing::lambda_callable::body_t body) {
  I_Callable_Generic fn = make_callable(parameters, std::move(body));
  fn.object()->rename(String(name));
  return fn;
}

Any new_instance(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

// A class deriving from I_Iterator<Integer> whose `next` gives the
// answers in order, then StopIteration.
Any scripted_iterator(char const* name, std::vector<Any> answers) {
  Class_Generic parent = I_Iterator_Generic::genericInstance(Integer::getType());
  auto step = std::make_shared<std::size_t>(0);
  Any next = named_method("next", 1, [answers, step](std::span<Any const>) -> Any {
    if (*step >= answers.size()) return StopIteration(String("Stop iteration"));
    return answers[(*step)++];
  });
  Class_Generic cls = define({Any(name), list_of({Any(9), parent}), list_of({Any(23), parent, next})});
  return new_instance(cls);
}

// A class deriving from I_Iterable<Integer> whose `iter` walks the list.
Class_Generic iterable_over(char const* name, Any items) {
  Class_Generic parent = I_Iterable_Generic::genericInstance(Integer::getType());
  Any iter = named_method("iter", 1, [items](std::span<Any const>) -> Any {
    return SequenceIterator_Generic::make(I_Sequence_Generic(items));
  });
  return define({Any(name), list_of({Any(9), parent}), list_of({Any(23), parent, iter})});
}

}  // namespace

TEST(Iterables, CastGoesByKindAndByTheClassBit) {
  Any iterator = scripted_iterator("CastIterator", {});
  Class_Generic plain = define({Any("NotIterable")});
  Any with_prototype = new_instance(plain);
  with_prototype.get()->set_prototype(ints({1}));
  struct row {
    char const* name;
    Any value;
    bool iterable;
    bool iterator;
  };
  row const rows[] = {
      {"list", ints({1}), true, false},
      {"string", String("ab"), true, false},
      {"byte array", ByteArray("ab", 2), true, false},
      {"tuple", tuple_of({Any(1)}), true, false},
      {"map", map_of({}), true, false},
      {"set", set_of({}), true, false},
      {"integer", Any(1), false, false},
      {"None", None::value(), false, false},
      {"empty handle", Any(), false, false},
      {"plain instance", new_instance(plain), false, false},
      {"through the prototype", with_prototype, true, false},
      {"script iterator", iterator, true, true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!I_Iterable_Generic::cast(r.value).empty(), r.iterable);
    EXPECT_EQ(I_Iterable_Generic::getType().matches(r.value), r.iterable);
    EXPECT_EQ(!I_Iterator_Generic::cast(r.value).empty(), r.iterator);
  }
  // The prototype is what the handle holds.
  EXPECT_TRUE(Any(I_Iterable_Generic::cast(with_prototype)).is_kind(ObjectType::LIST));
}

TEST(Iterables, BuiltInKindsIterateTheirItems) {
  Any list = ints({1, 2, 3});
  struct row {
    char const* name;
    Any value;
    char const* items;
  };
  row const rows[] = {
      {"list", list, "1,2,3"},
      {"empty list", ints({}), ""},
      {"string code units", String("ab"), "97,98"},
      {"byte array", ByteArray("\x01\xff", 2), "1,255"},
      {"tuple", tuple_of({Any(1), Any("x")}), "1,'x'"},
      {"map entries", map_of({{"k", 1}}), "('k',1)"},
      {"set", set_of({5}), "5"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(looped(r.value), r.items);
    EXPECT_EQ(shown(iterable(r.value).collect()), std::string("[") + r.items + "]");
  }
}

// The iteration walks the items the list had when it began.
TEST(Iterables, AListChangedDuringTheIterationIsNotSeen) {
  Any list = ints({1, 2});
  std::string seen;
  for (Any const& item : iterable(list)) {
    seen += shown(item);
    List_Generic(list).append(Any(9));
  }
  EXPECT_EQ(seen, "12");
  EXPECT_EQ(shown(list), "[1,2,9,9]");
}

TEST(Iterables, ContainsByKind) {
  struct row {
    char const* name;
    Any value;
    Any item;
    char const* answer;
  };
  row const rows[] = {
      {"byte", ByteArray("A", 1), Any(65), "TRUE"},
      {"byte by its low 8 bits", ByteArray("A", 1), Any(321), "TRUE"},
      {"missing byte", ByteArray("A", 1), Any(66), "FALSE"},
      {"code unit", String("ab"), Any(98), "TRUE"},
      {"code unit by its low 16 bits", String("a"), Any(97 + 65536), "TRUE"},
      {"map entry", map_of({{"k", 1}}), tuple_of({Any("k"), Any(1)}), "TRUE"},
      {"map entry of another value", map_of({{"k", 1}}), tuple_of({Any("k"), Any(2)}), "FALSE"},
      {"map key alone", map_of({{"k", 1}}), Any("k"), "FALSE"},
      {"set item", set_of({3}), Any(3), "TRUE"},
      {"set and a mutable item", set_of({3}), ints({3}), "FALSE"},
      {"list", ints({1, 2}), Any(2), "TRUE"},
      {"list without", ints({1, 2}), Any(5), "FALSE"},
      {"tuple", tuple_of({Any(1), Any("x")}), Any("x"), "TRUE"},
      {"class default", new_instance(iterable_over("ContainsItems", ints({4, 5}))), Any(5), "TRUE"},
      {"class default without", new_instance(iterable_over("ContainsNone", ints({4}))), Any(6), "FALSE"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(iterable(r.value).contains(r.item)), r.answer);
  }
}

TEST(Iterables, CollectFamilyByKind) {
  struct row {
    char const* name;
    Any value;
    char const* reversed;
    char const* sorted;
  };
  row const rows[] = {
      {"list", ints({3, 1, 2}), "[2,1,3]", "[1,2,3]"},
      {"string", String("ba"), "[97,98]", "[97,98]"},
      {"tuple", tuple_of({Any(2), Any(1)}), "[1,2]", "[1,2]"},
      {"set keeps its order", set_of({1}), "[1]", "[1]"},
      {"class", new_instance(iterable_over("Collected", ints({3, 1, 2}))), "[2,1,3]", "[1,2,3]"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(iterable(r.value).collectReversed()), r.reversed);
    EXPECT_EQ(shown(iterable(r.value).collectSorted()), r.sorted);
  }
  // A map's entries are not reversed.
  Any map = map_of({{"a", 1}, {"b", 2}});
  EXPECT_EQ(shown(iterable(map).collectReversed()), shown(iterable(map).collect()));
  EXPECT_EQ(shown(I_Iterable_Generic(Any()).collect()),
            "error: [I_Iterable_Generic::collect] Invalid object: .");
}

TEST(Iterables, CollectOnlyTypesTheNewListAndChecksAClassesItems) {
  Any strings = ints({});
  List_Generic(strings).append(Any("a"));
  {
    Any got = unwrap(iterable(strings).collectOnly(Integer::getType()));
    ASSERT_TRUE(got.is_kind(ObjectType::LIST)) << shown(got);
    EXPECT_EQ(shown(got), "['a']");
    EXPECT_TRUE(List_Generic(got).object()->elements_type() == Integer::getType());
  }
  // A class whose own collect gives strings.
  Class_Generic parent = I_Iterable_Generic::genericInstance(Integer::getType());
  Any iter = named_method("iter", 1, [strings](std::span<Any const>) -> Any {
    return SequenceIterator_Generic::make(I_Sequence_Generic(strings));
  });
  Any collect = named_method("collect", 1, [strings](std::span<Any const>) { return strings; });
  Class_Generic cls =
      define({Any("StringsInside"), list_of({Any(9), parent}), list_of({Any(23), parent, iter, collect})});
  Any script = new_instance(cls);
  EXPECT_EQ(shown(iterable(script).collectOnly(Integer::getType())),
            "error: [I_Iterable<Integer>::collect] Unable to convert from 'String' to 'Integer'.");
}

// A long run of items that compare equal or unordered, with comparators
// that contradict themselves, still sorts without leaving the items.
TEST(Iterables, SortingCopesWithAnyComparator) {
  small_vector<Any, 6> items;
  for (int i = 0; i < 200; ++i) items.push_back(Any(i % 7));
  Any list = List_Generic::create(std::move(items));
  struct row {
    char const* name;
    std::function<Any(Any const&, Any const&)> cmp;
  };
  row const rows[] = {
      {"always less", [](Any const&, Any const&) { return Any(-1); }},
      {"always an error", [](Any const&, Any const&) -> Any { return Error(String("no order")); }},
      {"descending", [](Any const& a, Any const& b) { return Any(Integer(b).value() - Integer(a).value()); }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    auto cmp = r.cmp;
    I_Callable<Integer> comparator(
        make_callable(2, [cmp](std::span<Any const> a) { return cmp(a[0], a[1]); }));
    Any sorted = unwrap(iterable(list).collectSorted(comparator));
    ASSERT_TRUE(sorted.is_kind(ObjectType::LIST)) << shown(sorted);
    EXPECT_EQ(List_Generic(sorted).length(), 200u);
  }
  I_Callable<Integer> descending(make_callable(
      2, [](std::span<Any const> a) { return Any(Integer(a[1]).value() - Integer(a[0]).value()); }));
  EXPECT_EQ(shown(iterable(ints({1, 3, 2})).collectSorted(descending)), "[3,2,1]");
  // A comparator that throws ends the sort with its failure.
  I_Callable<Integer> throwing(
      make_callable(2, [](std::span<Any const>) -> Any { throw Error(String("stopped")); }));
  EXPECT_EQ(shown(iterable(ints({1, 2})).collectSorted(throwing)), "error: stopped");
}

TEST(Iterables, DefaultMembersThroughAClass) {
  Any three = new_instance(iterable_over("ThreeItems", ints({1, 2, 3})));
  Any empty = new_instance(iterable_over("NoItems", ints({})));
  int calls = 0;
  I_Callable<Boolean> above_one(make_callable(1, [&calls](std::span<Any const> a) {
    ++calls;
    return Any(Integer(a[0]).value() > 1);
  }));
  EXPECT_EQ(shown(iterable(three).any(above_one)), "TRUE");
  EXPECT_EQ(shown(iterable(empty).any(above_one)), "FALSE");
  calls = 0;
  iterable(empty).any(above_one);
  EXPECT_EQ(calls, 0);
  I_Callable<Boolean> failing(
      make_callable(1, [](std::span<Any const>) -> Any { return Error(String("bad")); }));
  EXPECT_EQ(shown(iterable(three).any(failing)), "error: bad");
  struct row {
    char const* name;
    Any a;
    Any b;
    char const* answer;
  };
  row const rows[] = {
      {"shorter", ints({1, 2}), ints({1, 2, 3}), "-1"},
      {"greater item", ints({1, 3}), ints({1, 2, 3}), "1"},
      {"both empty", ints({}), ints({}), "0"},
      {"equal", ints({1, 2}), tuple_of({Any(1), Any(2)}), "0"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any left = new_instance(iterable_over("Compared", r.a));
    EXPECT_EQ(shown(iterable(left).compareElements(iterable(r.b))), r.answer);
  }
  EXPECT_TRUE(iterable(three).elementsType() == Integer::getType());
}

TEST(Iterables, TheElementTypeComesFromTheParents) {
  Class_Generic of_integers = I_Iterable_Generic::genericInstance(Integer::getType());
  Class_Generic of_any = I_Iterable_Generic::genericInstance(Any::getType());
  Class_Generic of_strings = I_Iterable_Generic::genericInstance(String::getType());
  EXPECT_TRUE(of_integers.same_object(I_Iterable_Generic::genericInstance(Integer::getType())));
  Any iter = named_method("iter", 1, [](std::span<Any const>) -> Any {
    return SequenceIterator_Generic::make(I_Sequence_Generic(ints({})));
  });
  Class_Generic narrowed = define({Any("NarrowedIterable"), list_of({Any(9), of_integers, of_any}),
                                   list_of({Any(23), of_integers, iter})});
  EXPECT_TRUE(I_Iterable_Generic(new_instance(narrowed)).elementsType() == Integer::getType());
  Union<Class_Generic, Error> clash =
      defclass(List_Generic(list_of({Any("ClashingIterable"), list_of({Any(9), of_integers, of_strings}),
                                     list_of({Any(23), of_integers, iter})})));
  EXPECT_EQ(quon::testing::message_of(clash),
            "[ClashingIterable] Found incompatible parent classes: I_Iterable<Integer>, I_Iterable<String>. "
            "Override 'elementsType' method to fix this error.");
}

// A class that defines elementsType itself keeps it; sorting by a property
// orders the items that lack it by identity, after none of the others.
TEST(Iterables, OwnElementTypeAndSortingByProperty) {
  Class_Generic of_integers = I_Iterable_Generic::genericInstance(Integer::getType());
  Any iter = named_method("iter", 1, [](std::span<Any const>) -> Any {
    return SequenceIterator_Generic::make(I_Sequence_Generic(ints({})));
  });
  Any own_type = class_builder_base::property_entry(
      String("elementsType"),
      Property::create(make_callable(1, [](std::span<Any const>) { return Any(String::getType()); })));
  Class_Generic cls =
      define({Any("OwnElementType"), list_of({Any(9), of_integers}), list_of({Any(23), of_integers, iter}),
              list_of({Any(31), of_integers, own_type})});
  EXPECT_TRUE(I_Iterable_Generic(new_instance(cls)).elementsType() == String::getType());

  // Strings answer "__len__"; the sort by it puts "bb" after "a".
  Any words = ints({});
  List_Generic(words).append(Any("bb"));
  List_Generic(words).append(Any("a"));
  List_Generic(words).append(Any("ccc"));
  EXPECT_EQ(shown(iterable(words).collectSorted(meta_property_untyped("__len__"))), "['a','bb','ccc']");
  Any sorted = unwrap(iterable(words).collectSorted(meta_property_untyped("noSuchProperty")));
  ASSERT_TRUE(sorted.is_kind(ObjectType::LIST)) << shown(sorted);
  EXPECT_EQ(List_Generic(sorted).length(), 3u);
}

// ---- iterators and the range adaptor

TEST(Iterators, TheRangeAdaptorEndsAtStopAndHandsOutOtherFailures) {
  struct row {
    char const* name;
    std::vector<Any> answers;
    char const* items;
  };
  row const rows[] = {
      {"until stop", {Any(1), Any(2)}, "1,2"},
      {"nothing", {}, ""},
      {"failure midway is the last item", {Any(1), Error(String("broken")), Any(3)}, "1,error: broken"},
      {"float coerced to the type", {Any(2.0)}, "2"},
      {"item that cannot be coerced is the last",
       {Any(1), Any("x"), Any(3)},
       "1,error: Unable to coerce value 'x' to type 'Integer'."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(looped(scripted_iterator("Answers", r.answers)), r.items);
  }
  // The default collect reports the failure instead of a shortened list.
  Any failing = scripted_iterator("Failing", {Any(1), Error(String("broken"))});
  EXPECT_EQ(shown(iterable(failing).collect()), "error: broken");
}

TEST(Iterators, AnIteratorIsItsOwnIterable) {
  Any iterator = scripted_iterator("Own", {Any(1), Any(2), Any(3)});
  I_Iterable_Generic face = iterable(iterator);
  EXPECT_TRUE(Any(face.iter()).same_object(iterator));
  internal::iterator_iterable first = face.begin();
  EXPECT_EQ(shown(*first), "1");
  internal::iterator_iterable second = face.begin();
  EXPECT_EQ(shown(*second), "2");
  EXPECT_TRUE(first == second);
  EXPECT_TRUE(I_Iterable_Generic(ints({})).begin() == I_Iterable_Generic(ints({})).end());
  EXPECT_EQ(shown(I_Iterator_Generic(new_instance(define({Any("NoNext")}))).next()),
            "error: NoNext: Method not found: next");
}

TEST(Iterators, AClassWithoutNextIsRefused) {
  Class_Generic parent = I_Iterator_Generic::genericInstance(Integer::getType());
  Union<Class_Generic, Error> refused =
      defclass(List_Generic(list_of({Any("WithoutNext"), list_of({Any(9), parent})})));
  EXPECT_EQ(quon::testing::message_of(refused), "[WithoutNext] Unimplemented methods: I_Iterator.next.");
}

TEST(SequenceIterators, WalkTheCountTakenAtTheStart) {
  Any list = ints({10, 20, 30});
  SequenceIterator_Generic it = SequenceIterator_Generic::make(I_Sequence_Generic(list));
  static meta_property_untyped const len("__len__");
  EXPECT_EQ(shown(it.propertyValue(len)), "3");
  List_Generic(list).object()->pop(-1);
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) seen.push_back(shown(it.next()));
  EXPECT_EQ(seen, (std::vector<std::string>{"10", "20", "error: Index out of range: 2.",
                                            "error: Stop iteration", "error: Stop iteration"}));
  EXPECT_EQ(shown(it.propertyValue(len)), "0");
  EXPECT_EQ(shown(SequenceIterator_Generic::make(I_Sequence_Generic(String("")), Integer::getType()).next()),
            "error: Stop iteration");
  EXPECT_FALSE(SequenceIterator_Generic::cast(it).empty());
  EXPECT_TRUE(SequenceIterator_Generic::cast(list).empty());

  // init with another sequence keeps the position and walks the new one
  // from there; strings and byte arrays give their units as integers.
  SequenceIterator_Generic half = SequenceIterator_Generic::make(I_Sequence_Generic(ints({1, 2, 3})));
  EXPECT_EQ(shown(half.next()), "1");
  Union<I_Callable_Generic, None> init = half.boundMethod(meta_method_untyped("init"));
  ASSERT_FALSE(init.empty());
  EXPECT_FALSE(is_error_result(unwrap(I_Callable_Generic(static_cast<Any const&>(init))(String("xyz")))));
  std::vector<std::string> rest;
  for (int i = 0; i < 3; ++i) rest.push_back(shown(half.next()));
  EXPECT_EQ(rest, (std::vector<std::string>{"121", "122", "error: Stop iteration"}));
  SequenceIterator_Generic bytes =
      SequenceIterator_Generic::make(I_Sequence_Generic(ByteArray("\x01\xff", 2)));
  EXPECT_EQ(shown(bytes.next()), "1");
  EXPECT_EQ(shown(bytes.next()), "255");
  Union<Class_Generic, Error> child = defclass(
      List_Generic(list_of({Any("IteratorChild"), list_of({Any(9), SequenceIterator_Generic::getClass()})})));
  EXPECT_NE(quon::testing::message_of(child).find("Unable to use finalized class"), std::string::npos)
      << quon::testing::message_of(child);
}

}  // namespace iterable_test
}  // namespace quon

namespace quon {
namespace sequence_interface_test {
namespace {

using namespace quon::testing::collection_names;

std::string shown_value(Any const& value) {
  return quon::testing::shown(value, "<empty>");
}

Any call_method(Any const& self, char const* name, std::vector<Any> args) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method {}").arg(name));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

// A class of sequences of integers that gives only `at` and `__len__`:
// the items 10, 20, 10, then `length` is what `__len__` answers.
Any only_at_and_length(char const* name, Any length) {
  object_value_class::type_arguments arguments;
  arguments.push_back(Integer::getType());
  Class_Generic parent = I_Sequence_Generic::getClass().object()->instantiate(std::move(arguments)).unwrap();
  Any at = named_callable("at", 2, [](std::span<Any const> args) -> Any {
    int64_t i = Integer(unwrap(args[1])).value();
    if (i < 0 || i > 2) return Error(String("Index out of range: {}.").arg(static_cast<long long>(i)));
    return Any(i == 1 ? 20 : 10);
  });
  Any len = class_builder_base::property_entry(
      String("__len__"),
      Property::create(make_callable(1, [length](std::span<Any const>) { return length; })));
  Class_Generic cls = define({Any(name), list_of({Any(9), parent}), list_of({Any(23), parent, at}),
                              list_of({Any(31), parent, len})});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

}  // namespace

TEST(SequenceInterface, AClassWithAtAndLengthAnswersTheRestByDefault) {
  Any seq = only_at_and_length("ThreeTens", Any(3));
  Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(seq);
  ASSERT_FALSE(cast.empty());
  I_Sequence_Generic face(static_cast<Any const&>(cast));
  EXPECT_TRUE(I_Sequence_Generic::getType().matches(seq));
  EXPECT_FALSE(I_Iterable_Generic::cast(seq).empty());
  struct row {
    char const* name;
    std::function<Any()> ask;
    char const* answer;
  };
  row const rows[] = {
      {"count", [&] { return Any(face.count(Any(10))); }, "2"},
      {"indexOf", [&] { return Any(face.indexOf(Any(10), 1)); }, "2"},
      {"indexOf from far before", [&] { return Any(face.indexOf(Any(10), -10)); }, "0"},
      {"indexOf missing", [&] { return Any(face.indexOf(Any(5))); }, "-1"},
      {"sliced", [&] { return Any(face.sliced(1)); }, "[20,10]"},
      {"sliced both ends", [&] { return Any(face.sliced(0, -1)); }, "[10,20]"},
      {"sliced empty", [&] { return Any(face.sliced(2, 1)); }, "[]"},
      {"atOr outside", [&] { return face.atOr(7, Any(99)); }, "99"},
      {"native lastIndexOf", [&] { return Any(face.lastIndexOf(Any(10), 1)); }, "0"},
      {"native isEmpty", [&] { return Any(face.isEmpty()); }, "FALSE"},
      {"collect by iteration", [&] { return Any(I_Iterable_Generic(seq).collect()); }, "[10,20,10]"},
      {"is empty", [&] { return unwrap(seq.propertyValue(meta_property_untyped("__isEmpty__"))); }, "FALSE"},
      {"lastIndexOf",
       [&] {
         return unwrap(call_method(seq, "lastIndexOf", {Any(10), Any(10)}));
       },
       "2"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown_value(r.ask()), r.answer);
  }
  Any empty = only_at_and_length("NoTens", Any(0));
  EXPECT_EQ(shown_value(unwrap(empty.propertyValue(meta_property_untyped("__isEmpty__")))), "TRUE");
  EXPECT_EQ(shown_value(I_Sequence_Generic(empty).count(Any(10))), "0");
}

// A length that fails is the answer of every default that needs it.
TEST(SequenceInterface, AFailingLengthIsTheAnswerOfTheDefaults) {
  Any seq = only_at_and_length("BrokenLength", Error(String("no length")));
  I_Sequence_Generic face(seq);
  struct row {
    char const* name;
    std::function<Any()> ask;
  };
  row const rows[] = {
      {"count", [&] { return Any(face.count(Any(10))); }},
      {"indexOf", [&] { return Any(face.indexOf(Any(10))); }},
      {"lastIndexOf",
       [&] {
         return unwrap(call_method(seq, "lastIndexOf", {Any(10), Any(1)}));
       }},
      {"sliced", [&] { return Any(face.sliced(1)); }},
      {"is empty", [&] { return unwrap(seq.propertyValue(meta_property_untyped("__isEmpty__"))); }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown_value(r.ask()), "error: no length");
  }
  EXPECT_EQ(shown_value(I_Iterable_Generic(seq).collect()), "[]") << "its iterator has nothing to give";
  EXPECT_EQ(I_Sequence_Generic::errorOutOfRange(face, String("at"), 5).message().u8(),
            "[BrokenLength:at] Index out of range: 5.");
}

// A method an instance holds itself is what native calls reach, before its
// class's; one that declares a result the operation cannot give is not
// taken, and an independent one is called without the instance.
TEST(SequenceInterface, OwnMethodsAndDeclaredResultsDecideTheDispatch) {
  struct row {
    char const* name;
    char const* method;
    Any declared;  // the own method's result type; empty: none declared
    bool independent;
    std::function<Any(I_Sequence_Generic const&)> ask;
    char const* answer;
  };
  row const rows[] = {
      {"own count", "count", Any(), false, [](I_Sequence_Generic const& s) { return Any(s.count(Any(10))); },
       "77"},
      {"own count of Integer", "count", Integer::getClass(), false,
       [](I_Sequence_Generic const& s) { return Any(s.count(Any(10))); }, "77"},
      {"own count of String", "count", String::getClass(), false,
       [](I_Sequence_Generic const& s) { return Any(s.count(Any(10))); },
       "error: OwnMethods: Method not found: count"},
      {"independent indexOf", "indexOf", Any(), true,
       [](I_Sequence_Generic const& s) { return Any(s.indexOf(Any(10))); }, "77"},
      {"own indexOf of String", "indexOf", String::getClass(), false,
       [](I_Sequence_Generic const& s) { return Any(s.indexOf(Any(10))); },
       "error: OwnMethods: Method not found: indexOf"},
      {"own at of any result", "at", String::getClass(), false,
       [](I_Sequence_Generic const& s) { return s.at(0); }, "77"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any seq = only_at_and_length("OwnMethods", Any(3));
    bool independent = r.independent;
    I_Callable_Generic own = make_callable(-1, [independent](std::span<Any const> args) {
      bool first_is_self = !args.empty() && args[0].is_kind(ObjectType::INSTANCE);
      return first_is_self == independent ? Any("wrong arguments") : Any(77);
    });
    auto* callable = static_cast<quon::testing::lambda_callable*>(own.object());
    if (!r.declared.empty()) callable->set_result_type(Type(Class_Generic(r.declared)));
    if (r.independent) callable->set_independent(true);
    ASSERT_TRUE(seq.get()->insert_method(meta_method_untyped(r.method), own));
    EXPECT_EQ(shown_value(r.ask(I_Sequence_Generic(seq))), r.answer);
  }
}

}  // namespace sequence_interface_test
}  // namespace quon
