#include "zkernel/sql/functions/standard_aggregates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "test_func_node.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/startup/kernel_start.h"

namespace tqr {
namespace standard_aggregates_test {
namespace {

// The standard names in the order the start registers them.
std::vector<std::string> const kNames = {
    "avg",         "bit_and_agg", "bit_or_agg", "bit_xor_agg", "corr",           "count",
    "count(*)",    "covar_pop",   "covar_samp", "first",       "group_concat",   "concat_agg",
    "last",        "min",         "max",        "regr_avgx",   "regr_avgy",      "regr_count",
    "regr_sxx",    "regr_sxy",    "regr_syy",   "regr_slope",  "regr_intercept", "regr_r2",
    "stddev_samp", "stddev_pop",  "sum",        "var_samp",    "var_pop"};

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

TEST(StandardAggregates, TheStartRegistersTheTwentyNineNamesInOrder) {
  std::vector<std::string> registered;
  for (StandardAggregate const& aggregate : GetStandardAggregates()) registered.push_back(aggregate.mName);
  EXPECT_EQ(registered, kNames);

  ASSERT_TRUE(IsKernelStarted());
  for (std::string const& name : kNames) {
    SCOPED_TRACE(name);
    auto const it = gAggrFuncMap.find(String(name.c_str()));
    ASSERT_NE(it, gAggrFuncMap.end());
    EXPECT_EQ(it->second.mDescription.mCategory, static_cast<uint32_t>(kFuncCat_Aggregation));
    // The entries describe and reserve the names; queries build the nodes.
    EXPECT_EQ(it->second.mCreator(kFactoryContext_None), nullptr);
    EXPECT_EQ(it->second.mCreator(static_cast<FactoryContext>(1)), nullptr);
    EXPECT_FALSE(IsExtensionAggregateName(name.c_str(), nullptr));
  }
  EXPECT_FALSE(gAggrFuncMap.contains(String("grouping")));
}

TEST(StandardAggregates, EntriesCarryTheirDescriptions) {
  struct Case {
    char const* name;
    char const* display;
    char const* resultType;
    uint16_t minArgs;
    uint16_t maxArgs;
    char const* params;
  };
  Case const cases[] = {
      {"count(*)", "COUNT(*)", "INT", 0, 0, ""},
      {"count", "COUNT( fldName )", "INT", 1, 2, "arg1 [, arg2]"},
      {"avg", "AVG", "NULL", 1, 1, "arg1"},
      {"group_concat", "GROUP_CONCAT", "STRING", 1, kUnlimitedArgs, "arg1 [ORDER_BY_CLAUSE] [SEPARATOR ',']"},
      {"concat_agg", "GROUP_CONCAT", "STRING", 1, kUnlimitedArgs, "arg1 [ORDER_BY_CLAUSE] [SEPARATOR ',']"},
      {"regr_count", "Regr_Count", "INT", 2, 2, "y, x"},
      {"regr_slope", "RegrSlope", "DOUBLE", 2, 2, "y, x"},
      {"last", "LAST", "NULL", 1, 1, "arg1 [ORDER_BY_CLAUSE]"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    FuncInfo const& description = gAggrFuncMap.at(String(c.name)).mDescription;
    EXPECT_EQ(description.mName, c.display);
    EXPECT_EQ(Utf8(description.mResultTypeName), c.resultType);
    EXPECT_EQ(description.mMinArgs, c.minArgs);
    EXPECT_EQ(description.mMaxArgs, c.maxArgs);
    EXPECT_EQ(Utf8(description.mParams), c.params);
  }
  EXPECT_EQ(gAggrFuncMap.at(String("group_concat")).mDescription.mHelp,
            gAggrFuncMap.at(String("concat_agg")).mDescription.mHelp);
  EXPECT_EQ(Utf8(gAggrFuncMap.at(String("max")).mDescription.mHelp),
            "Returns the greatest inside all field values");
  EXPECT_EQ(
      Utf8(gAggrFuncMap.at(String("regr_syy")).mDescription.mHelp),
      "Returns the sum of squares of the deviations of the dependent variable Y from its mean \u2014 for all "
      "non-null (X, Y) pairs.");
}

smart_ptr<I_FuncNode> MakeExtensionAggregate() {
  return smart_ptr<I_FuncNode>(new test::TestFuncNode(5, test::Described("Ext", 1, 1)));
}

TEST(StandardAggregates, AnExtensionAggregateCannotTakeAStandardName) {
  for (char const* name : {"AVG", "sum", "Count(*)", "GROUP_CONCAT"}) {
    SCOPED_TRACE(name);
    String const key = [&] {
      String lower(name);
      lower.toLower();
      return lower;
    }();
    EXPECT_FALSE(RegisterAggrFunc(
        String(name), [](FactoryContext) { return MakeExtensionAggregate(); }, gAggrFuncMap,
        test::Described("Ext", 1, 1, kFuncCat_ExtensionAggregation)));
    EXPECT_EQ(gAggrFuncMap.at(key).mDescription.mCategory, static_cast<uint32_t>(kFuncCat_Aggregation));
    EXPECT_EQ(gAggrFuncMap.at(key).mCreator(kFactoryContext_None), nullptr);
  }
}

TEST(StandardAggregates, AStopEmptiesTheNamesAndTheNextStartRegistersThemAgain) {
  size_t const before = gAggrFuncMap.size();
  ASSERT_GE(before, kNames.size());
  ZarquineShutDown();
  EXPECT_TRUE(gAggrFuncMap.empty());
  ASSERT_NE(ZarquineInit_imp(test::kTestCacheSize, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(gAggrFuncMap.size(), before);
  for (std::string const& name : kNames) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(gAggrFuncMap.contains(String(name.c_str())));
  }
}

}  // namespace
}  // namespace standard_aggregates_test
}  // namespace tqr
