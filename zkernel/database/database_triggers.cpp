// The database's own triggers: one slot per database event, filled only by a
// trigger whose time suits its event.
#include "zkernel/database/database_imp.h"
#include "zkernel/triggers/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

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

}  // namespace tqr
