#include "zshared/values/raw/value_raw.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/varint.h"
#include "zshared/values/raw/raw_format.h"

namespace tqr {

namespace {

uint32_t ReadKeyLength(const uint8_t* key, uint32_t* length) {
  if ((key[0] & 0x80) == 0) {
    *length = key[0];
    return 1;
  }
  return GetVarInt32_(key, length);
}

}  // namespace

Value_Raw_imp::Value_Raw_imp(uint32_t reservation, unsigned storagePrefix)
    : mStoragePrefix(static_cast<uint8_t>(storagePrefix)) {
  AllocateExactly(reservation);
}

Value_Raw_imp::Value_Raw_imp(const uint8_t* first, const uint8_t* last) {
  const auto size = static_cast<uint32_t>(last - first);
  AllocateExactly(size);
  if (size) std::memcpy(mBuffer.get(), first, size);
  mDataEnd = mBuffer.get() + size;
}

Value_Raw_imp::Value_Raw_imp(const Value_Raw_imp& other)
    : UnknownImpl(other),
      mIsNullable(other.mIsNullable),
      mIsNull(other.mIsNull),
      mIsRemote(other.mIsRemote),
      mStoragePrefix(other.mStoragePrefix) {
  AllocateExactly(other.get_Allocated());
  const uint32_t length = other.get_Length();
  if (length) std::memcpy(mBuffer.get(), other.mBuffer.get(), length);
  mDataEnd = mBuffer.get() + length;
}

const INTERFACE_ITEM* Value_Raw_imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                          {kIID_I_ValueBinary, FaceOffset<I_ValueBinary>(this)},
                                          {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                          {0, 0}};
  return kTable;
}

void Value_Raw_imp::FreeBuffer() {
  mBuffer.reset();
  mReserveEnd = mDataEnd = nullptr;
}

void Value_Raw_imp::AllocateExactly(uint32_t size) {
  FreeBuffer();
  if (size == 0) return;
  mBuffer = std::make_unique<uint8_t[]>(size);
  mReserveEnd = mBuffer.get() + size;
  mDataEnd = mBuffer.get();
}

uint8_t* Value_Raw_imp::ResetBuffer(uint32_t size) {
  AllocateExactly(size);
  mDataEnd = mReserveEnd;
  return mBuffer.get();
}

void Value_Raw_imp::SetEmptyNull() {
  mIsNull = true;
  mDataEnd = mBuffer.get();
  if (mBuffer) mBuffer[0] = 0;
}

smart_ptr<I_Value> Value_Raw_imp::FinishClone(Value_Raw_imp* copy, bool copyData) const {
  smart_ptr<I_Value> result(copy);
  if (!copyData) copy->put_IsNull(true);
  copy->put_IsRemote(mIsRemote);
  return result;
}

bool Value_Raw_imp::put_Allocated(uint32_t size) {
  const uint32_t reservation = get_Allocated();
  if (size == reservation) return true;
  const uint32_t kept = std::min(size, get_Length());
  std::unique_ptr<uint8_t[]> fresh = size ? std::make_unique<uint8_t[]>(size) : nullptr;
  if (kept) std::memcpy(fresh.get(), mBuffer.get(), kept);
  mBuffer = std::move(fresh);
  mReserveEnd = mBuffer ? mBuffer.get() + size : nullptr;
  mDataEnd = mBuffer ? mBuffer.get() + kept : nullptr;
  return size > reservation || kept == size;
}

void Value_Raw_imp::put_ByteLength(uint32_t length) {
  length = std::min(length, get_Allocated());
  mDataEnd = mBuffer.get() + length;
  if (get_Type() == kTypeFixedBinary && mDataEnd) std::fill(mDataEnd, mReserveEnd, uint8_t{0});
}

uint32_t Value_Raw_imp::put_Length(uint32_t length) {
  length = std::min(length, get_Allocated());
  mDataEnd = mBuffer.get() + length;
  return length;
}

uint32_t Value_Raw_imp::get_ByteLengthForIndex() const {
  return get_Length() + rawformat::VarIntSize(get_Length());
}

void Value_Raw_imp::put_IsNull(bool isNull) {
  mIsNull = isNull;
  if (isNull) SetEmptyNull();
}

uint32_t Value_Raw_imp::CopyData(uint8_t* buffer, uint32_t size) const {
  if (!buffer || size == 0) return 0;
  const uint32_t count = std::min(size, get_Length());
  if (count) std::memcpy(buffer, mBuffer.get(), count);
  return count;
}

void Value_Raw_imp::put_Data(const uint8_t* bytes, uint32_t size) {
  if (!bytes || size == 0) {
    SetEmptyNull();
    return;
  }
  mIsNull = false;
  const uint32_t oldLength = get_Length();
  const uint32_t count = std::min(size, get_Allocated());
  if (count == 0) return;
  std::memmove(mBuffer.get(), bytes, count);
  mDataEnd = mBuffer.get() + count;
  if (oldLength > count) std::fill(mBuffer.get() + count, mBuffer.get() + oldLength, uint8_t{0});
}

void Value_Raw_imp::Assign(const I_Value& source) {
  if (source.get_IsNull()) {
    SetEmptyNull();
    return;
  }
  mIsNull = false;
  if (source.get_Type() == get_Type()) {
    const auto* first = reinterpret_cast<const uint8_t*>(source.begin());
    put_Data(first, static_cast<uint32_t>(source.end() - source.begin()));
    return;
  }
  if (!ConvertValue(source.get_Type(), get_Type(), &source, this)) ThrowNotConvertible(source, *this);
}

int Value_Raw_imp::CompareBytes(const uint8_t* a, uint32_t lengthA, const uint8_t* b, uint32_t lengthB) {
  const uint32_t common = std::min(lengthA, lengthB);
  // Whole equal words are skipped first; the deciding bytes compare one by one.
  uint32_t i = 0;
  for (; i + 4 <= common; i += 4) {
    uint32_t wordA, wordB;
    std::memcpy(&wordA, a + i, 4);
    std::memcpy(&wordB, b + i, 4);
    if (wordA != wordB) break;
  }
  for (; i < common; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (lengthA == lengthB) return 0;
  return lengthA < lengthB ? -1 : 1;
}

int Value_Raw_imp::Compare(const I_Value& other, COMPARE_TYPE) const {
  if (mIsNullable) {
    const bool thisNull = get_IsNull(), otherNull = other.get_IsNull();
    if (thisNull || otherNull) return thisNull == otherNull ? 0 : (thisNull ? -1 : 1);
  }
  return CompareBytes(mBuffer.get(), get_Length(), reinterpret_cast<const uint8_t*>(other.begin()),
                      static_cast<uint32_t>(other.end() - other.begin()));
}

uint32_t Value_Raw_imp::CopyToIndex(void* key, bool) const {
  auto* out = static_cast<uint8_t*>(key);
  const uint32_t length = get_Length();
  const int head = PutVarInt64(out, length);
  if (length) std::memcpy(out + head, mBuffer.get(), length);
  return head + length;
}

void Value_Raw_imp::CopyFromIndex(const void* key, bool) {
  const auto* in = static_cast<const uint8_t*>(key);
  uint32_t length = 0;
  const uint32_t head = ReadKeyLength(in, &length);
  const uint32_t count = std::min(length, get_Allocated());
  if (count) std::memcpy(mBuffer.get(), in + head, count);
  mDataEnd = mBuffer.get() + count;
  mIsNull = false;
}

int Value_Raw_imp::CompareToIndexValue(const I_Value* value, const void* key, uint32_t, bool) const {
  const auto* in = static_cast<const uint8_t*>(key);
  uint32_t length = 0;
  const uint32_t head = ReadKeyLength(in, &length);
  return CompareBytes(reinterpret_cast<const uint8_t*>(value->begin()),
                      static_cast<uint32_t>(value->end() - value->begin()), in + head, length);
}

int Value_Raw_imp::CompareIndexValues(const void* keyA, const void* keyB, bool) const {
  const auto* a = static_cast<const uint8_t*>(keyA);
  const auto* b = static_cast<const uint8_t*>(keyB);
  uint32_t lengthA = 0, lengthB = 0;
  const uint32_t headA = ReadKeyLength(a, &lengthA);
  const uint32_t headB = ReadKeyLength(b, &lengthB);
  return CompareBytes(a + headA, lengthA, b + headB, lengthB);
}

char* Value_Raw_imp::get_String(char* buffer, int max) const {
  if (!buffer || max < 1) return buffer;
  const uint32_t count = std::min(static_cast<uint32_t>(max), get_Length());
  if (count) std::memcpy(buffer, mBuffer.get(), count);
  return buffer + count;
}

char16_t* Value_Raw_imp::get_String(char16_t* buffer, int max) const {
  return reinterpret_cast<char16_t*>(get_String(reinterpret_cast<char*>(buffer), max));
}

String Value_Raw_imp::get_String(int limit) const {
  const int length = static_cast<int>(get_Length());
  const int count = limit < 0 ? length : std::min(limit, length);
  return String(reinterpret_cast<const char*>(mBuffer.get()), count);
}

void Value_Raw_imp::put_String(const char* first, const char* last) {
  if (first && !last) last = first + std::strlen(first);
  put_Data(reinterpret_cast<const uint8_t*>(first), first ? static_cast<uint32_t>(last - first) : 0);
}

void Value_Raw_imp::put_String(const char16_t* first, const char16_t* last) {
  // The units' memory is taken as bytes, up to the first zero byte.
  const auto* bytes = reinterpret_cast<const char*>(first);
  put_String(bytes, last ? reinterpret_cast<const char*>(last) : nullptr);
}

void Value_Raw_imp::put_String(const String& text) {
  if (text.isSingleByte()) {
    const char* bytes = text.getBufferA();
    put_String(bytes, bytes ? bytes + std::strlen(bytes) : nullptr);
  } else {
    put_String(text.c_str(), text.c_str() ? text.c_str() + text.length() : nullptr);
  }
}

void Value_Raw_imp::ToBinaryRepresentation(char* bytes) const {
  const uint32_t length = get_Length();
  std::memcpy(bytes, &length, rawformat::kDiskLengthBytes);
  if (length) std::memcpy(bytes + rawformat::kDiskLengthBytes, mBuffer.get(), length);
}

void Value_Raw_imp::FromBinaryRepresentation(const char* bytes) {
  FreeBuffer();
  uint32_t length = 0;
  std::memcpy(&length, bytes, rawformat::kDiskLengthBytes);
  if (length == 0) {
    mIsNull = true;
    return;
  }
  // A length past any value's size means damaged bytes.
  if (length > rawformat::kMaxDiskBytes)
    throw xValueError(ERR_VALUE_INVALID, "stored bytes longer than any value");
  mIsNull = false;
  AllocateExactly(length);
  std::memcpy(mBuffer.get(), bytes + rawformat::kDiskLengthBytes, length);
  mDataEnd = mBuffer.get() + length;
}

void Value_Raw_imp::To(I_PacketSnd* packet, bool) const {
  OneParameter guard(packet);
  packet->put_BoolParam(mBuffer.get() == nullptr);
  if (!mBuffer) return;
  const uint32_t length = get_Length();
  packet->put_ULongParam(length);
  if (length) packet->put_BinaryParam(mBuffer.get(), length);
}

void Value_Raw_imp::From(I_PacketRcv* packet, bool) {
  FreeBuffer();
  if (packet->get_BoolParam()) {
    mIsNull = true;
    return;
  }
  mIsNull = false;
  const uint32_t length = packet->get_ULongParam();
  // The length comes from the peer: never allocate for bytes the packet lacks.
  if (length > packet->get_RemainingBytes())
    throw xValueError(ERR_VALUE_INVALID, "binary value longer than its packet");
  AllocateExactly(length);
  if (length) packet->get_BinaryParam(mBuffer.get(), length);
  mDataEnd = mBuffer.get() + length;
}

void Value_Raw_imp::Init() {
  if (!mBuffer) {
    SetEmptyNull();
    return;
  }
  std::fill(mBuffer.get(), mReserveEnd, uint8_t{'a'});
  mDataEnd = mReserveEnd;
  mIsNull = false;
}

void Value_Raw_imp::Increment() {
  if (!mBuffer) return;
  const auto first = static_cast<int8_t>(mBuffer[0]);
  const uint8_t next = first >= 'z' ? uint8_t{'a'} : static_cast<uint8_t>(mBuffer[0] + 1);
  std::fill(mBuffer.get(), mDataEnd, next);
}

}  // namespace tqr
