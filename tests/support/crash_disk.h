// Test support: files kept in memory that know which of their bytes have
// reached the "disk". Every write and length change counts; Flush makes a
// file's present state durable. A crash planned at write k keeps, for every
// file, the state of its last Flush before that write, and Restart brings
// the files back to exactly that: every write not yet synced is lost.
// Syncs count as writes, so a crash can also fall between two syncs. A
// failure planned at write k makes that one write throw instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file.h"

namespace tqr::test {

class CrashDisk {
 public:
  struct Image {
    bool mExists = false;
    std::vector<uint8_t> mBytes;
  };
  using Images = std::map<std::string, Image>;

  // The k-th write from now (from 1) is the first one lost; 0 plans none.
  void PlanCrashAt(uint64_t k) {
    mWrites = 0;
    mCrashAt = k;
    mCrashed = false;
  }
  uint64_t get_WriteCount() const { return mWrites; }
  bool get_Crashed() const { return mCrashed; }

  // The files as after a power loss: what was synced before the crash (or
  // by now, when none happened).
  void Restart() {
    if (!mCrashed) mAtCrash = mDurable;
    mDurable = mAtCrash;
    mLive = mAtCrash;
    mCrashed = false;
    mCrashAt = 0;
    mWrites = 0;
  }
  Images const& Durable() const { return mDurable; }
  void Load(Images const& images) {
    mDurable = mLive = images;
    mCrashed = false;
    mCrashAt = 0;
    mWrites = 0;
  }
  std::vector<uint8_t>& Bytes(std::string const& name) { return mLive[name].mBytes; }
  bool Exists(std::string const& name) const {
    auto it = mLive.find(name);
    return it != mLive.end() && it->second.mExists;
  }

  // The k-th write from now (from 1) fails with xOSFileError before it
  // changes anything, once; the writes after it succeed. 0 plans none.
  void PlanFailureAt(uint64_t k) {
    mAttempts = 0;
    mFailAt = k;
    mThenFailAfter = 0;
  }
  // As PlanFailureAt, and the write `later` writes after that one fails too.
  void PlanFailuresAt(uint64_t k, uint64_t later) {
    PlanFailureAt(k);
    mThenFailAfter = later;
  }
  uint64_t get_Attempts() const { return mAttempts; }
  void BeforeWrite(std::string const& name) {
    ++mAttempts;
    if (mFailAt == 0 || mAttempts != mFailAt) return;
    mFailAt = mThenFailAfter == 0 ? 0 : mAttempts + mThenFailAfter;
    mThenFailAfter = 0;
    throw xOSFileError(ERR_OS_FILE, name.c_str());
  }
  // Every file as it stands now, synced or not.
  Images const& LiveImages() const { return mLive; }

  Image& Live(std::string const& name) { return mLive[name]; }
  void Sync(std::string const& name) {
    if (!mCrashed) mDurable[name] = mLive[name];
  }
  void CountWrite() {
    ++mWrites;
    if (!mCrashed && mCrashAt != 0 && mWrites == mCrashAt) {
      mCrashed = true;
      mAtCrash = mDurable;
    }
  }

 private:
  Images mLive;
  Images mDurable;
  Images mAtCrash;
  uint64_t mWrites = 0;
  uint64_t mCrashAt = 0;
  bool mCrashed = false;
  uint64_t mAttempts = 0;
  uint64_t mFailAt = 0;
  uint64_t mThenFailAfter = 0;
};

class CrashFile final : public File {
 public:
  CrashFile(CrashDisk& disk, std::string name) : mDisk(disk), mName(std::move(name)) {}

  bool get_Exists() const override { return mDisk.Exists(mName); }
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsOpenExternally() const override { return false; }
  // A sync is a crash point too: a crash there loses it.
  void Flush() override {
    mDisk.BeforeWrite(mName);
    mDisk.CountWrite();
    mDisk.Sync(mName);
  }

 protected:
  String get_Path() const override { return String(mName.c_str()); }
  void DoClose() override { mOpen = false; }
  void DoCreate() override {
    CrashDisk::Image& image = mDisk.Live(mName);
    image.mExists = true;
    image.mBytes.clear();
    mDisk.CountWrite();
    mOpen = true;
    mLength = 0;
  }
  void DoOpen() override {
    if (!mDisk.Exists(mName)) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, mName.c_str());
    mOpen = true;
  }
  void DoPutLength(uint64_t length) override {
    mDisk.BeforeWrite(mName);
    mDisk.Live(mName).mBytes.resize(static_cast<size_t>(length), 0);
    mDisk.CountWrite();
  }
  uint64_t DoGetLengthOfClosed() override { return mDisk.Bytes(mName).size(); }
  uint64_t DoGetLengthOfOpened() override { return mDisk.Bytes(mName).size(); }
  void DoThrowOut() override {
    mDisk.Live(mName) = CrashDisk::Image{};
    mDisk.CountWrite();
    // Deleting a file reaches the disk at once.
    mDisk.Sync(mName);
  }
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override {
    std::vector<uint8_t> const& bytes = mDisk.Bytes(mName);
    if (position >= bytes.size()) return 0;
    uint32_t const n = static_cast<uint32_t>(std::min<uint64_t>(count, bytes.size() - position));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), n, static_cast<uint8_t*>(buffer));
    return n;
  }
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override {
    mDisk.BeforeWrite(mName);
    std::vector<uint8_t>& bytes = mDisk.Bytes(mName);
    if (bytes.size() < position + count) bytes.resize(static_cast<size_t>(position + count), 0);
    std::copy_n(static_cast<uint8_t const*>(buffer), count,
                bytes.begin() + static_cast<std::ptrdiff_t>(position));
    mDisk.CountWrite();
    return count;
  }

 private:
  CrashDisk& mDisk;
  std::string mName;
  bool mOpen = false;
};

// The first file whose presence or bytes differ between two sets of images,
// or "".
inline std::string FirstDifference(CrashDisk::Images const& base, CrashDisk::Images const& live) {
  for (auto const* images : {&base, &live})
    for (auto const& [name, image] : *images) {
      auto const before = base.find(name);
      auto const now = live.find(name);
      bool const existed = before != base.end() && before->second.mExists;
      bool const exists = now != live.end() && now->second.mExists;
      if (existed != exists) return name + (exists ? " was made" : " is gone");
      if (exists && before->second.mBytes != now->second.mBytes) return name + " changed";
    }
  return "";
}

}  // namespace tqr::test
