// The non-unique index: page and inventory bytes in both byte orders, big
// runs for keys with many records, searches past a final run, and random
// changes compared with a multimap.
#include "zkernel/access/indexes/index_not_unique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/access/indexes/key_points.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::IdsOf;
using test::ULong;
using test::Word;

class NotUniqueTest : public ::testing::TestWithParam<bool> {
 protected:
  NotUniqueTest() : mVolume(GetParam()), mIndex(test::NewNotUnique(mVolume.File())) { mIndex->Create(); }

  void Insert(uint32_t key, uint32_t recID) { mIndex->Insert(ULong(key).get(), recID); }
  void Remove(uint32_t key, uint32_t recID) { mIndex->Remove(ULong(key).get(), recID); }
  std::vector<uint8_t> Raw(uint64_t offset, uint32_t count) {
    mIndex->Flush();
    return mVolume.Bytes(offset, count);
  }
  std::vector<uint8_t> W(uint32_t value) const { return Word(value, GetParam()); }
  std::vector<uint8_t> Half(uint16_t value) const {
    std::vector<uint8_t> word = W(value);
    return GetParam() ? std::vector<uint8_t>{word[2], word[3]} : std::vector<uint8_t>{word[0], word[1]};
  }
  uint32_t WordAt(uint64_t offset) {
    std::vector<uint8_t> bytes = Raw(offset, 4);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{bytes[GetParam() ? 3 - i : i]} << (8 * i);
    return value;
  }
  // The inventory entry of a logical page, flags included.
  uint32_t Entry(uint32_t logical) { return WordAt(4096 + 4ull * (logical - 1)); }
  uint32_t RecordsOnPage(uint32_t logical) {
    uint64_t const page = 4096ull * (Entry(logical) & 0x3FFFFFFF);
    std::vector<uint8_t> bytes = Raw(page + 2, 2);
    return GetParam() ? (uint32_t{bytes[0]} << 8 | bytes[1]) : (uint32_t{bytes[1]} << 8 | bytes[0]);
  }

  test::IndexVolume mVolume;
  smart_ptr<Index_NotUnique> mIndex;
};

TEST_P(NotUniqueTest, PageBytesHoldEntriesAndListsFromTheEnd) {
  Insert(9, 40);
  Insert(4, 30);
  Insert(9, 20);
  uint64_t const page = 4096ull * 3;
  EXPECT_EQ(Raw(page, 2), Half(2));
  EXPECT_EQ(Raw(page + 2, 2), Half(3));
  EXPECT_EQ(Raw(page + 4, 4), W(4));
  EXPECT_EQ(Raw(page + 8, 4), W(1));
  EXPECT_EQ(Raw(page + 12, 4), W(9));
  EXPECT_EQ(Raw(page + 16, 4), W(2));
  EXPECT_EQ(Raw(page + 4092, 4), W(30));
  EXPECT_EQ(Raw(page + 4088, 4), W(20));
  EXPECT_EQ(Raw(page + 4084, 4), W(40));
  EXPECT_EQ(mIndex->get_RecordCount(), 3u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 2u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(9), 100)), (std::vector<uint32_t>{20, 40}));
}

TEST_P(NotUniqueTest, AKeyOfManyRecordsFillsARunOfBigPages) {
  for (uint32_t r = 1; r <= 1021; ++r) Insert(5, r);
  EXPECT_EQ(mIndex->get_DataPageCount(), 1u);
  Insert(5, 1022);
  ASSERT_EQ(mIndex->get_DataPageCount(), 2u);
  EXPECT_EQ(Entry(2) >> 30, 3u);
  EXPECT_EQ(Entry(3) >> 30, 2u);
  EXPECT_EQ(RecordsOnPage(2), 511u);
  EXPECT_EQ(RecordsOnPage(3), 511u);
  for (uint32_t r = 1023; r <= 3000; ++r) Insert(5, r);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u);
  uint32_t count = 0;
  EXPECT_TRUE(mIndex->ValueExists(*ULong(5), &count));
  EXPECT_EQ(count, 3000u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(5), 5000)).size(), 3000u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  // Records of the run one by one: pages leave the run until an ordinary page is left.
  for (uint32_t r = 1; r <= 2990; ++r) Remove(5, r);
  EXPECT_EQ(mIndex->get_DataPageCount(), 1u);
  EXPECT_EQ(Entry(2) >> 30, 0u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  for (uint32_t r = 2991; r <= 3000; ++r) Remove(5, r);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 0u);
}

TEST_P(NotUniqueTest, SearchesPastAFinalRunFindTheLastPage) {
  for (uint32_t k = 1; k <= 10; ++k) Insert(k, k);
  for (uint32_t r = 100; r < 2600; ++r) Insert(50, r);
  ASSERT_GE(mIndex->get_DataPageCount(), 3u);
  EXPECT_EQ(mIndex->FindAsBitSet(*ULong(60), 5000), nullptr);
  EXPECT_FALSE(mIndex->ValueExists(*ULong(60), nullptr));
  smart_ptr<const I_Value> low = ULong(55);
  EXPECT_EQ(mIndex->FindAsBitSet(Range(true, low, nullptr, false), 5000), nullptr);
  Insert(60, 9000);
  Insert(3, 9001);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(60), 10000)), (std::vector<uint32_t>{9000}));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(3), 10000)), (std::vector<uint32_t>{3, 9001}));
  smart_ptr<const I_Value> eleven = ULong(11);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(true, eleven, nullptr, false), 10000)).size(), 2501u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(NotUniqueTest, LookUpsJumpingBetweenPagesFindWhatTheModelHolds) {
  // Even keys 2..4000 spread over many pages, key 2001 a run of big pages
  // among them; look-ups jump far and near, to missing keys between pages
  // and past both ends, to the run and beside it, while odd keys go in
  // between them.
  std::multimap<uint32_t, uint32_t> model;
  auto add = [&](uint32_t key, uint32_t recID) {
    Insert(key, recID);
    model.insert({key, recID});
  };
  for (uint32_t k = 2; k <= 4000; k += 2) add(k, k);
  for (uint32_t r = 5001; r <= 6200; ++r) add(2001, r);
  ASSERT_GE(mIndex->get_DataPageCount(), 8u);
  uint32_t const keys[] = {3998, 2,    2000, 2002, 2001, 1,    4001, 1000, 3000, 1000, 1002, 2001, 4000,
                           0,    3999, 2003, 1999, 500,  3500, 2,    4000, 2001, 2000, 7,    3001, 1001};
  uint32_t recID = 7000;
  for (int round = 0; round < 2; ++round)
    for (uint32_t key : keys) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", key " << key);
      std::vector<uint32_t> expected;
      for (auto it = model.lower_bound(key); it != model.upper_bound(key); ++it)
        expected.push_back(it->second);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(IdsOf(mIndex->FindAsArraySet(*ULong(key), 0xFFFFFFFFu)), expected);
      EXPECT_EQ(mIndex->ValueExists(*ULong(key), nullptr), !expected.empty());
      // The second round finds the odd keys the first one put in.
      if (round == 0 && key % 2 == 1 && key != 2001) add(key, ++recID);
    }
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(NotUniqueTest, ValueSearchWithALimitTakesTheKeysFirstRecords) {
  // Key 3 has one record, key 4 four on an ordinary page, key 50 a run of
  // big pages; key 60 is missing. A limit takes the lowest record ids.
  Insert(3, 30);
  for (uint32_t r : {44u, 41u, 43u, 42u}) Insert(4, r);
  for (uint32_t r = 100; r < 2600; ++r) Insert(50, r);
  Insert(70, 7);
  ASSERT_GE(mIndex->get_DataPageCount(), 3u);
  auto firstOf = [](uint32_t from, uint32_t count) {
    std::vector<uint32_t> ids(count);
    for (uint32_t n = 0; n < count; ++n) ids[n] = from + n;
    return ids;
  };
  struct Case {
    uint32_t key;
    uint32_t limit;
    std::vector<uint32_t> expected;
  };
  for (Case const& c : {Case{3, 1, {30}}, Case{3, 16, {30}}, Case{3, 0xFFFFFFFFu, {30}}, Case{4, 1, {41}},
                        Case{4, 3, {41, 42, 43}}, Case{4, 16, {41, 42, 43, 44}},
                        Case{4, 17, {41, 42, 43, 44}}, Case{50, 1, {100}}, Case{50, 16, firstOf(100, 16)},
                        Case{50, 17, firstOf(100, 17)}, Case{50, 2000, firstOf(100, 2000)}, Case{60, 1, {}},
                        Case{60, 0xFFFFFFFFu, {}}, Case{70, 1, {7}}, Case{4, 0, {}}}) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", limit " << c.limit);
    smart_ptr<ArraySet> found = mIndex->FindAsArraySet(*ULong(c.key), c.limit);
    if (c.expected.empty()) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    EXPECT_EQ(IdsOf(found), c.expected);
  }
}

TEST_P(NotUniqueTest, ListsAreFoundWhetherEachKeyHasOneRecordOrSomeHaveMore) {
  // Keys 1..60 with record 100 + k each, on one page; then each case's
  // changes. A page with as many records as keys is searched by position,
  // any other by its counts.
  struct Change {
    uint32_t key;
    uint32_t recID;
    bool insert;
  };
  struct Case {
    char const* name;
    std::vector<Change> changes;
  };
  Case const cases[] = {
      {"one record per key", {}},
      {"a middle key with two", {{30, 900, true}}},
      {"the first key with two", {{1, 900, true}}},
      {"the last key with two", {{60, 900, true}}},
      {"two more, then one less", {{10, 900, true}, {50, 901, true}, {10, 110, false}}},
      {"back to one per key", {{20, 900, true}, {20, 900, false}}},
      {"a key removed", {{40, 140, false}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    mIndex->Create();
    std::multimap<uint32_t, uint32_t> model;
    for (uint32_t k = 1; k <= 60; ++k) {
      Insert(k, 100 + k);
      model.insert({k, 100 + k});
    }
    for (Change const& change : c.changes) {
      if (change.insert) {
        Insert(change.key, change.recID);
        model.insert({change.key, change.recID});
      } else {
        Remove(change.key, change.recID);
        for (auto it = model.lower_bound(change.key); it != model.upper_bound(change.key); ++it)
          if (it->second == change.recID) {
            model.erase(it);
            break;
          }
      }
    }
    ASSERT_EQ(mIndex->get_DataPageCount(), 1u);
    for (uint32_t k = 0; k <= 61; ++k) {
      SCOPED_TRACE(k);
      std::vector<uint32_t> expected;
      for (auto it = model.lower_bound(k); it != model.upper_bound(k); ++it) expected.push_back(it->second);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(k), 10000)), expected);
      EXPECT_EQ(IdsOf(mIndex->FindAsArraySet(*ULong(k), 0xFFFFFFFFu)), expected);
    }
    EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  }
}

TEST_P(NotUniqueTest, StoredPairIsNotCountedTwice) {
  Insert(1, 1);
  Insert(1, 1);
  EXPECT_EQ(mIndex->get_RecordCount(), 1u);
  EXPECT_EQ(ErrorOf([&] { Remove(1, 2); }), ERR_INDEX_PAGE_CORRUPTED);
  EXPECT_EQ(ErrorOf([&] { Remove(2, 1); }), ERR_INDEX_CORRUPTED);
  EXPECT_EQ(mIndex->get_RecordCount(), 1u);
}

TEST_P(NotUniqueTest, ARemovalAfterASearchTakesItsPairWhereverTheChangesBetweenLeftIt) {
  // A search by one key lets the next removal start at the entry it found.
  // Between the two, other changes move entries and pages: the removal must
  // still take its own pair and nothing else, or fail as it would without
  // the search.
  struct Case {
    char const* name;
    std::vector<uint32_t> searched;
    std::vector<std::pair<uint32_t, uint32_t>> added;
    std::pair<uint32_t, uint32_t> removed;
    uint32_t error;
  };
  std::vector<std::pair<uint32_t, uint32_t>> splitting;
  for (uint32_t k = 1601; k < 2000; k += 2) splitting.push_back({k, k});
  for (uint32_t r = 8001; r < 8300; ++r) splitting.push_back({1999, r});
  Case const cases[] = {
      {"nothing between", {2000}, {}, {2000, 2000}, 0},
      {"a smaller key before it on its page", {2000}, {{1999, 7777}}, {2000, 2000}, 0},
      {"the same record under the key now before it", {2000}, {{1999, 2000}}, {2000, 2000}, 0},
      {"its page split", {2000}, splitting, {2000, 2000}, 0},
      {"a record joining its list", {1000}, {{1000, 5000}}, {1000, 5000}, 0},
      {"another key whose record lies within its list", {1000}, {}, {3000, 3000}, 0},
      {"another key searched last", {2000, 10}, {}, {2000, 2000}, 0},
      {"a record its list lacks", {1000}, {}, {1000, 5000}, ERR_INDEX_PAGE_CORRUPTED},
      {"a record the key now before it holds", {1000}, {{999, 5000}}, {1000, 5000}, ERR_INDEX_PAGE_CORRUPTED},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    test::IndexVolume volume(GetParam());
    smart_ptr<Index_NotUnique> index = test::NewNotUnique(volume.File());
    index->Create();
    std::multimap<uint32_t, uint32_t> model;
    auto add = [&](uint32_t key, uint32_t recID) {
      index->Insert(ULong(key).get(), recID);
      model.insert({key, recID});
    };
    for (uint32_t k = 2; k <= 4000; k += 2) add(k, k);
    add(1000, 9001);
    add(1000, 9002);
    // Room on the pages of keys 1000 and 2000, so that a key put in before
    // either moves it along its page instead of splitting the page.
    for (uint32_t k : {960u, 980u, 1960u, 1980u}) {
      index->Remove(ULong(k).get(), k);
      model.erase(k);
    }
    uint32_t const pages = index->get_DataPageCount();
    ASSERT_GE(pages, 4u);
    // As a deletion by key searches: into a list of ids.
    for (uint32_t k : c.searched) {
      smart_ptr<ArraySet> ids(new ArraySet(1));
      ASSERT_NE(index->FindInto(*ULong(k), *ids, 0xFFFFFFFFu), 0u);
    }
    for (auto const& [key, recID] : c.added) add(key, recID);
    EXPECT_EQ(index->get_DataPageCount() > pages, c.added.size() > 100) << "the pages split";
    auto const [key, recID] = c.removed;
    EXPECT_EQ(ErrorOf([&, key = key, recID = recID] { index->Remove(ULong(key).get(), recID); }), c.error);
    if (c.error == 0)
      for (auto it = model.lower_bound(key); it != model.upper_bound(key); ++it)
        if (it->second == recID) {
          model.erase(it);
          break;
        }
    std::set<uint32_t> keys;
    for (auto const& pair : model) keys.insert(pair.first);
    for (uint32_t k : keys) {
      std::vector<uint32_t> expected;
      for (auto it = model.lower_bound(k); it != model.upper_bound(k); ++it) expected.push_back(it->second);
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(IdsOf(index->FindAsArraySet(*ULong(k), 0xFFFFFFFFu)), expected) << "key " << k;
    }
    EXPECT_EQ(index->get_RecordCount(), model.size());
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
  }
}

TEST_P(NotUniqueTest, IteratorMarksKeyChangesAcrossARun) {
  Insert(1, 1);
  for (uint32_t r = 10; r < 2010; ++r) Insert(2, r);
  Insert(3, 3);
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  uint32_t changes = 0, records = 0;
  bool changed = true;
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(&changed)) {
    ++records;
    if (changed) ++changes;
  }
  EXPECT_EQ(records, 2002u);
  EXPECT_EQ(changes, 3u);
  EXPECT_EQ(walk->First(), 1u);
  EXPECT_EQ(walk->NextValue(), 10u);
  EXPECT_EQ(walk->NextValue(), 3u);
  std::vector<uint32_t> ids(2100, 0), starts(70, 0);
  EXPECT_EQ(walk->BulkReadAllPairs(ids.data(), starts.data(), 2100, nullptr), 2002u);
  uint32_t bits = 0;
  for (uint32_t word : starts) bits += static_cast<uint32_t>(__builtin_popcount(word));
  EXPECT_EQ(bits, 3u);
}

// A filter that passes none of a run's records on its first pages: the
// first record that passes still starts the key.
TEST_P(NotUniqueTest, FilteredBulkReadStartsAKeyFirstPassedOnALaterRunPage) {
  smart_ptr<ArraySet> run(new ArraySet(3000));
  for (uint32_t r = 1; r <= 3000; ++r) run->Append(r);
  mIndex->InsertRecords(ULong(5).get(), run.get());
  Insert(1, 4000);
  Insert(9, 5000);
  ASSERT_GE(mIndex->get_DataPageCount(), 5u);
  BitSet filter(6000);
  filter.Append(4000);
  for (uint32_t r = 2500; r <= 2600; ++r) filter.Append(r);
  filter.Append(5000);
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  std::vector<uint32_t> ids(200, 0), starts(7, 0);
  ASSERT_EQ(walk->BulkReadAllPairs(ids.data(), starts.data(), 200, &filter), 103u);
  EXPECT_EQ(ids[0], 4000u);
  EXPECT_EQ(ids[1], 2500u);
  EXPECT_EQ(ids[102], 5000u);
  std::vector<uint32_t> marked;
  for (uint32_t j = 0; j < 103; ++j)
    if ((starts[j / 32] >> (j % 32)) & 1u) marked.push_back(j);
  EXPECT_EQ(marked, (std::vector<uint32_t>{0, 1, 102}));
}

TEST_P(NotUniqueTest, KeysSurviveReopening) {
  uint32_t sevens = 0;
  for (uint32_t r = 1; r <= 3000; ++r) {
    uint32_t const key = r % 7 == 0 ? 7 : r % 500;
    Insert(key, r);
    sevens += key == 7 ? 1 : 0;
  }
  mIndex->Close();
  mIndex = test::NewNotUnique(mVolume.File());
  mIndex->Open();
  EXPECT_EQ(mIndex->get_RecordCount(), 3000u);
  uint32_t count = 0;
  EXPECT_TRUE(mIndex->ValueExists(*ULong(7), &count));
  EXPECT_EQ(count, sevens);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

// Record pointers are whole numbers to an index: one over pointers, given
// the pairs one over ULong keys is given, holds the same bytes and finds the
// same records. The schema's pointers come as the catalogue writes them:
// records in ascending order, a few keys of long lists between keys of a
// dozen records each, with a share of late records given out of order and
// of pairs taken out again.
TEST_P(NotUniqueTest, PointerKeysLieAsTheSameWholeNumbersDo) {
  auto pointer = [](uint32_t key) {
    smart_ptr<I_Value> value = test::NewValue(kTypeObjectPtr);
    value->put_ULong(key);
    return value;
  };
  test::IndexVolume other(GetParam());
  smart_ptr<Index_NotUnique> pointers = test::NewNotUnique(other.File(), kTypeObjectPtr);
  pointers->Create();
  std::mt19937 random(5);
  std::multimap<uint32_t, uint32_t> model;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (uint32_t r = 1; r <= 5000; ++r) {
    uint32_t const owner = r % 3 == 0 ? 1 + r % 13 : 100 + r / 12;
    uint32_t const recID = r % 10 == 0 ? 5001 + random() % 20000 : r;
    if (seen.insert({owner, recID}).second) pairs.emplace_back(owner, recID);
  }
  for (auto const& [owner, recID] : pairs) {
    Insert(owner, recID);
    pointers->Insert(pointer(owner).get(), recID);
    model.emplace(owner, recID);
  }
  for (size_t n = 0; n < pairs.size(); n += 7) {
    auto const [owner, recID] = pairs[n];
    Remove(owner, recID);
    pointers->Remove(pointer(owner).get(), recID);
    for (auto [it, end] = model.equal_range(owner); it != end; ++it)
      if (it->second == recID) {
        model.erase(it);
        break;
      }
  }
  EXPECT_EQ(pointers->get_RecordCount(), model.size());
  EXPECT_EQ(pointers->get_DistinctValueCount(), mIndex->get_DistinctValueCount());
  for (uint32_t key : {0u, 1u, 7u, 13u, 14u, 100u, 250u, 516u, 517u}) {
    SCOPED_TRACE(key);
    std::vector<uint32_t> wanted;
    for (auto [it, end] = model.equal_range(key); it != end; ++it) wanted.push_back(it->second);
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(IdsOf(pointers->FindAsBitSet(*pointer(key), 30000)), wanted);
  }
  EXPECT_TRUE(pointers->Diagnose(nullptr, 0));
  mIndex->Flush();
  pointers->Flush();
  auto const length = static_cast<uint32_t>(mVolume.File()->get_Length());
  ASSERT_EQ(other.File()->get_Length(), length);
  EXPECT_EQ(mVolume.Bytes(0, length), other.Bytes(0, length));
}

// Keys of runs of big pages and of ordinary pages, a share of them taken
// out at once in a shuffled list, leave what taking them out one by one
// leaves: the same pairs, counters and pages, every page's bytes alike.
TEST_P(NotUniqueTest, ManyKeysTakenOutAtOnceLeaveWhatOneByOneLeaves) {
  test::IndexVolume other(GetParam());
  smart_ptr<Index_NotUnique> single = test::NewNotUnique(other.File());
  single->Create();
  std::multimap<uint32_t, uint32_t> kept;
  std::vector<I_Index::RecordKey> going;
  for (uint32_t r = 1; r <= 6000; ++r) {
    // Two keys of long lists beside keys of a few records each.
    uint32_t const key = r % 3 == 0 ? 7 : r % 3 == 1 ? 9 : 100 + r % 700;
    Insert(key, r);
    single->Insert(ULong(key).get(), r);
    // Most of the long lists and the keys above 450 go, as a dropped
    // table's records leave the schema's indexes.
    if ((key < 100 && r > 1500) || key > 450)
      going.push_back({ULong(key), r});
    else
      kept.emplace(key, r);
  }
  std::vector<I_Index::RecordKey> byOne = going;
  std::sort(byOne.begin(), byOne.end(), [](I_Index::RecordKey const& a, I_Index::RecordKey const& b) {
    return a.value->get_ULong() != b.value->get_ULong() ? a.value->get_ULong() > b.value->get_ULong()
                                                        : a.recID > b.recID;
  });
  std::shuffle(going.begin(), going.end(), std::mt19937(7));
  static_cast<I_Index&>(*mIndex).RemoveKeys(going);
  for (I_Index::RecordKey const& key : byOne) single->Remove(key.value.get(), key.recID);
  EXPECT_EQ(mIndex->get_RecordCount(), kept.size());
  EXPECT_EQ(mIndex->get_DistinctValueCount(), single->get_DistinctValueCount());
  EXPECT_EQ(mIndex->get_LogicalPageCount(), single->get_LogicalPageCount());
  for (uint32_t key : {7u, 9u, 100u, 450u, 451u, 799u}) {
    SCOPED_TRACE(key);
    std::vector<uint32_t> wanted;
    for (auto [it, end] = kept.equal_range(key); it != end; ++it) wanted.push_back(it->second);
    EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(key), 6000)), wanted);
  }
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  mIndex->Flush();
  single->Flush();
  auto const length = static_cast<uint32_t>(mVolume.File()->get_Length());
  ASSERT_EQ(other.File()->get_Length(), length);
  EXPECT_EQ(mVolume.Bytes(0, length), other.Bytes(0, length));
}

// Signed keys given as numbers, negative ones and ones that differ in
// several bytes, with record ids that do too, go in descending order of key
// and record id, as the list is left, and leave what taking them out one by
// one in that order leaves. Fewer keys than a byte sort pays for go the
// same way.
TEST_P(NotUniqueTest, WholeKeysTakenOutAtOnceGoInDescendingOrder) {
  for (uint32_t const count : {100u, 3000u}) {
    SCOPED_TRACE(count);
    test::IndexVolume volume(GetParam()), other(GetParam());
    smart_ptr<Index_NotUnique> index = test::NewNotUnique(volume.File(), kTypeLong);
    smart_ptr<Index_NotUnique> single = test::NewNotUnique(other.File(), kTypeLong);
    index->Create();
    single->Create();
    std::vector<I_Index::WholeKey> going;
    for (uint32_t n = 1; n <= count; ++n) {
      // Keys from -70,000 to 70,000, most of them shared; ids up to 90,000.
      int32_t const key = n % 5 == 0 ? static_cast<int32_t>(n * 47) - 70000 : static_cast<int32_t>(n % 3) - 1;
      uint32_t const recID = 1 + (n * 7919) % 90000;
      index->Insert(test::Long(key).get(), recID);
      single->Insert(test::Long(key).get(), recID);
      if (n % 4 != 0) going.push_back({key, recID});
    }
    std::vector<I_Index::WholeKey> byOne = going;
    std::sort(byOne.begin(), byOne.end(), [](I_Index::WholeKey const& a, I_Index::WholeKey const& b) {
      return a.number != b.number ? a.number > b.number : a.recID > b.recID;
    });
    std::shuffle(going.begin(), going.end(), std::mt19937(11));
    static_cast<I_Index&>(*index).RemoveWholeKeys(going, *test::Long(0));
    for (size_t n = 0; n < going.size(); ++n) {
      ASSERT_EQ(going[n].number, byOne[n].number) << n;
      ASSERT_EQ(going[n].recID, byOne[n].recID) << n;
    }
    for (I_Index::WholeKey const& key : byOne)
      single->Remove(test::Long(static_cast<int32_t>(key.number)).get(), key.recID);
    EXPECT_EQ(index->get_RecordCount(), count - going.size());
    EXPECT_EQ(index->get_DistinctValueCount(), single->get_DistinctValueCount());
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    index->Flush();
    single->Flush();
    auto const length = static_cast<uint32_t>(volume.File()->get_Length());
    ASSERT_EQ(other.File()->get_Length(), length);
    EXPECT_EQ(volume.Bytes(0, length), other.Bytes(0, length));
  }
}

// A key's records taken out at once leave their pages together: whole
// lists first, last and between other keys, a list thinned out, a stretch
// of a run of big pages and a run emptied. What stays is found, walked in
// order and checked, and so after the index is opened again.
TEST_P(NotUniqueTest, AKeysRecordsTakenOutAtOnceLeaveTheRestInOrder) {
  struct Row {
    char const* name;
    uint32_t records;
    uint32_t (*keyOf)(uint32_t recID);
    bool (*goes)(uint32_t key, uint32_t recID);
  };
  Row const rows[] = {
      {"whole lists first, between and last", 400, [](uint32_t r) { return 1 + r % 40; },
       [](uint32_t k, uint32_t) { return k == 1 || k == 17 || k == 40; }},
      {"every other record of each list", 400, [](uint32_t r) { return 1 + r % 40; },
       [](uint32_t, uint32_t r) { return r % 2 == 0; }},
      {"lists over several pages, most of them", 5000, [](uint32_t r) { return 1 + r % 9; },
       [](uint32_t k, uint32_t r) { return k != 4 && r % 7 != 0; }},
      {"a stretch of a run of big pages", 3000, [](uint32_t r) { return r <= 10 ? r : 50u; },
       [](uint32_t k, uint32_t r) { return k == 50 && r >= 800 && r <= 2200; }},
      {"a whole run beside other keys", 3000, [](uint32_t r) { return r % 100 == 0 ? r : 50u; },
       [](uint32_t k, uint32_t) { return k == 50; }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    test::IndexVolume volume(GetParam());
    smart_ptr<Index_NotUnique> index = test::NewNotUnique(volume.File());
    index->Create();
    std::set<std::pair<uint32_t, uint32_t>> kept;
    std::vector<I_Index::RecordKey> going;
    for (uint32_t r = 1; r <= row.records; ++r) {
      uint32_t const key = row.keyOf(r);
      index->Insert(ULong(key).get(), r);
      if (row.goes(key, r))
        going.push_back({ULong(key), r});
      else
        kept.emplace(key, r);
    }
    std::set<uint32_t> keys;
    for (auto const& pair : kept) keys.insert(pair.first);
    static_cast<I_Index&>(*index).RemoveKeys(going);
    for (int opened = 0; opened < 2; ++opened) {
      SCOPED_TRACE(opened ? "opened again" : "as left");
      EXPECT_EQ(index->get_RecordCount(), kept.size());
      EXPECT_EQ(index->get_DistinctValueCount(), keys.size());
      EXPECT_TRUE(index->Diagnose(nullptr, 0));
      test::ExpectWalkEqualsModel(
          *index, kept, [](I_Value const& key) { return key.get_ULong(); }, false);
      for (uint32_t key : {1u, 4u, 17u, 40u, 50u}) {
        std::vector<uint32_t> wanted;
        for (auto const& [k, r] : kept)
          if (k == key) wanted.push_back(r);
        EXPECT_EQ(IdsOf(index->FindAsBitSet(*ULong(key), row.records)), wanted) << key;
      }
      index->Close();
      index = test::NewNotUnique(volume.File());
      index->Open();
    }
  }
}

TEST_P(NotUniqueTest, RecordSetsAndValueSetsGoInWhole) {
  smart_ptr<ArraySet> records(new ArraySet(3));
  for (uint32_t id : {4u, 9u, 2u}) records->Append(id);
  mIndex->InsertRecords(ULong(5).get(), records.get());
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(5), 100)), (std::vector<uint32_t>{2, 4, 9}));
  mIndex->InsertValues(records.get(), 77);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(9), 100)), (std::vector<uint32_t>{77}));
  EXPECT_EQ(mIndex->get_RecordCount(), 6u);
  smart_ptr<ArraySet> none(new ArraySet(1));
  EXPECT_EQ(ErrorOf([&] { mIndex->InsertRecords(ULong(5).get(), none.get()); }), ERR_INDEX_ERROR);
  EXPECT_EQ(mIndex->get_Field(0), nullptr);
  EXPECT_EQ(mIndex->get_FieldCount(), 0u);
}

TEST_P(NotUniqueTest, DumpPrintsEveryPageWithItsEntries) {
  Insert(3, 8);
  Insert(3, 9);
  Insert(4, 1);
  String text;
  smart_ptr<I_OStream> out(new String_Stream(text));
  mIndex->Dump(out.get());
  std::string const dump = text.getBufferUtf8();
  EXPECT_NE(dump.find(std::string(79, '-') + "\nLogicalIndex  = 2\nPhysicalIndex = 3\n\n"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("Header { ValuesCount = 2; RecIDsCount = 3; IsBig = NO }"), std::string::npos) << dump;
  EXPECT_NE(dump.find("1:\tValueCount = 2\t Value = 3\n\t{ 8,9 } \n"), std::string::npos) << dump;
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, NotUniqueTest, ::testing::Bool(), test::OrderName);

struct NotUniqueModelRow {
  bool mSwapped;
  bool mShortcuts;
};

class NotUniqueModelTest : public ::testing::TestWithParam<NotUniqueModelRow> {
 protected:
  NotUniqueModelTest() : mVolume(GetParam().mSwapped) {
    gIndex_Opt1_Allowed = GetParam().mShortcuts;
    gIndex_Opt2_Allowed = GetParam().mShortcuts;
    mIndex = test::NewNotUnique(mVolume.File());
    mIndex->Create();
  }
  ~NotUniqueModelTest() override {
    gIndex_Opt1_Allowed = true;
    gIndex_Opt2_Allowed = true;
  }

  std::vector<uint32_t> ModelIds(uint32_t low, bool lowIn, uint32_t high, bool highIn) const {
    std::vector<uint32_t> ids;
    for (auto const& [key, recID] : mModel)
      if ((key > low || (key == low && lowIn)) && (key < high || (key == high && highIn)))
        ids.push_back(recID);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void Compare(std::mt19937& random) {
    std::set<uint32_t> keys;
    for (auto const& pair : mModel) keys.insert(pair.first);
    ASSERT_EQ(mIndex->get_RecordCount(), mModel.size());
    ASSERT_EQ(mIndex->get_DistinctValueCount(), keys.size());
    ASSERT_TRUE(mIndex->Diagnose(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(
        *mIndex, mModel, [](I_Value const& key) { return key.get_ULong(); }, true));
    std::uniform_int_distribution<uint32_t> pick(0, kKeys + 2);
    for (int probe = 0; probe < 40; ++probe) {
      uint32_t const k = probe % 5 == 0 ? kHotKey : pick(random);
      ASSERT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(k), kMaxRecID)), ModelIds(k, true, k, true)) << k;
      uint32_t a = pick(random), b = pick(random);
      if (a > b) std::swap(a, b);
      bool const aIn = probe % 2 == 0, bIn = probe % 3 == 0;
      smart_ptr<const I_Value> low = ULong(a), high = ULong(b);
      ASSERT_EQ(IdsOf(mIndex->FindAsBitSet(Range(aIn, low, high, bIn), kMaxRecID)), ModelIds(a, aIn, b, bIn))
          << a << (aIn ? " in " : " out ") << b << (bIn ? " in" : " out");
    }
  }

  static constexpr uint32_t kKeys = 600;
  static constexpr uint32_t kHotKey = 300;
  static constexpr uint32_t kMaxRecID = 1000000;
  test::IndexVolume mVolume;
  smart_ptr<Index_NotUnique> mIndex;
  std::set<std::pair<uint32_t, uint32_t>> mModel;
};

TEST_P(NotUniqueModelTest, RandomChangesMatchTheModel) {
  std::mt19937 random(99);
  std::uniform_int_distribution<uint32_t> pick(0, kKeys);
  std::uniform_int_distribution<uint32_t> percent(0, 99);
  uint32_t nextRecID = 1;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (int phase = 0; phase < 3; ++phase) {
    int const steps = phase == 0 ? 9000 : 5000;
    for (int step = 0; step < steps; ++step) {
      bool const insert = percent(random) < (phase == 0 ? 80u : 45u) || mModel.empty();
      if (insert) {
        // A third of the records share one key, so that its list runs over pages.
        uint32_t const k = percent(random) < 33 ? kHotKey : pick(random);
        mIndex->Insert(ULong(k).get(), nextRecID);
        mModel.insert({k, nextRecID++});
      } else {
        auto it = mModel.begin();
        std::advance(it, static_cast<long>(random() % mModel.size()));
        mIndex->Remove(ULong(it->first).get(), it->second);
        mModel.erase(it);
      }
    }
    Compare(random);
    if (HasFatalFailure()) return;
    mIndex->Close();
    mIndex = test::NewNotUnique(mVolume.File());
    mIndex->Open();
    Compare(random);
    if (HasFatalFailure()) return;
  }
  while (!mModel.empty()) {
    auto it = mModel.begin();
    std::advance(it, static_cast<long>(random() % mModel.size()));
    mIndex->Remove(ULong(it->first).get(), it->second);
    mModel.erase(it);
  }
  Compare(random);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, NotUniqueModelTest,
                         ::testing::Values(NotUniqueModelRow{false, true}, NotUniqueModelRow{true, true},
                                           NotUniqueModelRow{false, false}),
                         [](::testing::TestParamInfo<NotUniqueModelRow> const& row) {
                           return std::string(row.param.mSwapped ? "Swapped" : "Native") +
                                  (row.param.mShortcuts ? "_Shortcuts" : "");
                         });

}  // namespace
}  // namespace tqr
