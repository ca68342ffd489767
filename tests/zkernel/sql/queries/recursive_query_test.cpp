// Queries over binary links, which SQL cannot declare yet: the records a
// recursive query reaches from one record or from a condition, the bounds,
// the result's columns, the errors of a link that is missing or joins two
// tables, and the pairs of LINK name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/statements/sql_test_database.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql::test {
namespace {

class RecursiveQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    Exec(u"CREATE TABLE T (n LONG); CREATE TABLE U (n LONG)");
    Exec(u"INSERT INTO T VALUES (10), (20), (30), (40), (50)");
    Exec(u"INSERT INTO U VALUES (1)");
    // 1 -> 2 -> 3 -> 1 is a circle; 2 -> 4; 5 stands alone.
    smart_ptr<I_Link> tree = MakeLink(u"tree", u"T", u"T");
    for (std::pair<uint32_t, uint32_t> pair : {std::pair{1u, 2u}, {2u, 3u}, {3u, 1u}, {2u, 4u}})
      LinkExOf(tree.get())->LinkRecords({pair.first, pair.second});
    MakeLink(u"l", u"T", u"U");
  }

  void Exec(std::u16string_view text) {
    mDatabase->SqlExecute(String(text.data(), static_cast<int>(text.size())), smart_ptr<zsql::BindValues>());
  }

  smart_ptr<I_Link> MakeLink(char16_t const* name, char16_t const* left, char16_t const* right) {
    I_DatabaseEx& database = *mDatabase.get_Object();
    smart_ptr<I_Table> one(database.FindTable(String(left)));
    smart_ptr<I_Table> other(database.FindTable(String(right)));
    smart_ptr<I_PropertyContainer> binary = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(one.get()), smart_ptr<I_Unknown>(other.get()), kLinkSide_Many, kLinkSide_Many,
        kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
    return database.CreateLink(String(name), kLink_BinaryLink,
                               smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(binary.get())),
                               false, 1);
  }

  // The n values of the rows, in the result's order.
  std::vector<int32_t> Values(std::u16string_view text) {
    smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(String(text.data(), static_cast<int>(text.size())),
                                                      kCursor_Server, kLock_NoLocks, kDirection_Random);
    std::vector<int32_t> out;
    if (!cursor) return out;
    smart_ptr<I_Field> n = cursor->get_FieldByName(String(u"n"));
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      out.push_back(n->get_Value()->get_Long());
    return out;
  }

  // The code and text of the error the query fails with.
  std::string ErrorOf(std::u16string_view text) {
    try {
      Values(text);
    } catch (xException const& error) {
      return std::to_string(error.get_ErrorCode()) + " " + error.what();
    }
    return "no error";
  }

  SqlTestDatabase mDatabase;
};

TEST_F(RecursiveQueries, WalkTheLinkFromARecordOrACondition) {
  struct Case {
    std::u16string sql;
    std::vector<int32_t> values;
  };
  Case const cases[] = {
      // The circle brings the walk back to 1, and it ends there.
      {u"DESCENDANTS OF 1 USING tree", {10, 20, 30, 40}},
      {u"DESCENDANTS OF 1 USING tree WITH ROOTS", {10, 20, 30, 40}},
      // 0 and LAST leave the depth unbounded, as no bound does.
      {u"DESCENDANTS OF 1 TO LEVEL 0 USING tree", {10, 20, 30, 40}},
      {u"DESCENDANTS OF 1 TO LAST LEVEL USING tree", {10, 20, 30, 40}},
      {u"DESCENDANTS OF 3 TO LEVEL 2 USING tree", {10, 20}},
      {u"DESCENDANTS OF 4 USING tree", {}},
      {u"DESCENDANTS OF 1 TO LEVEL 1 USING tree", {20}},
      {u"DESCENDANTS OF 1 ON LEVEL 2 USING tree", {30, 40}},
      {u"ANCESTORS OF 4 TO LEVEL 1 USING tree", {20}},
      {u"DESCENDANTS OF 5 USING tree", {}},
      {u"DESCENDANTS OF (n = 20 OR n = 50) TO LEVEL 1 USING tree", {30, 40}},
      {u"DESCENDANTS OF (n > 100) USING tree", {}},
      {u"DESCENDANTS OF 1 USING tree ORDER BY n DESC LIMIT 2", {40, 30}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8());
    EXPECT_EQ(Values(c.sql), c.values);
  }
}

TEST_F(RecursiveQueries, ShowTheRecordIdsThenTheTablesFields) {
  smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(String(u"DESCENDANTS OF 3 TO LEVEL 1 USING tree"),
                                                    kCursor_Server, kLock_NoLocks, kDirection_Random);
  ASSERT_TRUE(cursor);
  ASSERT_EQ(cursor->get_FieldCount(), 3);
  EXPECT_EQ(std::string(cursor->get_Field(1)->get_Name().getBufferUtf8()), "RecID");
  EXPECT_EQ(std::string(cursor->get_Field(2)->get_Name().getBufferUtf8()), "OID");
  EXPECT_EQ(std::string(cursor->get_Field(3)->get_Name().getBufferUtf8()), "n");
  ASSERT_TRUE(cursor->FirstRecord());
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_Long(), 1);
}

TEST_F(RecursiveQueries, RefuseALinkThatIsMissingOrJoinsTwoTables) {
  EXPECT_EQ(ErrorOf(u"DESCENDANTS OF 1 USING l"),
            std::to_string(0x81539) + " The link \"l\" must be  recursive.");
  EXPECT_EQ(ErrorOf(u"DESCENDANTS OF 1 USING nosuch"),
            std::to_string(0x81502) + " Link with name \"nosuch\" not found.");
}

// A link given by a condition joins the parent's key to the children's
// pointer for the statement alone.
TEST_F(RecursiveQueries, ConditionsLinkTheTableToItself) {
  Exec(u"CREATE TABLE p (id LONG UNIQUE, parent LONG); CREATE INDEX ip ON p (parent)");
  Exec(u"INSERT INTO p VALUES (1, NULL), (2, 1), (3, 1), (4, 2), (5, NULL)");
  uint32_t const links = mDatabase.get_Object()->get_LinkCount();
  struct Case {
    std::u16string sql;
    std::vector<int32_t> ids;
  };
  Case const cases[] = {
      {u"DESCENDANTS OF 1 USING p.parent = p.id", {2, 3, 4}},
      {u"DESCENDANTS OF 1 TO LEVEL 1 USING p.parent = p.id", {2, 3}},
      {u"ANCESTORS OF 4 USING p.parent = p.id", {2, 1}},
      {u"DESCENDANTS OF 5 USING p.parent = p.id", {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8());
    smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(String(c.sql.data(), static_cast<int>(c.sql.size())),
                                                      kCursor_Server, kLock_NoLocks, kDirection_Random);
    ASSERT_TRUE(cursor);
    std::vector<int32_t> ids;
    smart_ptr<I_Field> id = cursor->get_FieldByName(String(u"id"));
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      ids.push_back(id->get_Value()->get_Long());
    EXPECT_EQ(ids, c.ids);
  }
  // The statements' links went with them.
  EXPECT_EQ(mDatabase.get_Object()->get_LinkCount(), links);
}

// COLUMNS LEVEL and IS_LEAF: each record with its level and whether the
// walk goes on from it.
TEST_F(RecursiveQueries, ExtraColumnsGiveLevelsAndLeaves) {
  struct Case {
    std::u16string sql;
    std::vector<std::string> columns;
    std::vector<std::string> rows;  // n, then the extra columns
  };
  Case const cases[] = {
      {u"DESCENDANTS OF 2 TO LEVEL 2 USING tree WITH COLUMNS LEVEL lvl, IS_LEAF",
       {"RecID", "n", "lvl", "IS_LEAF"},
       {"30,1,0", "40,1,1", "10,2,0"}},
      {u"DESCENDANTS OF 1 TO LEVEL 1 USING tree WITH ROOTS WITH COLUMNS LEVEL",
       {"RecID", "n", "LEVEL"},
       {"10,0", "20,1"}},
      {u"ANCESTORS OF 4 TO LEVEL 1 USING tree WITH COLUMNS IS_LEAF", {"RecID", "n", "IS_LEAF"}, {"20,0"}},
      {u"DESCENDANTS OF 5 USING tree WITH COLUMNS LEVEL", {"RecID", "n", "LEVEL"}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8());
    smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(String(c.sql.data(), static_cast<int>(c.sql.size())),
                                                      kCursor_Server, kLock_NoLocks, kDirection_Random);
    ASSERT_TRUE(cursor);
    std::vector<std::string> columns, rows;
    for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
      columns.push_back(cursor->get_Field(i)->get_Name().getBufferUtf8());
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::string row;
      for (uint16_t i = 2; i <= cursor->get_FieldCount(); ++i)
        row += (i > 2 ? "," : "") + std::to_string(cursor->get_Field(i)->get_Value()->get_Long());
      rows.push_back(row);
    }
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
  }
}

// LINK name: one row per linked pair, a RecID column per table.
TEST_F(RecursiveQueries, LinkQueriesShowEveryLinkedPair) {
  LinkExOf(mDatabase->get_BaseDatabase()->get_Link(String(u"l")).get())->LinkRecords({2, 1});
  struct Case {
    std::u16string sql;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
  };
  Case const cases[] = {
      {u"LINK tree ORDER BY 1, 2", {"fld_T_RecID", "fld_T_RecID_2"}, {"1,2", "2,3", "2,4", "3,1"}},
      {u"LINK l", {"fld_T_RecID", "fld_U_RecID"}, {"2,1"}},
      {u"LINK l UNION ALL LINK l", {"fld_T_RecID", "fld_U_RecID"}, {"2,1", "2,1"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8());
    smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(String(c.sql.data(), static_cast<int>(c.sql.size())),
                                                      kCursor_Server, kLock_ReadWrite, kDirection_Random);
    ASSERT_TRUE(cursor);
    std::vector<std::string> columns, rows;
    for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
      columns.push_back(cursor->get_Field(i)->get_Name().getBufferUtf8());
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      rows.push_back(std::to_string(cursor->get_Field(1)->get_Value()->get_ULong()) + "," +
                     std::to_string(cursor->get_Field(2)->get_Value()->get_ULong()));
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
  }
  EXPECT_EQ(ErrorOf(u"LINK nosuch"), std::to_string(0x81502) + " Link with name \"nosuch\" not found.");
}

}  // namespace
}  // namespace tqr::zsql::test
