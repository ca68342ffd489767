#include "zkernel/sql/functions/strings/string_transforms.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "zkernel/text/strings/user_regex.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max() - 1;

int32_t ClampLength(int64_t length) {
  return static_cast<int32_t>(std::clamp<int64_t>(length, 0, kMaxLength));
}

int64_t MaxLengthOf(I_ENode& node, uint32_t record) {
  return std::max(node.get_MaxStringLength(record), 0);
}

// The full case mappings turn one UTF-16 unit into at most three (U+FB03 upper-cases
// to FFI, U+0130 lower-cases to two units and to three under some locales' rules).
constexpr int64_t kCaseGrowth = 3;

bool Empty(std::u16string_view& result) {
  result = {};
  return true;
}

// The full case mapping of the text into `result`, by the locale (null: the
// default one); a mapping may lengthen the text.
void MapCase(bool upper, I_Locale const* locale, std::u16string_view text, CharBuffer& result) {
  auto const length = static_cast<int32_t>(text.size());
  int32_t capacity = length;
  result.Clear();
  for (;;) {
    char16_t* const target = result.Reserve(capacity);
    UErrorCode status = U_ZERO_ERROR;
    int32_t mapped = 0;
    if (locale != nullptr) {
      int32_t code = U_ZERO_ERROR;
      mapped = upper ? locale->ToUpper(target, capacity, text.data(), length, &code)
                     : locale->ToLower(target, capacity, text.data(), length, &code);
      status = static_cast<UErrorCode>(code);
    } else {
      mapped = upper ? u_strToUpper(target, capacity, text.data(), length, nullptr, &status)
                     : u_strToLower(target, capacity, text.data(), length, nullptr, &status);
    }
    if (mapped > capacity) {
      capacity = mapped;
      continue;
    }
    if (U_FAILURE(status)) throw xZarquineError(ERR_ZARQUINE_FORMAT_ERROR, u_errorName(status));
    result.put_Length(mapped);
    return;
  }
}

}  // namespace

// ---- CONCAT

ENode_Func_Concat::ENode_Func_Concat() {
  Describe(
      "CONCAT", kFuncCat_String, 1, kUnlimitedArgs, u"str1 [, ... ,strN]",
      u"Returns the string that results from concatenating the arguments. Returns NULL if any argument is "
      u"NULL. May have one or more arguments. A numeric argument is converted to its equivalent string "
      u"form.");
}

ENode_Func_Concat::ENode_Func_Concat(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
    : ENode_Func_Concat() {
  AddArgument(std::move(left));
  AddArgument(std::move(right));
}

bool ENode_Func_Concat::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  mResult.Clear();
  for (uint32_t i = 1; i <= mArgCount; ++i) {
    int32_t const left = bound < 0 ? -1 : std::max(bound - mResult.length(), 0);
    if (!mResult.Append(Arg(i), record, left)) return false;
  }
  result = mResult.view();
  return true;
}

void ENode_Func_Concat::InitStringKind() {
  mStringKind = kStringKind_Fixed;
  for (uint32_t i = 1; i <= mArgCount; ++i)
    if (Arg(i).get_StringKind() != kStringKind_Fixed) mStringKind = kStringKind_Variable;
  mStringLength = 0;
}

int32_t ENode_Func_Concat::CalcStringLength(uint32_t record) {
  int64_t length = 0;
  for (uint32_t i = 1; i <= mArgCount; ++i) length += MaxLengthOf(Arg(i), record);
  return ClampLength(length);
}

// ---- LOWER

ENode_Func_Lower::ENode_Func_Lower() {
  Describe("LOWER", kFuncCat_String, 1, 1, u"Str",
           u"Returns the string str with all characters changed to lower case.");
}

ENode_Func_Lower::ENode_Func_Lower(smart_ptr<I_ENode> text) : ENode_Func_Lower() {
  AddArgument(std::move(text));
}

// The whole text is mapped before the base cuts it: a letter's lower case may
// depend on what follows it, as a capital sigma takes its final form only where
// a word ends, so that LOWER('ΑΣΑ') cut to 2 is 'ασ'.
bool ENode_Func_Lower::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record)) return false;
  I_Locale const* const locale = mFieldLocale ? mFieldLocale->get_Locale() : nullptr;
  MapCase(false, locale, mText.view(), mResult);
  result = mResult.view();
  return true;
}

int32_t ENode_Func_Lower::CalcStringLength(uint32_t record) {
  return mArgCount != 0 ? ClampLength(kCaseGrowth * MaxLengthOf(Arg(1), record)) : 0;
}

// ---- UPPER

ENode_Func_Upper::ENode_Func_Upper() {
  Describe("UPPER", kFuncCat_String, 1, 1, u"Str",
           u"Returns the string str with all characters changed to upper case.");
}

ENode_Func_Upper::ENode_Func_Upper(smart_ptr<I_ENode> text) : ENode_Func_Upper() {
  AddArgument(std::move(text));
}

ENode_Func_Upper::ENode_Func_Upper(ENode_Func_Upper const& other)
    : I_Unknown(other), StringFunctionNode(other) {}

I_Locale* ENode_Func_Upper::CaseLocale() {
  if (!mCaseLocaleTaken) {
    mCaseSettings = GetLocalizableSys_Exclusive();
    mCaseLocaleTaken = true;
  }
  return mCaseSettings ? mCaseSettings->get_Locale() : nullptr;
}

bool ENode_Func_Upper::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record, bound)) return false;
  MapCase(true, CaseLocale(), mText.view(), mResult);
  result = mResult.view();
  return true;
}

int32_t ENode_Func_Upper::CalcStringLength(uint32_t record) {
  return mArgCount != 0 ? ClampLength(kCaseGrowth * MaxLengthOf(Arg(1), record)) : 0;
}

// ---- INITCAP

ENode_Func_INITCAP::ENode_Func_INITCAP() {
  Describe("INITCAP", kFuncCat_String, 1, 1, u"Str",
           u"Returns the string Str with the first character in Upper case.");
}

smart_ptr<I_ENode> ENode_Func_INITCAP::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  smart_ptr<I_Localizable> settings =
      mFieldLocale ? smart_ptr<I_Localizable>(mFieldLocale) : GetLocalizableSys_Exclusive();
  I_Locale const* const locale = settings ? settings->get_Locale() : nullptr;
  char const* const name = locale ? locale->get_Name() : nullptr;
  mTitleLocale = name ? name : "";
  return nullptr;
}

// The whole text, as for LOWER: where a word ends, and so the cases within it,
// may depend on what follows a cut.
bool ENode_Func_INITCAP::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record)) return false;
  // No more room than the text has: a longer title-cased text is an error of ICU's.
  int32_t const capacity = mText.length();
  UErrorCode status = U_ZERO_ERROR;
  int32_t const length = u_strToTitle(mResult.Reserve(capacity), capacity, mText.data(), mText.length(),
                                      nullptr, mTitleLocale.c_str(), &status);
  if (U_FAILURE(status)) return false;
  mResult.put_Length(length);
  result = mResult.view();
  return true;
}

// ---- REVERSE

ENode_Func_Reverse::ENode_Func_Reverse() {
  Describe("REVERSE", kFuncCat_String, 1, 1, u"Str",
           u"Returns the string str with the order of characters reversed.");
}

bool ENode_Func_Reverse::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record)) return false;
  std::u16string_view const text = mText.view();
  char16_t* const target = mResult.Reserve(mText.length());
  size_t written = 0;
  for (size_t end = text.size(); end > 0;) {
    // A trail unit after its lead unit: the pair moves as one character.
    size_t const width = end >= 2 && U16_IS_TRAIL(text[end - 1]) && U16_IS_LEAD(text[end - 2]) ? 2 : 1;
    for (size_t i = end - width; i < end; ++i) target[written++] = text[i];
    end -= width;
  }
  mResult.put_Length(static_cast<int32_t>(written));
  result = mResult.view();
  return true;
}

// ---- REPLACE

ENode_Func_Replace::ENode_Func_Replace() {
  Describe(
      "REPLACE", kFuncCat_String, 3, 3, u"Str, From_Str, To_Str",
      u"Returns the string str with all occurrences of the string from_str replaced by the string to_str.");
}

bool ENode_Func_Replace::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record) || !mFrom.Read(Arg(2), record)) return false;
  std::u16string_view text = mText.view();
  std::u16string_view const from = mFrom.view();
  result = text;
  auto find = [&from](std::u16string_view in) -> UChar const* {
    return u_strFindFirst(in.data(), static_cast<int32_t>(in.size()), from.data(),
                          static_cast<int32_t>(from.size()));
  };
  UChar const* found = from.empty() ? nullptr : find(text);
  if (found == nullptr) return true;
  if (!mTo.Read(Arg(3), record)) return false;
  mResult.Clear();
  // A longer replacement grows the text: its whole length is asked for first, so that
  // a result beyond what a text may hold is refused before it is built.
  if (mTo.length() > static_cast<int32_t>(from.size())) {
    int64_t matches = 0;
    for (std::u16string_view rest = text; UChar const* at = find(rest); ++matches)
      rest.remove_prefix(static_cast<size_t>(at - rest.data()) + from.size());
    mResult.Reserve(Bounded(
        static_cast<int64_t>(text.size()) + matches * (mTo.length() - static_cast<int64_t>(from.size())),
        bound));
  }
  while (found != nullptr && (bound < 0 || mResult.length() <= bound)) {
    auto const before = static_cast<size_t>(found - text.data());
    mResult.Append(text.substr(0, before));
    mResult.Append(mTo.view());
    text.remove_prefix(before + from.size());
    found = find(text);
  }
  mResult.Append(text);
  result = mResult.view();
  return true;
}

void ENode_Func_Replace::InitStringKind() {
  mStringKind = kStringKind_Variable;
  mStringLength = 0;
}

int32_t ENode_Func_Replace::CalcStringLength(uint32_t record) {
  if (mArgCount < 3) return 0;
  int64_t const text = MaxLengthOf(Arg(1), record);
  int64_t from = MaxLengthOf(Arg(2), record);
  int64_t const to = MaxLengthOf(Arg(3), record);
  if (from == 0) return ClampLength(text);
  // A From_Str that is not constant may be as short as one unit, whatever its
  // own bound: its occurrences are then as many as the text has units.
  if (!IsConstantArg(2)) from = 1;
  if (to <= from) return ClampLength(text);
  return ClampLength(text + (text / from) * (to - from));
}

// ---- REGEX_REPLACE

namespace {

// False for the empty pattern, which would match between every two
// characters. A pattern the library refuses is the user's mistake, reported
// as such rather than passed off as a NULL result.
bool Compile(UserRegex& regex, std::u16string_view pattern, int32_t timeLimit) {
  if (pattern.empty()) {
    regex = UserRegex();
    return false;
  }
  if (!regex.Compile(pattern, timeLimit))
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "REGEX_REPLACE", "PatternStr");
  return true;
}

}  // namespace

ENode_Func_RegExReplace::ENode_Func_RegExReplace() : mTimeLimit(kRegExTimeLimit) {
  Describe("REGEX_REPLACE", kFuncCat_String, 3, 3, u"OriginalStr, PatternStr, ReplaceStr",
           u"The regular expressions are those of the IBM ICU library. Their syntax is described in the "
           u"regular expressions chapter of the ICU user guide "
           u"(https://unicode-org.github.io/icu/userguide/strings/regexp.html).");
}

ENode_Func_RegExReplace::ENode_Func_RegExReplace(ENode_Func_RegExReplace const& other)
    : I_Unknown(other), StringFunctionNode(other), mTimeLimit(other.mTimeLimit) {}

ENode_Func_RegExReplace::~ENode_Func_RegExReplace() = default;

smart_ptr<I_ENode> ENode_Func_RegExReplace::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mConstantIsNull = false;
  mRegex = UserRegex();
  for (uint32_t i = 0; i < 3; ++i) {
    mArgIsConstant[i] = IsConstantArg(i + 1);
    mConstants[i].clear();
  }
  for (uint32_t i = 0; i < 3 && !mConstantIsNull; ++i) {
    if (!mArgIsConstant[i]) continue;
    String const text = Arg(i + 1).get_String(0, -1);
    mConstantIsNull = Arg(i + 1).get_IsNull();
    if (mConstantIsNull) break;
    mConstants[i].assign(text.c_str(), static_cast<size_t>(text.length()));
    if (i == 1) {
      mConstantIsNull = !Compile(mRegex, mConstants[i], mTimeLimit);
    }
  }
  return nullptr;
}

bool ENode_Func_RegExReplace::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (mConstantIsNull || mArgCount < 3) return false;
  std::array<std::u16string_view, 3> texts;
  for (uint32_t i = 0; i < 3; ++i) {
    if (mArgIsConstant[i]) {
      texts[i] = mConstants[i];
      continue;
    }
    if (!mTexts[i].Read(Arg(i + 1), record)) return false;
    texts[i] = mTexts[i].view();
  }
  UserRegex compiled;
  UserRegex* regex = &mRegex;
  if (!mArgIsConstant[1]) {
    if (!Compile(compiled, texts[1], mTimeLimit)) return false;
    regex = &compiled;
  }
  // An empty source gives an empty text whatever the caller's bound, and a
  // bound of 0 still replaces: a replacement that is not valid gives NULL in
  // every evaluation form.
  if (texts[0].empty()) return Empty(result);
  // The limit may have changed since the constant pattern was compiled.
  if (!regex->put_TimeLimit(mTimeLimit)) return false;
  ERegexOutcome const outcome = regex->ReplaceAll(texts[0], texts[2], mResult);
  if (outcome == kRegex_Runaway) throw xMethodError(ERR_METHOD_OUT_OF_RANGE, u"REGEX_REPLACE");
  // A replacement naming a group the pattern does not have, say.
  if (outcome != kRegex_Found) return false;
  result = mResult;
  return true;
}

void ENode_Func_RegExReplace::InitStringKind() {
  mStringKind = kStringKind_Variable;
  mStringLength = 0;
}

int32_t ENode_Func_RegExReplace::CalcStringLength(uint32_t record) {
  std::u16string_view result;
  return Compute(record, -1, result) ? static_cast<int32_t>(result.size()) : 0;
}

}  // namespace tqr
