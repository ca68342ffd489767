// The key-value stores of a binary link: made, found and dropped with their
// rules, pairs kept only for linked records and removed when the records
// are unlinked, and refused for links that cannot own them.
#include "zkernel/catalog/binary_links/link_key_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_tables_fixture.h"
#include "support/error_of.h"
#include "support/named_schema_objects.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/key_values/install_key_values.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace link_key_values_test {
namespace {

using test::ErrorOf;
using test::kMany;
using test::kOne;
using test::Utf8;

template <class Action>
std::string ParamOf(Action action) {
  try {
    action();
  } catch (xException const& error) {
    return Utf8(error.get_Param(1));
  }
  return "";
}

I_KeyValueEx& Ex(smart_ptr<I_KeyValue> const& store) {
  return *static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kInterfaceId));
}

smart_ptr<I_Value> Number(uint32_t value) {
  return smart_ptr<I_Value>(toValue_ulong(value));
}

// The key (left, right, text), made at full size.
smart_ptr<I_Value> KeyOf(I_KeyValueEx& store, uint32_t left, uint32_t right, char16_t const* text) {
  smart_ptr<I_Value> key = store.MakeNewKeyHolder();
  auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_ValueCompound));
  parts->get_SubValue(1)->put_ULong(left);
  parts->get_SubValue(2)->put_ULong(right);
  parts->get_SubValue(3)->put_String(String(text));
  return key;
}

void Put(I_KeyValueEx& store, uint32_t left, uint32_t right, char16_t const* text, uint32_t value) {
  store.Insert(KeyOf(store, left, right, text).get(), Number(value).get());
}

// 0 when the pair is absent.
uint32_t NumberAt(I_KeyValueEx& store, uint32_t left, uint32_t right, char16_t const* text) {
  smart_ptr<I_Value> value = store.Get(KeyOf(store, left, right, text).get());
  return value ? value->get_ULong() : 0;
}

class LinkKeyValues : public test::LinkTablesTest {
 protected:
  void SetUp() override {
    InstallKeyValueStores();
    InstallLinkKeyValues();
    LinkTablesTest::SetUp();
    // The texts of keys below join their parts with a colon.
    mDatabase->put_KeyDelimiter(u':');
  }
  void TearDown() override {
    for (smart_ptr<Binary_Link_Imp>& link : mLinks)
      if (link) link->DropAllKeyValues();
    LinkTablesTest::TearDown();
  }
};

TEST_F(LinkKeyValues, AStoreIsFoundByPositionNameAndIDAndDropped) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  smart_ptr<I_KeyValue> notes = link.CreateKeyValue(String(u"Notes"), 0);
  smart_ptr<I_KeyValue> weights = link.CreateKeyValue(String(u"weights"), kKeyValueAttr_Compressed);
  EXPECT_EQ(link.get_KeyValueCount(), 2u);
  EXPECT_EQ(link.get_KeyValue(String(u"NOTES")).get(), notes.get());
  EXPECT_EQ(link.get_KeyValue(2).get(), weights.get());
  EXPECT_EQ(link.GetKeyValueByID(1).get(), notes.get());
  EXPECT_EQ(Ex(notes).get_Kind(), kKeyValue_ForLink);
  EXPECT_TRUE(Ex(weights).get_Compressed());
  auto* owned = static_cast<I_KeyValue_ForLink*>(notes->QueryInterface(kIID_KeyValue_ForLink));
  ASSERT_TRUE(owned);
  EXPECT_EQ(owned->get_Link().get(), static_cast<I_Link*>(static_cast<I_ReferentialLink*>(&link)));
  EXPECT_EQ(ErrorOf([&] { link.CreateKeyValue(String(u"notes"), 0); }), ERR_KEYVALUE_NAME_NOT_UNIQUE);
  EXPECT_EQ(link.get_Statistics()->Get(Link_Statistics::kCreateKeyValue), 2);
  link.DropKeyValue(notes);
  EXPECT_EQ(link.get_KeyValueCount(), 1u);
  EXPECT_EQ(link.get_Statistics()->Get(Link_Statistics::kDropKeyValue), 1);
  EXPECT_EQ(Ex(link.CreateKeyValue(String(u"again"), 0)).get_ID(), 3) << "IDs are not given twice";
}

TEST_F(LinkKeyValues, BadNamesAndStoresOfOtherOwnersAreRefused) {
  Binary_Link_Imp& link = Make(kOne, kMany);
  for (std::u16string const& name : {std::u16string(129, u'k'), std::u16string(u"-x"), std::u16string()}) {
    SCOPED_TRACE(name.size());
    EXPECT_EQ(ErrorOf([&] { link.CreateKeyValue(String(name.c_str()), 0); }), ERR_KEYVALUE_BAD_NAME);
  }
  EXPECT_TRUE(link.CreateKeyValue(String(u"_under"), 0));
  EXPECT_TRUE(link.CreateKeyValue(String(u"9lives"), 0));
  smart_ptr<I_KeyValue> own = mDatabase->CreateKeyValue(String(u"own"), 0);
  EXPECT_EQ(ParamOf([&] { link.DropKeyValue(own); }), "Drop KeyValue_ForDatabase");
  EXPECT_EQ(ParamOf([&] { link.CreateKeyValue(String(u"tmp"), kKeyValueAttr_Temporary); }),
            "Create tmp KeyValue for persistent link");
}

TEST_F(LinkKeyValues, RefusalsComeBeforeAnIDIsTakenAndChangeNothing) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  smart_ptr<I_KeyValue> kept = link.CreateKeyValue(String(u"kept"), 0);
  struct Case {
    char const* label;
    std::u16string name;
    uint64_t attributes;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"bad name", u"-x", 0, ERR_KEYVALUE_BAD_NAME},
      {"taken in another case", u"KEPT", 0, ERR_KEYVALUE_NAME_NOT_UNIQUE},
      {"temporary store of a persistent link", u"tmp", kKeyValueAttr_Temporary, ERR_FEATURE_NOT_SUPPORTED},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ErrorOf([&] { link.CreateKeyValue(String(c.name.c_str()), c.attributes); }), c.code);
  }
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { link.CreateKeyValue(String(u"more"), 0); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { link.DropKeyValue(kept); }), ERR_DB_READ_ONLY);
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(link.get_KeyValueCount(), 1u);
  EXPECT_EQ(link.get_Statistics()->Get(Link_Statistics::kCreateKeyValue), 1);
  EXPECT_EQ(Ex(link.CreateKeyValue(String(u"next"), 0)).get_ID(), 2) << "no refusal took an ID";
}

TEST_F(LinkKeyValues, ATemporaryLinkTakesTemporaryStoresOnly) {
  BinaryLinkSettings settings = Settings(kMany, kMany, false);
  settings.mTemporary = true;
  settings.mID = mDatabase->GetNextLinkID(true);
  mLinks.push_back(MakeBinaryLinkObject(settings));
  Binary_Link_Imp& link = *mLinks.back();
  link.Create();
  EXPECT_EQ(ParamOf([&] { link.CreateKeyValue(String(u"p"), 0); }),
            "Create persistent KeyValue for tmp link");
  EXPECT_EQ(Ex(link.CreateKeyValue(String(u"a"), kKeyValueAttr_Temporary)).get_ID(), -1);
  EXPECT_EQ(Ex(link.CreateKeyValue(String(u"b"), kKeyValueAttr_Temporary)).get_ID(), -2);
}

TEST_F(LinkKeyValues, PairsBelongToLinkedRecordsAndGoWhenUnlinked) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  link.LinkRecords({5, 9});
  link.LinkRecords({5, 10});
  I_KeyValueEx& store = Ex(link.CreateKeyValue(String(u"notes"), 0));
  Put(store, 5, 9, u"a", 1);
  Put(store, 5, 9, u"b", 2);
  Put(store, 5, 10, u"a", 3);
  EXPECT_EQ(ErrorOf([&] { Put(store, 3, 4, u"x", 4); }), ERR_LINKED_RECORDS_NOT_LINKED);
  link.UnlinkRecords(LinkPair{5, 9});
  EXPECT_EQ(NumberAt(store, 5, 9, u"a"), 0u);
  EXPECT_EQ(NumberAt(store, 5, 9, u"b"), 0u);
  EXPECT_EQ(NumberAt(store, 5, 10, u"a"), 3u);
  EXPECT_EQ(ErrorOf([&] { Put(store, 5, 9, u"a", 1); }), ERR_LINKED_RECORDS_NOT_LINKED);
  // Emptying the link empties its stores.
  link.DeleteAllLinkedRecords(mLeft.get(), false, kFromParentToChild);
  EXPECT_EQ(store.get_PairCount(), 0u);
}

TEST_F(LinkKeyValues, AMaskSelectsOneLinkedPair) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  link.LinkRecords({5, 9});
  I_KeyValueEx& store = Ex(link.CreateKeyValue(String(u"notes"), 0));
  Put(store, 5, 9, u"a", 1);
  smart_ptr<I_Value> mask = store.MakeNewKeyByStructure();
  auto* parts = static_cast<I_ValueCompound*>(mask->QueryInterface(kIID_ValueCompound));
  parts->get_SubValue(1)->put_ULong(5);
  EXPECT_EQ(ParamOf([&] { store.DeleteByKeyMask(mask.get()); }), "Key mask: \"5::\"") << "no right record";
  parts->get_SubValue(2)->put_ULong(9);
  EXPECT_EQ(store.DeleteByKeyMask(mask.get()), 1u);
}

TEST_F(LinkKeyValues, OnlyABinaryLinkThatIsNoSystemLinkOwnsStores) {
  EXPECT_EQ(ParamOf([&] { KeyValue_ForLink store(mDatabase.get(), 1, String(u"x"), true, nullptr); }),
            "KeyValue for not BinaryLink");
  BinaryLinkSettings settings = Settings(kMany, kMany, false);
  settings.mStorageKind = 1;
  mLinks.push_back(MakeBinaryLinkObject(settings));
  Binary_Link_Imp& system = *mLinks.back();
  system.Create();
  EXPECT_EQ(ParamOf([&] { system.CreateKeyValue(String(u"x"), 0); }), "KeyValue for system link");
  EXPECT_EQ(system.get_KeyValueCount(), 0u);
}

TEST_F(LinkKeyValues, MissesAreWarnedAboutWithTheirExactTexts) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  std::string const name = Utf8(link.get_LinkName());
  test::WarningsCollector warnings;
  EXPECT_FALSE(link.get_KeyValue(0));
  EXPECT_FALSE(link.get_KeyValue(String(u"none")));
  EXPECT_FALSE(link.GetKeyValueByID(-3));
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_NE(entries[0].find("No KeyValue at 0 in link " + name), std::string::npos) << entries[0];
  EXPECT_NE(entries[1].find("No KeyValue with name none in link " + name), std::string::npos) << entries[1];
  EXPECT_NE(entries[2].find("No KeyValue with ID -3 in link " + name), std::string::npos) << entries[2];
}

// A stored link's stores are children of its schema item: a new object of
// the link made from that item finds them, their pairs and their IDs again.
TEST_F(LinkKeyValues, AStoredLinkFindsItsStoresAgain) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  link.put_SchemaParent(static_cast<I_SchemaStorable_Impl*>(mDatabase.get()));
  link.SaveToSchema(0, 0);
  ASSERT_NE(link.get_SchemaID(), 0);
  link.LinkRecords({5, 9});
  Put(Ex(link.CreateKeyValue(String(u"notes"), 0)), 5, 9, u"a", 11);
  link.CreateKeyValue(String(u"memory"), kKeyValueAttr_RAM);
  link.CreateKeyValue(String(u"weights"), 0);
  link.Close();

  BinaryLinkSettings settings = Settings(kMany, kMany, false);
  settings.mID = link.get_ID();
  mLinks.push_back(MakeBinaryLinkObject(settings));
  Binary_Link_Imp& loaded = *mLinks.back();
  loaded.put_SchemaParent(static_cast<I_SchemaStorable_Impl*>(mDatabase.get()));
  loaded.put_SchemaID(link.get_SchemaID());
  loaded.LoadFromSchema();
  ASSERT_EQ(loaded.get_KeyValueCount(), 2u) << "the store in memory is not stored";
  I_KeyValueEx& notes = Ex(loaded.get_KeyValue(String(u"notes")));
  EXPECT_EQ(notes.get_ID(), 1);
  EXPECT_EQ(NumberAt(notes, 5, 9, u"a"), 11u);
  EXPECT_EQ(Ex(loaded.get_KeyValue(2)).get_ID(), 3);
  EXPECT_EQ(Ex(loaded.CreateKeyValue(String(u"more"), 0)).get_ID(), 4)
      << "the IDs go on above the stored ones";
  mLinks.front() = nullptr;
}

// Two links' first stores share an ID but never a file.
TEST_F(LinkKeyValues, StoresOfTwoLinksKeepTheirPairsApart) {
  Binary_Link_Imp& one = Make(kMany, kMany);
  Binary_Link_Imp& two = Make(kMany, kMany);
  one.LinkRecords({1, 2});
  two.LinkRecords({1, 2});
  I_KeyValueEx& mine = Ex(one.CreateKeyValue(String(u"notes"), 0));
  I_KeyValueEx& theirs = Ex(two.CreateKeyValue(String(u"notes"), 0));
  ASSERT_EQ(mine.get_ID(), theirs.get_ID());
  Put(mine, 1, 2, u"x", 10);
  Put(theirs, 1, 2, u"x", 20);
  EXPECT_EQ(NumberAt(mine, 1, 2, u"x"), 10u);
  EXPECT_EQ(NumberAt(theirs, 1, 2, u"x"), 20u);
}

}  // namespace
}  // namespace link_key_values_test
}  // namespace tqr
