#include "zkernel/sql/expressions/builders/node_makers.h"

#include <string>

#include "zkernel/sql/expressions/builders/class_maker_registry.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

ClassMakerRegistry<ENodeMaker>& Makers() {
  static ClassMakerRegistry<ENodeMaker> makers;
  return makers;
}

}  // namespace

ENodeMaker SetENodeMaker(std::string_view className, ENodeMaker maker) {
  return Makers().Set(className, maker);
}

ENodeMaker FindENodeMaker(std::string_view className) {
  return Makers().Find(className);
}

smart_ptr<I_ENode> MakeENodeOfClass(std::string_view className, ENodeMakeRequest request) {
  ENodeMaker const maker = FindENodeMaker(className);
  if (!maker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Expression node " + std::string(className));
  smart_ptr<I_ENode> node = maker(request);
  // A maker that answers nothing is a fault of its class.
  if (!node) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a node maker made no node");
  return node;
}

}  // namespace tqr
