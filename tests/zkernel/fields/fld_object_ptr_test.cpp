// The ObjectPtr field as a field and as the link between its table and its
// target: pointer checks, target changes that bring stored pointers and the
// index in line, the deletion rules (a long cascading chain included), and
// linking and unlinking pairs.
#include "zkernel/fields/fld_object_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/table_stand_in.h"
#include "support/test_field.h"
#include "zkernel/columns/i_fld_storage.h"
#include "zkernel/database/database.h"
#include "zkernel/indexes/i_index.h"
#include "zkernel/indexes/index_iterator.h"
#include "zkernel/schema/schema_in_memory.h"
#include "zkernel/storage/table_storage.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using Ids = std::vector<uint32_t>;
using test::Members;

// A table that moves between records and deletes them as a table with links
// does: the links hear of the deletion first, then every field's key goes.
class LinkingTable final : public test::TableStandIn, public I_SchemaStorable_Impl {
 public:
  explicit LinkingTable(int32_t id, String name) : TableStandIn(id, nullptr, 0) {
    mName = std::move(name);
    mStorageType = kStorage_RAM;
  }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
        {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
        {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
        {0, 0}};
    return kTable;
  }
  uint32_t get_SchemaID() const override {
    return static_cast<uint32_t>(I_SchemaStorable_Impl::get_SchemaID());
  }

  uint32_t get_RecordCount() const override { return mRecordCount - mDeletedCount; }
  bool get_RecordExists(uint32_t record) const override {
    return record >= 1 && record <= mRecordCount && !mGone[record - 1];
  }
  uint32_t get_RecID() const override { return mCurrent; }
  bool put_RecID(uint32_t record) override {
    if (!get_RecordExists(record)) return false;
    mCurrent = record;
    return true;
  }
  void DeleteRecord() override {
    const uint32_t record = mCurrent;
    ASSERT_TRUE(get_RecordExists(record)) << "deleting record " << record << " of " << mName.getBufferUtf8();
    for (ZObjectPtr* link : mLinks) link->DeleteLinkedRecords(record, this, false);
    for (uint16_t position = 1; position <= get_FieldCount(); ++position) {
      auto* field = dynamic_cast<Field_Imp*>(get_FieldPtr(position));
      field->ReadValue(record);
      field->RemoveFromIndex(record, false);
    }
    mGone[record - 1] = true;
    ++mDeletedCount;
    mDeletions.push_back(record);
  }

  // Grows the table by one record; every field's column and index follow.
  uint32_t Grow() {
    const uint32_t record = ++mRecordCount;
    mGone.push_back(false);
    return record;
  }

  std::vector<ZObjectPtr*> mLinks;  // those that point at this table, or from it
  Ids mDeletions;

 private:
  std::vector<bool> mGone;
  uint32_t mDeletedCount = 0;
  uint32_t mCurrent = 0;
};

// A table with its RAM storage and a schema store, so that its fields count
// as stored.
struct TableWithStorage {
  explicit TableWithStorage(int32_t id, const char16_t* name) : table(new LinkingTable(id, String(name))) {
    storage =
        smart_ptr<TableStorage_Separate>(new TableStorage_Separate(table.get(), kTblPermanent, kStorage_RAM));
    table->mTableStorage = smart_ptr<I_Storage>(storage.get());
    table->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  }
  TableWithStorage(TableWithStorage const&) = delete;
  TableWithStorage& operator=(TableWithStorage const&) = delete;
  ~TableWithStorage() { table->mTableStorage = nullptr; }

  // Adds `count` records (a table without fields of its own).
  void Grow(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) table->Grow();
  }

  smart_ptr<LinkingTable> table;
  smart_ptr<TableStorage_Separate> storage;
  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
};

// Restores the kernel global a test changes.
class ZeroingOnTargetChange {
 public:
  explicit ZeroingOnTargetChange(bool zeroing) : mWas(gOnChangeTypeZeroedObjectPtr) {
    gOnChangeTypeZeroedObjectPtr = zeroing;
  }
  ~ZeroingOnTargetChange() { gOnChangeTypeZeroedObjectPtr = mWas; }
  ZeroingOnTargetChange(ZeroingOnTargetChange const&) = delete;
  ZeroingOnTargetChange& operator=(ZeroingOnTargetChange const&) = delete;

 private:
  bool mWas;
};

class ObjectPtrTest : public ::testing::Test {
 protected:
  ObjectPtrTest() {
    static bool const kValues = (internal::RegisterStandardValues(), true);
    (void)kValues;
  }

  // A completed pointer field of `own` at `target`, its files made.
  smart_ptr<ZObjectPtr> MakePointer(TableWithStorage& own, TableWithStorage* target, bool nullable,
                                    EOnDeletion rule, const char16_t* name = u"ptr", bool named = true) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    if (target)
      properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(target->table.get()))));
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(rule)));
    if (named) properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(name))));
    smart_ptr<ZObjectPtr> field(new ZObjectPtr(String(name)));
    field->FinishCreate(own.table.get(), kTypeObjectPtr, nullable ? kFieldFlagNullable : 0,
                        smart_ptr<I_PropertyContainer>(properties.get()));
    own.table->RegisterField(smart_ptr<I_Field>(field.get()));
    field->get_Storage()->Create();
    own.table->mLinks.push_back(field.get());
    if (target && target != &own) target->table->mLinks.push_back(field.get());
    return field;
  }

  // A new record of the field's table storing `pointer` (0 stores NULL in
  // a nullable field when `null` is set).
  static uint32_t Append(LinkingTable& table, ZObjectPtr& field, uint32_t pointer, bool null = false) {
    I_Value* value = field.get_ValueForUpdate(kValueAccess_ForAdd);
    if (null)
      value->put_IsNull(true);
    else
      value->put_ULong(pointer);
    const uint32_t record = table.Grow();
    field.GrowToTable();
    field.WriteValue(record);
    field.InsertIntoIndex(record, false);
    field.put_IsDirty(false);
    return record;
  }

  // The stored pointer of every record, NULL as -1, deleted records left out.
  static std::vector<int64_t> Pointers(LinkingTable& table, ZObjectPtr& field) {
    std::vector<int64_t> pointers;
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    for (uint32_t record = 1; record <= table.get_PhysicalRecordCount(); ++record) {
      if (!table.get_RecordExists(record)) continue;
      field.ReadValueInto(record, *value);
      pointers.push_back(value->get_IsNull() ? -1 : int64_t{value->get_ULong()});
    }
    return pointers;
  }

  // The index holds one key per existing record, and under each pointer the
  // column holds it finds exactly the records that hold it.
  static void ExpectIndexMatchesColumn(LinkingTable& table, ZObjectPtr& field) {
    I_Index* index = field.get_Storage()->get_Index(true);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->get_KeyCount(), table.get_RecordCount()) << "keys against records";
    std::map<uint32_t, Ids> holders;
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    const uint32_t physical = table.get_PhysicalRecordCount();
    for (uint32_t record = 1; record <= physical; ++record) {
      if (!table.get_RecordExists(record)) continue;
      field.ReadValueInto(record, *value);
      if (!value->get_IsNull()) holders[value->get_ULong()].push_back(record);
    }
    for (uint32_t pointer = 0; pointer <= physical + 1; ++pointer) {
      value->put_ULong(pointer);
      smart_ptr<I_Set> found(index->FindValue(*value, physical).get());
      EXPECT_EQ(Members(found), holders[pointer]) << "records under pointer " << pointer;
    }
  }

  static uint32_t ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (xException const& e) {
      return e.get_ErrorCode();
    }
    return 0;
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
};

TEST_F(ObjectPtrTest, IsAnAlwaysIndexedFieldAndALinkOfKindObjectPtr) {
  TableWithStorage target(2, u"Target");
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, false, kOnDelete_Cascade);

  EXPECT_TRUE(field->get_Indexed());
  EXPECT_EQ(field->get_FlagsAlwaysON(), 0x0002);
  EXPECT_EQ(field->get_FlagsAlwaysOFF(), 0x0260);
  EXPECT_EQ(field->get_Type(), kTypeObjectPtr);
  EXPECT_EQ(field->get_Kind(), kLink_ObjectPtr);
  EXPECT_NE(field->QueryInterface(kIID_FldObjectPtr), nullptr);
  EXPECT_NE(field->QueryInterface(kIID_Link), nullptr);
  EXPECT_NE(field->QueryInterface(kIID_FieldEx), nullptr);
  EXPECT_EQ(field->get_Target().get(), static_cast<I_Table*>(target.table.get()));
  EXPECT_EQ(field->get_LinkTable(1).get(), static_cast<I_Table*>(target.table.get()));
  EXPECT_EQ(field->get_LinkTable(2).get(), static_cast<I_Table*>(own.table.get()));
  EXPECT_EQ(field->get_LinkTable(3).get(), nullptr);
  EXPECT_TRUE(field->get_TablesDiffer());
  EXPECT_EQ(field->get_RightType(), ZObjectPtr::kSideMany);

  // One count behind every face.
  auto* link = static_cast<I_Link*>(field->QueryInterface(kIID_Link));
  const uint32_t before = field->get_RefsCount();
  link->AddRef();
  EXPECT_EQ(field->get_RefsCount(), before + 1);
  link->Release();
  EXPECT_EQ(field->get_RefsCount(), before);

  smart_ptr<I_PropertyContainer> properties = field->get_Properties();
  ASSERT_NE(properties->get_Property(u"OnDeletion"), nullptr);
  EXPECT_EQ(properties->get_Property(u"OnDeletion")->get_Long(), kOnDelete_Cascade);
  EXPECT_NE(properties->get_Property(u"OnUpdate"), nullptr);

  EXPECT_EQ(ErrorOf([&] { field->put_Owner(own.table.get()); }), ERR_LINK_WRONG_OWNER);
  EXPECT_EQ(ErrorOf([&] { field->put_Owner(target.table.get()); }), 0u);
}

TEST_F(ObjectPtrTest, DeletionRulesFoldDefaultAndRefuseOthers) {
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &own, true, kOnDelete_Default);
  EXPECT_EQ(field->get_OnDelete(), kOnDelete_Default) << "a creation rule is kept as given";

  struct Case {
    int32_t rule;
    int32_t stored;  // 0: refused
  } const kCases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {0, 0}, {5, 0}, {-1, 0}};
  for (Case const& c : kCases) {
    SCOPED_TRACE("rule " + std::to_string(c.rule));
    field->put_OnDelete(kOnDelete_Restrict);
    const uint32_t error = ErrorOf([&] { field->put_OnDelete(static_cast<EOnDeletion>(c.rule)); });
    if (c.stored == 0) {
      EXPECT_EQ(error, ERR_LINK_WRONG_ON_DELETE_FLAG);
      EXPECT_EQ(field->get_OnDelete(), kOnDelete_Restrict) << "a refused rule changes nothing";
    } else {
      EXPECT_EQ(error, 0u);
      EXPECT_EQ(field->get_OnDelete(), c.stored);
    }
  }
}

TEST_F(ObjectPtrTest, TargetValueMustNameARecordOfTheTarget) {
  TableWithStorage target(2, u"Target");
  target.Grow(3);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);

  EXPECT_EQ(field->get_TargetValue(), 0u) << "a nullable field starts NULL";
  field->put_TargetValue(2);
  EXPECT_EQ(field->get_TargetValue(), 2u);
  for (uint32_t missing : {0u, 4u}) {
    SCOPED_TRACE("record " + std::to_string(missing));
    EXPECT_EQ(ErrorOf([&] { field->put_TargetValue(missing); }), ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_EQ(field->get_TargetValue(), 2u) << "the refused value leaves the current one";
  }
  field->put_Target(nullptr);
  EXPECT_EQ(ErrorOf([&] { field->put_TargetValue(1); }), ERR_LINK_RESTRICT_VIOLATION)
      << "without a target no record id is accepted";
}

// A new target keeps the pointers it can serve and NULLs the others, or all
// of them when the kernel says so or the target goes; the index follows
// every change.
TEST_F(ObjectPtrTest, TargetChangeBringsPointersAndIndexInLine) {
  struct Case {
    const char* name;
    bool nullable;
    bool zeroing;
    bool dropTarget;
    std::vector<int64_t> expected;  // -1: NULL
  } const kCases[] = {
      {"nullable, missing records cleared", true, false, false, {1, 2, -1, -1, -1}},
      {"not nullable, missing records cleared", false, false, false, {1, 2, 0, 0, 0}},
      {"nullable, all cleared by the kernel global", true, true, false, {-1, -1, -1, -1, -1}},
      {"nullable, target dropped", true, false, true, {-1, -1, -1, -1, -1}},
      {"not nullable, target dropped", false, false, true, {0, 0, 0, 0, 0}},
  };
  for (Case const& c : kCases) {
    SCOPED_TRACE(c.name);
    ZeroingOnTargetChange zeroing(c.zeroing);
    TableWithStorage wide(2, u"Wide");
    wide.Grow(9);
    TableWithStorage narrow(4, u"Narrow");
    narrow.Grow(2);
    TableWithStorage own(3, u"Own");
    smart_ptr<ZObjectPtr> field = MakePointer(own, &wide, c.nullable, kOnDelete_SetNull);
    for (uint32_t pointer : {1u, 2u, 5u, 9u}) Append(*own.table, *field, pointer);
    Append(*own.table, *field, 0, c.nullable);
    ExpectIndexMatchesColumn(*own.table, *field);

    field->put_Target(c.dropTarget ? nullptr : narrow.table.get());

    EXPECT_EQ(Pointers(*own.table, *field), c.expected);
    ExpectIndexMatchesColumn(*own.table, *field);
    smart_ptr<I_Value> five = field->get_Value()->Clone(false);
    five->put_ULong(5);
    EXPECT_EQ(field->FindValue(*five, nullptr, 0), nullptr) << "no key of a cleared pointer is left";
    EXPECT_EQ(field->get_Target().get(), c.dropTarget ? nullptr : static_cast<I_Table*>(narrow.table.get()));
  }
}

TEST_F(ObjectPtrTest, DeletingATargetRecordAppliesTheRule) {
  struct Case {
    const char* name;
    EOnDeletion rule;
    bool nullable;
    uint32_t error;
    std::vector<int64_t> expected;  // the own table's pointers afterwards
  } const kCases[] = {
      {"set null, nullable", kOnDelete_SetNull, true, 0, {-1, 1, -1}},
      {"set null, not nullable", kOnDelete_SetNull, false, 0, {0, 1, 0}},
      {"restrict", kOnDelete_Restrict, true, ERR_LINK_RESTRICT_VIOLATION, {2, 1, 2}},
      {"cascade", kOnDelete_Cascade, true, 0, {1}},
  };
  for (Case const& c : kCases) {
    SCOPED_TRACE(c.name);
    TableWithStorage target(2, u"Target");
    target.Grow(2);
    TableWithStorage own(3, u"Own");
    smart_ptr<ZObjectPtr> field = MakePointer(own, &target, c.nullable, c.rule);
    for (uint32_t pointer : {2u, 1u, 2u}) Append(*own.table, *field, pointer);

    EXPECT_EQ(field->IsDeletionAllowedFor(target.table.get(), 2), c.rule != kOnDelete_Restrict);
    const uint32_t error = ErrorOf([&] {
      ASSERT_TRUE(target.table->put_RecID(2));
      target.table->DeleteRecord();
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Pointers(*own.table, *field), c.expected);
    ExpectIndexMatchesColumn(*own.table, *field);
  }
}

// Every record of a table points at the one before it; deleting the first
// deletes them all, one after another, however long the chain.
TEST_F(ObjectPtrTest, LongCascadeChainDeletesWithoutDeepeningTheStack) {
  constexpr uint32_t kChain = 100000;
  TableWithStorage own(3, u"Chain");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &own, false, kOnDelete_Cascade);
  for (uint32_t record = 1; record <= kChain; ++record) Append(*own.table, *field, record - 1);

  ASSERT_TRUE(own.table->put_RecID(1));
  own.table->DeleteRecord();

  EXPECT_EQ(own.table->get_RecordCount(), 0u);
  EXPECT_EQ(own.table->mDeletions.size(), kChain) << "each record deleted once";
  EXPECT_EQ(own.table->mDeletions.front(), 2u) << "the cascade runs before the record's own deletion";
  EXPECT_EQ(own.table->mDeletions.back(), 1u);
  EXPECT_EQ(field->get_Storage()->get_Index(true)->get_KeyCount(), 0u);
}

// Two records pointing at each other: the cascade must not delete the record
// whose deletion started it, which its table deletes afterwards.
TEST_F(ObjectPtrTest, CascadeCycleDeletesEachRecordOnce) {
  TableWithStorage own(3, u"Pair");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &own, true, kOnDelete_Cascade);
  Append(*own.table, *field, 2);
  Append(*own.table, *field, 1);
  Append(*own.table, *field, 0, true);

  ASSERT_TRUE(own.table->put_RecID(1));
  own.table->DeleteRecord();

  EXPECT_EQ(own.table->mDeletions, (Ids{2, 1}));
  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{-1}));
  ExpectIndexMatchesColumn(*own.table, *field);
}

// The record ids a walk passes, in its order.
Ids Walk(smart_ptr<I_IndexIterator> const& walk) {
  Ids records;
  if (!walk) return records;
  for (uint32_t record = walk->First(); record != 0; record = walk->Next(nullptr)) records.push_back(record);
  return records;
}

// The target's side walks the target's records; the own side (and any table
// that is no side) the field's keys, here 1 (record 2) before 3 (records 1
// and 3). A link from a table to itself tells its sides by number.
TEST_F(ObjectPtrTest, IndexIteratorWalksTheTargetsRecordsOrTheFieldsKeys) {
  TableWithStorage target(2, u"Target");
  target.Grow(4);
  TableWithStorage own(3, u"Own");
  TableWithStorage other(4, u"Other");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  Append(*own.table, *field, 3);
  Append(*own.table, *field, 1);
  Append(*own.table, *field, 3);
  ASSERT_TRUE(target.table->put_RecID(2));
  target.table->DeleteRecord();

  EXPECT_EQ(Walk(field->get_IndexIterator(target.table.get(), 2)), (Ids{1, 3, 4})) << "the target's side";
  EXPECT_EQ(Walk(field->get_IndexIterator(own.table.get(), 1)), (Ids{2, 1, 3})) << "the own side";
  EXPECT_EQ(Walk(field->get_IndexIterator(other.table.get(), 1)), (Ids{2, 1, 3})) << "no side of the link";

  TableWithStorage tree(5, u"Tree");
  smart_ptr<ZObjectPtr> parent = MakePointer(tree, &tree, true, kOnDelete_SetNull, u"parent");
  Append(*tree.table, *parent, 0, true);
  Append(*tree.table, *parent, 1);
  EXPECT_EQ(Walk(parent->get_IndexIterator(tree.table.get(), 1)), (Ids{1, 2})) << "side 1 of a self link";
  EXPECT_EQ(Walk(parent->get_IndexIterator(tree.table.get(), 2)), (Ids{2}))
      << "side 2 of a self link walks the keys; a NULL pointer has none";
}

TEST_F(ObjectPtrTest, DeletingAllTargetRecordsWritesZero) {
  TableWithStorage target(2, u"Target");
  target.Grow(3);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  Append(*own.table, *field, 3);
  Append(*own.table, *field, 0, true);
  Append(*own.table, *field, 1);

  field->DeleteAllLinkedRecords(target.table.get(), false);

  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{0, -1, 0}));
  ExpectIndexMatchesColumn(*own.table, *field);
  EXPECT_EQ(ErrorOf([&] { field->DeleteAllLinkedRecords(nullptr, false); }), ERR_INTERNAL_INVALID_PARAMETER);
}

TEST_F(ObjectPtrTest, LinkingAndUnlinkingPairs) {
  TableWithStorage target(2, u"Target");
  target.Grow(3);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  for (int i = 0; i < 3; ++i) Append(*own.table, *field, 0, true);

  field->LinkRecords(3, 1);
  field->LinkRecords(3, 2);
  EXPECT_TRUE(field->get_IsLinked(3, 1));
  EXPECT_FALSE(field->get_IsLinked(3, 3));
  EXPECT_EQ(field->get_Count(), 2u);
  EXPECT_EQ(field->CountLinkedRight(3), 2u);
  EXPECT_EQ(Members(field->FindLinkedRight(3)), (Ids{1, 2}));
  EXPECT_EQ(Members(field->FindLinkedLeft(2)), Ids{3});
  EXPECT_EQ(field->FindLinkedLeft(3), nullptr) << "no set at all for a record pointing nowhere";
  EXPECT_EQ(Members(field->FindAllLinkedRight()), (Ids{1, 2}));
  EXPECT_EQ(Members(field->FindAllLinkedLeft()), Ids{3});
  EXPECT_EQ(field->get_MaxRightRecID(), 2u);
  EXPECT_EQ(field->get_CurrentLeft(), 3u);
  EXPECT_EQ(field->get_CurrentRight(), 2u);

  struct Case {
    const char* name;
    std::function<void()> action;
    uint32_t error;
  } const kRefused[] = {
      {"already linked", [&] { field->LinkRecords(3, 1); }, ERR_LINKED_RECORDS_ALREADY_LINKED},
      {"missing left record", [&] { field->LinkRecords(4, 3); }, ERR_TABLE_RECORD_NOT_FOUND},
      {"missing right record", [&] { field->LinkRecords(1, 4); }, ERR_TABLE_RECORD_NOT_FOUND},
      {"not linked", [&] { field->UnlinkRecords(1, 3u); }, ERR_LINKED_RECORDS_NOT_LINKED},
  };
  for (Case const& c : kRefused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.action), c.error);
    EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{3, 3, -1})) << "nothing changed";
  }

  field->UnlinkRecords(3, 1u);
  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{-1, 3, -1}));
  field->UnlinkRecords(3, static_cast<I_Table*>(target.table.get()));
  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{-1, -1, -1}));
  EXPECT_EQ(field->get_Count(), 0u);
  ExpectIndexMatchesColumn(*own.table, *field);

  field->put_Target(nullptr);
  EXPECT_EQ(ErrorOf([&] { field->LinkRecords(1, 1); }), ERR_LINK_WRONG_OWNER);
  EXPECT_EQ(ErrorOf([&] { field->UnlinkRecords(1, 1u); }), ERR_LINK_WRONG_OWNER);
}

TEST_F(ObjectPtrTest, UniquePointerLinksOneRecordPerTarget) {
  TableWithStorage target(2, u"Target");
  target.Grow(2);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  field->put_Unique(true);
  Append(*own.table, *field, 0, true);
  Append(*own.table, *field, 0, true);
  EXPECT_EQ(field->get_RightType(), ZObjectPtr::kSideOne);

  field->LinkRecords(1, 1);
  EXPECT_EQ(ErrorOf([&] { field->LinkRecords(1, 2); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{1, -1}));
}

TEST_F(ObjectPtrTest, DeletionIsAllowedAsTheRuleAndTheTablesSay) {
  TableWithStorage target(2, u"Target");
  target.Grow(2);
  TableWithStorage own(3, u"Own");
  TableWithStorage other(4, u"Other");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Restrict);
  Append(*own.table, *field, 1);

  struct Case {
    const char* name;
    I_Table* table;
    uint32_t record;
    bool allowed;
  } const kCases[] = {
      {"record 0", target.table.get(), 0, false},
      {"target record pointed at, restrict", target.table.get(), 1, false},
      {"target record nothing points at", target.table.get(), 2, true},
      {"own record", own.table.get(), 1, true},
      {"table of neither side", other.table.get(), 1, false},
  };
  for (Case const& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(field->IsDeletionAllowedFor(c.table, c.record), c.allowed);
  }
  EXPECT_EQ(ErrorOf([&] { field->IsDeletionAllowedFor(nullptr, 1); }), ERR_INTERNAL_INVALID_PARAMETER);
  field->put_Target(nullptr);
  EXPECT_FALSE(field->IsDeletionAllowedFor(target.table.get(), 2)) << "without a target";
}

// A link without a name takes "Link_" and its id, with the id's digits
// repeated while a table or link already bears the name.
TEST_F(ObjectPtrTest, UnnamedLinkTakesAFreeNameFromItsId) {
  TableWithStorage target(2, u"Target");
  TableWithStorage own(3, u"Own");
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  own.table->mDatabase = database.get();
  target.table->mDatabase = database.get();

  smart_ptr<ZObjectPtr> named = MakePointer(own, &target, true, kOnDelete_SetNull, u"Link_2");
  named->RegisterAsLink(true);
  EXPECT_EQ(named->get_LinkID(), 1);
  smart_ptr<ZObjectPtr> unnamed = MakePointer(own, &target, true, kOnDelete_SetNull, u"p", false);
  unnamed->RegisterAsLink(true);
  EXPECT_EQ(unnamed->get_LinkID(), 2);
  EXPECT_EQ(unnamed->get_LinkName(), String(u"Link_22"));
  EXPECT_EQ(database->get_Link(String(u"Link_22")).get(), static_cast<I_Link*>(unnamed.get()));
  EXPECT_TRUE(unnamed->get_IsStatic()) << "registered while the database was not open";

  EXPECT_EQ(ErrorOf([&] { MakePointer(own, &target, true, kOnDelete_SetNull, u"Link_22"); }),
            ERR_LINK_NAME_NOT_UNIQUE);
  smart_ptr<ZObjectPtr> badly = MakePointer(own, &target, true, kOnDelete_SetNull, u"-bad");
  EXPECT_EQ(ErrorOf([&] { badly->RegisterAsLink(true); }), ERR_LINK_BAD_NAME);
  own.table->mDatabase = nullptr;
  target.table->mDatabase = nullptr;
}

TEST_F(ObjectPtrTest, LinkItemRecordsTheTablesRuleAndFieldAndReadsThemBack) {
  TableWithStorage target(2, u"Target");
  TableWithStorage own(3, u"Own");
  TableWithStorage other(4, u"Other");
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->AddTable(smart_ptr<I_Table>(other.table.get()), false);
  own.table->mDatabase = database.get();
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Cascade);
  I_SchemaStorable_Impl& item = field->get_LinkSchema();
  item.put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));

  field->SaveLinkToSchema();
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropLeftField), field->get_ID());
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropLeftTable), 3);
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropRightTable), 2);
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropDeletionControl), kOnDelete_Cascade);
  field->put_OnDelete(kOnDelete_Default);
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropDeletionControl), kOnDelete_SetNull);
  field->put_Target(other.table.get());
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropRightTable), 4);
  field->put_FieldID(9);
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropLeftField), 9);

  smart_ptr<ZObjectPtr> loaded = MakePointer(own, nullptr, true, kOnDelete_Restrict, u"loaded");
  loaded->get_LinkSchema().put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  loaded->get_LinkSchema().put_SchemaID(item.get_SchemaID());
  loaded->LoadLinkFromSchema();
  EXPECT_EQ(loaded->get_Target().get(), static_cast<I_Table*>(other.table.get()));
  EXPECT_EQ(loaded->get_OnDelete(), kOnDelete_SetNull);

  // While the database loads, the item must agree with the field as built.
  smart_ptr<ZObjectPtr> disagreeing = MakePointer(own, &target, true, kOnDelete_SetNull, u"disagreeing");
  disagreeing->RegisterAsLink(false);
  ASSERT_TRUE(disagreeing->get_IsStatic());
  disagreeing->get_LinkSchema().put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  disagreeing->get_LinkSchema().put_SchemaID(item.get_SchemaID());
  EXPECT_EQ(ErrorOf([&] { disagreeing->LoadLinkFromSchema(); }), ERR_LINK_WRONG_TABLE);
  EXPECT_EQ(disagreeing->get_Target().get(), static_cast<I_Table*>(target.table.get()));
  own.table->mDatabase = nullptr;
}

TEST_F(ObjectPtrTest, TargetMustBeOfAKindTheOwnTableMayPointAt) {
  TableWithStorage own(3, u"Own");
  TableWithStorage temporary(-2, u"Temporary");
  TableWithStorage system(4, u"System");
  system.storage = smart_ptr<TableStorage_Separate>(
      new TableStorage_Separate(system.table.get(), kTblSystem, kStorage_RAM));
  system.table->mTableStorage = smart_ptr<I_Storage>(system.storage.get());
  smart_ptr<ZObjectPtr> field = MakePointer(own, nullptr, true, kOnDelete_SetNull);

  for (TableWithStorage* refused : {&temporary, &system}) {
    SCOPED_TRACE(refused->table->get_Name().getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] { field->put_Target(refused->table.get()); }),
              ERR_LINK_TABLES_KIND_NOT_CORRESPONDED);
    EXPECT_EQ(field->get_Target().get(), nullptr);
  }

  TableWithStorage otherTemporary(-3, u"OtherTemporary");
  smart_ptr<ZObjectPtr> between = MakePointer(otherTemporary, &temporary, true, kOnDelete_SetNull);
  EXPECT_EQ(between->get_Target().get(), static_cast<I_Table*>(temporary.table.get()))
      << "temporary tables point at each other";
}

TEST_F(ObjectPtrTest, UpdateIsRefusedOnlyForAPointerTheTargetLacks) {
  TableWithStorage target(2, u"Target");
  target.Grow(2);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  const uint32_t record = Append(*own.table, *field, 1);
  EXPECT_TRUE(field->IsUpdateAllowedFor(own.table.get())) << "nothing changed";

  struct Case {
    uint32_t pointer;
    bool allowed;
  } const kCases[] = {{2, true}, {0, true}, {3, false}};
  for (Case const& c : kCases) {
    SCOPED_TRACE("pointer " + std::to_string(c.pointer));
    field->ReadValue(record);
    field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_ULong(c.pointer);
    EXPECT_EQ(field->IsUpdateAllowedFor(own.table.get()), c.allowed);
    EXPECT_TRUE(field->IsUpdateAllowedFor(target.table.get())) << "only the own table's update is checked";
    field->put_IsDirty(false);
  }
  EXPECT_EQ(ErrorOf([&] { field->IsUpdateAllowedFor(nullptr); }), ERR_INTERNAL_INVALID_PARAMETER);
}

TEST_F(ObjectPtrTest, DiagnosisFindsPointersTheTargetLacks) {
  TableWithStorage target(2, u"Target");
  target.Grow(2);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  Append(*own.table, *field, 1);
  Append(*own.table, *field, 0, true);
  EXPECT_TRUE(field->DiagnoseLink(nullptr, 3));
  EXPECT_EQ(field->get_MaxLeftRecID(), 1u);

  // Written as a crash would leave them: past the record path.
  smart_ptr<I_Value> dangling = field->get_Value()->Clone(false);
  for (uint32_t record : {1u, 2u}) {
    dangling->put_ULong(record + 6);
    field->WriteValueFrom(record, *dangling);
  }
  EXPECT_EQ(field->get_MaxLeftRecID(), 8u);
  struct Case {
    int32_t verbosity;
    std::vector<std::string> listed;
  } const kCases[] = {
      {3, {"1 - Target table RecID: 7 - does not exist", "2 - Target table RecID: 8 - does not exist"}},
      {2, {}}};
  for (Case const& c : kCases) {
    SCOPED_TRACE("verbosity " + std::to_string(c.verbosity));
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    EXPECT_FALSE(field->DiagnoseLink(static_cast<I_OStream*>(stream.get()), c.verbosity));
    const std::string report = text.getBufferUtf8();
    EXPECT_NE(report.find("ptr(ptr) - Own->Target"), std::string::npos) << report;
    EXPECT_EQ(report.find("does not exist") != std::string::npos, !c.listed.empty()) << report;
    for (std::string const& line : c.listed) EXPECT_NE(report.find(line), std::string::npos) << report;
  }

  smart_ptr<ZObjectPtr> loose = MakePointer(own, nullptr, true, kOnDelete_SetNull, u"loose");
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  EXPECT_TRUE(loose->DiagnoseLink(static_cast<I_OStream*>(stream.get()), 2));
  EXPECT_NE(std::string(text.getBufferUtf8()).find("Target table is NULL"), std::string::npos);
}

// A key column in the target and a column of key values in the own table
// become pointers; a value no key record holds becomes NULL.
TEST_F(ObjectPtrTest, ConversionFromKeyValuesPointsAtTheKeyRecords) {
  TableWithStorage target(2, u"Target");
  TableWithStorage own(3, u"Own");
  smart_ptr<test::TestField> key(new test::TestField(String(u"id")));
  key->FinishCreate(target.table.get(), kTypeLong, 0, nullptr);
  target.table->RegisterField(smart_ptr<I_Field>(key.get()));
  key->get_Storage()->Create();
  for (int32_t id : {10, 20, 30}) {
    key->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(id);
    const uint32_t record = target.table->Grow();
    key->GrowToTable();
    key->WriteValue(record);
  }
  smart_ptr<test::TestField> reference(new test::TestField(String(u"ref")));
  reference->FinishCreate(own.table.get(), kTypeLong, 0, nullptr);
  own.table->RegisterField(smart_ptr<I_Field>(reference.get()));
  reference->get_Storage()->Create();
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  for (int32_t id : {30, 40, 10, 30}) {
    reference->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(id);
    const uint32_t record = Append(*own.table, *field, 2);
    reference->GrowToTable();
    reference->WriteValue(record);
  }

  field->ConvertFromRDB(key.get(), reference.get());

  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{3, -1, 1, 3}));
  ExpectIndexMatchesColumn(*own.table, *field);
}

TEST_F(ObjectPtrTest, ReadOnlyDatabaseRefusesTargetAndRuleChanges) {
  TableWithStorage target(2, u"Target");
  target.Grow(1);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Cascade);
  Append(*own.table, *field, 1);
  own.schema->put_IsReadOnly(true);

  EXPECT_EQ(ErrorOf([&] { field->put_Target(nullptr); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { field->put_OnDelete(kOnDelete_Restrict); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { field->UnlinkRecords(1, 1u); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(field->get_Target().get(), static_cast<I_Table*>(target.table.get()));
  EXPECT_EQ(field->get_OnDelete(), kOnDelete_Cascade);
  EXPECT_EQ(Pointers(*own.table, *field), std::vector<int64_t>{1});
}

// Deleting every record of the target cascades to the records pointing at
// it; the own table clearing all its records zeroes every pointer first.
TEST_F(ObjectPtrTest, DeletingAllRecordsCascadesOrClearsOwnPointers) {
  TableWithStorage target(2, u"Target");
  target.Grow(2);
  TableWithStorage own(3, u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Cascade);
  Append(*own.table, *field, 2);
  Append(*own.table, *field, 0, true);
  Append(*own.table, *field, 1);

  field->DeleteAllLinkedRecords(own.table.get(), true);
  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{2, -1, 1})) << "the own table's own deletion";
  field->DeleteAllLinkedRecords(own.table.get(), false);
  EXPECT_EQ(Pointers(*own.table, *field), (std::vector<int64_t>{0, -1, 0}));
  ExpectIndexMatchesColumn(*own.table, *field);

  TableWithStorage other(4, u"Other");
  smart_ptr<ZObjectPtr> cascading = MakePointer(other, &target, true, kOnDelete_Cascade, u"cascading");
  Append(*other.table, *cascading, 2);
  Append(*other.table, *cascading, 0, true);
  Append(*other.table, *cascading, 1);
  cascading->DeleteAllLinkedRecords(target.table.get(), false);
  EXPECT_EQ(other.table->mDeletions, (Ids{1, 3}));
  EXPECT_EQ(Pointers(*other.table, *cascading), std::vector<int64_t>{-1});
  ExpectIndexMatchesColumn(*other.table, *cascading);
}

}  // namespace
}  // namespace tqr
