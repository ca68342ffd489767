#include "zkernel/sql/functions/strings/text_ciphers.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/encoding/base64.h"
#include "zshared/foundation/encoding/bit_string.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/md5.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

constexpr uint32_t kBlock = 8;
constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// The cipher of a password: null for an empty password.
smart_ptr<I_Encryptor> CipherOf(String const& password, I_Encryptor::EDirection direction) {
  char const* const utf8 = password.getBufferUtf8();
  size_t const size = std::strlen(utf8);
  if (size == 0) return nullptr;
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<unsigned char const*>(utf8), size, digest);
  smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(digest, sizeof digest));
  OPENSSL_cleanse(digest, sizeof digest);
  return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, std::move(key), direction));
}

void XorBlock(uint8_t* target, uint8_t const* other) {
  for (uint32_t i = 0; i < kBlock; ++i) target[i] ^= other[i];
}

// The text of a node as a String: the argument's text, or false for NULL.
bool ReadText(I_ENode& argument, uint32_t record, String& text) {
  text = argument.get_String(record, -1);
  return !argument.get_IsNull();
}

}  // namespace

String EncipherText(String const& text, String const& password) {
  smart_ptr<I_Encryptor> const cipher = CipherOf(password, I_Encryptor::kEncrypt);
  if (!cipher) return String();
  // Every byte of the UTF-8 form: measured as a C string, it ended at a zero
  // character, and DECODE gave back only the text before it.
  StFromUTF16 const utf8Form(text, "UTF-8");
  char const* const utf8 = utf8Form.c_str();
  auto const size = static_cast<size_t>(utf8Form.length());
  size_t const pad = kBlock - size % kBlock;
  std::string bytes(kBlock + size + pad, '\0');
  auto* const data = reinterpret_cast<uint8_t*>(bytes.data());
  if (RAND_bytes(data, kBlock) != 1)
    throw xEncryptionError(ERR_ENCRYPTION_ERROR, "no random bytes for the initialisation vector");
  std::memcpy(data + kBlock, utf8, size);
  std::memset(data + kBlock + size, static_cast<int>(pad), pad);
  // CBC: each block is mixed with the cipher text before it (the vector for the first).
  for (size_t at = kBlock; at < bytes.size(); at += kBlock) {
    XorBlock(data + at, data + at - kBlock);
    cipher->ProcessBlockInPlace(data + at);
  }
  return DataToBase64(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
}

bool DecipherText(String const& form, String const& password, String& text) {
  smart_ptr<I_Encryptor> const cipher = CipherOf(password, I_Encryptor::kDecrypt);
  if (!cipher) return false;
  std::string bytes;
  try {
    bytes = DataFromBase64AsStdString(form.getBufferUtf8());
  } catch (xException const&) {
    return false;  // not a text that ENCODE makes
  }
  if (bytes.size() < 2 * kBlock || bytes.size() % kBlock != 0) return false;
  auto* const data = reinterpret_cast<uint8_t*>(bytes.data());
  // Last block first, so that each block still has its predecessor's cipher text.
  for (size_t at = bytes.size() - kBlock; at >= kBlock; at -= kBlock) {
    cipher->ProcessBlockInPlace(data + at);
    XorBlock(data + at, data + at - kBlock);
  }
  uint8_t const pad = data[bytes.size() - 1];
  if (pad == 0 || pad > kBlock) return false;
  for (size_t i = bytes.size() - pad; i < bytes.size(); ++i)
    if (data[i] != pad) return false;
  text = String(bytes.data() + kBlock, static_cast<int>(bytes.size() - kBlock - pad), "UTF-8");
  return true;
}

// ---- ENCODE and DECODE

ENode_Func_Encode::ENode_Func_Encode() {
  Describe("ENCODE", kFuncCat_String, 2, 2, u"Str, Password",
           u"Returns Str encoded with Password using BlowFish algorithm.");
}

int32_t ENode_Func_Encode::CalcStringLength(uint32_t record) {
  int64_t const units = mArgCount == 0 ? 0 : std::max(Arg(1).get_MaxStringLength(record), 0);
  int64_t const bytes = kBlock + (3 * units / kBlock + 1) * kBlock;
  return static_cast<int32_t>(std::min<int64_t>((bytes + 2) / 3 * 4, INT32_MAX));
}

bool ENode_Func_Encode::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  String text;
  String password;
  if (!ReadText(Arg(1), record, text) || !ReadText(Arg(2), record, password)) return false;
  if (password.length() == 0) return false;
  mResult = EncipherText(text, password);
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

ENode_Func_Decode::ENode_Func_Decode() {
  Describe("DECODE", kFuncCat_String, 2, 2, u"Str, Password", u"Returns decoded Str with Password.");
}

bool ENode_Func_Decode::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  String form;
  String password;
  if (!ReadText(Arg(1), record, form) || !ReadText(Arg(2), record, password)) return false;
  if (!DecipherText(form, password, mResult)) return false;
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

// ---- MD5

ENode_Func_MD5::ENode_Func_MD5() {
  Describe("MD5", kFuncCat_String, 1, 1, u"Str", u"Returns MD-hash of Str.");
}

bool ENode_Func_MD5::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  I_ENode& argument = Arg(1);
  if (HoldsRawBytes(argument)) {
    // The digest of the bytes themselves: read as a text they would be taken
    // for characters and hashed in another form.
    mScratch.resize(RawBytesCapacity(argument));
    ByteRun const run = ReadRawBytes(argument, record, mScratch.data());
    if (run.mIsNull) return false;
    uint8_t digest[16];
    Md5Digest(run.mData, run.mSize, digest);
    static constexpr char16_t kLowerDigits[] = u"0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
      mDigits[2 * i] = kLowerDigits[digest[i] >> 4];
      mDigits[2 * i + 1] = kLowerDigits[digest[i] & 0xF];
    }
    result = std::u16string_view(mDigits, 32);
    return true;
  }
  String text;
  if (!ReadText(argument, record, text)) return false;
  char digits[32];
  GetMD5(text, digits);
  for (int i = 0; i < 32; ++i)
    mDigits[i] =
        static_cast<char16_t>(digits[i] >= 'A' && digits[i] <= 'F' ? digits[i] - 'A' + 'a' : digits[i]);
  result = std::u16string_view(mDigits, 32);
  return true;
}

// ---- FromBin and ToBin

ENode_Func_FromBin::ENode_Func_FromBin() {
  Describe("FromBin", kFuncCat_String, 1, 1, u"Str", u"Returns '011010100' representation of binary data.");
}

int32_t ENode_Func_FromBin::CalcStringLength(uint32_t record) {
  return mArgCount == 0
             ? 0
             : static_cast<int32_t>(std::min<int64_t>(16LL * Arg(1).get_MaxStringLength(record), INT32_MAX));
}

bool ENode_Func_FromBin::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  I_ENode& argument = Arg(1);
  int32_t held = 0;
  uint8_t const* bytes = ReadHeldBytes(argument, record, held);
  uint32_t count = 0;
  if (bytes) {
    if (argument.get_IsNull()) return false;
    count = static_cast<uint32_t>(held);
  } else {
    if (!mText.Read(argument, record)) return false;
    bytes = reinterpret_cast<uint8_t const*>(mText.data());
    count = static_cast<uint32_t>(mText.length()) * 2;
  }
  uint32_t length = count;
  DataToBinString(bytes, mResult.Reserve(8LL * count), length);
  mResult.put_Length(static_cast<int32_t>(8 * count));
  result = mResult.view();
  return true;
}

ENode_Func_ToBin::ENode_Func_ToBin() {
  Describe("ToBin", kFuncCat_String, 1, 1, u"Str", u"Returns binary data from '011010100' representation.");
}

int32_t ENode_Func_ToBin::CalcStringLength(uint32_t record) {
  return mArgCount == 0 ? 0 : Arg(1).get_MaxStringLength(record) / 16;
}

bool ENode_Func_ToBin::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (!mText.Read(Arg(1), record)) return false;
  uint32_t length = static_cast<uint32_t>(mText.length());
  if (length % 16 != 0) return false;
  char16_t* const target = mResult.Reserve(length / 16);
  DataFromBinString(mText.data(), reinterpret_cast<uint8_t*>(target), length);
  mResult.put_Length(static_cast<int32_t>(length / 2));
  result = mResult.view();
  return true;
}

// ---- BINARY_LEFT

ENode_Func_BinaryLeft::ENode_Func_BinaryLeft() {
  Describe("BINARY_LEFT", kFuncCat_String, 2, 2, u"data, Len",
           u"Returns the leftmost len bytes from the data in the HEX form.");
}

ENode_Func_BinaryLeft::ENode_Func_BinaryLeft(ENode_Func_BinaryLeft const& other)
    : I_Unknown(other), StringFunctionNode(other) {}

smart_ptr<I_ENode> ENode_Func_BinaryLeft::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> replaced = StringFunctionNode::Preprocess_alg(environment);
  mBlob = mArgCount >= 1 ? dynamic_cast<ENode_BlobField*>(get_Arg(1)) : nullptr;
  return replaced;
}

bool ENode_Func_BinaryLeft::ReadBlob(uint32_t record, int64_t limit) {
  // The column node finds the record (of a joined row, or a trigger's NEW
  // values) and gives the reference its value holds; only the leading
  // bytes of the data behind it are read.
  uint32_t const reference = mBlob->LoadReference(record);
  if (mBlob->get_IsNull()) return false;
  int64_t count = mBlob->DataSizeAt(reference);
  if (limit >= 0) count = std::min(count, limit);
  mBytes.assign(static_cast<size_t>(count), '\0');
  mBytes.resize(mBlob->ReadLeadingDataAt(reference, mBytes.data(), static_cast<uint32_t>(count)));
  return true;
}

bool ENode_Func_BinaryLeft::HexOfData(uint32_t record, int64_t limit) {
  I_ENode& argument = Arg(1);
  uint8_t const* bytes = nullptr;
  int64_t count = 0;
  smart_ptr<I_Value> value;
  if (mBlob) {
    if (!ReadBlob(record, limit)) return false;
    bytes = reinterpret_cast<uint8_t const*>(mBytes.data());
    count = static_cast<int64_t>(mBytes.size());
  } else if (int32_t held = 0; (bytes = ReadHeldBytes(argument, record, held)) != nullptr) {
    if (argument.get_IsNull()) return false;
    count = held;
  } else {
    argument.LoadValue(record);
    value = argument.get_Value();
    if (!value || value->get_IsNull()) return false;
    bytes = reinterpret_cast<uint8_t const*>(value->begin());
    count = value->get_ByteLength();
  }
  if (limit >= 0) count = std::min(count, limit);
  char16_t* const target = mResult.Reserve(2 * count);
  for (int64_t i = 0; i < count; ++i) {
    target[2 * i] = kHexDigits[bytes[i] >> 4];
    target[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
  }
  mResult.put_Length(static_cast<int32_t>(2 * count));
  return true;
}

int32_t ENode_Func_BinaryLeft::CalcStringLength(uint32_t record) {
  if (mArgCount == 0) return 0;
  if (mBlob) {
    // Two digits a byte, without reading the data.
    int64_t const digits = 2 * int64_t{std::max(mBlob->CalcStringLength(record), 0)};
    return static_cast<int32_t>(std::min<int64_t>(digits, INT32_MAX));
  }
  if (!HexOfData(record, -1)) return 0;
  return mResult.length();
}

bool ENode_Func_BinaryLeft::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  int32_t const length = LengthArgument(Arg(2), record);
  if (Arg(2).get_IsNull()) return false;
  if (length < 0) {
    result = {};
    return true;
  }
  int64_t const limit = bound >= 0 && bound < length ? bound : length;
  if (!HexOfData(record, limit)) return false;
  result = mResult.view();
  return true;
}

void RegisterTextCipherClasses() {
  SetFuncClassMaker("ENode_Func_Encode", &MakeForCatalogue<ENode_Func_Encode>);
  SetFuncClassMaker("ENode_Func_Decode", &MakeForCatalogue<ENode_Func_Decode>);
  SetFuncClassMaker("ENode_Func_MD5", &MakeForCatalogue<ENode_Func_MD5>);
  SetFuncClassMaker("ENode_Func_FromBin", &MakeForCatalogue<ENode_Func_FromBin>);
  SetFuncClassMaker("ENode_Func_ToBin", &MakeForCatalogue<ENode_Func_ToBin>);
  SetFuncClassMaker("ENode_Func_BinaryLeft", &MakeForCatalogue<ENode_Func_BinaryLeft>);
}

}  // namespace tqr
