#include "zserver/stubs/stub_frame.h"

#include <string>
#include <vector>

#include "zserver/serialisers/object_serialisers.h"
#include "zserver/serialisers/value_serialisers.h"
#include "zshared/foundation/packets/one_parameter.h"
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

const INTERFACE_ITEM* StubBase::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{0, 0}};
  return kTable;
}

}  // namespace tqr
