#include "zkernel/catalog/database/function_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "test_func_node.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace function_registry_test {
namespace {

using test::Arguments;
using test::Described;
using test::TestFuncNode;

smart_ptr<I_FuncNode> MakeFirst() {
  return smart_ptr<I_FuncNode>(new TestFuncNode(1, Described("First", 0, kUnlimitedArgs)));
}
smart_ptr<I_FuncNode> MakeSecond() {
  return smart_ptr<I_FuncNode>(new TestFuncNode(2, Described("Second", 0, kUnlimitedArgs)));
}
smart_ptr<I_FuncNode> MakeNullary() {
  return smart_ptr<I_FuncNode>(new TestFuncNode(3, Described("Nullary", 0, 0)));
}
smart_ptr<I_FuncNode> MakeFourOrMore() {
  return smart_ptr<I_FuncNode>(new TestFuncNode(4, Described("FourOrMore", 4, kUnlimitedArgs)));
}

int MakerOf(smart_ptr<I_FuncNode> const& node) {
  return static_cast<TestFuncNode&>(*node).mMaker;
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// The code and the two parameters of the error an action raises.
struct Raised {
  uint32_t mCode = 0;
  std::string mFirst;
  std::string mSecond;
};

template <class F>
Raised RaisedBy(F&& action) {
  try {
    action();
  } catch (xException const& error) {
    return {error.get_ErrorCode(), Utf8(error.get_Param(1)), Utf8(error.get_Param(2))};
  }
  return {};
}

// Entries that a test puts into the global maps go again after it; they are
// put in directly, so that no restart brings them back.
class GlobalEntries : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto const& [map, key] : mAdded) map->erase(key);
  }
  void Put(FuncMap& map, char16_t const* lowerCaseName, FuncNodeMaker maker, FuncInfo description = {}) {
    String const key(lowerCaseName);
    MakeFuncDesc entry;
    entry.mCreator = [maker](FactoryContext) { return maker(); };
    entry.mDescription = std::move(description);
    ASSERT_TRUE(map.emplace(key, entry).second) << Utf8(key);
    mAdded.emplace_back(&map, key);
  }
  std::vector<std::pair<FuncMap*, String>> mAdded;
};

TEST(FunctionRegistry, TheFirstRegistrationOfANameWinsWhateverItsCase) {
  FuncMap map;
  EXPECT_TRUE(RegisterFunc(String(u"Foo"), &MakeFirst, map));
  EXPECT_FALSE(RegisterFunc(String(u"FOO"), &MakeSecond, map));
  EXPECT_FALSE(RegisterFuncWithDesc(String(u"fOo"), [](FactoryContext) { return MakeSecond(); }, map, {}));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(Utf8(map.begin()->first), "foo");
  smart_ptr<I_FuncNode> const node = MakeFuncFromMap(String(u"foo"), map);
  ASSERT_TRUE(node);
  EXPECT_EQ(MakerOf(node), 1);
}

TEST(FunctionRegistry, NothingIsRegisteredWithoutACreator) {
  FuncMap map;
  EXPECT_FALSE(RegisterFunc(String(u"foo"), nullptr, map));
  EXPECT_FALSE(RegisterFuncWithDesc(String(u"foo"), FuncCreator(), map, {}));
  EXPECT_TRUE(map.empty());
}

TEST(FunctionRegistry, AMapWithoutTheNameMakesNoNode) {
  FuncMap map;
  RegisterFunc(String(u"foo"), &MakeFirst, map);
  EXPECT_FALSE(MakeFuncFromMap(String(u"bar"), map));
  EXPECT_FALSE(MakeFuncFromMap(String(u"fo"), map));
}

TEST(FunctionRegistry, ANodeMadeFromAMapCarriesTheKeyAsItsNames) {
  FuncMap map;
  RegisterFunc(String(u"MyFunc"), &MakeFirst, map);
  smart_ptr<I_FuncNode> const node = MakeFuncFromMap(String(u"myfunc"), map);
  ASSERT_TRUE(node);
  EXPECT_EQ(Utf8(node->get_Name()), "myfunc");
  EXPECT_EQ(node->get_Description().mName, "myfunc");
}

TEST(FunctionRegistry, EveryCallMakesANewNode) {
  FuncMap map;
  RegisterFunc(String(u"foo"), &MakeFirst, map);
  smart_ptr<I_FuncNode> const first = MakeFuncFromMap(String(u"foo"), map);
  smart_ptr<I_FuncNode> const second = MakeFuncFromMap(String(u"foo"), map);
  EXPECT_NE(first.get(), second.get());
}

TEST(FunctionRegistry, OnlyAnEntryWithAnElementCountGivesTheNodeItsElementType) {
  FuncMap map;
  RegisterFunc(String(u"five"), &MakeFirst, map, I_ENode::kResult_STRING, 5);
  RegisterFunc(String(u"none"), &MakeFirst, map, I_ENode::kResult_STRING, 0);
  smart_ptr<I_FuncNode> const five = MakeFuncFromMap(String(u"five"), map);
  EXPECT_EQ(five->get_ElementCount(), 5u);
  EXPECT_EQ(five->get_ElementResultType(), I_ENode::kResult_STRING);
  // The node's own values: TestFuncNode starts with DOUBLE and 7.
  smart_ptr<I_FuncNode> const none = MakeFuncFromMap(String(u"none"), map);
  EXPECT_EQ(none->get_ElementCount(), 7u);
  EXPECT_EQ(none->get_ElementResultType(), I_ENode::kResult_DOUBLE);
}

TEST(FunctionRegistry, RegisterFuncWithDescKeepsTheDescriptionAndNoElementType) {
  FuncMap map;
  FuncInfo description = Described("Agg", 1, 2, kFuncCat_ExtensionAggregation);
  description.mHelp = String(u"help");
  EXPECT_TRUE(RegisterFuncWithDesc(
      String(u"Agg"), [](FactoryContext) { return MakeFirst(); }, map, description));
  MakeFuncDesc const& entry = map.at(String(u"agg"));
  EXPECT_EQ(entry.mDescription.mName, "Agg");
  EXPECT_EQ(entry.mDescription.mCategory, uint32_t{kFuncCat_ExtensionAggregation});
  EXPECT_EQ(Utf8(entry.mDescription.mHelp), "help");
  EXPECT_EQ(entry.mElementCount, 0u);
  EXPECT_EQ(entry.mElementResultType, I_ENode::kResult_NULL);
}

TEST_F(GlobalEntries, MakeFuncByNameIgnoresTheCaseAndNamesTheNodeInLowerCase) {
  Put(gFuncMap, u"zz_first", &MakeFirst);
  for (char const* written : {"zz_first", "ZZ_FIRST", "Zz_FiRsT"}) {
    SCOPED_TRACE(written);
    smart_ptr<I_FuncNode> const node = MakeFuncByName(Arguments(1), nullptr, written);
    ASSERT_TRUE(node);
    EXPECT_EQ(MakerOf(node), 1);
    EXPECT_EQ(node->get_Description().mName, "zz_first");
  }
}

TEST_F(GlobalEntries, MakeFuncByNameHandsTheArgumentsToTheNode) {
  Put(gFuncMap, u"zz_first", &MakeFirst);
  smart_ptr<FuncArguments> arguments = Arguments(3);
  FuncArguments* const given = arguments.get();
  smart_ptr<I_FuncNode> const node = MakeFuncByName(std::move(arguments), nullptr, "zz_first");
  EXPECT_EQ(static_cast<TestFuncNode&>(*node).mArguments.get(), given);
  EXPECT_EQ(given->get_RefsCount(), 1u);
}

TEST_F(GlobalEntries, AnUnknownNameIsReportedAsWritten) {
  Raised const raised = RaisedBy([] { MakeFuncByName(Arguments(0), nullptr, "No_Such_Function"); });
  EXPECT_EQ(raised.mCode, uint32_t{ERR_METHOD_NOT_FOUND});
  EXPECT_EQ(raised.mFirst, "No_Such_Function");
  try {
    MakeFuncByName(Arguments(0), nullptr, "No_Such_Function");
  } catch (xMethodError const& error) {
    EXPECT_EQ(Utf8(error.get_ErrorString()), "Function \"No_Such_Function\" is not found.");
  }
}

TEST_F(GlobalEntries, AWrongArgumentCountNamesTheFunctionAndTheBound) {
  Put(gFuncMap, u"zz_nullary", &MakeNullary);
  Put(gFuncMap, u"zz_four", &MakeFourOrMore);
  struct Case {
    char const* mName;
    uint32_t mArguments;
    uint32_t mCode;
    char const* mBound;
  };
  Case const cases[] = {
      {"zz_nullary", 1, ERR_METHOD_PARAMS_TOO_MUCH, "0"},
      {"zz_nullary", 0, 0, ""},
      {"zz_four", 3, ERR_METHOD_PARAMS_TOO_FEW, "4"},
      {"zz_four", 4, 0, ""},
      {"zz_four", 300, 0, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.mName) + " with " + std::to_string(c.mArguments));
    Raised const raised = RaisedBy([&] { MakeFuncByName(Arguments(c.mArguments), nullptr, c.mName); });
    EXPECT_EQ(raised.mCode, c.mCode);
    if (c.mCode == 0) continue;
    EXPECT_EQ(raised.mFirst, c.mName);
    EXPECT_EQ(raised.mSecond, c.mBound);
  }
}

TEST_F(GlobalEntries, TheArgumentCountErrorsReadAsTheCatalogueWordsThem) {
  Put(gFuncMap, u"zz_nullary", &MakeNullary);
  Put(gFuncMap, u"zz_four", &MakeFourOrMore);
  auto message = [](char const* name, uint32_t count) {
    try {
      MakeFuncByName(Arguments(count), nullptr, name);
    } catch (xMethodError const& error) {
      return Utf8(error.get_ErrorString());
    }
    return std::string();
  };
  EXPECT_EQ(message("zz_nullary", 2),
            "Function \"zz_nullary\" - wrong param count. Function requires not more than \"0\" arguments.");
  EXPECT_EQ(message("zz_four", 1),
            "Function \"zz_four\" - wrong param count. Function requires at least \"4\" arguments.");
}

TEST_F(GlobalEntries, AGlobalFunctionHidesTheDatabasesFunctionOfTheSameName) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  Put(gFuncMap, u"zz_both", &MakeFirst);
  RegisterFunc(String(u"zz_both"), &MakeSecond, database->get_Functions());
  RegisterFunc(String(u"zz_own"), &MakeSecond, database->get_Functions());
  smart_ptr<I_Database> const face(static_cast<I_DatabaseEx*>(database.get()));
  EXPECT_EQ(MakerOf(MakeFuncByName(Arguments(0), face, "zz_both")), 1);
  EXPECT_EQ(MakerOf(MakeFuncByName(Arguments(0), face, "ZZ_OWN")), 2);
  EXPECT_EQ(test::ErrorOf([] { MakeFuncByName(Arguments(0), nullptr, "zz_own"); }),
            uint32_t{ERR_METHOD_NOT_FOUND});
}

TEST_F(GlobalEntries, MakeFuncByNameLetsGoOfTheDatabase) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  RegisterFunc(String(u"zz_own"), &MakeSecond, database->get_Functions());
  uint32_t const before = database->get_RefsCount();
  smart_ptr<I_Database> face(static_cast<I_DatabaseEx*>(database.get()));
  MakeFuncByName(Arguments(0), std::move(face), "zz_own");
  EXPECT_EQ(database->get_RefsCount(), before);
  face = smart_ptr<I_Database>(static_cast<I_DatabaseEx*>(database.get()));
  EXPECT_NE(test::ErrorOf([&] { MakeFuncByName(Arguments(0), std::move(face), "zz_missing"); }), 0u);
  EXPECT_EQ(database->get_RefsCount(), before);
}

TEST_F(GlobalEntries, OnlyCategorySeventeenMakesAnExtensionAggregate) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  Put(gAggrFuncMap, u"zz_ext_agg", &MakeFirst, Described("zz_ext_agg", 1, 1, kFuncCat_ExtensionAggregation));
  Put(gAggrFuncMap, u"zz_std_agg", &MakeFirst, Described("zz_std_agg", 1, 1, kFuncCat_Aggregation));
  RegisterFuncWithDesc(
      String(u"zz_db_agg"), [](FactoryContext) { return MakeFirst(); }, database->get_AggregateFunctions(),
      Described("zz_db_agg", 1, 1, kFuncCat_ExtensionAggregation));
  RegisterFuncWithDesc(
      String(u"zz_db_std"), [](FactoryContext) { return MakeFirst(); }, database->get_AggregateFunctions(),
      Described("zz_db_std", 1, 1, kFuncCat_Aggregation));
  struct Case {
    char const* mName;
    bool mWithDatabase;
    bool mExpected;
  };
  Case const cases[] = {
      {"zz_ext_agg", false, true}, {"ZZ_Ext_Agg", false, true}, {"zz_std_agg", false, false},
      {"zz_std_agg", true, false}, {"zz_db_agg", false, false}, {"zz_db_agg", true, true},
      {"zz_db_std", true, false},  {"count", true, false},      {"zz_nothing", true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.mName) + (c.mWithDatabase ? " with the database" : " alone"));
    I_Database* const face = c.mWithDatabase ? static_cast<I_DatabaseEx*>(database.get()) : nullptr;
    // The parser asks this of every function name: a miss logs nothing.
    test::WarningsCollector warnings;
    EXPECT_EQ(IsExtensionAggregateName(c.mName, face), c.mExpected);
    EXPECT_EQ(warnings.Entries(), std::vector<std::string>());
  }
}

TEST(FunctionRegistry, ListingsComeInKeyOrderFromTheDescriptionOrANewNode) {
  FuncMap map;
  FuncInfo description = Described("Described", 1, 3, kFuncCat_String);
  description.mParams = String(u"a, b");
  description.mHelp = String(u"Returns b.");
  RegisterFuncWithDesc(
      String(u"b_described"), [](FactoryContext) { return MakeFirst(); }, map, description);
  RegisterFunc(String(u"a_plain"), &MakeFourOrMore, map);
  std::vector<FunctionListing> const rows = ListFunctions(map);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Utf8(rows[0].mName), "a_plain");
  EXPECT_EQ(rows[0].mMinArgs, 4u);
  EXPECT_EQ(rows[0].mMaxArgs, kUnlimitedArgs);
  EXPECT_EQ(Utf8(rows[0].mCategoryTitle), "");
  EXPECT_EQ(Utf8(rows[1].mName), "b_described");
  EXPECT_EQ(Utf8(rows[1].mCategoryTitle), "String functions");
  EXPECT_EQ(rows[1].mMinArgs, 1u);
  EXPECT_EQ(rows[1].mMaxArgs, 3u);
  EXPECT_EQ(Utf8(rows[1].mParams), "a, b");
  EXPECT_EQ(Utf8(rows[1].mHelp), "Returns b.");
}

}  // namespace
}  // namespace function_registry_test
}  // namespace tqr
