#include "zkernel/catalog/fields/fld_string_fields.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/fields/stored_text.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

// ------------------------------------------------------------------ String

namespace {

[[noreturn]] void ThrowItemEncoding(char const* name) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string("Storage encoding ") + name +
                                                     " of a String field: its text may hold zero bytes");
}

String RecordText(uint32_t recID) {
  String text;
  text.setUInt(recID);
  return text;
}

}  // namespace

ZString::ZString(String name, uint32_t maxLength) : FldStringField(std::move(name)), mMaxLength(maxLength) {}

INTERFACE_ITEM const* ZString::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldString::kInterfaceId, FaceOffset<I_FldString>(this)},
                                 {kIID_Localizable, FaceOffset<I_Localizable>(this)}});
  return kTable.data();
}

void ZString::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                           smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  FldStringField::FinishCreate(table, type, flags, properties);
  ReadCreationLocale(properties.get());
}

void ZString::FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                            smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  FollowTableLocale(table);
  FldStringField::FinishConvert(table, type, flags, properties);
  ReadCreationLocale(properties.get());
}

void ZString::AttachToTable(I_Unknown* table) {
  FldStringField::AttachToTable(table);
  FollowTableLocale(table);
}

void ZString::put_DefaultValue(smart_ptr<I_Value> value) {
  StGlobalEngineLock lock;
  if (value && !value->get_IsNull()) {
    smart_ptr<I_Value> own = MakeEmptyUserValue();
    EndTextsAsItemsDo(own.get());
    own->put_String(value->get_String(-1));
    value = std::move(own);
  }
  FldStringField::put_DefaultValue(std::move(value));
}

void ZString::InitCloned(I_Field* source, I_Table* table) {
  StGlobalEngineLock lock;
  auto* other = dynamic_cast<ZString*>(source);
  if (other) CopyLocaleOf(*other);
  FldStringField::InitCloned(source, table);
  if (other) FollowOwnerOf(*other);
  mMaxLength = get_MaxLength();
  EndTextsAsItemsDo(mValue.get());
  RebuildStorageCopy();
}

void ZString::put_StorageEncoding(char const* name) {
  StGlobalEngineLock lock;
  std::unique_ptr<I_Converter> const wanted = MakeStoredTextConverter(name);
  if (wanted && get_KeepsItems() && !IsStoredUtf16(wanted.get()) && StoredTextHoldsZeroBytes(wanted.get()))
    ThrowItemEncoding(name);
  // A field not stored yet, or being loaded, has no records to bring along.
  if (!get_IsStored() || !get_IsDatabaseOpen() || get_IsSchemaWriteSuspended() || !mStorage) {
    FieldLocalizable::put_StorageEncoding(name);
    return;
  }
  CheckSchemaWritable();
  I_Converter* const current = StoredTextConverter(get_StorageConverter());
  if ((current == nullptr) == (wanted == nullptr) &&
      (!current || current->get_DisplayName() == wanted->get_DisplayName()))
    return;
  // Nothing is written before every record converted.
  RewriteRecords(wanted.get(), name);
  FieldLocalizable::put_StorageEncoding(name);
  String const encoding = get_StorageEncoding();
  WriteSchemaText(u"Encoding", &encoding);
  if (HasFlags(kFieldFlagIndexed)) Reindex();
}

void ZString::CheckRecordsConvert(I_Converter* wanted, uint32_t maxBytes) {
  smart_ptr<BitSet> records = SelectAllTableRecords();
  if (!records || HasFlags(kFieldFlagMethod)) return;
  smart_ptr<I_Value> item = mValue->Clone(false);
  String const owner = QualifiedName();
  uint32_t const last = std::min(records->get_MaxValue(), get_TablePhysicalRecordCount());
  for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
    if (!records->Include(recID)) continue;
    ReadValueInto(recID, *item);
    if (item->get_IsNull()) continue;
    String const text = item->get_String(-1);
    uint32_t const units =
        UnitsWithinLimit(text.getBuffer(), static_cast<uint32_t>(text.length()), get_MaxLength());
    std::vector<char> const stored = EncodeStoredText(
        wanted, text.getBuffer(), units, [&owner] { return owner; }, recID);
    if (stored.size() > maxBytes)
      throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, owner.c_str(), RecordText(recID).c_str(),
                        u"the text takes more bytes than the column's item holds");
  }
}

void ZString::RewriteRecords(I_Converter* wanted, char const* name) {
  if (HasFlags(kFieldFlagMethod)) return;
  uint32_t const perUnit = StoredBytesPerUnit(wanted);
  CheckRecordsConvert(wanted, get_MaxLength() * perUnit);
  // New items of the new size: the column is made again, as for a new
  // maximal length, by a field of the new encoding.
  mRebuildEncoding = String(name ? name : "UTF-16");
  try {
    RebuildForMaxLength(get_MaxLength());
  } catch (xException const&) {
    mRebuildEncoding.clear();
    throw;
  }
  mRebuildEncoding.clear();
}

void ZString::CarryEncodingTo(ZString& field) const {
  if (!mRebuildEncoding.isEmpty())
    field.FieldLocalizable::put_StorageEncoding(mRebuildEncoding.getBufferA());
  else if (get_HasOwnStorageConverter())
    field.FieldLocalizable::put_StorageEncoding(get_StorageEncoding().getBufferA());
}

bool ZString::put_MaxLength(uint32_t length) {
  StGlobalEngineLock lock;
  if (length > kMaxStringLength) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
  bool const allocated = Field_Imp::put_MaxLength(length);
  mMaxLength = get_MaxLength();
  RebuildStorageCopy();
  return allocated;
}

void ZString::RebuildForMaxLength(uint32_t length) {
  Field_Imp::RebuildForMaxLength(length);
  // The rebuild sized the values after the new column's field, whose locale
  // leaves with it: they take this field's again, or they would no longer
  // follow its collation.
  if (auto const* text = dynamic_cast<Value_string const*>(mValue.get());
      text && text->get_Localizable() != ValueLocale().get()) {
    smart_ptr<I_Value> current = internal::CreateValue_String(
        static_cast<uint16_t>(mValue->get_IsNullable() ? internal::kValueNullable : 0),
        static_cast<int32_t>(mValue->get_MaxChars()), ValueLocale());
    current->Assign(*mValue);
    mValue = current;
    mPrevValue = mValue->Clone(false);
  }
  EndTextsAsItemsDo(mValue.get());
  // The column's new items are read from here on, the index first.
  RebuildStorageCopy();
}

void ZString::EndTextsAsItemsDo(I_Value* value) const {
  if (Value_string* text = AsValueString(value); text && get_KeepsItems()) text->put_EndsAtZero(true);
}

void ZString::OnStorageEncodingChanged() {
  RebuildStorageCopy();
}

void ZString::OnLocaleChanged() {
  // The values follow the new collation at once; the formula and the index
  // are made again for it.
  if (!get_IsReadingCreationLocale()) FollowCollationChange();
}

void ZString::RebuildStorageCopy() {
  mStorageCopy = nullptr;
  I_Converter* converter = StoredTextConverter(get_StorageConverter());
  if (!converter || !mValue || !get_KeepsItems()) return;
  uint32_t const length = mValue->get_MaxChars();
  smart_ptr<Value_string> copy(new Value_string_null(static_cast<int>(length), ValueLocale()));
  if (!IsStoredUtf16(converter)) {
    copy->put_IsSingleByte(true);
    copy->put_Allocated(length * StoredBytesPerUnit(converter) + 1);
  }
  mStorageCopy = copy;
}

uint32_t ZString::get_ColumnItemSize() const {
  return mStorageCopy ? mStorageCopy->get_StorageSize() : Field_Imp::get_ColumnItemSize();
}

uint32_t ZString::ReadThroughCopy(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  uint32_t const bytes = mStorageMaster ? mStorageMaster->ReadColumnValue(recID, *mStorageCopy) : 0;
  if (mStorageCopy->get_IsNull()) {
    value.put_IsNull(true);
    return bytes;
  }
  std::u16string const text =
      DecodeStoredText(get_StorageConverter(), mStorageCopy->begin(), mStorageCopy->get_ByteLength(),
                       [this] { return QualifiedName(); });
  value.put_String(text.data(), text.data() + text.size());
  return bytes;
}

void ZString::WriteThroughCopy(uint32_t recID, const I_Value& value) {
  ThrowIfNoValidKey();
  if (value.get_IsNull()) {
    mStorageCopy->put_IsNull(true);
  } else {
    String const text = value.get_String(-1);
    uint32_t const units =
        UnitsWithinLimit(text.getBuffer(), static_cast<uint32_t>(text.length()), get_MaxLength());
    std::vector<char> const bytes = EncodeStoredText(
        get_StorageConverter(), text.getBuffer(), units, [this] { return QualifiedName(); }, recID);
    if (bytes.size() > mStorageCopy->get_StorageSize())
      throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, QualifiedName().c_str(), RecordText(recID).c_str(),
                        u"the text takes more bytes than the column's item holds");
    mStorageCopy->put_IsNull(false);
    if (!bytes.empty()) std::memcpy(const_cast<char*>(mStorageCopy->begin()), bytes.data(), bytes.size());
    // The rest of the item is zero: the text ends there.
    mStorageCopy->put_ByteLength(static_cast<uint32_t>(bytes.size()));
  }
  if (mStorageMaster) mStorageMaster->WriteColumnValue(recID, *mStorageCopy);
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void ZString::ReadValueInto(uint32_t recID, I_Value& value) {
  if (!mStorageCopy || HasFlags(kFieldFlagMethod)) return Field_Imp::ReadValueInto(recID, value);
  ReadThroughCopy(recID, value);
}

uint32_t ZString::ReadValue(uint32_t recID) {
  if (!mStorageCopy || HasFlags(kFieldFlagMethod)) return Field_Imp::ReadValue(recID);
  mChangeKind = kChange_None;
  return ReadThroughCopy(recID, *mValue);
}

void ZString::WriteValueFrom(uint32_t recID, const I_Value& value) {
  if (!mStorageCopy || HasFlags(kFieldFlagMethod)) return Field_Imp::WriteValueFrom(recID, value);
  WriteThroughCopy(recID, value);
}

void ZString::WriteValue(uint32_t recID) {
  if (!mStorageCopy || HasFlags(kFieldFlagMethod)) return Field_Imp::WriteValue(recID);
  WriteThroughCopy(recID, *mValue);
  mChangeKind = kChange_None;
}

smart_ptr<I_PropertyContainer> ZString::get_Properties() const {
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
  return properties;
}

void ZString::DropIndexing() {
  StGlobalEngineLock lock;
  ChangeIndexByWords(false);
  Field_Imp::DropIndexing();
}

void ZString::ApplyCreationProperties(uint32_t type, I_PropertyContainer* properties) {
  // The length is unsigned: one beyond 31 bits is not a negative one.
  if (smart_ptr<I_Property> maxLength = properties ? properties->get_Property(u"maxlen") : nullptr)
    mMaxLength = std::max<uint32_t>(1, static_cast<uint32_t>(maxLength->get_Long()));
  if (type == kTypeVarChar)
    mMaxLength = std::min(mMaxLength, ZVarChar::kMaxVarCharLength);
  else if (mMaxLength > kMaxStringLength)
    throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
  if (smart_ptr<I_Property> encoding = properties ? properties->get_Property(u"Encoding") : nullptr) {
    String const name = encoding->get_String();
    std::unique_ptr<I_Converter> const wanted = MakeStoredTextConverter(name.getBufferA());
    if (wanted && type != kTypeVarChar && !IsStoredUtf16(wanted.get()) &&
        StoredTextHoldsZeroBytes(wanted.get()))
      ThrowItemEncoding(name.getBufferA());
    // Before the field has records: nothing to rewrite.
    FieldLocalizable::put_StorageEncoding(name.getBufferA());
  }
}

void ZString::InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  ApplyCreationProperties(type, properties.get());
  // The values compare by the field's collation. The storage encoding is
  // applied where records are read and written.
  mValue = internal::CreateValue_String(static_cast<uint16_t>(flags & internal::kValueNullable),
                                        static_cast<int32_t>(mMaxLength), ValueLocale());
  if (!mValue) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  EndTextsAsItemsDo(mValue.get());
  mPrevValue = mValue->Clone(false);
  RebuildStorageCopy();
}

smart_ptr<Field_Imp> ZString::MakeSameField() const {
  smart_ptr<ZString> field(new ZString(get_Name(), get_MaxLength()));
  CarryEncodingTo(*field);
  return smart_ptr<Field_Imp>(field.get());
}

void ZString::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  Field_Imp::LoadFlagsFromSchema(flags, properties);
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if (schema->ReadInt(*this, String(u"ByWords")) != 0) flags |= kFieldFlagIndexByWords;
  if (schema->ReadInt(*this, String(u"IndexHashed")) != 0) flags |= kFieldFlagIndexHashed;
  bool found = false;
  const int32_t maxLength = schema->ReadInt(*this, String(u"MaxLength"), &found);
  if (found) properties.Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(maxLength))));
  if (String const encoding = schema->ReadString(*this, String(u"Encoding")); !encoding.isEmpty())
    properties.Add(smart_ptr<I_Property>(new PropertyString(String(u"Encoding"), encoding)));
}

void ZString::CheckSchemaAttributes() const {
  Field_Imp::CheckSchemaAttributes();
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if ((schema->ReadInt(*this, String(u"ByWords")) != 0) != HasFlags(kFieldFlagIndexByWords))
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.getBufferUtf8(), "IndexByWords");
  if (static_cast<uint32_t>(schema->ReadInt(*this, String(u"MaxLength"))) != get_MaxLength())
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.getBufferUtf8(), "MaxLength");
}

void ZString::SaveFlagsToSchema() {
  Field_Imp::SaveFlagsToSchema();
  if (smart_ptr<I_Schema> schema = get_DefinitionSchema())
    schema->WriteInt(*this, String(u"ByWords"), HasFlags(kFieldFlagIndexByWords));
}

void ZString::StoreDefinition() {
  Field_Imp::StoreDefinition();
  smart_ptr<I_Schema> schema = get_DefinitionSchema();
  if (!schema) return;
  schema->WriteInt(*this, String(u"MaxLength"), static_cast<int32_t>(get_MaxLength()));
  if (get_HasOwnStorageConverter()) {
    String const encoding = get_StorageEncoding();
    schema->WriteString(*this, String(u"Encoding"), &encoding);
  }
  SaveCollationSettings(schema);
}

void ZString::LoadDefinition() {
  Field_Imp::LoadDefinition();
  // Before the column opens: its index is checked against the collation.
  LoadCollationSettings(get_SchemaContainer());
}

// ----------------------------------------------------------------- VarChar

uint32_t OwnTypeOf(I_Field const& field) {
  auto const* varChar = dynamic_cast<ZVarChar const*>(&field);
  return varChar && !varChar->get_ShowsString() ? kTypeVarChar : field.get_Type();
}

ZVarChar::ZVarChar(String name, uint32_t maxLength)
    : ZString(std::move(name), std::min(maxLength, kMaxVarCharLength)) {}

String ZVarChar::get_TypeString(const char* locale) const {
  return mShowsString ? ZString::get_TypeString(locale) : String(u"VarChar");
}

void ZVarChar::InitCloned(I_Field* source, I_Table* table) {
  ZString::InitCloned(source, table);
  if (auto const* other = dynamic_cast<ZVarChar const*>(source)) mShowsString = other->mShowsString;
}

bool ZVarChar::put_MaxLength(uint32_t length) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (length == get_MaxLength()) return true;
  if (length > kMaxVarCharLength) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
  return ZString::put_MaxLength(length);
}

smart_ptr<Field_Imp> ZVarChar::MakeSameField() const {
  smart_ptr<ZVarChar> field(new ZVarChar(get_Name(), get_MaxLength()));
  CarryEncodingTo(*field);
  return smart_ptr<Field_Imp>(field.get());
}

void ZVarChar::CreateStorage(uint16_t flags) {
  if (mStorage) return;
  I_TableEx* table = get_TableEx();
  smart_ptr<I_Storage> tableStorage = table ? table->get_TableStorage() : nullptr;
  mStorage = smart_ptr<I_FldStorage>(
      new VarCharStorage(this, dynamic_cast<TableStorage_Imp*>(tableStorage.get()), flags));
}

VarCharFile* ZVarChar::get_VarCharFile() const {
  // Every read and write of a value asks: the final class's exact type
  // answers without walking the hierarchy as a dynamic cast would.
  I_FldStorage* const storage = mStorage.get();
  if (!storage || typeid(*storage) != typeid(VarCharStorage)) return nullptr;
  return static_cast<VarCharStorage*>(storage)->get_VarCharFile();
}

uint32_t ZVarChar::get_MaxRecordBytes() const {
  // Some encodings (UTF-32) open a text with a byte-order mark of 4 bytes.
  uint32_t const mark = StoredTextConverter(get_StorageConverter()) ? 4 : 0;
  return get_MaxLength() * StoredBytesPerUnit(get_StorageConverter()) + mark;
}

std::vector<char> ZVarChar::ReadBytes(uint32_t recID) {
  // A damaged record longer than the field's values is cut to them.
  std::vector<char> bytes(get_MaxRecordBytes());
  VarCharFile* file = get_VarCharFile();
  uint32_t const count = file ? file->ReadValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size())) : 0;
  bytes.resize(std::min<size_t>(count, bytes.size()));
  return bytes;
}

namespace {
constexpr uint32_t kShortTextUnits = 256;
}  // namespace

std::optional<uint32_t> ZVarChar::get_ShortUnitsBytes() const {
  uint32_t const most = get_MaxLength() * uint32_t{sizeof(char16_t)};
  if (most > sizeof(char16_t) * kShortTextUnits || StoredTextConverter(get_StorageConverter()))
    return std::nullopt;
  return most;
}

uint32_t ZVarChar::ReadInto(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  // A calculated field stores nothing: its method computes the value.
  if (HasFlags(kFieldFlagMethod)) return mStorageMaster ? mStorageMaster->ReadColumnValue(recID, value) : 0;
  FileOfBits* nullMap = mStorage ? mStorage->get_NullMap() : nullptr;
  if (nullMap && recID != 0 && nullMap->get_Bit(recID)) {
    value.put_IsNull(true);
    return 0;
  }
  VarCharFile* file = get_VarCharFile();
  if (recID == 0 || !file) {
    value.put_String(u"", nullptr);
    return 0;
  }
  // Texts kept as the machine's UTF-16 units of a short column, the usual
  // case, go from the page to the value without a buffer on the heap. The
  // bytes are get_MaxRecordBytes() for such a column, with its converter
  // asked once.
  if (std::optional<uint32_t> const most = get_ShortUnitsBytes()) {
    // Into the column's own value in place.
    auto* const text =
        typeid(value) == typeid(Value_string_null) ? static_cast<Value_string_null*>(&value) : nullptr;
    if (char16_t* const room = text ? text->get_UnitsRoom(*most) : nullptr) {
      uint32_t count = 0;
      try {
        count = std::min(file->ReadValue(recID, reinterpret_cast<char*>(room), *most), *most);
      } catch (...) {
        // Not a text half read.
        text->TakeUnits(0);
        throw;
      }
      text->TakeUnits(count);
      return count;
    }
    char16_t units[kShortTextUnits];
    uint32_t const count = std::min(file->ReadValue(recID, reinterpret_cast<char*>(units), *most), *most);
    value.put_String(units, units + count / 2);
    return count;
  }
  std::vector<char> const bytes = ReadBytes(recID);
  std::u16string const text = DecodeStoredText(get_StorageConverter(), bytes.data(), bytes.size(),
                                               [this] { return QualifiedName(); });
  value.put_String(text.data(), text.data() + text.size());
  return static_cast<uint32_t>(bytes.size());
}

void ZVarChar::ReadValueInto(uint32_t recID, I_Value& value) {
  ReadInto(recID, value);
}

bool ZVarChar::GetStoredTexts(StoredTexts& column) const {
  // ReadInto's short path: the same bytes of the same records, and a value
  // of the field takes every unit of them.
  if (HasFlags(kFieldFlagMethod)) return false;
  VarCharFile* file = get_VarCharFile();
  if (!file) return false;
  std::optional<uint32_t> const most = get_ShortUnitsBytes();
  if (!most || !mValue || mValue->get_MaxChars() < get_MaxLength()) return false;
  column.mFile = file;
  column.mNulls = mStorage ? mStorage->get_NullMap() : nullptr;
  column.mMaxBytes = *most;
  return true;
}

void ZVarChar::ReadValueAside(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) {
    smart_ptr<I_Value> const value = get_Value()->Clone(false);
    ReadInto(recID, *value);
    return;
  }
  // The steps of ReadInto that reach the files, in its order.
  mStatistics.Increment(kFieldCounter_Read);
  if (recID == 0) return;
  FileOfBits* nullMap = mStorage ? mStorage->get_NullMap() : nullptr;
  if (nullMap && nullMap->get_Bit(recID)) return;
  if (VarCharFile* file = get_VarCharFile()) file->ReadAside(recID);
}

uint32_t ZVarChar::ReadValue(uint32_t recID) {
  mChangeKind = kChange_None;
  return ReadInto(recID, *mValue);
}

void ZVarChar::WriteFrom(uint32_t recID, const I_Value& value) {
  ThrowIfNoValidKey();
  if (FileOfBits* nullMap = mStorage ? mStorage->get_NullMap() : nullptr; nullMap && recID != 0)
    nullMap->put_Bit(recID, value.get_IsNull());
  if (HasFlags(kFieldFlagMethod)) return;
  VarCharFile* file = get_VarCharFile();
  if (!file || recID == 0) return;
  std::vector<char> bytes;
  // A text value's own UTF-16 units, stored as they are, need no copy. The
  // column's own value class is asked first: a cast searches the class tree.
  auto const* stored = typeid(value) == typeid(Value_string_null) ? static_cast<Value_string const*>(&value)
                                                                  : dynamic_cast<Value_string const*>(&value);
  if (stored && !stored->get_IsSingleByte() && !value.get_IsNull() &&
      !StoredTextConverter(get_StorageConverter())) {
    auto const* first = reinterpret_cast<char16_t const*>(value.begin());
    file->WriteValue(recID, value.begin(), UnitsWithinLimit(first, value.get_Length(), get_MaxLength()) * 2);
    mStatistics.IncrementUnshared(kFieldCounter_Write);
    return;
  }
  if (!value.get_IsNull()) {
    String const text = value.get_String(-1);
    uint32_t const units =
        UnitsWithinLimit(text.getBuffer(), static_cast<uint32_t>(text.length()), get_MaxLength());
    // The machine's UTF-16 units are stored as they are, with no copy.
    if (!StoredTextConverter(get_StorageConverter())) {
      file->WriteValue(recID, reinterpret_cast<char const*>(text.getBuffer()), units * 2);
      mStatistics.IncrementUnshared(kFieldCounter_Write);
      return;
    }
    bytes = EncodeStoredText(
        get_StorageConverter(), text.getBuffer(), units, [this] { return QualifiedName(); }, recID);
  }
  file->WriteValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size()));
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void ZVarChar::RewriteRecords(I_Converter* wanted, char const*) {
  VarCharFile* file = get_VarCharFile();
  smart_ptr<BitSet> records = SelectAllTableRecords();
  if (!file || !records || HasFlags(kFieldFlagMethod)) return;
  // Records of their own length: any text of the maximal length fits.
  CheckRecordsConvert(wanted, UINT32_MAX);
  FileOfBits* nullMap = mStorage ? mStorage->get_NullMap() : nullptr;
  smart_ptr<I_Value> item = mValue->Clone(false);
  String const owner = QualifiedName();
  uint32_t const last = std::min(records->get_MaxValue(), get_TablePhysicalRecordCount());
  for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
    if (!records->Include(recID) || (nullMap && nullMap->get_Bit(recID))) continue;
    ReadValueInto(recID, *item);
    String const text = item->get_String(-1);
    uint32_t const units =
        UnitsWithinLimit(text.getBuffer(), static_cast<uint32_t>(text.length()), get_MaxLength());
    std::vector<char> const stored = EncodeStoredText(
        wanted, text.getBuffer(), units, [&owner] { return owner; }, recID);
    file->WriteValue(recID, stored.data(), static_cast<uint32_t>(stored.size()));
  }
}

void ZVarChar::WriteValueFrom(uint32_t recID, const I_Value& value) {
  WriteFrom(recID, value);
}

void ZVarChar::WriteValue(uint32_t recID) {
  WriteFrom(recID, *mValue);
  mChangeKind = kChange_None;
}

void ZVarChar::GrowForNewRecord(uint32_t count) {
  // The new record's value is written next: the column grows by that write.
  I_FldStorage* const storage = mStorage.get();
  if (!storage || typeid(*storage) != typeid(VarCharStorage)) return Field_Imp::GrowForNewRecord(count);
  auto* column = static_cast<VarCharStorage*>(storage);
  // The field's flags are its storage's, asked here without a dispatch.
  if (column->HasFlags(kFieldFlagMethod)) return;
  column->GrowForWrittenRecord(count, mValue->get_IsNull());
  mChangeKind = kChange_Changed;
}

bool ZVarChar::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  static String const kEntry(u"Field.VarChar");
  static String const kFileEntry(u"Field.VarChar.File");
  StExplainStep step(explain, kEntry, mName, DiagnoseEntryAction());
  if (!DiagnoseHeader(stream, get_TypeString("en_US"))) return true;
  bool const sound = DiagnoseIndex(stream, level, step.get());
  auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
  if (!storage) return sound;
  StExplainStep fileStep(step.get(), kFileEntry, mName, DiagnoseEntryAction());
  bool const fileSound = storage->Diagnose(stream, static_cast<int32_t>(level), get_MaxRecordBytes());
  return sound && fileSound;
}

void ZVarChar::ClearDeletedValue(uint32_t recID) {
  VarCharFile* file = get_VarCharFile();
  if (file && recID != 0 && !HasFlags(kFieldFlagMethod)) file->WriteValue(recID, nullptr, 0);
}

void ZVarChar::RepairData(bool force) {
  // Not forced (the table's repair at open), it acts only over a storage
  // that passes its own diagnosis.
  if (!force && !IsDatabaseStorageSound()) return;
  auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
  if (storage && storage->get_VarCharFile()) storage->ClearDeletedValues(get_MaxRecordBytes());
  // The emptied records reach the disk now, not at the table's next flush.
  if (I_TableEx* table = get_TableEx()) table->Flush();
}

}  // namespace tqr
