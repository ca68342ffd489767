#include "zkernel/schema/consumer.h"

#include <algorithm>

namespace tqr {
namespace {

I_Goods* GoodsOf(I_Unknown* object) {
  return object ? static_cast<I_Goods*>(object->QueryInterface(I_Goods::kInterfaceId)) : nullptr;
}

// Faces of one object may sit at different addresses: id 1 names the object.
bool SameObject(I_Unknown* a, I_Unknown* b) {
  return a == b || (a && b && a->QueryInterface(1) == b->QueryInterface(1));
}

}  // namespace

Consumer_Imp::~Consumer_Imp() {
  while (!mUsed.empty()) {
    Used last = std::move(mUsed.back());
    mUsed.pop_back();
    Detach_(last);
  }
}

void Consumer_Imp::Detach_(Used const& used) {
  // Another registration of the same object keeps this consumer listed.
  for (Used const& other : mUsed)
    if (other.object.get() == used.object.get()) return;
  if (I_Goods* goods = GoodsOf(used.object.get())) goods->RemoveConsumer(this);
}

void Consumer_Imp::RegisterUsed(smart_ptr<I_Unknown> used, int32_t kind) {
  if (!used) return;
  bool known = false;
  for (Used const& entry : mUsed) {
    if (entry.object.get() != used.get()) continue;
    if (entry.kind == kind) return;
    known = true;
  }
  if (!known)
    if (I_Goods* goods = GoodsOf(used.get())) goods->AddConsumer(this);
  mUsed.push_back(Used{std::move(used), kind});
}

void Consumer_Imp::DropUsed(int32_t kind) {
  std::vector<Used> dropped;
  for (auto it = mUsed.begin(); it != mUsed.end();) {
    if (it->kind == kind) {
      dropped.push_back(std::move(*it));
      it = mUsed.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) Detach_(*it);
}

void Consumer_Imp::OnUsedRemoved(I_Unknown* used, String const&) {
  mUsed.erase(std::remove_if(mUsed.begin(), mUsed.end(),
                             [used](Used const& entry) { return SameObject(entry.object.get(), used); }),
              mUsed.end());
}

void Consumer_Imp::NotifyUsed(int32_t event) {
  for (Used const& entry : mUsed)
    if (I_Goods* goods = GoodsOf(entry.object.get())) goods->OnConsumerEvent(this, event);
}

void Goods_Imp::AddConsumer(I_Consumer* consumer) {
  if (consumer && std::find(mConsumers.begin(), mConsumers.end(), consumer) == mConsumers.end())
    mConsumers.push_back(consumer);
}

void Goods_Imp::RemoveConsumer(I_Consumer* consumer) {
  mConsumers.erase(std::remove(mConsumers.begin(), mConsumers.end(), consumer), mConsumers.end());
}

String Goods_Imp::get_FirstConsumerName() const {
  return mConsumers.empty() ? String() : mConsumers.front()->get_ConsumerName();
}

void Goods_Imp::NotifyConsumersOfRemoval(String const& reason) {
  // A consumer may unregister while it is told: tell a copy of the list.
  std::vector<I_Consumer*> const consumers = mConsumers;
  mConsumers.clear();
  auto* self = static_cast<I_Unknown*>(static_cast<I_Goods*>(this));
  for (I_Consumer* consumer : consumers) consumer->OnUsedRemoved(self, reason);
}

}  // namespace tqr
