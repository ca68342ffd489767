// The file table of a volume with caches, read and written in the pages of
// the table cache: the same bytes on the disk as without the caches (in both
// orders, with segments smaller than a page too), record changes that wait
// in the cache until the volume is flushed, volumes that share one tiny table
// cache from several threads, and a crash at every write of a transaction
// that changes the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_rollback.h"
#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "support/volume_crash.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/volume_header.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(I_File& file, uint64_t offset, uint64_t count) {
  Bytes bytes(static_cast<size_t>(count));
  if (count) bytes.resize(file.Read(bytes.data(), offset, static_cast<uint32_t>(count)));
  return bytes;
}

Bytes Pattern(uint64_t name, uint32_t length) {
  Bytes bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(name * 31 + i * 7 + (i >> 9));
  return bytes;
}

struct Caches {
  explicit Caches(uint32_t tablePages = 4)
      : mTable((tablePages - 1) * kCachePageSize, kCachePageSize, Cache::kTableCache) {}
  Cache mData{64 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTable;
  Cache mMap{16 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

smart_ptr<VolumeOnFile> MakeVolume(smart_ptr<I_File> const& raw, Caches* caches, uint16_t index = 1) {
  test::UseKernelStrings();
  if (!caches) return smart_ptr<VolumeOnFile>(new VolumeOnFile(index, raw));
  return smart_ptr<VolumeOnFile>(
      new VolumeOnFile(index, raw, &caches->mData, &caches->mTable, &caches->mMap));
}

// A new volume of 4096-byte segments in the byte order asked for.
smart_ptr<VolumeOnFile> CreateSmallVolume(smart_ptr<I_File> const& raw, Caches* caches, bool swapped,
                                          uint16_t index = 1) {
  smart_ptr<VolumeOnFile> volume = MakeVolume(raw, caches, index);
  volume->put_SegmentSize(4096);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  return volume;
}

// What a workload leaves: each live file's name and content.
using Contents = std::map<uint64_t, Bytes>;

void ExpectContents(VolumeOnFile& volume, Contents const& contents, std::string const& where) {
  EXPECT_EQ(volume.Header().mFileCount, contents.size() + 1) << where;
  for (auto const& [name, bytes] : contents) {
    smart_ptr<I_File> file = volume.CreateEmbeddedFile(name);
    file->Open();
    EXPECT_EQ(ReadAll(*file, 0, file->get_Length()), bytes) << where << ": file " << name;
    file->Close();
  }
}

// Workloads in both orders and segment sizes.

struct Workload {
  char const* mName;
  bool mSwapped;
  uint32_t mSegmentSize;
  bool mZeroNewSegments;
};

void PrintTo(Workload const& workload, std::ostream* out) {
  *out << workload.mName;
}

class TableCacheTest : public ::testing::TestWithParam<Workload> {
 protected:
  // 190 files make a table of more than one page; some are written, every
  // fifth and the newest thrown out (records freed in the middle and at the
  // end), new ones reuse the free records, one is renamed, the volume is
  // compacted. The volume's bytes after closing it.
  Bytes Run(Caches* caches, Contents& contents, smart_ptr<I_File> raw = smart_ptr<I_File>(new File_RAM())) {
    smart_ptr<VolumeOnFile> volume = MakeVolume(raw, caches);
    volume->put_SegmentSize(GetParam().mSegmentSize);
    volume->put_SwappedByteOrder(GetParam().mSwapped);
    volume->put_ZeroNewSegments(GetParam().mZeroNewSegments);
    volume->Create();
    auto make = [&](uint64_t name) {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
      file->Create();
      Bytes const bytes =
          name % 7 == 0 ? Pattern(name, static_cast<uint32_t>(name * 37 % 3000 + 1)) : Bytes();
      if (!bytes.empty()) file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
      file->Close();
      contents[name] = bytes;
    };
    auto remove = [&](uint64_t name) {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
      file->ThrowOut();
      contents.erase(name);
    };
    for (uint64_t name = 1; name <= 190; ++name) make(name);
    for (uint64_t name = 5; name <= 190; name += 5) remove(name);
    remove(189);
    for (uint64_t name = 1001; name <= 1010; ++name) make(name);
    {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(14);
      EXPECT_TRUE(static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId))
                      ->put_InternalName(2014));
      contents[2014] = contents[14];
      contents.erase(14);
    }
    volume->Compact();
    volume->Close();
    return ReadAll(*raw, 0, raw->get_Length());
  }
};

// The volume's bytes with those of the file table's segments past its end
// zeroed: no reader reads them, and they hold what the last write of their
// page left there (the records of files gone since, written to the volume or
// not by the time the table was cut).
Bytes WithoutTheTablesTail(Bytes bytes) {
  smart_ptr<I_File> raw(new File_RAM());
  raw->Create();
  raw->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  raw->Close();
  smart_ptr<VolumeOnFile> volume = MakeVolume(raw, nullptr);
  volume->Open();
  FilesTableEmb& table = volume->Table();
  uint32_t const size = volume->get_SegmentSize();
  uint64_t const end = uint64_t{table.get_Record().mSegmentCount} * size;
  for (uint64_t at = table.get_Length(); at < end; at = (at / size + 1) * size) {
    uint64_t const where = volume->MapToVolumeOffset(table, at);
    uint64_t const count = size - at % size;
    std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(where), count, uint8_t{0});
  }
  volume->Close();
  return bytes;
}

TEST_P(TableCacheTest, TheVolumeHoldsTheSameBytesAsWithoutTheCaches) {
  Contents plainContents, cachedContents;
  Bytes const plain = WithoutTheTablesTail(Run(nullptr, plainContents));
  Caches caches;
  Bytes const cached = WithoutTheTablesTail(Run(&caches, cachedContents));
  ASSERT_EQ(cached.size(), plain.size());
  EXPECT_TRUE(cached == plain) << "the volumes differ";
  EXPECT_TRUE(caches.mTable.get_IsEmpty()) << "closing the volume drops the table's pages";
}

TEST_P(TableCacheTest, AReopenedVolumeFindsEveryFile) {
  Caches caches;
  smart_ptr<I_File> raw(new File_RAM());
  Contents contents;
  Run(&caches, contents, raw);
  smart_ptr<VolumeOnFile> volume = MakeVolume(raw, &caches);
  volume->Open();
  EXPECT_TRUE(volume->Diagnose(nullptr, kVerbose_None));
  EXPECT_EQ(volume->Table().get_NamedCount(), contents.size() + 1);
  ExpectContents(*volume, contents, GetParam().mName);
  volume->Close();
}

INSTANTIATE_TEST_SUITE_P(Orders, TableCacheTest,
                         ::testing::Values(Workload{"Native", false, 4096, true},
                                           Workload{"Swapped", true, 4096, true},
                                           Workload{"SwappedSmallSegments", true, 512, true},
                                           Workload{"NativeSmallSegmentsNotZeroed", false, 1024, false}),
                         [](::testing::TestParamInfo<Workload> const& row) {
                           return std::string(row.param.mName);
                         });

// Record changes wait in the table cache.

// Record `index` of the file table as the volume file holds it (the table's
// first segment is segment 2).
FileRecord RecordOnDisk(I_File& raw, int32_t index, bool swapped) {
  Bytes const bytes =
      ReadAll(raw, kVolumeHeaderArea + 4096 + uint64_t(index) * FileRecord::kSize, FileRecord::kSize);
  return FileRecord::Decode(bytes.data(), swapped);
}

TEST(TableCacheFlushTest, ARecordChangeReachesTheVolumeWhenItIsFlushed) {
  for (bool swapped : {false, true}) {
    Caches caches;
    smart_ptr<I_File> raw(new File_RAM());
    smart_ptr<VolumeOnFile> volume = CreateSmallVolume(raw, &caches, swapped);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(77);
    file->Create();
    // Creating a file leaves its record in the cache, as a later change.
    EXPECT_EQ(RecordOnDisk(*raw, 1, swapped).get_Name(), 0u) << "swapped " << swapped;
    Bytes const text = Pattern(77, 10);
    file->Write(text.data(), 0, 10);
    EXPECT_EQ(RecordOnDisk(*raw, 1, swapped).mLength, 0u) << "swapped " << swapped;
    EXPECT_GT(caches.mTable.get_DirtyPageCount(), 0u);
    volume->Flush();
    EXPECT_EQ(caches.mTable.get_DirtyPageCount(), 0u);
    EXPECT_EQ(RecordOnDisk(*raw, 1, swapped).get_Name(), 77u) << "swapped " << swapped;
    EXPECT_EQ(RecordOnDisk(*raw, 1, swapped).mLength, 10u) << "swapped " << swapped;
    file->Close();
    volume->Close();
  }
}

// A file in memory that counts the writes reaching the volume's header page
// and the file table's first segment (segment 2 of the small volumes).
class TableWritesRam final : public File_RAM {
 public:
  uint32_t mHeaderWrites = 0;
  uint32_t mTableWrites = 0;

 protected:
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override {
    uint64_t const table = kVolumeHeaderArea + 4096;
    if (position < kVolumeHeaderArea)
      ++mHeaderWrites;
    else if (position < table + 4096 && position + count > table)
      ++mTableWrites;
    return File_RAM::DoWrite(buffer, position, count);
  }
};

// Files made one after another (a table's columns) change the header and the
// table in memory: both reach the volume once, with its flush.
TEST(TableCacheFlushTest, FilesMadeTogetherWriteTheHeaderAndTheTableOnceAtTheFlush) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "native");
    Caches caches;
    smart_ptr<TableWritesRam> raw(new TableWritesRam);
    smart_ptr<VolumeOnFile> volume = CreateSmallVolume(smart_ptr<I_File>(raw.get()), &caches, swapped);
    raw->mHeaderWrites = raw->mTableWrites = 0;
    constexpr uint32_t kFiles = 100;
    for (uint64_t name = 1; name <= kFiles; ++name) {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
      file->Create();
      file->Close();
    }
    EXPECT_EQ(volume->Header().mFileCount, kFiles + 1);
    EXPECT_EQ(raw->mHeaderWrites, 0u);
    EXPECT_EQ(raw->mTableWrites, 0u);
    volume->Flush();
    EXPECT_EQ(raw->mHeaderWrites, 1u);
    EXPECT_EQ(raw->mTableWrites, 1u);
    Bytes const header = ReadAll(*raw, 0, VolumeHeader::kSize);
    EXPECT_EQ(VolumeHeader::Decode(header.data()).mFileCount, kFiles + 1);
    for (int32_t index = 1; index <= int32_t{kFiles}; ++index)
      EXPECT_EQ(RecordOnDisk(*raw, index, swapped).get_Name(), uint64_t(index)) << "record " << index;
    volume->Close();
    volume->Open();
    EXPECT_TRUE(volume->Diagnose(nullptr, kVerbose_None));
    EXPECT_EQ(volume->Table().get_NamedCount(), kFiles + 1);
    volume->Close();
  }
}

// Files thrown out one after another (a dropped table's columns, the last
// made first or the first) lower the header's count in memory: the header
// reaches the volume once, with its flush, and a reopened volume finds
// none of them.
TEST(TableCacheFlushTest, FilesThrownOutTogetherWriteTheHeaderOnceAtTheFlush) {
  for (bool lastFirst : {false, true})
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(std::string(swapped ? "swapped" : "native") +
                   (lastFirst ? ", last first" : ", first first"));
      Caches caches;
      smart_ptr<TableWritesRam> raw(new TableWritesRam);
      smart_ptr<VolumeOnFile> volume = CreateSmallVolume(smart_ptr<I_File>(raw.get()), &caches, swapped);
      constexpr uint32_t kFiles = 100;
      for (uint64_t name = 1; name <= kFiles; ++name) {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
        file->Create();
        file->Close();
      }
      volume->Flush();
      raw->mHeaderWrites = 0;
      for (uint64_t n = 1; n <= kFiles; ++n)
        volume->CreateEmbeddedFile(lastFirst ? kFiles + 1 - n : n)->ThrowOut();
      EXPECT_EQ(volume->Header().mFileCount, 1u);
      EXPECT_EQ(raw->mHeaderWrites, 0u);
      volume->Flush();
      EXPECT_EQ(raw->mHeaderWrites, 1u);
      Bytes const header = ReadAll(*raw, 0, VolumeHeader::kSize);
      EXPECT_EQ(VolumeHeader::Decode(header.data()).mFileCount, 1u);
      volume->Close();
      volume->Open();
      EXPECT_TRUE(volume->Diagnose(nullptr, kVerbose_None));
      EXPECT_EQ(volume->Table().get_NamedCount(), 1u);
      for (uint64_t name = 1; name <= kFiles; ++name)
        EXPECT_FALSE(volume->CreateEmbeddedFile(name)->get_Exists()) << "file " << name;
      volume->Close();
    }
}

// A length that grows inside the file's segments waits in memory: a look-up
// by name finds it at once, the volume holds it after the flush or the
// file's close, and a reopened volume reads it.
TEST(TableCacheFlushTest, ALengthGrownInsideItsSegmentsReachesTheVolumeWithTheFlushOrTheClose) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "native");
    Caches caches;
    smart_ptr<I_File> raw(new File_RAM());
    smart_ptr<VolumeOnFile> volume = CreateSmallVolume(raw, &caches, swapped);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(77);
    file->Create();
    file->put_Length(100, true);
    EXPECT_EQ(volume->CreateEmbeddedFile(77)->get_Length(), 100u);
    volume->Flush();
    EXPECT_EQ(RecordOnDisk(*raw, 1, swapped).mLength, 100u);
    EXPECT_EQ(RecordOnDisk(*raw, 1, swapped).mSegmentCount, 1u);
    file->put_Length(200, true);
    EXPECT_EQ(volume->CreateEmbeddedFile(77)->get_Length(), 200u);
    file->Close();
    volume->Flush();
    EXPECT_EQ(RecordOnDisk(*raw, 1, swapped).mLength, 200u);
    // A growth into a new segment is written with the segment; the one
    // after it waits again.
    file->Open();
    file->put_Length(5000, true);
    file->put_Length(5100, true);
    file->Close();
    file = nullptr;
    volume->Close();
    volume->Open();
    smart_ptr<I_File> again = volume->CreateEmbeddedFile(77);
    again->Open();
    EXPECT_EQ(again->get_Length(), 5100u);
    EXPECT_EQ(ReadAll(*again, 0, 5100), Bytes(5100, 0));
    again->Close();
    volume->Close();
  }
}

// Volumes that share one tiny table cache from several threads: each writer
// holds its volume's segment lock while it asks the table cache for pages,
// eviction meets the other volume's changed pages, and readers that hold the
// lock only shared walk the table's records. Nothing waits for ever, and every file is
// intact afterwards.
TEST(TableCacheThreadsTest, VolumesSharingATinyTableCacheFromSeveralThreads) {
  constexpr int kVolumes = 2;
  constexpr uint64_t kFiles = 240;
  Caches caches(3);
  std::vector<smart_ptr<I_File>> raws;
  std::vector<smart_ptr<VolumeOnFile>> volumes;
  std::vector<Contents> contents(kVolumes);
  for (int v = 0; v < kVolumes; ++v) {
    raws.emplace_back(new File_RAM());
    volumes.push_back(CreateSmallVolume(raws.back(), &caches, v == 1, static_cast<uint16_t>(v + 1)));
  }
  std::atomic<int> writing{kVolumes};
  std::vector<std::string> failures(2 * kVolumes);
  std::vector<std::thread> threads;
  for (int v = 0; v < kVolumes; ++v) {
    threads.emplace_back([&, v] {
      try {
        VolumeOnFile& volume = *volumes[v];
        for (uint64_t name = 1; name <= kFiles; ++name) {
          smart_ptr<I_File> file = volume.CreateEmbeddedFile(name);
          file->Create();
          Bytes const bytes = Pattern(name + 1000 * v, static_cast<uint32_t>(name * 53 % 9000 + 1));
          file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
          file->Close();
          contents[v][name] = bytes;
          if (name % 4 == 0) {
            smart_ptr<I_File> old = volume.CreateEmbeddedFile(name - 2);
            old->ThrowOut();
            contents[v].erase(name - 2);
          }
          if (name % 50 == 0) volume.Flush();
        }
      } catch (std::exception const& error) {
        failures[v] = error.what();
      }
      --writing;
    });
    threads.emplace_back([&, v] {
      try {
        VolumeOnFile& volume = *volumes[v];
        while (writing.load() > 0) {
          std::shared_lock lock(volume.SegmentLock());
          FilesTableEmb& table = volume.Table();
          for (uint32_t i = 1; i < table.get_RecordCount(); ++i) {
            FileRecord const record = table.ReadRecord(static_cast<int32_t>(i));
            FileRecord named;
            if (record.get_Name() != 0 && table.FindRecordByName(record.get_Name(), named) != int32_t(i))
              throw std::runtime_error("record " + std::to_string(i) + " is not where its name says");
          }
        }
      } catch (std::exception const& error) {
        failures[kVolumes + v] = error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < failures.size(); ++i) EXPECT_EQ(failures[i], "") << "thread " << i;
  for (int v = 0; v < kVolumes; ++v) {
    volumes[v]->Close();
    volumes[v] = MakeVolume(raws[v], &caches, static_cast<uint16_t>(v + 1));
    volumes[v]->Open();
    EXPECT_TRUE(volumes[v]->Diagnose(nullptr, kVerbose_None)) << "volume " << v;
    ExpectContents(*volumes[v], contents[v], "volume " + std::to_string(v));
    volumes[v]->Close();
  }
}

// A crash at every write of a transaction that changes the file table.

struct CrashScenario {
  char const* mName;
  bool mSwapped;
  // Files made before the transaction: with 168 and the table's own, 169
  // records fill all but the last 40 bytes of the table's first page, and
  // the transaction's new records cross into the second.
  uint64_t mFilesBefore;
  uint32_t mTablePages;
};

void PrintTo(CrashScenario const& scenario, std::ostream* out) {
  *out << scenario.mName;
}

class TableCacheCrashTest : public ::testing::TestWithParam<CrashScenario> {
 protected:
  TableCacheCrashTest() : mCaches(GetParam().mTablePages) { test::UseKernelStrings(); }

  smart_ptr<VolumeOnFile> MakeCrashVolume() {
    smart_ptr<I_File> file(new test::CrashFile(mDisk, "volume"));
    smart_ptr<VolumeOnFile> volume = MakeVolume(file, &mCaches);
    volume->put_SegmentSize(4096);
    volume->put_SwappedByteOrder(GetParam().mSwapped);
    return volume;
  }

  void Prepare() {
    smart_ptr<VolumeOnFile> volume = MakeCrashVolume();
    volume->Create();
    for (uint64_t name = 1; name <= GetParam().mFilesBefore; ++name) {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
      file->Create();
      Bytes const bytes = Pattern(name, static_cast<uint32_t>(name % 3 * 2000));
      if (!bytes.empty()) file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
      file->Close();
      mBefore[name] = bytes;
    }
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  // New files past the table's first page, a file thrown out in the middle
  // of the table and the newest one before the transaction (the table
  // shrinks), and a file that grows.
  void Transaction() {
    auto [journal, volume] = test::OpenJournaled(mDisk, MakeCrashVolume(), GetParam().mSwapped);
    Contents after = mBefore;
    uint64_t const last = GetParam().mFilesBefore;
    for (uint64_t name : {last, uint64_t{2}}) {
      volume->CreateEmbeddedFile(name)->ThrowOut();
      after.erase(name);
    }
    for (uint64_t name = 500; name < 504; ++name) {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
      file->Create();
      Bytes const bytes = Pattern(name, 5000);
      file->Write(bytes.data(), 0, 5000);
      file->Close();
      after[name] = bytes;
    }
    {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(3);
      file->Open();
      Bytes const bytes = Pattern(3, 9000);
      file->Write(bytes.data(), 0, 9000);
      file->Close();
      after[3] = bytes;
    }
    test::CommitAndClose(*journal, *volume);
    mAfter = after;
  }

  // Writes every record of a journal left behind back into the volume file.
  std::string RollBack() { return test::RollBackCrashJournal(mDisk, GetParam().mSwapped).mProblem; }

  // The live files, read from a reopened volume.
  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    std::string const problem = RollBack();
    if (!problem.empty()) return where + problem;
    smart_ptr<VolumeOnFile> volume = MakeCrashVolume();
    volume->Open();
    if (!volume->Diagnose(nullptr, kVerbose_None)) return where + "segment map check failed";
    Contents found;
    for (uint32_t i = 1; i < volume->Table().get_RecordCount(); ++i) {
      FileRecord const record = volume->Table().ReadRecord(static_cast<int32_t>(i));
      if (record.get_Name() == 0) continue;
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(record.get_Name());
      file->Open();
      found[record.get_Name()] = ReadAll(*file, 0, file->get_Length());
      file->Close();
    }
    bool const counted = volume->Header().mFileCount == found.size() + 1;
    volume->Close();
    if (!counted) return where + "the header's file count disagrees with the table";
    if (found == mBefore) return "before";
    if (found == mAfter) return "after";
    return where + "the files are neither the old nor the new state (" + std::to_string(found.size()) +
           " files)";
  }

  test::CrashDisk mDisk;
  Caches mCaches;
  test::CrashDisk::Images mBase;
  Contents mBefore;
  Contents mAfter;
};

TEST_P(TableCacheCrashTest, EveryWriteLeavesTheOldOrTheNewFiles) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
}

INSTANTIATE_TEST_SUITE_P(Transactions, TableCacheCrashTest,
                         ::testing::Values(CrashScenario{"NativeTableCrossesAPage", false, 168, 4},
                                           CrashScenario{"SwappedTableCrossesAPage", true, 168, 4},
                                           // One table page: eviction writes the table's
                                           // pages back before the commit.
                                           CrashScenario{"SwappedThroughOneTablePage", true, 168, 1}),
                         [](::testing::TestParamInfo<CrashScenario> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
