// A record test that may take the records in key order runs over the field's
// index: the records come in the order of their values, the records without
// a key (NULLs) follow in record order, the limit and the given records hold
// as for the plain walk, and the test sees the same values.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/tasks/formula_tasks.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using Ids = std::vector<uint32_t>;

// Accepts the even values; records the records and values it saw.
class EvenValues final : public I_RecordTest {
 public:
  explicit EvenValues(bool keyOrder) : mKeyOrder(keyOrder) {}

  void put_Owner(I_Task*) override {}
  void BeginWalk() override {}
  bool Test(uint32_t recID, I_Value const& value) override {
    seen.push_back(recID);
    values.push_back(value.get_IsNull() ? std::nullopt : std::optional<int32_t>(value.get_Long()));
    return !value.get_IsNull() && value.get_Long() % 2 == 0;
  }
  bool get_TakesKeyOrder() const override { return mKeyOrder; }

  Ids seen;
  std::vector<std::optional<int32_t>> values;

 private:
  bool mKeyOrder;
};

// A nullable Long field over records 1..6 holding 5, 2, NULL, 8, 2, 7.
class ValuesTable {
 public:
  explicit ValuesTable(uint16_t flags) {
    mField = mTable.Add(u"n", kTypeLong, static_cast<uint16_t>(flags | kFieldFlagNullable));
    for (std::optional<int32_t> value : kValues)
      mTable.AddRecord([&] {
        if (value)
          mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(*value);
        else
          mField->put_IsNull(true, kValueAccess_ForAdd);
      });
  }

  smart_ptr<I_Field> face() { return smart_ptr<I_Field>(mField.get()); }

  static constexpr std::optional<int32_t> kValues[] = {5, 2, std::nullopt, 8, 2, 7};

 private:
  test::RealTable mTable;
  smart_ptr<Field_Imp> mField;
};

smart_ptr<I_Set> RecordsOf(Ids const& records) {
  smart_ptr<BitSet> set(new BitSet(6));
  for (uint32_t record : records) set->Append(record);
  return smart_ptr<I_Set>(set.get());
}

TEST(UseFormulaByIndexTest, TheIndexGivesTheRecordsInKeyOrderThenTheNulls) {
  struct Case {
    char const* name;
    uint16_t flags;
    bool keyOrder;
    Ids records;
    uint32_t limit;
    Ids seen;
    uint32_t accepted;
  };
  Case const cases[] = {
      {"indexed, every record", kFieldFlagIndexed, true, {1, 2, 3, 4, 5, 6}, 0, {2, 5, 1, 6, 4, 3}, 3},
      {"indexed, some records", kFieldFlagIndexed, true, {1, 3, 4, 5}, 0, {5, 1, 4, 3}, 2},
      {"indexed, limit 1", kFieldFlagIndexed, true, {1, 2, 3, 4, 5, 6}, 1, {2}, 1},
      {"indexed, limit 3", kFieldFlagIndexed, true, {1, 2, 3, 4, 5, 6}, 3, {2, 5, 1, 6, 4}, 3},
      {"indexed, only NULLs", kFieldFlagIndexed, true, {3}, 0, {3}, 0},
      {"indexed, record order wanted",
       kFieldFlagIndexed,
       false,
       {1, 2, 3, 4, 5, 6},
       0,
       {1, 2, 3, 4, 5, 6},
       3},
      {"no index", 0, true, {1, 2, 3, 4, 5, 6}, 0, {1, 2, 3, 4, 5, 6}, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ValuesTable table(c.flags);
    EvenValues test(c.keyOrder);
    UseFormula task(table.face(), test, RecordsOf(c.records), c.limit, nullptr, String(u"use"));
    task.Run();
    EXPECT_EQ(test.seen, c.seen);
    EXPECT_EQ(task.get_Accepted(), c.accepted);
    EXPECT_EQ(task.get_Done(), c.seen.size());
    EXPECT_EQ(task.get_State(), I_Task::kFinished);
    ASSERT_EQ(test.values.size(), test.seen.size());
    for (size_t i = 0; i < test.seen.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(test.seen[i]));
      EXPECT_EQ(test.values[i], ValuesTable::kValues[test.seen[i] - 1]) << "the value the record holds";
    }
  }
}

TEST(UseFormulaByIndexTest, AStoppedTaskEndsTheIndexWalk) {
  ValuesTable table(kFieldFlagIndexed);
  // Cancels its task at its second record.
  class Canceller final : public I_RecordTest {
   public:
    void put_Owner(I_Task* task) override { mOwner = task; }
    void BeginWalk() override {}
    bool Test(uint32_t, I_Value const&) override {
      if (++tested == 2 && mOwner) mOwner->put_State(I_Task::kCancelled);
      return false;
    }
    bool get_TakesKeyOrder() const override { return true; }
    int tested = 0;

   private:
    I_Task* mOwner = nullptr;
  } test;
  UseFormula task(table.face(), test, RecordsOf({1, 2, 3, 4, 5, 6}), 0, nullptr, String(u"use"));
  task.Run();
  EXPECT_EQ(test.tested, 2) << "neither the keys nor the NULLs go on";
  EXPECT_EQ(task.get_State(), I_Task::kCancelled);
}

}  // namespace
}  // namespace tqr
