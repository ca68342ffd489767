#include "zkernel/fields/fld_string_fields.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "zkernel/columns/var_char_storage.h"
#include "zkernel/expressions/node_explain.h"
#include "zkernel/fields/field_faces.h"
#include "zkernel/fields/stored_text.h"
#include "zkernel/files/file_of_bits.h"
#include "zkernel/records/var_char_file.h"
#include "zkernel/schema/i_schema.h"
#include "zkernel/tables/i_table_ex.h"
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

namespace tqr {

// ------------------------------------------------------------------ String

namespace {

// A converter of its own for an encoding name that changes the units; null
// for the UTF-16 forms and no name.
std::unique_ptr<I_Converter> EncodingConverter(char const* name) {
  if (name == nullptr || *name == 0) return nullptr;
  std::unique_ptr<I_Converter> converter(CreateConverter(name));
  if (!StoredTextConverter(converter.get())) return nullptr;
  return converter;
}

}  // namespace

ZString::ZString(String name, uint32_t maxLength) : FldStringField(std::move(name)), mMaxLength(maxLength) {}

INTERFACE_ITEM const* ZString::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldString::kInterfaceId, FaceOffset<I_FldString>(this)},
                                 {kIID_Localizable, FaceOffset<I_Localizable>(this)}});
  return kTable.data();
}

void ZString::InitCloned(I_Field* source, I_Table* table) {
  StGlobalEngineLock lock;
  if (auto* other = dynamic_cast<ZString*>(source); other && other->get_HasOwnStorageConverter())
    FieldLocalizable::put_StorageEncoding(other->get_StorageEncoding().getBufferA());
  FldStringField::InitCloned(source, table);
}

void ZString::put_StorageEncoding(char const* name) {
  StGlobalEngineLock lock;
  std::unique_ptr<I_Converter> const wanted = EncodingConverter(name);
  if (wanted && !get_TakesEncoding())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                        std::string("Storage encoding ") + name + " of a String field");
  // A field not stored yet, or being loaded, has no records to bring along.
  if (!get_IsStored() || !get_IsDatabaseOpen() || get_IsSchemaWriteSuspended() || !mStorage) {
    FieldLocalizable::put_StorageEncoding(name);
    return;
  }
  CheckSchemaWritable();
  // The face drops its converter on the change: the records are read with a copy.
  I_Converter* const current = StoredTextConverter(get_StorageConverter());
  String const oldName = current ? current->get_DisplayName() : String(u"UTF-16");
  std::unique_ptr<I_Converter> const old = EncodingConverter(oldName.getBufferA());
  if ((old == nullptr) == (wanted == nullptr) &&
      (!old || old->get_DisplayName() == wanted->get_DisplayName()))
    return;
  FieldLocalizable::put_StorageEncoding(name);
  try {
    RewriteRecords(old.get());
  } catch (xException const&) {
    // Nothing was written: the records were checked before the first write.
    FieldLocalizable::put_StorageEncoding(oldName.getBufferA());
    throw;
  }
  String const encoding = get_StorageEncoding();
  WriteSchemaText(u"Encoding", &encoding);
  if (HasFlags(kFieldFlagIndexed)) Reindex();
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
  if (smart_ptr<I_Property> maxLength = properties ? properties->get_Property(u"maxlen") : nullptr)
    mMaxLength = static_cast<uint32_t>(std::max<int32_t>(1, maxLength->get_Long()));
  if (type == kTypeVarChar) mMaxLength = std::min(mMaxLength, ZVarChar::kMaxVarCharLength);
  if (smart_ptr<I_Property> encoding = properties ? properties->get_Property(u"Encoding") : nullptr) {
    String const name = encoding->get_String();
    if (EncodingConverter(name.getBufferA()) && type != kTypeVarChar)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                          std::string("Storage encoding ") + name.getBufferA() + " of a String field");
    // Before the field has records: nothing to rewrite.
    FieldLocalizable::put_StorageEncoding(name.getBufferA());
  }
}

void ZString::InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  ApplyCreationProperties(type, properties.get());
  // The value follows the shared locale: the field's own face would tie the
  // field and its values into a cycle of references. The storage encoding
  // is applied where records are read and written.
  mValue = internal::CreateValue_String(static_cast<uint16_t>(flags & internal::kValueNullable),
                                        static_cast<int32_t>(mMaxLength), nullptr);
  if (!mValue) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mPrevValue = mValue->Clone(false);
}

smart_ptr<Field_Imp> ZString::MakeSameField() const {
  return smart_ptr<Field_Imp>(new ZString(get_Name(), get_MaxLength()));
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
}

// ----------------------------------------------------------------- VarChar

ZVarChar::ZVarChar(String name, uint32_t maxLength)
    : ZString(std::move(name), std::min(maxLength, kMaxVarCharLength)) {}

String ZVarChar::get_TypeString(const char*) const {
  return String(u"VarChar");
}

bool ZVarChar::put_MaxLength(uint32_t length) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (length == get_MaxLength()) return true;
  if (length > kMaxVarCharLength) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
  return ZString::put_MaxLength(length);
}

smart_ptr<Field_Imp> ZVarChar::MakeSameField() const {
  return smart_ptr<Field_Imp>(new ZVarChar(get_Name(), get_MaxLength()));
}

void ZVarChar::CreateStorage(uint16_t flags) {
  if (mStorage) return;
  I_TableEx* table = get_TableEx();
  smart_ptr<I_Storage> tableStorage = table ? table->get_TableStorage() : nullptr;
  mStorage = smart_ptr<I_FldStorage>(
      new VarCharStorage(this, dynamic_cast<TableStorage_Imp*>(tableStorage.get()), flags));
}

VarCharFile* ZVarChar::get_VarCharFile() const {
  auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
  return storage ? storage->get_VarCharFile() : nullptr;
}

uint32_t ZVarChar::get_MaxRecordBytes() const {
  // UTF-16 units take two bytes a character; an encoding its widest.
  I_Converter* converter = StoredTextConverter(get_StorageConverter());
  return get_MaxLength() * (converter ? static_cast<uint32_t>(std::max(1, converter->get_MaxCharSize())) : 2);
}

std::vector<char> ZVarChar::ReadBytes(uint32_t recID) {
  // A damaged record longer than the field's values is cut to them.
  std::vector<char> bytes(get_MaxRecordBytes());
  VarCharFile* file = get_VarCharFile();
  uint32_t const count = file ? file->ReadValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size())) : 0;
  bytes.resize(std::min<size_t>(count, bytes.size()));
  return bytes;
}

uint32_t ZVarChar::ReadInto(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  if (HasFlags(kFieldFlagMethod)) return 0;
  FileOfBits* nullMap = mStorage ? mStorage->get_NullMap() : nullptr;
  if (nullMap && recID != 0 && nullMap->get_Bit(recID)) {
    value.put_IsNull(true);
    return 0;
  }
  if (recID == 0 || !get_VarCharFile()) {
    value.put_String(u"", nullptr);
    return 0;
  }
  std::vector<char> const bytes = ReadBytes(recID);
  std::u16string const text =
      DecodeStoredText(get_StorageConverter(), bytes.data(), bytes.size(), QualifiedName());
  value.put_String(text.data(), text.data() + text.size());
  return static_cast<uint32_t>(bytes.size());
}

void ZVarChar::ReadValueInto(uint32_t recID, I_Value& value) {
  ReadInto(recID, value);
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
  if (!value.get_IsNull()) {
    String const text = value.get_String(-1);
    auto const units = std::min(static_cast<uint32_t>(text.length()), get_MaxLength());
    bytes = EncodeStoredText(get_StorageConverter(), text.getBuffer(), units, QualifiedName());
  }
  file->WriteValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size()));
  mStatistics.Increment(kFieldCounter_Write);
}

void ZVarChar::RewriteRecords(I_Converter* old) {
  VarCharFile* file = get_VarCharFile();
  smart_ptr<BitSet> records = SelectAllTableRecords();
  if (!file || !records || HasFlags(kFieldFlagMethod)) return;
  FileOfBits* nullMap = mStorage ? mStorage->get_NullMap() : nullptr;
  I_Converter* const now = get_StorageConverter();
  String const owner = QualifiedName();
  // Old records are as wide as the old encoding makes them.
  uint32_t const oldWidth =
      get_MaxLength() * (old ? static_cast<uint32_t>(std::max(2, old->get_MaxCharSize())) : 2);
  uint32_t const last = std::min(records->get_MaxValue(), get_TablePhysicalRecordCount());
  // The first pass only converts, so that a text the new encoding cannot
  // hold is refused before any record changes.
  for (bool const write : {false, true}) {
    for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
      if (!records->Include(recID) || (nullMap && nullMap->get_Bit(recID))) continue;
      std::vector<char> bytes(oldWidth);
      bytes.resize(file->ReadValue(recID, bytes.data(), oldWidth));
      std::u16string const text = DecodeStoredText(old, bytes.data(), bytes.size(), owner);
      std::vector<char> const stored =
          EncodeStoredText(now, text.data(), static_cast<uint32_t>(text.size()), owner);
      if (write) file->WriteValue(recID, stored.data(), static_cast<uint32_t>(stored.size()));
    }
  }
}

void ZVarChar::WriteValueFrom(uint32_t recID, const I_Value& value) {
  WriteFrom(recID, value);
}

void ZVarChar::WriteValue(uint32_t recID) {
  WriteFrom(recID, *mValue);
  mChangeKind = kChange_None;
}

bool ZVarChar::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  StExplainStep step(explain, DiagnoseEntryKind(), mName, DiagnoseEntryAction());
  if (!DiagnoseHeader(stream, get_TypeString("en_US"))) return true;
  bool const sound = DiagnoseIndex(stream, level, step.get());
  auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
  bool const fileSound =
      !storage || storage->Diagnose(stream, static_cast<int32_t>(level), get_MaxRecordBytes());
  return sound && fileSound;
}

void ZVarChar::ClearDeletedValue(uint32_t recID) {
  VarCharFile* file = get_VarCharFile();
  if (file && recID != 0 && !HasFlags(kFieldFlagMethod)) file->WriteValue(recID, nullptr, 0);
}

void ZVarChar::RepairData(bool) {
  auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
  if (storage && storage->get_VarCharFile()) storage->ClearDeletedValues(get_MaxRecordBytes());
}

}  // namespace tqr
