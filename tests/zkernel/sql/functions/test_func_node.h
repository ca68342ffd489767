// A function node for the registry's tests: it keeps what the registry gives
// it and checks its argument count as every function node does.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zkernel/faces/nodes/func_map.h"
#include "zkernel/faces/nodes/i_func_node.h"

namespace tqr::test {

class TestFuncNode : public UnknownImpl<I_FuncNode> {
 public:
  // `maker` tells which creator made the node.
  TestFuncNode(int maker, FuncInfo description) : mMaker(maker), mDescription(std::move(description)) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{0, 0}};
    return kTable;
  }

  FuncInfo get_Description() const override { return mDescription; }
  void put_Description(FuncInfo const& description) override { mDescription = description; }
  String get_Name() const override { return mName; }
  void put_Name(String const& name) override {
    mName = name;
    mDescription.mName = name.getBufferUtf8();
  }
  I_ENode::ResultType get_ElementResultType() const override { return mElementType; }
  uint32_t get_ElementCount() const override { return mElementCount; }
  void put_ElementType(I_ENode::ResultType type, uint32_t count) override {
    mElementType = type;
    mElementCount = count;
  }
  void SetArguments(smart_ptr<FuncArguments> arguments) override {
    CheckArgumentCount(mDescription.mName.c_str(), mDescription.mMinArgs, mDescription.mMaxArgs,
                       arguments ? arguments->get_Count() : 0);
    mArguments = std::move(arguments);
  }

  int mMaker;
  FuncInfo mDescription;
  String mName;
  I_ENode::ResultType mElementType = I_ENode::kResult_DOUBLE;
  uint32_t mElementCount = 7;
  smart_ptr<FuncArguments> mArguments;
};

// A description with a display name and bounds.
inline FuncInfo Described(char const* displayName, uint16_t minArgs, uint16_t maxArgs,
                          uint32_t category = 0) {
  FuncInfo description;
  description.mName = displayName;
  description.mCategory = category;
  description.mMinArgs = minArgs;
  description.mMaxArgs = maxArgs;
  return description;
}

// `count` null arguments.
inline smart_ptr<FuncArguments> Arguments(uint32_t count) {
  smart_ptr<FuncArguments> arguments(new FuncArguments);
  arguments->SetItemsCount(count);
  return arguments;
}

}  // namespace tqr::test
