// Text and binary constants: UTF-16 strings, UTF-8 byte strings, and the
// hexadecimal literals that stand for binary values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zkernel/sql/expressions/constants/enode_const.h"

namespace tqr {

class ENode_Str : public ENode_Const {
 public:
  explicit ENode_Str(String text);
  ENode_Str(char16_t const* text, int32_t length);
  // UTF-8 bytes.
  explicit ENode_Str(std::string const& utf8);
  // An empty text that may hold up to `length` units: its maximal text
  // length is `length`.
  explicit ENode_Str(int32_t length);
  smart_ptr<I_Node> Clone() const override { return new ENode_Str(*this); }

  // 1 when the text begins with TRUE in any case, else the number it starts with.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }

  void put_String(String const& value) override;
  // A NULL node keeps the text and marks the constant NULL.
  void Assign(smart_ptr<I_ENode> node) override;
  // A nullable String as long as the text.
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

  String const& get_Text() const { return mText; }

 protected:
  ENode_Str(ENode_Str const&) = default;
  // Called after every read; the error variant forgets its text there.
  virtual void AfterRead() {}
  virtual char const* PrintName() const { return "ENode_Str"; }

  String mText;
};

// A long text value (the value type Text) from UTF-8 bytes.
class ENode_BlobText final : public ENode_Str {
 public:
  explicit ENode_BlobText(std::string const& utf8) : ENode_Str(utf8) { mValueType = kTypeText; }
  smart_ptr<I_Node> Clone() const override { return new ENode_BlobText(*this); }

 private:
  ENode_BlobText(ENode_BlobText const&) = default;
  char const* PrintName() const override { return "ENode_BlobText"; }
};

// The text of a method's definition.
class ENode_Method_Str final : public ENode_Str {
 public:
  explicit ENode_Method_Str(String text) : ENode_Str(std::move(text)) {}
  smart_ptr<I_Node> Clone() const override { return new ENode_Method_Str(*this); }

 private:
  ENode_Method_Str(ENode_Method_Str const&) = default;
  char const* PrintName() const override { return "ENode_Method_Str"; }
};

// An error message of the SQL layer: every read answers the text and then
// forgets it, so that a second read gives the empty text.
class ENode_ErrorStr final : public ENode_Str {
 public:
  explicit ENode_ErrorStr(String text) : ENode_Str(std::move(text)) { mStability = kStability_PerEvaluation; }
  smart_ptr<I_Node> Clone() const override { return new ENode_ErrorStr(*this); }

 private:
  ENode_ErrorStr(ENode_ErrorStr const&) = default;
  void AfterRead() override;
};

// UTF-8 bytes kept as they are; read as a number they are hexadecimal digits.
class ENode_Str_UTF8 final : public ENode_Const {
 public:
  explicit ENode_Str_UTF8(std::string bytes);
  smart_ptr<I_Node> Clone() const override { return new ENode_Str_UTF8(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // The bytes decoded as UTF-8.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

  std::string const& get_Utf8Bytes() const { return mBytes; }

 private:
  ENode_Str_UTF8(ENode_Str_UTF8 const&) = default;

  std::string mBytes;
};

// A hexadecimal literal: the digits as written and the bytes they stand for.
// Read as text, the bytes are UTF-16 code units in the machine's order.
class ENode_HexStr : public ENode_Const {
 public:
  // Characters other than hexadecimal digits are skipped; a lone last digit
  // is dropped.
  explicit ENode_HexStr(std::string hexText);
  smart_ptr<I_Node> Clone() const override { return new ENode_HexStr(*this); }

  int32_t get_Long(uint32_t record) override;
  // The 64 bits of get_Number, as an unsigned number's: above 2^63 - 1 they
  // read as a negative number.
  int64_t get_LLong(uint32_t record) override;
  // The whole number, whatever its length.
  double get_Double(uint32_t record) override;
  // The number the digits spell; one beyond 64 bits reads as 2^64 - 1 and
  // sets `beyond`.
  uint64_t get_Number(bool* beyond = nullptr) const;
  // Never null, also for no bytes: null would say the node holds none.
  uint8_t const* get_Bytes(uint32_t) override { return mBytes.empty() ? &kNoBytes : mBytes.data(); }
  // Copies up to 2 * capacity bytes; an odd count ends in a unit whose high
  // byte is zero.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // The units CopyString gives, the odd last byte's one too: IN and
  // BETWEEN read the text here, the comparison operators there.
  String get_String(uint32_t record, int32_t maxLength) override;
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  // A nullable binary value of the class's value type holding the bytes.
  smart_ptr<I_Value> get_Value() override;
  // A FixedBinary or VarBinary literal's column is of its type and as long
  // as its bytes (at least 1).
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  void PrintSelf(I_OStream& stream) override;

  uint32_t get_ByteCount() const { return static_cast<uint32_t>(mBytes.size()); }
  std::string const& get_HexText() const { return mHexText; }

 protected:
  ENode_HexStr(ENode_HexStr const&) = default;
  virtual char const* PrintName() const { return "ENode_HexStr"; }

  std::string mHexText;
  std::vector<uint8_t> mBytes;

 private:
  static constexpr uint8_t kNoBytes = 0;
};

#define TQR_ENODE_BINARY_CLASS(Name, ValueType)                                                       \
  class Name final : public ENode_HexStr {                                                            \
   public:                                                                                            \
    explicit Name(std::string hexText) : ENode_HexStr(std::move(hexText)) { mValueType = ValueType; } \
    smart_ptr<I_Node> Clone() const override { return new Name(*this); }                              \
                                                                                                      \
   private:                                                                                           \
    Name(Name const&) = default;                                                                      \
    char const* PrintName() const override { return #Name; }                                          \
  };

TQR_ENODE_BINARY_CLASS(ENode_FixedBinary, kTypeFixedBinary)
TQR_ENODE_BINARY_CLASS(ENode_VarBinary, kTypeVarBinary)
TQR_ENODE_BINARY_CLASS(ENode_Blob, kTypeBLOB)
TQR_ENODE_BINARY_CLASS(ENode_BlobPicture, kTypePicture)

#undef TQR_ENODE_BINARY_CLASS

// Bytes held as a value, a user variable's or a column of NEW's: read as a
// text they are the text of a binary value, as a binary column's or a bound
// value's bytes are, where a literal's pair into UTF-16 units.
class ENode_HeldBytes final : public ENode_HexStr {
 public:
  explicit ENode_HeldBytes(std::string hexText) : ENode_HexStr(std::move(hexText)) {}
  smart_ptr<I_Node> Clone() const override { return new ENode_HeldBytes(*this); }

  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;

 private:
  ENode_HeldBytes(ENode_HeldBytes const&) = default;
  char const* PrintName() const override { return "ENode_HeldBytes"; }
};

}  // namespace tqr
