// The simple and the searched CASE: the branch chosen, the checks at
// preprocessing, the visits of every operand, printing and cloning.
#include "zkernel/sql/functions/conditional/case_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../expressions/value_test_node.h"
#include "../base/test_functions.h"
#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/functions/numeric/operator_test_nodes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace case_functions_test {
namespace {

using test::Int;
using test::NullLiteral;
using test::Real;
using test::Text;

constexpr std::nullopt_t kNull = std::nullopt;

// A condition whose truth is its argument's: non-zero TRUE, zero FALSE, NULL UNKNOWN.
class TestCondition final : public ENode_Pred {
 public:
  explicit TestCondition(smart_ptr<I_ENode> truth) : ENode_Pred(std::move(truth)) {}
  TestCondition(TestCondition const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestCondition(*this)); }
  int32_t get_Long(uint32_t record) override {
    ++mCalls;
    I_ENode* const truth = get_Arg(1);
    int64_t const value = truth->get_LLong(record);
    if (truth->get_IsNull()) return Null(int32_t{0});
    mIsNull = false;
    return value != 0 ? 1 : 0;
  }
  int mCalls = 0;
};

smart_ptr<TestCondition> Condition(smart_ptr<I_ENode> truth) {
  return smart_ptr<TestCondition>(new TestCondition(std::move(truth)));
}

smart_ptr<test::ValueTestNode> Value(I_ENode::ResultType type, int64_t number = 0) {
  smart_ptr<test::ValueTestNode> node(new test::ValueTestNode(type));
  node->mNumber = number;
  node->mReal = static_cast<double>(number);
  return node;
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

struct Refusal {
  uint32_t code = 0;
  std::string name;
  std::string detail;
  bool operator==(Refusal const&) const = default;
};
Refusal PreprocessRefusal(I_ENode& node) {
  try {
    node.Preprocess(nullptr);
  } catch (xException const& error) {
    return {error.get_ErrorCode(), Utf8(error.get_Param(1)), Utf8(error.get_Param(2))};
  }
  return {};
}

// CASE x WHEN 1 THEN 'one' WHEN 2 THEN 'two' [ELSE 'other'] END.
smart_ptr<ENode_Func_SimpleCase> NumberNames(smart_ptr<I_ENode> x, bool withElse) {
  smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
  node->put_Switch(std::move(x));
  node->AddClause(Int(1), Text("one"));
  node->AddClause(Int(2), Text("two"));
  if (withElse) node->put_Else(Text("other"));
  return node;
}

TEST(CaseFunctions, TheSimpleCaseTakesTheFirstEqualValueElseTheElse) {
  smart_ptr<test::ValueTestNode> x = Value(I_ENode::kResult_INT);
  smart_ptr<ENode_Func_SimpleCase> withElse = NumberNames(x, true);
  smart_ptr<ENode_Func_SimpleCase> without = NumberNames(x, false);
  ASSERT_EQ(PreprocessRefusal(*withElse), Refusal{});
  ASSERT_EQ(PreprocessRefusal(*without), Refusal{});
  struct Case {
    int64_t value;
    bool isNull;
    std::optional<std::string> withElse;
    std::optional<std::string> without;
  };
  Case const cases[] = {
      {1, false, "one", "one"},
      {2, false, "two", "two"},
      {3, false, "other", kNull},
      {1, true, "other", kNull},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.isNull ? " NULL" : ""));
    x->mNumber = c.value;
    x->mNull = c.isNull;
    EXPECT_EQ(test::StringOf(*withElse), c.withElse);
    EXPECT_EQ(test::CharsOf(*withElse), c.withElse);
    EXPECT_EQ(test::StringOf(*without), c.without);
    EXPECT_EQ(test::CharsOf(*without), c.without);
  }
  EXPECT_EQ(withElse->get_ResultType(), I_ENode::kResult_STRING);
}

TEST(CaseFunctions, TheSimpleCaseComparesByTheTypeOfEachWhen) {
  struct Case {
    char const* name;
    smart_ptr<I_ENode> switchValue;
    smart_ptr<I_ENode> when;
    bool matches;
  };
  // Dates compare as 64-bit integers: the doubles of these two differ, the integers do not.
  smart_ptr<test::ValueTestNode> day = Value(I_ENode::kResult_DATE, 1036417);
  day->mReal = 1.0;
  smart_ptr<test::ValueTestNode> sameDay = Value(I_ENode::kResult_DATE, 1036417);
  sameDay->mReal = 2.0;
  Case const cases[] = {
      {"1.5 = 1.5", Real(1.5), Real(1.5), true},
      {"1.5 = 1.25", Real(1.5), Real(1.25), false},
      {"date = date", day, sameDay, true},
      {"'abc' = 'abc'", Text("abc"), Text("abc"), true},
      {"'abc' = 'abd'", Text("abc"), Text("abd"), false},
      {"'abc' = 'ABC'", Text("abc"), Text("ABC"), false},
      {"NULL = NULL", NullLiteral(), NullLiteral(), false},
      {"7 = 7.0", Int(7), Real(7.0), true},
      {"array", Int(1), Value(I_ENode::kResult_ARRAY, 1), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
    node->put_Switch(c.switchValue);
    node->AddClause(c.when, Int(1));
    node->put_Else(Int(0));
    EXPECT_EQ(test::LLongOf(*node), c.matches ? 1 : 0);
  }
}

TEST(CaseFunctions, TheSwitchIsReadAgainForEveryClauseTried) {
  smart_ptr<test::ValueTestNode> x = Value(I_ENode::kResult_INT, 2);
  smart_ptr<ENode_Func_SimpleCase> node = NumberNames(x, true);
  EXPECT_EQ(test::StringOf(*node), "two");
  EXPECT_EQ(x->mCalls, 2);
}

TEST(CaseFunctions, TheSearchedCaseTakesTheFirstTrueCondition) {
  smart_ptr<test::ValueTestNode> first = Value(I_ENode::kResult_INT);
  smart_ptr<test::ValueTestNode> second = Value(I_ENode::kResult_INT);
  smart_ptr<TestCondition> later = Condition(Int(1));
  smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
  node->AddClause(Condition(first), Int(10));
  node->AddClause(Condition(second), Int(20));
  node->AddClause(later, Int(30));
  ASSERT_EQ(PreprocessRefusal(*node), Refusal{});
  struct Case {
    char const* name;
    std::optional<int64_t> first;  // nullopt: NULL
    std::optional<int64_t> second;
    int64_t expected;
    int laterCalls;
  };
  Case const cases[] = {
      {"TRUE, TRUE", 1, 1, 10, 0},
      {"FALSE, TRUE", 0, 5, 20, 0},
      {"NULL, TRUE", kNull, 1, 20, 0},
      {"NULL, NULL", kNull, kNull, 30, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    first->mNull = !c.first;
    first->mNumber = c.first.value_or(0);
    second->mNull = !c.second;
    second->mNumber = c.second.value_or(0);
    later->mCalls = 0;
    EXPECT_EQ(test::LLongOf(*node), c.expected);
    EXPECT_EQ(later->mCalls, c.laterCalls);
  }
}

TEST(CaseFunctions, ASearchedCaseWhoseConditionsAreAllUnknownGivesTheElseOrNull) {
  for (bool withElse : {true, false}) {
    SCOPED_TRACE(withElse ? "with ELSE" : "without ELSE");
    smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
    node->AddClause(Condition(NullLiteral()), Real(1.5));
    node->AddClause(Condition(NullLiteral()), Real(2.5));
    if (withElse) node->put_Else(Real(9.5));
    EXPECT_EQ(test::DoubleOf(*node), withElse ? std::optional<double>(9.5) : kNull);
    EXPECT_EQ(test::LongOf(*node), withElse ? std::optional<int32_t>(9) : kNull);
  }
}

TEST(CaseFunctions, TheNullMarkBelongsToTheLastEvaluation) {
  smart_ptr<test::ValueTestNode> x = Value(I_ENode::kResult_INT, 3);
  smart_ptr<ENode_Func_SimpleCase> node = NumberNames(x, false);
  EXPECT_EQ(test::LLongOf(*node), kNull);
  x->mNumber = 1;
  EXPECT_EQ(test::StringOf(*node), "one");
  EXPECT_FALSE(node->get_IsNull());
  x->mNumber = 5;
  EXPECT_EQ(test::CharsOf(*node), kNull);
}

TEST(CaseFunctions, PreprocessingChecksClausesAndTypes) {
  smart_ptr<I_ENode> const enumSwitch = Value(I_ENode::kResult_ENUM, 1);
  struct Case {
    char const* name;
    std::function<smart_ptr<ENode_Func_Case>()> make;
    Refusal refusal;
  };
  Case const cases[] = {
      {"two WHENs, one THEN",
       [] {
         smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
         node->put_Switch(Int(1));
         node->AddWhen(Int(1));
         node->AddWhen(Int(2));
         node->AddThen(Int(3));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {ERR_METHOD_PARAMS_TOO_FEW, "SimpleCase", "when clauses MUST BE equal to then clauses"}},
      {"searched, one WHEN, two THENs",
       [] {
         smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
         node->AddWhen(Condition(Int(1)));
         node->AddThen(Int(1));
         node->AddThen(Int(2));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {ERR_METHOD_PARAMS_TOO_FEW, "SearchedCase", "when clauses MUST BE equal to then clauses"}},
      {"no clauses",
       [] {
         smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
         node->put_Switch(Int(1));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {ERR_METHOD_BAD_EXPRESSION, "SimpleCase", ""}},
      {"a WHEN of another type than the switch",
       [] {
         smart_ptr<ENode_Func_SimpleCase> node = NumberNames(Int(1), true);
         node->AddClause(Text("3"), Text("three"));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {ERR_METHOD_WRONG_PARAM_VALUE, "SimpleCase", "3"}},
      {"any WHEN of an ENUM switch",
       [enumSwitch] {
         smart_ptr<ENode_Func_SimpleCase> node = NumberNames(enumSwitch, true);
         node->AddClause(Text("3"), Text("three"));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {}},
      {"a later THEN of another type",
       [] {
         smart_ptr<ENode_Func_SimpleCase> node = NumberNames(Int(1), false);
         node->AddClause(Int(3), Int(3));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {ERR_METHOD_WRONG_PARAM_VALUE, "SimpleCase", "3"}},
      {"an ELSE of another type",
       [] {
         smart_ptr<ENode_Func_SimpleCase> node = NumberNames(Int(1), false);
         node->put_Else(Real(1));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {ERR_METHOD_WRONG_PARAM_VALUE, "SimpleCase", "Else"}},
      {"a first NULL THEN takes a typed later one's type",
       [] {
         smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
         node->AddClause(Condition(Int(1)), NullLiteral());
         node->AddClause(Condition(Int(0)), Int(2));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {}},
      {"a first NULL THEN takes a typed ELSE's type",
       [] {
         smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
         node->AddClause(Condition(Int(1)), NullLiteral());
         node->put_Else(Text("x"));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {}},
      {"after a first NULL THEN the typed branches must agree",
       [] {
         smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
         node->AddClause(Condition(Int(1)), NullLiteral());
         node->AddClause(Condition(Int(0)), Int(2));
         node->put_Else(Text("x"));
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {ERR_METHOD_WRONG_PARAM_VALUE, "SearchedCase", "Else"}},
      {"a later NULL THEN and ELSE are accepted",
       [] {
         smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
         node->AddClause(Condition(Int(0)), Int(1));
         node->AddClause(Condition(Int(1)), NullLiteral());
         node->put_Else(NullLiteral());
         return smart_ptr<ENode_Func_Case>(node.get());
       },
       {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_Case> node = c.make();
    EXPECT_EQ(PreprocessRefusal(*node), c.refusal);
  }
}

TEST(CaseFunctions, LengthsCoverTheResultsOnly) {
  smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
  node->put_Switch(Text("a very long switch value"));
  node->AddClause(Text("a very long compared value"), Text("abc"));
  node->put_Else(Text("abcdef"));
  node->Preprocess(nullptr);
  EXPECT_EQ(node->get_MaxStringLength(0), 6);
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Fixed);
  node->put_Else(Value(I_ENode::kResult_STRING));
  node->InitStringKind();
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Variable);
}

TEST(CaseFunctions, QuestionsAboutOperandsVisitEveryOperand) {
  smart_ptr<test::LeafNode> field = test::Leaf("fieldish", kStability_PerRecord);
  field->mJoin = {JoinIndex::kOneTable, 2};
  smart_ptr<ENode_Func_SimpleCase> simple = NumberNames(Int(1), true);
  EXPECT_EQ(simple->get_Stability(), kStability_Constant);
  EXPECT_EQ(simple->get_JoinIndex().mKind, JoinIndex::kNoTable);
  EXPECT_TRUE(simple->get_TextBelowStability(kStability_Constant).isEmpty());
  simple->put_Else(field);
  EXPECT_EQ(simple->get_Stability(), kStability_PerRecord);
  EXPECT_EQ(simple->get_JoinIndex().mKind, JoinIndex::kOneTable);
  EXPECT_EQ(simple->get_JoinIndex().mPosition, 2u);
  EXPECT_EQ(Utf8(simple->get_TextBelowStability(kStability_Constant)), "fieldish");

  smart_ptr<test::LeafNode> other = test::Leaf("other", kStability_PerEvaluation);
  other->mJoin = {JoinIndex::kOneTable, 1};
  smart_ptr<ENode_Func_SearchedCase> searched(new ENode_Func_SearchedCase());
  searched->AddClause(Condition(other), Int(1));
  EXPECT_EQ(searched->get_Stability(), kStability_PerEvaluation) << "the condition counts";
  EXPECT_EQ(searched->get_JoinIndex().mPosition, 1u);
  searched->put_Else(field);
  EXPECT_EQ(searched->get_JoinIndex().mKind, JoinIndex::kSeveralTables);
  EXPECT_EQ(searched->get_ArgCount(), 0u) << "the operands are no arguments";
}

// Records the join rows handed to it.
class RowRecorder final : public ENode {
 public:
  RowRecorder() : ENode(kENode_Plain) {}
  RowRecorder(RowRecorder const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RowRecorder(*this)); }
  void BindJoinRow(std::span<uint32_t const> row) override { mRows += static_cast<int>(row.size()); }
  void put_ValueLoaded(bool loaded) override { mLoaded += loaded ? 1 : 0; }
  int mRows = 0;
  int mLoaded = 0;
};

TEST(CaseFunctions, NotificationsReachSwitchWhenThenAndElse) {
  std::vector<smart_ptr<RowRecorder>> recorders;
  for (int i = 0; i < 4; ++i) recorders.push_back(smart_ptr<RowRecorder>(new RowRecorder()));
  smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
  node->put_Switch(recorders[0]);
  node->AddClause(recorders[1], recorders[2]);
  node->put_Else(recorders[3]);
  uint32_t const row[] = {4, 5};
  node->BindJoinRow(row);
  node->put_ValueLoaded(true);
  for (size_t i = 0; i < recorders.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorders[i]->mRows, 2);
    EXPECT_EQ(recorders[i]->mLoaded, 1);
  }
}

TEST(CaseFunctions, PrintingListsTheOperandsUnderTheirLabels) {
  smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
  node->put_Switch(test::Leaf("sw"));
  node->AddClause(test::Leaf("w1"), test::Leaf("t1"));
  node->AddClause(nullptr, test::Leaf("t2"));
  String text;
  {
    smart_ptr<String_Stream> stream(new String_Stream(text));
    node->Print(*stream);
  }
  std::string const printed = Utf8(text);
  std::vector<std::string> const order = {
      "SimpleCase", "Switch", "sw", "When_Array", "w1", "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n",
      "Then_Array", "t1",     "t2", "Else"};
  size_t at = 0;
  for (std::string const& part : order) {
    SCOPED_TRACE(part);
    size_t const found = printed.find(part, at);
    ASSERT_NE(found, std::string::npos) << printed;
    at = found + part.size();
  }

  smart_ptr<ENode_Func_SearchedCase> searched(new ENode_Func_SearchedCase());
  searched->AddClause(Condition(test::Leaf("cond")), Int(1));
  String searchedText;
  {
    smart_ptr<String_Stream> stream(new String_Stream(searchedText));
    searched->Print(*stream);
  }
  EXPECT_EQ(Utf8(searchedText).find("Switch"), std::string::npos);
  EXPECT_NE(Utf8(searchedText).find("cond"), std::string::npos);
}

TEST(CaseFunctions, ACloneKeepsSharedOperandsShared) {
  smart_ptr<I_ENode> shared = Text("same");
  smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
  smart_ptr<test::ValueTestNode> truth = Value(I_ENode::kResult_INT, 0);
  node->AddClause(Condition(truth), shared);
  node->AddClause(Condition(Int(1)), Text("second"));
  node->put_Else(shared);
  smart_ptr<I_Node> copy = node->Clone();
  auto* clone = dynamic_cast<ENode_Func_SearchedCase*>(copy.get());
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->get_WhenCount(), 2u);
  ASSERT_EQ(clone->get_ThenCount(), 2u);
  EXPECT_NE(clone->get_Then(1), shared.get());
  EXPECT_EQ(clone->get_Then(1), clone->get_Else()) << "one clone for a node reached twice";
  EXPECT_NE(dynamic_cast<TestCondition*>(clone->get_When(1)), nullptr) << "conditions stay predicates";
  EXPECT_EQ(test::StringOf(*clone), "second");

  // Shared between a condition and a result, and between Switch and a result.
  smart_ptr<I_ENode> both = Int(1);
  smart_ptr<ENode_Func_SearchedCase> across(new ENode_Func_SearchedCase());
  across->AddClause(Condition(both), both);
  smart_ptr<I_Node> acrossCopy = across->Clone();
  auto* acrossClone = dynamic_cast<ENode_Func_SearchedCase*>(acrossCopy.get());
  ASSERT_NE(acrossClone, nullptr);
  EXPECT_EQ(acrossClone->get_When(1)->get_Arg(1), acrossClone->get_Then(1));
  smart_ptr<ENode_Func_SimpleCase> switched(new ENode_Func_SimpleCase());
  switched->put_Switch(both);
  switched->AddClause(Int(1), both);
  smart_ptr<I_Node> switchedCopy = switched->Clone();
  auto* switchedClone = dynamic_cast<ENode_Func_SimpleCase*>(switchedCopy.get());
  ASSERT_NE(switchedClone, nullptr);
  EXPECT_EQ(switchedClone->get_Switch(), switchedClone->get_Then(1));
  EXPECT_NE(switchedClone->get_Switch(), both.get());

  smart_ptr<ENode_Func_SimpleCase> simple = NumberNames(Value(I_ENode::kResult_INT, 2), true);
  smart_ptr<I_Node> simpleCopy = simple->Clone();
  auto* simpleClone = dynamic_cast<ENode_Func_SimpleCase*>(simpleCopy.get());
  ASSERT_NE(simpleClone, nullptr);
  EXPECT_NE(simpleClone->get_Switch(), simple->get_Switch());
  EXPECT_EQ(test::StringOf(*simpleClone), "two");
  simpleClone->AddClause(Int(3), Text("three"));
  EXPECT_EQ(simple->get_WhenCount(), 2u) << "the copy's lists are its own";
}

TEST(CaseFunctions, TheNodeMakersTakeAFlatOperandList) {
  std::vector<smart_ptr<I_ENode>> simpleOperands = {Int(2), Int(1),      Text("one"),
                                                    Int(2), Text("two"), Text("other")};
  ENodeMakeRequest request;
  request.mOperands = simpleOperands;
  smart_ptr<I_ENode> simple = MakeENodeOfClass("ENode_Func_SimpleCase", std::move(request));
  auto* simpleCase = dynamic_cast<ENode_Func_SimpleCase*>(simple.get());
  ASSERT_NE(simpleCase, nullptr);
  EXPECT_EQ(simpleCase->get_WhenCount(), 2u);
  EXPECT_EQ(simpleCase->get_Else(), simpleOperands[5].get());
  simple->Preprocess(nullptr);
  EXPECT_EQ(test::StringOf(*simple), "two");

  ENodeMakeRequest searchedRequest;
  searchedRequest.mOperands = {Condition(Int(0)), Int(1), Condition(Int(1)), Int(2)};
  smart_ptr<I_ENode> searched = MakeENodeOfClass("ENode_Func_SearchedCase", std::move(searchedRequest));
  auto* searchedCase = dynamic_cast<ENode_Func_SearchedCase*>(searched.get());
  ASSERT_NE(searchedCase, nullptr);
  EXPECT_EQ(searchedCase->get_Else(), nullptr) << "an even count has no ELSE";
  EXPECT_EQ(test::LLongOf(*searched), 2);

  ENodeMakeRequest notAPredicate;
  notAPredicate.mOperands = {Int(1), Int(2)};
  try {
    MakeENodeOfClass("ENode_Func_SearchedCase", std::move(notAPredicate));
    FAIL() << "a plain expression taken as a condition";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
    EXPECT_EQ(Utf8(error.get_Param(2)), "1");
  }
}

}  // namespace
}  // namespace case_functions_test
}  // namespace tqr
