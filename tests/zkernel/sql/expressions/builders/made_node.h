// Test support: node makers that stand for the function layer's classes. A
// made node keeps what its maker was asked for: the class, the operands in
// order, the code, the flag and the description. A scope installs the makers of some classes for one test
// and puts the former ones back.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/enode.h"

namespace tqr::test {

class MadeNode final : public ENode {
 public:
  MadeNode(std::string_view className, ENodeMakeRequest& request)
      : ENode(kENode_Function),
        mClassName(className),
        mOperands(std::move(request.mOperands)),
        mCode(request.mCode),
        mFlag(request.mFlag),
        mDescription(std::move(request.mDescription)) {}
  MadeNode(MadeNode const&) = default;

  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new MadeNode(*this)); }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

  std::string mClassName;
  std::vector<smart_ptr<I_ENode>> mOperands;
  uint32_t mCode = 0;
  bool mFlag = false;
  std::optional<FuncInfo> mDescription;
};

// The classes the function layer registers makers for.
inline constexpr auto kMadeClasses = std::to_array<std::string_view>({
    "ENode_Func_ShiftLeft", "ENode_Func_ShiftRight", "ENode_Func_Plus",   "ENode_Func_Minus",
    "ENode_Func_Concat",    "ENode_Func_Mult",       "ENode_Func_Div",    "ENode_Func_Mod",
    "ENode_Func_Neg",       "ENode_Func_Locate",     "ENode_Func_Length", "ENode_Func_OctetLength",
    "ENode_Func_BitLength", "ENode_Func_Upper",      "ENode_Func_Lower",  "ENode_Func_Trim",
    "ENode_Func_LTrim",     "ENode_Func_RTrim",      "ENode_Func_SubStr", "ENode_Pred_Expr",
    "ENode_Pred_Between",   "MakeCmpPredicate",      "ENode_Func_Now",
});

template <size_t kIndex>
smart_ptr<I_ENode> MakeRecorded(ENodeMakeRequest& request) {
  return smart_ptr<I_ENode>(new MadeNode(kMadeClasses[kIndex], request));
}

// For the scope's life: a recording maker for every class of kMadeClasses,
// or no maker for any of them.
class MakersScope {
 public:
  enum Mode { kInstall, kRemove };
  explicit MakersScope(Mode mode) { Set(mode, std::make_index_sequence<kMadeClasses.size()>()); }
  ~MakersScope() {
    for (auto const& [name, maker] : mPrevious) SetENodeMaker(name, maker);
  }
  MakersScope(MakersScope const&) = delete;
  MakersScope& operator=(MakersScope const&) = delete;

 private:
  template <size_t... kIndex>
  void Set(Mode mode, std::index_sequence<kIndex...>) {
    (mPrevious.emplace_back(
         kMadeClasses[kIndex],
         SetENodeMaker(kMadeClasses[kIndex], mode == kInstall ? &MakeRecorded<kIndex> : nullptr)),
     ...);
  }

  std::vector<std::pair<std::string_view, ENodeMaker>> mPrevious;
};

// The made node behind a builder's answer, or null.
inline MadeNode* Made(smart_ptr<I_ENode> const& node) {
  return dynamic_cast<MadeNode*>(node.get());
}

}  // namespace tqr::test
