// The kernel-side face of a field: what the kernel's own code (the table, the
// column storage, the constraints, the search planner) asks of a field beyond
// the public interface. None of these operations takes the engine lock: the
// caller holds it. As on I_Field, the bodies here answer as a field that
// holds nothing, so that small stand-ins need only what they use.
#pragma once

#include <cstdint>

#include "zkernel/base/reporting/statistics.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_File;
class I_FldStorage;
class I_Index;
class I_Location;
class I_Method;
class I_OStream;
class I_Record;
class I_Table;
class I_Value;
class Node_Explain;

// A field's usage counters (kind 4).
enum EFieldCounter : uint32_t {
  kFieldCounter_IndexedStringSearch = 0,
  kFieldCounter_Scan = 1,
  kFieldCounter_NullSearch = 2,
  kFieldCounter_Read = 3,
  kFieldCounter_Write = 4
};

// What a field's current value holds against the record it was read from.
enum EChangeKind : uint32_t {
  kChange_None = 0,         // as read
  kChange_Changed = 1,      // changed for a new record
  kChange_WithPrevious = 2  // changed; the previous value holds the value before
};

class I_FieldEx : public I_Field {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FieldEx;

  // Makes the field indexed unless its class cannot be; remembered in the schema.
  virtual void ForceIndexed() { NotSupported_("ForceIndexed"); }
  virtual void put_IndexName(const String& /*name*/) { NotSupported_("put_IndexName"); }
  virtual String get_IndexName() const { NotSupported_("get_IndexName"); }
  // The column's calculated-value method, or null.
  virtual smart_ptr<I_Method> get_Method() const { NotSupported_("get_Method"); }
  // The owning table, no reference added; null before attachment.
  virtual I_Table* get_TablePtr() const { return nullptr; }
  // What the index, unique and primary-key constraints call as they attach or go.
  virtual void ApplyIndexed(bool /*indexed*/) { NotSupported_("ApplyIndexed"); }
  virtual void ApplyUnique(bool /*unique*/) { NotSupported_("ApplyUnique"); }
  virtual void ForceNullable(bool /*forced*/) { NotSupported_("ForceNullable"); }
  virtual bool get_ForcedNullable() const { return false; }
  virtual void put_FieldID(uint16_t /*id*/) { NotSupported_("put_FieldID"); }
  virtual void put_JoinColumnIndex(int32_t /*index*/) { NotSupported_("put_JoinColumnIndex"); }
  virtual int32_t get_JoinColumnIndex() const { return 0; }
  virtual void put_ExtraText(const String& /*text*/) { NotSupported_("put_ExtraText"); }
  virtual const String& get_ExtraText() const { NotSupported_("get_ExtraText"); }
  virtual void put_FieldIndex(uint16_t /*index*/) { NotSupported_("put_FieldIndex"); }
  virtual uint16_t get_FieldIndex() const { return 0; }
  virtual void put_Tag(int32_t /*tag*/) { NotSupported_("put_Tag"); }
  virtual int32_t get_Tag() const { return 0; }

  // Key of the record's previous or current value into the column's index.
  virtual void InsertIntoIndex(uint32_t /*recID*/, bool /*usePrevious*/) { NotSupported_("InsertIntoIndex"); }
  virtual void RemoveFromIndex(uint32_t /*recID*/, bool /*usePrevious*/) { NotSupported_("RemoveFromIndex"); }
  // InsertIntoIndex for a field whose flags make it take part in the keys
  // (unique with `uniqueOnly`, else indexed), asked without a lock, since a
  // record's every field is asked. The index that took the key; null when
  // the field takes no part or its index was made just now from the column,
  // this record included.
  virtual I_Index* InsertKeyIfIndexed(uint32_t /*recID*/, bool /*usePrevious*/, bool /*uniqueOnly*/) {
    NotSupported_("InsertKeyIfIndexed");
  }
  virtual int32_t get_IndexKind(bool /*forceNotUnique*/) const { return 0; }
  virtual void DropIndexing() { NotSupported_("DropIndexing"); }

  // The field that owns the column (the source of a clone), or null.
  virtual smart_ptr<I_FieldEx> get_StorageOwner() const { NotSupported_("get_StorageOwner"); }
  virtual smart_ptr<I_Record> get_Record() const { NotSupported_("get_Record"); }
  virtual smart_ptr<I_FldStorage> get_Storage() const { NotSupported_("get_Storage"); }
  // Makes the column's file objects: data file, null map, index (`forCreate`
  // goes to the index).
  virtual void OpenStorage(bool /*forCreate*/) { NotSupported_("OpenStorage"); }
  // Gives one of the column's files the field's encryption.
  virtual void ApplyEncryptionToFile(I_File* /*file*/) { NotSupported_("ApplyEncryptionToFile"); }
  virtual bool DiagnoseToLocation(smart_ptr<I_Location> /*location*/, uint32_t /*level*/,
                                  Node_Explain* /*explain*/) {
    return false;
  }
  virtual bool DiagnoseToStream(I_OStream* /*stream*/, uint32_t /*level*/, Node_Explain* /*explain*/) {
    return false;
  }
  virtual void RepairData(bool /*force*/) { NotSupported_("RepairData"); }
  // A record being deleted gives up what its value holds beside the column
  // (a variable-length item), so that a deleted record keeps no bytes.
  virtual void ClearDeletedValue(uint32_t /*recID*/) {}

  // Record I/O; record ids count from 1.
  virtual I_Value* get_ValueForUpdate(EValueAccess /*access*/) { NotSupported_("get_ValueForUpdate"); }
  // No reference added.
  virtual I_Value* get_CurrentValue() const { return nullptr; }
  // The default value, else the evaluated default expression, else null.
  virtual smart_ptr<I_Value> get_EffectiveDefault() { NotSupported_("get_EffectiveDefault"); }
  virtual bool get_IsChanged() const { return false; }
  virtual EChangeKind get_ChangeKind() const { return kChange_None; }
  virtual void ReadValueInto(uint32_t /*recID*/, I_Value& /*value*/) { NotSupported_("ReadValueInto"); }
  // The bytes of the value's column item.
  virtual uint32_t ReadValue(uint32_t /*recID*/) { NotSupported_("ReadValue"); }
  virtual void WriteValueFrom(uint32_t /*recID*/, const I_Value& /*value*/) {
    NotSupported_("WriteValueFrom");
  }
  virtual void WriteValue(uint32_t /*recID*/) { NotSupported_("WriteValue"); }
  virtual void SetCurrentNull() { NotSupported_("SetCurrentNull"); }
  virtual void GrowToTable() { NotSupported_("GrowToTable"); }
  // GrowToTable for a record added as the table's `count`-th physical one,
  // whose current value is written next.
  virtual void GrowForNewRecord(uint32_t /*count*/) { GrowToTable(); }
  virtual void RestorePrevious(uint32_t /*recID*/) { NotSupported_("RestorePrevious"); }
  virtual void AppendNull(uint32_t /*recID*/) { NotSupported_("AppendNull"); }
  virtual void ReadSavedValue(uint32_t /*recID*/) { NotSupported_("ReadSavedValue"); }
  // The record's stored value as the previous value (a new reference).
  virtual smart_ptr<I_Value> get_OriginalValue(uint32_t /*recID*/) { NotSupported_("get_OriginalValue"); }

  // The records whose value lies in the range, in the order a sort by this
  // field alone gives them (ascending or not), read from the field's index;
  // `found` is null when none does. False when no index of the field lists
  // that order or serves the search: the caller searches and sorts.
  virtual bool FindRangeInSortOrder(const Range& /*range*/, bool /*ascending*/, smart_ptr<I_Set>& /*found*/) {
    return false;
  }
  virtual smart_ptr<I_Set> FindNullsEx(smart_ptr<const I_Set> /*selection*/, int32_t /*preference*/,
                                       Node_Explain* /*explain*/) {
    NotSupported_("FindNullsEx");
  }
  virtual smart_ptr<I_Set> FindNotNullsEx(smart_ptr<const I_Set> /*selection*/, int32_t /*preference*/,
                                          Node_Explain* /*explain*/) {
    NotSupported_("FindNotNullsEx");
  }
  virtual smart_ptr<I_Set> InvertSelectionEx(smart_ptr<const I_Set> /*selection*/,
                                             Node_Explain* /*explain*/) {
    NotSupported_("InvertSelectionEx");
  }
  virtual void DropDefaultExpressionTree() { NotSupported_("DropDefaultExpressionTree"); }
  virtual Statistics& get_Statistics() { NotSupported_("get_Statistics"); }
};

}  // namespace tqr
