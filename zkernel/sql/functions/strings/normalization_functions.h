// NORMALIZE gives its text in a Unicode normalization form; ISNORMALIZED
// tells whether the text is in it (1 for the empty text, whatever the form).
// Both take the form name as their second argument, NFC without one.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zkernel/sql/functions/strings/unicode_normalizer.h"

namespace tqr {

class ENode_Func_Normalize final : public StringFunctionNode {
 public:
  ENode_Func_Normalize();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Normalize(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // A decomposition may lengthen the text up to three times.
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Normalize(ENode_Func_Normalize const&) = default;
  UnicodeNormalizer mNormalizer{"Normalize"};
  CharBuffer mResult;
};

class ENode_Func_IsNormalized final : public ENode_Func_Int {
 public:
  ENode_Func_IsNormalized();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_IsNormalized(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_IsNormalized(ENode_Func_IsNormalized const&) = default;
  UnicodeNormalizer mNormalizer{"IsNormalized"};
};

// Installs the catalogue's makers of this file's classes.
void RegisterNormalizationClasses();

}  // namespace tqr
