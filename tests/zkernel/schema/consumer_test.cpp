#include "zkernel/schema/consumer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"

namespace tqr {
namespace {

class Used final : public UnknownJoined<UnknownImpl<I_Unknown>, Goods_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {
        {1, FaceOffset<I_Unknown>(static_cast<UnknownImpl<I_Unknown> const*>(this))},
        {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
        {0, 0}};
    return table;
  }
  void OnConsumerEvent(I_Consumer*, int32_t event) override { events.push_back(event); }
  std::vector<int32_t> events;
};

class Plain final : public UnknownImpl<I_Unknown> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1, 0}, {0, 0}};
    return table;
  }
};

class Consumer final : public UnknownJoined<UnknownImpl<I_Unknown>, Consumer_Imp> {
 public:
  explicit Consumer(char const* name) : mName(name) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return table;
  }
  String get_ConsumerName() const override { return mName; }

 private:
  String mName;
};

smart_ptr<I_Unknown> AsUnknown(Used* used) {
  return smart_ptr<I_Unknown>(static_cast<UnknownImpl<I_Unknown>*>(used));
}

TEST(Consumer, RegisteringTellsTheUsedObjectOnce) {
  smart_ptr<Used> used(new Used());
  smart_ptr<Consumer> consumer(new Consumer("field 'T.f'"));
  consumer->RegisterUsed(AsUnknown(used.get()), 7);
  consumer->RegisterUsed(AsUnknown(used.get()), 7);
  consumer->RegisterUsed(AsUnknown(used.get()), 3);
  consumer->RegisterUsed(smart_ptr<I_Unknown>(new Plain()), 7);
  EXPECT_EQ(consumer->get_UsedCount(), 3u);
  EXPECT_FALSE(used->get_HasNoConsumers());
  EXPECT_EQ(std::string(used->get_FirstConsumerName().getBufferUtf8()), "field 'T.f'");
}

TEST(Consumer, DroppingAKindDetachesOnlyWhenNoRegistrationIsLeft) {
  smart_ptr<Used> used(new Used());
  smart_ptr<Consumer> consumer(new Consumer("c"));
  consumer->RegisterUsed(AsUnknown(used.get()), 7);
  consumer->RegisterUsed(AsUnknown(used.get()), 3);
  consumer->DropUsed(7);
  EXPECT_FALSE(used->get_HasNoConsumers()) << "kind 3 still uses it";
  consumer->DropUsed(3);
  EXPECT_TRUE(used->get_HasNoConsumers());
  EXPECT_EQ(consumer->get_UsedCount(), 0u);
}

TEST(Consumer, DestroyingAConsumerDetachesIt) {
  smart_ptr<Used> used(new Used());
  {
    smart_ptr<Consumer> consumer(new Consumer("c"));
    consumer->RegisterUsed(AsUnknown(used.get()), 7);
  }
  EXPECT_TRUE(used->get_HasNoConsumers());
  EXPECT_EQ(used->get_RefsCount(), 1u) << "the consumer must let go of what it used";
}

TEST(Consumer, EventsAndRemovalNoticesReachTheOtherSide) {
  smart_ptr<Used> used(new Used());
  smart_ptr<Consumer> consumer(new Consumer("c"));
  consumer->RegisterUsed(AsUnknown(used.get()), 7);
  consumer->NotifyUsed(7);
  EXPECT_EQ(used->events, std::vector<int32_t>{7});
  used->NotifyConsumersOfRemoval(String(u"dropped"));
  EXPECT_EQ(consumer->get_UsedCount(), 0u);
  EXPECT_TRUE(used->get_HasNoConsumers());
  EXPECT_EQ(used->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace tqr
