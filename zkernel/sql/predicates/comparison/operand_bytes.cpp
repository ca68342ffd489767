#include "zkernel/sql/predicates/comparison/operand_bytes.h"

#include <algorithm>
#include <cstring>

#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/functions/conditional/byte_results.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

bool IsBinaryFieldType(uint32_t type) {
  return type == kTypeFixedBinary || type == kTypeVarBinary;
}

// The binary field the node reads, or null: a field reference or a field at
// the end of a path, whose text is the value's bytes counted in bytes.
I_Field* BinaryFieldOf(I_ENode& node) {
  bool const readsField =
      dynamic_cast<ENode_Field*>(&node) != nullptr || node.get_SpecialKind() == kSpecial_PointedField;
  if (!readsField) return nullptr;
  I_Field* const field = node.FindField();
  if (!field || !IsBinaryFieldType(field->get_Type())) return nullptr;
  // A node over a field of bytes that answers in another type is no reader of them.
  return node.get_ValueType() == field->get_Type() ? field : nullptr;
}

}  // namespace

bool HoldsRawBytes(I_ENode& node) {
  // Asked without a record: a BLOB column would read the current record's
  // whole data to answer.
  if (dynamic_cast<ENode_BlobField*>(&node)) return true;
  // Asked before the query runs: get_Bytes would run it.
  if (auto const* subquery = dynamic_cast<zsql::ENode_QExpr const*>(&node))
    return subquery->get_HoldsRawBytes();
  // Asked without a record: get_Bytes would choose among the results.
  if (auto const* conditional = dynamic_cast<ByteResults const*>(&node))
    return conditional->get_HoldsRawBytes();
  return node.get_Bytes(0) != nullptr || BinaryFieldOf(node) != nullptr;
}

bool HoldsBytesWithoutNumber(I_ENode& node) {
  if (auto const* subquery = dynamic_cast<zsql::ENode_QExpr const*>(&node))
    return subquery->get_HoldsBytesWithoutNumber();
  if (auto const* conditional = dynamic_cast<ByteResults const*>(&node))
    return conditional->get_HoldsBytesWithoutNumber();
  return HoldsRawBytes(node) && !dynamic_cast<ENode_HexStr*>(&node);
}

void RefuseArgumentsOfBytes(I_ENode& node) {
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i)
    if (I_ENode* arg = node.get_Arg(i); arg && HoldsBytesWithoutNumber(*arg))
      throw zsql::xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
}

uint32_t RawBytesCapacity(I_ENode& node) {
  if (dynamic_cast<ENode_BlobField*>(&node)) return 0;
  if (dynamic_cast<zsql::ENode_QExpr const*>(&node)) return 0;
  if (dynamic_cast<ByteResults const*>(&node)) return 0;
  if (node.get_Bytes(0) != nullptr) return 0;
  I_Field* const field = BinaryFieldOf(node);
  return field ? field->get_MaxLength() : 0;
}

ByteRun ReadRawBytes(I_ENode& node, uint32_t record, uint8_t* scratch) {
  ByteRun run;
  if (auto* blob = dynamic_cast<ENode_BlobField*>(&node)) {
    // One read of the data; their size comes with them.
    run.mData = blob->get_Bytes(record);
    run.mIsNull = blob->get_IsNull();
    run.mSize = run.mIsNull ? 0 : blob->get_LoadedSize();
    return run;
  }
  int32_t count = 0;
  if (uint8_t const* bytes = ReadHeldBytes(node, record, count)) {
    run.mIsNull = node.get_IsNull();
    if (run.mIsNull) return run;
    run.mData = bytes;
    run.mSize = static_cast<uint32_t>(count);
    return run;
  }
  I_Field* const field = BinaryFieldOf(node);
  if (!field) {
    run.mIsNull = true;
    return run;
  }
  // A field node writes its value's bytes where the text would go, as many
  // as the capacity counts, and answers the end of the last byte.
  auto const capacity = static_cast<int32_t>(std::min<uint32_t>(field->get_MaxLength(), INT32_MAX));
  char16_t* const end = node.CopyString(record, reinterpret_cast<char16_t*>(scratch), capacity);
  run.mIsNull = node.get_IsNull();
  if (run.mIsNull || !end) return run;
  run.mData = scratch;
  run.mSize = static_cast<uint32_t>(reinterpret_cast<uint8_t const*>(end) - scratch);
  return run;
}

uint8_t const* ReadHeldBytes(I_ENode& node, uint32_t record, int32_t& count) {
  count = 0;
  // Bytes and length asked apart would each run a correlated subquery.
  if (auto* subquery = dynamic_cast<zsql::ENode_QExpr*>(&node)) return subquery->ReadBytes(record, count);
  // A conditional counts the bytes it chose; asked for its length it would
  // choose, and read the chosen result, again.
  if (auto* conditional = dynamic_cast<ByteResults*>(&node);
      conditional && conditional->get_HoldsRawBytes()) {
    uint8_t const* bytes = node.get_Bytes(record);
    if (!node.get_IsNull()) count = conditional->get_KeptCount();
    return bytes;
  }
  uint8_t const* bytes = node.get_Bytes(record);
  if (bytes && !node.get_IsNull()) count = std::max(node.get_MaxStringLength(record), 0);
  return bytes;
}

int32_t CompareRawBytes(ByteRun const& left, ByteRun const& right) {
  uint32_t const common = std::min(left.mSize, right.mSize);
  if (common > 0) {
    if (int const order = std::memcmp(left.mData, right.mData, common); order != 0) return order < 0 ? -1 : 1;
  }
  if (left.mSize == right.mSize) return 0;
  return left.mSize < right.mSize ? -1 : 1;
}

}  // namespace tqr
