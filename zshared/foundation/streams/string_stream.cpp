#include "zshared/foundation/streams/string_stream.h"

#include <string>

namespace tqr {

const INTERFACE_ITEM* String_Stream::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{I_IStream::kInterfaceId, FaceOffset<I_IStream>(this)},
                                         {I_OStream::kInterfaceId, FaceOffset<I_OStream>(this)},
                                         {0, 0}};
  return table;
}

uint64_t String_Stream::get_ByteSize() const {
  return static_cast<uint64_t>(mString.length());
}

I_OStream& String_Stream::put(const char16_t* text, int length) {
  if (text) mString.append(text, length);
  return *this;
}

I_OStream& String_Stream::put(const char* text, int length) {
  if (text) mString += String(text, length);
  return *this;
}

I_OStream& String_Stream::put(char value) {
  return put(&value, 1);
}

I_OStream& String_Stream::put(bool value) {
  mString.addInt(value ? 1 : 0);
  return *this;
}

I_OStream& String_Stream::put(uint8_t value) {
  mString.addInt(value);
  return *this;
}

I_OStream& String_Stream::put(int16_t value) {
  mString.addInt(value);
  return *this;
}

I_OStream& String_Stream::put(uint16_t value) {
  mString.addUInt(value);
  return *this;
}

I_OStream& String_Stream::put(int32_t value) {
  mString.addInt(value);
  return *this;
}

I_OStream& String_Stream::put(uint32_t value) {
  mString.addUInt(value);
  return *this;
}

I_OStream& String_Stream::put(int64_t value) {
  mString.addLLong(value);
  return *this;
}

I_OStream& String_Stream::put(uint64_t value) {
  mString.addULLong(value);
  return *this;
}

I_OStream& String_Stream::put(float value) {
  return put(static_cast<double>(value));
}

I_OStream& String_Stream::put(double value) {
  mString.addDouble(value);
  return *this;
}

I_OStream& String_Stream::IndentRight() {
  ++mIndent;
  return *this;
}

I_OStream& String_Stream::IndentLeft() {
  --mIndent;
  return *this;
}

I_OStream& String_Stream::WriteIndent() {
  for (int i = 0; i < mIndent && i < 63; ++i) mString += u'\t';
  return *this;
}

}  // namespace tqr
