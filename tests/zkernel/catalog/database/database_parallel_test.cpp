// Reindex and diagnose of a whole database with their parallel switches on
// and off: the fields' indexes are rebuilt from their columns, and damage is
// found, the same either way.

#include "database_on_disk.h"
#include "support/formula_hooks.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/storage/table_storage/table_storage.h"

namespace tqr {
namespace {

using test::AddLongs;
using test::Native;

// Two tables of two indexed fields, records (n, 10 n) for n = 1 to 6.
void Fill(Database& database,
          smart_ptr<I_Table> (*make)(Database&, char16_t const*, std::vector<char16_t const*> const&)) {
  for (char16_t const* name : {u"first", u"second"}) {
    smart_ptr<I_Table> table = make(database, name, {u"a", u"b"});
    table->get_Field(1)->put_Indexed(true);
    table->get_Field(2)->put_Indexed(true);
    for (int32_t n = 1; n <= 6; ++n) AddLongs(table, {n, 10 * n});
  }
}

// The records whose field holds the value, by the field's index.
std::vector<uint32_t> Found(smart_ptr<I_Table> const& table, uint16_t position, int32_t value) {
  smart_ptr<I_Field> field = table->get_Field(position);
  smart_ptr<I_Value> wanted = field->get_Value()->Clone(false);
  wanted->put_Long(value);
  return Table::IDsOf(dynamic_cast<Field_Imp&>(*field).FindValue(*wanted, nullptr, 0));
}

// The field's index claims record 1 also holds the value.
void PlantKey(smart_ptr<I_Table> const& table, uint16_t position, int32_t value) {
  auto& field = dynamic_cast<Field_Imp&>(*table->get_Field(position));
  I_Index* index = field.get_Storage()->get_Index(true);
  ASSERT_NE(index, nullptr);
  smart_ptr<I_Value> key = field.get_Value()->Clone(false);
  key->put_Long(value);
  index->InsertKey(*key, 1);
}

class DatabaseParallel : public test::DatabaseOnDisk {};

TEST_P(DatabaseParallel, ParallelReindexRebuildsEveryIndexAsTheSerialOneDoes) {
  std::vector<std::vector<std::vector<uint32_t>>> results;
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    smart_ptr<Database> database = OnDisk();
    database->Create();
    Fill(*database, &MakeTable);
    std::vector<smart_ptr<I_Table>> const tables = {database->get_Table(String(u"first")),
                                                    database->get_Table(String(u"second"))};
    for (smart_ptr<I_Table> const& table : tables) {
      PlantKey(table, 1, 99);
      PlantKey(table, 2, 990);
    }
    ASSERT_EQ(Found(tables[0], 1, 99), std::vector<uint32_t>{1}) << "the planted key is found";
    database->put_ReindexMTFlag(parallel);
    database->Reindex();
    std::vector<std::vector<uint32_t>> found;
    for (smart_ptr<I_Table> const& table : tables)
      for (uint16_t position : {1, 2}) {
        SCOPED_TRACE(position);
        EXPECT_TRUE(Found(table, position, position == 1 ? 99 : 990).empty()) << "the index was rebuilt";
        for (int32_t n = 1; n <= 6; ++n) found.push_back(Found(table, position, position == 1 ? n : 10 * n));
      }
    for (size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(found[i], std::vector<uint32_t>{static_cast<uint32_t>(i % 6 + 1)});
    }
    EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));
    results.push_back(found);
    database->ThrowOut();
  }
  EXPECT_EQ(results[0], results[1]);
}

// A calculated field reads the fields its formula names while their own
// indexes are rebuilt: each calculated index is made of its formula's values,
// a formula over another formula's field and NULLs among them too.
TEST_P(DatabaseParallel, ParallelReindexRebuildsCalculatedFieldsFromTheValuesTheyRead) {
  test::FormulaHooks const hooks(&test::ParseColumnName, &MakeSqlMethod);
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> table = MakeTable(*database, u"t", {u"a", u"b"});
  struct Calculated {
    char16_t const* name;
    char16_t const* formula;
  };
  std::vector<Calculated> const calculated = {{u"ca", u"a"}, {u"cb", u"b"}, {u"cca", u"ca"}};
  for (Calculated const& field : calculated) {
    smart_ptr<I_PropertyContainer> formula(new PropertyContainer());
    formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(field.formula)));
    table->CreateField(String(field.name), kTypeLong, kFieldFlagNullable, formula);
  }
  for (uint16_t position = 1; position <= table->get_FieldCount(); ++position)
    table->get_Field(position)->put_Indexed(true);
  // Columns over several pages, and b NULL in every seventh record.
  constexpr int32_t kCalculatedRecords = 3000;
  for (int32_t n = 1; n <= kCalculatedRecords; ++n) {
    table->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(n);
    I_Value* b = dynamic_cast<Field_Imp&>(*table->get_Field(2)).get_ValueForUpdate(kValueAccess_ForAdd);
    if (n % 7 == 0)
      b->put_IsNull(true);
    else
      b->put_Long(2 * n);
    table->AddRecord();
  }
  for (uint16_t position = 3; position <= 5; ++position) PlantKey(table, position, -1);
  database->put_ReindexMTFlag(true);
  database->Reindex();
  for (uint16_t position = 3; position <= 5; ++position) {
    SCOPED_TRACE(testing::Message() << "field " << position);
    EXPECT_TRUE(Found(table, position, -1).empty()) << "the index was rebuilt";
    uint32_t wrong = 0;
    for (int32_t n = 1; n <= kCalculatedRecords; ++n) {
      bool const isNull = position == 4 && n % 7 == 0;
      int32_t const value = position == 4 ? 2 * n : n;
      std::vector<uint32_t> const wanted =
          isNull ? std::vector<uint32_t>{} : std::vector<uint32_t>{static_cast<uint32_t>(n)};
      if (Found(table, position, value) != wanted && ++wrong <= 5)
        ADD_FAILURE() << "record " << n << " is not found by its value " << value;
    }
    EXPECT_EQ(wrong, 0u);
  }
  EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));
  database->ThrowOut();
}

TEST_P(DatabaseParallel, ParallelDiagnoseFindsWhatTheSerialOneFinds) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  Fill(*database, &MakeTable);
  smart_ptr<I_Table> second = database->get_Table(String(u"second"));
  auto check = [&](bool parallel) {
    database->put_DiagnoseMTFlag(parallel);
    return database->Diagnose(nullptr, kVerbose_Low);
  };
  EXPECT_TRUE(check(false));
  EXPECT_TRUE(check(true));
  struct Damage {
    char const* what;
    void (*make)(smart_ptr<I_Table> const& table);
  };
  for (Damage const& damage :
       {Damage{"a key without its record", [](smart_ptr<I_Table> const& table) { PlantKey(table, 2, 990); }},
        Damage{"a record count beyond the records", [](smart_ptr<I_Table> const& table) {
                 auto* records = dynamic_cast<TableStorage_Separate*>(Native(table).get_TableStorage().get());
                 ASSERT_NE(records, nullptr);
                 records->put_RecordCount(records->get_RecordCount() + 1);
               }}}) {
    SCOPED_TRACE(damage.what);
    damage.make(second);
    EXPECT_FALSE(check(false));
    EXPECT_FALSE(check(true));
    // Put right again for the next case.
    database->put_ReindexMTFlag(false);
    Native(second).RepairTable(false);
    database->Reindex();
    EXPECT_TRUE(check(false));
    EXPECT_TRUE(check(true));
  }
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseParallel, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
