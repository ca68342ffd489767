#include "zkernel/catalog/fields/fld_blob.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>
#include <utility>

#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/access/columns/fld_storage_master.h"
#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/fields/zip_stream.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/predicates/field/field_predicates.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

SegmentFile& Segments(SegmentFile* file) {
  if (!file) throw xFieldError(ERR_FIELD_ERROR, "the BLOB column has no segment file");
  return *file;
}

// A reference must name the first segment of a chain inside the file.
void CheckReference(SegmentFile& file, uint32_t reference, String const& owner) {
  if (reference <= file.get_SegmentCount()) {
    SegmentFile::Segment const head = file.ReadSegmentHeader(reference);
    if (head.mPrevSegment == 0 && head.mFirstSegment == reference) return;
  }
  // The message names the table (here "T.field"); the position says where it failed.
  ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, "tqr::ZBlob::CheckReference", __LINE__,
                     owner.c_str());
}

// The length a chain records: no more than the file's segments can hold, so
// that a damaged header never sizes a buffer.
uint32_t StoredLength(SegmentFile& file, uint32_t reference, String const& owner) {
  uint32_t const length = file.get_RecordLength(reference);
  if (uint64_t{length} > uint64_t{file.get_SegmentCount()} * file.get_Payload())
    ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, "tqr::ZBlob::StoredLength", __LINE__,
                       owner.c_str());
  return length;
}

// The uncompressed size a compressed chain records. Deflate expands by at
// most 1032:1, so a larger claim comes from a damaged chain and would size a
// buffer by damaged bytes.
uint32_t UncompressedSize(SegmentFile& file, uint32_t reference, String const& owner) {
  uint32_t const size = file.get_OwnerLength(reference);
  if (size / 1032 > StoredLength(file, reference, owner))
    ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, "tqr::ZBlob::UncompressedSize", __LINE__,
                       owner.c_str());
  return size;
}

}  // namespace

ZBlob::ZBlob(String name, uint32_t segmentSize)
    : UnknownJoined<Field_Imp, I_FldBlobEx>(std::move(name)),
      mSegmentSize(std::max(segmentSize, kMinSegmentSize)) {}

ZBlob::~ZBlob() {
  if (mReplacedChain != 0) {
    try {
      ForgetReplaced();
    } catch (...) {  // a destructor must not throw; the chain stays an orphan for Compact
    }
  }
  // A change that was never stored would leave its chain behind.
  if (mDirty && mValue && get_SegmentFile() && get_SegmentFile()->get_IsOpen()) {
    try {
      uint32_t const reference = CurrentReference();
      if (reference != 0 && (mPrevValue->get_IsNull() || mPrevValue->get_ULong() != reference)) {
        // The table may be gone already: the check names the field alone.
        CheckReference(*get_SegmentFile(), reference, mName);
        get_SegmentFile()->DeleteRecord(reference);
      }
    } catch (...) {  // a destructor must not throw; the chain stays an orphan for Compact
    }
  }
}

INTERFACE_ITEM const* ZBlob::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldBlob::kInterfaceId, FaceOffset<I_FldBlobEx>(this)},
                                 {I_FldBlobEx::kInterfaceId, FaceOffset<I_FldBlobEx>(this)}});
  return kTable.data();
}

// ---- completion

void ZBlob::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                         smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  Field_Imp::FinishCreate(table, type, flags, std::move(properties));
  if (HasFlags(kFieldFlagCompressed) && !mCompressor)
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
}

void ZBlob::FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                          smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  Field_Imp::FinishConvert(table, type, flags, std::move(properties));
  if (HasFlags(kFieldFlagCompressed) && !mCompressor)
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
}

void ZBlob::InitCloned(I_Field* source, I_Table* table) {
  StGlobalEngineLock lock;
  Field_Imp::InitCloned(source, table);
  auto* other = dynamic_cast<ZBlob*>(source);
  if (!other) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mSegmentSize = other->mSegmentSize;
  mCompressor = other->mCompressor;
  mRawMode = other->mRawMode;
}

void ZBlob::InitValues(uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) {
  // The column keeps a first-segment number; NULL is the number 0.
  mValue = smart_ptr<I_Value>(
      internal::CreateValue(kTypeULong, internal::kValueNullable, nullptr, nullptr, false));
  if (!mValue) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mValue->put_IsNull(true);
  mPrevValue = mValue->Clone(false);
}

void ZBlob::InitValuesFrom(I_Field*, smart_ptr<I_PropertyContainer>) {
  InitValues(kTypeBLOB, kFieldFlagNullable, nullptr);
}

void ZBlob::CreateStorage(uint16_t flags) {
  if (mStorage) return;
  I_TableEx* table = get_TableEx();
  smart_ptr<I_Storage> tableStorage = table ? table->get_TableStorage() : nullptr;
  mStorage = smart_ptr<I_FldStorage>(
      new BLOBStorage(this, dynamic_cast<TableStorage_Imp*>(tableStorage.get()), flags));
}

void ZBlob::CreateStorageMaster() {
  if (mStorageMaster) return;
  mStorageMaster = MakeFldStorageMaster(kTypeBLOB, true, false, dynamic_cast<FldStorage*>(mStorage.get()));
}

void ZBlob::OpenStorage(bool forCreate) {
  // The data file and the segment file: NULL is segment 0, so no null map.
  auto* storage = dynamic_cast<BLOBStorage*>(mStorage.get());
  if (!storage) return;
  storage->InitDataFile();
  // An indexed text keeps its index file: reopened without it, every open
  // would build it again and a read-only database could not search at all.
  if (HasFlags(kFieldFlagIndexed)) storage->InitIndex(false, forCreate ? 1 : 0);
}

BLOBStorage* ZBlob::get_BlobStorage() const {
  // Each write of a value asks several times: the final class's exact type
  // answers without walking the hierarchy as a dynamic cast would.
  I_FldStorage* const storage = mStorage.get();
  if (storage && typeid(*storage) == typeid(BLOBStorage)) return static_cast<BLOBStorage*>(storage);
  return dynamic_cast<BLOBStorage*>(storage);
}

SegmentFile* ZBlob::get_SegmentFile() const {
  BLOBStorage* const storage = get_BlobStorage();
  return storage ? storage->get_SegmentFile() : nullptr;
}

String ZBlob::get_TypeString(const char*) const {
  return String(u"BLOB");
}

// ---- definition

smart_ptr<I_PropertyContainer> ZBlob::get_Properties() const {
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  if (properties) properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
  return properties;
}

void ZBlob::ApplyProperties(smart_ptr<I_PropertyContainer> properties) {
  Field_Imp::ApplyProperties(properties);
  smart_ptr<I_Property> size = properties ? properties->get_Property(u"segmentSize") : nullptr;
  if (size && !get_SegmentFile())
    mSegmentSize = std::max(static_cast<uint32_t>(size->get_Long()), kMinSegmentSize);
}

void ZBlob::SaveFlagsToSchema() {
  Field_Imp::SaveFlagsToSchema();
  SaveChainSettings(mSegmentSize);
}

void ZBlob::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  Field_Imp::LoadFlagsFromSchema(flags, properties);
  LoadChainSettings(flags, properties);
}

void ZBlob::LoadDefinition() {
  Field_Imp::LoadDefinition();
  if (RestoreChainCompression() && !mCompressor)
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
}

// ---- references

uint32_t ZBlob::CurrentReference() const {
  return mValue && !mValue->get_IsNull() ? mValue->get_ULong() : 0;
}

void ZBlob::SetCurrentReference(uint32_t reference) {
  if (reference == 0) {
    mValue->put_ULong(0);
    mValue->put_IsNull(true);
  } else {
    mValue->put_ULong(reference);
  }
}

uint32_t ZBlob::ReadReference(uint32_t recID) {
  BLOBStorage* const storage = get_BlobStorage();
  return storage ? storage->get_FirstSegment(recID) : 0;
}

void ZBlob::WriteReference(uint32_t recID, uint32_t reference) {
  if (!mStorageMaster) return;
  smart_ptr<I_Value> value(internal::CreateValue(kTypeULong, 0, nullptr, nullptr, false));
  value->put_ULong(reference);
  mStorageMaster->WriteColumnValue(recID, *value);
}

void ZBlob::FreeChain(uint32_t reference) {
  if (reference == 0) return;
  SegmentFile& file = Segments(get_SegmentFile());
  CheckReference(file, reference, QualifiedName());
  file.DeleteRecord(reference);
}

// ---- stored bytes

std::vector<char> ZBlob::ReadStored(uint32_t reference) const {
  SegmentFile& file = Segments(get_SegmentFile());
  CheckReference(file, reference, QualifiedName());
  std::vector<char> bytes(StoredLength(file, reference, QualifiedName()));
  if (!bytes.empty()) file.ReadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), reference);
  return bytes;
}

uint32_t ZBlob::WriteChain(char const* data, uint32_t size, I_Compressor* compressor) {
  if (size == 0) return 0;
  SegmentFile& file = Segments(get_SegmentFile());
  if (!compressor) return file.WriteRecord(data, size, 0);
  if (size >= kStreamedSize) return WriteCompressedStreamed(data, size, *compressor);
  std::vector<char> const stream = CompressToStream(*compressor, data, size);
  uint32_t const reference = file.WriteRecord(stream.data(), static_cast<uint32_t>(stream.size()), 0);
  file.put_OwnerLength(reference, size);
  return reference;
}

namespace {

// The chain a serial write has begun; 0 before its first piece.
uint32_t ChainOf(SegmentFile& file, SegmentFile::Cursor const& cursor) {
  return cursor.mSegment ? file.get_FirstSegmentOf(cursor.mSegment) : 0;
}

// A new chain holding the stored bytes of the chain at `reference`, and its
// uncompressed size: moved one segment's payload at a time, however long the
// chain, so that a copy never holds a large value in memory.
uint32_t CopyChain(SegmentFile& file, uint32_t reference, String const& owner) {
  CheckReference(file, reference, owner);
  uint32_t const length = StoredLength(file, reference, owner);
  uint32_t copy = 0;
  if (length == 0) {
    copy = file.WriteRecord(nullptr, 0, 0);
  } else {
    uint32_t const step = std::max<uint32_t>(1, file.get_Payload());
    std::vector<char> piece(std::min(step, length));
    SegmentFile::Cursor from{reference, 0};
    SegmentFile::Cursor to;
    try {
      for (uint32_t at = 0; at < length;) {
        uint32_t const count = std::min(step, length - at);
        file.ReadRecord_SerialAccess(piece.data(), count, at, from);
        file.WriteRecord_SerialAccess(piece.data(), count, at, to);
        at += count;
      }
    } catch (...) {  // the part of the copy written so far belongs to no record
      if (uint32_t const partial = ChainOf(file, to)) file.DeleteRecord(partial);
      throw;
    }
    copy = ChainOf(file, to);
  }
  file.put_OwnerLength(copy, file.get_OwnerLength(reference));
  return copy;
}

}  // namespace

uint32_t ZBlob::WriteCompressedStreamed(char const* data, uint32_t size, I_Compressor& compressor) {
  SegmentFile& file = Segments(get_SegmentFile());
  SegmentFile::Cursor cursor;
  uint32_t written = 0;
  try {
    compressor.PrepareCompress(data, size);
    while (uint32_t const produced = compressor.Compress()) {
      file.WriteRecord_SerialAccess(reinterpret_cast<char const*>(compressor.get_Buffer()), produced, written,
                                    cursor);
      written += produced;
      compressor.ResetBuffer(true);
    }
    compressor.FinalizeCompress();
  } catch (...) {  // the part of the chain written so far belongs to no record
    if (uint32_t const partial = ChainOf(file, cursor)) file.DeleteRecord(partial);
    throw;
  }
  uint32_t const reference = ChainOf(file, cursor);
  if (reference) file.put_OwnerLength(reference, size);
  return reference;
}

void ZBlob::ReadCompressed(char* buffer, uint32_t size, uint32_t reference) const {
  SegmentFile& file = Segments(get_SegmentFile());
  CheckReference(file, reference, QualifiedName());
  uint32_t const expected = std::min(size, file.get_OwnerLength(reference));
  if (expected == 0) return;
  uint32_t const storedLength = StoredLength(file, reference, QualifiedName());
  I_Compressor& compressor = *mCompressor;
  uint32_t const window = compressor.get_BufferSize();
  // Large data are read from the chain a work buffer at a time; smaller ones
  // in one piece.
  std::vector<char> stored;
  if (expected < kStreamedSize) stored = ReadStored(reference);
  SegmentFile::Cursor cursor{reference, 0};
  compressor.PrepareUncompress(buffer, expected);
  uint32_t produced = 0;
  uint32_t at = 0;
  while (at < storedLength && produced < expected) {
    uint32_t const chunk = std::min(window, storedLength - at);
    if (stored.empty())
      file.ReadRecord_SerialAccess(reinterpret_cast<char*>(compressor.get_Buffer()), chunk, at, cursor);
    else
      std::memcpy(compressor.get_Buffer(), stored.data() + at, chunk);
    compressor.ResetBuffer(false);
    produced += compressor.Uncompress(chunk);
    at += chunk;
  }
  compressor.FinalizeUncompress();
  if (produced != expected) {
    // Compressed data shorter than their recorded size.
    ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, "tqr::ZBlob::ReadCompressed", __LINE__,
                       QualifiedName().c_str());
  }
}

// ---- the data of the current record

uint32_t ZBlob::DataSize_() const {
  return DataSizeAt_(CurrentReference());
}

uint32_t ZBlob::DataSizeAt_(uint32_t reference) const {
  if (reference == 0) return 0;
  SegmentFile& file = Segments(get_SegmentFile());
  CheckReference(file, reference, QualifiedName());
  return mCompressor ? UncompressedSize(file, reference, QualifiedName())
                     : StoredLength(file, reference, QualifiedName());
}

uint32_t ZBlob::ReadData_(char* buffer, uint32_t size) const {
  return ReadDataAt_(CurrentReference(), buffer, size);
}

uint32_t ZBlob::ReadDataAt_(uint32_t reference, char* buffer, uint32_t size) const {
  if (reference == 0 || size == 0) return 0;
  if (!buffer) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
  uint32_t const count = std::min(size, DataSizeAt_(reference));
  if (count == 0) return 0;
  if (mCompressor)
    ReadCompressed(buffer, count, reference);
  else
    get_SegmentFile()->ReadRecord(buffer, count, reference);
  return count;
}

void ZBlob::PrepareChainForWrite() {
  // A new change: the write before it is over.
  ForgetReplaced();
  uint32_t const reference = CurrentReference();
  if (reference == 0) return;
  if (mDirty) {
    // Written during this change (the chain read from storage is the previous value's).
    bool const stored = !mPrevValue->get_IsNull() && mPrevValue->get_ULong() == reference;
    if (!stored) FreeChain(reference);
  } else {
    mSavedRecord = mRecord ? mRecord->get_RecID() : 0;
    mPrevValue->Assign(*mValue);
  }
  SetCurrentReference(0);
}

void ZBlob::WriteData_(char const* buffer, uint32_t size) {
  if (!buffer && size > 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
  ThrowIfNoValidKey();
  if (!mDirty && CurrentReference() == 0) mPrevValue->Assign(*mValue);
  PrepareChainForWrite();
  SetCurrentReference(WriteChain(buffer, size, mCompressor.get()));
  mChangeKind = kChange_WithPrevious;
  mDirty = true;
}

void ZBlob::WriteEmptyChain_() {
  ThrowIfNoValidKey();
  if (!mDirty && CurrentReference() == 0) mPrevValue->Assign(*mValue);
  PrepareChainForWrite();
  SegmentFile& file = Segments(get_SegmentFile());
  uint32_t const reference = file.WriteRecord(nullptr, 0, 0);
  if (mCompressor) file.put_OwnerLength(reference, 0);
  SetCurrentReference(reference);
  mChangeKind = kChange_WithPrevious;
  mDirty = true;
}

std::vector<char> ZBlob::ReadDataAt(uint32_t reference) const {
  if (reference == 0) return {};
  SegmentFile& file = Segments(get_SegmentFile());
  CheckReference(file, reference, QualifiedName());
  if (!mCompressor) return ReadStored(reference);
  std::vector<char> data(UncompressedSize(file, reference, QualifiedName()));
  if (!data.empty()) ReadCompressed(data.data(), static_cast<uint32_t>(data.size()), reference);
  return data;
}

uint32_t ZBlob::get_DataSize() const {
  StGlobalEngineLock lock;
  return DataSize_();
}

uint32_t ZBlob::ReadData(char* buffer, uint32_t size) const {
  StGlobalEngineLock lock;
  return ReadData_(buffer, size);
}

uint32_t ZBlob::get_DataSizeAt(uint32_t reference) const {
  StGlobalEngineLock lock;
  return DataSizeAt_(reference);
}

uint32_t ZBlob::ReadLeadingDataAt(uint32_t reference, char* buffer, uint32_t size) const {
  StGlobalEngineLock lock;
  return ReadDataAt_(reference, buffer, size);
}

uint32_t BlobSegmentSizeOf(I_Field const& field) {
  auto* blob = static_cast<I_FldBlobEx*>(field.QueryInterface(I_FldBlobEx::kInterfaceId));
  return blob ? blob->get_BlobSegmentSize() : 0;
}

smart_ptr<I_Value> CurrentBlobDataValue(I_Field& field) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeVarBinary, internal::kValueNullable, nullptr));
  auto* data = dynamic_cast<Value_Raw_imp*>(value.get());
  auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
  if (!data || !blob || field.get_IsNull()) {
    if (value) value->put_IsNull(true);
    return value;
  }
  StGlobalEngineLock lock;
  uint32_t const size = blob->get_DataSize();
  data->put_Allocated(size);
  data->put_IsNull(false);
  data->put_Length(size);
  uint32_t const read = size ? blob->ReadData(const_cast<char*>(data->begin()), size) : 0;
  data->put_Length(read);
  return value;
}

void ZBlob::ReadDataAtInto(uint32_t reference, I_Value& target) const {
  auto* data = dynamic_cast<Value_Raw_imp*>(&target);
  if (!data || reference == 0) {
    target.put_IsNull(true);
    return;
  }
  StGlobalEngineLock lock;
  uint32_t const size = DataSizeAt_(reference);
  if (data->get_Allocated() < size) data->put_Allocated(size);
  data->put_IsNull(false);
  data->put_Length(size);
  // The value's own buffer, sized above, takes the bytes.
  uint32_t const read = size ? ReadDataAt_(reference, const_cast<char*>(data->begin()), size) : 0;
  data->put_Length(read);
}

void ZBlob::ReadRecordDataInto(uint32_t recID, I_Value& target) {
  ReadDataAtInto(ReadReference(recID), target);
}

void ZBlob::WriteData(char const* buffer, uint32_t size) {
  StGlobalEngineLock lock;
  WriteData_(buffer, size);
}

void ZBlob::put_DataSize(uint32_t size) {
  StGlobalEngineLock lock;
  if (CurrentReference() == 0) return;
  // A compressed chain cannot be cut or padded in place, and the chain read
  // from storage belongs to the stored record until the change is stored:
  // the resized data go to a new chain through the write path.
  std::vector<char> data(DataSize_());
  data.resize(ReadData_(data.data(), static_cast<uint32_t>(data.size())));
  data.resize(size, '\0');
  WriteData_(data.data(), size);
}

uint32_t ZBlob::get_FirstSegment() const {
  StGlobalEngineLock lock;
  return CurrentReference();
}

uint32_t ZBlob::get_BlobSegmentSize() const {
  StGlobalEngineLock lock;
  return mSegmentSize;
}

void ZBlob::put_SegmentSize(uint32_t size) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (get_SegmentFile()) {
    WarnRefused("ZBlob::put_SegmentSize", ". Do not have affect because SegmentFile already exists.");
    return;
  }
  mSegmentSize = std::max(size, kMinSegmentSize);
  WriteSchemaInt(u"Segment", mSegmentSize);
}

void ZBlob::DeleteData() {
  StGlobalEngineLock lock;
  ForgetReplaced();
  uint32_t const reference = CurrentReference();
  if (mDirty) {
    bool const stored = !mPrevValue->get_IsNull() && mPrevValue->get_ULong() == reference;
    if (!stored) FreeChain(reference);
  } else {
    mSavedRecord = mRecord ? mRecord->get_RecID() : 0;
    mPrevValue->Assign(*mValue);
    mDirty = true;
  }
  SetCurrentReference(0);
  mChangeKind = kChange_WithPrevious;
}

bool ZBlob::BlobCompact() const {
  StGlobalEngineLock lock;
  SegmentFile* file = get_SegmentFile();
  return !file || file->get_DeletedHead() == 0;
}

bool ZBlob::get_Compressed() const {
  StGlobalEngineLock lock;
  return HasFlags(kFieldFlagCompressed);
}

void ZBlob::put_Compressed(bool on) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (HasFlags(kFieldFlagCompressed) == on) return;
  // The pending chain is in the old form and would be read in the new one.
  if (mDirty) throw xFieldError(ERR_FIELD_IN_USE, mName.c_str());
  ForgetReplaced();
  ConvertAll(on);
  WriteSchemaInt(u"Compressed", on ? 1 : 0);
}

void ZBlob::ConvertRecord(uint32_t recID, I_Compressor* from, I_Compressor* to) {
  uint32_t const reference = ReadReference(recID);
  if (reference == 0) return;
  std::vector<char> data;
  if (from) {
    smart_ptr<I_Compressor> kept = mCompressor;
    mCompressor = smart_ptr<I_Compressor>(from);
    try {
      data.resize(UncompressedSize(Segments(get_SegmentFile()), reference, QualifiedName()));
      ReadCompressed(data.data(), static_cast<uint32_t>(data.size()), reference);
    } catch (...) {  // the compressor member goes back before the failure passes on
      mCompressor = kept;
      throw;
    }
    mCompressor = kept;
  } else {
    data = ReadStored(reference);
  }
  // The new chain is stored before the old one is freed: a failure leaves the old.
  uint32_t const fresh = WriteChain(data.data(), static_cast<uint32_t>(data.size()), to);
  WriteReference(recID, fresh);
  FreeChain(reference);
}

void ZBlob::ReplaceRecordData(uint32_t recID, char const* data, uint32_t size) {
  ForgetReplaced();
  uint32_t const reference = ReadReference(recID);
  uint32_t const fresh = size == 0 ? 0 : WriteChain(data, size, mCompressor.get());
  WriteReference(recID, fresh);
  FreeChain(reference);
}

void ZBlob::ConvertAll(bool compress) {
  smart_ptr<I_Compressor> const zip(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
  I_Compressor* from = compress ? nullptr : mCompressor.get();
  I_Compressor* to = compress ? zip.get() : nullptr;
  std::vector<uint32_t> done;
  smart_ptr<BitSet> records = SelectAllTableRecords();
  uint32_t const last = records ? std::min(records->get_MaxValue(), get_TablePhysicalRecordCount()) : 0;
  try {
    for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
      if (!records->Include(recID)) continue;
      ConvertRecord(recID, from, to);
      done.push_back(recID);
    }
  } catch (...) {  // the records converted so far go back to the old form, then the failure passes on
    for (auto it = done.rbegin(); it != done.rend(); ++it) ConvertRecord(*it, to, from);
    throw;
  }
  if (compress) {
    mCompressor = zip;
    mStorage->SetFlags(kFieldFlagCompressed);
  } else {
    mCompressor = nullptr;
    mStorage->ClearFlags(kFieldFlagCompressed);
  }
  // The current record's reference moved with its data.
  if (uint32_t const current = mRecord ? mRecord->get_RecID() : 0) {
    SetCurrentReference(ReadReference(current));
    mPrevValue->Assign(*mValue);
  }
}

// ---- stored form

uint32_t ZBlob::ReadFirstSegment(uint32_t recID) {
  ReadValue(recID);
  return CurrentReference();
}

uint32_t ZBlob::get_StoredSize() const {
  uint32_t const reference = CurrentReference();
  if (reference == 0) return 0;
  SegmentFile& file = Segments(get_SegmentFile());
  CheckReference(file, reference, QualifiedName());
  return StoredLength(file, reference, QualifiedName());
}

uint32_t ZBlob::ReadStoredData(char* buffer, uint32_t size) const {
  uint32_t const reference = CurrentReference();
  if (reference == 0 || size == 0) return 0;
  if (!buffer) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
  uint32_t const count = std::min(size, get_StoredSize());
  if (count) get_SegmentFile()->ReadRecord(buffer, count, reference);
  return count;
}

void ZBlob::WriteStoredData(char const* buffer, uint32_t size, uint32_t uncompressedLength) {
  if (!buffer && size > 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
  ThrowIfNoValidKey();
  if (!mDirty && CurrentReference() == 0) mPrevValue->Assign(*mValue);
  PrepareChainForWrite();
  uint32_t const reference = WriteChain(buffer, size, nullptr);
  if (reference) get_SegmentFile()->put_OwnerLength(reference, uncompressedLength);
  SetCurrentReference(reference);
  mChangeKind = kChange_WithPrevious;
  mDirty = true;
}

// ---- disk files named by callers

namespace {

// Reads exactly `count` bytes; a file that ends early was cut while in use.
void ReadFilePiece(I_File& file, char* buffer, uint64_t position, uint32_t count) {
  if (file.Read(buffer, position, count) != count)
    throw xOSFileError(ERR_OS_FILE_EOF, file.get_Location()->get_Path());
}

// Runs `step` on the open file and closes it on every exit; a failure of the
// step wins over one of the close.
template <class Step>
void WithFile(I_File& file, Step step) {
  try {
    step();
  } catch (...) {  // the file is closed, then the step's failure passes on
    try {
      file.Close();
    } catch (...) {  // the step's failure is the one to report
    }
    throw;
  }
  file.Close();
}

}  // namespace

uint32_t ZBlob::WriteChainFromFile(I_File& source, uint32_t size) {
  if (size == 0) return 0;
  SegmentFile& file = Segments(get_SegmentFile());
  if (mCompressor || size < kStreamedSize) {
    // The compressor takes its whole input at once; its output is streamed.
    std::vector<char> data(size);
    ReadFilePiece(source, data.data(), 0, size);
    return WriteChain(data.data(), size, mCompressor.get());
  }
  std::vector<char> piece(kCompressionBuffer);
  SegmentFile::Cursor cursor;
  try {
    for (uint32_t at = 0; at < size;) {
      uint32_t const count = std::min<uint32_t>(kCompressionBuffer, size - at);
      ReadFilePiece(source, piece.data(), at, count);
      file.WriteRecord_SerialAccess(piece.data(), count, at, cursor);
      at += count;
    }
  } catch (...) {  // the part of the chain written so far belongs to no record
    if (uint32_t const partial = ChainOf(file, cursor)) file.DeleteRecord(partial);
    throw;
  }
  uint32_t const reference = ChainOf(file, cursor);
  file.put_OwnerLength(reference, size);
  return reference;
}

void ZBlob::ReadChainToFile(I_File& target, uint32_t size, uint32_t reference) const {
  if (size == 0) return;
  if (mCompressor || size < kStreamedSize) {
    std::vector<char> data(size);
    data.resize(ReadData_(data.data(), size));
    target.Write(data.data(), 0, static_cast<uint32_t>(data.size()));
    return;
  }
  SegmentFile& file = Segments(get_SegmentFile());
  std::vector<char> piece(kCompressionBuffer);
  SegmentFile::Cursor cursor{reference, 0};
  for (uint32_t at = 0; at < size;) {
    uint32_t const count = std::min<uint32_t>(kCompressionBuffer, size - at);
    file.ReadRecord_SerialAccess(piece.data(), count, at, cursor);
    target.Write(piece.data(), at, count);
    at += count;
  }
}

void ZBlob::WriteDataFromFile(smart_ptr<I_Location> location) {
  StGlobalEngineLock lock;
  if (!location) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
  CheckCallerPath(location.get());
  ThrowIfNoValidKey();
  smart_ptr<I_File> source(CreateFile(location));
  source->Open();
  WithFile(*source, [&] {
    if (source->get_IsReadOnly()) throw xOSFileError(ERR_OS_FILE_BUSY, location->get_Path());
    uint64_t const length = source->get_Length();
    // A chain records its length in 32 bits.
    if (length > std::numeric_limits<uint32_t>::max())
      throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    if (!mDirty && CurrentReference() == 0) mPrevValue->Assign(*mValue);
    PrepareChainForWrite();
    SetCurrentReference(WriteChainFromFile(*source, static_cast<uint32_t>(length)));
    mChangeKind = kChange_WithPrevious;
    mDirty = true;
  });
}

void ZBlob::ReadDataToFile(smart_ptr<I_Location> location) {
  StGlobalEngineLock lock;
  if (!location) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
  CheckCallerPath(location.get());
  smart_ptr<I_File> target(CreateFile(location));
  target->Create();
  WithFile(*target, [&] { ReadChainToFile(*target, DataSize_(), CurrentReference()); });
}

// ---- the record life cycle

void ZBlob::put_IsNull(bool isNull, EValueAccess access) {
  StGlobalEngineLock lock;
  if (mValue->get_IsNull() == isNull) {
    mChangeKind = static_cast<EChangeKind>(access);
    return;
  }
  // Data come only through the data operations: a NULL value that is asked
  // not to be NULL stays as it is, unchanged.
  if (!isNull) return;
  DeleteData();
  mChangeKind = static_cast<EChangeKind>(access);
}

void ZBlob::CopyValueFrom(I_Field* other) {
  StGlobalEngineLock lock;
  auto* blob = other ? static_cast<I_FldBlob*>(other->QueryInterface(I_FldBlob::kInterfaceId)) : nullptr;
  if (!blob) {
    smart_ptr<I_Value> value = other ? other->get_Value() : nullptr;
    if (!value || value->get_IsNull())
      WriteData_(nullptr, 0);
    else
      WriteData_(reinterpret_cast<char const*>(value->begin()), value->get_ByteLength());
    return;
  }
  std::vector<char> data(blob->get_DataSize());
  data.resize(blob->ReadData(data.data(), static_cast<uint32_t>(data.size())));
  WriteData_(data.data(), static_cast<uint32_t>(data.size()));
}

void ZBlob::AssignDefault() {
  put_IsNull(true, kValueAccess_ForUpdate);
}

void ZBlob::Defragment() {
  StGlobalEngineLock lock;
}

void ZBlob::Compact() {
  StGlobalEngineLock lock;
  SegmentFile* file = get_SegmentFile();
  // A chain kept for a rollback is in no record: it goes first, by its own
  // step, so that nothing frees it twice.
  if (!mDirty && file) ForgetReplaced();
  if (!mDirty && file && file->get_SegmentCount() > 0) {
    uint32_t const count = file->get_SegmentCount();
    std::vector<uint32_t> firsts;
    if (smart_ptr<BitSet> records = SelectAllTableRecords()) {
      uint32_t const last = std::min(records->get_MaxValue(), get_TablePhysicalRecordCount());
      for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID)
        if (records->Include(recID))
          if (uint32_t const first = ReadReference(recID); first != 0 && first <= count)
            firsts.push_back(first);
    }
    smart_ptr<BitSet> chains = file->get_ChainSegments(firsts);
    smart_ptr<BitSet> deleted = file->get_DeletedSegments();
    for (uint32_t s = 1; s <= count; ++s) {
      if ((chains && chains->Include(s)) || (deleted && deleted->Include(s))) continue;
      SegmentFile::Segment const head = file->ReadSegmentHeader(s);
      // Only a chain's head frees it; its other segments go with it.
      if (head.mPrevSegment == 0 && head.mFirstSegment == s) file->DeleteRecord(s);
    }
    file->TruncateDeletedTail();
  }
  Field_Imp::Compact();
}

bool ZBlob::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  static String const kEntry(u"Field.BLOB");
  static String const kFileEntry(u"Field.BLOB.SegmentFile");
  StExplainStep step(explain, kEntry, mName, DiagnoseEntryAction());
  if (!DiagnoseHeader(stream, get_TypeString("en_US"))) return true;
  bool sound = DiagnoseIndex(stream, level, step.get());
  auto line = [stream](String const& text) {
    if (!stream) return;
    stream->put(text.getBufferUtf8(), -1);
    stream->put('\n');
  };
  SegmentFile* file = get_SegmentFile();
  if (!file) return sound;
  StExplainStep fileStep(step.get(), kFileEntry, mName, DiagnoseEntryAction());
  auto number = [](uint32_t n) {
    String text;
    text.setUInt(n);
    return text;
  };
  bool const verbose = level >= 4;
  uint32_t const count = file->get_SegmentCount();
  std::vector<uint32_t> used;
  std::vector<uint32_t> owner(size_t{count} + 1, 0);
  if (smart_ptr<BitSet> records = SelectAllTableRecords()) {
    uint32_t const last = std::min(records->get_MaxValue(), get_TablePhysicalRecordCount());
    for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
      if (!records->Include(recID)) continue;
      uint32_t const first = ReadReference(recID);
      if (first == 0) continue;
      if (first > count) {
        if (verbose) {
          String text(u"First Segment ");
          text += number(first) + String(u" of RecID = ") + number(recID) +
                  String(u" is bigger of the last segment ") + number(count);
          line(text);
        }
        return false;
      }
      if (owner[first] != 0) {
        if (verbose) {
          String text(u"\t.RecID: ");
          text += number(recID) + String(u". Segment: ") + number(first) +
                  String(u". already used in record(s): ") + number(owner[first]) + String(u".");
          line(text);
        }
        return false;
      }
      owner[first] = recID;
      used.push_back(first);
    }
  }
  return file->Diagnose(stream, static_cast<int32_t>(level), used) && sound;
}

void ZBlob::RepairData(bool force) {
  SegmentFile* file = get_SegmentFile();
  // Not forced (the table's repair at open), it acts only over a storage
  // that passes its own diagnosis.
  if (!file || (!force && !IsDatabaseStorageSound())) return;
  ForgetReplaced();
  uint32_t const count = file->get_SegmentCount();
  if (smart_ptr<BitSet> records = SelectAllTableRecords()) {
    uint32_t const last = std::min(records->get_MaxValue(), get_TablePhysicalRecordCount());
    for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
      if (!records->Include(recID)) continue;
      uint32_t const first = ReadReference(recID);
      if (first == 0) continue;
      bool sound = first <= count;
      if (sound) {
        SegmentFile::Segment const head = file->ReadSegmentHeader(first);
        sound = head.mPrevSegment == 0 && head.mFirstSegment == first;
      }
      if (!sound) WriteReference(recID, 0);
    }
  }
  file->ResetDeletedHead();
  if (uint32_t const current = mRecord ? mRecord->get_RecID() : 0) {
    SetCurrentReference(ReadReference(current));
    mPrevValue->Assign(*mValue);
    mDirty = false;
  }
  // The cleared references and the file's header reach the disk now: a
  // repair the next crash undoes would leave the damage for the next open.
  if (I_TableEx* table = get_TableEx()) table->Flush();
}

smart_ptr<I_Set> ZBlob::FindNullsEx(smart_ptr<const I_Set> selection, int32_t, Node_Explain*) {
  mStatistics.Increment(kFieldCounter_NullSearch);
  return SearchByFormula(std::move(selection), std::make_shared<Predicate_Field_Equal_Value>(NullOfType()),
                         false, nullptr);
}

smart_ptr<I_Set> ZBlob::FindNotNullsEx(smart_ptr<const I_Set> selection, int32_t, Node_Explain*) {
  return SearchByFormula(std::move(selection),
                         std::make_shared<Predicate_Field_Not_Equal_Value>(NullOfType()), false, nullptr);
}

void ZBlob::OnDatabaseDestroy() {
  mDirty = false;
  Field_Imp::OnDatabaseDestroy();
}

void ZBlob::ReadValueInto(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  uint32_t const reference = ReadReference(recID);
  value.put_ULong(reference);
  if (reference == 0) value.put_IsNull(true);
}

uint32_t ZBlob::ReadValue(uint32_t recID) {
  if (mDirty) {
    // The change was abandoned: its chain belongs to no record.
    uint32_t const reference = CurrentReference();
    bool const stored = !mPrevValue->get_IsNull() && mPrevValue->get_ULong() == reference;
    if (reference != 0 && !stored) {
      String text(u"Delete orphan BLOB data ");
      text += mName;
      text += " First segment in chain: ";
      String number;
      number.setUInt(reference);
      text += number;
      WarnRefused("ZBlob::ReadValue", text.getBufferUtf8());
      FreeChain(reference);
    }
  }
  ForgetReplaced();
  ReadValueInto(recID, *mValue);
  mPrevValue->Assign(*mValue);
  mSavedRecord = 0;
  mDirty = false;
  mChangeKind = kChange_None;
  return 4;
}

void ZBlob::WriteValueFrom(uint32_t, const I_Value&) {
  ThrowIfNoValidKey();
}

void ZBlob::ForgetReplaced() {
  uint32_t const kept = mReplacedChain;
  uint32_t const keptLength = mReplacedChainLength;
  mReplacedRecord = 0;
  mReplacedWith = 0;
  mReplacedBytes.clear();
  mReplacedBytes.shrink_to_fit();
  mReplacedOwnerLength = 0;
  mReplacedChain = 0;
  mReplacedChainLength = 0;
  if (kept == 0) return;
  // A column closes after releasing the chain (ReleaseBeforeClose); one whose
  // files went beneath it keeps the chain as an orphan, which Compact frees.
  SegmentFile* file = get_SegmentFile();
  if (!file || !file->get_IsOpen()) return;
  // A cut of the column (the table's last records going) may have freed
  // the kept chain with the rest: only a chain that still starts there,
  // with its length, is freed.
  if (kept > file->get_SegmentCount()) return;
  SegmentFile::Segment const head = file->ReadSegmentHeader(kept);
  if (head.mPrevSegment == 0 && head.mFirstSegment == kept && head.mDataLength == keptLength)
    file->DeleteRecord(kept);
}

void ZBlob::put_IsDirty(bool dirty) {
  Field_Imp::put_IsDirty(dirty);
  if (!dirty) ForgetReplaced();
}

void ZBlob::RestorePrevious(uint32_t recID) {
  uint32_t const stored = ReadReference(recID);
  // The table marks a written field changed again for its index upkeep:
  // whether the write happened is told by the reference it stored.
  bool const written = mReplacedRecord == recID && stored == mReplacedWith;
  if (!written) {
    // The change was not written: the record still holds its chain.
    uint32_t const reference = CurrentReference();
    if (mDirty && reference != 0 && reference != stored) FreeChain(reference);
  } else {
    uint32_t fresh = 0;
    if (mReplacedChain != 0) {
      // The replaced chain was kept as it stood: the record takes it back.
      fresh = mReplacedChain;
      mReplacedChain = 0;
      mReplacedChainLength = 0;
    } else if (!mReplacedBytes.empty()) {
      SegmentFile& file = Segments(get_SegmentFile());
      fresh = file.WriteRecord(mReplacedBytes.data(), static_cast<uint32_t>(mReplacedBytes.size()), 0);
      file.put_OwnerLength(fresh, mReplacedOwnerLength);
    }
    WriteReference(recID, fresh);
    if (stored != 0 && stored != fresh) FreeChain(stored);
    ForgetReplaced();
    SetCurrentReference(fresh);
    mPrevValue->Assign(*mValue);
    mSavedRecord = 0;
    mDirty = false;
    mChangeKind = kChange_None;
    return;
  }
  SetCurrentReference(stored);
  mPrevValue->Assign(*mValue);
  mSavedRecord = 0;
  mDirty = false;
  mChangeKind = kChange_None;
}

Field_Imp::BufferState ZBlob::KeepBufferState() {
  BufferState state = Field_Imp::KeepBufferState();
  mDirty = false;
  return state;
}

void ZBlob::WriteValue(uint32_t recID) {
  WriteValueOver(recID, ReadReference(recID));
}

void ZBlob::WriteValueOver(uint32_t recID, uint32_t stored) {
  ThrowIfNoValidKey();
  // What an earlier write replaced goes before this one allocates.
  ForgetReplaced();
  uint32_t reference = CurrentReference();
  // The chain the last write stored in another record, which still holds
  // it, is that record's: one value written to many records is one such.
  auto const anothers = [&] {
    return !mDirty ||
           (reference == mStoredChain && mStoredRecord != recID && ReadReference(mStoredRecord) == reference);
  };
  if (reference != 0 && reference != stored && anothers()) {
    // Taken from another record: this record gets its own copy of the chain.
    reference = CopyChain(Segments(get_SegmentFile()), reference, QualifiedName());
    SetCurrentReference(reference);
  }
  // What the write replaces, for a rollback of the record.
  if (get_KeepsReplacedData() && stored != reference) {
    if (stored != 0) {
      SegmentFile& file = Segments(get_SegmentFile());
      CheckReference(file, stored, QualifiedName());
      uint32_t const length = StoredLength(file, stored, QualifiedName());
      if (length < kStreamedSize) {
        mReplacedBytes = ReadStored(stored);
        mReplacedOwnerLength = file.get_OwnerLength(stored);
      } else {
        // Too large to hold in memory: the chain itself waits, unfreed.
        mReplacedChain = stored;
        mReplacedChainLength = length;
      }
    }
    mReplacedWith = reference;
    mReplacedRecord = recID;
  }
  // A record that keeps its reference, as a new record's NULL keeps the
  // 0 it was grown with, has nothing to write.
  BLOBStorage* const storage = get_BlobStorage();
  if (stored != reference || !storage || !storage->get_HoldsRecord(recID)) WriteReference(recID, reference);
  mStoredChain = reference;
  mStoredRecord = recID;
  // The record's former chain belongs to no record now. Whatever record the
  // previous value came from, only the chain this record held is freed: a
  // chain read from another record stays with it.
  if (stored != 0 && stored != reference && stored != mReplacedChain) FreeChain(stored);
  mPrevValue->Assign(*mValue);
  mSavedRecord = 0;
  mDirty = false;
  mChangeKind = kChange_None;
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void ZBlob::SetCurrentNull() {
  ForgetReplaced();
  uint32_t const recID = mRecord ? mRecord->get_RecID() : 0;
  uint32_t const reference = CurrentReference();
  uint32_t const stored = recID ? ReadReference(recID) : 0;
  if (mDirty && reference != 0 && reference != stored) FreeChain(reference);
  if (stored != 0) FreeChain(stored);
  // A record that holds no chain, as most deleted schema records' NULL
  // TextValue, keeps its 0: nothing to write, unless a map of NULLs
  // takes the write's mark.
  if (BLOBStorage* const storage = get_BlobStorage();
      recID && (stored != 0 || !storage || !storage->get_HoldsRecord(recID) || storage->get_NullMap()))
    WriteReference(recID, 0);
  SetCurrentReference(0);
  mPrevValue->Assign(*mValue);
  mSavedRecord = 0;
  mDirty = false;
}

void ZBlob::GrowToTable() {
  if (!mStorage) return;
  ThrowIfTableCountPastBits();
  // The write before is over; its kept chain goes before a cut of the
  // column or a new chain can reach its segments.
  ForgetReplaced();
  uint32_t const count = get_TablePhysicalRecordCount();
  mStorage->SetRecordCount(count);
  // A column cut to no record lets go of every segment, also of the chain
  // of a value not stored yet (a record that could not be added): the
  // field forgets that chain, so that nothing frees it again.
  if (uint32_t const reference = CurrentReference(); count == 0 && reference != 0)
    if (SegmentFile* file = get_SegmentFile(); !file || reference > file->get_SegmentCount()) {
      SetCurrentReference(0);
      mPrevValue->Assign(*mValue);
    }
  mChangeKind = kChange_WithPrevious;
}

void ZBlob::AppendNull(uint32_t recID) {
  GrowToTable();
  uint32_t const reference = CurrentReference();
  bool const stored = !mPrevValue->get_IsNull() && mPrevValue->get_ULong() == reference;
  if (mDirty && reference != 0 && !stored) FreeChain(reference);
  SetCurrentReference(0);
  mPrevValue->Assign(*mValue);
  mDirty = false;
  WriteReference(recID, 0);
  mChangeKind = kChange_WithPrevious;
}

}  // namespace tqr
