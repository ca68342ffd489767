// The fields of one side of a link on values: reading a record's values,
// finding records by values, and writing values with the indexes kept.
#include "zkernel/catalog/value_links/value_side.h"

#include <gtest/gtest.h>

#include <vector>

#include "value_link_tables.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::Part;
using test::ValueLinkTables;

TEST(ValueSide, AWriteTheUniqueIndexRefusesKeepsTheOldValueAndKey) {
  ValueLinkTables tables;
  tables.AddKey(1);
  tables.AddKey(2);
  ValueSide keys(tables.KeyFields(1));
  ValueTuple taken = keys.Read(2);
  EXPECT_THROW(keys.Write(1, taken), xException);
  EXPECT_EQ(ValueLinkTables::Stored(tables.KeyField(0), 1), Part(1));
  smart_ptr<I_Set> one = keys.Find(keys.Read(1));
  ASSERT_NE(one, nullptr) << "the old key is in the index again";
  EXPECT_TRUE(one->Include(1));
  smart_ptr<I_Set> two = keys.Find(taken);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->get_Count(), 1u);
  EXPECT_TRUE(two->Include(2));
}

TEST(ValueSide, TuplesCompareWholeAndNeverThroughNull) {
  ValueLinkTables tables;
  tables.AddKey(1);
  tables.AddKey(Part());
  ValueSide keys(tables.KeyFields(2));
  EXPECT_EQ(NullsOf(keys.Read(1)), kTuple_NoNull);
  EXPECT_EQ(NullsOf(keys.Read(2)), kTuple_AllNull);
  EXPECT_TRUE(TuplesEqual(keys.Read(1), keys.Read(1)));
  EXPECT_FALSE(TuplesEqual(keys.Read(2), keys.Read(2))) << "NULL equals nothing, not even NULL";
  EXPECT_EQ(keys.Find(keys.Read(2)), nullptr);
  ValueTuple mixed = keys.Read(1);
  mixed[1]->put_IsNull(true);
  EXPECT_EQ(NullsOf(mixed), kTuple_SomeNull);
  EXPECT_FALSE(keys.Exists(mixed));
  EXPECT_TRUE(keys.Exists(keys.Read(1)));
  smart_ptr<I_Set> whole = keys.FindNotNulls();
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->get_Count(), 1u);
}

TEST(ValueSide, TheCurrentRecordSeesAWriteUnlessItIsBeingEdited) {
  ValueLinkTables tables;
  tables.AddKey(1);
  const uint32_t record = tables.AddPtr(1);
  ValueSide ptrs(tables.PtrFields(1));
  ASSERT_TRUE(tables.ptrs().put_RecID(record));
  ValueTuple nulls = ptrs.Nulls();
  ptrs.Write(record, nulls);
  EXPECT_TRUE(tables.PtrField(0).get_Value()->get_IsNull()) << "the buffer reloads";
  ValueLinkTables::Ex(tables.PtrField(0)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(5);
  ptrs.Write(record, ValueSide(tables.KeyFields(1)).Read(1));
  EXPECT_EQ(tables.PtrField(0).get_Value()->get_Long(), 5) << "an edit in progress is kept";
  EXPECT_EQ(tables.Ref(record), Part(1));
}

}  // namespace
}  // namespace tqr
