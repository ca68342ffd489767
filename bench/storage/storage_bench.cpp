// The page cache against plain pwrite/pread on the same disk, in the same
// run; the ratio counters are what count (cache time / plain time):
// - SequentialAppend: pages appended to a new embedded file through the
//   cache, one commit (storage flush) at the end, against pwrite of as many
//   pages to a plain file and one fdatasync;
// - RandomRead/hit and /miss: 4 KiB page reads through a file iterator at
//   random pages of a file that fits in the cache or is 16 times larger,
//   against pread of random pages of the same volume file;
// - Commit: 256 random pages changed and committed with the rollback journal
//   against without it (ratio = journaled / not journaled);
// - MapLookup: random lookups of a file's segments in the segment map (each
//   one a walk from the root, the one-entry search cache cleared) against
//   pread of 8 bytes of the same volume file, the cost of a map read that
//   went to the file (ratio = lookup / pread);
// - SegmentAllocation: 60000 segments of 4096 bytes given to one file of a
//   volume on disk and flushed, the map's records written through the map
//   cache against straight to the file (ratio = cached / not cached).
//
// ZARQUINE_BENCH_DIR chooses the folder (default: the system's temporary
// folder), ZARQUINE_BENCH_APPEND_MB the size appended (default 1024). The
// operating system's cache is warm for both sides; the figures measure what
// the cache adds over the system calls, not the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/file_record.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zkernel/text/strings/init_backpointers.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/location_factories.h"

namespace {

using namespace tqr;
namespace fs = std::filesystem;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kCacheBytes = 64u << 20;
constexpr uint64_t kDataName = MakeInternalName(7, 0, 0);

uint64_t EnvNumber(char const* name, uint64_t fallback) {
  char const* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

class Folder {
 public:
  Folder() {
    char const* base = std::getenv("ZARQUINE_BENCH_DIR");
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    mPath = root / ("zq-storage-bench-" + std::to_string(::getpid()));
    fs::create_directories(mPath);
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(mPath, error);
  }
  std::string operator/(std::string const& name) const { return (mPath / name).string(); }
  // The largest file: the records volume holding the data file.
  std::string Largest() const {
    std::string best;
    uintmax_t size = 0;
    for (auto const& entry : fs::directory_iterator(mPath))
      if (entry.is_regular_file() && entry.file_size() >= size) {
        size = entry.file_size();
        best = entry.path().string();
      }
    return best;
  }

 private:
  fs::path mPath;
};

template <class Body>
double Seconds(Body body) {
  auto const start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Page(std::vector<char>& page, uint64_t index) {
  std::memcpy(page.data(), &index, sizeof index);
  std::memcpy(page.data() + kPage - sizeof index, &index, sizeof index);
}

// A database with one data file of `pages` pages in the records volume.
struct Database {
  Database(Folder const& folder, Cache* cache, bool journaled, uint64_t pages)
      : storage(std::make_unique<DbStorage>(folder / "bench.zdb", kDscDatBlbInd, DbStorage::kOnDisk,
                                            DbStorage::FileFactory(), cache)) {
    InitBackpointers();
    storage->Create(journaled);
    file = storage->get_Volume(1)->CreateEmbeddedFile(kDataName);
    file->Create();
    if (pages == 0) return;
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    std::vector<char> page(kPage, 'd');
    for (uint64_t i = 0; i < pages; ++i) {
      Page(page, i);
      iterator->Write(page.data(), kPage);
    }
    iterator = nullptr;
    storage->Flush();
  }
  ~Database() {
    file->Close();
    file = nullptr;
    storage->Close();
  }
  std::unique_ptr<DbStorage> storage;
  smart_ptr<I_File> file;
};

void SequentialAppend(benchmark::State& state) {
  uint64_t const pages = EnvNumber("ZARQUINE_BENCH_APPEND_MB", 1024) * (1u << 20) / kPage;
  bool const journaled = state.range(0) != 0;
  std::vector<char> page(kPage, 'a');
  for (auto _ : state) {
    Folder folder;
    std::string const rawPath = folder / "raw.bin";
    double const raw = Seconds([&] {
      int const fd = ::open(rawPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
      for (uint64_t i = 0; i < pages; ++i) {
        Page(page, i);
        if (::pwrite(fd, page.data(), kPage, static_cast<off_t>(i * kPage)) != kPage)
          state.SkipWithError("pwrite");
      }
      ::fdatasync(fd);
      ::close(fd);
    });
    fs::remove(rawPath);
    Cache cache(kCacheBytes, kPage, Cache::kDataCache);
    Database db(folder, &cache, journaled, 0);
    double const cached = Seconds([&] {
      smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, db.file);
      for (uint64_t i = 0; i < pages; ++i) {
        Page(page, i);
        iterator->Write(page.data(), kPage);
      }
      iterator = nullptr;
      db.storage->Flush();
    });
    state.SetIterationTime(cached);
    state.counters["plain_s"] = raw;
    state.counters["cache_s"] = cached;
    state.counters["ratio"] = cached / raw;
    state.counters["MB"] = static_cast<double>(pages * kPage >> 20);
  }
}
BENCHMARK(SequentialAppend)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("journal")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void RandomRead(benchmark::State& state) {
  bool const hits = state.range(0) != 0;
  uint32_t const cachePages = kCacheBytes / kPage;
  uint64_t const pages = hits ? cachePages / 2 : uint64_t{cachePages} * 16;
  constexpr uint32_t kReads = 200000;
  Folder folder;
  Cache cache(kCacheBytes, kPage, Cache::kDataCache);
  Database db(folder, &cache, false, pages);
  std::string const volumePath = folder.Largest();
  uint64_t const volumePages = fs::file_size(volumePath) / kPage;
  std::vector<char> page(kPage);
  std::mt19937_64 random(42);
  std::vector<uint64_t> order(kReads);
  for (uint64_t& at : order) at = random() % pages;
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, db.file);
  // Warm both sides: the cache holds what it can, the system holds it all.
  for (uint64_t i = 0; i < pages; ++i) {
    iterator->put_Position(i * kPage);
    iterator->Read(page.data(), kPage);
  }
  int const fd = ::open(volumePath.c_str(), O_RDONLY);
  for (uint64_t i = 0; i < volumePages; ++i) ::pread(fd, page.data(), kPage, static_cast<off_t>(i * kPage));
  for (auto _ : state) {
    double const raw = Seconds([&] {
      for (uint64_t at : order)
        if (::pread(fd, page.data(), kPage, static_cast<off_t>(at % volumePages * kPage)) != kPage)
          state.SkipWithError("pread");
    });
    uint64_t check = 0;
    double const cached = Seconds([&] {
      for (uint64_t at : order) {
        iterator->put_Position(at * kPage);
        iterator->Read(page.data(), kPage);
        check += page[0];
      }
    });
    benchmark::DoNotOptimize(check);
    state.SetIterationTime(cached);
    state.counters["plain_s"] = raw;
    state.counters["cache_s"] = cached;
    state.counters["ratio"] = cached / raw;
    state.counters["reads"] = kReads;
  }
  ::close(fd);
}
BENCHMARK(RandomRead)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("hit")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Commit(benchmark::State& state) {
  constexpr uint64_t kPages = 16384;
  constexpr uint32_t kChanged = 256;
  std::mt19937_64 random(7);
  std::vector<char> page(kPage, 'c');
  double times[2] = {0, 0};
  for (auto _ : state) {
    for (int journaled = 0; journaled < 2; ++journaled) {
      Folder folder;
      Cache cache(kCacheBytes, kPage, Cache::kDataCache);
      Database db(folder, &cache, journaled != 0, kPages);
      smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, db.file);
      for (uint32_t i = 0; i < kChanged; ++i) {
        iterator->put_Position(random() % kPages * kPage);
        iterator->Write(page.data(), kPage);
      }
      iterator = nullptr;
      times[journaled] = Seconds([&] { db.storage->Flush(); });
    }
    state.SetIterationTime(times[1]);
    state.counters["plain_ms"] = times[0] * 1000;
    state.counters["journal_ms"] = times[1] * 1000;
    state.counters["ratio"] = times[1] / times[0];
  }
}
BENCHMARK(Commit)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void MapLookup(benchmark::State& state) {
  auto const kSegments = static_cast<uint32_t>(state.range(0));
  constexpr uint32_t kLookups = 1000000;
  Folder folder;
  Cache cache(kCacheBytes, kPage, Cache::kDataCache);
  Database db(folder, &cache, false, 0);
  VolumeOnFile* volume = db.storage->get_Volume(1);
  // The segments' bytes do not matter: the file grows without writing them.
  volume->put_ZeroNewSegments(false);
  db.file->put_Length(uint64_t{kSegments} * volume->get_SegmentSize(), true);
  auto* embedded = static_cast<I_File_Embedded*>(db.file->QueryInterface(I_File_Embedded::kInterfaceId));
  std::mt19937_64 random(11);
  std::vector<uint32_t> keys(kLookups);
  for (uint32_t& key : keys) key = static_cast<uint32_t>(random() % kSegments + 1);
  std::string const volumePath = folder.Largest();
  int const fd = ::open(volumePath.c_str(), O_RDONLY);
  uint64_t const mapBytes = uint64_t{volume->Header().mMapCount} * volume->get_SegmentSize();
  char record[8];
  for (auto _ : state) {
    double const raw = Seconds([&] {
      for (uint32_t key : keys)
        if (::pread(fd, record, sizeof record, static_cast<off_t>(4096 + uint64_t{key} * 8 % mapBytes)) != 8)
          state.SkipWithError("pread");
    });
    uint64_t check = 0;
    double const lookups = Seconds([&] {
      for (uint32_t key : keys) {
        embedded->put_SearchCache(0, 0);
        check += volume->Map().Search(*embedded, key, true);
      }
    });
    benchmark::DoNotOptimize(check);
    state.SetIterationTime(lookups);
    state.counters["plain_s"] = raw;
    state.counters["lookup_s"] = lookups;
    state.counters["ratio"] = lookups / raw;
    state.counters["ns_per_lookup"] = lookups * 1e9 / kLookups;
  }
  ::close(fd);
}
BENCHMARK(MapLookup)
    ->Arg(2000)
    ->Arg(60000)
    ->ArgName("segments")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void SegmentAllocation(benchmark::State& state) {
  constexpr uint32_t kSegments = 60000;
  double times[2] = {0, 0};
  for (auto _ : state) {
    for (int cached = 0; cached < 2; ++cached) {
      Folder folder;
      InitBackpointers();
      std::string const path = folder / "allocation.dat";
      Cache data(kCacheBytes, kPage, Cache::kDataCache);
      Cache table(65536, kPage, Cache::kTableCache);
      Cache map(22544384, kPage, Cache::kMapCache);
      smart_ptr<I_File> raw(CreateFile(path.c_str()));
      raw->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
      smart_ptr<VolumeOnFile> volume(cached != 0 ? new VolumeOnFile(1, raw, &data, &table, &map)
                                                 : new VolumeOnFile(1, raw, &data));
      volume->put_SegmentSize(kPage);
      volume->Create();
      // The segments' bytes do not matter: the file grows without writing them.
      volume->put_ZeroNewSegments(false);
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
      file->Create();
      times[cached] = Seconds([&] {
        file->put_Length(uint64_t{kSegments} * kPage, true);
        volume->Flush();
      });
      file->Close();
      file = nullptr;
      volume->Close();
    }
    state.SetIterationTime(times[1]);
    state.counters["plain_s"] = times[0];
    state.counters["cache_s"] = times[1];
    state.counters["ratio"] = times[1] / times[0];
  }
}
BENCHMARK(SegmentAllocation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
