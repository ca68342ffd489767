#include "zkernel/sql/expressions/variables/variable_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "../constants/constant_support.h"
#include "variable_test_support.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

smart_ptr<ENode_ParameterDef> Declare(Environment& environment, char const* name) {
  if (environment.get_Variables() == nullptr)
    environment.put_Variables(smart_ptr<Environment::ParameterDefs>(new Environment::ParameterDefs()));
  smart_ptr<ENode_ParameterDef> variable(new ENode_ParameterDef(String(name)));
  variable->Preprocess(&environment);
  environment.get_Variables()->AddItem(variable);
  return variable;
}

class VariableLookup : public ::testing::Test {
 protected:
  void TearDown() override { ClearCurrentClientContext(); }

  Environment mOuter{nullptr, nullptr, nullptr};
  Environment mInner{nullptr, nullptr, nullptr};
};

TEST_F(VariableLookup, ADeclaredNameIsFoundInTheNearestEnvironmentWithoutRegardToCase) {
  mInner.put_Parent(&mOuter);
  smart_ptr<ENode_ParameterDef> outer = Declare(mOuter, "ABC");
  smart_ptr<I_ENode> found = FindVariable(mInner, String("abc"));
  // A declared variable answers with its value node, not itself.
  EXPECT_EQ(found.get(), outer->get_CurrentValueNode());

  smart_ptr<ENode_ParameterDef> inner = Declare(mInner, "abc");
  EXPECT_EQ(FindVariable(mInner, String("ABC")).get(), inner->get_CurrentValueNode());
  EXPECT_EQ(FindVariable(mInner, String("nothing")).get(), nullptr);
}

TEST_F(VariableLookup, AnEnvironmentWhoseDatabaseComparesNamesExactlyFindsOnlyTheExactName) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_IdentsCaseSensitive(true);
  Environment exact(smart_ptr<I_Database>(database.get()), nullptr, nullptr);
  exact.put_Parent(&mOuter);
  smart_ptr<ENode_ParameterDef> declared = Declare(exact, "ABC");
  EXPECT_EQ(FindVariable(exact, String("ABC")).get(), declared->get_CurrentValueNode());
  EXPECT_EQ(FindVariable(exact, String("abc")).get(), nullptr);
  // A level without a database compares without regard to case.
  smart_ptr<ENode_ParameterDef> outer = Declare(mOuter, "Abc");
  EXPECT_EQ(FindVariable(exact, String("abc")).get(), outer->get_CurrentValueNode());
}

TEST_F(VariableLookup, TheLaterOfTwoDeclarationsOfOneNameIsFound) {
  Declare(mOuter, "twice");
  smart_ptr<ENode_ParameterDef> later = Declare(mOuter, "TWICE");
  EXPECT_EQ(FindVariable(mOuter, String("twice")).get(), later->get_CurrentValueNode());
  EXPECT_EQ(FindDeclaredVariable(nullptr, false, String("twice")).get(), nullptr);
  EXPECT_EQ(FindDeclaredVariable(mOuter.get_Variables(), true, String("TWICE")).get(),
            later->get_CurrentValueNode());
  EXPECT_EQ(FindDeclaredVariable(mOuter.get_Variables(), true, String("Twice")).get(), nullptr)
      << "an exact comparison";
}

TEST_F(VariableLookup, AtNamesGoToTheRegistryAndAnswerWithTheVariableItself) {
  struct Case {
    char const* name;
  };
  for (Case const& c : {Case{"@lookup_user"}, Case{"@@lookup_system"}}) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> first = FindVariable(mInner, String(c.name));
    auto* variable = dynamic_cast<ENode_ParameterDef*>(first.get());
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(test::Utf8(variable->get_Name()), c.name);
    EXPECT_EQ(FindVariable(mOuter, String(c.name)).get(), first.get()) << "one variable for the process";
  }
}

TEST_F(VariableLookup, FindVariablesNamesTheFirstUnknownName) {
  Declare(mOuter, "known");
  smart_ptr<ArrayOfENodes> found = FindVariables(mOuter, {String("known"), String("@lookup_many")});
  ASSERT_EQ(found->get_Count(), 2u);
  try {
    FindVariables(mOuter, {String("known"), String("unknown"), String("other")});
    ADD_FAILURE() << "an unknown name was accepted";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_IDENTIFIER_NOT_FOUND);
    EXPECT_EQ(test::Utf8(error.get_Param(1)), "unknown");
  }
}

// A declared type whose preparation looks its own variable's name up, as a
// declaration that reaches its own name would: the registry is entered again
// while it prepares the variable it is about to add. Only the first
// preparation does so.
bool gReentered = false;
smart_ptr<I_ENode> gInner;

class ReenteringType final : public ENode {
 public:
  explicit ReenteringType(String name) : ENode(kENode_Plain), mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ReenteringType(mName)); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override {
    if (!gReentered && environment) {
      gReentered = true;
      gInner = FindVariable(*environment, mName);
    }
    return nullptr;
  }

 private:
  String mName;
};

smart_ptr<ENode_ParameterDef> MakeReentering(String const& name) {
  return smart_ptr<ENode_ParameterDef>(
      new ENode_ParameterDef(name, smart_ptr<I_ENode>(new ReenteringType(name))));
}

class StVariableMaker {
 public:
  explicit StVariableMaker(SqlVariableMaker maker) : mPrevious(SetSqlVariableMaker(maker)) {}
  ~StVariableMaker() { SetSqlVariableMaker(mPrevious); }
  StVariableMaker(StVariableMaker const&) = delete;
  StVariableMaker& operator=(StVariableMaker const&) = delete;

 private:
  SqlVariableMaker mPrevious;
};

TEST_F(VariableLookup, AVariableMadeAgainWhileItIsPreparedIsRefusedAndTheFirstOneStays) {
  // Variables live as long as the kernel: each run names its own.
  static std::atomic<int> runs{0};
  std::string const run = std::to_string(++runs);
  for (std::string const prefix : {"@reentered_user", "@@reentered_system"}) {
    std::string const name = prefix + run;
    SCOPED_TRACE(name);
    gReentered = false;
    gInner = nullptr;
    uint32_t code = 0;
    String parameter;
    {
      StVariableMaker maker(&MakeReentering);
      try {
        FindVariable(mOuter, String(name.c_str()));
      } catch (xZarquineError const& error) {
        code = error.get_ErrorCode();
        parameter = error.get_Param(1);
      }
    }
    EXPECT_EQ(code, uint32_t{ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS});
    EXPECT_EQ(test::Utf8(parameter), name);
    ASSERT_TRUE(gInner) << "the preparation found the name again";
    smart_ptr<I_ENode> found = FindVariable(mOuter, String(name.c_str()));
    EXPECT_EQ(found.get(), gInner.get()) << "the variable made inside is the one the registry keeps";
    found->Assign(smart_ptr<I_ENode>(new ENode_Int(5)));
    EXPECT_EQ(gInner->get_LLong(0), 5);
    EXPECT_FALSE(gInner->get_IsNull());
  }
  gInner = nullptr;
}

}  // namespace
}  // namespace tqr
