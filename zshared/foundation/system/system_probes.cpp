#include "zshared/foundation/system/system_probes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tqr {
namespace {

constexpr size_t kBufferSize = 4 * 1024 * 1024;

// The folder the measurements write into: an existing folder without its
// trailing separators, else the path cut before its last separator.
std::string FolderOf(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  struct stat st {};
  if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
  }
  size_t cut = p.find_last_of('/');
  if (cut == std::string::npos) return p;
  return cut == 0 ? std::string("/") : p.substr(0, cut);
}

// A temporary file that is deleted when this object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& folder) {
    std::string name = folder + "/tqrXXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    mName = name;
    mFile = fdopen(fd, "w+b");
    if (mFile == nullptr) close(fd);
  }
  ~TempFile() {
    if (mFile) fclose(mFile);
    if (!mName.empty()) unlink(mName.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  FILE* file() const { return mFile; }

 private:
  std::string mName;
  FILE* mFile = nullptr;
};

std::unique_ptr<uint8_t[]> PatternBuffer() {
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kBufferSize);
  uint32_t state = 0x12345678u;
  for (size_t i = 0; i < kBufferSize; ++i) {
    state = state * 1664525u + 1013904223u;
    buffer[i] = static_cast<uint8_t>(state >> 24);
  }
  return buffer;
}

bool WriteAndSync(FILE* file, const uint8_t* buffer, uint64_t size) {
  for (uint64_t written = 0; written < size;) {
    size_t piece = size - written < kBufferSize ? static_cast<size_t>(size - written) : kBufferSize;
    if (fwrite(buffer, 1, piece, file) != piece) return false;
    written += piece;
  }
  return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

uint64_t Speed(uint64_t size, std::chrono::nanoseconds elapsed) {
  if (elapsed.count() <= 0) return 0;
  // 128 bits keep sizes of many gigabytes from wrapping.
  unsigned __int128 product = static_cast<unsigned __int128>(size) * 1000000000u;
  return static_cast<uint64_t>(product / static_cast<uint64_t>(elapsed.count()));
}

std::string ReadSysFile(const std::string& name) {
  std::ifstream in(name);
  std::string line;
  std::getline(in, line);
  return line;
}

// The block device of a path: NVMe by its name, else rotational or not.
EDiskSpeedClass ProbeDeviceClass(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  struct stat st {};
  // A path that does not exist yet lies on the volume of its nearest existing parent.
  while (stat(p.c_str(), &st) != 0) {
    if (p == "/" || p == ".") return DiskSpeed_None;
    size_t cut = p.find_last_of('/');
    p = cut == std::string::npos ? "." : cut == 0 ? "/" : p.substr(0, cut);
  }
  std::string device =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  char resolved[PATH_MAX];
  if (realpath(device.c_str(), resolved) == nullptr) return DiskSpeed_None;
  std::string node = resolved;
  // A partition keeps its queue settings in the whole disk's folder.
  if (access((node + "/partition").c_str(), F_OK) == 0) node = node.substr(0, node.find_last_of('/'));
  std::string name = node.substr(node.find_last_of('/') + 1);
  if (name.rfind("nvme", 0) == 0) return DiskSpeed_NVMe;
  std::string rotational = ReadSysFile(node + "/queue/rotational");
  return rotational == "0" ? DiskSpeed_SolidState : DiskSpeed_Rotational;
}

}  // namespace

uint64_t getTotalSystemMemory() {
  static const uint64_t total = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
  }();
  return total;
}

uint64_t GetAvailableWriteSpace(const char* folder) {
  if (folder == nullptr || *folder == 0) return 0;
  std::string p(folder);
  for (char& c : p)
    if (c == '\\') c = '/';
  struct statvfs fs {};
  if (statvfs(p.c_str(), &fs) != 0) return 0;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

EDiskSpeedClass GetDiskSpeedClass(const char* path) {
  if (path == nullptr || *path == 0) return DiskSpeed_None;
  static std::mutex lock;
  static std::map<std::string, EDiskSpeedClass> cache;
  const std::string key(path);
  {
    std::lock_guard guard(lock);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
  }
  // Probing reads the file system: done outside the lock, first insertion wins.
  EDiskSpeedClass probed = ProbeDeviceClass(key);
  std::lock_guard guard(lock);
  return cache.emplace(key, probed).first->second;
}

uint64_t MeasureDiskWriteSpeed(const char* path, uint64_t size) {
  if (path == nullptr || size == 0) return 0;
  const std::string folder = FolderOf(path);
  if (folder.empty()) return 0;
  TempFile temp(folder);
  if (temp.file() == nullptr) return 0;
  std::unique_ptr<uint8_t[]> buffer = PatternBuffer();
  auto start = std::chrono::steady_clock::now();
  if (!WriteAndSync(temp.file(), buffer.get(), size)) return 0;
  return Speed(size, std::chrono::steady_clock::now() - start);
}

uint64_t MeasureDiskReadSpeed(const char* path, uint64_t size) {
  if (path == nullptr || size == 0) return 0;
  const std::string folder = FolderOf(path);
  if (folder.empty()) return 0;
  TempFile temp(folder);
  if (temp.file() == nullptr) return 0;
  {
    std::unique_ptr<uint8_t[]> pattern = PatternBuffer();
    if (!WriteAndSync(temp.file(), pattern.get(), size)) return 0;
  }
  auto buffer = std::make_unique<uint8_t[]>(kBufferSize);
  rewind(temp.file());
  uint64_t total = 0;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    size_t got = fread(buffer.get(), 1, kBufferSize, temp.file());
    total += got;
    if (got < kBufferSize) break;
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (ferror(temp.file()) || total != size) return 0;
  return Speed(size, elapsed);
}

EDiskSpeedClass ClassifyDiskSpeed(uint64_t bytesPerSecond) {
  if (bytesPerSecond == 0) return DiskSpeed_None;
  if (bytesPerSecond > 2097152000u) return DiskSpeed_NVMe;
  if (bytesPerSecond > 419430400u) return DiskSpeed_SolidState;
  if (bytesPerSecond > 52428800u) return DiskSpeed_Rotational;
  return DiskSpeed_Slow;
}

}  // namespace tqr
