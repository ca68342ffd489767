// The cached pages of one file by their offset: open addressing with linear
// probing in a table whose size is a power of two, kept at most half full.
// Every transfer of a file iterator that changes page asks it, so a look-up
// is one multiplication and, mostly, one touch of memory: no node to follow
// and no division. A removal moves the later entries of its cluster back
// into the gap, so that no marks of removed entries build up. Not ordered:
// a caller that wants the pages past an offset visits them all. Not
// thread-safe: its owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tqr {

class PageHeader;

class PageMap {
 public:
  size_t get_Count() const { return mCount; }
  bool get_IsEmpty() const { return mCount == 0; }

  // The page at `offset`, or null.
  PageHeader* Find(uint64_t offset) const {
    if (mCount == 0) return nullptr;
    for (size_t slot = Home(offset);; slot = (slot + 1) & mMask) {
      Entry const& entry = mEntries[slot];
      if (!entry.mPage) return nullptr;
      if (entry.mOffset == offset) return entry.mPage;
    }
  }

  // Enters the page at `offset`, in place of one entered there before. The
  // page is never null.
  void Put(uint64_t offset, PageHeader* page) {
    if ((mCount + 1) * 2 > mEntries.size()) Grow();
    for (size_t slot = Home(offset);; slot = (slot + 1) & mMask) {
      Entry& entry = mEntries[slot];
      if (!entry.mPage) {
        entry = Entry{offset, page};
        ++mCount;
        return;
      }
      if (entry.mOffset == offset) {
        entry.mPage = page;
        return;
      }
    }
  }

  // Takes out the entry at `offset` when it is `page`; false when the map
  // holds another page there or none.
  bool Remove(uint64_t offset, PageHeader const* page) {
    if (mCount == 0) return false;
    size_t gap = Home(offset);
    for (;; gap = (gap + 1) & mMask) {
      if (!mEntries[gap].mPage) return false;
      if (mEntries[gap].mOffset == offset) break;
    }
    if (mEntries[gap].mPage != page) return false;
    // An entry further on may fill the gap when the gap lies between its
    // home slot and where it is (both read around the end of the table).
    for (size_t slot = (gap + 1) & mMask; mEntries[slot].mPage; slot = (slot + 1) & mMask) {
      size_t const fromHome = (slot - Home(mEntries[slot].mOffset)) & mMask;
      if (fromHome >= ((slot - gap) & mMask)) {
        mEntries[gap] = mEntries[slot];
        gap = slot;
      }
    }
    mEntries[gap] = Entry{};
    --mCount;
    return true;
  }

  // Empties the map and gives its table back.
  void Clear() {
    std::vector<Entry>().swap(mEntries);
    mCount = 0;
    mMask = 0;
    mShift = 64;
  }

  // Calls visit(offset, page) for every entry, in no particular order; the
  // map must not change meanwhile.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (Entry const& entry : mEntries)
      if (entry.mPage) visit(entry.mOffset, entry.mPage);
  }

 private:
  struct Entry {
    uint64_t mOffset = 0;
    // Null in a free slot.
    PageHeader* mPage = nullptr;
  };

  static constexpr size_t kFirstSize = 16;

  // Fibonacci hashing of the page number: neighbouring pages spread over the
  // table.
  size_t Home(uint64_t offset) const {
    return static_cast<size_t>(((offset >> 12) * 0x9E3779B97F4A7C15ull) >> mShift);
  }

  void Grow() {
    std::vector<Entry> old;
    old.swap(mEntries);
    size_t const size = old.empty() ? kFirstSize : old.size() * 2;
    mEntries.assign(size, Entry{});
    mMask = size - 1;
    mShift = 64;
    for (size_t n = size; n > 1; n >>= 1) --mShift;
    mCount = 0;
    for (Entry const& entry : old)
      if (entry.mPage) Put(entry.mOffset, entry.mPage);
  }

  std::vector<Entry> mEntries;
  size_t mCount = 0;
  size_t mMask = 0;
  // 64 less the bits of a slot number.
  unsigned mShift = 64;
};

}  // namespace tqr
