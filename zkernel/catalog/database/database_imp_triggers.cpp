// Triggers of a database: made by the trigger factory the SQL layer
// installs, set up, attached to their owner (a table, a view, a link or the
// database), listed and stored; dropped with their owner or on their own.
// The database's own triggers take one slot per database event, filled only
// by a trigger whose time suits its event.
#include <algorithm>
#include <optional>
#include <vector>

#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

I_SchemaStorable_Impl* SchemaPartOf(I_Trigger& trigger) {
  return dynamic_cast<I_SchemaStorable_Impl*>(
      static_cast<I_SchemaStorable*>(trigger.QueryInterface(I_SchemaStorable::kInterfaceId)));
}

// The trigger writes nothing of itself while it lives: a trigger being set
// up is stored whole afterwards, one being dropped loses its item.
class StTriggerSilent {
 public:
  explicit StTriggerSilent(I_Trigger& trigger) {
    if (I_SchemaStorable_Impl* part = SchemaPartOf(trigger)) mSuspended.emplace(*part);
  }

 private:
  std::optional<StSchemaWriteSuspender> mSuspended;
};

// Takes the trigger off its owner, found by the trigger's own owner kind.
void DetachTrigger(I_Trigger& trigger) {
  StTriggerSilent const silent(trigger);
  switch (trigger.get_TriggeringObjectType()) {
    case kTriggeringObject_Table:
      trigger.put_Table(nullptr);
      break;
    case kTriggeringObject_View:
      trigger.put_View(nullptr);
      break;
    case kTriggeringObject_Link:
      trigger.put_Link(nullptr);
      break;
    case kTriggeringObject_Database:
      trigger.put_OwnerDatabase(nullptr);
      break;
    default:
      break;
  }
}

struct EventSlot {
  TriggeredTime mTime;
  uint16_t mEvent;
  char16_t const* mText;
  size_t mSlot;
};

// Shutdown and log-off run before their event, start-up and log-on after it.
constexpr EventSlot kSlots[] = {{kTriggeredTime_After, kTriggerEvent_DB_StartUp, u"DB_StartUp", 0},
                                {kTriggeredTime_Before, kTriggerEvent_DB_Shutdown, u"DB_Shutdown", 1},
                                {kTriggeredTime_After, kTriggerEvent_DB_Logon, u"DB_LogOn", 2},
                                {kTriggeredTime_Before, kTriggerEvent_DB_Logoff, u"DB_LogOff", 3}};

// Every event but the two a time allows.
constexpr uint16_t kNotBefore = kAllTriggerEvents & ~(kTriggerEvent_DB_Shutdown | kTriggerEvent_DB_Logoff);
constexpr uint16_t kNotAfter = kAllTriggerEvents & ~(kTriggerEvent_DB_StartUp | kTriggerEvent_DB_Logon);

}  // namespace

void Database_imp::CheckDatabaseTrigger(I_Trigger const& trigger) const {
  TriggeredTime const time = trigger.get_TriggeredTime();
  if (time != kTriggeredTime_Before && time != kTriggeredTime_After)
    throw xTriggerError(ERR_TRIGGER_TIME, trigger.get_Name().c_str(),
                        time == kTriggeredTime_InsteadOf ? u"InsteadOf" : u"Unknown");
  uint16_t const events = trigger.get_TriggeredEvents();
  for (EventSlot const& slot : kSlots)
    if (slot.mTime == time && (events & slot.mEvent) != 0 && mDatabaseTriggers[slot.mSlot])
      throw xTriggerError(ERR_TRIGGER_EXISTS, trigger.get_Name().c_str(), slot.mText, get_Name().c_str());
  CheckTriggerEvents(events, time == kTriggeredTime_Before ? kNotBefore : kNotAfter, trigger.get_Name());
}

void Database_imp::RegisterDatabaseTrigger(smart_ptr<I_Trigger> trigger) {
  if (!trigger) return;
  for (EventSlot const& slot : kSlots)
    if (trigger->get_TriggeredTime() == slot.mTime && (trigger->get_TriggeredEvents() & slot.mEvent) != 0)
      mDatabaseTriggers[slot.mSlot] = trigger;
}

void Database_imp::UnregisterDatabaseTrigger(I_Trigger const& trigger) {
  // Only its own slots: another trigger may have taken a slot since.
  for (smart_ptr<I_Trigger>& held : mDatabaseTriggers)
    if (held.get() == &trigger) held = nullptr;
}

smart_ptr<I_Trigger> Database_imp::get_DatabaseTrigger(uint16_t event) const {
  for (EventSlot const& slot : kSlots)
    if (slot.mEvent == event) return mDatabaseTriggers[slot.mSlot];
  return nullptr;
}

// ---- making and dropping triggers

smart_ptr<I_Trigger> Database_imp::CreateTrigger(String const& name, smart_ptr<I_Link> link,
                                                 String const& text, bool enabled, TriggeredTime time,
                                                 uint16_t events) {
  if (!link) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CreateTrigger without its link");
  // A link trigger fires for each pair linked or unlinked.
  return CreateTrigger_(name, {kTriggeringObject_Link, {}, {}, std::move(link)}, true, text, enabled, time,
                        events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(String const& name, smart_ptr<I_View> view, bool forEachRow,
                                                 String const& text, bool enabled, TriggeredTime time,
                                                 uint16_t events) {
  if (!view) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CreateTrigger without its view");
  return CreateTrigger_(name, {kTriggeringObject_View, {}, std::move(view), {}}, forEachRow, text, enabled,
                        time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(String const& name, smart_ptr<I_Table> table,
                                                 bool forEachRow, String const& text, bool enabled,
                                                 TriggeredTime time, uint16_t events) {
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CreateTrigger without its table");
  return CreateTrigger_(name, {kTriggeringObject_Table, std::move(table), {}, {}}, forEachRow, text, enabled,
                        time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(String const& name, bool forEachRow, String const& text,
                                                 bool enabled, TriggeredTime time, uint16_t events) {
  return CreateTrigger_(name, {}, forEachRow, text, enabled, time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger_(String const& name, TriggerOwner const& owner,
                                                  bool forEachRow, String const& text, bool enabled,
                                                  TriggeredTime time, uint16_t events) {
  StGlobalEngineLock lock;
  if (!IsValidSchemaName(name)) throw xTriggerError(ERR_TRIGGER_BAD_NAME, name.c_str());
  ThrowIfReadOnly_();
  CheckTriggerNameIsUnique(*this, name);
  auto const& make = GetDatabaseEngines().mCreateTrigger;
  // The body of a trigger is SQL: only the SQL layer makes triggers that
  // can run it. Refused before an identifier is taken.
  if (!make) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Triggers of a database without the SQL layer");
  smart_ptr<I_Trigger> trigger = make(*this, GetNextTriggerID(), name);
  if (!trigger) throw xTriggerError(ERR_TRIGGER_ERROR, name.c_str());
  if (I_SchemaStorable_Impl* part = SchemaPartOf(*trigger); part && !part->get_SchemaParent())
    part->put_SchemaParent(this);
  {
    StTriggerSilent const silent(*trigger);
    trigger->put_Events(events);
    trigger->put_Text(text);
    trigger->put_ActionTime(time);
    trigger->put_ForEachRow(forEachRow);
    trigger->put_Enabled(enabled);
  }
  RegisterTrigger(trigger, owner);
  PostSchemaChange(kCreateActionType, kTriggerObjectType, name);
  return trigger;
}

bool Database_imp::IsTemporaryOwner_(TriggerOwner const& owner) const {
  switch (owner.mKind) {
    case kTriggeringObject_Table: {
      auto const* kernel =
          static_cast<I_TableEx const*>(owner.mTable->QueryInterface(I_TableEx::kInterfaceId));
      return kernel && kernel->get_IsTemporary();
    }
    case kTriggeringObject_View:
      return owner.mView->get_IsTemporary();
    case kTriggeringObject_Link:
      return SchemaObjectID(owner.mLink.get()) < 0;
    default:
      return false;
  }
}

void Database_imp::RegisterTrigger(smart_ptr<I_Trigger> const& trigger, TriggerOwner const& owner) {
  {
    StTriggerSilent const silent(*trigger);
    switch (owner.mKind) {
      case kTriggeringObject_Table:
        trigger->put_Table(owner.mTable);
        break;
      case kTriggeringObject_View:
        trigger->put_View(owner.mView);
        break;
      case kTriggeringObject_Link:
        trigger->put_Link(owner.mLink);
        break;
      default:
        trigger->put_OwnerDatabase(smart_ptr<I_DatabaseEx>(this));
        break;
    }
  }
  if (!mStorage->get_IsOpen()) return;
  I_SchemaStorable_Impl* part = SchemaPartOf(*trigger);
  try {
    AddTrigger(trigger);
    if (part && !IsTemporaryOwner_(owner)) part->SaveToSchema(0, 1);
  } catch (...) {
    // No trigger is left attached or listed that the schema does not hold.
    // The error that failed the store is the one that goes on: a second one
    // here leaves at worst an item the next open skips.
    mTriggers.Remove(trigger.get());
    try {
      if (part && mSchema && part->get_SchemaID() > 0) mSchema->RemoveDefinition(*part);
      DetachTrigger(*trigger);
    } catch (xException const&) {
    }
    throw;
  }
  mStatistics->Increment(Db_Statistics::kCreateTrigger);
}

void Database_imp::DropTrigger(smart_ptr<I_Trigger> trigger) {
  StGlobalEngineLock lock;
  if (!trigger) return;
  ThrowIfReadOnly_();
  String const name = trigger->get_Name();
  DetachTrigger(*trigger);
  // The open puts the database's own triggers into their event slots
  // without their knowing it: the slots let them go here.
  UnregisterDatabaseTrigger(*trigger);
  mTriggers.Remove(trigger.get());
  I_SchemaStorable_Impl* part = SchemaPartOf(*trigger);
  if (mSchema && part && part->get_SchemaID() > 0)
    mSchema->RemoveDefinition(*part);
  else if (mSchema)
    mSchema->IncrementChangeCounter();
  mStatistics->Increment(Db_Statistics::kDropTrigger);
  PostSchemaChange(kDeleteActionType, kTriggerObjectType, name);
}

void Database_imp::DropTriggers_(std::vector<smart_ptr<I_Trigger>> const& triggers) {
  std::vector<I_Trigger const*> done;
  for (smart_ptr<I_Trigger> const& trigger : triggers) {
    if (!trigger || std::find(done.begin(), done.end(), trigger.get()) != done.end()) continue;
    done.push_back(trigger.get());
    DropTrigger(trigger);
  }
}

void Database_imp::ForgetStoredTriggers_() {
  for (uint32_t i = 1; i <= mTriggers.size(); ++i)
    if (smart_ptr<I_Trigger> const trigger = mTriggers.At(i)) {
      if (auto* user = static_cast<I_Consumer*>(trigger->QueryInterface(I_Consumer::kInterfaceId)))
        user->ResetCompiled();
      // A trigger that the schema does not hold does not come back: it
      // stays on its owner.
      if (I_SchemaStorable_Impl* part = SchemaPartOf(*trigger); part && part->get_SchemaID() > 0)
        DetachTrigger(*trigger);
    }
  mTriggers.Clear();
}

}  // namespace tqr
