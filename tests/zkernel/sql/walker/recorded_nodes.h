// Test support: node makers standing for the function layer's operator,
// predicate and cast classes, so that walker tests see which class the walker
// asked for and with which operands, in order. A recorded node binds its
// operands when it is prepared. A recorded function of the catalogue answers
// through a function face that hands out its node.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zkernel/faces/nodes/i_func_node.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/enode.h"

namespace tqr::test {

class RecordedNode final : public ENode {
 public:
  RecordedNode(std::string_view className, ENodeMakeRequest& request)
      : ENode(kENode_Function),
        mClassName(className),
        mOperands(std::move(request.mOperands)),
        mCode(request.mCode),
        mFlag(request.mFlag),
        mDescription(request.mDescription ? *request.mDescription : FuncInfo()) {
    if (mDescription.mName.empty()) mDescription.mName = mClassName;
  }
  // A function the catalogue makes by name.
  explicit RecordedNode(std::string_view name) : ENode(kENode_Function), mClassName(name) {}
  RecordedNode(RecordedNode const&) = default;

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

  std::string mClassName;
  std::vector<smart_ptr<I_ENode>> mOperands;
  uint32_t mCode = 0;
  bool mFlag = false;
  FuncInfo mDescription;
};

// The catalogue's face of a recorded function: it keeps the node, hands it
// the arguments and answers I_ENode with it.
class RecordedFunction final : public UnknownImpl<I_FuncNode> {
 public:
  explicit RecordedFunction(std::string_view name) : mNode(new RecordedNode(name)) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{0, 0}};
    return kTable;
  }
  void* QueryInterface(uint32_t id) const override {
    return id == I_ENode::kInterfaceId ? static_cast<I_ENode*>(mNode.get()) : UnknownImpl::QueryInterface(id);
  }

  FuncInfo get_Description() const override { return mNode->mDescription; }
  void put_Description(FuncInfo const& description) override { mNode->mDescription = description; }
  String get_Name() const override { return String(mNode->mClassName.c_str()); }
  void put_Name(String const&) override {}
  I_ENode::ResultType get_ElementResultType() const override { return I_ENode::kResult_NULL; }
  uint32_t get_ElementCount() const override { return 0; }
  void put_ElementType(I_ENode::ResultType, uint32_t) override {}
  void SetArguments(smart_ptr<FuncArguments> arguments) override {
    mNode->mOperands.clear();
    if (arguments)
      for (uint32_t i = 1; i <= arguments->get_Count(); ++i)
        mNode->mOperands.push_back(arguments->get_ItemAt(i));
  }

 private:
  smart_ptr<RecordedNode> mNode;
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
