// IN over a list: each item in the kind `=` compares it in with the tested
// value, else the one the first item chooses, NULL items and a NULL tested
// value, evaluation that stops at the first match, the tested
// expression beside the arguments (notifications, cloning, printing,
// preprocessing), and folding over constants and real fields.
#include "zkernel/sql/predicates/membership/in_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../comparison/cmp_operands.h"
#include "../logic/test_comparison.h"
#include "../test_predicates.h"
#include "membership_table.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zkernel/sql/predicates/table_rebind.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace in_list_test {
namespace {

using test::CountedInt;
using test::Dbl;
using test::Int;
using test::Null;
using test::RefusingNode;
using test::Str;
using test::Utf8;

smart_ptr<ENode_Pred_In> In(smart_ptr<I_ENode> left, std::vector<smart_ptr<I_ENode>> const& items,
                            bool isNot = false) {
  smart_ptr<ArrayOfENodes> list(new ArrayOfENodes);
  for (smart_ptr<I_ENode> const& item : items) list->AddItem(item);
  return smart_ptr<ENode_Pred_In>(new ENode_Pred_In(std::move(left), list, isNot));
}

// A date constant of the day.
smart_ptr<I_ENode> DateOf(int32_t year, uint32_t month, uint32_t day) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeDate, internal::kValueNullable));
  static_cast<I_ValueDate*>(value->QueryInterface(kIID_ValueDate))->put_Date(year, month, day);
  return smart_ptr<I_ENode>(new ENode_Date(*value));
}

// A tested value, the list's items, and what IN and NOT IN answer.
struct InCase {
  char const* mName;
  smart_ptr<I_ENode> mLeft;
  std::vector<smart_ptr<I_ENode>> mItems;
  int32_t mIn;
  int32_t mNotIn;
};

TEST(InList, ComparesEachItemAsEqualityComparesIt) {
  smart_ptr<I_ENode> date = DateOf(2024, 1, 2);
  smart_ptr<I_ENode> sameDate = DateOf(2024, 1, 2);
  smart_ptr<I_ENode> otherDate = DateOf(2024, 1, 3);
  smart_ptr<I_ENode> member = test::NumberOperand(I_ENode::kResult_ENUM, 5);
  std::vector<InCase> const cases{
      {"2 IN (1, NULL, 2)", Int(2), {Int(1), Null(), Int(2)}, 1, 0},
      {"3 IN (1, NULL)", Int(3), {Int(1), Null()}, 0, 1},
      {"NULL IN (1)", Null(), {Int(1)}, 0, 0},
      {"5 IN (item 5, 6): an item number meets an integer as one", Int(5), {member, Int(6)}, 1, 0},
      {"date IN (date) by its encoding", sameDate, {date}, 1, 0},
      {"date IN (other date, NULL, date)", sameDate, {otherDate, Null(), date}, 1, 0},
      {"date IN (other date)", sameDate, {otherDate}, 0, 1},
      {"the encoding IN (date)", Int(date->get_LLong(0)), {date}, 1, 0},
      {"NULL IN (date)", Null(), {date}, 0, 0},
      {"date IN (NULL, date): a NULL first item passes over", sameDate, {Null(), date}, 1, 0},
      {"2 IN ('1', 2)", Int(2), {Str(u"1"), Int(2)}, 1, 0},
      {"12 IN ('12.0') as reals, as 12 = '12.0'", Int(12), {Str(u"12.0")}, 1, 0},
      {"'12' IN ('12.0', 'a') as texts", Str(u"12"), {Str(u"12.0"), Str(u"a")}, 0, 1},
      {"'12' IN ('a', 12.0): the second as reals", Str(u"12"), {Str(u"a"), Dbl(12.0)}, 1, 0},
      {"'b' IN ('a', 'b')", Str(u"b"), {Str(u"a"), Str(u"b")}, 1, 0},
      {"'B' IN ('b'): code units", Str(u"B"), {Str(u"b")}, 0, 1},
      {"2.5 IN (2.5)", Dbl(2.5), {Dbl(2.5)}, 1, 0},
      {"2.5 IN (2, 3): no integer truncation", Dbl(2.5), {Int(2), Int(3)}, 0, 1},
      {"1 IN (2, 1.5)", Int(1), {Int(2), Dbl(1.5)}, 0, 1},
      {"1 IN (1.0)", Int(1), {Dbl(1.0)}, 1, 0},
      {"'7' IN (7) as reals", Str(u"7"), {Int(7)}, 1, 0},
      {"the largest integer is not its neighbour", Int(INT64_MAX), {Int(INT64_MAX - 1)}, 0, 1},
  };
  for (InCase const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Pred_In> in = In(c.mLeft, c.mItems);
    EXPECT_EQ(in->get_Long(0), c.mIn);
    EXPECT_FALSE(in->get_IsNull());
    smart_ptr<ENode_Pred_In> notIn = In(c.mLeft, c.mItems, true);
    EXPECT_EQ(notIn->get_Long(0), c.mNotIn);
    EXPECT_FALSE(notIn->get_IsNull());
  }
}

TEST(InList, StopsAtTheFirstMatchAndReadsNothingForAKindThatDoesNotCompare) {
  smart_ptr<I_ENode> refused(new RefusingNode());
  EXPECT_EQ(In(Int(1), {Int(1), refused})->get_Long(0), 1);
  EXPECT_EQ(In(Int(1), {Int(1), refused}, true)->get_Long(0), 0);
  EXPECT_THROW(In(Int(1), {Int(2), refused})->get_Long(0), xMethodError);
  // A NULL tested value: no item is read.
  EXPECT_EQ(In(Null(), {Int(1), refused})->get_Long(0), 0);
  // A list of which no item compares with the tested value reads nothing.
  smart_ptr<CountedInt> left(new CountedInt(3));
  smart_ptr<I_ENode> array = test::NumberOperand(I_ENode::kResult_ARRAY, 3);
  EXPECT_EQ(In(left, {array})->get_Long(0), 0);
  EXPECT_EQ(In(left, {array}, true)->get_Long(0), 0);
  EXPECT_EQ(left->mCalls, 0);
  // Such an item passes over; the tested value is read once for the items
  // that meet it in one kind.
  EXPECT_EQ(In(left, {array, Int(2), test::NumberOperand(I_ENode::kResult_ENUM, 3), refused})->get_Long(0),
            1);
  EXPECT_EQ(left->mCalls, 1);
}

// A list of literals is read once and searched: each answer is the one the
// items give read one by one, and a list that changes, or another tested
// expression, is read anew.
TEST(InList, ALongListOfLiteralsAnswersAsItsItemsOneByOne) {
  std::vector<smart_ptr<I_ENode>> items;
  for (int64_t i = 30; i > 10; --i) items.push_back(Int(i));
  auto with = [&items](std::vector<smart_ptr<I_ENode>> const& more) {
    std::vector<smart_ptr<I_ENode>> all = items;
    all.insert(all.begin() + 5, more.begin(), more.end());
    return all;
  };
  double const nan = std::nan("");
  std::vector<InCase> const cases{
      {"an item of the sorted middle", Int(17), items, 1, 0},
      {"below every item", Int(3), items, 0, 1},
      {"-0.0 IN (0, ...)", Dbl(-0.0), with({Int(0)}), 1, 0},
      {"0 IN (-0.0, ...)", Int(0), with({Dbl(-0.0)}), 1, 0},
      {"NaN equals nothing, itself neither", Dbl(nan), with({Dbl(nan), Int(0)}), 0, 1},
      {"1 IN (NaN, 1.0, ...)", Int(1), with({Dbl(nan), Dbl(1.0)}), 1, 0},
      {"1 IN (1.5, ...): no truncation", Int(1), with({Dbl(1.5)}), 0, 1},
      {"repeated and NULL items", Int(40), with({Null(), Int(40), Int(40), Null()}), 1, 0},
      {"NULL IN (...)", Null(), items, 0, 0},
      {"'12' IN (..., 'a'): the numbers as reals, 'a' as a text", Str(u"12"), with({Str(u"a")}), 1, 0},
      {"'a' IN (..., 'a')", Str(u"a"), with({Str(u"a")}), 1, 0},
      {"'A' IN (..., 'a'): code units", Str(u"A"), with({Str(u"a")}), 0, 1},
  };
  for (InCase const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Pred_In> in = In(c.mLeft, c.mItems);
    EXPECT_EQ(in->get_Long(0), c.mIn);
    EXPECT_EQ(in->get_Long(0), c.mIn);
    EXPECT_EQ(In(c.mLeft, c.mItems, true)->get_Long(0), c.mNotIn);
  }

  smart_ptr<ENode_Pred_In> in = In(Int(5), items);
  EXPECT_EQ(in->get_Long(0), 0);
  in->put_Arg(7, Int(5));
  EXPECT_EQ(in->get_Long(0), 1);
  in->RemoveArgAt(7);
  EXPECT_EQ(in->get_Long(0), 0);
  in->AddArgument(Dbl(5.0));
  EXPECT_EQ(in->get_Long(0), 1);
  in->RemoveArg(in->get_Arg(in->get_ArgCount()));
  EXPECT_EQ(in->get_Long(0), 0);
  in->put_Left(Int(12));
  EXPECT_EQ(in->get_Long(0), 1);
  in->put_Left(Dbl(12.5));
  EXPECT_EQ(in->get_Long(0), 0);
}

TEST(InList, DescriptionCloneAndPrint) {
  smart_ptr<ENode_Pred_In> in = In(Int(4), {Int(1), Int(4)}, true);
  EXPECT_STREQ(in->get_DisplayName(), "IN");
  EXPECT_EQ(in->GetPredicateKind(), kPred_In);
  EXPECT_EQ(in->get_ExpectedArgCountMin(), 1u);
  EXPECT_EQ(in->get_ExpectedArgCountMax(), kUnlimitedArgs);
  EXPECT_EQ(Utf8(in->get_ArgsDescription()), "arg1 [, ... , argN]");

  smart_ptr<I_ENode> copy = in->CloneENode();
  auto* copied = dynamic_cast<ENode_Pred_In*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->get_IsNot());
  ASSERT_NE(copied->get_Left(), nullptr);
  EXPECT_NE(copied->get_Left(), in->get_Left()) << "the tested expression is cloned";
  EXPECT_EQ(copied->get_Left()->get_LLong(0), 4);
  EXPECT_EQ(copied->get_ArgCount(), 2u);
  EXPECT_EQ(copy->get_Long(0), 0);

  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  in->Print(*stream);
  std::string const printed = Utf8(text);
  size_t const flag = printed.find("mIsNot = 1\n");
  size_t const label = printed.find("[Left Expression]\n");
  EXPECT_EQ(printed.rfind("IN {join_index = (Kind::NoTable) 0}\n", 0), 0u) << printed;
  EXPECT_NE(flag, std::string::npos) << printed;
  EXPECT_NE(label, std::string::npos) << printed;
  EXPECT_LT(flag, label) << printed;
}

TEST(InList, TheMakerTakesTheTestedValueThenTheItems) {
  ENodeMakeRequest request;
  request.mOperands = {Int(2), Int(1), Int(2)};
  request.mCode = 1;
  smart_ptr<I_ENode> node = MakeENodeOfClass("ENode_Pred_In", std::move(request));
  auto* in = dynamic_cast<ENode_Pred_In*>(node.get());
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(in->get_IsNot());
  EXPECT_EQ(in->get_Left()->get_LLong(0), 2);
  EXPECT_EQ(in->get_ArgCount(), 2u);
  EXPECT_EQ(node->get_Long(0), 0);

  struct Case {
    char const* mName;
    std::vector<smart_ptr<I_ENode>> mOperands;
    uint32_t mCode;
  };
  std::vector<Case> const cases{
      {"nothing", {}, ERR_METHOD_LEFT_OPERAND_MISSING},
      {"no tested value", {nullptr, Int(1)}, ERR_METHOD_LEFT_OPERAND_MISSING},
      {"no items", {Int(1)}, ERR_METHOD_RIGHT_OPERAND_MISSING},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    ENodeMakeRequest refused;
    refused.mOperands = c.mOperands;
    try {
      MakeENodeOfClass("ENode_Pred_In", std::move(refused));
      ADD_FAILURE() << "made";
    } catch (xMethodError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.mCode);
      EXPECT_EQ(Utf8(error.get_Param(1)), "In");
    }
  }
}

TEST(InList, FoldingDecidesOrRemovesRepeatedConstants) {
  struct Case {
    char const* mName;
    smart_ptr<ENode_Pred_In> mNode;
    int mFoldsTo;          // -1: stays
    uint32_t mItemsAfter;  // when it stays
  };
  std::vector<Case> const cases{
      {"x IN (1, 1.0, 2) keeps 1.0, which x meets as a real",
       In(smart_ptr<I_ENode>(new CountedInt()), {Int(1), Dbl(1.0), Int(2)}), -1, 3},
      {"x IN (1.0, 2, 1.0)", In(smart_ptr<I_ENode>(new CountedInt()), {Dbl(1.0), Int(2), Dbl(1.0)}), -1, 2},
      {"x IN (1.5, 2.5)", In(smart_ptr<I_ENode>(new CountedInt()), {Dbl(1.5), Dbl(2.5)}), -1, 2},
      {"x IN (2.5, 2.5)", In(smart_ptr<I_ENode>(new CountedInt()), {Dbl(2.5), Dbl(2.5)}), -1, 1},
      {"x IN (NULL, NULL)", In(smart_ptr<I_ENode>(new CountedInt()), {Null(), Null()}), -1, 2},
      {"2 IN (x, 2)", In(Int(2), {smart_ptr<I_ENode>(new CountedInt()), Int(2)}), 1, 0},
      {"2 NOT IN (x, 2)", In(Int(2), {smart_ptr<I_ENode>(new CountedInt()), Int(2)}, true), 0, 0},
      {"NULL IN (NULL)", In(Null(), {Null(), smart_ptr<I_ENode>(new CountedInt())}), -1, 2},
      {"'2.5' IN ('a', 2, 2.5) keeps 2.5", In(Str(u"2.5"), {Str(u"a"), Int(2), Dbl(2.5)}), 1, 0},
      {"x IN ('a', 2, 2.5) as texts", In(smart_ptr<I_ENode>(new CountedInt()), {Str(u"a"), Int(2), Dbl(2.5)}),
       -1, 3},
      {"x IN (date, the same date, the next)",
       In(smart_ptr<I_ENode>(new CountedInt()), {DateOf(2024, 1, 2), DateOf(2024, 1, 2), DateOf(2024, 1, 3)}),
       -1, 2},
      {"date IN (the same date)", In(DateOf(2024, 1, 2), {DateOf(2024, 1, 2)}), 1, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> folded = c.mNode->Simplify();
    if (c.mFoldsTo < 0) {
      EXPECT_FALSE(folded);
      EXPECT_EQ(c.mNode->get_ArgCount(), c.mItemsAfter);
      continue;
    }
    ASSERT_NE(dynamic_cast<ENode_Int*>(folded.get()), nullptr);
    EXPECT_EQ(folded->get_Long(0), c.mFoldsTo);
  }
}

// The items a folded list keeps, in order: each constant's text, quoted
// for a text, with an "r" after a real's; "NULL" for a NULL one.
std::string ItemsOf(ENode_Pred_In& node) {
  std::string items;
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i) {
    I_ENode* const item = node.get_Arg(i);
    std::string text = Utf8(item->get_String(0, -1));
    if (item->get_IsNull())
      text = "NULL";
    else if (item->get_ResultType() == I_ENode::kResult_STRING)
      text = "'" + text + "'";
    else if (item->get_ResultType() == I_ENode::kResult_DOUBLE)
      text += "r";
    items += (i > 1 ? " " : "") + text;
  }
  return items;
}

TEST(InList, FoldingKeepsTheFirstOfEachRepeatedItemInListOrder) {
  // 1,000 integers, each value four times, first met from 249 down to 0.
  std::vector<smart_ptr<I_ENode>> repeats;
  std::string firsts;
  for (int i = 0; i < 1000; ++i) repeats.push_back(Int((999 - i) % 250));
  for (int v = 249; v >= 0; --v) firsts += (v < 249 ? " " : "") + std::to_string(v);
  struct Case {
    char const* mName;
    std::vector<smart_ptr<I_ENode>> mItems;
    std::string mKept;
  };
  std::vector<Case> const cases{
      {"1,000 integers, each four times", repeats, firsts},
      {"1 and 1.0 meet an integer in two kinds", {Int(1), Dbl(1.0), Int(2), Dbl(1.0), Int(1)}, "1 1r 2"},
      {"NULL items all stay", {Null(), Int(1), Null(), Int(1)}, "NULL 1 NULL"},
      {"NaN equals nothing, itself neither", {Dbl(NAN), Dbl(1.5), Dbl(NAN), Dbl(1.5)}, "nanr 1.5r nanr"},
      {"texts read as reals beside exact reals",
       {Dbl(2.5), Str(u"2.5"), Str(u"2.50"), Dbl(2.5), Str(u"3")},
       "2.5r '3'"},
      {"texts read as reals among themselves",
       {Str(u"3"), Str(u"2.5"), Str(u"3.0"), Str(u"25e-1")},
       "'3' '2.5'"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Pred_In> node = In(smart_ptr<I_ENode>(new CountedInt()), c.mItems);
    EXPECT_FALSE(node->Simplify());
    EXPECT_EQ(ItemsOf(*node), c.mKept);
  }
}

using InListOverFields = test::MembershipTable;

TEST_F(InListOverFields, FoldingKeepsTheFirstOfRepeatedFieldsAndTexts) {
  constexpr int64_t kBeyond = (int64_t{1} << 53) + 1;
  struct Case {
    char const* mName;
    smart_ptr<ENode_Pred_In> mNode;
    uint32_t mItemsAfter;
    char const* mTruths;
  };
  std::vector<Case> const cases{
      {"f IN (n, 3, n, 3, n)", In(Ref(mF), {Ref(mN), Int(3), Ref(mN), Int(3), Ref(mN)}), 2, "00001010"},
      {"s IN texts of one case and the other, by their units",
       In(Ref(mS), {Str(u"a"), Str(u"A"), Str(u"a"), Str(u"c"), Str(u"A")}), 3, "01010000"},
      // Beside a real, 2^53 + 1 and 2^53.0 differ, as a whole number and a
      // real do, while a text equals both as a double: which items go
      // depends on which comes first.
      {"d IN (2^53 + 1, 2^53.0, '2^53 + 1')",
       In(Ref(mD), {Int(kBeyond), Dbl(0x1p53), Str(u"9007199254740993")}), 2, "00000000"},
      {"d IN ('2^53 + 1', 2^53 + 1, 2^53.0)",
       In(Ref(mD), {Str(u"9007199254740993"), Int(kBeyond), Dbl(0x1p53)}), 1, "00000000"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_FALSE(c.mNode->Simplify());
    EXPECT_EQ(c.mNode->get_ArgCount(), c.mItemsAfter);
    EXPECT_EQ(Truths(*c.mNode), c.mTruths);
  }
}

TEST_F(InListOverFields, EvaluatesEveryRecordAndFoldsToTheSameAnswers) {
  test::ComparisonScope comparisons;
  struct Case {
    char const* mName;
    smart_ptr<ENode_Pred_In> mNode;
    char const* mTruths;
    bool mFolds;
  };
  std::vector<Case> const cases{
      {"f IN (1, NULL, 3)", In(Ref(mF), {Int(1), Null(), Int(3)}), "00101000", false},
      {"f NOT IN (1, NULL, 3)", In(Ref(mF), {Int(1), Null(), Int(3)}, true), "01010111", false},
      {"f IN (n, 4)", In(Ref(mF), {Ref(mN), Int(4)}), "00000110", false},
      {"f IN (f, 3)", In(Ref(mF), {Ref(mF), Int(3)}), "01111111", true},
      {"f NOT IN (f, 3)", In(Ref(mF), {Ref(mF), Int(3)}, true), "00000000", true},
      {"n IN (n)", In(Ref(mN), {Ref(mN)}), "11111111", true},
      {"s IN ('c', 'a')", In(Ref(mS), {Str(u"c"), Str(u"a")}), "01010000", false},
      {"d IN (1.5, 2)", In(Ref(mD), {Dbl(1.5), Int(2)}), "00100000", false},
      {"f IN (1.5, 2)", In(Ref(mF), {Dbl(1.5), Int(2)}), "00010000", false},
      {"f IN (3, 3, f)", In(Ref(mF), {Int(3), Int(3), Ref(mF)}), "01111111", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(Truths(*c.mNode), c.mTruths);
    smart_ptr<I_ENode> folded = c.mNode->Simplify();
    EXPECT_EQ(static_cast<bool>(folded), c.mFolds);
    EXPECT_EQ(Truths(folded ? *folded : *c.mNode), c.mTruths) << "the same answers after folding";
  }
}

TEST_F(InListOverFields, TheTestedFieldIsTheSourceOnlyForConstantItems) {
  Environment& environment = StatementOver({mTable});
  smart_ptr<ENode_Pred_In> constant = In(Ref(mF), {Int(1), Int(2)});
  constant->Preprocess(&environment);
  EXPECT_EQ(constant->get_Field(), static_cast<I_Field*>(mF));
  EXPECT_TRUE(constant->get_HasFieldReference());
  EXPECT_EQ(constant->get_Stability(), kStability_PerRecord);
  EXPECT_TRUE(constant->UsesField(mF));

  smart_ptr<ENode_Pred_In> varying = In(Ref(mF), {Int(1), Ref(mN)});
  varying->Preprocess(&environment);
  EXPECT_EQ(varying->get_Field(), nullptr);
  EXPECT_TRUE(varying->UsesField(mN));

  smart_ptr<ENode_Pred_In> fixed = In(Int(1), {Int(1)});
  EXPECT_EQ(fixed->get_Stability(), kStability_Constant);
  EXPECT_FALSE(fixed->get_HasFieldReference());

  smart_ptr<ArrayOfENodeFields> fields(new ArrayOfENodeFields);
  varying->CollectFields(fields);
  EXPECT_EQ(fields->get_Count(), 2u) << "the tested field and the item's";
}

TEST_F(InListOverFields, TheTestedNameIsResolvedAndReadsTheJoinedRow) {
  Environment& environment = StatementOver({mTable});
  smart_ptr<ENode_Pred_In> in = In(MakeFieldDescForName(String(u"f")), {Int(3), Int(5)});
  EXPECT_FALSE(in->Preprocess(&environment));
  ASSERT_EQ(in->get_Left()->get_NodeType(), kENode_FieldRef);
  EXPECT_EQ(in->get_Field(), static_cast<I_Field*>(mF));
  EXPECT_EQ(in->get_JoinIndex().mKind, JoinIndex::kOneTable);
  EXPECT_EQ(in->get_JoinIndex().mPosition, 1u);
  // The row reaches the tested field, which is no argument.
  for (size_t i = 0; i < mRecords.size(); ++i) {
    SCOPED_TRACE(i);
    uint32_t const row[] = {mRecords[i]};
    in->BindJoinRow(row);
    EXPECT_EQ(in->get_Long(0), i == 4 || i == 6 ? 1 : 0);
  }
}

TEST_F(InListOverFields, RebindingPointsTheTestedFieldAtTheOtherTable) {
  smart_ptr<I_Table> other = NewTable(u"other");
  I_FieldEx* otherF = AddField(*other, u"f", kTypeLLong);
  other->SetBlank(kValueAccess_ForAdd);
  otherF->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(3);
  uint32_t const record = other->AddRecord();

  smart_ptr<ENode_Pred_In> in = In(Ref(mF), {Int(3)});
  EXPECT_TRUE(in->RebindToTable(other.get()));
  EXPECT_EQ(in->get_Left()->FindField(), static_cast<I_Field*>(otherF));
  EXPECT_EQ(in->get_Field(), static_cast<I_Field*>(otherF));
  EXPECT_EQ(in->get_Long(record), 1);

  // Through the whole tree: the tested expression is reached as well.
  smart_ptr<ENode_Pred_In> again = In(Ref(mF), {Int(3)});
  RebindNodeToTable(other.get(), again.get(), nullptr);
  EXPECT_EQ(again->get_Left()->FindField(), static_cast<I_Field*>(otherF));
  in = nullptr;
  again = nullptr;
  mDatabase->DropTable(other);
}

}  // namespace
}  // namespace in_list_test
}  // namespace tqr
