// The typed reader and writer of one record's value in a column, chosen once
// per field by its value type, nullability and calculated state. Three
// policies fix it: how an item of S bytes (S = the value's storage size) is
// laid out in the data file at (r - 1) x S, whether the null map is asked,
// and whether the value is computed instead of stored.
//
// Item layouts:
//   policyFileYes       the value's S-byte image; in a file of the other byte
//                       order the image is byte-swapped as a whole value
//   policyFileYes_Len2  bytes 0-1 data length L (u16, file byte order),
//                       bytes 2 .. L + 1 data, the rest unused; L <= S - 2
//   policyFileYes_Str   UTF-16 text units, ended by a zero unit when shorter
//                       than the item (a single-byte value: bytes ended by a
//                       zero byte); never swapped
//   policyFileNo        no item: the column's method computes the value
#pragma once

#include <cstdint>

#include "zkernel/access/columns/fld_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

struct policyFileYes {
  static uint32_t Read(FldStorage& storage, uint32_t recID, I_Value& value);
  static uint32_t Write(FldStorage& storage, uint32_t recID, I_Value const& value);
};
struct policyFileYes_Len2 {
  static uint32_t Read(FldStorage& storage, uint32_t recID, I_Value& value);
  static uint32_t Write(FldStorage& storage, uint32_t recID, I_Value const& value);
};
struct policyFileYes_Str {
  static uint32_t Read(FldStorage& storage, uint32_t recID, I_Value& value);
  static uint32_t Write(FldStorage& storage, uint32_t recID, I_Value const& value);
};
struct policyFileNo {
  static uint32_t Read(FldStorage& storage, uint32_t recID, I_Value& value);
  static uint32_t Write(FldStorage&, uint32_t, I_Value const& value);
};

struct policyNullYes {
  // True when the record is NULL (the value then is NULL).
  static bool Read(FldStorage& storage, uint32_t recID, I_Value& value);
  static void Write(FldStorage& storage, uint32_t recID, I_Value const& value);
  static smart_ptr<BitSet> NullRecords(FldStorage& storage);
};
struct policyNullNo {
  static bool Read(FldStorage& storage, uint32_t recID, I_Value& value);
  static void Write(FldStorage&, uint32_t, I_Value const&) {}
  static smart_ptr<BitSet> NullRecords(FldStorage&) { return nullptr; }
};

// The method policy marks a computed column; the file policy does the work.
struct policyMethodYes {};
struct policyMethodNo {};

template <class FilePolicy, class NullPolicy, class MethodPolicy>
class FldStorageMaster_T final : public UnknownImpl<I_FldStorageMaster> {
 public:
  explicit FldStorageMaster_T(FldStorage* storage) : mStorage(storage) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_FldStorageMaster>(this)}, {0, 0}};
    return kTable;
  }

  uint32_t ReadColumnValue(uint32_t recID, I_Value& value) override {
    if (NullPolicy::Read(*mStorage, recID, value)) return value.get_StorageSize();
    return FilePolicy::Read(*mStorage, recID, value);
  }
  uint32_t WriteColumnValue(uint32_t recID, I_Value const& value) override {
    NullPolicy::Write(*mStorage, recID, value);
    return FilePolicy::Write(*mStorage, recID, value);
  }
  smart_ptr<BitSet> get_NullRecords() override { return NullPolicy::NullRecords(*mStorage); }

 private:
  FldStorage* mStorage;
};

// A new master over the column storage, or null for a type it cannot serve.
smart_ptr<I_FldStorageMaster> MakeFldStorageMaster(uint32_t typeCode, bool nullable, bool calculated,
                                                   FldStorage* storage);

}  // namespace tqr
