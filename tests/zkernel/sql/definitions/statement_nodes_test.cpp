// The nodes the table statements parse into: the forms that are one
// statement print alike, and a statement kept for later runs clones whole,
// its foreign keys pointing at their own cloned constraints.
#include <gtest/gtest.h>

#include <string>

#include "support/printed_statement.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/sql/definitions/create_table.h"
#include "zkernel/sql/definitions/reference_constraint.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr::test {
namespace {

smart_ptr<zsql::I_SqlNode> Parsed(char const* sql) {
  zsql::SqlParser parser;
  return parser.ParseSingleCommand(nullptr, String(sql));
}

std::string Printed(zsql::I_SqlNode* node) {
  return PrintedNode(node);
}

TEST(TableStatementNodes, TheFormsOfOneStatementPrintAlike) {
  struct Case {
    char const* one;
    char const* other;
  } const cases[] = {
      {"CREATE INDEX i ON t (a)", "ALTER TABLE t ADD CONSTRAINT i INDEX (a)"},
      {"CREATE UNIQUE INDEX i ON t (a, b)", "ALTER TABLE t ADD CONSTRAINT i UNIQUE (a, b)"},
      {"CREATE INDEX i ON t USING HASH (a)", "ALTER TABLE t ADD INDEX i USING HASH (a)"},
      {"DROP INDEX i ON t", "ALTER TABLE t DROP INDEX i"},
      {"DROP TABLE t", "DROP TABLE t CASCADE"},
      {"ALTER TABLE t RENAME AS u", "ALTER TABLE t RENAME u"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.one);
    std::string const one = Printed(Parsed(c.one).get());
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, Printed(Parsed(c.other).get()));
  }
  EXPECT_NE(Printed(Parsed("DROP TABLE t").get()), Printed(Parsed("DROP TABLE t RESTRICT").get()));
}

class ClonedTableStatements : public DefinitionsTest {
 protected:
  // Prepares and runs the node on the test's database.
  void RunNode(smart_ptr<zsql::I_SqlNode> node, char const* text) {
    auto* database =
        static_cast<zsql::I_SqlDatabaseEx*>(mSql->QueryInterface(zsql::I_SqlDatabaseEx::kInterfaceId));
    ASSERT_NE(database, nullptr);
    zsql::SqlEnvironment environment(database, String(text), nullptr, nullptr);
    environment.mNode = std::move(node);
    environment.Prepare();
    environment.Execute();
  }
};

TEST_F(ClonedTableStatements, AClonedForeignKeyPointsAtItsOwnConstraint) {
  char const* const text =
      "CREATE TABLE c (id LONG UNIQUE, pid LONG, parent LONG REFERENCES c (id), "
      "CONSTRAINT fk FOREIGN KEY (pid) REFERENCES p (id))";
  smart_ptr<zsql::SqlTreeCloneProducer> producer;
  {
    // The parsed tree goes before any copy runs.
    smart_ptr<zsql::I_SqlNode> source = Parsed(text);
    producer = zsql::SqlTreeCloneProducer::MakeProducer(true, source);
  }
  smart_ptr<zsql::I_SqlNode> copy = producer->CloneTree();
  auto* table = dynamic_cast<zsql::Node_TabledDef*>(copy.get());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->get_Constraints().get_Count(), 3u);
  for (uint32_t i = 2; i <= 3; ++i) {
    SCOPED_TRACE(i);
    auto* reference =
        dynamic_cast<zsql::Node_Tbl_Constraint_Reference*>(table->get_Constraints().get_ItemAt(i).get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->get_ReferencesClause()->get_Owner(), reference);
  }
  Run("CREATE TABLE p (id LONG PRIMARY KEY)");
  // Two runs of two copies make the same table.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    RunNode(run == 1 ? copy : producer->CloneTree(), text);
    I_TableEx* made = Table(u"c");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(Constraints(*made).get_ConstraintByName(String(u"fk")), nullptr);
    EXPECT_NE(Constraints(*made).get_ConstraintByName(String(u"FK_c_parent")), nullptr);
    Run("DROP TABLE c");
  }
}

}  // namespace
}  // namespace tqr::test
