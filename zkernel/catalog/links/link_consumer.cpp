#include "zkernel/catalog/links/link_consumer.h"

namespace tqr {

namespace {

I_Goods* GoodsFace(I_Unknown* object) {
  return object ? static_cast<I_Goods*>(object->QueryInterface(I_Goods::kInterfaceId)) : nullptr;
}

}  // namespace

void LinkConsumer::AddGoodsObject(I_Unknown* goods) {
  if (!goods) return;
  I_Goods* face = GoodsFace(goods);
  RegisterUsed(smart_ptr<I_Unknown>(goods), face ? face->get_ObjectKind() : 0);
}

void LinkConsumer::RemoveGoodsObject(I_Unknown* goods) {
  if (!goods) return;
  OnUsedRemoved(goods, String());
  if (I_Goods* face = GoodsFace(goods)) face->RemoveConsumer(this);
}

}  // namespace tqr
