#include "zkernel/sql/expressions/builders/node_makers.h"

#include <cstdint>
#include <cstring>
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

namespace {

// The answers of the last look-ups on this thread, a few names to a slot by
// their length and ends: the walker asks for the same few classes (a
// comparison, AND, NOT) in statement after statement, and a look-up in the
// shared registry takes its lock and hashes the name. An answer holds while
// the registry's generation is the one it was given in.
struct KeptMaker {
  uint64_t mGeneration;  // 0: nothing kept
  ENodeMaker mMaker;
  uint8_t mLength;
  char mName[47];
};
constexpr std::size_t kKeptSlots = 16;
constinit thread_local KeptMaker tKeptMakers[kKeptSlots] __attribute__((tls_model("initial-exec"))) = {};

}  // namespace

ENodeMaker FindENodeMaker(std::string_view className) {
  ClassMakerRegistry<ENodeMaker>& makers = Makers();
  if (className.empty() || className.size() > sizeof(KeptMaker::mName)) return makers.Find(className);
  const std::size_t slot = (className.size() * 7 + static_cast<unsigned char>(className.back()) +
                            static_cast<unsigned char>(className[className.size() / 2])) %
                           kKeptSlots;
  KeptMaker& kept = tKeptMakers[slot];
  if (kept.mGeneration == makers.get_Generation() && kept.mLength == className.size() &&
      std::memcmp(kept.mName, className.data(), className.size()) == 0)
    return kept.mMaker;
  uint64_t generation = 0;
  const ENodeMaker maker = makers.Find(className, generation);
  kept.mGeneration = generation;
  kept.mMaker = maker;
  kept.mLength = static_cast<uint8_t>(className.size());
  std::memcpy(kept.mName, className.data(), className.size());
  return maker;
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
