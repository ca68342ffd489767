// The temporary link that finds records of two tables by the values of
// several fields, as the SQL layer makes it for a join.
#include "zkernel/catalog/value_links/link_on_values_2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "value_link_tables.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/value_links/link_on_values.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace link_on_values_2_test {
namespace {

using test::ErrorOf;

using test::Part;
using test::TableShape;
using test::ValueLinkTables;

std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> members;
  if (!set) return members;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    members.push_back(record);
  return members;
}

class LinkOnValues2 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t k : {1, 2, 3}) mTables.AddKey(k);
    for (Part p : {Part(1), Part(1), Part(2), Part()}) mTables.AddPtr(p);
  }
  smart_ptr<Link_On_Values_2> Make(std::vector<smart_ptr<I_Field>> keys,
                                   std::vector<smart_ptr<I_Field>> ptrs) {
    return MakeTemporaryLinkOnValues(&mTables.database(), &mTables.keys(), &mTables.ptrs(), std::move(keys),
                                     std::move(ptrs));
  }

  ValueLinkTables mTables;
};

TEST_F(LinkOnValues2, AnOpenLinkFindsByTheCurrentValuesOfARecord) {
  smart_ptr<Link_On_Values_2> link = Make(mTables.KeyFields(2), mTables.PtrFields(2));
  EXPECT_LT(link->get_ID(), 0);
  String expected(u"_LNK_");
  expected += String().setULLong(static_cast<uint64_t>(-link->get_ID()));
  EXPECT_EQ(link->get_LinkName(), expected);
  EXPECT_EQ(link->get_Kind(), kLink_PredicateLink);
  EXPECT_TRUE(link->get_IsTemporary());
  EXPECT_EQ(link->FindLinkedFrom1ToMany(1), nullptr) << "closed";

  link->Open();
  EXPECT_EQ(Members(link->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(mTables.keys().get_RecID(), 1u) << "the key record became current";
  EXPECT_EQ(link->CountLinkedFrom1ToMany(2), 1u);
  EXPECT_EQ(Members(link->FindLinkedFromManyTo1(3)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(link->FindLinkedFromManyTo1(4), nullptr) << "a NULL pointer";
  EXPECT_EQ(link->FindLinkedFrom1ToMany(0), nullptr);
  EXPECT_EQ(Members(link->FindLinked(1, &mTables.keys(), &mTables.ptrs(), kFromParentToChild)),
            (std::vector<uint32_t>{1, 2}));

  // It changes nothing and allows nothing.
  link->DeleteLinkedRecords(1, &mTables.keys(), true, kFromParentToChild);
  EXPECT_EQ(mTables.ptrs().get_RecordCount(), 4u);
  EXPECT_FALSE(link->IsDeletionAllowedFor(&mTables.keys(), 3, kFromParentToChild));
  EXPECT_EQ(link->get_Owner(), nullptr);

  link->Close();
  EXPECT_EQ(link->FindLinkedFrom1ToMany(1), nullptr);
  smart_ptr<Link_On_Values_2> second = Make(mTables.KeyFields(1), mTables.PtrFields(1));
  EXPECT_NE(second->get_LinkName(), link->get_LinkName());
}

TEST_F(LinkOnValues2, OpenRefusesFieldListsThatDoNotPair) {
  EXPECT_EQ(ErrorOf([&] { Make(mTables.KeyFields(2), mTables.PtrFields(1))->Open(); }),
            ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT);
  EXPECT_EQ(ErrorOf([&] { Make({}, {})->Create(); }), ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT);
  std::vector<smart_ptr<I_Field>> mixed = {mTables.KeyFields(1)[0], mTables.PtrFields(1)[0]};
  EXPECT_EQ(ErrorOf([&] { Make(mixed, mTables.PtrFields(2))->Open(); }),
            ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
}

String NameOf(smart_ptr<I_Index> const& index) {
  auto* paged = dynamic_cast<Index_Imp*>(index.get());
  return paged ? paged->get_Name() : String();
}

TEST_F(LinkOnValues2, OpenBuildsACompoundIndexOnEachSideThatCloseDrops) {
  smart_ptr<Link_On_Values_2> link = Make(mTables.KeyFields(2), mTables.PtrFields(2));
  EXPECT_FALSE(link->get_IsOpen());
  EXPECT_EQ(link->get_KeyIndex(), nullptr);
  link->Create();
  link->Open();
  ASSERT_TRUE(link->get_IsOpen());
  EXPECT_EQ(mTables.keys().get_CompoundIndexCount(), 1u) << "opening twice builds nothing more";
  EXPECT_EQ(mTables.ptrs().get_CompoundIndexCount(), 1u);
  smart_ptr<I_Index> keyIndex = link->get_KeyIndex();
  smart_ptr<I_Index> pointerIndex = link->get_PointerIndex();
  ASSERT_NE(keyIndex, nullptr);
  ASSERT_NE(pointerIndex, nullptr);
  EXPECT_EQ(mTables.keys().get_CompoundIndex(1), keyIndex);
  EXPECT_EQ(mTables.ptrs().get_CompoundIndex(1), pointerIndex);
  auto* keyPaged = dynamic_cast<Index_Imp*>(keyIndex.get());
  auto* pointerPaged = dynamic_cast<Index_Imp*>(pointerIndex.get());
  ASSERT_NE(keyPaged, nullptr);
  ASSERT_NE(pointerPaged, nullptr);
  EXPECT_EQ(keyPaged->get_FieldCount(), 2u);
  EXPECT_EQ(keyPaged->get_Field(2), &mTables.KeyField(1));
  EXPECT_EQ(pointerPaged->get_Field(1), &mTables.PtrField(0));
  String const keyName = NameOf(keyIndex);
  EXPECT_TRUE(keyName.startsWith(u"Index_")) << keyName.getBufferUtf8();
  EXPECT_NE(keyName, NameOf(pointerIndex));
  EXPECT_EQ(mTables.database().get_Index(keyName), keyIndex);

  link->Close();
  EXPECT_FALSE(link->get_IsOpen());
  EXPECT_EQ(link->get_KeyIndex(), nullptr);
  EXPECT_EQ(mTables.keys().get_CompoundIndexCount(), 0u);
  EXPECT_EQ(mTables.ptrs().get_CompoundIndexCount(), 0u);
  EXPECT_EQ(mTables.database().get_Index(keyName), nullptr);
  EXPECT_NO_THROW(link->Close()) << "a closed link has nothing to drop";

  // A link let go while open takes its indexes with it.
  link->Open();
  EXPECT_EQ(mTables.keys().get_CompoundIndexCount(), 1u);
  link = nullptr;
  EXPECT_EQ(mTables.keys().get_CompoundIndexCount(), 0u);
  EXPECT_EQ(mTables.ptrs().get_CompoundIndexCount(), 0u);
}

TEST_F(LinkOnValues2, ARefusedOpenBuildsNoIndex) {
  EXPECT_EQ(ErrorOf([&] { Make(mTables.KeyFields(2), mTables.PtrFields(1))->Open(); }),
            ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT);
  EXPECT_EQ(mTables.keys().get_CompoundIndexCount(), 0u);
  EXPECT_EQ(mTables.ptrs().get_CompoundIndexCount(), 0u);
}

// A compound index of the table's own that goes before the link's leaves
// the link finding through, and dropping, its own.
TEST_F(LinkOnValues2, AnIndexDroppedBeforeTheLinksLeavesTheLinkWorking) {
  std::vector<I_Field*> const first = {&mTables.PtrField(1)};
  smart_ptr<I_Index> earlier = mTables.ptrs().CreateCompoundIndex(String(u"Earlier"), first, false);
  smart_ptr<Link_On_Values_2> link = Make(mTables.KeyFields(2), mTables.PtrFields(2));
  link->Open();
  String const pointerName = NameOf(link->get_PointerIndex());
  mTables.ptrs().DropCompoundIndex(earlier.get());
  ASSERT_EQ(mTables.ptrs().get_CompoundIndexCount(), 1u);
  EXPECT_EQ(NameOf(mTables.ptrs().get_CompoundIndex(1)), pointerName);
  EXPECT_EQ(link->get_PointerIndex(), mTables.ptrs().get_CompoundIndex(1));
  EXPECT_EQ(Members(link->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{1, 2}));
  mTables.AddPtr(1);
  EXPECT_EQ(Members(link->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{1, 2, 5}));
  link->Close();
  EXPECT_EQ(mTables.ptrs().get_CompoundIndexCount(), 0u);
}

// The records of a compound index for the values of its two parts.
std::vector<uint32_t> KeysOf(Table& table, smart_ptr<I_Index> const& index, int32_t first, int32_t second) {
  auto& paged = dynamic_cast<Index_Imp&>(*index);
  smart_ptr<I_Value> key = paged.get_Value()->Clone(false);
  auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
  compound->get_SubValue(1)->put_Long(first);
  compound->get_SubValue(2)->put_Long(second);
  smart_ptr<BitSet> const found = index->FindValue(*key, table.get_PhysicalRecordCount());
  std::vector<uint32_t> members;
  for (uint32_t n = 1; found && n <= found->get_Count(); ++n) members.push_back(found->FindNth_1_Bit(n));
  return members;
}

int32_t ItemOf(smart_ptr<I_Index> const& index) {
  auto* part = dynamic_cast<I_SchemaStorable_Impl*>(dynamic_cast<Index_Imp&>(*index).get_SchemaStorable());
  return part && part->get_IsPersistent() ? part->get_SchemaID() : 0;
}

// Many links over one table (a join of many aliases) come and go in any
// order without building any other index of the table again, neither the
// other links' nor the table's own, made before them or while they are
// open; the schema keeps nothing of the links' indexes, and the own ones
// load from their files as before.
TEST_F(LinkOnValues2, LinksOverOneTableComeAndGoWithoutBuildingOtherIndexesAgain) {
  Table& table = mTables.ptrs();
  std::vector<I_Field*> const reversed = {&mTables.PtrField(1), &mTables.PtrField(0)};
  std::vector<I_Field*> const inOrder = {&mTables.PtrField(0), &mTables.PtrField(1)};
  smart_ptr<I_Index> const own = table.CreateCompoundIndex(String(u"Own"), reversed, false);
  std::vector<smart_ptr<Link_On_Values_2>> links;
  std::vector<smart_ptr<I_Index>> built;
  for (int i = 0; i < 4; ++i) {
    links.push_back(Make(mTables.KeyFields(2), mTables.PtrFields(2)));
    links.back()->Open();
    built.push_back(links.back()->get_PointerIndex());
    EXPECT_EQ(ItemOf(built.back()), 0) << "link " << i << ": its index is stored";
  }
  smart_ptr<I_Index> const later = table.CreateCompoundIndex(String(u"Later"), inOrder, false);
  EXPECT_EQ(table.get_CompoundIndex(1), own);
  EXPECT_EQ(table.get_CompoundIndex(2), later) << "the own indexes come before the links'";
  EXPECT_EQ(table.get_CompoundIndexCount(), 6u);

  for (size_t gone : {0u, 2u, 1u}) {
    links[gone]->Close();
    for (size_t i = 0; i < links.size(); ++i) {
      if (!links[i]->get_IsOpen()) continue;
      EXPECT_EQ(links[i]->get_PointerIndex(), built[i]) << "link " << i << " after link " << gone;
    }
    EXPECT_EQ(table.get_CompoundIndex(1), own) << "after link " << gone;
    EXPECT_EQ(table.get_CompoundIndex(2), later) << "after link " << gone;
  }
  EXPECT_EQ(Members(links[3]->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{1, 2}));
  links.clear();
  built.clear();
  ASSERT_EQ(table.get_CompoundIndexCount(), 2u);

  std::vector<int32_t> const items = {ItemOf(own), ItemOf(later)};
  EXPECT_GT(items[0], 0);
  EXPECT_GT(items[1], 0);
  table.DropCompoundIndexes();
  smart_ptr<I_Index> const ownLoaded = table.LoadCompoundIndex(items[0]);
  smart_ptr<I_Index> const laterLoaded = table.LoadCompoundIndex(items[1]);
  ASSERT_TRUE(ownLoaded && laterLoaded);
  EXPECT_EQ(KeysOf(table, ownLoaded, 10, 1), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(KeysOf(table, laterLoaded, 2, 20), (std::vector<uint32_t>{3}));
  EXPECT_EQ(ownLoaded->get_KeyCount(), 4u);
  EXPECT_EQ(laterLoaded->get_KeyCount(), 4u);
}

// The records linked to each record, both ways, as text: "k1:p1,p2, ...".
using Found = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;

std::string Text(Found const& found) {
  std::string text;
  for (auto const& [record, linked] : found) {
    text += " " + std::to_string(record) + ":";
    for (uint32_t other : linked) text += std::to_string(other) + ",";
  }
  return text;
}

template <class FindOf>
Found FoundFrom(Table& table, FindOf find) {
  Found found;
  smart_ptr<I_Set> all = table.SelectAllRecordIDs();
  smart_ptr<I_SetIterator> walk = all->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    found.emplace_back(record, Members(find(record)));
  return found;
}

// Keys and pointers of two parts with duplicates on both sides, NULL in the
// first part, the second and both, and values found on one side only.
void FillDuplicatesAndNulls(ValueLinkTables& tables) {
  for (auto [first, second] : std::vector<std::pair<Part, Part>>{
           {1, 10}, {1, 10}, {1, 20}, {2, Part()}, {Part(), Part()}, {Part(), 10}, {3, 30}, {5, 50}})
    tables.AddKey2(first, second);
  for (auto [first, second] : std::vector<std::pair<Part, Part>>{{1, 10},
                                                                 {1, 10},
                                                                 {1, 20},
                                                                 {2, Part()},
                                                                 {Part(), Part()},
                                                                 {Part(), 10},
                                                                 {1, 30},
                                                                 {3, 30},
                                                                 {4, 40},
                                                                 {3, 30}})
    tables.AddPtr2(first, second);
}

// The compound indexes find what the search of each field finds (the links
// on values of several fields search that way), from either side, for one
// pair of fields and for two, and still after records are added, changed
// and deleted while the link is open.
TEST(LinkOnValues2Compare, FindsWhatTheSearchOfEachFieldFinds) {
  for (std::size_t pairs : {std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(pairs == 1 ? "one pair of fields" : "two pairs of fields");
    ValueLinkTables tables(TableShape{true, false, false, false});
    FillDuplicatesAndNulls(tables);
    smart_ptr<Link_On_Values_2> link = MakeTemporaryLinkOnValues(
        &tables.database(), &tables.keys(), &tables.ptrs(), tables.KeyFields(pairs), tables.PtrFields(pairs));
    smart_ptr<Link_On_Values_N> byFields(
        new Link_On_Values_N(&tables.database(), -100, String(u"ByFields"), tables.KeyFields(pairs),
                             tables.PtrFields(pairs), kOnDelete_Restrict, kOnUpdate_Restrict, false, true));
    link->Open();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "as filled" : "after changes while open");
      Found const down = FoundFrom(tables.keys(), [&](uint32_t r) { return link->FindLinkedFrom1ToMany(r); });
      Found const expectedDown = FoundFrom(tables.keys(), [&](uint32_t r) {
        return byFields->FindLinked(r, &tables.keys(), &tables.ptrs(), kFromParentToChild);
      });
      EXPECT_EQ(Text(down), Text(expectedDown));
      Found const up = FoundFrom(tables.ptrs(), [&](uint32_t r) { return link->FindLinkedFromManyTo1(r); });
      Found const expectedUp = FoundFrom(tables.ptrs(), [&](uint32_t r) {
        return byFields->FindLinked(r, &tables.ptrs(), &tables.keys(), kFromChildToParent);
      });
      EXPECT_EQ(Text(up), Text(expectedUp));
      // Something is linked and something is not, so that the comparison
      // has both to tell apart.
      EXPECT_NE(Text(down).find(','), std::string::npos) << Text(down);
      EXPECT_NE((Text(down) + " ").find(" 5: "), std::string::npos) << "NULL parts: " << Text(down);
      EXPECT_NE((Text(up) + " ").find(" 5: "), std::string::npos) << Text(up);
      EXPECT_EQ(link->CountLinkedFrom1ToMany(1),
                byFields->CountLinked(1, &tables.keys(), &tables.ptrs(), kFromParentToChild));
      if (round > 0) break;
      tables.AddKey2(4, 40);
      tables.AddPtr2(5, 50);
      ValueLinkTables::Delete(tables.keys(), 2);
      ValueLinkTables::Delete(tables.ptrs(), 1);
      ASSERT_TRUE(tables.ptrs().put_RecID(3));
      ValueLinkTables::Ex(tables.PtrField(0)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(5);
      if (pairs == 2)
        ValueLinkTables::Ex(tables.PtrField(1)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(50);
      tables.ptrs().UpdateRecord();
    }
    link->Close();
  }
}

// Each walk goes through its side's compound index: every record with no
// NULL part once, in the order of the first part, then the second.
TEST(LinkOnValues2Walks, EachSideWalksItsCompoundIndex) {
  ValueLinkTables tables(TableShape{true, false, false, false});
  FillDuplicatesAndNulls(tables);
  smart_ptr<Link_On_Values_2> link = MakeTemporaryLinkOnValues(
      &tables.database(), &tables.keys(), &tables.ptrs(), tables.KeyFields(2), tables.PtrFields(2));
  EXPECT_EQ(link->MakeLinkIterator(&tables.keys(), 1), nullptr) << "closed";
  link->Open();
  struct Side {
    char const* name;
    Table& table;
    std::vector<I_Field*> fields;
    smart_ptr<I_Index> index;
  };
  Side const sides[] = {
      {"key side", tables.keys(), {&tables.KeyField(0), &tables.KeyField(1)}, link->get_KeyIndex()},
      {"pointer side", tables.ptrs(), {&tables.PtrField(0), &tables.PtrField(1)}, link->get_PointerIndex()}};
  for (Side const& side : sides) {
    SCOPED_TRACE(side.name);
    smart_ptr<I_IndexIterator> walk = link->MakeLinkIterator(&side.table, 2);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->get_Index(), dynamic_cast<Index_Imp*>(side.index.get()));
    std::vector<std::pair<int32_t, int32_t>> keys;
    std::multiset<uint32_t> records;
    for (uint32_t record = walk->First(); record != 0; record = walk->Next(nullptr)) {
      Part const first = ValueLinkTables::Stored(*side.fields[0], record);
      Part const second = ValueLinkTables::Stored(*side.fields[1], record);
      records.insert(record);
      if (first && second) keys.emplace_back(*first, *second);
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (uint32_t record = 1; record <= side.table.get_PhysicalRecordCount(); ++record) {
      const bool complete = ValueLinkTables::Stored(*side.fields[0], record) &&
                            ValueLinkTables::Stored(*side.fields[1], record);
      if (complete) {
        EXPECT_EQ(records.count(record), 1u) << "record " << record;
      }
    }
  }
  ValueLinkTables others;
  EXPECT_EQ(link->MakeLinkIterator(&others.keys(), 1), nullptr);
  link->Close();
  EXPECT_EQ(link->MakeLinkIterator(&tables.ptrs(), 2), nullptr);
}

// Whether a compound key read from a walk has a NULL part.
bool HasNullPart(I_Value& key) {
  auto* compound = static_cast<I_ValueCompound*>(key.QueryInterface(kIID_I_ValueCompound));
  if (!compound) return true;
  for (uint16_t i = 1; i <= compound->get_SubValueCount(); ++i)
    if (compound->get_SubValue(i)->get_IsNull()) return true;
  return false;
}

// A merge join over the two walks: the pointer walk sought forward to each
// complete key of the key walk, the run of equal keys read through a copy.
TEST(LinkOnValues2Walks, AMergeOfTheTwoWalksGivesTheLinkedPairs) {
  ValueLinkTables tables(TableShape{true, false, false, false});
  FillDuplicatesAndNulls(tables);
  smart_ptr<Link_On_Values_2> link = MakeTemporaryLinkOnValues(
      &tables.database(), &tables.keys(), &tables.ptrs(), tables.KeyFields(2), tables.PtrFields(2));
  link->Open();
  std::set<std::pair<uint32_t, uint32_t>> expected;
  for (uint32_t key = 1; key <= tables.keys().get_PhysicalRecordCount(); ++key)
    for (uint32_t pointer : Members(link->FindLinkedFrom1ToMany(key))) expected.insert({key, pointer});
  ASSERT_EQ(expected.size(), 7u) << "(1, 10) twice on each side, (1, 20) once, (3, 30) once and twice";

  smart_ptr<I_IndexIterator> keys = link->MakeLinkIterator(&tables.keys(), 1);
  smart_ptr<I_IndexIterator> pointers = link->MakeLinkIterator(&tables.ptrs(), 2);
  ASSERT_TRUE(keys && pointers);
  std::set<std::pair<uint32_t, uint32_t>> merged;
  smart_ptr<I_Value> key = keys->get_Value()->Clone(false);
  smart_ptr<I_Value> there = pointers->get_Value()->Clone(false);
  ASSERT_NE(pointers->First(), 0u);
  for (uint32_t record = keys->First(); record != 0; record = keys->Next(nullptr)) {
    keys->ReadValue(*key);
    if (HasNullPart(*key)) continue;
    bool atEnd = false;
    if (pointers->SeekForward(*key, &atEnd) == 0) {
      if (atEnd) break;
      continue;
    }
    smart_ptr<I_IndexIterator> run = pointers->Clone();
    for (uint32_t pointer = run->get_RecID(); pointer != 0; pointer = run->Next(nullptr)) {
      run->ReadValue(*there);
      if (there->Compare(*key) != 0) break;
      merged.insert({record, pointer});
    }
  }
  EXPECT_EQ(merged, expected);
  link->Close();
}

// In a link of a table to itself the side says which index is walked.
TEST(LinkOnValues2Walks, OneTableWalksTheSideItIsAsked) {
  ValueLinkTables tables(TableShape{true, true, true, false});
  tables.AddNode(1, Part());
  tables.AddNode(2, 1);
  smart_ptr<Link_On_Values_2> link = MakeTemporaryLinkOnValues(
      &tables.database(), &tables.keys(), &tables.keys(), tables.KeyFields(2), tables.PtrFields(2));
  link->Open();
  EXPECT_EQ(tables.keys().get_CompoundIndexCount(), 2u);
  EXPECT_EQ(link->MakeLinkIterator(&tables.keys(), 1)->get_Index(),
            dynamic_cast<Index_Imp*>(link->get_KeyIndex().get()));
  EXPECT_EQ(link->MakeLinkIterator(&tables.keys(), 2)->get_Index(),
            dynamic_cast<Index_Imp*>(link->get_PointerIndex().get()));
  EXPECT_EQ(Members(link->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(Members(link->FindLinkedFromManyTo1(2)), (std::vector<uint32_t>{1}));
  link->Close();
  EXPECT_EQ(tables.keys().get_CompoundIndexCount(), 0u);
}

// Records 1 -> 2 -> 3 -> 1 (each points at the one before): the compound
// values run in a circle, and the unlimited walks end.
TEST(LinkOnValues2Walks, WalksOverACircleOfValuesEnd) {
  ValueLinkTables tables(TableShape{true, true, true, false});
  for (auto [key, parent] : std::vector<std::pair<Part, Part>>{{1, 3}, {2, 1}, {3, 2}, {4, 3}})
    tables.AddNode(key, parent);
  smart_ptr<Link_On_Values_2> link = MakeTemporaryLinkOnValues(
      &tables.database(), &tables.keys(), &tables.keys(), tables.KeyFields(2), tables.PtrFields(2));
  link->Open();
  EXPECT_EQ(Members(link->FindDescendants(1, kAllLevels, false, false)), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Members(link->FindAncestors(1, kAllLevels, false, false)), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(Members(link->FindDescendants(1, kAllLevels, true, false)), (std::vector<uint32_t>{4}))
      << "the end the circle leads to";
  smart_ptr<I_RowSet> brothers = link->FindBrothers(4, kAllLevels, false, false);
  EXPECT_FALSE(brothers && brothers->Include(4));
  link->Close();
}

// A link still open when its database closes is let go safely afterwards.
TEST(LinkOnValues2Life, ALinkOutlivingItsDatabaseIsLetGoSafely) {
  smart_ptr<Link_On_Values_2> link;
  {
    ValueLinkTables tables;
    tables.AddKey(1);
    tables.AddPtr(1);
    link = MakeTemporaryLinkOnValues(&tables.database(), &tables.keys(), &tables.ptrs(), tables.KeyFields(2),
                                     tables.PtrFields(2));
    link->Open();
    EXPECT_EQ(Members(link->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{1}));
  }
  EXPECT_TRUE(link->get_IsOpen());
  link = nullptr;
}

}  // namespace
}  // namespace link_on_values_2_test
}  // namespace tqr
