#include "zshared/foundation/streams/string_stream.h"

#include <string>

namespace tqr {

uint32_t String_Stream::AddRef() const { return ++mRefs; }

uint32_t String_Stream::Release() const {
  uint32_t left = --mRefs;
  if (left == 0) delete this;
  return left;
}

void* String_Stream::QueryInterface(uint32_t id) const {
  if (id == 1 || id == I_IStream::kInterfaceId) return const_cast<I_IStream*>(static_cast<const I_IStream*>(this));
  if (id == I_OStream::kInterfaceId) return const_cast<I_OStream*>(static_cast<const I_OStream*>(this));
  return nullptr;
}

uint32_t String_Stream::get_RefsCount() const { return mRefs; }

uint64_t String_Stream::get_ByteSize() const { return static_cast<uint64_t>(mString.length()); }

I_OStream& String_Stream::put(const char16_t* text, int length) {
  if (text) mString.append(text, length);
  return *this;
}

I_OStream& String_Stream::put(const char* text, int length) {
  if (text) mString += String(text, length);
  return *this;
}

I_OStream& String_Stream::put(char value) { return put(&value, 1); }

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

I_OStream& String_Stream::put(float value) { return put(static_cast<double>(value)); }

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
