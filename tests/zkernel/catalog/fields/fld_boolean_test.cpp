// The Boolean field: one bit per record, a bit file as the null map, value
// searches answered from the bit files as whole sets.
#include "zkernel/catalog/fields/fld_boolean.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace fld_boolean_test {
namespace {

using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

smart_ptr<I_Value> Bool(std::optional<bool> v) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeBoolean, internal::kValueNullable));
  if (v)
    value->put_Boolean(*v);
  else
    value->put_IsNull(true);
  return value;
}

Bytes FileBytes(I_LogicalFile* file) {
  Bytes bytes(static_cast<size_t>(file ? file->get_Length() : 0));
  if (!bytes.empty())
    file->Read(reinterpret_cast<char*>(bytes.data()), 0, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

class BooleanFieldTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Nullable() const { return GetParam(); }
  void SetUp() override {
    mField = mTable.Add<ZBoolean>(u"b", kTypeBoolean, Nullable() ? kFieldFlagNullable : uint16_t{0});
  }
  // Records 1..6: true, false, NULL (false when not nullable), true, false, true.
  void Fill() {
    for (std::optional<bool> v : Values())
      mTable.AddRecord([&] {
        mField->get_ValueForUpdate(kValueAccess_ForAdd)->Assign(*Bool(v));
        if (!v) mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      });
  }
  // Records 1..count become the table's records, none written to the column.
  void Records(uint32_t count) {
    dynamic_cast<TableStorage_Separate&>(*mTable->get_TableStorage()).InitAllRecords(count);
  }
  // Records of false.
  void AddFalse(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      mTable.AddRecord([&] { mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Boolean(false); });
  }
  static std::vector<std::optional<bool>> Values() { return {true, false, std::nullopt, true, false, true}; }
  std::optional<bool> Read(uint32_t record) {
    mField->ReadValue(record);
    smart_ptr<I_Value> value = mField->get_Value();
    if (value->get_IsNull()) return std::nullopt;
    return value->get_Boolean();
  }

  RealTable mTable;
  smart_ptr<ZBoolean> mField;
};

TEST_P(BooleanFieldTest, AlwaysIndexedWithoutAnIndexObject) {
  EXPECT_TRUE(mField->get_Indexed());
  mField->put_Indexed(false);
  EXPECT_TRUE(mField->get_Indexed()) << "refused";
  EXPECT_EQ(mField->get_Storage()->get_Index(true), nullptr);
  EXPECT_NE(dynamic_cast<FldStorage_Bool*>(mField->get_Storage().get()), nullptr);
}

TEST_P(BooleanFieldTest, ValuesReadBackAndNullsOnlyWhenNullable) {
  Fill();
  const auto values = Values();
  for (uint32_t record = 1; record <= values.size(); ++record) {
    std::optional<bool> expected = values[record - 1];
    if (!expected && !Nullable()) expected = false;
    EXPECT_EQ(Read(record), expected) << "record " << record;
  }
}

TEST_P(BooleanFieldTest, ValueBitsAreOneBitPerRecordLowestFirst) {
  Fill();
  // true, false, NULL, true, false, true: bits 0, 3 and 5.
  ASSERT_NE(mField->get_ValueBits(), nullptr);
  EXPECT_EQ(FileBytes(mField->get_ValueBits()).at(0), 0x29);
  FileOfBits* nulls = mField->get_Storage()->get_NullMap();
  if (Nullable()) {
    ASSERT_NE(nulls, nullptr);
    EXPECT_EQ(FileBytes(nulls).at(0), 0x04);
  } else {
    EXPECT_EQ(nulls, nullptr);
  }
}

TEST_P(BooleanFieldTest, RecordZeroAndRecordsPastTheFileAreFalse) {
  EXPECT_EQ(Read(0), std::optional<bool>(false));
  // The table's storage takes 40 records that the column has not reached.
  Records(40);
  ASSERT_LT(mField->get_ValueBits()->get_Length(), 5u);
  EXPECT_EQ(Read(37), std::optional<bool>(false)) << "never written, file shorter";
  mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Boolean(true);
  mField->WriteValue(37);
  EXPECT_GE(mField->get_ValueBits()->get_Length(), 5u);
  EXPECT_EQ(Read(37), std::optional<bool>(true));
  EXPECT_EQ(Read(36), std::optional<bool>(false));
}

TEST_P(BooleanFieldTest, SearchesKeepNullsApart) {
  Fill();
  EXPECT_EQ(Members(mField->FindValue(*Bool(true), nullptr, 0)), (Ids{1, 4, 6}));
  EXPECT_EQ(Members(mField->FindNotValue(*Bool(true), nullptr, 0)),
            Nullable() ? (Ids{2, 5}) : (Ids{2, 3, 5}));
  EXPECT_EQ(Members(mField->FindValue(*Bool(false), nullptr, 0)), Nullable() ? (Ids{2, 5}) : (Ids{2, 3, 5}));
  EXPECT_EQ(Members(mField->FindNotValue(*Bool(false), nullptr, 0)), (Ids{1, 4, 6}));
  EXPECT_EQ(Members(mField->FindValue(*Bool(std::nullopt), nullptr, 0)), Nullable() ? (Ids{3}) : (Ids{}));
  EXPECT_EQ(Members(mField->FindNulls(nullptr, 0)), Nullable() ? (Ids{3}) : (Ids{}));
  uint32_t count = 0;
  EXPECT_TRUE(mField->ValueExists(*Bool(true), nullptr, &count, 0));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(mField->ValueExists(*Bool(std::nullopt), nullptr, &count, 0), Nullable());
  EXPECT_EQ(count, Nullable() ? 1u : 0u);
}

TEST_P(BooleanFieldTest, SelectionAndDeletedRecordsBoundTheAnswer) {
  Fill();
  mTable->DeleteRecord(4);
  smart_ptr<I_Set> selection(new ArraySet(10));
  selection->Append(1);
  selection->Append(2);
  selection->Append(6);
  EXPECT_EQ(Members(mField->FindValue(*Bool(true), nullptr, 0)), (Ids{1, 6}));
  EXPECT_EQ(Members(mField->FindValue(*Bool(true), smart_ptr<const I_Set>(selection.get()), 0)), (Ids{1, 6}));
  EXPECT_EQ(Members(mField->FindValue(*Bool(false), smart_ptr<const I_Set>(selection.get()), 0)), (Ids{2}));
  smart_ptr<I_Set> asArray = mField->FindValueAsArraySet(*Bool(true), nullptr, 0, 0);
  ASSERT_NE(asArray, nullptr);
  EXPECT_EQ(asArray->get_Kind(), kArraySetKind);
  EXPECT_EQ(Members(asArray), (Ids{1, 6}));
}

TEST_P(BooleanFieldTest, AnArraySetAnswerHoldsTheLowestRecordsUpToTheCount) {
  Fill();
  struct Case {
    std::optional<bool> mValue;
    uint32_t mCount;
    Ids mExpected;
  };
  std::vector<Case> const cases = {
      {true, 0, Ids{1, 4, 6}},  {true, 1, Ids{1}},  {true, 2, Ids{1, 4}},
      {true, 10, Ids{1, 4, 6}}, {false, 1, Ids{2}},
  };
  for (Case const& row : cases) {
    SCOPED_TRACE(testing::Message() << "value " << *row.mValue << ", count " << row.mCount);
    smart_ptr<I_Set> found = mField->FindValueAsArraySet(*Bool(row.mValue), nullptr, row.mCount, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get_Kind(), kArraySetKind);
    EXPECT_EQ(Members(found), row.mExpected);
  }
}

TEST_P(BooleanFieldTest, EmptyTableFindsNothing) {
  EXPECT_EQ(mField->FindValue(*Bool(true), nullptr, 0), nullptr);
  EXPECT_EQ(mField->FindValue(*Bool(false), nullptr, 0), nullptr);
}

TEST_P(BooleanFieldTest, ClosedColumnIgnoresWritesAndOpensAgain) {
  Fill();
  mField->get_Storage()->Close();
  EXPECT_EQ(mField->get_ValueBits(), nullptr) << "no file kept past the close";
  mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Boolean(true);
  EXPECT_NO_THROW(mField->WriteValue(2));
  EXPECT_EQ(mField->FindValue(*Bool(true), nullptr, 0), nullptr);
  mField->get_Storage()->Open();
  ASSERT_NE(mField->get_ValueBits(), nullptr);
  mField->WriteValue(2);
  EXPECT_EQ(Read(2), std::optional<bool>(true));
}

TEST_P(BooleanFieldTest, ColumnOfOneBytePerRecordBecomesBits) {
  AddFalse(12);
  FileOfBits* bits = mField->get_ValueBits();
  ASSERT_NE(bits, nullptr);
  // An older column: record n is byte n - 1, any value but 0 is true.
  const Bytes old = {0, 2, 0, 1, 0, 0, 0, 0, 0xFF, 0, 0, 1};
  bits->put_Length(0, true);
  bits->Write(reinterpret_cast<const char*>(old.data()), 0, static_cast<uint32_t>(old.size()));
  EXPECT_EQ(Read(2), std::optional<bool>(false)) << "read before converting: byte 0 keeps no bit 2";
  mField->ConvertToBitFile();
  EXPECT_EQ(FileBytes(bits), (Bytes{0x0A, 0x09}));
  const std::vector<bool> expected = {false, true,  false, true,  false, false,
                                      false, false, true,  false, false, true};
  for (uint32_t record = 1; record <= expected.size(); ++record)
    EXPECT_EQ(Read(record), std::optional<bool>(expected[record - 1])) << "record " << record;
}

TEST_P(BooleanFieldTest, AColumnLongerThanOneReadBecomesBitsAcrossItsReads) {
  // Records on both sides of each 65536-byte read, so that a read's bits
  // landing over bytes not yet read would show.
  const uint32_t count = 3 * 65536 + 13;
  // So many records at once: the table's storage takes them as its records
  // without a record buffer written for each.
  Records(count);
  ASSERT_EQ(mTable->get_PhysicalRecordCount(), count);
  FileOfBits* bits = mField->get_ValueBits();
  ASSERT_NE(bits, nullptr);
  Bytes old(count, 0);
  for (uint32_t i = 0; i < count; ++i)
    old[i] = (i % 7 == 0 || i % 65536 == 65535) ? static_cast<uint8_t>(i % 5 + 1) : 0;
  bits->put_Length(0, true);
  bits->Write(reinterpret_cast<const char*>(old.data()), 0, count);
  mField->ConvertToBitFile();
  EXPECT_EQ(bits->get_Length(), (count + 7) / 8);
  Bytes const packed = FileBytes(bits);
  ASSERT_EQ(packed.size(), (count + 7) / 8);
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (((packed[i / 8] >> (i % 8)) & 1) != (old[i] != 0 ? 1 : 0) && ++wrong <= 3)
      ADD_FAILURE() << "record " << i + 1;
  EXPECT_EQ(wrong, 0u);
}

TEST_P(BooleanFieldTest, CloneSharesTheBits) {
  Fill();
  smart_ptr<I_Table> other =
      mTable.database().CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<ZBoolean> clone(new ZBoolean(String(u"b")));
  clone->InitCloned(mField.get(), &dynamic_cast<Table&>(*other));
  clone->ReadValue(4);
  EXPECT_TRUE(clone->get_Value()->get_Boolean());
  EXPECT_EQ(clone->get_ValueBits(), mField->get_ValueBits());
}

INSTANTIATE_TEST_SUITE_P(Nullability, BooleanFieldTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Nullable" : "NotNullable");
                         });

}  // namespace
}  // namespace fld_boolean_test
}  // namespace tqr
