// Dependency tracking between schema objects. A consumer (a field with a
// default expression, a check constraint, a view) registers the objects it
// uses, each under a kind; a used object keeps the list of its consumers (its
// dependants, id 751) so that it can tell them when it goes away and refuse
// to go while it has some.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Consumer;

// The dependants list of a used object. Consumers are not counted: each
// removes itself before it goes.
class I_Goods : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 751;

  virtual void AddConsumer(I_Consumer* consumer) = 0;
  virtual void RemoveConsumer(I_Consumer* consumer) = 0;
  virtual bool get_HasNoConsumers() const = 0;
  // The display name of the first consumer; empty without one.
  virtual String get_FirstConsumerName() const = 0;
  // Tells every consumer, last first, that the object goes away, with the
  // reason: each forgets it and is marked as having lost a used object.
  virtual void NotifyConsumersOfRemoval(String const& reason) = 0;
  // An event that a consumer sends to what it uses.
  virtual void OnConsumerEvent(I_Consumer* consumer, int32_t event) = 0;

  // The kind of the used object (7 a sequence, 8 a user type, ...) and its
  // name for messages ("sequence 'S'").
  virtual int32_t get_ObjectKind() const = 0;
  virtual String get_Description() const = 0;
  virtual uint32_t get_ConsumerCount() const = 0;
  // The n-th consumer from 1; null for 0 or beyond the count.
  virtual I_Consumer* get_Consumer(uint32_t n) const = 0;
  // The structure of the used object changed: each consumer drops what it
  // compiled against it and forgets it, with a warning naming the reason
  // when the thread's warnings are on and the reason is not empty.
  virtual void WarnAffectedConsumers(String const& reason) = 0;
  // A consumer got a new name (NotifyGoods).
  virtual void OnConsumerChanged(I_Consumer* consumer) = 0;
};

class I_Consumer : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 353;

  // Fields are of kind 6.
  virtual int32_t get_ConsumerKind() const = 0;
  virtual String get_ConsumerName() const = 0;
  // What the consumer uses is ready (made or loaded).
  virtual void OnUsedReady() = 0;
  // A used object goes away: the consumer forgets it.
  virtual void OnUsedRemoved(I_Unknown* used, String const& reason) = 0;
  // An event from the consumer's owner to everything it uses (event 7: a
  // field dropped its compiled default expression).
  virtual void NotifyUsed(int32_t event) = 0;

  // The distinct used objects that keep dependants, the n-th from 1 (null
  // for 0 or beyond the count).
  virtual uint32_t get_GoodsCount() const = 0;
  virtual I_Goods* get_Goods(uint32_t n) const = 0;
  // Set when a used object went away while this consumer used it.
  virtual void put_GoodsDropped(bool dropped) = 0;
  virtual bool get_GoodsDropped() const = 0;
  // Tells every used object, last first, that this consumer changed (a new name).
  virtual void NotifyGoods() = 0;
  // A used object changed its structure: drop what was compiled against it.
  virtual void ResetCompiled() = 0;
};

class Consumer_Imp : public I_Consumer {
 public:
  Consumer_Imp() = default;
  Consumer_Imp(Consumer_Imp const&) = delete;
  Consumer_Imp& operator=(Consumer_Imp const&) = delete;
  // Detaches from everything it uses, last first.
  ~Consumer_Imp() override;

  int32_t get_ConsumerKind() const override { return 0; }
  String get_ConsumerName() const override { return String(); }
  void OnUsedReady() override {}
  void OnUsedRemoved(I_Unknown* used, String const& reason) override;
  void NotifyUsed(int32_t event) override;
  uint32_t get_GoodsCount() const override;
  I_Goods* get_Goods(uint32_t n) const override;
  void put_GoodsDropped(bool dropped) override { mGoodsDropped = dropped; }
  bool get_GoodsDropped() const override { return mGoodsDropped; }
  void NotifyGoods() override;
  void ResetCompiled() override {}

  // Registers one used object under a kind (twice the same object and kind
  // counts once); an object that keeps dependants learns of this consumer.
  void RegisterUsed(smart_ptr<I_Unknown> used, int32_t kind);
  // Drops every registration of the kind, each dropped object being told.
  void DropUsed(int32_t kind);
  size_t get_UsedCount() const { return mUsed.size(); }

 private:
  struct Used {
    smart_ptr<I_Unknown> object;
    int32_t kind;
  };
  void Detach_(Used const& used);
  std::vector<I_Goods*> Goods_() const;

  std::vector<Used> mUsed;
  bool mGoodsDropped = false;
};

// The dependants list as a mix-in.
class Goods_Imp : public I_Goods {
 public:
  Goods_Imp() = default;
  Goods_Imp(Goods_Imp const&) = delete;
  Goods_Imp& operator=(Goods_Imp const&) = delete;
  // A consumer still listed holds no reference to this object (one that
  // registered it would have kept it alive): it is only told that it lost it.
  ~Goods_Imp() override;

  void AddConsumer(I_Consumer* consumer) override;
  void RemoveConsumer(I_Consumer* consumer) override;
  bool get_HasNoConsumers() const override { return mConsumers.empty(); }
  String get_FirstConsumerName() const override;
  void NotifyConsumersOfRemoval(String const& reason) override;
  void OnConsumerEvent(I_Consumer*, int32_t) override {}
  int32_t get_ObjectKind() const override { return 0; }
  String get_Description() const override { return String(); }
  uint32_t get_ConsumerCount() const override { return uint32_t(mConsumers.size()); }
  I_Consumer* get_Consumer(uint32_t n) const override {
    return n >= 1 && n <= mConsumers.size() ? mConsumers[n - 1] : nullptr;
  }
  void WarnAffectedConsumers(String const& reason) override;
  void OnConsumerChanged(I_Consumer*) override {}
  // The views that read this object forget their compiled query and it: they
  // find their objects by the names of their text again on their next use.
  void ResetViewConsumers();

 private:
  std::vector<I_Consumer*> mConsumers;
};

}  // namespace tqr
