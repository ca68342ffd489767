#include "zshared/values/compound/value_compound.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/compound/compound_format.h"
#include "zshared/values/core/varint.h"

namespace tqr {

namespace {

uint32_t FixedKeySize(const I_Value& value) {
  switch (value.get_Category()) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger:
    case VALUE_CATEGORY::Real:
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
    case VALUE_CATEGORY::DateTime:
    case VALUE_CATEGORY::Enum:
    case VALUE_CATEGORY::Money:
      return value.get_StorageSize();
    default:
      return 0;
  }
}

uint16_t LoadLength(const uint8_t* key) {
  return static_cast<uint16_t>(key[0] | (key[1] << 8));
}

}  // namespace

Value_Compound::Value_Compound(const smart_ptr<ValueArray>& templates) {
  AddClones(templates.get(), false);
}

Value_Compound::Value_Compound(const Value_Compound& other) : UnknownImpl(other) {
  AddClones(other.mItems.get(), false);
}

void Value_Compound::AddClones(const ValueArray* source, bool copyData) {
  const uint32_t count = source ? source->get_Count() : 0;
  mItems = smart_ptr<ValueArray>(new ValueArray(count > 10 ? count : 10));
  mFixedSizes.reserve(count);
  for (uint32_t i = 1; i <= count; ++i) {
    const smart_ptr<I_Value>& item = source->get_ItemAt(i);
    mItems->AddItem(item->Clone(copyData));
    mFixedSizes.push_back(FixedKeySize(*item));
    if (mFixedSizes.back() == 0) mVariable = true;
  }
  mEffective = count;
}

const INTERFACE_ITEM* Value_Compound::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                          {kIID_I_ValueCompound, FaceOffset<I_ValueCompound>(this)},
                                          {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Value> Value_Compound::Clone(bool copyData) const {
  auto* copy = new Value_Compound();
  smart_ptr<I_Value> result(copy);
  copy->AddClones(mItems.get(), copyData);
  return result;
}

uint32_t Value_Compound::get_Allocated() const {
  uint32_t sum = 0;
  for (uint32_t i = 1; i <= Count(); ++i) sum += Sub(i).get_Allocated();
  return sum;
}

uint32_t Value_Compound::get_ByteLength() const {
  uint32_t sum = 0;
  for (uint32_t i = 1; i <= Count(); ++i) sum += Sub(i).get_ByteLength();
  return sum;
}

uint32_t Value_Compound::get_ByteLengthForIndex() const {
  uint32_t sum = mVariable ? compoundformat::kLengthBytes : 0;
  for (uint32_t i = 1; i <= Count(); ++i) sum += Sub(i).get_ByteLengthForIndex();
  return sum;
}

bool Value_Compound::get_IsNullable() const {
  for (uint32_t i = 1; i <= Count(); ++i)
    if (!Sub(i).get_IsNullable()) return false;
  return true;
}

bool Value_Compound::get_IsNull() const {
  for (uint32_t i = 1; i <= Count(); ++i)
    if (Sub(i).get_IsNull()) return true;
  return false;
}

void Value_Compound::put_IsNull(bool isNull) {
  for (uint32_t i = 1; i <= Count(); ++i) Sub(i).put_IsNull(isNull);
}

bool Value_Compound::get_IsRemote() const {
  return Count() ? Sub(1).get_IsRemote() : false;
}

smart_ptr<I_Value> Value_Compound::get_SubValue(uint16_t index) {
  return index >= 1 && index <= Count() ? mItems->get_ItemAt(index) : smart_ptr<I_Value>();
}

smart_ptr<const I_Value> Value_Compound::get_SubValue(uint16_t index) const {
  return index >= 1 && index <= Count() ? smart_ptr<const I_Value>(mItems->get_ItemAt(index).get())
                                        : smart_ptr<const I_Value>();
}

const I_ValueCompound& Value_Compound::PeerOf(const I_Value& other, uint32_t count) {
  const auto* peer = static_cast<const I_ValueCompound*>(other.QueryInterface(kIID_I_ValueCompound));
  if (!peer || peer->get_SubValueCount() < count)
    throw xValueError(ERR_VALUE_INVALID, "compound value of another shape");
  return *peer;
}

void Value_Compound::Assign(const I_Value& source) {
  const I_ValueCompound& peer = PeerOf(source, Count());
  for (uint32_t i = 1; i <= Count(); ++i) Sub(i).Assign(*peer.get_SubValue(static_cast<uint16_t>(i)));
}

int Value_Compound::Compare(const I_Value& other, COMPARE_TYPE type) const {
  const I_ValueCompound& peer = PeerOf(other, Count());
  for (uint32_t i = 1; i <= Count(); ++i)
    if (int r = Sub(i).Compare(*peer.get_SubValue(static_cast<uint16_t>(i)), type)) return r;
  return 0;
}

uint32_t Value_Compound::SubKeyLength(uint32_t i, const uint8_t* key) const {
  if (const uint32_t fixed = mFixedSizes[i - 1]) return fixed;
  // A variable sub-key states its own length at its start.
  switch (Sub(i).get_Category()) {
    case VALUE_CATEGORY::String:
      return 1u + key[0];
    case VALUE_CATEGORY::Compound:
      return compoundformat::kLengthBytes + LoadLength(key);
    default: {
      uint32_t length = 0;
      const uint32_t head = (key[0] & 0x80) ? GetVarInt32_(key, &length) : (length = key[0], 1u);
      return head + length;
    }
  }
}

uint32_t Value_Compound::CopyToIndex(void* key, bool swap) const {
  auto* start = static_cast<uint8_t*>(key);
  uint8_t* at = start + (mVariable ? compoundformat::kLengthBytes : 0);
  for (uint32_t i = 1; i <= Count(); ++i) {
    const uint32_t written = Sub(i).CopyToIndex(at, swap);
    at += mFixedSizes[i - 1] ? mFixedSizes[i - 1] : written;
  }
  const auto total = static_cast<uint32_t>(at - start);
  if (mVariable) {
    const uint32_t body = total - compoundformat::kLengthBytes;
    start[0] = static_cast<uint8_t>(body);
    start[1] = static_cast<uint8_t>(body >> 8);
  }
  return total;
}

void Value_Compound::CopyFromIndex(const void* key, bool swap) {
  const auto* at = static_cast<const uint8_t*>(key) + (mVariable ? compoundformat::kLengthBytes : 0);
  for (uint32_t i = 1; i <= Count(); ++i) {
    Sub(i).CopyFromIndex(at, swap);
    at += SubKeyLength(i, at);
  }
}

int Value_Compound::CompareToIndexValue(const I_Value* value, const void* key, uint32_t count,
                                        bool swapped) const {
  const auto* peer = static_cast<const I_ValueCompound*>(value->QueryInterface(kIID_I_ValueCompound));
  if (!peer) throw xValueError(ERR_VALUE_INVALID, "compound value of another shape");
  uint32_t n = count;
  if (n == 0) n = std::min<uint32_t>(peer->get_EffectiveSubValueCount(), static_cast<uint16_t>(Count()));
  n = std::min<uint32_t>(n, std::min<uint32_t>(Count(), peer->get_SubValueCount()));
  const auto* at = static_cast<const uint8_t*>(key) + (mVariable ? compoundformat::kLengthBytes : 0);
  for (uint32_t i = 1; i <= n; ++i) {
    smart_ptr<const I_Value> sub = peer->get_SubValue(static_cast<uint16_t>(i));
    if (int r = Sub(i).CompareToIndexValue(sub.get(), at, 0, swapped)) return r;
    at += SubKeyLength(i, at);
  }
  return 0;
}

int Value_Compound::CompareIndexValues(const void* keyA, const void* keyB, bool swapped) const {
  const uint32_t skip = mVariable ? compoundformat::kLengthBytes : 0;
  const auto* a = static_cast<const uint8_t*>(keyA) + skip;
  const auto* b = static_cast<const uint8_t*>(keyB) + skip;
  for (uint32_t i = 1; i <= Count(); ++i) {
    if (int r = Sub(i).CompareIndexValues(a, b, swapped)) return r;
    a += SubKeyLength(i, a);
    b += SubKeyLength(i, b);
  }
  return 0;
}

void Value_Compound::FromBinaryRepresentation(const char*) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FromBinaryRepresentation() for Compound-type value");
}

void Value_Compound::ToBinaryRepresentation(char*) const {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ToBinaryRepresentation() for Compound-type value");
}

void Value_Compound::To(I_PacketSnd* packet, bool flag) const {
  for (uint32_t i = 1; i <= Count(); ++i)
    static_cast<const I_Serializable*>(Sub(i).QueryInterface(kIID_I_Serializable))->To(packet, flag);
}

void Value_Compound::From(I_PacketRcv* packet, bool flag) {
  for (uint32_t i = 1; i <= Count(); ++i)
    static_cast<I_Serializable*>(Sub(i).QueryInterface(kIID_I_Serializable))->From(packet, flag);
}

I_Value* CreateValueCompound(const smart_ptr<ValueArray>& items) {
  return new Value_Compound(items);
}

}  // namespace tqr
