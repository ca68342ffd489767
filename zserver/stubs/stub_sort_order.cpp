// The `sort order` argument of the stubs: its items name fields by the
// connection's proxies, so the kernel sorts by the peer's own field objects.
#include "zserver/stubs/stub_frame.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

smart_ptr<SortOrder> StubBase::SortOrderArgument(PacketRcv& request) {
  const uint32_t count = request.get_ULongParam();
  if (count == 0) return nullptr;
  // An item takes its field id and its direction word.
  if (uint64_t{count} * 8 > request.get_RemainingBytes())
    throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = request.get_ObjectParam();
    if (id == 0) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a sort item names no field");
    // The item holds the field bare: the proxy keeps it alive for the call.
    const ObjectArg<I_Field> field = ObjectOfProxy<I_Field>(id, kIID_Field);
    SortItem item;
    item.mpField = field.get();
    item.mAscending = request.get_ULongParam() != 0;
    order->AddSortItem(item);
  }
  return order;
}

}  // namespace tqr
