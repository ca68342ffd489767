// The index upkeep of a table's record changes and its compound indexes:
// keys follow adds, updates and deletes all or nothing (a failing index
// passes its error on and leaves no half-moved keys behind), the
// IndexChanges switch, and the life of compound indexes (creation, schema,
// loading, removal, rebuilding, throwing out).
#include "zkernel/catalog/tables/table_indexes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "support/record_change.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace table_indexes_test {
namespace {

using test::ErrorOf;

using test::MadeField;

// A table of no database; its schema part holds what it stores, so that it
// can be read back.
class StoredTable final : public Table {
 public:
  explicit StoredTable(I_DatabaseEx* database = nullptr, int32_t id = 7)
      : Table(database, String(u"T"), id, kTableStorage_Separate) {}
};

// Table T with the Long fields a, b and c; `flags` per field.
struct Fixture {
  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
  smart_ptr<StoredTable> table{new StoredTable()};
  std::vector<smart_ptr<Field_Imp>> fields;

  explicit Fixture(std::vector<uint16_t> const& flags = {0, 0, 0}, smart_ptr<StoredTable> made = nullptr) {
    if (made) table = made;
    schema->CreateSystemTables();
    table->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    char16_t name[2] = {u'a', 0};
    for (uint16_t f : flags) {
      smart_ptr<Field_Imp> field =
          MadeField(*table, name, kTypeLong, static_cast<uint16_t>(f | kFieldFlagNullable));
      fields.push_back(field);
      ++name[0];
    }
    // The table's files, then its columns'.
    table->get_TableStorage()->Create();
  }
  ~Fixture() { table->DropCompoundIndexes(); }

  void Set(std::vector<std::optional<int32_t>> const& values, EValueAccess access) {
    for (size_t i = 0; i < values.size(); ++i) {
      I_Value* value = fields[i]->get_ValueForUpdate(access);
      if (values[i])
        value->put_Long(*values[i]);
      else
        value->put_IsNull(true);
    }
  }
  uint32_t Add(std::vector<std::optional<int32_t>> const& values) {
    Set(values, kValueAccess_ForAdd);
    try {
      return table->AddRecord();
    } catch (xException const&) {
      for (auto const& field : fields) field->put_IsDirty(false);
      throw;
    }
  }
  // Changes the values of the record as a record change that puts the old
  // values back when the keys fail; nullopt entries stay as they are.
  void Update(uint32_t recID, std::vector<std::optional<int32_t>> const& values) {
    table->put_RecID(recID);
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i]) fields[i]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(*values[i]);
    test::WriteChangedRecord(*table, fields, recID);
  }
  void Delete(uint32_t recID) { table->DeleteRecord(recID); }

  I_Index* FieldIndex(size_t i) { return fields[i]->get_Storage()->get_Index(false); }
  // The records the field index holds for the value.
  std::vector<uint32_t> FieldKeys(size_t i, int32_t value) {
    I_Index* index = FieldIndex(i);
    if (!index) return {};
    smart_ptr<I_Value> key = fields[i]->get_Value()->Clone(false);
    key->put_Long(value);
    return Members(index->FindValue(*key, table->get_PhysicalRecordCount()));
  }
  // The records a compound index holds for the values.
  std::vector<uint32_t> CompoundKeys(I_Index* index, std::vector<std::optional<int32_t>> const& values) {
    auto* paged = dynamic_cast<Index_Imp*>(index);
    smart_ptr<I_Value> key = paged->get_Value()->Clone(false);
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    for (size_t n = 0; n < values.size(); ++n) {
      smart_ptr<I_Value> part = compound->get_SubValue(static_cast<uint16_t>(n + 1));
      if (values[n])
        part->put_Long(*values[n]);
      else
        part->put_IsNull(true);
    }
    return Members(index->FindValue(*key, table->get_PhysicalRecordCount()));
  }
  static std::vector<uint32_t> Members(smart_ptr<BitSet> const& set) {
    std::vector<uint32_t> members;
    if (set)
      for (uint32_t n = 1; n <= set->get_Count(); ++n) members.push_back(set->FindNth_1_Bit(n));
    return members;
  }
  std::vector<I_Field*> Of(std::vector<size_t> const& positions) {
    std::vector<I_Field*> chosen;
    for (size_t p : positions) chosen.push_back(fields[p].get());
    return chosen;
  }
};

using Records = std::vector<uint32_t>;

// Runs `body` over table T of a database on disk, made for it and closed
// after it.
void OnDisk(std::function<void(Fixture&)> const& body) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "db.zdb").c_str())));
  database->Create();
  {
    Fixture t({0, 0, 0},
              smart_ptr<StoredTable>(new StoredTable(database.get(), database->GetNextTableID(false))));
    body(t);
    database->RemoveTable(t.table.get());
  }
  database->Close();
}

TEST(TableIndexUpkeepTest, KeysFollowAddUpdateAndDelete) {
  Fixture t({kFieldFlagIndexed, 0, 0});
  smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), false);
  uint32_t const r1 = t.Add({1, 10, 0});
  uint32_t const r2 = t.Add({2, 20, 0});
  EXPECT_EQ(t.FieldKeys(0, 1), Records{r1});
  EXPECT_EQ(t.CompoundKeys(ab.get(), {2, 20}), Records{r2});

  t.Update(r2, {1, std::nullopt, std::nullopt});
  EXPECT_EQ(t.FieldKeys(0, 1), (Records{r1, r2}));
  EXPECT_EQ(t.FieldKeys(0, 2), Records{});
  EXPECT_EQ(t.CompoundKeys(ab.get(), {1, 20}), Records{r2});
  EXPECT_EQ(t.CompoundKeys(ab.get(), {2, 20}), Records{});

  // A change of a field no index covers moves no key.
  t.Update(r1, {std::nullopt, std::nullopt, 5});
  EXPECT_EQ(t.CompoundKeys(ab.get(), {1, 10}), Records{r1});

  t.Delete(r1);
  EXPECT_EQ(t.FieldKeys(0, 1), Records{r2});
  EXPECT_EQ(t.CompoundKeys(ab.get(), {1, 10}), Records{});
  EXPECT_EQ(ab->get_KeyCount(), 1u);
}

// A compound index that refuses a key stops the record change: its error
// goes on, and the field keys the change had already added are taken back,
// so that no record is reported saved with a key missing.
TEST(TableIndexUpkeepTest, ACompoundIndexThatRefusesAKeyStopsTheChangeAndLeavesNoKeys) {
  Fixture t({kFieldFlagIndexed, 0, 0});
  smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), true);
  // The index's own refusal, beneath the owning constraint's check.
  t.table->get_ConstraintByName(String(u"ab"))->put_IsEnabled(false);
  uint32_t const r1 = t.Add({1, 10, 0});
  uint32_t const r2 = t.Add({2, 20, 0});

  EXPECT_EQ(ErrorOf([&] { t.Add({1, 10, 0}); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(t.table->get_RecordCount(), 2u);
  EXPECT_EQ(t.FieldKeys(0, 1), Records{r1});
  EXPECT_EQ(ab->get_KeyCount(), 2u);

  // The same through the table's own update.
  t.table->put_RecID(r2);
  t.fields[0]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(1);
  t.fields[1]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(10);
  EXPECT_EQ(ErrorOf([&] { t.table->UpdateRecord(r2); }), ERR_INDEX_UNIQUE_VIOLATION);
  for (auto const& field : t.fields) field->put_IsDirty(false);
  EXPECT_EQ(t.FieldKeys(0, 2), Records{r2});
  EXPECT_EQ(t.CompoundKeys(ab.get(), {2, 20}), Records{r2});
  smart_ptr<I_Value> kept = t.fields[1]->get_Value()->Clone(false);
  t.fields[1]->ReadValueInto(r2, *kept);
  EXPECT_EQ(kept->get_Long(), 20);

  // An update into a taken key: the old keys are back, the values too.
  EXPECT_EQ(ErrorOf([&] { t.Update(r2, {1, 10, std::nullopt}); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(t.FieldKeys(0, 2), Records{r2});
  EXPECT_EQ(t.FieldKeys(0, 1), Records{r1});
  EXPECT_EQ(t.CompoundKeys(ab.get(), {2, 20}), Records{r2});
  EXPECT_EQ(ab->get_KeyCount(), 2u);
  smart_ptr<I_Value> stored = t.fields[0]->get_Value()->Clone(false);
  t.fields[0]->ReadValueInto(r2, *stored);
  EXPECT_EQ(stored->get_Long(), 2);
}

// A field index that fails (here an index that refuses every further key)
// is no reason to report the record saved: the error goes on, and the keys
// of the record's other indexes are taken back.
TEST(TableIndexUpkeepTest, AFieldIndexThatFailsPassesItsErrorOn) {
  test::IndexStandInScope standIns;
  Fixture t({0, kFieldFlagIndexed, 0});
  smart_ptr<I_Index> ca = t.table->CreateCompoundIndex(String(u"ca"), t.Of({2, 0}), false);
  uint32_t const r1 = t.Add({1, 10, 100});
  ASSERT_TRUE(t.FieldIndex(1));
  test::IndexStandIn::FailInsertAfter = 1;

  EXPECT_EQ(ErrorOf([&] { t.Add({2, 20, 200}); }), ERR_INDEX_ERROR);
  EXPECT_EQ(t.table->get_RecordCount(), 1u);
  EXPECT_EQ(ca->get_KeyCount(), 1u);

  // Now every key is refused, also the old key going back: the compound
  // index gets its old key back all the same.
  test::IndexStandIn::FailInsertAfter = 0;
  EXPECT_EQ(ErrorOf([&] { t.Update(r1, {std::nullopt, 11, 101}); }), ERR_INDEX_ERROR);
  EXPECT_EQ(t.CompoundKeys(ca.get(), {100, 1}), Records{r1});
  EXPECT_EQ(t.CompoundKeys(ca.get(), {101, 1}), Records{});
}

// A compound index whose key cannot be put back after a record change
// failed is marked invalid, in memory and in its file: the change reports
// its own error, later changes leave the index alone, searches refuse it
// until it is rebuilt, and the rebuild brings every record's key back.
TEST(TableIndexUpkeepTest, ACompoundKeyThatCannotBePutBackLeavesItsIndexInvalidUntilRebuilt) {
  // The compound index ca writes its pages to a file whose writes can be
  // made to fail; it keeps one page in memory and writes a changed page
  // when it reads another.
  test::CrashDisk disk;
  Fixture t;
  smart_ptr<Index_Imp> ca = CreateCompoundIndex(
      t.Of({2, 0}), smart_ptr<I_File>(new test::CrashFile(disk, "ca")), String(u"ca"), false, 0);
  // After it, a unique index over a that refuses a taken value itself.
  smart_ptr<Index_Imp> unique =
      CreateCompoundIndex(t.Of({0}), smart_ptr<I_File>(new File_RAM()), String(u"unique_a"), true, 0);
  for (Index_Imp* index : {ca.get(), unique.get()}) {
    index->Create();
    t.table->AddCompoundIndex(smart_ptr<I_Index>(index));
  }
  // The first and the last key of ca lie on different pages.
  constexpr int32_t kRecords = 2000;
  for (int32_t i = 1; i <= kRecords; ++i) t.Add({i, i, 1000 + i});
  uint32_t const r1 = 1;
  ASSERT_EQ(t.CompoundKeys(ca.get(), {1001, 1}), Records{r1});
  ASSERT_GT(ca->get_LogicalPageCount(), 3u);

  // r1's key leaves ca's first page and a new one enters its last page,
  // which writes the first page; the unique index refuses a = 2; going
  // back to the first page writes the last one.
  auto change = [&] { t.Update(r1, {2, std::nullopt, 1000 + kRecords + 1}); };
  ca->Flush();
  disk.PlanFailureAt(0);
  EXPECT_EQ(ErrorOf(change), ERR_INDEX_UNIQUE_VIOLATION);
  uint64_t const writes = disk.get_Attempts();
  ASSERT_GE(writes, 2u);
  ASSERT_TRUE(ca->get_IsValid()) << "put back as it was";
  ASSERT_EQ(t.CompoundKeys(ca.get(), {1001, 1}), Records{r1});
  ASSERT_EQ(t.CompoundKeys(ca.get(), {1000 + kRecords + 1, 2}), Records{});

  ca->Flush();
  disk.PlanFailureAt(writes);
  EXPECT_EQ(ErrorOf(change), ERR_INDEX_UNIQUE_VIOLATION) << "the change's own error";
  EXPECT_FALSE(ca->get_IsValid());
  EXPECT_TRUE(unique->get_IsValid());
  ca->Close();
  ca->Open();
  EXPECT_FALSE(ca->get_IsValid()) << "the file says so too";

  uint32_t const added = t.Add({0, 0, 5000});
  EXPECT_FALSE(ca->get_IsValid()) << "no change touches it";
  EXPECT_EQ(ErrorOf([&] { t.CompoundKeys(ca.get(), {1001, 1}); }), ERR_INDEX_BUILD);

  t.table->ReindexCompoundIndex(ca.get());
  EXPECT_TRUE(ca->get_IsValid());
  EXPECT_EQ(t.CompoundKeys(ca.get(), {1001, 1}), Records{r1}) << "r1 kept its old values";
  EXPECT_EQ(t.CompoundKeys(ca.get(), {5000, 0}), Records{added});
  EXPECT_EQ(ca->get_KeyCount(), static_cast<uint32_t>(kRecords + 1));
}

TEST(TableIndexUpkeepTest, WithIndexChangesOffOnlyUniqueIndexesFollowAndSwitchingOnRebuilds) {
  Fixture t({kFieldFlagIndexed | kFieldFlagUnique, kFieldFlagIndexed, 0});
  uint32_t const r1 = t.Add({1, 10, 0});
  ASSERT_TRUE(t.FieldIndex(1));

  t.table->put_IndexChanges(false);
  EXPECT_FALSE(t.table->get_IndexChanges());
  EXPECT_EQ(t.FieldIndex(1), nullptr);
  // The unique field's own constraint refuses the duplicate the unique index still finds.
  EXPECT_EQ(ErrorOf([&] { t.Add({1, 11, 0}); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  uint32_t const r2 = t.Add({2, 10, 0});
  // No index of b is made meanwhile: it would miss the records added later.
  EXPECT_EQ(t.fields[1]->get_Storage()->get_Index(true), nullptr);
  uint32_t const r3 = t.Add({3, 10, 0});

  t.table->put_IndexChanges(true);
  EXPECT_EQ(t.FieldKeys(1, 10), (Records{r1, r2, r3}));
  EXPECT_EQ(t.FieldKeys(0, 2), Records{r2});
}

TEST(TableIndexUpkeepTest, CountsAndSizes) {
  Fixture t({kFieldFlagIndexed, kFieldFlagIndexed | kFieldFlagUnique, 0});
  t.Add({1, 10, 0});
  EXPECT_EQ(t.table->get_IndexCount(), 2u);
  uint64_t const fieldsOnly = t.table->get_IndexesSize();
  EXPECT_GT(fieldsOnly, 0u);
  smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), false);
  EXPECT_EQ(t.table->get_IndexCount(), 2u);
  EXPECT_EQ(t.table->get_IndexesSize(), fieldsOnly + ab->get_Size());
}

TEST(TableCompoundIndexTest, ListLookUpsAndChecks) {
  Fixture t;
  smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), false);
  smart_ptr<I_Index> ba = t.table->CreateCompoundIndex(String(u"ba"), t.Of({1, 0}), false);
  EXPECT_EQ(t.table->get_CompoundIndexCount(), 2u);
  EXPECT_EQ(t.table->get_CompoundIndex(0), nullptr);
  EXPECT_EQ(t.table->get_CompoundIndex(1), ab);
  EXPECT_EQ(t.table->get_CompoundIndex(3), nullptr);
  EXPECT_EQ(t.table->get_CompoundIndexByFirstField(t.fields[1].get()), ba);
  EXPECT_EQ(t.table->get_CompoundIndexByFirstField(t.fields[2].get()), nullptr);

  EXPECT_EQ(ErrorOf([&] { t.table->CheckFieldNotInCompoundIndex(t.fields[0].get()); }),
            ERR_COMPOUND_INDEX_EXISTS);
  EXPECT_EQ(ErrorOf([&] { t.table->CheckFieldNotInCompoundIndex(t.fields[2].get()); }), 0u);

  for (char16_t const* name : {u"", u"AB"}) {
    SCOPED_TRACE(std::string(String(name).getBufferUtf8()));
    try {
      t.table->CheckCompoundIndexName(String(name));
      ADD_FAILURE() << "the name was taken";
    } catch (xConstraintError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_CONSTRAINT_NAME_NOT_UNIQUE);
      EXPECT_EQ(error.get_Param(1), String(name));
    }
  }
  EXPECT_EQ(ErrorOf([&] {
              t.table->CreateCompoundIndex(String(u"Ab"), t.Of({2, 0}), false);
            }),
            ERR_CONSTRAINT_NAME_NOT_UNIQUE);
  EXPECT_EQ(t.table->get_CompoundIndexCount(), 2u);
}

// A new index is filled from the records there; a unique one that the
// records break is not made.
TEST(TableCompoundIndexTest, CreationFillsFromTheRecords) {
  Fixture t;
  uint32_t const r1 = t.Add({1, 10, 0});
  uint32_t const r2 = t.Add({1, 10, 0});
  smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), false);
  EXPECT_EQ(t.CompoundKeys(ab.get(), {1, 10}), (Records{r1, r2}));
  EXPECT_EQ(ErrorOf([&] {
              t.table->CreateCompoundIndex(String(u"u"), t.Of({0, 1}), true);
            }),
            ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(t.table->get_CompoundIndexCount(), 1u);
}

// Each index keeps its place in the list through a rebuild, and the ones
// after a removed index still hold every key.
TEST(TableCompoundIndexTest, RebuildAndRemovalKeepOrderAndKeys) {
  Fixture t;
  std::vector<smart_ptr<I_Index>> made;
  for (auto const& [name, positions] : std::vector<std::pair<char16_t const*, std::vector<size_t>>>{
           {u"ab", {0, 1}}, {u"bc", {1, 2}}, {u"ca", {2, 0}}})
    made.push_back(t.table->CreateCompoundIndex(String(name), t.Of(positions), false));
  uint32_t const r1 = t.Add({1, 2, 3});
  uint32_t const r2 = t.Add({4, 5, 6});

  t.table->ReindexCompoundIndexes();
  ASSERT_EQ(t.table->get_CompoundIndexCount(), 3u);
  for (uint32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.table->get_CompoundIndex(i), made[i - 1]);
    EXPECT_EQ(t.table->get_CompoundIndex(i)->get_KeyCount(), 2u);
  }
  EXPECT_EQ(t.CompoundKeys(made[1].get(), {5, 6}), Records{r2});

  t.table->RemoveCompoundIndex(made[0].get());
  ASSERT_EQ(t.table->get_CompoundIndexCount(), 2u);
  EXPECT_EQ(t.CompoundKeys(t.table->get_CompoundIndex(1).get(), {2, 3}), Records{r1});
  EXPECT_EQ(t.CompoundKeys(t.table->get_CompoundIndex(2).get(), {6, 4}), Records{r2});
  // The fields of the removed index are free again.
  EXPECT_EQ(t.table->get_CompoundIndexByFirstField(t.fields[0].get()), nullptr);
  uint32_t const r3 = t.Add({7, 8, 9});
  EXPECT_EQ(t.CompoundKeys(t.table->get_CompoundIndex(2).get(), {9, 7}), Records{r3});
}

// A thrown-out index stays listed; no record change touches it, searches
// refuse it, and a rebuild brings it back complete.
TEST(TableCompoundIndexTest, AThrownOutIndexIsRebuiltBeforeUse) {
  Fixture t;
  smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), false);
  uint32_t const r1 = t.Add({1, 2, 3});
  t.table->ThrowOutCompoundIndexes();
  EXPECT_EQ(t.table->get_CompoundIndexCount(), 1u);
  uint32_t const r2 = t.Add({1, 2, 0});
  EXPECT_EQ(ErrorOf([&] { t.CompoundKeys(ab.get(), {1, 2}); }), ERR_INDEX_BUILD);
  t.table->ReindexCompoundIndex(ab.get());
  EXPECT_EQ(t.CompoundKeys(ab.get(), {1, 2}), (Records{r1, r2}));
}

TEST(TableCompoundIndexTest, TheSchemaKeepsTheDefinitionAndLoadingRebuildsALostFile) {
  Fixture t;
  uint32_t const r1 = t.Add({1, 2, 3});
  smart_ptr<I_Index> ca = t.table->CreateCompoundIndex(String(u"ca"), t.Of({2, 0}), true);
  auto* part = dynamic_cast<I_SchemaStorable_Impl*>(dynamic_cast<Index_Imp&>(*ca).get_SchemaStorable());
  ASSERT_TRUE(part);
  int32_t const item = part->get_SchemaID();
  ASSERT_NE(item, 0);
  EXPECT_EQ(std::string(part->ReadSchemaString(kCompoundIndexProp_Name).getBufferUtf8()), "ca");
  EXPECT_EQ(part->ReadSchemaInt(kCompoundIndexProp_Unique), 1);
  EXPECT_EQ(std::string(part->ReadSchemaString(kCompoundIndexProp_Items).getBufferUtf8()), "c,a,");

  // The table forgets the index (its file in memory goes with it) and
  // loads it from the schema: made again from the records.
  t.table->DropCompoundIndexes();
  smart_ptr<I_Index> loaded = t.table->LoadCompoundIndex(item);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(t.table->get_CompoundIndex(1), loaded);
  EXPECT_TRUE(loaded->get_IsUniqueIndex());
  EXPECT_EQ(t.CompoundKeys(loaded.get(), {3, 1}), Records{r1});

  t.table->RemoveCompoundIndex(loaded.get());
  EXPECT_EQ(t.table->get_CompoundIndexCount(), 0u);
  I_SchemaStorable_Impl gone(t.table.get());
  gone.put_SchemaID(item);
  EXPECT_TRUE(gone.ReadSchemaString(kCompoundIndexProp_Name).isEmpty());
}

// The file of the index at list position n is file n of the table: after
// a removal the indexes that followed move into the files of their new
// positions, so that loading them in list order opens each its own file.
TEST(TableCompoundIndexTest, OnDiskTheIndexesAfterARemovalLoadFromTheirOwnFiles) {
  OnDisk([](Fixture& t) {
    std::vector<smart_ptr<I_Index>> made;
    for (auto const& [name, positions] : std::vector<std::pair<char16_t const*, std::vector<size_t>>>{
             {u"ab", {0, 1}}, {u"bc", {1, 2}}, {u"ca", {2, 0}}})
      made.push_back(t.table->CreateCompoundIndex(String(name), t.Of(positions), false));
    uint32_t const r1 = t.Add({1, 2, 3});
    uint32_t const r2 = t.Add({4, 5, 6});
    std::vector<int32_t> items;
    for (auto const& index : made) {
      auto* part =
          dynamic_cast<I_SchemaStorable_Impl*>(dynamic_cast<Index_Imp&>(*index).get_SchemaStorable());
      items.push_back(part->get_SchemaID());
    }
    t.table->RemoveCompoundIndex(made[0].get());
    made.clear();

    // The table forgets its indexes and loads them back in list order.
    t.table->DropCompoundIndexes();
    smart_ptr<I_Index> bc = t.table->LoadCompoundIndex(items[1]);
    smart_ptr<I_Index> ca = t.table->LoadCompoundIndex(items[2]);
    ASSERT_TRUE(bc && ca);
    EXPECT_EQ(t.CompoundKeys(bc.get(), {2, 3}), Records{r1});
    EXPECT_EQ(t.CompoundKeys(ca.get(), {6, 4}), Records{r2});
    EXPECT_EQ(bc->get_KeyCount(), 2u);
    EXPECT_EQ(ca->get_KeyCount(), 2u);
  });
}

// A build broken off by a crash leaves its mark in the index's file; the
// table that loads such an index builds it again from the records instead of
// answering from a file that may miss some of their keys.
TEST(TableCompoundIndexTest, OnDiskAHalfBuiltIndexIsBuiltAgainWhenLoaded) {
  OnDisk([](Fixture& t) {
    smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), false);
    uint32_t const r1 = t.Add({1, 2, 3});
    uint32_t const r2 = t.Add({1, 2, 4});
    auto& paged = dynamic_cast<Index_Imp&>(*ab);
    int32_t const item = dynamic_cast<I_SchemaStorable_Impl*>(paged.get_SchemaStorable())->get_SchemaID();
    // What a crash during a build leaves: the mark in the file's header.
    paged.put_IsValid(false);
    ab = nullptr;

    t.table->DropCompoundIndexes();
    smart_ptr<I_Index> loaded = t.table->LoadCompoundIndex(item);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(dynamic_cast<Index_Imp&>(*loaded).get_IsValid());
    EXPECT_EQ(t.CompoundKeys(loaded.get(), {1, 2}), (Records{r1, r2}));
  });
}

// An index whose constraint cannot be made while it loads is left out, its
// file kept; the records it then misses are built into it at the next load
// instead of being answered from its stale keys.
TEST(TableCompoundIndexTest, OnDiskAnIndexLeftOutOfALoadIsBuiltAgainAtTheNext) {
  OnDisk([](Fixture& t) {
    smart_ptr<I_Index> ab = t.table->CreateCompoundIndex(String(u"ab"), t.Of({0, 1}), false);
    uint32_t const r1 = t.Add({1, 2, 3});
    int32_t const item =
        dynamic_cast<I_SchemaStorable_Impl*>(dynamic_cast<Index_Imp&>(*ab).get_SchemaStorable())
            ->get_SchemaID();
    ab = nullptr;
    t.table->DropCompoundIndexes();

    // Another constraint holds the index's name: its own cannot be made.
    smart_ptr<I_Constraint> holder(
        new Constraint_Index(String(u"ab"), kConstraintLevel_Table, t.fields[2].get(), false));
    t.table->AddConstraint(holder);
    EXPECT_EQ(ErrorOf([&] { t.table->LoadCompoundIndex(item); }), ERR_CONSTRAINT_NAME_NOT_UNIQUE);
    EXPECT_EQ(t.table->get_CompoundIndexCount(), 0u);
    uint32_t const r2 = t.Add({1, 2, 4});
    t.table->RemoveConstraint(holder.get());

    smart_ptr<I_Index> loaded = t.table->LoadCompoundIndex(item);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(t.CompoundKeys(loaded.get(), {1, 2}), (Records{r1, r2}));
  });
}

TEST(TableCompoundIndexTest, ItemsTextRoundTrips) {
  auto names = [](std::vector<char16_t const*> const& texts) {
    std::vector<String> made;
    for (char16_t const* text : texts) made.emplace_back(text);
    return made;
  };
  struct Case {
    char const* what;
    std::vector<char16_t const*> index;
    std::vector<char16_t const*> table;
  };
  Case const cases[] = {
      {"plain names", {u"a", u"bc"}, {u"bc", u"a"}},
      {"a name holding a comma", {u"x,y", u"b"}, {u"b", u"x,y", u"x"}},
      {"a name ending in a comma", {u"x,", u"y"}, {u"x", u"y", u"x,"}},
      {"a shorter name where the longer leaves no names", {u"x", u"y,z"}, {u"x", u"x,y", u"y,z"}},
      {"names of another case", {u"A"}, {u"a"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    String const items = JoinCompoundIndexItems(names(c.index));
    std::vector<String> const read = SplitCompoundIndexItems(items, names(c.table));
    ASSERT_EQ(read.size(), c.index.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].caseCompare(String(c.index[i])), 0) << i;
  }
  EXPECT_EQ(std::string(JoinCompoundIndexItems(names({u"a", u"bc"})).getBufferUtf8()), "a,bc,");
  EXPECT_TRUE(SplitCompoundIndexItems(String(), names({u"a"})).empty());
  // A text naming a field the table lacks is cut at its commas.
  EXPECT_EQ(SplitCompoundIndexItems(String(u"x,,y"), names({u"a"})), names({u"x", u"y"}));
}

}  // namespace
}  // namespace table_indexes_test
}  // namespace tqr
