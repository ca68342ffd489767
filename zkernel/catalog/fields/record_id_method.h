// The method of a calculated column that shows a record's own id: the RecID
// (the record id, unsigned 32-bit) or the OID (the owning table's id in the
// high 32 bits, the record id in the low ones). A clone of a RecID or OID
// field computes its values through it.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_method.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Table;

// Value type codes of the two pseudo-fields.
inline constexpr uint32_t kRecIDType = 28;
inline constexpr uint32_t kOIDType = 29;

// The OID of a record of a table: table id << 32 | record id.
inline int64_t MakeOID(int32_t tableId, uint32_t recID) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(tableId)) << 32) | recID);
}

// What a method of a RecID or OID column has besides its values: it reads
// no field, never changes, and shows as the column's kind.
class IdColumnMethod : public UnknownImpl<I_Method> {
 public:
  explicit IdColumnMethod(bool oid) : mOID(oid), mText(oid ? u"OID" : u"RecID") {}
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  void put_IsEvaluating(bool evaluating) override { mEvaluating = evaluating; }
  bool get_IsEvaluating() const override { return mEvaluating; }
  String const& get_Text() const override { return mText; }
  void put_Text(String const&) override {}
  int32_t get_MethodKind() const override { return kMethod_SQL; }
  int32_t get_DeterministicLevel() const override { return kDeterministic_Immutable; }
  String get_DeterministicNodeText(int32_t) const override { return String(); }
  bool get_IsDirty() const override { return false; }
  void Recalculate() override {}
  void AttachToField(I_Field*) override {}

 protected:
  bool const mOID;

 private:
  bool mEvaluating = false;
  String mText;
};

class RecordIdMethod final : public IdColumnMethod {
 public:
  // `table` is not counted: the method lives in a column of that table.
  RecordIdMethod(bool oid, I_Table* table) : IdColumnMethod(oid), mTable(table) {}

  void CalculateValue(uint32_t recID, I_Value& value) override;

 private:
  I_Table* mTable;
};

}  // namespace tqr
