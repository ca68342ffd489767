// What SQL cannot show of UNION, EXCEPT and INTERSECT: the result's column
// types and lengths, the cursor's locks, and the tree dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/queries/node_query_set_operation.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_test_database.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr::zsql::test {
namespace {

smart_ptr<I_Cursor> Select(I_SqlDatabase& database, std::u16string_view text,
                           ELockType lock = kLock_NoLocks) {
  return database.SqlSelect(String(text.data(), static_cast<int>(text.size())), kCursor_Server, lock,
                            kDirection_Random);
}

void Exec(I_SqlDatabase& database, std::u16string_view text) {
  database.SqlExecute(String(text.data(), static_cast<int>(text.size())), smart_ptr<zsql::BindValues>());
}

TEST(SetOperationColumns, TakeTheTypeBothSidesFit) {
  SqlTestDatabase database;
  Exec(*database,
       u"CREATE TABLE a (n LONG, s VARCHAR(20), d DATE, r DOUBLE); "
       u"CREATE TABLE b (n LONG, s VARCHAR(40), t TIME, r LONG)");
  Exec(*database, u"INSERT INTO a VALUES (1, 'x', '2020-01-02', 1.5)");
  Exec(*database, u"INSERT INTO b VALUES (2, 'y', '10:00:00', 3)");
  struct Case {
    std::u16string sql;
    uint32_t type;
    uint32_t maxLength;  // 0: not checked
  };
  Case const cases[] = {
      {u"SELECT s FROM a UNION SELECT s FROM b", kTypeString, 40},
      {u"SELECT s FROM b UNION SELECT s FROM a", kTypeString, 40},
      {u"SELECT d FROM a UNION ALL SELECT t FROM b", kTypeDateTime, 0},
      {u"SELECT t FROM b EXCEPT SELECT d FROM a", kTypeDateTime, 0},
      {u"SELECT n FROM a INTERSECT SELECT r FROM b", kTypeLong, 0},
      {u"SELECT n FROM a UNION SELECT r FROM a", kTypeDouble, 0},
      {u"SELECT RecID FROM a UNION SELECT RecID FROM b", kTypeULong, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8());
    smart_ptr<I_Cursor> cursor = Select(*database, c.sql);
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->get_FieldCount(), 1);
    smart_ptr<I_Field> column = cursor->get_Field(1);
    EXPECT_EQ(column->get_Type(), c.type);
    EXPECT_TRUE(column->get_Nullable());
    if (c.maxLength != 0) {
      EXPECT_EQ(column->get_MaxLength(), c.maxLength);
    }
  }
}

// Two columns of one enumerated type keep it; of two types they meet as text.
TEST(SetOperationColumns, KeepAnEnumeratedTypeBothSidesShare) {
  SqlTestDatabase database;
  Exec(*database, u"CREATE TABLE a (n LONG); CREATE TABLE b (n LONG); CREATE TABLE c (n LONG)");
  smart_ptr<tqr::test::FakeEnumType> colour(new tqr::test::FakeEnumType(String(u"Colour")));
  smart_ptr<tqr::test::FakeEnumType> size(new tqr::test::FakeEnumType(String(u"Size")));
  for (tqr::test::FakeEnumType* type : {colour.get(), size.get()}) type->put_MaxIdentCount(255);
  auto addEnum = [&](char16_t const* table, tqr::test::FakeEnumType* type) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(
        smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type*>(type)))));
    database.get_Object()
        ->FindTable(String(table))
        ->CreateField(String(u"e"), kTypeEnum8, kFieldFlagNullable, properties);
  };
  addEnum(u"a", colour.get());
  addEnum(u"b", colour.get());
  addEnum(u"c", size.get());
  struct Case {
    std::u16string sql;
    uint32_t type;
  };
  Case const cases[] = {
      {u"SELECT e FROM a UNION SELECT e FROM b", kTypeEnum8},
      {u"SELECT e FROM a UNION SELECT e FROM c", kTypeString},
      {u"SELECT e FROM a UNION SELECT n FROM b", kTypeString},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8());
    smart_ptr<I_Cursor> cursor = Select(*database, c.sql);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->get_Field(1)->get_Type(), c.type);
  }
  for (char16_t const* table : {u"a", u"b", u"c"})
    database.get_Object()->DropTable(smart_ptr<I_Table>(database.get_Object()->FindTable(String(table))));
}

TEST(SetOperationResult, TakesNoLocksWhateverTheStatementAsks) {
  SqlTestDatabase database;
  Exec(*database, u"CREATE TABLE a (n LONG)");
  Exec(*database, u"INSERT INTO a VALUES (1), (2)");
  for (std::u16string_view sql :
       {u"SELECT n FROM a UNION SELECT n FROM a", u"SELECT n FROM a UNION ALL VALUES (3)",
        u"SELECT n FROM a EXCEPT VALUES (1)"}) {
    SCOPED_TRACE(String(sql.data(), static_cast<int>(sql.size())).getBufferUtf8());
    smart_ptr<I_Cursor> cursor = Select(*database, sql, kLock_ReadWrite);
    auto* own = dynamic_cast<Cursor*>(cursor.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->get_LockType(), kLock_NoLocks);
  }
  // The operands' records stay free for a writer while the result is read.
  smart_ptr<I_Cursor> result =
      Select(*database, u"SELECT n FROM a INTERSECT SELECT n FROM a", kLock_ReadWrite);
  smart_ptr<I_Cursor> writer = Select(*database, u"SELECT n FROM a", kLock_ReadWrite);
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->get_RecordCount(), 2u);
  EXPECT_EQ(result->get_RecordCount(), 2u);
}

TEST(SetOperationDump, ShowsTheOperationItsFlagAndTheLimit) {
  SqlTestDatabase database;
  SqlParser parser;
  smart_ptr<I_SqlNode> node =
      parser.ParseSingleCommand(database.get(), String(u"VALUES (1) UNION ALL VALUES (2) LIMIT 5"));
  auto* printable = dynamic_cast<I_Node*>(node.get());
  ASSERT_NE(printable, nullptr);
  String printed;
  smart_ptr<String_Stream> stream(new String_Stream(printed));
  printable->Print(*stream);
  std::string const text = printed.getBufferUtf8();
  for (char const* line : {"Query", "QueryUnion", "mAll = 1", "QueryValues", "LimitRows = 5"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_LT(text.find("QueryUnion"), text.find("mAll = 1"));
  EXPECT_LT(text.find("mAll = 1"), text.find("LimitRows = 5"));
}

}  // namespace
}  // namespace tqr::zsql::test
