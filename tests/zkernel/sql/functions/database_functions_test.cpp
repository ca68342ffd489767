#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "test_func_node.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

class DatabaseFunctions : public ::testing::Test {
 protected:
  smart_ptr<Database> Make(bool create) const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "functions.zdb").c_str())));
    if (create)
      database->Create();
    else
      database->Open();
    return database;
  }

  test::TempFolder mFolder;
};

TEST_F(DatabaseFunctions, OpeningRegistersTheStoredFunctionsButNotTheProcedures) {
  {
    smart_ptr<Database> database = Make(true);
    database->CreateStoredProcedure(String(u"Twice"), String(u"BEGIN END"), nullptr, kSP_SQL)
        ->put_IsUDF(true);
    database->CreateStoredProcedure(String(u"Chores"), String(u"BEGIN END"), nullptr, kSP_SQL);
    EXPECT_TRUE(database->get_Functions().empty());
    database->Close();
  }
  smart_ptr<Database> database = Make(false);
  FuncMap const& own = database->get_Functions();
  EXPECT_EQ(own.size(), 1u);
  ASSERT_TRUE(own.contains(String(u"twice")));
  EXPECT_EQ(own.at(String(u"twice")).mElementCount, 0u);
  // Found by name: a call of the user function, whose result type stays NULL
  // until the SQL layer prepares the definition.
  smart_ptr<I_Database> const face(static_cast<I_DatabaseEx*>(database.get()));
  smart_ptr<I_FuncNode> call = MakeFuncByName(test::Arguments(1), face, "TWICE");
  auto* udf = dynamic_cast<ENode_Func_UDF*>(call.get());
  ASSERT_NE(udf, nullptr);
  EXPECT_EQ(udf->get_ResultType(), I_ENode::kResult_NULL);
  EXPECT_EQ(udf->get_FunctionName(), String(u"twice"));
  EXPECT_EQ(udf->get_ArgCount(), 1u);
  EXPECT_EQ(test::ErrorOf([&] { MakeFuncByName(test::Arguments(1), face, "chores"); }),
            uint32_t{ERR_METHOD_NOT_FOUND});
  database->Close();
}

}  // namespace
}  // namespace tqr
