// The string functions that join texts, change their case, reverse them or
// replace parts of them. Texts are UTF-16 and lengths count code units; a
// NULL argument that is read gives NULL.
//
//   class                 display name  arguments
//   ENode_Func_Concat     CONCAT        str1 [, ... ,strN]   also the concatenation operator
//   ENode_Func_Lower      LOWER         Str                  by the locale of the field read, if any
//   ENode_Func_Upper      UPPER         Str                  by the system locale (full mapping)
//   ENode_Func_INITCAP    INITCAP       Str                  each word title-cased
//   ENode_Func_Reverse    REVERSE       Str                  a surrogate pair stays one character
//   ENode_Func_Replace    REPLACE       Str, From_Str, To_Str
//   ENode_Func_RegExReplace REGEX_REPLACE OriginalStr, PatternStr, ReplaceStr
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zkernel/text/strings/user_regex.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

class I_Locale;

// Every argument is read, also after the caller's bound is reached, so that
// a NULL anywhere gives NULL whatever the bound.
class ENode_Func_Concat final : public StringFunctionNode {
 public:
  ENode_Func_Concat();
  ENode_Func_Concat(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Concat(*this); }
  void InitStringKind() override;
  // The sum of the arguments' maximal lengths.
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Concat(ENode_Func_Concat const&) = default;
  CharBuffer mResult;
};

class ENode_Func_Lower final : public StringFunctionNode {
 public:
  ENode_Func_Lower();
  explicit ENode_Func_Lower(smart_ptr<I_ENode> text);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Lower(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }
  // Thrice the argument's: lower-casing can lengthen a text.
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Lower(ENode_Func_Lower const&) = default;
  CharBuffer mText;
  CharBuffer mResult;
};

// The system locale is taken at the first evaluation and kept (with a
// reference) for the node's life; a copy takes it again.
class ENode_Func_Upper final : public StringFunctionNode {
 public:
  ENode_Func_Upper();
  explicit ENode_Func_Upper(smart_ptr<I_ENode> text);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Upper(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }
  // Thrice the argument's: upper-casing can lengthen a text.
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Upper(ENode_Func_Upper const& other);
  I_Locale* CaseLocale();

  smart_ptr<I_Localizable> mCaseSettings;
  bool mCaseLocaleTaken = false;
  CharBuffer mText;
  CharBuffer mResult;
};

// Title-cases by the locale of the field read, else by the system locale
// (found at preprocessing). A title-cased text longer than the text (a word
// starting with a letter whose title case is two letters) gives NULL.
class ENode_Func_INITCAP final : public StringFunctionNode {
 public:
  ENode_Func_INITCAP();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_INITCAP(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override { TakeStringKindOfFirst(); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_INITCAP(ENode_Func_INITCAP const&) = default;
  std::string mTitleLocale;
  CharBuffer mText;
  CharBuffer mResult;
};

class ENode_Func_Reverse final : public StringFunctionNode {
 public:
  ENode_Func_Reverse();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Reverse(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Reverse(ENode_Func_Reverse const&) = default;
  CharBuffer mText;
  CharBuffer mResult;
};

// Occurrences are found by code units, from the left, without overlapping;
// To_Str is read only when From_Str occurs.
class ENode_Func_Replace final : public StringFunctionNode {
 public:
  ENode_Func_Replace();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Replace(*this); }
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Replace(ENode_Func_Replace const&) = default;
  CharBuffer mText;
  CharBuffer mFrom;
  CharBuffer mTo;
  CharBuffer mResult;
};

// Case-sensitive regular expressions; $n in the replacement inserts group n
// and a backslash escapes the next character. A pattern or a replacement
// that is not valid gives NULL, never an error. The pattern comes from the
// statement or from stored data: a replacement that runs past the match-step
// limit (or the backtracking stack limit) throws xMethodError
// ERR_METHOD_OUT_OF_RANGE ("REGEX_REPLACE") instead of holding the engine,
// as REGEX does. The constant arguments are read (and a constant pattern
// compiled) once, at preprocessing.
class ENode_Func_RegExReplace final : public StringFunctionNode {
 public:
  ENode_Func_RegExReplace();
  ~ENode_Func_RegExReplace() override;
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_RegExReplace(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override;
  // The length of the result for the record.
  int32_t CalcStringLength(uint32_t record) override;
  int32_t get_TimeLimit() const { return mTimeLimit; }
  // Steps of one replacement before it is refused; 0 lifts the limit.
  void put_TimeLimit(int32_t limit) { mTimeLimit = limit; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  // The copy reads every argument until it is preprocessed.
  ENode_Func_RegExReplace(ENode_Func_RegExReplace const& other);

  std::array<bool, 3> mArgIsConstant{};
  // A constant argument is NULL or the constant pattern is not valid.
  bool mConstantIsNull = false;
  int32_t mTimeLimit;
  UserRegex mRegex;
  std::array<std::u16string, 3> mConstants;
  std::array<CharBuffer, 3> mTexts;
  std::u16string mResult;
};

}  // namespace tqr
