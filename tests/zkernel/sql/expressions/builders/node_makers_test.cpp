// The makers of nodes by class name: installing, replacing and removing one,
// what a request reaches the maker with, and the refusals.
#include "zkernel/sql/expressions/builders/node_makers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../value_test_node.h"
#include "made_node.h"
#include "support/error_of.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;

constexpr std::string_view kClass = "ENode_Func_ForTheMakersTest";

smart_ptr<I_ENode> FirstMaker(ENodeMakeRequest& request) {
  return smart_ptr<I_ENode>(new test::MadeNode("first", request));
}
smart_ptr<I_ENode> SecondMaker(ENodeMakeRequest& request) {
  return smart_ptr<I_ENode>(new test::MadeNode("second", request));
}
smart_ptr<I_ENode> NoNode(ENodeMakeRequest&) {
  return nullptr;
}

// Removes the test's class on every way out.
struct ClassScope {
  ~ClassScope() { SetENodeMaker(kClass, nullptr); }
};

TEST(NodeMakers, TheLastInstalledMakerAnswersUntilItIsRemoved) {
  ClassScope scope;
  EXPECT_EQ(FindENodeMaker(kClass), nullptr);
  EXPECT_EQ(SetENodeMaker(kClass, &FirstMaker), nullptr);
  EXPECT_EQ(FindENodeMaker(kClass), &FirstMaker);
  EXPECT_EQ(SetENodeMaker(kClass, &SecondMaker), &FirstMaker) << "the replaced maker is answered";
  smart_ptr<I_ENode> operand(new test::ValueTestNode(I_ENode::kResult_INT));
  ENodeMakeRequest request;
  request.mOperands.push_back(operand);
  request.mCode = 7;
  request.mFlag = true;
  smart_ptr<I_ENode> node = MakeENodeOfClass(kClass, std::move(request));
  auto* made = test::Made(node);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->mClassName, "second");
  ASSERT_EQ(made->mOperands.size(), 1u);
  EXPECT_EQ(made->mOperands[0].get(), operand.get());
  EXPECT_EQ(made->mCode, 7u);
  EXPECT_TRUE(made->mFlag);

  EXPECT_EQ(SetENodeMaker(kClass, nullptr), &SecondMaker);
  EXPECT_EQ(FindENodeMaker(kClass), nullptr);
  EXPECT_EQ(SetENodeMaker(kClass, nullptr), nullptr) << "removing a missing maker changes nothing";
}

// Look-ups are kept per thread: every change of any maker must still be
// seen by the next look-up, on this thread and on others, for names that
// share a kept slot (same length and ends) and for names too long to keep.
TEST(NodeMakers, AChangedMakerIsFoundAtOnceWhateverWasLookedUpBefore) {
  const std::string names[] = {"ENode_Func_MakersTestA1", "ENode_Func_MakersTestB1",
                               "ENode_Func_MakersTest_" + std::string(60, 'x')};
  struct NamesScope {
    const std::string* names;
    ~NamesScope() {
      for (int i = 0; i < 3; ++i) SetENodeMaker(names[i], nullptr);
    }
  } scope{names};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindENodeMaker(name), nullptr) << "a missing maker is looked up";
    SetENodeMaker(name, &FirstMaker);
    EXPECT_EQ(FindENodeMaker(name), &FirstMaker) << "after a missing one was kept";
    EXPECT_EQ(FindENodeMaker(name), &FirstMaker);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::thread([&] { SetENodeMaker(name, &SecondMaker); }).join();
    EXPECT_EQ(FindENodeMaker(name), &SecondMaker) << "a maker replaced on another thread";
    ENodeMaker seen = nullptr;
    std::thread([&] { seen = FindENodeMaker(name); }).join();
    EXPECT_EQ(seen, &SecondMaker) << "on another thread";
  }
  SetENodeMaker(names[0], nullptr);
  EXPECT_EQ(FindENodeMaker(names[0]), nullptr) << "a removed maker";
  EXPECT_EQ(FindENodeMaker(names[1]), &SecondMaker) << "its neighbour in the kept slot stays";
  EXPECT_EQ(FindENodeMaker(std::string_view(names[1]).substr(0, 22)), nullptr) << "a name's front";
}

// The first few operands of a request stay in place and the rest move to
// the heap: however a request's operands were put in, its maker gets them
// all, in order, each held once.
TEST(NodeMakers, TheMakerGetsEveryOperandInOrderHoweverMany) {
  ClassScope scope;
  SetENodeMaker(kClass, &FirstMaker);
  enum class Fill { kPushed, kReservedAndPushed, kFromAList, kFromAMovedList, kPushedThenOneTakenOff };
  for (Fill fill : {Fill::kPushed, Fill::kReservedAndPushed, Fill::kFromAList, Fill::kFromAMovedList,
                    Fill::kPushedThenOneTakenOff}) {
    for (std::size_t count = 0; count <= 2 * ENodeOperands::kInPlace + 1; ++count) {
      SCOPED_TRACE("fill " + std::to_string(static_cast<int>(fill)) + ", " + std::to_string(count) +
                   " operands");
      std::vector<smart_ptr<I_ENode>> operands;
      for (std::size_t i = 0; i < count; ++i)
        operands.emplace_back(new test::ValueTestNode(I_ENode::kResult_INT));
      ENodeMakeRequest request;
      switch (fill) {
        case Fill::kPushed:
          for (auto const& operand : operands) request.mOperands.push_back(operand);
          break;
        case Fill::kReservedAndPushed:
          request.mOperands.reserve(count);
          for (auto const& operand : operands) request.mOperands.push_back(operand);
          break;
        case Fill::kFromAList:
          request.mOperands = operands;
          break;
        case Fill::kFromAMovedList: {
          std::vector<smart_ptr<I_ENode>> moved = operands;
          request.mOperands = std::move(moved);
          break;
        }
        case Fill::kPushedThenOneTakenOff:
          for (auto const& operand : operands) request.mOperands.push_back(operand);
          request.mOperands.push_back(smart_ptr<I_ENode>(new test::ValueTestNode(I_ENode::kResult_INT)));
          request.mOperands.pop_back();
          break;
      }
      ASSERT_EQ(request.mOperands.size(), count);
      ENodeMakeRequest passed = std::move(request);
      EXPECT_TRUE(request.mOperands.empty()) << "a moved request keeps none";
      smart_ptr<I_ENode> node = MakeENodeOfClass(kClass, std::move(passed));
      auto* made = test::Made(node);
      ASSERT_TRUE(made);
      ASSERT_EQ(made->mOperands.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(made->mOperands[i].get(), operands[i].get()) << "operand " << i;
        EXPECT_EQ(operands[i]->get_RefsCount(), 2u) << "operand " << i << " is held by the list and the node";
      }
    }
  }
}

TEST(NodeMakers, AClassWithoutAMakerOrAMakerWithoutANodeIsRefused) {
  ClassScope scope;
  smart_ptr<I_ENode> operand(new test::ValueTestNode(I_ENode::kResult_INT));
  auto make = [&] {
    ENodeMakeRequest request;
    request.mOperands.push_back(operand);
    MakeENodeOfClass(kClass, std::move(request));
  };
  try {
    make();
    ADD_FAILURE() << "no maker, yet a node";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "Expression node " + std::string(kClass));
  }
  EXPECT_EQ(operand->get_RefsCount(), 1u) << "the request's operands are released";

  SetENodeMaker(kClass, &NoNode);
  EXPECT_EQ(ErrorOf(make), uint32_t{ERR_INTERNAL_ERROR});
  EXPECT_EQ(operand->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace tqr
