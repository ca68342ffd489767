// The common evaluation of the string functions whose text is computed per
// call: a class computes its result once into a view of its work buffers
// (Compute), and both evaluation forms, the string and the copy into the
// caller's buffer, are given from that view. The view stays valid until the
// node evaluates again.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

// A length, count or position argument's value for the record. One beyond
// 32 bits is held at their edge: it asks for more than a text may hold, or
// for less than nothing, instead of wrapping around to a small number.
int32_t LengthArgument(I_ENode& node, uint32_t record);

class StringFunctionNode : public ENode_Func_String {
 public:
  // At most `capacity` units and a zero; null for NULL. Final, as the
  // string form is, so that the view below gives what both give.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) final;
  // At most `maxLength` units (-1: all); empty with the NULL mark for NULL.
  String get_String(uint32_t record, int32_t maxLength) final;
  // The whole result in the node's own buffers, valid until the node
  // evaluates again; false (the NULL mark set) for NULL. A caller that copies
  // the text into a value takes it from here, where a String would hold a
  // long text once more.
  bool ViewString(uint32_t record, std::u16string_view& result);

 protected:
  StringFunctionNode() = default;
  explicit StringFunctionNode(smart_ptr<ArrayOfENodes> arguments) : ENode_Func_String(std::move(arguments)) {}
  StringFunctionNode(StringFunctionNode const&) = default;

  // The result for the record: false for NULL. `bound` (-1: none) is the
  // caller's; a function may stop early at it, and the view is cut to it
  // afterwards in any case.
  virtual bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) = 0;

  // Argument `position` (1-based); never null below get_ArgCount.
  I_ENode& Arg(uint32_t position) const { return *mArgs[position - 1]; }
  // The string kind of argument 1 (variable without it).
  void TakeStringKindOfFirst();
  // Whether argument `position` is there and constant.
  bool IsConstantArg(uint32_t position) const;

 private:
  // Compute after the count check.
  bool Evaluate(uint32_t record, int32_t bound, std::u16string_view& result);
};

}  // namespace tqr
