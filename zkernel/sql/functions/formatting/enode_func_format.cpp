#include "zkernel/sql/functions/formatting/enode_func_format.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr {

namespace {

struct FormatName {
  char const* mName;
  EFormat mKind;
};

constexpr std::array<FormatName, 14> kFormatNames{{
    {"kNumberFormat", kNumberFormat},
    {"kCurrencyFormat", kCurrencyFormat},
    {"kPercentageFormat", kPercentageFormat},
    {"kScientificFormat", kScientificFormat},
    {"kDateFormat", kDateFormat},
    {"kRuleBasedFormat_SpellOut", kRuleBasedFormat_SpellOut},
    {"kRuleBasedFormat_Ordinal", kRuleBasedFormat_Ordinal},
    {"kRuleBasedFormat_Duration", kRuleBasedFormat_Duration},
    {"kRuleBasedFormat_Pattern", kRuleBasedFormat_Pattern},
    {"kDateFormatFull", kDateFormatFull},
    {"kDateFormatLong", kDateFormatLong},
    {"kDateFormatMedium", kDateFormatMedium},
    {"kDateFormatShort", kDateFormatShort},
    {"kDateFormat_Pattern", kDateFormat_Pattern},
}};

// The argument's text; empty for NULL or without the argument.
String TextOf(I_ENode* argument, uint32_t record) {
  if (argument == nullptr) return String();
  String text = argument->get_String(record, -1);
  return argument->get_IsNull() ? String() : text;
}

}  // namespace

EFormat FormatKindOf(String const& name) {
  String upper = name;
  upper.toUpper();
  for (FormatName const& entry : kFormatNames) {
    String candidate(entry.mName);
    candidate.toUpper();
    if (candidate == upper) return entry.mKind;
  }
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Unknown format type");
}

ENode_Func_Format::ENode_Func_Format() {
  Describe("FORMAT", kFuncCat_String, 1, 4, u"value [,pattern] [,format_type] [,locale]",
           u"Returns formatted string for any value.");
}

ENode_Func_Format::ENode_Func_Format(ENode_Func_Format const& other)
    : I_Unknown(other), StringFunctionNode(other), mDatabaseLocale(other.mDatabaseLocale) {}

smart_ptr<I_ENode> ENode_Func_Format::Preprocess_alg(Environment* environment) {
  I_Database* const database = environment ? environment->get_Database() : nullptr;
  auto* const localizable =
      database ? static_cast<I_Localizable*>(database->QueryInterface(kIID_Localizable)) : nullptr;
  if (localizable != nullptr && localizable->get_LocaleName() != nullptr)
    mDatabaseLocale = String(localizable->get_LocaleName());
  StringFunctionNode::Preprocess_alg(environment);
  mFormatter = nullptr;
  mFormatIsConstant = true;
  for (uint32_t i = 2; i <= mArgCount; ++i)
    if (!IsConstantArg(i)) mFormatIsConstant = false;
  if (mFormatIsConstant && mArgCount >= 2) FormatterFor(0);
  return nullptr;
}

I_ValueFormater& ENode_Func_Format::FormatterFor(uint32_t record) {
  if (mFormatter && mFormatIsConstant) return *mFormatter;
  String const pattern = TextOf(get_Arg(2), record);
  EFormat kind = kNumberFormat;
  if (mArgCount >= 3) {
    String const name = get_Arg(3)->get_String(record, -1);
    if (!get_Arg(3)->get_IsNull()) kind = FormatKindOf(name);
  }
  String const locale = mArgCount >= 4   ? TextOf(get_Arg(4), record)
                        : mArgCount >= 2 ? mDatabaseLocale
                                         : String();
  if (!mFormatter || kind != mKind || pattern != mPattern || locale != mLocale) {
    smart_ptr<I_ValueFormater> made = CreateLocalValueFormater(&pattern, kind, &locale);
    if (!made) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FORMAT without a value formatter");
    mFormatter = std::move(made);
    mPattern = pattern;
    mKind = kind;
    mLocale = locale;
  }
  return *mFormatter;
}

// A text comes back unchanged, so its own bound holds where it is longer than
// any formatted value.
int32_t ENode_Func_Format::CalcStringLength(uint32_t record) {
  constexpr int32_t kFormattedLength = 2044;
  if (mArgCount == 0 || Arg(1).get_ResultType() != kResult_STRING) return kFormattedLength;
  return std::max(kFormattedLength, Arg(1).get_MaxStringLength(record));
}

bool ENode_Func_Format::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  I_ENode& value = Arg(1);
  ResultType const type = value.get_ResultType();
  switch (type) {
    case kResult_NULL:
      return false;
    case kResult_STRING: {
      mResult = value.get_String(record, bound);
      if (value.get_IsNull()) return false;
      break;
    }
    case kResult_INT:
    case kResult_POINTER: {
      int64_t const number = value.get_LLong(record);
      if (value.get_IsNull()) return false;
      mResult = FormatterFor(record).FormatLLong(number);
      break;
    }
    case kResult_DOUBLE:
    case kResult_MONEY: {
      double const number = value.get_Double(record);
      if (value.get_IsNull()) return false;
      mResult = FormatterFor(record).FormatDouble(number);
      break;
    }
    case kResult_DATETIME:
    case kResult_DATE:
    case kResult_TIME: {
      int64_t const code = value.get_LLong(record);
      if (value.get_IsNull()) return false;
      I_ValueFormater& formatter = FormatterFor(record);
      mResult = type == kResult_DATETIME ? formatter.FormatDateTime(static_cast<uint64_t>(code))
                : type == kResult_DATE   ? formatter.FormatDate(static_cast<uint32_t>(code))
                                         : formatter.FormatTime(static_cast<uint32_t>(code));
      break;
    }
    default:
      mResult = String();
      break;
  }
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

void RegisterFormatClass() {
  SetFuncClassMaker("ENode_Func_Format", &MakeForCatalogue<ENode_Func_Format>);
}

}  // namespace tqr
