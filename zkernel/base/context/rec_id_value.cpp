#include "zkernel/base/context/rec_id_value.h"

#include "zkernel/base/context/client_context.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

INTERFACE_ITEM const* REC_ID_Value::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
  return kTable;
}

REC_ID_Value& ConnectionRecIDs::SwitchToCaller() {
  uint32_t const connection = GetClientContext()->ConnectionId;
  if (connection != 0 && connection != mConnectionID) {
    mConnectionID = connection;
    smart_ptr<REC_ID_Value>& holder = mHolders[connection];
    if (!holder) holder = smart_ptr<REC_ID_Value>(new REC_ID_Value());
    mCurrent = holder;
  }
  if (!mCurrent) mCurrent = smart_ptr<REC_ID_Value>(new REC_ID_Value());
  return *mCurrent;
}

void ConnectionRecIDs::Forget(uint32_t connection) {
  mHolders.erase(connection);
  mConnectionID = 0;
}

}  // namespace tqr
