#include "zkernel/access/columns/fld_storage.h"

#include <algorithm>
#include <utility>

#include "zkernel/access/columns/default_index_name.h"
#include "zkernel/access/columns/new_field_index.h"
#include "zkernel/access/indexes/index_build.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

// Held only on a diagnose worker, so that it never sees a half-made index.
class StDiagnoseWrite {
 public:
  StDiagnoseWrite() : mLock(gIsThisDiagnoseMTThread.Get() ? &GetDiagnoseMTLock() : nullptr) {
    if (mLock) mLock->lock();
  }
  ~StDiagnoseWrite() {
    if (mLock) mLock->unlock();
  }
  StDiagnoseWrite(StDiagnoseWrite const&) = delete;
  StDiagnoseWrite& operator=(StDiagnoseWrite const&) = delete;

 private:
  Thread_Mutex_Win* mLock;
};

// The block size an encrypted file stores S bytes in.
uint32_t EncryptedItemSize(uint32_t size) {
  return size % 8 == 0 ? size : 2 * (size / 8 * 8) + 8;
}

String TableDotField(I_FldStorageOwner& field) {
  String text = field.get_TableName();
  text += ".";
  text += field.get_Name();
  return text;
}

}  // namespace

void FillIndex(I_FldStorageOwner& field, I_Index& index, BitSet const* records) {
  BuildFieldIndex(field, index, records);
}

// ---------------------------------------------------------------------------

FldStorage::FldStorage(I_FldStorageOwner* field, TableStorage_Imp* tableStorage, uint16_t flags)
    : mTableStorage(tableStorage), mField(field), mFlags(flags) {}

FldStorage::~FldStorage() {
  mMethod = nullptr;
  mIndex = nullptr;
  mNullMap = nullptr;
  mExtraFile = nullptr;
  mValuesFile = nullptr;
  mDataFile = nullptr;
}

INTERFACE_ITEM const* FldStorage::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_FldStorage::kInterfaceId, FaceOffset<I_FldStorage>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

bool FldStorage::get_Exists() const {
  StGlobalEngineLock engine;
  return mDataFile && mDataFile->get_IsOpen();
}

bool FldStorage::get_IsReadOnly() const {
  StGlobalEngineLock engine;
  if (!mDataFile)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited field-storage");
  return mDataFile->get_IsReadOnly();
}

void FldStorage::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular field");
}

uint64_t FldStorage::get_Size() const {
  StGlobalEngineLock engine;
  auto sizeOf = [](I_Storage const* file) { return file && file->get_IsOpen() ? file->get_Size() : 0; };
  uint64_t size =
      sizeOf(mDataFile.get()) + sizeOf(mValuesFile.get()) + sizeOf(mExtraFile.get()) + sizeOf(mNullMap.get());
  if (mIndex && mIndex->get_IsOpen()) size += mIndex->get_Size();
  return size;
}

void FldStorage::Create() {
  StGlobalEngineLock engine;
  if (mField) mField->OpenStorage(true);
  if (mDataFile) mDataFile->Create();
  if (mValuesFile) mValuesFile->Create();
  if (mExtraFile) mExtraFile->Create();
  if (mNullMap) mNullMap->Create();
  if (mIndex && !mIndex->get_IsOpen()) mIndex->get_LogicalFile()->Create();
  uint32_t const count = mField ? mField->get_TablePhysicalRecordCount() : 0;
  if (count == 0) return;
  if (mDataFile) {
    SetRecordCount(count);
    if (mIndex) FillNewIndex(true);
  } else if (mMethod && mIndex) {
    FillNewIndex();
  }
}

void FldStorage::Open() {
  StGlobalEngineLock engine;
  if (mField) mField->OpenStorage(false);
  bool const older = ReadsOlderLayout();
  // A file that an older layout lacks is made by the column's conversion.
  for (I_Storage* file :
       {static_cast<I_Storage*>(mDataFile.get()), static_cast<I_Storage*>(mValuesFile.get()),
        static_cast<I_Storage*>(mExtraFile.get()), static_cast<I_Storage*>(mNullMap.get())})
    if (file && (!older || file->get_Exists())) file->Open();
  // The values may still be in their older layout: the conversion's
  // reindex builds the index once they are not.
  if (!mIndex || older) return;
  I_LogicalFile* indexFile = mIndex->get_LogicalFile();
  if (indexFile->get_Exists()) {
    // A failure here passes on: the index file stays for a later reindex
    // rather than being deleted behind the caller's back.
    if (!mIndex->get_IsOpen()) mIndex->Open();
    if (mField) mIndex->AttachFieldView(mField->get_FieldFace());
    // A build that broke off (a crash, say) left its mark in the file;
    // without its key the header cannot be read yet.
    if (auto* paged = dynamic_cast<Index_Imp*>(mIndex.get());
        paged && mField && mField->get_IsKeyUsable() && !indexFile->get_IsReadOnly() && !paged->get_IsValid())
      Reindex();
  } else {
    Reindex();
  }
}

bool FldStorage::ReadsOlderLayout() const {
  DbStorage* storage = mTableStorage ? mTableStorage->get_Host()->get_DbStorage() : nullptr;
  return storage && storage->get_ConversionMode();
}

void FldStorage::CloseAndRelease(smart_ptr<I_LogicalFile>& file) {
  if (!file) return;
  if (file->get_IsOpen()) file->Close();
  file = nullptr;
}

void FldStorage::Close() {
  StGlobalEngineLock engine;
  mWritten = {};
  CloseAndRelease(mDataFile);
  CloseAndRelease(mValuesFile);
  CloseAndRelease(mExtraFile);
  if (mNullMap) {
    if (mNullMap->get_IsOpen()) {
      mNullMap->Flush();
      mNullMap->Close();
    }
    mNullMap = nullptr;
  }
  if (mIndex) {
    if (mIndex->get_IsOpen()) mIndex->Close();
    mIndex = nullptr;
  }
}

void FldStorage::Flush() {
  StGlobalEngineLock engine;
  for (I_Storage* file :
       {static_cast<I_Storage*>(mDataFile.get()), static_cast<I_Storage*>(mValuesFile.get()),
        static_cast<I_Storage*>(mExtraFile.get()), static_cast<I_Storage*>(mNullMap.get())})
    if (file && file->get_IsOpen()) file->Flush();
  if (mIndex && mIndex->get_IsOpen()) mIndex->get_LogicalFile()->Flush();
}

void FldStorage::ThrowOut() {
  StGlobalEngineLock engine;
  if (mField) mField->DetachFromUsed();
  ThrowOutFiles();
}

void FldStorage::CloseAndThrowOut(I_LogicalFile* file) {
  if (!file) return;
  if (file->get_IsOpen()) {
    file->Flush();
    file->Close();
  }
  if (file->get_Exists()) file->ThrowOut();
}

void FldStorage::ThrowOutFiles() {
  DeleteIndex();
  CloseAndThrowOut(mDataFile.get());
  CloseAndThrowOut(mValuesFile.get());
  CloseAndThrowOut(mExtraFile.get());
  CloseAndThrowOut(mNullMap.get());
}

uint32_t FldStorage::get_RecordFieldIndex() const {
  return mField ? mField->get_RecordFieldPosition() : 0;
}

uint32_t I_FldStorageOwner::get_ColumnItemSize() const {
  smart_ptr<I_Value> value = get_Value();
  return value ? value->get_StorageSize() : 0;
}

uint32_t FldStorage::ItemSize() const {
  uint32_t size = mField ? mField->get_ColumnItemSize() : 0;
  // An encrypted item takes whole cipher blocks, whatever its size: a cap
  // here would cut the items of long values short. So does the item of a
  // data file that its table's own cipher enciphers (the schema's tables
  // under the structure key): a file cut inside a block would keep the
  // block's last bytes on the disk only enciphered, past its end.
  if ((mField && mField->get_IsEncrypted()) || DataFileEnciphered()) size = EncryptedItemSize(size);
  return size;
}

bool FldStorage::DataFileEnciphered() const {
  // Asked at every record added: the usual column file answers from the
  // embedded file its logical file keeps, whose cipher is asked as it is
  // now (a change of key re-pairs it in place).
  if (auto* logical = ExactCast<LogicalFile_Imp>(mDataFile.get()))
    if (File_Embedded_OnFile* own = logical->get_EmbeddedFile()) return own->get_HasEncryptor();
  return OtherDataFileEnciphered();
}

bool FldStorage::OtherDataFileEnciphered() const {
  smart_ptr<I_File> file = mDataFile ? mDataFile->get_FileStorage() : nullptr;
  auto* embedded =
      file ? static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId)) : nullptr;
  return embedded && embedded->get_Encryptor(I_Encryptor::kEncrypt);
}

void FldStorage::SetRecordCount(uint32_t count) {
  ResizeColumn(count, true);
}

void FldStorage::GrowForNewRecord(uint32_t count, bool nullMark) {
  ResizeColumn(count, nullMark);
}

void FldStorage::GrowForItemOfUnknownSize(uint32_t count, bool nullMark) {
  // An item that takes whole cipher blocks is longer than what its write gives.
  if (mDataFile && count != 0 && !(mField && mField->get_IsEncrypted())) {
    uint32_t const size = mField ? mField->get_ColumnItemSize() : 0;
    // Whole cipher blocks are the item's own size: the data file's cipher
    // matters only for an item of another size.
    if (size != 0 && mDataFile->get_Length() == uint64_t{count - 1} * size &&
        (size % 8 == 0 || !DataFileEnciphered())) {
      RememberWrittenItem(size);
      if (mNullMap) mNullMap->Resize(count, nullMark);
      return;
    }
  }
  mWritten = {};
  ResizeColumn(count, nullMark);
}

void FldStorage::RememberWrittenItem(uint32_t size) {
  auto* logical = ExactCast<LogicalFile_Imp>(mDataFile.get());
  File_Embedded_OnFile* own = logical ? logical->get_EmbeddedFile() : nullptr;
  mWritten = own ? WrittenItem{logical, own, size} : WrittenItem{};
}

void FldStorage::ResizeColumn(uint32_t count, bool nullMark) {
  uint32_t oldCount =
      mNullMap ? static_cast<uint32_t>(std::min<uint64_t>(mNullMap->get_Length() * 8, UINT32_MAX)) : 0;
  if (mDataFile) {
    uint64_t const length = mDataFile->get_Length();
    uint32_t const size = ItemSize();
    uint64_t const wanted = uint64_t{count} * size;
    if (wanted == length) return;
    if (size != 0) oldCount = static_cast<uint32_t>(std::min<uint64_t>(length / size, UINT32_MAX));
    if (wanted < length)
      mDataFile->put_Length(wanted, true);
    else
      mDataFile->FillBy(length, wanted - length, 0);
  }
  if (mNullMap) ResizeNullMap(oldCount, count, nullMark);
}

void FldStorage::ResizeNullMap(uint32_t oldCount, uint32_t count, bool newBitsSet) {
  // The file grows by whole bytes: the bits of new records that share the
  // last byte with old ones are set one by one, and bits past a cut are
  // cleared so that a later growth does not find them.
  mNullMap->Resize(count, newBitsSet);
  if (count > oldCount) {
    uint64_t const shared = std::min<uint64_t>(count, (uint64_t{oldCount} + 7) / 8 * 8);
    for (uint64_t recID = uint64_t{oldCount} + 1; recID <= shared; ++recID)
      mNullMap->put_Bit(static_cast<uint32_t>(recID), newBitsSet);
  } else {
    for (uint64_t recID = uint64_t{count} + 1; recID % 8 != 1 && recID <= oldCount; ++recID)
      mNullMap->put_Bit(static_cast<uint32_t>(recID), false);
  }
}

void FldStorage::MakeNullable() {
  SetFlags(kFldNullable);
  InitNullMap();
  if (!mNullMap) return;
  if (mTableStorage && mTableStorage->get_Exists() && !mNullMap->get_IsOpen()) {
    if (mNullMap->get_Exists())
      mNullMap->Open();
    else
      mNullMap->Create();
  }
  // Every record id the column holds an item for is known not NULL, also
  // those past the live count: a later growth sets only the bits it adds.
  uint32_t const count = mField ? mField->get_TablePhysicalRecordCount() : 0;
  if (count != 0 && mNullMap->get_IsOpen()) mNullMap->Resize(count, false);
}

void FldStorage::MakeNotNullable() {
  ClearFlags(kFldNullable);
  if (mNullMap) {
    CloseAndThrowOut(mNullMap.get());
    mNullMap = nullptr;
  }
  DeleteIndex();
}

void FldStorage::InitDataFile() {
  if (!IsStored() || mDataFile || !mTableStorage || !mField) return;
  smart_ptr<I_File> file =
      mTableStorage->MakeFile(kFileColumn, mField->get_ID(), kStorage_Default, false, IsTemporary());
  if (!file) return;
  mField->ApplyEncryptionToFile(file.get());
  mWritten = {};
  mDataFile = smart_ptr<I_LogicalFile>(new LogicalFile_Imp(file, 1));
}

void FldStorage::InitNullMap() {
  if (!(mFlags & kFldNullable) || mNullMap || !mTableStorage || !mField) return;
  smart_ptr<I_File> file =
      mTableStorage->MakeFile(kFileNullMap, mField->get_ID(), kStorage_Default, false, IsTemporary());
  if (file) mNullMap = smart_ptr<FileOfBits>(new FileOfBits(file, 1, 0));
}

void FldStorage::RekeyFile(I_LogicalFile* file, uint16_t kind) {
  if (!IsStored() || !file || !mTableStorage || !mField) return;
  uint16_t const fieldId = mField->get_ID();
  int32_t const tableId = mField->get_TableID();
  smart_ptr<I_File> storage = file->get_FileStorage();
  auto* embedded = storage
                       ? static_cast<I_File_Embedded*>(storage->QueryInterface(I_File_Embedded::kInterfaceId))
                       : nullptr;
  if (!embedded) return;
  uint64_t const name = TableFileName(tableId, kind, fieldId);
  // A rename repeated after one cut short finds the file already there.
  if (embedded->get_InternalName() == name) return;
  bool const wasOpen = file->get_IsOpen();
  if (wasOpen) file->Close();
  // Open again also when the name stays, or the rename failed: the column
  // still reads through it.
  bool renamed = false;
  try {
    renamed = embedded->put_InternalName(name);
  } catch (xException const&) {
    if (wasOpen) file->Open();
    throw;
  }
  if (wasOpen) file->Open();
  if (!renamed) throw xFieldError(ERR_FIELD_ERROR, "a column file cannot take the identity of its field");
}

void FldStorage::RekeyDataFile() {
  RekeyFile(mDataFile.get(), kFileColumn);
}

void FldStorage::RekeyNullMap() {
  RekeyFile(mNullMap.get(), kFileNullMap);
}

std::vector<I_LogicalFile*> FldStorage::get_CipheredFiles() const {
  std::vector<I_LogicalFile*> files{mDataFile.get()};
  if (mIndex) files.push_back(mIndex->get_LogicalFile());
  return files;
}

void FldStorage::ChangeCipher(smart_ptr<I_Encryptor> const& encryptor,
                              smart_ptr<I_Encryptor> const& decryptor) {
  bool const both = encryptor && decryptor;
  std::vector<std::pair<I_File_Embedded*, smart_ptr<I_File>>> files;
  for (I_LogicalFile* logical : get_CipheredFiles()) {
    smart_ptr<I_File> file = logical ? logical->get_FileStorage() : nullptr;
    // A column in memory keeps its bytes as they are.
    auto* embedded =
        file ? static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId)) : nullptr;
    if (!embedded) continue;
    // Pages of a closed file could not be rewritten, and would stay in the
    // old key behind the new one: refused before anything changes.
    if (!file->get_IsOpen()) {
      if (file->get_Exists()) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a closed column file");
      continue;
    }
    files.emplace_back(embedded, std::move(file));
  }
  for (auto const& [embedded, file] : files) {
    embedded->put_Encryptor(both ? encryptor : nullptr, I_Encryptor::kEncrypt);
    embedded->put_Encryptor(both ? decryptor : nullptr, I_Encryptor::kDecrypt);
    embedded->put_UserFlag(both);
    embedded->ApplyEncryptors();
  }
}

void FldStorage::AdoptFiles(FldStorage& other) {
  smart_ptr<I_Index> index(other.get_Index(true));
  mDataFile = other.mDataFile;
  mValuesFile = other.mValuesFile;
  mExtraFile = other.mExtraFile;
  mNullMap = other.mNullMap;
  mIndex = std::move(index);
  mWritten = {};
  RekeyDataFile();
  RekeyNullMap();
}

// ---------------------------------------------------------------------------
// Index management

I_Index* FldStorage::get_Index(bool create) {
  if (!mIndex && create && HasFlags(kFldIndexed) && mField && mField->get_TableIndexChanges()) {
    // The index would be written into files that are closed.
    if (mTableStorage && !mTableStorage->get_IsOpen())
      throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mField->get_TableName().c_str());
    InitIndex(false, 0);
    FillNewIndex();
  }
  return mIndex.get();
}

void FldStorage::FillNewIndex(bool sameValue) {
  if (!mIndex || !mField) return;
  try {
    I_LogicalFile* file = mIndex->get_LogicalFile();
    if (!mIndex->get_IsOpen()) {
      if (file->get_Exists())
        mIndex->Open();
      else
        file->Create();
    }
    mIndex->AttachFieldView(mField->get_FieldFace());
    if (sameValue)
      FillNewFieldIndex(mField, mIndex);
    else
      FillIndex(*mField, *mIndex);
  } catch (...) {
    // A half-filled index would answer searches wrongly: it goes, and the
    // caller learns why. It leaves the database's list of indexes, which
    // the reindex tasks of other fields change at the same time.
    StDiagnoseWrite diagnose;
    DeleteIndex();
    throw;
  }
}

void FldStorage::CreateTemporaryIndex() {
  if (mIndex) return;
  SetFlags(kFldIndexed);
  try {
    InitTemporaryIndex();
    FillNewIndex();
  } catch (...) {
    // The column goes back to unindexed; the failure passes on.
    RemoveIndexing();
    throw;
  }
}

void FldStorage::MakeIndexed() {
  if (mIndex) {
    if (mField) mField->put_IndexName(mIndex->get_IndexFileName());
    return;
  }
  SetFlags(kFldIndexed);
  try {
    InitIndex(true, 0);
    FillNewIndex();
  } catch (...) {
    // The column goes back to unindexed; the failure passes on.
    RemoveIndexing();
    throw;
  }
}

void FldStorage::DropIndex() {
  ClearFlags(kFldIndexed);
  // As DeleteIndex: the database must not keep listing an index that is gone.
  DeleteIndex();
}

void FldStorage::RemoveIndexing() {
  if (mField) mField->put_IndexName(String());
  ClearFlags(kFldIndexed);
  DeleteIndex();
}

void FldStorage::DeleteIndex() {
  if (!mIndex) return;
  smart_ptr<I_Index> index = std::move(mIndex);
  index->ReleaseFieldView(mField ? mField->get_FieldFace() : nullptr);
  // The rank map kept beside the index goes with it, and so does one that
  // an earlier session left in the volume.
  if (auto* paged = dynamic_cast<Index_Imp*>(index.get())) paged->DropSortMap(nullptr);
  I_LogicalFile* const own = index->get_LogicalFile();
  // Only while the index's volume is there to hold such a file.
  if (IsStored() && mTableStorage && mField && own && own->get_Exists())
    if (smart_ptr<I_File> map =
            mTableStorage->MakeFile(kFileSortMap, mField->get_ID(), kStorage_Default, true, IsTemporary());
        map && map->get_Exists())
      map->ThrowOut();
  // The storage holds the index no more: the field lists it no more either,
  // also when throwing out its file fails.
  try {
    CloseAndThrowOut(index->get_LogicalFile());
  } catch (...) {
    if (mField) mField->UnregisterIndex(index.get());
    throw;
  }
  if (mField) mField->UnregisterIndex(index.get());
}

void FldStorage::Reindex() {
  if (!(mFlags & kFldIndexed) || !mField) return;
  // Without the key the values cannot be read: the index stays as it is.
  if (!mField->get_IsKeyUsable()) return;
  if (gWarningsMode.Get() != 0) LogWarning("Reindex of", TableDotField(*mField).c_str());
  uint32_t const option = mIndex ? mIndex->get_CreationOption() : 0;
  {
    StDiagnoseWrite diagnose;
    DeleteIndex();
    InitIndex(false, option);
  }
  try {
    FillNewIndex();
  } catch (xException const& error) {
    if (gWarningsMode.Get() != 0) {
      String text = TableDotField(*mField);
      text += " \"";
      text += error.get_ErrorString();
      text += "\"";
      LogWarning("Unexpected Exception on Reindex of", text.c_str());
    }
    throw;
  }
}

void FldStorage::MakeUnique() {
  SetFlags(kFldIndexed | kFldUnique);
  if (mIndex && mIndex->get_IsUniqueIndex()) return;
  RebuildIndex();
}

void FldStorage::MakeNotUnique() {
  ClearFlags(kFldUnique);
  if (mIndex && mIndex->get_IsUniqueIndex()) RebuildIndex();
}

void FldStorage::RecreateIndex() {
  if (!mIndex) return;
  bool const wasOpen = mIndex->get_IsOpen();
  if (wasOpen) mIndex->Close();
  if (mField) mField->UnregisterIndex(mIndex.get());
  mIndex = nullptr;
  InitIndex(false, 0);
  if (wasOpen && mIndex && !mIndex->get_IsOpen()) mIndex->Open();
}

void FldStorage::RebuildIndex() {
  RebuildIndexWithOption(mIndex ? mIndex->get_CreationOption() : 0);
}

void FldStorage::RebuildIndexWithOption(uint32_t option) {
  DeleteIndex();
  InitIndex(false, option);
  FillNewIndex();
}

void FldStorage::InitIndex(bool indexVolume, uint32_t option) {
  if (!(mFlags & kFldIndexed) || mIndex || !mTableStorage || !mField) return;
  smart_ptr<I_File> file =
      mTableStorage->MakeFile(kFileIndex, mField->get_ID(), kStorage_Default, indexVolume, IsTemporary());
  if (!file) return;
  mField->ApplyEncryptionToFile(file.get());
  String name = mField->get_IndexName();
  if (name.isEmpty()) {
    name = mField->MakeUniqueIndexName(DefaultIndexName(mField->get_TableName(), mField->get_Name()));
    mField->put_IndexName(name);
  }
  smart_ptr<I_Value> model = mField->get_Value();
  smart_ptr<I_Index> index = CreateIndex(mField->get_IndexKind(), mField->get_FieldFace(), model.get(), file,
                                         mField->get_Localizable(), name, option, mField->get_IndexStyle(),
                                         mField->get_IndexOptions().get());
  if (!index) return;
  mIndex = std::move(index);
  mField->RegisterIndex(mIndex.get());
}

void FldStorage::InitTemporaryIndex() {
  if (!(mFlags & kFldIndexed) || mIndex || !mTableStorage || !mField) return;
  smart_ptr<I_File> file =
      mTableStorage->MakeFile(kFileIndex, mField->get_ID(), kStorage_Default, true, true);
  if (!file) return;
  String name("tmp_index_");
  String number;
  number.setUInt(mField->get_NextTemporaryNumber());
  name += number;
  smart_ptr<I_Value> model = mField->get_Value();
  mIndex = CreateIndex(mField->get_IndexKind(), mField->get_FieldFace(), model.get(), file,
                       mField->get_Localizable(), name, 0, mField->get_IndexStyle(),
                       mField->get_IndexOptions().get());
}

// ---------------------------------------------------------------------------

void FldStorage_Bool::InitDataFile() {
  if (!IsStored() || mDataFile || !mTableStorage || !mField) return;
  smart_ptr<I_File> file =
      mTableStorage->MakeFile(kFileColumn, mField->get_ID(), kStorage_Default, false, IsTemporary());
  if (!file) return;
  mField->ApplyEncryptionToFile(file.get());
  mDataFile = smart_ptr<I_LogicalFile>(new FileOfBits(file, 1, 0));
}

void FldStorage_Bool::InitIndex(bool, uint32_t) {
  if (!(mFlags & kFldIndexed) || mIndex || !mField) return;
  if (mField->get_IndexName().isEmpty()) {
    mField->put_IndexName(
        mField->MakeUniqueIndexName(DefaultIndexName(mField->get_TableName(), mField->get_Name())));
  }
}

FileOfBits* FldStorage_Bool::get_Bits() const {
  return static_cast<FileOfBits*>(mDataFile.get());
}

}  // namespace tqr
