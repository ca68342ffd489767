#include "zkernel/sql/functions/strings/string_slicing.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>
#include <utility>

#include "zkernel/sql/functions/base/enode_func.h"

namespace tqr {

namespace {

constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max() - 1;

constexpr char16_t const* kTrimHelp =
    u"Returns the string str with both left and right space and, optionally charSet, characters removed.";
constexpr char16_t const* kLTrimHelp =
    u"Returns the string str with left space and, optionally charSet, characters removed.";
constexpr char16_t const* kRTrimHelp =
    u"Returns the string str with space and, optionally charSet, characters removed.";

int32_t ClampLength(int64_t length) {
  return static_cast<int32_t>(std::clamp<int64_t>(length, 0, kMaxLength));
}

int64_t MaxLengthOf(I_ENode& node, uint32_t record) {
  return std::max(node.get_MaxStringLength(record), 0);
}

// The view as it stands, or empty: what the calls with an empty result answer.
bool Empty(std::u16string_view& result) {
  result = {};
  return true;
}

bool Contains(std::u16string_view set, char16_t unit) {
  return set.find(unit) != std::u16string_view::npos;
}

// A NOT written over HEAD's or TAIL's set: the logical NOT node of one
// operand. Called by name, the node carries the name as it was looked up.
bool IsNotNode(I_ENode* node) {
  auto* function = dynamic_cast<ENode_Func*>(node);
  if (function == nullptr || function->get_ArgCount() != 1 || function->get_Category() != kFuncCat_Predicates)
    return false;
  std::string_view const name = function->get_DisplayName();
  return std::ranges::equal(name, std::string_view("NOT"),
                            [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

// ---- LEFT

ENode_Func_Left::ENode_Func_Left() {
  ENode_Func::Describe("LEFT", kFuncCat_String, 2, 2, u"Str, Len",
                       u"Returns the leftmost len characters from the string str.");
}

ENode_Func_Left::ENode_Func_Left(ENode_Func_Left const& other)
    : I_Unknown(other), StringFunctionNode(other) {}

smart_ptr<I_ENode> ENode_Func_Left::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mLenIsConstant = IsConstantArg(2);
  return nullptr;
}

bool ENode_Func_Left::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  int32_t const length = LengthArgument(Arg(2), record);
  if (Arg(2).get_IsNull()) return false;
  if (length < 0) return Empty(result);
  if (!mText.Read(Arg(1), record, static_cast<int32_t>(Bounded(length, bound)))) return false;
  result = mText.view();
  return true;
}

int32_t ENode_Func_Left::CalcStringLength(uint32_t record) {
  int64_t const text = mArgCount != 0 ? MaxLengthOf(Arg(1), record) : 0;
  if (!mLenIsConstant) return ClampLength(text);
  int64_t const length = LengthArgument(Arg(2), 0);
  return ClampLength(std::min(std::max<int64_t>(length, 0), text));
}

// ---- RIGHT

ENode_Func_Right::ENode_Func_Right() {
  ENode_Func::Describe("RIGHT", kFuncCat_String, 2, 2, u"Str, Len",
                       u"Returns the rightmost len characters from the string str.");
}

ENode_Func_Right::ENode_Func_Right(ENode_Func_Right const& other)
    : I_Unknown(other), StringFunctionNode(other) {}

smart_ptr<I_ENode> ENode_Func_Right::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mLenIsConstant = IsConstantArg(2);
  return nullptr;
}

// The caller's bound cuts the last units from their start, as the base cuts every
// result: RIGHT('hello world', 5) cut to 3 is 'wor'.
bool ENode_Func_Right::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record)) return false;
  int32_t const length = LengthArgument(Arg(2), record);
  if (Arg(2).get_IsNull()) return false;
  if (length < 0) return Empty(result);
  auto const count = static_cast<size_t>(std::min(length, mText.length()));
  result = mText.view().substr(static_cast<size_t>(mText.length()) - count);
  return true;
}

int32_t ENode_Func_Right::CalcStringLength(uint32_t record) {
  int64_t const text = mArgCount != 0 ? MaxLengthOf(Arg(1), record) : 0;
  if (!mLenIsConstant) return ClampLength(text);
  int64_t const length = LengthArgument(Arg(2), 0);
  return ClampLength(std::min(std::max<int64_t>(length, 0), text));
}

// ---- SUBSTR

ENode_Func_SubStr::ENode_Func_SubStr() {
  Describe();
}

ENode_Func_SubStr::ENode_Func_SubStr(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position) {
  Describe();
  AddArgument(std::move(text));
  AddArgument(std::move(position));
}

ENode_Func_SubStr::ENode_Func_SubStr(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position,
                                     smart_ptr<I_ENode> length)
    : ENode_Func_SubStr(std::move(text), std::move(position)) {
  AddArgument(std::move(length));
}

ENode_Func_SubStr::ENode_Func_SubStr(ENode_Func_SubStr const& other)
    : I_Unknown(other), StringFunctionNode(other) {}

void ENode_Func_SubStr::Describe() {
  ENode_Func::Describe(
      "SUBSTR", kFuncCat_String, 2, 3, u"Str, Pos [, Len]",
      u"Returns substring len characters long from string str, starting at position pos. If "
      u"parameter len is not specified then returns substring from string str, starting from "
      u"position pos.");
}

smart_ptr<I_ENode> ENode_Func_SubStr::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mPosIsConstant = mLenIsConstant = mConstantIsNull = false;
  mPos = mLen = 0;
  if (IsConstantArg(2)) {
    mPos = LengthArgument(Arg(2), 0);
    mConstantIsNull = Arg(2).get_IsNull();
    mPosIsConstant = true;
  }
  if (mArgCount >= 3 && IsConstantArg(3)) {
    mLen = LengthArgument(Arg(3), 0);
    mConstantIsNull = mConstantIsNull || Arg(3).get_IsNull();
    mLenIsConstant = true;
  }
  mNodeIsConstant = get_Stability() == kStability_Constant;
  return nullptr;
}

bool ENode_Func_SubStr::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  if (mConstantIsNull) return false;
  int32_t position = mPos;
  if (!mPosIsConstant) {
    position = LengthArgument(Arg(2), record);
    if (Arg(2).get_IsNull()) return false;
  }
  if (position <= 0) return Empty(result);
  int32_t length = 0;
  if (mArgCount >= 3) {
    length = mLen;
    if (!mLenIsConstant) {
      length = LengthArgument(Arg(3), record);
      if (Arg(3).get_IsNull()) return false;
    }
  }
  // The wanted length, from the most the text can hold; 0 asks for the rest.
  int64_t const rest = MaxLengthOf(Arg(1), record) - position + 1;
  int64_t const wanted = length != 0 && rest >= length ? length : rest;
  // Nothing is wanted, but a NULL text still gives NULL (a text whose
  // length is read per record measures 0 when it is NULL).
  if (wanted <= 0) return mText.Read(Arg(1), record, 0) && Empty(result);
  int64_t const cut = Bounded(wanted, bound);
  if (position == 1) {
    if (!mText.Read(Arg(1), record, static_cast<int32_t>(cut))) return false;
    result = mText.view();
    return true;
  }
  if (!mText.Read(Arg(1), record)) return false;
  if (mText.length() < position) return Empty(result);
  int64_t const count = std::min<int64_t>(mText.length() - position + 1, cut);
  result = mText.view().substr(static_cast<size_t>(position - 1), static_cast<size_t>(count));
  return true;
}

int32_t ENode_Func_SubStr::CalcStringLength(uint32_t record) {
  int64_t const text = mArgCount != 0 ? MaxLengthOf(Arg(1), record) : 0;
  if (!mNodeIsConstant) return ClampLength(text);
  if (mConstantIsNull) return 0;
  int64_t const skipped = int64_t{mPosIsConstant ? mPos : LengthArgument(Arg(2), record)} - 1;
  if (skipped < 0 || skipped >= text) return 0;
  int64_t length = text - skipped;
  if (mArgCount >= 3) {
    int64_t const asked = mLenIsConstant ? mLen : LengthArgument(Arg(3), record);
    if (asked < 0) return 0;
    if (asked != 0) length = std::min(length, asked);
  }
  return ClampLength(length);
}

// ---- HEAD and TAIL

ENode_Func_Head::ENode_Func_Head() {
  ENode_Func::Describe("HEAD", kFuncCat_String, 2, 2, u"Str, CharSet",
                       u"Returns the left substring of a Str that contains only characters from a CharSet. "
                       u"HEAD() allows using of operator NOT for Charset.");
}

ENode_Func_Head::ENode_Func_Head(ENode_Func_Head const& other)
    : I_Unknown(other), StringFunctionNode(other), mNotCharSet(other.mNotCharSet) {}

ENode_Func_Tail::ENode_Func_Tail() {
  ENode_Func::Describe("TAIL", kFuncCat_String, 2, 2, u"Str, CharSet",
                       u"Returns the right substring of a Str that contains characters after all initial "
                       u"characters that are in CharSet. TAIL() allows the use of operator NOT for Charset.");
}

smart_ptr<I_ENode> ENode_Func_Head::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  if (mArgCount >= 2 && IsNotNode(&Arg(2))) {
    mNotCharSet = true;
    smart_ptr<I_ENode> operand(Arg(2).get_Arg(1));
    put_Arg(2, std::move(operand));
  }
  return nullptr;
}

bool ENode_Func_Head::ReadRun(uint32_t record, int32_t textBound, int32_t& run) {
  if (!mText.Read(Arg(1), record, textBound) || !mSet.Read(Arg(2), record)) return false;
  // Both buffers end with a zero unit, as the span functions need.
  run = mNotCharSet ? u_strcspn(mText.data(), mSet.data()) : u_strspn(mText.data(), mSet.data());
  return true;
}

bool ENode_Func_Head::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  int32_t run = 0;
  // One unit past the bound: the spans weigh whole characters, and a pair that the
  // bound splits is in the set or outside it as the whole text has it.
  int32_t const textBound = bound >= 0 && bound < std::numeric_limits<int32_t>::max() ? bound + 1 : -1;
  if (!ReadRun(record, textBound, run)) return false;
  result = mText.view().substr(0, static_cast<size_t>(run));
  return true;
}

bool ENode_Func_Tail::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  int32_t run = 0;
  if (!ReadRun(record, -1, run)) return false;
  result = mText.view().substr(static_cast<size_t>(run));
  return true;
}

// ---- LPAD and RPAD

ENode_Func_LPad::ENode_Func_LPad() {
  ENode_Func::Describe("LPAD", kFuncCat_String, 3, 3, u"Str, Len, PadStr",
                       u"Returns the string str, left-padded with the string padstr to a length of len "
                       u"characters. If str is longer than len, the return value is shortened to len "
                       u"characters.");
}

ENode_Func_RPad::ENode_Func_RPad() {
  ENode_Func::Describe("RPAD", kFuncCat_String, 3, 3, u"Str, Len, PadStr",
                       u"Returns the string str, right-padded with the string padstr to a length of len "
                       u"characters. If str is longer than len, the return value is shortened to len "
                       u"characters.");
}

bool ENode_Func_LPad::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  int32_t const length = LengthArgument(Arg(2), record);
  if (Arg(2).get_IsNull()) return false;
  if (length <= 0) return Empty(result);
  auto const wanted = static_cast<int32_t>(Bounded(length, bound));
  bool const padsLeft = get_PadsLeft();
  // Padding on the left comes before the text, and how much of it there is depends
  // on the whole text: the text is read to the full length, and the bound then
  // keeps the padding first, so that LPAD('7', 3, '0') cut to 2 is '00'.
  if (!mText.Read(Arg(1), record, padsLeft ? length : wanted)) return false;
  int32_t const gap = (padsLeft ? length : wanted) - mText.length();
  int32_t const padding = std::min(gap, wanted);
  if (!mPad.Read(Arg(3), record, padding)) return false;
  if (mPad.length() == 0 || padding <= 0) {
    result = mText.view();
    return true;
  }
  mResult.Clear();
  // The whole result is asked for at once: a length beyond what a text may hold is
  // refused before the padding is built.
  mResult.Reserve(wanted);
  if (!padsLeft) mResult.Append(mText.view());
  for (int32_t left = padding; left > 0; left -= mPad.length())
    mResult.Append(mPad.view().substr(0, static_cast<size_t>(std::min(left, mPad.length()))));
  if (padsLeft) mResult.Append(mText.view().substr(0, static_cast<size_t>(wanted - padding)));
  result = mResult.view();
  return true;
}

void ENode_Func_LPad::InitStringKind() {
  bool const fixed = IsConstantArg(2) && Arg(1).get_StringKind() == kStringKind_Fixed;
  mStringKind = fixed ? kStringKind_Fixed : kStringKind_Variable;
  mStringLength = 0;
}

int32_t ENode_Func_LPad::CalcStringLength(uint32_t record) {
  if (mArgCount < 3) return 0;
  int64_t const length = LengthArgument(Arg(2), get_StringKind() == kStringKind_Fixed ? 0 : record);
  return ClampLength(std::max(MaxLengthOf(Arg(1), record), length));
}

// ---- TRIM, LTRIM and RTRIM

ENode_Func_Trim::ENode_Func_Trim() : ENode_Func_Trim(kBothEnds, nullptr, nullptr) {}

ENode_Func_Trim::ENode_Func_Trim(smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet)
    : ENode_Func_Trim(kBothEnds, std::move(text), std::move(charSet)) {}

ENode_Func_Trim::ENode_Func_Trim(Ends ends, smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet)
    : mEnds(ends) {
  switch (ends) {
    case kBothEnds:
      ENode_Func::Describe("TRIM", kFuncCat_String, 1, 2, u"str [, charSet]", kTrimHelp);
      break;
    case kLeftEnd:
      ENode_Func::Describe("LTRIM", kFuncCat_String, 1, 2, u"str [, charSet]", kLTrimHelp);
      break;
    case kRightEnd:
      ENode_Func::Describe("RTRIM", kFuncCat_String, 1, 2, u"str, charSet = ' '", kRTrimHelp);
      break;
  }
  // Made from operands (by the SQL builders), the node takes both.
  if (text || charSet) {
    AddArgument(std::move(text));
    AddArgument(std::move(charSet));
  }
}

ENode_Func_Trim::ENode_Func_Trim(ENode_Func_Trim const& other)
    : I_Unknown(other), StringFunctionNode(other), mEnds(other.mEnds) {}

ENode_Func_LTrim::ENode_Func_LTrim() : ENode_Func_Trim(kLeftEnd, nullptr, nullptr) {}
ENode_Func_LTrim::ENode_Func_LTrim(smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet)
    : ENode_Func_Trim(kLeftEnd, std::move(text), std::move(charSet)) {}

ENode_Func_RTrim::ENode_Func_RTrim() : ENode_Func_Trim(kRightEnd, nullptr, nullptr) {}
ENode_Func_RTrim::ENode_Func_RTrim(smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet)
    : ENode_Func_Trim(kRightEnd, std::move(text), std::move(charSet)) {}

void ENode_Func_Trim::MakeCharSet(std::u16string& set, std::u16string_view given) {
  set.assign(given);
  set.push_back(u' ');
}

smart_ptr<I_ENode> ENode_Func_Trim::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mCharSetIsConstant = false;
  if (mArgCount < 2) {
    MakeCharSet(mCharSet, {});
    mCharSetIsConstant = true;
  } else if (IsConstantArg(2)) {
    String const given = Arg(2).get_String(0, -1);
    MakeCharSet(mCharSet, Arg(2).get_IsNull()
                              ? std::u16string_view()
                              : std::u16string_view(given.c_str(), static_cast<size_t>(given.length())));
    mCharSetIsConstant = true;
  }
  return nullptr;
}

std::u16string_view ENode_Func_Trim::CharSet(uint32_t record) {
  if (!mCharSetIsConstant) {
    bool const given = mArgCount >= 2 && mGivenSet.Read(Arg(2), record);
    MakeCharSet(mCharSet, given ? mGivenSet.view() : std::u16string_view());
  }
  return mCharSet;
}

// The whole text is trimmed before the base cuts it: trimming a cut text would
// drop the set's units where the cut ends, which the trimmed text keeps when
// more follows them, as RTRIM('hello world', 'ab ') cut to 6 keeps 'hello '.
bool ENode_Func_Trim::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record)) return false;
  std::u16string_view const set = CharSet(record);
  std::u16string_view text = mText.view();
  if (mEnds != kRightEnd)
    while (!text.empty() && Contains(set, text.front())) text.remove_prefix(1);
  if (mEnds != kLeftEnd)
    while (!text.empty() && Contains(set, text.back())) text.remove_suffix(1);
  result = text;
  return true;
}

// ---- SPACE

ENode_Func_Space::ENode_Func_Space() {
  ENode_Func::Describe("SPACE", kFuncCat_String, 1, 1, u"N",
                       u"Returns a string consisting of N space characters.");
}

bool ENode_Func_Space::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  int32_t const count = LengthArgument(Arg(1), record);
  if (Arg(1).get_IsNull()) return false;
  auto const units = static_cast<int32_t>(Bounded(std::max(count, 0), bound));
  std::fill_n(mResult.Reserve(units), units, u' ');
  mResult.put_Length(units);
  result = mResult.view();
  return true;
}

void ENode_Func_Space::InitStringKind() {
  mStringKind = IsConstantArg(1) ? kStringKind_Fixed : kStringKind_Variable;
  mStringLength = 0;
}

int32_t ENode_Func_Space::CalcStringLength(uint32_t record) {
  return mArgCount != 0 ? std::max(LengthArgument(Arg(1), record), 0) : 0;
}

// ---- REPEAT

ENode_Func_Repeat::ENode_Func_Repeat() {
  ENode_Func::Describe(
      "REPEAT", kFuncCat_String, 2, 2, u"Str, Count",
      u"Returns string that have string str repeated count times. If count < 0 returns empty "
      u"string. Returns NULL if str or count is NULL.");
}

ENode_Func_Repeat::ENode_Func_Repeat(ENode_Func_Repeat const& other)
    : I_Unknown(other), StringFunctionNode(other) {}

smart_ptr<I_ENode> ENode_Func_Repeat::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mCountIsConstant = IsConstantArg(2);
  return nullptr;
}

bool ENode_Func_Repeat::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  int32_t const count = LengthArgument(Arg(2), record);
  if (Arg(2).get_IsNull()) return false;
  if (!mText.Read(Arg(1), record)) return false;
  if (count <= 0 || mText.length() == 0) return Empty(result);
  int64_t const total = Bounded(int64_t{count} * mText.length(), bound);
  mResult.Clear();
  mResult.Reserve(total);
  for (int64_t left = total; left > 0; left -= mText.length())
    mResult.Append(mText.view().substr(0, static_cast<size_t>(std::min<int64_t>(left, mText.length()))));
  result = mResult.view();
  return true;
}

void ENode_Func_Repeat::InitStringKind() {
  if (IsConstantArg(2))
    TakeStringKindOfFirst();
  else
    mStringKind = kStringKind_Variable;
  mStringLength = 0;
}

int32_t ENode_Func_Repeat::CalcStringLength(uint32_t record) {
  if (mArgCount < 2) return 0;
  int64_t const count = LengthArgument(Arg(2), mCountIsConstant ? 0 : record);
  return ClampLength(std::max<int64_t>(count, 0) * MaxLengthOf(Arg(1), record));
}

// ---- INSERT

ENode_Func_Insert::ENode_Func_Insert() {
  ENode_Func::Describe(
      "Insert", kFuncCat_String, 4, 4, u"Str, Pos, Len, NewStr",
      u"Returns the string str, with the substring beginning at position pos and len characters long "
      u"replaced "
      u"by the string newstr. Returns the original string if pos is not within the length of the string. "
      u"Replaces the rest of the string from position pos if len is not within the length of the rest of the "
      u"string. Returns NULL if any argument is NULL.");
}

bool ENode_Func_Insert::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record)) return false;
  result = mText.view();
  int32_t const position = LengthArgument(Arg(2), record);
  if (Arg(2).get_IsNull()) return false;
  if (position <= 0 || position > mText.length()) return true;
  int32_t const length = LengthArgument(Arg(3), record);
  if (Arg(3).get_IsNull()) return false;
  if (length < 0) return true;
  auto const start = static_cast<size_t>(position - 1);
  size_t const replaced = std::min<size_t>(static_cast<size_t>(length), result.size() - start);
  if (!mNewText.Read(Arg(4), record)) return false;
  mResult.Clear();
  mResult.Append(result.substr(0, start));
  mResult.Append(mNewText.view());
  if (bound < 0 || mResult.length() < bound) mResult.Append(result.substr(start + replaced));
  result = mResult.view();
  return true;
}

void ENode_Func_Insert::InitStringKind() {
  bool fixed = mArgCount >= 4;
  for (uint32_t position : {1u, 4u}) fixed = fixed && Arg(position).get_StringKind() == kStringKind_Fixed;
  mStringKind = fixed ? kStringKind_Fixed : kStringKind_Variable;
  mStringLength = 0;
}

int32_t ENode_Func_Insert::CalcStringLength(uint32_t record) {
  if (mArgCount < 4) return 0;
  int64_t const text = MaxLengthOf(Arg(1), record);
  int64_t const inserted = MaxLengthOf(Arg(4), record);
  if (!IsConstantArg(2) || !IsConstantArg(3)) return ClampLength(text + inserted);
  int64_t const position = LengthArgument(Arg(2), 0);
  int64_t const length = LengthArgument(Arg(3), 0);
  int64_t const replaced = text < position + length - 1 ? text - position + 1 : length;
  return ClampLength(text + std::max<int64_t>(inserted - replaced, 0));
}

}  // namespace tqr
