#include "zkernel/access/indexes/index_imp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/key_collation.h"
#include "zkernel/access/indexes/lock_scope.h"
#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/text/patterns/like_match.h"
#include "zkernel/text/strings/user_regex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/raw/raw_format.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

// The room of one key image: what CopyToIndex writes for the largest value.
// A raw value's bytes follow their length, so its image is longer than the
// bytes it holds.
uint32_t KeyImageSize(I_Value const& value) {
  uint32_t const allocated = value.get_Allocated();
  if (dynamic_cast<Value_Raw_imp const*>(&value)) return allocated + rawformat::VarIntSize(allocated);
  return allocated;
}

// One sequence for every index, so that no two states of any index share a
// stamp (a map made at one index's stamp must not match a rebuilt index).
uint64_t NextChangeStamp() {
  static std::atomic<uint64_t> stamps{0};
  return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool IsPresent(I_Value const* value) {
  return value && !value->get_IsNull();
}

bool IsNaNValue(I_Value const* value) {
  return IsPresent(value) && value->get_Category() == VALUE_CATEGORY::Real && std::isnan(value->get_Double());
}

}  // namespace

Index_Imp::Index_Imp(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                     String const& name, uint32_t option)
    : UnknownJoined<PageFile, I_Index>(std::move(file), kPageSize),
      mID(id),
      mName(name),
      mField(field),
      mOption(option),
      mKeyValue(value ? value->Clone(true) : nullptr),
      mKeySize(value ? KeyImageSize(*value) : 0),
      mChangeStamp(NextChangeStamp()) {
  if (!mKeyValue) throw xIndexError(ERR_INDEX_ERROR);
  mKeyType = mKeyValue->get_Type();
  mKeyIsReal = mKeyValue->get_Category() == VALUE_CATEGORY::Real;
}

Index_Imp::~Index_Imp() {
  mKindPage = nullptr;
  mCatalogPage = nullptr;
  mKeyPoints = nullptr;
  mSortMap = nullptr;
  mSchemaStorable.reset();
}

INTERFACE_ITEM const* Index_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Index::kInterfaceId, FaceOffset<I_Index>(this)},
                                          {1652, FaceOffset<I_PageFile>(this)},
                                          {I_LogicalFile::kInterfaceId, FaceOffset<I_LogicalFile>(this)},
                                          {1902, FaceOffset<I_Index>(this)},
                                          {0, 0}};
  return kTable;
}

[[noreturn]] void Index_Imp::ThrowIndexError(uint32_t code) const {
  std::u16string const name(mName.view());
  throw xIndexError(code, name.c_str());
}

I_Value const* Index_Imp::AsKey(I_Value const& value, smart_ptr<I_Value>& holder) const {
  if (value.get_IsNull() || value.get_Type() == mKeyType) return &value;
  holder = mKeyValue->Clone(false);
  holder->Assign(value);
  return holder.get();
}

void Index_Imp::Touch() {
  mChangeStamp = NextChangeStamp();
}

void Index_Imp::put_IsValid(bool valid) {
  // The header is read first, so that reading it later does not overrule
  // the mark given now, and so that the mark can be written into it.
  (void)get_IsValid();
  mValid = valid;
  Touch();
  StoreValidity();
}

void Index_Imp::MarkHalfChanged() {
  mValid = false;
  Touch();
  try {
    StoreValidity();
  } catch (xException const&) {
    // The change's own failure is the one its caller must hear. The mark
    // holds in memory and stays in the changed header, which the next
    // flush writes before any page.
  }
}

void Index_Imp::StoreValidity() {
  // A closed or thrown-out file has no header to mark: whoever opens or
  // makes it again decides anew.
  if (!get_IsOpen() || mInventoryPageCount == 0 || get_IsReadOnly()) return;
  uint32_t const state = mValid ? mHeader.mBuildState & ~IndexHeader::kBuildUnderway
                                : mHeader.mBuildState | IndexHeader::kBuildUnderway;
  if (state == mHeader.mBuildState) return;
  // The pages reach the file before the mark that vouches for them goes.
  if (mValid) PageFile::Flush();
  mHeader.mBuildState = state;
  mHeaderChanged = true;
  PageFile::Flush();
}

void Index_Imp::TakeValidityFromHeader() {
  // The file read is the truth about itself; an older file of real keys that
  // cannot be rebuilt is in order but where a NaN stands.
  bool const rules = mHeader.mKeyRules == get_ExpectedKeyRules() ||
                     (get_IsReadOnly() && mHeader.mKeyRules == get_KeyRulesBeforeRealOrder());
  mValid = (mHeader.mBuildState & IndexHeader::kBuildUnderway) == 0 && rules;
}

uint64_t Index_Imp::get_ExpectedKeyRules() const {
  if (!HoldsRealKeys(mKeyValue.get())) return 0;
  KeyRulesHash hash;
  TakeRealKeyOrder(hash);
  return hash.get_Rules();
}

bool Index_Imp::get_IsValid() const {
  if (get_IsOpen() && mInventoryPageCount == 0) {
    try {
      const_cast<Index_Imp*>(this)->InitOnOpen();
    } catch (xException const&) {
      // A header that cannot be read, or that was refused, vouches for no
      // key: the index is not valid, so that its owner builds it again. The
      // file stays unread, and a use that reads it reports the damage.
      return false;
    }
  }
  return mValid;
}

void Index_Imp::CheckValid() const {
  // A use reads the header itself, so that its damage is what it reports.
  if (get_IsOpen() && mInventoryPageCount == 0) const_cast<Index_Imp*>(this)->InitOnOpen();
  // The header is read now, or its failure went out above.
  if (!mValid) ThrowIndexError(ERR_INDEX_BUILD);
}

uint64_t Index_Imp::get_Size() const {
  return PageFile::get_Size() + (mSortMap ? mSortMap->get_Size() : 0);
}

// ---------------------------------------------------------------- sort map

smart_ptr<I_SM> Index_Imp::get_SortMap() const {
  return mSortMap;
}

void Index_Imp::put_SortMap(smart_ptr<I_SM> map) {
  mSortMap = std::move(map);
}

void Index_Imp::OpenSortMap(I_Field*) {
  if (!mSortMap) return;
  if (!mSortMap->get_Exists()) {
    mSortMap = nullptr;
    return;
  }
  if (!mSortMap->get_IsOpen()) mSortMap->Open();
}

void Index_Imp::DropSortMap(I_Field*) {
  if (!mSortMap || !mSortMap->get_Exists()) return;
  smart_ptr<I_SM> const map = std::move(mSortMap);
  if (map->get_IsOpen()) map->Close();
  map->ThrowOut();
}

void Index_Imp::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Read-only access for particular index");
}

// ---------------------------------------------------------------- life cycle

void Index_Imp::MakeNewPages() {
  if (mInventory) return;
  smart_ptr<Index_Page_Inventory> inventory(new Index_Page_Inventory(this));
  mInventory = inventory.get();
  put_InventoryPage(inventory);
  mCatalogPage = smart_ptr<Index_Page_Catalog>(new Index_Page_Catalog(this));
  mKindPage = MakeIndexPage();
  put_FilePage(mKindPage);
}

void Index_Imp::DestroyPages() {
  mInventory = nullptr;
  if (mKindPage) mKindPage->Clear();
  mCatalogPage = nullptr;
  mKindPage = nullptr;
  PageFile::DestroyPages();
}

void Index_Imp::Create() {
  CreateFile(false);
}

void Index_Imp::CreateForBuild() {
  CreateFile(true);
}

void Index_Imp::CreateFile(bool forBuild) {
  StDiagnoseLock lock;
  // Re-creating an open index: its file cannot be created over itself.
  if (get_IsOpen()) Close();
  BeginNewFile();
  // A header that failed its checks may have left its page size behind.
  mPageSize = kPageSize;
  mHeader = IndexHeader();
  mHeader.mKeyRules = get_ExpectedKeyRules();
  // The page file's first sync already carries the mark: no state of the
  // file on disk shows an empty index as whole while the build runs.
  if (forBuild) mHeader.mBuildState = IndexHeader::kBuildUnderway;
  if (mSortMap) mSortMap->Create();
  PageFile::Create();
  InitNewFile();
  mKeyPoints = MakeKeyPoints(mKeyValue.get(), get_NeedByteSwap());
  mPageValid = true;
  // An empty index misses nothing, unless a build is to fill it.
  mValid = !forBuild;
  Touch();
  WriteHeader();
  if (forBuild) PageFile::Flush();
}

void Index_Imp::InitNewFile() {
  MakeNewLogicalPage(1);
  mHeader.mSpecialPageCount = 1;
  mHeaderChanged = true;
}

void Index_Imp::Open() {
  Touch();
  PageFile::Open();
  // The header is read on first use.
  mInventoryPageCount = 0;
  mPhysicalPageCount = 0;
  mKeyPoints = nullptr;
  mPageValid = true;
}

void Index_Imp::Close() {
  if (mSortMap && mSortMap->get_IsOpen()) mSortMap->Close();
  PageFile::Close();
  mInventoryPageCount = 0;
  mPhysicalPageCount = 0;
  mKeyPoints = nullptr;
}

void Index_Imp::Flush() {
  StDiagnoseLock lock;
  PageFile::Flush();
  if (mSortMap && mSortMap->get_IsOpen()) mSortMap->Flush();
}

uint32_t Index_Imp::ReadHeader() {
  PageFile::ReadHeader();
  mHeader.mSpecialPageCount = Read_ulong(IndexHeader::kOffset);
  mHeader.mRecordCount = Read_ulong(IndexHeader::kOffset + 4);
  mHeader.mDistinctValueCount = Read_ulong(IndexHeader::kOffset + 8);
  mHeader.mKeyRules = Read_ullong(IndexHeader::kOffset + 12);
  mHeader.mBuildState = Read_ulong(IndexHeader::kOffset + 20);
  return static_cast<uint32_t>(IndexHeader::kOffset + IndexHeader::kSize);
}

uint32_t Index_Imp::WriteHeader() {
  static_assert(IndexHeader::kOffset == 8, "the index's words follow the page file's two");
  // The page file's words and the index's, one after the other: one write.
  // Marked until written, so that a flush after a failed write writes them.
  mHeaderChanged = true;
  uint8_t bytes[IndexHeader::kOffset + IndexHeader::kSize];
  StoreOrdered(bytes, mPageSize, mSwap);
  StoreOrdered(bytes + 4, mInventoryPageCount, mSwap);
  StoreOrdered(bytes + IndexHeader::kOffset, mHeader.mSpecialPageCount, mSwap);
  StoreOrdered(bytes + IndexHeader::kOffset + 4, mHeader.mRecordCount, mSwap);
  StoreOrdered(bytes + IndexHeader::kOffset + 8, mHeader.mDistinctValueCount, mSwap);
  StoreOrdered(bytes + IndexHeader::kOffset + 12, mHeader.mKeyRules, mSwap);
  StoreOrdered(bytes + IndexHeader::kOffset + 20, mHeader.mBuildState, mSwap);
  mIterator->put_Position(0);
  mIterator->Write(bytes, sizeof bytes);
  mHeaderChanged = false;
  return static_cast<uint32_t>(sizeof bytes);
}

void Index_Imp::InitOnOpen() {
  MakeNewPages();
  try {
    PageFile::InitOnOpen();
  } catch (...) {
    // A header that could not be taken leaves the file unread, so that no
    // later use works from its half-read counts.
    mInventoryPageCount = 0;
    mPhysicalPageCount = 0;
    throw;
  }
  // A header that the pages cannot bear is refused before any page is read;
  // the file stays unread, so every later use refuses it again. Keys that
  // are words of the values may outnumber the records they come from.
  bool const sound = mPageSize == kPageSize && mHeader.mSpecialPageCount == get_ExpectedSpecialPageCount() &&
                     mHeader.mSpecialPageCount <= get_LogicalPageCount() &&
                     (mHeader.mDistinctValueCount <= mHeader.mRecordCount || !get_KeysAreValues()) &&
                     get_PhysicalPageCount() >= get_MinPhysicalPageCount();
  if (!sound) {
    mInventoryPageCount = 0;
    mPhysicalPageCount = 0;
    ThrowIndexError(ERR_INDEX_CORRUPTED);
  }
  if (mKindPage) mKindPage->Clear();
  mKeyPoints = MakeKeyPoints(mKeyValue.get(), get_NeedByteSwap());
  mPageValid = true;
  TakeValidityFromHeader();
}

void Index_Imp::EnsureRead() {
  if (mInventoryPageCount == 0) InitOnOpen();
}

// ---------------------------------------------------------------- counters

bool Index_Imp::get_IsEmpty() const {
  return get_RecordCount() == 0;
}

uint32_t Index_Imp::get_SpecialPageCount() {
  EnsureRead();
  return mHeader.mSpecialPageCount;
}

uint32_t Index_Imp::get_DataPageCount() {
  EnsureRead();
  uint32_t const logical = get_LogicalPageCount();
  return logical > mHeader.mSpecialPageCount ? logical - mHeader.mSpecialPageCount : 0;
}

uint32_t Index_Imp::get_DistinctValueCount() {
  EnsureRead();
  return mHeader.mDistinctValueCount;
}

uint32_t Index_Imp::get_RecordCount() const {
  auto* self = const_cast<Index_Imp*>(this);
  if (get_IsOpen()) self->EnsureRead();
  return mHeader.mRecordCount;
}

bool Index_Imp::IsDataPage(uint32_t logical) {
  return logical > get_SpecialPageCount() && logical <= get_LogicalPageCount();
}

bool Index_Imp::IsSpecialPage(uint32_t logical) {
  return logical > 0 && logical <= get_SpecialPageCount();
}

bool Index_Imp::HasField(I_Field const* field) const {
  if (!field) return false;
  if (!mFields.empty()) return std::find(mFields.begin(), mFields.end(), field) != mFields.end();
  return field == mField;
}

void Index_Imp::Lock() {
  mSection.lock();
  ++mSectionDepth;
}

void Index_Imp::Unlock() {
  --mSectionDepth;
  mSection.unlock();
}

void Index_Imp::AddToRecordCount(int32_t delta) {
  StDiagnoseLock lock;
  EnsureRead();
  mHeader.mRecordCount = static_cast<uint32_t>(static_cast<int64_t>(mHeader.mRecordCount) + delta);
  mHeaderChanged = true;
  Touch();
}

void Index_Imp::InsertValues(I_Set const* set, uint32_t recID) {
  if (!set || set->get_IsEmpty()) return;
  smart_ptr<I_Value> key = mKeyValue->Clone(false);
  smart_ptr<I_SetIterator> items = set->MakeNewIterator();
  for (bool more = items->First(); more; more = items->Next()) {
    key->put_ULong(**items);
    Insert(key.get(), recID);
  }
}

void Index_Imp::InsertRecords(I_Value const* value, I_Set const* set) {
  if (!set || set->get_IsEmpty()) return;
  smart_ptr<I_SetIterator> items = set->MakeNewIterator();
  for (bool more = items->First(); more; more = items->Next()) Insert(value, **items);
}

void Index_Imp::Compact() {
  EnsureRead();
  for (uint32_t n = mHeader.mSpecialPageCount + 1; n <= get_LogicalPageCount(); ++n)
    LoadPageOrThrow(n, false);
}

void Index_Imp::Dump(I_OStream* stream) {
  if (!stream) return;
  EnsureRead();
  for (uint32_t n = mHeader.mSpecialPageCount + 1; n <= get_LogicalPageCount(); ++n) {
    LoadPageOrThrow(n, false);
    mKindPage->DumpPage(stream);
  }
}

// ---------------------------------------------------------------- locating

void Index_Imp::LoadPageOrThrow(uint32_t logical, bool addKeyPoints) {
  if (!mKindPage->LoadLogical(logical, addKeyPoints)) ThrowIndexError(ERR_INDEX_CORRUPTED);
}

void Index_Imp::Locate(SearchContext& context, bool addKeyPoints) {
  QuickLocate(context, addKeyPoints);
}

void Index_Imp::QuickLocate(SearchContext& context, bool addKeyPoints) {
  EnsureRead();
  if (context.mLowPage == 0) context.mLowPage = mHeader.mSpecialPageCount + 1;
  context.mHighPage = get_LogicalPageCount();
  if (context.mHighPage < context.mLowPage) {
    if (context.mForInsert) {
      AppendFirstPage(context, context.mLowPage);
      context.mHighPage = context.mLowPage;
    }
    return;
  }
  bool located = false;
  uint32_t const loaded = mKindPage->get_LogicalPage();
  bool const usesKeyPoints = gIndex_Opt2_Allowed && mKeyPoints && context.mComparedLength == 0;
  // A look-up asks the key points first: most of the time they name its one
  // page, and comparing the key with the page the last search left loaded,
  // at random far away, would touch that page for nothing. An insert
  // compares that page first, as its page search reads the comparison the
  // locate leaves.
  bool const pointsFirst = usesKeyPoints && !context.mForInsert && !context.mNearLoaded;
  uint32_t listedPage = 0;
  if (pointsFirst) {
    NarrowByKeyPoints(context);
    if (context.mLowListed) listedPage = context.mLowPage;
  }
  if (gIndex_Opt1_Allowed && mKindPage->get_IsLoaded() && mPageValid && context.mComparedLength == 0 &&
      loaded >= context.mLowPage && loaded <= context.mHighPage &&
      !(pointsFirst && context.mLowPage == context.mHighPage)) {
    mKindPage->Compare(context);
    if (context.mCompare == 0) {
      context.mLowPage = context.mHighPage = loaded;
      located = true;
    } else {
      NarrowByCurrentPage(context);
    }
  }
  if (!located && usesKeyPoints && !pointsFirst) NarrowByKeyPoints(context);
  // A look-up's page that the key points named is listed already: its load
  // adds no point.
  bool const listed = listedPage != 0 && context.mLowPage == listedPage && context.mHighPage == listedPage;
  if (located)
    LoadPageOrThrow(context.mLowPage, addKeyPoints);
  else
    SearchPages(context, addKeyPoints && !listed);
  // The page comparison that the key points spared also refused a data page
  // that claims no entry: an index keeps no empty data page.
  if (pointsFirst && !located && context.mLowPage == context.mHighPage && mKindPage->get_ValueCount() == 0)
    ThrowIndexError(ERR_INDEX_CORRUPTED);
}

void Index_Imp::NarrowByCurrentPage(SearchContext& context) {
  uint32_t const loaded = mKindPage->get_LogicalPage();
  if (context.mLowPage >= context.mHighPage || loaded < context.mLowPage || loaded > context.mHighPage)
    return;
  if (context.mCompare < 0)
    context.mHighPage = std::max(context.mLowPage, loaded - 1);
  else if (context.mCompare > 0)
    context.mLowPage = std::min(context.mHighPage, loaded + 1);
}

void Index_Imp::NarrowByKeyPoints(SearchContext& context) {
  mKeyPoints->NarrowBounds(context);
}

void Index_Imp::SearchPages(SearchContext& context, bool addKeyPoints) {
  while (context.mLowPage < context.mHighPage) {
    uint32_t const middle = (context.mLowPage + context.mHighPage) / 2 + 1;
    LoadPageOrThrow(middle, addKeyPoints);
    mKindPage->Compare(context);
    if (context.mCompare == 0) {
      context.mLowPage = context.mHighPage = middle;
      return;
    }
    if (context.mCompare < 0)
      context.mHighPage = middle - 1;
    else
      context.mLowPage = middle;
  }
  if (context.mHighPage < context.mLowPage) return;
  LoadPageOrThrow(context.mLowPage, addKeyPoints);
}

// Types whose sort-map keys are the values themselves; every other type's
// keys carry the flipped sign bit.
bool BulkKeysAreUnsigned(uint32_t type) {
  switch (type) {
    case kTypeByte:
    case kTypeUShort:
    case kTypeUMedium:
    case kTypeULong:
    case kTypeULLong:
    case kTypeTime:
      return true;
    default:
      return false;
  }
}

void Index_Imp::BuildFromSortedMap(MapSet& map) {
  StDiagnoseLock lock;
  EnsureRead();
  if (get_DataPageCount() != 0) ThrowIndexError(ERR_INDEX_BUILD);
  KeyRecID const* const first = map.begin();
  KeyRecID const* const last = map.end();
  for (KeyRecID const* pair = first; pair != last; ++pair) {
    if (pair->second == 0) ThrowIndexError(ERR_INDEX_BUILD);
    if (pair != first && pair[-1].first > pair->first) ThrowIndexError(ERR_INDEX_NOT_SORTED);
    if (pair != first && pair[-1].first == pair->first && get_IsUnique())
      ThrowIndexError(ERR_INDEX_UNIQUE_VIOLATION);
  }
  if (first == last) return;
  bool const plain = BulkKeysAreUnsigned(mKeyValue->get_Type());
  smart_ptr<I_Value> key = mKeyValue->Clone(false);
  smart_ptr<IndexIterator_Imp> iterator = get_IndexIterator();
  if (!iterator) ThrowIndexError(ERR_INDEX_BUILD);
  std::vector<uint32_t> ids;  // the run's record ids
  ChangePages([&] {
    BeginPageChange();
    for (KeyRecID const* run = first; run != last;) {
      KeyRecID const* runEnd = run + 1;
      while (runEnd != last && runEnd->first == run->first) ++runEnd;
      if (plain)
        key->put_ULong(run->first);
      else
        key->put_Long(static_cast<int32_t>(run->first ^ 0x80000000u));
      ids.clear();
      for (KeyRecID const* pair = run; pair != runEnd; ++pair) ids.push_back(pair->second);
      iterator->AppendRun(*key, ids.data(), static_cast<uint32_t>(ids.size()));
      ++mHeader.mDistinctValueCount;
      run = runEnd;
    }
  });
  // Added rather than set, so that NULLs counted before the build stay counted.
  mHeader.mRecordCount += static_cast<uint32_t>(last - first);
  mHeaderChanged = true;
  mPageValid = false;
  Touch();
}

bool Index_Imp::MakeKeyImage(I_Value const& key, std::vector<char>& image) const {
  image.assign(std::max<size_t>(mKeySize, key.get_ByteLengthForIndex()), 0);
  key.CopyToIndex(image.data(), get_NeedByteSwap());
  return true;
}

bool Index_Imp::AppendSortedValues(SortedValues& items) {
  size_t const count = items.get_Count();
  if (count == 0 || count > 0xFFFFFFFFu || !get_AppendsSortedValues() || !get_KeysAreValues()) return false;
  StDiagnoseLock lock;
  EnsureRead();
  if (get_DataPageCount() != 0 || mSortMap) return false;
  bool const unique = get_IsUnique() || get_HasUniqueKeys();
  bool const swap = get_NeedByteSwap();
  // First the runs, told by the index's own comparison of the images the
  // pages would hold, and each run's record ids in order; nothing is written
  // until every key is known to stand in order.
  std::vector<size_t> runEnds;
  std::vector<uint32_t> recIDs(count);
  // Whether every run's first item gives its key image.
  bool imaged = true;
  auto beginRun = [&](size_t n) { imaged = imaged && !items.KeyImageAt(n).empty(); };
  std::vector<char> previous, current;
  // The item whose image `previous` holds, none at first.
  size_t madeImage = count;
  size_t start = 0;
  auto endRun = [&](size_t end) {
    // Most keys are held by one record: nothing to order.
    if (end - start > 1)
      std::sort(recIDs.begin() + static_cast<std::ptrdiff_t>(start),
                recIDs.begin() + static_cast<std::ptrdiff_t>(end));
    // The same record twice would be one pair, counted once.
    for (size_t n = start + 1; n < end; ++n)
      if (recIDs[n - 1] == recIDs[n]) return false;
    runEnds.push_back(end);
    start = end;
    return true;
  };
  auto makeImage = [&](size_t n, std::vector<char>& image) {
    smart_ptr<I_Value> holder;
    return MakeKeyImage(*AsKey(items.ValueAt(n), holder), image);
  };
  for (size_t n = 0; n < count; ++n) {
    recIDs[n] = items.RecIDAt(n);
    if (recIDs[n] == 0 || items.IsNullAt(n)) return false;
    if (n == 0) {
      beginRun(0);
      continue;
    }
    // The sort may know already how neighbours rank: their values are made
    // only where it does not.
    int order = items.KeyOrderAt(n);
    if (order == SortedValues::kOrderUnknown) {
      if (madeImage != n - 1 && !makeImage(n - 1, previous)) return false;
      if (!makeImage(n, current)) return false;
      order = mKeyValue->CompareIndexValues(previous.data(), current.data(), swap);
      previous.swap(current);
      madeImage = n;
    }
    if (order > 0 || (order == 0 && unique)) return false;
    if (order < 0) {
      if (!endRun(n)) return false;
      beginRun(n);
    }
  }
  if (!endRun(count)) return false;
  smart_ptr<IndexIterator_Imp> iterator = get_IndexIterator();
  if (!iterator) return false;
  ChangePages([&] {
    BeginPageChange();
    // Pages made whole from the keys' images where the kind can, else
    // through its iterator, run by run.
    if (!imaged || !AppendImageRuns(items, runEnds, recIDs.data())) {
      size_t first = 0;
      for (size_t const end : runEnds) {
        smart_ptr<I_Value> holder;
        iterator->AppendRun(*AsKey(items.ValueAt(first), holder), recIDs.data() + first,
                            static_cast<uint32_t>(end - first));
        ++mHeader.mDistinctValueCount;
        first = end;
      }
      return;
    }
    mHeader.mDistinctValueCount += static_cast<uint32_t>(runEnds.size());
  });
  mHeader.mRecordCount += static_cast<uint32_t>(count);
  mHeaderChanged = true;
  mPageValid = false;
  Touch();
  return true;
}

void Index_Imp::AppendFirstPage(SearchContext& context, uint32_t logical) {
  BeginPageChange();
  mKindPage->OnInsertLogicalPage(logical);
  MakeNewLogicalPage(logical);
  LoadPageOrThrow(logical, false);
  std::fill(mKindPage->get_Data(), mKindPage->get_Data() + kPageSize, char{0});
  mKindPage->SetDirty();
  mKindPage->AttachData(mKindPage->get_Data(), false);
  context.mNewPage = true;
}

void Index_Imp::AppendDataPage(char const* bytes, uint32_t flags) {
  uint32_t const logical = get_LogicalPageCount() + 1;
  mKindPage->OnInsertLogicalPage(logical);
  MakeNewLogicalPageOf(logical, bytes);
  if (flags != 0) mInventory->put_Flags(logical, flags);
}

// ---------------------------------------------------------------- changes

namespace {

// While it lives, the page a change located changes in the cache's own
// bytes: made dirty in the cache as the scope begins, its old bytes handed
// to the journal, before the kind changes a byte of it, and no copy
// of 4 KB comes in nor goes back through the file. Only that page is held in
// place while the kind works: every other page it loads, and that page again
// once another was loaded, is a copy of its own, as the kinds mark most of
// their changes dirty only after they made them. Inserts use it, and so do
// single removals; removals run together in key order keep their copy: many
// fall on one page, which the copy serves at once where each would ask the
// cache again.
class StWritesInPlace {
 public:
  explicit StWritesInPlace(Page* page) : mPage(page), mLoadsWere(page->get_InPlaceLoads()) {
    mPage->put_InPlaceLoads(false);
    mPage->put_WritesInPlace(true);
    try {
      // Asked in full: a flush since the last change left the page clean.
      mPage->SetDirty();
    } catch (...) {
      Restore();
      throw;
    }
    mPage->put_DirtyHeld(true);
  }
  ~StWritesInPlace() { Restore(); }
  StWritesInPlace(StWritesInPlace const&) = delete;
  StWritesInPlace& operator=(StWritesInPlace const&) = delete;

 private:
  void Restore() {
    mPage->put_DirtyHeld(false);
    mPage->put_WritesInPlace(false);
    mPage->put_InPlaceLoads(mLoadsWere);
  }

  Page* mPage;
  bool mLoadsWere;
};

}  // namespace

void Index_Imp::Insert(I_Value const* value, uint32_t recID) {
  if (recID == 0) throw xIndexError(ERR_INDEX_ERROR);
  StDiagnoseLock lock;
  EnsureRead();
  Touch();
  if (InsertPair(value, recID)) {
    ++mHeader.mRecordCount;
    mHeaderChanged = true;
  }
}

bool Index_Imp::InsertPair(I_Value const* value, uint32_t recID) {
  if (!IsPresent(value)) return true;
  return ChangePages([&] {
    smart_ptr<I_Value> holder;
    SearchContext context;
    context.mValue = AsKey(*value, holder);
    context.mRecID = recID;
    context.mForInsert = true;
    {
      StPageInPlace inPlace(mKindPage.get());
      Locate(context, true);
    }
    if (!mKindPage->get_IsLoaded()) ThrowIndexError(ERR_INDEX_CORRUPTED);
    BeginPageChange();
    StWritesInPlace const writes(mKindPage.get());
    mKindPage->InsertPair(context);
    mHeader.mDistinctValueCount =
        static_cast<uint32_t>(static_cast<int64_t>(mHeader.mDistinctValueCount) + context.mDistinctDelta);
    mHeaderChanged = true;
    mStatistics.IncrementUnshared(Index_Statistics::kInserts);
    Touch();
    // A companion that cannot take the new pair no longer fits the index.
    if (mSortMap && !context.mUnchanged && !mSortMap->OnValueInserted(recID, context.mDistinctDelta > 0, 0))
      DropSortMap(mField);
    return !context.mUnchanged;
  });
}

void Index_Imp::Remove(I_Value const* value, uint32_t recID) {
  if (recID == 0) throw xIndexError(ERR_INDEX_ERROR);
  StDiagnoseLock lock;
  EnsureRead();
  if (mHeader.mRecordCount == 0) throw xIndexError(ERR_INDEX_ERROR);
  Touch();
  if (!IsPresent(value) || RemovePair(value, recID)) --mHeader.mRecordCount;
  mHeaderChanged = true;
}

uint32_t Index_Imp::RemoveOfKey(I_Value const& value, std::span<uint32_t const> recIDs) {
  uint32_t const recID = recIDs.front();
  if (recID == 0) throw xIndexError(ERR_INDEX_ERROR);
  StDiagnoseLock lock;
  EnsureRead();
  if (mHeader.mRecordCount == 0) throw xIndexError(ERR_INDEX_ERROR);
  Touch();
  // The count bounds the pairs taken as it would stop removals one by one.
  std::span<uint32_t const> const lower =
      recIDs.subspan(1, std::min<size_t>(recIDs.size() - 1, mHeader.mRecordCount - 1));
  uint32_t taken = 0;
  if (!IsPresent(&value) || RemovePair(&value, recID, lower, &taken)) mHeader.mRecordCount -= 1 + taken;
  mHeaderChanged = true;
  return 1 + taken;
}

bool Index_Imp::RemovePair(I_Value const* value, uint32_t recID, std::span<uint32_t const> lower,
                           uint32_t* lowerRemoved) {
  mStatistics.IncrementUnshared(Index_Statistics::kRemovals);
  return ChangePages([&] {
    smart_ptr<I_Value> holder;
    SearchContext context;
    context.mValue = AsKey(*value, holder);
    context.mRecID = recID;
    context.mLowerOfKey = lower;
    context.mNearLoaded = mRemovingInOrder;
    // The pages it loads join the key points, as an insert's do: a removal
    // of many keys would otherwise search the pages from the middle for each.
    // A removal of its own changes its page where the cache holds it, as an
    // insert does; removals in key order keep one copy for their run.
    bool const inPlace = !mRemovingInOrder;
    {
      StPageInPlace reads(inPlace ? mKindPage.get() : nullptr);
      if (!PlaceAtFoundEntry(context)) Locate(context, true);
    }
    if (!mKindPage->get_IsLoaded()) return false;
    BeginPageChange();
    std::optional<StWritesInPlace> writes;
    if (inPlace)
      writes.emplace(mKindPage.get());
    else
      mKindPage->SetDirty();
    mKindPage->RemovePair(context);
    if (lowerRemoved) *lowerRemoved = context.mLowerRemoved;
    Touch();
    mHeader.mDistinctValueCount =
        static_cast<uint32_t>(static_cast<int64_t>(mHeader.mDistinctValueCount) + context.mDistinctDelta);
    mHeaderChanged = true;
    return true;
  });
}

template <class SameKey, class KeyAt, class RecIDAt>
void Index_Imp::RemoveRunsOfKey(size_t count, SameKey const& sameKey, KeyAt const& keyAt,
                                RecIDAt const& recIDAt) {
  // A key's record ids go to its pages together: each page takes out those
  // of its list in one pass instead of a search and a shift of its slots
  // for each.
  std::vector<uint32_t> run;
  for (size_t first = 0; first < count;) {
    size_t end = first + 1;
    while (end < count && sameKey(end, first)) ++end;
    run.clear();
    for (size_t n = first; n < end; ++n) run.push_back(recIDAt(n));
    I_Value const& key = keyAt(first);
    for (size_t at = 0; at < run.size();) at += RemoveOfKey(key, std::span(run).subspan(at));
    first = end;
  }
}

void Index_Imp::RemoveKeys(std::span<RecordKey> keys) {
  if (keys.empty()) return;
  // Whole numbers are ordered as the numbers they hold, without a value's
  // comparison at each step; a null holds none.
  if (std::all_of(keys.begin(), keys.end(), [](RecordKey const& key) {
        return IsSignedWholeKey(key.value->get_Type()) && !key.value->get_IsNull();
      })) {
    std::vector<WholeKey> whole(keys.size());
    for (size_t n = 0; n < keys.size(); ++n) whole[n] = {keys[n].value->get_LLong(), keys[n].recID};
    RemoveWholeKeys(whole, *keys.front().value);
    return;
  }
  // The order only spares page loads.
  std::sort(keys.begin(), keys.end(), [](RecordKey const& a, RecordKey const& b) {
    int const order = a.value->Compare(*b.value);
    return order != 0 ? order > 0 : a.recID > b.recID;
  });
  mRemovingInOrder = true;
  struct InOrder {
    bool& flag;
    ~InOrder() { flag = false; }
  } const inOrder{mRemovingInOrder};
  if (!get_RemovesRunsOfKey()) {
    for (RecordKey const& key : keys) RemoveKey(*key.value, key.recID);
    return;
  }
  RemoveRunsOfKey(
      keys.size(), [&](size_t a, size_t b) { return keys[a].value->Compare(*keys[b].value) == 0; },
      [&](size_t n) -> I_Value const& { return *keys[n].value; }, [&](size_t n) { return keys[n].recID; });
}

namespace {

// Below this many keys a comparison sort costs less than the passes of a
// byte sort, each of which counts 256 digits.
constexpr size_t kByteSortKeys = 256;

// The keys by number and record id, both descending. Many are sorted a byte
// at a time, the record id's lowest first, each pass keeping the order of
// the last: a pass moves every key once, where a comparison sort of the
// tens of thousands of keys a dropped table leaves weighs each some fifteen
// times. Bytes that every key holds alike need no pass.
void SortDescending(std::span<I_Index::WholeKey> keys) {
  using Key = I_Index::WholeKey;
  if (keys.size() < kByteSortKeys) {
    std::sort(keys.begin(), keys.end(), [](Key const& a, Key const& b) {
      return a.number != b.number ? a.number > b.number : a.recID > b.recID;
    });
    return;
  }
  // The number's sign bit turned, so that its bytes order it as unsigned.
  auto const word = [](Key const& key, size_t part) {
    return part == 0 ? uint64_t{key.recID} : static_cast<uint64_t>(key.number) ^ (uint64_t{1} << 63);
  };
  std::vector<Key> spare(keys.size());
  Key* from = keys.data();
  Key* to = spare.data();
  for (size_t part = 0; part < 2; ++part) {
    uint64_t differ = 0;
    for (Key const& key : keys) differ |= word(key, part) ^ word(keys.front(), part);
    for (uint32_t shift = 0; shift < 64; shift += 8) {
      if (((differ >> shift) & 0xFF) == 0) continue;
      // Descending: the highest byte takes the first place.
      auto const digit = [&](Key const& key) { return 0xFF - ((word(key, part) >> shift) & 0xFF); };
      std::array<size_t, 256> starts{};
      for (size_t n = 0; n < keys.size(); ++n) ++starts[digit(from[n])];
      size_t sum = 0;
      for (size_t& start : starts) sum += std::exchange(start, sum);
      for (size_t n = 0; n < keys.size(); ++n) to[starts[digit(from[n])]++] = from[n];
      std::swap(from, to);
    }
  }
  if (from != keys.data()) std::copy(from, from + keys.size(), keys.data());
}

}  // namespace

void Index_Imp::RemoveWholeKeys(std::span<WholeKey> keys, I_Value const& like) {
  if (keys.empty()) return;
  SortDescending(keys);
  mRemovingInOrder = true;
  struct InOrder {
    bool& flag;
    ~InOrder() { flag = false; }
  } const inOrder{mRemovingInOrder};
  // One value carries each key in turn.
  smart_ptr<I_Value> value = like.Clone(true);
  if (!get_RemovesRunsOfKey()) {
    for (WholeKey const& key : keys) {
      value->put_LLong(key.number);
      RemoveKey(*value, key.recID);
    }
    return;
  }
  RemoveRunsOfKey(
      keys.size(), [&](size_t a, size_t b) { return keys[a].number == keys[b].number; },
      [&](size_t n) -> I_Value const& {
        value->put_LLong(keys[n].number);
        return *value;
      },
      [&](size_t n) { return keys[n].recID; });
}

bool Index_Imp::PlaceAtFoundEntry(SearchContext& context) {
  FoundEntry const found = std::exchange(mFound, FoundEntry{});
  if (found.logical == 0 || context.mRecID < found.firstRecID || context.mRecID > found.lastRecID)
    return false;
  // Pages may have come, gone or moved since: only a data page that holds
  // the pair at the place serves.
  if (found.logical <= get_SpecialPageCount() || found.logical > get_LogicalPageCount()) return false;
  return mKindPage->LoadLogical(found.logical, false) && mKindPage->PlaceAt(context, found.position);
}

// ---------------------------------------------------------------- searches

bool Index_Imp::ValueExists(I_Value const& value, uint32_t* count) {
  if (count) *count = 0;
  CheckValid();
  if (get_DataPageCount() == 0 || value.get_IsNull()) return false;
  mStatistics.IncrementUnshared(Index_Statistics::kValueExists);
  smart_ptr<I_Value> holder;
  StPageInPlace inPlace(mKindPage.get());
  return mKindPage->ValueExists(*AsKey(value, holder), count);
}

uint32_t Index_Imp::get_KeyRecordCount(I_Value const& value) const {
  uint32_t count = 0;
  const_cast<Index_Imp*>(this)->ValueExists(value, &count);
  return count;
}

bool Index_Imp::FindValueInto(I_Value const& value, RecIDSink& sink) {
  smart_ptr<I_Value> holder;
  I_Value const* key = AsKey(value, holder);
  // NaN equals nothing, another NaN included.
  if (IsNaNValue(key) || !ValueExists(*key, nullptr)) return false;
  StPageInPlace inPlace(mKindPage.get());
  mKindPage->FindValue(*key, sink);
  return true;
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(I_Value const& value, uint32_t maxRecID) {
  smart_ptr<I_Value> holder;
  I_Value const* key = AsKey(value, holder);
  if (IsNaNValue(key) || !ValueExists(*key, nullptr)) return nullptr;
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  RecIDSink sink{bits.get(), maxRecID};
  StPageInPlace inPlace(mKindPage.get());
  mKindPage->FindValue(*key, sink);
  mStatistics.IncrementUnshared(Index_Statistics::kValueSearches);
  return bits->get_IsEmpty() ? nullptr : bits;
}

void Index_Imp::RangeToBounds(Range const& range, RangeBounds& bounds) {
  smart_ptr<const I_Value> left = range.get_LeftValue();
  smart_ptr<const I_Value> right = range.get_RightValue();
  smart_ptr<I_Value> leftHolder, rightHolder;
  bounds.mEstimate = 0;
  // NaN keys sort above every number, yet a comparison with NaN is false:
  // a NaN bound holds nothing, and a range open above ends below the NaNs.
  bool const real = mKeyValue->get_Category() == VALUE_CATEGORY::Real;
  StPageInPlace inPlace(mKindPage.get());
  if (real && (IsNaNValue(left.get()) || IsNaNValue(right.get()))) {
    bounds.mLeft = PagePosition::Past();
    bounds.mRight = PagePosition{};
    return;
  }
  bounds.mLeft = IsPresent(left.get())
                     ? mKindPage->LeftPosition(*AsKey(*left, leftHolder), range.get_IsLeftIncluded(), 0)
                     : PagePosition{};
  if (IsPresent(right.get())) {
    bounds.mRight = mKindPage->RightPosition(*AsKey(*right, rightHolder), range.get_IsRightIncluded(), 0);
  } else if (real) {
    rightHolder = mKeyValue->Clone(false);
    rightHolder->put_Double(std::numeric_limits<double>::quiet_NaN());
    bounds.mRight = mKindPage->RightPosition(*rightHolder, false, 0);
  } else {
    bounds.mRight = PagePosition::Past();
  }
  if (bounds.mRight.mKind != PagePosition::kBefore && bounds.mLeft.mKind != PagePosition::kPast) {
    mKindPage->FillBounds(bounds);
    bounds.mEstimate = std::min(bounds.mEstimate, mHeader.mRecordCount);
  }
}

bool Index_Imp::FindRangeInto(Range const& range, RecIDSink& sink) {
  RangeBounds bounds;
  RangeToBounds(range, bounds);
  if (bounds.mEstimate == 0) return false;
  mStatistics.IncrementUnshared(Index_Statistics::kRangeSearches);
  StPageInPlace inPlace(mKindPage.get());
  return mKindPage->FindRange(sink, bounds);
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(Range const& range, uint32_t maxRecID) {
  CheckValid();
  if (get_DataPageCount() == 0) return nullptr;
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  RecIDSink sink{bits.get(), maxRecID};
  FindRangeInto(range, sink);
  return bits->get_IsEmpty() ? nullptr : bits;
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(RangeList const& ranges, uint32_t maxRecID) {
  CheckValid();
  if (get_DataPageCount() == 0) return nullptr;
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  RecIDSink sink{bits.get(), maxRecID};
  for (auto const& range : ranges)
    if (range) FindRangeInto(*range, sink);
  return bits->get_IsEmpty() ? nullptr : bits;
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(SearchValueList const& values, uint32_t maxRecID) {
  CheckValid();
  if (values.empty() || get_DataPageCount() == 0) return nullptr;
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  RecIDSink sink{bits.get(), maxRecID};
  for (auto const& value : values)
    if (value) FindValueInto(*value, sink);
  mStatistics.IncrementUnshared(Index_Statistics::kValueSearches);
  return bits->get_IsEmpty() ? nullptr : bits;
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(SearchValueList const& values, RangeList const& ranges,
                                          uint32_t maxRecID) {
  CheckValid();
  if (get_DataPageCount() == 0) return nullptr;
  if (values.empty()) return FindAsBitSet(ranges, maxRecID);
  if (ranges.empty()) return FindAsBitSet(values, maxRecID);
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  RecIDSink sink{bits.get(), maxRecID};
  size_t v = 0, r = 0;
  // Values and ranges come ascending; walking them together visits the
  // pages forwards.
  while (v < values.size() || r < ranges.size()) {
    bool takeValue = v < values.size() && (r >= ranges.size() || !ranges[r]);
    if (!takeValue && v < values.size() && ranges[r]) {
      smart_ptr<const I_Value> left = ranges[r]->get_LeftValue();
      takeValue = IsPresent(left.get()) && values[v] && values[v]->Compare(*left) <= 0;
    }
    if (takeValue) {
      if (values[v]) FindValueInto(*values[v], sink);
      ++v;
    } else {
      if (ranges[r]) FindRangeInto(*ranges[r], sink);
      ++r;
    }
  }
  mStatistics.IncrementUnshared(Index_Statistics::kValueSearches);
  return bits->get_IsEmpty() ? nullptr : bits;
}

smart_ptr<ArraySet> Index_Imp::FindAsArraySet(Range const& range, uint32_t limit) {
  CheckValid();
  if (get_DataPageCount() == 0) return nullptr;
  if (limit == 0xFFFFFFFFu) limit = mHeader.mRecordCount;
  RangeBounds bounds;
  RangeToBounds(range, bounds);
  if (bounds.mEstimate == 0 || limit == 0) return nullptr;
  smart_ptr<ArraySet> set(new ArraySet(std::min(limit, bounds.mEstimate)));
  RecIDSink sink{set.get(), 0xFFFFFFFFu, limit};
  mStatistics.IncrementUnshared(Index_Statistics::kRangeSearches);
  StPageInPlace inPlace(mKindPage.get());
  mKindPage->FindRange(sink, bounds);
  return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<ArraySet> Index_Imp::FindAsArraySet(I_Value const& value, uint32_t limit) {
  smart_ptr<I_Value> holder;
  I_Value const* key = AsKey(value, holder);
  // One search fills the set: it starts with room for one id and grows as
  // the key's list asks, so that a look-up of one key descends the index
  // once (sizing the set by the key's count would cost a descent of its
  // own). What the growth left spare goes: the set holds what was found.
  CheckValid();
  if (limit == 0 || get_DataPageCount() == 0 || key->get_IsNull() || IsNaNValue(key)) return nullptr;
  smart_ptr<ArraySet> set(new ArraySet(1));
  RecIDSink sink{set.get(), 0xFFFFFFFFu, limit};
  StPageInPlace inPlace(mKindPage.get());
  mKindPage->FindValue(*key, sink);
  mStatistics.IncrementUnshared(Index_Statistics::kValueSearches);
  if (set->get_IsEmpty()) return nullptr;
  if (set->get_MaxCount() > set->get_Count()) set->Resize(set->get_Count());
  return set;
}

uint32_t Index_Imp::FindInto(I_Value const& value, ArraySet& ids, uint32_t maxRecID, uint32_t limit) {
  ids.Empty();
  smart_ptr<I_Value> holder;
  I_Value const* key = AsKey(value, holder);
  CheckValid();
  // A key that is not NULL has the index's own type, so only a real index
  // asks for a NaN.
  if (limit == 0 || get_DataPageCount() == 0 || key->get_IsNull() ||
      (mKeyIsReal && std::isnan(key->get_Double())))
    return 0;
  RecIDSink sink{&ids, maxRecID, limit};
  StPageInPlace inPlace(mKindPage.get());
  mFound = FoundEntry{};
  mKindPage->FindValue(*key, sink);
  mStatistics.IncrementUnshared(Index_Statistics::kValueSearches);
  uint32_t const count = ids.get_Count();
  // The ids are ascending: a removal of a pair between them may start at
  // the entry the search noted.
  if (count != 0 && mFound.logical != 0) {
    mFound.firstRecID = ids.begin()[0];
    mFound.lastRecID = ids.begin()[count - 1];
  }
  return count;
}

uint32_t Index_Imp::FindFirstRecID(I_Value const& value) {
  smart_ptr<ArraySet> set = FindAsArraySet(value, 0xFFFFFFFFu);
  return set ? (*set)(1) : 0;
}

smart_ptr<ArraySet> Index_Imp::FindFirstN(uint32_t count, bool fromEnd) {
  CheckValid();
  if (fromEnd || get_DataPageCount() == 0) return nullptr;
  return FindAsArraySet(Range(), count);
}

template <class Test>
smart_ptr<BitSet> Index_Imp::ScanValues(uint32_t maxRecID, Test test) {
  CheckValid();
  if (get_DataPageCount() == 0) return nullptr;
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  smart_ptr<IndexIterator_Imp> iterator = get_IndexIterator();
  smart_ptr<I_Value> key = mKeyValue->Clone(false);
  bool matches = false;
  bool changed = true;
  for (uint32_t recID = iterator->First(); recID != 0; recID = iterator->Next(&changed)) {
    if (changed) {
      iterator->ReadValue(*key);
      matches = test(*key);
    }
    if (matches && recID <= maxRecID) bits->Append(recID);
  }
  return bits->get_IsEmpty() ? nullptr : bits;
}

smart_ptr<BitSet> Index_Imp::FindNotValue(I_Value const& value, uint32_t physicalCount) {
  // The keys' order holds a NaN equal to another, but a NaN differs from
  // every value, itself too, as the column's scan finds.
  if (mKeyIsReal && !value.get_IsNull() && std::isnan(value.get_Double()))
    return ScanValues(physicalCount, [](I_Value const& key) { return !key.get_IsNull(); });
  return ScanValues(physicalCount, [&](I_Value const& key) { return key.Compare(value) != 0; });
}

smart_ptr<ArraySet> Index_Imp::FindRangeAsArraySet(Range const& range, uint32_t physicalCount) {
  CheckValid();
  if (get_DataPageCount() == 0 || physicalCount == 0) return nullptr;
  RangeBounds bounds;
  RangeToBounds(range, bounds);
  if (bounds.mEstimate == 0) return nullptr;
  StPageInPlace inPlace(mKindPage.get());
  // A range of many keys is marked in a bit set, which costs a bit per table
  // record but gives its ids in order; below a thirty-second of the table an
  // array of the ids found costs less than those bits, however they are
  // ordered afterwards.
  if (bounds.mEstimate >= physicalCount / 32) {
    smart_ptr<BitSet> bits(new BitSet(physicalCount));
    RecIDSink sink{bits.get(), physicalCount};
    mStatistics.IncrementUnshared(Index_Statistics::kRangeSearches);
    mKindPage->FindRange(sink, bounds);
    return bits->get_IsEmpty() ? nullptr : smart_ptr<ArraySet>(new ArraySet(*bits, physicalCount));
  }
  smart_ptr<ArraySet> set(new ArraySet(bounds.mEstimate));
  RecIDSink sink{set.get(), physicalCount};
  mStatistics.IncrementUnshared(Index_Statistics::kRangeSearches);
  mKindPage->FindRange(sink, bounds);
  if (set->get_IsEmpty()) return nullptr;
  // The key lists come key by key, and a record listed under several keys
  // (the words of a text) is one member of the answer.
  set->Sort();
  uint32_t const count = static_cast<uint32_t>(std::unique(set->begin(), set->end()) - set->begin());
  if (count != set->get_MaxCount()) set->Resize(count);
  return set;
}

bool Index_Imp::FindRangeInKeyOrder(Range const& range, uint32_t physicalCount, bool descending,
                                    smart_ptr<ArraySet>& found) {
  if (!get_ListsInKeyOrder() || (descending && !get_HasUniqueKeys())) return false;
  CheckValid();
  found = nullptr;
  if (get_DataPageCount() == 0 || physicalCount == 0) return true;
  RangeBounds bounds;
  RangeToBounds(range, bounds);
  if (bounds.mEstimate == 0) return true;
  // The estimate counts whole pages and its room is zeroed: a short range
  // starts small, and a long one grows as it is read.
  constexpr uint32_t kFirstRoom = 256;
  smart_ptr<ArraySet> set(new ArraySet(std::min(bounds.mEstimate, kFirstRoom)));
  RecIDSink sink{set.get(), physicalCount};
  mStatistics.IncrementUnshared(Index_Statistics::kRangeSearches);
  StPageInPlace inPlace(mKindPage.get());
  mKindPage->FindRange(sink, bounds);
  if (set->get_IsEmpty()) return true;
  if (descending) std::reverse(set->begin(), set->end());
  found = set;
  return true;
}

smart_ptr<BitSet> Index_Imp::FindLike(String const& pattern, char16_t escape, bool caseInsensitive,
                                      uint32_t physicalCount) {
  // Matched as the field's scan matches its records, so that both find the
  // same records.
  String const wanted = caseInsensitive ? FoldCaseForLike(pattern) : pattern;
  return ScanValues(physicalCount, [&](I_Value const& key) {
    String const text = caseInsensitive ? FoldCaseForLike(key.get_String()) : key.get_String();
    return MatchLikePattern(text.c_str(), text.length(), wanted.c_str(), wanted.length(), escape) == 1;
  });
}

smart_ptr<BitSet> Index_Imp::FindRegEx(String const& pattern, uint32_t physicalCount) {
  // The same matching, by characters and under the step limit, as the
  // field's scan, so that both paths find the same records.
  UserRegex regex = CompileSearchRegex(pattern);
  return ScanValues(physicalCount, [&](I_Value const& key) {
    return !key.get_IsNull() && SearchRegexMatches(regex, key.get_String());
  });
}

// ---------------------------------------------------------------- diagnosis

bool Index_Imp::Diagnose(I_OStream* stream, int32_t level) {
  try {
    EnsureRead();
  } catch (xException const&) {
    // Reported below as a file that could not be read.
  }
  DiagnoseReport report(smart_ptr<I_OStream>(stream), level, 3, String("IndexFile"));
  bool const sound = DiagnoseFile(stream, level);
  report.mResult = sound ? 1 : 0;
  return sound;
}

bool Index_Imp::DiagnoseFile(I_OStream* stream, int32_t level) {
  if (mInventoryPageCount == 0) {
    if (stream && level > kVerbose_None) stream->put("(!) Page file is not open (corrupted).\n");
    return false;
  }
  if (mHeader.mKeyRules != get_ExpectedKeyRules()) {
    if (stream && level > kVerbose_None)
      stream->put(
          "(!) Index keys were made by other word rules, in another encoding, in another collation "
          "order or in another order of real numbers.\n");
    return false;
  }
  if (!mValid) {
    if (stream && level > kVerbose_None) stream->put("(!) Index build did not complete.\n");
    return false;
  }
  bool sound = false;
  try {
    sound = PageFile::Diagnose(stream, level);
  } catch (xException const&) {
    // A page that cannot be read is damage the diagnosis reports.
    sound = false;
  }
  if (sound && stream && level > kVerbose_Normal) stream->put("OK.");
  return sound;
}

bool Index_Imp::Diagnose_Pages(I_OStream* stream, int32_t level) {
  bool sound = true;
  uint32_t const last = get_LogicalPageCount();
  // The last key of the page before, while that page was sound: a search
  // trusts the keys to ascend across the pages as they do on each page.
  std::vector<char> before;
  bool hasBefore = false;
  for (uint32_t n = mHeader.mSpecialPageCount + 1; n <= last; ++n) {
    bool pageSound = false;
    try {
      if (mKindPage->LoadLogical(n, false)) {
        pageSound = mKindPage->DiagnoseSelf(stream, level);
        if (pageSound && hasBefore) pageSound = FollowsPageBefore(stream, level, n, before);
        if (pageSound && mKeyPoints) {
          std::vector<char> first;
          bool const hasFirst = mKindPage->GetFirstKey(first);
          pageSound = mKeyPoints->Diagnose(stream, level, n, hasFirst ? first.data() : nullptr,
                                           mInventory->IsFirstBig(n), mInventory->IsBig(n));
        }
        hasBefore = pageSound && mKindPage->GetLastKey(before);
      }
    } catch (xException const&) {
      // A page that cannot be read fails the walk.
      pageSound = false;
    }
    if (!pageSound) {
      sound = false;
      hasBefore = false;
      if (level == kVerbose_None) break;
    }
  }
  mKindPage->Clear();
  return sound;
}

bool Index_Imp::FollowsPageBefore(I_OStream* stream, int32_t level, uint32_t n,
                                  std::vector<char> const& before) {
  // A page that goes on with a big run holds the run's key again; any other
  // page begins above the key the page before ends with.
  bool const continuesRun = mInventory->IsBig(n) && !mInventory->IsFirstBig(n);
  std::vector<char> first;
  if (!(continuesRun ? mKindPage->GetLastKey(first) : mKindPage->GetFirstKey(first))) return true;
  int const order =
      mKeyValue->CompareIndexValues(before.data(), first.data(), LogicalFile_Imp::get_NeedByteSwap());
  if (continuesRun ? order == 0 : order < 0) return true;
  if (stream && level > kVerbose_Normal) stream->put("Pages have wrong order. ");
  return false;
}

}  // namespace tqr

namespace tqr {

void Index_Imp::AddToDistinctValueCount(int32_t delta) {
  StDiagnoseLock lock;
  EnsureRead();
  mHeader.mDistinctValueCount =
      static_cast<uint32_t>(static_cast<int64_t>(mHeader.mDistinctValueCount) + delta);
  mHeaderChanged = true;
  Touch();
}

}  // namespace tqr
