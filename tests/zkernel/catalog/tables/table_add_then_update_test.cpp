// A record changed right after it was added, or after it was loaded: the
// calculated fields answer the values of the record as stored, not what the
// blank record held, and their old keys are taken while the record still
// holds its old values, so that a compound index with a calculated part and
// the index of a calculated field move the keys the record has, and a row
// trigger reads the record's values from before the change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "table_ops_fixture.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::NativeTrigger;
using test::RealTable;
using Records = std::vector<uint32_t>;

Records Members(smart_ptr<BitSet> const& set) {
  Records found;
  if (set)
    for (uint32_t n = 1; n <= set->get_Count(); ++n) found.push_back(set->FindNth_1_Bit(n));
  return found;
}

smart_ptr<I_PropertyContainer> Formula(char16_t const* text) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(text)));
  return properties;
}

// Table t with the Long fields a and b, the calculated c = a * 10, the
// calculated u = a + 1000 with an index, and a compound index on (b, c).
class AddThenUpdate : public ::testing::TestWithParam<RealTable::Keep> {
 protected:
  void SetUp() override {
    a = mTable.Add(u"a", kTypeLong, kFieldFlagNullable);
    b = mTable.Add(u"b", kTypeLong, kFieldFlagNullable);
    c = mTable.Add(u"c", kTypeLong, kFieldFlagNullable, Formula(u"a * 10"));
    u = mTable.Add(u"u", kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, Formula(u"a + 1000"));
    bc = mTable->CreateCompoundIndex(String(u"bc"), {b.get(), c.get()}, false);
  }

  uint32_t Add(int32_t aValue, int32_t bValue) {
    return mTable.AddRecord([&] {
      a->get_Value(kValueAccess_ForAdd)->put_Long(aValue);
      b->get_Value(kValueAccess_ForAdd)->put_Long(bValue);
    });
  }
  // Changes a of the record and writes it, the record buffer as it is.
  void UpdateA(uint32_t recID, int32_t aValue) {
    a->get_Value(kValueAccess_ForUpdate)->put_Long(aValue);
    mTable->UpdateRecord(recID);
  }
  // The records the compound index holds for (b, c).
  Records Keys(int32_t bValue, int32_t cValue) {
    auto* paged = dynamic_cast<Index_Imp*>(bc.get());
    smart_ptr<I_Value> key = paged->get_Value()->Clone(false);
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    compound->get_SubValue(1)->put_Long(bValue);
    compound->get_SubValue(2)->put_Long(cValue);
    return Members(bc->FindValue(*key, mTable->get_PhysicalRecordCount()));
  }
  // The records the index of u holds for the value.
  Records IndexedKeys(int32_t value) {
    I_Index* index = u->get_Storage()->get_Index(false);
    if (!index) return {999};
    smart_ptr<I_Value> key = u->get_Value()->Clone(false);
    key->put_Long(value);
    return Members(index->FindValue(*key, mTable->get_PhysicalRecordCount()));
  }

  RealTable mTable{GetParam()};
  smart_ptr<Field_Imp> a, b, c, u;
  smart_ptr<I_Index> bc;
};

// The first record leaves c holding a value, so that blanking the buffer
// for the second one changes c; each record is then changed at once.
TEST_P(AddThenUpdate, KeysOfCalculatedFieldsFollowTheRecord) {
  uint32_t const first = Add(1, 7);
  uint32_t const second = Add(3, 7);
  UpdateA(second, 4);
  EXPECT_EQ(Keys(7, 30), Records{}) << "the old key of the changed record goes";
  EXPECT_EQ(Keys(7, 40), Records{second});
  EXPECT_EQ(Keys(7, 10), Records{first});
  EXPECT_EQ(bc->get_KeyCount(), 2u);
  EXPECT_EQ(IndexedKeys(1003), Records{});
  EXPECT_EQ(IndexedKeys(1004), Records{second});

  uint32_t const third = Add(5, 8);
  UpdateA(third, 6);
  EXPECT_EQ(Keys(8, 50), Records{});
  EXPECT_EQ(Keys(8, 60), Records{third});
  EXPECT_TRUE(mTable->DiagnoseStream(nullptr, kVerbose_Normal)) << "one key per record";

  // A record made current by a load moves its keys in the same way.
  mTable.Load(first);
  UpdateA(first, 2);
  EXPECT_EQ(Keys(7, 10), Records{});
  EXPECT_EQ(Keys(7, 20), Records{first});
  EXPECT_EQ(IndexedKeys(1001), Records{});
  EXPECT_EQ(IndexedKeys(1002), Records{first});
  EXPECT_TRUE(mTable->DiagnoseStream(nullptr, kVerbose_Normal));
}

// What the calculated field answers for the stored record right after the
// add, before and after the change.
TEST_P(AddThenUpdate, TheStoredValueOfACalculatedFieldIsComputedAfterAnAdd) {
  Add(1, 7);
  uint32_t const second = Add(3, 7);
  EXPECT_EQ(c->get_OriginalValue(second)->get_Long(), 30);
  UpdateA(second, 4);
  EXPECT_EQ(c->get_OriginalValue(second)->get_Long(), 40);
}

// A new key an index refuses leaves the record and every index as they
// were, the index of a calculated field among them.
TEST_P(AddThenUpdate, ARefusedNewKeyPutsTheOldKeysBack) {
  uint32_t const first = Add(1, 7);
  uint32_t const second = Add(3, 7);
  smart_ptr<I_Index> ab = mTable->CreateCompoundIndex(String(u"ab"), {a.get(), b.get()}, true);
  // The index's own refusal, beneath the check of its constraint.
  mTable->get_ConstraintByName(String(u"ab"))->put_IsEnabled(false);
  a->get_Value(kValueAccess_ForUpdate)->put_Long(1);
  EXPECT_EQ(test::ErrorOf([&] { mTable->UpdateRecord(second); }), ERR_INDEX_UNIQUE_VIOLATION)
      << "(1, 7) is taken";
  a->put_IsDirty(false);
  mTable.Load(second);
  EXPECT_EQ(a->get_Value()->get_Long(), 3);
  EXPECT_EQ(IndexedKeys(1003), Records{second});
  EXPECT_EQ(IndexedKeys(1001), Records{first});
  EXPECT_EQ(Keys(7, 30), Records{second});
  EXPECT_EQ(ab->get_KeyCount(), 2u);
  EXPECT_TRUE(mTable->DiagnoseStream(nullptr, kVerbose_Normal));
}

// A row trigger of the update reads the record's values from before the
// change, the calculated one among them.
TEST_P(AddThenUpdate, ARowTriggerReadsTheOldCalculatedValueAfterAnAdd) {
  smart_ptr<NativeTrigger> trigger(
      new NativeTrigger("old", kTriggeredTime_Before, kTriggerEvent_Update, true, nullptr));
  std::vector<std::string> seen;
  trigger->mBody = [&](uint32_t recID) {
    seen.push_back(std::to_string(a->get_OriginalValue(recID)->get_Long()) + " " +
                   std::to_string(c->get_OriginalValue(recID)->get_Long()));
  };
  mTable->AddTrigger(smart_ptr<I_Trigger>(trigger.get()));
  Add(1, 7);
  uint32_t const second = Add(3, 7);
  UpdateA(second, 4);
  EXPECT_EQ(seen, std::vector<std::string>{"3 30"});
}

// A row trigger after the update reads the calculated values from before
// the write as OLD and those of the written record as NEW, the record
// buffer holding another record.
TEST_P(AddThenUpdate, AnAfterUpdateTriggerReadsTheCalculatedValuesBeforeAndAfterTheWrite) {
  // Of no index: no key upkeep computes its old value on the way.
  smart_ptr<Field_Imp> d = mTable.Add(u"d", kTypeLong, kFieldFlagNullable, Formula(u"a + 100"));
  smart_ptr<NativeTrigger> trigger(
      new NativeTrigger("after", kTriggeredTime_After, kTriggerEvent_Update, true, nullptr));
  for (uint16_t position = 1; position <= mTable->get_FieldCount(); ++position)
    if (I_Field* field = mTable->get_FieldPtr(position);
        field == c.get() || field == b.get() || field == d.get()) {
      trigger->mOldFields.push_back(position);
      trigger->mNewFields.push_back(position);
    }
  std::vector<std::string> seen;
  trigger->mBody = [&](uint32_t) {
    seen.push_back("OLD " + std::to_string(b->get_OriginalValue(0)->get_Long()) + " " +
                   std::to_string(c->get_OriginalValue(0)->get_Long()) + " " +
                   std::to_string(d->get_OriginalValue(0)->get_Long()) + " NEW " +
                   std::to_string(b->get_Value()->get_Long()) + " " +
                   std::to_string(c->get_Value()->get_Long()) + " " +
                   std::to_string(d->get_Value()->get_Long()));
  };
  mTable->AddTrigger(smart_ptr<I_Trigger>(trigger.get()));
  uint32_t const first = Add(1, 7);
  uint32_t const second = Add(3, 8);
  mTable.Load(first);
  UpdateA(second, 4);
  EXPECT_EQ(seen, std::vector<std::string>{"OLD 8 30 103 NEW 8 40 104"});
}

INSTANTIATE_TEST_SUITE_P(Keeps, AddThenUpdate, ::testing::Values(RealTable::kInMemory, RealTable::kOnDisk),
                         [](auto const& row) {
                           return std::string(row.param == RealTable::kInMemory ? "InMemory" : "OnDisk");
                         });

}  // namespace
}  // namespace tqr
