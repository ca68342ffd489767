#include "zkernel/storage/table_storage/solid_record_store.h"

#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

SolidRecordStore::SolidRecordStore(TableStorage_Imp& storage, I_SolidRecordBuffer& record,
                                   uint32_t recordSize)
    : mStorage(&storage), mRecord(&record), mRecordSize(recordSize) {
  if (recordSize == 0) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "solid records of no bytes");
}

SolidRecordStore::~SolidRecordStore() = default;

INTERFACE_ITEM const* SolidRecordStore::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)}, {0, 0}};
  return kTable;
}

void SolidRecordStore::MakeFile() {
  if (!FileObject()) throw xTableError(ERR_TABLE_ERROR, "the table has no storage for its records");
}

I_File* SolidRecordStore::FileObject() const {
  if (!mFile)
    if (DbStorage* storage = mStorage->get_Host()->get_DbStorage(); !storage || storage->get_IsOpen())
      mFile = mStorage->MakeFile(kFileColumn, 0);
  return mFile.get();
}

bool SolidRecordStore::get_Exists() const {
  I_File* file = FileObject();
  return file && file->get_Exists();
}

bool SolidRecordStore::get_IsOpen() const {
  return mFile && mFile->get_IsOpen();
}

bool SolidRecordStore::get_IsReadOnly() const {
  return mFile && mFile->get_IsReadOnly();
}

void SolidRecordStore::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular table");
}

uint64_t SolidRecordStore::get_Size() const {
  return get_IsOpen() ? mFile->get_Length() : 0;
}

uint32_t SolidRecordStore::get_RecordCount() const {
  return static_cast<uint32_t>(get_Size() / mRecordSize);
}

void SolidRecordStore::Attach() {
  mRecord->put_DataFile(mFile);
  mRecord->ResizeBuffer(mRecordSize);
}

void SolidRecordStore::Detach() {
  // Only the store's own file: a buffer attached to another file stays.
  if (mRecord->get_DataFile().get() != mFile.get()) return;
  mRecord->put_DataFile(nullptr);
  mRecord->ResizeBuffer(0);
}

void SolidRecordStore::Create() {
  MakeFile();
  mFile->Create();
  mFile->put_Length(0, true);
  Attach();
}

void SolidRecordStore::Open() {
  MakeFile();
  mFile->Open();
  if (mFile->get_Length() % mRecordSize != 0) {
    mFile->Close();
    mFile = nullptr;
    TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "solid data file does not hold whole records");
  }
  Attach();
}

void SolidRecordStore::Close() {
  if (!mFile) return;
  Detach();
  if (mFile->get_IsOpen()) {
    mFile->Flush();
    mFile->Close();
  }
  mFile = nullptr;
}

void SolidRecordStore::Flush() {
  if (get_IsOpen() && !mFile->get_IsReadOnly()) mFile->Flush();
}

void SolidRecordStore::ThrowOut() {
  MakeFile();
  Detach();
  if (mFile->get_IsOpen()) mFile->Close();
  mFile->ThrowOut();
  mFile = nullptr;
}

}  // namespace tqr
