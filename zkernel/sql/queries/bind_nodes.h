// Constants whose value comes from outside the SQL text. A bind (?, :n) takes
// the value at its 1-based position of the statement's bind values when the
// statement is prepared, and takes it again when a pooled statement runs with
// new binds. A file bind ($(offset, length)) reads text kept in the side
// file whose location comes with the statement, so that a dump need not write
// long values into its statements.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

class ENode_Const_Bind final : public ENode_Const, public I_SqlNode {
 public:
  explicit ENode_Const_Bind(uint32_t position);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  smart_ptr<I_Node> Clone() const override;
  void PrintSelf(I_OStream& stream) override;

  uint32_t get_Position() const { return mPosition; }
  I_Value* get_BoundValue() const { return mValue.get(); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  uint8_t const* get_Bytes(uint32_t record) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Value() override;
  // An unsigned 64-bit value reads as unsigned only while its number is
  // beyond the signed range, as a literal does: a variable set to 6 holds
  // one, and 6 - 10 must not fail as an unsigned result.
  uint32_t get_ValueType() const override;
  // A rerun binds its value into the same place, longer or shorter than the
  // one the statement was prepared with: its length is read at each use.
  int32_t get_MaxStringLength(uint32_t) override { return BoundLength(); }
  int32_t CalcStringLength(uint32_t) override { return BoundLength(); }
  // Binds the value (ERR_IMPROPER_BINDING_PARAM_POSITION for position 0,
  // ERR_TOO_FEW_BINDING_PARAM past the binds, ERR_IMPROPER_BINDING_PARAM for a
  // missing value or one of a kind no expression reads); with warnings on,
  // the position is marked used.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // The statement face: preparing is binding; nothing else happens.
  smart_ptr<I_SqlNode> CloneSqlNode() const override;
  void Execute(SqlEnvironment&, Node_Explain*) override {}
  void PreprocessSql(SqlEnvironment& environment) override;
  void ResetCachedResults() override {}

 private:
  ENode_Const_Bind(ENode_Const_Bind const& other);
  void BindValue(SqlEnvironment& environment);
  // Copies the value's NULL flag; false for NULL.
  bool Read();
  int32_t BoundLength();
  // A number, a date or a time reads as the text its constant has, as the
  // same value written or held by a variable does: the value's own text pads
  // a real to its precision ("       2.750000").
  bool ReadsAsConstant() const;
  String ConstantText() const;

  uint32_t mPosition;
  smart_ptr<I_Value> mValue;
};

class ENode_Const_FileBind final : public ENode_Const, public I_SqlNode {
 public:
  ENode_Const_FileBind(uint64_t offset, int32_t length);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  smart_ptr<I_Node> Clone() const override;
  void PrintSelf(I_OStream& stream) override;

  // Only text and bytes are kept in the file: the number forms are refused.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  // At most `capacity` characters and the terminating zero (the buffer holds
  // capacity + 1 units, as every caller sizes it); an odd byte count leaves
  // the last character's high byte zero.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The bytes as a FixedBinary value.
  smart_ptr<I_Value> get_Value() override;
  int32_t get_MaxStringLength(uint32_t) override { return mLength; }
  // Opens the file once; a length below 1, no file or a range that runs
  // past the file's end are ERR_INVALID_PARAMETER_VALUE.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  smart_ptr<I_SqlNode> CloneSqlNode() const override;
  void Execute(SqlEnvironment&, Node_Explain*) override {}
  void PreprocessSql(SqlEnvironment& environment) override;
  void ResetCachedResults() override {}

 private:
  ENode_Const_FileBind(ENode_Const_FileBind const& other);
  // Up to `bytes` bytes from the offset; fewer at the end of the file.
  std::vector<uint8_t> ReadBytes(uint32_t bytes);

  uint64_t mOffset;
  int32_t mLength;
  smart_ptr<I_File> mFile;
};

}  // namespace tqr::zsql
