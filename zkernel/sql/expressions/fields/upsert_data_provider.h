// The upsert data provider: a named placeholder through which the update part
// of an UPSERT reads the values of the row that was to be inserted. The
// UPSERT statement finds each provider by its node type, binds the target
// table's field of the same name and gives it a value node before the update
// part runs; until then every read fails, naming the column.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_FieldEx;

class ENode_DataProvider_Field_ForUpsert final : public ENode {
 public:
  explicit ENode_DataProvider_Field_ForUpsert(String name);

  // The name, on one line.
  void Print(I_OStream& stream) override;
  // A provider of the same name, unbound.
  smart_ptr<I_Node> Clone() const override;

  ENodeType get_NodeType() const override { return kENode_UpsertData; }
  // Read again for every row.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  // The value node's, else the bound column's: the row's value is of the
  // column's type.
  ResultType get_ResultType() const override;
  uint32_t get_ValueType() const override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // The value node's value; the is-NULL flag is left as it is.
  smart_ptr<I_Value> get_Value() override;

  String const& get_Name() const { return mName; }
  I_FieldEx* get_BoundField() const { return mField; }
  // The constant of the row's value, which a column given it reads as it
  // reads any constant: through the provider's getters an amount or an
  // unsigned number would pass as a double or a signed one, and bytes as
  // none. Null while unbound.
  I_ENode* get_ValueNode() const { return mValueNode.get(); }
  // The statement binds the target's field (borrowed) and the value node.
  void Bind(I_FieldEx* field, smart_ptr<I_ENode> valueNode);

 private:
  // The value node; xDBError naming the column while unbound.
  I_ENode& Source() const;
  template <class T>
  T Forward(T value) {
    mIsNull = mValueNode->get_IsNull();
    return value;
  }

  String mName;
  I_FieldEx* mField = nullptr;
  smart_ptr<I_ENode> mValueNode;
};

// A provider for the column of that name.
smart_ptr<I_ENode> MakeUpsertDataProvider(String const& name);

}  // namespace tqr
