// What SQL cannot show of views: a view keeps its compiled definition and
// the tables it reads; one loaded from the files is parsed from its text at
// its first use and not again; the statements print as they were written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printed_statement.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/objects/view.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {
namespace {

// An instead-of trigger of a view, known by its name alone.
class ViewTrigger final : public UnknownJoined<UnknownImpl<I_Trigger>, Goods_Imp> {
 public:
  ViewTrigger(char16_t const* name, uint16_t events) : mName(name), mEvents(events) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {
        {1, FaceOffset<I_Trigger>(this)}, {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)}, {0, 0}};
    return table;
  }
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return kTriggeredTime_InsteadOf; }
  uint16_t get_TriggeredEvents() const override { return mEvents; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_View; }
  smart_ptr<I_Table> get_Table() const override { return {}; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }
  // Moves from its view to another, as the SQL layer's triggers do.
  void put_View(smart_ptr<I_View> view) override {
    if (mView) mView->RemoveTrigger(*this);
    mView = view;
    if (mView) mView->AddTrigger(*this);
  }

 private:
  String mName;
  uint16_t mEvents;
  smart_ptr<I_View> mView;
};

class Views : public DefinitionsTest {
 protected:
  View* ViewNamed(char16_t const* name) const {
    return dynamic_cast<View*>(Kernel().get_View(String(name)).get());
  }
  std::vector<int32_t> Values(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(String(sql.c_str()));
    std::vector<int32_t> out;
    if (!cursor) return out;
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      out.push_back(cursor->get_Field(1)->get_Value()->get_Long());
    return out;
  }
};

TEST_F(Views, KeepTheirDefinitionAndWhatTheyRead) {
  Run("CREATE TABLE t (n LONG)");
  Run("INSERT INTO t VALUES (1), (2), (3)");
  Run("CREATE VIEW v (m) AS SELECT n FROM t WHERE n > 1");
  View* view = ViewNamed(u"v");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->get_SqlNode());
  EXPECT_EQ(view->get_UsedCount(), 1u);
  EXPECT_EQ(std::string(view->get_Text().getBufferUtf8()),
            "CREATE VIEW v (m) AS SELECT n FROM t WHERE n > 1");
  // The table a view reads stays while the view does.
  EXPECT_THROW(Run("DROP TABLE t"), xException);
  EXPECT_EQ(Values("SELECT m FROM v ORDER BY m"), (std::vector<int32_t>{2, 3}));
}

TEST_F(Views, RecordTheTablesOfTheirOperandsAndSubqueries) {
  Run("CREATE TABLE a (n LONG); CREATE TABLE b (n LONG); CREATE TABLE c (n LONG)");
  struct Case {
    char const* sql;
    char16_t const* view;
    size_t used;
  };
  Case const cases[] = {
      {"CREATE VIEW u AS SELECT n FROM a UNION SELECT n FROM b", u"u", 2},
      {"CREATE VIEW d AS SELECT n FROM (SELECT n FROM c) x", u"d", 1},
      // Over a view: the view, and what that view reads.
      {"CREATE VIEW e AS SELECT n FROM u EXCEPT SELECT n FROM (SELECT n FROM c) x", u"e", 4},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    Run(c.sql);
    View* view = ViewNamed(c.view);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_UsedCount(), c.used);
  }
}

TEST_F(Views, LoadedFromTheFilesAreParsedAtTheirFirstUseOnce) {
  Run("CREATE TABLE t (n LONG)");
  Run("INSERT INTO t VALUES (1), (2), (3)");
  Run("CREATE VIEW v (m) AS SELECT n FROM t WHERE n > 1");
  Run("CREATE VIEW w AS SELECT m FROM v WHERE m < 3");
  Reopen();
  View* v = ViewNamed(u"v");
  View* w = ViewNamed(u"w");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(v->get_SqlNode());
  EXPECT_FALSE(w->get_SqlNode());

  EXPECT_EQ(Values("SELECT m FROM w"), (std::vector<int32_t>{2}));
  smart_ptr<I_SqlNode> kept = v->get_SqlNode();
  ASSERT_TRUE(kept);
  ASSERT_TRUE(w->get_SqlNode());
  EXPECT_EQ(v->get_UsedCount(), 1u);
  // v and the table v reads.
  EXPECT_EQ(w->get_UsedCount(), 2u);
  EXPECT_EQ(Values("SELECT m FROM v ORDER BY m DESC"), (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(v->get_SqlNode().get(), kept.get());
}

// Not compiled until their first use, views loaded from the files still
// keep the tables they read, in FROM or in a subquery, from being dropped.
TEST_F(Views, LoadedFromTheFilesKeepWhatTheyReadFromBeingDropped) {
  Run("CREATE TABLE t (n LONG); CREATE TABLE u (n LONG); CREATE TABLE unread (n LONG)");
  Run("INSERT INTO t VALUES (1), (2); INSERT INTO u VALUES (2)");
  Run("CREATE VIEW v AS SELECT n FROM t WHERE n IN (SELECT n FROM u)");
  Reopen();
  ASSERT_NE(ViewNamed(u"v"), nullptr);
  EXPECT_FALSE(ViewNamed(u"v")->get_HasCompiledQuery());
  for (char const* drop : {"DROP TABLE t", "DROP TABLE u"}) {
    SCOPED_TRACE(drop);
    EXPECT_THROW(Run(drop), xException);
  }
  Run("DROP TABLE unread");
  EXPECT_EQ(Values("SELECT n FROM v"), (std::vector<int32_t>{2}));
}

// The check of a drop prepares those views for what they read and runs no
// row of theirs: one whose query in FROM, or a view it reads, fails on the
// rows held now still keeps its table, and reading it still fails.
TEST_F(Views, LoadedFromTheFilesKeepTheirTablesWhateverTheRowsHold) {
  Run("CREATE TABLE t (v VARCHAR(10)); CREATE TABLE u (n LONG)");
  Run("INSERT INTO t VALUES ('2024-01-02'); INSERT INTO u VALUES (1)");
  Run("CREATE VIEW raising AS SELECT CAST(v AS DATE) AS d FROM t");
  Run("CREATE VIEW derived AS SELECT * FROM (SELECT CAST(v AS DATE) AS d FROM t) q");
  Run("CREATE VIEW over_raising AS SELECT * FROM raising CROSS JOIN u");
  Run("INSERT INTO t VALUES ('x')");
  Reopen();
  auto codeOf = [this](std::string const& sql) -> uint32_t {
    try {
      Run(sql);
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  };
  for (char const* drop : {"DROP TABLE t", "DROP TABLE u"}) {
    SCOPED_TRACE(drop);
    EXPECT_EQ(codeOf(drop), static_cast<uint32_t>(ERR_TABLE_IN_USE));
  }
  for (char const* read : {"SELECT * FROM derived", "SELECT * FROM over_raising"}) {
    SCOPED_TRACE(read);
    EXPECT_EQ(codeOf(read), static_cast<uint32_t>(ERR_DATE_VALUE_NOT_MATCH_FORMAT));
  }
  ASSERT_NE(Table(u"t"), nullptr);
  ASSERT_NE(Table(u"u"), nullptr);
}

// Told its columns after a reopen, a view parsed from its text runs no row:
// its query in FROM failing on the rows held now fails none of it.
TEST_F(Views, LoadedFromTheFilesTellTheirFieldCountWhateverTheRowsHold) {
  Run("CREATE TABLE t (v VARCHAR(10))");
  Run("INSERT INTO t VALUES ('2024-01-02')");
  Run("CREATE VIEW derived AS SELECT d, v FROM (SELECT CAST(v AS DATE) AS d, v FROM t) q");
  Run("INSERT INTO t VALUES ('x')");
  Reopen();
  EXPECT_EQ(Values("GET PROPERTY FieldCount OF TABLE derived"), (std::vector<int32_t>{2}));
  EXPECT_THROW(Values("SELECT d FROM derived"), xException);
}

// Parsed from its text after a reopen, a view tells the columns of its
// result, as SHOW TABLES does; one that reads a column dropped since counts
// none and still answers its other properties.
TEST_F(Views, LoadedFromTheFilesCountTheColumnsOfTheirResult) {
  Run("CREATE TABLE t (a LONG, b LONG, c LONG)");
  Run("CREATE TABLE u (x LONG, y LONG)");
  Run("CREATE VIEW star AS SELECT * FROM t");
  Run("CREATE VIEW qualified AS SELECT t.*, u.y FROM t JOIN u ON t.a = u.x");
  Run("CREATE VIEW unioned AS SELECT * FROM t UNION SELECT x, y, x FROM u");
  Run("CREATE VIEW nested AS SELECT * FROM star");
  Run("CREATE TABLE gone (k LONG, w LONG)");
  Run("CREATE VIEW stale AS SELECT k, w FROM gone");
  Run("ALTER TABLE gone DROP COLUMN w");
  Reopen();
  struct Case {
    char const* view;
    int32_t columns;
  };
  for (Case const& expected :
       {Case{"star", 3}, Case{"qualified", 4}, Case{"unioned", 3}, Case{"nested", 3}, Case{"stale", 0}}) {
    SCOPED_TRACE(expected.view);
    std::string const view = expected.view;
    EXPECT_EQ(Values("GET PROPERTY FieldCount OF TABLE " + view), (std::vector<int32_t>{expected.columns}));
    EXPECT_EQ(Values("SELECT fld_field_count FROM (SHOW TABLES) AS x WHERE fld_name = '" + view + "'"),
              (std::vector<int32_t>{expected.columns}));
  }
  EXPECT_EQ(Values("GET PROPERTY TriggerCount OF TABLE stale"), (std::vector<int32_t>{0}));
}

TEST_F(Views, AlterKeepsTheInsteadOfTriggersReplaceDoesNot) {
  Run("CREATE TABLE t (n LONG)");
  for (char const* replacing : {"ALTER VIEW v AS SELECT n FROM t WHERE n > 0",
                                "CREATE OR REPLACE VIEW v AS SELECT n FROM t WHERE n > 1"}) {
    SCOPED_TRACE(replacing);
    Run("CREATE VIEW v AS SELECT n FROM t");
    smart_ptr<ViewTrigger> both(new ViewTrigger(u"both", kTriggerEvent_Insert | kTriggerEvent_Update));
    smart_ptr<ViewTrigger> gone(new ViewTrigger(u"gone", kTriggerEvent_Delete));
    both->put_View(Kernel().get_View(String(u"v")));
    gone->put_View(Kernel().get_View(String(u"v")));
    Run(replacing);
    View* view = ViewNamed(u"v");
    ASSERT_NE(view, nullptr);
    bool const alter = std::string(replacing).rfind("ALTER", 0) == 0;
    EXPECT_EQ(view->get_TriggerCount(), alter ? 3u : 0u);
    EXPECT_EQ(view->get_Trigger(kTriggerEvent_Update).get(),
              alter ? static_cast<I_Trigger*>(both.get()) : nullptr);
    EXPECT_EQ(view->get_Trigger(kTriggerEvent_Delete).get(),
              alter ? static_cast<I_Trigger*>(gone.get()) : nullptr);
    Run("DROP VIEW v");
  }
}

TEST_F(Views, AlterKeepsTheirPropertiesAcrossAReopen) {
  Run("CREATE TABLE t (n LONG)");
  Run("CREATE VIEW v AS SELECT n FROM t");
  std::string const longNote(600, 'z');
  Run("SET PROPERTY Note OF TABLE v TO 'kept'");
  Run("SET PROPERTY Remark OF TABLE v TO '" + longNote + "'");
  // Altered once before the first reopen and once after it, from the
  // properties read back.
  for (char const* alter :
       {"ALTER VIEW v AS SELECT n FROM t WHERE n > 0", "ALTER VIEW v AS SELECT n FROM t"}) {
    SCOPED_TRACE(alter);
    Run(alter);
    Reopen();
    smart_ptr<zsql::I_Cursor> cursor =
        mConnection->SqlSelect(String(u"GET PROPERTY Note, Remark, PropertyCount, \"Text\" OF TABLE v"));
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->FirstRecord());
    EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_String(), String(u"kept"));
    EXPECT_EQ(cursor->get_Field(2)->get_Value()->get_String(), String(longNote.c_str()));
    EXPECT_EQ(cursor->get_Field(3)->get_Value()->get_Long(), 2);
    std::string const text(cursor->get_Field(4)->get_Value()->get_String().getBufferUtf8());
    EXPECT_NE(text.find(std::string(alter).substr(6)), std::string::npos) << text;
  }
}

std::string Printed(char const* sql) {
  return PrintedStatement(sql);
}

TEST_F(Views, StatementsPrintAsWritten) {
  struct Case {
    char const* sql;
    std::vector<char const*> lines;  // in this order
  };
  Case const cases[] = {
      {"CREATE OR REPLACE TEMPORARY VIEW v IF NOT EXISTS (a) AS SELECT 1",
       {"View", "IfNotExists = 1", "on replace = 1", "temporary = 1", "\tv\n", "a", "Query"}},
      {"ALTER VIEW v AS VALUES (1)", {"View", "on replace = 1", "\tv\n", "QueryValues"}},
      {"DROP VIEW IF EXISTS a, b RESTRICT", {"DropView", "if exists = 1", "DropBehaviour = 1", "a", "b"}},
      {"DROP VIEW a", {"DropView", "DropBehaviour = 0", "a"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string const text = Printed(c.sql);
    size_t at = 0;
    for (char const* line : c.lines) {
      size_t const found = text.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
      at = found;
    }
  }
}

}  // namespace
}  // namespace tqr::test
