// A schema object's own named properties (those of no attribute of its kind)
// are "Property" children of its record; after the schema is opened again
// the object's property container holds them as they were stored.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "sys_schema_fixture.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"

namespace tqr {
namespace stored_properties_test {
namespace {

using testing::SysTables;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : text.getBufferUtf8();
}

// Rows of a stored property's record and the "Value" column of "sysItem".
constexpr uint32_t kPropertyNameRow = 168;
constexpr uint32_t kPropertyTypeRow = 169;
constexpr uint32_t kPropertyValueRow = 170;
constexpr uint32_t kValueColumn = 1;

class Object : public I_SchemaStorable_Impl {
 public:
  Object(I_SchemaStorable_Impl* parent, ESchemaKind kind) : I_SchemaStorable_Impl(parent) {
    put_SchemaKind(kind);
  }
  int loads = 0;

 protected:
  void LoadDefinition() override { ++loads; }
};

// (volume needs byte swapping, machine is big-endian)
class StoredProperties : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  StoredProperties() : tables(std::get<0>(GetParam()), std::get<1>(GetParam())) {}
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
  void Reopen() {
    schema->CloseSystemTables();
    Open(false);
    database.put_SchemaContainer(schema);
  }
  std::vector<uint32_t> PropertyItems(I_SchemaStorable_Impl const& object) const {
    return store->StoredChildren(static_cast<uint32_t>(object.get_SchemaID()), ESchemaKind::kProperty);
  }
  // The stored bytes of an item's attribute.
  testing::SysTableDouble::Bytes RawAttribute(uint32_t item, uint32_t row) {
    std::vector<uint32_t> records = store->get_SysItem().FindItems(item, CatalogueRowAt(row).id);
    EXPECT_EQ(records.size(), 1u);
    if (records.empty()) return {};
    std::optional<testing::SysTableDouble::Bytes> bytes = tables.item.RawValue(records.front(), kValueColumn);
    return bytes ? *bytes : testing::SysTableDouble::Bytes{};
  }

  SysTables tables;
  std::shared_ptr<Schema_OnSysTables> store;
  smart_ptr<I_Schema> schema;
  Object database{nullptr, ESchemaKind::kDatabase};
  Object table{&database, ESchemaKind::kTable};
};

TEST_P(StoredProperties, ComeBackIntoTheContainerAfterReopening) {
  String const note(u"kept for the audit");
  String const longNote(700, u'n', 700);
  schema->WriteInt(table, String(u"FORCE_INDEXED"), 1);
  schema->WriteString(table, String(u"Note"), &note);
  schema->WriteLongText(table, String(u"Remark"), longNote);
  // An attribute of the kind is no stored property.
  String const name(u"People");
  schema->WriteString(table, String(u"Name"), &name);
  std::vector<uint32_t> const items = PropertyItems(table);
  ASSERT_EQ(items.size(), 3u);

  Reopen();
  table.LoadStoredProperties();
  smart_ptr<I_PropertyContainer> container = table.get_SchemaProperties();
  ASSERT_EQ(container->get_Count(), 3u);
  struct Case {
    char16_t const* name;
    std::string value;
    int32_t type;
  };
  std::vector<Case> const cases = {{u"FORCE_INDEXED", "1", int32_t{kTypeLLong}},
                                   {u"Note", "kept for the audit", int32_t{kTypeVarChar}},
                                   {u"Remark", std::string(700, 'n'), int32_t{kTypeText}}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(Utf8(String(cases[i].name)));
    smart_ptr<I_Property> property = container->get_Property(cases[i].name);
    ASSERT_TRUE(property);
    EXPECT_EQ(Utf8(property->get_String()), cases[i].value);
    auto* stored = dynamic_cast<StoredProperty*>(property.get());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->get_ValueType(), cases[i].type);
    EXPECT_EQ(stored->get_SchemaID(), static_cast<int32_t>(items[i])) << "its own record";
  }
  EXPECT_TRUE(container->get_Property(u"FORCE_INDEXED")->get_Boolean());
}

TEST_P(StoredProperties, LoadingReplacesWhatTheContainerHeldAndWritesNothing) {
  String const note(u"stored");
  schema->WriteString(table, String(u"Note"), &note);
  table.get_SchemaProperties()->Add(
      smart_ptr<I_Property>(new PropertyString(String(u"Stale"), String(u"x"))));
  Reopen();
  size_t const records = tables.item.get_RecordCount();
  uint64_t const changes = store->get_ChangeCount();
  table.LoadFromSchema();
  EXPECT_EQ(table.loads, 1);
  smart_ptr<I_PropertyContainer> container = table.get_SchemaProperties();
  EXPECT_EQ(container->get_Count(), 1u);
  EXPECT_FALSE(container->get_Property(u"Stale"));
  EXPECT_TRUE(container->get_Property(u"Note"));
  EXPECT_EQ(tables.item.get_RecordCount(), records);
  EXPECT_EQ(store->get_ChangeCount(), changes);
}

TEST_P(StoredProperties, SavingWritesEveryKindOfPropertyAsText) {
  smart_ptr<I_PropertyContainer> container = table.get_SchemaProperties();
  container->Add(smart_ptr<I_Property>(new PropertyBoolean(String(u"Flag"), true)));
  container->Add(smart_ptr<I_Property>(new PropertyLong(String(u"Limit"), -42)));
  container->Add(smart_ptr<I_Property>(new PropertyString(String(u"Label"), String(u"blue"))));
  container->Add(smart_ptr<I_Property>(new PropertyString(String(u"Essay"), String(504, u'e', 504))));
  table.SaveToSchema(1, 0);
  ASSERT_NE(table.get_SchemaID(), 0);
  ASSERT_EQ(PropertyItems(table).size(), 4u);

  Reopen();
  Object back{&database, ESchemaKind::kTable};
  back.put_SchemaID(table.get_SchemaID());
  back.LoadStoredProperties();
  smart_ptr<I_PropertyContainer> loaded = back.get_SchemaProperties();
  struct Case {
    char16_t const* name;
    std::string value;
  };
  for (Case const& expected : std::vector<Case>{
           {u"Flag", "1"}, {u"Limit", "-42"}, {u"Label", "blue"}, {u"Essay", std::string(504, 'e')}}) {
    SCOPED_TRACE(Utf8(String(expected.name)));
    smart_ptr<I_Property> property = loaded->get_Property(expected.name);
    ASSERT_TRUE(property);
    EXPECT_EQ(Utf8(property->get_String()), expected.value);
  }
  EXPECT_EQ(loaded->get_Property(u"Limit")->get_Long(), -42);
}

TEST_P(StoredProperties, SavingALoadedPropertyAgainKeepsItsRecordsByteForByte) {
  schema->WriteInt(table, String(u"FORCE_INDEXED"), 1);
  uint32_t const item = PropertyItems(table).front();
  testing::SysTableDouble::Bytes const name = RawAttribute(item, kPropertyNameRow);
  testing::SysTableDouble::Bytes const type = RawAttribute(item, kPropertyTypeRow);
  testing::SysTableDouble::Bytes const value = RawAttribute(item, kPropertyValueRow);
  // "1" as one UTF-16 unit.
  ASSERT_EQ(value.size(), 2u);
  Reopen();
  table.LoadStoredProperties();
  size_t const records = tables.item.get_RecordCount();
  table.SaveStoredProperties();
  EXPECT_EQ(tables.item.get_RecordCount(), records) << "rewritten, not added";
  EXPECT_EQ(PropertyItems(table), std::vector<uint32_t>{item});
  EXPECT_EQ(RawAttribute(item, kPropertyNameRow), name);
  EXPECT_EQ(RawAttribute(item, kPropertyTypeRow), type) << "the stored value type stays";
  EXPECT_EQ(RawAttribute(item, kPropertyValueRow), value);
}

TEST_P(StoredProperties, AChildWithoutANameIsSkippedWithOneWarning) {
  String const good(u"fine");
  schema->WriteString(table, String(u"Good"), &good);
  schema->WriteString(table, String(u"Broken"), &good);
  std::vector<uint32_t> const items = PropertyItems(table);
  ASSERT_EQ(items.size(), 2u);
  store->PutString(items[1], kPropertyNameRow, nullptr, false);
  Reopen();
  test::WarningsCollector warnings;
  table.LoadStoredProperties();
  smart_ptr<I_PropertyContainer> container = table.get_SchemaProperties();
  EXPECT_EQ(container->get_Count(), 1u);
  EXPECT_TRUE(container->get_Property(u"Good"));
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries.front().find("Exception caught during read of system tables."), std::string::npos)
      << entries.front();
}

TEST_P(StoredProperties, DamagedValueBytesSkipThatPropertyWithATypedError) {
  String const value(u"fine");
  schema->WriteString(table, String(u"Good"), &value);
  schema->WriteString(table, String(u"Damaged"), &value);
  std::vector<uint32_t> const items = PropertyItems(table);
  ASSERT_EQ(items.size(), 2u);
  std::vector<uint32_t> const records =
      store->get_SysItem().FindItems(items[1], CatalogueRowAt(kPropertyValueRow).id);
  ASSERT_EQ(records.size(), 1u);
  // Half a UTF-16 unit is no text.
  tables.item.PlantRawValue(records.front(), kValueColumn, testing::SysTableDouble::Bytes{0x41, 0x00, 0x42});
  Reopen();
  try {
    store->GetString(items[1], kPropertyValueRow);
    ADD_FAILURE() << "damaged bytes read as a value";
  } catch (xInternalError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_INTERNAL_DATA_CORRUPTED});
  }
  test::WarningsCollector warnings;
  table.LoadStoredProperties();
  smart_ptr<I_PropertyContainer> container = table.get_SchemaProperties();
  EXPECT_EQ(container->get_Count(), 1u);
  EXPECT_TRUE(container->get_Property(u"Good"));
  EXPECT_FALSE(container->get_Property(u"Damaged"));
  EXPECT_EQ(warnings.Entries().size(), 1u);
}

TEST_P(StoredProperties, ALoadedPropertyOfAReadOnlyDatabaseKeepsItsValue) {
  String const note(u"original");
  schema->WriteString(table, String(u"Note"), &note);
  Reopen();
  table.LoadStoredProperties();
  smart_ptr<I_Property> property = table.get_SchemaProperties()->get_Property(u"Note");
  ASSERT_TRUE(property);
  tables.host.readOnly = true;
  try {
    property->put_String(String(u"changed"));
    ADD_FAILURE() << "a read-only database took the value";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_READ_ONLY);
  }
  EXPECT_EQ(Utf8(property->get_String()), "original");
  tables.host.readOnly = false;
  property->put_String(String(u"changed"));
  EXPECT_EQ(Utf8(property->get_String()), "changed");
}

TEST_P(StoredProperties, AnObjectWithoutARecordOrStoreLoadsNone) {
  Object loose{nullptr, ESchemaKind::kTable};
  loose.get_SchemaProperties()->Add(smart_ptr<I_Property>(new PropertyLong(String(u"Kept"), 1)));
  loose.LoadStoredProperties();
  EXPECT_EQ(loose.get_SchemaProperties()->get_Count(), 1u) << "no store: the container stays";
  Object unstored{&database, ESchemaKind::kTable};
  unstored.get_SchemaProperties()->Add(smart_ptr<I_Property>(new PropertyLong(String(u"Kept"), 1)));
  unstored.LoadStoredProperties();
  EXPECT_EQ(unstored.get_SchemaProperties()->get_Count(), 1u) << "no record: the container stays";
}

TEST(StoredPropertiesInMemory, AStoreThatKeepsNoneApartLeavesTheContainer) {
  smart_ptr<Schema_InMemory> memory(new Schema_InMemory());
  memory->put_IsActive(true);
  Object object{nullptr, ESchemaKind::kTable};
  object.put_SchemaContainer(smart_ptr<I_Schema>(memory.get()));
  object.put_SchemaID(1);
  object.get_SchemaProperties()->Add(
      smart_ptr<I_Property>(new PropertyBoolean(String(u"FORCE_INDEXED"), true)));
  object.LoadFromSchema();
  EXPECT_EQ(object.loads, 1);
  EXPECT_TRUE(object.get_SchemaProperties()->get_Property(u"FORCE_INDEXED"));
}

std::string ByteOrderName(::testing::TestParamInfo<std::tuple<bool, bool>> const& info) {
  return std::string(std::get<0>(info.param) ? "Swapped" : "Native") +
         (std::get<1>(info.param) ? "OnBigEndian" : "OnLittleEndian");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, StoredProperties,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), ByteOrderName);

}  // namespace
}  // namespace stored_properties_test
}  // namespace tqr
