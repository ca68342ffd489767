// The record buffer's field list and the table's field id counter.
#include "zkernel/tables/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/case_names.h"
#include "support/fake_schema.h"
#include "support/table_stand_in.h"
#include "zkernel/tables/i_table_ex.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

class NamedField final : public test::Counted<test::FieldStubOf<I_Field>> {
 public:
  explicit NamedField(char16_t const* name) : mName(name) {}
  uint32_t get_Type() const override { return 0; }
  smart_ptr<I_Value> get_Value() const override { return nullptr; }
  const String& get_Name() const override { return mName; }

 private:
  String mName;
};

smart_ptr<I_Field> Field(char16_t const* name) {
  return smart_ptr<I_Field>(new NamedField(name));
}

struct CounterCase {
  char const* name;
  uint16_t start;
  std::vector<uint16_t> handedOut;
  uint16_t nextAfter;
};

class FieldIdCounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(FieldIdCounterTest, HandsOutThenStopsAtTheLastIdentifier) {
  CounterCase const& row = GetParam();
  FieldIdCounter counter(row.start);
  std::vector<uint16_t> got;
  for (size_t i = 0; i < row.handedOut.size(); ++i) got.push_back(counter.Take());
  EXPECT_EQ(got, row.handedOut);
  EXPECT_EQ(counter.get_Next(), row.nextAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, FieldIdCounterTest,
    ::testing::Values(CounterCase{"fresh table counts from one", 1, {1, 2, 3}, 4},
                      CounterCase{"last two identifiers then none", 0xFFFD, {0xFFFD, 0xFFFE, 0, 0}, 0xFFFF},
                      CounterCase{"spent counter stays spent", 0xFFFF, {0, 0}, 0xFFFF}),
    [](::testing::TestParamInfo<CounterCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

TEST(RecordBuffer, PositionsCountFromOneAndAbsentFieldsAnswerZero) {
  test::TableStandIn table(1, nullptr, 0);
  Record_Separate record(&table);
  auto a = Field(u"a");
  auto b = Field(u"b");
  auto stranger = Field(u"c");
  record.AddField(a);
  record.AddField(b);
  record.AddField(a);  // a second add leaves the list as it is
  EXPECT_EQ(record.get_FieldCount(), 2);
  EXPECT_EQ(record.get_FieldPosition(a.get()), 1);
  EXPECT_EQ(record.get_FieldPosition(b.get()), 2);
  EXPECT_EQ(record.get_FieldPosition(stranger.get()), 0);
  EXPECT_EQ(record.get_FieldPosition(nullptr), 0);
  record.RemoveField(a.get());
  EXPECT_EQ(record.get_FieldPosition(b.get()), 1);
  EXPECT_EQ(record.get_FieldPosition(a.get()), 0);
  EXPECT_EQ(record.get_Table(), static_cast<I_Table*>(&table));
}

TEST(RecordBuffer, HoldsAReferenceToEachFieldUntilRemoved) {
  test::TableStandIn table(1, nullptr, 0);
  Record_Separate record(&table);
  auto a = Field(u"a");
  uint32_t const before = a->get_RefsCount();
  record.AddField(a);
  EXPECT_EQ(a->get_RefsCount(), before + 1);
  record.RemoveField(a.get());
  EXPECT_EQ(a->get_RefsCount(), before);
}

TEST(RecordBuffer, RenameRefusesANameAnotherFieldBearsAndStrangers) {
  test::TableStandIn table(1, nullptr, 0);
  Record_Separate record(&table);
  auto a = Field(u"a");
  auto b = Field(u"b");
  record.AddField(a);
  record.AddField(b);
  EXPECT_FALSE(record.RenameField(a.get(), String(u"b")));
  EXPECT_TRUE(record.RenameField(a.get(), String(u"a")));
  EXPECT_TRUE(record.RenameField(a.get(), String(u"z")));
  EXPECT_FALSE(record.RenameField(Field(u"x").get(), String(u"z")));
}

TEST(RecordBuffer, MarkFlagAndCurrentRecordAreKept) {
  test::TableStandIn table(1, nullptr, 0);
  Record_Join record(&table);
  EXPECT_EQ(record.get_RecID(), 0u);
  record.put_RecID(0xFFFFFFFFu);
  EXPECT_EQ(record.get_RecID(), 0xFFFFFFFFu);
  EXPECT_EQ(record.put_Mark(77), 77u);
  record.put_Flag(0xA5);
  EXPECT_EQ(record.get_Flag(), 0xA5);
}

TEST(RecordBuffer, SolidRecordStartsEmptyAndHoldsAZeroedBuffer) {
  test::TableStandIn table(1, nullptr, 0);
  Record_Solid record(&table);
  EXPECT_EQ(record.get_Buffer(), nullptr);
  EXPECT_FALSE(record.get_DataFile());
  record.ResizeBuffer(16);
  ASSERT_NE(record.get_Buffer(), nullptr);
  for (uint32_t i = 0; i < record.get_BufferSize(); ++i) EXPECT_EQ(record.get_Buffer()[i], 0) << i;
}

TEST(RecordBuffer, AnswersItsInterfaceId) {
  test::TableStandIn table(1, nullptr, 0);
  smart_ptr<Record_Imp> record(new Record_Separate(&table));
  EXPECT_EQ(record->QueryInterface(1851), static_cast<I_Record*>(record.get()));
}

TEST(TableStandIn, AnswersTheKernelFaceAndHandsOutFieldIds) {
  smart_ptr<test::TableStandIn> table(new test::TableStandIn(-2, nullptr, 0));
  auto* ex = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(ex->get_IsTemporary());
  table->mFieldIds.put_Next(0xFFFE);
  EXPECT_EQ(ex->TakeNextFieldID(), 0xFFFE);
  EXPECT_EQ(ex->TakeNextFieldID(), 0);
  auto a = Field(u"a");
  ex->RegisterField(a);
  ex->RegisterField(a);
  EXPECT_EQ(ex->get_FieldCount(), 1);
  EXPECT_EQ(ex->get_FieldPtr(1), a.get());
  EXPECT_EQ(ex->get_FieldPtr(2), nullptr);
  EXPECT_EQ(ex->get_FieldPtr(0), nullptr);
  EXPECT_EQ(ex->get_Record()->get_Table(), static_cast<I_Table*>(ex));
}

}  // namespace
}  // namespace tqr
