#include "zkernel/catalog/schema/consumer.h"

#include <algorithm>
#include <string>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

I_Goods* GoodsOf(I_Unknown* object) {
  return object ? static_cast<I_Goods*>(object->QueryInterface(I_Goods::kInterfaceId)) : nullptr;
}

// Faces of one object may sit at different addresses: id 1 names the object.
// Objects that answer neither id 1 nor the dependants face match only by address.
bool SameObject(I_Unknown* a, I_Unknown* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  void const* identity = a->QueryInterface(1);
  if (identity && identity == b->QueryInterface(1)) return true;
  I_Goods const* goods = GoodsOf(a);
  return goods && goods == GoodsOf(b);
}

// "sequence 'S'" names S: the text between the first and the last quote.
std::string QuotedName(String const& description) {
  std::string const text = description.isEmpty() ? std::string() : description.getBufferUtf8();
  size_t const first = text.find('\'');
  size_t const last = text.rfind('\'');
  return first == std::string::npos || last <= first ? text : text.substr(first + 1, last - first - 1);
}

// The headline of a consumer's warning by its kind; null for kinds that hold
// nothing compiled.
char const* AffectedPrefix(int32_t kind) {
  switch (kind) {
    case 3:
      return "View ";
    case 4:
      return "Trigger ";
    case 5:
      return "Stored procedure ";
    case 6:
      return "Field ";
    case 11:
      return "UDF_Aggr ";
    default:
      return nullptr;
  }
}

constexpr int32_t kViewKind = 3;
constexpr int32_t kSequenceKind = 7;
constexpr int32_t kConstraintKind = 9;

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

std::vector<I_Goods*> Consumer_Imp::Goods_() const {
  std::vector<I_Goods*> goods;
  for (Used const& entry : mUsed)
    if (I_Goods* one = GoodsOf(entry.object.get());
        one && std::find(goods.begin(), goods.end(), one) == goods.end())
      goods.push_back(one);
  return goods;
}

uint32_t Consumer_Imp::get_GoodsCount() const {
  return uint32_t(Goods_().size());
}

I_Goods* Consumer_Imp::get_Goods(uint32_t n) const {
  std::vector<I_Goods*> const goods = Goods_();
  return n >= 1 && n <= goods.size() ? goods[n - 1] : nullptr;
}

void Consumer_Imp::NotifyGoods() {
  std::vector<I_Goods*> const goods = Goods_();
  for (auto it = goods.rbegin(); it != goods.rend(); ++it) (*it)->OnConsumerChanged(this);
}

void Goods_Imp::WarnAffectedConsumers(String const& reason) {
  auto* self = static_cast<I_Goods*>(this);
  // A consumer may hold the last reference to this object.
  smart_ptr<I_Goods> keep(self);
  bool const warn = gWarningsMode.Get() != 0 && !reason.isEmpty();
  while (!mConsumers.empty()) {
    I_Consumer* consumer = mConsumers.front();
    int32_t const kind = consumer->get_ConsumerKind();
    if (kind == kConstraintKind && get_ObjectKind() == kSequenceKind)
      throw xSequenceError(ERR_SEQUENCE_IN_USE, QuotedName(get_Description()),
                           consumer->get_ConsumerName().isEmpty()
                               ? std::string()
                               : std::string(consumer->get_ConsumerName().getBufferUtf8()));
    if (char const* prefix = AffectedPrefix(kind)) {
      consumer->ResetCompiled();
      if (warn) {
        std::string const headline = prefix + QuotedName(consumer->get_ConsumerName()) + " may be affected";
        LogWarning(headline.c_str(), reason.getBufferUtf8());
      }
    }
    consumer->OnUsedRemoved(self, reason);
    RemoveConsumer(consumer);
  }
}

void Goods_Imp::ResetViewConsumers() {
  auto* self = static_cast<I_Goods*>(this);
  smart_ptr<I_Goods> keep(self);
  // A reset view resets the views over it, which may leave this list too:
  // look for the next view from the start each time.
  for (;;) {
    auto const view = std::find_if(mConsumers.begin(), mConsumers.end(), [](I_Consumer* consumer) {
      return consumer->get_ConsumerKind() == kViewKind;
    });
    if (view == mConsumers.end()) return;
    I_Consumer* const consumer = *view;
    consumer->ResetCompiled();
    consumer->OnUsedRemoved(self, String());
    RemoveConsumer(consumer);
  }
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

Goods_Imp::~Goods_Imp() {
  for (auto it = mConsumers.rbegin(); it != mConsumers.rend(); ++it) (*it)->put_GoodsDropped(true);
}

void Goods_Imp::NotifyConsumersOfRemoval(String const& reason) {
  // A consumer may unregister while it is told: tell a copy of the list.
  std::vector<I_Consumer*> const consumers = mConsumers;
  mConsumers.clear();
  auto* self = static_cast<I_Unknown*>(static_cast<I_Goods*>(this));
  for (auto it = consumers.rbegin(); it != consumers.rend(); ++it) {
    (*it)->OnUsedRemoved(self, reason);
    (*it)->put_GoodsDropped(true);
  }
}

}  // namespace tqr
