// The builders the SQL tree walker calls: which class each operation code
// makes and with which operands, the codes that make nothing, the
// descriptions the keyword functions get, what happens while the kernel has
// no class for a request, and the field descriptors resolved in real tables.
#include "zkernel/sql/expressions/builders/expression_builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../fields/field_tables.h"
#include "../value_test_node.h"
#include "made_node.h"
#include "support/error_of.h"
#include "support/test_link.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::Made;
using test::MadeNode;
using test::MakersScope;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

smart_ptr<I_ENode> Operand(int64_t number) {
  smart_ptr<test::ValueTestNode> node(new test::ValueTestNode(I_ENode::kResult_INT, kTypeLLong));
  node->mNumber = number;
  return smart_ptr<I_ENode>(node.get());
}

// The references held on each operand beside the test's own.
std::vector<uint32_t> HeldElsewhere(std::vector<smart_ptr<I_ENode>> const& operands) {
  std::vector<uint32_t> counts;
  for (auto const& operand : operands) counts.push_back(operand->get_RefsCount() - 1);
  return counts;
}

// The operands a made node received, as the numbers they hold.
std::vector<int64_t> NumbersOf(MadeNode const& node) {
  std::vector<int64_t> numbers;
  for (auto const& operand : node.mOperands) numbers.push_back(operand ? operand->get_LLong(0) : -1);
  return numbers;
}

enum Arity { kNone = 0, kOne = 1, kTwo = 2 };

struct CodeCase {
  int32_t code;
  char const* className;  // null: no node
  Arity arity;
};

CodeCase const kCodeCases[] = {
    {-1, nullptr, kNone},
    {0, nullptr, kNone},
    {1, "ENode_Func_ShiftLeft", kTwo},
    {2, "ENode_Func_ShiftRight", kTwo},
    {3, "ENode_Func_Plus", kTwo},
    {4, "ENode_Func_Minus", kTwo},
    {5, "ENode_Func_Concat", kTwo},
    {6, "ENode_Func_Mult", kTwo},
    {7, "ENode_Func_Div", kTwo},
    {8, "ENode_Func_Mod", kTwo},
    {9, "ENode_Func_Neg", kOne},
    {10, "ENode_Func_Locate", kTwo},
    {11, "ENode_Func_Length", kOne},
    {12, "ENode_Func_OctetLength", kOne},
    {13, "ENode_Func_BitLength", kOne},
    {14, nullptr, kNone},
    {15, "ENode_Func_Upper", kOne},
    {16, "ENode_Func_Lower", kOne},
    {17, "ENode_Func_Trim", kTwo},
    {18, "ENode_Func_LTrim", kTwo},
    {19, "ENode_Func_RTrim", kTwo},
    {20, nullptr, kNone},
    {0x7FFFFFFF, nullptr, kNone},
};

TEST(ExpressionBuilders, EachCodeMakesItsClassFromItsOwnBuilderOnly) {
  MakersScope makers(MakersScope::kInstall);
  for (CodeCase const& c : kCodeCases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    auto const code = static_cast<FuncOpKind>(c.code);
    std::vector<smart_ptr<I_ENode>> operands{Operand(1), Operand(2)};

    smart_ptr<I_ENode> unary = MakeUnaryFuncNode(code, operands[0]);
    smart_ptr<I_ENode> binary = MakeBinaryFuncNode(code, operands[0], operands[1]);
    EXPECT_EQ(unary != nullptr, c.arity == kOne);
    EXPECT_EQ(binary != nullptr, c.arity == kTwo);
    smart_ptr<I_ENode> made = c.arity == kOne ? unary : binary;
    if (c.arity == kNone) {
      EXPECT_EQ(HeldElsewhere(operands), (std::vector<uint32_t>{0, 0})) << "operands released";
      continue;
    }
    ASSERT_TRUE(Made(made));
    EXPECT_EQ(Made(made)->mClassName, c.className);
    std::vector<int64_t> const expected =
        c.arity == kOne ? std::vector<int64_t>{1} : std::vector<int64_t>{1, 2};
    EXPECT_EQ(NumbersOf(*Made(made)), expected) << "operands in argument order";
    unary = nullptr;
    binary = nullptr;
    made = nullptr;
    EXPECT_EQ(HeldElsewhere(operands), (std::vector<uint32_t>{0, 0}))
        << "the node held the only other reference";
  }
}

TEST(ExpressionBuilders, WithoutTheClassAValidCodeFailsNamingItAndReleasesItsOperands) {
  MakersScope none(MakersScope::kRemove);
  struct Case {
    char const* name;
    std::function<smart_ptr<I_ENode>(std::vector<smart_ptr<I_ENode>> const&)> build;
    char const* className;
  };
  Case const cases[] = {
      {"Neg", [](auto const& o) { return MakeUnaryFuncNode(kFuncOp_Neg, o[0]); }, "ENode_Func_Neg"},
      {"Upper", [](auto const& o) { return MakeUnaryFuncNode(kFuncOp_Upper, o[0]); }, "ENode_Func_Upper"},
      {"Plus", [](auto const& o) { return MakeBinaryFuncNode(kFuncOp_Plus, o[0], o[1]); }, "ENode_Func_Plus"},
      {"SubStr", [](auto const& o) { return MakeSubStrNode(o[0], o[1], o[2]); }, "ENode_Func_SubStr"},
      {"PredExpr", [](auto const& o) { return MakePredExpr(o[0]); }, "ENode_Pred_Expr"},
      {"Cmp", [](auto const& o) { return MakeCmpPredicateNode(6, o[0], o[1]); }, "MakeCmpPredicate"},
      {"Between", [](auto const& o) { return MakeBetweenPredicate(1, o[0], o[1], o[2]); },
       "ENode_Pred_Between"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<smart_ptr<I_ENode>> operands{Operand(1), Operand(2), Operand(3)};
    try {
      c.build(operands);
      ADD_FAILURE() << "made a node without its class";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
      EXPECT_NE(Utf8(error.get_Param(1)).find(c.className), std::string::npos) << Utf8(error.get_Param(1));
    }
    EXPECT_EQ(HeldElsewhere(operands), (std::vector<uint32_t>{0, 0, 0}));
  }
  // A code that makes nothing stays null, not an error.
  EXPECT_EQ(MakeUnaryFuncNode(kFuncOp_NoNode, Operand(1)), nullptr);
  EXPECT_EQ(MakeBinaryFuncNode(kFuncOp_Neg, Operand(1), Operand(2)), nullptr);
}

TEST(ExpressionBuilders, KeywordFunctionsCarryTheirOwnDescriptions) {
  MakersScope makers(MakersScope::kInstall);
  // CHAR_LENGTH, UPPER and LOWER read as the catalogue's entries of those names.
  auto catalogued = [](char const* name) {
    for (BuiltinFunction const& function : GetBuiltinFunctions())
      if (std::string(function.mName) == name) return DescribeBuiltin(function);
    ADD_FAILURE() << name << " is not catalogued";
    return FuncInfo();
  };
  struct Case {
    FuncOpKind code;
    FuncInfo expected;
  };
  FuncInfo octet;
  octet.mName = "Octet_Length";
  octet.mCategory = 12;
  octet.mMinArgs = 1;
  octet.mMaxArgs = 1;
  octet.mParams = String(u"arg1");
  FuncInfo bits = octet;
  bits.mName = "Bit_Length";
  Case const cases[] = {
      {kFuncOp_CharLength, catalogued("length")},
      {kFuncOp_OctetLength, octet},
      {kFuncOp_BitLength, bits},
      {kFuncOp_Upper, catalogued("upper")},
      {kFuncOp_Lower, catalogued("lower")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected.mName);
    smart_ptr<I_ENode> node = MakeUnaryFuncNode(c.code, Operand(1));
    ASSERT_TRUE(Made(node));
    ASSERT_TRUE(Made(node)->mDescription);
    FuncInfo const& given = *Made(node)->mDescription;
    EXPECT_EQ(given.mName, c.expected.mName) << "the display name stays in messages";
    EXPECT_EQ(given.mCategory, c.expected.mCategory);
    EXPECT_EQ(given.mMinArgs, 1u);
    EXPECT_EQ(given.mMaxArgs, 1u);
    EXPECT_EQ(Utf8(given.mParams), Utf8(c.expected.mParams));
    EXPECT_EQ(Utf8(given.mHelp), Utf8(c.expected.mHelp));
  }
  // The other codes leave the description to their class.
  for (FuncOpKind code : {kFuncOp_Neg}) {
    smart_ptr<I_ENode> node = MakeUnaryFuncNode(code, Operand(1));
    ASSERT_TRUE(Made(node));
    EXPECT_FALSE(Made(node)->mDescription);
  }
  smart_ptr<I_ENode> plus = MakeBinaryFuncNode(kFuncOp_Plus, Operand(1), Operand(2));
  ASSERT_TRUE(Made(plus));
  EXPECT_FALSE(Made(plus)->mDescription);
}

TEST(ExpressionBuilders, SubstringPredicatesAndComparisonsPassTheirOperandsInOrder) {
  MakersScope makers(MakersScope::kInstall);
  struct Case {
    char const* name;
    smart_ptr<I_ENode> node;
    char const* className;
    std::vector<int64_t> operands;
    uint32_t code;
  };
  Case const cases[] = {
      {"SubStrWithLength",
       MakeSubStrNode(Operand(1), Operand(2), Operand(3)),
       "ENode_Func_SubStr",
       {1, 2, 3},
       0},
      {"SubStrWithoutLength",
       MakeSubStrNode(Operand(1), Operand(2), nullptr),
       "ENode_Func_SubStr",
       {1, 2},
       0},
      {"PredExpr", MakePredExpr(Operand(5)), "ENode_Pred_Expr", {5}, 0},
      {"Less", MakeCmpPredicateNode(1, Operand(1), Operand(2)), "MakeCmpPredicate", {1, 2}, 1},
      {"StarEqualStar", MakeCmpPredicateNode(9, Operand(2), Operand(1)), "MakeCmpPredicate", {2, 1}, 9},
      {"Between",
       MakeBetweenPredicate(0, Operand(4), Operand(1), Operand(9)),
       "ENode_Pred_Between",
       {4, 1, 9},
       0},
      {"NotBetween",
       MakeBetweenPredicate(1, Operand(4), Operand(1), Operand(9)),
       "ENode_Pred_Between",
       {4, 1, 9},
       1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    MadeNode* made = Made(c.node);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->mClassName, c.className);
    EXPECT_EQ(NumbersOf(*made), c.operands);
    EXPECT_EQ(made->mCode, c.code);
    EXPECT_FALSE(made->mFlag) << "comparisons of the SQL text keep the factory's flag false";
  }
  ASSERT_TRUE(Made(cases[2].node)->mDescription);
  FuncInfo const& wrapper = *Made(cases[2].node)->mDescription;
  EXPECT_EQ(wrapper.mName, "Pred_Expr");
  EXPECT_EQ(wrapper.mCategory, uint32_t{kFuncCat_Predicates});
  EXPECT_EQ(wrapper.mMinArgs, 1u);
  EXPECT_EQ(wrapper.mMaxArgs, 1u);
  EXPECT_EQ(Utf8(wrapper.mParams), "arg1");
  EXPECT_EQ(Utf8(wrapper.mHelp), "");
  for (size_t i : {0u, 3u, 5u}) EXPECT_FALSE(Made(cases[i].node)->mDescription) << cases[i].name;
}

// With the kernel's own classes every request of the walker makes a node that
// computes: none of them is left refusing for want of its class.
TEST(ExpressionBuilders, TheKernelHasAClassForEveryRequest) {
  auto number = [](int64_t value) { return smart_ptr<I_ENode>(new ENode_Int(value)); };
  auto text = [](char16_t const* value) { return smart_ptr<I_ENode>(new ENode_Str(String(value))); };
  struct Case {
    char const* name;
    std::function<smart_ptr<I_ENode>()> build;
    char const* expected;  // the node's text; null: only that a node of the kernel is made
  };
  std::vector<Case> cases{
      {"ShiftLeft", [&] { return MakeBinaryFuncNode(kFuncOp_ShiftLeft, number(1), number(2)); }, "4"},
      {"ShiftRight", [&] { return MakeBinaryFuncNode(kFuncOp_ShiftRight, number(8), number(2)); }, "2"},
      {"Plus", [&] { return MakeBinaryFuncNode(kFuncOp_Plus, number(7), number(2)); }, "9"},
      {"Minus", [&] { return MakeBinaryFuncNode(kFuncOp_Minus, number(7), number(2)); }, "5"},
      {"Concat", [&] { return MakeBinaryFuncNode(kFuncOp_Concat, text(u"ab"), text(u"cd")); }, "abcd"},
      {"Mult", [&] { return MakeBinaryFuncNode(kFuncOp_Mult, number(7), number(2)); }, "14"},
      {"Div", [&] { return MakeBinaryFuncNode(kFuncOp_Div, number(8), number(2)); }, nullptr},
      {"Mod", [&] { return MakeBinaryFuncNode(kFuncOp_Mod, number(7), number(2)); }, "1"},
      {"Neg", [&] { return MakeUnaryFuncNode(kFuncOp_Neg, number(7)); }, "-7"},
      {"Locate", [&] { return MakeBinaryFuncNode(kFuncOp_Locate, text(u"b"), text(u"abc")); }, "2"},
      {"CharLength", [&] { return MakeUnaryFuncNode(kFuncOp_CharLength, text(u"abc")); }, "3"},
      {"OctetLength", [&] { return MakeUnaryFuncNode(kFuncOp_OctetLength, text(u"abc")); }, "3"},
      {"BitLength", [&] { return MakeUnaryFuncNode(kFuncOp_BitLength, text(u"abc")); }, "24"},
      {"Upper", [&] { return MakeUnaryFuncNode(kFuncOp_Upper, text(u"aBc")); }, "ABC"},
      {"Lower", [&] { return MakeUnaryFuncNode(kFuncOp_Lower, text(u"aBc")); }, "abc"},
      {"Trim", [&] { return MakeBinaryFuncNode(kFuncOp_Trim, text(u" a "), text(u" ")); }, nullptr},
      {"LTrim", [&] { return MakeBinaryFuncNode(kFuncOp_LTrim, text(u" a "), text(u" ")); }, nullptr},
      {"RTrim", [&] { return MakeBinaryFuncNode(kFuncOp_RTrim, text(u" a "), text(u" ")); }, nullptr},
      {"SubStrWithLength", [&] { return MakeSubStrNode(text(u"abcdef"), number(2), number(3)); }, "bcd"},
      {"SubStrWithoutLength", [&] { return MakeSubStrNode(text(u"abcdef"), number(3), nullptr); }, "cdef"},
      {"PredExpr", [&] { return MakePredExpr(number(1)); }, nullptr},
      {"Less", [&] { return MakeCmpPredicateNode(1, number(1), number(2)); }, nullptr},
      {"Between", [&] { return MakeBetweenPredicate(0, number(4), number(1), number(9)); }, nullptr},
  };
  // Every code that makes a node is asked for above.
  size_t codesAsked = 0;
  for (FuncOp const& op : GetFuncOps())
    for (Case const& c : cases)
      if (std::string(c.name) == std::string(op.mClassName).substr(std::string("ENode_Func_").size()) ||
          (op.mCode == kFuncOp_CharLength && std::string(c.name) == "CharLength")) {
        ++codesAsked;
        break;
      }
  EXPECT_EQ(codesAsked, GetFuncOps().size());
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node;
    try {
      node = c.build();
    } catch (xException const& error) {
      ADD_FAILURE() << "refused: " << Utf8(error.get_Param(1));
      continue;
    }
    ASSERT_TRUE(node);
    EXPECT_FALSE(Made(node)) << "a node of the kernel, not of a test maker";
    EXPECT_TRUE(node->get_IsFunction());
    if (c.expected) {
      EXPECT_EQ(Utf8(node->get_String(0, -1)), c.expected);
    }
  }
  // The predicates answer as truth values.
  struct Truth {
    char const* name;
    smart_ptr<I_ENode> node;
    int32_t expected;
  };
  Truth const truths[] = {
      {"PredExpr 1", MakePredExpr(number(1)), 1},
      {"PredExpr 0", MakePredExpr(number(0)), 0},
      {"1 < 2", MakeCmpPredicateNode(1, number(1), number(2)), 1},
      {"2 < 1", MakeCmpPredicateNode(1, number(2), number(1)), 0},
      {"4 BETWEEN 1 AND 9", MakeBetweenPredicate(0, number(4), number(1), number(9)), 1},
      {"4 NOT BETWEEN 1 AND 9", MakeBetweenPredicate(1, number(4), number(1), number(9)), 0},
  };
  for (Truth const& t : truths) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(t.node);
    EXPECT_EQ(t.node->get_Long(0), t.expected);
  }
}

// ---- field descriptors in real tables

class FieldDescriptorBuilders : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    t1 = NewTable(u"t1");
    t2 = NewTable(u"t2");
    other = NewTable(u"other");
    a = AddField(*t1, u"a", kTypeLong);
    x1 = AddField(*t1, u"x", kTypeLong);
    b = AddField(*t2, u"b", kTypeDouble);
    x2 = AddField(*t2, u"x", kTypeLong);
    AddField(*other, u"o", kTypeLong);
  }

  static smart_ptr<ENode_Field> ResolvedField(ENode_Field_Desc& descriptor, Environment& environment) {
    return AsFieldNode(descriptor.Preprocess(&environment).get());
  }

  smart_ptr<I_Table> t1, t2, other;
  I_FieldEx* a = nullptr;
  I_FieldEx* x1 = nullptr;
  I_FieldEx* b = nullptr;
  I_FieldEx* x2 = nullptr;
};

TEST_F(FieldDescriptorBuilders, NamesAndQualifiedNamesResolveAmongTheStatementsTables) {
  Environment& environment = StatementOver({t1, t2}, {nullptr, u"q"});
  struct Case {
    char const* name;
    smart_ptr<ENode_Field_Desc> descriptor;
    ENodeType nodeType;
    I_FieldEx* field;  // null: refused
    uint32_t joinPosition;
    uint32_t error;
  };
  Case const cases[] = {
      {"Name", MakeFieldDescForName(String(u"b")), kENode_FieldRef, b, 2, 0},
      {"NameInTwoTables", MakeFieldDescForName(String(u"x")), kENode_FieldRef, nullptr, 0,
       ERR_FIELD_NAME_NOT_UNIQUE},
      {"QualifiedByName", MakeFieldDescForQualifiedName(String(u"t1"), String(u"x")), kENode_Plain, x1, 1, 0},
      {"QualifiedByAlias", MakeFieldDescForQualifiedName(String(u"q"), String(u"x")), kENode_Plain, x2, 2, 0},
      // A table of the database that the statement does not name stays out of reach.
      {"QualifiedOutsideTheStatement", MakeFieldDescForQualifiedName(String(u"other"), String(u"o")),
       kENode_Plain, nullptr, 0, ERR_DB_IDENTIFIER_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.descriptor->get_NodeType(), c.nodeType);
    EXPECT_EQ(c.descriptor->get_Referencing(), kTriggerReferencing_None);
    EXPECT_EQ(c.descriptor->get_Path(), nullptr);
    EXPECT_EQ(c.descriptor->get_Element(), nullptr);
    EXPECT_EQ(c.descriptor->get_DescriptorCount(), 0u);
    EXPECT_EQ(c.descriptor->get_Qualifier(), c.descriptor->get_DescQualifier());
    smart_ptr<ENode_Field> node;
    EXPECT_EQ(ErrorOf([&] { node = ResolvedField(*c.descriptor, environment); }), c.error);
    if (c.error) continue;
    ASSERT_TRUE(node);
    EXPECT_EQ(node->get_BoundField(), c.field);
    EXPECT_EQ(node->get_JoinPosition(), c.joinPosition);
    EXPECT_EQ(node->get_Qualifier(), c.descriptor->get_DescQualifier());
  }
}

TEST_F(FieldDescriptorBuilders, TriggerRowsResolveAsNewOrOldInTheTriggersTable) {
  smart_ptr<test::TestTrigger> trigger(new test::TestTrigger());
  trigger->mTable = t1;
  trigger->mEvents = kTriggerEvent_Update;
  Environment& environment = StatementOver({});
  environment.put_RunningTrigger(trigger.get());

  smart_ptr<ENode_Field_Desc> fresh = MakeFieldDescForTriggerRow(true, String(u"a"));
  smart_ptr<ENode_Field_Desc> old = MakeFieldDescForTriggerRow(false, String(u"x"));
  EXPECT_EQ(fresh->get_Referencing(), kTriggerReferencing_New);
  EXPECT_EQ(old->get_Referencing(), kTriggerReferencing_Old);
  for (auto const* descriptor : {fresh.get(), old.get()}) {
    EXPECT_EQ(descriptor->get_NodeType(), kENode_FieldRef);
    EXPECT_TRUE(descriptor->get_DescQualifier().isEmpty());
  }
  smart_ptr<ENode_Field> newNode = ResolvedField(*fresh, environment);
  smart_ptr<ENode_Field> oldNode = ResolvedField(*old, environment);
  ASSERT_TRUE(newNode);
  ASSERT_TRUE(oldNode);
  EXPECT_EQ(newNode->get_BoundField(), a);
  EXPECT_EQ(oldNode->get_BoundField(), x1);
  EXPECT_EQ(trigger->FieldsOf(kTriggerReferencing_New), std::vector<uint16_t>{a->get_ID()});
  EXPECT_EQ(trigger->FieldsOf(kTriggerReferencing_Old), std::vector<uint16_t>{x1->get_ID()});

  // OLD has no record in an insert trigger.
  trigger->mEvents = kTriggerEvent_Insert;
  EXPECT_EQ(ErrorOf([&] { ResolvedField(*MakeFieldDescForTriggerRow(false, String(u"a")), environment); }),
            uint32_t{ERR_TRIGGER_ALIAS_ERROR});
}

TEST_F(FieldDescriptorBuilders, AnElementReferenceNeedsAnArrayColumnAndPreparesItsIndexOnce) {
  smart_ptr<I_PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
  options->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  I_FieldEx* items = AddField(*t2, u"items", kTypeArray, options);
  ASSERT_TRUE(items);
  Environment& environment = StatementOver({t2});

  smart_ptr<I_ENode> index = Operand(2);
  smart_ptr<ENode_Field_Desc> element = MakeFieldDescForElement(String(u"items"), index);
  EXPECT_EQ(element->get_NodeType(), kENode_FieldRef);
  EXPECT_EQ(element->get_Referencing(), kTriggerReferencing_None);
  EXPECT_EQ(element->get_Element(), index.get());
  EXPECT_EQ(element->get_Path(), nullptr);
  EXPECT_EQ(element->get_ColumnNumber(), 0u);
  EXPECT_EQ(element->get_DescriptorCount(), 0u);
  EXPECT_FALSE(element->get_ElementPrepared());
  smart_ptr<ENode_Field> node = element->ResolveInTable(&environment, t2);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->get_BoundField(), items);
  EXPECT_TRUE(element->get_ElementPrepared());
  EXPECT_EQ(element->get_Element()->get_LLong(0), 2);

  smart_ptr<ENode_Field_Desc> notAnArray = MakeFieldDescForElement(String(u"b"), Operand(1));
  EXPECT_EQ(ErrorOf([&] { notAnArray->ResolveInTable(&environment, t2); }), uint32_t{ERR_FIELD_WRONG_TYPE});
  EXPECT_FALSE(notAnArray->get_ElementPrepared());
}

TEST_F(FieldDescriptorBuilders, APathWalksItsLinksFromATableOfTheStatement) {
  // A step over "toB" leads from t1 to t2.
  smart_ptr<test::TestLink> link(new test::TestLink(nullptr, 1, u"toB", t2.get(), t1.get()));
  Ex(*t1).AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(link.get())));
  smart_ptr<ArrayOfPathNames> path(new ArrayOfPathNames());
  path->Append(String(u"b"));

  smart_ptr<ENode_Field_Desc> walk = MakeFieldDescForPath(String(u"toB"), path, 0, String());
  EXPECT_EQ(walk->get_Path(), path.get()) << "the path is shared";
  EXPECT_EQ(walk->get_NodeType(), kENode_Plain);
  EXPECT_EQ(walk->get_DescriptorCount(), 0u);
  EXPECT_EQ(walk->get_Element(), nullptr);
  smart_ptr<I_ENode> end = walk->Preprocess(&StatementOver({t1}));
  auto* pointed = dynamic_cast<ENode_Pointed_Field*>(end.get());
  ASSERT_TRUE(pointed) << "a path reads through a pointed field node";

  smart_ptr<ENode_Field_Desc> counted = MakeFieldDescForPath(String(u"toB"), path, 1, String(u"t1"));
  EXPECT_EQ(counted->get_DescriptorCount(), 1u);
  EXPECT_EQ(Utf8(counted->get_DescQualifier()), "t1");
  EXPECT_EQ(Utf8(counted->get_Qualifier()), "t1") << "the field part holds the qualifier too";

  // A path written from a table the statement does not name reaches nothing.
  smart_ptr<ENode_Field_Desc> outside = MakeFieldDescForPath(String(u"toB"), path, 0, String());
  EXPECT_EQ(ErrorOf([&] { outside->Preprocess(&StatementOver({other})); }),
            uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND});
  end = nullptr;
  Ex(*t1).RemoveLink(link.get());
}

}  // namespace
}  // namespace tqr
