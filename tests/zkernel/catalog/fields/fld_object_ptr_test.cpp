// The ObjectPtr field as a field and as the link between its table and its
// target: pointer checks, target changes that bring stored pointers and the
// index in line, the deletion rules (a long cascading chain included), and
// linking and unlinking pairs.
#include "zkernel/catalog/fields/fld_object_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "support/stub_trigger.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using Ids = std::vector<uint32_t>;
using test::Members;

// Every record id the table starts to delete, in order, with whether the
// record `watched` still existed then.
class DeletionLog final : public test::StubTrigger {
 public:
  explicit DeletionLog(I_TableEx& table, uint32_t watched = 0)
      : StubTrigger(String(u"log"), kTriggeredTime_Before, kTriggerEvent_Delete, kTriggeringObject_Table),
        mTable(table),
        mWatched(watched) {}
  bool get_IsForEachRow() const override { return true; }
  void Fire(uint32_t recID, bool) override {
    mDeletions.push_back(recID);
    if (mWatched != 0 && !mTable.get_RecordExists(mWatched)) mWatchedGoneFirst = true;
  }

  Ids mDeletions;
  bool mWatchedGoneFirst = false;

 private:
  I_TableEx& mTable;
  uint32_t mWatched;
};

// The tables of one database in memory, where every table is temporary;
// made by the test as it needs them, each with the records asked for (a
// table without fields of its own gets blank records).
class Tables {
 public:
  Table& Make(char16_t const* name, uint32_t records = 0) {
    smart_ptr<I_Table> table =
        mDatabase.database().CreateTable(String(name), kTblTemporary, kStorage_Default, 0);
    mTables.push_back(table);
    auto& made = dynamic_cast<Table&>(*table);
    for (uint32_t i = 0; i < records; ++i) {
      made.SetBlank(kValueAccess_ForAdd);
      made.AddRecord();
    }
    return made;
  }
  // A log of the deletions of the table's records.
  smart_ptr<DeletionLog> Log(Table& table, uint32_t watched = 0) {
    smart_ptr<DeletionLog> log(new DeletionLog(table, watched));
    table.AddTrigger(smart_ptr<I_Trigger>(log.get()));
    return log;
  }
  Database& database() { return mDatabase.database(); }

 private:
  test::RealTable mDatabase;
  std::vector<smart_ptr<I_Table>> mTables;
};

// Tables declared in code in a database on disk that is not made yet: they
// are permanent, and what they make of links is static.
class DeclaredTables {
 public:
  DeclaredTables() {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "declared.zdb").c_str())));
  }
  ~DeclaredTables() { mTables.clear(); }
  DeclaredTables(DeclaredTables const&) = delete;
  DeclaredTables& operator=(DeclaredTables const&) = delete;

  Table& Make(char16_t const* name, ETableKind kind = kTblPermanent) {
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kind, kStorage_Default, 0);
    mTables.push_back(table);
    return dynamic_cast<Table&>(*table);
  }
  Database& database() { return *mDatabase; }

 private:
  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase{new Database(kStorage_Disk, false)};
  std::vector<smart_ptr<I_Table>> mTables;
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

  // A pointer field of `own` at `target` made by the table's factory, which
  // makes it a link of the database and of both tables.
  static smart_ptr<ZObjectPtr> MakePointer(Table& own, Table* target, bool nullable, EOnDeletion rule,
                                           const char16_t* name = u"ptr", bool named = true,
                                           const char16_t* linkName = nullptr) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    if (target) properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(target))));
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(rule)));
    if (named) properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(linkName ? linkName : name))));
    smart_ptr<I_Field> made = own.CreateField(String(name), kTypeObjectPtr, nullable ? kFieldFlagNullable : 0,
                                              smart_ptr<I_PropertyContainer>(properties.get()));
    return smart_ptr<ZObjectPtr>(dynamic_cast<ZObjectPtr*>(made.get()));
  }

  // A new record of the field's table through the table, storing `pointer`
  // (0 stores NULL in a nullable field when `null` is set).
  static uint32_t Append(Table& table, ZObjectPtr& field, uint32_t pointer, bool null = false) {
    table.SetBlank(kValueAccess_ForAdd);
    I_Value* value = field.get_ValueForUpdate(kValueAccess_ForAdd);
    if (null)
      value->put_IsNull(true);
    else
      value->put_ULong(pointer);
    return table.AddRecord();
  }
  // Blank records through the table.
  static void AddBlank(Table& table, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      table.SetBlank(kValueAccess_ForAdd);
      table.AddRecord();
    }
  }
  // Makes the record's pointer `pointer` through the table.
  static void Point(Table& table, ZObjectPtr& field, uint32_t record, uint32_t pointer) {
    ASSERT_TRUE(table.put_RecID(record));
    field.get_ValueForUpdate(kValueAccess_ForUpdate)->put_ULong(pointer);
    table.UpdateRecord(record);
  }

  // The stored pointer of every record, NULL as -1, deleted records left out.
  static std::vector<int64_t> Pointers(Table& table, ZObjectPtr& field) {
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
  static void ExpectIndexMatchesColumn(Table& table, ZObjectPtr& field) {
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
  Tables mTables;
};

TEST_F(ObjectPtrTest, IsAnAlwaysIndexedFieldAndALinkOfKindObjectPtr) {
  Table& target = mTables.Make(u"Target");
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, false, kOnDelete_Cascade);

  EXPECT_TRUE(field->get_Indexed());
  EXPECT_EQ(field->get_FlagsAlwaysON(), 0x0002);
  EXPECT_EQ(field->get_FlagsAlwaysOFF(), 0x0260);
  EXPECT_EQ(field->get_Type(), kTypeObjectPtr);
  EXPECT_EQ(field->get_Kind(), kLink_ObjectPtr);
  EXPECT_NE(field->QueryInterface(kIID_FldObjectPtr), nullptr);
  EXPECT_NE(field->QueryInterface(kIID_Link), nullptr);
  EXPECT_NE(field->QueryInterface(kIID_FieldEx), nullptr);
  EXPECT_EQ(field->get_Target().get(), static_cast<I_Table*>(&target));
  EXPECT_EQ(field->get_LinkTable(1).get(), static_cast<I_Table*>(&target));
  EXPECT_EQ(field->get_LinkTable(2).get(), static_cast<I_Table*>(&own));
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

  EXPECT_EQ(ErrorOf([&] { field->put_Owner(&own); }), ERR_LINK_WRONG_OWNER);
  EXPECT_EQ(ErrorOf([&] { field->put_Owner(&target); }), 0u);
}

TEST_F(ObjectPtrTest, DeletionRulesFoldDefaultAndRefuseOthers) {
  Table& own = mTables.Make(u"Own");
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
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 3);
  Table& own = mTables.Make(u"Own");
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
    Tables tables;
    Table& wide = tables.Make(u"Wide", 9);
    Table& narrow = tables.Make(u"Narrow", 2);
    Table& own = tables.Make(u"Own");
    smart_ptr<ZObjectPtr> field = MakePointer(own, &wide, c.nullable, kOnDelete_SetNull);
    for (uint32_t pointer : {1u, 2u, 5u, 9u}) Append(own, *field, pointer);
    Append(own, *field, 0, c.nullable);
    ExpectIndexMatchesColumn(own, *field);

    field->put_Target(c.dropTarget ? nullptr : &narrow);

    EXPECT_EQ(Pointers(own, *field), c.expected);
    ExpectIndexMatchesColumn(own, *field);
    smart_ptr<I_Value> five = field->get_Value()->Clone(false);
    five->put_ULong(5);
    EXPECT_EQ(field->FindValue(*five, nullptr, 0), nullptr) << "no key of a cleared pointer is left";
    EXPECT_EQ(field->get_Target().get(), c.dropTarget ? nullptr : static_cast<I_Table*>(&narrow));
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
    Tables tables;
    Table& target = tables.Make(u"Target", 2);
    Table& own = tables.Make(u"Own");
    smart_ptr<ZObjectPtr> field = MakePointer(own, &target, c.nullable, c.rule);
    for (uint32_t pointer : {2u, 1u, 2u}) Append(own, *field, pointer);

    EXPECT_EQ(field->IsDeletionAllowedFor(&target, 2), c.rule != kOnDelete_Restrict);
    const uint32_t error = ErrorOf([&] {
      ASSERT_TRUE(target.put_RecID(2));
      target.DeleteRecord();
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Pointers(own, *field), c.expected);
    ExpectIndexMatchesColumn(own, *field);
  }
}

// A target record that many records point at: the link finds every one of
// them, in record order, and a cascade deletes them in that order.
TEST_F(ObjectPtrTest, EveryRecordPointingAtATargetRecordIsFoundInOrder) {
  constexpr uint32_t kPointing = 40;
  Table& target = mTables.Make(u"Target", 3);
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Cascade);
  // Records 1, 3, 5 ... point at target 2, the others at target 1 or 3.
  Ids atTwo;
  for (uint32_t record = 1; record <= 2 * kPointing; ++record) {
    const bool two = record % 2 == 1;
    Append(own, *field, two ? 2 : (record % 4 == 0 ? 1 : 3));
    if (two) atTwo.push_back(record);
  }
  smart_ptr<DeletionLog> log = mTables.Log(own);

  EXPECT_EQ(field->CountLinkedRight(2), kPointing);
  EXPECT_EQ(Members(field->FindLinkedRight(2)), atTwo);
  EXPECT_TRUE(field->IsDeletionAllowedFor(&target, 2));
  ASSERT_TRUE(target.put_RecID(2));
  target.DeleteRecord();

  EXPECT_EQ(log->mDeletions, atTwo) << "each pointing record deleted once, in record order";
  EXPECT_EQ(own.get_RecordCount(), kPointing);
  EXPECT_EQ(field->FindLinkedRight(2), nullptr);
  ExpectIndexMatchesColumn(own, *field);
}

// Every record of a table points at the one before it; deleting the first
// deletes them all, one after another, however long the chain. The chain is
// long enough that a cascade that went one call deeper per record would
// overflow the stack of any build.
TEST_F(ObjectPtrTest, LongCascadeChainDeletesWithoutDeepeningTheStack) {
  constexpr uint32_t kChain = 100000;
  Table& own = mTables.Make(u"Chain");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &own, false, kOnDelete_Cascade);
  for (uint32_t record = 1; record <= kChain; ++record) Append(own, *field, record - 1);
  smart_ptr<DeletionLog> log = mTables.Log(own, 1);

  ASSERT_TRUE(own.put_RecID(1));
  own.DeleteRecord();

  EXPECT_EQ(own.get_RecordCount(), 0u);
  ASSERT_EQ(log->mDeletions.size(), kChain) << "each record deleted once";
  Ids expected(kChain);
  for (uint32_t i = 0; i < kChain; ++i) expected[i] = i + 1;
  EXPECT_TRUE(log->mDeletions == expected) << "the chain in its order, each record once";
  EXPECT_FALSE(log->mWatchedGoneFirst) << "the cascade runs before the record's own deletion";
  EXPECT_EQ(field->get_Storage()->get_Index(true)->get_KeyCount(), 0u);
}

// Two records pointing at each other: the cascade must not delete the record
// whose deletion started it, which its table deletes afterwards.
TEST_F(ObjectPtrTest, CascadeCycleDeletesEachRecordOnce) {
  Table& own = mTables.Make(u"Pair");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &own, true, kOnDelete_Cascade);
  // A record may point only at a record that is there: the pair is linked
  // once both are.
  for (int i = 0; i < 3; ++i) Append(own, *field, 0, true);
  Point(own, *field, 1, 2);
  Point(own, *field, 2, 1);
  ASSERT_EQ(Pointers(own, *field), (std::vector<int64_t>{2, 1, -1}));
  smart_ptr<DeletionLog> log = mTables.Log(own, 1);

  ASSERT_TRUE(own.put_RecID(1));
  own.DeleteRecord();

  EXPECT_EQ(log->mDeletions, (Ids{1, 2})) << "each record deleted once";
  EXPECT_FALSE(log->mWatchedGoneFirst) << "the record whose deletion started it goes last";
  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{-1}));
  ExpectIndexMatchesColumn(own, *field);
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
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 4);
  Table& own = mTables.Make(u"Own");
  Table& other = mTables.Make(u"Other");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  Append(own, *field, 3);
  Append(own, *field, 1);
  Append(own, *field, 3);
  ASSERT_TRUE(target.put_RecID(2));
  target.DeleteRecord();

  EXPECT_EQ(Walk(field->get_IndexIterator(&target, 2)), (Ids{1, 3, 4})) << "the target's side";
  EXPECT_EQ(Walk(field->get_IndexIterator(&own, 1)), (Ids{2, 1, 3})) << "the own side";
  EXPECT_EQ(Walk(field->get_IndexIterator(&other, 1)), (Ids{2, 1, 3})) << "no side of the link";

  Table& tree = mTables.Make(u"Tree");
  smart_ptr<ZObjectPtr> parent = MakePointer(tree, &tree, true, kOnDelete_SetNull, u"parent");
  Append(tree, *parent, 0, true);
  Append(tree, *parent, 1);
  EXPECT_EQ(Walk(parent->get_IndexIterator(&tree, 1)), (Ids{1, 2})) << "side 1 of a self link";
  EXPECT_EQ(Walk(parent->get_IndexIterator(&tree, 2)), (Ids{2}))
      << "side 2 of a self link walks the keys; a NULL pointer has none";
}

// NULL in a nullable field, as deleting the target records one by one
// leaves it.
TEST_F(ObjectPtrTest, DeletingAllTargetRecordsClearsPointers) {
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 3);
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  Append(own, *field, 3);
  Append(own, *field, 0, true);
  Append(own, *field, 1);

  field->DeleteAllLinkedRecords(&target, false);

  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{-1, -1, -1}));
  ExpectIndexMatchesColumn(own, *field);
  EXPECT_EQ(ErrorOf([&] { field->DeleteAllLinkedRecords(nullptr, false); }), ERR_INTERNAL_INVALID_PARAMETER);
}

TEST_F(ObjectPtrTest, LinkingAndUnlinkingPairs) {
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 3);
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  for (int i = 0; i < 3; ++i) Append(own, *field, 0, true);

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
    EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{3, 3, -1})) << "nothing changed";
  }

  field->UnlinkRecords(3, 1u);
  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{-1, 3, -1}));
  field->UnlinkRecords(3, static_cast<I_Table*>(&target));
  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{-1, -1, -1}));
  EXPECT_EQ(field->get_Count(), 0u);
  ExpectIndexMatchesColumn(own, *field);

  field->put_Target(nullptr);
  EXPECT_EQ(ErrorOf([&] { field->LinkRecords(1, 1); }), ERR_LINK_WRONG_OWNER);
  EXPECT_EQ(ErrorOf([&] { field->UnlinkRecords(1, 1u); }), ERR_LINK_WRONG_OWNER);
}

TEST_F(ObjectPtrTest, UniquePointerLinksOneRecordPerTarget) {
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 2);
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  field->put_Unique(true);
  Append(own, *field, 0, true);
  Append(own, *field, 0, true);
  EXPECT_EQ(field->get_RightType(), ZObjectPtr::kSideOne);

  field->LinkRecords(1, 1);
  EXPECT_EQ(ErrorOf([&] { field->LinkRecords(1, 2); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{1, -1}));
}

TEST_F(ObjectPtrTest, DeletionIsAllowedAsTheRuleAndTheTablesSay) {
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 2);
  Table& own = mTables.Make(u"Own");
  Table& other = mTables.Make(u"Other");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Restrict);
  Append(own, *field, 1);

  struct Case {
    const char* name;
    I_Table* table;
    uint32_t record;
    bool allowed;
  } const kCases[] = {
      {"record 0", &target, 0, false},
      {"target record pointed at, restrict", &target, 1, false},
      {"target record nothing points at", &target, 2, true},
      {"own record", &own, 1, true},
      {"table of neither side", &other, 1, false},
  };
  for (Case const& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(field->IsDeletionAllowedFor(c.table, c.record), c.allowed);
  }
  EXPECT_EQ(ErrorOf([&] { field->IsDeletionAllowedFor(nullptr, 1); }), ERR_INTERNAL_INVALID_PARAMETER);
  field->put_Target(nullptr);
  EXPECT_FALSE(field->IsDeletionAllowedFor(&target, 2)) << "without a target";
}

// A link without a name takes "Link_" and its id, with the id's digits
// repeated while a table or link already bears the name.
TEST_F(ObjectPtrTest, UnnamedLinkTakesAFreeNameFromItsId) {
  DeclaredTables tables;
  Table& target = tables.Make(u"Target");
  Table& own = tables.Make(u"Own");

  smart_ptr<ZObjectPtr> named = MakePointer(own, &target, true, kOnDelete_SetNull, u"Link_2");
  EXPECT_EQ(named->get_LinkID(), 1);
  smart_ptr<ZObjectPtr> unnamed = MakePointer(own, &target, true, kOnDelete_SetNull, u"p", false);
  EXPECT_EQ(unnamed->get_LinkID(), 2);
  EXPECT_EQ(unnamed->get_LinkName(), String(u"Link_22"));
  EXPECT_EQ(tables.database().get_Link(String(u"Link_22")).get(), static_cast<I_Link*>(unnamed.get()));
  EXPECT_TRUE(unnamed->get_IsStatic()) << "registered while the database was not open";

  uint16_t const fields = own.get_FieldCount();
  EXPECT_EQ(ErrorOf([&] { MakePointer(own, &target, true, kOnDelete_SetNull, u"Link_22"); }),
            ERR_LINK_NAME_NOT_UNIQUE);
  EXPECT_EQ(own.get_FieldCount(), fields) << "a refused link leaves no field behind";
  EXPECT_EQ(ErrorOf([&] { MakePointer(own, &target, true, kOnDelete_SetNull, u"badly", true, u"-bad"); }),
            ERR_LINK_BAD_NAME);
}

TEST_F(ObjectPtrTest, LinkItemRecordsTheTablesRuleAndFieldAndReadsThemBack) {
  // Permanent tables: a link of temporary ones stores nothing.
  test::RealTable tables(test::RealTable::kOnDisk, u"Target");
  Table& target = tables.table();
  auto permanent = [&](char16_t const* name) -> Table& {
    return dynamic_cast<Table&>(
        *tables.database().CreateTable(String(name), kTblPermanent, kStorage_Default, 0));
  };
  Table& own = permanent(u"Own");
  Table& other = permanent(u"Other");
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Cascade);
  I_SchemaStorable_Impl& item = field->get_LinkSchema();
  item.put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));

  field->SaveLinkToSchema();
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropLeftField), field->get_ID());
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropLeftTable), own.get_ID());
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropRightTable), target.get_ID());
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropDeletionControl), kOnDelete_Cascade);
  field->put_OnDelete(kOnDelete_Default);
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropDeletionControl), kOnDelete_SetNull);
  field->put_Target(&other);
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropRightTable), other.get_ID());
  field->put_FieldID(9);
  EXPECT_EQ(item.ReadSchemaInt(ZObjectPtr::kPropLeftField), 9);

  smart_ptr<ZObjectPtr> loaded = MakePointer(own, &target, true, kOnDelete_Restrict, u"loaded");
  loaded->get_LinkSchema().put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  loaded->get_LinkSchema().put_SchemaID(item.get_SchemaID());
  loaded->LoadLinkFromSchema();
  EXPECT_EQ(loaded->get_Target().get(), static_cast<I_Table*>(&other));
  EXPECT_EQ(loaded->get_OnDelete(), kOnDelete_SetNull);

  // While the database loads, the item must agree with the field as built:
  // a pointer declared in code, before the database opens, is static.
  DeclaredTables declared;
  Table& declaredTarget = declared.Make(u"Target");
  Table& declaredOwn = declared.Make(u"Own");
  smart_ptr<ZObjectPtr> disagreeing =
      MakePointer(declaredOwn, &declaredTarget, true, kOnDelete_SetNull, u"disagreeing");
  ASSERT_TRUE(disagreeing->get_IsStatic());
  smart_ptr<ZObjectPtr> stored = MakePointer(declaredOwn, &declaredOwn, true, kOnDelete_SetNull, u"stored");
  stored->get_LinkSchema().put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  stored->SaveLinkToSchema();
  disagreeing->get_LinkSchema().put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  disagreeing->get_LinkSchema().put_SchemaID(stored->get_LinkSchema().get_SchemaID());
  EXPECT_EQ(ErrorOf([&] { disagreeing->LoadLinkFromSchema(); }), ERR_LINK_WRONG_TABLE);
  EXPECT_EQ(disagreeing->get_Target().get(), static_cast<I_Table*>(&declaredTarget));
}

TEST_F(ObjectPtrTest, TargetMustBeOfAKindTheOwnTableMayPointAt) {
  DeclaredTables tables;
  Table& own = tables.Make(u"Own");
  Table& temporary = tables.Make(u"Temporary", kTblTemporary);
  Table& system = tables.Make(u"System", kTblSystem);
  ASSERT_FALSE(own.get_IsTemporary());
  ASSERT_TRUE(temporary.get_IsTemporary());
  ASSERT_TRUE(system.get_IsSystem());
  smart_ptr<ZObjectPtr> field = MakePointer(own, nullptr, true, kOnDelete_SetNull);

  for (Table* refused : {&temporary, &system}) {
    SCOPED_TRACE(refused->get_Name().getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] { field->put_Target(refused); }), ERR_LINK_TABLES_KIND_NOT_CORRESPONDED);
    EXPECT_EQ(field->get_Target().get(), nullptr);
  }

  Table& otherTemporary = tables.Make(u"OtherTemporary", kTblTemporary);
  smart_ptr<ZObjectPtr> between =
      MakePointer(otherTemporary, &temporary, true, kOnDelete_SetNull, u"between");
  EXPECT_EQ(between->get_Target().get(), static_cast<I_Table*>(&temporary))
      << "temporary tables point at each other";
}

TEST_F(ObjectPtrTest, UpdateIsRefusedOnlyForAPointerTheTargetLacks) {
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 2);
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  const uint32_t record = Append(own, *field, 1);
  EXPECT_TRUE(field->IsUpdateAllowedFor(&own)) << "nothing changed";

  struct Case {
    uint32_t pointer;
    bool allowed;
  } const kCases[] = {{2, true}, {0, true}, {3, false}};
  for (Case const& c : kCases) {
    SCOPED_TRACE("pointer " + std::to_string(c.pointer));
    field->ReadValue(record);
    field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_ULong(c.pointer);
    EXPECT_EQ(field->IsUpdateAllowedFor(&own), c.allowed);
    EXPECT_TRUE(field->IsUpdateAllowedFor(&target)) << "only the own table's update is checked";
    field->put_IsDirty(false);
  }
  EXPECT_EQ(ErrorOf([&] { field->IsUpdateAllowedFor(nullptr); }), ERR_INTERNAL_INVALID_PARAMETER);
}

TEST_F(ObjectPtrTest, DiagnosisFindsPointersTheTargetLacks) {
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 2);
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  Append(own, *field, 1);
  Append(own, *field, 0, true);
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
  Table& target = mTables.Make(u"Target");
  Table& own = mTables.Make(u"Own");
  smart_ptr<I_Field> key = target.CreateField(String(u"id"), kTypeLong, 0, nullptr);
  for (int32_t id : {10, 20, 30}) {
    target.SetBlank(kValueAccess_ForAdd);
    key->get_Value()->put_Long(id);
    target.AddRecord();
  }
  smart_ptr<I_Field> reference = own.CreateField(String(u"ref"), kTypeLong, 0, nullptr);
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_SetNull);
  for (int32_t id : {30, 40, 10, 30}) {
    own.SetBlank(kValueAccess_ForAdd);
    reference->get_Value()->put_Long(id);
    field->get_ValueForUpdate(kValueAccess_ForAdd)->put_ULong(2);
    own.AddRecord();
  }

  field->ConvertFromRDB(key.get(), reference.get());

  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{3, -1, 1, 3}));
  ExpectIndexMatchesColumn(own, *field);
}

TEST_F(ObjectPtrTest, ReadOnlyDatabaseRefusesTargetAndRuleChanges) {
  // Permanent tables of a database on disk, which is then made read-only.
  test::RealTable tables(test::RealTable::kOnDisk, u"Target");
  Table& target = tables.table();
  AddBlank(target, 1);
  smart_ptr<I_Table> ownTable =
      tables.database().CreateTable(String(u"Own"), kTblPermanent, kStorage_Default, 0);
  Table& own = dynamic_cast<Table&>(*ownTable);
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Cascade);
  Append(own, *field, 1);
  tables.database().put_IsReadOnly(true);

  EXPECT_EQ(ErrorOf([&] { field->put_Target(nullptr); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { field->put_OnDelete(kOnDelete_Restrict); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { field->UnlinkRecords(1, 1u); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(field->get_Target().get(), static_cast<I_Table*>(&target));
  EXPECT_EQ(field->get_OnDelete(), kOnDelete_Cascade);
  EXPECT_EQ(Pointers(own, *field), std::vector<int64_t>{1});
}

// Deleting every record of the target cascades to the records pointing at
// it; the own table clearing all its records zeroes every pointer first.
TEST_F(ObjectPtrTest, DeletingAllRecordsCascadesOrClearsOwnPointers) {
  Table& target = mTables.Make(u"Target");
  AddBlank(target, 2);
  Table& own = mTables.Make(u"Own");
  smart_ptr<ZObjectPtr> field = MakePointer(own, &target, true, kOnDelete_Cascade);
  Append(own, *field, 2);
  Append(own, *field, 0, true);
  Append(own, *field, 1);

  field->DeleteAllLinkedRecords(&own, true);
  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{2, -1, 1})) << "the own table's own deletion";
  field->DeleteAllLinkedRecords(&own, false);
  EXPECT_EQ(Pointers(own, *field), (std::vector<int64_t>{0, -1, 0}));
  ExpectIndexMatchesColumn(own, *field);

  Table& other = mTables.Make(u"Other");
  smart_ptr<ZObjectPtr> cascading = MakePointer(other, &target, true, kOnDelete_Cascade, u"cascading");
  Append(other, *cascading, 2);
  Append(other, *cascading, 0, true);
  Append(other, *cascading, 1);
  smart_ptr<DeletionLog> log = mTables.Log(other);
  cascading->DeleteAllLinkedRecords(&target, false);
  EXPECT_EQ(log->mDeletions, (Ids{1, 3}));
  EXPECT_EQ(Pointers(other, *cascading), std::vector<int64_t>{-1});
  ExpectIndexMatchesColumn(other, *cascading);
}

}  // namespace
}  // namespace tqr
