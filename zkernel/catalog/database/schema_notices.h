// Notices of created and dropped schema objects on the "schemaChanges"
// channel; nothing is made when nobody listens.
#pragma once

#include "zkernel/base/context/notification_center.h"
#include "zshared/foundation/schema/schema_change_message.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

inline void PostSchemaChange(ActionType action, ObjectType kind, String const& name) {
  smart_ptr<NotificationCenter> center = GetNotificationCenterEx();
  if (center && center->mSchemaChangesSubscribed.load())
    center->NotifySchemaChangesChannel(CreateMessage(action, kind, name));
}

}  // namespace tqr
