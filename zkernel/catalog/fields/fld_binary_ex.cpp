#include "zkernel/catalog/fields/fld_binary_ex.h"

#include <algorithm>
#include <utility>

#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/fields/zip_stream.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/core/varint.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

// zlib cannot inflate a stream by more than this factor.
constexpr uint64_t kMaxInflation = 1032;
// A variable-length integer takes at most nine bytes.
constexpr uint32_t kMaxVarIntBytes = 9;

// Whether a variable-length integer starting at `at` ends before `end`.
bool VarIntEnds(uint8_t const* at, uint8_t const* end) {
  for (uint32_t i = 0; i < kMaxVarIntBytes && at + i < end; ++i)
    if ((at[i] & 0x80) == 0 || i + 1 == kMaxVarIntBytes) return true;
  return false;
}

// The value's bytes; none for a NULL value, whatever its buffer still holds.
std::pair<char const*, uint32_t> ImageOf(I_Value const& value) {
  if (value.get_IsNull()) return {nullptr, 0};
  auto const* begin = reinterpret_cast<char const*>(value.begin());
  return {begin, static_cast<uint32_t>(reinterpret_cast<char const*>(value.end()) - begin)};
}

String Number(uint64_t n) {
  String text;
  text.setUInt(static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)));
  return text;
}

}  // namespace

std::vector<char> MakeImageReference(uint32_t first) {
  uint8_t bytes[1 + kMaxVarIntBytes] = {FldBinaryEx_Imp::kReferenceMark};
  int const length = PutVarInt64(bytes + 1, first);
  return std::vector<char>(bytes, bytes + 1 + length);
}

bool ParseImageReference(char const* entry, uint32_t length, uint64_t& first) {
  if (length < 2 || length > 1 + kMaxVarIntBytes) return false;
  auto const* at = reinterpret_cast<uint8_t const*>(entry);
  uint8_t const* end = at + length;
  if (!VarIntEnds(at, end)) return false;
  uint64_t mark = 0;
  at += GetVarInt64(at, end, &mark);
  if (mark != FldBinaryEx_Imp::kReferenceMark || !VarIntEnds(at, end)) return false;
  GetVarInt64(at, end, &first);
  return true;
}

// ---- completion

void FldBinaryEx_Imp::TakeSegmentSize(I_PropertyContainer* properties) {
  smart_ptr<I_Property> size = properties ? properties->get_Property(u"segmentSize") : nullptr;
  if (size && !mStorage && size->get_Long() > 0) mSegmentSize = static_cast<uint32_t>(size->get_Long());
}

void FldBinaryEx_Imp::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                                   smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  TakeSegmentSize(properties.get());
  Field_Imp::FinishCreate(table, type, flags, std::move(properties));
  if (HasFlags(kFieldFlagCompressed) && !mCompressor)
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
}

void FldBinaryEx_Imp::FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                                    smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  TakeSegmentSize(properties.get());
  Field_Imp::FinishConvert(table, type, flags, std::move(properties));
  if (HasFlags(kFieldFlagCompressed) && !mCompressor)
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
}

void FldBinaryEx_Imp::InitCloned(I_Field* source, I_Table* table) {
  StGlobalEngineLock lock;
  Field_Imp::InitCloned(source, table);
  auto* other = dynamic_cast<FldBinaryEx_Imp*>(source);
  if (!other) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mSegmentSize = other->mSegmentSize;
  mCompressor = other->mCompressor;
}

void FldBinaryEx_Imp::CreateStorage(uint16_t flags) {
  if (mStorage) return;
  I_TableEx* table = get_TableEx();
  smart_ptr<I_Storage> tableStorage = table ? table->get_TableStorage() : nullptr;
  mStorage = smart_ptr<I_FldStorage>(
      new BinaryExStorage(this, dynamic_cast<TableStorage_Imp*>(tableStorage.get()), flags, mSegmentSize));
}

void FldBinaryEx_Imp::OnDatabaseDestroy() {
  StGlobalEngineLock lock;
  mDirty = false;
  Field_Imp::OnDatabaseDestroy();
}

int32_t FldBinaryEx_Imp::get_IndexKind(bool forceNotUnique) const {
  bool const notUnique = forceNotUnique || !HasFlags(kFieldFlagUnique);
  if (HasFlags(kFieldFlagIndexHashed)) return notUnique ? kIndexKind_Hash : kIndexKind_UniqueHash;
  return notUnique ? kIndexKind_NonUnique : kIndexKind_Unique;
}

VarCharFile* FldBinaryEx_Imp::get_VarCharFile() const {
  auto* storage = dynamic_cast<BinaryExStorage*>(mStorage.get());
  return storage ? storage->get_VarCharFile() : nullptr;
}

SegmentFile* FldBinaryEx_Imp::get_SegmentFile() const {
  auto* storage = dynamic_cast<BinaryExStorage*>(mStorage.get());
  return storage ? storage->get_SegmentFile() : nullptr;
}

// ---- schema

void FldBinaryEx_Imp::SaveFlagsToSchema() {
  Field_Imp::SaveFlagsToSchema();
  SaveChainSettings(mSegmentSize);
}

void FldBinaryEx_Imp::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  Field_Imp::LoadFlagsFromSchema(flags, properties);
  LoadChainSettings(flags, properties);
}

void FldBinaryEx_Imp::LoadDefinition() {
  Field_Imp::LoadDefinition();
  if (RestoreChainCompression() && !mCompressor)
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
}

// ---- entries and chains

void FldBinaryEx_Imp::ThrowCorrupted(char const* function) const {
  ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, function, __LINE__, QualifiedName().c_str());
}

void FldBinaryEx_Imp::CheckChainHead(SegmentFile& file, uint32_t first) const {
  if (first != 0 && first <= file.get_SegmentCount()) {
    SegmentFile::Segment const head = file.ReadSegmentHeader(first);
    if (head.mPrevSegment == 0 && head.mFirstSegment == first) return;
  }
  ThrowCorrupted("tqr::FldBinaryEx_Imp::CheckChainHead");
}

bool FldBinaryEx_Imp::IsNullRecord(uint32_t recID) const {
  FileOfBits* nulls = HasFlags(kFieldFlagNullable) && mStorage ? mStorage->get_NullMap() : nullptr;
  return nulls && recID != 0 && nulls->get_Bit(recID);
}

std::vector<char> FldBinaryEx_Imp::ReadEntry(uint32_t recID) {
  VarCharFile* file = get_VarCharFile();
  if (!file || recID == 0) return {};
  std::vector<char> entry(file->get_PageSize());
  entry.resize(file->ReadValue(recID, entry.data(), static_cast<uint32_t>(entry.size())));
  return entry;
}

uint32_t FldBinaryEx_Imp::get_RecordSegment(uint32_t recID) {
  std::vector<char> const entry = ReadEntry(recID);
  uint64_t first = 0;
  if (!ParseImageReference(entry.data(), static_cast<uint32_t>(entry.size()), first)) return 0;
  if (first > UINT32_MAX) ThrowCorrupted("tqr::FldBinaryEx_Imp::get_RecordSegment");
  return static_cast<uint32_t>(first);
}

std::vector<char> FldBinaryEx_Imp::ReadImage(uint32_t recID) {
  std::vector<char> entry = ReadEntry(recID);
  uint64_t reference = 0;
  if (!ParseImageReference(entry.data(), static_cast<uint32_t>(entry.size()), reference)) return entry;
  SegmentFile* file = get_SegmentFile();
  if (!file || reference > UINT32_MAX) ThrowCorrupted("tqr::FldBinaryEx_Imp::ReadImage");
  auto const first = static_cast<uint32_t>(reference);
  CheckChainHead(*file, first);
  // Lengths come from the file: none may ask for more than the chain can hold.
  uint64_t const stored = file->get_RecordLength(first);
  if (stored > uint64_t{file->get_SegmentCount()} * file->get_Payload())
    ThrowCorrupted("tqr::FldBinaryEx_Imp::ReadImage");
  std::vector<char> bytes(stored);
  if (!bytes.empty()) file->ReadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), first);
  if (!file->get_OwnerFlag(first)) return bytes;
  uint32_t const length = file->get_OwnerLength(first);
  if (length > stored * kMaxInflation + 64) ThrowCorrupted("tqr::FldBinaryEx_Imp::ReadImage");
  // A chain compressed under another setting reads with a compressor of its own.
  smart_ptr<I_Compressor> compressor = mCompressor;
  if (!compressor)
    compressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
  std::vector<char> image(length);
  if (UncompressStream(*compressor, bytes, image.data(), length) != length)
    ThrowCorrupted("tqr::FldBinaryEx_Imp::ReadImage");
  return image;
}

void FldBinaryEx_Imp::WriteImage(uint32_t recID, char const* data, uint32_t size, I_Compressor* compressor) {
  VarCharFile* entries = get_VarCharFile();
  if (!entries) throw xFieldError(ERR_FIELD_ERROR, "the column has no VarChar file");
  std::vector<char> const entry = ReadEntry(recID);
  uint64_t reference = 0;
  bool const chained = ParseImageReference(entry.data(), static_cast<uint32_t>(entry.size()), reference);
  SegmentFile* file = get_SegmentFile();
  if (chained && (!file || reference > UINT32_MAX)) ThrowCorrupted("tqr::FldBinaryEx_Imp::WriteImage");
  auto const old = static_cast<uint32_t>(reference);
  if (chained) CheckChainHead(*file, old);
  uint64_t probe = 0;
  if (size <= kMaxInlineImage && !ParseImageReference(data, size, probe)) {
    entries->WriteValue(recID, data, size);
    // The entry no longer names the chain: a failure before this leaves it named.
    if (chained) file->DeleteRecord(old);
    return;
  }
  if (!file) throw xFieldError(ERR_FIELD_ERROR, "the column has no segment file");
  std::vector<char> stream;
  char const* bytes = data;
  uint32_t count = size;
  if (compressor) {
    stream = CompressToStream(*compressor, data, size);
    bytes = stream.data();
    count = static_cast<uint32_t>(stream.size());
  }
  uint32_t const first = file->WriteRecord(bytes, count, chained ? old : 0);
  file->put_OwnerLength(first, size);
  file->put_OwnerFlag(first, compressor ? 1 : 0);
  if (!chained || first != old) {
    std::vector<char> const named = MakeImageReference(first);
    entries->WriteValue(recID, named.data(), static_cast<uint32_t>(named.size()));
  }
}

I_Compressor* FldBinaryEx_Imp::get_Compressor() {
  // The flag lives in the column storage, which clones share: a clone made
  // before the source was compressed makes its compressor here.
  if (!HasFlags(kFieldFlagCompressed)) return nullptr;
  if (!mCompressor)
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer));
  return mCompressor.get();
}

I_Compressor* FldBinaryEx_Imp::CompressorFor(I_Value const& value, I_Compressor* compressor) const {
  return compressor && get_EffectiveType(value) != kTypePicture ? compressor : nullptr;
}

// ---- record I/O

void FldBinaryEx_Imp::ReadRecord(uint32_t recID, I_Value& value) {
  auto* binary = static_cast<I_ValueBinary*>(value.QueryInterface(kIID_ValueBinary));
  if (!binary)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Reading BinaryEx-field into not BinaryEx-type value ");
  if (IsNullRecord(recID)) {
    value.put_IsNull(true);
    return;
  }
  std::vector<char> const image = ReadImage(recID);
  value.put_IsNull(false);
  binary->put_Data(image.empty() ? nullptr : reinterpret_cast<uint8_t const*>(image.data()),
                   static_cast<uint32_t>(image.size()));
}

void FldBinaryEx_Imp::WriteRecord(uint32_t recID, I_Value const& value) {
  ThrowIfNoValidKey();
  CheckValueKind(value);
  bool const isNull = value.get_IsNull();
  if (HasFlags(kFieldFlagNullable) && mStorage)
    if (FileOfBits* nulls = mStorage->get_NullMap()) nulls->put_Bit(recID, isNull);
  // A NULL record keeps no image, so it holds no chain either.
  auto const [bytes, size] = ImageOf(value);
  WriteImage(recID, bytes, size, isNull ? nullptr : CompressorFor(value, get_Compressor()));
}

void FldBinaryEx_Imp::ReadValueInto(uint32_t recID, I_Value& value) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::ReadValueInto(recID, value);
  ReadRecord(recID, value);
  mStatistics.Increment(kFieldCounter_Read);
}

uint32_t FldBinaryEx_Imp::ReadValue(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::ReadValue(recID);
  ReadRecord(recID, *mValue);
  mChangeKind = kChange_None;
  mStatistics.Increment(kFieldCounter_Read);
  return mValue->get_IsNull() ? 0 : static_cast<uint32_t>(mValue->end() - mValue->begin());
}

void FldBinaryEx_Imp::WriteValueFrom(uint32_t recID, const I_Value& value) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::WriteValueFrom(recID, value);
  WriteRecord(recID, value);
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void FldBinaryEx_Imp::WriteValue(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::WriteValue(recID);
  WriteRecord(recID, *mValue);
  mChangeKind = kChange_None;
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

// ---- compression

void FldBinaryEx_Imp::RewriteAll(I_Compressor* compressor, std::vector<uint32_t>& done) {
  smart_ptr<BitSet> records = SelectAllTableRecords();
  uint32_t const last = records ? std::min(records->get_MaxValue(), get_TablePhysicalRecordCount()) : 0;
  smart_ptr<I_Value> item = mValue->Clone(false);
  for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
    if (!records->Include(recID) || IsNullRecord(recID)) continue;
    ReadRecord(recID, *item);
    auto const [bytes, size] = ImageOf(*item);
    WriteImage(recID, bytes, size, CompressorFor(*item, compressor));
    done.push_back(recID);
  }
}

void FldBinaryEx_Imp::put_Compressed_(bool on) {
  CheckSchemaWritable();
  if (HasFlags(kFieldFlagCompressed) == on) return;
  smart_ptr<I_Compressor> const zip =
      on ? smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressionBuffer)) : nullptr;
  std::vector<uint32_t> done;
  try {
    RewriteAll(zip.get(), done);
  } catch (...) {  // the records rewritten so far go back to the old form, then the failure passes on
    smart_ptr<I_Value> item = mValue->Clone(false);
    for (uint32_t recID : done) {
      ReadRecord(recID, *item);
      auto const [bytes, size] = ImageOf(*item);
      WriteImage(recID, bytes, size, CompressorFor(*item, get_Compressor()));
    }
    throw;
  }
  if (on) {
    mCompressor = zip;
    mStorage->SetFlags(kFieldFlagCompressed);
  } else {
    mCompressor = nullptr;
    mStorage->ClearFlags(kFieldFlagCompressed);
  }
  WriteSchemaInt(u"Compressed", on ? 1 : 0);
}

// ---- diagnosis

bool FldBinaryEx_Imp::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  StExplainStep step(explain, DiagnoseEntryKind(), mName, DiagnoseEntryAction());
  bool sound = DiagnoseCommon(stream, level, step.get());
  SegmentFile* file = get_SegmentFile();
  if (!get_IsKeyValid() || !file || !get_VarCharFile()) return sound;
  auto line = [stream](String const& text) {
    if (!stream) return;
    stream->put(text.getBufferUtf8(), -1);
    stream->put('\n');
  };
  line(String(u"Field.SegmentFile"));
  uint32_t const count = file->get_SegmentCount();
  std::vector<uint32_t> used;
  std::vector<bool> owned(size_t{count} + 1, false);
  smart_ptr<BitSet> records = SelectAllTableRecords();
  uint32_t const last = records ? std::min(records->get_MaxValue(), get_TablePhysicalRecordCount()) : 0;
  for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
    if (!records->Include(recID)) continue;
    std::vector<char> const entry = ReadEntry(recID);
    uint64_t first = 0;
    if (!ParseImageReference(entry.data(), static_cast<uint32_t>(entry.size()), first)) continue;
    if (first == 0 || first > count) {
      line(String(u"First Segment ") + Number(first) + String(u" of record with RecID = ") + Number(recID) +
           String(u" is bigger of the last segment ") + Number(count));
      sound = false;
      continue;
    }
    if (owned[first]) {
      line(String(u"\t.RecID: ") + Number(recID) + String(u". Segment: ") + Number(first) +
           String(u". already in use."));
      sound = false;
      continue;
    }
    owned[first] = true;
    used.push_back(static_cast<uint32_t>(first));
  }
  return file->Diagnose(stream, static_cast<int32_t>(level), used) && sound;
}

}  // namespace tqr
