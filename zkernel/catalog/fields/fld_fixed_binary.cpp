#include "zkernel/catalog/fields/fld_fixed_binary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {
constexpr char16_t kMaxLengthProperty[] = u"MaxLength";

// The bytes the column storage gives an item of `size` bytes when it sizes
// the file of an encrypted column.
uint64_t CipherBlockItemSize(uint64_t size) {
  return size % 8 == 0 ? size : 2 * (size / 8 * 8) + 8;
}

uint64_t ToWholeBlocks(uint64_t length) {
  return (length + 7) / 8 * 8;
}

// Whether `length` is what a column of `count` items of `size` bytes may
// have: the items alone, or, encrypted, the items in whole cipher blocks
// (as the page cipher writes a page) or as the column storage sizes it.
bool FitsItems(uint64_t length, uint64_t count, uint64_t size, bool encrypted) {
  if (length == count * size) return true;
  return encrypted && (length == ToWholeBlocks(count * size) || length == count * CipherBlockItemSize(size));
}

// Older items read and rewritten per chunk of about this many bytes.
constexpr uint32_t kConversionChunk = 1u << 16;
}  // namespace

// ---- what the binary fields share

smart_ptr<I_PropertyContainer> FldBinary_Imp::get_Properties() const {
  StGlobalEngineLock lock;
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
  return properties;
}

int32_t FldBinary_Imp::get_IndexKind(bool forceNotUnique) const {
  const bool notUnique = forceNotUnique || !HasFlags(kFieldFlagUnique);
  if (HasFlags(kFieldFlagIndexHashed)) return notUnique ? kIndexKind_Hash : kIndexKind_UniqueHash;
  return notUnique ? kIndexKind_NonUnique : kIndexKind_Unique;
}

void FldBinary_Imp::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  Field_Imp::LoadFlagsFromSchema(flags, properties);
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  bool found = false;
  const int32_t length = schema->ReadInt(*this, String(kMaxLengthProperty), &found);
  if (found) properties.Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(length))));
}

void FldBinary_Imp::CheckSchemaAttributes() const {
  Field_Imp::CheckSchemaAttributes();
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  const int64_t stored = schema->ReadInt(*this, String(kMaxLengthProperty));
  if (stored != static_cast<int64_t>(get_MaxLength()))
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.getBufferUtf8(), "MaxLength");
}

void FldBinary_Imp::StoreDefinition() {
  Field_Imp::StoreDefinition();
  if (smart_ptr<I_Schema> schema = get_DefinitionSchema())
    schema->WriteInt(*this, String(kMaxLengthProperty), get_MaxLength());
}

void FldBinary_Imp::put_Value(smart_ptr<I_Value> value) {
  StGlobalEngineLock lock;
  Field_Imp::put_Value(value);
  if (!value || value->get_IsNull() || value->get_Category() != VALUE_CATEGORY::Binary) return;
  mValue->put_IsNull(false);
}

uint32_t FldBinary_Imp::MaxLenOf(I_PropertyContainer* properties, uint32_t fallback) {
  if (!properties) return fallback;
  smart_ptr<I_Property> maxLen = properties->get_Property(u"maxlen");
  return maxLen ? static_cast<uint32_t>(maxLen->get_Long()) : fallback;
}

// ---- FixedBinary

uint32_t ZFixedBinary::get_MaxLength() const {
  StGlobalEngineLock lock;
  return mValue ? mValue->get_Allocated() : mLength;
}

void ZFixedBinary::InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  // The length is kept in 16 bits wherever the field is described.
  mLength = static_cast<uint16_t>(MaxLenOf(properties.get(), kDefaultLength));
  uint32_t length = mLength;
  smart_ptr<I_Value> value(
      internal::CreateValue(type, static_cast<uint16_t>(flags & internal::kValueNullable), &length, nullptr));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mValue = value;
  mPrevValue = mValue->Clone(false);
}

smart_ptr<Field_Imp> ZFixedBinary::MakeSameField() const {
  return smart_ptr<Field_Imp>(new ZFixedBinary(get_Name()));
}

// ---- the upgrade of the older items

ZFixedBinary::EItemLayout ZFixedBinary::CheckItemLayout() {
  I_LogicalFile* file = mStorage ? mStorage->get_DataFile() : nullptr;
  uint32_t const count = get_TablePhysicalRecordCount();
  if (!file || !mValue || count == 0) return EItemLayout::kCurrent;
  uint64_t const size = mValue->get_StorageSize();
  uint64_t const length = file->get_Length();
  bool const encrypted = get_IsEncrypted();
  bool const current = FitsItems(length, count, size, encrypted);
  bool const older = FitsItems(length, count, size + 2, encrypted);
  auto damaged = [&](std::string const& what) {
    std::string const text =
        std::string(get_TableName().getBufferUtf8()) + "." + mName.getBufferUtf8() + ": " + what;
    TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, text.c_str());
  };
  if (!current && !older)
    damaged("a FixedBinary column file of " + std::to_string(length) + " bytes for " + std::to_string(count) +
            " records of " + std::to_string(size - 2) + " bytes");
  if (current) return older ? EItemLayout::kEither : EItemLayout::kCurrent;
  // What the current reader would refuse, refused before anything changes.
  I_TableEx* table = get_TableEx();
  FileOfBits* nulls = HasFlags(kFieldFlagNullable) ? mStorage->get_NullMap() : nullptr;
  uint32_t const maximum = static_cast<uint32_t>(size - 2);
  for (uint32_t record = 1; record <= count; ++record) {
    if (!table || !table->get_RecordExists(record) || (nulls && nulls->get_Bit(record))) continue;
    uint16_t const stored = file->Read_ushort(uint64_t{record - 1} * (size + 2));
    if (stored > maximum)
      damaged("the older item of record " + std::to_string(record) + " holds " + std::to_string(stored) +
              " bytes");
  }
  return EItemLayout::kOlder;
}

void ZFixedBinary::ConvertOlderItems() {
  I_LogicalFile* file = mStorage ? mStorage->get_DataFile() : nullptr;
  uint32_t const count = get_TablePhysicalRecordCount();
  if (!file || !mValue || count == 0) return;
  uint32_t const size = mValue->get_StorageSize();
  uint32_t const older = size + 2;
  uint32_t const perChunk = std::max<uint32_t>(1, kConversionChunk / older);
  std::vector<char> items(size_t{perChunk} * older);
  for (uint32_t first = 0; first < count;) {
    uint32_t const n = std::min(perChunk, count - first);
    uint32_t const bytes = n * older;
    if (file->Read(items.data(), uint64_t{first} * older, bytes) != bytes)
      TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "a FixedBinary column file could not be read whole");
    // Each item moves down onto the bytes of those before it, already read.
    for (uint32_t i = 1; i < n; ++i)
      std::memmove(items.data() + size_t{i} * size, items.data() + size_t{i} * older, size);
    file->Write(items.data(), uint64_t{first} * size, n * size);
    first += n;
  }
  // The length the column storage gives the records' items.
  file->put_Length(uint64_t{count} * (get_IsEncrypted() ? CipherBlockItemSize(size) : size), true);
}

// The file section is a storage detail: it shows from High verbosity.
constexpr int32_t kFileSectionLevel = 4;

bool ZFixedBinary::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  static String const kEntry(u"Field.FixedBinary");
  static String const kFileEntry(u"Field.FixedBinary.File");
  StExplainStep step(explain, kEntry, mName, DiagnoseEntryAction());
  bool const common = DiagnoseCommon(stream, level, step.get());
  if (!get_IsKeyValid()) return common;
  auto* storage = dynamic_cast<FldStorage*>(mStorage.get());
  I_LogicalFile* file = storage ? storage->get_DataFile() : nullptr;
  if (!file || !mValue || !mStorageMaster) return common;
  StExplainStep fileStep(step.get(), kFileEntry, mName, DiagnoseEntryAction());
  DiagnoseReport section(smart_ptr<I_OStream>(stream), static_cast<int32_t>(level), kFileSectionLevel,
                         String(u"FixedBinaryFile"));
  bool sound = true;
  const uint64_t itemSize = mValue->get_StorageSize();
  const uint64_t length = file->get_Length();
  const uint32_t records = get_TableRecordCount();
  // An encrypted column's file also holds the padding of its cipher blocks.
  const bool padded = get_IsEncrypted() && FitsItems(length, get_TablePhysicalRecordCount(), itemSize, true);
  if (itemSize != 0 && length % itemSize != 0 && !padded) {
    sound = false;
    if (stream) {
      stream->put("The file length is ").put(length).put(". Must be ").put(uint64_t{records} * itemSize);
      stream->put("\n");
    }
  }
  for (uint32_t record = 1; record <= records; ++record) {
    try {
      mStorageMaster->ReadColumnValue(record, *mValue);
      mStatistics.Increment(kFieldCounter_Read);
    } catch (xException const& error) {
      sound = false;
      if (stream) {
        stream->put(error.get_ErrorString().getBufferUtf8()).put(" Must be ").put(uint64_t{length});
        stream->put(".\n");
      }
    }
  }
  section.mResult = sound ? 1 : 0;
  return sound && common;
}

}  // namespace tqr
