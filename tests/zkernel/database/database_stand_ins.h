// Small schema objects that a database can keep: each knows its name and
// identifier, and some record under which lock they were destroyed.
#pragma once

#include <string>

#include "support/fake_schema.h"
#include "zkernel/database/database.h"
#include "zkernel/notifications/notification_center.h"
#include "zkernel/schema/schema_in_memory.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/notifications/notification_queue.h"

namespace tqr::test {

inline std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

class Identity : public I_SchemaObjectIdentity {
 public:
  Identity(char16_t const* name, int32_t id) : mName(name), mId(id) {}
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mId; }
  void Rename(char16_t const* name) { mName = String(name); }

 protected:
  String mName;
  int32_t mId;
};

class NamedTable final : public FakeTable, public Identity {
 public:
  NamedTable(char16_t const* name, int32_t id, bool* destroyedLocked = nullptr)
      : Identity(name, id), mDestroyedLocked(destroyedLocked) {}
  ~NamedTable() override {
    if (mDestroyedLocked) *mDestroyedLocked = gIsGlobalLockTaken.Get();
  }
  const String& get_Name() const override { return mName; }

 private:
  bool* mDestroyedLocked;
};

class NamedLink final : public FakeLink, public Identity {
 public:
  using Identity::Identity;
};

class NamedKeyValue final : public FakeKeyValue, public Identity {
 public:
  using Identity::Identity;
};

class NamedType final : public FakeEnumType, public Identity {
 public:
  NamedType(char16_t const* name, int32_t id) : FakeEnumType(String(name)), Identity(name, id) {}
  const String& get_TypeName() const override { return Identity::mName; }
};

template <class Face>
class Named final : public Counted<Face> {
 public:
  Named(char16_t const* name, int32_t id) : mName(name), mId(id) {}
  const String& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mId; }
  void Rename(char16_t const* name) { mName = String(name); }

 private:
  String mName;
  int32_t mId;
};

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

class NamedTrigger final : public Counted<I_Trigger>, public Identity {
 public:
  using Identity::Identity;
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return kTriggeredTime_After; }
  uint16_t get_TriggeredEvents() const override { return 0; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_Database; }
  smart_ptr<I_Table> get_Table() const override { return {}; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }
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
