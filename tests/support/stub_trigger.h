// A trigger as the SQL layer's factory makes it from a stored item: a name,
// a time, the events it answers and the kind of object it hangs on; nothing
// else about it is known to the kernel's tests. A test's own trigger derives
// from it and overrides what it does when fired or switched.
#pragma once

#include <cstdint>

#include "support/fake_schema.h"
#include "zkernel/faces/schema/trigger_kinds.h"

namespace tqr {
namespace test {

class StubTrigger : public Counted<I_Trigger> {
 public:
  StubTrigger(String const& name, TriggeredTime time, uint16_t events, TriggeringObjectType owner)
      : mName(name), mTime(time), mEvents(events), mOwner(owner) {}
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return mTime; }
  uint16_t get_TriggeredEvents() const override { return mEvents; }
  TriggeringObjectType get_TriggeringObjectType() const override { return mOwner; }
  smart_ptr<I_Table> get_Table() const override { return {}; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }

 private:
  String mName;
  TriggeredTime mTime;
  uint16_t mEvents;
  TriggeringObjectType mOwner;
};

}  // namespace test
}  // namespace tqr
