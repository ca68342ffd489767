// The link classes on values as the kernel reaches them: made by the link
// factory, answering the link faces, and acting as the links of foreign keys.
#include "zkernel/catalog/value_links/link_on_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "value_link_tables.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/links/link_conversion.h"
#include "zkernel/catalog/links/link_direction.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/links/link_texts.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/value_links/install_value_links.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace link_on_values_test {
namespace {

using test::ErrorOf;

using test::Part;
using test::ValueLinkTables;

std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> members;
  if (!set) return members;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    members.push_back(record);
  return members;
}

// The constructors installed for the test, and the ones before them back
// afterwards.
class InstalledLinks {
 public:
  InstalledLinks()
      : mConstructors(SetLinkConstructors(LinkConstructors{})), mMaker(SetForeignKeyLinkMaker(nullptr)) {
    SetLinkConstructors(mConstructors);
    SetForeignKeyLinkMaker(mMaker);
    InstallLinksOnValues();
  }
  ~InstalledLinks() {
    SetLinkConstructors(mConstructors);
    SetForeignKeyLinkMaker(mMaker);
  }
  InstalledLinks(InstalledLinks const&) = delete;
  InstalledLinks& operator=(InstalledLinks const&) = delete;

 private:
  LinkConstructors mConstructors;
  ForeignKeyLinkMaker mMaker;
};

// Keys K1..K3; pointers P1 and P2 at K1, P3 at K2, P4 NULL; the link over
// one pair or two.
class LinkOnValuesTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    for (int32_t k : {1, 2, 3}) mTables.AddKey(k);
    for (Part p : {Part(1), Part(1), Part(2), Part()}) mTables.AddPtr(p);
  }
  smart_ptr<I_Link> Make(uint32_t onDelete, uint32_t onUpdate) {
    std::vector<smart_ptr<I_Field>> keys = mTables.KeyFields(GetParam());
    std::vector<smart_ptr<I_Field>> ptrs = mTables.PtrFields(GetParam());
    if (GetParam() == 1)
      return MakeLinkOnValues(&mTables.database(), keys[0], ptrs[0], onDelete, onUpdate, 1, false, 7,
                              String(u"KeysPtrs"));
    return MakeLinkOnValues_N(&mTables.database(), keys, ptrs, onDelete, onUpdate, 1, false, 7,
                              String(u"KeysPtrs"));
  }
  I_Table* Keys() { return &mTables.keys(); }
  I_Table* Ptrs() { return &mTables.ptrs(); }

  InstalledLinks mInstalled;
  ValueLinkTables mTables;
};

TEST_P(LinkOnValuesTest, TheFactoryMakesTheClassOfTheFieldCount) {
  smart_ptr<I_Link> link = Make(kLinkAction_Restrict, kLinkAction_Restrict);
  ASSERT_NE(link, nullptr);
  I_LinkEx* face = LinkExOf(link.get());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->get_Kind(), kLink_RdbLink);
  EXPECT_EQ(face->get_LinkName(), String(u"KeysPtrs"));
  EXPECT_EQ(face->get_ID(), 7);
  EXPECT_EQ(link->QueryInterface(kIID_Link), static_cast<void*>(link.get()));
  EXPECT_EQ(link->QueryInterface(kIID_Link2) != nullptr, GetParam() == 1)
      << "only one pair is a two-table link";
  auto* onValues = static_cast<I_LinkOnValues*>(link->QueryInterface(kIID_LinkOnValues));
  ASSERT_NE(onValues, nullptr);
  EXPECT_EQ(onValues->get_FieldCount(), GetParam());
  EXPECT_EQ(onValues->get_KeyField(1).get(), &mTables.KeyField(0));
  EXPECT_EQ(onValues->get_PtrField(GetParam()).get(), &mTables.PtrField(GetParam() - 1));
  EXPECT_EQ(onValues->get_KeyField(GetParam() + 1), nullptr);
  EXPECT_EQ(face->get_Table(1).get(), Keys());
  EXPECT_EQ(face->get_Table(2).get(), Ptrs());
  EXPECT_EQ(face->get_Table(3), nullptr);
  EXPECT_EQ(face->get_Owner().get(), Keys());
  EXPECT_NO_THROW(face->put_Owner(Keys()));
  EXPECT_EQ(ErrorOf([&] { face->put_Owner(Ptrs()); }), ERR_LINK_WRONG_OWNER);
  EXPECT_TRUE(face->get_IsBetween(Ptrs(), Keys()));
}

TEST_P(LinkOnValuesTest, TheLinkTextsNameItsFieldsPairByPairAndItsTables) {
  smart_ptr<I_Link> link = Make(kLinkAction_Restrict, kLinkAction_Restrict);
  const std::string keys = GetParam() == 1 ? "id " : "id id2 ";
  const std::string ptrs = GetParam() == 1 ? "ref " : "ref ref2 ";
  String keyNames(u"k:");
  String ptrNames(u"p:");
  ASSERT_TRUE(LinkOnValuesFieldNames(*link, keyNames, ptrNames));
  EXPECT_EQ(keyNames.getBufferUtf8(), "k:" + keys) << "appended to what the caller had";
  EXPECT_EQ(ptrNames.getBufferUtf8(), "p:" + ptrs);
  EXPECT_EQ(LinkKeyFieldNames(*link).getBufferUtf8(), keys);
  EXPECT_EQ(LinkPtrFieldNames(*link).getBufferUtf8(), ptrs);
  EXPECT_EQ(std::string(LinkTableNames(*link).getBufferUtf8()), "Keys Ptrs ");
  EXPECT_EQ(LinkDirection(*link, Keys(), Ptrs()), kLinkFromAToB);
  EXPECT_EQ(LinkDirection(*link, Ptrs(), Keys()), kLinkFromBToA);
}

TEST_P(LinkOnValuesTest, ARuleOutsideTheFourIsRefused) {
  EXPECT_EQ(ErrorOf([&] { Make(5, kLinkAction_Restrict); }), ERR_LINK_WRONG_ON_DELETE_FLAG);
  EXPECT_EQ(ErrorOf([&] { Make(kLinkAction_Restrict, 0); }), ERR_LINK_WRONG_ON_UPDATE_FLAG);
}

TEST_P(LinkOnValuesTest, LookUpsThroughTheLinkFace) {
  smart_ptr<I_Link> link = Make(kLinkAction_Restrict, kLinkAction_Restrict);
  I_LinkEx& face = *LinkExOf(link.get());
  const bool compound = GetParam() != 1;
  EXPECT_EQ(face.get_Count(), compound ? 0u : 3u) << "a compound link counts no pairs";
  EXPECT_TRUE(LinkHasPairs(*link));
  EXPECT_EQ(face.CountLinked(1, Keys(), Ptrs(), kFromParentToChild), 2u);
  EXPECT_EQ(Members(face.FindLinked(1, Keys(), Ptrs(), kFromParentToChild)), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Members(face.FindLinked(3, Ptrs(), Keys(), kFromParentToChild)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(face.FindLinked(4, Ptrs(), Keys(), kFromParentToChild), nullptr) << "a NULL pointer";
  // The one-pair link answers as every two-table link: the records of the
  // second table. The compound link gives from the key table the keys
  // pointed at, with the pointer table the pointers holding a value.
  EXPECT_EQ(Members(face.FindAllLinked(Keys(), Ptrs(), kFromParentToChild)),
            compound ? (std::vector<uint32_t>{1, 2}) : (std::vector<uint32_t>{1, 2, 3}))
      << "from the key table";
  EXPECT_EQ(Members(face.FindAllLinked(Ptrs(), Keys(), kFromParentToChild)),
            compound ? (std::vector<uint32_t>{1, 2, 3}) : (std::vector<uint32_t>{1, 2}))
      << "from the pointer table";
  smart_ptr<BitSet> both(new BitSet(3));
  both->Append(1);
  both->Append(2);
  EXPECT_EQ(Members(face.FindLinkedAsBitSet(MakeNewRowSet(smart_ptr<I_Set>(both.get())), Keys(), Ptrs(),
                                            kFromParentToChild)),
            compound ? std::vector<uint32_t>{} : (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(face.get_IsLinked(LinkPair{2, 3}));
  EXPECT_FALSE(face.get_IsLinked(LinkPair{2, 4}));
}

TEST_P(LinkOnValuesTest, LinkingAndUnlinkingSetTheCurrentPair) {
  smart_ptr<I_Link> link = Make(kLinkAction_Restrict, kLinkAction_Restrict);
  I_LinkEx& face = *LinkExOf(link.get());
  auto& base = dynamic_cast<Link_Imp&>(face);
  face.LinkRecords(LinkPair{3, 4});
  EXPECT_EQ(base.get_CurrentLeft(), 3u);
  EXPECT_EQ(base.get_CurrentRight(), 4u);
  EXPECT_EQ(mTables.Ref(4), Part(3));
  // The pointers that hold a key (a compound link counts no pairs itself).
  auto pairs = [&] {
    return GetParam() == 1 ? static_cast<std::size_t>(face.get_Count())
                           : Members(face.FindAllLinked(Ptrs(), Keys(), kFromParentToChild)).size();
  };
  EXPECT_EQ(pairs(), 4u);
  face.UnlinkRecords(LinkPair{1, 2});
  EXPECT_EQ(mTables.Ref(2), Part());
  face.UnlinkRecords(1, Keys(), kFromParentToChild);
  EXPECT_EQ(mTables.Ref(1), Part());
  EXPECT_EQ(pairs(), 2u);
  EXPECT_EQ(face.get_Statistics()->Get(Link_Statistics::kLinkRecords), 1);
  EXPECT_EQ(face.get_Statistics()->Get(Link_Statistics::kUnlinkRecords), 2) << "one per pair";
  EXPECT_TRUE(mTables.PointerIndexMatches());
}

TEST_P(LinkOnValuesTest, RestrictOnUpdateIsTheLinkRuleError) {
  smart_ptr<I_Link> link = Make(kLinkAction_Restrict, kLinkAction_Restrict);
  I_LinkEx& face = *LinkExOf(link.get());
  mTables.ChangeKey(1, 9);
  EXPECT_FALSE(face.IsUpdateAllowedFor(Keys(), 1, kFromParentToChild));
  try {
    face.UpdateLinkedRecords(1, Keys(), true, kFromParentToChild);
    FAIL() << "a key with pointing records changed under Restrict";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_EQ(error.get_Param(1), String(u"KeysPtrs"));
  }
  // Without the no-check flag the refusal ends the call silently.
  EXPECT_NO_THROW(face.UpdateLinkedRecords(1, Keys(), false, kFromParentToChild));
  EXPECT_EQ(mTables.Ref(1), Part(1));
}

TEST_P(LinkOnValuesTest, DeletingAllRecordsOfThePointerTableIsNoActionOfTheLink) {
  smart_ptr<I_Link> link = Make(kLinkAction_Cascade, kLinkAction_Cascade);
  I_LinkEx& face = *LinkExOf(link.get());
  face.DeleteAllLinkedRecords(Ptrs(), true, kFromParentToChild);
  face.DeleteAllLinkedRecords(Ptrs(), false, kFromParentToChild);
  EXPECT_EQ(mTables.ptrs().get_RecordCount(), 4u) << "no pointer record goes by a key's record id";
  EXPECT_EQ(mTables.keys().get_RecordCount(), 3u);
  face.DeleteAllLinkedRecords(Keys(), true, kFromParentToChild);
  EXPECT_EQ(mTables.ptrs().get_RecordCount(), 1u) << "every pointing record cascades";
}

// The rules act when the key table's own record changes run: a key record
// deleted or a key changed through the table reaches the pointing records
// (records 1 and 2 point at K1, 3 at K2, 4 at nothing).
TEST_P(LinkOnValuesTest, TheKeyTablesRecordChangesRunTheRules) {
  struct Case {
    char const* what;
    uint32_t onDelete;
    uint32_t onUpdate;
    bool update;  // change K1's key to 7, else delete K1
    uint32_t error;
    std::vector<Part> refs;  // pointer records 1..4, -1: deleted
  };
  Part const gone(-1);
  for (Case const& c : std::vector<Case>{
           {"delete, restrict",
            kLinkAction_Restrict,
            kLinkAction_Restrict,
            false,
            ERR_LINK_RESTRICT_VIOLATION,
            {1, 1, 2, Part()}},
           {"delete, set null",
            kLinkAction_SetNull,
            kLinkAction_Restrict,
            false,
            0,
            {Part(), Part(), 2, Part()}},
           {"delete, cascade", kLinkAction_Cascade, kLinkAction_Restrict, false, 0, {gone, gone, 2, Part()}},
           {"update, restrict",
            kLinkAction_Restrict,
            kLinkAction_Restrict,
            true,
            ERR_LINK_RESTRICT_VIOLATION,
            {1, 1, 2, Part()}},
           {"update, cascade", kLinkAction_Restrict, kLinkAction_Cascade, true, 0, {7, 7, 2, Part()}},
           {"update, set null",
            kLinkAction_Restrict,
            kLinkAction_SetNull,
            true,
            0,
            {Part(), Part(), 2, Part()}}}) {
    SCOPED_TRACE(c.what);
    ValueLinkTables tables;
    for (int32_t k : {1, 2, 3}) tables.AddKey(k);
    for (Part p : {Part(1), Part(1), Part(2), Part()}) tables.AddPtr(p);
    smart_ptr<I_Link> link =
        GetParam() == 1 ? MakeLinkOnValues(&tables.database(), tables.KeyFields(1)[0], tables.PtrFields(1)[0],
                                           c.onDelete, c.onUpdate, 1, false, 7, String(u"KeysPtrs"))
                        : MakeLinkOnValues_N(&tables.database(), tables.KeyFields(2), tables.PtrFields(2),
                                             c.onDelete, c.onUpdate, 1, false, 7, String(u"KeysPtrs"));
    EXPECT_EQ(ErrorOf([&] {
                if (c.update) {
                  tables.ChangeKey(1, 7);
                  tables.StoreKeyChange();
                } else {
                  ValueLinkTables::Delete(tables.keys(), 1);
                }
              }),
              c.error);
    std::vector<Part> refs;
    for (uint32_t record = 1; record <= 4; ++record)
      refs.push_back(tables.ptrs().get_RecordExists(record) ? tables.Ref(record) : gone);
    EXPECT_EQ(refs, c.refs);
    if (GetParam() == 2 && c.refs[0] && *c.refs[0] == 7) {
      EXPECT_EQ(tables.Ref2(1), Part(70)) << "every part follows the key";
    }
    EXPECT_EQ(tables.keys().get_RecordExists(1), c.update || c.error != 0);
    EXPECT_TRUE(tables.PointerIndexMatches());
    tables.keys().RemoveLink(link.get());
    tables.ptrs().RemoveLink(link.get());
  }
}

// A truncation must not leave pointers naming keys that went, nor may a
// conversion write over pairs: a link that holds pairs refuses both, whether
// or not it counts them itself.
TEST_P(LinkOnValuesTest, ATableWhoseLinkHoldsPairsIsNotTruncated) {
  smart_ptr<I_Link> link = Make(kLinkAction_SetNull, kLinkAction_SetNull);
  I_LinkEx& face = *LinkExOf(link.get());
  for (Table* table : {&mTables.keys(), &mTables.ptrs()}) {
    SCOPED_TRACE(table->get_Name().getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] { table->Truncate(); }), ERR_FEATURE_NOT_SUPPORTED);
  }
  EXPECT_EQ(mTables.keys().get_RecordCount(), 3u);
  // Nor does a conversion write into it.
  smart_ptr<I_Link> source =
      MakeLinkOnValues(&mTables.database(), mTables.KeyFields(1)[0], mTables.PtrFields(1)[0],
                       kLinkAction_Restrict, kLinkAction_Restrict, 0, true, -9, String(u"Source"));
  EXPECT_EQ(ErrorOf([&] { CheckLinkConversion(*source, *link); }), ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
  for (uint32_t key : {1u, 2u}) face.UnlinkRecords(key, Keys(), kFromParentToChild);
  EXPECT_FALSE(LinkHasPairs(*link));
  EXPECT_EQ(ErrorOf([&] { CheckLinkConversion(*source, *link); }), 0u);
  mTables.keys().Truncate();
  EXPECT_EQ(mTables.keys().get_RecordCount(), 0u);
  EXPECT_EQ(mTables.ptrs().get_RecordCount(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Pairs, LinkOnValuesTest, ::testing::Values(1, 2),
                         [](::testing::TestParamInfo<std::size_t> const& row) {
                           return row.param == 1 ? std::string("OneField") : std::string("TwoFields");
                         });

TEST(LinkOnValuesTwoTables, TheTwoTableFaceAnswersByValues) {
  InstalledLinks installed;
  ValueLinkTables tables;
  for (int32_t k : {1, 2}) tables.AddKey(k);
  for (Part p : {Part(1), Part(2), Part(2)}) tables.AddPtr(p);
  smart_ptr<I_Link> link =
      MakeLinkOnValues(&tables.database(), tables.KeyFields(1)[0], tables.PtrFields(1)[0],
                       kLinkAction_Restrict, kLinkAction_Restrict, 1, false, 3, String(u"L"));
  auto* two = static_cast<I_Link2*>(link->QueryInterface(kIID_Link2));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->get_LeftType(), kLinkSide_One);
  EXPECT_EQ(two->get_RightType(), kLinkSide_Many) << "the pointer field is not unique";
  EXPECT_EQ(two->CountLinkedFrom1ToMany(2), 2u);
  EXPECT_EQ(two->CountLinkedFromManyTo1(3), 1u);
  EXPECT_EQ(Members(two->FindAllLinkedIn1Table()), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(two->GetDirection(&tables.keys(), &tables.ptrs()), kLinkDirection_LeftToRight);
  EXPECT_FALSE(two->get_IsRecursive());
  two->UnlinkRecords2(2, 3);
  EXPECT_EQ(ErrorOf([&] { two->LinkRecords2(1, 2); }), 0u);
  EXPECT_EQ(ErrorOf([&] { two->LinkRecords2(1, 2); }), ERR_LINKED_RECORDS_ALREADY_LINKED);
  EXPECT_EQ(Members(two->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{1, 2}));

  // The walks in key order of the two fields' indexes.
  auto& values = dynamic_cast<Link_On_Values&>(*LinkExOf(link.get()));
  smart_ptr<I_IndexIterator> keys = values.MakeLinkIterator(&tables.keys(), 1);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->First(), 1u);
  smart_ptr<I_IndexIterator> ptrs = values.MakeLinkIterator(&tables.ptrs(), 2);
  ASSERT_NE(ptrs, nullptr);
  std::vector<uint32_t> order;
  for (uint32_t record = ptrs->First(); record != 0; record = ptrs->Next(nullptr)) order.push_back(record);
  // Pointers 1, 1 and NULL: the two records pointing at key 1 come first.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 2), (std::vector<uint32_t>{1, 2}));
  smart_ptr<Table> other(new Table(nullptr, String(u"other"), 9, kTableStorage_Separate));
  EXPECT_EQ(values.MakeLinkIterator(other.get(), 1), nullptr);
}

smart_ptr<I_PropertyContainer> ForeignKey(I_Field& key, I_Field& ptr, int32_t onDelete) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"Key", smart_ptr<I_Unknown>(&key))));
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"Ptr", smart_ptr<I_Unknown>(&ptr))));
  properties->Add(smart_ptr<I_Property>(new PropertyLong(u"OnDeletion", onDelete)));
  return properties;
}

TEST(ForeignKeyLink, TheConstraintsReachTheRulesThroughTheLink) {
  InstalledLinks installed;
  ValueLinkTables tables;
  for (int32_t k : {1, 2}) tables.AddKey(k);
  for (Part p : {Part(1), Part(1), Part(2)}) tables.AddPtr(p);
  smart_ptr<I_ReferentialLink> link =
      MakeForeignKeyLink(&tables.database(), String(u"FK_ptrs"),
                         ForeignKey(tables.KeyField(0), tables.PtrField(0), kLinkAction_Cascade), false);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->get_LinkName(), String(u"FK_ptrs"));
  EXPECT_TRUE(link->IsDeletionAllowedFor(&tables.keys(), 1));
  link->DeleteLinkedRecords(1, &tables.keys());
  EXPECT_EQ(tables.ptrs().get_RecordCount(), 1u);

  // The pointer of a new record must name a key.
  tables.ptrs().put_RecID(0);
  ValueLinkTables::Ex(tables.PtrField(0)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5);
  EXPECT_FALSE(link->IsUpdateAllowedFor(&tables.ptrs(), 0));
  ValueLinkTables::Ex(tables.PtrField(0)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(2);
  EXPECT_TRUE(link->IsUpdateAllowedFor(&tables.ptrs(), 0));
}

// The pointer table's foreign key made through the table, over a unique key.
smart_ptr<I_Constraint> TableForeignKey(ValueLinkTables& tables) {
  smart_ptr<PropertyContainer> unique(new PropertyContainer());
  unique->Add(
      smart_ptr<I_Property>(new PropertyIUnknown(u"Unique", smart_ptr<I_Unknown>(&tables.KeyField(0)))));
  tables.keys().CreateTableConstraint(String(u"U_id"), kConstraint_Unique, false,
                                      smart_ptr<const I_PropertyContainer>(unique.get()));
  smart_ptr<I_PropertyContainer> keys =
      ForeignKey(tables.KeyField(0), tables.PtrField(0), kLinkAction_Restrict);
  return tables.ptrs().CreateTableConstraint(String(u"FK_ptrs"), kConstraint_ForeignKey, false,
                                             smart_ptr<const I_PropertyContainer>(keys.get()));
}

TEST(ForeignKeyLink, DroppingTheLinkTakesTheForeignKeyOutOfItsTableAndBack) {
  // Each way of removing one removes both, and both tables forget the link.
  for (bool throughTheLink : {true, false}) {
    SCOPED_TRACE(throughTheLink ? "the database drops the link" : "the table drops the constraint");
    InstalledLinks installed;
    ValueLinkTables tables;
    smart_ptr<I_Constraint> key = TableForeignKey(tables);
    ASSERT_NE(key, nullptr);
    smart_ptr<I_Link> link = key->get_Link();
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(tables.ptrs().get_Link(String(u"FK_ptrs")).get(), link.get());
    ASSERT_EQ(tables.keys().get_Link(String(u"FK_ptrs")).get(), link.get());
    uint32_t const links = tables.database().get_LinkCount();
    if (throughTheLink)
      tables.database().DropLink(link);
    else
      tables.ptrs().DropConstraint(String(u"FK_ptrs"));
    EXPECT_EQ(tables.ptrs().get_ConstraintByName(String(u"FK_ptrs")), nullptr);
    EXPECT_EQ(tables.ptrs().get_Link(String(u"FK_ptrs")), nullptr);
    EXPECT_EQ(tables.keys().get_Link(String(u"FK_ptrs")), nullptr);
    EXPECT_EQ(tables.ptrs().get_LinkCount(), 0u);
    EXPECT_EQ(tables.database().get_LinkCount(), links - 1);
    // The key no longer has a foreign key that refers to it.
    EXPECT_NO_THROW(tables.keys().DropConstraint(String(u"U_id")));
  }
}

TEST(ForeignKeyLink, AKeyThatIsNotUniqueIsRefused) {
  InstalledLinks installed;
  ValueLinkTables tables;
  EXPECT_EQ(ErrorOf([&] {
              MakeForeignKeyLink(&tables.database(), String(u"FK_back"),
                                 ForeignKey(tables.PtrField(0), tables.KeyField(0), kLinkAction_Restrict),
                                 false);
            }),
            ERR_LINK_KEY_NOT_UNIQUE);
}

}  // namespace
}  // namespace link_on_values_test
}  // namespace tqr

namespace tqr {
namespace link_on_values_test {
namespace {

TEST(LinkOnValuesRegistration, BothTablesListTheLinkUnderItsNames) {
  InstalledLinks installed;
  ValueLinkTables tables;
  smart_ptr<I_Link> link =
      MakeLinkOnValues(&tables.database(), tables.KeyFields(1)[0], tables.PtrFields(1)[0],
                       kLinkAction_Restrict, kLinkAction_Restrict, 1, false, 4, String(u"L"));
  EXPECT_EQ(tables.keys().get_LinkCount(), 1u);
  EXPECT_EQ(tables.ptrs().get_Link(String(u"L")).get(), link.get());
  LinkExOf(link.get())->put_LinkName(String(u"Renamed"));
  EXPECT_EQ(tables.keys().get_Link(String(u"Renamed")).get(), link.get());
  EXPECT_EQ(tables.ptrs().get_Link(String(u"Renamed")).get(), link.get());
  EXPECT_EQ(tables.ptrs().get_Link(String(u"L")), nullptr);
  auto* consumer = static_cast<I_Consumer*>(link->QueryInterface(I_Consumer::kInterfaceId));
  ASSERT_NE(consumer, nullptr);
  EXPECT_EQ(consumer->get_ConsumerName(), String(u"RDB link 'Renamed'"));

  smart_ptr<I_Link> unregistered =
      MakeLinkOnValues_N(&tables.database(), tables.KeyFields(2), tables.PtrFields(2), kLinkAction_Restrict,
                         kLinkAction_Restrict, 0, true, -1, String(u"N"));
  EXPECT_EQ(tables.keys().get_LinkCount(), 1u) << "a link made with flag 0 is not listed";
  consumer = static_cast<I_Consumer*>(unregistered->QueryInterface(I_Consumer::kInterfaceId));
  ASSERT_NE(consumer, nullptr);
  EXPECT_EQ(consumer->get_ConsumerName(), String(u"RDB_N link 'N'"));
  smart_ptr<I_Link> compound =
      MakeLinkOnValues_N(&tables.database(), tables.KeyFields(2), tables.PtrFields(2), kLinkAction_Restrict,
                         kLinkAction_Restrict, 1, false, 5, String(u"N1"));
  LinkExOf(compound.get())->put_LinkName(String(u"N2"));
  EXPECT_EQ(tables.keys().get_Link(String(u"N2")).get(), compound.get());
  EXPECT_EQ(tables.ptrs().get_Link(String(u"N2")).get(), compound.get());
  EXPECT_EQ(tables.keys().get_Link(String(u"N1")), nullptr);
  for (I_Link* listed : {link.get(), compound.get()}) {
    tables.keys().RemoveLink(listed);
    tables.ptrs().RemoveLink(listed);
  }
}

TEST(LinkOnValuesCopy, PairsOfAnotherLinkBetweenTheTablesAreCopied) {
  InstalledLinks installed;
  ValueLinkTables tables;
  for (int32_t k : {1, 2}) tables.AddKey(k);
  // ref2 names the keys by their second part; ref is empty but for the
  // record that ref2 links to nothing.
  const uint32_t toFirst = tables.AddPtr2(Part(), 10);
  const uint32_t toSecond = tables.AddPtr2(Part(), 20);
  const uint32_t toNone = tables.AddPtr2(2, Part());
  smart_ptr<I_Link> target =
      MakeLinkOnValues(&tables.database(), tables.KeyFields(1)[0], tables.PtrFields(1)[0],
                       kLinkAction_Restrict, kLinkAction_Restrict, 0, false, 1, String(u"T"));
  smart_ptr<I_Link> source = MakeLinkOnValues(&tables.database(), smart_ptr<I_Field>(&tables.KeyField(1)),
                                              smart_ptr<I_Field>(&tables.PtrField(1)), kLinkAction_Restrict,
                                              kLinkAction_Restrict, 0, false, 2, String(u"S"));
  auto* two = static_cast<I_Link2*>(target->QueryInterface(kIID_Link2));
  two->CopyLinksFrom(source.get());
  EXPECT_EQ(tables.Ref(toFirst), Part(1));
  EXPECT_EQ(tables.Ref(toSecond), Part(2));
  EXPECT_EQ(tables.Ref(toNone), Part(2));
  EXPECT_TRUE(tables.PointerIndexMatches());

  ValueLinkTables others;
  smart_ptr<I_Link> elsewhere =
      MakeLinkOnValues(&others.database(), others.KeyFields(1)[0], others.PtrFields(1)[0],
                       kLinkAction_Restrict, kLinkAction_Restrict, 0, false, 3, String(u"E"));
  EXPECT_EQ(ErrorOf([&] { two->CopyLinksFrom(elsewhere.get()); }), ERR_LINK_CONVERT_DIFFERENT_TABLES);
  EXPECT_EQ(ErrorOf([&] { two->CopyLinksFrom(nullptr); }), ERR_LINK_CONVERT);
}

TEST(LinkOnValuesSchema, TheDefinitionNamesTheTablesAndFields) {
  InstalledLinks installed;
  ValueLinkTables tables;
  smart_ptr<I_Link> link =
      MakeLinkOnValues(&tables.database(), tables.KeyFields(1)[0], tables.PtrFields(1)[0],
                       kLinkAction_Cascade, kLinkAction_SetNull, 0, false, 4, String(u"L"));
  auto& storable = dynamic_cast<Link_On_Values&>(*LinkExOf(link.get()));
  smart_ptr<I_Schema> schema(new Schema_InMemory());
  storable.put_SchemaContainer(schema);
  storable.SaveToSchema(0, 0);
  EXPECT_EQ(storable.ReadSchemaInt(kLinkAttr_LinkType), kLink_RdbLink);
  EXPECT_EQ(storable.ReadSchemaInt(kLinkAttr_DeletionControl), kOnDelete_Cascade);
  EXPECT_EQ(storable.ReadSchemaInt(kLinkAttr_UpdateControl), kOnUpdate_SetNull);
  EXPECT_EQ(storable.ReadSchemaInt(kLinkAttr_LeftTable), tables.keys().get_ID());
  EXPECT_EQ(storable.ReadSchemaInt(kLinkAttr_RightTable), tables.ptrs().get_ID());
  EXPECT_EQ(storable.ReadSchemaInt(kLinkAttr_LeftField), tables.KeyField(0).get_ID());
  EXPECT_EQ(storable.ReadSchemaInt(kLinkAttr_RightField), tables.PtrField(0).get_ID());
  EXPECT_NE(tables.KeyField(0).get_ID(), 0);
}

}  // namespace
}  // namespace link_on_values_test
}  // namespace tqr

namespace tqr {
namespace link_on_values_test {
namespace {

// Records (key, parent key): 1 the root, 2 and 3 its children, 4 a child of
// 2; 5 and 6 come to point at each other.
TEST(RecursiveLinkOnValues, WalksFollowTheValuesAndEndInACircle) {
  InstalledLinks installed;
  ValueLinkTables tables(true, true);
  for (auto [key, parent] :
       std::vector<std::pair<Part, Part>>{{1, Part()}, {2, 1}, {3, 1}, {4, 2}, {5, Part()}})
    tables.AddNode(key, parent);
  smart_ptr<I_Link> link =
      MakeLinkOnValues(&tables.database(), tables.KeyFields(1)[0], tables.PtrFields(1)[0],
                       kLinkAction_Cascade, kLinkAction_Cascade, 0, false, 1, String(u"Tree"));
  const uint32_t six = tables.AddNode(6, 5);
  auto* two = static_cast<I_Link2*>(link->QueryInterface(kIID_Link2));
  ASSERT_NE(two, nullptr);
  two->LinkRecords2(six, 5);
  EXPECT_EQ(tables.Ref(5), Part(6));
  EXPECT_EQ(Members(two->FindDescendants(1, kAllLevels, false, false)), (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(Members(two->FindAncestors(4, kAllLevels, false, false)), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(Members(two->FindBrothers(2, 1, false, false)), (std::vector<uint32_t>{3}));
  EXPECT_EQ(Members(two->FindDescendants(5, kAllLevels, false, false)), (std::vector<uint32_t>{5, 6}));
  I_LinkEx& face = *LinkExOf(link.get());
  EXPECT_THROW(face.IsUpdateAllowedFor(nullptr, 1, kFromParentToChild), xInternalError);
  EXPECT_EQ(Members(face.FindLinked(1, &tables.keys(), &tables.keys(), kFromParentToChild)),
            (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Members(face.FindLinked(4, &tables.keys(), &tables.keys(), kFromChildToParent)),
            (std::vector<uint32_t>{2}));
}

}  // namespace
}  // namespace link_on_values_test
}  // namespace tqr

namespace tqr {
namespace link_on_values_test {
namespace {

TEST(RecursiveCompoundLink, WithoutATableItAnswersForItsOneTable) {
  InstalledLinks installed;
  ValueLinkTables tables(true, true);
  tables.AddNode(1, Part());
  smart_ptr<I_Link> link =
      MakeLinkOnValues_N(&tables.database(), tables.KeyFields(2), tables.PtrFields(2), kLinkAction_Restrict,
                         kLinkAction_Restrict, 0, false, 1, String(u"N"));
  I_LinkEx& face = *LinkExOf(link.get());
  tables.keys().put_RecID(0);
  tables.keys().SetBlank(kValueAccess_ForAdd);
  for (std::size_t i = 0; i < 2; ++i) {
    ValueLinkTables::Ex(tables.KeyField(i))
        .get_ValueForUpdate(kValueAccess_ForAdd)
        ->put_Long(i == 0 ? 2 : 20);
    ValueLinkTables::Ex(tables.PtrField(i))
        .get_ValueForUpdate(kValueAccess_ForAdd)
        ->put_Long(i == 0 ? 1 : 10);
  }
  EXPECT_TRUE(face.IsUpdateAllowedFor(nullptr, 0, kFromParentToChild)) << "record 1 has the key";
  ValueLinkTables::Ex(tables.PtrField(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(11);
  EXPECT_FALSE(face.IsUpdateAllowedFor(nullptr, 0, kFromParentToChild)) << "no record has (1, 11)";
}

}  // namespace
}  // namespace link_on_values_test
}  // namespace tqr
