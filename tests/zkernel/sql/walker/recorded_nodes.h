// Test support: node makers standing for the function layer's operator,
// predicate and cast classes, so that walker tests see which class the walker
// asked for and with which operands, in order. A recorded node answers its
// class name as a function node's display name, binds its operands when it is
// prepared and evaluates as its first operand, which is enough for a wrapped
// expression to be compiled over a table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zkernel/expressions/builders/expression_builders.h"
#include "zkernel/expressions/builders/node_makers.h"
#include "zkernel/expressions/enode.h"
#include "zkernel/functions/i_func_node.h"

namespace tqr::test {

class RecordedNode final : public ENode, public I_FuncNode {
 public:
  RecordedNode(std::string_view className, ENodeMakeRequest& request)
      : ENode(kENode_Function),
        mClassName(className),
        mOperands(std::move(request.mOperands)),
        mCode(request.mCode),
        mDescription(request.mDescription ? *request.mDescription : FuncInfo()) {
    if (mDescription.mName.empty()) mDescription.mName = mClassName;
  }
  RecordedNode(RecordedNode const&) = default;

  // I_Unknown through the node's own count; I_FuncNode adds no interface id.
  uint32_t AddRef() const override { return ENode::AddRef(); }
  uint32_t Release() const override { return ENode::Release(); }
  void* QueryInterface(uint32_t id) const override { return ENode::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return ENode::get_RefsCount(); }

  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RecordedNode(*this)); }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  uint32_t get_ArgCount() const override { return static_cast<uint32_t>(mOperands.size()); }
  I_ENode* get_Arg(uint32_t position) const override {
    return position >= 1 && position <= mOperands.size() ? mOperands[position - 1].get() : nullptr;
  }
  smart_ptr<I_ENode> Preprocess(Environment* environment) override {
    for (auto& operand : mOperands)
      if (operand)
        if (smart_ptr<I_ENode> bound = operand->Preprocess(environment)) operand = std::move(bound);
    return nullptr;
  }

  FuncInfo get_Description() const override { return mDescription; }
  void put_Description(FuncInfo const& description) override { mDescription = description; }
  String get_Name() const override { return String(mClassName.c_str()); }
  void put_Name(String const&) override {}
  ResultType get_ElementResultType() const override { return kResult_NULL; }
  uint32_t get_ElementCount() const override { return 0; }
  void put_ElementType(ResultType, uint32_t) override {}
  void SetArguments(smart_ptr<FuncArguments>) override {}

  std::string mClassName;
  std::vector<smart_ptr<I_ENode>> mOperands;
  uint32_t mCode = 0;
  FuncInfo mDescription;
};

// The classes the walker asks the node makers for.
inline constexpr auto kRecordedClasses = std::to_array<std::string_view>({
    "ENode_Func_ShiftLeft",
    "ENode_Func_ShiftRight",
    "ENode_Func_Plus",
    "ENode_Func_Minus",
    "ENode_Func_Concat",
    "ENode_Func_Mult",
    "ENode_Func_Div",
    "ENode_Func_Mod",
    "ENode_Func_Neg",
    "ENode_Func_Cast",
    "ENode_Array_Element",
    "ENode_Pred_Expr",
    "ENode_Pred_And",
    "ENode_Pred_Or",
    "ENode_Pred_Not",
    "ENode_Pred_Test",
    "ENode_Truth_Value",
});

template <size_t kIndex>
smart_ptr<I_ENode> MakeRecordedNode(ENodeMakeRequest& request) {
  return smart_ptr<I_ENode>(static_cast<ENode*>(new RecordedNode(kRecordedClasses[kIndex], request)));
}

// For the scope's life a recording maker serves every class of
// kRecordedClasses; the former makers come back after it.
class RecordedNodesScope {
 public:
  RecordedNodesScope() { Install(std::make_index_sequence<kRecordedClasses.size()>()); }
  ~RecordedNodesScope() {
    for (auto const& [name, maker] : mPrevious) SetENodeMaker(name, maker);
  }
  RecordedNodesScope(RecordedNodesScope const&) = delete;
  RecordedNodesScope& operator=(RecordedNodesScope const&) = delete;

 private:
  template <size_t... kIndex>
  void Install(std::index_sequence<kIndex...>) {
    (mPrevious.emplace_back(kRecordedClasses[kIndex],
                            SetENodeMaker(kRecordedClasses[kIndex], &MakeRecordedNode<kIndex>)),
     ...);
  }

  std::vector<std::pair<std::string_view, ENodeMaker>> mPrevious;
};

// The recorded node behind a walker's answer, or null.
inline RecordedNode* Recorded(I_ENode* node) {
  return dynamic_cast<RecordedNode*>(node);
}

}  // namespace tqr::test
