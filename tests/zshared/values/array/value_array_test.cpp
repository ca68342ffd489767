// Array values: items in and out, sizes, NULL, comparison, assignment and
// their readable texts.
#include <gtest/gtest.h>

#include <functional>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/array/array_test_support.h"
#include "zshared/values/date/date_format.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/support/format_database.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr {
namespace value_array_test {
namespace {

using namespace test;

template <class Error, class F>
Error Raised(F&& f) {
  try {
    f();
  } catch (const Error& error) {
    return error;
  }
  ADD_FAILURE() << "nothing raised";
  return Error(0u);
}

TEST(ArrayValue, FreshArraysAndTheirStoredForms) {
  Value_Array dates(kTypeDate, 3);
  Bytes expected;
  AppendU32(expected, kTypeDate);
  AppendU32(expected, 3);
  expected.push_back(1);      // a NULL map follows
  AppendU32(expected, 4);     // its storage bytes
  AppendU32(expected, 3);     // its positions
  AppendU32(expected, 0x07);  // three NULL positions
  EXPECT_EQ(StoredBytes(dates), expected);
  EXPECT_EQ(AsString(&dates), "[NULL,NULL,NULL]");
  EXPECT_EQ(AsJson(&dates), "[null,null,null]");
  EXPECT_EQ(AsSql(&dates), "ARRAY[NULL,NULL,NULL]");
  EXPECT_TRUE(dates.Invariant());

  Value_Array empty;
  EXPECT_EQ(StoredBytes(empty), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(AsString(&empty), "[]");
  EXPECT_EQ(AsSql(&empty), "ARRAY[]");

  Value_Array_null none;
  EXPECT_TRUE(none.get_IsNull());
  EXPECT_EQ(StoredBytes(none).size(), 8u);
  EXPECT_EQ(AsString(&none), "NULL");
  EXPECT_EQ(AsJson(&none), "null");

  EXPECT_EQ(dates.get_Type(), kTypeArray);
  EXPECT_EQ(dates.get_Category(), VALUE_CATEGORY::Array);
  EXPECT_NE(dates.QueryInterface(kIID_I_ValueArray), nullptr);
  EXPECT_NE(dates.QueryInterface(kIID_I_ValueBinary), nullptr);
  EXPECT_NE(dates.QueryInterface(kIID_I_Serializable), nullptr);
}

TEST(ArrayValue, ItemsAreConvertedIntoTheItemsType) {
  MakeValue(kTypeLong);
  Value_Array doubles(kTypeDouble, 3);
  doubles.put_ValueAt(2, LongValue(5));
  smart_ptr<I_Value> second = doubles.get_ValueAt(2);
  EXPECT_EQ(second->get_Type(), kTypeDouble);
  EXPECT_EQ(second->get_Double(), 5.0);
  EXPECT_TRUE(doubles.get_ValueAt(1)->get_IsNull());
  EXPECT_EQ(AsSql(&doubles), "ARRAY[NULL,5,NULL]");

  // Items go out as copies: changing one leaves the array alone.
  second->put_Double(7);
  EXPECT_EQ(doubles.get_ValueAt(2)->get_Double(), 5.0);

  // Texts share one stored form: a String goes into Text items as it is.
  Value_Array texts(kTypeText, 2);
  texts.put_ValueAt(1, TextValue("it's"));
  texts.put_ValueAt(2, LongValue(42));
  EXPECT_EQ(texts.get_ValueAt(1)->get_Type(), kTypeString);
  EXPECT_EQ(Text(*texts.get_ValueAt(2)), "42");
  EXPECT_EQ(AsString(&texts), "['it\\'s','42']");
  EXPECT_EQ(AsJson(&texts), "[\"it's\",\"42\"]");

  // A value that does not convert leaves a NULL item.
  Value_Array longs(kTypeLong, 1);
  longs.put_ValueAt(1, smart_ptr<I_Value>(new Value_Array(kTypeLong, 1)));
  EXPECT_TRUE(longs.get_ValueAt(1)->get_IsNull());
  EXPECT_TRUE(longs.Invariant());
}

TEST(ArrayValue, RefusedRequestsChangeNothing) {
  MakeValue(kTypeLong);
  smart_ptr<Value_Array_imp> three = LongArray({1, 2, 3});
  const Bytes before = StoredBytes(*three);
  struct Case {
    const char* what;
    std::function<void()> call;
    uint32_t code;
    const char* param1;
    const char* param2;
  };
  Value_Array fresh;
  const Case cases[] = {
      {"index 0", [&] { three->get_ValueAt(0); }, ERR_ARRAY_VALUE_BOUNDARY, "0", "3"},
      {"index past the end", [&] { three->get_ValueAt(4); }, ERR_ARRAY_VALUE_BOUNDARY, "4", "3"},
      {"put past the end", [&] { three->put_ValueAt(4, LongValue(1)); }, ERR_ARRAY_VALUE_BOUNDARY, "4", "3"},
      {"too big", [&] { three->put_DimSize(0xFFFFFFFF); }, ERR_FEATURE_NOT_SUPPORTED, "Too big array size",
       nullptr},
      {"bigger than the maximum", [&] { three->put_DimSize(kMaxArrayDimension + 1); },
       ERR_FEATURE_NOT_SUPPORTED, "Too big array size", nullptr},
      {"arrays of arrays", [&] { fresh.put_ItemsType(kTypeArray); }, ERR_FEATURE_NOT_SUPPORTED,
       "Array-type values as Array items", nullptr},
      {"retyping", [&] { three->put_ItemsType(kTypeDouble); }, ERR_FEATURE_NOT_SUPPORTED,
       "Changing array values type", nullptr},
      {"untyped", [&] { fresh.put_ValueAt(1, LongValue(1)); }, ERR_FEATURE_NOT_SUPPORTED,
       "Undefined array values type", nullptr},
  };
  for (const Case& c : cases) {
    const xException error = Raised<xException>(c.call);
    EXPECT_EQ(error.get_ErrorCode(), c.code) << c.what;
    EXPECT_EQ(Utf8(error.get_Param(1)), c.param1) << c.what;
    if (c.param2) {
      EXPECT_EQ(Utf8(error.get_Param(2)), c.param2) << c.what;
    }
  }
  EXPECT_EQ(StoredBytes(*three), before);
  EXPECT_EQ(fresh.get_ItemsType(), 0u);
}

TEST(ArrayValue, SupportedItemTypes) {
  const std::pair<uint32_t, const char*> refused[] = {
      {0, "Empty-type values as Array items"},
      {1, "Enum-type values as Array items"},
      {33, "Enum-type values as Array items"},
      {34, "Enum-type values as Array items"},
      {30, "ObjectPtr-type values as Array items"},
      {31, "ObjectPtr-type values as Array items"},
      {35, "Serial-type values as Array items"},
      {36, "Serial-type values as Array items"},
      {39, "Array-type values as Array items"},
      {99, "Compound-type values as Array items"},
      {100, "UserDefined-type values as Array items"},
      {101, "PseudoTypeSegmentNumber-type values as Array items"},
  };
  for (const auto& [type, text] : refused) {
    const xFeatureError error = Raised<xFeatureError>([type = type] { CheckSupportedArrayTypes(type); });
    EXPECT_EQ(Utf8(error.get_Param(1)), text) << type;
  }
  for (uint32_t type : {2u, 8u, 13u, 16u, 19u, 22u, 25u, 37u, 38u, 40u, 102u})
    EXPECT_NO_THROW(CheckSupportedArrayTypes(type)) << type;

  // The constructor takes any items type; types without items hand out none.
  Value_Array arrays(kTypeArray, 2);
  EXPECT_FALSE(arrays.get_ValueAt(1));
  EXPECT_EQ(AsString(&arrays), "[NULL,NULL]");

  EXPECT_TRUE(IsSameArrayBinaryRepresentationFor(19, 40));
  EXPECT_TRUE(IsSameArrayBinaryRepresentationFor(24, 20));
  EXPECT_TRUE(IsSameArrayBinaryRepresentationFor(8, 8));
  EXPECT_FALSE(IsSameArrayBinaryRepresentationFor(8, 9));
  EXPECT_FALSE(IsSameArrayBinaryRepresentationFor(19, 22));
}

TEST(ArrayValue, ResizingKeepsItemsAndAddsNullPositions) {
  smart_ptr<Value_Array_imp> array = LongArray({1, 2});
  array->put_DimSize(4);
  EXPECT_EQ(AsString(array.get()), "[1,2,NULL,NULL]");
  array->put_DimSize(1);
  EXPECT_EQ(AsString(array.get()), "[1]");
  array->put_DimSize(2);
  EXPECT_EQ(AsString(array.get()), "[1,NULL]") << "a dropped item does not come back";
  array->put_DimSize(0);
  EXPECT_EQ(AsString(array.get()), "[]");
  EXPECT_TRUE(array->Invariant());

  // Read back from the bytes, the map keeps exactly the marks.
  smart_ptr<Value_Array_imp> mixed =
      LongArray({std::nullopt, 7, std::nullopt, 9, 10, std::nullopt, 12, 13, 14});
  mixed->ClearInternalState();
  mixed->put_DimSize(11);
  EXPECT_EQ(AsString(mixed.get()), "[NULL,7,NULL,9,10,NULL,12,13,14,NULL,NULL]");
}

TEST(ArrayValue, NullArraysKeepTheirShape) {
  smart_ptr<Value_Array_imp> array = LongArray({1, 2, 3});
  EXPECT_FALSE(array->get_IsNull());
  array->put_IsNull(true);
  EXPECT_TRUE(array->get_IsNull());
  EXPECT_EQ(StoredBytes(*array).size(), 8u);
  EXPECT_EQ(array->get_ItemsType(), kTypeLong);
  EXPECT_EQ(array->get_DimSize(), 3u);
  EXPECT_TRUE(array->get_ValueAt(2)->get_IsNull());

  array->put_IsNull(false);
  EXPECT_EQ(AsString(array.get()), "[NULL,NULL,NULL]");
  array->put_ValueAt(1, LongValue(4));
  EXPECT_EQ(AsString(array.get()), "[4,NULL,NULL]");

  // A NULL array becomes not NULL when an item is stored.
  array->put_IsNull(true);
  array->put_ValueAt(3, LongValue(6));
  EXPECT_FALSE(array->get_IsNull());
  EXPECT_EQ(AsString(array.get()), "[NULL,NULL,6]");

  // The plain class only clears its items.
  smart_ptr<Value_Array_imp> plain = LongArray({1, 2}, false);
  plain->put_IsNull(true);
  EXPECT_FALSE(plain->get_IsNull());
  EXPECT_EQ(AsString(plain.get()), "[NULL,NULL]");
}

TEST(ArrayValue, Comparison) {
  struct Case {
    std::vector<std::optional<int32_t>> a, b;
    int expected;
  };
  const Case cases[] = {
      {{1, 2}, {1, 2, 3}, -1},
      {{1, 2, 3}, {1, 2}, 1},
      {{1, std::nullopt}, {1, 2}, 1},
      {{1, 2}, {1, std::nullopt}, -1},
      {{std::nullopt}, {std::nullopt}, 0},
      {{}, {}, 0},
      {{}, {1}, -1},
      {{2}, {1, 5}, 1},
      {{1, 2}, {1, 2}, 0},
  };
  for (const Case& c : cases) {
    smart_ptr<Value_Array_imp> a = LongArray(c.a), b = LongArray(c.b);
    EXPECT_EQ(a->Compare(*b, NatureCompare), c.expected) << AsString(a.get()) << " vs " << AsString(b.get());
  }
  smart_ptr<Value_Array_imp> some = LongArray({1});
  smart_ptr<Value_Array_imp> none = LongArray({1});
  none->put_IsNull(true);
  Value_Array_null alsoNone;
  EXPECT_EQ(none->Compare(alsoNone, NatureCompare), 0);
  EXPECT_EQ(none->Compare(*some, NatureCompare), -1);
  EXPECT_EQ(some->Compare(*none, NatureCompare), 1);

  // Items of other types are converted before they compare.
  Value_Array doubles(kTypeDouble, 1);
  doubles.put_ValueAt(1, LongValue(1));
  EXPECT_EQ(doubles.Compare(*LongArray({2}), NatureCompare), -1);
}

TEST(ArrayValue, AssignCopiesOrConverts) {
  smart_ptr<Value_Array_imp> source = LongArray({1, std::nullopt, 3});

  smart_ptr<Value_Array_imp> same = NullArray(kTypeLong, 3);
  same->Assign(*source);
  EXPECT_FALSE(same->get_IsNull());
  EXPECT_EQ(StoredBytes(*same), StoredBytes(*source));

  Value_Array shorter(kTypeDouble, 2);
  shorter.Assign(*source);
  EXPECT_EQ(shorter.get_ValueAt(1)->get_Type(), kTypeDouble);
  EXPECT_EQ(AsString(&shorter), "[1,NULL]");

  Value_Array longer(kTypeText, 4);
  longer.Assign(*source);
  EXPECT_EQ(AsString(&longer), "['1',NULL,'3',NULL]");

  Value_Array_null none;
  longer.Assign(none);
  EXPECT_EQ(AsString(&longer), "[NULL,NULL,NULL,NULL]");

  // A value that does not convert into an array makes it NULL.
  smart_ptr<Value_Array_imp> target = NullArray(kTypeLong, 2);
  target->put_IsNull(false);
  target->Assign(*LongValue(5));
  EXPECT_TRUE(target->get_IsNull());

  // An array inside a Variant converts as the array.
  Value_Variant variant;
  variant.put_VariantValue(source);
  Value_Array fromVariant(kTypeLong, 3);
  fromVariant.Assign(variant);
  EXPECT_EQ(AsString(&fromVariant), "[1,NULL,3]");
}

TEST(ArrayValue, ClonesAndCopies) {
  smart_ptr<Value_Array_imp> source = LongArray({1, 2});
  source->put_IsRemote(true);
  smart_ptr<I_Value> copy = source->Clone(true);
  EXPECT_EQ(StoredBytes(*copy), StoredBytes(*source));
  EXPECT_TRUE(copy->get_IsRemote());
  EXPECT_EQ(copy->Compare(*source, NatureCompare), 0);

  smart_ptr<I_Value> empty = source->Clone(false);
  EXPECT_TRUE(empty->get_IsNull()) << "the nullable class starts NULL";
  EXPECT_TRUE(empty->get_IsRemote());
  auto* items = static_cast<I_ValueArray*>(empty->QueryInterface(kIID_I_ValueArray));
  EXPECT_EQ(items->get_ItemsType(), kTypeLong);
  EXPECT_EQ(items->get_DimSize(), 2u);

  smart_ptr<Value_Array_imp> plain = LongArray({1, 2}, false);
  EXPECT_EQ(AsString(plain->Clone(false).get()), "[NULL,NULL]");

  // A change to the copy leaves the source alone.
  auto* copyItems = static_cast<I_ValueArray*>(copy->QueryInterface(kIID_I_ValueArray));
  copyItems->put_ValueAt(1, LongValue(9));
  EXPECT_EQ(AsString(source.get()), "[1,2]");
  EXPECT_EQ(AsString(copy.get()), "[9,2]");
}

TEST(ArrayValue, BareTextAndJsonArrays) {
  smart_ptr<Value_Array_imp> array = LongArray({1, std::nullopt, 3});
  EXPECT_EQ(Utf8(Array2String_Bare(array.get())), "1,NULL,3");
  EXPECT_EQ(Utf8(Array2String_Bare(nullptr)), "");

  smart_ptr<I_Value> variants = JSON2Array(String("[1, 2.5, \"x\", null, [7]]"), true);
  ASSERT_TRUE(variants);
  auto* items = static_cast<I_ValueArray*>(variants->QueryInterface(kIID_I_ValueArray));
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->get_ItemsType(), kTypeVariant);
  EXPECT_EQ(AsJson(variants.get()), "[1,2.5,\"x\",null,null]");

  smart_ptr<I_Value> broken = JSON2Array(String("[1,"), false);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->get_Type(), kTypeArray);
  EXPECT_TRUE(broken->get_IsNull());
}

TEST(ArrayValue, ItemsOfEveryFamily) {
  MakeValue(kTypeLong);
  smart_ptr<I_Value> bytes(new Value_varbinary(2, 0));
  bytes->put_String("ab", nullptr);
  struct Case {
    uint32_t type;
    smart_ptr<I_Value> source;
    const char* expectedJson;
  };
  const Case cases[] = {
      {kTypeBoolean, TextValue("1"), "[true,null]"},   {kTypeByte, TextValue("200"), "[200,null]"},
      {kTypeLLong, TextValue("-5"), "[-5,null]"},      {kTypeDouble, TextValue("2.5"), "[2.5,null]"},
      {kTypeMoney, TextValue("1.5"), "[1.5000,null]"}, {kTypeString, TextValue("x\"y"), "[\"x\\\"y\",null]"},
      {kTypeVarBinary, bytes, "[\"YWI=\",null]"},      {kTypeVariant, LongValue(3), "[3,null]"},
  };
  for (const Case& c : cases) {
    Value_Array array(c.type, 2);
    array.put_ValueAt(1, c.source);
    EXPECT_EQ(AsJson(&array), c.expectedJson) << c.type;
    EXPECT_TRUE(array.Invariant()) << c.type;
    // The stored form reads back to the same items.
    Value_Array back;
    back.put_Data(reinterpret_cast<const uint8_t*>(array.begin()), array.get_Length());
    EXPECT_EQ(AsJson(&back), c.expectedJson) << c.type;
  }
}

TEST(ArrayValue, CalendarItemsFollowTheDatabaseFormat) {
  MakeValue(kTypeLong);
  smart_ptr<test::FormatDatabase> db(new test::FormatDatabase());
  db->mFormat.DateFormat = kYMD;
  db->mFormat.DateSep = u'-';
  smart_ptr<I_Value> array(internal::CreateValue(kTypeArray, 0, db.get()));
  auto* items = static_cast<I_ValueArray*>(array->QueryInterface(kIID_I_ValueArray));
  items->put_ItemsType(kTypeDate);
  items->put_DimSize(2);
  items->put_ValueAt(1, TextValue("2020-03-04"));
  EXPECT_EQ(AsString(array.get()), "['2020-03-04',NULL]");
  db->mFormat.DateSep = u'/';
  EXPECT_EQ(AsString(array.get()), "['2020/03/04',NULL]");
  EXPECT_GE(db->get_RefsCount(), 2u) << "the array keeps its database";
}

}  // namespace
}  // namespace value_array_test
}  // namespace tqr
