// The notification queue: capacity, order, closing and reopening, waiting
// consumers woken by producers and by Close.
#include "zshared/foundation/notifications/notification_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/kernel_strings.h"

namespace tqr {
namespace {

smart_ptr<Notification> Make(int64_t id) {
  return smart_ptr<Notification>(
      new Notification(id, 0, String("c"), String("m"), false, ENotificationPriority(0)));
}

TEST(NotificationQueue, CapacityHasAFloorAndFullQueueDropsOldest) {
  smart_ptr<NotificationQueue> q(new NotificationQueue(10));
  EXPECT_EQ(q->get_Capacity(), 1000u);
  EXPECT_EQ(smart_ptr<NotificationQueue>(new NotificationQueue(1500))->get_Capacity(), 1500u);
  for (int64_t i = 1; i <= 1001; ++i) q->AddNotification(Make(i));
  EXPECT_EQ(q->GetNotification()->get_Time(), 2);
  for (int64_t i = 3; i <= 1001; ++i) ASSERT_EQ(q->GetNotification()->get_Time(), i);
  EXPECT_FALSE(q->GetNotification());
}

TEST(NotificationQueue, EmptyQueueAnswersNullAndTimesOut) {
  smart_ptr<NotificationQueue> q(new NotificationQueue(0));
  EXPECT_FALSE(q->GetNotification());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(q->WaitForNotification(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

TEST(NotificationQueue, ClosedQueueDropsAdditionsAndKeepsItsContent) {
  smart_ptr<NotificationQueue> q(new NotificationQueue(0));
  q->AddNotification(Make(1));
  q->AddNotification(Make(2));
  q->Close();
  EXPECT_FALSE(q->isOpen());
  q->AddNotification(Make(3));
  EXPECT_FALSE(q->GetNotification());
  EXPECT_FALSE(q->WaitForNotification(0));  // closed: returns at once
  q->Open();
  EXPECT_EQ(q->GetNotification()->get_Time(), 1);
  EXPECT_EQ(q->GetNotification()->get_Time(), 2);
  EXPECT_FALSE(q->GetNotification());
}

TEST(NotificationQueue, WaitingConsumerGetsAProducersNotification) {
  smart_ptr<NotificationQueue> q(new NotificationQueue(0));
  smart_ptr<Notification> got;
  std::thread consumer([&] { got = q->WaitForNotification(0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  q->AddNotification(Make(42));
  consumer.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->get_Time(), 42);
}

TEST(NotificationQueue, CloseWakesEveryWaitingConsumer) {
  smart_ptr<NotificationQueue> q(new NotificationQueue(0));
  std::atomic<int> nulls{0};
  std::vector<std::thread> consumers;
  for (int i = 0; i < 2; ++i)
    consumers.emplace_back([&] {
      if (!q->WaitForNotification(0)) ++nulls;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  q->Close();
  for (auto& t : consumers) t.join();
  EXPECT_EQ(nulls.load(), 2);
}

TEST(NotificationQueue, ManyProducersAndConsumersLoseNothing) {
  smart_ptr<NotificationQueue> q(new NotificationQueue(0));
  constexpr int kPerProducer = 200;
  std::atomic<int> received{0};
  std::atomic<bool> producersDone{false};
  // A consumer stops only once the producers are done and a wait finds the
  // queue empty, so a slow machine cannot end the test early.
  std::vector<std::thread> consumers;
  for (int c = 0; c < 3; ++c)
    consumers.emplace_back([&] {
      for (;;) {
        const bool done = producersDone.load();
        if (q->WaitForNotification(20)) {
          ++received;
        } else if (done) {
          return;
        }
      }
    });
  std::vector<std::thread> producers;
  for (int p = 0; p < 3; ++p)
    producers.emplace_back([&] {
      for (int i = 0; i < kPerProducer; ++i) q->AddNotification(Make(i));
    });
  for (auto& t : producers) t.join();
  producersDone = true;
  for (auto& t : consumers) t.join();
  EXPECT_EQ(received.load(), 3 * kPerProducer);
}

TEST(NotificationQueue, LocalQueueIsOneForTheProcess) {
  smart_ptr<NotificationQueue> a = GetLocalNotificationQueue();
  smart_ptr<NotificationQueue> b = GetLocalNotificationQueue();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->get_Capacity(), 1000u);
  EXPECT_TRUE(a->isOpen());
}

}  // namespace
}  // namespace tqr
