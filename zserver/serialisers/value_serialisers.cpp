#include "zserver/serialisers/value_serialisers.h"

#include <algorithm>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/packets/packet_frame.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowBrokenValue() {
  throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
}

I_Serializable* SerializableOf(const I_Value* value) {
  auto* face = static_cast<I_Serializable*>(value->QueryInterface(kIID_Serializable));
  if (!face)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a value without a packet form");
  return face;
}

void PutValueHere(const I_Value* value, I_PacketSnd* packet);
void GetValueHere(I_PacketRcv* packet, smart_ptr<I_Value>& value, const I_Field* prototype,
                  const ValueMaker& maker, int depth);

void PutValueArrayHere(const ValueArray* values, I_PacketSnd* packet) {
  const uint32_t count = values ? values->get_Count() : 0;
  packet->put_ULongParam(count);
  for (uint32_t i = 1; i <= count; ++i) PutValueHere(values->get_ItemAt(i).get(), packet);
}

void PutValueHere(const I_Value* value, I_PacketSnd* packet) {
  if (!value) {
    packet->put_BoolParam(false);
    return;
  }
  packet->put_BoolParam(true);
  packet->put_ULongParam(value->get_Type());
  packet->put_ULongParam(value->get_Length());
  packet->put_BoolParam(value->get_IsNullable());
  if (packet->get_ProtocolVersion() >= wire::kVersionWithCompareType)
    packet->put_UShortParam(static_cast<uint16_t>(value->get_CompareType()));
  if (value->get_Type() == kTypeCompound) {
    auto* compound = static_cast<const I_ValueCompound*>(value->QueryInterface(kIID_ValueCompound));
    if (!compound)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a Compound without items");
    const smart_ptr<ValueArray> items = compound->get_SubValues();
    PutValueArrayHere(items.get(), packet);
  }
  packet->put_BoolParam(value->get_IsNull());
  if (!value->get_IsNull()) SerializableOf(value)->To(packet, true);
}

// Every value takes at least its presence byte: a count beyond the bytes
// left cannot be honest.
uint32_t TakeCount(I_PacketRcv* packet) {
  const uint32_t count = packet->get_ULongParam();
  if (count > packet->get_RemainingBytes()) ThrowBrokenValue();
  return count;
}

smart_ptr<ValueArray> GetValueArrayHere(I_PacketRcv* packet, const ValueMaker& maker, int depth) {
  const uint32_t count = TakeCount(packet);
  if (count == 0) return nullptr;
  smart_ptr<ValueArray> values(new ValueArray(count));
  for (uint32_t i = 0; i < count; ++i) {
    smart_ptr<I_Value> item;
    GetValueHere(packet, item, nullptr, maker, depth);
    values->AddItem(item);
  }
  return values;
}

smart_ptr<I_Value> MakeValue(I_PacketRcv* packet, uint32_t type, uint32_t length, bool nullable,
                             const I_Field* prototype, const ValueMaker& maker, int depth) {
  if (prototype) {
    const smart_ptr<I_Value> model = prototype->get_Value();
    if (!model) ThrowBrokenValue();
    return model->Clone(false);
  }
  const uint16_t flags = nullable ? internal::kValueNullable : 0;
  switch (type) {
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeVariant:
    case kTypeArray:
      return smart_ptr<I_Value>(internal::CreateValue(type, flags, maker.database));
    case kTypePicture: {
      smart_ptr<I_Value> picture(nullable ? new Value_picture_raw_null() : new Value_picture_raw());
      picture->put_IsRemote(false);
      return picture;
    }
    case kTypeCompound: {
      if (depth >= kMaxCompoundDepth) ThrowBrokenValue();
      const smart_ptr<ValueArray> items = GetValueArrayHere(packet, maker, depth + 1);
      if (!items) ThrowBrokenValue();
      for (uint32_t i = 1; i <= items->get_Count(); ++i)
        if (!items->get_ItemAt(i)) ThrowBrokenValue();
      return smart_ptr<I_Value>(CreateValueCompound(items));
    }
    default: {
      // The length is a capacity the factories reserve at once: beyond the
      // longest declared one it must be covered by what the packet carries.
      if (length > kFreeValueLength && length > packet->get_RemainingBytes()) ThrowBrokenValue();
      int32_t units = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
      return smart_ptr<I_Value>(internal::CreateValue(type, flags, &units, maker.locale));
    }
  }
}

void GetValueHere(I_PacketRcv* packet, smart_ptr<I_Value>& value, const I_Field* prototype,
                  const ValueMaker& maker, int depth) {
  if (!packet->get_BoolParam()) return;
  const uint32_t type = packet->get_ULongParam();
  const uint32_t length = packet->get_ULongParam();
  const bool nullable = packet->get_BoolParam();
  COMPARE_TYPE compare = NatureCompare;
  if (packet->get_ProtocolVersion() >= wire::kVersionWithCompareType)
    compare = static_cast<COMPARE_TYPE>(packet->get_UShortParam());
  smart_ptr<I_Value> made = value;
  const bool madeOfItems = !made && !prototype && type == kTypeCompound;
  if (!made) {
    made = MakeValue(packet, type, length, nullable, prototype, maker, depth);
    // A type code no factory knows: its data cannot be read.
    if (!made) ThrowBrokenValue();
  }
  if (type == kTypeCompound && !madeOfItems) {
    // The sub-values travel also to a value that exists already.
    if (depth >= kMaxCompoundDepth) ThrowBrokenValue();
    (void)GetValueArrayHere(packet, maker, depth + 1);
  }
  const bool isNull = packet->get_BoolParam();
  made->put_IsNull(isNull);
  made->put_CompareType(compare);
  if (!isNull) SerializableOf(made.get())->From(packet, true);
  value = made;
}

}  // namespace

void PutValueToPacket(const I_Value* value, I_PacketSnd* packet) {
  OneParameter one(packet);
  PutValueHere(value, packet);
}

void GetValueFromPacket(I_PacketRcv* packet, smart_ptr<I_Value>& value, const I_Field* prototype,
                        const ValueMaker& maker) {
  GetValueHere(packet, value, prototype, maker, 0);
}

void PutValueDataToPacket(const I_Value* value, const I_Serializable* serializable, I_PacketSnd* packet) {
  OneParameter one(packet);
  if (!value) {
    packet->put_BoolParam(false);
    return;
  }
  packet->put_BoolParam(true);
  packet->put_BoolParam(value->get_IsNull());
  if (!value->get_IsNull()) (serializable ? serializable : SerializableOf(value))->To(packet, true);
}

void GetValueDataFromPacket(I_PacketRcv* packet, I_Value* value) {
  if (!packet->get_BoolParam()) return;
  const bool isNull = packet->get_BoolParam();
  if (!value) ThrowBrokenValue();
  value->put_IsNull(isNull);
  if (!isNull) SerializableOf(value)->From(packet, true);
}

void PutValueArrayToPacket(const ValueArray* values, I_PacketSnd* packet) {
  OneParameter one(packet);
  PutValueArrayHere(values, packet);
}

void GetValueArrayFromPacket(I_PacketRcv* packet, smart_ptr<ValueArray>& values, const ValueMaker& maker) {
  smart_ptr<ValueArray> read = GetValueArrayHere(packet, maker, 0);
  if (read) values = read;
}

void PutValueRowsToPacket(const ValueRows* rows, I_PacketSnd* packet) {
  OneParameter one(packet);
  const uint32_t count = rows ? rows->get_Count() : 0;
  packet->put_ULongParam(count);
  for (uint32_t i = 1; i <= count; ++i) PutValueArrayHere(rows->get_ItemAt(i).get(), packet);
}

void GetValueRowsFromPacket(I_PacketRcv* packet, smart_ptr<ValueRows>& rows, const ValueMaker& maker) {
  // Every row takes at least its four-byte count.
  const uint32_t count = packet->get_ULongParam();
  if (count == 0) return;
  if (count > packet->get_RemainingBytes() / 4) ThrowBrokenValue();
  smart_ptr<ValueRows> read(new ValueRows(count));
  for (uint32_t i = 0; i < count; ++i) read->AddItem(GetValueArrayHere(packet, maker, 0));
  rows = read;
}

}  // namespace tqr
