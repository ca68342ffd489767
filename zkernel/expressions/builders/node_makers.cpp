#include "zkernel/expressions/builders/node_makers.h"

#include <map>
#include <mutex>
#include <string>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

std::mutex gMakersMutex;

std::map<std::string, ENodeMaker, std::less<>>& Makers() {
  static std::map<std::string, ENodeMaker, std::less<>> makers;
  return makers;
}

}  // namespace

ENodeMaker SetENodeMaker(std::string_view className, ENodeMaker maker) {
  std::lock_guard<std::mutex> lock(gMakersMutex);
  auto& makers = Makers();
  auto found = makers.find(className);
  ENodeMaker const previous = found == makers.end() ? nullptr : found->second;
  if (maker == nullptr) {
    if (found != makers.end()) makers.erase(found);
  } else if (found == makers.end()) {
    makers.emplace(std::string(className), maker);
  } else {
    found->second = maker;
  }
  return previous;
}

ENodeMaker FindENodeMaker(std::string_view className) {
  std::lock_guard<std::mutex> lock(gMakersMutex);
  auto& makers = Makers();
  auto found = makers.find(className);
  return found == makers.end() ? nullptr : found->second;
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
