#include "zkernel/catalog/fields/fld_var_binary.h"

#include <algorithm>
#include <vector>

#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

uint32_t ZVarBinary::get_MaxLength() const {
  StGlobalEngineLock lock;
  return mValue ? mValue->get_Allocated() : kMaxLength;
}

bool ZVarBinary::put_MaxLength(uint32_t length) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (length > kMaxLength) throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, mName.c_str());
  return Field_Imp::put_MaxLength(length);
}

String ZVarBinary::get_TypeString(const char*) const {
  return String(u"VarBinary");
}

void ZVarBinary::InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  // As a VarChar's: a longer one asked for at creation is held at the most.
  uint32_t length = std::min(MaxLenOf(properties.get(), kMaxLength), kMaxLength);
  smart_ptr<I_Value> value(
      internal::CreateValue(type, static_cast<uint16_t>(flags & internal::kValueNullable), &length, nullptr));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mValue = value;
  mPrevValue = mValue->Clone(false);
}

void ZVarBinary::CreateStorage(uint16_t flags) {
  if (mStorage) return;
  I_TableEx* table = get_TableEx();
  smart_ptr<I_Storage> tableStorage = table ? table->get_TableStorage() : nullptr;
  mStorage = smart_ptr<I_FldStorage>(
      new VarCharStorage(this, dynamic_cast<TableStorage_Imp*>(tableStorage.get()), flags));
}

smart_ptr<Field_Imp> ZVarBinary::MakeSameField() const {
  return smart_ptr<Field_Imp>(new ZVarBinary(get_Name()));
}

bool ZVarBinary::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  static String const kEntry(u"Field.VarBinary");
  StExplainStep step(explain, kEntry, mName, DiagnoseEntryAction());
  bool sound = DiagnoseCommon(stream, level, step.get());
  if (!get_IsKeyValid()) return sound;
  if (auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get()); storage && storage->get_VarCharFile()) {
    StExplainStep fileStep(step.get(), DiagnoseEntryKind(), mName, DiagnoseEntryAction());
    sound = storage->Diagnose(stream, static_cast<int32_t>(level), get_MaxLength()) && sound;
  }
  return sound;
}

VarCharFile* ZVarBinary::get_VarCharFile() const {
  auto* storage = dynamic_cast<VarCharStorage*>(mStorage.get());
  if (!storage) return nullptr;
  if (!storage->get_VarCharFile()) storage->InitDataFile();
  return storage->get_VarCharFile();
}

uint32_t ZVarBinary::ReadRecord(uint32_t recID, I_Value& value) {
  FileOfBits* nulls = HasFlags(kFieldFlagNullable) && mStorage ? mStorage->get_NullMap() : nullptr;
  if (nulls && recID != 0 && nulls->get_Bit(recID)) {
    value.put_IsNull(true);
    return 0;
  }
  auto* binary = dynamic_cast<I_ValueBinary*>(&value);
  VarCharFile* file = get_VarCharFile();
  uint32_t count = 0;
  std::vector<char> bytes;
  if (recID != 0 && file && binary) {
    bytes.resize(value.get_Allocated());
    count = file->ReadValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  if (count != 0) {
    binary->put_Data(reinterpret_cast<const uint8_t*>(bytes.data()), count);
  } else {
    value.put_IsNull(false);
    value.put_ByteLength(0);
  }
  return count;
}

void ZVarBinary::WriteRecord(uint32_t recID, const I_Value& value) {
  ThrowIfNoValidKey();
  if (HasFlags(kFieldFlagNullable) && mStorage)
    if (FileOfBits* nulls = mStorage->get_NullMap()) nulls->put_Bit(recID, value.get_IsNull());
  if (VarCharFile* file = get_VarCharFile()) file->WriteValue(recID, value.begin(), value.get_Length());
}

void ZVarBinary::ReadValueInto(uint32_t recID, I_Value& value) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::ReadValueInto(recID, value);
  ReadRecord(recID, value);
  mStatistics.Increment(kFieldCounter_Read);
}

uint32_t ZVarBinary::ReadValue(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::ReadValue(recID);
  const uint32_t count = ReadRecord(recID, *mValue);
  mChangeKind = kChange_None;
  mStatistics.Increment(kFieldCounter_Read);
  return count;
}

void ZVarBinary::WriteValueFrom(uint32_t recID, const I_Value& value) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::WriteValueFrom(recID, value);
  WriteRecord(recID, value);
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void ZVarBinary::WriteValue(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) return Field_Imp::WriteValue(recID);
  WriteRecord(recID, *mValue);
  mChangeKind = kChange_None;
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void ZVarBinary::ClearDeletedValue(uint32_t recID) {
  VarCharFile* file = get_VarCharFile();
  if (file && recID != 0 && !HasFlags(kFieldFlagMethod)) file->WriteValue(recID, nullptr, 0);
}

}  // namespace tqr
