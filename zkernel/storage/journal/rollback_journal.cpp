#include "zkernel/storage/journal/rollback_journal.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <tuple>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/crc32.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

constexpr char kMagic[7] = {'j', 'o', 'u', 'r', 'n', 'a', 'l'};
constexpr uint8_t kServiceSign = 0x73;
constexpr uint32_t kRecordsStart = 36;
constexpr uint32_t kRecordsEnd = kRecordsStart + kJournalRecordsPerServicePage * kJournalRecordSize;
constexpr uint32_t kHeaderCrcAt = 4088;

// UTF-8 to UTF-16 units; a malformed byte stands for itself.
std::u16string Utf16Of(std::string const& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    auto const byte = static_cast<uint8_t>(text[i]);
    uint32_t cp = byte;
    size_t length = 1;
    if (byte >= 0xF0 && i + 3 < text.size()) {
      cp = (byte & 0x07u) << 18 | (text[i + 1] & 0x3Fu) << 12 | (text[i + 2] & 0x3Fu) << 6 |
           (text[i + 3] & 0x3Fu);
      length = 4;
    } else if (byte >= 0xE0 && i + 2 < text.size()) {
      cp = (byte & 0x0Fu) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu);
      length = 3;
    } else if (byte >= 0xC0 && i + 1 < text.size()) {
      cp = (byte & 0x1Fu) << 6 | (text[i + 1] & 0x3Fu);
      length = 2;
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

void Warn(char const* title, std::string const& text) {
  if (gWarningsMode.Get() != 0) LogWarning(title, text.c_str());
}

// One number for a page of a volume (fewer than four volumes).
uint64_t JournaledKey(uint16_t volume, uint64_t offset) {
  return offset * kJournaledVolumes + volume;
}

}  // namespace

namespace {

// A run of a few pages fits the first table; a large one's table is
// dropped at its end, so that later runs do not clear it slot by slot.
constexpr size_t kFirstKeySlots = 64;
constexpr size_t kKeptKeySlots = 1024;

}  // namespace

size_t RollbackJournal::KeySet::SlotOf(uint64_t key) const {
  // Keys are page offsets times four: a multiplicative hash spreads them.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (mSlots.size() - 1);
}

bool RollbackJournal::KeySet::Contains(uint64_t key) const {
  if (mCount == 0) return false;
  for (size_t slot = SlotOf(key);; slot = (slot + 1) & (mSlots.size() - 1)) {
    if (mSlots[slot] == 0) return false;
    if (mSlots[slot] == key + 1) return true;
  }
}

void RollbackJournal::KeySet::Insert(uint64_t key) {
  // At most half full, so that every probe ends at a free slot.
  if (2 * (mCount + 1) > mSlots.size()) Grow();
  for (size_t slot = SlotOf(key);; slot = (slot + 1) & (mSlots.size() - 1)) {
    if (mSlots[slot] == key + 1) return;
    if (mSlots[slot] == 0) {
      mSlots[slot] = key + 1;
      ++mCount;
      return;
    }
  }
}

void RollbackJournal::KeySet::Grow() {
  std::vector<uint64_t> old(std::max(kFirstKeySlots, 2 * mSlots.size()), 0);
  old.swap(mSlots);
  mCount = 0;
  for (uint64_t const stored : old)
    if (stored != 0) Insert(stored - 1);
}

void RollbackJournal::KeySet::Clear() {
  if (mSlots.size() > kKeptKeySlots)
    std::vector<uint64_t>().swap(mSlots);
  else if (mCount != 0)
    std::fill(mSlots.begin(), mSlots.end(), 0);
  mCount = 0;
}

void JournalRecord::Encode(uint8_t* out, bool swapped) const {
  out[0] = 0;
  out[1] = mKind;
  StoreOrdered(out + 2, mChecksum, swapped);
  StoreOrdered(out + 6, mVolume, swapped);
  StoreOrdered(out + 8, mVolumeOffset, swapped);
  StoreOrdered(out + 16, mJournalOffset, swapped);
}

JournalRecord JournalRecord::Decode(uint8_t const* in, bool swapped) {
  JournalRecord record;
  record.mKind = in[1];
  record.mChecksum = LoadOrdered<uint32_t>(in + 2, swapped);
  record.mVolume = LoadOrdered<uint16_t>(in + 6, swapped);
  record.mVolumeOffset = LoadOrdered<uint64_t>(in + 8, swapped);
  record.mJournalOffset = LoadOrdered<uint64_t>(in + 16, swapped);
  return record;
}

RollbackJournal::RollbackJournal(smart_ptr<I_File> file, std::string name, bool swapped,
                                 VolumeCheck hasVolume)
    : mFile(std::move(file)), mName(std::move(name)), mSwapped(swapped), mHasVolume(std::move(hasVolume)) {}

RollbackJournal::~RollbackJournal() {
  try {
    if (mState != kClosed) Close();
  } catch (...) {  // a destructor must not throw; the file's own close reports nothing more useful here
  }
}

INTERFACE_ITEM const* RollbackJournal::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kInterfaceId, 0}, {0, 0}};
  return kTable;
}

uint64_t RollbackJournal::get_PageCount() const {
  uint64_t const length = mFile->get_Length();
  uint64_t const pages = (length + kJournalPageSize - 1) / kJournalPageSize;
  return pages == 0 ? 0 : pages - 1;
}

void RollbackJournal::ReadExact(void* buffer, uint64_t offset, uint32_t count) {
  if (mFile->Read(buffer, offset, count) != count) ThrowDamaged("Journal file is shorter than its records. ");
}

void RollbackJournal::WriteExact(void const* buffer, uint64_t offset, uint32_t count) {
  if (mFile->Write(buffer, offset, count) != count) throw xOSFileError(ERR_OS_FILE_EOF, mName.c_str());
}

void RollbackJournal::ThrowDamaged(std::string const& what) const {
  Warn(what.c_str(), mName);
  throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, mName.c_str());
}

void RollbackJournal::ResetMemory() {
  mEmptyOnDisk = false;
  mRun.fetch_add(1, std::memory_order_acq_rel);
  mUsedLength = kJournalPageSize;
  mServicePages = 0;
  mActive = 0;
  mLastServiceEnd = 0;
  Rewind();
}

void RollbackJournal::Rewind() {
  mHasCurrent = false;
  // Staged images protect no page on the disk: every overwrite flushes first.
  mStaged = 0;
  mNextFree = 2 * kJournalPageSize;
  mOldLength.fill(0);
  mJournaled.Clear();
  mUnsynced.Clear();
  mUnwritten = false;
}

void RollbackJournal::LayOutHeader(uint8_t* out) {
  // The name and the zeros behind it never change: they are laid out once.
  std::array<uint8_t, kJournalPageSize>& page = mHeaderPage;
  if (!mHeaderLaidOut) {
    page.fill(0);
    std::memcpy(page.data(), kMagic, sizeof kMagic);
    std::u16string const name = Utf16Of(mName);
    size_t const units = std::min<size_t>(name.size(), (kHeaderCrcAt - 32) / 2);
    for (size_t i = 0; i < units; ++i)
      StoreOrdered(page.data() + 32 + 2 * i, static_cast<uint16_t>(name[i]), false);
    mHeaderFixedCrc = CRC32(page.data() + 32, kHeaderCrcAt - 32);
    mHeaderLaidOut = true;
  }
  StoreOrdered(page.data() + 7, mUsedLength, mSwapped);
  StoreOrdered(page.data() + 15, mServicePages, mSwapped);
  page[23] = mActive;
  StoreOrdered(page.data() + 24, mLastServiceEnd, mSwapped);
  // Only the first 32 bytes change: their checksum joins the one kept of the rest.
  uint64_t const crc = CRC32Combine(CRC32(page.data(), 32), mHeaderFixedCrc, kHeaderCrcAt - 32);
  StoreOrdered(page.data() + kHeaderCrcAt, crc, mSwapped);
  if (out != page.data()) std::memcpy(out, page.data(), kJournalPageSize);
}

void RollbackJournal::WriteHeader() {
  LayOutHeader(mHeaderPage.data());
  WriteExact(mHeaderPage.data(), 0, kJournalPageSize);
}

void RollbackJournal::WriteStaged() {
  if (mStaged == 0) return;
  // A failed write leaves the stage as it is, for the next flush to write.
  WriteExact(mStage.get() + 2 * kJournalPageSize, mStageFirst, mStaged * kJournalPageSize);
  mStaged = 0;
}

void RollbackJournal::Begin() {
  // Opening and closing the file take the engine lock, which comes first.
  StGlobalEngineLock engine;
  std::lock_guard lock(mLock);
  if (mState != kClosed) return;
  mHeaderDamaged = false;
  try {
    mFile->Open();
  } catch (xException const&) {
    mFile->Create();
  }
  if (mFile->get_IsReadOnly()) {
    mFile->Close();
    throw xDBError(ERR_DATABASE_JOURNAL_NOT_EXCLUSIVE_ACCESS, mName.c_str());
  }
  try {
    ResetMemory();
    mActive = 1;
    // Records of an earlier run must not survive behind the new header.
    mFile->put_Length(kJournalPageSize, true);
    WriteHeader();
    mFile->Flush();
  } catch (...) {
    mFile->Close();
    throw;
  }
  mUnflushed = false;
  mState = kJournaling;
}

bool RollbackJournal::NeedPage(uint8_t kind, uint16_t volume, uint64_t offset) const {
  std::lock_guard lock(mLock);
  if (volume >= kJournaledVolumes) return false;
  if (kind == JournalRecord::kVolumeLength) return mOldLength[volume] == 0;
  if (kind != JournalRecord::kPageImage) return false;
  if (mOldLength[volume] != 0 && offset >= mOldLength[volume]) return false;
  return !mJournaled.Contains(JournaledKey(volume, offset));
}

uint64_t RollbackJournal::FirstNeededPage(uint16_t volume, uint64_t from, uint64_t end) const {
  std::lock_guard lock(mLock);
  if (volume >= kJournaledVolumes) return end;
  uint64_t const limit = mOldLength[volume] != 0 ? std::min(end, mOldLength[volume]) : end;
  for (uint64_t at = from; at < limit; at += kJournalPageSize)
    if (!mJournaled.Contains(JournaledKey(volume, at))) return at;
  return end;
}

void RollbackJournal::PassOverPage(uint16_t volume, uint64_t offset) {
  std::lock_guard lock(mLock);
  if (volume < kJournaledVolumes) mJournaled.Insert(JournaledKey(volume, offset));
}

void RollbackJournal::SealServicePage(ServicePage& page) {
  page.mBytes[0] = kServiceSign;
  StoreOrdered(page.mBytes.data() + 1, page.mNext, mSwapped);
  StoreOrdered(page.mBytes.data() + 9, page.mPrev, mSwapped);
  // A page being written holds its records up to the cursor and zeros behind.
  uint32_t const crc = CRC32WithZeros(page.mBytes.data() + kRecordsStart, page.mCursor - kRecordsStart,
                                      kJournalPageSize - page.mCursor);
  StoreOrdered(page.mBytes.data() + 32, crc, mSwapped);
}

void RollbackJournal::WriteServicePage(ServicePage& page) {
  SealServicePage(page);
  WriteExact(page.mBytes.data(), page.mOffset, kJournalPageSize);
}

void RollbackJournal::StartServicePage(uint64_t offset, uint64_t previous) {
  // In place: every commit starts one, and a page made aside is copied whole.
  mCurrent.mOffset = offset;
  mCurrent.mNext = 0;
  mCurrent.mPrev = previous;
  mCurrent.mCursor = kRecordsStart;
  mCurrent.mBytes.fill(0);
  mHasCurrent = true;
}

void RollbackJournal::AddPage(JournalRecord& record) {
  std::lock_guard lock(mLock);
  mEmptyOnDisk = false;
  if (record.mData) {
    // A run that is full, or that the image would not continue, goes out
    // first; when that write fails, nothing of this record was taken.
    if (mStaged == kStageRun ||
        (mStaged > 0 && mStageFirst + uint64_t{mStaged} * kJournalPageSize != mNextFree))
      WriteStaged();
    if (!mStage) mStage = std::make_unique_for_overwrite<uint8_t[]>(size_t{kStageRun + 2} * kJournalPageSize);
    if (mStaged == 0) mStageFirst = mNextFree;
    std::memcpy(mStage.get() + size_t{mStaged + 2} * kJournalPageSize, record.mData, kJournalPageSize);
    ++mStaged;
    record.mJournalOffset = mNextFree;
    mUsedLength += kJournalPageSize;
    mNextFree += kJournalPageSize;
    mActive = 1;
  }
  if (!mHasCurrent) {
    StartServicePage(kJournalPageSize, 0);
    mServicePages = 1;
    mLastServiceEnd = kJournalPageSize;
    mUsedLength += kJournalPageSize;
    mActive = 1;
  } else if (kRecordsEnd - mCurrent.mCursor < kJournalRecordSize) {
    // No sync between the new page and the link to it: until the next
    // flush syncs them all, no page that the records of either protect is
    // written, and a reader that meets a link or a record whose page did
    // not reach the disk stops there, having applied every synced record.
    // The images the full page points at go before it.
    WriteStaged();
    ServicePage full = mCurrent;
    StartServicePage(mNextFree, full.mOffset);
    WriteServicePage(mCurrent);
    mNextFree += kJournalPageSize;
    full.mNext = mCurrent.mOffset;
    WriteServicePage(full);
    ++mServicePages;
    mLastServiceEnd = mNextFree;
    mUsedLength += kJournalPageSize;
    mActive = 1;
    // The full page went out with records the header does not count yet.
    WriteHeader();
  }
  record.Encode(mCurrent.mBytes.data() + mCurrent.mCursor, mSwapped);
  mCurrent.mCursor += kJournalRecordSize;
  mUnwritten = true;
  if (record.mVolume < kJournaledVolumes) {
    if (record.mKind == JournalRecord::kPageImage) {
      mJournaled.Insert(JournaledKey(record.mVolume, record.mVolumeOffset));
      mUnsynced.Insert(JournaledKey(record.mVolume, record.mVolumeOffset));
    } else if (record.mKind == JournalRecord::kVolumeLength)
      mOldLength[record.mVolume] = record.mVolumeOffset;
  }
  mUnflushed = true;
}

void RollbackJournal::FlushIfNeeded() {
  // A record added before this call was counted here before its page could
  // be written back, so a caller about to write that page sees the flag.
  if (!mUnflushed.load(std::memory_order_acquire)) return;
  std::lock_guard lock(mLock);
  if (!mUnflushed) return;
  if (mUnwritten) {
    if (mStaged > 0 && mCurrent.mOffset == kJournalPageSize && mStageFirst == 2 * kJournalPageSize) {
      // Header, first service page and the images behind them: one write.
      LayOutHeader(mStage.get());
      SealServicePage(mCurrent);
      std::memcpy(mStage.get() + kJournalPageSize, mCurrent.mBytes.data(), kJournalPageSize);
      WriteExact(mStage.get(), 0, (mStaged + 2) * kJournalPageSize);
      mStaged = 0;
    } else {
      WriteStaged();
      WriteServicePage(mCurrent);
      WriteHeader();
    }
    mUnwritten = false;
  }
  mFile->Flush();
  mUnflushed = false;
  mUnsynced.Clear();
  mEmptiedInDoubt = false;
}

void RollbackJournal::FlushBeforeOverwrite(uint16_t volume, uint64_t offset, uint64_t length) {
  if (!mUnflushed.load(std::memory_order_acquire) || volume >= kJournaledVolumes) return;
  {
    std::lock_guard lock(mLock);
    uint64_t const end = offset + length;
    // Every page the records protect waits for the header owed.
    bool held = mEmptiedInDoubt;
    for (uint64_t at = offset / kJournalPageSize * kJournalPageSize; at < end && !held;
         at += kJournalPageSize)
      held = mUnsynced.Contains(JournaledKey(volume, at));
    if (!held) return;
  }
  FlushIfNeeded();
}

void RollbackJournal::Reset() {
  std::lock_guard lock(mLock);
  // Emptied and synced, with no record added since: the same header, the
  // same length and another sync would change nothing on the disk (a flush
  // without changes, the flushes of a close). The memory is emptied all the
  // same: pages passed over in the run are wanted again in the next.
  bool const empty = mEmptyOnDisk;
  // The records are forgotten only once the empty header is written and
  // the file cut: a failure of either leaves the journal whole, on the disk
  // and in memory, and its pages are not journaled again, so that it still
  // gives back the state before the commit, also over the changes made
  // since.
  mEmptiedInDoubt = false;
  if (!empty) {
    WriteEmptyHeader();
    try {
      mFile->put_Length(kJournalPageSize, true);
    } catch (...) {
      // Nothing is cut or synced: the header that counts the records goes
      // back over the emptied one and reaches the disk. Should that fail
      // too, the emptied header may reach the disk or not; the error that
      // stopped the commit is the one that passes.
      std::exception_ptr const failure = std::current_exception();
      try {
        WriteHeader();
        mFile->Flush();
      } catch (std::exception const&) {
        // The records stay in the file and in memory, their header owed:
        // the journal's next flush writes it again, before any page they
        // protect is overwritten, and the caller refuses commits meanwhile.
        mEmptiedInDoubt = true;
        mUnwritten = mHasCurrent;
        mUnflushed = true;
      }
      std::rethrow_exception(failure);
    }
  }
  ResetMemory();
  // A failed sync leaves the journal as the disk last had it, the commit
  // undone by a crash now; the next run journals its pages anew over the
  // cut file, and the next Reset writes and syncs the emptied header again.
  if (!empty) mFile->Flush();
  mUnflushed = false;
  mEmptyOnDisk = true;
}

void RollbackJournal::WriteEmptyHeader() {
  auto const kept = std::tuple{mUsedLength, mServicePages, mActive, mLastServiceEnd};
  mUsedLength = kJournalPageSize;
  mServicePages = 0;
  mActive = 0;
  mLastServiceEnd = 0;
  LayOutHeader(mHeaderPage.data());
  std::tie(mUsedLength, mServicePages, mActive, mLastServiceEnd) = kept;
  WriteExact(mHeaderPage.data(), 0, kJournalPageSize);
}

bool RollbackJournal::OpenForRollback(bool readOnly) {
  // Opening and closing the file take the engine lock, which comes first.
  StGlobalEngineLock engine;
  std::lock_guard lock(mLock);
  if (mState != kClosed) return false;
  mHeaderDamaged = false;
  if (!mFile->get_Exists()) return false;
  try {
    mFile->Open();
  } catch (xException const&) {
    return false;
  }
  if (mFile->get_IsReadOnly() && !readOnly) {
    Close();
    return false;
  }
  std::array<uint8_t, kJournalPageSize> page{};
  uint64_t const length = mFile->get_Length();
  bool valid = length >= kJournalPageSize &&
               mFile->Read(page.data(), 0, kJournalPageSize) == kJournalPageSize &&
               std::memcmp(page.data(), kMagic, sizeof kMagic) == 0;
  bool torn = false;
  if (valid) {
    uint64_t const crc = LoadOrdered<uint64_t>(page.data() + kHeaderCrcAt, mSwapped);
    valid = crc == 0 || crc == CRC32(page.data(), kHeaderCrcAt);
    // A header caught half written keeps its name but not its checksum. Every
    // byte behind it belongs to the run it was written for (a run begins and
    // ends by cutting the file back to the header), so its records are read
    // as far as the file goes: each one is checked on its own, and one that
    // was not complete ends the reading.
    torn = !valid && length > kJournalPageSize;
  }
  if (torn) {
    ResetMemory();
    mHeaderDamaged = true;
    Warn("Header of the rollback journal is invalid; its records are read as far as the file goes. ", mName);
    mUsedLength = length / kJournalPageSize * kJournalPageSize;
    mActive = 1;
    mState = kRollback;
    return true;
  }
  if (!valid) {
    ResetMemory();
    mHeaderDamaged = length > kJournalPageSize;
    Warn("Header of the rollback journal is invalid. ", mName);
    Close();
    return false;
  }
  ResetMemory();
  mUsedLength = LoadOrdered<uint64_t>(page.data() + 7, mSwapped);
  mServicePages = LoadOrdered<uint64_t>(page.data() + 15, mSwapped);
  mActive = page[23];
  mLastServiceEnd = LoadOrdered<uint64_t>(page.data() + 24, mSwapped);
  mState = kRollback;
  return true;
}

bool RollbackJournal::LoadServicePage(uint64_t offset, bool strict) {
  // A page the header does not count was never completed.
  if (offset < kJournalPageSize || offset % kJournalPageSize != 0 ||
      offset > mUsedLength - kJournalPageSize || mUsedLength < kJournalPageSize)
    return false;
  uint64_t const length = mFile->get_Length();
  if (offset + kJournalPageSize > length) {
    Warn("ServicePage of the rollback journal is invalid. ",
         mName + ". Service-page's offset is - " + std::to_string(offset) +
             ". Service-page's size is - 4096" + ". Journal file length is - " + std::to_string(length));
    if (strict) throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, mName.c_str());
    return false;
  }
  mCurrent = ServicePage{};
  mCurrent.mOffset = offset;
  ReadExact(mCurrent.mBytes.data(), offset, kJournalPageSize);
  uint8_t const* bytes = mCurrent.mBytes.data();
  if (bytes[0] != kServiceSign) {
    if (strict)
      ThrowDamaged("ServicePage of the rollback journal is invalid. " + mName +
                   ". Service-page's sign is wrong - " + std::string(1, static_cast<char>(bytes[0])) + ".");
    return false;
  }
  if (strict && LoadOrdered<uint32_t>(bytes + 32, mSwapped) !=
                    CRC32(bytes + kRecordsStart, kJournalPageSize - kRecordsStart))
    ThrowDamaged("ServicePage checksum failed. ");
  mCurrent.mNext = LoadOrdered<uint64_t>(bytes + 1, mSwapped);
  mCurrent.mPrev = LoadOrdered<uint64_t>(bytes + 9, mSwapped);
  mHasCurrent = true;
  return true;
}

bool RollbackJournal::HasVolume(uint16_t volume) const {
  return mHasVolume ? mHasVolume(volume) : volume < kJournaledVolumes;
}

bool RollbackJournal::IsRecordValid(JournalRecord const& record) const {
  if (record.mKind != JournalRecord::kPageImage && record.mKind != JournalRecord::kVolumeLength) return false;
  if (!HasVolume(record.mVolume)) return false;
  if (record.mKind == JournalRecord::kVolumeLength)
    return record.mJournalOffset == 0 && record.mChecksum == 0;
  return record.mVolumeOffset % kJournalPageSize == 0 && record.mJournalOffset != 0 &&
         record.mJournalOffset % kJournalPageSize == 0 && record.mJournalOffset < mFile->get_Length() &&
         record.mChecksum != 0;
}

JournalRecord const* RollbackJournal::ReadNextRecord() {
  std::lock_guard lock(mLock);
  mStoppedAtDamage = false;
  mStoppedAtUnknownVolume = false;
  if (mState != kRollback || mActive == 0) return nullptr;
  if (!mHasCurrent) {
    if (!LoadServicePage(kJournalPageSize, false)) return nullptr;
  } else if (kRecordsEnd - mCurrent.mCursor < kJournalRecordSize) {
    uint64_t const next = mCurrent.mNext;
    if (next == 0 || next >= mUsedLength) return nullptr;
    // Service pages only ever follow each other forward; a link back is damage.
    if (next <= mCurrent.mOffset) return Damaged();
    if (!LoadServicePage(next, false)) return Damaged();
  }
  uint8_t const* slot = mCurrent.mBytes.data() + mCurrent.mCursor;
  bool const empty = std::all_of(slot, slot + kJournalRecordSize, [](uint8_t b) { return b == 0; });
  JournalRecord record = JournalRecord::Decode(slot, mSwapped);
  mCurrent.mCursor += kJournalRecordSize;
  if (empty) return nullptr;
  if (!IsRecordValid(record)) {
    mStoppedAtUnknownVolume =
        (record.mKind == JournalRecord::kPageImage || record.mKind == JournalRecord::kVolumeLength) &&
        !HasVolume(record.mVolume);
    return Damaged();
  }
  if (record.mKind == JournalRecord::kPageImage) {
    // An image the header does not count, or one that does not match its
    // checksum, was never completed: the reading ends before it.
    if (record.mJournalOffset + kJournalPageSize > mUsedLength) return Damaged();
    if (mFile->Read(mImage.data(), record.mJournalOffset, kJournalPageSize) != kJournalPageSize) {
      // Of an image the file holds whole the read failed: taken for the
      // journal's end, it would leave the pages after it unrestored.
      if (record.mJournalOffset + kJournalPageSize <= mFile->get_Length())
        throw xOSFileError(ERR_OS_FILE_EOF, mName.c_str());
      return Damaged();
    }
    if (CRC32(mImage.data(), kJournalPageSize) != record.mChecksum) return Damaged();
    record.mData = mImage.data();
  }
  mRecord = record;
  return &mRecord;
}

void RollbackJournal::RestartReading() {
  std::lock_guard lock(mLock);
  Rewind();
  mStoppedAtDamage = false;
  mStoppedAtUnknownVolume = false;
}

JournalRecord const* RollbackJournal::Damaged() {
  mStoppedAtDamage = true;
  return nullptr;
}

bool RollbackJournal::Diagnose() {
  std::lock_guard lock(mLock);
  if (mState != kRollback || mActive == 0) return true;
  bool ok = true;
  try {
    uint64_t offset = kJournalPageSize;
    while (offset != 0 && offset < mUsedLength) {
      if (!LoadServicePage(offset, true)) break;
      bool end = false;
      for (uint32_t at = kRecordsStart; at + kJournalRecordSize <= kRecordsEnd; at += kJournalRecordSize) {
        uint8_t const* slot = mCurrent.mBytes.data() + at;
        if (std::all_of(slot, slot + kJournalRecordSize, [](uint8_t b) { return b == 0; })) {
          end = true;
          break;
        }
        JournalRecord const record = JournalRecord::Decode(slot, mSwapped);
        if (record.mKind == JournalRecord::kPageImage) {
          if (!IsRecordValid(record) || record.mJournalOffset + kJournalPageSize > mFile->get_Length())
            ThrowDamaged("DataPage of the rollback journal is invalid (CRC check failed). ");
          ReadExact(mImage.data(), record.mJournalOffset, kJournalPageSize);
          if (CRC32(mImage.data(), kJournalPageSize) != record.mChecksum)
            ThrowDamaged("DataPage of the rollback journal is invalid (CRC check failed). ");
        } else if (record.mKind == JournalRecord::kVolumeLength) {
          if (record.mChecksum != 0)
            ThrowDamaged("SizePage of the rollback journal is invalid (CRC check failed). ");
        } else {
          ThrowDamaged("Unknown kind of page in the rollback journal. ");
        }
      }
      if (end) break;
      if (mCurrent.mNext != 0 && mCurrent.mNext <= mCurrent.mOffset)
        ThrowDamaged("ServicePage of the rollback journal is invalid. ");
      offset = mCurrent.mNext;
    }
  } catch (xException const& error) {
    Warn("Rollback journal diagnose is FAILED. ",
         mName + ". Error: " + std::to_string(error.get_ErrorCode()) + ", " + error.what());
    ok = false;
  }
  Rewind();
  return ok;
}

void RollbackJournal::Close() {
  // Opening and closing the file take the engine lock, which comes first.
  StGlobalEngineLock engine;
  std::lock_guard lock(mLock);
  mState = kClosed;
  ResetMemory();
  mUnflushed = false;
  mEmptiedInDoubt = false;
  if (mFile->get_IsOpen()) mFile->Close();
}

void RollbackJournal::ThrowOut() {
  // Opening and closing the file take the engine lock, which comes first.
  StGlobalEngineLock engine;
  std::lock_guard lock(mLock);
  if (mState != kClosed || mFile->get_IsOpen()) Close();
  if (mFile->get_Exists()) mFile->ThrowOut();
}

}  // namespace tqr
