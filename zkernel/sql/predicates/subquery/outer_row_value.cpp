#include "zkernel/sql/predicates/subquery/outer_row_value.h"

#include <algorithm>
#include <utility>

#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr::zsql {

bool IsArithmetic(I_ENode const& node) {
  return dynamic_cast<ENode_Func_Plus const*>(&node) || dynamic_cast<ENode_Func_Minus const*>(&node) ||
         dynamic_cast<ENode_Func_Mult const*>(&node) || dynamic_cast<ENode_Func_Div const*>(&node) ||
         dynamic_cast<ENode_Func_Mod const*>(&node) || dynamic_cast<ENode_Func_Neg const*>(&node);
}

namespace {

enum class Reads { kLiterals, kOuterRow, kMore };

// MONEY keeps its amounts, texts and the rest their own reads: numbers only.
bool IsNumber(I_ENode const& node) {
  I_ENode::ResultType const result = node.get_ResultType();
  return (result == I_ENode::kResult_INT || result == I_ENode::kResult_DOUBLE) &&
         node.get_ValueType() != kTypeVariant;
}

bool IsOuterRead(I_ENode const& node, std::span<I_ENode const* const> outerReads) {
  return std::find(outerReads.begin(), outerReads.end(), &node) != outerReads.end();
}

// Whether the node reads literals only, the outer row (and literals), or more.
Reads WhatItReads(I_ENode const& node, std::span<I_ENode const* const> outerReads) {
  if (IsOuterRead(node, outerReads)) return IsNumber(node) ? Reads::kOuterRow : Reads::kMore;
  ENodeType const type = node.get_NodeType();
  if ((type == kENode_IntConst || type == kENode_DoubleConst) && node.get_Stability() == kStability_Constant)
    return Reads::kLiterals;
  if (!IsArithmetic(node) || !IsNumber(node)) return Reads::kMore;
  Reads reads = Reads::kLiterals;
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i) {
    I_ENode const* arg = node.get_Arg(i);
    Reads const argument = arg ? WhatItReads(*arg, outerReads) : Reads::kMore;
    if (argument == Reads::kMore) return Reads::kMore;
    if (argument == Reads::kOuterRow) reads = Reads::kOuterRow;
  }
  return reads;
}

}  // namespace

void KeepOuterRowValues(I_ENode& condition, std::span<I_ENode const* const> outerReads,
                        std::shared_ptr<uint64_t const> const& runs) {
  if (!condition.get_IsFunction() || condition.get_IsIndirect()) return;
  for (uint32_t i = 1, count = condition.get_ArgCount(); i <= count; ++i) {
    I_ENode* arg = condition.get_Arg(i);
    if (!arg || dynamic_cast<ENode_OuterRowValue*>(arg)) continue;
    if ((IsArithmetic(*arg) || IsOuterRead(*arg, outerReads)) &&
        WhatItReads(*arg, outerReads) == Reads::kOuterRow)
      condition.put_Arg(i, smart_ptr<I_ENode>(new ENode_OuterRowValue(smart_ptr<I_ENode>(arg), runs)));
    else
      KeepOuterRowValues(*arg, outerReads, runs);
  }
}

ENode_OuterRowValue::ENode_OuterRowValue(smart_ptr<I_ENode> expression, std::shared_ptr<uint64_t const> runs)
    : ENode(kENode_Plain), mExpression(std::move(expression)), mRuns(std::move(runs)) {
  mResultType = mExpression->get_ResultType();
  mValueType = mExpression->get_ValueType();
}

smart_ptr<I_Node> ENode_OuterRowValue::Clone() const {
  smart_ptr<I_ENode> const copy = mExpression->CloneENode();
  if (!copy) return nullptr;
  return smart_ptr<I_Node>(static_cast<I_Node*>(copy->QueryInterface(I_Node::kInterfaceId)));
}

void ENode_OuterRowValue::Print(I_OStream& stream) {
  if (auto* node = static_cast<I_Node*>(mExpression->QueryInterface(I_Node::kInterfaceId)))
    node->Print(stream);
}

template <class T, class Read>
T ENode_OuterRowValue::ReadKept(Kept<T>& kept, Read read) {
  uint64_t const run = *mRuns;
  if (kept.run != run) {
    T const value = read();
    kept.isNull = mExpression->get_IsNull();
    kept.value = value;
    kept.run = run;
  }
  mIsNull = kept.isNull;
  return kept.value;
}

int32_t ENode_OuterRowValue::get_Long(uint32_t record) {
  return ReadKept(mLong, [&] { return mExpression->get_Long(record); });
}

int64_t ENode_OuterRowValue::get_LLong(uint32_t record) {
  return ReadKept(mLLong, [&] { return mExpression->get_LLong(record); });
}

double ENode_OuterRowValue::get_Double(uint32_t record) {
  return ReadKept(mDouble, [&] { return mExpression->get_Double(record); });
}

int64_t ENode_OuterRowValue::get_Amount(uint32_t record) {
  int64_t const amount = AmountOf(*mExpression, record);
  mIsNull = mExpression->get_IsNull();
  return amount;
}

char16_t* ENode_OuterRowValue::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  char16_t* const text = mExpression->CopyString(record, buffer, capacity);
  mIsNull = mExpression->get_IsNull();
  return text;
}

String ENode_OuterRowValue::get_String(uint32_t record, int32_t maxLength) {
  String text = mExpression->get_String(record, maxLength);
  mIsNull = mExpression->get_IsNull();
  return text;
}

smart_ptr<I_Value> ENode_OuterRowValue::get_Array(uint32_t record) {
  smart_ptr<I_Value> value = mExpression->get_Array(record);
  mIsNull = mExpression->get_IsNull();
  return value;
}

smart_ptr<I_Value> ENode_OuterRowValue::get_Variant(uint32_t record) {
  smart_ptr<I_Value> value = mExpression->get_Variant(record);
  mIsNull = mExpression->get_IsNull();
  return value;
}

uint8_t const* ENode_OuterRowValue::get_Bytes(uint32_t record) {
  uint8_t const* const bytes = mExpression->get_Bytes(record);
  mIsNull = mExpression->get_IsNull();
  return bytes;
}

void ENode_OuterRowValue::put_Arg(uint32_t position, smart_ptr<I_ENode> node) {
  if (position != 1 || !node) return;
  mExpression = std::move(node);
  mLong = {};
  mLLong = {};
  mDouble = {};
}

smart_ptr<I_ENode> ENode_OuterRowValue::Preprocess_alg(Environment* environment) {
  if (smart_ptr<I_ENode> replacement = mExpression->Preprocess(environment))
    mExpression = std::move(replacement);
  mResultType = mExpression->get_ResultType();
  mValueType = mExpression->get_ValueType();
  mLong = {};
  mLLong = {};
  mDouble = {};
  return nullptr;
}

void ENode_OuterRowValue::Reset() {
  mExpression->Reset();
  mLong = {};
  mLLong = {};
  mDouble = {};
}

}  // namespace tqr::zsql
