// A long text bound to a prepared INSERT goes into its Text column: the
// statement keeps it for every rerun, a new binding replaces it, and the
// table's field, its triggers, checks, index and RETURNING all see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/cursor_copy.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace bound_long_text_test {
namespace {

// Long enough to be taken by the field without a copy; each text differs
// from the others all along, not only at its start.
std::u16string LongText(char16_t seed, size_t units = 70000) {
  std::u16string text(units, u' ');
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(u'a' + (seed + i * 7) % 26);
  text[units / 2] = u'\u20ac';
  return text;
}

std::string Utf8(std::u16string const& text) {
  return String(text.c_str()).getBufferUtf8();
}

class BoundLongText : public SqlSessionTest {
 protected:
  BoundLongText() {
    mSql->SqlExecute(String(u"CREATE TABLE lt (k LONG UNIQUE, b TEXT, n LONG)"));
    mInsert = mSql->Create(String(u"INSERT INTO lt (k, b) VALUES (?, ?)"));
  }

  void Insert(int32_t k, std::u16string const* text) {
    mInsert->BindLong(1, k);
    if (text) mInsert->BindString(2, String(text->c_str()));
    mInsert->SqlExecute();
  }
  std::vector<std::string> Rows(char16_t const* query) {
    smart_ptr<zsql::I_Cursor> cursor =
        mSql->SqlSelect(String(query), zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    return cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
  }
  std::vector<std::string> Texts() { return Rows(u"SELECT b FROM lt ORDER BY k"); }
  // The text the table's own field gives for its current record.
  std::string FieldText() {
    smart_ptr<I_Table> table = Kernel().get_Table(String(u"lt"));
    return table->get_Field(2)->get_Value()->get_String(-1).getBufferUtf8();
  }

  smart_ptr<zsql::I_SqlStatement> mInsert;
  std::u16string const mFirst = LongText(1);
  std::u16string const mSecond = LongText(2);
};

TEST_F(BoundLongText, ARerunInsertsTheSameTextAndANewBindingItsOwn) {
  Insert(1, &mFirst);
  EXPECT_EQ(FieldText(), Utf8(mFirst));
  Insert(2, nullptr);
  Insert(3, &mSecond);
  EXPECT_EQ(FieldText(), Utf8(mSecond));
  Insert(4, nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Utf8(mFirst), Utf8(mFirst), Utf8(mSecond), Utf8(mSecond)}));
}

TEST_F(BoundLongText, AFailedInsertAddsNothingAndTheRerunStillHasItsText) {
  Insert(1, &mFirst);
  EXPECT_NE(ErrorOf([&] { Insert(1, &mSecond); }), 0u);
  EXPECT_EQ(Texts(), std::vector<std::string>{Utf8(mFirst)});
  Insert(2, nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Utf8(mFirst), Utf8(mSecond)}));
}

TEST_F(BoundLongText, TheCheckTheIndexAndTheStatementsTriggerSeeTheText) {
  mSql->SqlExecute(String(u"ALTER TABLE lt ADD CONSTRAINT long_enough CHECK (LENGTH(b) > 60000)"));
  mSql->SqlExecute(String(u"CREATE INDEX lt_b ON lt (b)"));
  mSql->SqlExecute(
      String(u"CREATE TRIGGER lt_count AFTER INSERT ON lt FOR EACH STATEMENT UPDATE lt SET n = LENGTH(b)"));
  Insert(1, &mFirst);
  Insert(2, &mSecond);
  Insert(3, nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Utf8(mFirst), Utf8(mSecond), Utf8(mSecond)}));
  EXPECT_EQ(Rows(u"SELECT n FROM lt ORDER BY k"), (std::vector<std::string>{"70000", "70000", "70000"}));
  smart_ptr<zsql::I_SqlStatement> find = mSql->Create(String(u"SELECT k FROM lt WHERE b = ? ORDER BY k"));
  find->BindString(1, String(mSecond.c_str()));
  smart_ptr<zsql::I_Cursor> found =
      find->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  ASSERT_TRUE(found);
  EXPECT_EQ(CursorTextRows(*found), (std::vector<std::string>{"2", "3"}));
}

TEST_F(BoundLongText, ARowTriggerAndReturningSeeTheText) {
  mSql->SqlExecute(String(u"CREATE TABLE copies (k LONG, b TEXT)"));
  mSql->SqlExecute(String(
      u"CREATE TRIGGER lt_copy AFTER INSERT ON lt FOR EACH ROW INSERT INTO copies VALUES (NEW.k, NEW.b)"));
  Insert(1, &mFirst);
  Insert(2, nullptr);
  EXPECT_EQ(Rows(u"SELECT b FROM copies ORDER BY k"), (std::vector<std::string>{Utf8(mFirst), Utf8(mFirst)}));
  smart_ptr<zsql::I_SqlStatement> returning =
      mSql->Create(String(u"INSERT INTO copies (k, b) VALUES (?, ?) RETURNING k, LENGTH(b), b"));
  returning->BindLong(1, 3);
  returning->BindString(2, String(mSecond.c_str()));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    smart_ptr<zsql::I_Cursor> cursor =
        returning->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(CursorTextRows(*cursor), std::vector<std::string>{"3|70000|" + Utf8(mSecond)});
  }
}

// One bind given to two columns, and rows of several binds each.
TEST_F(BoundLongText, ABindGivenTwiceAndRowsOfBindsKeepEveryText) {
  mSql->SqlExecute(String(u"CREATE TABLE two (k LONG, a TEXT, b TEXT)"));
  smart_ptr<zsql::I_SqlStatement> twice =
      mSql->Create(String(u"INSERT INTO two (k, a, b) VALUES (1, :1, :1), (2, :1, UPPER(:1))"));
  twice->BindString(1, String(mFirst.c_str()));
  twice->SqlExecute();
  std::u16string upper = mFirst;
  for (char16_t& unit : upper)
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  EXPECT_EQ(Rows(u"SELECT a, b FROM two ORDER BY k"),
            (std::vector<std::string>{Utf8(mFirst) + "|" + Utf8(mFirst), Utf8(mFirst) + "|" + Utf8(upper)}));
}

// A client may hand its own values over as the only bind row: the statement
// keeps them, so that a long text is not held a second time, and a longer
// text bound later grows the client's value rather than being cut to it.
TEST_F(BoundLongText, ARowHandedOverIsKeptAndALongerTextBoundAfterItGoesInWhole) {
  std::u16string const shorter = LongText(3, 60000);
  smart_ptr<I_Value> key(internal::CreateValue(kTypeLong, internal::kValueNullable));
  key->put_Long(1);
  smart_ptr<I_Value> text(internal::CreateValue(kTypeString, internal::kValueNullable));
  text->put_Allocated(2 * static_cast<uint32_t>(shorter.size()) + 2);
  text->put_String(shorter.data(), shorter.data() + shorter.size());
  smart_ptr<zsql::BindValues> row(new zsql::BindValues());
  row->AddItem(key);
  row->AddItem(text);
  mInsert->Bind(row);
  mInsert->SqlExecute();
  Insert(2, &mFirst);
  EXPECT_EQ(text->get_String(-1).getBufferUtf8(), Utf8(mFirst));
  EXPECT_EQ(Texts(), (std::vector<std::string>{Utf8(shorter), Utf8(mFirst)}));
}

}  // namespace
}  // namespace bound_long_text_test
}  // namespace tqr::test
