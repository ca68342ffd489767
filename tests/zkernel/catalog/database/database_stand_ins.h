// The database tests' stand-ins beside the named schema objects: a sequence
// that hears of ended clients, and the notices of schema changes.
#pragma once

#include <string>

#include "support/fake_schema.h"
#include "support/named_schema_objects.h"
#include "zkernel/base/context/notification_center.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/notifications/notification_queue.h"

namespace tqr::test {

class NamedSequence final : public Counted<Sequence> {
 public:
  NamedSequence(char16_t const* name, int32_t id) : mName(name), mId(id) {}
  const String& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mId; }
  void OnClientDestroy(uint32_t clientId) override { lastGoneClient = clientId; }
  uint32_t lastGoneClient = 0;

 private:
  String mName;
  int32_t mId;
};

// Notices of the "schemaChanges" channel, heard once subscribed.
class SchemaNotices {
 public:
  SchemaNotices() : mCenter(GetNotificationCenterEx()) { Drain(); }
  ~SchemaNotices() {
    mCenter->UnSubscribe(String(u"schemaChanges"));
    Drain();
  }
  SchemaNotices(SchemaNotices const&) = delete;
  SchemaNotices& operator=(SchemaNotices const&) = delete;

  void Subscribe() { mCenter->Subscribe(String(u"schemaChanges")); }
  // Delivery may run on a pool thread: wait for it.
  std::string Next(uint32_t waitMs) {
    smart_ptr<Notification> got = GetLocalNotificationQueue()->WaitForNotification(waitMs);
    return got ? Utf8(got->get_Message()) : std::string();
  }

 private:
  static void Drain() {
    while (GetLocalNotificationQueue()->GetNotification()) {
    }
  }
  smart_ptr<NotificationCenter> mCenter;
};

}  // namespace tqr::test
