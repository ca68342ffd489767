// The string functions over the bytes of a value: enciphering with a
// password, the MD5 digest, bit-digit texts and the leading bytes as
// hexadecimal text. A NULL argument that is read gives NULL.
//
//   class                  display name  result
//   ENode_Func_Encode      ENCODE        the text enciphered with a password (form below)
//   ENode_Func_Decode      DECODE        the text ENCODE took in; NULL for a wrong password
//                                        or a text ENCODE did not make
//   ENode_Func_MD5         MD5           32 lower-case digits of the digest of the UTF-8 bytes,
//                                        or of a binary value's bytes as they are
//   ENode_Func_FromBin     FromBin       "0"/"1" per bit: a byte value's bytes, else the UTF-16
//                                        units low byte first (16 digits per unit)
//   ENode_Func_ToBin       ToBin         the inverse; NULL unless 16 digits per unit
//   ENode_Func_BinaryLeft  BINARY_LEFT   the first Len bytes as upper-case hexadecimal
//
// The enciphered form, as text so that it survives every text storage:
// Base64 (RFC 4648, no line breaks) of
//   bytes 0-7   a random initialisation vector
//   bytes 8-    Blowfish in CBC mode over the text's UTF-8 bytes, padded to
//               whole 8-byte blocks as PKCS #7 pads (1 to 8 bytes, each
//               holding the pad's length)
// keyed with the SHA-256 digest (32 bytes) of the whole password's UTF-8
// bytes. An empty password gives NULL.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/functions/strings/string_function_node.h"

namespace tqr {

class ENode_BlobField;

// The enciphered form of `text`, and back; Decipher answers false for a text
// that is not such a form under that password.
String EncipherText(String const& text, String const& password);
bool DecipherText(String const& form, String const& password, String& text);

class ENode_Func_Encode final : public StringFunctionNode {
 public:
  ENode_Func_Encode();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Encode(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }
  // Base64 of the vector and the padded UTF-8 bytes (at most 3 per unit).
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Encode(ENode_Func_Encode const&) = default;
  String mResult;
};

class ENode_Func_Decode final : public StringFunctionNode {
 public:
  ENode_Func_Decode();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Decode(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Decode(ENode_Func_Decode const&) = default;
  String mResult;
};

class ENode_Func_MD5 final : public StringFunctionNode {
 public:
  ENode_Func_MD5();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_MD5(*this); }
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  int32_t CalcStringLength(uint32_t) override { return 32; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_MD5(ENode_Func_MD5 const&) = default;
  char16_t mDigits[32] = {};
  // What a binary column's read copies its bytes into.
  std::vector<uint8_t> mScratch;
};

class ENode_Func_FromBin final : public StringFunctionNode {
 public:
  ENode_Func_FromBin();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_FromBin(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_FromBin(ENode_Func_FromBin const&) = default;
  CharBuffer mText;
  CharBuffer mResult;
};

class ENode_Func_ToBin final : public StringFunctionNode {
 public:
  ENode_Func_ToBin();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_ToBin(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_ToBin(ENode_Func_ToBin const&) = default;
  CharBuffer mText;
  CharBuffer mResult;
};

// The bytes of a byte value, else of the argument's value (its stored
// bytes); a negative Len gives the empty text, a NULL Len NULL.
class ENode_Func_BinaryLeft final : public StringFunctionNode {
 public:
  ENode_Func_BinaryLeft();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_BinaryLeft(*this); }
  // Notes a first argument that is a BLOB, Picture, Sound or Movie column:
  // only the leading bytes of its data are read, not the whole data.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_BinaryLeft(ENode_Func_BinaryLeft const& other);
  // The data's first `limit` bytes (-1: all) as hexadecimal into mResult;
  // false for NULL.
  bool HexOfData(uint32_t record, int64_t limit);
  // The column's data of the record the argument loaded, into mBytes;
  // false for NULL.
  bool ReadBlob(uint32_t record, int64_t limit);
  CharBuffer mResult;
  // The first argument when it is a BLOB-like column (the tree owns it),
  // else null. Not copied: a copy is preprocessed again.
  ENode_BlobField* mBlob = nullptr;
  std::vector<char> mBytes;
};

// Installs the catalogue's makers of this file's classes.
void RegisterTextCipherClasses();

}  // namespace tqr
