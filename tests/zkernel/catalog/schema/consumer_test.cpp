#include "zkernel/catalog/schema/consumer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/errors/exception.h"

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
  EXPECT_FALSE(consumer->get_GoodsDropped());
  used->NotifyConsumersOfRemoval(String(u"dropped"));
  EXPECT_EQ(consumer->get_UsedCount(), 0u);
  EXPECT_TRUE(used->get_HasNoConsumers());
  EXPECT_EQ(used->get_RefsCount(), 1u);
  EXPECT_TRUE(consumer->get_GoodsDropped()) << "the consumer knows it lost a used object";
}

TEST(Consumer, AConsumerStillListedByADestroyedObjectIsToldItLostIt) {
  smart_ptr<Consumer> kept(new Consumer("kept"));
  smart_ptr<Consumer> listed(new Consumer("listed"));
  {
    smart_ptr<Used> used(new Used());
    // Listed without a reference, as an owner that tracks its own lifetime lists itself.
    used->AddConsumer(listed.get());
    kept->RegisterUsed(AsUnknown(used.get()), 7);
    kept->OnUsedRemoved(AsUnknown(used.get()).get(), String());
    used->RemoveConsumer(kept.get());
  }
  EXPECT_TRUE(listed->get_GoodsDropped());
  EXPECT_FALSE(kept->get_GoodsDropped()) << "a consumer that let go first lost nothing";
}

// A used object of a kind, with a name, that records which consumers told it
// of a change.
class Goods final : public UnknownJoined<UnknownImpl<I_Unknown>, Goods_Imp> {
 public:
  Goods(int32_t kind, char const* description) : mKind(kind), mDescription(description) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {
        {1, FaceOffset<I_Unknown>(static_cast<UnknownImpl<I_Unknown> const*>(this))},
        {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
        {0, 0}};
    return table;
  }
  int32_t get_ObjectKind() const override { return mKind; }
  String get_Description() const override { return mDescription; }
  void OnConsumerChanged(I_Consumer*) override {
    changes.push_back(std::string(mDescription.getBufferUtf8()));
  }
  smart_ptr<I_Unknown> Unknown() { return smart_ptr<I_Unknown>(static_cast<UnknownImpl<I_Unknown>*>(this)); }

  static inline std::vector<std::string> changes;

 private:
  int32_t mKind;
  String mDescription;
};

class KindConsumer final : public UnknownJoined<UnknownImpl<I_Unknown>, Consumer_Imp> {
 public:
  KindConsumer(int32_t kind, char const* name) : mKind(kind), mName(name) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return table;
  }
  int32_t get_ConsumerKind() const override { return mKind; }
  String get_ConsumerName() const override { return mName; }
  void ResetCompiled() override { ++resets; }
  int resets = 0;

 private:
  int32_t mKind;
  String mName;
};

std::vector<std::string> Warnings(StringList const& list) {
  std::vector<std::string> entries;
  for (uint32_t i = 1; i <= list.get_Count(); ++i)
    entries.push_back(std::string(list.get_ItemAt(i).getBufferUtf8()));
  return entries;
}

TEST(Goods, AStructureChangeResetsAndDetachesEveryConsumer) {
  for (bool const warningsOn : {true, false}) {
    SCOPED_TRACE(warningsOn ? "warnings on" : "warnings off");
    smart_ptr<StringList> warnings(new StringList());
    StWarningsModeSaver mode;
    if (warningsOn) InitQueryOptions(warnings, nullptr, nullptr);
    smart_ptr<Goods> table(new Goods(1, "table 'T'"));
    smart_ptr<KindConsumer> view(new KindConsumer(3, "view 'V'"));
    smart_ptr<KindConsumer> field(new KindConsumer(6, "field 'T.c'"));
    smart_ptr<KindConsumer> link(new KindConsumer(10, "Binary link 'L'"));
    for (KindConsumer* consumer : {view.get(), field.get(), link.get()})
      consumer->RegisterUsed(table->Unknown(), 1);
    ASSERT_EQ(table->get_ConsumerCount(), 3u);

    table->WarnAffectedConsumers(String("Drop field f"));
    InitQueryOptions(nullptr, nullptr, nullptr);

    EXPECT_EQ(table->get_ConsumerCount(), 0u);
    EXPECT_EQ(view->resets, 1);
    EXPECT_EQ(field->resets, 1);
    EXPECT_EQ(link->resets, 0) << "a link holds nothing compiled";
    for (KindConsumer* consumer : {view.get(), field.get(), link.get()})
      EXPECT_EQ(consumer->get_GoodsCount(), 0u);
    std::vector<std::string> const expected =
        warningsOn ? std::vector<std::string>{"View V may be affected : Drop field f",
                                              "Field T.c may be affected : Drop field f"}
                   : std::vector<std::string>{};
    EXPECT_EQ(Warnings(*warnings), expected);
  }
}

TEST(Goods, ASequenceUsedByACheckConstraintRefusesTheChange) {
  smart_ptr<Goods> sequence(new Goods(7, "sequence 'S'"));
  smart_ptr<KindConsumer> field(new KindConsumer(6, "field 'T.c'"));
  smart_ptr<KindConsumer> check(new KindConsumer(9, "constraint 'positive'"));
  field->RegisterUsed(sequence->Unknown(), 7);
  check->RegisterUsed(sequence->Unknown(), 7);
  try {
    sequence->WarnAffectedConsumers(String());
    ADD_FAILURE() << "the change went through";
  } catch (xSequenceError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t(ERR_SEQUENCE_IN_USE));
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "S");
    EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "constraint 'positive'");
  }
  EXPECT_EQ(field->get_GoodsCount(), 0u) << "handled before the constraint";
  EXPECT_EQ(sequence->get_ConsumerCount(), 1u);
  EXPECT_EQ(sequence->get_Consumer(1), static_cast<I_Consumer*>(check.get()));
}

TEST(Consumer, GoodsAreCountedOnceAndToldOfAChangeLastFirst) {
  smart_ptr<Goods> first(new Goods(1, "table 'A'"));
  smart_ptr<Goods> second(new Goods(8, "type 'B'"));
  smart_ptr<KindConsumer> view(new KindConsumer(3, "view 'V'"));
  view->RegisterUsed(first->Unknown(), 1);
  view->RegisterUsed(first->Unknown(), 2);
  view->RegisterUsed(second->Unknown(), 1);
  ASSERT_EQ(view->get_GoodsCount(), 2u);
  EXPECT_EQ(view->get_Goods(1), static_cast<I_Goods*>(first.get()));
  EXPECT_EQ(view->get_Goods(2), static_cast<I_Goods*>(second.get()));
  EXPECT_EQ(view->get_Goods(0), nullptr);
  EXPECT_EQ(view->get_Goods(3), nullptr);
  EXPECT_EQ(first->get_ConsumerCount(), 1u);
  EXPECT_EQ(first->get_Consumer(2), nullptr);
  Goods::changes.clear();
  view->NotifyGoods();
  EXPECT_EQ(Goods::changes, (std::vector<std::string>{"type 'B'", "table 'A'"}));
}

}  // namespace
}  // namespace tqr
