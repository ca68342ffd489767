#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "test_func_node.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/startup/kernel_start.h"

namespace tqr {
namespace {

smart_ptr<I_FuncNode> MakeExtensionFunction() {
  return smart_ptr<I_FuncNode>(new test::TestFuncNode(9, test::Described("Ext", 0, kUnlimitedArgs)));
}

// A name no earlier run of the test in this process used: the registrations
// that extensions make last as long as the process.
std::u16string FreshName(char16_t const* stem) {
  static int counter = 0;
  std::u16string name(stem);
  for (char c : std::to_string(++counter)) name += static_cast<char16_t>(c);
  return name;
}

size_t BuiltinNamesPresent() {
  size_t present = 0;
  for (BuiltinFunction const& function : GetBuiltinFunctions()) {
    present += gFuncMap.contains(String(function.mName));
    if (function.mSecondName) present += gFuncMap.contains(String(function.mSecondName));
  }
  return present;
}

// Extensions load once per process: a restart must bring their functions back.
TEST(FunctionRestart, ExtensionFunctionsComeBackAfterAStopAndAStart) {
  std::u16string const scalar = FreshName(u"zz_ext_scalar_");
  std::u16string const aggregate = FreshName(u"zz_ext_aggregate_");
  ASSERT_TRUE(IsKernelStarted());
  ASSERT_TRUE(
      RegisterFunc(String(scalar.c_str()), &MakeExtensionFunction, gFuncMap, I_ENode::kResult_INT, 3));
  ASSERT_TRUE(RegisterFuncWithDesc(
      String(aggregate.c_str()), [](FactoryContext) { return MakeExtensionFunction(); }, gAggrFuncMap,
      test::Described("Agg", 1, 1, kFuncCat_ExtensionAggregation)));
  // A name the catalogue holds stays the catalogue's, now and after the restart.
  EXPECT_FALSE(RegisterFunc(String(u"sqrt"), &MakeExtensionFunction, gFuncMap));
  size_t const functions = gFuncMap.size();

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ZarquineShutDown();
    EXPECT_TRUE(gFuncMap.empty());
    EXPECT_TRUE(gAggrFuncMap.empty());
    ASSERT_NE(ZarquineInit_imp(test::kTestCacheSize, nullptr, nullptr, nullptr), 0u);

    EXPECT_EQ(BuiltinNamesPresent(), 209u);
    EXPECT_EQ(gFuncMap.size(), functions);
    ASSERT_TRUE(gFuncMap.contains(String(scalar.c_str())));
    MakeFuncDesc const& entry = gFuncMap.at(String(scalar.c_str()));
    EXPECT_EQ(entry.mElementCount, 3u);
    EXPECT_EQ(entry.mElementResultType, I_ENode::kResult_INT);
    EXPECT_EQ(static_cast<test::TestFuncNode&>(*MakeFuncFromMap(String(scalar.c_str()), gFuncMap)).mMaker, 9);
    EXPECT_EQ(gFuncMap.at(String(u"sqrt")).mDescription.mName, "Sqrt");
    std::string const aggregateName(aggregate.begin(), aggregate.end());
    EXPECT_TRUE(IsExtensionAggregateName(aggregateName.c_str(), nullptr));
  }
}

}  // namespace
}  // namespace tqr
