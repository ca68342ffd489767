// Boxed native values and the class each native type gets.
#include "zshared/quon/boxes/boxed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/raw_pointer.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;

namespace {

std::string message_of(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

Any call_method(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

std::atomic<int> g_deleted{0};
void count_deletion(void* p) {
  ++g_deleted;
  delete static_cast<int*>(p);
}

struct opaque {
  int id;
};

object_value_boxed_base* boxed_test_object_of(Any const& value) {
  return static_cast<object_value_boxed_base*>(value.get());
}

bool boxed_test_stopped(Any const& result) {
  Any plain = unwrap(result);
  return Error::cast(plain).hasError() && class_of(plain).name().u8() == "StopIteration";
}

Any describe_one(Any) {
  return String("one");
}
Any describe_two(Any, Any) {
  return String("two");
}
Any made_by_constructor(Any value) {
  return value;
}
Any made_by_factory() {
  return String("factory");
}

}  // namespace

TEST(BoxedValues, ClassNamesComeFromTheDemangledNativeType) {
  struct row {
    std::string native;
    char const* expected;
  };
  row const rows[] = {{demangled_name(typeid(void*)), "CXX_void_"},
                      {demangled_name(typeid(int)), "CXX_int"},
                      {"std::pair<int, long>", "CXX_std__pair_int__long_"},
                      {"const char*", "CXX_const_char_"}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.native);
    EXPECT_EQ(boxed_class_name(r.native), r.expected);
  }
  Class_Generic const& cls = Boxed<void*>::getClass();
  EXPECT_TRUE(cls.same_object(Boxed<void*>::getClass()));
  EXPECT_TRUE(class_of(Boxed<void*>::make(nullptr)).same_object(cls));
  EXPECT_EQ(String(cls.annotationValue(String("@cppNativeName"))).u8(), "void*");
}

TEST(BoxedValues, ConversionsComparisonsAndTruth) {
  Boxed<int> seven = Boxed<int>::make(7);
  EXPECT_EQ(Integer(call_method(seven, "__tryConvertTo__", {Integer::getClass()})).value(), 7);
  EXPECT_EQ(String(call_method(seven, "__tryConvertTo__", {String::getClass()})).u8(), "7");
  EXPECT_TRUE(Boolean::from(seven).value());
  EXPECT_FALSE(Boolean::from(Boxed<int>::make(0)).value());
  EXPECT_EQ(Integer(call_method(seven, "__compare__", {Boxed<int>::make(9)})).value(), -1);
  EXPECT_TRUE(Boolean(call_method(seven, "__isSame__", {Boxed<int>::make(7)})).value());
  EXPECT_FALSE(Boolean(call_method(seven, "__isSame__", {Boxed<long>::make(7)})).value());
  Any copy = call_method(seven, "clone");
  ASSERT_TRUE(copy.is_kind(ObjectType::BOXED)) << message_of(copy);
  EXPECT_FALSE(copy.same_object(seven));
  EXPECT_EQ(Boxed<int>(copy).value(), 7);
  Union<I_Cloneable, None> cloneable = I_Cloneable::cast(seven);
  ASSERT_FALSE(cloneable.empty()) << "a box of a copyable type is cloneable";
  for (Any made : {I_Cloneable(static_cast<Any const&>(cloneable)).clone(),
                   I_Cloneable(static_cast<Any const&>(cloneable)).deepClone()}) {
    ASSERT_TRUE(made.is_kind(ObjectType::BOXED)) << message_of(made);
    EXPECT_FALSE(made.same_object(seven));
    EXPECT_EQ(Boxed<int>(made).value(), 7);
  }
  EXPECT_TRUE(Boolean::from(Boxed<opaque>::make(opaque{1})).value()) << "a value without a truth is true";
  struct truth_row {
    char const* name;
    Any box;
    bool truth;
  };
  for (truth_row const& r :
       {truth_row{"a null pointer", Boxed<void*>::make(nullptr), false},
        truth_row{"an owner of nothing", Boxed<pointer_with_deleter>::make(pointer_with_deleter()), false},
        truth_row{"no stored exception", Boxed<std::exception_ptr>::make(std::exception_ptr()), false},
        truth_row{"a stored exception",
                  Boxed<std::exception_ptr>::make(std::make_exception_ptr(std::runtime_error("x"))), true}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Boolean::from(r.box).value(), r.truth);
    EXPECT_EQ(Boolean(call_method(r.box, "__tryConvertTo__", {Boolean::getClass()})).value(), r.truth);
  }
  std::exception_ptr failure = std::make_exception_ptr(std::runtime_error("x"));
  Any stored = Boxed<std::exception_ptr>::make(failure);
  EXPECT_FALSE(
      boxed_test_object_of(stored)->equals(*boxed_test_object_of(Boxed<std::exception_ptr>::make(failure))))
      << "a stored failure equals no box";
  EXPECT_EQ(
      boxed_test_object_of(stored)->compare(*boxed_test_object_of(Boxed<std::exception_ptr>::make(failure))),
      0)
      << "but orders as equal to the same failure";
}

// A pointer owned by its box is released once, by the box that holds it
// when the last handle goes, however the values were exchanged before.
TEST(BoxedValues, TheDeleterRunsOnceAfterSwaps) {
  g_deleted = 0;
  {
    Boxed<pointer_with_deleter> a =
        Boxed<pointer_with_deleter>::make(pointer_with_deleter(new int(1), count_deletion));
    Boxed<pointer_with_deleter> b =
        Boxed<pointer_with_deleter>::make(pointer_with_deleter(new int(2), count_deletion));
    EXPECT_TRUE(a.swap(b).isNone());
    EXPECT_TRUE(is_none(call_method(a, "swap", {b})));
    EXPECT_TRUE(a.swap(a).isNone());
    EXPECT_EQ(message_of(a.assignFrom(b)), "Not assignable.") << "an owner cannot be copied";
    EXPECT_EQ(message_of(call_method(a, "clone")), "no method") << "the class of an owner has no clone";
    EXPECT_TRUE(I_Cloneable::cast(a).empty()) << "an owner is not cloneable";
    EXPECT_EQ(message_of(I_Cloneable(Any(a)).clone()),
              String("Unable to clone the object: {}.").arg(a).toStdString());
    EXPECT_EQ(message_of(I_Cloneable(Any(a)).deepClone()),
              String("Unable to copy the object: {}.").arg(a).toStdString());
    EXPECT_FALSE(boxed_test_object_of(a)->equals(*boxed_test_object_of(a))) << "an owner equals no box";
    EXPECT_EQ(g_deleted.load(), 0);
  }
  EXPECT_EQ(g_deleted.load(), 2);
}

// The class of a copyable native type makes a value-initialised box; an
// owner's class cannot be called into a box.
TEST(BoxedValues, CallingTheClassMakesADefaultBox) {
  Any made = unwrap(Boxed<double>::getClass()());
  ASSERT_TRUE(made.is_kind(ObjectType::BOXED)) << message_of(made);
  EXPECT_EQ(Boxed<double>(made).value(), 0.0);
  EXPECT_TRUE(Boxed<double>::getType().matches(made));
  Any owner = unwrap(Boxed<pointer_with_deleter>::getClass()());
  EXPECT_FALSE(owner.is_kind(ObjectType::BOXED));
}

TEST(BoxedValues, SwapAndAssignNeedOneNativeType) {
  Boxed<int> a = Boxed<int>::make(1), b = Boxed<int>::make(2);
  EXPECT_TRUE(a.swap(b).isNone());
  EXPECT_EQ(a.value(), 2);
  EXPECT_EQ(b.value(), 1);
  EXPECT_TRUE(a.assignFrom(b).isNone());
  EXPECT_EQ(a.value(), 1);
  EXPECT_EQ(message_of(a.swap(Boxed<long>::make(3))), "Types mismatch.");
  EXPECT_EQ(message_of(a.assignFrom(Boxed<long>::make(3))), "Types mismatch.");
}

// The frozen check comes first for an assignment, after the type check for
// a swap; a box swapped or assigned with itself changes nothing.
TEST(BoxedValues, FrozenBoxesRefuseChangesButLendTheirValue) {
  Boxed<int> frozen = Boxed<int>::make(5), plain = Boxed<int>::make(6);
  boxed_test_object_of(frozen)->freeze();
  Boxed<long> other = Boxed<long>::make(7);
  std::string const refused = "Cannot modify frozen value";
  struct row {
    char const* name;
    Any result;
    char const* expected;
  };
  for (row const& r : {row{"assign into frozen", frozen.assignFrom(plain), refused.c_str()},
                       row{"assign into frozen, other type", frozen.assignFrom(other), refused.c_str()},
                       row{"assign frozen into itself", frozen.assignFrom(frozen), refused.c_str()},
                       row{"swap with frozen", plain.swap(frozen), refused.c_str()},
                       row{"swap frozen, other type", frozen.swap(other), "Types mismatch."},
                       row{"swap frozen with itself", frozen.swap(frozen), "<no error>"},
                       row{"assign plain into itself", plain.assignFrom(plain), "<no error>"},
                       row{"assign from frozen", plain.assignFrom(frozen), "<no error>"}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(message_of(r.result), r.expected);
  }
  EXPECT_EQ(frozen.value(), 5);
  EXPECT_EQ(plain.value(), 5);
}

TEST(BoxedValues, SizeAddressHashAndOrderOfBoxes) {
  Boxed<double> half = Boxed<double>::make(0.5);
  EXPECT_EQ(half.sizeOfValue(), sizeof(double));
  EXPECT_EQ(Boxed_Generic().sizeOfValue(), 0u);
  EXPECT_EQ(Integer(call_method(half, "sizeOfValue")).value(), static_cast<int64_t>(sizeof(double)));
  *static_cast<double*>(half.toRawPointerUnsafe()) = 2.5;
  EXPECT_EQ(half.value(), 2.5);
  Any address = call_method(half, "toRawPointerUnsafe");
  ASSERT_FALSE(RawPointer::cast(address).empty()) << message_of(address);
  EXPECT_EQ(hash_of_any(half), 12u);
  EXPECT_EQ(hash_of_any(Boxed<int>::make(1)), 12u);
  // Boxes of two native types go by the address of the boxes.
  Boxed<int> one = Boxed<int>::make(1);
  int forward = boxed_test_object_of(one)->compare(*boxed_test_object_of(half));
  EXPECT_NE(forward, 2);
  EXPECT_EQ(boxed_test_object_of(half)->compare(*boxed_test_object_of(one)), -forward);
  EXPECT_EQ(boxed_test_object_of(one)->compare(*boxed_test_object_of(one)), 0);
}

// A type that is no container: no items, lookups give their defaults and
// every change is refused.
TEST(BoxedValues, APlainBoxHasNoItems) {
  Boxed<int> seven = Boxed<int>::make(7);
  object_value_boxed_base* box = boxed_test_object_of(seven);
  EXPECT_TRUE(box->elements_type().empty());
  EXPECT_TRUE(boxed_test_stopped(I_Iterator_Generic(box->iter()).next())) << "the iterator yields nothing";
  EXPECT_TRUE(box->iter().same_object(empty_iterator())) << "one empty iterator serves every box";
  EXPECT_TRUE(boxed_test_stopped(I_Iterator_Generic(box->iter()).next())) << "and stays at its end";
  EXPECT_EQ(Integer(box->get(Any(1), Any(9))).value(), 9);
  Any def(3);
  EXPECT_TRUE(box->at(0, &def).empty()) << "no item, whatever the default";
  EXPECT_EQ(List_Generic(box->keys()).length(), 0u);
  EXPECT_EQ(List_Generic(box->values()).length(), 0u);
  EXPECT_FALSE(box->contains(Any(7)));
  EXPECT_FALSE(box->length().has_value());
  for (Any const& refused : {box->append(Any(1)), box->clear(), box->set(Any(1), Any(2)), box->insert(Any(1)),
                             box->pop(0), box->remove_at(0, 1)})
    EXPECT_EQ(message_of(refused), "Not supported.");
  EXPECT_TRUE(I_Sequence_Generic::cast(seven).empty());
  EXPECT_TRUE(I_Iterable_Generic::cast(seven).empty());
}

TEST(BoxedValues, ConcurrentFirstRequestsGetOneClass) {
  std::vector<Class_Generic> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      seen[i] = Boxed_Generic::instantiateBoxedClass("concurrent::native", I_Callable_Generic(), true);
    });
  for (std::thread& t : threads) t.join();
  for (Class_Generic const& c : seen) EXPECT_TRUE(c.same_object(seen[0]));
}

// Methods of one name share one overload set; a name the class has already
// keeps its method; the constructors, after the factory, make the values.
TEST(BoxedValues, MembersGivenForTheClassJoinItOnce) {
  Class_Generic cls = Boxed_Generic::instantiateBoxedClass(
      "members::native", make_closure(&made_by_factory, String("factory")), true,
      {make_closure(&made_by_constructor, String("__init__"))},
      {make_closure(&describe_one, String("describe")), make_closure(&describe_two, String("describe")),
       make_closure(&describe_one, String("swap"))});
  I_Callable_Generic const* describe = cls.object()->find_method(meta_method_untyped("describe"));
  ASSERT_NE(describe, nullptr);
  struct row {
    char const* name;
    std::vector<Any> args;
    char const* expected;
  };
  for (row const& r : {row{"one argument", {Any(1)}, "one"}, row{"two arguments", {Any(1), Any(2)}, "two"}}) {
    SCOPED_TRACE(r.name);
    Any result = unwrap(describe->call_n(r.args.data(), static_cast<unsigned>(r.args.size())));
    EXPECT_EQ(String(result).u8(), r.expected) << message_of(result);
  }
  I_Callable_Generic const* swap = cls.object()->find_method(meta_method_untyped("swap"));
  ASSERT_NE(swap, nullptr);
  EXPECT_EQ(swap->object()->name().u8(), "swap");
  EXPECT_FALSE(unwrap(swap->call_n(nullptr, 0)).is_kind(ObjectType::STRING)) << "the box's own swap stays";
  EXPECT_EQ(String(unwrap(cls())).u8(), "factory");
  EXPECT_EQ(String(unwrap(cls(String("given")))).u8(), "given");
  EXPECT_THROW(Boxed_Generic::instantiateBoxedClass("members::unnamed", I_Callable_Generic(), true, {},
                                                    {make_closure(&describe_one, String())}),
               bad_option_access);
}

namespace {
Any box_size(Any) {
  return Any(42);
}
}  // namespace

TEST(BoxedValues, ConstantBoxesPropertiesAndTheInitializer) {
  Class_Generic plain = Boxed_Generic::instantiateBoxedClass(
      "members::kept", make_closure(&made_by_factory, String("f")), true, false, {}, {},
      {{String("size"), Property::create(make_closure(&box_size, String("size")))}});
  Class_Generic constant =
      Boxed_Generic::instantiateBoxedClass("members::kept", I_Callable_Generic(), true, true, {}, {}, {});
  EXPECT_FALSE(plain.same_object(constant)) << "a constant value's boxes have a class apart";
  EXPECT_EQ(constant.name().u8(), "Boxed<CXX_const_members__kept>");
  EXPECT_EQ(String(unwrap(constant.annotationValue(String("@cppNativeName")))).u8(), "const members::kept");
  EXPECT_TRUE(constant.same_object(
      Boxed_Generic::instantiateBoxedClass("members::kept", I_Callable_Generic(), true, true, {}, {}, {})));

  ASSERT_FALSE(plain.definedProperty(meta_property_untyped("size")).isNone());
  EXPECT_TRUE(constant.definedProperty(meta_property_untyped("size")).isNone());
  Union<I_Callable_Generic, None> init = plain.definedMethod(meta_method_untyped("__init__"));
  ASSERT_FALSE(init.isNone());
  I_Callable_Generic initializer(static_cast<Any const&>(init));
  EXPECT_TRUE(initializer.isIndependent());
  EXPECT_EQ(String(unwrap(initializer())).u8(), "factory");
  EXPECT_EQ(String(unwrap(plain())).u8(), "factory");
  // Without a maker the class gives an instance that is no box; its text
  // asks the box's conversion, which refuses it naming the instance.
  Any not_a_box = unwrap(constant());
  ASSERT_TRUE(not_a_box.is_kind(ObjectType::INSTANCE));
  EXPECT_EQ(display(not_a_box).u8(), "<Boxed<CXX_const_members__kept>>");
}

TEST(BoxedValues, TheBoxedTypeMatchesOneNativeTypeAndConstness) {
  Boxed<int> seven = Boxed<int>::make(7);
  Boxed<double> half = Boxed<double>::make(0.5);
  Type const& of_int = Boxed<int>::getType();
  Type constant_int =
      Boxed_Generic::createBoxedType(object_value_boxed<int>::name_of_type(), Boxed<int>::getClass(), true);
  struct row {
    char const* name;
    Type type;
    Any value;
    bool matches;
  };
  for (row const& r : {row{"an int box", of_int, seven, true}, row{"a double box", of_int, half, false},
                       row{"a plain integer", of_int, Any(7), false},
                       row{"a constant type and a plain box", constant_int, seven, false}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.type.matches(r.value), r.matches);
  }
}

namespace boxed_container_test {
namespace {

// A native container: a row of integers whose box answers the container
// operations itself.
struct int_row {
  std::vector<int64_t> items;
  bool operator==(int_row const&) const = default;
};

Class_Generic const& int_row_class();

class int_row_box final : public object_value_boxed<int_row> {
 public:
  using object_value_boxed::object_value_boxed;
  bool is_sequence() const noexcept override { return true; }
  bool is_mutable() const noexcept override { return true; }
  Any elements_type() const override { return Integer::getType(); }
  std::optional<uint32_t> length() const override {
    data_lock_guard guard(data_spinlock());
    return static_cast<uint32_t>(value_unlocked().items.size());
  }
  Any at(int index, Any const*) const override {
    data_lock_guard guard(data_spinlock());
    auto const& items = value_unlocked().items;
    int64_t i = index < 0 ? index + static_cast<int64_t>(items.size()) : index;
    if (i < 0 || i >= static_cast<int64_t>(items.size())) return Any();
    return Any(static_cast<long long>(items[static_cast<std::size_t>(i)]));
  }
  Any append(Any const& value) override {
    Union<Integer, None> number = Integer::cast(value);
    if (number.empty()) return Error(String("Not an integer."));
    data_lock_guard guard(data_spinlock());
    value_unlocked().items.push_back(Integer(static_cast<Any const&>(number)).value());
    return None::value();
  }
  Any value_class() const override { return int_row_class(); }
};

Class_Generic const& int_row_class() {
  static Class_Generic const cls =
      Boxed_Generic::instantiateBoxedClass("boxed_container_test::int_row", I_Callable_Generic(), true, true,
                                           true, false, Integer::getType(), Type(), Type(), {}, {}, {});
  return cls;
}

Any make_row(std::vector<int64_t> items) {
  return Any(instance_ptr{new int_row_box(int_row{std::move(items)})});
}

std::vector<int64_t> items_of_row(Any const& row) {
  return static_cast<int_row_box const*>(row.get())->copy_value().items;
}

// A native set of integers: its box answers membership, insertion and its
// length.
struct int_bag {
  std::vector<int64_t> items;
  bool operator==(int_bag const&) const = default;
};

Class_Generic const& int_bag_class();

class int_bag_box final : public object_value_boxed<int_bag> {
 public:
  using object_value_boxed::object_value_boxed;
  bool is_set() const noexcept override { return true; }
  bool is_mutable() const noexcept override { return true; }
  Any elements_type() const override { return Integer::getType(); }
  std::optional<uint32_t> length() const override {
    data_lock_guard guard(data_spinlock());
    return static_cast<uint32_t>(value_unlocked().items.size());
  }
  bool contains(Any const& value) const override {
    Union<Integer, None> number = Integer::cast(value);
    if (number.empty()) return false;
    int64_t wanted = Integer(static_cast<Any const&>(number)).value();
    data_lock_guard guard(data_spinlock());
    auto const& items = value_unlocked().items;
    return std::find(items.begin(), items.end(), wanted) != items.end();
  }
  Any insert(Any const& value) override {
    if (contains(value)) return Any(false);
    Union<Integer, None> number = Integer::cast(value);
    if (number.empty()) return Error(String("Not an integer."));
    data_lock_guard guard(data_spinlock());
    value_unlocked().items.push_back(Integer(static_cast<Any const&>(number)).value());
    return Any(true);
  }
  Any value_class() const override { return int_bag_class(); }
};

Class_Generic const& int_bag_class() {
  static Class_Generic const cls = Boxed_Generic::instantiateBoxedClass(
      "boxed_container_test::int_bag", I_Callable_Generic(), true, false, true, false, Integer::getType(),
      Integer::getType(), Type(), {}, {}, {});
  return cls;
}

}  // namespace

// A set box is reached through the set interfaces, which call its
// operations.
TEST(BoxedContainers, ASetBoxAnswersThroughTheSetInterfaces) {
  Any bag(instance_ptr{new int_bag_box(int_bag{{2}})});
  ASSERT_FALSE(I_Set_Generic::cast(bag).empty());
  ASSERT_FALSE(I_MutableSet_Generic::cast(bag).empty());
  EXPECT_TRUE(I_Sequence_Generic::cast(bag).empty()) << "a set is no sequence";
  I_MutableSet_Generic set(bag);
  EXPECT_TRUE(Boolean(unwrap(Any(set.insert(Any(3))))).value());
  EXPECT_FALSE(Boolean(unwrap(Any(set.insert(Any(3))))).value()) << "already there";
  EXPECT_TRUE(Boolean(unwrap(Any(set.contains(Any(3))))).value());
  EXPECT_FALSE(Boolean(unwrap(Any(set.contains(Any(4))))).value());
  EXPECT_EQ(Integer(unwrap(Any(set.length()))).value(), 2);
  EXPECT_EQ(message_of(unwrap(Any(set.remove(Any(3))))), "Not supported.");
}

// Which interfaces a description gives: each one only with the types it
// needs, the map before the set, the mutable forms from the flags alone.
TEST(BoxedContainers, TheDescriptionChoosesTheInterfaces) {
  Type const& integers = Integer::getType();
  Type const& strings = String::getType();
  struct row {
    char const* name;
    bool cloneable, sequence, is_mutable;
    Type element, key, value;
    uint64_t present, absent;
  };
  using namespace cast_bits;
  uint64_t const all =
      CLONEABLE | ITERABLE | MAP | SET | SEQUENCE | MUTABLE_SEQUENCE | MUTABLE_MAP | MUTABLE_SET;
  row const rows[] = {
      {"nothing", false, false, false, {}, {}, {}, 0, all},
      {"cloneable", true, false, false, {}, {}, {}, CLONEABLE, all & ~CLONEABLE},
      {"elements", false, false, false, integers, {}, {}, ITERABLE, all & ~ITERABLE},
      {"elements and a sequence",
       false,
       true,
       false,
       integers,
       {},
       {},
       ITERABLE | SEQUENCE,
       MAP | SET | MUTABLE_SEQUENCE},
      {"a mutable sequence",
       false,
       true,
       true,
       integers,
       {},
       {},
       ITERABLE | SEQUENCE | MUTABLE_SEQUENCE,
       MAP | SET | MUTABLE_MAP | MUTABLE_SET},
      {"keys make a set, the sequence flag aside",
       false,
       true,
       false,
       integers,
       integers,
       {},
       ITERABLE | SET,
       SEQUENCE | MAP},
      {"keys and values make a map", false, false, false, strings, strings, integers, ITERABLE | MAP,
       SET | SEQUENCE},
      // The mutable interfaces bring their readers with them.
      {"a mutable set without elements",
       false,
       false,
       true,
       {},
       integers,
       {},
       MUTABLE_SET | SET,
       MAP | SEQUENCE | MUTABLE_MAP},
      {"a mutable map without elements",
       false,
       false,
       true,
       {},
       strings,
       integers,
       MUTABLE_MAP | MAP,
       SET | SEQUENCE | MUTABLE_SET},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Class_Generic cls = Boxed_Generic::instantiateBoxedClass(
        std::string("boxed_container_test::") + r.name, I_Callable_Generic(), r.cloneable, r.sequence,
        r.is_mutable, false, r.element, r.key, r.value, {}, {}, {});
    uint64_t mask = cls.object()->cast_mask();
    EXPECT_EQ(mask & r.present, r.present);
    EXPECT_EQ(mask & r.absent, 0u);
  }
  EXPECT_THROW(Boxed_Generic::instantiateBoxedClass("boxed_container_test::mutable sequence without elements",
                                                    I_Callable_Generic(), false, true, true, false, Type(),
                                                    Type(), Type(), {}, {}, {}),
               std::bad_optional_access);
}

// The map members of a type that keeps the template's answers: `get`
// without `def` gives None, with it the default; nothing is contained.
TEST(BoxedContainers, MapMembersAnswerWithTheBoxOperations) {
  Class_Generic cls = Boxed_Generic::instantiateBoxedClass("boxed_container_test::map", I_Callable_Generic(),
                                                           false, false, true, false, String::getType(),
                                                           String::getType(), Integer::getType(), {}, {}, {});
  Any box = Boxed<int>::make(1);
  auto member = [&](char const* name, std::vector<Any> args) {
    I_Callable_Generic const* fn = cls.object()->find_method(meta_method_untyped(name));
    if (!fn) return Any(Error(String("no method")));
    args.insert(args.begin(), box);
    return unwrap(fn->call_n(args.data(), static_cast<unsigned>(args.size())));
  };
  EXPECT_TRUE(is_none(member("get", {String("k")}))) << message_of(member("get", {String("k")}));
  EXPECT_EQ(Integer(member("get", {String("k"), Any(5)})).value(), 5);
  EXPECT_FALSE(Boolean(member("contains", {String("k")})).value());
  EXPECT_EQ(message_of(member("set", {String("k"), Any(1)})), "Not supported.");
  EXPECT_EQ(message_of(member("remove", {String("k")})), "Not supported.");
  EXPECT_TRUE(Type(unwrap(cls.object()->find_property(meta_property_untyped("keysType"))->getValue(box)))
                  .same_object(String::getType()));
}

TEST(BoxedContainers, ASequenceBoxAnswersThroughItsOperations) {
  Any row = make_row({4, 5, 6});
  EXPECT_TRUE(class_of(row).same_object(int_row_class()));
  Union<I_Sequence_Generic, None> sequence = I_Sequence_Generic::cast(row);
  ASSERT_FALSE(sequence.empty());
  I_Sequence_Generic seq(static_cast<Any const&>(sequence));
  EXPECT_EQ(seq.length(), 3u);
  EXPECT_EQ(Integer(unwrap(Any(seq.at(-1)))).value(), 6);
  EXPECT_EQ(message_of(unwrap(Any(seq.at(5)))),
            "[Boxed<CXX_boxed_container_test__int_row>:at] Index out of range: 5.");
  EXPECT_EQ(Integer(seq.atOr(7, Any(-1))).value(), -1);
  EXPECT_EQ(Integer(unwrap(call_method(row, "atOr", {Any(1), Any(0)}))).value(), 5);
  EXPECT_EQ(Integer(unwrap(row.propertyValue(meta_property_untyped("__len__")))).value(), 3);
  EXPECT_TRUE(
      Type(unwrap(row.propertyValue(meta_property_untyped("elementsType")))).same_object(Integer::getType()));
  std::vector<int64_t> seen;
  for (Any const& item : I_Iterable_Generic(row)) seen.push_back(Integer(item).value());
  EXPECT_EQ(seen, (std::vector<int64_t>{4, 5, 6}));
  EXPECT_EQ(message_of(call_method(row, "removeAt", {Any(0), Any(1)})), "Not supported.")
      << "an operation the type does not give keeps the template's answer";
  Any copy = unwrap(call_method(row, "clone"));
  ASSERT_TRUE(copy.is_kind(ObjectType::BOXED)) << message_of(copy);
  EXPECT_FALSE(copy.same_object(row));
}

// Extending a sequence by itself reads a snapshot: it doubles once.
TEST(BoxedContainers, ExtendingBySelfDoublesOnce) {
  Any row = make_row({1, 2});
  Union<I_MutableSequence_Generic, None> mutable_row = I_MutableSequence_Generic::cast(row);
  ASSERT_FALSE(mutable_row.empty());
  Any extended = unwrap(call_method(row, "extend", {row}));
  EXPECT_TRUE(is_none(extended)) << message_of(extended);
  EXPECT_EQ(items_of_row(row), (std::vector<int64_t>{1, 2, 1, 2}));
  EXPECT_TRUE(is_none(unwrap(call_method(row, "extend", {List_Generic::create({Any(7)})}))));
  EXPECT_EQ(items_of_row(row), (std::vector<int64_t>{1, 2, 1, 2, 7}));
  EXPECT_EQ(message_of(unwrap(call_method(row, "extend", {List_Generic::create({Any(8), String("x")})}))),
            "Not an integer.");
  EXPECT_EQ(items_of_row(row), (std::vector<int64_t>{1, 2, 1, 2, 7, 8}))
      << "the items before the refusal stay";
  EXPECT_TRUE(is_none(unwrap(call_method(row, "append", {Any(9)}))));
  EXPECT_EQ(items_of_row(row).back(), 9);
}

}  // namespace boxed_container_test
