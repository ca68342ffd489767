// The built-in catalogue against its node classes: every row makes a node of
// its class, described as the class describes itself.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "test_func_node.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// Every row, the record-id rows of databases and links among them, makes a
// node of its class; the refusal of a class without a maker is the
// registry test's.
TEST(CatalogueClasses, EveryRowMakesItsNode) {
  for (BuiltinFunction const& row : GetBuiltinFunctions()) {
    SCOPED_TRACE(std::string(row.mName) + " (" + row.mClassName + ")");
    smart_ptr<I_FuncNode> node;
    EXPECT_EQ(test::ErrorOf([&] { node = MakeBuiltinNode(row); }), 0u);
    ASSERT_TRUE(node);
    FuncInfo const made = node->get_Description();
    EXPECT_EQ(made.mName, row.mDisplayName);
    EXPECT_EQ(made.mMinArgs, row.mMinArgs);
    EXPECT_EQ(made.mMaxArgs, row.mMaxArgs);
  }
}

// The catalogue gives each node its row's texts: they must be the class's
// own, or the catalogue would overwrite them with others.
TEST(CatalogueClasses, EachRowDescribesItsClassAsTheClassDescribesItself) {
  // Classes standing under rows of different display names.
  std::set<std::string> const kShared = {"ENode_Func_Round", "ENode_Func_DateRound"};
  for (BuiltinFunction const& row : GetBuiltinFunctions()) {
    if (kShared.count(row.mClassName) != 0) continue;
    FuncNodeMaker const maker = FindFuncClassMaker(row.mClassName);
    if (maker == nullptr) continue;  // made by the builders' maker, described by the row
    SCOPED_TRACE(std::string(row.mName) + " (" + row.mClassName + ")");
    FuncInfo const own = maker()->get_Description();
    FuncInfo const listed = DescribeBuiltin(row);
    EXPECT_EQ(own.mName, listed.mName);
    EXPECT_EQ(own.mCategory, listed.mCategory);
    EXPECT_EQ(own.mMinArgs, listed.mMinArgs);
    EXPECT_EQ(own.mMaxArgs, listed.mMaxArgs);
    EXPECT_EQ(Utf8(own.mParams), Utf8(listed.mParams));
    EXPECT_EQ(Utf8(own.mHelp), Utf8(listed.mHelp));
  }
}

}  // namespace
}  // namespace tqr
