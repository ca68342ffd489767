// Random texts: RAND_STRING gives lower-case letters a to z, each equally
// likely; RAND_BINARY one random byte per unit (0 to 255); RAND_REGEXP a
// text the pattern describes, every choice decided by one number (the
// second argument, else a random one), so one number gives one text. A
// negative or NULL length, a NULL pattern and a pattern that does not parse
// give NULL. The nodes are volatile.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zkernel/text/patterns/generators.h"

namespace tqr {

// The length-driven random texts; `kLetters` picks the letters, else bytes.
class RandomText : public StringFunctionNode {
 public:
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 protected:
  explicit RandomText(bool letters) : mLetters(letters) {}
  RandomText(RandomText const&) = default;
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  bool mLetters;
  CharBuffer mResult;
};

class ENode_Func_Rand_String final : public RandomText {
 public:
  ENode_Func_Rand_String();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_String(*this); }

 private:
  ENode_Func_Rand_String(ENode_Func_Rand_String const&) = default;
};

class ENode_Func_Rand_Binary final : public RandomText {
 public:
  ENode_Func_Rand_Binary();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_Binary(*this); }

 private:
  ENode_Func_Rand_Binary(ENode_Func_Rand_Binary const&) = default;
};

class ENode_Func_Rand_RegExp_String final : public StringFunctionNode {
 public:
  ENode_Func_Rand_RegExp_String();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_RegExp_String(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t CalcStringLength(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  // A copy compiles its constant pattern again.
  ENode_Func_Rand_RegExp_String(ENode_Func_Rand_RegExp_String const& other);
  // The generator for the record; null for a NULL or unparsable pattern.
  I_Generator* Compile(uint32_t record);

  bool mPatternIsConstant = false;
  smart_ptr<I_Generator> mGenerator;
  String mResult;
};

// Installs the catalogue's makers of the random texts.
void RegisterRandomTextClasses();

}  // namespace tqr
