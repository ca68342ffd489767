#include "zkernel/catalog/schema/sys_tables_schema.h"

#include <gtest/gtest.h>

#include <string>

#include "sys_schema_fixture.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace sys_tables_schema_test {
namespace {

using testing::SysTables;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : text.getBufferUtf8();
}

class Object : public I_SchemaStorable_Impl {
 public:
  Object(I_SchemaStorable_Impl* parent, ESchemaKind kind) : I_SchemaStorable_Impl(parent) {
    put_SchemaKind(kind);
  }
};

// A database, a table in it and a field in the table, over a new schema.
class SysTablesSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Open(true);
    database.put_SchemaContainer(schema);
  }
  void Open(bool create) {
    store = std::shared_ptr<Schema_OnSysTables>(tables.MakeSchema().release());
    schema = smart_ptr<I_Schema>(new SysTablesSchema(store));
    if (create)
      schema->CreateSystemTables();
    else
      schema->OpenSystemTables();
  }
  // A reopened database: the objects keep their ids, the store is new.
  void Reopen() {
    schema->CloseSystemTables();
    Open(false);
    database.put_SchemaContainer(schema);
  }
  static uint32_t Id(I_SchemaStorable_Impl const& object) {
    return static_cast<uint32_t>(object.get_SchemaID());
  }
  size_t ChildrenOf(uint32_t item, ESchemaKind kind) { return store->StoredChildren(item, kind).size(); }

  SysTables tables;
  std::shared_ptr<Schema_OnSysTables> store;
  smart_ptr<I_Schema> schema;
  Object database{nullptr, ESchemaKind::kDatabase};
  Object table{&database, ESchemaKind::kTable};
  Object field{&table, ESchemaKind::kField};
};

TEST_F(SysTablesSchemaTest, AFirstWriteStoresTheObjectBelowItsParents) {
  String name(u"Person");
  schema->WriteString(field, String(u"Name"), &name);
  EXPECT_EQ(database.get_SchemaID(), 1);
  uint32_t tableId = Id(table), fieldId = Id(field);
  ASSERT_NE(tableId, 0u);
  ASSERT_NE(fieldId, 0u);
  EXPECT_EQ(store->KindOf(tableId), ESchemaKind::kTable);
  EXPECT_EQ(store->KindOf(fieldId), ESchemaKind::kField);
  EXPECT_EQ(store->FindChildren(1, ESchemaKind::kTable), std::vector<uint32_t>{tableId});
  EXPECT_EQ(store->FindChildren(tableId, ESchemaKind::kField), std::vector<uint32_t>{fieldId});
  // The field's "Name" is its own row, not the table's.
  EXPECT_EQ(Utf8(store->GetString(fieldId, 68)), "Person");
  EXPECT_TRUE(store->GetString(fieldId, 58).isEmpty());
}

TEST_F(SysTablesSchemaTest, NamesAndCodesReadBackAfterReopen) {
  schema->WriteInt(field, String(u"Nullable"), 1);
  schema->WriteInt(field, 81, 120);                     // MaxLength
  schema->WriteString(database, 43, String(u"de_DE"));  // LocaleName
  String text(600, u'm', 600);
  schema->WriteLongText(field, String(u"MethodText"), text);
  Reopen();
  bool found = false;
  EXPECT_EQ(schema->ReadInt(field, String(u"Nullable"), &found), 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(schema->ReadInt(field.get_SchemaID(), String(u"Nullable")), 1) << "kind from the stored record";
  EXPECT_EQ(schema->ReadInt(field, 81), 120);
  EXPECT_EQ(Utf8(schema->ReadString(field, String(u"MaxLength"))), "120");
  EXPECT_EQ(Utf8(schema->ReadString(database, 43)), "de_DE");
  EXPECT_EQ(schema->ReadLongText(field, String(u"MethodText")).length(), 600);
  EXPECT_EQ(schema->ReadInt64(field, String(u"Segment"), -5), -5);
  schema->ReadInt(field, String(u"Segment"), &found);
  EXPECT_FALSE(found);
}

TEST_F(SysTablesSchemaTest, NamesTheKindLacksAreStoredProperties) {
  schema->WriteInt(field, String(u"FORCE_INDEXED"), 1);
  ASSERT_EQ(ChildrenOf(Id(field), ESchemaKind::kProperty), 1u);
  uint32_t property = store->StoredChildren(Id(field), ESchemaKind::kProperty).front();
  EXPECT_EQ(Utf8(store->GetString(property, 168)), "FORCE_INDEXED");
  EXPECT_EQ(store->GetLong(property, 169), 10);
  schema->WriteInt(field, String(u"FORCE_INDEXED"), 2);
  EXPECT_EQ(ChildrenOf(Id(field), ESchemaKind::kProperty), 1u) << "rewritten, not added";
  Reopen();
  EXPECT_EQ(schema->ReadInt(field, String(u"FORCE_INDEXED")), 2);
  schema->DeleteStoredProperty(field, String(u"FORCE_INDEXED"));
  EXPECT_EQ(ChildrenOf(Id(field), ESchemaKind::kProperty), 0u);
  EXPECT_FALSE(tables.item.get_Exists(property));
}

TEST_F(SysTablesSchemaTest, NoTextRemovesTheProperty) {
  String name(u"T");
  schema->WriteString(table, String(u"Name"), &name);
  schema->WriteString(table, String(u"Name"), nullptr);
  bool found = true;
  schema->ReadInt(table, String(u"Name"), &found);
  EXPECT_FALSE(found);
}

TEST_F(SysTablesSchemaTest, ClosedOrReadOnlyStoreGivesNoIdsAndWritesNothing) {
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "closed");
    tables.host.readOnly = readOnly;
    if (!readOnly) schema->CloseSystemTables();
    size_t records = tables.item.get_RecordCount();
    schema->WriteInt(field, String(u"Nullable"), 1);
    schema->WriteInt(field, 81, 1);
    EXPECT_EQ(field.get_SchemaID(), 0);
    EXPECT_EQ(tables.item.get_RecordCount(), records);
  }
}

TEST_F(SysTablesSchemaTest, AnObjectOfNoKindCannotBeStored) {
  I_SchemaStorable_Impl plain(&database);
  EXPECT_THROW(schema->WriteInt(plain, String(u"Name"), 1), xInternalError);
  EXPECT_EQ(plain.get_SchemaID(), 0);
}

TEST_F(SysTablesSchemaTest, RemovingADefinitionTakesItsChildrenAlong) {
  schema->WriteInt(field, String(u"Nullable"), 1);
  schema->WriteInt(field, String(u"FORCE_INDEXED"), 1);
  Object other(&database, ESchemaKind::kTable);
  schema->WriteInt(other, String(u"TableID"), 9);
  uint32_t fieldId = Id(field);
  schema->RemoveDefinition(table);
  EXPECT_EQ(table.get_SchemaID(), 0);
  EXPECT_FALSE(tables.item.get_Exists(fieldId));
  EXPECT_EQ(ChildrenOf(1, ESchemaKind::kTable), 1u);
  EXPECT_EQ(schema->ReadInt(other, String(u"TableID")), 9);
}

TEST_F(SysTablesSchemaTest, SystemTablesCountTheirIndexesAndLinks) {
  EXPECT_EQ(schema->get_SystemIndexCount(), 5u);
  EXPECT_EQ(schema->get_SystemLinkCount(), 3u);
  EXPECT_TRUE(schema->get_IsActive());
  uint64_t before = schema->get_ChangeCounter();
  schema->IncrementChangeCounter();
  EXPECT_EQ(schema->get_ChangeCounter(), before + 1);
}

}  // namespace
}  // namespace sys_tables_schema_test
}  // namespace tqr
