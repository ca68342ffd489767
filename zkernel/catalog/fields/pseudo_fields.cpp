#include "zkernel/catalog/fields/pseudo_fields.h"

#include <algorithm>

#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

// A range of more ids than this is built as a bit set.
constexpr uint64_t kMaxArrayRange = 999;

smart_ptr<I_Value> NewValue(uint32_t type, const String& name) {
  smart_ptr<I_Value> value(internal::CreateValue(type, 0));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, name.c_str());
  return value;
}

}  // namespace

// ---- RecID

uint32_t ZRecID::ReadValue(uint32_t recID) {
  mValue->put_ULong(recID);
  mChangeKind = kChange_None;
  mStatistics.Increment(kFieldCounter_Read);
  return sizeof(uint32_t);
}

void ZRecID::ReadValueInto(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  value.put_ULong(recID);
}

smart_ptr<I_Value> ZRecID::get_OriginalValue(uint32_t recID) {
  I_TableEx* table = get_TableEx();
  if (recID != 0 && table && table->get_RecordExists(recID)) mPrevValue->put_ULong(recID);
  return mPrevValue;
}

void ZRecID::InitValues(uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) {
  mValue = NewValue(kTypeULong, mName);
  mPrevValue = mValue->Clone(false);
}

smart_ptr<I_Set> ZRecID::FindValue(const I_Value& value, smart_ptr<const I_Set> selection, int32_t) {
  StGlobalEngineLock lock;
  if (value.get_IsNull()) return nullptr;
  const uint32_t id = value.get_ULong();
  I_TableEx* table = get_TableEx();
  if (id == 0 || !table || id > table->get_PhysicalRecordCount() || !table->get_RecordExists(id))
    return nullptr;
  if (selection && !selection->Include(id)) return nullptr;
  smart_ptr<I_Set> found(new ArraySet(1));
  found->Append(id);
  return found;
}

smart_ptr<I_Set> ZRecID::FindRange(const Range& range, smart_ptr<const I_Set> selection, int32_t) {
  StGlobalEngineLock lock;
  if (range.get_IsEmpty()) return nullptr;
  smart_ptr<const I_Value> left = range.get_LeftValue();
  smart_ptr<const I_Value> right = range.get_RightValue();
  uint64_t lower = left ? left->get_ULong() : 0;
  if (left && !range.get_IsLeftIncluded()) ++lower;
  int64_t upper = right ? static_cast<int64_t>(right->get_ULong()) : int64_t{0xFFFFFFFF};
  if (right && !range.get_IsRightIncluded()) --upper;

  smart_ptr<I_Set> scope = ScopeOf(selection);
  if (!scope || scope->get_IsEmpty()) return nullptr;
  smart_ptr<I_SetIterator> ids = scope->MakeNewIterator();
  lower = std::max<uint64_t>(lower, ids->FirstItem());
  upper = std::min<int64_t>(upper, ids->LastItem());
  if (upper < static_cast<int64_t>(lower)) return nullptr;

  const uint64_t count = static_cast<uint64_t>(upper) - lower + 1;
  smart_ptr<I_Set> found;
  if (count <= kMaxArrayRange) {
    found = smart_ptr<I_Set>(new ArraySet(static_cast<uint32_t>(count)));
    for (uint64_t id = lower; id <= static_cast<uint64_t>(upper); ++id)
      found->Append(static_cast<uint32_t>(id));
  } else {
    found = smart_ptr<I_Set>(new BitSet(get_TablePhysicalRecordCount()));
    found->SetItemsInRange(static_cast<uint32_t>(lower), static_cast<uint32_t>(upper));
  }
  found->IntersectionInPlace(scope);
  return found->get_IsEmpty() ? nullptr : found;
}

// ---- OID

uint32_t ZOID::ReadValue(uint32_t recID) {
  mValue->put_LLong(MakeOID(mTableID, recID));
  mChangeKind = kChange_None;
  mStatistics.Increment(kFieldCounter_Read);
  return sizeof(int64_t);
}

void ZOID::ReadValueInto(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  value.put_LLong(MakeOID(mTableID, recID));
}

smart_ptr<I_Value> ZOID::get_OriginalValue(uint32_t recID) {
  I_TableEx* table = get_TableEx();
  if (recID != 0 && table && table->get_RecordExists(recID)) mPrevValue->put_LLong(MakeOID(mTableID, recID));
  return mPrevValue;
}

void ZOID::InitValues(uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) {
  mValue = NewValue(kTypeLLong, mName);
  mPrevValue = mValue->Clone(false);
}

void ZOID::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                        smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  Field_Imp::FinishCreate(table, type, flags, std::move(properties));
  if (I_TableEx* owner = get_TableEx()) mTableID = owner->get_ID();
}

void ZOID::InitCloned(I_Field* source, I_Table* table) {
  StGlobalEngineLock lock;
  Field_Imp::InitCloned(source, table);
  if (auto* oid = dynamic_cast<ZOID*>(source)) mTableID = oid->mTableID;
}

}  // namespace tqr
