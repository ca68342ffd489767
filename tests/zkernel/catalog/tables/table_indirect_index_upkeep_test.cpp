// Changes made through an indirect table reach the base's indexes as the
// base's own changes do: an added, updated or deleted row leaves every index
// of the base table holding exactly the base's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace {

using test::MadeField;
using Rows = std::vector<uint32_t>;

// A stored base of two indexed Long columns k (nullable) and u (unique),
// records 1..6 holding k = 10 * id and u = id.
struct IndexedBase {
  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
  smart_ptr<Table> table{new Table(nullptr, String(u"base"), 41, kTableStorage_Separate)};
  smart_ptr<Field_Imp> k;
  smart_ptr<Field_Imp> u;
  smart_ptr<Table_Indirect> view;

  IndexedBase() {
    schema->CreateSystemTables();
    table->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    k = MadeField(*table, u"k", kTypeLong, kFieldFlagIndexed | kFieldFlagNullable);
    u = MadeField(*table, u"u", kTypeLong, kFieldFlagIndexed | kFieldFlagUnique);
    // The table's files, then its columns'.
    table->get_TableStorage()->Create();
    for (int32_t id = 1; id <= 6; ++id) {
      k->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(10 * id);
      u->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(id);
      table->AddRecord();
    }
    view = smart_ptr<Table_Indirect>(new Table_Indirect(table, String(u"v"), -2, kTableStorage_ArraySet));
    view->AddAllBaseFields();
    smart_ptr<ArraySet> rows(new ArraySet(0));
    for (uint32_t id : {5u, 2u, 4u}) rows->Append(id);
    dynamic_cast<TableStorage_ArraySet&>(*view->get_Storage()).put_SelectionArray(rows);
  }

  Rows Find(Field_Imp& field, int32_t value) {
    I_Index* index = field.get_Storage()->get_Index(false);
    if (!index) return {99999};
    smart_ptr<I_Value> key = field.get_Value()->Clone(false);
    key->put_Long(value);
    smart_ptr<BitSet> found = index->FindValue(*key, table->get_PhysicalRecordCount());
    Rows got;
    smart_ptr<I_SetIterator> walk = found ? found->MakeNewIterator() : nullptr;
    for (bool more = walk && walk->First(); more; more = walk->Next()) got.push_back(**walk);
    return got;
  }
  // Every base record found by its stored values in both indexes, and the
  // indexes hold no more pairs than records.
  void ExpectIndexesMatchTheRecords() {
    for (Field_Imp* field : {k.get(), u.get()}) {
      SCOPED_TRACE(std::string(field->get_Name().getBufferUtf8()));
      smart_ptr<I_Value> value = field->get_Value()->Clone(false);
      for (uint32_t id = 1; id <= table->get_PhysicalRecordCount(); ++id) {
        if (!table->get_RecordExists(id)) continue;
        field->ReadValueInto(id, *value);
        if (value->get_IsNull()) continue;
        Rows const found = Find(*field, value->get_Long());
        EXPECT_NE(std::find(found.begin(), found.end(), id), found.end())
            << "record " << id << " is not found by its value " << value->get_Long();
      }
      EXPECT_EQ(field->get_Storage()->get_Index(false)->get_KeyCount(), table->get_RecordCount());
    }
  }
};

TEST(IndirectIndexUpkeepTest, AnUpdatedRowMovesItsKeys) {
  IndexedBase b;
  ASSERT_TRUE(b.view->put_RecID(2));  // base record 2
  smart_ptr<I_Value> value = b.view->get_Field(1)->get_Value()->Clone(false);
  value->put_Long(777);
  b.view->get_Field(1)->put_Value(value);
  b.view->UpdateRecord(0);
  EXPECT_EQ(b.Find(*b.k, 777), (Rows{2}));
  EXPECT_EQ(b.Find(*b.k, 20), (Rows{})) << "the old key stayed";
  b.ExpectIndexesMatchTheRecords();
}

TEST(IndirectIndexUpkeepTest, AnAddedRowIsIndexedAndARefusedOneLeavesNoKeys) {
  IndexedBase b;
  b.view->SetBlank(kValueAccess_ForAdd);
  b.view->get_Field(1)->get_Value()->put_Long(555);
  b.view->get_Field(2)->get_Value()->put_Long(55);
  uint32_t const added = b.view->AddRecord();
  EXPECT_EQ(b.Find(*b.k, 555), (Rows{added}));
  EXPECT_EQ(b.Find(*b.u, 55), (Rows{added}));
  b.ExpectIndexesMatchTheRecords();

  // A repeated unique value is refused by the base: no key of it stays.
  b.view->SetBlank(kValueAccess_ForAdd);
  b.view->get_Field(1)->get_Value()->put_Long(666);
  b.view->get_Field(2)->get_Value()->put_Long(55);
  EXPECT_ANY_THROW(b.view->AddRecord());
  EXPECT_EQ(b.Find(*b.k, 666), (Rows{}));
  EXPECT_EQ(b.view->get_Rows(), (Rows{5, 2, 4, added}));
  b.ExpectIndexesMatchTheRecords();
}

TEST(IndirectIndexUpkeepTest, DeletedRowsTakeTheirKeysAlong) {
  struct DeleteCase {
    char const* mName;
    std::function<void(Table_Indirect&)> mDelete;
    Rows mGone;
  };
  DeleteCase const cases[] = {
      {"one row", [](Table_Indirect& view) { view.DeleteRecord(3); }, {4}},
      {"a set of rows",
       [](Table_Indirect& view) {
         smart_ptr<ArraySet> rows(new ArraySet(0));
         rows->Append(1);
         rows->Append(2);
         view.DeleteAllRecords(smart_ptr<I_Set>(rows.get()));
       },
       {5, 2}},
      {"every row", [](Table_Indirect& view) { view.DeleteAllRecords(nullptr); }, {5, 2, 4}},
  };
  for (DeleteCase const& row : cases) {
    SCOPED_TRACE(row.mName);
    IndexedBase b;
    row.mDelete(*b.view);
    for (uint32_t id : row.mGone) {
      EXPECT_EQ(b.Find(*b.k, 10 * static_cast<int32_t>(id)), (Rows{})) << "record " << id;
      EXPECT_EQ(b.Find(*b.u, static_cast<int32_t>(id)), (Rows{})) << "record " << id;
    }
    b.ExpectIndexesMatchTheRecords();
  }
}

// Changes through the rows, made while a change journal is current, are
// taken back in the base by undoing the journal: those the base makes itself
// (a row updated, added or deleted) and the values the view writes into the
// columns it shares with the base (every row updated at once).
TEST(IndirectIndexUpkeepTest, AJournalTakesBackWhatTheRowsChangedInTheBase) {
  IndexedBase b;
  ChangeJournal journal;
  {
    struct Current {
      explicit Current(ChangeJournal* journal) { ChangeJournal::put_Current(journal); }
      ~Current() { ChangeJournal::put_Current(nullptr); }
      Current(Current const&) = delete;
      Current& operator=(Current const&) = delete;
    } const current(&journal);
    smart_ptr<I_Value> value = b.view->get_Field(1)->get_Value()->Clone(false);
    ASSERT_TRUE(b.view->put_RecID(1));  // base record 5
    value->put_Long(501);
    b.view->get_Field(1)->put_Value(value);
    b.view->UpdateRecord(0);
    value->put_Long(900);
    b.view->get_Field(1)->put_Value(value);
    b.view->UpdateAllRecords(nullptr);
    ASSERT_EQ(b.Find(*b.k, 900), (Rows{2, 4, 5}));
    b.view->SetBlank(kValueAccess_ForAdd);
    b.view->get_Field(1)->get_Value()->put_Long(70);
    b.view->get_Field(2)->get_Value()->put_Long(7);
    ASSERT_EQ(b.view->AddRecord(), 7u);
    b.view->DeleteRecord(2);  // base record 2
    ASSERT_FALSE(b.table->get_RecordExists(2));
  }
  EXPECT_FALSE(journal.UndoAll());
  EXPECT_TRUE(journal.get_IsEmpty());
  EXPECT_EQ(b.table->get_RecordCount(), 6u);
  EXPECT_FALSE(b.table->get_RecordExists(7)) << "the added row stayed";
  smart_ptr<I_Value> value = b.k->get_Value()->Clone(false);
  for (uint32_t id = 1; id <= 6; ++id) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(b.table->get_RecordExists(id));
    b.k->ReadValueInto(id, *value);
    EXPECT_EQ(value->get_Long(), 10 * static_cast<int32_t>(id));
    b.u->ReadValueInto(id, *value);
    EXPECT_EQ(value->get_Long(), static_cast<int32_t>(id));
  }
  EXPECT_EQ(b.Find(*b.k, 900), (Rows{}));
  b.ExpectIndexesMatchTheRecords();
}

}  // namespace
}  // namespace tqr
