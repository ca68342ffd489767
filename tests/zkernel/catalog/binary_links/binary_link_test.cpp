// Binary links between two tables of a database on disk: linking and
// unlinking by cardinality, the refusals with their codes, the rules that act
// when a record is deleted, and the pairs kept across a reopening.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/named_schema_objects.h"
#include "support/stub_trigger.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/binary_links/binary_link_with_order.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace binary_link_test {
namespace {

using test::ErrorOf;

template <class Action>
std::string ParamOf(Action action, int param) {
  try {
    action();
  } catch (xException const& error) {
    std::string out;
    for (char16_t const* c = error.get_Param(param).c_str(); *c; ++c) out += static_cast<char>(*c);
    return out;
  }
  return "(no error)";
}

std::vector<uint32_t> Items(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> items;
  if (!set) return items;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (bool more = walk->First(); more; more = walk->Next()) items.push_back(**walk);
  return items;
}

I_TableEx* Ex(smart_ptr<I_Table> const& table) {
  return static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
}

constexpr uint16_t kOne = kLinkSide_One;
constexpr uint16_t kMany = kLinkSide_Many;

// A database on disk with the tables "lefts" and "rights" of twelve records
// each, and a third table that no link joins.
class BinaryLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenDatabase(true);
    mLeft = mDatabase->CreateTable(String(u"lefts"), kTblPermanent, kStorage_Default, 0);
    mRight = mDatabase->CreateTable(String(u"rights"), kTblPermanent, kStorage_Default, 0);
    mOther = mDatabase->CreateTable(String(u"others"), kTblPermanent, kStorage_Default, 0);
    for (int i = 0; i < 12; ++i) {
      mLeft->AddRecord();
      mRight->AddRecord();
    }
    mOther->AddRecord();
  }
  void TearDown() override {
    for (smart_ptr<Binary_Link_Imp>& link : mLinks)
      if (link) link->Close();
    mLinks.clear();
    mDatabase->Close();
  }

  void OpenDatabase(bool create) {
    if (create) {
      mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
      std::string const path = mFolder / "links.zdb";
      mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
      mDatabase->Create();
    } else {
      mDatabase->Open();
    }
  }

  BinaryLinkSettings Settings(uint16_t leftType, uint16_t rightType, uint32_t onDelete,
                              int32_t id = 0) const {
    BinaryLinkSettings settings;
    settings.mDatabase = mDatabase.get();
    settings.mID = id != 0 ? id : mDatabase->GetNextLinkID(false);
    String number;
    number.setULLong(static_cast<uint32_t>(settings.mID));
    settings.mName = String(u"pairs_");
    settings.mName += number;
    settings.mLeft = mLeft.get();
    settings.mRight = mRight.get();
    settings.mOnDelete = onDelete;
    settings.mLeftType = leftType;
    settings.mRightType = rightType;
    return settings;
  }
  Binary_Link_Imp& Make(uint16_t leftType, uint16_t rightType, uint32_t onDelete = kOnDelete_SetNull) {
    mLinks.push_back(MakeBinaryLinkObject(Settings(leftType, rightType, onDelete)));
    mLinks.back()->Create();
    return *mLinks.back();
  }

  // Takes a link out of its tables' lists before closing it, so that later
  // record changes of the tables no longer ask it.
  void Retire(Binary_Link_Imp& link) {
    I_Link* listed = static_cast<I_ReferentialLink*>(&link);
    Ex(mLeft)->RemoveLink(listed);
    Ex(mRight)->RemoveLink(listed);
    link.Close();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mLeft;
  smart_ptr<I_Table> mRight;
  smart_ptr<I_Table> mOther;
  std::vector<smart_ptr<Binary_Link_Imp>> mLinks;
};

struct Cardinality {
  char const* name;
  uint16_t left;
  uint16_t right;
};

Cardinality const kCardinalities[] = {
    {"one-to-one", kOne, kOne},
    {"one-to-many", kOne, kMany},
    {"many-to-one", kMany, kOne},
    {"many-to-many", kMany, kMany},
};

TEST_F(BinaryLinkTest, TheTypesChooseTheClassAndTheStorageOfEachSide) {
  for (Cardinality const& card : kCardinalities) {
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right);
    bool const isClass = card.left == kOne && card.right == kOne
                             ? dynamic_cast<Binary_Link_11*>(&link) != nullptr
                         : card.left == kOne  ? dynamic_cast<Binary_Link_1M*>(&link) != nullptr
                         : card.right == kOne ? dynamic_cast<Binary_Link_M1*>(&link) != nullptr
                                              : dynamic_cast<Binary_Link_MM*>(&link) != nullptr;
    EXPECT_TRUE(isClass);
    EXPECT_EQ(link.get_LeftType(), card.left);
    EXPECT_EQ(link.get_RightType(), card.right);
    EXPECT_EQ(dynamic_cast<LinkColumn*>(link.get_LeftStorage()) != nullptr, card.right == kOne);
    EXPECT_EQ(dynamic_cast<LinkColumn*>(link.get_RightStorage()) != nullptr, card.left == kOne);
    EXPECT_EQ(link.get_Kind(), kLink_BinaryLink);
    EXPECT_EQ(link.get_Table(1).get(), mLeft.get());
    EXPECT_EQ(link.get_Table(2).get(), mRight.get());
    EXPECT_FALSE(link.get_Table(0));
    EXPECT_FALSE(link.get_Table(3));
    EXPECT_EQ(link.get_Owner().get(), mLeft.get()) << "the left table owns by default";
    EXPECT_EQ(link.get_Count(), 0u);
  }
  EXPECT_EQ(ErrorOf([] { Binary_Link_Imp::DetectRelationType(2, 1); }), ERR_INTERNAL_ERROR);
}

TEST_F(BinaryLinkTest, TheTablesListTheLinkUnderItsName) {
  Binary_Link_Imp& link = Make(kOne, kMany);
  for (smart_ptr<I_Table> const& table : {mLeft, mRight}) {
    SCOPED_TRACE(test::Utf8(table->get_Name()));
    EXPECT_EQ(Ex(table)->get_LinkCount(), 1u);
    EXPECT_EQ(Ex(table)->get_Link(link.get_LinkName()).get(), static_cast<I_Link*>(&link));
  }
  EXPECT_EQ(Ex(mOther)->get_LinkCount(), 0u);
  link.put_LinkName(String(u"renamed"));
  EXPECT_EQ(Ex(mRight)->get_Link(String(u"renamed")).get(), static_cast<I_Link*>(&link));
  EXPECT_FALSE(Ex(mLeft)->get_Link(String(u"pairs_1")));
  Make(kMany, kMany);
  EXPECT_EQ(Ex(mLeft)->get_LinkCount(), 2u);
}

// Each row links its pairs in order on a fresh link of each cardinality.
TEST_F(BinaryLinkTest, ASideOfTypeOneRefusesASecondPartner) {
  struct Step {
    LinkPair pair;
    // By cardinality in the order of kCardinalities: 0 or the code.
    uint32_t codes[4];
    // The record a power violation names.
    char const* named;
  };
  std::vector<Step> const steps = {
      {{5, 9}, {0, 0, 0, 0}, ""},
      {{6, 9}, {ERR_LINK_POWER_VIOLATION, ERR_LINK_POWER_VIOLATION, 0, 0}, "9"},
      {{5, 10}, {ERR_LINK_POWER_VIOLATION, 0, ERR_LINK_POWER_VIOLATION, 0}, "5"},
      {{5, 9},
       {ERR_LINKED_RECORDS_ALREADY_LINKED, ERR_LINKED_RECORDS_ALREADY_LINKED,
        ERR_LINKED_RECORDS_ALREADY_LINKED, ERR_LINKED_RECORDS_ALREADY_LINKED},
       ""},
      {{13, 1},
       {ERR_TABLE_RECORD_NOT_FOUND, ERR_TABLE_RECORD_NOT_FOUND, ERR_TABLE_RECORD_NOT_FOUND,
        ERR_TABLE_RECORD_NOT_FOUND},
       ""},
      {{1, 13},
       {ERR_TABLE_RECORD_NOT_FOUND, ERR_TABLE_RECORD_NOT_FOUND, ERR_TABLE_RECORD_NOT_FOUND,
        ERR_TABLE_RECORD_NOT_FOUND},
       ""},
  };
  for (size_t c = 0; c < 4; ++c) {
    Cardinality const& card = kCardinalities[c];
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right);
    uint32_t linked = 0;
    for (Step const& step : steps) {
      SCOPED_TRACE("pair (" + std::to_string(step.pair[0]) + ", " + std::to_string(step.pair[1]) + ")");
      uint32_t const code = ErrorOf([&] { link.LinkRecords(step.pair); });
      EXPECT_EQ(code, step.codes[c]);
      if (code == 0) ++linked;
      if (code == ERR_LINK_POWER_VIOLATION) {
        EXPECT_EQ(ParamOf([&] { link.LinkRecords(step.pair); }, 2), step.named);
      }
      EXPECT_EQ(link.get_IsLinked(step.pair), code == 0 || code == ERR_LINKED_RECORDS_ALREADY_LINKED);
    }
    EXPECT_EQ(link.get_Count(), linked);
    EXPECT_FALSE(link.get_IsLinked({0, 9}));
    EXPECT_FALSE(link.get_IsLinked({5, 0}));
  }
}

TEST_F(BinaryLinkTest, LookUpsGoBothWays) {
  for (Cardinality const& card : kCardinalities) {
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right);
    // Pairs every cardinality accepts.
    std::vector<LinkPair> pairs = {{5, 9}, {6, 10}};
    if (card.right == kMany) pairs.push_back({5, 11});
    if (card.left == kMany) pairs.push_back({7, card.right == kMany ? 9u : 12u});
    for (LinkPair const& pair : pairs) link.LinkRecords(pair);
    std::vector<uint32_t> fromFive = {9};
    if (card.right == kMany) fromFive.push_back(11);
    EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(5)), fromFive);
    EXPECT_EQ(link.CountLinkedFrom1ToMany(5), fromFive.size());
    EXPECT_EQ(Items(link.FindLinked(5, mLeft.get(), mRight.get(), kFromParentToChild)), fromFive);
    std::vector<uint32_t> toNine = {5};
    if (card.left == kMany && card.right == kMany) toNine.push_back(7);
    EXPECT_EQ(Items(link.FindLinkedFromManyTo1(9)), toNine);
    EXPECT_EQ(Items(link.FindLinked(9, mRight.get(), mLeft.get(), kFromParentToChild)), toNine);
    EXPECT_EQ(link.CountLinkedFromManyTo1(9), toNine.size());
    EXPECT_FALSE(link.FindLinkedFrom1ToMany(8)) << "no partner gives none";
    EXPECT_EQ(link.CountLinkedFrom1ToMany(8), 0u);
    std::vector<uint32_t> lefts;
    std::vector<uint32_t> rights;
    for (LinkPair const& pair : pairs) {
      lefts.push_back(pair[0]);
      rights.push_back(pair[1]);
    }
    for (std::vector<uint32_t>* list : {&lefts, &rights}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    EXPECT_EQ(Items(link.FindAllLinkedInManyTable()), rights);
    EXPECT_EQ(Items(link.FindAllLinkedIn1Table()), lefts);
    EXPECT_EQ(link.get_MaxLeftRecID(), lefts.back());
    EXPECT_EQ(link.get_MaxRightRecID(), rights.back());
    EXPECT_EQ(link.get_Count(), pairs.size());
  }
}

TEST_F(BinaryLinkTest, UnlinkingTakesPairsOrEveryPartnerOfARecord) {
  for (Cardinality const& card : kCardinalities) {
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right);
    link.LinkRecords({5, 9});
    link.LinkRecords({6, 10});
    EXPECT_EQ(ErrorOf([&] { link.UnlinkRecords(LinkPair{5, 10}); }), ERR_LINKED_RECORDS_NOT_LINKED);
    EXPECT_EQ(ParamOf([&] { link.UnlinkRecords(LinkPair{5, 10}); }, 3), "10");
    link.UnlinkRecords(9, mRight.get(), kFromParentToChild);
    EXPECT_FALSE(link.get_IsLinked({5, 9}));
    EXPECT_TRUE(link.get_IsLinked({6, 10}));
    link.UnlinkRecords(LinkPair{6, 10});
    EXPECT_EQ(link.get_Count(), 0u);
    EXPECT_EQ(ErrorOf([&] { link.UnlinkRecords(6, mOther.get(), kFromParentToChild); }),
              ERR_LINK_WRONG_TABLE);
    EXPECT_EQ(ErrorOf([&] { link.UnlinkRecords(6, nullptr, kFromParentToChild); }),
              ERR_INTERNAL_INVALID_PARAMETER);
    bool const oneToOne = card.left == kOne && card.right == kOne;
    EXPECT_EQ(ErrorOf([&] { link.UnlinkRecords(6, mLeft.get(), kFromParentToChild); }),
              oneToOne ? ERR_LINKED_RECORDS_NOT_LINKED : 0u)
        << "only a one-to-one link asks for a partner";
    Link_Statistics const* statistics = static_cast<Link_Statistics*>(link.get_Statistics());
    EXPECT_EQ(statistics->Get(Link_Statistics::kLinkRecords), 2);
    EXPECT_EQ(statistics->Get(Link_Statistics::kUnlinkRecords), 2);
  }
}

TEST_F(BinaryLinkTest, ManyToManyFindsTheRecordsLinkedOnlyToTheOne) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  for (LinkPair const& pair : {LinkPair{5, 9}, LinkPair{5, 10}, LinkPair{6, 10}}) link.LinkRecords(pair);
  EXPECT_EQ(Items(link.FindExclusivelyLinked(5, mLeft.get(), mRight.get(), kFromParentToChild)),
            std::vector<uint32_t>{9});
  EXPECT_EQ(Items(link.FindExclusivelyLinked(10, mRight.get(), mLeft.get(), kFromParentToChild)),
            std::vector<uint32_t>{6});
  EXPECT_FALSE(link.FindExclusivelyLinked(6, mLeft.get(), mRight.get(), kFromParentToChild));
  EXPECT_EQ(ErrorOf([&] { link.FindExclusivelyLinked(5, mLeft.get(), mOther.get(), kFromParentToChild); }),
            ERR_LINK_WRONG_TABLE);

  smart_ptr<ArraySet> rights(new ArraySet());
  for (uint32_t r : {1u, 2u, 10u}) rights->Append(r);
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords_RecToSet(6, MakeNewRowSet(rights)); }),
            ERR_LINKED_RECORDS_ALREADY_LINKED);
  EXPECT_FALSE(link.get_IsLinked({6, 1})) << "a refused set links nothing";
  rights->Remove(10);
  link.LinkRecords_RecToSet(6, MakeNewRowSet(rights));
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(6)), (std::vector<uint32_t>{1, 2, 10}));
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords_SetToRec(MakeNewRowSet(rights), 3); }), ERR_FEATURE_NOT_SUPPORTED);
}

TEST_F(BinaryLinkTest, RulesOnDeleteAreCheckedWhenSet) {
  EXPECT_EQ(ErrorOf([&] { Make(kMany, kMany, kOnDelete_Cascade); }), ERR_LINK_WRONG_ON_DELETE_FLAG);
  Binary_Link_Imp& link = Make(kMany, kMany, kOnDelete_Restrict);
  EXPECT_EQ(ErrorOf([&] { link.put_OnDelete(kOnDelete_Cascade); }), ERR_LINK_WRONG_ON_DELETE_FLAG);
  link.put_OnDelete(static_cast<EOnDeletion>(5));
  EXPECT_EQ(link.get_OnDelete(), kOnDelete_Restrict) << "a value outside the rules is ignored";
  link.put_OnDelete(kOnDelete_SetNull);
  EXPECT_EQ(link.get_OnDelete(), kOnDelete_SetNull);
  EXPECT_EQ(ErrorOf([&] { link.put_Owner(mOther.get()); }), ERR_LINK_WRONG_OWNER);
  link.put_Owner(mRight.get());
  EXPECT_EQ(link.get_Owner().get(), mRight.get());
  link.put_Owner(nullptr);
  EXPECT_FALSE(link.get_Owner());
}

TEST_F(BinaryLinkTest, RestrictRefusesTheOwnersRecordsAndFreesTheOthers) {
  for (Cardinality const& card : kCardinalities) {
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right, kOnDelete_Restrict);
    link.LinkRecords({5, 9});
    link.LinkRecords({6, 10});
    EXPECT_FALSE(link.IsDeletionAllowedFor(mLeft.get(), 5, kFromParentToChild));
    EXPECT_TRUE(link.IsDeletionAllowedFor(mLeft.get(), 7, kFromParentToChild)) << "no partner";
    EXPECT_TRUE(link.IsDeletionAllowedFor(mRight.get(), 9, kFromParentToChild)) << "not the owner";
    EXPECT_TRUE(link.IsDeletionAllowedFor(mOther.get(), 1, kFromParentToChild));
    EXPECT_EQ(ErrorOf([&] { link.DeleteLinkedRecords(5, mLeft.get(), true, kFromParentToChild); }),
              ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_TRUE(link.get_IsLinked({5, 9})) << "a refusal changes nothing";
    link.DeleteLinkedRecords(9, mRight.get(), true, kFromParentToChild);
    EXPECT_FALSE(link.get_IsLinked({5, 9}));
    EXPECT_TRUE(link.get_IsLinked({6, 10}));
    EXPECT_EQ(ErrorOf([&] { link.DeleteLinkedRecords(1, mOther.get(), true, kFromParentToChild); }),
              ERR_LINK_WRONG_TABLE);
    link.put_Owner(nullptr);
    EXPECT_EQ(ErrorOf([&] { link.DeleteLinkedRecords(10, mRight.get(), true, kFromParentToChild); }),
              ERR_LINK_RESTRICT_VIOLATION)
        << "Restrict without an owner refuses every deletion";
  }
}

TEST_F(BinaryLinkTest, CascadeDeletesTheOwnedPartners) {
  for (Cardinality const& card : {kCardinalities[0], kCardinalities[1], kCardinalities[2]}) {
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right, kOnDelete_Cascade);
    link.LinkRecords({5, 9});
    link.LinkRecords({6, 10});
    if (card.right == kMany) link.LinkRecords({5, 11});
    link.DeleteLinkedRecords(10, mRight.get(), true, kFromParentToChild);
    EXPECT_FALSE(link.get_IsLinked({6, 10}));
    EXPECT_TRUE(Ex(mRight)->get_RecordExists(10)) << "the right table owns nothing";
    EXPECT_TRUE(Ex(mLeft)->get_RecordExists(6));
    link.DeleteLinkedRecords(5, mLeft.get(), true, kFromParentToChild);
    EXPECT_EQ(link.get_Count(), 0u);
    EXPECT_FALSE(Ex(mRight)->get_RecordExists(9));
    EXPECT_EQ(Ex(mRight)->get_RecordExists(11), card.right != kMany);
    Retire(link);
    // Put the deleted records back for the next cardinality.
    while (Ex(mRight)->get_RecordCount() < 12) mRight->AddRecord();
  }
  Binary_Link_Imp& many = Make(kMany, kMany, kOnDelete_SetNull);
  many.LinkRecords({1, 1});
  many.Link_Imp::put_OnDelete(kOnDelete_Cascade);
  EXPECT_EQ(ErrorOf([&] { many.DeleteLinkedRecords(1, mLeft.get(), true, kFromParentToChild); }),
            ERR_LINK_RESTRICT_VIOLATION);
}

TEST_F(BinaryLinkTest, SetNullUnlinksAndDeleteAllEmptiesTheLink) {
  for (Cardinality const& card : kCardinalities) {
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right, kOnDelete_SetNull);
    link.LinkRecords({5, 9});
    link.LinkRecords({6, 10});
    link.DeleteLinkedRecords(5, mLeft.get(), true, kFromParentToChild);
    EXPECT_FALSE(link.get_IsLinked({5, 9}));
    EXPECT_TRUE(Ex(mRight)->get_RecordExists(9));
    link.LinkRecords({3, 4});
    link.DeleteAllLinkedRecords(mLeft.get(), true, kFromParentToChild);
    EXPECT_EQ(link.get_Count(), 0u);
    EXPECT_FALSE(link.get_IsLinked({6, 10}));
    link.LinkRecords({6, 10});
    EXPECT_TRUE(link.get_IsLinked({6, 10})) << "the emptied link works on";
    EXPECT_EQ(ErrorOf([&] { link.DeleteAllLinkedRecords(mOther.get(), true, kFromParentToChild); }),
              ERR_LINK_WRONG_TABLE);
  }
}

TEST_F(BinaryLinkTest, ThePairsOutliveAReopeningOfTheDatabase) {
  std::vector<int32_t> ids;
  for (Cardinality const& card : kCardinalities) {
    Binary_Link_Imp& link = Make(card.left, card.right);
    ids.push_back(link.get_ID());
    link.LinkRecords({5, 9});
    link.LinkRecords({6, 10});
    link.Close();
  }
  mLinks.clear();
  mDatabase->Close();
  OpenDatabase(false);
  for (size_t c = 0; c < 4; ++c) {
    Cardinality const& card = kCardinalities[c];
    SCOPED_TRACE(card.name);
    mLinks.push_back(MakeBinaryLinkObject(Settings(card.left, card.right, kOnDelete_SetNull, ids[c])));
    Binary_Link_Imp& link = *mLinks.back();
    link.Open();
    EXPECT_TRUE(link.get_IsLinked({5, 9}));
    EXPECT_TRUE(link.get_IsLinked({6, 10}));
    EXPECT_FALSE(link.get_IsLinked({5, 10}));
    EXPECT_EQ(link.get_Count(), 2u);
  }
}

TEST_F(BinaryLinkTest, LinksOfAReadOnlyDatabaseRefuseChanges) {
  Binary_Link_Imp& link = Make(kOne, kMany);
  link.LinkRecords({5, 9});
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords({6, 9}); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { link.UnlinkRecords(LinkPair{5, 9}); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { link.put_Owner(mRight.get()); }), ERR_DB_READ_ONLY);
  EXPECT_TRUE(link.get_IsLinked({5, 9}));
  EXPECT_EQ(link.get_Owner().get(), mLeft.get());
  mDatabase->put_IsReadOnly(false);
  link.Close();
  mDatabase->Close();
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords({6, 9}); }), ERR_OS_FILE_NOT_OPEN) << "the database is closed";
  OpenDatabase(false);
}

TEST_F(BinaryLinkTest, TemporaryAndMemoryLinksKeepTheirPairsApart) {
  BinaryLinkSettings temporary = Settings(kOne, kMany, kOnDelete_SetNull, mDatabase->GetNextLinkID(true));
  temporary.mTemporary = true;
  mLinks.push_back(MakeBinaryLinkObject(temporary));
  Binary_Link_Imp& link = *mLinks.back();
  link.Create();
  auto const* leftIndex = dynamic_cast<LinkIndex*>(link.get_LeftStorage());
  ASSERT_TRUE(leftIndex);
  std::string name;
  for (char16_t const* c = leftIndex->get_Name().c_str(); *c; ++c) name += static_cast<char>(*c);
  EXPECT_EQ(name.substr(0, 17), "binary_link_left_");
  EXPECT_EQ(name.size(), 17u + 10u) << name << ": the unsigned form of a negative ID";
  link.LinkRecords({5, 9});
  EXPECT_TRUE(link.get_IsLinked({5, 9}));

  BinaryLinkSettings memory = Settings(kMany, kMany, kOnDelete_SetNull);
  memory.mStorageType = kStorage_RAM;
  mLinks.push_back(MakeBinaryLinkObject(memory));
  mLinks.back()->Create();
  mLinks.back()->LinkRecords({5, 9});
  EXPECT_EQ(mLinks.back()->get_Count(), 1u);
  EXPECT_GT(mLinks.back()->get_OwnDataSize(), 0u);

  BinaryLinkSettings nowhere = Settings(kOne, kOne, kOnDelete_SetNull);
  nowhere.mStorageType = static_cast<EStorageType>(9);
  mLinks.push_back(MakeBinaryLinkObject(nowhere));
  Binary_Link_Imp& unstored = *mLinks.back();
  EXPECT_EQ(ErrorOf([&] { unstored.Create(); }), ERR_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(unstored.get_Count(), 0u);
  EXPECT_EQ(ErrorOf([&] {
              unstored.LinkRecords({1, 1});
            }),
            ERR_OS_FILE_NOT_OPEN)
      << "a link without storage refuses rather than crashes";
}

TEST_F(BinaryLinkTest, OpeningALinkWithoutFilesCreatesThem) {
  mLinks.push_back(MakeBinaryLinkObject(Settings(kMany, kOne, kOnDelete_SetNull)));
  Binary_Link_Imp& link = *mLinks.back();
  link.Open();
  EXPECT_TRUE(link.get_IsOpen());
  link.LinkRecords({5, 9});
  link.FlushLink(true);
  EXPECT_EQ(link.get_Statistics()->Get(Link_Statistics::kFlush), 1);
  link.ThrowOut();
  EXPECT_FALSE(link.get_IsOpen());
  link.Open();
  EXPECT_FALSE(link.get_IsLinked({5, 9})) << "thrown out files come back empty";
}

TEST_F(BinaryLinkTest, AnOlderIndexOfAColumnSideIsConvertedIntoTheColumn) {
  BinaryLinkSettings const settings = Settings(kOne, kOne, kOnDelete_SetNull);
  DbStorage* storage = mDatabase->get_Storage();
  for (bool left : {true, false}) {
    BinaryLinkFilePlace const place{storage, kStorage_Default, settings.mID, false, false};
    LinkIndex old(MakeBinaryLinkFile(place, left ? kBinaryLinkLeftIndex : kBinaryLinkRightIndex),
                  BinaryLinkIndexName(left, 0), kIndexKind_Unique);
    old.Create();
    old.Add(left ? 7 : 3, left ? 3 : 7);
    old.Close();
  }
  mLinks.push_back(MakeBinaryLinkObject(settings));
  Binary_Link_Imp& link = *mLinks.back();
  link.ConvertOldIndexes();
  link.Open();
  EXPECT_TRUE(link.get_IsLinked({7, 3}));
  EXPECT_EQ(link.get_Count(), 1u);
  auto* column = dynamic_cast<LinkColumn*>(link.get_LeftStorage());
  ASSERT_TRUE(column);
  EXPECT_EQ(column->get_File().get_Length(), 28u);
  BinaryLinkFilePlace const place{storage, kStorage_Default, settings.mID, false, false};
  EXPECT_FALSE(MakeBinaryLinkFile(place, kBinaryLinkLeftIndex)->get_Exists()) << "the old index goes";
  EXPECT_FALSE(MakeBinaryLinkFile(place, kBinaryLinkRightIndex)->get_Exists());
}

TEST_F(BinaryLinkTest, AnOlderIndexNamingRecordsBeyondTheTablesIsRefused) {
  BinaryLinkSettings const settings = Settings(kOne, kMany, kOnDelete_SetNull);
  BinaryLinkFilePlace const place{mDatabase->get_Storage(), kStorage_Default, settings.mID, false, false};
  {
    LinkIndex old(MakeBinaryLinkFile(place, kBinaryLinkRightIndex), BinaryLinkIndexName(false, 0),
                  kIndexKind_Unique);
    old.Create();
    old.Add(4000000000u, 1);
    old.Close();
  }
  mLinks.push_back(MakeBinaryLinkObject(settings));
  Binary_Link_Imp& link = *mLinks.back();
  EXPECT_EQ(ErrorOf([&] { link.ConvertOldIndexes(); }), ERR_INDEX_CORRUPTED);
  auto* column = dynamic_cast<LinkColumn*>(link.get_RightStorage());
  ASSERT_TRUE(column);
  EXPECT_EQ(column->get_File().get_Length(), 0u) << "the column did not grow";
}

TEST_F(BinaryLinkTest, PairsAreCopiedFromALinkOfTheSameTables) {
  Binary_Link_Imp& source = Make(kMany, kMany);
  for (LinkPair const& pair : {LinkPair{5, 9}, LinkPair{5, 10}, LinkPair{6, 10}}) source.LinkRecords(pair);
  Binary_Link_Imp& target = Make(kOne, kMany);
  EXPECT_EQ(ErrorOf([&] { target.CopyLinksFrom(static_cast<I_ReferentialLink*>(&source)); }),
            ERR_LINK_POWER_VIOLATION)
      << "right record 10 cannot have two left partners";
  Binary_Link_Imp& copy = Make(kMany, kMany);
  copy.CopyLinksFrom(static_cast<I_ReferentialLink*>(&source));
  EXPECT_EQ(copy.get_Count(), 3u);
  EXPECT_TRUE(copy.get_IsLinked({6, 10}));
  EXPECT_EQ(ErrorOf([&] { copy.CopyLinksFrom(static_cast<I_ReferentialLink*>(&source)); }),
            ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
  EXPECT_EQ(ErrorOf([&] { copy.CopyLinksFrom(nullptr); }), ERR_LINK_CONVERT);
}

TEST_F(BinaryLinkTest, TheDefinitionIsStoredAndReadBack) {
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  Binary_Link_Imp& link = Make(kMany, kOne, kOnDelete_Restrict);
  link.put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  link.SaveToSchema(0, 0);
  ASSERT_NE(link.get_SchemaID(), 0);
  struct Attribute {
    uint32_t code;
    int32_t value;
  };
  for (Attribute const& attribute :
       {Attribute{kLinkAttr_LinkID, link.get_ID()}, Attribute{kLinkAttr_LinkType, kLink_BinaryLink},
        Attribute{kLinkAttr_LeftTable, Ex(mLeft)->get_ID()},
        Attribute{kLinkAttr_RightTable, Ex(mRight)->get_ID()}, Attribute{kLinkAttr_LeftType, kMany},
        Attribute{kLinkAttr_RightType, kOne}, Attribute{kLinkAttr_StorageType, kStorage_Default},
        Attribute{kLinkAttr_LinkOwner, Ex(mLeft)->get_ID()}, Attribute{kLinkAttr_System, 0},
        Attribute{kLinkAttr_DeletionControl, kOnDelete_Restrict}}) {
    bool found = false;
    EXPECT_EQ(schema->ReadInt(link, attribute.code, &found), attribute.value)
        << "attribute " << attribute.code;
    EXPECT_TRUE(found) << "attribute " << attribute.code;
  }
  link.put_Owner(mRight.get());
  EXPECT_EQ(schema->ReadInt(link, kLinkAttr_LinkOwner), Ex(mRight)->get_ID())
      << "a new owner is written at once";
  link.LinkRecords({5, 9});
  link.Close();

  mLinks.push_back(MakeBinaryLinkObject(Settings(kMany, kOne, kOnDelete_Restrict, link.get_ID())));
  Binary_Link_Imp& loaded = *mLinks.back();
  loaded.put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  loaded.put_SchemaID(link.get_SchemaID());
  loaded.LoadFromSchema();
  EXPECT_EQ(loaded.get_Owner().get(), mRight.get());
  EXPECT_TRUE(loaded.get_IsOpen()) << "loading ends with the link open";
  EXPECT_TRUE(loaded.get_IsLinked({5, 9}));
}

TEST_F(BinaryLinkTest, LinksAreFoundByNameAsTheDatabaseComparesNames) {
  ArrayOfLinks links;
  {
    test::WarningsCollector warnings;
    EXPECT_FALSE(FindLinkByName(links, String(u"none")));
    EXPECT_EQ(warnings.Entries(), std::vector<std::string>{"Get Link : No link with name none"});
  }
  Binary_Link_Imp& first = Make(kOne, kMany);
  Binary_Link_Imp& second = Make(kMany, kMany);
  second.put_LinkName(String(u"Second"));
  links.AddItem(smart_ptr<I_Link>(static_cast<I_ReferentialLink*>(&first)));
  links.AddItem(smart_ptr<I_Link>(static_cast<I_ReferentialLink*>(&second)));
  EXPECT_EQ(FindLinkByName(links, String(u"SECOND")).get(), static_cast<I_Link*>(&second));
  mDatabase->put_IdentsCaseSensitive(true);
  EXPECT_FALSE(FindLinkByName(links, String(u"SECOND")));
  EXPECT_EQ(FindLinkByName(links, String(u"Second")).get(), static_cast<I_Link*>(&second));
  mDatabase->put_IdentsCaseSensitive(false);
}

// A one-to-many link whose two sides are one table: parents on the left,
// children on the right.
TEST_F(BinaryLinkTest, ARecursiveLinkWalksItsGenerationsAndActsOnBothSides) {
  BinaryLinkSettings settings = Settings(kOne, kMany, kOnDelete_SetNull);
  settings.mRight = mLeft.get();
  mLinks.push_back(MakeBinaryLinkObject(settings));
  Binary_Link_Imp& tree = *mLinks.back();
  tree.Create();
  EXPECT_EQ(Ex(mLeft)->get_LinkCount(), 1u);
  for (LinkPair const& pair : {LinkPair{1, 2}, LinkPair{1, 3}, LinkPair{2, 4}, LinkPair{4, 5}})
    tree.LinkRecords(pair);
  EXPECT_EQ(Items(tree.FindDescendants(1, kAllLevels, false, false)), (std::vector<uint32_t>{2, 3, 4, 5}));
  EXPECT_EQ(Items(tree.FindAncestors(5, kAllLevels, true, false)), std::vector<uint32_t>{1});
  EXPECT_EQ(Items(tree.FindLinked(4, mLeft.get(), mLeft.get(), kFromChildToParent)),
            std::vector<uint32_t>{2});
  EXPECT_EQ(Items(tree.FindLinked(4, mLeft.get(), mLeft.get(), kFromParentToChild)),
            std::vector<uint32_t>{5});
  EXPECT_EQ(ErrorOf([&] { tree.LinkRecords({3, 5}); }), ERR_LINK_POWER_VIOLATION) << "5 has its parent";

  tree.put_OnDelete(kOnDelete_Restrict);
  EXPECT_FALSE(tree.IsDeletionAllowedFor(mLeft.get(), 2, kFromParentToChild)) << "2 has a child";
  // The direction picks the side; the one table owns both.
  EXPECT_FALSE(tree.IsDeletionAllowedFor(mLeft.get(), 5, kFromChildToParent)) << "5 has a parent";
  EXPECT_TRUE(tree.IsDeletionAllowedFor(mLeft.get(), 5, kFromParentToChild)) << "5 has no child";
  EXPECT_TRUE(tree.IsDeletionAllowedFor(mLeft.get(), 1, kFromChildToParent)) << "1 has no parent";
  EXPECT_TRUE(tree.IsDeletionAllowedFor(mRight.get(), 2, kFromParentToChild)) << "not the link's table";
  EXPECT_EQ(ErrorOf([&] { tree.DeleteLinkedRecords(2, mRight.get(), true, kFromParentToChild); }),
            ERR_LINK_WRONG_TABLE);
  tree.put_OnDelete(kOnDelete_SetNull);
  // A deleted record leaves as a parent and as a child.
  tree.DeleteLinkedRecords(2, mLeft.get(), true, kFromParentToChild);
  EXPECT_FALSE(tree.get_IsLinked({2, 4}));
  EXPECT_FALSE(tree.get_IsLinked({1, 2}));
  tree.LinkRecords({5, 2});
  tree.UnlinkRecords(5, mLeft.get(), kFromParentToChild);
  EXPECT_EQ(tree.get_Count(), 2u) << "5 is unlinked as a parent only";
  EXPECT_TRUE(tree.get_IsLinked({4, 5}));
}

// A binary link holds no field values: every key change passes and leaves
// the pairs; the rules' operations need one of the link's tables, and a
// refused call changes nothing.
TEST_F(BinaryLinkTest, UpdatesPassAndTheRulesNeedATableOfTheLink) {
  for (Cardinality const& card : kCardinalities) {
    SCOPED_TRACE(card.name);
    Binary_Link_Imp& link = Make(card.left, card.right, kOnDelete_Restrict);
    link.LinkRecords({1, 2});
    for (I_Table* table : {mLeft.get(), mRight.get()}) {
      EXPECT_TRUE(link.IsUpdateAllowedFor(table, 1, kFromParentToChild));
      link.UpdateLinkedRecords(1, table, false, kFromParentToChild);
    }
    EXPECT_TRUE(link.IsDeletionAllowedFor(mOther.get(), 1, kFromParentToChild)) << "not the link's table";
    EXPECT_EQ(ErrorOf([&] { link.DeleteAllLinkedRecords(mOther.get(), true, kFromParentToChild); }),
              ERR_LINK_WRONG_TABLE);
    struct Refused {
      char const* operation;
      std::function<void()> call;
    };
    for (Refused const& refused : std::vector<Refused>{
             {"IsUpdateAllowedFor", [&] { link.IsUpdateAllowedFor(nullptr, 1, kFromParentToChild); }},
             {"UpdateLinkedRecords",
              [&] { link.UpdateLinkedRecords(1, nullptr, false, kFromParentToChild); }},
             {"IsDeletionAllowedFor", [&] { link.IsDeletionAllowedFor(nullptr, 1, kFromParentToChild); }},
             {"DeleteLinkedRecords", [&] { link.DeleteLinkedRecords(1, nullptr, true, kFromParentToChild); }},
             {"DeleteAllLinkedRecords",
              [&] { link.DeleteAllLinkedRecords(nullptr, true, kFromParentToChild); }},
             {"FindExclusivelyLinked",
              [&] { link.FindExclusivelyLinked(1, mLeft.get(), nullptr, kFromParentToChild); }}}) {
      SCOPED_TRACE(refused.operation);
      EXPECT_EQ(ErrorOf(refused.call), ERR_INTERNAL_INVALID_PARAMETER);
    }
    EXPECT_TRUE(link.get_IsLinked({1, 2}));
    EXPECT_EQ(link.get_Count(), 1u);
    Retire(link);
  }
}

// Pairs a -> b -> c -> a of one table run in a circle, which every
// cardinality can hold: the unlimited walks end, each record reported once,
// and a cascade around the circle deletes each record once. Each cardinality
// takes three records of its own.
TEST_F(BinaryLinkTest, WalksAndCascadesOverACircleEnd) {
  uint32_t first = 1;
  for (Cardinality const& cardinality : kCardinalities) {
    SCOPED_TRACE(cardinality.name);
    uint32_t const a = first, b = first + 1, c = first + 2;
    first += 3;
    bool const manyToMany = cardinality.left == kMany && cardinality.right == kMany;
    BinaryLinkSettings settings =
        Settings(cardinality.left, cardinality.right, manyToMany ? kOnDelete_SetNull : kOnDelete_Cascade);
    settings.mRight = mLeft.get();
    mLinks.push_back(MakeBinaryLinkObject(settings));
    Binary_Link_Imp& ring = *mLinks.back();
    ring.Create();
    for (LinkPair const& pair : {LinkPair{a, b}, LinkPair{b, c}, LinkPair{c, a}}) ring.LinkRecords(pair);
    EXPECT_EQ(Items(ring.FindDescendants(a, kAllLevels, false, false)), (std::vector<uint32_t>{a, b, c}));
    EXPECT_EQ(Items(ring.FindAncestors(a, kAllLevels, false, false)), (std::vector<uint32_t>{c, b, a}));
    EXPECT_EQ(ring.FindDescendants(a, kAllLevels, true, false), nullptr) << "a circle has no last generation";
    smart_ptr<I_RowSet> brothers = ring.FindBrothers(b, kAllLevels, false, false);
    EXPECT_FALSE(brothers && brothers->Include(b));
    smart_ptr<I_RowSet> pairs;
    ring.FindDescendantsWithLevels(a, kAllLevels, false, false, pairs, nullptr);
    EXPECT_EQ(Items(pairs), (std::vector<uint32_t>{1, b, 2, c, 3, a}));
    if (!manyToMany) {
      // Cascade is refused on many-to-many links.
      uint32_t const before = Ex(mLeft)->get_RecordCount();
      ASSERT_TRUE(Ex(mLeft)->put_RecID(b));
      Ex(mLeft)->DeleteRecord();
      EXPECT_EQ(Ex(mLeft)->get_RecordCount(), before - 3) << "b takes c, which takes a";
      EXPECT_EQ(ring.get_Count(), 0u);
    }
    Retire(ring);
  }
}

TEST_F(BinaryLinkTest, PairsAreComposedThroughAMiddleTable) {
  smart_ptr<I_Table> middles = mDatabase->CreateTable(String(u"middles"), kTblPermanent, kStorage_Default, 0);
  for (int i = 0; i < 3; ++i) middles->AddRecord();
  // Two one-to-many links that meet in the middle table, and one
  // many-to-many link that is not a source a middle table can be read from.
  BinaryLinkSettings toMiddle = Settings(kOne, kMany, kOnDelete_SetNull);
  toMiddle.mRight = middles.get();
  BinaryLinkSettings fromMiddle = Settings(kOne, kMany, kOnDelete_SetNull);
  fromMiddle.mLeft = mRight.get();
  fromMiddle.mRight = middles.get();
  BinaryLinkSettings manyToMiddle = Settings(kMany, kMany, kOnDelete_SetNull);
  manyToMiddle.mRight = middles.get();
  BinaryLinkSettings elsewhere = Settings(kMany, kMany, kOnDelete_SetNull);
  elsewhere.mRight = middles.get();
  for (BinaryLinkSettings const& settings : {toMiddle, fromMiddle, manyToMiddle, elsewhere}) {
    mLinks.push_back(MakeBinaryLinkObject(settings));
    mLinks.back()->Create();
  }
  Binary_Link_Imp& first = *mLinks[0];
  Binary_Link_Imp& second = *mLinks[1];
  for (LinkPair const& pair : {LinkPair{5, 1}, LinkPair{6, 2}, LinkPair{6, 3}}) first.LinkRecords(pair);
  for (LinkPair const& pair : {LinkPair{9, 1}, LinkPair{10, 2}, LinkPair{9, 3}}) second.LinkRecords(pair);
  I_Link* firstFace = static_cast<I_ReferentialLink*>(&first);
  I_Link* secondFace = static_cast<I_ReferentialLink*>(&second);
  I_Link* manyFace = static_cast<I_ReferentialLink*>(mLinks[2].get());

  // The sources in either order give the same pairs, left record first.
  for (bool const inOrder : {true, false}) {
    SCOPED_TRACE(inOrder ? "first link from the left table" : "first link from the right table");
    Binary_Link_Imp& composed = Make(kMany, kMany);
    if (inOrder)
      composed.CopyLinksFrom(firstFace, secondFace);
    else
      composed.CopyLinksFrom(secondFace, firstFace);
    EXPECT_EQ(composed.get_Count(), 3u);
    for (LinkPair const& pair : {LinkPair{5, 9}, LinkPair{6, 9}, LinkPair{6, 10}})
      EXPECT_TRUE(composed.get_IsLinked(pair)) << pair[0] << "," << pair[1];
    EXPECT_EQ(ErrorOf([&] { composed.CopyLinksFrom(firstFace, secondFace); }),
              ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
  }
  EXPECT_EQ(ErrorOf([&] { Make(kOne, kMany).CopyLinksFrom(firstFace, secondFace); }),
            ERR_LINK_CONVERT_TARGET_MUSTBE_MM);
  EXPECT_EQ(ErrorOf([&] { Make(kMany, kMany).CopyLinksFrom(firstFace, firstFace); }), ERR_LINK_CONVERT);
  EXPECT_EQ(ErrorOf([&] { Make(kMany, kMany).CopyLinksFrom(manyFace, secondFace); }),
            ERR_LINK_CONVERT_SOURCE_LINK_TYPE);
  EXPECT_EQ(ErrorOf([&] { mLinks[3]->CopyLinksFrom(firstFace, secondFace); }),
            ERR_LINK_CONVERT_DIFFERENT_TABLES);
  I_Link* direct = static_cast<I_ReferentialLink*>(&Make(kOne, kMany));
  EXPECT_EQ(ErrorOf([&] { Make(kMany, kMany).CopyLinksFrom(firstFace, direct); }),
            ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED);
  EXPECT_EQ(ErrorOf([&] { Make(kMany, kMany).CopyLinksFrom(firstFace, nullptr); }), ERR_LINK_CONVERT);
}

class PairTrigger final : public test::StubTrigger {
 public:
  PairTrigger(char16_t const* name, TriggeredTime time)
      : StubTrigger(name, time, kLinkTriggerEvent_Link, kTriggeringObject_Link) {}
};

std::vector<std::string> gFired;

TEST_F(BinaryLinkTest, ARefusedPairFiresOnlyTheBeforeTrigger) {
  Binary_Link_Imp& link = Make(kOne, kMany);
  smart_ptr<PairTrigger> before(new PairTrigger(u"before", kTriggeredTime_Before));
  smart_ptr<PairTrigger> after(new PairTrigger(u"after", kTriggeredTime_After));
  link.AddTrigger(*before);
  link.AddTrigger(*after);
  gFired.clear();
  LinkTriggerFirer previous = SetLinkTriggerFirer([](I_Trigger& trigger, I_Link& fired) {
    auto& pairs = dynamic_cast<Binary_Link_Imp&>(fired);
    gFired.push_back(test::Utf8(trigger.get_Name()) + " " + std::to_string(pairs.get_CurrentLeft()) + "," +
                     std::to_string(pairs.get_CurrentRight()));
  });
  link.LinkRecords({5, 9});
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords({6, 9}); }), ERR_LINK_POWER_VIOLATION);
  SetLinkTriggerFirer(previous);
  EXPECT_EQ(gFired, (std::vector<std::string>{"before 5,9", "after 5,9", "before 6,9"}));
  EXPECT_FALSE(link.get_IsLinked({6, 9}));
  EXPECT_EQ(link.get_Statistics()->Get(Link_Statistics::kLinkRecords), 1);
}

// The link factory reaches the binary links through the installed constructor.
class BinaryLinkFactoryTest : public BinaryLinkTest {
 protected:
  void SetUp() override {
    BinaryLinkTest::SetUp();
    mPrevious = SetLinkConstructors({});
    SetLinkConstructors(mPrevious);
    InstallBinaryLinkConstructor();
  }
  void TearDown() override {
    SetLinkConstructors(mPrevious);
    BinaryLinkTest::TearDown();
  }
  smart_ptr<I_PropertyContainer> Definition(int32_t leftType, int32_t rightType) const {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_LeftTable(smart_ptr<I_Unknown>(mLeft.get()))));
    properties->Add(smart_ptr<I_Property>(new Prop_RightTable(smart_ptr<I_Unknown>(mRight.get()))));
    properties->Add(smart_ptr<I_Property>(new PropertyLong(String(u"LeftType"), leftType)));
    properties->Add(smart_ptr<I_Property>(new PropertyLong(String(u"RightType"), rightType)));
    properties->Add(smart_ptr<I_Property>(new PropertyLong(String(u"StorageType"), 0)));
    properties->Add(smart_ptr<I_Property>(new PropertyLong(String(u"OnDeletion"), kOnDelete_SetNull)));
    return properties;
  }

  LinkConstructors mPrevious;
};

TEST(BinaryLinkFactory, TheKernelsStartInstallsTheConstructor) {
  LinkConstructors const installed = SetLinkConstructors({});
  SetLinkConstructors(installed);
  EXPECT_TRUE(installed.mBinary);
  EXPECT_TRUE(installed.mOnPredicate) << "the other constructors stay";
}

TEST_F(BinaryLinkFactoryTest, TheFactoryMakesTheClassOfTheTypes) {
  for (Cardinality const& card : kCardinalities) {
    SCOPED_TRACE(card.name);
    smart_ptr<I_Link> made = MakeBinaryLink(String(u"made"), mDatabase->GetNextLinkID(false), mDatabase.get(),
                                            Definition(card.left, card.right), false, false);
    auto* link = dynamic_cast<Binary_Link_Imp*>(made.get());
    ASSERT_TRUE(link);
    mLinks.push_back(smart_ptr<Binary_Link_Imp>(link));
    EXPECT_EQ(link->get_LeftType(), card.left);
    EXPECT_EQ(link->get_RightType(), card.right);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_SetNull);
    EXPECT_EQ(made->QueryInterface(kIID_Link2), static_cast<void*>(static_cast<I_Link2*>(link)));
    link->Create();
    link->LinkRecords({1, 2});
    EXPECT_TRUE(link->get_IsLinked({1, 2}));
  }
  smart_ptr<I_Link> ordered =
      MakeBinaryLink(String(u"ordered"), 90, mDatabase.get(), Definition(kOne, kMany), false, true);
  ASSERT_TRUE(dynamic_cast<Binary_Link_1M_WithOrder*>(ordered.get()));
  EXPECT_TRUE(ordered->QueryInterface(kIID_Link2_WithOrder));
  EXPECT_EQ(ErrorOf([&] {
              MakeBinaryLink(String(u"ordered"), 91, mDatabase.get(), Definition(kOne, kOne), false, true);
            }),
            ERR_LINK_WITH_ORDER_CANNOT_BE_11);
}

}  // namespace
}  // namespace binary_link_test
}  // namespace tqr
