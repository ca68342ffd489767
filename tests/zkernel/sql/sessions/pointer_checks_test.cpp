// Pointers handed in from outside are told apart from stale ones by the open
// cursors of the registered SQL databases.
#include <gtest/gtest.h>

#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/sessions/cursor_on_values.h"
#include "zshared/values/extensions/field_pointer_check.h"
#include "zshared/values/sql/cursor_pointer_check.h"

namespace tqr::test {
namespace {

class PointerChecks : public SqlSessionTest {
 protected:
  smart_ptr<zsql::I_Cursor> OneValue() {
    smart_ptr<ENodeRows> rows(new ENodeRows());
    smart_ptr<ENodeRow> row(new ENodeRow());
    row->AddItem(smart_ptr<I_ENode>(new ENode_Int(1)));
    rows->AddItem(row);
    return smart_ptr<zsql::I_Cursor>(new zsql::CursorOnValues(Sql(), rows, String(u"VALUES (1)"), {}));
  }
};

TEST_F(PointerChecks, ACursorAndItsFieldsAreValidWhileTheCursorIsOpen) {
  smart_ptr<zsql::I_Cursor> cursor = OneValue();
  smart_ptr<I_Field> field = cursor->get_Field(1);
  EXPECT_TRUE(zsql::IsValidCursorPointer(cursor.get()));
  EXPECT_TRUE(zsql::IsValidFieldPointer(field.get()));
  zsql::I_Cursor const* gone = cursor.get();
  cursor = nullptr;
  EXPECT_FALSE(zsql::IsValidCursorPointer(gone));
  EXPECT_FALSE(zsql::IsValidFieldPointer(field.get()));
  EXPECT_FALSE(zsql::IsValidCursorPointer(nullptr));
}

TEST_F(PointerChecks, FieldsOfTheTablesOfTheDatabaseStayValidBesideItsCursors) {
  smart_ptr<I_Table> table = MakeTable(u"t", {1});
  smart_ptr<zsql::I_Cursor> cursor = OneValue();
  EXPECT_TRUE(zsql::IsValidFieldPointer(table->get_Field(1).get()));
  EXPECT_TRUE(zsql::IsValidFieldPointer(cursor->get_Field(1).get()));
}

}  // namespace
}  // namespace tqr::test
