// The formula tasks over a field of a table in memory: the values they write,
// the index they keep in step (also when the formula or the index fails),
// where they stop, and the records they visit.
#include "zkernel/catalog/tasks/formula_tasks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "support/test_field_methods.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;

// Adds a constant to a Long value; can fail at one record or cancel its task there.
class AddFormula final : public I_RecordFormula {
 public:
  explicit AddFormula(int32_t add) : mAdd(add) {}

  void put_Owner(I_Task* task) override { owner = task; }
  void Compute(uint32_t recID, I_Value& value) override {
    seen.push_back(recID);
    if (recID == failAt) throw xMethodError(ERR_METHOD_ERROR, "the formula fails");
    value.put_Long(value.get_Long() + mAdd);
    if (recID == cancelAt && owner) owner->put_State(I_Task::kCancelled);
  }

  I_Task* owner = nullptr;
  uint32_t failAt = 0;
  uint32_t cancelAt = 0;
  Ids seen;

 private:
  int32_t mAdd;
};

// Accepts the records whose value is even; records what it saw.
class EvenTest final : public I_RecordTest {
 public:
  void put_Owner(I_Task* task) override { owner = task; }
  void BeginWalk() override { ++walks; }
  bool Test(uint32_t recID, I_Value const& value) override {
    seen.push_back(recID);
    buffers.push_back(&value);
    if (recID == failAt) throw xMethodError(ERR_METHOD_ERROR, "the test fails");
    return value.get_Long() % 2 == 0;
  }
  bool TestByIndex(I_Index& /*index*/, I_RowSet const& records, uint32_t /*limit*/) override {
    ++indexAsked;
    byIndex = Members(records.get_Set());
    return answerByIndex;
  }

  I_Task* owner = nullptr;
  int walks = 0;
  int indexAsked = 0;
  bool answerByIndex = false;
  uint32_t failAt = 0;
  Ids seen;
  Ids byIndex;
  std::vector<I_Value const*> buffers;
};

smart_ptr<I_RowSet> AllRecords(uint32_t count) {
  smart_ptr<BitSet> all(new BitSet(count));
  if (count != 0) all->SetItemsInRange(1, count);
  return MakeNewRowSet(smart_ptr<I_Set>(all.get()));
}

// A Long field of `count` records whose values are first, first + step, ...
class FormulaTable {
 public:
  FormulaTable(uint16_t flags, uint32_t count, int32_t first = 1, int32_t step = 1) {
    mField = mTable.Add(u"n", kTypeLong, flags);
    for (uint32_t i = 0; i < count; ++i)
      mTable.AddRecord([&] {
        mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(first + static_cast<int32_t>(i) * step);
      });
  }

  Field_Imp& field() { return *mField; }
  smart_ptr<I_Field> face() { return smart_ptr<I_Field>(mField.get()); }
  uint32_t count() { return mTable->get_PhysicalRecordCount(); }

  std::vector<int32_t> Values() {
    std::vector<int32_t> values;
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    for (uint32_t record = 1; record <= count(); ++record) {
      mField->ReadValueInto(record, *value);
      values.push_back(value->get_Long());
    }
    return values;
  }

  // Every record is found through the index by its stored value, and the
  // index holds no key besides one per record.
  void ExpectIndexAgrees() {
    I_Index* index = mField->get_Storage()->get_Index(false);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->get_KeyCount(), count()) << "one key per record";
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    for (uint32_t record = 1; record <= count(); ++record) {
      mField->ReadValueInto(record, *value);
      smart_ptr<BitSet> found = index->FindValue(*value, count());
      EXPECT_TRUE(found && found->Include(record))
          << "record " << record << " is not found by its value " << value->get_Long();
    }
  }

 private:
  RealTable mTable{RealTable::kInMemory, u"T"};
  smart_ptr<Field_Imp> mField;
};

std::vector<int32_t> Expected(uint32_t count, int32_t first, int32_t add, uint32_t changedUpTo) {
  std::vector<int32_t> values;
  for (uint32_t i = 1; i <= count; ++i)
    values.push_back(first + static_cast<int32_t>(i - 1) + (i <= changedUpTo ? add : 0));
  return values;
}

struct IndexCase {
  char const* name;
  uint16_t flags;
};

constexpr IndexCase kIndexCases[] = {
    {"no index", 0},
    {"index", kFieldFlagIndexed},
    {"unique index", kFieldFlagIndexed | kFieldFlagUnique},
};

TEST(ApplyFormulaTest, WritesEveryRecordAndKeepsTheIndexInStep) {
  for (IndexCase const& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    FormulaTable table(c.flags, 20);
    AddFormula formula(1000);
    ApplyFormula task(table.face(), formula, AllRecords(table.count()), String(u"apply"));
    EXPECT_EQ(formula.owner, &task);
    task.Run();
    EXPECT_EQ(table.Values(), Expected(20, 1, 1000, 20));
    EXPECT_EQ(task.get_State(), I_Task::kFinished);
    EXPECT_EQ(task.get_Done(), 20u);
    EXPECT_DOUBLE_EQ(task.get_Completion(), 1.0);
    EXPECT_FALSE(table.field().get_IsDirty());
    if (c.flags & kFieldFlagIndexed) table.ExpectIndexAgrees();
  }
}

TEST(ApplyFormulaTest, VisitsOnlyTheGivenRecordsInAscendingOrder) {
  FormulaTable table(kFieldFlagIndexed, 10);
  smart_ptr<ArraySet> some(new ArraySet(4));
  for (uint32_t record : {7u, 2u, 9u}) some->Append(record);
  AddFormula formula(100);
  ApplyFormula task(table.face(), formula, MakeNewRowSet(smart_ptr<I_Set>(some.get())), String(u"apply"));
  EXPECT_EQ(task.get_Total(), 3u);
  task.Run();
  EXPECT_EQ(formula.seen, (Ids{2, 7, 9}));
  EXPECT_EQ(table.Values(), (std::vector<int32_t>{1, 102, 3, 4, 5, 6, 107, 8, 109, 10}));
  table.ExpectIndexAgrees();
}

// The walk stops at the failing record with the formula's error; the records
// before it have their new values, it and the rest their old ones, and the
// index agrees with them all.
TEST(ApplyFormulaTest, FormulaErrorStopsTheWalkAndLeavesTheIndexConsistent) {
  constexpr uint32_t kRecords = 12;
  for (IndexCase const& c : kIndexCases) {
    for (uint32_t failAt : {1u, 6u, kRecords}) {
      SCOPED_TRACE(std::string(c.name) + ", failing at record " + std::to_string(failAt));
      FormulaTable table(c.flags, kRecords);
      AddFormula formula(500);
      formula.failAt = failAt;
      ApplyFormula task(table.face(), formula, AllRecords(kRecords), String(u"apply"));
      EXPECT_EQ(ErrorOf([&] { task.Run(); }), ERR_METHOD_ERROR);
      EXPECT_EQ(task.get_State(), I_Task::kFinished);
      EXPECT_EQ(task.get_Done(), failAt - 1);
      EXPECT_EQ(formula.seen.size(), failAt) << "nothing runs after the failure";
      EXPECT_EQ(table.Values(), Expected(kRecords, 1, 500, failAt - 1));
      EXPECT_FALSE(table.field().get_IsDirty());
      if (c.flags & kFieldFlagIndexed) table.ExpectIndexAgrees();
    }
  }
}

// Adding 1 to 1, 2, 3, ... gives record 1 the value record 2 still holds: the
// unique index refuses the key, and record 1 gets its old value and key back.
TEST(ApplyFormulaTest, RefusedKeyPutsTheRecordBackAsItWas) {
  FormulaTable table(kFieldFlagIndexed | kFieldFlagUnique, 5);
  AddFormula formula(1);
  ApplyFormula task(table.face(), formula, AllRecords(table.count()), String(u"apply"));
  EXPECT_NE(ErrorOf([&] { task.Run(); }), 0u);
  EXPECT_EQ(task.get_State(), I_Task::kFinished);
  EXPECT_EQ(task.get_Done(), 0u);
  EXPECT_EQ(table.Values(), Expected(5, 1, 1, 0));
  table.ExpectIndexAgrees();
}

TEST(ApplyFormulaTest, StopsWhenItsStateLeavesRunning) {
  FormulaTable table(kFieldFlagIndexed, 10);
  AddFormula formula(100);
  formula.cancelAt = 4;
  ApplyFormula task(table.face(), formula, AllRecords(table.count()), String(u"apply"));
  task.Run();
  EXPECT_EQ(task.get_State(), I_Task::kCancelled);
  EXPECT_EQ(task.get_Done(), 4u);
  EXPECT_DOUBLE_EQ(task.get_Completion(), 0.4);
  EXPECT_EQ(table.Values(), Expected(10, 1, 100, 4));
  table.ExpectIndexAgrees();
}

TEST(ApplyFormulaTest, NoRecordsOnlyClearsTheDirtyMark) {
  struct Case {
    char const* name;
    smart_ptr<I_RowSet> records;
  };
  Case const cases[] = {
      {"no set", nullptr},
      {"empty set", AllRecords(0)},
      {"empty array set", MakeNewRowSet(smart_ptr<I_Set>(new ArraySet(0)))},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    FormulaTable table(kFieldFlagIndexed, 3);
    table.field().get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(77);
    ASSERT_TRUE(table.field().get_IsDirty());
    AddFormula formula(100);
    ApplyFormula task(table.face(), formula, c.records, String(u"apply"));
    task.Run();
    EXPECT_FALSE(table.field().get_IsDirty());
    EXPECT_TRUE(formula.seen.empty());
    EXPECT_EQ(task.get_Total(), 0u);
    EXPECT_DOUBLE_EQ(task.get_Completion(), 0.0);
    EXPECT_EQ(task.get_State(), I_Task::kFinished);
    EXPECT_EQ(table.Values(), Expected(3, 1, 0, 0));
  }
}

TEST(ApplyFormulaTest, CalculatedFieldOnlyFinishes) {
  RealTable tables;
  smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"RecID * 7"), 7));
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(
      new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(method.get()))));
  smart_ptr<Field_Imp> calc = tables.Add(u"calc", kTypeLong, 0, properties);
  ASSERT_TRUE(calc->get_IsMethod());
  tables.AddBlankRecords(3);
  AddFormula formula(1);
  ApplyFormula task(smart_ptr<I_Field>(calc.get()), formula, AllRecords(3), String(u"apply"));
  task.Run();
  EXPECT_EQ(task.get_State(), I_Task::kFinished);
  EXPECT_TRUE(formula.seen.empty());
  EXPECT_EQ(task.get_Done(), 0u);
}

TEST(ApplyFormulaTest, TheTaskLetsGoOfItsFormulaWhenItGoes) {
  FormulaTable table(0, 2);
  AddFormula formula(1);
  {
    ApplyFormula task(table.face(), formula, AllRecords(2), String(u"apply"));
    EXPECT_EQ(formula.owner, &task);
  }
  EXPECT_EQ(formula.owner, nullptr);
}

// Slices of the records run by several threads, each holding the engine
// lock as every caller of a field does, end where one run over all ends.
TEST(ApplyFormulaTest, SlicesOnSeveralThreadsEndAsOneSerialRun) {
  constexpr uint32_t kRecords = 3000;
  constexpr uint32_t kThreads = 4;
  for (IndexCase const& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    FormulaTable serial(c.flags, kRecords, 7, 3);
    FormulaTable parallel(c.flags, kRecords, 7, 3);
    AddFormula serialFormula(kRecords * 3);
    ApplyFormula(serial.face(), serialFormula, AllRecords(kRecords), String(u"serial")).Run();

    std::vector<std::thread> threads;
    std::vector<uint32_t> done(kThreads, 0);
    for (uint32_t t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        smart_ptr<BitSet> slice(new BitSet(kRecords));
        for (uint32_t record = t + 1; record <= kRecords; record += kThreads) slice->Append(record);
        StGlobalEngineLock lock;
        AddFormula formula(kRecords * 3);
        ApplyFormula task(parallel.face(), formula, MakeNewRowSet(smart_ptr<I_Set>(slice.get())),
                          String(u"slice"));
        task.Run();
        done[t] = task.get_Done();
      });
    for (std::thread& thread : threads) thread.join();

    uint32_t total = 0;
    for (uint32_t count : done) total += count;
    EXPECT_EQ(total, kRecords);
    EXPECT_EQ(parallel.Values(), serial.Values());
    if (c.flags & kFieldFlagIndexed) {
      parallel.ExpectIndexAgrees();
      serial.ExpectIndexAgrees();
    }
  }
}

// ---- UseFormula

smart_ptr<I_Set> RecordsOf(Ids const& records, bool asArray) {
  if (asArray) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(records.size())));
    for (uint32_t record : records) set->Append(record);
    return smart_ptr<I_Set>(set.get());
  }
  smart_ptr<BitSet> set(new BitSet(100));
  for (uint32_t record : records) set->Append(record);
  return smart_ptr<I_Set>(set.get());
}

TEST(UseFormulaTest, StopsAtTheLimitOfAcceptedRecords) {
  struct Case {
    uint32_t limit;
    uint32_t accepted;
    uint32_t done;
  };
  // Values 1..10: records 2, 4, 6, ... are accepted.
  Case const cases[] = {{0, 5, 10}, {1, 1, 2}, {2, 2, 4}, {5, 5, 10}, {9, 5, 10}};
  for (Case const& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    FormulaTable table(0, 10);
    EvenTest test;
    UseFormula task(table.face(), test, RecordsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false), c.limit, nullptr,
                    String(u"use"));
    EXPECT_EQ(test.owner, &task);
    task.Run();
    EXPECT_EQ(test.walks, 1);
    EXPECT_EQ(task.get_Accepted(), c.accepted);
    EXPECT_EQ(task.get_Done(), c.done);
    EXPECT_EQ(test.seen.size(), c.done);
    EXPECT_EQ(task.get_State(), I_Task::kFinished);
  }
}

TEST(UseFormulaTest, ArraySetIsWalkedInOrderWithinTheTable) {
  FormulaTable table(0, 10);
  EvenTest test;
  UseFormula task(table.face(), test, RecordsOf({9, 2, 5, 40}, true), 0, nullptr, String(u"use"));
  EXPECT_EQ(task.get_Total(), 3u) << "record 40 is past the table's end";
  task.Run();
  EXPECT_EQ(test.seen, (Ids{2, 5, 9}));
  EXPECT_DOUBLE_EQ(task.get_Completion(), 1.0);
}

TEST(UseFormulaTest, UsesTheGivenValueBuffer) {
  FormulaTable table(0, 4);
  smart_ptr<I_Value> buffer = table.field().get_Value()->Clone(false);
  EvenTest test;
  UseFormula task(table.face(), test, RecordsOf({1, 3}, false), 0, buffer, String(u"use"));
  task.Run();
  ASSERT_EQ(test.buffers.size(), 2u);
  EXPECT_EQ(test.buffers[0], buffer.get());
  EXPECT_EQ(test.buffers[1], buffer.get());
  EXPECT_EQ(buffer->get_Long(), 3);
}

TEST(UseFormulaTest, ErrorOfTheTestGoesOnAndTheTaskFinishes) {
  FormulaTable table(0, 6);
  EvenTest test;
  test.failAt = 3;
  UseFormula task(table.face(), test, RecordsOf({1, 2, 3, 4, 5, 6}, false), 0, nullptr, String(u"use"));
  EXPECT_EQ(ErrorOf([&] { task.Run(); }), ERR_METHOD_ERROR);
  EXPECT_EQ(task.get_State(), I_Task::kFinished);
  EXPECT_EQ(task.get_Done(), 2u);
}

TEST(UseFormulaTest, NoRecordsNeverCallsTheTest) {
  FormulaTable table(0, 3);
  EvenTest test;
  UseFormula task(table.face(), test, nullptr, 0, nullptr, String(u"use"));
  task.Run();
  EXPECT_EQ(test.walks, 1) << "the walk is still announced";
  EXPECT_TRUE(test.seen.empty());
  EXPECT_DOUBLE_EQ(task.get_Completion(), 0.0);
  EXPECT_EQ(task.get_State(), I_Task::kFinished);
}

// The index of an indexed Long field is offered the whole walk; when it takes
// it, no record is read one by one. A field without index walks the records.
TEST(UseFormulaTest, IndexThatAnswersTheTestReplacesTheWalk) {
  struct Case {
    char const* name;
    uint16_t flags;
    bool answer;
    int asked;
    size_t tested;
  };
  Case const cases[] = {
      {"no index", 0, true, 0, 4},
      {"index takes the walk", kFieldFlagIndexed, true, 1, 0},
      {"index declines", kFieldFlagIndexed, false, 1, 4},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    FormulaTable table(c.flags, 4);
    EvenTest test;
    test.answerByIndex = c.answer;
    UseFormula task(table.face(), test, RecordsOf({1, 2, 3, 4}, false), 0, nullptr, String(u"use"));
    task.Run();
    EXPECT_EQ(test.indexAsked, c.asked);
    EXPECT_EQ(test.seen.size(), c.tested);
    EXPECT_EQ(task.get_Done(), 4u);
    if (c.asked != 0) {
      EXPECT_EQ(test.byIndex, (Ids{1, 2, 3, 4}));
    }
  }
}

TEST(UseFormulaTest, IndexOfATextFieldIsNotAskedToAnswer) {
  RealTable tables;
  smart_ptr<Field_Imp> text = tables.Add(u"s", kTypeString, kFieldFlagIndexed, RealTable::MaxLength(40));
  tables.AddRecord([&] { text->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"4")); });
  EvenTest test;
  test.answerByIndex = true;
  UseFormula task(smart_ptr<I_Field>(text.get()), test, RecordsOf({1}, false), 0, nullptr, String(u"use"));
  task.Run();
  EXPECT_EQ(test.indexAsked, 0);
  EXPECT_EQ(test.seen, Ids{1});
}

// A key missing from the index makes the removal fail as a corrupted index:
// the walk stops there with that error, and a unique index says in the
// warnings which record to look at.
TEST(ApplyFormulaTest, CorruptedIndexStopsTheWalkAndWarnsForAUniqueField) {
  struct Case {
    char const* name;
    uint16_t flags;
    size_t warnings;
  };
  Case const cases[] = {
      {"index", kFieldFlagIndexed, 0},
      {"unique index", kFieldFlagIndexed | kFieldFlagUnique, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    test::WarningsCollector warnings;
    FormulaTable table(c.flags, 5);
    smart_ptr<I_Value> key = table.field().get_Value()->Clone(false);
    key->put_Long(3);
    table.field().get_Storage()->get_Index(false)->RemoveKey(*key, 3);
    AddFormula formula(100);
    ApplyFormula task(table.face(), formula, AllRecords(5), String(u"apply"));
    EXPECT_EQ(ErrorOf([&] { task.Run(); }), ERR_INDEX_CORRUPTED);
    EXPECT_EQ(task.get_State(), I_Task::kFinished);
    EXPECT_EQ(table.Values(), Expected(5, 1, 100, 2));
    std::vector<std::string> const entries = warnings.Entries();
    ASSERT_EQ(entries.size(), c.warnings);
    if (c.warnings != 0) {
      EXPECT_EQ(
          entries[0].rfind("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique. : .T.n. "
                           "RecID: 3. Msg: ",
                           0),
          0u)
          << entries[0];
    }
  }
}

}  // namespace
}  // namespace tqr
