// Index changes over a file of the page cache: the page a change located
// changes in the cache's own bytes once the cache made it dirty, so every
// page a change touches must reach the file at the flush, its old bytes
// handed to the journal before it changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "tests/zkernel/storage/cache/cache_fixture.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using test::FakeEmbeddedFile;
using Pairs = std::set<std::pair<uint32_t, uint32_t>>;  // (key, record id)

class IndexInPlaceTest : public test::CacheFixture {
 protected:
  static smart_ptr<Index_Imp> NewIndex(bool unique, smart_ptr<I_File> const& file) {
    if (unique) return test::NewUnique(file);
    return test::NewNotUnique(file);
  }

  // The scattered key of the n-th pair: distinct for a unique index, each
  // shared by about 30 record ids for the other.
  static uint32_t KeyOf(bool unique, uint32_t n) { return unique ? n * 7919 % 3001 : n * 7919 % 97; }

  // Runs `change` as one transaction and checks what reached the file: each
  // page that differs from before was journaled with its bytes as they were,
  // and the file alone, opened without the cache, holds `expected`.
  template <class Change>
  void CheckRound(bool unique, smart_ptr<FakeEmbeddedFile> const& file, Index_Imp& index, Change&& change,
                  Pairs const& expected) {
    mVolume->ForgetJournal();
    std::string const before = file->bytes();
    change();
    index.Flush();
    mCache->Flush(AspectOf(file), true);
    std::string const after = file->bytes();
    std::map<uint64_t, std::string> const journaled = mVolume->journaled();
    for (uint64_t page = 0; page + 4096 <= std::min(before.size(), after.size()); page += 4096) {
      std::string const old = before.substr(page, 4096);
      if (old == after.substr(page, 4096)) continue;
      SCOPED_TRACE("page at " + std::to_string(page));
      ASSERT_EQ(journaled.count(page), 1u);
      EXPECT_EQ(journaled.at(page), old);
    }
    smart_ptr<FakeEmbeddedFile> copy(new FakeEmbeddedFile(mVolume.get()));
    copy->put_Bytes(after);
    smart_ptr<Index_Imp> reread = NewIndex(unique, copy);
    reread->Open();
    EXPECT_EQ(reread->get_RecordCount(), expected.size());
    std::map<uint32_t, std::vector<uint32_t>> byKey;
    for (auto const& [key, recID] : expected) byKey[key].push_back(recID);
    for (auto const& [key, ids] : byKey) {
      ArraySet found;
      reread->FindInto(*test::ULong(key), found, 0xFFFFFFFFu);
      ASSERT_EQ(test::IdsOf(&found), ids) << "key " << key;
    }
  }
};

// Keys in scattered order split pages in their middle and at the end; the
// removals then empty pages and merge them with the one before; single
// pairs then change a page that stayed loaded while the cache wrote it.
TEST_F(IndexInPlaceTest, EveryPageAChangeTouchesIsJournaledFirstAndWritten) {
  for (bool const unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    smart_ptr<FakeEmbeddedFile> file = MakeFile();
    smart_ptr<Index_Imp> index = NewIndex(unique, file);
    index->Create();
    index->Flush();
    mCache->Flush(AspectOf(file), true);
    Pairs pairs;
    CheckRound(
        unique, file, *index,
        [&] {
          for (uint32_t n = 1; n <= 3000; ++n) {
            index->Insert(test::ULong(KeyOf(unique, n)).get(), n);
            pairs.emplace(KeyOf(unique, n), n);
          }
        },
        pairs);
    CheckRound(
        unique, file, *index,
        [&] {
          for (auto at = pairs.begin(); at != pairs.end();) {
            if (at->second % 3 == 0) {
              ++at;
              continue;
            }
            index->Remove(test::ULong(at->first).get(), at->second);
            at = pairs.erase(at);
          }
        },
        pairs);
    // Pairs on the page the change before left loaded, after the cache
    // alone wrote it and made it clean.
    uint32_t const last = pairs.rbegin()->first;
    CheckRound(
        unique, file, *index,
        [&] {
          for (uint32_t n = 1; n <= 3; ++n) {
            uint32_t const key = unique ? last + n : last;
            index->Insert(test::ULong(key).get(), 5000 + n);
            pairs.emplace(key, 5000 + n);
            mCache->Flush(AspectOf(file), true);
          }
        },
        pairs);
    index->Close();
  }
}

// Removals one by one in no key order, as a DELETE of a table's records
// takes its keys: each lands on a page far from the one before; single
// removals then change a page that stayed loaded while the cache wrote it.
TEST_F(IndexInPlaceTest, ScatteredRemovalsJournalEveryPageFirstAndWriteIt) {
  for (bool const unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    smart_ptr<FakeEmbeddedFile> file = MakeFile();
    smart_ptr<Index_Imp> index = NewIndex(unique, file);
    index->Create();
    Pairs pairs;
    for (uint32_t n = 1; n <= 3000; ++n) {
      index->Insert(test::ULong(KeyOf(unique, n)).get(), n);
      pairs.emplace(KeyOf(unique, n), n);
    }
    index->Flush();
    mCache->Flush(AspectOf(file), true);
    auto const removeRecord = [&](uint32_t recID) {
      index->Remove(test::ULong(KeyOf(unique, recID)).get(), recID);
      pairs.erase({KeyOf(unique, recID), recID});
    };
    CheckRound(
        unique, file, *index,
        [&] {
          for (uint32_t n = 1; n <= 3000; ++n)
            if (n % 3 != 0) removeRecord(n);
        },
        pairs);
    CheckRound(
        unique, file, *index,
        [&] {
          for (uint32_t n : {2997u, 3u, 1500u}) {
            removeRecord(n);
            mCache->Flush(AspectOf(file), true);
          }
        },
        pairs);
    index->Close();
  }
}

}  // namespace
}  // namespace tqr
