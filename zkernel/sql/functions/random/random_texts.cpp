#include "zkernel/sql/functions/random/random_texts.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/random/random_numbers.h"
#include "zkernel/text/patterns/pattern_generator.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// The length argument: -1 for NULL or a negative length.
int64_t LengthOf(I_ENode& argument, uint32_t record) {
  int64_t const length = argument.get_Long(record);
  return argument.get_IsNull() || length < 0 ? -1 : length;
}

}  // namespace

// ---- RAND_STRING and RAND_BINARY

void RandomText::InitStringKind() {
  mStringKind = IsConstantArg(1) ? kStringKind_Fixed : kStringKind_Variable;
}

int32_t RandomText::CalcStringLength(uint32_t record) {
  return mArgCount == 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(LengthOf(Arg(1), record), 0));
}

bool RandomText::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  int64_t const length = LengthOf(Arg(1), record);
  if (length < 0) return false;
  int64_t const count = bound > 0 && bound < length ? bound : length;
  char16_t* const units = mResult.Reserve(count);
  for (int64_t i = 0; i < count; ++i)
    units[i] = mLetters ? static_cast<char16_t>(u'a' + DrawInRange(0, 25))
                        : static_cast<char16_t>(DrawInRange(0, 255));
  mResult.put_Length(static_cast<int32_t>(count));
  result = mResult.view();
  return true;
}

ENode_Func_Rand_String::ENode_Func_Rand_String() : RandomText(true) {
  Describe("RAND_STRING", kFuncCat_String, 1, 1, u"inLength",
           u"Returns the random string of inLength length. ");
}

ENode_Func_Rand_Binary::ENode_Func_Rand_Binary() : RandomText(false) {
  Describe("RAND_BINARY", kFuncCat_String, 1, 1, u"inLength",
           u"Returns the random binary data of inLength length. ");
}

// ---- RAND_REGEXP

ENode_Func_Rand_RegExp_String::ENode_Func_Rand_RegExp_String() {
  Describe(
      "RAND_REGEXP", kFuncCat_String, 1, 2, u"inPattern [, inRandValue]",
      u"Returns the random string following inPatern. inRandValue is used instead of internal random value "
      u"if mentioned.");
}

ENode_Func_Rand_RegExp_String::ENode_Func_Rand_RegExp_String(ENode_Func_Rand_RegExp_String const& other)
    : I_Unknown(other), StringFunctionNode(other) {}

smart_ptr<I_ENode> ENode_Func_Rand_RegExp_String::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mPatternIsConstant = false;
  if (IsConstantArg(1)) {
    Compile(0);
    mPatternIsConstant = true;
  }
  return nullptr;
}

I_Generator* ENode_Func_Rand_RegExp_String::Compile(uint32_t record) {
  if (mPatternIsConstant) return mGenerator.get();
  mGenerator = nullptr;
  String const pattern = Arg(1).get_String(record, -1);
  if (Arg(1).get_IsNull()) return nullptr;
  try {
    mGenerator = ParsePatternGenerator(pattern);
  } catch (xValueError const&) {
    // A pattern from the user that the language cannot build.
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "RAND_REGEXP", "inPattern");
  }
  return mGenerator.get();
}

int32_t ENode_Func_Rand_RegExp_String::CalcStringLength(uint32_t record) {
  if (mArgCount == 0) return 0;
  I_Generator* const generator = Compile(record);
  return generator ? static_cast<int32_t>(std::min<uint32_t>(generator->MaxLength(), INT32_MAX)) : 0;
}

bool ENode_Func_Rand_RegExp_String::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  I_Generator* const generator = Compile(record);
  if (generator == nullptr) return false;
  uint32_t number = 0;
  if (mArgCount >= 2) {
    number = static_cast<uint32_t>(Arg(2).get_Long(record));
    if (Arg(2).get_IsNull()) return false;
  } else {
    number = static_cast<uint32_t>(DrawInRange(0, UINT32_MAX));
  }
  std::string text;
  generator->Generate(text, number);
  mResult = String(text.data(), static_cast<int>(text.size()));
  if (bound > 0 && bound < mResult.length()) mResult.truncate(bound);
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

void RegisterRandomTextClasses() {
  SetFuncClassMaker("ENode_Func_Rand_String", &MakeForCatalogue<ENode_Func_Rand_String>);
  SetFuncClassMaker("ENode_Func_Rand_Binary", &MakeForCatalogue<ENode_Func_Rand_Binary>);
  SetFuncClassMaker("ENode_Func_Rand_RegExp_String", &MakeForCatalogue<ENode_Func_Rand_RegExp_String>);
}

}  // namespace tqr
