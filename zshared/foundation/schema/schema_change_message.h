// Schema-change announcements: the one-line JSON object published on the
// "schemaChanges" channel when a schema object is created, dropped or altered.
#pragma once

#include "zshared/foundation/strings/string.h"

namespace tqr {

enum ActionType : int {
  kCreateActionType = 1,
  kDeleteActionType = 2,
  kAlterActionType = 3,
};

enum ObjectType : int {
  kDatabaseObjectType = 1,
  kTableObjectType = 2,
  kViewObjectType = 3,
  kLinkObjectType = 4,
  kTriggerObjectType = 5,
  kConstraintObjectType = 6,
  kSPObjectType = 7,
  kFieldObjectType = 8,
  kKeyValueObjectType = 9,
  kUDF_AggrObjectType = 10,
};

// { "Action": "<action>", "ObjectType": "<kind>", "ObjectName": "<JSON-escaped name>" }
// An action or kind outside the enumerations is written as "kUnknown".
String CreateMessage(ActionType action, ObjectType objectType, String objectName);

}  // namespace tqr
