#include "zkernel/storage/table_storage/table_storage.h"

#include <algorithm>
#include <string>

#include "zkernel/storage/table_storage/solid_record_store.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/file_record.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

void TableHeader::Encode(uint8_t* out, bool swapped) const {
  StoreOrdered(out, mRecordCount, swapped);
  StoreOrdered(out + 4, mPhysicalRecCount, swapped);
  StoreOrdered(out + 8, mReserved, swapped);
}

TableHeader TableHeader::Decode(uint8_t const* in, bool swapped) {
  TableHeader header;
  header.mRecordCount = LoadOrdered<uint32_t>(in, swapped);
  header.mPhysicalRecCount = LoadOrdered<uint32_t>(in + 4, swapped);
  header.mReserved = LoadOrdered<uint64_t>(in + 8, swapped);
  return header;
}

namespace {

// A diagnose worker reads counts and bits while another thread works under
// the engine lock; on every other thread the engine lock already serialises.
class StDiagnoseRead {
 public:
  StDiagnoseRead() : mLock(gIsThisDiagnoseMTThread.Get() ? &GetDiagnoseMTLock() : nullptr) {
    if (mLock) mLock->lock();
  }
  ~StDiagnoseRead() {
    if (mLock) mLock->unlock();
  }
  StDiagnoseRead(StDiagnoseRead const&) = delete;
  StDiagnoseRead& operator=(StDiagnoseRead const&) = delete;

 private:
  Thread_Mutex_Win* mLock;
};

// The cipher block the pages of a file reach the disk in: 1 for a clear file.
uint64_t CipherBlockOf(I_LogicalFile const& file) {
  smart_ptr<I_File> storage = file.get_FileStorage();
  auto* embedded = storage
                       ? static_cast<I_File_Embedded*>(storage->QueryInterface(I_File_Embedded::kInterfaceId))
                       : nullptr;
  smart_ptr<I_Encryptor> const encryptor =
      embedded ? embedded->get_Encryptor(I_Encryptor::kEncrypt) : nullptr;
  return encryptor ? std::max<uint64_t>(encryptor->get_BlockSize(), 1) : 1;
}

uint64_t RoundUp(uint64_t length, uint64_t block) {
  return (length + block - 1) / block * block;
}

}  // namespace

uint64_t TableFileName(int32_t tableId, uint16_t kind, uint16_t fieldId) {
  return MakeInternalName(static_cast<uint32_t>(tableId), kind, fieldId);
}

// ---------------------------------------------------------------------------

TableStorage_Imp::TableStorage_Imp(I_TableStorageHost* host, ETableKind kind, EStorageType type)
    : mHost(host), mKind(kind), mType(type) {
  if (mType == kStorage_Default) mType = get_StorageType();
}

INTERFACE_ITEM const* TableStorage_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

EStorageType TableStorage_Imp::get_StorageType() const {
  if (mType != kStorage_Default) return mType;
  DbStorage* storage = mHost->get_DbStorage();
  if (!storage) return kStorage_Default;
  return storage->get_IsInMemory() ? kStorage_RAM : kStorage_Disk;
}

smart_ptr<I_File> TableStorage_Imp::MakeFile(uint16_t kind, uint16_t fieldId, EStorageType type,
                                             bool indexVolume, bool temporary) const {
  if (type == kStorage_Default) type = get_StorageType();
  if (type == kStorage_RAM) return smart_ptr<I_File>(new File_RAM());
  if (type != kStorage_Disk) return nullptr;
  bool const noFile = kind == 2 || kind == 11 || kind == 13 || kind == 14 || kind == 16;
  bool const indexKind = kind == 5 || kind == 6 || kind == 17 || kind == 21;
  uint16_t slot = 1;
  bool forIndex = false;
  if (kind == kFileRecordLocks) {
    slot = 4;
  } else if (mKind == kTblSystem) {
    if (noFile) return nullptr;
    slot = indexKind ? 3 : 0;
    forIndex = indexKind && indexVolume;
  } else if (mHost->get_TableID() < 0 || temporary) {
    slot = 4;
  } else {
    if (noFile) return nullptr;
    slot = indexKind ? 3 : kind == kFileSegments ? 2 : 1;
    forIndex = indexKind && indexVolume;
  }
  DbStorage* storage = mHost->get_DbStorage();
  VolumeOnFile* volume = storage ? storage->get_Volume(slot, forIndex) : nullptr;
  if (!volume) return nullptr;
  smart_ptr<I_File> file = volume->CreateEmbeddedFile(TableFileName(mHost->get_TableID(), kind, fieldId));
  if (get_FileCiphered(kind, fieldId))
    if (auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId))) {
      // The flag first: the first pair a flagged file is given is the one its pages are in.
      embedded->put_UserFlag(true);
      embedded->put_Encryptor(mFileEncryptor, I_Encryptor::kEncrypt);
      embedded->put_Encryptor(mFileDecryptor, I_Encryptor::kDecrypt);
    }
  return file;
}

void TableStorage_Imp::put_FileCipher(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor,
                                      FileCipherCover covers) {
  bool const both = encryptor && decryptor;
  mFileEncryptor = both ? std::move(encryptor) : nullptr;
  mFileDecryptor = both ? std::move(decryptor) : nullptr;
  mFileCover = both ? std::move(covers) : FileCipherCover{};
}

bool TableStorage_Imp::get_FileCiphered(uint16_t kind, uint16_t fieldId) const {
  return mFileEncryptor && (!mFileCover || mFileCover(kind, fieldId));
}

void TableStorage_Imp::Create() {
  StGlobalEngineLock engine;
  CreateFiles();
  ForEachColumn([](I_ColumnStorage& column) { column.Create(); });
}

void TableStorage_Imp::Open() {
  StGlobalEngineLock engine;
  OpenFiles();
  ForEachColumn([](I_ColumnStorage& column) { column.Open(); });
}

void TableStorage_Imp::Close() {
  StGlobalEngineLock engine;
  ForEachColumn([](I_ColumnStorage& column) { column.Close(); });
  CloseFiles();
}

void TableStorage_Imp::Flush() {
  StGlobalEngineLock engine;
  FlushFiles();
  ForEachColumn([](I_ColumnStorage& column) { column.Flush(); });
}

void TableStorage_Imp::ThrowOut() {
  StGlobalEngineLock engine;
  ForEachColumn([](I_ColumnStorage& column) { column.ThrowOut(); });
  ThrowOutOwnFiles();
}

void TableStorage_Imp::DropFiles() {
  ForEachColumn([](I_ColumnStorage& column) { column.ThrowOutFiles(); });
  ThrowOutOwnFiles();
}

void TableStorage_Imp::MoveFilesTo(EStorageType type) {
  StGlobalEngineLock engine;
  EStorageType const current = mType;
  mType = type;
  EStorageType const target = get_StorageType();
  mType = current;
  // A database in memory keeps the default place there too; one without
  // storage has no other place.
  if (target == current || target == kStorage_Default) return;
  DropFiles();
  // Closing lets go of the file objects: the next ones are made in the new
  // place.
  Close();
  mType = target;
  Create();
}

// ---------------------------------------------------------------------------

void TableStorage_Solid::AttachRecordFile(I_SolidRecordBuffer& record, uint32_t recordSize) {
  mStore = smart_ptr<I_Storage>(new SolidRecordStore(*this, record, recordSize));
}

void TableStorage_Solid::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular table");
}

// ---------------------------------------------------------------------------

TableStorage_Separate::TableStorage_Separate(I_TableStorageHost* host, ETableKind kind, EStorageType type)
    : TableStorage_Imp(host, kind, type) {}

TableStorage_Separate::~TableStorage_Separate() = default;

void TableStorage_Separate::InitFiles() {
  if (mBitmap) return;
  // Volumes are made anew when the database opens: a file made on those of
  // a closed database would outlive them.
  if (DbStorage* storage = mHost->get_DbStorage(); storage && !storage->get_IsOpen()) return;
  if (smart_ptr<I_File> file = MakeFile(kFileColumn, 0))
    mBitmap = smart_ptr<FileOfBits>(new FileOfBits(file, 1, TableHeader::kSize));
}

void TableStorage_Separate::MakeBitmap() {
  if (mBitmap) return;
  smart_ptr<I_File> file = MakeFile(kFileColumn, 0);
  if (!file) throw xTableError(ERR_TABLE_ERROR, "the table has no storage for its records");
  mBitmap = smart_ptr<FileOfBits>(new FileOfBits(file, 1, TableHeader::kSize));
}

FileOfBits& TableStorage_Separate::Bitmap() const {
  if (!mBitmap || !mBitmap->get_IsOpen()) throw xTableError(ERR_TABLE_ERROR, "the table storage is not open");
  return *mBitmap;
}

void TableStorage_Separate::ReadHeader() {
  FileOfBits& bitmap = Bitmap();
  uint64_t const length = bitmap.get_Length();
  uint8_t bytes[TableHeader::kSize] = {};
  if (length < TableHeader::kSize ||
      bitmap.Read(reinterpret_cast<char*>(bytes), 0, TableHeader::kSize) != TableHeader::kSize)
    TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "record bitmap shorter than its header");
  TableHeader const header = TableHeader::Decode(bytes, bitmap.get_NeedByteSwap());
  if (header.mRecordCount > header.mPhysicalRecCount)
    TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "record bitmap counts more live records than ids");
  mHeader = header;
  mHeaderPending = false;
  mCountPastBits = uint64_t{header.mPhysicalRecCount} > (length - TableHeader::kSize) * 8;
}

void TableStorage_Separate::WriteHeader() {
  FileOfBits& bitmap = Bitmap();
  uint8_t bytes[TableHeader::kSize];
  mHeader.Encode(bytes, bitmap.get_NeedByteSwap());
  bitmap.Write(reinterpret_cast<char const*>(bytes), 0, TableHeader::kSize);
  mHeaderPending = false;
}

void TableStorage_Separate::WritePendingHeader() {
  if (mHeaderPending && mBitmap && mBitmap->get_IsOpen()) WriteHeader();
}

bool TableStorage_Separate::get_Exists() const {
  StGlobalEngineLock engine;
  if (mBitmap) return mBitmap->get_Exists();
  smart_ptr<I_File> file = MakeFile(kFileColumn, 0);
  return file && file->get_Exists();
}

bool TableStorage_Separate::get_IsOpen() const {
  StGlobalEngineLock engine;
  return mBitmap && mBitmap->get_IsOpen();
}

bool TableStorage_Separate::get_IsReadOnly() const {
  StGlobalEngineLock engine;
  if (!mBitmap) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited table");
  return mBitmap->get_IsReadOnly();
}

void TableStorage_Separate::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular table");
}

uint64_t TableStorage_Separate::get_Size() const {
  StGlobalEngineLock engine;
  uint64_t size = mBitmap && mBitmap->get_IsOpen() ? mBitmap->get_Size() : 0;
  for (uint32_t field = 1; field <= mHost->get_ColumnCount(); ++field)
    if (I_ColumnStorage* column = mHost->get_ColumnStorage(field)) size += column->get_Size();
  return size;
}

void TableStorage_Separate::CreateFiles() {
  MakeBitmap();
  mBitmap->Create();
  mBitmap->put_Length(TableHeader::kSize, true);
  mHeader = TableHeader{};
  mAppend = false;
  mCountPastBits = false;
  WriteHeader();
}

void TableStorage_Separate::OpenFiles() {
  mLockFile = nullptr;
  MakeBitmap();
  mBitmap->Open();
  mAppend = false;
  try {
    ReadHeader();
  } catch (...) {
    // A damaged bitmap leaves the table closed, not half open.
    mBitmap->Close();
    mBitmap = nullptr;
    throw;
  }
}

void TableStorage_Separate::CloseFiles() {
  if (mBitmap) {
    if (mBitmap->get_IsOpen()) {
      WritePendingHeader();
      mBitmap->Flush();
      mBitmap->Close();
    }
    mBitmap = nullptr;
    mHeaderPending = false;
  }
  if (mLockFile) {
    smart_ptr<Lock_File> lockFile = std::move(mLockFile);
    if (lockFile->get_IsOpen()) {
      lockFile->Flush();
      lockFile->Close();
    }
    lockFile->ThrowOut();
  }
}

void TableStorage_Separate::FlushFiles() {
  if (mBitmap && mBitmap->get_IsOpen()) {
    WritePendingHeader();
    mBitmap->Flush();
  }
}

void TableStorage_Separate::ThrowOutOwnFiles() {
  // The counts of a table whose files go are nobody's.
  mHeaderPending = false;
  MakeBitmap();
  if (mBitmap->get_IsOpen()) {
    mBitmap->Flush();
    mBitmap->Close();
  }
  if (mBitmap->get_Exists()) mBitmap->ThrowOut();
}

smart_ptr<Lock_File> TableStorage_Separate::get_LockFile(bool create) {
  if (create && !mLockFile) {
    smart_ptr<I_File> file = MakeFile(kFileRecordLocks, 0);
    if (!file) return nullptr;
    smart_ptr<Lock_File> lockFile(new Lock_File(file));
    if (lockFile->get_Exists())
      lockFile->Open();
    else
      lockFile->Create();
    mLockFile = std::move(lockFile);
  }
  return mLockFile;
}

uint32_t TableStorage_Separate::get_RecordCount() const {
  StDiagnoseRead diagnose;
  return mHeader.mRecordCount;
}

uint32_t TableStorage_Separate::PhysicalRecordCountForDiagnose() const {
  StDiagnoseRead diagnose;
  return mHeader.mPhysicalRecCount;
}

void TableStorage_Separate::put_RecordCount(uint32_t count) {
  mHeader.mRecordCount = count;
  WriteHeader();
}

void TableStorage_Separate::AddRecordID(uint32_t record) {
  FileOfBits& bitmap = Bitmap();
  // Before the bit: the columns grow to the highest id next.
  ThrowIfCountPastBits();
  // An id in use stays counted once.
  if (record == 0 || bitmap.get_Bit(record)) return;
  bitmap.put_Bit(record, true);
  mHeader.mRecordCount += 1;
  // An id past the end (the one FindFreeRecordID offered, or any other)
  // becomes the highest one.
  if (record > mHeader.mPhysicalRecCount) mHeader.mPhysicalRecCount = record;
  mAppend = false;
  // One write of the header per flush instead of one per record: the bitmap's
  // pages reach the disk only through a flush or a close of these files, or
  // by eviction inside a transaction the journal covers.
  mHeaderPending = true;
}

uint32_t TableStorage_Separate::DeleteRecordID(uint32_t record) {
  FileOfBits& bitmap = Bitmap();
  if (mHeader.mRecordCount == 0 || !bitmap.get_Bit(record)) return 0;
  // The record is gone from the bitmap before any of its data are freed: a
  // failure further on leaves it deleted, never a record whose values were
  // already released.
  bitmap.put_Bit(record, false);
  mHeader.mRecordCount -= 1;
  // The count reaches the header with the next flush or close, as an added
  // record's does: the bitmap's own pages reach the disk no sooner.
  mHeaderPending = true;
  for (uint32_t field = 1, columns = mHost->get_ColumnCount(); field <= columns; ++field)
    mHost->ReleaseRecordData(field, record);
  if (mHeader.mRecordCount == 0) {
    TrimTail(record);
    return 0;
  }
  if (record == mHeader.mPhysicalRecCount) {
    TrimTail(record);
    return mHeader.mPhysicalRecCount;
  }
  bitmap.put_Cursor(record);
  return bitmap.NextSetBit();
}

void TableStorage_Separate::TrimTail(uint32_t record) {
  FileOfBits& bitmap = Bitmap();
  bitmap.put_Cursor(record);
  uint32_t const last = bitmap.PrevSetBit();
  ForEachColumn([last](I_ColumnStorage& column) { column.SetRecordCount(last); });
  bitmap.put_BitCount(last);
  mHeader.mPhysicalRecCount = last;
  mCountPastBits = false;
  WriteHeader();
}

void TableStorage_Separate::ThrowCountPastBits() {
  TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "record bitmap holds fewer ids than its header counts");
}

void TableStorage_Separate::put_PhysicalRecordCount(uint32_t count) {
  FileOfBits& bitmap = Bitmap();
  if (count > mHeader.mPhysicalRecCount && mHeader.mPhysicalRecCount != 0) return;
  uint32_t kept = 0;
  if (mHeader.mPhysicalRecCount != 0) {
    // Only ever cut: a header that counts more ids than the file holds bits
    // must not make the file grow. The last byte kept may hold bits of ids
    // past the cut.
    uint64_t const bitsInFile = (bitmap.get_Length() - TableHeader::kSize) * 8;
    if (count < bitsInFile) {
      bitmap.put_BitCount(count);
      for (uint32_t stale = count + 1; stale % 8 != 1; ++stale) bitmap.put_Bit(stale, false);
    }
    if (count == 0) {
      mHeader.mRecordCount = 0;
      mHeader.mPhysicalRecCount = 0;
    } else {
      uint32_t live = 0;
      bitmap.put_Cursor(0);
      while (bitmap.NextSetBit() != 0) ++live;
      bitmap.put_Cursor(count + 1);
      kept = bitmap.PrevSetBit();
      mHeader.mRecordCount = live;
      mHeader.mPhysicalRecCount = kept;
      bitmap.put_BitCount(kept);
    }
    mCountPastBits = false;
    WriteHeader();
  }
  ForEachColumn([kept](I_ColumnStorage& column) { column.SetRecordCount(kept); });
}

uint32_t TableStorage_Separate::FirstRecordID() {
  FileOfBits& bitmap = Bitmap();
  bitmap.put_Cursor(0);
  return bitmap.NextSetBit();
}

uint32_t TableStorage_Separate::LastRecordID() {
  return Bitmap().LastSetBit();
}

uint32_t TableStorage_Separate::NextRecordID() {
  return Bitmap().NextSetBit();
}

uint32_t TableStorage_Separate::PrevRecordID() {
  return Bitmap().PrevSetBit();
}

uint32_t TableStorage_Separate::GoToRecordID(uint32_t record) {
  FileOfBits& bitmap = Bitmap();
  if (!bitmap.get_Bit(record)) return 0;
  bitmap.put_Cursor(record);
  return record;
}

bool TableStorage_Separate::get_RecordExists(uint32_t record) const {
  StDiagnoseRead diagnose;
  return record <= mHeader.mPhysicalRecCount && Bitmap().get_Bit(record);
}

uint32_t TableStorage_Separate::FindFreeRecordID() {
  FileOfBits& bitmap = Bitmap();
  if (mHeader.mRecordCount == mHeader.mPhysicalRecCount) {
    if (mHeader.mPhysicalRecCount == UINT32_MAX)
      throw xTableError(ERR_TABLE_ERROR, "the table holds the greatest number of records it can");
    mAppend = true;
    return mHeader.mPhysicalRecCount + 1;
  }
  uint32_t const free = bitmap.FirstClearBit();
  if (free != 0 && free <= mHeader.mPhysicalRecCount) return free;
  // Bits past the end of a short file are clear.
  if (free == 0 && uint64_t{mHeader.mPhysicalRecCount} > (bitmap.get_Length() - TableHeader::kSize) * 8)
    return static_cast<uint32_t>((bitmap.get_Length() - TableHeader::kSize) * 8 + 1);
  TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "record bitmap has fewer free ids than its header counts");
}

uint32_t TableStorage_Separate::ScanFreeRecordID() {
  FileOfBits& bitmap = Bitmap();
  if (mHeader.mRecordCount == mHeader.mPhysicalRecCount) return FindFreeRecordID();
  uint32_t expected = 1;
  bitmap.put_Cursor(0);
  for (uint32_t used = bitmap.NextSetBit(); used == expected; used = bitmap.NextSetBit()) ++expected;
  if (expected <= mHeader.mPhysicalRecCount) return expected;
  TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "record bitmap has fewer free ids than its header counts");
}

void TableStorage_Separate::InitAllRecords(uint32_t count) {
  FileOfBits& bitmap = Bitmap();
  bitmap.put_BitCount(0);
  bitmap.Resize(count, true);
  mHeader.mRecordCount = count;
  mHeader.mPhysicalRecCount = count;
  mCountPastBits = false;
  WriteHeader();
}

smart_ptr<BitSet> TableStorage_Separate::get_Records() const {
  StDiagnoseRead diagnose;
  smart_ptr<BitSet> bits = Bitmap().ReadBits();
  if (bits && mHeader.mPhysicalRecCount != 0) bits->put_MaxValue(mHeader.mPhysicalRecCount);
  return bits;
}

bool TableStorage_Separate::Diagnose(I_OStream* stream) const {
  uint32_t const count = mHeader.mPhysicalRecCount;
  uint64_t const bytes = (uint64_t{count} + 7) / 8;
  uint64_t const needed = TableHeader::kSize + bytes;
  FileOfBits& bitmap = Bitmap();
  uint64_t const size = bitmap.get_Length();
  if (size == needed) return true;
  // An enciphered bitmap's last page reached the disk in whole cipher
  // blocks: past its bits, up to the end of the last block, zero bytes.
  uint64_t const block = CipherBlockOf(bitmap);
  if (block > 1 && size > needed && size <= RoundUp(needed, block)) {
    char padding[64] = {};
    auto const tail = static_cast<uint32_t>(std::min<uint64_t>(size - needed, sizeof padding));
    if (bitmap.Read(padding, needed, tail) == tail &&
        std::all_of(padding, padding + tail, [](char byte) { return byte == 0; }))
      return true;
  }
  if (stream) {
    stream->put("Error. BitMap should have bytes corresponding to TableHeader.physicalRecCount.\n");
    stream->put(" We have TableHeader.physicalRecCount = ").put(count).put('\n');
    stream->put(" Bytes needed 16 + ").put(bytes).put(" = ").put(bytes + 16).put('\n');
    stream->put(" but we have ").put(size).put("\n\n");
  }
  return false;
}

void TableStorage_Separate::TrimCipherPadding(uint32_t block) {
  FileOfBits& bitmap = Bitmap();
  if (block <= 1 || CipherBlockOf(bitmap) > 1) return;
  uint64_t const needed = TableHeader::kSize + (uint64_t{mHeader.mPhysicalRecCount} + 7) / 8;
  uint64_t const length = bitmap.get_Length();
  // Only the padding of the last block goes: a longer file is damage, which
  // its check reports.
  if (length > needed && length <= RoundUp(needed, block)) bitmap.put_BitCount(mHeader.mPhysicalRecCount);
}

}  // namespace tqr
