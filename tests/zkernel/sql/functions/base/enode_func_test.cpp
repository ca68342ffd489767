// The function node base: argument counts and their refusals, argument
// management, result types from the arguments, what the arguments answer
// together, printing, cloning, folding helpers and the catalogue's face.
#include "zkernel/sql/functions/base/enode_func.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "test_functions.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/functions/base/result_bases.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/i_value_date.h"

namespace tqr {
namespace enode_func_test {
namespace {

using test::Leaf;
using test::TestFunc;
using test::TestOper;
using RT = I_ENode::ResultType;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

std::string Printed(I_Node& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return Utf8(text);
}

smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}

// The arguments' names, read through their printed lines.
std::string ArgNames(ENode_Func& node) {
  std::string names;
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i) {
    auto* printable = static_cast<I_Node*>(node.get_Arg(i)->QueryInterface(I_Node::kInterfaceId));
    std::string line = Printed(*printable);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    names += (i > 1 ? "," : "") + line;
  }
  return names;
}

struct Refusal {
  uint32_t mCode = 0;
  std::string mName;
  std::string mBound;
  std::string mMessage;
};

template <class Step>
Refusal RefusalOf(Step step) {
  Refusal refusal;
  try {
    step();
  } catch (xMethodError const& error) {
    refusal.mCode = error.get_ErrorCode();
    refusal.mName = Utf8(error.get_Param(1));
    refusal.mBound = Utf8(error.get_Param(2));
    refusal.mMessage = error.what();
  }
  return refusal;
}

TEST(ENodeFunc, PreprocessingRefusesACountOutsideTheBounds) {
  struct Case {
    char const* mName;
    uint16_t mMin;
    uint16_t mMax;
    uint32_t mCount;
    uint32_t mCode;
    char const* mBound;
    char const* mMessage;
  };
  Case const cases[] = {
      {"+", 2, kUnlimitedArgs, 1, ERR_METHOD_PARAMS_TOO_FEW, "2",
       "Function \"+\" - wrong param count. Function requires at least \"2\" arguments."},
      {"F", 0, 3, 4, ERR_METHOD_PARAMS_TOO_MUCH, "3",
       "Function \"F\" - wrong param count. Function requires not more than \"3\" arguments."},
      {"F", 0, 0, 1, ERR_METHOD_PARAMS_TOO_MUCH, "0", nullptr},
      {"F", 1, 3, 0, ERR_METHOD_PARAMS_TOO_FEW, "1", nullptr},
      {"F", 1, 3, 3, 0, "", nullptr},
      {"F", 0, kUnlimitedArgs, 40, 0, "", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.mName) + " given " + std::to_string(c.mCount));
    smart_ptr<TestFunc> node(new TestFunc(c.mName, c.mMin, c.mMax));
    for (uint32_t i = 0; i < c.mCount; ++i) node->AddArgument(Int(i));
    Refusal const refusal = RefusalOf([&] { node->Preprocess(nullptr); });
    EXPECT_EQ(refusal.mCode, c.mCode);
    EXPECT_EQ(node->get_ArgCount(), c.mCount) << "a refusal leaves the arguments";
    if (c.mCode == 0) continue;
    EXPECT_EQ(refusal.mName, c.mName);
    EXPECT_EQ(refusal.mBound, c.mBound);
    if (c.mMessage) {
      EXPECT_THAT(refusal.mMessage, testing::HasSubstr(c.mMessage));
    }
  }
}

TEST(ENodeFunc, PreprocessingPutsTheArgumentsReplacementsInPlace) {
  smart_ptr<test::LeafNode> first = Leaf("first");
  smart_ptr<test::LeafNode> second = Leaf("second");
  smart_ptr<test::LeafNode> third = Leaf("third");
  first->mReplacement = Leaf("first'");
  third->mReplacement = Leaf("third'");
  smart_ptr<TestFunc> node(new TestFunc(first, second, third));
  EXPECT_FALSE(node->Preprocess(nullptr)) << "a function is never replaced by the base";
  EXPECT_EQ(ArgNames(*node), "first',second,third'");

  // An argument's error passes through; those replaced before it stay replaced.
  smart_ptr<test::LeafNode> a = Leaf("a");
  smart_ptr<test::LeafNode> b = Leaf("b");
  smart_ptr<test::LeafNode> c = Leaf("c");
  a->mReplacement = Leaf("a'");
  b->mRefuse = true;
  smart_ptr<TestFunc> refused(new TestFunc(a, b, c));
  EXPECT_EQ(RefusalOf([&] { refused->Preprocess(nullptr); }).mCode, ERR_METHOD_WRONG_PARAM_VALUE);
  EXPECT_EQ(ArgNames(*refused), "a',b,c");
  EXPECT_EQ(c->mPreprocessed, 0);
}

TEST(ENodeFunc, SetArgumentsRefusesBeforeChangingAnything) {
  smart_ptr<TestFunc> node(new TestFunc("F", 1, 2));
  node->AddArgument(Int(7));
  I_ENode* const kept = node->get_Arg(1);

  smart_ptr<ArrayOfENodes> three(new ArrayOfENodes);
  for (int i = 0; i < 3; ++i) three->AddItem(Int(i));
  EXPECT_EQ(RefusalOf([&] { node->SetArguments(three); }).mCode, ERR_METHOD_PARAMS_TOO_MUCH);
  EXPECT_EQ(RefusalOf([&] { node->SetArguments(nullptr); }).mCode, ERR_METHOD_PARAMS_TOO_FEW);
  ASSERT_EQ(node->get_ArgCount(), 1u);
  EXPECT_EQ(node->get_Arg(1), kept);

  smart_ptr<ArrayOfENodes> two(new ArrayOfENodes);
  two->AddItem(Int(5));
  two->AddItem(nullptr);
  node->SetArguments(two);
  ASSERT_EQ(node->get_ArgCount(), 2u);
  EXPECT_EQ(node->get_ArgCapacity(), 2u);
  EXPECT_EQ(node->get_Arg(1), two->get_ItemAt(1).get()) << "the node is taken, not copied";
}

TEST(ENodeFunc, AMissingArgumentBecomesAConstantNullNode) {
  smart_ptr<TestFunc> node(new TestFunc(Int(1), nullptr, nullptr));
  node->AddArgument(nullptr);
  smart_ptr<ArrayOfENodes> none(new ArrayOfENodes);
  none->AddItem(nullptr);
  smart_ptr<TestFunc> fromArray(new TestFunc(none));
  for (I_ENode* missing : {node->get_Arg(2), node->get_Arg(3), node->get_Arg(4), fromArray->get_Arg(1)}) {
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->get_NodeType(), kENode_Plain);
    EXPECT_EQ(missing->get_Stability(), kStability_Constant);
    EXPECT_EQ(missing->get_SpecialKind(), kSpecial_None) << "not the NULL literal";
    missing->get_LLong(0);
    EXPECT_TRUE(missing->get_IsNull());
  }
  EXPECT_EQ(node->get_LLong(0), 0);
  EXPECT_TRUE(node->get_IsNull());
}

TEST(ENodeFunc, ArgumentsAreManagedByPosition) {
  smart_ptr<TestFunc> node(new TestFunc("F", 0, kUnlimitedArgs));
  EXPECT_EQ(node->get_ArgCapacity(), 0u);
  node->AddArgument(Leaf("a"));
  EXPECT_EQ(node->get_ArgCapacity(), 3u) << "the first argument makes room for 3";
  node->AddArgument(Leaf("b"));
  node->AddArgument(Leaf("c"));
  node->AddArgument(Leaf("d"));
  EXPECT_EQ(node->get_ArgCapacity(), 6u) << "a full array doubles its count";
  EXPECT_EQ(ArgNames(*node), "a,b,c,d");

  smart_ptr<I_ENode> e = Leaf("e");
  node->put_Arg(0, e);
  EXPECT_EQ(ArgNames(*node), "a,b,c,d") << "position 0 changes nothing";
  node->put_Arg(2, e);
  EXPECT_EQ(ArgNames(*node), "a,e,c,d");
  EXPECT_THROW(node->put_Arg(5, e), xInternalError);

  node->RemoveArgAt(9);
  node->RemoveArgAt(0);
  EXPECT_EQ(node->get_ArgCount(), 4u);
  EXPECT_EQ(node->IndexOfArg(e.get()), 2u);
  EXPECT_EQ(node->IndexOfArg(nullptr), 0u);
  node->RemoveArg(e.get());
  EXPECT_EQ(ArgNames(*node), "a,c,d");
  EXPECT_EQ(node->get_ArgCapacity(), 6u) << "removing keeps the room";
  EXPECT_EQ(node->get_Arg(4), nullptr);
  EXPECT_EQ(node->get_Arg(0), nullptr);
  EXPECT_EQ(e->get_RefsCount(), 1u) << "the removed node was released";

  smart_ptr<TestFunc> three(new TestFunc(Leaf("x"), Leaf("y"), Leaf("z")));
  three->AddArgument(Leaf("w"));
  EXPECT_EQ(three->get_ArgCapacity(), 6u);
}

TEST(ENodeFunc, TheArgumentCountNeverWraps) {
  smart_ptr<TestFunc> node(new TestFunc("Wide", 0, kUnlimitedArgs));
  smart_ptr<I_ENode> one = Int(1);
  for (uint32_t i = 0; i < kUnlimitedArgs; ++i) node->AddArgument(one);
  ASSERT_EQ(node->get_ArgCount(), uint32_t{kUnlimitedArgs});
  Refusal const refusal = RefusalOf([&] { node->AddArgument(one); });
  EXPECT_EQ(refusal.mCode, ERR_METHOD_PARAMS_TOO_MUCH);
  EXPECT_EQ(refusal.mBound, "65535");
  EXPECT_EQ(node->get_ArgCount(), uint32_t{kUnlimitedArgs}) << "the arguments stay";
  EXPECT_EQ(node->get_LLong(0), kUnlimitedArgs);
}

TEST(ENodeFunc, TheResultTypeIsPromotedOverTheArguments) {
  struct Case {
    std::vector<RT> mArgs;
    RT mResult;
  };
  Case const cases[] = {
      {{I_ENode::kResult_INT, I_ENode::kResult_DOUBLE}, I_ENode::kResult_DOUBLE},
      {{I_ENode::kResult_DATE, I_ENode::kResult_TIME}, I_ENode::kResult_DATETIME},
      {{I_ENode::kResult_INT, I_ENode::kResult_STRING}, I_ENode::kResult_STRING},
      {{I_ENode::kResult_NULL, I_ENode::kResult_NULL}, I_ENode::kResult_NULL},
      {{I_ENode::kResult_NULL, I_ENode::kResult_MONEY, I_ENode::kResult_DOUBLE}, I_ENode::kResult_MONEY},
      {{I_ENode::kResult_POINTER, I_ENode::kResult_INT}, I_ENode::kResult_INT},
      {{I_ENode::kResult_ENUM, I_ENode::kResult_POINTER}, I_ENode::kResult_POINTER},
      {{I_ENode::kResult_STRING, I_ENode::kResult_ARRAY}, I_ENode::kResult_ARRAY},
      {{I_ENode::kResult_ARRAY, I_ENode::kResult_VARIANT}, I_ENode::kResult_VARIANT},
      {{I_ENode::kResult_DATE, I_ENode::kResult_STRING}, I_ENode::kResult_STRING},
      {{}, I_ENode::kResult_NULL},
  };
  for (Case const& c : cases) {
    std::string trace;
    smart_ptr<TestFunc> node(new TestFunc("F", 0, kUnlimitedArgs));
    for (RT type : c.mArgs) {
      node->AddArgument(Leaf("x", kStability_PerRecord, type));
      trace += std::to_string(type) + " ";
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(node->get_ResultType(), c.mResult);
  }
  EXPECT_EQ(PromoteResultType(I_ENode::kResult_INT, static_cast<RT>(12)), I_ENode::kResult_INT)
      << "a code outside the table";
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b)
      EXPECT_EQ(PromoteResultType(static_cast<RT>(a), static_cast<RT>(b)),
                PromoteResultType(static_cast<RT>(b), static_cast<RT>(a)))
          << a << " with " << b;
}

TEST(ENodeFunc, ANullResultTypeIsComputedAgainOnEveryCall) {
  smart_ptr<test::LeafNode> arg = Leaf("x", kStability_PerRecord, I_ENode::kResult_NULL);
  smart_ptr<TestFunc> node(new TestFunc("F", 0, kUnlimitedArgs));
  node->AddArgument(arg);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_NULL);
  smart_ptr<test::LeafNode> typed = Leaf("y", kStability_PerRecord, I_ENode::kResult_DOUBLE);
  node->put_Arg(1, typed);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_DOUBLE);
  node->put_Arg(1, Leaf("z", kStability_PerRecord, I_ENode::kResult_INT));
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_DOUBLE) << "a computed type stays";
}

TEST(ENodeFunc, TheJoinIndexCombinesTheArgumentsAndPrints) {
  auto table = [](uint32_t position) {
    smart_ptr<test::LeafNode> leaf = Leaf("t");
    leaf->mJoin = {JoinIndex::kOneTable, position};
    return leaf;
  };
  smart_ptr<TestFunc> same(new TestFunc(table(1), Leaf("none"), table(1)));
  EXPECT_EQ(same->get_JoinIndex().mKind, JoinIndex::kOneTable);
  EXPECT_EQ(same->get_JoinIndex().mPosition, 1u);
  EXPECT_THAT(Printed(*same), testing::StartsWith("F3 {join_index = (Kind::SingleTable) 1}\n"));

  smart_ptr<TestFunc> two(new TestFunc(table(1), table(2), nullptr));
  EXPECT_EQ(two->get_JoinIndex().mKind, JoinIndex::kSeveralTables);
  EXPECT_EQ(two->get_JoinIndex().mPosition, 0u);
  EXPECT_THAT(Printed(*two), testing::StartsWith("F3 {join_index = (Kind::MultiTable) 0}\n"));

  smart_ptr<TestFunc> bare(new TestFunc("Bare", 0, 0));
  EXPECT_EQ(bare->get_JoinIndex().mKind, JoinIndex::kNoTable);
  EXPECT_EQ(Printed(*bare), "Bare {join_index = (Kind::NoTable) 0}\n");
}

TEST(ENodeFunc, PrintingShowsTheArgumentsOneLevelDeeper) {
  smart_ptr<TestFunc> inner(new TestFunc(Leaf("a"), Leaf("b"), nullptr));
  smart_ptr<TestFunc> outer(new TestFunc(inner, Leaf("c"), Int(7)));
  EXPECT_EQ(Printed(*outer),
            "F3 {join_index = (Kind::NoTable) 0}\n"
            "\tF3 {join_index = (Kind::NoTable) 0}\n"
            "\t\ta\n"
            "\t\tb\n"
            "\t\tDummy Node (ops?)\n"
            "\tc\n"
            "\tENode_Int( 7 )\n");
}

TEST(ENodeFunc, TheOriginTextIsTheNameAndTheFirstVaryingArgument) {
  smart_ptr<TestFunc> node(new TestFunc(Int(1), Leaf("fld"), Leaf("other")));
  EXPECT_EQ(Utf8(node->get_TextBelowStability(kStability_Constant)), "F3::fld");
  EXPECT_EQ(Utf8(node->get_TextBelowStability(kStability_PerRecord)), "") << "not below the level";
  node->put_Name(String(u"f3"));
  EXPECT_EQ(Utf8(node->get_TextBelowStability(kStability_Constant)), "f3::fld");
  smart_ptr<TestFunc> constant(new TestFunc(Int(1), Int(2), nullptr));
  EXPECT_EQ(Utf8(constant->get_TextBelowStability(kStability_Constant)), "");
}

TEST(ENodeFunc, TheTreeQuestionsAreAnsweredFromTheArguments) {
  int first = 0;
  int second = 0;
  auto* fieldA = reinterpret_cast<I_Field*>(&first);
  auto* fieldB = reinterpret_cast<I_Field*>(&second);
  auto onField = [](I_Field* field, int32_t stability = kStability_PerRecord) {
    smart_ptr<test::LeafNode> leaf = Leaf("f", stability);
    leaf->mField = field;
    return leaf;
  };

  smart_ptr<TestFunc> one(new TestFunc(Int(1), onField(fieldA), onField(fieldA)));
  EXPECT_EQ(one->get_Field(), nullptr) << "nothing before it is computed";
  EXPECT_EQ(one->FindField(), fieldA);
  EXPECT_EQ(one->get_Field(), fieldA);
  EXPECT_EQ(one->get_Stability(), kStability_PerRecord);

  smart_ptr<TestFunc> two(new TestFunc(onField(fieldA), onField(nullptr), onField(fieldB)));
  EXPECT_EQ(two->FindField(), nullptr) << "two fields";
  smart_ptr<TestFunc> constantOther(
      new TestFunc(onField(fieldA), onField(fieldB, kStability_Constant), nullptr));
  EXPECT_EQ(constantOther->FindField(), fieldA) << "a constant argument is not asked";
  smart_ptr<TestFunc> constant(new TestFunc(Int(1), Int(2), nullptr));
  EXPECT_EQ(constant->FindField(), nullptr);
  EXPECT_EQ(constant->get_Stability(), kStability_Constant);
  smart_ptr<TestFunc> bare(new TestFunc("Bare", 0, 0));
  EXPECT_EQ(bare->get_Stability(), kStability_Constant);
  EXPECT_TRUE(bare->get_IsFunction());
  EXPECT_FALSE(bare->get_IsSimple());

  smart_ptr<TestFunc> volatileArg(new TestFunc(Leaf("a", kStability_PerEvaluation), Leaf("b"), nullptr));
  EXPECT_EQ(volatileArg->get_Stability(), kStability_PerEvaluation);
}

TEST(ENodeFunc, ACloneSharesWhatTheSourceShares) {
  smart_ptr<I_ENode> shared = Leaf("s");
  smart_ptr<TestFunc> node(new TestFunc(shared, shared, Leaf("t")));
  node->put_Name(String(u"myfunc"));
  node->put_ElementType(I_ENode::kResult_DOUBLE, 4);
  node->RemoveArgAt(3);
  ASSERT_EQ(node->get_ArgCapacity(), 3u);

  smart_ptr<I_ENode> copy = node->CloneENode();
  auto* func = dynamic_cast<TestFunc*>(copy.get());
  ASSERT_NE(func, nullptr);
  ASSERT_EQ(func->get_ArgCount(), 2u);
  EXPECT_NE(func->get_Arg(1), shared.get()) << "the argument is cloned";
  EXPECT_EQ(func->get_Arg(1), func->get_Arg(2)) << "and stays one node";
  EXPECT_EQ(func->get_ArgCapacity(), 2u);
  EXPECT_EQ(Utf8(func->get_Name()), "myfunc");
  EXPECT_STREQ(func->get_DisplayName(), "myfunc");
  EXPECT_EQ(func->get_ElementResultType(), I_ENode::kResult_DOUBLE);
  EXPECT_EQ(func->get_ElementCount(), 4u);
  func->AddArgument(Leaf("u"));
  EXPECT_EQ(func->get_ArgCount(), 3u);
  EXPECT_EQ(func->get_ArgCapacity(), 4u);
  EXPECT_EQ(node->get_ArgCount(), 2u) << "the source keeps its arguments";

  // Cloned directly, outside a pass of the caller's.
  smart_ptr<I_Node> direct = node->Clone();
  auto* directFunc = dynamic_cast<TestFunc*>(direct.get());
  ASSERT_NE(directFunc, nullptr);
  EXPECT_EQ(directFunc->get_Arg(1), directFunc->get_Arg(2));
}

TEST(ENodeFunc, TheValueFollowsTheResultType) {
  smart_ptr<TestFunc> node(new TestFunc(Int(40), Int(2), Int(0)));
  smart_ptr<I_Value> value = node->get_Value();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Type(), kTypeLLong);
  EXPECT_EQ(value->get_LLong(), 42);
  EXPECT_FALSE(value->get_IsNull());

  smart_ptr<I_ENode> null(new ENode_Int(1));
  null->SetNull();
  smart_ptr<TestFunc> nullNode(new TestFunc(Int(1), null, Int(0)));
  smart_ptr<I_Value> nullValue = nullNode->get_Value();
  ASSERT_TRUE(nullValue);
  EXPECT_TRUE(nullValue->get_IsNull());

  smart_ptr<TestFunc> date(new TestFunc(Int((2024 << 9) | (3 << 5) | 17), Int(0), Int(0)));
  date->put_ResultType(I_ENode::kResult_DATE);
  smart_ptr<I_Value> dateValue = date->get_Value();
  ASSERT_TRUE(dateValue);
  EXPECT_EQ(dateValue->get_Type(), kTypeDate);
  auto* dateFace = static_cast<I_ValueDate*>(dateValue->QueryInterface(kIID_ValueDate));
  ASSERT_NE(dateFace, nullptr);
  EXPECT_EQ(dateFace->get_Year(), 2024);
  EXPECT_EQ(dateFace->get_Month(), 3u);
  EXPECT_EQ(dateFace->get_Day(), 17u);
  EXPECT_FALSE(dateValue->get_IsNull());

  smart_ptr<TestFunc> pointer(new TestFunc(Int(1), nullptr, nullptr));
  pointer->put_ResultType(I_ENode::kResult_POINTER);
  EXPECT_FALSE(pointer->get_Value());
}

TEST(ENodeFunc, MergingGathersTheConstantsLast) {
  smart_ptr<I_ENode> x = Leaf("x");
  smart_ptr<I_ENode> y = Leaf("y");
  smart_ptr<TestOper> sum(new TestOper('+', x, Int(1)));
  sum->AddArgument(y);
  sum->AddArgument(Int(2));
  sum->MergeConstArgs();
  ASSERT_EQ(sum->get_ArgCount(), 3u);
  EXPECT_EQ(sum->get_Arg(1), y.get());
  EXPECT_EQ(sum->get_Arg(2), x.get());
  EXPECT_EQ(sum->get_Arg(3)->get_Stability(), kStability_Constant);
  EXPECT_EQ(sum->get_Arg(3)->get_LLong(0), 3);

  smart_ptr<TestOper> varying(new TestOper('+', Leaf("a"), Leaf("b")));
  I_ENode* const a = varying->get_Arg(1);
  varying->MergeConstArgs();
  EXPECT_EQ(varying->get_Arg(1), a) << "nothing to merge: the order stays";
}

TEST(ENodeFunc, FlatteningSplicesNestedNodesOfTheSameCode) {
  smart_ptr<I_ENode> a = Leaf("a");
  smart_ptr<I_ENode> b = Leaf("b");
  smart_ptr<I_ENode> c = Leaf("c");
  smart_ptr<TestOper> sum(new TestOper('+', smart_ptr<I_ENode>(new TestOper('+', a, b)), c));
  sum->FlattenArgs();
  EXPECT_EQ(ArgNames(*sum), "a,b,c");

  smart_ptr<I_ENode> product(new TestOper('*', a, b));
  smart_ptr<TestOper> mixed(new TestOper('+', product, c));
  mixed->FlattenArgs();
  EXPECT_EQ(mixed->get_Arg(1), product.get()) << "a product in a sum stays";

  smart_ptr<TestFunc> plain(new TestFunc(smart_ptr<I_ENode>(new TestFunc(a, b, nullptr)), c, nullptr));
  plain->FlattenArgs();
  EXPECT_EQ(plain->get_ArgCount(), 3u) << "a plain function takes no part";
}

TEST(ENodeFunc, TheCatalogueMakesAndDescribesTheNode) {
  smart_ptr<TestFunc> node(new TestFunc("Shown", 1, 2));
  FuncInfo description = node->get_Description();
  EXPECT_EQ(description.mName, "Shown");
  EXPECT_EQ(description.mMinArgs, 1u);
  EXPECT_EQ(description.mMaxArgs, 2u);
  description.mCategory = kFuncCat_String;
  description.mHelp = String(u"help");
  description.mParams = String(u"a, b");
  description.mResultTypeName = String(u"STRING");
  description.mMaxArgs = 3;
  node->put_Description(description);
  EXPECT_EQ(Utf8(node->get_CategoryName()), "String functions");
  EXPECT_EQ(Utf8(node->get_FuncDescription()), "help");
  EXPECT_EQ(Utf8(node->get_ArgsDescription()), "a, b");
  EXPECT_EQ(Utf8(node->get_ExtraText()), "STRING");
  EXPECT_EQ(node->get_ExpectedArgCountMax(), 3u);
  EXPECT_TRUE(node->get_IsBuiltIn());

  FuncMap map;
  ASSERT_TRUE(RegisterFunc(
      String(u"zz_sum"), []() -> smart_ptr<I_FuncNode> { return new TestFunc("Sum", 2, 2); }, map));
  smart_ptr<I_FuncNode> made = MakeFuncFromMap(String(u"zz_sum"), map);
  ASSERT_TRUE(made);
  smart_ptr<FuncArguments> arguments(new FuncArguments);
  arguments->AddItem(Int(2));
  arguments->AddItem(Int(3));
  made->SetArguments(arguments);
  auto* face = static_cast<I_ENode*>(made->QueryInterface(I_ENode::kInterfaceId));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->get_LLong(0), 5);
  EXPECT_EQ(Utf8(made->get_Name()), "zz_sum");
  EXPECT_EQ(made->get_Description().mName, "zz_sum") << "the registered name is shown";
  EXPECT_EQ(RefusalOf([&] { made->SetArguments(nullptr); }).mCode, ERR_METHOD_PARAMS_TOO_FEW);
}

class TestSqrt final : public ENode_Func_Double {
 public:
  TestSqrt() { Describe("TestSqrt", kFuncCat_Numeric, 1, 1, u"X", u""); }
  TestSqrt(TestSqrt const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestSqrt(*this)); }
  double get_Double(uint32_t record) override {
    double const x = get_Arg(1)->get_Double(record);
    mIsNull = get_Arg(1)->get_IsNull() || x < 0;
    return mIsNull ? 0.0 : std::sqrt(x);
  }
};

// Described with texts of its own, as the built-in nodes are, and again as
// another function.
class TestRoot final : public ENode_Func_Double {
 public:
  TestRoot() { Describe("TestRoot", kFuncCat_Numeric, 1, 2, u"X [, N]", u"The Nth root of X."); }
  TestRoot(TestRoot const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestRoot(*this)); }
  double get_Double(uint32_t) override { return 0.0; }
  void DescribeAsSquareRoot() { Describe("TestSqrt", kFuncCat_Numeric, 1, 1, u"X", nullptr); }
};

struct ShownTexts {
  std::string name;
  std::string params;
  std::string help;
  std::string resultType;
};

ShownTexts TextsOf(ENode_Func const& node) {
  FuncInfo const description = node.get_Description();
  EXPECT_EQ(Utf8(description.mParams), Utf8(node.get_ArgsDescription()));
  EXPECT_EQ(Utf8(description.mHelp), Utf8(node.get_FuncDescription()));
  EXPECT_EQ(Utf8(description.mResultTypeName), Utf8(node.get_ExtraText()));
  return {Utf8(node.get_Name()), Utf8(description.mParams), Utf8(description.mHelp),
          Utf8(description.mResultTypeName)};
}

void ExpectTexts(ENode_Func const& node, ShownTexts const& expected, char const* when) {
  ShownTexts const shown = TextsOf(node);
  EXPECT_EQ(shown.name, expected.name) << when;
  EXPECT_EQ(shown.params, expected.params) << when;
  EXPECT_EQ(shown.help, expected.help) << when;
  EXPECT_EQ(shown.resultType, expected.resultType) << when;
}

TEST(ENodeFunc, TheTextsFollowTheNodeThroughNamesDescriptionsAndCopies) {
  smart_ptr<TestRoot> node(new TestRoot);
  ShownTexts const described{"TestRoot", "X [, N]", "The Nth root of X.", ""};
  ExpectTexts(*node, described, "as described");
  smart_ptr<I_Node> plainCopy = node->Clone();
  ExpectTexts(dynamic_cast<TestRoot&>(*plainCopy), described, "a copy of the described node");

  node->put_Name(String(u"zz_root"));
  ShownTexts named = described;
  named.name = "zz_root";
  ExpectTexts(*node, named, "named");

  FuncInfo description = node->get_Description();
  description.mHelp = String(u"Catalogue help");
  description.mParams = String(u"A, B");
  description.mResultTypeName = String(u"DOUBLE");
  node->put_Description(description);
  ShownTexts const put{"zz_root", "A, B", "Catalogue help", "DOUBLE"};
  ExpectTexts(*node, put, "after the catalogue's description");

  smart_ptr<I_Node> copy = node->Clone();
  auto& copied = dynamic_cast<TestRoot&>(*copy);
  ExpectTexts(copied, put, "a copy of the described and named node");
  description.mParams = String(u"changed");
  node->put_Description(description);
  ExpectTexts(copied, put, "the copy keeps its texts when the source changes");
  EXPECT_EQ(Utf8(node->get_ArgsDescription()), "changed");
  node = nullptr;
  EXPECT_STREQ(copied.get_DisplayName(), "zz_root") << "the copy's name outlives its source";

  copied.DescribeAsSquareRoot();
  EXPECT_EQ(Utf8(copied.get_ArgsDescription()), "X") << "describing again replaces the texts";
  EXPECT_EQ(Utf8(copied.get_FuncDescription()), "");
  EXPECT_EQ(Utf8(copied.get_Name()), "zz_root") << "and keeps the registered name";
  EXPECT_STREQ(copied.get_DisplayName(), "TestSqrt");
  ExpectTexts(dynamic_cast<TestRoot&>(*plainCopy), described, "the first copy is untouched");
}

// Installs a maker under a class name for one test.
class MakerScope {
 public:
  MakerScope(char const* className, ENodeMaker maker)
      : mClassName(className), mPrevious(SetENodeMaker(className, maker)) {}
  ~MakerScope() { SetENodeMaker(mClassName, mPrevious); }
  MakerScope(MakerScope const&) = delete;
  MakerScope& operator=(MakerScope const&) = delete;

 private:
  char const* mClassName;
  ENodeMaker mPrevious;
};

TEST(ENodeFunc, AClassMakerServesTheBuildersAndTheCatalogue) {
  MakerScope const scope("ENode_Func_Sqrt", &MakeFuncNodeOf<TestSqrt>);
  // Without a catalogue maker of its own the class's builder maker serves the row.
  FuncNodeMaker const catalogueMaker = SetFuncClassMaker("ENode_Func_Sqrt", nullptr);
  struct Restore {
    FuncNodeMaker mMaker;
    ~Restore() { SetFuncClassMaker("ENode_Func_Sqrt", mMaker); }
  } const restore{catalogueMaker};

  smart_ptr<FuncArguments> arguments(new FuncArguments);
  arguments->AddItem(Int(16));
  smart_ptr<I_FuncNode> byName = MakeFuncByName(arguments, nullptr, "SQRT");
  auto* sqrt = dynamic_cast<TestSqrt*>(byName.get());
  ASSERT_NE(sqrt, nullptr);
  EXPECT_EQ(sqrt->get_Double(0), 4.0);
  EXPECT_EQ(Utf8(sqrt->get_Name()), "sqrt");
  EXPECT_EQ(sqrt->get_Category(), kFuncCat_Numeric);

  ENodeMakeRequest request;
  request.mOperands = {Int(9)};
  FuncInfo described;
  described.mName = "Root";
  described.mMinArgs = 1;
  described.mMaxArgs = 1;
  request.mDescription = described;
  smart_ptr<I_ENode> made = MakeENodeOfClass("ENode_Func_Sqrt", std::move(request));
  auto* root = dynamic_cast<TestSqrt*>(made.get());
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->get_DisplayName(), "Root") << "the request's description";
  EXPECT_EQ(root->get_Double(0), 3.0);

  ENodeMakeRequest two;
  two.mOperands = {Int(1), Int(2)};
  Refusal const refusal = RefusalOf([&] { MakeENodeOfClass("ENode_Func_Sqrt", std::move(two)); });
  EXPECT_EQ(refusal.mCode, ERR_METHOD_PARAMS_TOO_MUCH);
  EXPECT_EQ(refusal.mName, "TestSqrt");
}

}  // namespace
}  // namespace enode_func_test
}  // namespace tqr
