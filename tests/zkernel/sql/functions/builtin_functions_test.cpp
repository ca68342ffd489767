#include "zkernel/sql/functions/builtin_functions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "test_func_node.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace builtin_functions_test {
namespace {

using test::Arguments;

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

std::vector<std::string> CatalogueNames() {
  std::vector<std::string> names;
  for (BuiltinFunction const& function : GetBuiltinFunctions()) {
    names.emplace_back(function.mName);
    if (function.mSecondName) names.emplace_back(function.mSecondName);
  }
  return names;
}

BuiltinFunction const* RowOf(std::string const& name) {
  for (BuiltinFunction const& function : GetBuiltinFunctions())
    if (name == function.mName || (function.mSecondName && name == function.mSecondName)) return &function;
  return nullptr;
}

TEST(BuiltinFunctions, TheCatalogueHas209DistinctLowerCaseNamesFor192Creators) {
  std::vector<std::string> const names = CatalogueNames();
  EXPECT_EQ(GetBuiltinFunctions().size(), 192u);
  EXPECT_EQ(names.size(), 209u);
  std::set<std::string> const distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  for (std::string const& name : names) {
    SCOPED_TRACE(name);
    String lower(name.c_str());
    lower.toLower();
    EXPECT_EQ(Utf8(lower), name);
  }
}

TEST(BuiltinFunctions, EachCategoryHoldsItsNumberOfNames) {
  std::map<uint32_t, int> counted;
  for (BuiltinFunction const& function : GetBuiltinFunctions())
    counted[function.mCategory] += function.mSecondName ? 2 : 1;
  std::map<uint32_t, int> const expected = {
      {kFuncCat_Bitwise, 6},      {kFuncCat_DateTime, 54},  {kFuncCat_Link, 5},     {kFuncCat_List, 7},
      {kFuncCat_Numeric, 40},     {kFuncCat_Predicates, 1}, {kFuncCat_Service, 16}, {kFuncCat_String, 47},
      {kFuncCat_Trigonometry, 9}, {kFuncCat_JSON, 9},       {kFuncCat_Array, 15},
  };
  EXPECT_EQ(counted, expected);
}

TEST(BuiltinFunctions, SelectedEntriesCarryTheirClassCountsAndTexts) {
  struct Case {
    char const* mName;
    char const* mClass;
    char const* mDisplay;
    uint16_t mMin;
    uint16_t mMax;
    char const* mParams;
    char const* mHelp;
  };
  Case const cases[] = {
      {"value_type", "ENode_Func_Type", "Type", 1, 1, "X", "Returns the type of the field."},
      {"sleep", "ENode_Func_Sleep", "Sleep", 1, 1, "inSec",
       "This function using for debugging. Returns 1 if function was successfully completed, otherwise 0.\n"
       "The sleep can be interrupted by query cancellation.\n"
       "This function has the following restrictions:\n"
       "1) The maximum sleep time is 10 minutes. If the received number is more than 10 minutes, it is "
       "reduced "
       "to 10 minutes\n"
       "2) Argument must be constant value\".\n"
       "3) It will be executed only once (Not for each record in \"SELECT sleep(10) FROM t1\".\n"
       "4) Only admin can use it under zServer"},
      {"mod", "ENode_Func_Mod", "%", 2, kUnlimitedArgs, "N, M [, ... ,argN]",
       "Modulo (like the % operator in C). Returns the remainder of N divided by M."},
      {"pi", "ENode_Func_PI", "Pi", 0, 0, "", "Returns PI."},
      {"round", "ENode_Func_Round", "Round", 1, 2, "X, D = 0",
       "Returns the argument X, rounded to the nearest integer. With two arguments, returns X rounded to D "
       "decimals. If D is negative, the integer part of the number is zeroed out."},
      {"truncate", "ENode_Func_Round", "Trunc", 1, 2, "X, D = 0",
       "Returns the number X, truncated to D decimals. If D is 0, the result will have no decimal point or "
       "fractional part. If D is negative, the integer part of the number is zeroed out."},
      {"length", "ENode_Func_Length", "Char_Length", 1, 1, "Str", "Returns the length of the string str."},
      {"get_fields_as_string_exclude", "ENode_Func_GetFieldsAsString_Exclude", "get_fields_as_string_exclude",
       4, kUnlimitedArgs,
       "[fld_delimiter = ',' ], [show_field_names_flag = true], [ field_value_delimiter = '=' ], "
       "[ field_name_list ]",
       "Returns the string that results from concatenating all fields of the tables which take part in the "
       "query. Returns NULL if no fields detected. May have one, two or three arguments."},
      {"to_utc", "ENode_Func_To_UTC", "To_UTC", 1, 2, "Local DateTime [, TZ] ",
       "Returns the DateTime in UTC. If 'TZ' is empty - system TZ applied."},
      {"current_date", "ENode_Func_CurrDate", "CurDate", 0, 0, "",
       "Returns the current date as string in the format according to the current DateTime format of the "
       "database."},
      {"datetrunc", "ENode_Func_DateRound", "DateTrunc", 2, 2, "Date, DatePart",
       "Truncates the date to the nearest leading DatePart."},
      {"btrim", "ENode_Func_Trim", "TRIM", 1, 2, "str [, charSet]",
       "Returns the string str with both left and right space and, optionally charSet, characters removed."},
      {"not", "ENode_Pred_Not", "NOT", 1, 1, "arg1", "Predicate 'NOT'"},
      {"setval", "ENode_Func_Int_Seq_SetVal", "SetVal", 2, 2, "sequence_name, new_value",
       "Reset the sequence object's counter value. "},
      {"currdatetimevalglobal", "ENode_Func_DateTime_Seq_CurrValGlobal", "CurrDateTimeValGlobal", 1, 1,
       "sequence_name",
       "Returns the value most recently obtained by nextval for this sequence in the current zKernel "
       "session. "
       "Null means - it was no nextval call in this zKernel session."},
      {"next_string_rand", "ENode_Func_Rand_String", "RAND_STRING", 1, 1, "inLength", nullptr},
      {"json_build_object", "ENode_Func_JSON_Build_Object", "json_build_object", 0, kUnlimitedArgs,
       "[inKey1, inValue1,..., inKeyN, inValueN]", "Creates a JSON object from the list of input arguments."},
      {"array_fill", "ENode_Func_Array_Fill", "array_fill", 2, 2, "inArray, inValue", nullptr},
      {"isnull", "ENode_Func_IfNull", "IFNULL", 2, 2, "expr1,expr2", nullptr},
      {"sum_linked", "ENode_Link_Sum", "Sum_Linked", 3, 4, "T1_NAME, T1_T2_LINK_NAME, T2_FIELD [,DIRECTION]",
       nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    BuiltinFunction const* const row = RowOf(c.mName);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->mClassName), c.mClass);
    FuncInfo const description = DescribeBuiltin(*row);
    EXPECT_EQ(description.mName, c.mDisplay);
    EXPECT_EQ(description.mMinArgs, c.mMin);
    EXPECT_EQ(description.mMaxArgs, c.mMax);
    EXPECT_EQ(Utf8(description.mParams), c.mParams);
    if (c.mHelp) {
      EXPECT_EQ(Utf8(description.mHelp), c.mHelp);
    }
  }
}

TEST(BuiltinFunctions, EveryEntryHasADisplayNameAHelpTextAndSaneBounds) {
  for (BuiltinFunction const& function : GetBuiltinFunctions()) {
    SCOPED_TRACE(function.mName);
    EXPECT_NE(std::string(function.mDisplayName), "");
    EXPECT_NE(std::u16string(function.mHelp), u"");
    EXPECT_LE(function.mMinArgs, function.mMaxArgs);
    EXPECT_NE(Utf8(GetCategoryTitle(function.mCategory)), "");
  }
}

TEST(BuiltinFunctions, TheStartRegistersEveryNameWithItsDescription) {
  for (BuiltinFunction const& function : GetBuiltinFunctions()) {
    for (char const* name : {function.mName, function.mSecondName}) {
      if (!name) continue;
      SCOPED_TRACE(name);
      auto const it = gFuncMap.find(String(name));
      ASSERT_NE(it, gFuncMap.end());
      EXPECT_EQ(it->second.mDescription.mName, function.mDisplayName);
      EXPECT_EQ(it->second.mDescription.mCategory, function.mCategory);
      EXPECT_EQ(it->second.mElementCount, 0u);
    }
  }
}

TEST(BuiltinFunctions, RegisteringAgainKeepsTheEntriesAndARegisteredNameCannotBeTaken) {
  size_t const before = gFuncMap.size();
  RegisterBuiltinFunctions();
  EXPECT_EQ(gFuncMap.size(), before);
  EXPECT_FALSE(RegisterFunc(String(u"SQRT"), GetUserFunctionCreator(I_ENode::kResult_DOUBLE), gFuncMap));
}

TEST(BuiltinFunctions, ShowListsTheCatalogueInKeyOrder) {
  std::vector<FunctionListing> const rows = ListFunctions(gFuncMap);
  std::map<std::string, FunctionListing const*> byName;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_TRUE(rows[i - 1].mName < rows[i].mName) << Utf8(rows[i].mName);
    }
    byName[Utf8(rows[i].mName)] = &rows[i];
  }
  for (std::string const& name : CatalogueNames()) ASSERT_TRUE(byName.contains(name)) << name;
  FunctionListing const& concat = *byName.at("concat");
  EXPECT_EQ(Utf8(concat.mCategoryTitle), "String functions");
  EXPECT_EQ(concat.mMinArgs, 1u);
  EXPECT_EQ(concat.mMaxArgs, kUnlimitedArgs);
  EXPECT_EQ(Utf8(concat.mParams), "str1 [, ... ,strN]");
  EXPECT_EQ(Utf8(byName.at("now")->mParams), "");
  EXPECT_EQ(Utf8(concat.mResultTypeName), "STRING");
  EXPECT_EQ(Utf8(byName.at("sqrt")->mResultTypeName), "DOUBLE");
  EXPECT_EQ(Utf8(byName.at("array_fill")->mResultTypeName), "ARRAY");
  // The class computes it from its arguments.
  EXPECT_EQ(Utf8(byName.at("abs")->mResultTypeName), "NULL");
}

// A row whose node class the kernel does not have (here the last record
// id's, its maker taken away) refuses, naming the class, and never makes a
// node that would compute nothing.
TEST(BuiltinFunctions, ACreatorWithoutItsNodeClassRefusesNamingTheClass) {
  constexpr char const* kClass = "ENode_Func_LastRecID";
  FuncNodeMaker const previous = SetFuncClassMaker(kClass, nullptr);
  ASSERT_NE(previous, nullptr);
  try {
    MakeFuncByName(Arguments(1), nullptr, "Last_RecID");
    ADD_FAILURE() << "a node was made";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_NE(Utf8(error.get_Param(1)).find(kClass), std::string::npos);
  }
  SetFuncClassMaker(kClass, previous);
  EXPECT_EQ(test::ErrorOf([] { MakeFuncByName(Arguments(1), nullptr, "Last_RecID"); }), 0u);
}

// A node class that registers its maker serves the catalogue rows naming it,
// each node with its row's description; taking the maker back brings the
// refusal back.
TEST(BuiltinFunctions, ARegisteredClassMakerServesTheRowsNamingItsClass) {
  constexpr char const* kClass = "ENode_Func_Sqrt";
  FuncNodeMaker const maker = [] {
    return smart_ptr<I_FuncNode>(new test::TestFuncNode(7, test::Described("Made", 0, 0)));
  };
  FuncNodeMaker const previous = SetFuncClassMaker(kClass, maker);
  EXPECT_EQ(FindFuncClassMaker(kClass), maker);
  BuiltinFunction const* row = RowOf("sqrt");
  ASSERT_NE(row, nullptr);
  smart_ptr<I_FuncNode> node = MakeBuiltinNode(*row);
  auto* made = dynamic_cast<test::TestFuncNode*>(node.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mMaker, 7);
  EXPECT_EQ(node->get_Description().mName, "Sqrt");
  EXPECT_EQ(node->get_Description().mMinArgs, 1u);

  EXPECT_EQ(SetFuncClassMaker(kClass, nullptr), maker);
  EXPECT_EQ(FindFuncClassMaker(kClass), nullptr);
  EXPECT_THROW(MakeBuiltinNode(*row), xFeatureError);
  SetFuncClassMaker(kClass, previous);
}

TEST(BuiltinFunctions, TheArgumentCountIsCheckedBeforeTheNodeIsMade) {
  struct Case {
    char const* mName;
    uint32_t mArguments;
    uint32_t mCode;
    char const* mBound;
  };
  Case const cases[] = {
      {"pi", 1, ERR_METHOD_PARAMS_TOO_MUCH, "0"},
      {"PI", 1, ERR_METHOD_PARAMS_TOO_MUCH, "0"},
      {"get_fields_as_string_exclude", 3, ERR_METHOD_PARAMS_TOO_FEW, "4"},
      {"week", 4, ERR_METHOD_PARAMS_TOO_MUCH, "3"},
      {"last_recid", 2, ERR_METHOD_PARAMS_TOO_MUCH, "1"},
      {"last_left_recid_of_link", 0, ERR_METHOD_PARAMS_TOO_FEW, "1"},
      // Counts within the bounds reach the creator, which makes the node.
      {"md5", 1, 0, nullptr},
      {"pi", 0, 0, nullptr},
      {"nextval", 1, 0, nullptr},
      {"nextdateval", 1, 0, nullptr},
      {"last_recid", 1, 0, nullptr},
      {"last_right_recid_of_link", 2, 0, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.mName) + " with " + std::to_string(c.mArguments));
    uint32_t code = 0;
    std::string name;
    std::string bound;
    try {
      MakeFuncByName(Arguments(c.mArguments), nullptr, c.mName);
    } catch (xException const& error) {
      code = error.get_ErrorCode();
      name = Utf8(error.get_Param(1));
      bound = Utf8(error.get_Param(2));
    }
    EXPECT_EQ(code, c.mCode);
    if (!c.mBound) continue;
    String lower(c.mName);
    lower.toLower();
    EXPECT_EQ(name, Utf8(lower));
    EXPECT_EQ(bound, c.mBound);
  }
}

TEST(BuiltinFunctions, UserFunctionsHaveACreatorForEveryReturnTypeButPointerAndEnum) {
  for (int type = I_ENode::kResult_NULL; type <= I_ENode::kResult_VARIANT; ++type) {
    SCOPED_TRACE(type);
    auto const resultType = static_cast<I_ENode::ResultType>(type);
    FuncNodeMaker const maker = GetUserFunctionCreator(resultType);
    bool const refused = resultType == I_ENode::kResult_POINTER || resultType == I_ENode::kResult_ENUM;
    EXPECT_EQ(maker == nullptr, refused);
    if (maker) {
      smart_ptr<I_FuncNode> node = maker();
      auto* call = dynamic_cast<ENode_Func_UDF*>(node.get());
      ASSERT_NE(call, nullptr);
      EXPECT_EQ(call->get_ResultType(), resultType) << "the declared type, fixed by the creator";
      EXPECT_FALSE(call->get_IsBuiltIn());
    }
  }
}

}  // namespace
}  // namespace builtin_functions_test
}  // namespace tqr
