// Test support: files kept in memory that know which of their bytes have
// reached the "disk". Every write and length change counts; Flush makes a
// file's present state durable. A crash planned at write k keeps, for every
// file, the state of its last Flush before that write, and Restart brings
// the files back to exactly that: every write not yet synced is lost.
// Syncs count as writes, so a crash can also fall between two syncs, and so
// do renames, which reach the disk at once. A failure planned at write k
// makes that one write throw instead.
//
// Reads count apart from writes: a read failure planned at read k makes
// that read throw as a failing write does, and a short read planned there
// gives fewer bytes than asked, as a file cut by another program would.
//
// A real disk may also keep some of the writes a file received since its
// last sync, in any order, and the write under way may reach it half done.
// The disk notes every write since the last Load or PlanCrashAt (its
// history), and a CrashReplay of that history gives, for a crash at write
// k, the states a power loss may leave besides the synced one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file.h"

namespace tqr::test {

class CrashDisk {
 public:
  struct Image {
    bool mExists = false;
    std::vector<uint8_t> mBytes;

    // A sweep copies whole files at every sync and every restart; under
    // the address sanitizer a vector's own copy goes through its memmove,
    // which moves a byte at a time, where memcpy runs at full speed.
    Image() = default;
    Image(Image const& other) : mExists(other.mExists) { CopyBytesOf(other); }
    Image& operator=(Image const& other) {
      if (this != &other) {
        mExists = other.mExists;
        CopyBytesOf(other);
      }
      return *this;
    }
    Image(Image&&) = default;
    Image& operator=(Image&&) = default;

   private:
    void CopyBytesOf(Image const& other) {
      mBytes.resize(other.mBytes.size());
      if (!mBytes.empty()) std::memcpy(mBytes.data(), other.mBytes.data(), mBytes.size());
    }
  };
  using Images = std::map<std::string, Image>;

  // One counted write: step i of a history is write i + 1.
  struct Step {
    enum Kind : uint8_t { kWrite, kLength, kCreate, kSync, kThrowOut, kRename };
    Kind mKind = kWrite;
    std::string mFile;
    // kWrite: where the bytes go; kLength: the new length.
    uint64_t mAt = 0;
    std::vector<uint8_t> mBytes;
    // kRename: the file's new name.
    std::string mTo;
  };
  // The synced images when the history began, and every write since.
  struct History {
    Images mBase;
    std::vector<Step> mSteps;
  };

  // The k-th write from now (from 1) is the first one lost; 0 plans none.
  // The history starts anew from the synced images.
  void PlanCrashAt(uint64_t k) {
    mWrites = 0;
    mCrashAt = k;
    mCrashed = false;
    mHistory.mBase = mDurable;
    mHistory.mSteps.clear();
  }
  History const& get_History() const { return mHistory; }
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
    mHistory.mBase = images;
    mHistory.mSteps.clear();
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
  // Deletes count as attempts too from now on, so that a planned failure
  // may refuse one.
  void put_ThrowOutsRefusable(bool refusable) { mThrowOutsRefusable = refusable; }
  bool get_ThrowOutsRefusable() const { return mThrowOutsRefusable; }
  void BeforeWrite(std::string const& name) {
    ++mAttempts;
    if (mFailAt == 0 || mAttempts != mFailAt) return;
    mFailAt = mThenFailAfter == 0 ? 0 : mAttempts + mThenFailAfter;
    mThenFailAfter = 0;
    throw xOSFileError(ERR_OS_FILE, name.c_str());
  }
  // Every file as it stands now, synced or not.
  Images const& LiveImages() const { return mLive; }

  // Reads that fail. The k-th read from now (from 1) throws xOSFileError,
  // once; 0 plans none. Either plan cancels the other.
  void PlanReadFailureAt(uint64_t k) { PlanRead(k, 0); }
  // The k-th read from now (from 1) gives half the bytes asked, once.
  void PlanShortReadAt(uint64_t k) { PlanRead(0, k); }
  uint64_t get_ReadCount() const { return mReads; }
  // How many of the `count` bytes asked the read gives, or the failure.
  uint32_t BeforeRead(std::string const& name, uint32_t count) {
    // An open rebuilds indexes in parallel tasks, each reading.
    static std::mutex counting;
    std::lock_guard<std::mutex> const lock(counting);
    ++mReads;
    if (mReads == mReadFailAt) {
      mReadFailAt = 0;
      throw xOSFileError(ERR_OS_FILE, name.c_str());
    }
    if (mReads != mShortReadAt) return count;
    mShortReadAt = 0;
    return count / 2;
  }

  Image& Live(std::string const& name) { return mLive[name]; }
  void Sync(std::string const& name) {
    if (!mCrashed) mDurable[name] = mLive[name];
  }
  // Gives `from` the name `to`, replacing a file of that name; the new name
  // reaches the disk at once, and with it what the file held at its last
  // sync. A rename before the file's writes are synced would let the name
  // stand for bytes that a crash loses: the disk refuses it, so that a sweep
  // finds it.
  void Rename(std::string const& from, std::string const& to) {
    BeforeWrite(from);
    if (!mCrashed) {
      auto const durable = mDurable.find(from);
      bool const synced = durable != mDurable.end() && durable->second.mExists &&
                          durable->second.mBytes == mLive[from].mBytes;
      if (!synced) throw xOSFileError(ERR_OS_FILE, (from + " renamed before it was synced").c_str());
    }
    mLive[to] = std::move(mLive[from]);
    mLive[from] = Image{};
    CountWrite({Step::kRename, from, 0, {}, to});
    if (mCrashed) return;
    mDurable[to] = std::move(mDurable[from]);
    mDurable[from] = Image{};
  }

  void CountWrite(Step step) {
    mHistory.mSteps.push_back(std::move(step));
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
  History mHistory;
  uint64_t mWrites = 0;
  uint64_t mCrashAt = 0;
  bool mCrashed = false;
  uint64_t mAttempts = 0;
  uint64_t mFailAt = 0;
  uint64_t mThenFailAfter = 0;
  bool mThrowOutsRefusable = false;

  void PlanRead(uint64_t failAt, uint64_t shortAt) {
    mReads = 0;
    mReadFailAt = failAt;
    mShortReadAt = shortAt;
  }
  uint64_t mReads = 0;
  uint64_t mReadFailAt = 0;
  uint64_t mShortReadAt = 0;
};

class CrashFile final : public File {
 public:
  CrashFile(CrashDisk& disk, std::string name) : mDisk(disk), mName(std::move(name)) {}

  bool get_Exists() const override { return mDisk.Exists(mName); }
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsOpenExternally() const override { return false; }
  // The file, open or closed, takes the name `to` as a rename on the disk gives it.
  void RenameTo(std::string const& to) {
    mDisk.Rename(mName, to);
    mName = to;
  }
  // A sync is a crash point too: a crash there loses it.
  void Flush() override {
    mDisk.BeforeWrite(mName);
    mDisk.CountWrite({CrashDisk::Step::kSync, mName, 0, {}, {}});
    mDisk.Sync(mName);
  }

 protected:
  String get_Path() const override { return String(mName.c_str()); }
  void DoClose() override { mOpen = false; }
  void DoCreate() override {
    CrashDisk::Image& image = mDisk.Live(mName);
    image.mExists = true;
    image.mBytes.clear();
    mDisk.CountWrite({CrashDisk::Step::kCreate, mName, 0, {}, {}});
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
    mDisk.CountWrite({CrashDisk::Step::kLength, mName, length, {}, {}});
  }
  uint64_t DoGetLengthOfClosed() override { return mDisk.Bytes(mName).size(); }
  uint64_t DoGetLengthOfOpened() override { return mDisk.Bytes(mName).size(); }
  void DoThrowOut() override {
    if (mDisk.get_ThrowOutsRefusable()) mDisk.BeforeWrite(mName);
    mDisk.Live(mName) = CrashDisk::Image{};
    mDisk.CountWrite({CrashDisk::Step::kThrowOut, mName, 0, {}, {}});
    // Deleting a file reaches the disk at once.
    mDisk.Sync(mName);
  }
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override {
    uint32_t const given = mDisk.BeforeRead(mName, count);
    std::vector<uint8_t> const& bytes = mDisk.Bytes(mName);
    if (position >= bytes.size()) return 0;
    uint32_t const n = static_cast<uint32_t>(std::min<uint64_t>(given, bytes.size() - position));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), n, static_cast<uint8_t*>(buffer));
    return n;
  }
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override {
    mDisk.BeforeWrite(mName);
    std::vector<uint8_t>& bytes = mDisk.Bytes(mName);
    if (bytes.size() < position + count) bytes.resize(static_cast<size_t>(position + count), 0);
    std::copy_n(static_cast<uint8_t const*>(buffer), count,
                bytes.begin() + static_cast<std::ptrdiff_t>(position));
    auto const* from = static_cast<uint8_t const*>(buffer);
    mDisk.CountWrite(
        {CrashDisk::Step::kWrite, mName, position, std::vector<uint8_t>(from, from + count), {}});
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

// One state a crash may leave, and how it came about.
struct CrashState {
  std::string mVariant;
  CrashDisk::Images mImages;
};

// Walks a history write by write and answers, for a crash at write k, the
// states a disk may hold after it: the writes since each file's last sync
// all lost (what Restart gives), all kept, all but the last kept, each
// one kept alone (at most kMostSingles of them, spread over the first to
// the last), and all kept with write k itself half done or, when it spans
// several pages, with only its first page done. A state the
// replay answered before is not answered again, so that a sweep checks
// each once.
//
// A disk that puts the writes since a sync down in any order may also keep
// a later one and lose one before it: `reordering` answers those states
// too, every unsynced write kept but one (a cut lost under a header written
// after it), the first part of write k alone over the synced bytes, and
// write k with only its second half done.
class CrashReplay {
 public:
  static constexpr size_t kMostSingles = 4;
  static constexpr size_t kPage = 4096;

  explicit CrashReplay(CrashDisk::History history, bool reordering = false)
      : mHistory(std::move(history)),
        mLive(mHistory.mBase),
        mDurable(mHistory.mBase),
        mReordering(reordering) {}

  uint64_t get_WriteCount() const { return mHistory.mSteps.size(); }

  // k from 1 to get_WriteCount(), never below the last call's.
  std::vector<CrashState> StatesAt(uint64_t k) {
    for (; mDone + 1 < k && mDone < mHistory.mSteps.size(); ++mDone) Advance(mDone);
    std::vector<CrashState> states;
    auto add = [&](std::string variant, CrashDisk::Images images) {
      if (mSeen.insert(Digest(images)).second) states.push_back({std::move(variant), std::move(images)});
    };
    add("unsynced writes lost", mDurable);
    auto keeping = [&](auto const& kept) {
      CrashDisk::Images images = mDurable;
      for (size_t j = 0; j < mPending.size(); ++j)
        if (kept(j)) Apply(images, mHistory.mSteps[mPending[j]], SIZE_MAX);
      return images;
    };
    size_t const n = mPending.size();
    if (n > 0) add("unsynced writes kept", mLive);
    if (n > 1) add("all but the last unsynced write kept", keeping([n](size_t j) { return j + 1 < n; }));
    size_t const singles = std::min(n, kMostSingles);
    for (size_t i = 0; i < singles; ++i) {
      size_t const one = singles == 1 ? 0 : i * (n - 1) / (singles - 1);
      add("only unsynced write " + std::to_string(mPending[one] + 1) + " kept",
          keeping([one](size_t j) { return j == one; }));
    }
    if (k >= 1 && k <= mHistory.mSteps.size()) {
      CrashDisk::Step const& torn = mHistory.mSteps[k - 1];
      if (torn.mKind == CrashDisk::Step::kWrite && torn.mBytes.size() >= 2) {
        CrashDisk::Images images = mLive;
        Apply(images, torn, torn.mBytes.size() / 2);
        add("unsynced writes kept, write " + std::to_string(k) + " torn in half", std::move(images));
      }
      // A disk may put the pages of one write down in any order: of a write
      // of several pages, the first may be all that reached it.
      if (torn.mKind == CrashDisk::Step::kWrite && torn.mBytes.size() > kPage) {
        CrashDisk::Images images = mLive;
        Apply(images, torn, kPage);
        add("unsynced writes kept, of write " + std::to_string(k) + " its first page", std::move(images));
      }
      if (mReordering && torn.mKind == CrashDisk::Step::kWrite && torn.mBytes.size() >= 2) {
        CrashDisk::Images alone = mDurable;
        Apply(alone, torn, std::min(kPage, torn.mBytes.size() / 2));
        add("unsynced writes lost, of write " + std::to_string(k) + " its first part", std::move(alone));
        size_t const half = torn.mBytes.size() / 2;
        CrashDisk::Step tail = torn;
        tail.mAt += half;
        tail.mBytes.erase(tail.mBytes.begin(), tail.mBytes.begin() + static_cast<std::ptrdiff_t>(half));
        CrashDisk::Images images = mLive;
        Apply(images, tail, SIZE_MAX);
        add("unsynced writes kept, of write " + std::to_string(k) + " only its second half",
            std::move(images));
      }
    }
    if (mReordering && n > 1)
      for (size_t i = 0; i < singles; ++i) {
        size_t const lost = singles == 1 ? 0 : i * (n - 1) / (singles - 1);
        add("unsynced writes kept but write " + std::to_string(mPending[lost] + 1),
            keeping([lost](size_t j) { return j != lost; }));
      }
    return states;
  }

 private:
  // Applies a step as a CrashFile makes it, keeping only `keep` bytes of a write.
  static void Apply(CrashDisk::Images& images, CrashDisk::Step const& step, size_t keep) {
    CrashDisk::Image& image = images[step.mFile];
    switch (step.mKind) {
      case CrashDisk::Step::kWrite: {
        size_t const count = std::min(keep, step.mBytes.size());
        size_t const end = static_cast<size_t>(step.mAt) + count;
        if (image.mBytes.size() < end) image.mBytes.resize(end, 0);
        std::copy_n(step.mBytes.begin(), count, image.mBytes.begin() + static_cast<std::ptrdiff_t>(step.mAt));
        break;
      }
      case CrashDisk::Step::kLength:
        image.mBytes.resize(static_cast<size_t>(step.mAt), 0);
        break;
      case CrashDisk::Step::kCreate:
        image.mExists = true;
        image.mBytes.clear();
        break;
      case CrashDisk::Step::kThrowOut:
        image = CrashDisk::Image{};
        break;
      case CrashDisk::Step::kRename:
        images[step.mTo] = std::move(image);
        image = CrashDisk::Image{};
        break;
      case CrashDisk::Step::kSync:
        break;
    }
  }

  void Advance(size_t index) {
    CrashDisk::Step const& step = mHistory.mSteps[index];
    auto const forget = [&] {
      std::erase_if(mPending, [&](size_t j) { return mHistory.mSteps[j].mFile == step.mFile; });
    };
    if (step.mKind == CrashDisk::Step::kSync) {
      mDurable[step.mFile] = mLive[step.mFile];
      forget();
      return;
    }
    Apply(mLive, step, SIZE_MAX);
    if (step.mKind == CrashDisk::Step::kThrowOut || step.mKind == CrashDisk::Step::kRename) {
      // Deleting a file reaches the disk at once, and so does renaming one,
      // which the disk does only once its writes are synced.
      Apply(mDurable, step, SIZE_MAX);
      forget();
      return;
    }
    mPending.push_back(index);
  }

  static uint64_t Digest(CrashDisk::Images const& images) {
    uint64_t digest = 0;
    for (auto const& [name, image] : images) {
      if (!image.mExists) continue;
      std::string_view const bytes(reinterpret_cast<char const*>(image.mBytes.data()), image.mBytes.size());
      digest = digest * 1000003u ^ std::hash<std::string>{}(name);
      digest = digest * 1000003u ^ std::hash<std::string_view>{}(bytes);
      digest = digest * 1000003u ^ image.mBytes.size();
    }
    return digest;
  }

  CrashDisk::History mHistory;
  CrashDisk::Images mLive;
  CrashDisk::Images mDurable;
  // The steps since their file's last sync, in order.
  std::vector<size_t> mPending;
  size_t mDone = 0;
  std::set<uint64_t> mSeen;
  bool mReordering = false;
};

}  // namespace tqr::test
