#include "zkernel/sql/expressions/variables/sql_variable_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

smart_ptr<I_ENode> LongNode(int32_t number) {
  return smart_ptr<I_ENode>(new ENode_Int(number));
}

bool ReadsNull(I_ENode& node) {
  node.get_LLong(0);
  return node.get_IsNull();
}

// Variables live as long as the kernel, so every test names its own; the
// connections a test plays are ended and the thread's context emptied
// afterwards.
class SqlVariables : public ::testing::Test {
 protected:
  void TearDown() override {
    for (uint32_t id : mConnections) OnClientDestroy(id);
    ClearCurrentClientContext();
  }

  void BecomeConnection(uint32_t id) {
    GetClientContext()->ConnectionId = id;
    if (id != 0) mConnections.push_back(id);
  }

  void Set(char const* name, int32_t number) {
    FindOrCreateUserVariable(nullptr, String(name))->Assign(LongNode(number));
  }

  std::string Read(char const* name) {
    smart_ptr<I_ENode> variable = FindOrCreateUserVariable(nullptr, String(name));
    String text = variable->get_String(0, -1);
    return variable->get_IsNull() ? "NULL" : Utf8(text);
  }

 private:
  std::vector<uint32_t> mConnections;
};

TEST_F(SqlVariables, EachConnectionSeesItsOwnValueAndAToolTheShared) {
  BecomeConnection(0);
  Set("@shared_x", 1);
  BecomeConnection(11);
  Set("@shared_x", 2);
  BecomeConnection(12);
  Set("@shared_x", 3);

  BecomeConnection(11);
  EXPECT_EQ(Read("@shared_x"), "2");
  BecomeConnection(12);
  EXPECT_EQ(Read("@shared_x"), "3");
  BecomeConnection(0);
  EXPECT_EQ(Read("@shared_x"), "1");
}

TEST_F(SqlVariables, CodeWithoutAClientDoesNotSeeTheLastConnectionsValue) {
  // Values without a client last as long as the kernel: start from NULL.
  BecomeConnection(0);
  FindOrCreateUserVariable(nullptr, String("@scoped_w"))->Assign(nullptr);
  BecomeConnection(71);
  Set("@scoped_w", 4);
  BecomeConnection(0);
  EXPECT_EQ(Read("@scoped_w"), "NULL");
  Set("@scoped_w", 5);
  BecomeConnection(71);
  EXPECT_EQ(Read("@scoped_w"), "4");
}

TEST_F(SqlVariables, ANewVariableIsPreparedWithTheConnectionsValueCurrent) {
  BecomeConnection(81);
  Environment environment(nullptr, nullptr, nullptr);
  smart_ptr<I_ENode> node = FindOrCreateUserVariable(&environment, String("@prepared_v"));
  auto* variable = dynamic_cast<ENode_ParameterDef*>(node.get());
  ASSERT_NE(variable, nullptr) << "a user variable answers for itself";
  ASSERT_NE(variable->get_CurrentValueNode(), nullptr);
  EXPECT_EQ(variable->get_CurrentConnection(), std::optional<uint32_t>(81));
  EXPECT_TRUE(variable->get_IsIndirect());
}

TEST_F(SqlVariables, AVariableReadBeforeItIsSetIsNull) {
  BecomeConnection(21);
  EXPECT_EQ(Read("@unset_y"), "NULL");
  smart_ptr<I_ENode> text = GetUserVariableText({String("@unset_y")}, 1);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->get_String(0, -1).isEmpty());
  EXPECT_FALSE(text->get_IsNull()) << "an empty text, not NULL";
}

TEST_F(SqlVariables, NamesAreCaseSensitive) {
  BecomeConnection(31);
  Set("@Case_v", 1);
  Set("@case_v", 2);
  EXPECT_EQ(Read("@Case_v"), "1");
  EXPECT_EQ(Read("@case_v"), "2");
  EXPECT_NE(FindOrCreateUserVariable(nullptr, String("@Case_v")).get(),
            FindOrCreateUserVariable(nullptr, String("@case_v")).get());
}

TEST_F(SqlVariables, ANewConnectionWithAnEndedOnesIdStartsEmpty) {
  BecomeConnection(41);
  Set("@reused_z", 7);
  smart_ptr<I_ENode> lastError = FindOrCreateSystemVariable(nullptr, String("@@reused_error"));
  lastError->Assign(LongNode(99));

  OnClientDestroy(41);
  BecomeConnection(41);
  EXPECT_EQ(Read("@reused_z"), "NULL");
  smart_ptr<I_ENode> again = FindOrCreateSystemVariable(nullptr, String("@@reused_error"));
  EXPECT_EQ(again.get(), lastError.get());
  EXPECT_TRUE(ReadsNull(*again)) << "a system variable kept the ended connection's value";
}

TEST_F(SqlVariables, TextOfRequestedNamesWhereOnlyOneExists) {
  BecomeConnection(51);
  Set("@only_one", 5);
  std::vector<String> const names = {String("@missing_a"), String("@only_one"), String("@missing_b")};
  EXPECT_FALSE(GetUserVariableText(names, 1));
  ASSERT_TRUE(GetUserVariableText(names, 2));
  EXPECT_EQ(Utf8(GetUserVariableText(names, 2)->get_String(0, -1)), "5");
  EXPECT_FALSE(GetUserVariableText(names, 3));
  EXPECT_FALSE(GetUserVariableText(names, 4));
  EXPECT_FALSE(GetUserVariableText(names, 0));
}

// Keeps the name and value texts of every record added.
class TextField : public test::Counted<test::FieldStub> {
 public:
  TextField() : mValue(internal::CreateValue(kTypeString, internal::kValueNullable)) {}
  uint32_t get_Type() const override { return kTypeString; }
  smart_ptr<I_Value> get_Value() const override { return mValue; }
  void Blank() { mValue->put_String(String()); }

 private:
  smart_ptr<I_Value> mValue;
};

class RecordingTable : public test::Counted<test::TableStub> {
 public:
  void SetBlank(EValueAccess) override {
    name->Blank();
    value->Blank();
  }
  uint32_t AddRecord() override {
    records.emplace_back(Utf8(name->get_Value()->get_String()), Utf8(value->get_Value()->get_String()));
    return static_cast<uint32_t>(records.size());
  }
  smart_ptr<I_Field> CreateField(String const&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) override {
    return {};
  }
  uint16_t get_FieldCount() const override { return 0; }
  smart_ptr<I_Field> get_Field(uint16_t) const override { return {}; }

  smart_ptr<TextField> name{new TextField};
  smart_ptr<TextField> value{new TextField};
  std::vector<std::pair<std::string, std::string>> records;
};

TEST_F(SqlVariables, ShowVariablesListsUserVariablesInCreationOrder) {
  BecomeConnection(61);
  Set("@lst_z", 1);
  Set("@lst_a", 2);
  FindOrCreateSystemVariable(nullptr, String("@@lst_system"));

  smart_ptr<RecordingTable> table(new RecordingTable);
  ListUserVariables(*table, *table->name->get_Value(), *table->value->get_Value());
  std::vector<std::string> mine;
  for (auto const& [name, value] : table->records) {
    EXPECT_NE(name.rfind("@@", 0), 0u) << name;
    if (name.rfind("@lst_", 0) == 0) mine.push_back(name + "=" + value);
  }
  EXPECT_EQ(mine, (std::vector<std::string>{"@lst_z=1", "@lst_a=2"}));
}

TEST_F(SqlVariables, FindUserVariableValueReadsWithoutMakingAVariable) {
  BecomeConnection(62);
  Set("@found_v", 7);
  FindOrCreateUserVariable(nullptr, String("@found_null"))->Assign(nullptr);
  EXPECT_EQ(Utf8(FindUserVariableValue(String("@found_v")).value_or(String("none"))), "7");
  EXPECT_FALSE(FindUserVariableValue(String("@found_null"))) << "NULL reads as nothing";
  size_t const known = GetSqlVariableRegistry()->mUserVariables.size();
  EXPECT_FALSE(FindUserVariableValue(String("@found_never")));
  EXPECT_EQ(GetSqlVariableRegistry()->mUserVariables.size(), known);
  BecomeConnection(63);
  EXPECT_FALSE(FindUserVariableValue(String("@found_v"))) << "another connection has no value of its own";
}

}  // namespace
}  // namespace tqr
