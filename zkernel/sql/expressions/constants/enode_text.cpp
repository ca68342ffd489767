#include "zkernel/sql/expressions/constants/enode_text.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/constants/literal_text.h"
#include "zkernel/text/strings/utf8_text.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

std::u16string_view View(String const& text) {
  return std::u16string_view(text.c_str(), static_cast<size_t>(text.length()));
}

// One line: the name, "( '", the text, "' )".
void PrintQuoted(I_OStream& stream, char const* name, String const& text) {
  String line(name);
  line += "( '";
  line += text;
  line += "' )";
  PrintNodeText(stream, line);
}

void PrintQuoted(I_OStream& stream, char const* name, std::string const& bytes) {
  stream.WriteIndent();
  stream.put(name);
  stream.put("( '");
  stream.put(bytes.data(), static_cast<int>(bytes.size()));
  stream.put("' )");
  stream.put('\n');
}

}  // namespace

// ---- UTF-16 strings

ENode_Str::ENode_Str(String text) : ENode_Const(kENode_StringConst), mText(std::move(text)) {
  mResultType = kResult_STRING;
  mValueType = kTypeString;
  mStringKind = kStringKind_Fixed;
  mStringLength = mText.length();
}

ENode_Str::ENode_Str(char16_t const* text, int32_t length) : ENode_Str(String(text, length)) {}

ENode_Str::ENode_Str(std::string const& utf8) : ENode_Str(toString(utf8)) {}

// Only the length is kept: a declared length says how long a text may grow,
// and reserving it up front would let a declaration claim any amount of memory.
ENode_Str::ENode_Str(int32_t length) : ENode_Str(String()) {
  mStringLength = std::max(length, 0);
}

int32_t ENode_Str::get_Long(uint32_t) {
  const int32_t value = StartsWithTrue(View(mText)) ? 1 : mText.parseInt();
  AfterRead();
  return value;
}

int64_t ENode_Str::get_LLong(uint32_t) {
  const int64_t value = StartsWithTrue(View(mText)) ? 1 : mText.parseLLong();
  AfterRead();
  return value;
}

double ENode_Str::get_Double(uint32_t) {
  const double value = StartsWithTrue(View(mText)) ? 1.0 : mText.parseDouble();
  AfterRead();
  return value;
}

char16_t* ENode_Str::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  char16_t* end = CopyUnits(mText.c_str(), mText.length(), buffer, capacity);
  AfterRead();
  return end;
}

String ENode_Str::get_String(uint32_t, int32_t maxLength) {
  String text = FirstUnits(mText, maxLength);
  AfterRead();
  return text;
}

void ENode_Str::put_String(String const& value) {
  mText = value;
  mIsNull = false;
  mStringLength = mText.length();
}

void ENode_Str::Assign(smart_ptr<I_ENode> node) {
  if (!node) {
    mIsNull = true;
    return;
  }
  String text = node->get_String(0, -1);
  mIsNull = node->get_IsNull();
  if (mIsNull) return;
  mText = std::move(text);
  mStringLength = mText.length();
}

smart_ptr<I_Value> ENode_Str::get_Value() {
  smart_ptr<I_Value> value(
      internal::CreateValue_String(internal::kValueNullable, mText.length(), smart_ptr<I_Localizable>()));
  value->put_String(mText);
  value->put_IsNull(mIsNull);
  return value;
}

void ENode_Str::PrintSelf(I_OStream& stream) {
  PrintQuoted(stream, PrintName(), mText);
}

void ENode_ErrorStr::AfterRead() {
  mText.clear();
  mStringLength = 0;
}

// ---- UTF-8 bytes

ENode_Str_UTF8::ENode_Str_UTF8(std::string bytes)
    : ENode_Const(kENode_StringConst), mBytes(std::move(bytes)) {
  mResultType = kResult_STRING;
  mValueType = kTypeFixedBinary;
  mStringKind = kStringKind_Fixed;
  mStringLength = static_cast<int32_t>(mBytes.size());
}

int32_t ENode_Str_UTF8::get_Long(uint32_t) {
  return static_cast<int32_t>(ParseHexULongText(mBytes));
}

int64_t ENode_Str_UTF8::get_LLong(uint32_t) {
  return ParseHexULongText(mBytes);
}

double ENode_Str_UTF8::get_Double(uint32_t) {
  return ParseHexULongText(mBytes);
}

char16_t* ENode_Str_UTF8::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  String text = toString(mBytes);
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_Str_UTF8::get_String(uint32_t, int32_t maxLength) {
  return FirstUnits(toString(mBytes), maxLength);
}

smart_ptr<I_Value> ENode_Str_UTF8::get_Value() {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeString, internal::kValueNullable));
  if (mIsNull) return value;
  value->put_CompareType(BinaryCompare);
  value->put_Allocated(static_cast<uint32_t>(mBytes.size()) * 2 + 2);
  value->put_String(mBytes.data(), mBytes.data() + mBytes.size());
  return value;
}

void ENode_Str_UTF8::PrintSelf(I_OStream& stream) {
  PrintQuoted(stream, "ENode_Str_UTF8", mBytes);
}

// ---- Hexadecimal literals

ENode_HexStr::ENode_HexStr(std::string hexText)
    : ENode_Const(kENode_StringConst), mHexText(std::move(hexText)) {
  mResultType = kResult_STRING;
  mValueType = kTypeFixedBinary;
  mStringKind = kStringKind_Fixed;
  auto length = static_cast<uint32_t>(mHexText.size());
  std::unique_ptr<uint8_t[]> bytes(DataFromHexString(mHexText.c_str(), length));
  if (bytes) mBytes.assign(bytes.get(), bytes.get() + length);
  mStringLength = static_cast<int32_t>(mBytes.size());
}

int32_t ENode_HexStr::get_Long(uint32_t) {
  return static_cast<int32_t>(ParseHexULongText(mHexText));
}

int64_t ENode_HexStr::get_LLong(uint32_t) {
  return static_cast<int64_t>(get_Number());
}

double ENode_HexStr::get_Double(uint32_t) {
  return ParseHexRealText(mHexText);
}

uint64_t ENode_HexStr::get_Number(bool* beyond) const {
  return ParseHexULLongText(mHexText, beyond);
}

char16_t* ENode_HexStr::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 0) return nullptr;
  const size_t n = std::min(mBytes.size(), static_cast<size_t>(capacity) * 2);
  const size_t units = (n + 1) / 2;
  // The buffer holds capacity + 1 units: room for the bytes, the zero high
  // byte of an odd count and the terminating unit.
  std::memset(buffer, 0, (units + 1) * sizeof(char16_t));
  if (n > 0) std::memcpy(buffer, mBytes.data(), n);
  return buffer + units;
}

String ENode_HexStr::get_String(uint32_t, int32_t maxLength) {
  size_t n = mBytes.size();
  if (maxLength >= 0 && static_cast<size_t>(maxLength) * 2 <= n) n = static_cast<size_t>(maxLength) * 2;
  const size_t units = (n + 1) / 2;
  std::u16string text(units, u'\0');
  if (n > 0) std::memcpy(text.data(), mBytes.data(), n);
  return String(text.data(), static_cast<int>(units));
}

uint32_t ENode_HexStr::get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) {
  // A text column would pair the bytes into UTF-16 units, where the literal
  // shown without a table gives them as they are.
  if (mValueType != kTypeFixedBinary && mValueType != kTypeVarBinary)
    return ENode_Const::get_StorageValueType(length, properties);
  if (length) *length = std::max(get_ByteCount(), 1u);
  return mValueType;
}

smart_ptr<I_Value> ENode_HexStr::get_Value() {
  uint8_t const* first = mBytes.data();
  uint8_t const* last = first + mBytes.size();
  smart_ptr<I_Value> value;
  switch (mValueType) {
    case kTypeVarBinary:
      value = new Value_varbinary_null(first, last);
      break;
    case kTypePicture:
      value = new Value_picture_raw_null(first, last);
      break;
    default:
      value = new Value_fixedbinary_null(first, last);
      break;
  }
  value->put_IsNull(mIsNull);
  return value;
}

char16_t* ENode_HeldBytes::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  String const text = get_Value()->get_String(-1);
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_HeldBytes::get_String(uint32_t, int32_t maxLength) {
  return FirstUnits(get_Value()->get_String(-1), maxLength);
}

void ENode_HexStr::PrintSelf(I_OStream& stream) {
  PrintQuoted(stream, PrintName(), mHexText);
}

}  // namespace tqr
