#include "zkernel/faces/schema/trigger_kinds.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

[[noreturn]] void RefuseSetUp(char const* operation) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, operation);
}

struct EventText {
  uint16_t mBit;
  char16_t const* mText;
};

constexpr EventText kEventTexts[] = {
    {kTriggerEvent_Insert, u"Insert "},           {kTriggerEvent_Delete, u"Delete "},
    {kTriggerEvent_Update, u"Update "},           {kTriggerEvent_DB_StartUp, u"DB_StartUp "},
    {kTriggerEvent_DB_Shutdown, u"DB_Shutdown "}, {kTriggerEvent_DB_Logon, u"DB_Logon "},
    {kTriggerEvent_DB_Logoff, u"DB_Logoff "},     {kTriggerEvent_DDL_Alter, u"DDL_Alter "},
    {kTriggerEvent_DDL_Create, u"DDL_Create "},   {kTriggerEvent_DDL_Drop, u"DDL_Drop "},
    {kTriggerEvent_DDL_Grant, u"DDL_Grant "},     {kTriggerEvent_Link, u"Link "},
    {kTriggerEvent_UnLink, u"UnLink "},
};

}  // namespace

std::vector<uint16_t> I_Trigger::GetUsedFields(ETriggerReferencing kind) const {
  std::vector<uint16_t> positions;
  ArraySet const* numbers = get_FieldReferences(kind);
  smart_ptr<I_Table> table = numbers && numbers->get_Count() > 0 ? get_Table() : nullptr;
  auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  if (!tableEx) return positions;
  for (uint16_t position = 1; position <= tableEx->get_FieldCount(); ++position)
    if (I_Field* field = tableEx->FieldAt(position); field && numbers->Include(field->get_ID()))
      positions.push_back(position);
  return positions;
}

void I_Trigger::put_Events(uint16_t /*events*/) {
  RefuseSetUp("put_Events of this trigger");
}

void I_Trigger::put_Text(String const& /*text*/) {
  RefuseSetUp("put_Text of this trigger");
}

void I_Trigger::put_ActionTime(TriggeredTime /*time*/) {
  RefuseSetUp("put_ActionTime of this trigger");
}

void I_Trigger::put_ForEachRow(bool /*forEachRow*/) {
  RefuseSetUp("put_ForEachRow of this trigger");
}

void I_Trigger::put_Enabled(bool /*enabled*/) {
  RefuseSetUp("put_Enabled of this trigger");
}

void I_Trigger::put_Table(smart_ptr<I_Table> /*table*/) {
  RefuseSetUp("put_Table of this trigger");
}

void I_Trigger::put_View(smart_ptr<I_View> /*view*/) {
  RefuseSetUp("put_View of this trigger");
}

void I_Trigger::put_Link(smart_ptr<I_Link> /*link*/) {
  RefuseSetUp("put_Link of this trigger");
}

void I_Trigger::put_OwnerDatabase(smart_ptr<I_DatabaseEx> /*database*/) {
  RefuseSetUp("put_OwnerDatabase of this trigger");
}

String TriggerEventToString(uint16_t event) {
  if (event == 0) return String(u"Unknown");
  for (EventText const& entry : kEventTexts)
    if (entry.mBit == event) return String(entry.mText);
  return String();
}

String TriggerEventsToString(smart_ptr<I_Trigger> const& trigger) {
  uint16_t const events = trigger->get_TriggeredEvents();
  if (events == 0) return String(u"Unknown");
  String text;
  for (EventText const& entry : kEventTexts)
    if (events & entry.mBit) text += String(entry.mText);
  return text;
}

String TriggeredTimeToString(smart_ptr<I_Trigger> const& trigger) {
  switch (trigger->get_TriggeredTime()) {
    case kTriggeredTime_Unknown:
      return String(u"Unknown");
    case kTriggeredTime_Before:
      return String(u"Before");
    case kTriggeredTime_After:
      return String(u"After");
    case kTriggeredTime_InsteadOf:
      return String(u"Instead of");
  }
  return String();
}

String TriggeringObjectTypeToString(smart_ptr<I_Trigger> const& trigger) {
  switch (trigger->get_TriggeringObjectType()) {
    case kTriggeringObject_Unknown:
      return String(u"Unknown");
    case kTriggeringObject_Table:
      return String(u"Table");
    case kTriggeringObject_View:
      return String(u"View");
    case kTriggeringObject_Database:
      return String(u"Database");
    case kTriggeringObject_Link:
      return String(u"Link");
  }
  return String();
}

String TriggeringObjectName(smart_ptr<I_Trigger> const& trigger) {
  switch (trigger->get_TriggeringObjectType()) {
    case kTriggeringObject_Unknown:
      return String(u"Unknown");
    case kTriggeringObject_Table:
      return trigger->get_Table()->get_Name();
    case kTriggeringObject_View:
      return trigger->get_ViewName();
    case kTriggeringObject_Database:
      return trigger->get_Database()->get_Name();
    case kTriggeringObject_Link:
      return trigger->get_LinkName();
  }
  return String();
}

void TriggerFieldReferences::Add(uint16_t fieldId, ETriggerReferencing kind) {
  if (kind != kTriggerReferencing_New && kind != kTriggerReferencing_Old)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a field reference is NEW or OLD");
  ArraySet& set = kind == kTriggerReferencing_New ? mNew : mOld;
  if (!set.Include(fieldId)) set.Append(fieldId);
}

ArraySet const* TriggerFieldReferences::get_Set(ETriggerReferencing kind) const {
  if (kind == kTriggerReferencing_New) return &mNew;
  if (kind == kTriggerReferencing_Old) return &mOld;
  return nullptr;
}

void TriggerFieldReferences::Clear() {
  mNew.Clear();
  mOld.Clear();
}

uint16_t CheckTriggerEvents(uint16_t events, uint16_t unsupported, String const& triggerName) {
  uint16_t const refused = events & unsupported;
  for (EventText const& entry : kEventTexts)
    if (refused & entry.mBit) throw xTriggerError(ERR_TRIGGER_ACTION, triggerName.c_str(), entry.mText);
  return refused;
}

}  // namespace tqr
