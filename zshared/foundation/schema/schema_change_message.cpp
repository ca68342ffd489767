#include "zshared/foundation/schema/schema_change_message.h"

#include <iterator>

namespace tqr {

namespace {

const char* ActionText(ActionType a) {
  switch (a) {
    case kCreateActionType:
      return "kCreateActionType";
    case kDeleteActionType:
      return "kDeleteActionType";
    case kAlterActionType:
      return "kAlterActionType";
  }
  return "kUnknown";
}

const char* ObjectText(ObjectType t) {
  static constexpr const char* kNames[] = {
      "kDatabaseObjectType", "kTableObjectType",      "kViewObjectType", "kLinkObjectType",
      "kTriggerObjectType",  "kConstraintObjectType", "kSPObjectType",   "kFieldObjectType",
      "kKeyValueObjectType", "kUDF_AggrObjectType",
  };
  int i = int(t) - 1;
  return i >= 0 && i < int(std::size(kNames)) ? kNames[i] : "kUnknown";
}

}  // namespace

String CreateMessage(ActionType action, ObjectType objectType, String objectName) {
  String message("{ \"Action\": \"");
  message += ActionText(action);
  message += "\", \"ObjectType\": \"";
  message += ObjectText(objectType);
  message += "\", \"ObjectName\": \"";
  message += objectName.addJsonEncoding();
  message += "\" }";
  return message;
}

}  // namespace tqr
