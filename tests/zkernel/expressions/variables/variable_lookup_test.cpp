#include "zkernel/expressions/variables/variable_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../constants/constant_support.h"
#include "variable_test_support.h"
#include "zkernel/database/database.h"
#include "zkernel/expressions/constants/enode_number.h"
#include "zkernel/expressions/variables/enode_parameter_def.h"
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

}  // namespace
}  // namespace tqr
