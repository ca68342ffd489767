// VarChar files: page bytes in both orders, the ref file, full pages,
// splits, record counts, record ids near the 32-bit limit, damaged pages.
#include "zkernel/storage/records/var_char_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "record_files_fixture.h"
#include "zkernel/storage/cache/cache.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::Word;

std::vector<uint8_t> Half(uint16_t value, bool swapped) {
  std::vector<uint8_t> bytes = Word(value, swapped);
  return swapped ? std::vector<uint8_t>{bytes[2], bytes[3]} : std::vector<uint8_t>{bytes[0], bytes[1]};
}

class VarCharFileTest : public ::testing::TestWithParam<bool> {
 protected:
  VarCharFileTest() : mVolume(GetParam()), mFile(new VarCharFile(mVolume.File())) {
    mFile->Create();
    mRefRaw = mVolume.Volume()->CreateEmbeddedFile(78);
    mRef = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(mRefRaw, 1));
    mRef->Create();
    mFile->put_RefFile(mRef);
    mFile->put_FieldInfo(3, "name");
  }

  void Put(uint32_t recID, std::string const& value) {
    mFile->WriteValue(recID, value.data(), static_cast<uint32_t>(value.size()));
  }
  std::string Get(uint32_t recID) {
    std::string value(4096, '\0');
    value.resize(mFile->ReadValue(recID, value.data(), 4096));
    return value;
  }
  std::vector<uint8_t> Raw(I_File& file, uint64_t offset, uint32_t count) {
    mFile->Flush();
    mRef->Flush();
    std::vector<uint8_t> bytes(count);
    bytes.resize(file.Read(bytes.data(), offset, count));
    return bytes;
  }
  uint32_t RefWord(uint32_t logical) { return mRef->Read_ulong(4ull * (logical - 1)); }

  test::SwappedVolume mVolume;
  smart_ptr<VarCharFile> mFile;
  smart_ptr<I_File> mRefRaw;
  smart_ptr<LogicalFile_Imp> mRef;
};

TEST_P(VarCharFileTest, FirstValueMakesThePageAndTheRefEntry) {
  Put(1, "abc");
  Put(2, "");
  Put(3, "de");
  bool const swapped = GetParam();
  EXPECT_EQ(mRef->get_Length(), 4u);
  EXPECT_EQ(Raw(*mRefRaw, 0, 4), Word(1, swapped));
  uint64_t const page = 8192;  // physical page 2
  EXPECT_EQ(Raw(*mVolume.File(), page, 5), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_EQ(Raw(*mVolume.File(), page + 4094, 2), Half(3, swapped));
  std::vector<uint8_t> entries;
  for (uint16_t e : {5, 3, 3, 0}) {  // e[3] first, at the lowest address
    std::vector<uint8_t> const bytes = Half(e, swapped);
    entries.insert(entries.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(Raw(*mVolume.File(), page + 4096 - 4 - 6, 8), entries);
  EXPECT_EQ(Get(1), "abc");
  EXPECT_EQ(Get(2), "");
  EXPECT_EQ(Get(3), "de");
}

TEST_P(VarCharFileTest, FullPageOfEmptyValuesStartsANewPage) {
  mFile->SetRecordCount(2046);
  EXPECT_EQ(mFile->get_LogicalPageCount(), 1u);
  Put(2047, "x");
  EXPECT_EQ(mFile->get_LogicalPageCount(), 2u);
  EXPECT_EQ(RefWord(2), 2047u);
  EXPECT_EQ(Get(2047), "x");
  EXPECT_EQ(Get(17), "");
}

TEST_P(VarCharFileTest, GrowingAValueOnAFullPageSplitsIt) {
  std::string const value(100, 'v');
  for (uint32_t r = 1; r <= 30; ++r) Put(r, value + std::to_string(r));
  EXPECT_EQ(mFile->get_LogicalPageCount(), 1u);
  std::string const big(1500, 'B');
  Put(5, big);
  Put(6, big);
  EXPECT_GE(mFile->get_LogicalPageCount(), 2u);
  for (uint32_t k = 2; k <= mFile->get_LogicalPageCount(); ++k) EXPECT_GT(RefWord(k), RefWord(k - 1)) << k;
  for (uint32_t r = 1; r <= 30; ++r)
    EXPECT_EQ(Get(r), r == 5 || r == 6 ? big : value + std::to_string(r)) << "record " << r;
}

// A table grows a record at a time: the record's empty item first, then its
// value, which no longer fits the last page. The new page takes that value
// alone, so the pages fill as appending the values would fill them; a value
// that grows inside a full page still splits it in halves.
TEST_P(VarCharFileTest, RecordsAddedOneByOneFillTheirPages) {
  constexpr uint32_t kRecords = 500;
  // 81 bytes and a 2-byte entry each: 49 fit beside the count and e[0].
  constexpr uint32_t kPerPage = 49;
  auto valueOf = [](uint32_t r) { return std::string(80, static_cast<char>('a' + r % 26)) + "!"; };
  for (uint32_t r = 1; r <= kRecords; ++r) {
    mFile->SetRecordCount(r);
    Put(r, valueOf(r));
  }
  ASSERT_EQ(mFile->get_LogicalPageCount(), (kRecords + kPerPage - 1) / kPerPage);
  for (uint32_t k = 1; k <= mFile->get_LogicalPageCount(); ++k)
    EXPECT_EQ(RefWord(k), 1 + (k - 1) * kPerPage) << "page " << k;
  VarCharTableView const table{[](uint32_t) { return true; }, kRecords};
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, &table, 300));
  uint32_t const pages = mFile->get_LogicalPageCount();
  std::string const longer(200, 'L');
  Put(60, longer);
  EXPECT_EQ(mFile->get_LogicalPageCount(), pages + 1);
  EXPECT_GT(RefWord(3), 60u) << "the grown record's page was halved, not cut after it";
  EXPECT_LT(RefWord(3), 1 + 2 * kPerPage);
  for (uint32_t r = 1; r <= kRecords; ++r) EXPECT_EQ(Get(r), r == 60 ? longer : valueOf(r)) << "record " << r;
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, &table, 300));
}

// A split that leaves the grown record in the first half loads that page
// again: the new value must reach the file when another page is visited.
TEST_P(VarCharFileTest, AGrownValueLeftInTheFirstHalfOfASplitIsKept) {
  std::vector<std::string> values{std::string(1000, 'a'), std::string(2000, 'b'), "", std::string(1000, 'd')};
  for (uint32_t r = 1; r <= 4; ++r) Put(r, values[r - 1]);
  ASSERT_EQ(mFile->get_LogicalPageCount(), 1u);
  values[0] = std::string(2000, 'A');
  Put(1, values[0]);
  EXPECT_EQ(mFile->get_LogicalPageCount(), 2u);
  EXPECT_EQ(RefWord(2), 2u) << "the first record kept its page";
  values[2] = std::string(1000, 'c');
  Put(3, values[2]);
  mFile->Flush();
  for (uint32_t r = 1; r <= 4; ++r) EXPECT_EQ(Get(r), values[r - 1]) << "record " << r;
}

// Reads in a scattered order search the pages by the first ids the file
// remembers; splits keep them current, and pages changed behind the file's
// back (another file over the same pages) are found all the same.
TEST_P(VarCharFileTest, ScatteredReadsFindTheirPagesAfterSplitsAndOutsideChanges) {
  constexpr uint32_t kRecords = 600;
  std::vector<std::string> values;
  for (uint32_t r = 1; r <= kRecords; ++r) {
    values.push_back("value-" + std::to_string(r) + std::string(30, 'x'));
    Put(r, values.back());
  }
  uint32_t const pages = mFile->get_LogicalPageCount();
  ASSERT_GE(pages, 5u);
  auto const checkAll = [&](char const* when) {
    for (uint32_t j = 0; j < kRecords; ++j) {
      uint32_t const r = 1 + (j * 337) % kRecords;
      EXPECT_EQ(Get(r), values[r - 1]) << when << ", record " << r;
    }
  };
  checkAll("after the load");
  for (uint32_t r : {3u, 4u, 5u, 150u, 151u}) {
    values[r - 1] = std::string(1200, static_cast<char>('a' + r % 26));
    Put(r, values[r - 1]);
  }
  ASSERT_GT(mFile->get_LogicalPageCount(), pages);
  checkAll("after splits");
  // Another file grows a value in a full page and cuts the records of the
  // last page: as many pages as before, other first ids.
  uint32_t const before = mFile->get_LogicalPageCount();
  mFile->Flush();
  mFile->get_VarCharPage()->Clear();
  mFile->LogicalFile_Imp::Close();
  {
    smart_ptr<VarCharFile> other(new VarCharFile(mVolume.File()));
    other->Open();
    other->put_RefFile(mRef);
    values[299] = std::string(1500, 'F');
    other->WriteValue(300, values[299].data(), static_cast<uint32_t>(values[299].size()));
    ASSERT_EQ(other->get_LogicalPageCount(), before + 1);
    other->Flush();
    other->get_VarCharPage()->Clear();
    uint32_t const lastFirst = mRef->Read_ulong(4ull * before);
    other->SetRecordCount(lastFirst - 1);
    ASSERT_EQ(other->get_LogicalPageCount(), before);
    other->Close();
    values.resize(lastFirst - 1);
  }
  // The file reads its header and inventory again, its first ids stay.
  mFile->LogicalFile_Imp::Open();
  mFile->InitOnOpen();
  for (uint32_t j = 0; j < values.size(); ++j) {
    uint32_t const r = 1 + (j * 337) % static_cast<uint32_t>(values.size());
    EXPECT_EQ(Get(r), values[r - 1]) << "after outside changes, record " << r;
  }
}

// A VarChar file and its ref file over a page cache of their own.
struct CachedVarCharFiles {
  explicit CachedVarCharFiles(bool swapped)
      : mCache(1u << 20, 4096, Cache::kDataCache),
        mVolume(swapped, &mCache),
        mFile(new VarCharFile(mVolume.File())) {
    mFile->Create();
    mRefRaw = mVolume.Volume()->CreateEmbeddedFile(78);
    mRef = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(mRefRaw, 1));
    mRef->Create();
    mFile->put_RefFile(mRef);
  }
  ~CachedVarCharFiles() {
    mFile->get_VarCharPage()->Clear();
    mFile->Close();
    mRef->Close();
  }
  CachedVarCharFiles(CachedVarCharFiles const&) = delete;
  CachedVarCharFiles& operator=(CachedVarCharFiles const&) = delete;

  Cache mCache;
  test::SwappedVolume mVolume;
  smart_ptr<VarCharFile> mFile;
  smart_ptr<I_File> mRefRaw;
  smart_ptr<LogicalFile_Imp> mRef;
};

// The same reads over a page cache, whose change stamp on the ref file lets
// the file use the first ids it remembers without reading them again: its
// own splits keep them current, and changes by another file over the same
// pages (a split, a cut) make it read them afresh.
class CachedVarCharFileTest : public ::testing::TestWithParam<bool>, protected CachedVarCharFiles {
 protected:
  CachedVarCharFileTest() : CachedVarCharFiles(GetParam()) {}

  static void Put(VarCharFile& file, uint32_t recID, std::string const& value) {
    file.WriteValue(recID, value.data(), static_cast<uint32_t>(value.size()));
  }
  // Every record, in a scattered order.
  void CheckAll(std::vector<std::string> const& values, char const* when) {
    auto const count = static_cast<uint32_t>(values.size());
    for (uint32_t j = 0; j < count; ++j) {
      uint32_t const r = 1 + (j * 337) % count;
      std::string value(4096, '\0');
      value.resize(mFile->ReadValue(r, value.data(), 4096));
      EXPECT_EQ(value, values[r - 1]) << when << ", record " << r;
    }
  }
};

// Enough pages that the search from the remembered ids starts at a guess
// and brackets the record, around pages of a few records each after splits.
TEST_P(CachedVarCharFileTest, ScatteredReadsFollowEveryChangeOfTheRefFile) {
  constexpr uint32_t kRecords = 2400;
  std::vector<std::string> values;
  for (uint32_t r = 1; r <= kRecords; ++r) {
    values.push_back("value-" + std::to_string(r) + std::string(30, 'x'));
    mFile->SetRecordCount(r);
    Put(*mFile, r, values.back());
  }
  uint32_t const pages = mFile->get_LogicalPageCount();
  ASSERT_GE(pages, 20u);
  CheckAll(values, "after the load");
  for (uint32_t r : {3u, 4u, 5u, 150u, 151u, 599u}) {
    values[r - 1] = std::string(1200, static_cast<char>('a' + r % 26));
    Put(*mFile, r, values[r - 1]);
    CheckAll(values, "after a split");
  }
  ASSERT_GT(mFile->get_LogicalPageCount(), pages);
  mFile->Flush();
  CheckAll(values, "after a flush");
  // Another file splits a page in the middle, then cuts the last page's
  // records: as many pages as before, other first ids, all in the cache.
  uint32_t const before = mFile->get_LogicalPageCount();
  mFile->get_VarCharPage()->Clear();
  mFile->LogicalFile_Imp::Close();
  {
    smart_ptr<VarCharFile> other(new VarCharFile(mVolume.File()));
    other->Open();
    other->put_RefFile(mRef);
    values[299] = std::string(1500, 'F');
    Put(*other, 300, values[299]);
    ASSERT_EQ(other->get_LogicalPageCount(), before + 1);
    other->get_VarCharPage()->Clear();
    uint32_t const lastFirst = mRef->Read_ulong(4ull * before);
    other->SetRecordCount(lastFirst - 1);
    ASSERT_EQ(other->get_LogicalPageCount(), before);
    other->get_VarCharPage()->Clear();
    other->Close();
    values.resize(lastFirst - 1);
  }
  mFile->LogicalFile_Imp::Open();
  mFile->InitOnOpen();
  CheckAll(values, "after another file's changes");
  VarCharTableView const table{[](uint32_t) { return true; }, static_cast<uint32_t>(values.size())};
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, &table, 4000));
  EXPECT_TRUE(mCache.Diagnoze());
}

// Writes and changes of length that reach the ref file past its cache (the
// cache's own write-backs among them) move its stamp as well; reading does
// not.
TEST_P(CachedVarCharFileTest, TheRefFileStampMovesWithWritesAndCutsPastTheCache) {
  for (uint32_t r = 1; r <= 300; ++r) Put(*mFile, r, std::string(100, 'v'));
  mRef->Flush();
  I_File& ref = *mRef->get_File();
  File_Aspect_Cached* aspect = GetCachedAspect(&ref).get();
  ASSERT_NE(aspect, nullptr);
  char const word[4] = {1, 2, 3, 4};
  char bytes[8] = {};
  struct Step {
    char const* mName;
    bool mMoves;
    std::function<void()> mDo;
  };
  std::vector<Step> const steps{
      {"a read", false, [&] { ref.Read(bytes, 0, 8); }},
      {"a write", true, [&] { ref.Write(word, 0, 4); }},
      {"a longer length, its new bytes zeros", true, [&] { ref.put_Length(ref.get_Length() + 8, true); }},
      {"a cut", true, [&] { ref.put_Length(4, true); }},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.mName);
    uint64_t const before = aspect->get_ChangeStamp();
    step.mDo();
    EXPECT_EQ(aspect->get_ChangeStamp() != before, step.mMoves);
  }
}

// Records added one after another, each grown as a column grows for a
// written record, with an earlier record's value read between them: a read
// set aside leaves the same bytes in both files as the read itself, through
// values that fill their pages, start new ones and split them.
TEST_P(CachedVarCharFileTest, AReadSetAsideLeavesTheBytesOfTheRead) {
  struct Grown : CachedVarCharFiles {
    using CachedVarCharFiles::CachedVarCharFiles;
    void Add(uint32_t recID, std::string const& value) {
      if (recID == 1 || !mFile->HeldLastEndsWith(recID - 1)) mFile->SetRecordCount(recID);
      mFile->WriteValue(recID, value.data(), static_cast<uint32_t>(value.size()));
    }
    std::vector<uint8_t> Bytes(I_File& file) {
      mFile->Flush();
      mRef->Flush();
      std::vector<uint8_t> bytes(file.get_Length());
      bytes.resize(file.Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
      return bytes;
    }
  };
  Grown read(GetParam()), aside(GetParam());
  std::vector<std::string> values;
  for (uint32_t r = 1; r <= 900; ++r) {
    // Mostly short, now and then one that no page's rest holds.
    values.push_back(
        std::string(r % 53 == 0 ? 1900 + r % 7 : 3 + (r * 37) % 90, static_cast<char>('a' + r % 26)));
    read.Add(r, values.back());
    aside.Add(r, values.back());
    if (r % 5 == 0) {
      // The record read is written again now and then, as a counter is.
      values[1] = "counter-" + std::to_string(r);
      for (Grown* grown : {&read, &aside})
        grown->mFile->WriteValue(2, values[1].data(), static_cast<uint32_t>(values[1].size()));
    }
    if (r > 2 && r % 7 != 0) {
      char none = 0;
      read.mFile->ReadValue(2, &none, 0);
      aside.mFile->ReadAside(2);
    }
  }
  ASSERT_GE(aside.mFile->get_LogicalPageCount(), 20u);
  // The offset of the first byte that differs, the shorter length where one is a start of the other.
  auto const firstDifference = [](std::vector<uint8_t> const& a, std::vector<uint8_t> const& b) {
    size_t const common = std::min(a.size(), b.size());
    return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + common, b.begin()).first - a.begin());
  };
  std::vector<uint8_t> const readData = read.Bytes(*read.mVolume.File());
  std::vector<uint8_t> const readRef = read.Bytes(*read.mRefRaw);
  std::vector<uint8_t> const asideData = aside.Bytes(*aside.mVolume.File());
  std::vector<uint8_t> const asideRef = aside.Bytes(*aside.mRefRaw);
  EXPECT_EQ(asideData.size(), readData.size());
  EXPECT_EQ(firstDifference(asideData, readData), std::min(asideData.size(), readData.size())) << "the pages";
  EXPECT_EQ(asideRef.size(), readRef.size());
  EXPECT_EQ(firstDifference(asideRef, readRef), std::min(asideRef.size(), readRef.size())) << "the ref file";
  for (uint32_t r = 1; r <= values.size(); r += 17) {
    std::string value(4096, '\0');
    value.resize(aside.mFile->ReadValue(r, value.data(), 4096));
    EXPECT_EQ(value, values[r - 1]) << "record " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, CachedVarCharFileTest, ::testing::Values(false, true), test::OrderName);

// A value replaced near the start of a full page moves every entry behind
// it, by a shorter, a longer and an emptied value in turn: every value reads
// back, in the process and from the file.
TEST_P(VarCharFileTest, AReplacedValueMovesEveryEntryBehindIt) {
  constexpr uint32_t kRecords = 300;
  std::vector<std::string> values(kRecords);
  for (uint32_t r = 1; r <= kRecords; ++r) {
    values[r - 1] = std::string(1 + r % 7, static_cast<char>('a' + r % 26));
    Put(r, values[r - 1]);
  }
  ASSERT_EQ(mFile->get_LogicalPageCount(), 1u);
  struct Change {
    uint32_t recID;
    std::string value;
  };
  std::vector<Change> const changes = {{2, "x"}, {1, std::string(9, 'L')}, {3, ""}, {297, "tail!"}};
  for (Change const& change : changes) {
    values[change.recID - 1] = change.value;
    Put(change.recID, change.value);
    mFile->Flush();
    mFile->get_VarCharPage()->Clear();
    for (uint32_t r = 1; r <= kRecords; ++r)
      ASSERT_EQ(Get(r), values[r - 1])
          << "after record " << change.recID << " took \"" << change.value << "\", record " << r;
  }
}

TEST_P(VarCharFileTest, RecordCountShrinksAndGrows) {
  for (uint32_t r = 1; r <= 5000; ++r) Put(r, std::to_string(r));
  uint32_t const pages = mFile->get_LogicalPageCount();
  EXPECT_GE(pages, 3u);
  mFile->SetRecordCount(2100);
  EXPECT_EQ(Get(2100), "2100");
  EXPECT_EQ(Get(2101), "");
  EXPECT_LT(mFile->get_LogicalPageCount(), pages);
  mFile->SetRecordCount(0);
  EXPECT_EQ(mFile->get_LogicalPageCount(), 0u);
  EXPECT_EQ(mRef->get_Length(), 0u);
  EXPECT_EQ(mVolume.File()->get_Length(), 8192u);
}

TEST_P(VarCharFileTest, RecordsNearTheIdLimit) {
  uint32_t const top = 0xFFFFFFFEu;
  // A file whose only page starts near the limit, as a long-lived table leaves it.
  mFile->SetRecordCount(1);
  mFile->SetRecordCount(0);
  mFile->MakeNewLogicalPage(1);
  mRef->Write_ulong(0, top - 2);
  Put(top - 2, "a");
  Put(top - 1, "b");
  Put(top, "c");
  EXPECT_EQ(Get(top - 1), "b");
  EXPECT_EQ(Get(top), "c");
  Put(top - 1, std::string(3000, 'w'));
  EXPECT_EQ(Get(top), "c");
  EXPECT_EQ(Get(top - 1).size(), 3000u);
}

TEST_P(VarCharFileTest, DamagedOffsetsAreRefused) {
  Put(1, "abc");
  Put(2, "def");
  mFile->Flush();
  // e[1] beyond the data end of the page.
  std::vector<uint8_t> const bad = Half(4000, GetParam());
  mVolume.File()->Write(bad.data(), 8192 + 4096 - 6, 2);
  mFile->get_VarCharPage()->Clear();
  mFile->LogicalFile_Imp::Close();
  smart_ptr<VarCharFile> reopened(new VarCharFile(mVolume.File()));
  reopened->Open();
  reopened->put_RefFile(mRef);
  char buffer[16];
  EXPECT_EQ(ErrorOf([&] { reopened->ReadValue(1, buffer, 16); }), ERR_INTERNAL_VARCHAR_CORRUPTED);
  EXPECT_EQ(ErrorOf([&] { reopened->WriteValue(2, "x", 1); }), ERR_INTERNAL_VARCHAR_CORRUPTED);
}

// A VarChar file of records 1..count, three letters each, opened again
// over its ref file after `damage` went to byte `offset` of it.
smart_ptr<VarCharFile> ReopenedWithDamage(test::SwappedVolume const& volume, uint32_t count, uint64_t offset,
                                          std::vector<uint8_t> const& damage) {
  smart_ptr<VarCharFile> file(new VarCharFile(volume.File()));
  file->Create();
  smart_ptr<LogicalFile_Imp> ref(new LogicalFile_Imp(volume.Volume()->CreateEmbeddedFile(78), 1));
  ref->Create();
  file->put_RefFile(ref);
  for (uint32_t r = 1; r <= count; ++r) {
    std::string const value(3, static_cast<char>('a' + r));
    file->WriteValue(r, value.data(), 3);
  }
  file->Flush();
  ref->Flush();
  volume.File()->Write(damage.data(), offset, static_cast<uint32_t>(damage.size()));
  file->get_VarCharPage()->Clear();
  file->LogicalFile_Imp::Close();
  smart_ptr<VarCharFile> reopened(new VarCharFile(volume.File()));
  reopened->Open();
  reopened->put_RefFile(ref);
  return reopened;
}

// A header refused once leaves the file unread: a record count asked for
// or grown after the refusal meets the same refusal, not the damaged words.
TEST_P(VarCharFileTest, AHeaderRefusedOnceIsRefusedByEveryLaterUse) {
  for (uint32_t const pageSize : {0x6B8A2E14u, 4098u}) {
    SCOPED_TRACE(pageSize);
    test::SwappedVolume volume(GetParam());
    smart_ptr<VarCharFile> reopened = ReopenedWithDamage(volume, 3, 0, Word(pageSize, GetParam()));
    EXPECT_EQ(ErrorOf([&] { reopened->get_RecordCount(); }), ERR_INTERNAL_PAGEFILE_CORRUPTED);
    EXPECT_EQ(reopened->get_InventoryPageCount(), 0u);
    EXPECT_EQ(reopened->get_PageSize(), 4096u);
    EXPECT_EQ(ErrorOf([&] { reopened->SetRecordCount(5000); }), ERR_INTERNAL_PAGEFILE_CORRUPTED);
    EXPECT_EQ(ErrorOf([&] { reopened->WriteValue(4, "x", 1); }), ERR_INTERNAL_PAGEFILE_CORRUPTED);
    reopened->LogicalFile_Imp::Close();
  }
}

// Every load walks the page's offsets, four at a time and the rest one by
// one: a damaged one anywhere refuses every read and change of the page.
// Ten items of three bytes: e[j] = 3j, entry j at 4 + 2j bytes before the
// page's end, the entries from 4072 on.
TEST_P(VarCharFileTest, DamagedOffsetsAnywhereRefuseEveryReadAndChange) {
  struct Case {
    char const* mName;
    uint32_t mEntry;
    uint16_t mValue;
    bool mSound;
  };
  Case const cases[] = {
      {"e[1] past the data end", 1, 4000, false},
      {"e[5] below e[4]", 5, 1, false},
      {"e[9] with its high bit set", 9, 0x8001, false},
      {"e[10] past the entries", 10, 4073, false},
      {"e[10] below e[9]", 10, 26, false},
      {"e[10] at the entries", 10, 4072, true},
      {"e[5] equal to e[4]: an empty item", 5, 12, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    test::SwappedVolume volume(GetParam());
    smart_ptr<VarCharFile> reopened =
        ReopenedWithDamage(volume, 10, 8192 + 4096 - 4 - 2 * c.mEntry, Half(c.mValue, GetParam()));
    char buffer[16] = {};
    if (c.mSound) {
      EXPECT_EQ(reopened->ReadValue(1, buffer, 16), 3u);
      EXPECT_TRUE(reopened->get_VarCharPage()->get_IsSound());
    } else {
      for (uint32_t r : {1u, 5u, 10u}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ErrorOf([&] { reopened->ReadValue(r, buffer, 16); }), ERR_INTERNAL_VARCHAR_CORRUPTED);
      }
      EXPECT_FALSE(reopened->get_VarCharPage()->get_IsSound());
      EXPECT_EQ(ErrorOf([&] { reopened->WriteValue(1, "x", 1); }), ERR_INTERNAL_VARCHAR_CORRUPTED);
    }
    reopened->get_VarCharPage()->Clear();
    reopened->LogicalFile_Imp::Close();
  }
}

TEST_P(VarCharFileTest, ValueLongerThanAPageIsRefused) {
  Put(1, "a");
  std::string const huge(5000, 'h');
  EXPECT_EQ(ErrorOf([&] { Put(1, huge); }), ERR_INTERNAL_VARCHAR_CORRUPTED);
  EXPECT_EQ(Get(1), "a");
}

TEST_P(VarCharFileTest, DeletedRecordsLoseTheirValuesAndTheDiagnosisCounts) {
  for (uint32_t r = 1; r <= 6; ++r) Put(r, "value" + std::to_string(r));
  VarCharTableView table{[](uint32_t recID) { return recID % 2 == 1; }, 6};
  String text;
  smart_ptr<I_OStream> stream(new String_Stream(text));
  EXPECT_FALSE(mFile->Diagnose(stream.get(), kVerbose_High, &table, 100));
  EXPECT_NE(std::string(text.getBufferUtf8()).find("(!) Length of deleted 2 record is NOT zero\n"),
            std::string::npos);
  mFile->ClearDeletedValues(table, 100);
  EXPECT_EQ(Get(1), "value1");
  EXPECT_EQ(Get(2), "");
  EXPECT_EQ(Get(5), "value5");
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, &table, 100));
  table.mPhysicalRecordCount = 5;
  String fewer;
  smart_ptr<I_OStream> second(new String_Stream(fewer));
  EXPECT_FALSE(mFile->Diagnose(second.get(), kVerbose_High, &table, 100));
  EXPECT_NE(std::string(fewer.getBufferUtf8())
                .find("(!) Total number of records on VarChar pages is more than table's record count.\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Orders, VarCharFileTest, ::testing::Values(false, true), test::OrderName);

}  // namespace
}  // namespace tqr
