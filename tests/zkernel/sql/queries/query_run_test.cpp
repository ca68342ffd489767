// Queries without tables run on a database: their cursors' columns (names
// and types), their rows shaped by DISTINCT, ORDER BY and LIMIT, and the
// errors of their preparation.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "zkernel/sql/statements/sql_test_database.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql::test {
namespace {

class Queries : public ::testing::Test {
 protected:
  smart_ptr<I_Cursor> Select(std::u16string_view text, smart_ptr<Environment::BindValues> binds = nullptr) {
    return mDatabase->SqlSelect(String(text.data(), static_cast<int>(text.size())), kCursor_Server,
                                kLock_NoLocks, kDirection_Random, std::move(binds));
  }
  // "name:type" of each column.
  static std::vector<std::string> Columns(I_Cursor& cursor) {
    std::vector<std::string> out;
    for (uint16_t i = 1; i <= cursor.get_FieldCount(); ++i) {
      smart_ptr<I_Field> field = cursor.get_Field(i);
      out.push_back(std::string(field->get_Name().getBufferUtf8()) + ":" + std::to_string(field->get_Type()));
    }
    return out;
  }
  // Each row's values as text, "NULL" for NULL, joined by ",".
  static std::vector<std::string> Rows(I_Cursor& cursor) {
    std::vector<std::string> out;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
      std::string row;
      for (uint16_t i = 1; i <= cursor.get_FieldCount(); ++i) {
        smart_ptr<I_Field> field = cursor.get_Field(i);
        smart_ptr<I_Value> value = field->get_Value();
        std::ostringstream text;
        if (value->get_IsNull())
          text << "NULL";
        else if (field->get_Type() == kTypeDouble)
          text << value->get_Double();
        else
          text << value->get_String(-1).getBufferUtf8();
        row += (i > 1 ? "," : "") + text.str();
      }
      out.push_back(row);
    }
    return out;
  }

  SqlTestDatabase mDatabase;
};

TEST_F(Queries, ColumnsWithoutAnAliasAreNamedByPosition) {
  struct Case {
    std::u16string sql;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
  };
  std::string const llong = std::to_string(kTypeLLong);
  Case const cases[] = {
      {u"SELECT 1 AS a, 2", {"a:" + llong, "No_name2:" + llong}, {"1,2"}},
      {u"SELECT 1, 'x', 2.5",
       {"No_name1:" + llong, "No_name2:" + std::to_string(kTypeString),
        "No_name3:" + std::to_string(kTypeDouble)},
       {"1,x,2.5"}},
      {u"select 'a' as 'b', null as n",
       {"b:" + std::to_string(kTypeString), "n:" + std::to_string(kTypeLong)},
       {"a,NULL"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8()));
    smart_ptr<I_Cursor> cursor = Select(c.sql);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(Columns(*cursor), c.columns);
    EXPECT_EQ(cursor->get_RecordCount(), 1u);
    EXPECT_EQ(Rows(*cursor), c.rows);
  }
}

TEST_F(Queries, EveryResultIsOrderedAndCut) {
  struct Case {
    std::u16string sql;
    std::vector<std::string> rows;
  } const cases[] = {
      {u"VALUES (3), (1), (2)", {"3", "1", "2"}},
      {u"VALUES (3), (1), (2) ORDER BY 1 LIMIT 1", {"1"}},
      {u"VALUES (3), (1), (2) ORDER BY 1 DESC", {"3", "2", "1"}},
      {u"VALUES (1, 'x'), (2, 'y') ORDER BY 2 DESC LIMIT 1 OFFSET 1", {"1,x"}},
      {u"VALUES (1, 'x'), (2, 'y'), (3, 'z') LIMIT 1, 2", {"2,y", "3,z"}},
      {u"SELECT 5 AS a ORDER BY a LIMIT 3", {"5"}},
      {u"SELECT 5 LIMIT 1 OFFSET 1", {}},
      {u"SELECT DISTINCT 1", {"1"}},
      // A NULL in the first row does not type its column.
      {u"VALUES (1, NULL), (2, 'b')", {"1,NULL", "2,b"}},
      {u"VALUES ('b'), (NULL) ORDER BY 1", {"NULL", "b"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8()));
    smart_ptr<I_Cursor> cursor = Select(c.sql);
    ASSERT_TRUE(cursor) << "no cursor";
    EXPECT_EQ(Rows(*cursor), c.rows);
  }
}

TEST_F(Queries, AResultCutToNoRowsKeepsItsColumns) {
  std::string const llong = std::to_string(kTypeLLong);
  for (std::u16string_view sql : {u"VALUES (1, 'x') LIMIT 0", u"SELECT 1 AS n, 'x' LIMIT 5 OFFSET 1"}) {
    SCOPED_TRACE(std::string(String(sql.data(), static_cast<int>(sql.size())).getBufferUtf8()));
    smart_ptr<I_Cursor> cursor = Select(sql);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->get_FieldCount(), 2u);
    EXPECT_EQ(cursor->get_RecordCount(), 0u);
    EXPECT_FALSE(cursor->FirstRecord());
  }
  smart_ptr<I_Cursor> named = Select(u"SELECT 1 AS n, 'x' LIMIT 0");
  EXPECT_EQ(Columns(*named),
            (std::vector<std::string>{"n:" + llong, "No_name2:" + std::to_string(kTypeString)}));
}

TEST_F(Queries, PreparationErrorsNameWhatIsWrong) {
  struct Case {
    std::u16string sql;
    uint32_t code;
    char const* message;
  } const cases[] = {
      {u"SELECT ?", ERR_TOO_FEW_BINDING_PARAM, "It's too few binding params."},
      {u"SELECT NoSuchFn(1)", ERR_METHOD_NOT_FOUND, "Function \"NoSuchFn\" is not found."},
      {u"VALUES (1) ORDER BY 2", ERR_FIELD_NOT_FOUND, "Field \"2\" does not exist."},
      {u"SELECT 1 AS a ORDER BY b", ERR_FIELD_NOT_FOUND, "Field \"b\" does not exist."},
      {u"SELECT 1 FOR REPORT p.r", ERR_PROJECT_NOT_FOUND, "Project \"p\" not found."},
      {u"SELECT 1 FOR REPORT p.r AS png", ERR_FEATURE_NOT_SUPPORTED,
       "\"Report format is not available\" is not supported."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8()));
    try {
      Select(c.sql);
      ADD_FAILURE() << "ran";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()), c.message);
    }
  }
}

TEST_F(Queries, BindsAndOperatorsEvaluate) {
  struct Case {
    std::u16string sql;
    std::vector<std::string> rows;
  } const cases[] = {
      {u"SELECT ? * 2, ? || 'b'", {"42,ab"}},
      {u"SELECT CASE WHEN ? > 20 THEN 'big' ELSE 'small' END", {"big"}},
      {u"SELECT IF(? BETWEEN 1 AND 30, 1, 0), ? IN (1, 2, 'a')", {"1,1"}},
      {u"SELECT CAST(? AS VARCHAR(10)) LIKE '2%'", {"1"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8()));
    smart_ptr<I_Cursor> cursor = Select(c.sql, Binds({LongValue(21), StringValue(u"a")}));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(Rows(*cursor), c.rows);
  }
}

}  // namespace
}  // namespace tqr::zsql::test
