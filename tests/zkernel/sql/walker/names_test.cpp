// Names walked into field descriptors and name lists: plain, quoted,
// qualified, trigger rows, link paths and variables.
#include <antlr/CommonAST.hpp>
#include <antlr/RecognitionException.hpp>
#include <stdexcept>

#include "walker_fixture.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/constants/enode_text.h"

namespace tqr::zsql::test {
namespace names_test {
namespace {

class Names : public WalkerFixture {
 protected:
  ENode_Field_Desc& Column(std::string const& sql) {
    mNode = Expression(sql);
    auto* descriptor = As<ENode_Field_Desc>(mNode);
    if (!descriptor) throw std::runtime_error("no field descriptor for " + sql);
    return *descriptor;
  }
  static std::string Path(ENode_Field_Desc const& descriptor) {
    std::string path;
    if (ArrayOfPathNames const* names = descriptor.get_Path())
      for (uint32_t i = 1; i <= names->get_Count(); ++i)
        path += (i > 1 ? "," : "") + Utf8(names->get_ItemAt(i));
    return path;
  }

  ENodePtr mNode;
};

TEST_F(Names, ColumnReferencesOfEveryForm) {
  struct Case {
    char const* sql;
    char const* qualifier;
    char const* name;
    char const* path;  // null: no path
    uint32_t star;
  };
  Case const cases[] = {
      {"price", "", "price", nullptr, 0},     {"\"unit price\"", "", "unit price", nullptr, 0},
      {"`select`", "", "select", nullptr, 0}, {"t.price", "t", "price", nullptr, 0},
      {"@total", "", "@total", nullptr, 0},   {"c->*", "", "c", "", 1},
      {"c->x->y", "", "c", "x,y", 0},         {"t.c->*", "t", "c", "", 1},
      {"t.c->x->**", "t", "c", "x", 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENode_Field_Desc& descriptor = Column(c.sql);
    EXPECT_EQ(Utf8(descriptor.get_DescQualifier()), c.qualifier);
    EXPECT_EQ(Utf8(descriptor.get_Name()), c.name);
    if (c.path)
      EXPECT_EQ(Path(descriptor), c.path);
    else
      EXPECT_EQ(descriptor.get_Path(), nullptr);
    EXPECT_EQ(descriptor.get_DescriptorCount(), c.star);
    EXPECT_EQ(descriptor.get_Referencing(), kTriggerReferencing_None);
  }
}

TEST_F(Names, TriggerRowsByKeywordAndByTheAliasesOfATriggerBeingDefined) {
  EXPECT_EQ(Column("new.price").get_Referencing(), kTriggerReferencing_New);
  EXPECT_EQ(Column("old.price").get_Referencing(), kTriggerReferencing_Old);
  EXPECT_EQ(Utf8(Column("old.price").get_Name()), "price");

  mWalker.put_NewAlias("N");
  mWalker.put_OldAlias("o");
  EXPECT_EQ(Utf8(Column("n.price").get_DescQualifier()), "n") << "outside a trigger a table";
  mWalker.put_InTrigger(true);
  for (char const* sql : {"n.price", "N.price"}) {
    SCOPED_TRACE(sql);
    ENode_Field_Desc& row = Column(sql);
    EXPECT_EQ(row.get_Referencing(), kTriggerReferencing_New);
    EXPECT_EQ(Utf8(row.get_Name()), "price");
    EXPECT_TRUE(row.get_DescQualifier().isEmpty());
  }
  EXPECT_EQ(Column("O.price").get_Referencing(), kTriggerReferencing_Old);
  EXPECT_EQ(Column("t.price").get_Referencing(), kTriggerReferencing_None);
  EXPECT_EQ(Column("new.price").get_Referencing(), kTriggerReferencing_New);
}

TEST_F(Names, NameListsKeepTheirNamesInOrder) {
  auto columns = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.column_name_list(t); };
  ColumnNameListPtr list = Walk<ColumnNameListPtr>("a, \"b c\", d", &ZSQL_Parser::column_name_list, columns);
  ASSERT_EQ(list->get_Names().size(), 3u);
  EXPECT_EQ(Utf8(list->get_Names()[1]), "b c");
  auto tables = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.table_name_list(t); };
  TableNameListPtr names = Walk<TableNameListPtr>("t1, t2", &ZSQL_Parser::table_name_list, tables);
  ASSERT_EQ(names->get_Names().size(), 2u);
  EXPECT_EQ(Utf8(names->get_Names()[0]), "t1");
  auto variables = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.variable_name_list(t); };
  EXPECT_EQ(
      Walk<VariableNameListPtr>("@a, @b", &ZSQL_Parser::variable_name_list, variables)->get_Names().size(),
      2u);
  auto views = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.view_name_list(t); };
  EXPECT_EQ(Walk<ViewNameListPtr>("v", &ZSQL_Parser::view_name_list, views)->get_Names().size(), 1u);

  ArrayOfENodes fields;
  Walk<int>("a, b", &ZSQL_Parser::column_name_list, [&fields](ZSQL_TreeParser& w, antlr::RefAST t) {
    w.column_field_list(t, fields);
    return 0;
  });
  ASSERT_EQ(fields.get_Count(), 2u);
  EXPECT_EQ(Utf8(dynamic_cast<ENode_Field_Desc&>(*fields.get_ItemAt(2)).get_Name()), "b");
}

TEST_F(Names, TableDotColumnsAndNamesOrStrings) {
  auto one = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.table_dot_column(t); };
  ENodePtr column = Walk<ENodePtr>("t.c", &ZSQL_Parser::table_dot_column, one);
  EXPECT_EQ(Utf8(As<ENode_Field_Desc>(column)->get_DescQualifier()), "t");
  auto many = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.table_dot_column_list(t); };
  EXPECT_EQ(Walk<ENodeArrayPtr>("t.c, u.d", &ZSQL_Parser::table_dot_column_list, many)->get_Count(), 2u);

  auto nameOrString = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.name_or_string(t); };
  ENodePtr name = Walk<ENodePtr>("backup1", &ZSQL_Parser::simple_name, nameOrString);
  EXPECT_EQ(Utf8(As<ENode_Field_Desc>(name)->get_Name()), "backup1");
  ENodePtr text = Walk<ENodePtr>("'/a/b'", &ZSQL_Parser::literal, nameOrString);
  EXPECT_EQ(Utf8(As<ENode_Str>(text)->get_Text()), "/a/b");
  EXPECT_THROW(Walk<ENodePtr>("5", &ZSQL_Parser::literal, nameOrString), antlr::RecognitionException);
}

TEST_F(Names, AListTokenWithoutANameIsRefused) {
  antlr::RefAST list(new antlr::CommonAST());
  list->setType(ZSQL_Parser::NODE_COLUMN_NAME_LIST);
  EXPECT_THROW(mWalker.column_name_list(list), antlr::RecognitionException);
}

}  // namespace
}  // namespace names_test
}  // namespace tqr::zsql::test
