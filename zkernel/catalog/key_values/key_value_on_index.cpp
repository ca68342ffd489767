#include "zkernel/catalog/key_values/key_value_on_index.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/fields/zip_stream.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/key_values/key_value_iterator.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

constexpr int16_t kCompressionLevel = 9;
constexpr uint32_t kCompressionBuffer = 0x8000;
// No zlib stream inflates beyond this ratio: a larger stored length is damage.
constexpr uint64_t kMaxInflation = 1032;

enum EKeyValuePart : uint16_t {
  kPartMap = 0,
  kPartIndex = 1,
  kPartVarChar = 2,
  kPartCompanion = 3,
  kPartSegments = 4,
};

smart_ptr<I_Compressor> NewCompressor() {
  return smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
}

uint64_t LengthOf(I_LogicalFile const* file) {
  return file && file->get_IsOpen() ? file->get_Length() : 0;
}

void CloseIfOpen(I_LogicalFile* file) {
  if (file && file->get_IsOpen()) file->Close();
}

void CloseAndDelete(I_LogicalFile* file) {
  if (!file) return;
  if (file->get_IsOpen()) file->Close();
  if (file->get_Exists()) file->ThrowOut();
}

// The value's type inside a variant holder; a picture is never compressed.
bool IsPictureValue(Value_Variant const& holder) {
  return !holder.get_IsNull() && holder.get_VariantValueType() == kTypePicture;
}

String KeyReason(char const* text) {
  return String(text);
}

}  // namespace

KeyValue_OnIndex_imp::KeyValue_OnIndex_imp(I_Database* database, int32_t id, String name, bool inMemory)
    : mDatabase(database),
      mName(std::move(name)),
      mID(id),
      mInMemory(inMemory),
      mHolder(new Value_Variant_null(database)) {
  put_SchemaKind(ESchemaKind::kKeyValue);
  DbStorage* storage = database ? (get_DatabaseEx() ? get_DatabaseEx()->get_Storage() : nullptr) : nullptr;
  if (!storage || storage->get_IsInMemory()) mInMemory = true;
}

KeyValue_OnIndex_imp::~KeyValue_OnIndex_imp() = default;

I_DatabaseEx* KeyValue_OnIndex_imp::get_DatabaseEx() const {
  return dynamic_cast<I_DatabaseEx*>(mDatabase);
}

char16_t KeyValue_OnIndex_imp::get_KeyDelimiter() const {
  I_DatabaseEx* database = get_DatabaseEx();
  return database ? database->get_KeyDelimiter() : u':';
}

void KeyValue_OnIndex_imp::put_FileOwner(uint16_t fileClass, int32_t ownerId) {
  mFileClass = fileClass;
  mOwnerID = ownerId;
}

void KeyValue_OnIndex_imp::ThrowCorrupted(char const* function) const {
  ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, function, __LINE__, mName.getBufferUtf8());
}

// ---- files

smart_ptr<I_File> KeyValue_OnIndex_imp::MakePartFile(uint16_t part) {
  if (mInMemory) return smart_ptr<I_File>(new File_RAM());
  I_DatabaseEx* database = get_DatabaseEx();
  DbStorage* storage = database ? database->get_Storage() : nullptr;
  VolumeOnFile* volume = storage ? storage->get_Volume(1) : nullptr;
  if (!volume) throw xKeyValueError(ERR_KEYVALUE_ERROR);
  int32_t const owner = mFileClass == kKeyValueFileClass_Database ? mID : mOwnerID;
  return volume->CreateEmbeddedFile(KeyValueFileName(mFileClass, owner, mID, part));
}

void KeyValue_OnIndex_imp::MakeFiles() {
  if (mMap) return;
  CheckKeyValueFileID(mFileClass, mID, mName);
  smart_ptr<FileOfBits> map(new FileOfBits(MakePartFile(kPartMap), 1, kMapHeaderSize));
  smart_ptr<LogicalFile_Imp> companion(new LogicalFile_Imp(MakePartFile(kPartCompanion), 1));
  smart_ptr<VarCharFile> varChar(new VarCharFile(MakePartFile(kPartVarChar)));
  varChar->put_RefFile(companion);
  varChar->put_FieldInfo(0, mName.getBufferUtf8());
  smart_ptr<SegmentFile> segments(
      new SegmentFile(MakePartFile(kPartSegments), kSegmentSize, mName.getBufferUtf8()));
  smart_ptr<I_File> indexFile = MakePartFile(kPartIndex);
  mMap = map;
  mCompanion = companion;
  mVarChar = varChar;
  mSegments = segments;
  try {
    MakeKeyIndex(indexFile);
  } catch (...) {
    DropFiles();
    throw;
  }
}

void KeyValue_OnIndex_imp::DropFiles() {
  mMap = nullptr;
  mIndex = nullptr;
  mCompanion = nullptr;
  mVarChar = nullptr;
  mSegments = nullptr;
}

// Keys are made under the system's locale, not the database's: a key value
// keeps its locale counted, and the store's index and key holders living as
// long as the store would keep the database that owns the store alive.
//
// The index takes its ID from the database's counter of index IDs, as every
// index of the database does, so that no two of them share one.
void KeyValue_OnIndex_imp::MakeKeyIndex(smart_ptr<I_File> file) {
  smart_ptr<I_Value> prototype(
      internal::CreateValue_String(internal::kValueNullable, kKeyHolderLength, nullptr));
  I_DatabaseEx* database = get_DatabaseEx();
  int32_t const id = database ? database->GetNextIndexID(get_IsTemporary()) : 0;
  mIndex = smart_ptr<I_Index>(new Index_String(prototype.get(), nullptr, std::move(file), id,
                                               String("KeyValue_UniqueIndex"), 0, true));
}

void KeyValue_OnIndex_imp::ReadMapHeader() {
  mPairCount = mMap->Read_ulong(0);
  mLastRecID = mMap->Read_ulong(4);
}

void KeyValue_OnIndex_imp::WriteMapHeader() {
  mMap->Write_ulong(0, mPairCount);
  mMap->Write_ulong(4, mLastRecID);
}

// ---- storage

bool KeyValue_OnIndex_imp::get_Exists() const {
  StGlobalEngineLock lock;
  return mIndex && mIndex->get_LogicalFile()->get_Exists();
}

bool KeyValue_OnIndex_imp::get_IsOpen() const {
  StGlobalEngineLock lock;
  return mIndex && mIndex->get_IsOpen();
}

bool KeyValue_OnIndex_imp::get_IsReadOnly() const {
  StGlobalEngineLock lock;
  if (!mDatabase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited KeyValue");
  return mDatabase->get_IsReadOnly();
}

void KeyValue_OnIndex_imp::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular KeyVaule");
}

uint64_t KeyValue_OnIndex_imp::get_Size() const {
  StGlobalEngineLock lock;
  return LengthOf(mMap.get()) + (mIndex ? LengthOf(mIndex->get_LogicalFile()) : 0) +
         LengthOf(mCompanion.get()) + LengthOf(mVarChar.get()) + LengthOf(mSegments.get());
}

void KeyValue_OnIndex_imp::Create() {
  StGlobalEngineLock lock;
  MakeFiles();
  mMap->Create();
  mIndex->get_LogicalFile()->Create();
  mCompanion->Create();
  mVarChar->Create();
  mSegments->Create();
  WriteMapHeader();
}

void KeyValue_OnIndex_imp::Open() {
  StGlobalEngineLock lock;
  MakeFiles();
  try {
    OpenFiles();
  } catch (xException const&) {
    // A store that cannot be opened stays closed, with nothing read from
    // its damaged files left to act on.
    mPairCount = 0;
    mLastRecID = 0;
    for (I_LogicalFile* file :
         {static_cast<I_LogicalFile*>(mMap.get()), mIndex->get_LogicalFile(),
          static_cast<I_LogicalFile*>(mCompanion.get()), static_cast<I_LogicalFile*>(mVarChar.get()),
          static_cast<I_LogicalFile*>(mSegments.get())}) {
      try {
        CloseIfOpen(file);
      } catch (xException const&) {  // the open's own error is the one the caller hears of
      }
    }
    DropFiles();
    throw;
  }
}

void KeyValue_OnIndex_imp::OpenFiles() {
  mMap->Open();
  mIndex->Open();
  mCompanion->Open();
  mVarChar->Open();
  mSegments->Open();
  // Headers that cannot describe their files would send every later read
  // through pages and segments that are not there.
  if (!VarCharHeaderFits(*mVarChar) || mSegments->get_SegmentSize() != kSegmentSize)
    ThrowCorrupted("tqr::KeyValue_OnIndex_imp::Open");
  if (mMap->get_Length() < kMapHeaderSize) ThrowCorrupted("tqr::KeyValue_OnIndex_imp::Open");
  uint32_t const pairs = mMap->Read_ulong(0);
  uint32_t const last = mMap->Read_ulong(4);
  // The header is damage when it claims more than the map can record.
  if (pairs > last || (mMap->get_Length() - kMapHeaderSize) * 8 < last || mIndex->get_KeyCount() != pairs)
    ThrowCorrupted("tqr::KeyValue_OnIndex_imp::Open");
  mPairCount = pairs;
  mLastRecID = last;
}

bool VarCharHeaderFits(VarCharFile& file) {
  if (!file.get_IsOpen()) return false;
  uint64_t const length = file.get_Length();
  uint32_t const pageSize = file.get_PageSize();
  if (pageSize == 0 || length < uint64_t{pageSize} * 2 || (length - pageSize) % pageSize != 0) return false;
  uint32_t const stored = file.Read_ulong(0);
  uint32_t const inventory = file.Read_ulong(4);
  return stored == pageSize && inventory >= 1 && uint64_t{inventory} <= (length - pageSize) / pageSize;
}

void KeyValue_OnIndex_imp::Close() {
  StGlobalEngineLock lock;
  std::vector<I_LogicalFile*> const files = {mMap.get(), mIndex ? mIndex->get_LogicalFile() : nullptr,
                                             mCompanion.get(), mVarChar.get(), mSegments.get()};
  // Every file closes, also after one that could not write what the store
  // keeps; the first failure is the one the caller hears of.
  std::exception_ptr failure;
  auto attempt = [&failure](auto const& step) {
    try {
      step();
    } catch (xException const&) {
      if (!failure) failure = std::current_exception();
    }
  };
  if (mMap && mMap->get_IsOpen() && !(mDatabase && mDatabase->get_IsReadOnly()))
    attempt([this] { WriteMapHeader(); });
  for (I_LogicalFile* file : files) {
    if (!file || !file->get_IsOpen()) continue;
    attempt([file] { file->Close(); });
    // Pages that a file could not write go unwritten, or the volume would
    // try them again as it closes, and with it every close after.
    if (file->get_IsOpen())
      if (auto* embedded = dynamic_cast<File_Embedded_OnFile*>(file->get_FileStorage().get())) {
        embedded->DropCachedPages();
        attempt([file] { file->Close(); });
      }
  }
  DropFiles();
  if (failure) std::rethrow_exception(failure);
}

void KeyValue_OnIndex_imp::Flush() {
  StGlobalEngineLock lock;
  if (mInMemory || !mMap || !mMap->get_IsOpen()) return;
  WriteMapHeader();
  mMap->Flush();
  if (mIndex && mIndex->get_IsOpen()) mIndex->get_LogicalFile()->Flush();
  if (mCompanion->get_IsOpen()) mCompanion->Flush();
  if (mVarChar->get_IsOpen()) mVarChar->Flush();
  if (mSegments->get_IsOpen()) mSegments->Flush();
}

void KeyValue_OnIndex_imp::ThrowOut() {
  StGlobalEngineLock lock;
  mPairCount = 0;
  mLastRecID = 0;
  // A closed store has dropped its file objects: its files are found again to go.
  MakeFiles();
  if (mMap->get_IsOpen()) WriteMapHeader();
  CloseAndDelete(mMap.get());
  if (mIndex) CloseAndDelete(mIndex->get_LogicalFile());
  CloseAndDelete(mCompanion.get());
  CloseAndDelete(mVarChar.get());
  CloseAndDelete(mSegments.get());
  DropFiles();
}

// ---- compression

void KeyValue_OnIndex_imp::put_Compressed(bool compressed) {
  StGlobalEngineLock lock;
  ThrowIfSchemaReadOnly();
  if (compressed == get_Compressed()) return;
  if (compressed) {
    mCompressor = NewCompressor();
    CompressAll();
  } else {
    DecompressAll();
    mCompressor = nullptr;
  }
  WriteCompressedProperty(compressed);
}

void KeyValue_OnIndex_imp::WriteCompressedProperty(bool on) {
  if (!get_IsTemporary() && get_IsStored()) WriteSchemaInt(kKeyValueCompressedRow, on ? 1 : 0);
}

std::vector<uint32_t> KeyValue_OnIndex_imp::RecIDsInKeyOrder() {
  std::vector<uint32_t> recIDs;
  auto* index = dynamic_cast<Index_Imp*>(mIndex.get());
  if (!index || mPairCount == 0) return recIDs;
  smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
  // A damaged index cannot lead the walk round for ever.
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
    if (recIDs.size() > mLastRecID) ThrowCorrupted("tqr::KeyValue_OnIndex_imp::RecIDsInKeyOrder");
    recIDs.push_back(recID);
  }
  return recIDs;
}

void KeyValue_OnIndex_imp::CompressAll() {
  std::vector<uint32_t> const recIDs = RecIDsInKeyOrder();
  size_t done = 0;
  try {
    for (; done < recIDs.size(); ++done) CompressRecord(recIDs[done]);
  } catch (...) {
    while (done > 0) DecompressRecord(recIDs[--done]);
    mCompressor = nullptr;
    if (mDatabase && mDatabase->get_IsOpen()) WriteCompressedProperty(false);
    throw;
  }
}

void KeyValue_OnIndex_imp::DecompressAll() {
  std::vector<uint32_t> const recIDs = RecIDsInKeyOrder();
  size_t done = 0;
  try {
    for (; done < recIDs.size(); ++done) DecompressRecord(recIDs[done]);
  } catch (...) {
    while (done > 0) CompressRecord(recIDs[--done]);
    if (mDatabase && mDatabase->get_IsOpen()) WriteCompressedProperty(true);
    throw;
  }
}

void KeyValue_OnIndex_imp::CompressRecord(uint32_t recID) {
  uint32_t const first = GetFirstSegment(recID);
  if (first == 0 || mSegments->get_OwnerFlag(first)) return;
  std::vector<char> const bytes = ReadChain(first);
  smart_ptr<Value_Variant> copy(new Value_Variant_null(mDatabase));
  copy->put_Data(reinterpret_cast<uint8_t const*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  copy->put_IsNull(false);
  if (IsPictureValue(*copy)) return;
  try {
    WriteChain(recID, bytes.data(), static_cast<uint32_t>(bytes.size()), true, first);
  } catch (...) {
    WriteChain(recID, bytes.data(), static_cast<uint32_t>(bytes.size()), false, 0);
    throw;
  }
}

void KeyValue_OnIndex_imp::DecompressRecord(uint32_t recID) {
  uint32_t const first = GetFirstSegment(recID);
  if (first == 0 || !mSegments->get_OwnerFlag(first)) return;
  std::vector<char> const bytes = ReadChain(first);
  try {
    WriteChain(recID, bytes.data(), static_cast<uint32_t>(bytes.size()), false, first);
  } catch (...) {
    WriteChain(recID, bytes.data(), static_cast<uint32_t>(bytes.size()), true, 0);
    throw;
  }
}

// ---- records

std::vector<char> KeyValue_OnIndex_imp::ReadRecord(uint32_t recID) {
  if (!mVarChar || recID == 0 || recID > mLastRecID) return {};
  std::vector<char> record(mVarChar->get_PageSize());
  record.resize(mVarChar->ReadValue(recID, record.data(), static_cast<uint32_t>(record.size())));
  return record;
}

uint32_t KeyValue_OnIndex_imp::GetFirstSegment(uint32_t recID) {
  if (recID == 0) return 0;
  // A record that cannot be read names no chain; the caller goes on without one.
  try {
    std::vector<char> const record = ReadRecord(recID);
    uint64_t first = 0;
    if (!ParseImageReference(record.data(), static_cast<uint32_t>(record.size()), first) ||
        first > UINT32_MAX)
      return 0;
    return static_cast<uint32_t>(first);
  } catch (xException const&) {
    return 0;
  }
}

std::vector<char> KeyValue_OnIndex_imp::ReadChain(uint32_t first) {
  SegmentFile& file = *mSegments;
  if (first == 0 || first > file.get_SegmentCount()) ThrowCorrupted("tqr::KeyValue_OnIndex_imp::ReadChain");
  SegmentFile::Segment const head = file.ReadSegmentHeader(first);
  if (head.mPrevSegment != 0 || head.mFirstSegment != first)
    ThrowCorrupted("tqr::KeyValue_OnIndex_imp::ReadChain");
  // Lengths come from the file: none may ask for more than the chain can hold.
  uint64_t const stored = file.get_RecordLength(first);
  if (stored > uint64_t{file.get_SegmentCount()} * file.get_Payload())
    ThrowCorrupted("tqr::KeyValue_OnIndex_imp::ReadChain");
  std::vector<char> bytes(stored);
  if (!bytes.empty()) file.ReadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), first);
  if (!file.get_OwnerFlag(first)) return bytes;
  uint32_t const length = file.get_OwnerLength(first);
  if (length > stored * kMaxInflation + 64) ThrowCorrupted("tqr::KeyValue_OnIndex_imp::ReadChain");
  // A chain compressed before the store was switched off reads with a compressor of its own.
  smart_ptr<I_Compressor> compressor = mCompressor ? mCompressor : NewCompressor();
  std::vector<char> raw(length);
  if (UncompressStream(*compressor, bytes, raw.data(), length) != length)
    ThrowCorrupted("tqr::KeyValue_OnIndex_imp::ReadChain");
  return raw;
}

void KeyValue_OnIndex_imp::WriteChain(uint32_t recID, char const* bytes, uint32_t size, bool compress,
                                      uint32_t old) {
  std::vector<char> stream;
  char const* data = bytes;
  uint32_t count = size;
  if (compress) {
    smart_ptr<I_Compressor> compressor = mCompressor ? mCompressor : NewCompressor();
    stream = CompressToStream(*compressor, bytes, size);
    data = stream.data();
    count = static_cast<uint32_t>(stream.size());
  }
  uint32_t const first = mSegments->WriteRecord(data, count, old);
  mSegments->put_OwnerLength(first, compress ? size : 0);
  mSegments->put_OwnerFlag(first, compress ? 1 : 0);
  if (first != old || old == 0) {
    std::vector<char> const reference = MakeImageReference(first);
    mVarChar->WriteValue(recID, reference.data(), static_cast<uint32_t>(reference.size()));
  }
}

void KeyValue_OnIndex_imp::WriteValue(uint32_t recID, Value_Variant const& holder) {
  uint32_t const old = recID <= mLastRecID ? GetFirstSegment(recID) : 0;
  if (holder.get_IsNull()) {
    mVarChar->WriteValue(recID, nullptr, 0);
    if (old != 0) mSegments->DeleteRecord(old);
    return;
  }
  auto const size = holder.get_ByteLength();
  char const* bytes = holder.begin();
  uint64_t probe = 0;
  if (size <= kMaxInlineValue && !ParseImageReference(bytes, size, probe)) {
    mVarChar->WriteValue(recID, bytes, size);
    // The record no longer names the chain: a failure before this leaves it named.
    if (old != 0) mSegments->DeleteRecord(old);
    return;
  }
  WriteChain(recID, bytes, size, mCompressor && !IsPictureValue(holder), old);
}

void KeyValue_OnIndex_imp::ReadValue(uint32_t recID, Value_Variant& holder) {
  std::vector<char> record = ReadRecord(recID);
  uint64_t first = 0;
  if (ParseImageReference(record.data(), static_cast<uint32_t>(record.size()), first)) {
    if (first > UINT32_MAX) ThrowCorrupted("tqr::KeyValue_OnIndex_imp::ReadValue");
    record = ReadChain(static_cast<uint32_t>(first));
  }
  if (record.empty()) {
    holder.put_IsNull(true);
    return;
  }
  holder.put_Data(reinterpret_cast<uint8_t const*>(record.data()), static_cast<uint32_t>(record.size()));
  holder.put_IsNull(false);
}

void KeyValue_OnIndex_imp::LowerLastRecID(uint32_t recID) {
  if (recID != mLastRecID) return;
  uint32_t last = 0;
  for (uint32_t n = recID; n > 1;)
    if (mMap->get_Bit(--n)) {
      last = n;
      break;
    }
  mLastRecID = last;
  mVarChar->SetRecordCount(last);
  mMap->put_BitCount(last);
}

void KeyValue_OnIndex_imp::ReleaseRecord(uint32_t recID) {
  mHolder->put_IsNull(true);
  WriteValue(recID, *mHolder);
  mMap->put_Bit(recID, false);
  LowerLastRecID(recID);
  if (mPairCount > 0) --mPairCount;
  WriteMapHeader();
}

// ---- keys

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeNewKeyByStructure() {
  StGlobalEngineLock lock;
  return smart_ptr<I_Value>(internal::CreateValue_String(internal::kValueNullable, 0, nullptr));
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeNewKeyHolder() {
  return smart_ptr<I_Value>(
      internal::CreateValue_String(internal::kValueNullable, kKeyHolderLength, nullptr));
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeKeyFromString(String const& text) {
  smart_ptr<I_Value> key(
      internal::CreateValue_String(internal::kValueNullable, std::max(text.length(), 1), nullptr));
  key->put_String(text);
  return key;
}

String KeyValue_OnIndex_imp::KeyToString(I_Value const* key) {
  return key ? key->get_String() : String();
}

void KeyValue_OnIndex_imp::CheckKey(I_Value const* key) {
  auto refuse = [&](char const* reason) {
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), KeyToString(key).c_str(),
                         KeyReason(reason).c_str());
  };
  if (!key || key->get_IsNull()) {
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), u"", u"Key must not be NULL.");
  }
  if (key->get_Type() != kTypeString) refuse("Key must be a varchar value.");
  int32_t const length = key->get_String().length();
  if (length == 0) refuse("Key must not be empty.");
  if (static_cast<uint32_t>(length) > kMaxKeyLength) {
    String reason("Key length must be less than ");
    String number;
    number.setULLong(kMaxKeyLength);
    reason += number;
    reason += " chars.";
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), KeyToString(key).c_str(), reason.c_str());
  }
}

void KeyValue_OnIndex_imp::InitKeyStructure(smart_ptr<KeyStructure> structure) {
  StGlobalEngineLock lock;
  if (structure)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                        "Default KeyValue cannot be inited by Key with structure. Use KeyValue WithKey.");
  InitDefaultKeyStructure();
}

void KeyValue_OnIndex_imp::InitDefaultKeyStructure() {
  smart_ptr<KeyStructure> structure(new KeyStructure(1));
  structure->Append(kTypeVarChar);
  mKeyStructure = structure;
}

uint32_t KeyValue_OnIndex_imp::AllocRecIDForKey(I_Value const& key, bool& isNew) {
  uint32_t const found = GetRecIDByKey(&key);
  if (found != 0) {
    isNew = false;
    return found;
  }
  isNew = true;
  if (mPairCount == mLastRecID) return mPairCount + 1;
  mMap->put_Cursor(0);
  uint32_t const free = mMap->FirstClearBit();
  // A map that claims fewer free numbers than the counts say is damage.
  if (free == 0 || free > mLastRecID) ThrowCorrupted("tqr::KeyValue_OnIndex_imp::AllocRecIDForKey");
  return free;
}

uint32_t KeyValue_OnIndex_imp::GetRecIDByKey(I_Value const* key) {
  if (!key || key->get_IsNull() || !mIndex || mPairCount == 0) return 0;
  // No text longer than a key may be can be stored: it finds nothing.
  if (key->get_Type() == kTypeString && static_cast<uint32_t>(key->get_String().length()) > kMaxKeyLength)
    return 0;
  smart_ptr<BitSet> found = mIndex->FindValue(*key, mLastRecID);
  if (!found) return 0;
  smart_ptr<I_SetIterator> walk = found->MakeNewIterator();
  return walk->First() ? **walk : 0;
}

// ---- pairs

void KeyValue_OnIndex_imp::RequireOpen() const {
  if (!mIndex || !mIndex->get_IsOpen() || !mMap || !mMap->get_IsOpen())
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mName.c_str());
}

void KeyValue_OnIndex_imp::InsertPair(I_Value const* key, Value_Variant const& holder) {
  if (!key || key->get_IsNull()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "NULL as key");
  RequireOpen();
  bool isNew = false;
  uint32_t const recID = AllocRecIDForKey(*key, isNew);
  if (!isNew) throw xKeyValueError(ERR_KEYVALUE_NOT_UNIQUE_KEY, mName.c_str(), KeyToString(key).c_str());
  mIndex->InsertKey(*key, recID);
  try {
    WriteValue(recID, holder);
  } catch (...) {
    // A key without its value would name whatever the record held before.
    mIndex->RemoveKey(*key, recID);
    throw;
  }
  mMap->put_Bit(recID, true);
  ++mPairCount;
  mLastRecID = std::max(mLastRecID, recID);
  WriteMapHeader();
  NotePairAdded(*key);
}

void KeyValue_OnIndex_imp::UpdatePair(I_Value const* key, Value_Variant const& holder) {
  RequireOpen();
  uint32_t const recID = GetRecIDByKey(key);
  if (recID == 0) throw xKeyValueError(ERR_KEYVALUE_KEY_NOT_FOUND, mName.c_str(), KeyToString(key).c_str());
  NotePairChanging(*key, recID);
  WriteValue(recID, holder);
}

void KeyValue_OnIndex_imp::UpsertPair(I_Value const* key, Value_Variant const& holder) {
  RequireOpen();
  if (uint32_t const recID = GetRecIDByKey(key)) {
    NotePairChanging(*key, recID);
    WriteValue(recID, holder);
  } else
    InsertPair(key, holder);
}

Value_Variant* KeyValue_OnIndex_imp::GetPair(I_Value const* key) {
  uint32_t const recID = GetRecIDByKey(key);
  if (recID == 0) return nullptr;
  ReadValue(recID, *mHolder);
  return mHolder.get();
}

Value_Variant* KeyValue_OnIndex_imp::GetValueByRecID(uint32_t recID) {
  if (recID == 0) return nullptr;
  ReadValue(recID, *mHolder);
  return mHolder.get();
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::Get(String const& key) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> made = MakeKeyFromString(key);
  return Get(made.get());
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::Get(I_Value const* key) {
  StGlobalEngineLock lock;
  Value_Variant* holder = GetPair(key);
  if (!holder) return nullptr;
  if (holder->get_IsNull()) return smart_ptr<I_Value>(holder);
  return holder->get_VariantValue();
}

namespace {

void FillHolder(Value_Variant& holder, I_Value const* value) {
  if (!value || value->get_IsNull()) {
    holder.put_IsNull(true);
    return;
  }
  holder.put_IsNull(false);
  holder.put_VariantValue(smart_ptr<I_Value const>(value));
}

}  // namespace

void KeyValue_OnIndex_imp::Insert(String const& key, I_Value const* value) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> made = MakeKeyFromString(key);
  Insert(made.get(), value);
}

void KeyValue_OnIndex_imp::Insert(I_Value const* key, I_Value const* value) {
  StGlobalEngineLock lock;
  CheckKey(key);
  FillHolder(*mHolder, value);
  InsertPair(key, *mHolder);
}

void KeyValue_OnIndex_imp::Update(String const& key, I_Value const* value) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> made = MakeKeyFromString(key);
  Update(made.get(), value);
}

void KeyValue_OnIndex_imp::Update(I_Value const* key, I_Value const* value) {
  StGlobalEngineLock lock;
  CheckKey(key);
  FillHolder(*mHolder, value);
  UpdatePair(key, *mHolder);
}

void KeyValue_OnIndex_imp::Upsert(String const& key, I_Value const* value) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> made = MakeKeyFromString(key);
  Upsert(made.get(), value);
}

void KeyValue_OnIndex_imp::Upsert(I_Value const* key, I_Value const* value) {
  StGlobalEngineLock lock;
  CheckKey(key);
  FillHolder(*mHolder, value);
  UpsertPair(key, *mHolder);
}

bool KeyValue_OnIndex_imp::Delete(String const& key) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> made = MakeKeyFromString(key);
  return Delete(made.get());
}

bool KeyValue_OnIndex_imp::Delete(I_Value const* key) {
  StGlobalEngineLock lock;
  uint32_t const recID = GetRecIDByKey(key);
  if (recID == 0) return false;
  NotePairChanging(*key, recID);
  mIndex->RemoveKey(*key, recID);
  ReleaseRecord(recID);
  return true;
}

uint64_t KeyValue_OnIndex_imp::DeleteAll() {
  if (mPairCount == 0) return 0;
  uint64_t const count = mPairCount;
  NoteEveryPair();
  Close();
  ThrowOut();
  Create();
  return count;
}

uint64_t KeyValue_OnIndex_imp::DeleteByKeyPattern(String const&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete set of keyValues");
}

uint64_t KeyValue_OnIndex_imp::DeleteByKeyMask(I_Value const*) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete set of keyValues");
}

smart_ptr<KeyValueVariants> KeyValue_OnIndex_imp::GetValuesByKeyMask(I_Value const*) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Get set of keyValues");
}

void KeyValue_OnIndex_imp::GetPairsByKeyPattern(KeyValuePairs&, String const&, int64_t, int64_t) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Get set of keyValues");
}

smart_ptr<I_KeyValueIterator> KeyValue_OnIndex_imp::MakeNewIterator() {
  return smart_ptr<I_KeyValueIterator>(new KeyValue_OnIndex_Iterator(*this));
}

void KeyValue_OnIndex_imp::Compact() {
  StGlobalEngineLock lock;
  if (mSegments && mSegments->get_IsOpen()) mSegments->TruncateDeletedTail();
}

// ---- the change journal

namespace {

// A pair as it was: its key and the bytes of its value.
struct KeptPair {
  smart_ptr<I_Value> key;
  bool isNull = true;
  std::vector<uint8_t> bytes;
};

}  // namespace

void KeyValue_OnIndex_imp::NotePairAdded(I_Value const& key) {
  ChangeJournal* journal = ChangeJournal::Current();
  if (!journal) return;
  journal->Note(mDatabase, [store = smart_ptr<KeyValue_OnIndex_imp>(this), key = key.Clone(true)] {
    StGlobalEngineLock lock;
    if (!store->get_IsOpen()) return;
    if (uint32_t const recID = store->GetRecIDByKey(key.get())) {
      store->mIndex->RemoveKey(*key, recID);
      store->ReleaseRecord(recID);
    }
  });
}

void KeyValue_OnIndex_imp::NotePairChanging(I_Value const& key, uint32_t recID) {
  ChangeJournal* journal = ChangeJournal::Current();
  if (!journal) return;
  KeptPair kept;
  kept.key = key.Clone(true);
  // The store's own holder may carry the value about to be written.
  smart_ptr<Value_Variant> old(new Value_Variant_null(mDatabase));
  ReadValue(recID, *old);
  kept.isNull = old->get_IsNull();
  if (!kept.isNull) {
    auto const* bytes = reinterpret_cast<uint8_t const*>(old->begin());
    kept.bytes.assign(bytes, bytes + old->get_ByteLength());
  }
  journal->Note(mDatabase, [store = smart_ptr<KeyValue_OnIndex_imp>(this), kept = std::move(kept)] {
    StGlobalEngineLock lock;
    if (!store->get_IsOpen()) return;
    smart_ptr<Value_Variant> made(new Value_Variant_null(store->mDatabase));
    Value_Variant& holder = *made;
    if (kept.isNull) {
      holder.put_IsNull(true);
    } else {
      holder.put_Data(kept.bytes.data(), static_cast<uint32_t>(kept.bytes.size()));
      holder.put_IsNull(false);
    }
    if (uint32_t const stored = store->GetRecIDByKey(kept.key.get()))
      store->WriteValue(stored, holder);
    else
      store->InsertPair(kept.key.get(), holder);
  });
}

void KeyValue_OnIndex_imp::NoteEveryPair() {
  if (!ChangeJournal::Current() || mPairCount == 0) return;
  std::vector<std::pair<smart_ptr<I_Value>, uint32_t>> pairs;
  smart_ptr<KeyValue_OnIndex_Iterator> walk(new KeyValue_OnIndex_Iterator(*this));
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  for (bool more = walk->GetFirst(key, value); more; more = walk->GetNext(key, value))
    if (key) pairs.emplace_back(key->Clone(true), walk->get_RecID());
  // Noted as if they went one by one, last first: they come back first first.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) NotePairChanging(*it->first, it->second);
}

// ---- schema

void KeyValue_OnIndex_imp::StoreDefinition() {
  if (get_IsTemporary()) return;
  WriteSchemaInt(kKeyValueIdRow, mID);
  WriteSchemaString(kKeyValueNameRow, mName);
  WriteSchemaInt(kKeyValueKindRow, get_Kind());
  if (mKeyStructure) {
    String text;
    for (uint32_t i = 1; i <= mKeyStructure->get_Count(); ++i) {
      if (i > 1) text += u',';
      String code;
      code.setULLong(mKeyStructure->get_ItemAt(i));
      text += code;
    }
    WriteSchemaString(kKeyValueKeyStructureRow, text);
  }
  WriteSchemaInt(kKeyValueCompressedRow, get_Compressed() ? 1 : 0);
}

void KeyValue_OnIndex_imp::LoadDefinition() {
  LoadOwnProperties();
}

void KeyValue_OnIndex_imp::LoadOwnProperties() {
  String const text = ReadSchemaString(kKeyValueKeyStructureRow);
  if (text.length() > 0) {
    smart_ptr<KeyStructure> structure(new KeyStructure(4));
    uint64_t code = 0;
    bool digits = false;
    for (int i = 0; i <= text.length(); ++i) {
      char16_t const c = i < text.length() ? text.charAt(i) : u',';
      if (c >= u'0' && c <= u'9') {
        code = code * 10 + (c - u'0');
        digits = true;
        // A stored code is a value type: a longer run of digits is damage.
        if (code > UINT32_MAX) ThrowCorrupted("tqr::KeyValue_OnIndex_imp::LoadOwnProperties");
      } else if (c == u',') {
        if (digits) structure->Append(static_cast<uint32_t>(code));
        code = 0;
        digits = false;
      }
    }
    mKeyStructure = structure;
  }
  // The kinds of fixed key keep their own structure whatever their item
  // says: an older item may name a part type no key can have.
  if (get_Kind() == kKeyValue_ForTables || get_Kind() == kKeyValue_ForTable ||
      get_Kind() == kKeyValue_ForLink)
    InitDefaultKeyStructure();
  bool found = false;
  if (ReadSchemaInt(kKeyValueCompressedRow, &found) != 0 && !mCompressor) mCompressor = NewCompressor();
}

void KeyValue_OnIndex_imp::FinishLoad() {
  MakeFiles();
  if (mIndex->get_LogicalFile()->get_Exists())
    Open();
  else
    Create();
}

// ---- the default kind

INTERFACE_ITEM const* KeyValue_OnIndex::GetInterfaceTable() const {
  return KeyValueInterfaceTable(this);
}

}  // namespace tqr
