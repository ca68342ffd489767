#include "zkernel/storage/records/var_char_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <vector>

#include "zkernel/storage/cache/page_header.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

void Say(I_OStream* stream, int32_t level, std::string const& text) {
  if (stream && level >= kVerbose_High) stream->put(text.c_str());
}

uint16_t Swapped(uint16_t value) {
  return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// The page (from 1) of the first ids `firsts` that holds the record: the
// last whose first id is not above it, where the next page's first is
// above it; 0 when the ids settle nothing (a record before the first page,
// or ids out of order, as a damaged ref file may hold).
uint32_t RememberedPageOf(std::vector<uint32_t> const& firsts, uint32_t recID) {
  auto begin = firsts.begin();
  auto end = firsts.end();
  size_t const n = firsts.size();
  uint32_t const low = n != 0 ? firsts.front() : 0;
  uint32_t const high = n != 0 ? firsts.back() : 0;
  // Pages hold about as many records each: the record's share of the ids
  // guesses its page, and steps that double out from the guess bracket it.
  // A search of the whole list would touch a line of it every halving.
  if (n > 16 && low < high) {
    size_t const guess = recID <= low    ? 0
                         : recID >= high ? n - 1
                                         : size_t{uint64_t{recID - low} * (n - 1) / (high - low)};
    // The guess is the page itself for nearly every record.
    if (firsts[guess] <= recID && (guess + 1 == n || recID < firsts[guess + 1]))
      return static_cast<uint32_t>(guess + 1);
    size_t from = guess;
    size_t to = guess + 1;
    if (firsts[guess] <= recID) {
      // firsts[from] is not above the record; the bracket ends at one above it.
      for (size_t step = 1; to < n && firsts[to] <= recID; step *= 2) {
        from = to;
        to = std::min(n, to + step);
      }
    } else {
      // firsts[to - 1] is above the record; the bracket starts at one not above it.
      to = guess;
      for (size_t step = 1; from > 0 && firsts[from] > recID; step *= 2) {
        to = from;
        from = from > step ? from - step : 0;
      }
    }
    begin = firsts.begin() + static_cast<std::ptrdiff_t>(from);
    end = firsts.begin() + static_cast<std::ptrdiff_t>(to);
  }
  auto const after = std::upper_bound(begin, end, recID);
  if (after == firsts.begin()) return 0;
  auto const logical = static_cast<uint32_t>(after - firsts.begin());
  bool const holds = firsts[logical - 1] <= recID && (logical == firsts.size() || recID < firsts[logical]);
  return holds ? logical : 0;
}

}  // namespace

// ---------------------------------------------------------------- VarCharPage_2

// Every change of a VarChar page follows a SetDirty of the same call, with
// no other page loaded in between (a split changes its pages as copies):
// the page changes in the cache's own bytes.
VarCharPage_2::VarCharPage_2(VarCharFile* owner) : Page(owner, 0), mFile(owner) {
  put_WritesInPlace(true);
}

uint16_t VarCharPage_2::get_ItemCount() const {
  uint16_t count = 0;
  std::memcpy(&count, mData + mFile->get_PageSize() - 2, 2);
  return count;
}

void VarCharPage_2::put_ItemCount(uint16_t count) {
  std::memcpy(mData + mFile->get_PageSize() - 2, &count, 2);
}

uint16_t VarCharPage_2::Entry(uint32_t j) const {
  uint16_t value = 0;
  std::memcpy(&value, mData + mFile->get_PageSize() - 4 - 2 * j, 2);
  return value;
}

void VarCharPage_2::put_Entry(uint32_t j, uint16_t value) {
  std::memcpy(mData + mFile->get_PageSize() - 4 - 2 * j, &value, 2);
}

int64_t VarCharPage_2::FreeSpace() const {
  uint32_t const count = get_ItemCount();
  return static_cast<int64_t>(mFile->get_PageSize()) - 4 - 2 * count - Entry(count);
}

// Pages are turned into the machine's order while they are held, and back
// before they are written. Entries past the largest possible count are
// left alone, so a damaged count cannot reach outside the page.
void VarCharPage_2::SwapEntries() {
  uint32_t const count = std::min<uint32_t>(get_ItemCount(), get_MaxItemCount() - 1);
  for (uint32_t j = 0; j <= count; ++j) put_Entry(j, Swapped(Entry(j)));
}

bool VarCharPage_2::get_ReadsInPlace() const {
  return !mFile->get_NeedByteSwap();
}

void VarCharPage_2::OnLock() {
  ++mLocks;
  if (mFile->get_NeedByteSwap()) {
    put_ItemCount(Swapped(get_ItemCount()));
    SwapEntries();
    CheckLayout();
    return;
  }
  // A page read in place is checked once while its cached bytes stay as
  // they are: the cache forgets the check when it loads, dirties or cuts
  // the page. A damaged page is never marked, so every read refuses it.
  PageHeader* const cached = mView.mPage.get();
  if (cached && cached->mCheckedSound.load() && !cached->mDirty.load()) {
    mSound = true;
    return;
  }
  CheckLayout();
  if (!mSound || !cached || cached->mDirty.load()) return;
  cached->mCheckedSound.store(1);
  // Dirtied while it was checked: the mark may describe older bytes.
  if (cached->mDirty.load()) cached->mCheckedSound.store(0);
}

// Pages of old or damaged files are checked before their offsets are used.
void VarCharPage_2::CheckLayout() {
  uint32_t const count = get_ItemCount();
  mSound = count <= get_MaxItemCount();
  if (!mSound) return;
  // Every load of a page runs this. The entries lie in memory from e[count]
  // at the lowest address up to e[0] at 4 bytes before the page's end, so
  // the page is sound when that array never rises, and its first word,
  // e[count], leaves room for the entries. Four neighbours at a time are
  // compared in the lanes of a 64-bit word: with every entry below 0x8000
  // (a sound one is below the page size), (a | 0x8000) - b keeps its lane's
  // high bit exactly when a >= b, and no lane borrows from the next.
  uint32_t const pageSize = mFile->get_PageSize();
  char const* const low = mData + pageSize - 4 - 2 * static_cast<size_t>(count);
  constexpr uint64_t kHigh = 0x8000800080008000ull;
  uint64_t highs = 0;
  uint64_t order = kHigh;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, low + 2 * static_cast<size_t>(i), 8);
    std::memcpy(&b, low + 2 * static_cast<size_t>(i) + 2, 8);
    highs |= a | b;
    order &= (a | kHigh) - b;
  }
  bool sound = (highs & kHigh) == 0 && (order & kHigh) == kHigh;
  for (; sound && i < count; ++i) {
    uint16_t a = 0, b = 0;
    std::memcpy(&a, low + 2 * static_cast<size_t>(i), 2);
    std::memcpy(&b, low + 2 * static_cast<size_t>(i) + 2, 2);
    sound = a >= b;
  }
  uint16_t last = 0;
  std::memcpy(&last, low, 2);
  mSound = sound && last <= pageSize - 4 - 2 * count;
}

void VarCharPage_2::OnUnlock() {
  if (mFile->get_NeedByteSwap()) {
    SwapEntries();
    put_ItemCount(Swapped(get_ItemCount()));
  }
}

void VarCharPage_2::CheckSound() const {
  if (!mSound)
    ThrowInternalError(ERR_INTERNAL_VARCHAR_CORRUPTED, __FILE__, "tqr::VarCharPage_2", __LINE__,
                       "wrong item count or offsets");
}

bool VarCharPage_2::Contains(uint32_t recID) const {
  return mData && get_ItemCount() > 0 && recID >= mFirstRecID &&
         static_cast<uint64_t>(recID) <= static_cast<uint64_t>(mFirstRecID) + get_ItemCount() - 1;
}

uint32_t VarCharPage_2::AppendEmpty(uint32_t count) {
  CheckSound();
  while (count > 0 && FreeSpace() >= 2) {
    uint16_t const items = get_ItemCount();
    put_Entry(items + 1u, Entry(items));
    put_ItemCount(static_cast<uint16_t>(items + 1));
    --count;
  }
  return count;
}

void VarCharPage_2::AppendItem(char const* bytes, uint32_t length) {
  CheckSound();
  uint16_t const items = get_ItemCount();
  uint16_t const start = Entry(items);
  if (length) std::memcpy(mData + start, bytes, length);
  put_Entry(items + 1u, static_cast<uint16_t>(start + length));
  put_ItemCount(static_cast<uint16_t>(items + 1));
}

bool VarCharPage_2::HasRoomFor(uint32_t length) const {
  return FreeSpace() - 2 >= static_cast<int64_t>(length);
}

uint32_t VarCharPage_2::ReadItem(uint32_t recID, char* buffer, uint32_t length) {
  // Every read of a value ends here: the count and the item's two entries
  // are read from the page's end once, not through a call each.
  if (!mData || recID < mFirstRecID) return 0;
  char const* const end = mData + mFile->get_PageSize();
  uint16_t count = 0;
  std::memcpy(&count, end - 2, 2);
  uint32_t const j = recID - mFirstRecID;
  if (j >= count) return 0;
  CheckSound();
  uint16_t start = 0, next = 0;
  std::memcpy(&start, end - 4 - 2 * static_cast<size_t>(j), 2);
  std::memcpy(&next, end - 6 - 2 * static_cast<size_t>(j), 2);
  uint32_t const size = std::min<uint32_t>(length, static_cast<uint32_t>(next - start));
  if (size) std::memcpy(buffer, mData + start, size);
  return size;
}

bool VarCharPage_2::CanReplace(uint32_t recID, uint32_t length) {
  CheckSound();
  uint32_t const j = recID - mFirstRecID;
  uint32_t const current = Entry(j + 1) - Entry(j);
  return length <= current || static_cast<int64_t>(length - current) < FreeSpace();
}

void VarCharPage_2::ReplaceItem(uint32_t recID, char const* bytes, uint32_t length) {
  CheckSound();
  uint32_t const count = get_ItemCount();
  uint32_t const j = recID - mFirstRecID;
  uint32_t const start = Entry(j);
  uint32_t const oldEnd = Entry(j + 1);
  uint32_t const dataEnd = Entry(count);
  int64_t const delta = static_cast<int64_t>(length) - (oldEnd - start);
  if (j + 1 < count) std::memmove(mData + start + length, mData + oldEnd, dataEnd - oldEnd);
  // The entries behind the item move by the same amount. Entry m lies 4 + 2m
  // bytes before the page's end, so entries j + 1 to count are one run of
  // 16-bit words, the last entry first: they move eight at a time.
  if (delta != 0) {
    using Words = uint16_t __attribute__((vector_size(16)));
    uint16_t const shift = static_cast<uint16_t>(delta);
    char* at = mData + mFile->get_PageSize() - 4 - 2 * static_cast<size_t>(count);
    char* const end = at + 2 * static_cast<size_t>(count - j);
    for (; end - at >= static_cast<std::ptrdiff_t>(sizeof(Words)); at += sizeof(Words)) {
      Words words;
      std::memcpy(&words, at, sizeof words);
      words += shift;
      std::memcpy(at, &words, sizeof words);
    }
    for (; at < end; at += 2) {
      uint16_t entry = 0;
      std::memcpy(&entry, at, 2);
      entry = static_cast<uint16_t>(entry + shift);
      std::memcpy(at, &entry, 2);
    }
  }
  if (delta < 0) std::memset(mData + dataEnd + delta, 0, static_cast<size_t>(-delta));
  if (length) std::memcpy(mData + start, bytes, length);
}

// ---------------------------------------------------------------- VarCharFile

VarCharFile::VarCharFile(smart_ptr<I_File> file) : PageFile(std::move(file), 4096) {}

void VarCharFile::ThrowCorrupted(char const* function, std::string const& text) {
  std::string full = text + " fieldID=" + std::to_string(mFieldID) + " fieldName=" + mFieldName +
                     " logical pages=" + std::to_string(get_LogicalPageCount()) +
                     " physical pages=" + std::to_string(get_PhysicalPageCount()) +
                     " inventory pages=" + std::to_string(get_InventoryPageCount()) +
                     " page size=" + std::to_string(get_PageSize()) +
                     " file length=" + std::to_string(get_Length());
  if (mRefFile) full += " ref length=" + std::to_string(mRefFile->get_Length());
  ThrowInternalError(ERR_INTERNAL_VARCHAR_CORRUPTED, __FILE__, function, __LINE__, full.c_str());
}

void VarCharFile::MakeNewPages() {
  if (!mInventoryPage) mInventoryPage = smart_ptr<InventoryPage>(new InventoryPage(this));
  if (!mVarCharPage) mVarCharPage = smart_ptr<VarCharPage_2>(new VarCharPage_2(this));
  mFilePage = mVarCharPage;
}

void VarCharFile::DestroyPages() {
  PageFile::DestroyPages();
  ForgetFirsts();
  mVarCharPage = nullptr;
}

bool VarCharFile::LoadPage(uint32_t logical) {
  // The first id is read before the page: a page loaded without it (its
  // read failed) would be taken for the page of other records.
  uint32_t first = 0;
  if (mRefFile && mRefFile->get_Length() >= 4ull * logical)
    first = mRefFile->Read_ulong(4ull * (logical - 1));
  if (!mVarCharPage->LoadLogicalPage(logical)) return false;
  mVarCharPage->put_FirstRecID(first);
  return true;
}

bool VarCharFile::LoadPage(uint32_t logical, uint32_t first) {
  if (!mVarCharPage->LoadLogicalPage(logical)) return false;
  mVarCharPage->put_FirstRecID(first);
  return true;
}

void VarCharFile::AppendLogicalPage(uint32_t position, uint32_t first) {
  mVarCharPage->Clear();
  bool const current = FirstsCurrent();
  // The new first id reaches the disk with the other changed pages, under
  // the same journal, as a split's does: written at once, the ref page
  // would go out again for every page added, each time behind a sync of
  // whatever the journal gathered. It is written before the page is made:
  // a page counted without its first id would load as one of record 0,
  // and the count of records taken from it would run past every page. A
  // page the file does not count takes its id back (an id past the pages is
  // never read); one it counts, its entry only unwritten, stays empty.
  uint32_t const pages = get_LogicalPageCount();
  uint64_t const refLength = mRefFile->get_Length();
  mRefFile->Write_ulong(4ull * (position - 1), first);
  try {
    MakeNewLogicalPage(position);
  } catch (...) {
    if (get_LogicalPageCount() == pages && mRefFile->get_Length() > refLength)
      mRefFile->put_Length(refLength, true);
    throw;
  }
  LoadPage(position, first);
  if (position >= 1 && mFirsts.size() == position - 1) {
    mFirsts.push_back(first);
    FirstsFollowed(current);
  } else {
    ForgetFirsts();
  }
}

bool VarCharFile::CoversRecID(uint32_t recID) {
  VarCharPage_2& page = *mVarCharPage;
  if (!page.get_IsLocked() || page.get_LogicalPage() == 0) return false;
  if (recID < page.get_FirstRecID()) return false;
  return page.get_LogicalPage() == get_LogicalPageCount() ||
         static_cast<uint64_t>(recID) <=
             static_cast<uint64_t>(page.get_FirstRecID()) + page.get_ItemCount() - 1;
}

bool VarCharFile::HeldLastEndsWith(uint32_t recID) const {
  VarCharPage_2 const* page = mVarCharPage.get();
  if (!page || recID == 0 || !page->get_IsLocked() || page->get_LogicalPage() != get_LogicalPageCount())
    return false;
  if (mAside && mAsideLocks == page->get_Locks()) return false;
  uint32_t const count = page->get_ItemCount();
  return count > 0 && uint64_t{page->get_FirstRecID()} + count - 1 == recID;
}

bool VarCharFile::PageHolds(uint32_t logical, uint32_t pages, uint32_t recID) {
  // The page's first id and the next page's are neighbours in the ref file:
  // one read takes both. What a short read leaves is zero, as a read of
  // each would leave it.
  uint8_t bytes[8] = {};
  uint32_t const words = logical < pages ? 2 : 1;
  mRefFile->Read(reinterpret_cast<char*>(bytes), 4ull * (logical - 1), 4 * words);
  bool const swap = mRefFile->get_NeedByteSwap();
  uint32_t const first = LoadOrdered<uint32_t>(bytes, swap);
  mFoundFirst = first;
  if (recID == first) return true;
  if (recID < first) return false;
  uint32_t const next = words == 2 ? LoadOrdered<uint32_t>(bytes + 4, swap) : 0xFFFFFFFFu;
  return recID < next;
}

bool VarCharFile::RememberFirsts(uint32_t pages) {
  ForgetFirsts();
  if (pages == 0 || mRefFile->get_Length() < 4ull * pages) return false;
  // Before the read: a change meanwhile moves the stamp past this one.
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(mRefFile->get_File());
  uint64_t const stamp = aspect ? aspect->get_ChangeStamp() : 0;
  std::vector<uint8_t> bytes(4ull * pages);
  if (mRefFile->Read(reinterpret_cast<char*>(bytes.data()), 0, static_cast<uint32_t>(bytes.size())) !=
      bytes.size())
    return false;
  bool const swap = mRefFile->get_NeedByteSwap();
  mFirsts.resize(pages);
  for (uint32_t k = 0; k < pages; ++k) mFirsts[k] = LoadOrdered<uint32_t>(&bytes[4ull * k], swap);
  mRefAspect = std::move(aspect);
  mFirstsStamp = stamp;
  return true;
}

void VarCharFile::ForgetFirsts() {
  mFirsts.clear();
  mRefAspect = nullptr;
}

bool VarCharFile::FirstsCurrent() const {
  return mRefAspect && mRefAspect->get_ChangeStamp() == mFirstsStamp;
}

void VarCharFile::FirstsFollowed(bool wereCurrent) {
  // Ids that were not the file's own are read afresh by the next search.
  if (!wereCurrent)
    ForgetFirsts();
  else
    mFirstsStamp = mRefAspect->get_ChangeStamp();
}

// A search of a random record reads the ref file about twice per halving;
// the remembered first ids leave two reads, which check the page found,
// and none while the ref file's change stamp has not moved.
uint32_t VarCharFile::SearchRemembered(uint32_t left, uint32_t right, uint32_t recID) {
  uint32_t const pages = get_LogicalPageCount();
  if (left == 0 || right > pages || left > right) return 0;
  for (int round = 0; round < 2; ++round) {
    // Ids of a ref file whose cache tells of its changes are read again
    // once it changed; those of any other file are checked as they serve.
    bool current = FirstsCurrent();
    if (mFirsts.size() != pages || (mRefAspect && !current)) {
      if (!RememberFirsts(pages)) return 0;
      current = FirstsCurrent();
    }
    // The last page among left..right whose first id is not above the record.
    auto const begin = mFirsts.begin() + (left - 1);
    auto const end = mFirsts.begin() + right;
    auto const after = std::upper_bound(begin, end, recID);
    if (after != begin) {
      auto const logical = static_cast<uint32_t>(after - mFirsts.begin());
      // The ids are the ref file's own: the page and its neighbour's first
      // settle it as a read of them would.
      if (current) {
        uint32_t const first = mFirsts[logical - 1];
        if (recID >= first && (logical == pages || recID < mFirsts[logical])) {
          mFoundFirst = first;
          return logical;
        }
      }
      if (PageHolds(logical, pages, recID)) return logical;
    }
    // Changed since it was read: read once more.
    ForgetFirsts();
  }
  return 0;
}

uint32_t VarCharFile::BinarySearch(uint32_t left, uint32_t right, uint32_t recID) {
  if (uint32_t const logical = SearchRemembered(left, right, recID)) return logical;
  // Each round halves the range, so a damaged ref file ends the search too.
  while (right >= left && right != 0) {
    uint32_t const mid = left + (right - left) / 2;
    // The next page's first id is read only when this page's first does not
    // settle the round: half the reads of the ref file.
    uint32_t const first = mRefFile->Read_ulong(4ull * (mid - 1));
    mFoundFirst = first;
    if (recID == first) return mid;
    if (first < recID) {
      uint32_t const next = mid < get_LogicalPageCount() ? mRefFile->Read_ulong(4ull * mid) : 0xFFFFFFFFu;
      if (recID < next) return mid;
    }
    if (recID < first) {
      if (mid == 0) break;
      right = mid - 1;
    } else {
      left = mid + 1;
    }
  }
  ThrowCorrupted("tqr::VarCharFile::BinarySearch",
                 "VarCharFile::BinarySearch failed. RecID=" + std::to_string(recID) +
                     " left=" + std::to_string(left) + " right=" + std::to_string(right));
}

void VarCharFile::LoadPageOf(uint32_t recID) {
  // The page set aside would be put down for this record's, or this one's
  // taken again: either way the page held after is the one a read leaves.
  mAside = false;
  if (CoversRecID(recID)) return;
  // A page that does not cover the record holds the one before it only as
  // its last item: the file's last page covers every id from its first on.
  VarCharPage_2& page = *mVarCharPage;
  bool const sequential =
      recID > 1 && page.get_IsLocked() && page.get_LogicalPage() != 0 && recID - 1 >= page.get_FirstRecID() &&
      static_cast<uint64_t>(recID) == uint64_t{page.get_FirstRecID()} + page.get_ItemCount();
  uint32_t const previous = mVarCharPage->get_LogicalPage();
  mVarCharPage->Clear();
  uint32_t const count = get_LogicalPageCount();
  uint32_t target = 1;
  bool loaded = false;
  if (sequential && previous < count) {
    target = previous + 1;
    loaded = LoadPage(target);
  } else if (count > 1 || count == 0) {
    // Every random read comes here: while the remembered first ids are the
    // ref file's own, they settle the page at once, as the search's first
    // round would.
    target = count != 0 && mFirsts.size() == count && FirstsCurrent() ? RememberedPageOf(mFirsts, recID) : 0;
    if (target != 0)
      mFoundFirst = mFirsts[target - 1];
    else
      target = BinarySearch(1, count, recID);
    // The page the search found comes with the first id it read.
    loaded = LoadPage(target, mFoundFirst);
  } else {
    loaded = LoadPage(target);
  }
  if (!loaded) ThrowCorrupted("tqr::VarCharFile::LoadPageOf", "cannot load page " + std::to_string(target));
}

uint32_t VarCharFile::ReadValue(uint32_t recID, char* buffer, uint32_t length) {
  // A closed file keeps its page counts but not its pages: a column dropped
  // or converted while a row that shows it loads reads nothing, as the
  // other columns' closed files do, and the row's next check refuses it.
  if (recID == 0 || !mVarCharPage) return 0;
  if (get_InventoryPageCount() == 0) InitOnOpen();
  if (get_LogicalPageCount() == 0) return 0;
  StPageInPlace inPlace(mVarCharPage.get());
  LoadPageOf(recID);
  return mVarCharPage->ReadItem(recID, buffer, length);
}

void VarCharFile::ReadAside(uint32_t recID) {
  VarCharPage_2 const* page = mVarCharPage.get();
  // The held last page covers every id from its first on; an earlier one's
  // read would load that record's page in its place, in the cache's bytes
  // as this one is. Only whether the last page is held tells in what
  // follows: the next record's growth reloads it as it stands, and any
  // other use loads the page it needs.
  if (page && recID != 0 && page->get_IsLocked() && page->get_IsInPlace() && page->get_LogicalPage() != 0 &&
      page->get_LogicalPage() == get_LogicalPageCount() && recID < page->get_FirstRecID()) {
    mAside = true;
    mAsideLocks = page->get_Locks();
    return;
  }
  char none = 0;
  ReadValue(recID, &none, 0);
}

uint32_t VarCharFile::WriteValue(uint32_t recID, char const* bytes, uint32_t length) {
  mAside = false;
  if (recID == 0) return 0;
  // A value written into a closed file would be lost: refused instead.
  if (!mVarCharPage) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mFieldName.c_str());
  if (get_InventoryPageCount() == 0) InitOnOpen();
  if (length > get_PageSize() - 8)
    ThrowCorrupted("tqr::VarCharFile::WriteValue", "value longer than a page: " + std::to_string(length));
  // The page is loaded in place and changes there, after SetDirty below:
  // no copy of 4 KB in, none back through the file.
  StPageInPlace inPlace(mVarCharPage.get());
  if (get_LogicalPageCount() > 0)
    LoadPageOf(recID);
  else
    AppendLogicalPage(1, 1);
  VarCharPage_2& page = *mVarCharPage;
  page.SetDirty();
  if (page.Contains(recID)) {
    if (!page.CanReplace(recID, length)) {
      SplitUntilFits(recID, length);
      // A split that leaves the record in the first half loads that page
      // afresh, clean: the new value would stay in memory and be lost.
      mVarCharPage->SetDirty();
    }
    mVarCharPage->Lock(1);
    mVarCharPage->ReplaceItem(recID, bytes, length);
    mVarCharPage->Unlock();
  } else {
    uint32_t const next = page.get_ItemCount() > 0 ? page.get_LastRecID() + 1 : page.get_FirstRecID();
    if (recID != next) {
      // A record past the end gets empty values before it, so it is never
      // stored under another record's id. Records that already reached it,
      // with no page found for it, are a damaged ref file: filling up again
      // would never end.
      if (recID < next || SetRecordCount(recID - 1) >= recID - 1)
        ThrowCorrupted("tqr::VarCharFile::WriteValue", "no page for RecID=" + std::to_string(recID));
      return WriteValue(recID, bytes, length);
    }
    if (!page.HasRoomFor(length)) {
      page.Unlock();
      AppendLogicalPage(get_LogicalPageCount() + 1, recID);
      mVarCharPage->SetDirty();
    }
    mVarCharPage->AppendItem(bytes, length);
  }
  return length;
}

void VarCharFile::SplitUntilFits(uint32_t recID, uint32_t length) {
  // Every split leaves the record's page with fewer items; one item that
  // cannot grow in place means the value cannot fit any page.
  for (uint32_t rounds = 0; !mVarCharPage->CanReplace(recID, length); ++rounds) {
    if (mVarCharPage->get_ItemCount() < 2 || rounds > mVarCharPage->get_MaxItemCount())
      ThrowCorrupted("tqr::VarCharFile::SplitUntilFits",
                     "value does not fit a page: " + std::to_string(length));
    Split(recID, length);
  }
}

void VarCharFile::Split(uint32_t recID, uint32_t length) {
  VarCharPage_2& page = *mVarCharPage;
  uint32_t const pageSize = get_PageSize();
  uint32_t const k = page.get_LogicalPage();
  uint32_t const first = page.get_FirstRecID();
  uint32_t const count = page.get_ItemCount();
  uint32_t const half = static_cast<uint16_t>((page.Entry(count) + length) / 2);
  uint32_t i = count - 1;
  uint32_t const at = recID - first;
  if (k == get_LogicalPageCount() && at + 1 == count && at >= 1) {
    // The value of a record just added at the end: a new last page takes it
    // alone, and the records before it keep their full page, as appending
    // them one by one would have packed them. Halving here would leave
    // every page of a growing table half empty.
    i = at;
  } else {
    for (uint32_t j = 1; j < count; ++j) {
      uint32_t const end = page.Entry(j + 1) + (first + j >= recID ? length : 0);
      if (end > half) {
        i = j;
        break;
      }
    }
  }
  uint32_t const moved = count - i;
  uint32_t const base = page.Entry(i);
  uint32_t const dataEnd = page.Entry(count);
  uint32_t const newFirst = first + i;
  std::vector<char> image(pageSize, 0);
  char const* data = page.get_Data();
  std::memcpy(image.data(), data + base, dataEnd - base);
  for (uint32_t m = 0; m <= moved; ++m) {
    uint16_t const entry = static_cast<uint16_t>(page.Entry(i + m) - base);
    std::memcpy(image.data() + pageSize - 4 - 2 * m, &entry, 2);
  }
  uint16_t const movedCount = static_cast<uint16_t>(moved);
  std::memcpy(image.data() + pageSize - 2, &movedCount, 2);
  // The old page gives up the moved records only once the new page holds
  // them and the ref file and the inventory name it: a growth refused on
  // the way leaves the file as it was, and a write that fails after it
  // leaves the page it wrote held and dirty, written again by the next
  // unlock, while the split goes on. What the page had pending is written
  // first, so that nothing needs undoing when that write fails.
  page.Clear();
  uint32_t const pages = get_LogicalPageCount();
  bool const current = FirstsCurrent();
  // The new page's first id and the ids after it, moved up by one entry,
  // go out in one write.
  uint64_t const refLength = mRefFile->get_Length();
  std::vector<char> words(4ull * (pages - k + 1));
  if (k < pages) mRefFile->Read(words.data() + 4, 4ull * k, static_cast<uint32_t>(words.size() - 4));
  std::vector<char> const before(words.begin() + 4, words.end());
  StoreOrdered(reinterpret_cast<uint8_t*>(words.data()), newFirst, mRefFile->get_NeedByteSwap());
  auto const restoreRef = [&] {
    ForgetFirsts();
    if (!before.empty()) mRefFile->Write(before.data(), 4ull * k, static_cast<uint32_t>(before.size()));
    if (mRefFile->get_Length() > refLength) mRefFile->put_Length(refLength, true);
  };
  try {
    mRefFile->Write(words.data(), 4ull * k, static_cast<uint32_t>(words.size()));
  } catch (...) {
    restoreRef();
    throw;
  }
  std::exception_ptr failure;
  try {
    MakeNewLogicalPage(k + 1);
  } catch (...) {
    if (get_LogicalPageCount() == pages) {
      restoreRef();
      throw;
    }
    // Counted, its inventory entry only unwritten: the next flush writes it.
    failure = std::current_exception();
  }
  // The page after k is new: the remembered ids follow the ref file.
  if (mFirsts.size() == pages && k <= pages) {
    mFirsts.insert(mFirsts.begin() + k, newFirst);
    FirstsFollowed(current);
  } else {
    ForgetFirsts();
  }
  auto const write = [&] {
    try {
      mVarCharPage->Clear();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  auto const load = [&](uint32_t logical, uint32_t id) {
    if (!LoadPage(logical, id))
      ThrowCorrupted("tqr::VarCharFile::Split", "cannot load page " + std::to_string(logical));
    mVarCharPage->HoldCopy();
  };
  load(k + 1, newFirst);
  std::memcpy(mVarCharPage->get_Data(), image.data(), pageSize);
  mVarCharPage->CheckLayout();
  mVarCharPage->SetDirty();
  write();
  load(k, first);
  char* const kept = mVarCharPage->get_Data();
  std::memset(kept + base, 0, dataEnd - base);
  for (uint32_t m = i + 1; m <= count; ++m) mVarCharPage->put_Entry(m, 0);
  mVarCharPage->put_ItemCount(static_cast<uint16_t>(i));
  mVarCharPage->SetDirty();
  if (recID >= newFirst) {
    write();
    load(k + 1, newFirst);
  }
  if (failure) std::rethrow_exception(failure);
}

uint32_t VarCharFile::get_RecordCount() {
  if (get_InventoryPageCount() == 0) InitOnOpen();
  uint32_t const pages = get_LogicalPageCount();
  if (pages == 0) return 0;
  mVarCharPage->Clear();
  if (!LoadPage(pages))
    ThrowCorrupted(
        "tqr::VarCharFile::get_RecordCount",
        "VarCharFile::get_RecordCount: cannot load last logical page. pageCount=" + std::to_string(pages));
  uint32_t const last = mVarCharPage->get_FirstRecID() + mVarCharPage->get_ItemCount() - 1;
  mVarCharPage->Clear();
  return last;
}

uint32_t VarCharFile::SetRecordCount(uint32_t count) {
  // A last page set aside is still held as its reload would hold it.
  mAside = false;
  if (get_InventoryPageCount() == 0) InitOnOpen();
  uint32_t pages = get_LogicalPageCount();
  if (pages == 0 && count == 0) return 0;
  // The last page is loaded and changed in the cache's own bytes, as a write
  // changes it: every change below follows a SetDirty, which journals the
  // page's old bytes first, so no copy of 4 KB comes in or goes back.
  StPageInPlace inPlace(mVarCharPage.get());
  // Records are added one at a time and each one's value written next: the
  // last page, still held from the last write, serves both without a reload.
  bool const heldLast = pages > 0 && mVarCharPage->get_IsLocked() && mVarCharPage->get_LogicalPage() == pages;
  if (!heldLast) mVarCharPage->Clear();
  uint32_t last = 0;
  if (pages > 0) {
    if (!heldLast && !LoadPage(pages))
      ThrowCorrupted(
          "tqr::VarCharFile::SetRecordCount",
          "VarCharFile::SetRecordCount: cannot load last logical page. pageCount=" + std::to_string(pages));
    last = mVarCharPage->get_FirstRecID() + mVarCharPage->get_ItemCount() - 1;
  }
  if (last < count) {
    uint32_t remaining = count - last;
    if (pages > 0) {
      mVarCharPage->SetDirty();
      remaining = mVarCharPage->AppendEmpty(remaining);
    }
    while (remaining > 0) {
      uint32_t const first = mVarCharPage->get_IsLocked() ? mVarCharPage->get_LastRecID() + 1 : 1;
      mVarCharPage->Clear();
      AppendLogicalPage(get_LogicalPageCount() + 1, first);
      mVarCharPage->SetDirty();
      remaining = mVarCharPage->AppendEmpty(remaining);
    }
    // The last page stays held, as a write leaves it: a flush writes it.
    return last;
  }
  uint32_t remove = last - count;
  while (remove > 0) {
    pages = get_LogicalPageCount();
    if (!mVarCharPage->get_IsLocked() && !LoadPage(pages))
      ThrowCorrupted("tqr::VarCharFile::SetRecordCount",
                     "VarCharFile::SetRecordCount: cannot continue truncate from undefined page. pageCount=" +
                         std::to_string(pages));
    uint32_t const items = mVarCharPage->get_ItemCount();
    if (remove < items) {
      mVarCharPage->SetDirty();
      mVarCharPage->put_ItemCount(static_cast<uint16_t>(items - remove));
      remove = 0;
      break;
    }
    remove -= items;
    uint32_t const k = mVarCharPage->get_LogicalPage();
    mVarCharPage->Clear();
    DeleteLogicalPage(k);
    uint64_t const refLength = mRefFile->get_Length();
    if (k < pages && refLength >= 4ull * pages) {
      std::vector<char> words(4ull * (pages - k));
      mRefFile->Read(words.data(), 4ull * k, static_cast<uint32_t>(words.size()));
      mRefFile->Write(words.data(), 4ull * (k - 1), static_cast<uint32_t>(words.size()));
    }
    if (refLength >= 4) mRefFile->put_Length(refLength - 4, true);
    ForgetFirsts();
    if (k > 1) LoadPage(k - 1);
  }
  mVarCharPage->Clear();
  return last;
}

// ---------------------------------------------------------------- clearing and diagnosis

bool VarCharPage_2::ClearDeletedValues(VarCharTableView const& table, uint32_t maxLength) {
  uint32_t const count = std::min<uint32_t>(get_ItemCount(), get_MaxItemCount());
  bool changed = false;
  for (uint32_t j = 0; j < count; ++j) {
    uint32_t const limit = mFile->get_PageSize() - 4 - 2 * get_ItemCount();
    uint32_t const start = Entry(j);
    uint32_t const end = Entry(j + 1);
    if (start > limit || end < start || end - start > maxLength || end == start) continue;
    if (table.mRecordExists && table.mRecordExists(mFirstRecID + j)) continue;
    ReplaceItem(mFirstRecID + j, nullptr, 0);
    changed = true;
  }
  if (changed) SetDirty();
  return changed;
}

bool VarCharPage_2::Diagnose_Records(I_OStream* stream, int32_t level, VarCharTableView const* table,
                                     uint32_t maxLength) {
  bool sound = true;
  uint32_t count = get_ItemCount();
  if (count > get_MaxItemCount()) {
    Say(stream, level,
        "(!) ItemCount =" + std::to_string(count) +
            " is bigger than max possible value =" + std::to_string(get_MaxItemCount()) + "\n");
    return false;
  }
  uint32_t const limit = mFile->get_PageSize() - 2 * count - 4;
  for (uint32_t j = 0; j < count; ++j) {
    uint32_t const recID = mFirstRecID + j;
    uint32_t const start = Entry(j);
    uint32_t const end = Entry(j + 1);
    if (end >= start && end - start > maxLength) {
      Say(stream, level,
          "Length of varchar value at record " + std::to_string(recID) +
              " is = " + std::to_string(end - start) +
              " but maximal length of this VarChar is = " + std::to_string(maxLength) + "\n");
      sound = false;
    } else if (start > limit) {
      Say(stream, level,
          "(!) Offset of record " + std::to_string(recID) + " is wrong. It is = " + std::to_string(start) +
              " but can be maximum = " + std::to_string(limit) + "\n");
      sound = false;
    } else if (end < start) {
      Say(stream, level,
          "Next offset must be >=, but it is less. For RecID = " + std::to_string(recID) + "\n");
      sound = false;
    } else if (table && table->mRecordExists && !table->mRecordExists(recID) && end != start) {
      Say(stream, level, "(!) Length of deleted " + std::to_string(recID) + " record is NOT zero\n");
      sound = false;
    }
  }
  return sound;
}

void VarCharFile::ClearDeletedValues(VarCharTableView const& table, uint32_t maxLength) {
  if (get_InventoryPageCount() == 0) InitOnOpen();
  uint64_t expected = 1;
  for (uint32_t k = 1; k <= get_LogicalPageCount(); ++k) {
    try {
      if (!LoadPage(k)) continue;
      if (mVarCharPage->get_FirstRecID() == expected && mRefFile->Read_ulong(4ull * (k - 1)) == expected)
        mVarCharPage->ClearDeletedValues(table, maxLength);
      expected += mVarCharPage->get_ItemCount();
      mVarCharPage->Clear();
    } catch (xException const&) {  // one damaged page must not stop the clearing of the others
      mVarCharPage->Clear();
    }
  }
}

bool VarCharFile::Diagnose(I_OStream* stream, int32_t level, VarCharTableView const* table,
                           uint32_t maxLength) {
  try {
    if (get_InventoryPageCount() == 0) InitOnOpen();
  } catch (xException const&) {  // an unreadable header is the diagnosis itself
    if (stream) stream->put("(!) Page file is not open (corrupted).\n");
    return false;
  }
  bool sound = true;
  bool wrongRef = false;
  uint64_t expected = 1;
  uint64_t total = 0;
  for (uint32_t k = 1; k <= get_LogicalPageCount(); ++k) {
    try {
      if (!LoadPage(k)) continue;
      uint32_t const first = mVarCharPage->get_FirstRecID();
      if (first != expected)
        Say(stream, level,
            "(!) FirstRecID is not correct Must be " + std::to_string(expected) + " but it is " +
                std::to_string(first) + "\n");
      if (mRefFile->Read_ulong(4ull * (k - 1)) != expected) {
        sound = false;
        wrongRef = true;
      }
      if (!mVarCharPage->Diagnose_Records(stream, level, table, maxLength)) {
        sound = false;
        Say(stream, level, "...........Page " + std::to_string(k) + "\n");
      }
      expected += mVarCharPage->get_ItemCount();
      total += mVarCharPage->get_ItemCount();
      mVarCharPage->Clear();
    } catch (xException const&) {  // a damaged page is reported by its checks; the walk goes on
      mVarCharPage->Clear();
      sound = false;
    }
  }
  if (wrongRef) Say(stream, level, "(!) RefFile of this VarChar is not correct. Must be rebuilt.\n");
  if (table && total != table->mPhysicalRecordCount) {
    sound = false;
    Say(stream, level,
        total < table->mPhysicalRecordCount
            ? "(!) Total number of records on VarChar pages is less than table's record count.\n"
            : "(!) Total number of records on VarChar pages is more than table's record count.\n");
  }
  mVarCharPage->Unlock();
  return sound;
}

}  // namespace tqr
