#include "zshared/quon/core/handles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;

TEST(Handles, CopyMoveAndSelfAssignmentKeepCountsExact) {
  Any a(1.5);
  object_value* obj = a.get();
  Any& alias = a;
  a = alias;
  EXPECT_EQ(obj->strong_count(), 1);
  Any b(a);
  EXPECT_EQ(obj->strong_count(), 2);
  Any c(std::move(b));
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(obj->strong_count(), 2);
  Any d(2.5);
  d = std::move(c);  // swaps: c now holds 2.5
  EXPECT_TRUE(d.same_object(a));
  EXPECT_EQ(Float(c).value(), 2.5);
  Untyped u = Untyped::cast(std::move(d));
  EXPECT_TRUE(d.empty());
  EXPECT_TRUE(u.same_object(a));
}

TEST(Handles, NativeValuesPickTheirObjects) {
  EXPECT_TRUE(Untyped(true).same_object(Untyped(true)));
  EXPECT_FALSE(Untyped(true).same_object(Untyped(false)));
  EXPECT_EQ(Untyped(0.0).get(), g_value_float_zero);
  EXPECT_EQ(Untyped(-0.0).get(), g_value_float_zero);
  EXPECT_NE(Untyped(1.5).get(), g_value_float_zero);
  EXPECT_TRUE(None().empty());
  Any max(std::numeric_limits<unsigned long long>::max());
  EXPECT_TRUE(static_cast<object_value_integer*>(max.get())->is_unsigned());
  EXPECT_EQ(display(max).u8(), "18446744073709551615");
}

TEST(Handles, ComparisonFollowsTheValueOrder) {
  struct Case {
    Any a, b;
    int expected;
  } cases[] = {
      {Any(1), Any(2), -1},
      {Any(2), Any(1.5), 1},
      {Any(3), Any(3.0), 0},
      {Any(-1), Any(std::numeric_limits<unsigned long long>::max()), -1},
      {Any("a"), Any(u"a"), 0},
      {Any("b"), Any("a"), 1},
      {Any(false), Any(true), -1},
      {Any(), Any(None::value()), 0},
      {Any("1"), Any(1), unordered_comparison},
      {Any(std::nan("")), Any(1.0), unordered_comparison},
      {Any(ByteArray("ab", 2)), Any(ByteArray("abc", 3)), -1},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(compare_objects_value(c.a, c.b), c.expected)
        << display(c.a).u8() << " vs " << display(c.b).u8();
    EXPECT_EQ(c.a == c.b, c.expected == 0);
  }
  EXPECT_TRUE((Any("x") <=> Any(1)) == std::partial_ordering::unordered);
  EXPECT_TRUE((Any(1) <=> Any(2)) == std::partial_ordering::less);
  EXPECT_EQ(hash_of(I_Immutable(Any(3))), hash_of(I_Immutable(Any(3.0))));
  EXPECT_EQ(hash_of(I_Immutable(Any(-7))), hash_of(I_Immutable(Any(-7.0))));
}

TEST(Handles, CallingANonCallableGivesAnError) {
  Any result = Any(5)();
  EXPECT_TRUE(is_error_result(result));
  EXPECT_STREQ(Error::cast(result).what(), "Internal error");
}

TEST(Handles, TextOfAGivenLengthIsNotReadPastItsEnd) {
  // A buffer without a terminating zero: only the given bytes may be read.
  std::unique_ptr<char[]> bytes(new char[3]{'a', 'b', 'c'});
  Any u8(static_cast<char const*>(bytes.get()), 3);
  EXPECT_EQ(String(u8).u8(), "abc");
  EXPECT_EQ(String(u8).u8().data()[3], '\0');
  std::unique_ptr<char16_t[]> units(new char16_t[2]{u'x', u'y'});
  Any u16(static_cast<char16_t const*>(units.get()), 2);
  EXPECT_EQ(String(u16).u16(), u"xy");
  EXPECT_EQ(String(u16).u16().data()[2], u'\0');
  Any view(std::string_view("abc", 2));
  EXPECT_EQ(String(view).u8(), "ab");
  EXPECT_EQ(String(view).u8().data()[2], '\0');
  struct Case {
    Any made;
    bool empty;
  } refused[] = {
      {Any("abc", -1), true},
      {Any(u"abc", -5), true},
      {Any(static_cast<char const*>(nullptr), 4), false},
  };
  for (auto const& c : refused) EXPECT_EQ(c.made.empty(), c.empty);
  EXPECT_EQ(refused[2].made.get(), g_value_string_empty);
}

TEST(Handles, ImmutablesTakeEveryTextForm) {
  I_Immutable expected("h\u00e9!");
  I_Immutable forms[] = {
      I_Immutable(U"h\u00e9!"),
      I_Immutable(U"h\u00e9!?", 3),
      I_Immutable(L"h\u00e9!"),
      I_Immutable(L"h\u00e9!?", 3),
      I_Immutable(std::u32string(U"h\u00e9!")),
      I_Immutable(std::u32string_view(U"h\u00e9!")),
      I_Immutable(std::wstring(L"h\u00e9!")),
      I_Immutable(std::wstring_view(L"h\u00e9!")),
      I_Immutable(std::u16string_view(u"h\u00e9!")),
  };
  for (auto const& f : forms) EXPECT_TRUE(f == expected) << display(f).u8();
  EXPECT_TRUE(I_Immutable(U"", 0).same_object(String()));
}

TEST(Handles, StandardStringsMakeObjectsOfTheirOwnEvenWhenEmpty) {
  EXPECT_EQ(Any("").get(), g_value_string_empty);
  EXPECT_EQ(Any(u"").get(), g_value_string_empty);
  Any made[] = {Any(std::string()), Any(std::u16string()), Any(std::u16string_view()),
                Any(std::string_view())};
  for (Any const& m : made) {
    EXPECT_NE(m.get(), g_value_string_empty);
    EXPECT_EQ(String(m).length(), 0);
    EXPECT_TRUE(m == Any(""));
  }
  std::u16string longer = u"abcdef";
  EXPECT_EQ(String(Any(std::u16string_view(longer).substr(2, 3))).u16(), u"cde");
}

// The class, type and module handles are also their interface faces, all
// over one Any: converting to a face shares the object and changes no count.
TEST(HandleFaces, EveryFaceSharesTheOneObject) {
  EXPECT_TRUE((std::is_base_of_v<I_Callable_Generic, Class_Generic>));
  EXPECT_TRUE((std::is_base_of_v<I_HasDoc, Class_Generic>));
  EXPECT_TRUE((std::is_base_of_v<I_HasName, Class_Generic>));
  EXPECT_TRUE((std::is_base_of_v<I_Immutable, Class_Generic>));
  EXPECT_TRUE((std::is_base_of_v<I_HasAnnotations, Type>));
  EXPECT_TRUE((std::is_base_of_v<I_RuntimeOnly, Type>));
  EXPECT_TRUE((std::is_base_of_v<I_Cloneable, List<Integer>>));
  EXPECT_TRUE((std::is_base_of_v<List_Generic, List<Integer>>));

  Class_Generic cls(Any(instance_ptr{new object_value_class(String("Faced"))}));
  int32_t before = cls.get()->strong_count();
  I_HasName const& named = cls;
  I_HasDoc const& documented = cls;
  I_Callable_Generic const& callable = cls;
  I_Immutable const& immutable = cls;
  EXPECT_TRUE(named.same_object(cls));
  EXPECT_TRUE(documented.same_object(cls));
  EXPECT_TRUE(callable.same_object(cls));
  EXPECT_TRUE(immutable.same_object(cls));
  EXPECT_EQ(cls.get()->strong_count(), before);
  EXPECT_EQ(std::string(named.name().u8()), "Faced");

  I_HasName copied = cls;
  EXPECT_EQ(cls.get()->strong_count(), before + 1);
  Class_Generic moved(std::move(cls));
  EXPECT_TRUE(cls.empty());
  EXPECT_TRUE(moved.same_object(copied));
  cls = moved;
  EXPECT_TRUE(cls.same_object(moved));

  Type type = Integer::getType();
  I_HasName const& type_name = type;
  EXPECT_EQ(std::string(type_name.name().u8()), std::string(type.name().u8()));
  I_RuntimeOnly const& runtime_only = type;
  EXPECT_TRUE(runtime_only.same_object(type));
}

// The type of class values matches classes and nothing else.
TEST(HandleFaces, TheClassTypeMatchesClasses) {
  Type const& classes = Class_Generic::getType();
  EXPECT_TRUE(classes.matches(builtin_class_handle(builtin::INTEGER)));
  EXPECT_TRUE(classes.matches(Class_Generic::getClass()));
  EXPECT_FALSE(classes.matches(Any(1)));
  EXPECT_FALSE(classes.matches(Integer::getType()));
}

// A class seen through its callable face: independent, named as the class,
// giving its instances, and counting the parameters of its initializer that
// a caller passes.
TEST(HandleFaces, AClassIsCalledThroughItsInitializer) {
  struct row {
    char const* name;
    int parameters;  // of __init__; negative: the class has none
    int defaults;
    bool independent;
    int count;
    int required;
  };
  row const rows[] = {
      {"FaceWithoutInit", -1, 0, false, 0, 0},
      {"FaceInitSelfAB", 3, 1, false, 2, 1},
      {"FaceInitIndependent", 2, 0, true, 2, 2},
      {"FaceInitSelfOnly", 1, 0, false, 0, 0},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Class_Generic cls = quon::testing::kept_class(r.name);
    if (r.parameters >= 0) {
      I_Callable_Generic init =
          quon::testing::make_callable(r.parameters, [](std::span<Any const>) { return Any(); });
      init.object()->set_defaults(std::vector<Any>(static_cast<std::size_t>(r.defaults), Any(1)));
      init.object()->set_independent(r.independent);
      cls.object()->add_class_method_unsafe(meta_method_untyped("__init__"), cls.object(), init);
      cls.object()->cache_methods(meta_method_untyped(""));
    }
    I_Callable_Generic const& face = cls;
    EXPECT_EQ(face.parameterCount(), r.count);
    EXPECT_EQ(face.requiredParameterCount(), r.required);
    EXPECT_FALSE(face.hasVariadicParameters());
    EXPECT_TRUE(face.isIndependent());
    EXPECT_EQ(std::string(face.name().u8()), r.name);
    EXPECT_TRUE(face.resultType().toClass().same_object(cls));
  }
}

namespace {

// Lists and tuples, packs included, are sequences, also behind a weak
// reference; other values are not.
TEST(HandleFaces, SequencesAreListsAndTuples) {
  small_vector<Any, 6> two;
  two.push_back(Any(1));
  two.push_back(Any(2));
  Any list = List_Generic::create(small_vector<Any, 6>(two));
  Any tuple(instance_ptr{object_value_tuple::create(small_vector<Any, 6>(two))});
  Any pack = create_ellipsis(Any::getType(), 1);
  assign_ellipsis_item(0, pack, Any(1));
  struct row {
    char const* name;
    Any value;
    bool sequence;
    unsigned length;
  };
  row const rows[] = {
      {"List", list, true, 2},
      {"Tuple", tuple, true, 2},
      {"Pack", pack, true, 1},
      {"Integer", Any(3), false, 0},
      {"WeakToList", WeakRef_Generic(list), true, 2},
      {"Nothing", Any(), false, 0},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(r.value);
    ASSERT_EQ(!cast.empty(), r.sequence);
    if (!r.sequence) continue;
    I_Sequence<Integer> items{Any(cast)};
    EXPECT_EQ(items.length(), r.length);
    EXPECT_EQ(items.at(0).value(), 1);
    EXPECT_TRUE(items.at(static_cast<int>(r.length)).empty());
    EXPECT_EQ(Error::cast(items.I_Sequence_Generic::at(static_cast<int>(r.length))).message().u8(),
              "Index out of range: " + std::to_string(r.length) + ".");
    // A callable takes the items of any sequence as its arguments.
    I_Callable_Generic count = quon::testing::make_callable(
        static_cast<int>(r.length),
        [](std::span<Any const> args) { return Any(static_cast<int>(args.size())); });
    EXPECT_EQ(count.callWith(I_Sequence_Generic(items)), Any(static_cast<int>(r.length)));
  }
}

}  // namespace
