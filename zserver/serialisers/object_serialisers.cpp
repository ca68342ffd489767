#include "zserver/serialisers/object_serialisers.h"

#include <cstdint>
#include <vector>

#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/notifications/notification.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowBrokenComposite() {
  throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
}

// A count of items that take at least itemBytes each.
uint32_t TakeItemCount(I_PacketRcv* packet, uint32_t itemBytes) {
  const uint32_t count = packet->get_ULongParam();
  if (uint64_t{count} * itemBytes > packet->get_RemainingBytes()) ThrowBrokenComposite();
  return count;
}

void PutStrings(const StringArray* strings, I_PacketSnd* packet) {
  const uint32_t count = strings ? strings->get_Count() : 0;
  packet->put_ULongParam(count);
  for (uint32_t i = 1; i <= count; ++i) packet->put_StringParam(strings->get_ItemAt(i));
}

void PutResultLists(const ResultLists& lists, I_PacketSnd* packet) {
  if (lists.get_Options() & kResultCollectWarnings) PutStrings(lists.get_Warnings().get(), packet);
  if (lists.get_Options() & kResultCollectOutputs) PutStrings(lists.get_Outputs().get(), packet);
}

}  // namespace

void PutSerializableToPacket(const I_Unknown* object, I_PacketSnd* packet) {
  OneParameter one(packet);
  const auto* face =
      object ? static_cast<const I_Serializable*>(object->QueryInterface(kIID_Serializable)) : nullptr;
  if (object && !face)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "an object without a packet form");
  packet->put_BoolParam(face != nullptr);
  if (face) face->To(packet, true);
}

void GetRowSetFromPacket(I_PacketRcv* packet, smart_ptr<I_RowSet>& rows) {
  if (!packet->get_BoolParam()) return;
  smart_ptr<I_RowSet> read = MakeNewRowSet(smart_ptr<I_Set>(new ArraySet(0)));
  static_cast<I_Serializable*>(read->QueryInterface(kIID_Serializable))->From(packet, true);
  rows = read;
}

void GetRangeFromPacket(I_PacketRcv* packet, smart_ptr<Range>& range, const ValueMaker& maker) {
  const bool leftIncluded = packet->get_BoolParam();
  smart_ptr<I_Value> left;
  GetValueFromPacket(packet, left, nullptr, maker);
  smart_ptr<I_Value> right;
  GetValueFromPacket(packet, right, nullptr, maker);
  const bool rightIncluded = packet->get_BoolParam();
  range = new Range(leftIncluded, left, right, rightIncluded);
}

void GetRangeArrayFromPacket(I_PacketRcv* packet, smart_ptr<RangeArray>& ranges, const ValueMaker& maker) {
  // A range takes at least its two flags and two presence bytes.
  const uint32_t count = TakeItemCount(packet, 4);
  if (count == 0) return;
  smart_ptr<RangeArray> read(new RangeArray(count));
  for (uint32_t i = 0; i < count; ++i) {
    smart_ptr<Range> range;
    GetRangeFromPacket(packet, range, maker);
    read->AddItem(range);
  }
  ranges = read;
}

void GetEncryptionKeyFromPacket(I_PacketRcv* packet, smart_ptr<EncryptionKey>& key) {
  const uint32_t size = TakeItemCount(packet, 1);
  if (size == 0) {
    key = nullptr;
    return;
  }
  std::vector<uint8_t> bytes(size);
  packet->get_BinaryParam(bytes.data(), size);
  key = MakeNewEncryptionKey(bytes.data(), size);
}

void PutStringArrayToPacket(const StringArray* strings, I_PacketSnd* packet) {
  OneParameter one(packet);
  PutStrings(strings, packet);
}

void GetStringArrayFromPacket(I_PacketRcv* packet, smart_ptr<StringArray>& strings) {
  // A String takes at least its four-byte count.
  const uint32_t count = TakeItemCount(packet, 4);
  smart_ptr<StringArray> read(new StringArray(count));
  for (uint32_t i = 0; i < count; ++i) {
    String text;
    packet->get_StringParam(text);
    read->Append(text);
  }
  strings = read;
}

void GetULongArrayFromPacket(I_PacketRcv* packet, smart_ptr<ULongArray>& numbers) {
  const uint32_t count = TakeItemCount(packet, 4);
  if (count == 0) return;
  smart_ptr<ULongArray> read(new ULongArray(count));
  for (uint32_t i = 0; i < count; ++i) read->Append(packet->get_ULongParam());
  numbers = read;
}

void PutPropertyToPacket(const I_Property* property, I_PacketSnd* packet) {
  OneParameter one(packet);
  const String& name = property->get_Name();
  const char* text = name.getBufferA();
  packet->put_CharStrParam(text, -1);
  packet->put_ULongParam(static_cast<uint32_t>(property->get_Type()));
  if (property->get_Type() == kPropIUnknown) {
    // No object of this system answers the identifier interface.
    packet->put_ULongParam(0);
    return;
  }
  const auto* face = static_cast<const I_Serializable*>(property->QueryInterface(kIID_Serializable));
  if (face) face->To(packet, true);
}

void PutDumpResultToPacket(const DumpResult* result, I_PacketSnd* packet) {
  OneParameter one(packet);
  packet->put_BoolParam(result != nullptr);
  if (!result) return;
  packet->put_UShortParam(result->get_Options());
  packet->put_ULongParam(result->get_SuccessfulCount());
  packet->put_ULongParam(result->get_FailedCount());
  PutResultLists(*result, packet);
}

void PutImportResultToPacket(const ImportResult* result, I_PacketSnd* packet) {
  OneParameter one(packet);
  packet->put_BoolParam(result != nullptr);
  if (!result) return;
  packet->put_UShortParam(result->get_Options());
  packet->put_ULongParam(result->get_AsULong());
  PutResultLists(*result, packet);
}

void PutNotificationToPacket(const Notification* notification, I_PacketSnd* packet) {
  OneParameter one(packet);
  if (notification) notification->To(packet, true);
}

}  // namespace tqr
