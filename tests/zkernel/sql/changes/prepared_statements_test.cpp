// PREPARE, EXECUTE, EXECUTE IMMEDIATE and DEALLOCATE run in an SQL
// environment; the grammar takes them inside blocks only, so their nodes are
// run here directly, in the environments a block and its callers would have.

#include "zkernel/sql/changes/prepared_statements.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::test {
namespace {

using zsql::SqlEnvironment;

class PreparedStatementTest : public ::testing::Test {
 protected:
  PreparedStatementTest() {
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "prepared.zdb").c_str())));
    Kernel().Create();
    mSql->SqlExecute(String(u"CREATE TABLE t (id LONG)"));
  }
  ~PreparedStatementTest() override {
    StGlobalEngineLock lock;
    if (Kernel().get_IsOpen()) Kernel().Close();
    mSql = nullptr;
  }
  zsql::I_SqlDatabaseEx* SqlEx() const { return static_cast<zsql::I_SqlDatabaseEx*>(mSql.get()); }
  I_DatabaseEx& Kernel() const { return *SqlEx()->get_DatabaseObject(); }
  std::unique_ptr<SqlEnvironment> Environment() const {
    return std::make_unique<SqlEnvironment>(SqlEx(), String(u"block"), nullptr, nullptr);
  }
  static void Run(zsql::I_SqlNode& node, SqlEnvironment& environment) {
    node.PreprocessSql(environment);
    node.Execute(environment, nullptr);
  }
  static smart_ptr<I_ENode> Text(char16_t const* text) {
    return smart_ptr<I_ENode>(new ENode_Str(String(text)));
  }
  void Prepare(SqlEnvironment& environment, char16_t const* name, char16_t const* text) const {
    zsql::Node_Prepare node(String(name), Text(text));
    Run(node, environment);
  }
  void ExecuteNamed(SqlEnvironment& environment, char16_t const* name) const {
    zsql::Node_Execute node(String(name), nullptr);
    Run(node, environment);
  }
  uint32_t Records() const {
    return dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"t")))->get_RecordCount();
  }

  TempFolder mFolder;
  smart_ptr<zsql::I_SqlDatabase> mSql;
};

TEST_F(PreparedStatementTest, ANameIsDefinedOncePerEnvironmentAndRunsWithoutAddingToTheCount) {
  std::unique_ptr<SqlEnvironment> block = Environment();
  Prepare(*block, u"s1", u"INSERT INTO t VALUES (1)");
  EXPECT_EQ(ErrorOf([&] { Prepare(*block, u"s1", u"SELECT 1"); }),
            uint32_t{ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS});
  ExecuteNamed(*block, u"s1");
  ExecuteNamed(*block, u"s1");
  // The first statement of the name stayed; its counts are its own.
  EXPECT_EQ(Records(), 2u);
  EXPECT_EQ(block->mAffectedCount, 0u);
}

TEST_F(PreparedStatementTest, NamesAreFoundOutwardByTheDatabasesRuleForIdentifiers) {
  std::unique_ptr<SqlEnvironment> outer = Environment();
  Prepare(*outer, u"s1", u"INSERT INTO t VALUES (1)");
  SqlEnvironment inner(*outer);
  inner.mEnclosing = outer.get();
  // Identifiers compare without regard to case here.
  ExecuteNamed(inner, u"S1");
  EXPECT_EQ(Records(), 1u);
  // An inner name hides the outer one.
  Prepare(inner, u"s1", u"INSERT INTO t VALUES (2), (3)");
  ExecuteNamed(inner, u"s1");
  EXPECT_EQ(Records(), 3u);
  zsql::Node_DeallocatePrepare drop(String(u"s1"));
  Run(drop, inner);
  ExecuteNamed(inner, u"s1");
  EXPECT_EQ(Records(), 4u);
  Run(drop, inner);
  EXPECT_EQ(ErrorOf([&] { ExecuteNamed(inner, u"s1"); }), uint32_t{ERR_NAMED_SQLSTATEMENT_NOT_FOUND});
  EXPECT_EQ(ErrorOf([&] { Run(drop, inner); }), uint32_t{ERR_NAMED_SQLSTATEMENT_NOT_FOUND});
}

// With identifiers compared by code units, names that differ in case only
// are two statements, each found, run and dropped under its own name.
TEST_F(PreparedStatementTest, NamesDifferingInCaseAreTwoWhereIdentifiersKeepTheirCase) {
  Kernel().put_IdentsCaseSensitive(true);
  std::unique_ptr<SqlEnvironment> block = Environment();
  Prepare(*block, u"s1", u"INSERT INTO t VALUES (1)");
  Prepare(*block, u"S1", u"INSERT INTO t VALUES (2), (3)");
  ExecuteNamed(*block, u"S1");
  EXPECT_EQ(Records(), 2u);
  zsql::Node_DeallocatePrepare drop(String(u"s1"));
  Run(drop, *block);
  EXPECT_EQ(ErrorOf([&] { ExecuteNamed(*block, u"s1"); }), uint32_t{ERR_NAMED_SQLSTATEMENT_NOT_FOUND});
  ExecuteNamed(*block, u"S1");
  EXPECT_EQ(Records(), 4u);
}

TEST_F(PreparedStatementTest, EmptyNamesAndTextsAreRefused) {
  std::unique_ptr<SqlEnvironment> block = Environment();
  EXPECT_EQ(ErrorOf([&] { Prepare(*block, u"", u"SELECT 1"); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(ErrorOf([&] { Prepare(*block, u"s", u""); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(ErrorOf([&] { ExecuteNamed(*block, u""); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_FALSE(zsql::FindNamedStatement(*block, String(u"s")));
}

TEST_F(PreparedStatementTest, ExecuteImmediateLeavesItsResultAsTheStatements) {
  std::unique_ptr<SqlEnvironment> block = Environment();
  zsql::Node_ExecuteImmediate insert(Text(u"INSERT INTO t VALUES (5), (6)"), nullptr);
  Run(insert, *block);
  EXPECT_EQ(block->mAffectedCount, 2u);
  zsql::Node_ExecuteImmediate select(Text(u"SELECT id FROM t"), nullptr);
  Run(select, *block);
  ASSERT_TRUE(block->mResultCursor);
  EXPECT_EQ(block->mResultCursor->get_RecordCount(), 2u);
  // An empty text runs nothing and changes nothing.
  zsql::Node_ExecuteImmediate nothing(Text(u""), nullptr);
  Run(nothing, *block);
  EXPECT_TRUE(block->mResultCursor);
}

}  // namespace
}  // namespace tqr::test
