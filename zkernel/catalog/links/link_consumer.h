// The dependency side of a link: a link uses schema objects (its triggers,
// the tables and fields it joins) and records each of them as goods, so
// that a used object can name the link and tell it when it goes away.
#pragma once

#include <cstdint>

#include "zkernel/catalog/schema/consumer.h"

namespace tqr {

class LinkConsumer : public Consumer_Imp {
 public:
  // The dependency kind of every link.
  static constexpr int32_t kLinkConsumerKind = 10;

  int32_t get_ConsumerKind() const override { return kLinkConsumerKind; }

  // Records the object once; an object that keeps dependants learns of the
  // link.
  void AddGoodsObject(I_Unknown* goods);
  // Forgets the object; it is told in every case.
  void RemoveGoodsObject(I_Unknown* goods);
};

}  // namespace tqr
