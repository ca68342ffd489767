#include "zkernel/fields/fld_string_fields.h"

#include <algorithm>
#include <vector>

#include "zkernel/columns/var_char_storage.h"
#include "zkernel/files/file_of_bits.h"
#include "zkernel/schema/i_schema.h"
#include "zkernel/tables/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

// ------------------------------------------------------------------ String

ZString::ZString(String name, uint32_t maxLength) : FldStringField(std::move(name)), mMaxLength(maxLength) {}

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
}

void ZString::InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  ApplyCreationProperties(type, properties.get());
  mValue = internal::CreateValue_String(static_cast<uint16_t>(flags & internal::kValueNullable),
                                        static_cast<int32_t>(mMaxLength), get_Localizable());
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
  if (smart_ptr<I_Schema> schema = get_DefinitionSchema())
    schema->WriteInt(*this, String(u"MaxLength"), static_cast<int32_t>(get_MaxLength()));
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
  // The value holds UTF-16 units: two bytes a character.
  return get_MaxLength() * 2;
}

uint32_t ZVarChar::ReadInto(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  if (HasFlags(kFieldFlagMethod)) return 0;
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
  // A damaged record longer than the field's values is cut to them.
  std::vector<char> bytes(get_MaxRecordBytes());
  const uint32_t count = file->ReadValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::u16string text(count / 2, u'\0');
  std::copy_n(bytes.data(), (count / 2) * 2, reinterpret_cast<char*>(text.data()));
  value.put_String(text.data(), text.data() + text.size());
  return count;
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
  const uint32_t length = value.get_IsNull() ? 0 : std::min(value.get_ByteLength(), get_MaxRecordBytes());
  file->WriteValue(recID, value.begin(), length);
  mStatistics.Increment(kFieldCounter_Write);
}

void ZVarChar::WriteValueFrom(uint32_t recID, const I_Value& value) {
  WriteFrom(recID, value);
}

void ZVarChar::WriteValue(uint32_t recID) {
  WriteFrom(recID, *mValue);
  mChangeKind = kChange_None;
}

bool ZVarChar::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  if (!DiagnoseHeader(stream, get_TypeString("en_US"))) return true;
  bool const sound = DiagnoseIndex(stream, level, explain);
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
