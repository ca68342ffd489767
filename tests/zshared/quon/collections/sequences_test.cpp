#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;

namespace {

// An item as text: integers in decimal, strings quoted, errors by message.
std::string shown(Any const& value) {
  Any v = unwrap(value);
  if (v.empty()) return "<empty>";
  if (Error error = Error::cast(v); error.hasError()) return "error: " + std::string(error.message().u8());
  if (v.is_kind(ObjectType::INTEGER)) return std::to_string(Integer(v).value());
  if (v.is_kind(ObjectType::STRING)) return "'" + std::string(String(v).u8()) + "'";
  if (v.is_kind(ObjectType::BYTE_ARRAY)) return "b'" + std::string(ByteArray(v).bytes()) + "'";
  if (v.is_kind(ObjectType::LIST) || v.is_kind(ObjectType::TUPLE)) {
    I_Sequence_Generic items(v);
    std::string text = v.is_kind(ObjectType::LIST) ? "[" : "(";
    for (unsigned i = 0; i < items.length(); ++i)
      text += (i ? "," : "") + shown(items.atOr(static_cast<int>(i), Any()));
    return text + (v.is_kind(ObjectType::LIST) ? "]" : ")");
  }
  return "<other>";
}

I_Sequence_Generic sequence(Any const& value) {
  Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(value);
  EXPECT_FALSE(cast.empty());
  return I_Sequence_Generic(static_cast<Any const&>(cast));
}

Any three_integers() {
  small_vector<Any, 6> items;
  for (int i : {10, 20, 10}) items.push_back(Any(i));
  return List_Generic::create(std::move(items));
}

Any tuple_of_three() {
  small_vector<Any, 6> items;
  for (int i : {10, 20, 10}) items.push_back(Any(i));
  return Any(instance_ptr{object_value_tuple::create(std::move(items))});
}

// The same questions to every kind: a string's items are its code units,
// a byte array's its bytes, both as integers.
TEST(Sequences, IndexesCountFromTheEndAndTellWhatIsOutOfRange) {
  struct row {
    char const* name;
    Any value;
    unsigned length;
    int index;
    char const* at;
  };
  row const rows[] = {
      {"string first", String("aba"), 3, 0, "97"},
      {"string last", String("aba"), 3, -1, "97"},
      {"string middle from the end", String("aba"), 3, -2, "98"},
      {"string past the end", String("aba"), 3, 3, "error: Index out of range: 3."},
      {"string before the start", String("aba"), 3, -4, "error: Index out of range: -1."},
      {"string outside the BMP", String(u"x\U0001F600"), 3, 1, "55357"},
      {"empty string", String(), 0, 0, "error: Index out of range: 0."},
      {"bytes first", ByteArray("\x01\xff", 2), 2, 0, "1"},
      {"bytes unsigned", ByteArray("\x01\xff", 2), 2, -1, "255"},
      {"bytes past the end", ByteArray("\x01\xff", 2), 2, 2, "error: Index out of range: 2."},
      {"bytes before the start", ByteArray("\x01\xff", 2), 2, -3, "error: Index out of range: -1."},
      {"list", three_integers(), 3, -2, "20"},
      {"list out of range", three_integers(), 3, -5, "error: Index out of range: -2."},
      {"tuple", tuple_of_three(), 3, -1, "10"},
      {"tuple out of range", tuple_of_three(), 3, 7, "error: Index out of range: 7."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    I_Sequence_Generic items = sequence(r.value);
    EXPECT_EQ(items.length(), r.length);
    EXPECT_EQ(shown(items.at(r.index)), r.at);
    // atOr gives its fallback where at gives the error.
    std::string fallback = shown(items.atOr(r.index, Any("none")));
    EXPECT_EQ(fallback, std::string(r.at).rfind("error", 0) == 0 ? "'none'" : r.at);
  }
}

TEST(Sequences, SlicesAreOfTheSameKind) {
  struct row {
    char const* name;
    Any value;
    int start, stop;
    char const* sliced;
  };
  row const rows[] = {
      {"string", String("hello"), 1, 3, "'el'"},
      {"string from the end", String("hello"), -3, -1, "'ll'"},
      {"string clamped", String("hello"), -10, 10, "'hello'"},
      {"string crossed", String("hello"), 3, 1, "''"},
      {"bytes", ByteArray("abcd", 4), 1, -1, "b'bc'"},
      {"bytes clamped", ByteArray("abcd", 4), 2, 99, "b'cd'"},
      {"list", three_integers(), -2, 3, "[20,10]"},
      {"tuple", tuple_of_three(), 0, 2, "(10,20)"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(sequence(r.value).sliced(r.start, r.stop)), r.sliced);
  }
  EXPECT_EQ(shown(sequence(String("hello")).sliced(-2)), "'lo'");
  EXPECT_EQ(shown(sequence(ByteArray("abcd", 4)).sliced(3)), "b'd'");
}

TEST(Sequences, SearchAndCountByItem) {
  struct row {
    char const* name;
    Any value;
    Any item;
    int from;
    long long index;
    long long count;
  };
  row const rows[] = {
      {"code unit", String("banana"), Any(int('a')), 0, 1, 3},
      {"code unit from", String("banana"), Any(int('a')), 2, 3, 3},
      {"code unit from the end", String("banana"), Any(int('a')), -1, 5, 3},
      {"code unit's low bits", String("banana"), Any(0x10000 + int('n')), 0, 2, 2},
      {"text", String("banana"), String("ana"), 0, 1, 1},  // counted without overlap
      {"absent text", String("banana"), String("x"), 0, -1, 0},
      {"empty text", String("banana"), String(), 0, 0, 0},
      {"other kind", String("banana"), Any(1.5), 0, -1, 0},
      {"byte", ByteArray("\x00\x01\x00", 3), Any(0), 1, 2, 2},
      {"byte beyond a byte", ByteArray("\x00\x01\x00", 3), Any(256), 0, -1, 0},
      {"byte array", ByteArray("abab", 4), ByteArray("ab", 2), 1, 2, 2},
      {"empty byte array", ByteArray("abab", 4), ByteArray(), 3, 3, 0},
      {"list", three_integers(), Any(10), 1, 2, 2},
      {"list float is another item", three_integers(), Any(20.0), 0, -1, 0},
      {"tuple", tuple_of_three(), Any(10), -1, 2, 2},
      {"tuple absent", tuple_of_three(), Any(30), 0, -1, 0},
      {"tuple float is another item", tuple_of_three(), Any(20.0), 0, -1, 0},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    I_Sequence_Generic items = sequence(r.value);
    EXPECT_EQ(shown(items.indexOf(r.item, r.from)), std::to_string(r.index));
    EXPECT_EQ(shown(items.count(r.item)), std::to_string(r.count));
  }
}

TEST(Sequences, CastAcceptsTheSequenceKindsAndLooksThroughWrappers) {
  Any text = String("ab");
  EXPECT_FALSE(I_Sequence_Generic::cast(WeakRef_Generic(text)).empty());
  EXPECT_FALSE(I_Sequence_Generic::cast(ByteArray("a", 1)).empty());
  EXPECT_TRUE(I_Sequence_Generic::cast(Any(5)).empty());
  EXPECT_TRUE(I_Sequence_Generic::cast(Any()).empty());
  // An object that is no sequence answers through its prototype.
  Class_Generic plain = quon::testing::kept_class("SequencePrototypeHolder");
  Any holder = unwrap(plain());
  ASSERT_TRUE(holder.get()->set_prototype(Any(text)));
  Union<I_Sequence_Generic, None> through = I_Sequence_Generic::cast(holder);
  ASSERT_FALSE(through.empty());
  EXPECT_TRUE(Any(through).same_object(text));
  // A callable takes a string's code units as its arguments.
  I_Callable_Generic count = quon::testing::make_callable(2, [](std::span<Any const> args) {
    return Any(static_cast<int>(args.size()) * 1000 + int(Integer(args[1]).value()));
  });
  EXPECT_EQ(shown(count.callWith(I_Sequence_Generic(text))), "2098");
}

}  // namespace
