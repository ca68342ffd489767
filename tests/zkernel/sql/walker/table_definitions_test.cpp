// The table-definition statements as the walker builds them: CREATE TABLE's
// flags, column definitions and constraints (with their names, levels,
// styles and key lengths), CREATE INDEX as ALTER TABLE ADD CONSTRAINT, DROP
// INDEX as ALTER TABLE DROP INDEX.
#include <string>
#include <vector>

#include "walker_fixture.h"
#include "zkernel/sql/definitions/create_table.h"
#include "zkernel/sql/definitions/index_actions.h"
#include "zkernel/sql/definitions/key_constraints.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr::zsql::test {
namespace {

class TableDefinitions : public WalkerFixture {
 protected:
  smart_ptr<I_SqlNode> Statement(std::string const& sql) {
    StatementArrayPtr nodes = Walk<StatementArrayPtr>(
        sql, &ZSQL_Parser::statements, [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.statements(t); });
    EXPECT_EQ(nodes->get_Count(), 1u);
    return nodes->get_Count() == 1 ? nodes->get_ItemAt(1) : nullptr;
  }
  Node_TabledDef& Table(std::string const& sql) {
    mNode = Statement(sql);
    auto* table = dynamic_cast<Node_TabledDef*>(mNode.get());
    if (!table) throw std::runtime_error("no CREATE TABLE node for " + sql);
    return *table;
  }
  Node_AlterTable& Alter(std::string const& sql) {
    mNode = Statement(sql);
    auto* alter = dynamic_cast<Node_AlterTable*>(mNode.get());
    if (!alter) throw std::runtime_error("no ALTER TABLE node for " + sql);
    return *alter;
  }

  smart_ptr<I_SqlNode> mNode;
};

// A constraint as a line: kind, name, level, style, then column(length)s.
std::string Describe(Node_Tbl_Constraint const& constraint) {
  std::string out;
  switch (constraint.get_Kind()) {
    case kConstraint_PrimaryKey:
      out = "primary";
      break;
    case kConstraint_Unique:
      out = "unique";
      break;
    case kConstraint_Index:
      out = "index";
      break;
    default:
      out = "other";
      break;
  }
  out += " '" + Utf8(constraint.get_Name()) + "' level " + std::to_string(constraint.get_Level());
  auto const* key = dynamic_cast<Node_Tbl_Constraint_Key const*>(&constraint);
  if (!key) return out;
  out += " style " + std::to_string(key->get_IndexStyle());
  IndexColumn_List const* columns = key->get_Columns();
  for (size_t i = 0; columns && i < columns->get_Names().size(); ++i)
    out += " " + Utf8(columns->get_Names()[i]) + "(" + std::to_string(columns->get_Lengths()[i]) + ")";
  return out;
}

std::vector<std::string> Describe(ConstraintList const& constraints) {
  std::vector<std::string> out;
  for (uint32_t i = 1; i <= constraints.get_Count(); ++i) out.push_back(Describe(*constraints.get_ItemAt(i)));
  return out;
}

struct FlagsCase {
  char const* sql;
  int32_t location;
  bool ram;
  bool system;
  int32_t onCommit;
  bool ifNotExists;
  bool orReplace;
};

TEST_F(TableDefinitions, TheStatementsFlagsAreCollected) {
  FlagsCase const cases[] = {
      {"create table t (a long)", 0, false, false, 0, false, false},
      {"create temporary table t (a long)", 1, false, false, 0, false, false},
      {"create local temporary table t (a long) on commit delete rows", 1, false, false, 1, false, false},
      {"create global temporary table t (a long) on commit preserve rows", 2, false, false, 2, false, false},
      {"create ram table if not exists t (a long)", 0, true, false, 0, true, false},
      {"create system table t (a long)", 0, false, true, 0, false, false},
      {"create or replace table t (a long)", 0, false, false, 0, false, true},
  };
  for (FlagsCase const& c : cases) {
    SCOPED_TRACE(c.sql);
    Node_TabledDef& table = Table(c.sql);
    EXPECT_EQ(Utf8(table.get_Name()), "t");
    EXPECT_EQ(table.get_Location(), c.location);
    EXPECT_EQ(table.get_OnRam(), c.ram);
    EXPECT_EQ(table.get_System(), c.system);
    EXPECT_EQ(table.get_OnCommit(), c.onCommit);
    EXPECT_EQ(table.get_IfNotExists(), c.ifNotExists);
    EXPECT_EQ(table.get_OrReplace(), c.orReplace);
  }
}

TEST_F(TableDefinitions, ColumnOptionsStayWithTheColumnOrBecomeConstraintsInOrder) {
  Node_TabledDef& table = Table(
      "create table t (id long not null unique, name varchar(100) default 'x' default 'y', "
      "c long constraint pk primary key, d long indexed, e text words hash compressed auto_increment, "
      "f long null)");
  ASSERT_EQ(table.get_Fields().get_Count(), 6u);
  Node_FieldDef const& id = *table.get_Fields().get_ItemAt(1);
  EXPECT_EQ(Utf8(id.get_Name()), "id");
  EXPECT_TRUE(id.mNotNull);
  EXPECT_EQ(id.get_Type()->mDataType, 8u);
  Node_FieldDef const& name = *table.get_Fields().get_ItemAt(2);
  EXPECT_EQ(name.get_Type()->mLength, 100u);
  ASSERT_TRUE(name.mDefault);
  EXPECT_EQ(Utf8(name.mDefault->get_String(0, -1)), "y");
  Node_FieldDef const& e = *table.get_Fields().get_ItemAt(5);
  EXPECT_TRUE(e.mWords && e.mHashed && e.mCompressed && e.mAutoIncrement);
  EXPECT_FALSE(e.mNotNull);
  EXPECT_FALSE(table.get_Fields().get_ItemAt(6)->mNotNull);
  EXPECT_EQ(Describe(table.get_Constraints()),
            (std::vector<std::string>{"unique '' level 0 style 0 id(0)", "primary 'pk' level 1 style 0 c(0)",
                                      "index '' level 0 style 0 d(0)"}));
}

TEST_F(TableDefinitions, TableConstraintsTakeTheirNamesStylesAndKeyLengths) {
  Node_TabledDef& table = Table(
      "create table t (a long, name varchar(40), city varchar(40), primary key (a, name), "
      "constraint c1 unique u1 (a), constraint ix index using hash (name(10), city), "
      "unique using default (city), key (a))");
  EXPECT_EQ(
      Describe(table.get_Constraints()),
      (std::vector<std::string>{"primary '' level 1 style 0 a(0) name(0)", "unique 'u1' level 0 style 0 a(0)",
                                "index 'ix' level 0 style 2 name(10) city(0)",
                                "unique '' level 0 style 1 city(0)", "index '' level 0 style 0 a(0)"}));
}

TEST_F(TableDefinitions, TheNodesDumpWhatTheStatementSaid) {
  struct DumpCase {
    char const* sql;
    char const* dump;
  };
  DumpCase const cases[] = {
      {"create temporary table if not exists t (a long not null default 1, unique (a))",
       "CREATE TABLE\n\tt\n\tLocation = "
       "1\n\tcolumn_definition\n\t\ta\n\t\tENode_TypeDef\n\t\tPRDEFINED_TYPE\n"
       "\t\tDataType = 8\n\t\tENode_UInt( 1 )\n\t\tmNotNull = 1\n\tTable_Constraint\n\t\tUnique_Constraint\n"
       "\t\t\tIndexColumn_List and LengthList\n\t\t\t\ta\n\t\t\t\t0\n\tIfNotExists = 1\n"},
      {"create index i on t (a)",
       "Alter_Table\n\tt\n\tAddConstraints\n\t\tTable_Constraint\n\t\t\ti\n\t\t\tIndex_Constraint\n"
       "\t\t\t\tIndexColumn_List and LengthList\n\t\t\t\t\ta\n\t\t\t\t\t0\n"},
      {"drop index i on t", "Alter_Table\n\tt\n\tDrop Index\n\t\ti\n"},
  };
  for (DumpCase const& c : cases) {
    SCOPED_TRACE(c.sql);
    smart_ptr<I_SqlNode> node = Statement(c.sql);
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    PrintParsedNode(*stream, node.get());
    EXPECT_EQ(Utf8(text), c.dump);
  }
}

TEST_F(TableDefinitions, AListOfConstraintsAloneIsATable) {
  Node_TabledDef& table = Table("create table t (primary key (a))");
  EXPECT_EQ(table.get_Fields().get_Count(), 0u);
  EXPECT_EQ(table.get_Constraints().get_Count(), 1u);
  EXPECT_EQ(Table("create table t (a long)").get_Constraints().get_Count(), 0u);
}

TEST_F(TableDefinitions, CreateIndexIsAlterTableWithOneConstraintNamedAsTheIndex) {
  struct IndexCase {
    char const* sql;
    char const* constraint;
  };
  IndexCase const cases[] = {
      {"create index i on t (a)", "index 'i' level 0 style 0 a(0)"},
      {"create unique index u on t (a, b(4))", "unique 'u' level 0 style 0 a(0) b(4)"},
      {"create index h on t using hash (a)", "index 'h' level 0 style 2 a(0)"},
      // The same statement as the first.
      {"alter table t add constraint i index (a)", "index 'i' level 0 style 0 a(0)"},
  };
  for (IndexCase const& c : cases) {
    SCOPED_TRACE(c.sql);
    Node_AlterTable& alter = Alter(c.sql);
    EXPECT_EQ(Utf8(alter.get_Name()), "t");
    ASSERT_EQ(alter.get_Actions().get_Count(), 1u);
    auto* add = dynamic_cast<Node_Alter_AddConstraints*>(alter.get_Actions().get_ItemAt(1).get());
    ASSERT_TRUE(add);
    EXPECT_EQ(Describe(add->get_Constraints()), std::vector<std::string>{c.constraint});
  }
}

TEST_F(TableDefinitions, DropIndexIsAlterTableDropIndex) {
  for (char const* sql : {"drop index i on t", "alter table t drop index i"}) {
    SCOPED_TRACE(sql);
    Node_AlterTable& alter = Alter(sql);
    EXPECT_EQ(Utf8(alter.get_Name()), "t");
    ASSERT_EQ(alter.get_Actions().get_Count(), 1u);
    auto* drop = dynamic_cast<Node_Alter_DropIndex*>(alter.get_Actions().get_ItemAt(1).get());
    ASSERT_TRUE(drop);
    EXPECT_EQ(Utf8(drop->get_Name()), "i");
  }
  Node_AlterTable& two = Alter("alter table t drop index i, add unique (a), add index j (b)");
  EXPECT_EQ(two.get_Actions().get_Count(), 3u);
}

TEST_F(TableDefinitions, AStatementCopiedForAnotherRunIsADeepCopy) {
  Node_TabledDef& table = Table("create table t (a long default 1, b long, unique (a, b))");
  smart_ptr<I_SqlNode> copy = table.CloneSqlNode();
  auto* cloned = dynamic_cast<Node_TabledDef*>(copy.get());
  ASSERT_TRUE(cloned);
  EXPECT_NE(cloned, &table);
  ASSERT_EQ(cloned->get_Fields().get_Count(), 2u);
  EXPECT_NE(cloned->get_Fields().get_ItemAt(1).get(), table.get_Fields().get_ItemAt(1).get());
  EXPECT_NE(cloned->get_Fields().get_ItemAt(1)->mDefault.get(),
            table.get_Fields().get_ItemAt(1)->mDefault.get());
  EXPECT_NE(cloned->get_Constraints().get_ItemAt(1).get(), table.get_Constraints().get_ItemAt(1).get());
  EXPECT_EQ(Describe(cloned->get_Constraints()), Describe(table.get_Constraints()));
}

TEST_F(TableDefinitions, EveryFormWalksIntoItsNode) {
  struct WalkedCase {
    char const* sql;
    // The first line of the node's print.
    char const* title;
  };
  WalkedCase const cases[] = {
      {"create table t as select 1", "CREATE TABLE FROM SELECT-statement"},
      {"create or replace table t (a long references u (id))", "CREATE TABLE"},
      {"create table t (a long, foreign key (a) references u (id) on delete cascade)", "CREATE TABLE"},
      {"create table t (a long check (a > 0))", "CREATE TABLE"},
      {"create table t (a long, constraint c check (a > 0))", "CREATE TABLE"},
      {"create table t (a long method('1'), b long default method('1'))", "CREATE TABLE"},
      {"create fts index f on t (a) with language 'en'", "Create FTS Index"},
      {"drop table if exists t restrict", "DropTable"},
      {"alter table t add b long", "Alter_Table"},
      {"alter table t add column (b long, c long)", "Alter_Table"},
      {"alter table t rename u", "Alter_Table"},
      {"alter table t alter a set default 1", "Alter_Table"},
      {"alter table t drop primary key", "Alter_Table"},
      {"alter table t change a b long", "Alter_Table"},
      {"alter table t modify a long", "Alter_Table"},
  };
  for (WalkedCase const& c : cases) {
    SCOPED_TRACE(c.sql);
    smart_ptr<I_SqlNode> node = Statement(c.sql);
    ASSERT_TRUE(node);
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    PrintParsedNode(*stream, node.get());
    EXPECT_EQ(Utf8(text).rfind(c.title, 0), 0u) << Utf8(text);
  }
}

}  // namespace
}  // namespace tqr::zsql::test
