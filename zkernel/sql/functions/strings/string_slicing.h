// The string functions that cut a text, pad it, trim it or build one from
// repetitions. Lengths, positions and counts are UTF-16 code units, positions
// start at 1, numbers are read as 32-bit integers, and a NULL argument that is
// read gives NULL (an argument a call does not read cannot). Out-of-range
// positions and lengths give an empty or the unchanged text, never an error.
//
//   class                display name  arguments
//   ENode_Func_Left      LEFT          Str, Len
//   ENode_Func_Right     RIGHT         Str, Len
//   ENode_Func_SubStr    SUBSTR        Str, Pos [, Len]     Len 0 or absent: to the end
//   ENode_Func_Head      HEAD          Str, CharSet         leading run of the set's characters
//   ENode_Func_Tail      TAIL          Str, CharSet         what follows that run
//   ENode_Func_LPad      LPAD          Str, Len, PadStr
//   ENode_Func_RPad      RPAD          Str, Len, PadStr
//   ENode_Func_Trim      TRIM          str [, charSet]      both ends
//   ENode_Func_LTrim     LTRIM         str [, charSet]      the left end
//   ENode_Func_RTrim     RTRIM         str, charSet = ' '   the right end
//   ENode_Func_Space     SPACE         N
//   ENode_Func_Repeat    REPEAT        Str, Count
//   ENode_Func_Insert    Insert        Str, Pos, Len, NewStr
//
// What depends on constant arguments only (positions, lengths, counts, the
// trimmed set) is read once at preprocessing; a copy of a node reads it again
// when it is preprocessed, and reads the arguments on every call until then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/functions/strings/string_function_node.h"

namespace tqr {

class ENode_Func_Left final : public StringFunctionNode {
 public:
  ENode_Func_Left();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Left(*this); }
  int32_t get_SpecialKind() const override { return kSpecial_Prefix; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override { TakeStringKindOfFirst(); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Left(ENode_Func_Left const& other);
  bool mLenIsConstant = false;
  CharBuffer mText;
};

class ENode_Func_Right final : public StringFunctionNode {
 public:
  ENode_Func_Right();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Right(*this); }
  int32_t get_SpecialKind() const override { return kSpecial_Right; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override { TakeStringKindOfFirst(); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Right(ENode_Func_Right const& other);
  bool mLenIsConstant = false;
  CharBuffer mText;
};

class ENode_Func_SubStr final : public StringFunctionNode {
 public:
  ENode_Func_SubStr();
  ENode_Func_SubStr(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position);
  ENode_Func_SubStr(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position, smart_ptr<I_ENode> length);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_SubStr(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override { TakeStringKindOfFirst(); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_SubStr(ENode_Func_SubStr const& other);
  void Describe();

  bool mPosIsConstant = false;
  int32_t mPos = 0;
  bool mLenIsConstant = false;
  int32_t mLen = 0;
  bool mNodeIsConstant = false;
  // A constant position or length is NULL: every result is.
  bool mConstantIsNull = false;
  CharBuffer mText;
};

// The set can be written as NOT set (a NOT node over it): the run is then of
// the characters outside the set.
class ENode_Func_Head : public StringFunctionNode {
 public:
  ENode_Func_Head();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Head(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override { TakeStringKindOfFirst(); }

 protected:
  ENode_Func_Head(ENode_Func_Head const& other);
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;
  // The units of the leading run; false for NULL.
  bool ReadRun(uint32_t record, int32_t textBound, int32_t& run);

  bool mNotCharSet = false;
  CharBuffer mText;
  CharBuffer mSet;
};

class ENode_Func_Tail final : public ENode_Func_Head {
 public:
  ENode_Func_Tail();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Tail(*this); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Tail(ENode_Func_Tail const&) = default;
};

class ENode_Func_LPad : public StringFunctionNode {
 public:
  ENode_Func_LPad();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_LPad(*this); }
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  ENode_Func_LPad(ENode_Func_LPad const&) = default;
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;
  // Whether the padding goes before the text.
  virtual bool get_PadsLeft() const { return true; }

 private:
  CharBuffer mText;
  CharBuffer mPad;
  CharBuffer mResult;
};

class ENode_Func_RPad final : public ENode_Func_LPad {
 public:
  ENode_Func_RPad();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_RPad(*this); }

 protected:
  bool get_PadsLeft() const override { return false; }

 private:
  ENode_Func_RPad(ENode_Func_RPad const&) = default;
};

// The removed set is always the given characters and a space; NULL or empty
// given characters remove spaces only. Units are compared one by one.
class ENode_Func_Trim : public StringFunctionNode {
 public:
  ENode_Func_Trim();
  ENode_Func_Trim(smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Trim(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override { TakeStringKindOfFirst(); }

 protected:
  enum Ends : uint8_t { kBothEnds, kLeftEnd, kRightEnd };
  ENode_Func_Trim(Ends ends, smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet);
  ENode_Func_Trim(ENode_Func_Trim const& other);
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  // The set of the call: the constant one, else made from argument 2.
  std::u16string_view CharSet(uint32_t record);
  static void MakeCharSet(std::u16string& set, std::u16string_view given);

  Ends mEnds = kBothEnds;
  bool mCharSetIsConstant = false;
  std::u16string mCharSet;
  CharBuffer mText;
  CharBuffer mGivenSet;
};

class ENode_Func_LTrim final : public ENode_Func_Trim {
 public:
  ENode_Func_LTrim();
  ENode_Func_LTrim(smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_LTrim(*this); }

 private:
  ENode_Func_LTrim(ENode_Func_LTrim const&) = default;
};

class ENode_Func_RTrim final : public ENode_Func_Trim {
 public:
  ENode_Func_RTrim();
  ENode_Func_RTrim(smart_ptr<I_ENode> text, smart_ptr<I_ENode> charSet);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_RTrim(*this); }

 private:
  ENode_Func_RTrim(ENode_Func_RTrim const&) = default;
};

class ENode_Func_Space final : public StringFunctionNode {
 public:
  ENode_Func_Space();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Space(*this); }
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Space(ENode_Func_Space const&) = default;
  CharBuffer mResult;
};

// With a count that is not constant the maximal length is that of each
// record's call, so the length kind is then variable.
class ENode_Func_Repeat final : public StringFunctionNode {
 public:
  ENode_Func_Repeat();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Repeat(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Repeat(ENode_Func_Repeat const& other);
  bool mCountIsConstant = false;
  CharBuffer mText;
  CharBuffer mResult;
};

// Its maximal length holds for every record: with a position or length that
// is not constant it is the text's and the new text's together.
class ENode_Func_Insert final : public StringFunctionNode {
 public:
  ENode_Func_Insert();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Insert(*this); }
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Insert(ENode_Func_Insert const&) = default;
  CharBuffer mText;
  CharBuffer mNewText;
  CharBuffer mResult;
};

}  // namespace tqr
