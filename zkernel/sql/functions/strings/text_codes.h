// The small functions whose text is made, not transformed from a text
// argument. A NULL argument that is read gives NULL.
//
//   class                  display name  result
//   ENode_Func_CHR         CHR           the character of a code point (NULL for none)
//   ENode_Func_HEX         HEX           "0x" and the upper-case digits of the 64-bit pattern
//   ENode_Func_RAWTOHEX    RAWTOHEX      two upper-case digits per byte: a byte value's
//                                        bytes, else the text's UTF-16 units low byte first
//   ENode_Func_UUID        UUID          a new 36-character identifier per evaluation
//   ENode_Func_Type_Str    TYPE_STR      the type name of the field read (NULL for none)
//   ENode_Func_GREATEST    GREATEST      the greatest argument, compared in the arguments'
//                                        promoted type, given in that type
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/conditional/byte_results.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zkernel/text/formats/uuid.h"

namespace tqr {

class ENode_Func_CHR final : public StringFunctionNode {
 public:
  ENode_Func_CHR();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_CHR(*this); }
  int32_t CalcStringLength(uint32_t) override { return 2; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_CHR(ENode_Func_CHR const&) = default;
  char16_t mUnits[3] = {};
};

class ENode_Func_HEX final : public StringFunctionNode {
 public:
  ENode_Func_HEX();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_HEX(*this); }
  int32_t CalcStringLength(uint32_t) override { return 18; }
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED): its number is
  // the one asked for, and bytes have none (RAWTOHEX gives them).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_HEX(ENode_Func_HEX const&) = default;
  char16_t mUnits[19] = {};
};

class ENode_Func_RAWTOHEX final : public StringFunctionNode {
 public:
  ENode_Func_RAWTOHEX();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_RAWTOHEX(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_RAWTOHEX(ENode_Func_RAWTOHEX const&) = default;
  CharBuffer mText;
  CharBuffer mResult;
};

class ENode_Func_UUID final : public StringFunctionNode {
 public:
  ENode_Func_UUID();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_UUID(*this); }
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  int32_t CalcStringLength(uint32_t) override { return 36; }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_UUID(ENode_Func_UUID const&) = default;
  UUID mUuid;
  String mText;
};

class ENode_Func_Type_Str final : public StringFunctionNode {
 public:
  ENode_Func_Type_Str();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Type_Str(*this); }
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  int32_t CalcStringLength(uint32_t) override { return 20; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Type_Str(ENode_Func_Type_Str const&) = default;
  String mText;
};

// The arguments are compared in their promoted result type: numbers as
// numbers, dates and times by their codes, an enumeration's items by number
// (the type's order), the rest as texts by UTF-16 code units. Beside the
// items a constant text names one, as beside `>`. Arguments that all hold
// raw bytes compare byte for byte, as `>` compares them, and the result is
// the greatest one's bytes (ByteResults), where read as texts they paired
// into UTF-16 units (x'00ff' as 0000FDFF). Each argument is read once a row:
// the result comes from the greatest value as it was compared.
class ENode_Func_GREATEST final : public ENode_Func,
                                  public AmountNode,
                                  public ByteResults,
                                  public HeldUnsignedNode {
 public:
  ENode_Func_GREATEST();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_GREATEST(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A MONEY result: the greatest argument's amount.
  int64_t get_Amount(uint32_t record) override;
  // A VARIANT result: the greatest argument's value as a variant.
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // Of a VARIANT result: whether the number its last get_LLong gave is
  // unsigned 64-bit.
  bool get_HoldsUnsigned64() const override { return mHeldUnsigned; }
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The base's, then whether every argument holds bytes.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Of bytes: the greatest argument's, counted by get_KeptCount.
  uint8_t const* get_Bytes(uint32_t record) override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  // Variable when any argument's is, or of bytes.
  void InitStringKind() override;
  // The largest of the arguments' maximal lengths; of bytes the greatest's count.
  int32_t CalcStringLength(uint32_t record) override;
  // ULLONG for integers when an argument is an unsigned 64-bit number; of
  // bytes a binary type.
  uint32_t get_ValueType() const override;
  // Of an ENUM result: the enumeration every argument shares
  // (SharedEnumeration), whose order the item numbers compared follow, so
  // that a column made of it shows the items' names.
  smart_ptr<I_Type> get_UserType() const override;
  // The promoted type, except that the items of one enumeration beside
  // constant texts give ENUM (mItems), where the texts made it a STRING.
  ResultType CalcResultType() override;

 private:
  ENode_Func_GREATEST(ENode_Func_GREATEST const&) = default;
  // The greatest argument for the record, or null (the null mark set) when
  // an argument is NULL.
  I_ENode* FindGreatest(uint32_t record);
  // Of a VARIANT result: reads each argument once as a variant into
  // mHeldVariants and the value it holds into mHeldContents, and gives the
  // promotion of the types they hold, a VARIANT argument's as the type of
  // its value for the record; VARIANT when one is NULL or holds a value of
  // another type than a number or a text.
  ResultType ReadHeldValues(uint32_t record);
  String const& ItemName() const;

  // The form the last FindGreatest kept the greatest value in: the result is
  // read from it, where reading the argument again would run a correlated
  // subquery again (three times a level, as its length, to compare and to
  // give it). None for a NULL and for a VARIANT result, which is given from
  // the greatest argument's variant (mGreatestVariant). A real's, an amount's or a date's text is written
  // from the kept value (KeptValueText).
  enum Kept : uint8_t {
    kKept_None,
    kKept_Item,
    kKept_Amount,
    kKept_Double,
    kKept_Integer,
    kKept_Text,
    kKept_Bytes
  };
  // An INT result kept as its number, whose text is its decimal digits.
  bool KeptPlainInteger() const;
  // Whether the kept value gives the result's text: an item's name, a text,
  // an integer's digits.
  bool KeepsText() const;
  std::u16string_view KeptText();
  // The kept amount of a MONEY result, a real's rounded as a money value
  // rounds it; false where none is kept or it lies beyond 64 bits.
  bool KeptAmount(int64_t& amount) const;
  // The text of a real, MONEY, date or time result written from the kept
  // value, so that the greatest argument is not read again: false for the
  // other forms.
  bool KeptValueText(I_ENode const& greatest, String& text) const;

  // The enumeration whose names the constant texts are read in, where the
  // items meet them; null otherwise. mItem: the greatest item found.
  smart_ptr<I_Type_Enumerated> mItems;
  uint32_t mItem = 0;
  Kept mKept = kKept_None;
  bool mGreatestUnsigned = false;
  int64_t mGreatestInt = 0;
  double mGreatestDouble = 0;
  __int128 mGreatestAmount = 0;
  String mGreatestText;
  // Of bytes: the greatest argument's, kept (KeepBytes).
  uint8_t const* mGreatestBytes = nullptr;
  bool mHeldUnsigned = false;
  // Of a VARIANT result: the arguments ReadHeldValues read and the values
  // they hold, and the greatest of them, which the result is given from.
  std::vector<smart_ptr<I_Value>> mHeldVariants;
  std::vector<smart_ptr<I_Value>> mHeldContents;
  smart_ptr<I_Value> mGreatestVariant;
  smart_ptr<I_Value> mGreatestContent;
};

// Installs the catalogue's makers of this file's classes.
void RegisterTextCodeClasses();

}  // namespace tqr
