#include "zkernel/catalog/schema/schema_storable.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace schema_storable_test {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// A schema object that records when its hooks run and whether writing was
// suspended meanwhile.
class Storable : public I_SchemaStorable_Impl {
 public:
  explicit Storable(I_SchemaStorable_Impl* parent = nullptr) : I_SchemaStorable_Impl(parent) {}
  bool get_IsPersistent() const override { return !temporary; }

  bool temporary = false;
  int stored = 0;
  int loaded = 0;
  bool storedWhileLoading = false;

 protected:
  void StoreDefinition() override {
    ++stored;
    if (smart_ptr<I_Schema> schema = get_SchemaContainer())
      schema->WriteString(*this, String(u"Name"), &name);
  }
  void LoadDefinition() override {
    ++loaded;
    storedWhileLoading = get_IsStored();
    if (smart_ptr<I_Schema> schema = get_SchemaContainer()) name = schema->ReadString(*this, String(u"Name"));
  }

 public:
  String name{u"t1"};
};

struct Tree {
  Tree() {
    database.put_SchemaContainer(smart_ptr<I_Schema>(schema));
    table.put_SchemaParent(&database);
    field.put_SchemaParent(&table);
  }
  Schema_InMemory* schema = new Schema_InMemory();
  smart_ptr<I_Schema> keep{schema};
  Storable database;
  Storable table;
  Storable field;
};

TEST(SchemaStorable, ChildrenWriteThroughTheRootsStore) {
  Tree tree;
  EXPECT_EQ(tree.field.get_SchemaContainer().get(), tree.schema);
  EXPECT_TRUE(tree.field.get_IsStored());
  Storable orphan;
  EXPECT_FALSE(orphan.get_IsStored());
  EXPECT_EQ(orphan.ReadSchemaInt(81), 0);
  orphan.WriteSchemaInt(81, 5);  // nothing to write to
  orphan.CountSchemaChange();
}

TEST(SchemaStorable, SuspendingAParentSuspendsItsChildren) {
  Tree tree;
  {
    StSchemaWriteSuspender loading(tree.table);
    EXPECT_FALSE(tree.field.get_IsStored());
    EXPECT_TRUE(tree.database.get_IsStored());
    { StSchemaWriteSuspender again(tree.table); }
    EXPECT_FALSE(tree.field.get_IsStored()) << "an inner scope must restore the outer suspension";
  }
  EXPECT_TRUE(tree.field.get_IsStored());
}

TEST(SchemaStorable, AnInactiveStoreStoresNothing) {
  Tree tree;
  tree.schema->put_IsActive(false);
  EXPECT_FALSE(tree.field.get_IsStored());
  tree.field.SaveToSchema(0, 0);
  EXPECT_EQ(tree.field.stored, 0);
}

TEST(SchemaStorable, ReadOnlyStoreRefusesPersistentObjectsOnly) {
  Tree tree;
  tree.schema->put_IsReadOnly(true);
  try {
    tree.field.ThrowIfSchemaReadOnly();
    FAIL() << "a stored persistent field of a read-only store must be refused";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_READ_ONLY);
  }
  tree.field.temporary = true;
  EXPECT_NO_THROW(tree.field.ThrowIfSchemaReadOnly());
  tree.field.temporary = false;
  StSchemaWriteSuspender loading(tree.database);
  EXPECT_NO_THROW(tree.field.ThrowIfSchemaReadOnly()) << "an object being loaded is not stored";
}

TEST(SchemaStorable, SaveAndLoadRunTheHooksAndLoadingWritesNothing) {
  Tree tree;
  tree.table.SaveToSchema(1, 0);
  EXPECT_EQ(tree.table.stored, 1);
  EXPECT_NE(tree.table.get_SchemaID(), 0);
  tree.table.name = String(u"other");
  tree.table.LoadFromSchema();
  EXPECT_EQ(tree.table.loaded, 1);
  EXPECT_FALSE(tree.table.storedWhileLoading);
  EXPECT_EQ(Utf8(tree.table.name), "t1");
  EXPECT_TRUE(tree.table.get_IsStored()) << "loading must end the suspension";
}

TEST(SchemaStorable, StoredStructureFlagComesFromTheParentAtConstruction) {
  Storable root;
  EXPECT_EQ(root.get_StoredStructure(), 1);
  root.put_StoredStructure(0);
  Storable child(&root);
  EXPECT_EQ(child.get_StoredStructure(), 0);
  EXPECT_EQ(child.get_SchemaParent(), &root);
}

TEST(SchemaStorable, PropertiesByCodeAndByNameAreApart) {
  Tree tree;
  tree.field.WriteSchemaInt(81, 1024);
  tree.field.WriteSchemaString(82, String(u"segment"));
  bool found = false;
  EXPECT_EQ(tree.field.ReadSchemaInt(81, &found), 1024);
  EXPECT_TRUE(found);
  EXPECT_EQ(Utf8(tree.field.ReadSchemaString(82)), "segment");
  EXPECT_EQ(tree.schema->ReadInt(tree.field, String(u"81"), &found), 0);
  EXPECT_FALSE(found);
  tree.field.ReadSchemaInt(72, &found);
  EXPECT_FALSE(found);
}

TEST(SchemaStorable, SchemaPropertiesContainerIsKept) {
  Storable object;
  smart_ptr<I_PropertyContainer> first = object.get_SchemaProperties();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), object.get_SchemaProperties().get());
}

TEST(SchemaInMemory, IntegersAreDecimalTextAndObjectsKeepApart) {
  Tree tree;
  Schema_InMemory& schema = *tree.schema;
  schema.WriteInt(tree.table, String(u"Count"), int64_t{-42});
  schema.WriteInt(tree.field, String(u"Count"), int64_t{5000000000});
  EXPECT_EQ(Utf8(schema.ReadString(tree.table, String(u"Count"))), "-42");
  EXPECT_EQ(schema.ReadInt(tree.table, String(u"Count")), -42);
  EXPECT_EQ(schema.ReadInt64(tree.field, String(u"Count"), 7), int64_t{5000000000});
  EXPECT_EQ(schema.ReadInt64(tree.field, String(u"Missing"), 7), 7);
  EXPECT_EQ(schema.ReadInt(tree.table.get_SchemaID(), String(u"Count")), -42);
  EXPECT_NE(tree.table.get_SchemaID(), tree.field.get_SchemaID());
}

TEST(SchemaInMemory, RemovingADefinitionClearsOnlyThatObject) {
  Tree tree;
  Schema_InMemory& schema = *tree.schema;
  String const text(u"x");
  schema.WriteString(tree.table, String(u"Name"), &text);
  schema.WriteString(tree.field, String(u"Name"), &text);
  schema.WriteInt(tree.field, 81u, 3);
  EXPECT_EQ(schema.get_RecordCount(), 2u);
  int32_t const fieldId = tree.field.get_SchemaID();
  schema.RemoveDefinition(tree.field);
  EXPECT_EQ(tree.field.get_SchemaID(), 0);
  EXPECT_EQ(schema.get_RecordCount(), 1u);
  bool found = true;
  schema.ReadInt(fieldId, String(u"Name"), &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Utf8(schema.ReadString(tree.table, String(u"Name"))), "x");
}

TEST(SchemaInMemory, DeletingOnePropertyAndWritingNoTextRemoveIt) {
  Tree tree;
  Schema_InMemory& schema = *tree.schema;
  String const text(u"x");
  schema.WriteString(tree.table, String(u"A"), &text);
  schema.WriteString(tree.table, String(u"B"), &text);
  schema.DeleteStoredProperty(tree.table, String(u"A"));
  schema.WriteString(tree.table, String(u"B"), nullptr);
  bool found = true;
  schema.ReadInt(tree.table, String(u"A"), &found);
  EXPECT_FALSE(found);
  schema.ReadInt(tree.table, String(u"B"), &found);
  EXPECT_FALSE(found);
}

TEST(SchemaInMemory, ChangeCounterCountsUnstoredChanges) {
  Tree tree;
  tree.field.temporary = true;
  tree.field.CountSchemaChange();
  tree.table.CountSchemaChange();
  EXPECT_EQ(tree.schema->get_ChangeCounter(), 2u);
}

}  // namespace
}  // namespace schema_storable_test
}  // namespace tqr
