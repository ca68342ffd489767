// The record texts and the last added record id over a real table.
#include "zkernel/sql/functions/lists/record_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../expressions/fields/field_tables.h"
#include "../strings/string_nodes.h"
#include "support/error_of.h"
#include "zkernel/sql/functions/system/record_ids.h"

namespace tqr {
namespace {

using test::Evaluated;
using test::Number;
using test::Text;

class RecordText : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    mTable = NewTable(u"t");
    mA = AddField(*mTable, u"a", kTypeLong);
    mB = AddField(*mTable, u"b", kTypeString, MaxLength(10));
    AddRow(1, "x");
    AddRow(2, "yz");
  }

  void AddRow(int32_t a, char const* b) {
    mTable->SetBlank(kValueAccess_ForAdd);
    mA->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(a);
    mB->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(b));
    mRecords.push_back(mTable->AddRecord());
  }

  smart_ptr<I_ENode> Over(smart_ptr<I_ENode> node, std::initializer_list<smart_ptr<I_ENode>> arguments) {
    for (smart_ptr<I_ENode> const& argument : arguments) node->AddArgument(argument);
    node->Preprocess(&StatementOver({mTable}));
    return node;
  }

  smart_ptr<I_Table> mTable;
  I_FieldEx* mA = nullptr;
  I_FieldEx* mB = nullptr;
  std::vector<uint32_t> mRecords;
};

TEST_F(RecordText, TheFieldsOfEachRecordAreWrittenAsTheArgumentsAsk) {
  struct Case {
    char const* mName;
    bool mInclude;
    std::vector<smart_ptr<I_ENode>> mArguments;
    std::string mFirst;
    std::string mSecond;
  };
  std::vector<Case> const cases = {
      {"without arguments", true, {}, "'a=1,b=x'", "'a=2,b=yz'"},
      {"without names", true, {Text(";"), Number(0)}, "'1;x'", "'2;yz'"},
      {"other delimiters", true, {Text(";"), Number(1), Text(":")}, "'a:1;b:x'", "'a:2;b:yz'"},
      {"only the named field", true, {Text(","), Number(1), Text("="), Text("B")}, "'b=x'", "'b=yz'"},
      {"all but the named field", false, {Text(","), Number(1), Text("="), Text("b")}, "'a=1'", "'a=2'"},
      {"no field named so", true, {Text(","), Number(1), Text("="), Text("c")}, "NULL", "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> node(new ENode_Func_GetFieldsAsString(c.mInclude));
    for (smart_ptr<I_ENode> const& argument : c.mArguments) node->AddArgument(argument);
    node->Preprocess(&StatementOver({mTable}));
    EXPECT_EQ(Evaluated(*node, mRecords[0]), c.mFirst);
    EXPECT_EQ(Evaluated(*node, mRecords[1]), c.mSecond);
  }
}

TEST_F(RecordText, WithoutTablesTheTextIsNull) {
  smart_ptr<I_ENode> node(new ENode_Func_GetFieldsAsString(true));
  node->Preprocess(nullptr);
  EXPECT_EQ(Evaluated(*node, 1), "NULL");
}

TEST_F(RecordText, TheLastRecordIdOfATableIsTheOneAddedLast) {
  smart_ptr<I_ENode> const node = Over(smart_ptr<I_ENode>(new ENode_Func_LastRecID_Of_Table()), {Text("t")});
  EXPECT_EQ(node->get_LLong(0), int64_t{mRecords.back()});
  AddRow(3, "w");
  EXPECT_EQ(node->get_LLong(0), int64_t{mRecords.back()});
  EXPECT_EQ(
      test::ErrorOf([&] { Over(smart_ptr<I_ENode>(new ENode_Func_LastRecID_Of_Table()), {Text("nope")}); }),
      uint32_t{ERR_TABLE_NOT_FOUND});
}

}  // namespace
}  // namespace tqr
