// SUM_LINKED, MIN_LINKED, MAX_LINKED and AVG_LINKED over the rights linked to
// each left: NULLs skipped, no linked record or only NULLs giving NULL in
// every form, the text forms, the result type by the field, and the field
// argument's checks.
#include "zkernel/sql/functions/links/enode_link_aggregates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link_tables.h"
#include "support/error_of.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/constants/enode_text.h"

namespace tqr {
namespace enode_link_aggregates_test {
namespace {

class LinkAggregates : public test::LinkTablesTest {
 public:
  template <class Node>
  smart_ptr<Node> Prepared(char16_t const* field) {
    smart_ptr<Node> node = Make<Node>({Name(u"lefts"), Name(u"owns"), Name(field)});
    node->Preprocess_alg(&StatementOver({mLefts}));
    return node;
  }
};

// The expected value of one form for lefts 1 to 4; nullopt: NULL.
template <class T>
using PerLeft = std::vector<std::optional<T>>;

template <class T, class Read>
void ExpectPerLeft(I_ENode& node, PerLeft<T> const& expected, Read read) {
  for (uint32_t left = 1; left <= expected.size(); ++left) {
    SCOPED_TRACE("left " + std::to_string(left));
    T const value = read(node, left);
    EXPECT_EQ(node.get_IsNull(), !expected[left - 1].has_value());
    if (expected[left - 1]) {
      EXPECT_EQ(value, *expected[left - 1]);
    } else {
      EXPECT_EQ(value, T{});
    }
  }
}

int64_t LLong(I_ENode& node, uint32_t record) {
  return node.get_LLong(record);
}
int32_t Long(I_ENode& node, uint32_t record) {
  return node.get_Long(record);
}
double Double(I_ENode& node, uint32_t record) {
  return node.get_Double(record);
}
std::string Text(I_ENode& node, uint32_t record) {
  String const text = node.get_String(record, -1);
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

TEST_F(LinkAggregates, SumSkipsNullsAndIsNullWithoutValues) {
  smart_ptr<ENode_Link_Sum> sum = Prepared<ENode_Link_Sum>(u"v");
  EXPECT_EQ(sum->get_ResultType(), I_ENode::kResult_INT);
  ExpectPerLeft<int64_t>(*sum, {3, 19, std::nullopt, std::nullopt}, &LLong);
  ExpectPerLeft<int32_t>(*sum, {3, 19, std::nullopt, std::nullopt}, &Long);
  ExpectPerLeft<std::string>(*sum, {"3", "19", std::nullopt, std::nullopt}, &Text);
  smart_ptr<ENode_Link_Sum> doubles = Prepared<ENode_Link_Sum>(u"d");
  EXPECT_EQ(doubles->get_ResultType(), I_ENode::kResult_DOUBLE);
  ExpectPerLeft<double>(*doubles, {3.0, 0.75, std::nullopt, std::nullopt}, &Double);
}

TEST_F(LinkAggregates, AverageDividesTheIntegerSumWithTruncationAndTheDoubleSumExactly) {
  smart_ptr<ENode_Link_Avg> average = Prepared<ENode_Link_Avg>(u"v");
  ExpectPerLeft<int64_t>(*average, {1, 9, std::nullopt, std::nullopt}, &LLong);
  ExpectPerLeft<double>(*average, {1.5, 9.5, std::nullopt, std::nullopt}, &Double);
  ExpectPerLeft<std::string>(*average, {"1.5", "9.5", std::nullopt, std::nullopt}, &Text);
}

TEST_F(LinkAggregates, MinAndMaxCompareNumbersAsNumbersAndTextsAsTexts) {
  smart_ptr<ENode_Link_Min> least = Prepared<ENode_Link_Min>(u"v");
  smart_ptr<ENode_Link_Max> greatest = Prepared<ENode_Link_Max>(u"v");
  ExpectPerLeft<int64_t>(*least, {1, 9, std::nullopt, std::nullopt}, &LLong);
  ExpectPerLeft<int64_t>(*greatest, {2, 10, std::nullopt, std::nullopt}, &LLong);
  // The text forms give the text of the number found as a number: 10 is
  // greater than 9.
  ExpectPerLeft<std::string>(*greatest, {"2", "10", std::nullopt, std::nullopt}, &Text);
  ExpectPerLeft<std::string>(*least, {"1", "9", std::nullopt, std::nullopt}, &Text);
  smart_ptr<ENode_Link_Min> leastText = Prepared<ENode_Link_Min>(u"s");
  smart_ptr<ENode_Link_Max> greatestText = Prepared<ENode_Link_Max>(u"s");
  EXPECT_EQ(leastText->get_ResultType(), I_ENode::kResult_STRING);
  ExpectPerLeft<std::string>(*leastText, {"a", "10", std::nullopt, std::nullopt}, &Text);
  ExpectPerLeft<std::string>(*greatestText, {"b", "9", std::nullopt, std::nullopt}, &Text);
  smart_ptr<ENode_Link_Max> greatestDouble = Prepared<ENode_Link_Max>(u"d");
  ExpectPerLeft<double>(*greatestDouble, {2.0, 0.5, std::nullopt, std::nullopt}, &Double);
}

TEST_F(LinkAggregates, TheFieldMustBeOneOfTheOtherTable) {
  smart_ptr<I_ENode> literal(new ENode_Str(String(u"v")));
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mField;
    smart_ptr<I_ENode> mDirection;
    uint32_t mCode;
    char const* mParam2;  // null: not compared
  };
  Case const cases[] = {
      {"a field the other table lacks", Name(u"n"), nullptr, ERR_FIELD_NOT_FOUND, nullptr},
      {"a literal", literal, nullptr, ERR_METHOD_WRONG_PARAM_VALUE, "3"},
      {"qualified by the source table",
       smart_ptr<I_ENode>(new ENode_Field_Desc(String(u"lefts"), String(u"n"))), nullptr,
       ERR_LINK_WRONG_TABLE, "owns"},
      {"qualified by an unknown table",
       smart_ptr<I_ENode>(new ENode_Field_Desc(String(u"nosuch"), String(u"v"))), nullptr,
       ERR_TABLE_NOT_FOUND, nullptr},
      {"qualified by the other table",
       smart_ptr<I_ENode>(new ENode_Field_Desc(String(u"rights"), String(u"v"))), nullptr, 0, nullptr},
      {"an unknown direction", Name(u"v"), Name(u"UP"), ERR_METHOD_WRONG_PARAM_VALUE, "4"},
      {"a lower-case direction", Name(u"v"), Name(u"toparent"), 0, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    std::vector<smart_ptr<I_ENode>> arguments{Name(u"lefts"), Name(u"owns"), c.mField};
    if (c.mDirection) arguments.push_back(c.mDirection);
    smart_ptr<ENode_Link_Sum> node = Make<ENode_Link_Sum>(arguments);
    uint32_t code = 0;
    String param2;
    try {
      node->Preprocess_alg(&StatementOver({mLefts}));
    } catch (xException const& error) {
      code = error.get_ErrorCode();
      param2 = error.get_Param(2);
    }
    EXPECT_EQ(code, c.mCode);
    if (c.mParam2) {
      EXPECT_EQ(param2, String(c.mParam2));
    }
    if (code == 0) {
      EXPECT_EQ(node->get_LLong(1), 3);
    }
  }
}

TEST_F(LinkAggregates, TheCatalogueMakesEachAndAFieldOfAnotherTypeLeavesTheTypeToTheArguments) {
  for (char const* name : {"sum_linked", "min_linked", "max_linked", "avg_linked"}) {
    SCOPED_TRACE(name);
    smart_ptr<FuncArguments> arguments(new FuncArguments(3));
    for (char16_t const* word : {u"lefts", u"owns", u"v"}) arguments->AddItem(Name(word));
    smart_ptr<I_FuncNode> made = MakeFuncByName(arguments, nullptr, name);
    auto* node = dynamic_cast<ENode_Link*>(made.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_Category(), kFuncCat_Link);
    node->Preprocess_alg(&StatementOver({mLefts}));
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
    EXPECT_FALSE(node->get_IsNull() && node->get_LLong(1) != 0);
    smart_ptr<I_Node> copied = node->Clone();
    auto* copy = dynamic_cast<ENode_Link*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_Link(), nullptr) << "found again at preprocessing";
  }
  smart_ptr<ENode_Link_Max> blob = Prepared<ENode_Link_Max>(u"b");
  EXPECT_NE(blob->get_ResultType(), I_ENode::kResult_INT);
}

}  // namespace
}  // namespace enode_link_aggregates_test
}  // namespace tqr
