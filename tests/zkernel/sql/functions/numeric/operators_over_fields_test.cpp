// Operators, CAST and conditionals built by the SQL builders over column
// names, resolved against a real table and evaluated record by record.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../expressions/fields/field_tables.h"
#include "operator_test_nodes.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"

namespace tqr {
namespace operators_over_fields_test {
namespace {

using test::Int;
using test::Text;

constexpr std::nullopt_t kNull = std::nullopt;

class OperatorsOverFields : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    table = NewTable(u"t");
    a = AddField(*table, u"a", kTypeLong);
    b = AddField(*table, u"b", kTypeDouble);
    s = AddField(*table, u"s", kTypeText);
    struct Row {
      std::optional<int32_t> a;
      double b;
      char16_t const* s;  // null: NULL
    };
    for (Row const& row : {Row{7, 2.5, u"x"}, Row{kNull, 1.0, nullptr}, Row{-7, 0.0, u"zz"}}) {
      table->SetBlank(kValueAccess_ForAdd);
      if (row.a)
        a->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(*row.a);
      else
        a->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      b->get_ValueForUpdate(kValueAccess_ForAdd)->put_Double(row.b);
      if (row.s)
        s->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(row.s));
      else
        s->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      records.push_back(table->AddRecord());
    }
  }

  static smart_ptr<I_ENode> Column(char16_t const* name) {
    return smart_ptr<I_ENode>(MakeFieldDescForName(String(name)).get());
  }
  static smart_ptr<I_ENode> Made(char const* className, std::vector<smart_ptr<I_ENode>> operands) {
    ENodeMakeRequest request;
    request.mOperands = std::move(operands);
    return MakeENodeOfClass(className, std::move(request));
  }

  smart_ptr<I_Table> table;
  I_FieldEx* a = nullptr;
  I_FieldEx* b = nullptr;
  I_FieldEx* s = nullptr;
  std::vector<uint32_t> records;
};

TEST_F(OperatorsOverFields, ExpressionsOverColumnsEvaluateRecordByRecord) {
  struct Case {
    char const* name;
    std::function<smart_ptr<I_ENode>()> make;
    I_ENode::ResultType type;
    // One per record, read in the form of the type.
    std::vector<std::optional<std::string>> values;
  };
  Case const cases[] = {
      {"a + b",
       [] { return MakeBinaryFuncNode(kFuncOp_Plus, Column(u"a"), Column(u"b")); },
       I_ENode::kResult_DOUBLE,
       {"9.5", kNull, "-7"}},
      {"a / b",
       [] { return MakeBinaryFuncNode(kFuncOp_Div, Column(u"a"), Column(u"b")); },
       I_ENode::kResult_DOUBLE,
       {"2.8", kNull, kNull}},
      {"a % 3",
       [] { return MakeBinaryFuncNode(kFuncOp_Mod, Column(u"a"), Int(3)); },
       I_ENode::kResult_INT,
       {"1", kNull, "-1"}},
      {"-a",
       [] { return MakeUnaryFuncNode(kFuncOp_Neg, Column(u"a")); },
       I_ENode::kResult_INT,
       {"-7", kNull, "7"}},
      {"a << 1",
       [] { return MakeBinaryFuncNode(kFuncOp_ShiftLeft, Column(u"a"), Int(1)); },
       I_ENode::kResult_INT,
       {"14", kNull, "-14"}},
      {"COALESCE(a, 0)",
       [] {
         return Made("ENode_Func_Coalesce", {Column(u"a"), Int(0)});
       },
       I_ENode::kResult_INT,
       {"7", "0", "-7"}},
      {"NULLIF(a, 7)",
       [] {
         return Made("ENode_Func_NullIf", {Column(u"a"), Int(7)});
       },
       I_ENode::kResult_INT,
       {kNull, kNull, "-7"}},
      {"IFNULL(s, 'none')",
       [] {
         return Made("ENode_Func_IfNull", {Column(u"s"), Text("none")});
       },
       I_ENode::kResult_STRING,
       {"x", "none", "zz"}},
      {"CASE a WHEN 7 THEN 'seven' ELSE s END",
       [] {
         return Made("ENode_Func_SimpleCase", {Column(u"a"), Int(7), Text("seven"), Column(u"s")});
       },
       I_ENode::kResult_STRING,
       {"seven", kNull, "zz"}},
      {"CASE WHEN a THEN 'yes' ELSE 'no' END",
       [] {
         return Made("ENode_Func_SearchedCase", {MakePredExpr(Column(u"a")), Text("yes"), Text("no")});
       },
       I_ENode::kResult_STRING,
       {"yes", "no", "yes"}},
      {"IF(b, a, 0)",
       [] {
         return Made("ENode_Func_If", {MakePredExpr(Column(u"b")), Column(u"a"), Int(0)});
       },
       I_ENode::kResult_INT,
       {"7", kNull, "0"}},
      {"CAST(b AS LONG)",
       [] {
         smart_ptr<ENode_TypeDef> target(new ENode_TypeDef());
         target->mDataType = kTypeLong;
         return Made("ENode_Func_Cast", {Column(u"b"), smart_ptr<I_ENode>(target.get())});
       },
       I_ENode::kResult_INT,
       {"2", "1", "0"}},
  };
  Environment& statement = StatementOver({table});
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Preprocess(&statement), nullptr);
    EXPECT_EQ(node->get_ResultType(), c.type);
    EXPECT_TRUE(node->get_HasFieldReference());
    // Per record, or lower where an operand is (CAST's type definition is per statement).
    EXPECT_LE(node->get_Stability(), kStability_PerRecord);
    ASSERT_EQ(records.size(), c.values.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(i + 1);
      std::optional<std::string> value;
      switch (c.type) {
        case I_ENode::kResult_INT:
          if (auto number = test::LLongOf(*node, records[i])) value = std::to_string(*number);
          break;
        case I_ENode::kResult_DOUBLE:
          value = test::StringOf(*node, records[i]);
          break;
        default:
          value = test::StringOf(*node, records[i]);
          EXPECT_EQ(test::CharsOf(*node, 64, records[i]), value);
          break;
      }
      EXPECT_EQ(value, c.values[i]);
    }
  }
}

TEST_F(OperatorsOverFields, ACaseKnowsTheFieldsOfAllItsOperands) {
  smart_ptr<I_ENode> node =
      Made("ENode_Func_SearchedCase", {MakePredExpr(Column(u"a")), Text("yes"), Column(u"s")});
  node->Preprocess(&StatementOver({table}));
  EXPECT_TRUE(node->UsesField(a));
  EXPECT_TRUE(node->UsesField(s));
  EXPECT_FALSE(node->UsesField(b));
  smart_ptr<ArrayOfENodeFields> fields(new ArrayOfENodeFields());
  node->CollectFields(fields);
  EXPECT_EQ(fields->get_Count(), 2u);
  EXPECT_EQ(node->get_JoinIndex().mKind, JoinIndex::kOneTable);
  EXPECT_EQ(node->get_Table().get(), table.get());
  EXPECT_EQ(node->FindField(), nullptr) << "two fields are no one field";
}

}  // namespace
}  // namespace operators_over_fields_test
}  // namespace tqr
