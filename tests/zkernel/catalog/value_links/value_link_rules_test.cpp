// The rules of a link on values over real tables, for one pair of fields and
// for two: the look-ups both ways, linking and unlinking, and what deleting
// or changing a key does to the records pointing at it under each rule.
#include "zkernel/catalog/value_links/value_link_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/error_of.h"
#include "value_link_tables.h"
#include "zkernel/catalog/value_links/value_condition.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;

using test::Part;
using test::ValueLinkTables;

// The rules with the hooks a link gives them, counting the pairs it
// reports. Over several pairs they search by the condition, as the link on
// several fields does.
class RulesUnderTest final : public ValueLinkRules {
 public:
  RulesUnderTest(std::vector<smart_ptr<I_Field>> keys, std::vector<smart_ptr<I_Field>> ptrs,
                 EOnDeletion onDelete, EOnUpdate onUpdate)
      : ValueLinkRules(std::move(keys), std::move(ptrs)), mOnDelete(onDelete), mOnUpdate(onUpdate) {}

  std::vector<std::string> mEvents;

 protected:
  String const& RulesLinkName() const override { return mName; }
  EOnDeletion RulesOnDelete() const override { return mOnDelete; }
  EOnUpdate RulesOnUpdate() const override { return mOnUpdate; }
  void ChangePair(bool linking, uint32_t key, uint32_t ptr, std::function<void()> const& change) override {
    Note(linking ? "link" : "unlink", key, ptr);
    change();
    Note(linking ? "+link" : "+unlink", key, ptr);
  }
  smart_ptr<I_Set> FindMatching(ValueSide const& target, ValueSide const& source,
                                ValueTuple const& values) const override {
    if (target.get_Count() == 1) return ValueLinkRules::FindMatching(target, source, values);
    return FindByCondition(target, source, values);
  }
  bool AnyMatching(ValueSide const& target, ValueSide const& source,
                   ValueTuple const& values) const override {
    if (target.get_Count() == 1) return ValueLinkRules::AnyMatching(target, source, values);
    return FindByCondition(target, source, values) != nullptr;
  }
  smart_ptr<I_Set> FindNotNulls(ValueSide const& side) const override {
    if (side.get_Count() == 1) return ValueLinkRules::FindNotNulls(side);
    return FindNotNullsByCondition(side);
  }

 private:
  void Note(const char* what, uint32_t key, uint32_t ptr) {
    mEvents.push_back(std::string(what) + " " + std::to_string(key) + "," + std::to_string(ptr));
  }

  String mName{u"KeysPtrs"};
  EOnDeletion mOnDelete;
  EOnUpdate mOnUpdate;
};

std::vector<uint32_t> Members(smart_ptr<I_Set> const& set) {
  std::vector<uint32_t> members;
  if (!set) return members;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    members.push_back(record);
  return members;
}

// Keys K1 (1), K2 (2), K3 (3); pointers P1 and P2 at K1, P3 at K2, P4 NULL.
class RulesFixture {
 protected:
  explicit RulesFixture(std::size_t pairs, bool nullable = true) : mTables(nullable), mPairs(pairs) {
    for (int32_t k : {1, 2, 3}) mTables.AddKey(k);
    for (Part p : {Part(1), Part(1), Part(2), Part()}) mTables.AddPtr(p);
  }
  RulesUnderTest Rules(EOnDeletion onDelete, EOnUpdate onUpdate) {
    return RulesUnderTest(mTables.KeyFields(mPairs), mTables.PtrFields(mPairs), onDelete, onUpdate);
  }
  I_Table* Keys() { return &mTables.keys(); }
  I_Table* Ptrs() { return &mTables.ptrs(); }
  // The first part of each pointer record's pointer, records 1 to 4.
  std::vector<Part> Refs() {
    std::vector<Part> refs;
    for (uint32_t record = 1; record <= 4; ++record)
      refs.push_back(mTables.ptrs().get_RecordExists(record) ? mTables.Ref(record) : Part(-1));
    return refs;
  }

  ValueLinkTables mTables;
  std::size_t mPairs;
};

class ValueLinkPairs : public RulesFixture, public ::testing::TestWithParam<std::size_t> {
 protected:
  ValueLinkPairs() : RulesFixture(GetParam()) {}
};

TEST_P(ValueLinkPairs, LookUpsGoBothWaysAndPassOverNulls) {
  RulesUnderTest rules = Rules(kOnDelete_Restrict, kOnUpdate_Restrict);
  EXPECT_EQ(Members(rules.FindPointing(1)), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(rules.CountPointing(2), 1u);
  EXPECT_EQ(rules.CountPointing(3), 0u);
  EXPECT_EQ(Members(rules.FindKeys(3)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(rules.FindKeys(4), nullptr) << "a NULL pointer names no key";
  EXPECT_EQ(Members(rules.FindAllPointing()), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(Members(rules.FindAllPointedAt()), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(rules.CountPairs(), 3u);
  EXPECT_TRUE(rules.IsLinked(1, 2));
  EXPECT_FALSE(rules.IsLinked(2, 2));
  EXPECT_FALSE(rules.IsLinked(1, 9)) << "a record that does not exist";
}

TEST_P(ValueLinkPairs, LinkingWritesTheKeyAndKeepsTheIndex) {
  RulesUnderTest rules = Rules(kOnDelete_Restrict, kOnUpdate_Restrict);
  rules.LinkRecordPair(3, 4, true, true, true);
  EXPECT_EQ(mTables.Ref(4), Part(3));
  EXPECT_EQ(mTables.Ref2(4), mPairs == 2 ? Part(30) : Part());
  EXPECT_TRUE(rules.IsLinked(3, 4));
  EXPECT_EQ(rules.mEvents, (std::vector<std::string>{"link 3,4", "+link 3,4"}));
  EXPECT_TRUE(mTables.PointerIndexMatches());

  EXPECT_EQ(ErrorOf([&] { rules.LinkRecordPair(3, 4, true, true, true); }),
            ERR_LINKED_RECORDS_ALREADY_LINKED);
  EXPECT_EQ(ErrorOf([&] { rules.LinkRecordPair(7, 4, true, true, true); }), ERR_TABLE_RECORD_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { rules.LinkRecordPair(1, 9, true, true, true); }), ERR_TABLE_RECORD_NOT_FOUND);
  EXPECT_TRUE(mTables.PointerIndexMatches());
  EXPECT_EQ(Members(rules.FindPointing(3)), (std::vector<uint32_t>{4}));
}

TEST_P(ValueLinkPairs, LinkingToANullKeyIsRefused) {
  const uint32_t nullKey = mTables.AddKey(Part());
  RulesUnderTest rules = Rules(kOnDelete_Restrict, kOnUpdate_Restrict);
  EXPECT_EQ(ErrorOf([&] { rules.LinkRecordPair(nullKey, 4, true, true, true); }), ERR_LINK_TO_NULL);
  // Key record 0 takes the key fields' current values: NULL now.
  ASSERT_TRUE(mTables.keys().put_RecID(nullKey));
  EXPECT_EQ(ErrorOf([&] { rules.LinkRecordPair(0, 4, true, true, true); }), ERR_LINK_TO_NULL);
  ASSERT_TRUE(mTables.keys().put_RecID(2));
  rules.LinkRecordPair(0, 4, true, true, true);
  EXPECT_EQ(mTables.Ref(4), Part(2));
}

TEST_P(ValueLinkPairs, UnlinkingLeavesOneNullEntry) {
  RulesUnderTest rules = Rules(kOnDelete_Restrict, kOnUpdate_Restrict);
  rules.UnlinkRecordPair(2, 3);
  EXPECT_EQ(mTables.Ref(3), Part());
  EXPECT_EQ(rules.CountPairs(), 2u);
  EXPECT_TRUE(mTables.PointerIndexMatches());
  EXPECT_EQ(ErrorOf([&] { rules.UnlinkRecordPair(2, 3); }), ERR_LINKED_RECORDS_NOT_LINKED);

  rules.mEvents.clear();
  rules.UnlinkKeyRecord(1, Keys());
  EXPECT_EQ(rules.mEvents,
            (std::vector<std::string>{"unlink 1,1", "+unlink 1,1", "unlink 1,2", "+unlink 1,2"}));
  EXPECT_EQ(rules.CountPairs(), 0u);
  rules.UnlinkKeyRecord(1, Ptrs());
  EXPECT_TRUE(mTables.PointerIndexMatches());
}

TEST_P(ValueLinkPairs, DeletingAllPointerRecordsChangesNoKeyAndNoPointer) {
  for (EOnDeletion rule : {kOnDelete_SetNull, kOnDelete_Cascade, kOnDelete_Restrict}) {
    SCOPED_TRACE(rule);
    RulesUnderTest rules = Rules(rule, kOnUpdate_Restrict);
    rules.DeleteAllLinked(Ptrs(), true, "DeleteAllLinkedRecords");
    rules.DeleteAllLinked(Ptrs(), false, "DeleteAllLinkedRecords");
    EXPECT_EQ(mTables.keys().get_RecordCount(), 3u);
    EXPECT_EQ(Refs(), (std::vector<Part>{1, 1, 2, Part()}));
  }
}

TEST_P(ValueLinkPairs, ANullTableIsAnInternalError) {
  RulesUnderTest rules = Rules(kOnDelete_Restrict, kOnUpdate_Restrict);
  EXPECT_EQ(ErrorOf([&] { rules.IsDeletionAllowed(nullptr, 1, "IsDeletionAllowedFor"); }),
            ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_EQ(ErrorOf([&] { rules.DeleteLinked(1, nullptr, true, "DeleteLinkedRecords"); }),
            ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_EQ(ErrorOf([&] { rules.UpdateLinked(1, nullptr, true, "UpdateLinkedRecords"); }),
            ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_EQ(ErrorOf([&] { rules.IsUpdateAllowed(nullptr, 1, "IsUpdateAllowedFor"); }),
            ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_FALSE(rules.IsDeletionAllowed(Keys(), 0, "IsDeletionAllowedFor")) << "record 0";
  EXPECT_FALSE(rules.IsDeletionAllowed(Ptrs(), 0, "IsDeletionAllowedFor")) << "record 0";
  // A table the link does not join.
  smart_ptr<Table> other(new Table(nullptr, String(u"other"), 9, kTableStorage_Separate));
  EXPECT_FALSE(rules.IsDeletionAllowed(other.get(), 1, "IsDeletionAllowedFor"));
  EXPECT_EQ(ErrorOf([&] { rules.IsUpdateAllowed(other.get(), 1, "IsUpdateAllowedFor"); }),
            ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_NO_THROW(rules.DeleteLinked(1, other.get(), false, "DeleteLinkedRecords"));
  EXPECT_NO_THROW(rules.DeleteAllLinked(other.get(), false, "DeleteAllLinkedRecords"));
  EXPECT_EQ(Refs(), (std::vector<Part>{1, 1, 2, Part()}));
}

INSTANTIATE_TEST_SUITE_P(Pairs, ValueLinkPairs, ::testing::Values(1, 2),
                         [](::testing::TestParamInfo<std::size_t> const& row) {
                           return row.param == 1 ? std::string("OneField") : std::string("TwoFields");
                         });

// ---- the rules, case by case

struct RuleCase {
  std::string mName;
  std::size_t mPairs;
  int32_t mRule;  // EOnDeletion or EOnUpdate
  bool mWithDefault;
  Part mNewKey;  // the changed key (updates)
  // Expected: whether the change is allowed, the error of the action, and
  // the first pointer part of records 1..4 after it (-1: deleted).
  bool mAllowed;
  uint32_t mError;
  std::vector<Part> mRefs;
};

void PrintTo(RuleCase const& c, std::ostream* out) {
  *out << c.mName;
}

std::string CaseName(::testing::TestParamInfo<RuleCase> const& row) {
  return test::CaseName(row.index, row.param.mName);
}

class OnDelete : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OnDelete, KeyRecordOneGoes) {
  RuleCase const& c = GetParam();
  struct Fixture : RulesFixture {
    explicit Fixture(std::size_t pairs) : RulesFixture(pairs) {}
    using RulesFixture::Keys;
    using RulesFixture::mTables;
    using RulesFixture::Refs;
    using RulesFixture::Rules;
  } f(c.mPairs);
  if (c.mWithDefault) f.mTables.SetPointerDefault(3);
  RulesUnderTest rules = f.Rules(static_cast<EOnDeletion>(c.mRule), kOnUpdate_Restrict);
  EXPECT_EQ(rules.IsDeletionAllowed(f.Keys(), 1, "IsDeletionAllowedFor"), c.mAllowed);
  EXPECT_TRUE(rules.IsDeletionAllowed(f.Keys(), 3, "IsDeletionAllowedFor")) << "nothing points at K3";
  EXPECT_EQ(ErrorOf([&] { rules.DeleteLinked(1, f.Keys(), true, "DeleteLinkedRecords"); }), c.mError);
  EXPECT_EQ(f.Refs(), c.mRefs);
  // The table itself drops a deleted record's keys.
  if (c.mRule != kOnDelete_Cascade) {
    EXPECT_TRUE(f.mTables.PointerIndexMatches());
  }
}

TEST_P(OnDelete, EveryKeyRecordGoes) {
  RuleCase const& c = GetParam();
  struct Fixture : RulesFixture {
    explicit Fixture(std::size_t pairs) : RulesFixture(pairs) {}
    using RulesFixture::Keys;
    using RulesFixture::mTables;
    using RulesFixture::Refs;
    using RulesFixture::Rules;
  } f(c.mPairs);
  if (c.mWithDefault) f.mTables.SetPointerDefault(3);
  RulesUnderTest rules = f.Rules(static_cast<EOnDeletion>(c.mRule), kOnUpdate_Restrict);
  EXPECT_EQ(ErrorOf([&] { rules.DeleteAllLinked(f.Keys(), true, "DeleteAllLinkedRecords"); }), c.mError);
  // What happens to K1's pointers happens to K2's too.
  std::vector<Part> refs = c.mRefs;
  if (c.mError == 0) refs[2] = refs[0];
  EXPECT_EQ(f.Refs(), refs);
}

const Part kDeleted(-1);

INSTANTIATE_TEST_SUITE_P(
    Rules, OnDelete,
    ::testing::Values(
        RuleCase{"set null", 1, kOnDelete_SetNull, false, {}, true, 0, {Part(), Part(), 2, Part()}},
        RuleCase{"set null 2", 2, kOnDelete_SetNull, false, {}, true, 0, {Part(), Part(), 2, Part()}},
        RuleCase{"cascade", 1, kOnDelete_Cascade, false, {}, true, 0, {kDeleted, kDeleted, 2, Part()}},
        RuleCase{"cascade 2", 2, kOnDelete_Cascade, false, {}, true, 0, {kDeleted, kDeleted, 2, Part()}},
        RuleCase{"restrict",
                 1,
                 kOnDelete_Restrict,
                 false,
                 {},
                 false,
                 ERR_LINK_RESTRICT_VIOLATION,
                 {1, 1, 2, Part()}},
        RuleCase{"restrict 2",
                 2,
                 kOnDelete_Restrict,
                 false,
                 {},
                 false,
                 ERR_LINK_RESTRICT_VIOLATION,
                 {1, 1, 2, Part()}},
        RuleCase{"default", 1, kOnDelete_Default, true, {}, true, 0, {3, 3, 2, Part()}},
        RuleCase{"default 2", 2, kOnDelete_Default, true, {}, true, 0, {3, 3, 2, Part()}},
        RuleCase{
            "default without one", 1, kOnDelete_Default, false, {}, true, 0, {Part(), Part(), 2, Part()}}),
    CaseName);

class OnUpdate : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OnUpdate, KeyOfRecordOneChanges) {
  RuleCase const& c = GetParam();
  struct Fixture : RulesFixture {
    explicit Fixture(std::size_t pairs) : RulesFixture(pairs) {}
    using RulesFixture::Keys;
    using RulesFixture::mTables;
    using RulesFixture::Refs;
    using RulesFixture::Rules;
  } f(c.mPairs);
  if (c.mWithDefault) f.mTables.SetPointerDefault(3);
  RulesUnderTest rules = f.Rules(kOnDelete_Restrict, static_cast<EOnUpdate>(c.mRule));
  f.mTables.ChangeKey(1, c.mNewKey);
  EXPECT_EQ(rules.IsUpdateAllowed(f.Keys(), 1, "IsUpdateAllowedFor"), c.mAllowed);
  EXPECT_EQ(ErrorOf([&] { rules.UpdateLinked(1, f.Keys(), true, "UpdateLinkedRecords"); }), c.mError);
  EXPECT_EQ(f.Refs(), c.mRefs);
  EXPECT_TRUE(f.mTables.PointerIndexMatches());
  if (c.mError == 0) {
    f.mTables.StoreKeyChange();
    EXPECT_EQ(rules.CountPointing(1), c.mNewKey && c.mRefs[0] == c.mNewKey ? 2u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OnUpdate,
    ::testing::Values(
        RuleCase{"set null", 1, kOnUpdate_SetNull, false, 7, true, 0, {Part(), Part(), 2, Part()}},
        RuleCase{"set null 2", 2, kOnUpdate_SetNull, false, 7, true, 0, {Part(), Part(), 2, Part()}},
        RuleCase{"cascade", 1, kOnUpdate_Cascade, false, 7, true, 0, {7, 7, 2, Part()}},
        RuleCase{"cascade 2", 2, kOnUpdate_Cascade, false, 7, true, 0, {7, 7, 2, Part()}},
        RuleCase{"cascade to null", 1, kOnUpdate_Cascade, false, Part(), true, 0, {1, 1, 2, Part()}},
        RuleCase{"cascade to null 2", 2, kOnUpdate_Cascade, false, Part(), true, 0, {1, 1, 2, Part()}},
        RuleCase{"restrict",
                 1,
                 kOnUpdate_Restrict,
                 false,
                 7,
                 false,
                 ERR_LINK_RESTRICT_VIOLATION,
                 {1, 1, 2, Part()}},
        RuleCase{"restrict 2",
                 2,
                 kOnUpdate_Restrict,
                 false,
                 7,
                 false,
                 ERR_LINK_RESTRICT_VIOLATION,
                 {1, 1, 2, Part()}},
        RuleCase{"restrict same key", 1, kOnUpdate_Restrict, false, 1, true, 0, {1, 1, 2, Part()}},
        RuleCase{"default", 1, kOnUpdate_Default, true, 7, true, 0, {3, 3, 2, Part()}},
        RuleCase{"default 2", 2, kOnUpdate_Default, true, 7, true, 0, {3, 3, 2, Part()}},
        RuleCase{
            "default without one", 1, kOnUpdate_Default, false, 7, true, 0, {Part(), Part(), 2, Part()}}),
    CaseName);

TEST(OnUpdatePointer, APointerMayNameOnlyAKeyThatExists) {
  for (std::size_t pairs : {1u, 2u}) {
    SCOPED_TRACE(pairs);
    struct Fixture : RulesFixture {
      explicit Fixture(std::size_t n) : RulesFixture(n) {}
      using RulesFixture::mTables;
      using RulesFixture::Ptrs;
      using RulesFixture::Rules;
    } f(pairs);
    RulesUnderTest rules = f.Rules(kOnDelete_Restrict, kOnUpdate_Restrict);
    ASSERT_TRUE(f.mTables.ptrs().put_RecID(4));
    EXPECT_TRUE(rules.IsUpdateAllowed(f.Ptrs(), 4, "IsUpdateAllowedFor")) << "nothing changed";
    I_FieldEx& ref = ValueLinkTables::Ex(f.mTables.PtrField(0));
    I_FieldEx& ref2 = ValueLinkTables::Ex(f.mTables.PtrField(1));
    ref.get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(3);
    ref2.get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(30);
    EXPECT_TRUE(rules.IsUpdateAllowed(f.Ptrs(), 4, "IsUpdateAllowedFor"));
    ref.get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(9);
    ref2.get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(90);
    EXPECT_FALSE(rules.IsUpdateAllowed(f.Ptrs(), 4, "IsUpdateAllowedFor"));
    // Only the first part names a key of two.
    ref.get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(3);
    EXPECT_EQ(rules.IsUpdateAllowed(f.Ptrs(), 4, "IsUpdateAllowedFor"), pairs == 1);
    ref.get_ValueForUpdate(kValueAccess_ForUpdate)->put_IsNull(true);
    EXPECT_TRUE(rules.IsUpdateAllowed(f.Ptrs(), 4, "IsUpdateAllowedFor")) << "a NULL part points nowhere";
    EXPECT_TRUE(rules.IsDeletionAllowed(f.Ptrs(), 4, "IsDeletionAllowedFor"));
  }
}

TEST(OnUpdatePointer, UpdatingAPointerRecordChangesNothing) {
  struct Fixture : RulesFixture {
    Fixture() : RulesFixture(1) {}
    using RulesFixture::mTables;
    using RulesFixture::Ptrs;
    using RulesFixture::Refs;
    using RulesFixture::Rules;
  } f;
  RulesUnderTest rules = f.Rules(kOnDelete_Cascade, kOnUpdate_Cascade);
  ASSERT_TRUE(f.mTables.ptrs().put_RecID(1));
  ValueLinkTables::Ex(f.mTables.PtrField(0)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(2);
  rules.UpdateLinked(1, f.Ptrs(), false, "UpdateLinkedRecords");
  EXPECT_EQ(f.Refs(), (std::vector<Part>{1, 1, 2, Part()}));
}

TEST(CompoundKeys, APointerWithOneNullPartFindsNothing) {
  ValueLinkTables tables;
  tables.AddKey(1);
  const uint32_t half = tables.AddPtr2(Part(), 10);
  const uint32_t other = tables.AddPtr2(1, Part());
  const uint32_t whole = tables.AddPtr2(1, 10);
  RulesUnderTest rules(tables.KeyFields(2), tables.PtrFields(2), kOnDelete_Restrict, kOnUpdate_Restrict);
  EXPECT_EQ(rules.FindKeys(half), nullptr);
  EXPECT_EQ(rules.FindKeys(other), nullptr);
  EXPECT_EQ(Members(rules.FindKeys(whole)), (std::vector<uint32_t>{1}));
  EXPECT_EQ(Members(rules.FindPointing(1)), (std::vector<uint32_t>{whole}));
  EXPECT_EQ(Members(rules.FindAllPointing()), (std::vector<uint32_t>{whole}));
  // Changing one part of a pointer takes the record out of the count.
  const uint32_t second = tables.AddPtr2(1, 10);
  EXPECT_EQ(rules.CountPointing(1), 2u);
  ASSERT_TRUE(tables.ptrs().put_RecID(second));
  ValueLinkTables::Ex(tables.PtrField(1)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(11);
  tables.ptrs().UpdateRecord();
  tables.PtrField(1).Reindex();
  EXPECT_EQ(rules.CountPointing(1), 1u);
}

TEST(PointersNotNull, SetNullIsRefusedBeforeAnythingChanges) {
  ValueLinkTables tables(false);
  tables.AddKey(1);
  tables.AddPtr(1);
  RulesUnderTest rules(tables.KeyFields(1), tables.PtrFields(1), kOnDelete_SetNull, kOnUpdate_SetNull);
  EXPECT_EQ(ErrorOf([&] { rules.DeleteLinked(1, &tables.keys(), true, "DeleteLinkedRecords"); }),
            ERR_CONSTRAINT_NOT_NULL_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { rules.UnlinkRecordPair(1, 1); }), ERR_CONSTRAINT_NOT_NULL_VIOLATION);
  EXPECT_EQ(tables.Ref(1), Part(1));
}

TEST(PointerTable, AnExplicitRequestDeletesThePointerRecordItself) {
  ValueLinkTables tables;
  tables.AddKey(1);
  tables.AddPtr(1);
  tables.AddPtr(1);
  RulesUnderTest rules(tables.KeyFields(1), tables.PtrFields(1), kOnDelete_Cascade, kOnUpdate_Cascade);
  rules.DeleteLinked(1, &tables.ptrs(), true, "DeleteLinkedRecords");
  EXPECT_EQ(tables.ptrs().get_RecordCount(), 2u) << "the table deletes its own record";
  rules.DeleteLinked(1, &tables.ptrs(), false, "DeleteLinkedRecords");
  EXPECT_FALSE(tables.ptrs().get_RecordExists(1));
  EXPECT_TRUE(tables.ptrs().get_RecordExists(2));
  EXPECT_EQ(tables.keys().get_RecordCount(), 1u);
}

// ---- one table pointing at itself: records (key, parent)

TEST(RecursiveLink, ARecordPointingOnlyAtItselfMayGoUnderRestrict) {
  ValueLinkTables tables(true, true);
  const uint32_t self = tables.AddNode(1, 1);
  const uint32_t parent = tables.AddNode(2, Part());
  const uint32_t child = tables.AddNode(3, 2);
  RulesUnderTest rules(tables.KeyFields(1), tables.PtrFields(1), kOnDelete_Restrict, kOnUpdate_Restrict);
  EXPECT_TRUE(rules.get_IsOneTable());
  EXPECT_TRUE(rules.IsDeletionAllowed(&tables.keys(), self, "IsDeletionAllowedFor"));
  EXPECT_NO_THROW(rules.DeleteLinked(self, &tables.keys(), true, "DeleteLinkedRecords"));
  EXPECT_FALSE(rules.IsDeletionAllowed(&tables.keys(), parent, "IsDeletionAllowedFor"));
  EXPECT_TRUE(rules.IsDeletionAllowed(&tables.keys(), child, "IsDeletionAllowedFor"));
  EXPECT_EQ(ErrorOf([&] { rules.DeleteAllLinked(&tables.keys(), true, "DeleteAllLinkedRecords"); }),
            ERR_LINK_RESTRICT_VIOLATION);
}

TEST(RecursiveLink, CascadeDeletesTheChildrenButNotTheRecordItself) {
  ValueLinkTables tables(true, true);
  const uint32_t root = tables.AddNode(1, 1);
  const uint32_t a = tables.AddNode(2, 1);
  const uint32_t b = tables.AddNode(3, 1);
  const uint32_t other = tables.AddNode(4, Part());
  RulesUnderTest rules(tables.KeyFields(1), tables.PtrFields(1), kOnDelete_Cascade, kOnUpdate_Cascade);
  rules.DeleteLinked(root, &tables.keys(), true, "DeleteLinkedRecords");
  EXPECT_TRUE(tables.keys().get_RecordExists(root)) << "the caller deletes it";
  EXPECT_FALSE(tables.keys().get_RecordExists(a));
  EXPECT_FALSE(tables.keys().get_RecordExists(b));
  EXPECT_TRUE(tables.keys().get_RecordExists(other));
}

TEST(RecursiveLink, ANewRecordMayPointAtItsOwnNewKey) {
  ValueLinkTables tables(true, true);
  tables.AddNode(1, Part());
  RulesUnderTest rules(tables.KeyFields(2), tables.PtrFields(2), kOnDelete_Restrict, kOnUpdate_Restrict);
  tables.keys().put_RecID(0);
  tables.keys().SetBlank(kValueAccess_ForAdd);
  for (std::size_t i = 0; i < 2; ++i) {
    ValueLinkTables::Ex(tables.KeyField(i))
        .get_ValueForUpdate(kValueAccess_ForAdd)
        ->put_Long(i == 0 ? 5 : 50);
    ValueLinkTables::Ex(tables.PtrField(i))
        .get_ValueForUpdate(kValueAccess_ForAdd)
        ->put_Long(i == 0 ? 5 : 50);
  }
  EXPECT_TRUE(rules.IsUpdateAllowed(&tables.keys(), 0, "IsUpdateAllowedFor"));
  ValueLinkTables::Ex(tables.PtrField(0)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(6);
  EXPECT_FALSE(rules.IsUpdateAllowed(&tables.keys(), 0, "IsUpdateAllowedFor"));
}

}  // namespace
}  // namespace tqr
