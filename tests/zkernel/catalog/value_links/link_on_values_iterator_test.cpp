// The walks of a link on values in key order: a join merges the walk of the
// key side with the walk of the pointer side, pairing the records whose
// values are equal. Whatever the sides' uniqueness, the merge must give
// exactly the pairs that the link finds record by record, in either
// direction, and never a deleted record or a NULL key.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "value_link_tables.h"
#include "zkernel/catalog/value_links/link_on_values.h"

namespace tqr {
namespace link_on_values_iterator_test {
namespace {

using test::Part;
using test::TableShape;
using test::ValueLinkTables;

// One position of a walk: the key there (nullopt for NULL) and its record.
struct Step {
  Part key;
  uint32_t record;
};
using Walk = std::vector<Step>;
using Pairs = std::set<std::pair<uint32_t, uint32_t>>;  // (key record, pointer record)

Walk WalkOf(smart_ptr<I_IndexIterator> const& iterator, I_Field& field) {
  Walk walk;
  if (!iterator) return walk;
  smart_ptr<I_Value> value = field.get_Value()->Clone(false);
  for (uint32_t record = iterator->First(); record != 0; record = iterator->Next(nullptr)) {
    iterator->ReadValue(*value);
    walk.push_back({value->get_IsNull() ? Part() : Part(value->get_Long()), record});
  }
  return walk;
}

std::string Text(Walk const& walk) {
  std::string text;
  for (Step const& step : walk)
    text += "(" + (step.key ? std::to_string(*step.key) : std::string("NULL")) + " " +
            std::to_string(step.record) + ")";
  return text;
}

std::vector<uint32_t> Members(I_Set const* set) {
  std::vector<uint32_t> members;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    members.push_back(record);
  return members;
}

std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
  return Members(set ? set->get_Set().get() : nullptr);
}

// What a merge join of the two walks pairs: equal keys that are not NULL.
Pairs Merged(Walk const& keys, Walk const& pointers) {
  Pairs pairs;
  for (Step const& key : keys)
    for (Step const& pointer : pointers)
      if (key.key && pointer.key && *key.key == *pointer.key) pairs.insert({key.record, pointer.record});
  return pairs;
}

// What a merge join reads: for each key of the key walk, the pointer walk
// is sought forward to it, and the run of equal keys there holds the
// records linked to the key record (read through a copy of the walk, so
// that a repeated key finds the run again).
Pairs Sought(smart_ptr<I_IndexIterator> const& keys, smart_ptr<I_IndexIterator> const& pointers,
             I_Field& keyField, I_Field& pointerField) {
  Pairs pairs;
  if (!keys || !pointers || pointers->First() == 0) return pairs;
  smart_ptr<I_Value> key = keyField.get_Value()->Clone(false);
  smart_ptr<I_Value> there = pointerField.get_Value()->Clone(false);
  for (uint32_t record = keys->First(); record != 0; record = keys->Next(nullptr)) {
    keys->ReadValue(*key);
    if (key->get_IsNull()) continue;
    bool atEnd = false;
    if (pointers->SeekForward(*key, &atEnd) == 0) {
      if (atEnd) break;
      continue;
    }
    smart_ptr<I_IndexIterator> run = pointers->Clone();
    for (uint32_t pointer = run->get_RecID(); pointer != 0; pointer = run->Next(nullptr)) {
      run->ReadValue(*there);
      if (there->Compare(*key) != 0) break;
      pairs.insert({record, pointer});
    }
  }
  return pairs;
}

// The walk visits, in ascending key order, each existing record of the table
// whose key is not NULL once, under its stored key, and no other record: an
// index keeps no NULL keys.
::testing::AssertionResult IsTableInKeyOrder(Walk const& walk, Table& table, I_Field& field) {
  std::vector<uint32_t> records;
  for (Step const& step : walk) records.push_back(step.record);
  std::sort(records.begin(), records.end());
  std::vector<uint32_t> existing;
  for (uint32_t record : Members(table.SelectAllRecordIDs().get()))
    if (ValueLinkTables::Stored(field, record)) existing.push_back(record);
  if (records != existing)
    return ::testing::AssertionFailure() << "walk " << Text(walk) << " is not over the table's records";
  Part last;
  for (Step const& step : walk) {
    if (step.key != ValueLinkTables::Stored(field, step.record))
      return ::testing::AssertionFailure() << "record " << step.record << " is walked under another key";
    if (last && *step.key < *last)
      return ::testing::AssertionFailure() << "walk " << Text(walk) << " is not in key order";
    last = step.key;
  }
  return ::testing::AssertionSuccess();
}

smart_ptr<Link_On_Values> MakeLink(ValueLinkTables& tables) {
  return smart_ptr<Link_On_Values>(new Link_On_Values(&tables.database(), -1, String(u"Walked"),
                                                      tables.KeyFields(1)[0], tables.PtrFields(1)[0],
                                                      kOnDelete_Restrict, kOnUpdate_Restrict, false, true));
}

// The pairs that the link finds from each key record, and from each pointer
// record the other way.
Pairs FoundFromKeys(Link_On_Values& link, Table& keys, Table& pointers) {
  Pairs pairs;
  for (uint32_t key : Members(keys.SelectAllRecordIDs().get()))
    for (uint32_t pointer : Members(link.FindLinked(key, &keys, &pointers, kFromParentToChild)))
      pairs.insert({key, pointer});
  return pairs;
}

Pairs FoundFromPointers(Link_On_Values& link, Table& keys, Table& pointers) {
  Pairs pairs;
  for (uint32_t pointer : Members(pointers.SelectAllRecordIDs().get()))
    for (uint32_t key : Members(link.FindLinked(pointer, &pointers, &keys, kFromChildToParent)))
      pairs.insert({key, pointer});
  return pairs;
}

struct Shape {
  char const* name;
  TableShape shape;
  std::vector<Part> keys;
  std::vector<Part> pointers;
  uint32_t deletedKey;      // record ids deleted before the second look
  uint32_t deletedPointer;  //
};

TEST(LinkOnValuesIterator, MergingTheTwoWalksGivesTheLinkedPairs) {
  Shape const shapes[] = {
      {"one to one", {true, false, true, true}, {1, 2, 3, Part()}, {2, 1, Part(), 3, 7}, 2, 1},
      {"one to many", {true, false, true, false}, {1, 2, 3, Part()}, {1, 1, 2, Part(), Part(), 3, 9}, 1, 6},
      {"many to many", {true, false, false, false}, {1, 1, 2, Part(), 2}, {1, 2, 2, Part(), 5, 1}, 5, 3},
  };
  for (Shape const& c : shapes) {
    SCOPED_TRACE(c.name);
    ValueLinkTables tables(c.shape);
    for (Part key : c.keys) tables.AddKey(key);
    for (Part pointer : c.pointers) tables.AddPtr(pointer);
    smart_ptr<Link_On_Values> link = MakeLink(tables);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "as added" : "after a key and a pointer record were deleted");
      // The side asked does not matter when the tables differ.
      Walk const keys = WalkOf(link->MakeLinkIterator(&tables.keys(), 2), tables.KeyField(0));
      Walk const pointers = WalkOf(link->MakeLinkIterator(&tables.ptrs(), 1), tables.PtrField(0));
      EXPECT_TRUE(IsTableInKeyOrder(keys, tables.keys(), tables.KeyField(0)));
      EXPECT_TRUE(IsTableInKeyOrder(pointers, tables.ptrs(), tables.PtrField(0)));
      Pairs const found = FoundFromKeys(*link, tables.keys(), tables.ptrs());
      EXPECT_FALSE(found.empty());
      EXPECT_EQ(Merged(keys, pointers), found);
      EXPECT_EQ(Sought(link->MakeLinkIterator(&tables.keys(), 1), link->MakeLinkIterator(&tables.ptrs(), 2),
                       tables.KeyField(0), tables.PtrField(0)),
                found);
      EXPECT_EQ(FoundFromPointers(*link, tables.keys(), tables.ptrs()), found);
      if (round > 0) break;
      ValueLinkTables::Delete(tables.keys(), c.deletedKey);
      ValueLinkTables::Delete(tables.ptrs(), c.deletedPointer);
    }
  }
}

TEST(LinkOnValuesIterator, ARecursiveLinkWalksTheSideItIsAsked) {
  ValueLinkTables tables(TableShape{true, true, true, false});
  // A tree under 1 (2 and 3 its children, 4 a child of 2), a node without
  // a key pointing at 3, and a node pointing at no key.
  tables.AddNode(1, Part());
  tables.AddNode(2, 1);
  tables.AddNode(3, 1);
  tables.AddNode(4, 2);
  tables.AddNode(Part(), 3);
  tables.AddNode(6, 8);
  smart_ptr<Link_On_Values> link = MakeLink(tables);
  Table& nodes = tables.keys();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "as added" : "after node 4 was deleted");
    Walk const parents = WalkOf(link->MakeLinkIterator(&nodes, 1), tables.KeyField(0));
    Walk const children = WalkOf(link->MakeLinkIterator(&nodes, 2), tables.PtrField(0));
    EXPECT_TRUE(IsTableInKeyOrder(parents, nodes, tables.KeyField(0)));
    EXPECT_TRUE(IsTableInKeyOrder(children, nodes, tables.PtrField(0)));
    Pairs const down = FoundFromKeys(*link, nodes, nodes);
    EXPECT_EQ(Merged(parents, children), down);
    // From each child up to its parent gives the same pairs.
    Pairs up;
    for (uint32_t child : Members(nodes.SelectAllRecordIDs().get()))
      for (uint32_t parent : Members(link->FindLinked(child, &nodes, &nodes, kFromChildToParent)))
        up.insert({parent, child});
    EXPECT_EQ(up, down);
    EXPECT_EQ(down.size(), round == 0 ? 4u : 3u);
    if (round == 0) ValueLinkTables::Delete(nodes, 4);
  }
}

TEST(LinkOnValuesIterator, AnUnindexedRecIDKeyWalksTheTableRecords) {
  ValueLinkTables tables;
  for (int32_t key : {5, 6, 7}) tables.AddKey(key);
  tables.AddPtr(2);
  I_Field* recID = tables.keys().FindField(String(u"RecID"));
  ASSERT_NE(recID, nullptr);
  ASSERT_FALSE(recID->get_Indexed());
  smart_ptr<Link_On_Values> link(new Link_On_Values(&tables.database(), -1, String(u"ByRecID"),
                                                    smart_ptr<I_Field>(recID), tables.PtrFields(1)[0],
                                                    kOnDelete_Restrict, kOnUpdate_Restrict, false, true));
  ValueLinkTables::Delete(tables.keys(), 1);
  smart_ptr<I_IndexIterator> walk = link->MakeLinkIterator(&tables.keys(), 1);
  ASSERT_NE(walk, nullptr);
  std::vector<uint32_t> records;
  for (uint32_t record = walk->First(); record != 0; record = walk->Next(nullptr)) records.push_back(record);
  EXPECT_EQ(records, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Members(link->FindLinked(1, &tables.ptrs(), &tables.keys(), kFromChildToParent)),
            (std::vector<uint32_t>{2}));
}

TEST(LinkOnValuesIterator, ATableTheLinkDoesNotJoinHasNoWalk) {
  ValueLinkTables tables;
  ValueLinkTables others;
  smart_ptr<Link_On_Values> link = MakeLink(tables);
  EXPECT_EQ(link->MakeLinkIterator(&others.keys(), 1), nullptr);
  EXPECT_EQ(link->MakeLinkIterator(nullptr, 1), nullptr);
  // A pointer field without an index gives no walk.
  tables.PtrField(0).put_Indexed(false);
  EXPECT_EQ(link->MakeLinkIterator(&tables.ptrs(), 2), nullptr);
  EXPECT_NE(link->MakeLinkIterator(&tables.keys(), 1), nullptr);
}

}  // namespace
}  // namespace link_on_values_iterator_test
}  // namespace tqr
