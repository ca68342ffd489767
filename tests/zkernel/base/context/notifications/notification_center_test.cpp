#include "zkernel/base/context/notification_center.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/notifications/notification_queue.h"

namespace tqr {
namespace {

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

std::vector<std::string> Names(smart_ptr<ChannelList> const& list) {
  std::vector<std::string> names;
  if (list)
    for (uint32_t i = 1; i <= list->get_Count(); ++i) names.push_back(Utf8(list->get_ItemAt(i)));
  return names;
}

// A connection with a paired notification connection that keeps what it is
// pushed.
class ListeningHandler : public I_ClientHandler {
 public:
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return nullptr; }
  EDumpSortOrder get_DumpSortOrder() override { return kSchemaDefined; }
  uint32_t get_LanguageID() override { return 1; }
  bool get_HasNotificationConnection() override { return paired; }
  void PushNotification(smart_ptr<Notification> notification) override {
    std::lock_guard lock(mutex);
    received.push_back(notification);
    if (onPush) onPush();
  }

  size_t Count() {
    std::lock_guard lock(mutex);
    return received.size();
  }

  bool paired = true;
  std::mutex mutex;
  std::vector<smart_ptr<Notification>> received;
  std::function<void()> onPush;
};

// Server mode; the test plays connections by switching the thread's client
// context between handlers.
class ServerNotifications : public ::testing::Test {
 protected:
  void SetUp() override { gKernelInServerMode = true; }
  void TearDown() override {
    gKernelInServerMode = false;
    ClearCurrentClientContext();
  }
  void Become(ListeningHandler& handler, uint32_t serial) {
    GetClientContext()->ClientHandler = &handler;
    GetClientContext()->ConnectionId = serial;
    GetClientContext()->ConnectionSerial = serial;
  }

  smart_ptr<NotificationCenter> mCenter{new NotificationCenter};
};

TEST_F(ServerNotifications, SubscribingTwiceDeliversOnce) {
  ListeningHandler a;
  Become(a, 1);
  mCenter->Subscribe(String("news"));
  mCenter->Subscribe(String("news"));
  mCenter->Notify(String("news"), String("hello"), kNotificationPrioritySystem);
  ASSERT_EQ(a.Count(), 1u);
  EXPECT_EQ(Utf8(a.received[0]->get_Message()), "hello");
  EXPECT_EQ(a.received[0]->get_ConnectionSerial(), 1u);
  EXPECT_FALSE(a.received[0]->get_IsSystem());
  mCenter->UnSubscribeAll();
}

TEST_F(ServerNotifications, ChannelNamesAreCaseSensitiveAndListedInCodePointOrder) {
  ListeningHandler a;
  ListeningHandler b;
  Become(a, 1);
  mCenter->Subscribe(String("chan"));
  mCenter->Subscribe(String("Zeta"));
  Become(b, 2);
  mCenter->Subscribe(String("Chan"));
  EXPECT_EQ(Names(mCenter->GetChannels()), (std::vector<std::string>{"Chan", "Zeta", "chan"}));
  EXPECT_EQ(Names(mCenter->GetSubscribedChannels()), (std::vector<std::string>{"Chan"}));

  mCenter->Notify(String("Chan"), String("x"), kNotificationPrioritySystem);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(b.Count(), 1u);
  mCenter->UnSubscribeAll();
  Become(a, 1);
  mCenter->UnSubscribeAll();
  EXPECT_FALSE(mCenter->GetChannels());
}

TEST_F(ServerNotifications, AConnectionWithoutPairingRegistersNothing) {
  ListeningHandler a;
  a.paired = false;
  Become(a, 1);
  mCenter->Subscribe(String("news"));
  EXPECT_FALSE(mCenter->GetChannels());
  mCenter->Notify(String("news"), String("hello"), kNotificationPrioritySystem);
  EXPECT_EQ(a.Count(), 0u);
}

TEST_F(ServerNotifications, TheSchemaFlagFollowsTheLastSubscriber) {
  ListeningHandler a;
  ListeningHandler b;
  Become(a, 1);
  mCenter->Subscribe(String("schemaChanges"));
  Become(b, 2);
  mCenter->Subscribe(String("schemaChanges"));
  EXPECT_TRUE(mCenter->mSchemaChangesSubscribed);
  mCenter->UnSubscribe(String("schemaChanges"));
  EXPECT_TRUE(mCenter->mSchemaChangesSubscribed);
  Become(a, 1);
  mCenter->UnSubscribe(String("schemaChanges"));
  EXPECT_FALSE(mCenter->mSchemaChangesSubscribed);
}

TEST_F(ServerNotifications, OnlyTheKernelPostsIntoSystemChannels) {
  ListeningHandler a;
  Become(a, 1);
  mCenter->Subscribe(String("sysErrors"));
  try {
    mCenter->Notify(String("sysErrors"), String("fake"), kNotificationPrioritySystem);
    ADD_FAILURE() << "a user post into a system channel was accepted";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
  }
  EXPECT_EQ(a.Count(), 0u);
  mCenter->NotifySysErrorsChannel(String("UID: 7 broken"));
  ASSERT_EQ(a.Count(), 1u);
  EXPECT_TRUE(a.received[0]->get_IsSystem());
  EXPECT_EQ(Utf8(a.received[0]->get_Channel()), "sysErrors");
  mCenter->UnSubscribeAll();
  EXPECT_FALSE(mCenter->mSysErrorsSubscribed);
}

// A push may wait for another connection's thread that needs the engine lock;
// it must not run while the poster's engine lock is held.
bool TakeEngineLockFromAnotherThread() {
  bool taken = false;
  std::thread other([&taken] {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!taken && std::chrono::steady_clock::now() < deadline) {
      if (GetGlobalEngineLock().try_lock()) {
        taken = true;
        GetGlobalEngineLock().unlock();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  other.join();
  return taken;
}

TEST_F(ServerNotifications, PushesRunOutsideTheEngineLock) {
  for (bool posterHoldsTheLock : {false, true}) {
    SCOPED_TRACE(posterHoldsTheLock ? "poster holds the engine lock" : "poster holds no lock");
    ListeningHandler a;
    Become(a, 1);
    mCenter->Subscribe(String("news"));
    std::promise<std::pair<bool, bool>> pushed;
    a.onPush = [&pushed] { pushed.set_value({gIsGlobalLockTaken.Get(), TakeEngineLockFromAnotherThread()}); };
    {
      std::optional<StGlobalEngineLock> outer;
      if (posterHoldsTheLock) outer.emplace();
      mCenter->Notify(String("news"), String("hello"), kNotificationPrioritySystem);
    }
    std::future<std::pair<bool, bool>> result = pushed.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto const [heldByPusher, otherThreadGotIt] = result.get();
    EXPECT_FALSE(heldByPusher);
    EXPECT_TRUE(otherThreadGotIt);
    mCenter->UnSubscribeAll();
  }
}

// Local mode: the process is the one subscriber; posts go into the local
// queue, which each test leaves empty.
class LocalNotifications : public ::testing::Test {
 protected:
  void SetUp() override { Drain(); }
  void TearDown() override { Drain(); }
  static int Drain() {
    int count = 0;
    while (GetLocalNotificationQueue()->GetNotification()) ++count;
    return count;
  }

  smart_ptr<NotificationCenter> mCenter{new NotificationCenter};
};

TEST_F(LocalNotifications, OnlySubscribedChannelsReachTheQueue) {
  mCenter->Notify(String("news"), String("early"), kNotificationPrioritySystem);
  EXPECT_EQ(Drain(), 0);
  mCenter->Subscribe(String("news"));
  mCenter->Notify(String("news"), String("hello"), kNotificationPrioritySystem);
  smart_ptr<Notification> got = GetLocalNotificationQueue()->GetNotification();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->get_ConnectionSerial(), 0u);
  EXPECT_EQ(Utf8(got->get_Message()), "hello");
  EXPECT_EQ(Drain(), 0);
}

TEST_F(LocalNotifications, UnsubscribingKeepsTheOtherChannelsInOrder) {
  for (char const* name : {"a", "sysErrors", "b", "c"}) mCenter->Subscribe(String(name));
  EXPECT_TRUE(mCenter->mSysErrorsSubscribed);
  mCenter->UnSubscribe(String("sysErrors"));
  mCenter->UnSubscribe(String("missing"));
  EXPECT_FALSE(mCenter->mSysErrorsSubscribed);
  EXPECT_EQ(Names(mCenter->GetSubscribedChannels()), (std::vector<std::string>{"a", "b", "c"}));
  mCenter->UnSubscribeAll();
  EXPECT_TRUE(Names(mCenter->GetChannels()).empty());
  EXPECT_EQ(Names(mCenter->GetSystemChannels()), (std::vector<std::string>{"schemaChanges", "sysErrors"}));
}

}  // namespace
}  // namespace tqr
