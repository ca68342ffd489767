#include "zkernel/catalog/fields/fld_boolean.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/predicates/field/field_predicates.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

void ZBoolean::TakeStorage() {
  mBoolStorage = dynamic_cast<FldStorage_Bool*>(mStorage.get());
}

FileOfBits* ZBoolean::get_ValueBits() const {
  return mBoolStorage ? mBoolStorage->get_Bits() : nullptr;
}

void ZBoolean::InitCloned(I_Field* source, I_Table* table) {
  Field_Imp::InitCloned(source, table);
  StGlobalEngineLock lock;
  TakeStorage();
}

void ZBoolean::CreateStorage(uint16_t flags) {
  if (mStorage) return;
  I_TableEx* table = get_TableEx();
  smart_ptr<I_Storage> tableStorage = table ? table->get_TableStorage() : nullptr;
  mStorage = smart_ptr<I_FldStorage>(
      new FldStorage_Bool(this, dynamic_cast<TableStorage_Imp*>(tableStorage.get()), flags));
  TakeStorage();
}

void ZBoolean::OpenStorage(bool forCreate) {
  Field_Imp::OpenStorage(forCreate);
  TakeStorage();
}

bool ZBoolean::GetBit(FileOfBits* file, uint32_t n) {
  return file && file->get_Bit(n);
}

void ZBoolean::ReadValueInto(uint32_t recID, I_Value& value) {
  if (HasFlags(kFieldFlagMethod)) {
    Field_Imp::ReadValueInto(recID, value);
    return;
  }
  mStatistics.Increment(kFieldCounter_Read);
  FileOfBits* nulls = mStorage && HasFlags(kFieldFlagNullable) ? mStorage->get_NullMap() : nullptr;
  if (nulls && GetBit(nulls, recID)) {
    value.put_IsNull(true);
    return;
  }
  value.put_IsNull(false);
  value.put_Boolean(GetBit(get_ValueBits(), recID));
}

uint32_t ZBoolean::ReadValue(uint32_t recID) {
  ReadValueInto(recID, *mValue);
  mChangeKind = kChange_None;
  return 1;
}

void ZBoolean::WriteValueFrom(uint32_t recID, const I_Value& value) {
  ThrowIfNoValidKey();
  FileOfBits* bits = get_ValueBits();
  if (!bits) return;
  if (HasFlags(kFieldFlagNullable))
    if (FileOfBits* nulls = mStorage->get_NullMap()) nulls->put_Bit(recID, value.get_IsNull());
  bits->put_Bit(recID, !value.get_IsNull() && value.get_Boolean());
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void ZBoolean::WriteValue(uint32_t recID) {
  WriteValueFrom(recID, *mValue);
  mChangeKind = kChange_None;
}

void ZBoolean::ConvertToBitFile() {
  FileOfBits* bits = get_ValueBits();
  if (!bits) return;
  const uint64_t length = bits->get_Length();
  // One byte per record: a longer file cannot come from 32-bit record ids.
  if (length > UINT32_MAX)
    throw xFieldError(ERR_FIELD_ERROR, "a Boolean column file is longer than its records");
  const uint32_t count = static_cast<uint32_t>(length);
  // In place, a chunk at a time: the bits of a chunk land before the chunk's
  // own start (the first chunk's inside itself, read whole beforehand).
  constexpr uint32_t kChunk = 1u << 16;
  std::vector<char> old(kChunk);
  std::vector<char> packed(kChunk / 8);
  for (uint32_t start = 0; start < count; start += std::min(kChunk, count - start)) {
    const uint32_t size = std::min(kChunk, count - start);
    if (bits->Read(old.data(), start, size) != size)
      throw xFieldError(ERR_FIELD_ERROR, "a Boolean column file could not be read whole");
    std::fill(packed.begin(), packed.end(), 0);
    for (uint32_t i = 0; i < size; ++i)
      if (old[i] != 0) packed[i >> 3] = static_cast<char>(packed[i >> 3] | (1 << (i & 7)));
    bits->Write(packed.data(), start / 8, (size + 7) / 8);
  }
  // Also drops the byte the file of bits keeps from its last read.
  bits->put_BitCount(count);
}

smart_ptr<I_Set> ZBoolean::FindValueUnlocked(const I_Value& value, smart_ptr<const I_Set> selection,
                                             int32_t preference) {
  smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
  if (searched->get_IsNull())
    return get_Nullable() ? FindNullsEx(std::move(selection), preference, nullptr) : nullptr;
  const uint32_t physical = get_TablePhysicalRecordCount();
  if (physical == 0) return nullptr;
  const bool wanted = searched->get_Boolean();
  if (HasFlags(kFieldFlagMethod))
    return SearchByFormula(std::move(selection), std::make_shared<Predicate_Field_Equal_Value>(searched),
                           false, nullptr);
  FileOfBits* bits = get_ValueBits();
  if (!bits) return nullptr;
  // One read of the whole value file; bytes past its end are false.
  smart_ptr<BitSet> found(new BitSet(physical));
  const uint32_t bytes = ((physical - 1) >> 3) + 1;
  std::vector<char> image(bytes, 0);
  const uint64_t length = bits->get_Length();
  const uint32_t available = static_cast<uint32_t>(std::min<uint64_t>(length, bytes));
  if (available != 0) bits->Read(image.data(), 0, available);
  std::copy(image.begin(), image.end(), reinterpret_cast<char*>(found->get_ArrayPtr()));
  if (!wanted) found->Invert();
  found->RefreshCount_1();
  smart_ptr<I_Set> result(found.get());
  // NULLs are neither true nor false.
  if (HasFlags(kFieldFlagNullable))
    if (FileOfBits* nullMap = mStorage->get_NullMap())
      if (smart_ptr<BitSet> nulls = nullMap->ReadBits())
        result->DifferenceInPlace(smart_ptr<const I_Set>(nulls.get()));
  smart_ptr<BitSet> existing = SelectAllTableRecords();
  if (!existing) return nullptr;
  result->IntersectionInPlace(smart_ptr<const I_Set>(existing.get()));
  return Restrict(result, selection);
}

smart_ptr<I_Set> ZBoolean::FindValue(const I_Value& value, smart_ptr<const I_Set> selection,
                                     int32_t preference) {
  StGlobalEngineLock lock;
  return FindValueUnlocked(value, std::move(selection), preference);
}

smart_ptr<I_Set> ZBoolean::FindNotValue(const I_Value& value, smart_ptr<const I_Set> selection,
                                        int32_t preference) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
  if (searched->get_IsNull()) return FindNotNullsEx(std::move(selection), preference, nullptr);
  smart_ptr<I_Value> opposite = searched->Clone(true);
  opposite->put_Boolean(!searched->get_Boolean());
  return FindValueUnlocked(*opposite, std::move(selection), preference);
}

smart_ptr<I_Set> ZBoolean::FindValueAsArraySet(const I_Value& value, smart_ptr<const I_Set> selection,
                                               uint32_t count, int32_t preference) {
  StGlobalEngineLock lock;
  return LowestAsArraySet(FindValueUnlocked(value, std::move(selection), preference), count);
}

bool ZBoolean::ValueExists(const I_Value& value, smart_ptr<const I_Set> selection, uint32_t* count,
                           int32_t preference) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
  smart_ptr<I_Set> found;
  if (searched->get_IsNull()) {
    if (get_Nullable()) found = FindNullsEx(std::move(selection), preference, nullptr);
  } else {
    found = FindValueUnlocked(*searched, std::move(selection), preference);
  }
  const uint32_t number = found ? found->get_Count() : 0;
  if (count) *count = number;
  return number != 0;
}

}  // namespace tqr
