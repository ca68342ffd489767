// Calls of user-defined functions: what the executor is handed (the
// database, the name called, the argument nodes bound to the record being
// evaluated), how its result node is read, and what the stored function
// tells of stability and length.
#include "zkernel/sql/functions/system/enode_func_udf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_tables.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/numeric/enode_func_round.h"

namespace tqr {
namespace enode_func_udf_test {
namespace {

// What the executor saw, and what it answers.
struct ExecutorLog {
  I_DatabaseEx* mDatabase = nullptr;
  std::string mName;
  std::vector<int64_t> mArguments;  // each argument read for record 0
  int32_t mCalls = 0;
};
ExecutorLog gLog;
enum class Answer { kSum, kText, kNullNode, kNothing, kError };
Answer gAnswer = Answer::kSum;

smart_ptr<I_ENode> Execute(smart_ptr<I_DatabaseEx> database, String const& name,
                           smart_ptr<ArrayOfENodes> arguments) {
  ++gLog.mCalls;
  gLog.mDatabase = database.get();
  gLog.mName = name.isEmpty() ? std::string() : std::string(name.getBufferUtf8());
  gLog.mArguments.clear();
  int64_t sum = 0;
  for (uint32_t i = 1; arguments && i <= arguments->get_Count(); ++i) {
    int64_t const value = arguments->get_ItemAt(i)->get_LLong(0);
    gLog.mArguments.push_back(value);
    sum += value;
  }
  switch (gAnswer) {
    case Answer::kSum:
      return smart_ptr<I_ENode>(new ENode_Int(sum));
    case Answer::kText:
      return smart_ptr<I_ENode>(new ENode_Str(String(u"result")));
    case Answer::kNullNode:
      return smart_ptr<I_ENode>(new ENode_Null());
    case Answer::kNothing:
      return nullptr;
    case Answer::kError:
      throw xStoredProcedureError(ERR_SP_NOT_FOUND, name);
  }
  return nullptr;
}

class UserFunctionCalls : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    gLog = ExecutorLog();
    gAnswer = Answer::kSum;
    mPrevious = pUDF_Execute;
    pUDF_Execute = &Execute;
  }
  void TearDown() override {
    pUDF_Execute = mPrevious;
    FieldTablesTest::TearDown();
  }

  // A call of `name` as the catalogue's creator makes it, with its arguments.
  static smart_ptr<ENode_Func_UDF> Call(I_ENode::ResultType type, char16_t const* name,
                                        std::vector<smart_ptr<I_ENode>> arguments) {
    smart_ptr<I_FuncNode> made = GetUserFunctionCreator(type)();
    made->put_Name(String(name));
    smart_ptr<ENode_Func_UDF> node(dynamic_cast<ENode_Func_UDF*>(made.get()));
    for (smart_ptr<I_ENode>& argument : arguments) node->AddArgument(std::move(argument));
    return node;
  }
  smart_ptr<I_StoredProcedure> Define(char16_t const* name, int32_t level, int32_t length) {
    auto* database = static_cast<I_DatabaseEx*>(mDatabase->QueryInterface(I_DatabaseEx::kInterfaceId));
    smart_ptr<I_StoredProcedure> function =
        database->CreateStoredProcedure(String(name), String(u"RETURN 1"), nullptr, kSP_SQL);
    function->put_IsUDF(true);
    function->put_DeterministicLevel(level);
    function->put_UDFResultLength(length);
    return function;
  }
  static smart_ptr<I_ENode> Int(int64_t value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }

  UDF_Executor mPrevious = nullptr;
};

TEST_F(UserFunctionCalls, FieldArgumentsGiveTheValuesOfTheRecordEvaluated) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* field = AddField(*table, u"a", kTypeLong);
  std::vector<uint32_t> records;
  for (int32_t value : {10, 20, 30}) {
    table->SetBlank(kValueAccess_ForAdd);
    field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
    records.push_back(table->AddRecord());
  }
  smart_ptr<I_ENode> direct(MakeFieldNode(nullptr, field, kTriggerReferencing_None).get());
  // A field read inside an expression is bound as well.
  smart_ptr<ENode_Func_Round> rounded(new ENode_Func_Round(false));
  rounded->AddArgument(smart_ptr<I_ENode>(MakeFieldNode(nullptr, field, kTriggerReferencing_None).get()));
  smart_ptr<ENode_Func_UDF> node =
      Call(I_ENode::kResult_INT, u"twice", {direct, smart_ptr<I_ENode>(rounded.get())});
  Define(u"twice", 1, 0);
  node->Preprocess_alg(&StatementOver({table}));
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(records[i]));
    int64_t const value = 10 * static_cast<int64_t>(i + 1);
    EXPECT_EQ(node->get_LLong(records[i]), 2 * value);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(gLog.mArguments, (std::vector<int64_t>{value, value}));
  }
  EXPECT_EQ(gLog.mName, "twice");
  EXPECT_EQ(static_cast<void*>(gLog.mDatabase), mDatabase->QueryInterface(I_DatabaseEx::kInterfaceId));
}

TEST_F(UserFunctionCalls, EveryGetterReadsTheResultNodeAndItsNullMark) {
  smart_ptr<ENode_Func_UDF> node = Call(I_ENode::kResult_INT, u"f", {Int(2), Int(3)});
  node->Preprocess_alg(nullptr);
  EXPECT_EQ(node->get_Long(0), 5);
  EXPECT_DOUBLE_EQ(node->get_Double(0), 5.0);
  EXPECT_EQ(node->get_String(0, -1), String(u"5"));
  EXPECT_EQ(gLog.mCalls, 3) << "no result is kept between evaluations";

  gAnswer = Answer::kText;
  char16_t buffer[4] = {};
  EXPECT_EQ(node->CopyString(0, buffer, 3), buffer + 3);
  EXPECT_EQ(String(buffer, 3), String(u"res"));

  for (Answer answer : {Answer::kNullNode, Answer::kNothing}) {
    SCOPED_TRACE(answer == Answer::kNullNode ? "a NULL node" : "no node");
    gAnswer = answer;
    EXPECT_EQ(node->get_LLong(0), 0);
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(node->get_String(0, -1), String());
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_FALSE(node->get_Variant(0));
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_FALSE(node->get_Array(0));
  }
  gAnswer = Answer::kError;
  EXPECT_EQ(test::ErrorOf([&] { node->get_LLong(0); }), uint32_t{ERR_SP_NOT_FOUND}) << "passed on unchanged";
}

TEST_F(UserFunctionCalls, WithoutTheSqlLayerACallIsRefused) {
  pUDF_Execute = nullptr;
  smart_ptr<ENode_Func_UDF> node = Call(I_ENode::kResult_DOUBLE, u"f", {Int(1)});
  node->Preprocess_alg(nullptr);
  EXPECT_EQ(test::ErrorOf([&] { node->get_Double(0); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(test::ErrorOf([&] { node->get_String(0, -1); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
}

TEST_F(UserFunctionCalls, StabilityAndLengthComeFromTheStoredFunction) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* field = AddField(*table, u"a", kTypeLong);
  Define(u"volatile_f", 1, 0);
  Define(u"pure_f", 4, 12);
  struct Case {
    char const* mName;
    char16_t const* mFunction;
    bool mFieldArgument;
    int32_t mStability;
  };
  Case const cases[] = {
      {"a volatile function of constants", u"volatile_f", false, kStability_PerEvaluation},
      {"a deterministic function of constants", u"pure_f", false, kStability_Constant},
      {"a deterministic function of a field", u"pure_f", true, kStability_PerRecord},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> argument =
        c.mFieldArgument ? smart_ptr<I_ENode>(MakeFieldNode(nullptr, field, kTriggerReferencing_None).get())
                         : Int(1);
    smart_ptr<ENode_Func_UDF> node = Call(I_ENode::kResult_STRING, c.mFunction, {argument});
    EXPECT_EQ(node->get_Stability(), kStability_PerEvaluation) << "before preprocessing";
    node->Preprocess_alg(&StatementOver({table}));
    EXPECT_EQ(node->get_Stability(), c.mStability);
  }
  smart_ptr<ENode_Func_UDF> sized = Call(I_ENode::kResult_STRING, u"pure_f", {Int(1)});
  EXPECT_EQ(sized->get_MaxStringLength(0), 0) << "no database yet";
  sized->Preprocess_alg(&StatementOver({table}));
  EXPECT_EQ(sized->get_MaxStringLength(0), 12);
  smart_ptr<I_Node> made = sized->Clone();
  auto* copy = dynamic_cast<ENode_Func_UDF*>(made.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(copy->get_MaxStringLength(0), 12) << "the length is copied";
  EXPECT_EQ(copy->get_Stability(), kStability_PerEvaluation) << "the copy is preprocessed again";

  smart_ptr<ENode_Func_UDF> unknown = Call(I_ENode::kResult_INT, u"nosuch", {Int(1)});
  unknown->Preprocess_alg(&StatementOver({table}));
  EXPECT_EQ(test::ErrorOf([&] { unknown->get_Stability(); }), uint32_t{ERR_SP_NOT_FOUND});
  EXPECT_EQ(test::ErrorOf([&] { unknown->get_MaxStringLength(0); }), uint32_t{ERR_SP_NOT_FOUND});
}

}  // namespace
}  // namespace enode_func_udf_test
}  // namespace tqr
