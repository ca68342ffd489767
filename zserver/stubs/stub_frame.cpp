#include "zserver/stubs/stub_frame.h"

#include <string>
#include <vector>

#include "zserver/serialisers/object_serialisers.h"
#include "zserver/serialisers/value_serialisers.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

void RaiseWrongRequest(uint32_t methodId) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::to_string(methodId).c_str());
}

smart_ptr<EncryptionKey> ReadKeyArgument(PacketRcv& request) {
  const uint32_t size = request.get_ULongParam();
  if (size == 0) return nullptr;
  // Checked before anything is allocated for it.
  if (size > request.get_RemainingBytes())
    throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
  std::vector<uint8_t> bytes(size);
  request.get_BinaryParam(bytes.data(), size);
  smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(bytes.data(), size));
  // The key's bytes live in the key alone.
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  return key;
}

std::vector<String> ReadStringsArgument(PacketRcv& request) {
  smart_ptr<StringArray> read;
  GetStringArrayFromPacket(&request, read);
  std::vector<String> strings;
  strings.reserve(read->get_Count());
  for (uint32_t i = 1; i <= read->get_Count(); ++i) strings.push_back(read->get_ItemAt(i));
  return strings;
}

void WriteStrings(PacketSnd& reply, const std::vector<String>& strings) {
  OneParameter one(&reply);
  reply.put_ULongParam(static_cast<uint32_t>(strings.size()));
  for (const String& text : strings) reply.put_StringParam(text);
}

void WriteStrings(PacketSnd& reply, const smart_ptr<ArrayOfClasses<String>>& strings) {
  PutStringArrayToPacket(strings.get(), &reply);
}

smart_ptr<I_RowSet> ReadSetArgument(PacketRcv& request) {
  smart_ptr<I_RowSet> set;
  GetRowSetFromPacket(&request, set);
  return set;
}

void WriteSet(PacketSnd& reply, const smart_ptr<I_RowSet>& set) {
  PutSerializableToPacket(set.get(), &reply);
}

smart_ptr<const I_Set> ReadBareSetArgument(PacketRcv& request) {
  const smart_ptr<I_RowSet> rows = ReadSetArgument(request);
  return rows ? smart_ptr<const I_Set>(rows->get_Set().get()) : nullptr;
}

void WriteBareSet(PacketSnd& reply, const smart_ptr<I_Set>& set) {
  WriteSet(reply, MakeNewRowSet(set));
}

ValueArg ReadValueArgument(PacketRcv& request) {
  ValueArg argument;
  GetValueFromPacket(&request, argument.value);
  if (!argument.value)
    throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
  return argument;
}

RangeArg ReadRangeArgument(PacketRcv& request) {
  RangeArg argument;
  GetRangeFromPacket(&request, argument.range);
  return argument;
}

smart_ptr<RangeArray> ReadRangeArrayArgument(PacketRcv& request) {
  smart_ptr<RangeArray> ranges;
  GetRangeArrayFromPacket(&request, ranges);
  return ranges ? ranges : smart_ptr<RangeArray>(new RangeArray());
}

smart_ptr<ValueArray> ReadValueArrayArgument(PacketRcv& request) {
  smart_ptr<ValueArray> values;
  GetValueArrayFromPacket(&request, values);
  return values ? values : smart_ptr<ValueArray>(new ValueArray());
}

smart_ptr<ValueArray> ReadBindValuesArgument(PacketRcv& request) {
  smart_ptr<ValueArray> values;
  GetValueArrayFromPacket(&request, values);
  return values;
}

smart_ptr<ValueRows> ReadBindRowsArgument(PacketRcv& request) {
  smart_ptr<ValueRows> rows;
  GetValueRowsFromPacket(&request, rows);
  return rows;
}

void WriteValue(PacketSnd& reply, const smart_ptr<I_Value>& value) {
  PutValueToPacket(value.get(), &reply);
}

void WriteProperties(PacketSnd& reply, const smart_ptr<I_PropertyContainer>& properties) {
  OneParameter one(&reply);
  const uint32_t count = properties ? properties->get_Count() : 0;
  reply.put_ULongParam(count);
  for (uint32_t i = 1; i <= count; ++i) PutPropertyToPacket(properties->get_Property(i).get(), &reply);
}

const INTERFACE_ITEM* StubBase::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{0, 0}};
  return kTable;
}

}  // namespace tqr
