// A downcast of the nodes the planner walks. A dynamic_cast that fails, or
// that reaches a class far down, searches the node's whole class tree, and
// every text statement plans its conditions afresh over nodes of a handful
// of classes. Where the target sits inside an object depends on the
// object's class alone, so each thread keeps the answer for the last few
// classes it met: the target's offset from the start of the whole object,
// or that the class is not a target. A class not kept is cast as before.
#pragma once

#include <cstddef>
#include <typeinfo>

namespace tqr {

template <class Target, class Source>
Target* CastByClass(Source* node) {
  if (!node) return nullptr;
  struct Known {
    std::type_info const* type;
    std::ptrdiff_t offset;
    bool isTarget;
  };
  constexpr unsigned kKept = 4;
  static constinit thread_local Known tKnown[kKept] __attribute__((tls_model("initial-exec"))) = {};
  static constinit thread_local unsigned tNext __attribute__((tls_model("initial-exec"))) = 0;
  std::type_info const* const type = &typeid(*node);
  auto* whole = static_cast<char*>(dynamic_cast<void*>(node));
  for (Known const& known : tKnown)
    if (known.type == type) return known.isTarget ? reinterpret_cast<Target*>(whole + known.offset) : nullptr;
  Target* const found = dynamic_cast<Target*>(node);
  tKnown[tNext++ % kKept] = {type, found ? reinterpret_cast<char*>(found) - whole : 0, found != nullptr};
  return found;
}

}  // namespace tqr
