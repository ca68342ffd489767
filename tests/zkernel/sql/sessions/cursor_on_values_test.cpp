// The cursor over rows in memory: expression rows evaluated as a row becomes
// current, value rows, the column names, and a rebuild on Execute.
#include "zkernel/sql/sessions/cursor_on_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace {

using zsql::CursorOnValues;

class CursorOverValues : public SqlSessionTest {
 protected:
  // One row of integer constants per value: VALUES (1), (2), (3).
  static smart_ptr<ENodeRows> IntegerRows(std::vector<int64_t> const& values) {
    smart_ptr<ENodeRows> rows(new ENodeRows());
    for (int64_t value : values) {
      smart_ptr<ENodeRow> row(new ENodeRow());
      row->AddItem(smart_ptr<I_ENode>(new ENode_Int(value)));
      rows->AddItem(row);
    }
    return rows;
  }

  smart_ptr<CursorOnValues> Over(std::vector<int64_t> const& values, std::vector<String> names = {}) {
    return smart_ptr<CursorOnValues>(
        new CursorOnValues(Sql(), IntegerRows(values), String(u"VALUES (1), (2), (3)"), std::move(names)));
  }
};

TEST_F(CursorOverValues, WalksThreeRowsTheWayOdbcCountsThem) {
  smart_ptr<CursorOnValues> cursor = Over({1, 2, 3});
  EXPECT_TRUE(cursor->FirstRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 1u);
  std::vector<int64_t> seen = {cursor->get_Field(1)->get_Value()->get_LLong()};
  for (uint32_t position : {2u, 3u}) {
    EXPECT_TRUE(cursor->NextRecord_ODBC());
    EXPECT_EQ(cursor->get_OdbcPosition(), position);
    seen.push_back(cursor->get_Field(1)->get_Value()->get_LLong());
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_FALSE(cursor->NextRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 4u);
  EXPECT_TRUE(cursor->get_EOF());
  EXPECT_TRUE(cursor->PrevRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 3u);
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_LLong(), 3);
}

TEST_F(CursorOverValues, IsAClientCursorWithoutLocksThatKeepsItsText) {
  smart_ptr<CursorOnValues> cursor = Over({1});
  EXPECT_EQ(cursor->get_Location(), zsql::kCursor_Client);
  EXPECT_EQ(cursor->get_LockType(), zsql::kLock_NoLocks);
  EXPECT_EQ(cursor->get_Direction(), zsql::kDirection_Random);
  EXPECT_TRUE(cursor->get_IsInitialised());
  EXPECT_FALSE(cursor->get_IsReadOnly());
  EXPECT_EQ(cursor->get_Query(), String(u"VALUES (1), (2), (3)"));
  EXPECT_EQ(cursor->get_OriginalTablesCount(), 1u);
  EXPECT_EQ(Object().get_CursorCount(), 1u);
  cursor = nullptr;
  EXPECT_EQ(Object().get_CursorCount(), 0u);
}

TEST_F(CursorOverValues, NamesItsColumnsAsGivenOrByPosition) {
  smart_ptr<ENodeRows> rows(new ENodeRows());
  smart_ptr<ENodeRow> row(new ENodeRow());
  row->AddItem(smart_ptr<I_ENode>(new ENode_Int(1)));
  row->AddItem(smart_ptr<I_ENode>(new ENode_Str(String(u"x"))));
  rows->AddItem(row);
  smart_ptr<CursorOnValues> unnamed(new CursorOnValues(Sql(), rows, String(), {}));
  ASSERT_EQ(unnamed->get_FieldCount(), 2u);
  EXPECT_EQ(unnamed->get_Field(1)->get_Name(), String(u"No_name1"));
  EXPECT_EQ(unnamed->get_Field(2)->get_Name(), String(u"No_name2"));
  EXPECT_EQ(unnamed->get_Field(2)->get_Value()->get_String(), String(u"x"));
  smart_ptr<CursorOnValues> named(new CursorOnValues(Sql(), rows, String(), {String(u"a"), String(u"b")}));
  EXPECT_EQ(named->get_Field(1)->get_Name(), String(u"a"));
  EXPECT_TRUE(named->get_FieldByName(String(u"b")));
}

TEST_F(CursorOverValues, ExecuteRebuildsTheTableAndStandsOnItsFirstRow) {
  smart_ptr<CursorOnValues> cursor = Over({5, 6});
  cursor->LastRecord();
  I_TableEx const* before = cursor->get_ResultTable();
  EXPECT_EQ(cursor->Execute(), 0);
  EXPECT_NE(cursor->get_ResultTable(), before);
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_LLong(), 5);
  EXPECT_EQ(cursor->get_RecordCount(), 2u);
}

TEST_F(CursorOverValues, ZeroRowsAreAnEmptyResult) {
  smart_ptr<CursorOnValues> cursor(
      new CursorOnValues(Sql(), std::vector<ValueRow>{}, String(u"q"), {String(u"a")}));
  EXPECT_EQ(cursor->get_RecordCount(), 0u);
  EXPECT_TRUE(cursor->get_EOF());
}

TEST_F(CursorOverValues, RowsOfValuesAreSharedIntoTheTable) {
  std::vector<ValueRow> rows(2);
  for (int32_t i = 0; i < 2; ++i) {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
    value->put_Long(10 * (i + 1));
    rows[static_cast<size_t>(i)].push_back(value);
  }
  smart_ptr<CursorOnValues> cursor(new CursorOnValues(Sql(), std::move(rows), String(u"q"), {String(u"n")}));
  EXPECT_EQ(Values(*cursor), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(cursor->Execute(), 0);
  EXPECT_EQ(Values(*cursor), (std::vector<int32_t>{10, 20}));
}

}  // namespace
}  // namespace tqr::test
