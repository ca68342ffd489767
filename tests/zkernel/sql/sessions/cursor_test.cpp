// The cursor over kernel tables: the ODBC walk beside the table's own
// current record, the change policy, the record locks from Init to Close,
// the table's use count, the tables the cursor owns, and Import.
#include "zkernel/sql/sessions/cursor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/maintenance/exchange/text_format.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr::test {
namespace {

using zsql::Cursor;

class CursorOverTable : public SqlSessionTest {};

TEST_F(CursorOverTable, TheOdbcWalkCountsRowsApartFromTheTablesCurrentRecord) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10, 20, 30}));
  EXPECT_TRUE(cursor->get_BOF());
  EXPECT_TRUE(cursor->FirstRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 1u);
  EXPECT_TRUE(cursor->NextRecord_ODBC());
  EXPECT_TRUE(cursor->NextRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 3u);
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_Long(), 30);
  EXPECT_FALSE(cursor->get_EOF());
  // One past the end: the table stays on its last record.
  EXPECT_FALSE(cursor->NextRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 4u);
  EXPECT_TRUE(cursor->get_EOF());
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_Long(), 30);
  EXPECT_FALSE(cursor->NextRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 4u);
  EXPECT_TRUE(cursor->PrevRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 3u);
  // The plain moves leave the ODBC position alone.
  EXPECT_TRUE(cursor->FirstRecord());
  EXPECT_EQ(cursor->get_OdbcPosition(), 3u);
}

TEST_F(CursorOverTable, StepsBackToBeforeTheFirstRowAndNoFurther) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10, 20}));
  ASSERT_TRUE(cursor->FirstRecord_ODBC());
  cursor->PrevRecord_ODBC();
  EXPECT_EQ(cursor->get_OdbcPosition(), 0u);
  EXPECT_TRUE(cursor->get_BOF());
  EXPECT_FALSE(cursor->PrevRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 0u);
  EXPECT_TRUE(cursor->LastRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 2u);
}

TEST_F(CursorOverTable, AnEmptyResultIsAtItsEndFromTheStart) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {}));
  EXPECT_TRUE(cursor->get_EOF());
  EXPECT_TRUE(cursor->get_BOF());
  EXPECT_FALSE(cursor->NextRecord_ODBC());
  EXPECT_EQ(cursor->get_OdbcPosition(), 0u);
  EXPECT_EQ(cursor->get_RecordCount(), 0u);
}

TEST_F(CursorOverTable, PositionsSetTheOdbcPositionOrClearItWhenThereIsNoSuchRow) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10, 20, 30}));
  EXPECT_TRUE(cursor->put_Position(2));
  EXPECT_EQ(cursor->get_Position(), 2u);
  EXPECT_EQ(cursor->get_OdbcPosition(), 2u);
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_Long(), 20);
  EXPECT_FALSE(cursor->put_Position(9));
  EXPECT_EQ(cursor->get_OdbcPosition(), 0u);
}

struct PolicyCase {
  const char* name;
  zsql::ECursorLocation location;
  zsql::ELockType lockType;
  bool refused;
};

class CursorPolicy : public SqlSessionTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(CursorPolicy, RefusesEveryChangeOfAReadOnlyCursorAndNoneOfAnother) {
  PolicyCase const& c = GetParam();
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10, 20}), c.lockType, c.location);
  uint32_t const refusal = c.refused ? uint32_t{ERR_CURSOR_READONLY} : 0u;
  EXPECT_EQ(cursor->get_IsReadOnly(), c.refused);
  EXPECT_EQ(ErrorOf([&] {
              cursor->SetBlank(kValueAccess_ForAdd);
              cursor->get_Field(1)->get_Value()->put_Long(30);
              cursor->AddRecord();
            }),
            refusal);
  EXPECT_EQ(ErrorOf([&] {
              cursor->FirstRecord();
              cursor->get_Field(1)->get_Value()->put_Long(11);
              cursor->UpdateRecord();
            }),
            refusal);
  EXPECT_EQ(ErrorOf([&] { cursor->UpdateAllRecords(nullptr); }), refusal);
  EXPECT_EQ(ErrorOf([&] {
              cursor->LastRecord();
              cursor->DeleteRecord();
            }),
            refusal);
  EXPECT_EQ(ErrorOf([&] { cursor->DeleteAllRecords(nullptr); }), refusal);
  EXPECT_EQ(ErrorOf([&] { cursor->Truncate(); }), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_FALSE(cursor->CanInsert());
  EXPECT_FALSE(cursor->CanUpdate());
  EXPECT_FALSE(cursor->CanDelete());
  if (!c.refused) {
    EXPECT_EQ(cursor->get_RecordCount(), 0u);  // added one, then deleted them all
  }
}

INSTANTIATE_TEST_SUITE_P(
    LockTypes, CursorPolicy,
    ::testing::Values(PolicyCase{"ServerNoLocks", zsql::kCursor_Server, zsql::kLock_NoLocks, false},
                      PolicyCase{"ServerReadWrite", zsql::kCursor_Server, zsql::kLock_ReadWrite, false},
                      PolicyCase{"ServerReadOnly", zsql::kCursor_Server, zsql::kLock_ReadOnly, true},
                      PolicyCase{"ClientReadWriteBecomesReadOnly", zsql::kCursor_Client,
                                 zsql::kLock_ReadWrite, true}),
    [](auto const& testCase) { return std::string(testCase.param.name); });

TEST_F(CursorOverTable, ARefusalNamesTheCursorNumberAndWarnsWhenWarningsAreOn) {
  smart_ptr<Cursor> first = CursorOver(MakeTable(u"t", {10}), zsql::kLock_ReadOnly);
  smart_ptr<Cursor> second = CursorOver(MakeTable(u"u", {10}), zsql::kLock_ReadOnly);
  ASSERT_EQ(second->get_CursorNumber(), first->get_CursorNumber() + 1);
  WarningsCollector warnings;
  try {
    second->AddRecord();
    FAIL() << "the add was not refused";
  } catch (zsql::xCursorError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_CURSOR_READONLY);
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), std::to_string(second->get_CursorNumber()));
  }
  std::vector<std::string> const expected = {"RO cursor : Trying to add record."};
  EXPECT_EQ(warnings.Entries(), expected);
}

TEST_F(CursorOverTable, ALockingCursorHoldsItsRowsUntilItCloses) {
  smart_ptr<I_Table> table = MakeTable(u"t", {10, 20, 30});
  auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  smart_ptr<Cursor> reader = CursorOver(table, zsql::kLock_ReadOnly);
  EXPECT_TRUE(reader->get_HoldsLocks());
  EXPECT_EQ(kernel->get_RecordLockKind(2), lock_word::kRead);
  // A writer meets the readers' locks: its Init fails and leaves it closed.
  smart_ptr<Cursor> writer(new Cursor(Sql(), table, zsql::kCursor_Server, zsql::kLock_ReadWrite,
                                      zsql::kDirection_Random, String(u"w")));
  uint16_t const writerNumber = writer->get_CursorNumber();
  EXPECT_EQ(Object().get_CursorCount(), 2u);
  EXPECT_EQ(ErrorOf([&] { writer->Init(); }), ERR_TABLE_RECORD_LOCKED);
  EXPECT_FALSE(writer->get_IsOpen());
  EXPECT_FALSE(writer->get_HoldsLocks());
  EXPECT_EQ(Object().get_CursorCount(), 1u);
  EXPECT_EQ(Object().TakeCursorNumber(), writerNumber);  // given back
  Object().ReturnCursorNumber(writerNumber);
  writer = nullptr;
  reader->Close();
  EXPECT_EQ(kernel->get_RecordLockKind(2), lock_word::kFree);
  smart_ptr<Cursor> again = CursorOver(table, zsql::kLock_ReadWrite);
  EXPECT_EQ(kernel->get_RecordLockKind(1), lock_word::kWrite);
  again = nullptr;
  EXPECT_EQ(kernel->get_RecordLockKind(1), lock_word::kFree);
}

TEST_F(CursorOverTable, ARecordAddedThroughALockingCursorIsFreedWhenTheCursorCloses) {
  smart_ptr<I_Table> table = MakeTable(u"t", {10});
  auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  smart_ptr<Cursor> cursor = CursorOver(table, zsql::kLock_ReadWrite);
  cursor->SetBlank(kValueAccess_ForAdd);
  cursor->get_Field(1)->get_Value()->put_Long(20);
  uint32_t const added = cursor->AddRecord();
  EXPECT_EQ(kernel->get_RecordLockKind(added), lock_word::kWrite);
  cursor = nullptr;
  EXPECT_EQ(kernel->get_RecordLockKind(added), lock_word::kFree);
}

TEST_F(CursorOverTable, ACursorWithLocksOverNoRowsLocksNothing) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {}), zsql::kLock_ReadWrite);
  EXPECT_FALSE(cursor->get_HoldsLocks());
  EXPECT_TRUE(cursor->get_IsOpen());
}

TEST_F(CursorOverTable, ATableThatACursorShowsIsNotDroppedUnderIt) {
  smart_ptr<I_Table> table = MakeTable(u"t", {10});
  smart_ptr<Cursor> cursor = CursorOver(table);
  EXPECT_EQ(ErrorOf([&] { Kernel().DropTable(table); }), ERR_TABLE_IN_USE);
  EXPECT_EQ(Values(*cursor), std::vector<int32_t>{10});
  cursor = nullptr;
  EXPECT_EQ(ErrorOf([&] { Kernel().DropTable(table); }), 0u);
}

TEST_F(CursorOverTable, ClosingDropsTheTablesTheCursorOwns) {
  smart_ptr<I_Table> result = MakeTable(u"result", {1});
  smart_ptr<Cursor> cursor = CursorOver(result);
  cursor->put_OwnsTable(MakeTable(u"first", {2}));
  cursor->put_OwnsTable(MakeTable(u"second", {3}));
  uint32_t const before = Kernel().get_TableCount();
  cursor->Close();
  EXPECT_EQ(Kernel().get_TableCount(), before - 2);
  EXPECT_FALSE(Kernel().get_Table(String(u"first")));
  EXPECT_FALSE(Kernel().get_Table(String(u"second")));
  // Closed, it still answers from the table it shows.
  EXPECT_EQ(Values(*cursor), std::vector<int32_t>{1});
}

TEST_F(CursorOverTable, AClosingDatabaseDetachesItsCursors) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10}), zsql::kLock_ReadOnly);
  Kernel().Close();
  EXPECT_FALSE(cursor->get_IsOpen());
  EXPECT_FALSE(cursor->get_Table());
  EXPECT_FALSE(cursor->get_Database());
  EXPECT_FALSE(cursor->FirstRecord());
  EXPECT_EQ(Object().get_CursorCount(), 0u);
}

TEST_F(CursorOverTable, NamesItsOneOriginalTable) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"orders", {10}));
  EXPECT_EQ(cursor->get_OriginalTablesCount(), 1u);
  EXPECT_EQ(cursor->get_OriginalTableName(1), String(u"orders"));
  EXPECT_EQ(ErrorOf([&] { cursor->get_OriginalTableName(0); }), ERR_EXTERNAL_INVALID_PARAMETER);
  EXPECT_EQ(ErrorOf([&] { cursor->get_OriginalTableName(2); }), ERR_EXTERNAL_INVALID_PARAMETER);
  EXPECT_FALSE(cursor->ToArraySet());
}

TEST_F(CursorOverTable, AnotherTableTakesTheLocksWithIt) {
  smart_ptr<I_Table> first = MakeTable(u"t", {10});
  smart_ptr<I_Table> second = MakeTable(u"u", {20});
  auto* firstKernel = static_cast<I_TableEx*>(first->QueryInterface(I_TableEx::kInterfaceId));
  auto* secondKernel = static_cast<I_TableEx*>(second->QueryInterface(I_TableEx::kInterfaceId));
  smart_ptr<Cursor> cursor = CursorOver(first, zsql::kLock_ReadWrite);
  cursor->put_Table(second);
  EXPECT_EQ(firstKernel->get_RecordLockKind(1), lock_word::kFree);
  EXPECT_EQ(secondKernel->get_RecordLockKind(1), lock_word::kWrite);
  EXPECT_EQ(ErrorOf([&] { Kernel().DropTable(first); }), 0u);
}

TEST_F(CursorOverTable, CursorNumbersAreTheLowestFreeOnes) {
  smart_ptr<I_Table> table = MakeTable(u"t", {10});
  smart_ptr<Cursor> one = CursorOver(table);
  smart_ptr<Cursor> two = CursorOver(table);
  smart_ptr<Cursor> three = CursorOver(table);
  EXPECT_EQ(one->get_CursorNumber(), 1u);
  EXPECT_EQ(two->get_CursorNumber(), 2u);
  EXPECT_EQ(three->get_CursorNumber(), 3u);
  two = nullptr;
  EXPECT_EQ(CursorOver(table)->get_CursorNumber(), 2u);
  EXPECT_EQ(Object().get_Cursor(1), static_cast<zsql::I_Cursor*>(one.get()));
  EXPECT_EQ(Object().get_Cursor(0), nullptr);
  EXPECT_EQ(Object().get_Cursor(3), nullptr);
}

// A server connection whose user may read but change nothing.
class ReadingOnlyUser : public ClientHandlerStub {
 public:
  bool CheckTablePrivilege(I_Table const& table, EPrivilege privilege) override {
    asked.push_back(std::string(table.get_Name().getBufferUtf8()) + ":" + std::to_string(privilege));
    return false;
  }
  std::vector<std::string> asked;
};

TEST_F(CursorOverTable, ChangesThroughACursorWithoutLocksAskTheUsersPrivileges) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10}));
  ReadingOnlyUser user;
  {
    Serving const serving(&user);
    try {
      cursor->AddRecord();
      ADD_FAILURE() << "the add was not refused";
    } catch (xConnectionError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_CONNECTION_OPERATION_REFUSED);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "INSERT");
      EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "t");
    }
    EXPECT_EQ(ErrorOf([&] { cursor->UpdateRecord(); }), ERR_CONNECTION_OPERATION_REFUSED);
    EXPECT_EQ(ErrorOf([&] { cursor->DeleteAllRecords(nullptr); }), ERR_CONNECTION_OPERATION_REFUSED);
  }
  EXPECT_EQ(user.asked, (std::vector<std::string>{"t:2", "t:4", "t:8"}));
  EXPECT_EQ(Values(*cursor), std::vector<int32_t>{10});
}

TEST_F(CursorOverTable, PrepareParsesATextOfAnyCharactersAndKeepsIt) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10}));
  // Every character takes three or four bytes in UTF-8.
  String const text(u"SELECT '\u20ac\u20ac\u20ac\u20ac\U0001F600\U0001F600\u4e2d\u6587'");
  EXPECT_EQ(cursor->Prepare(text), 0);
  EXPECT_EQ(cursor->get_Query(), text);
  EXPECT_FALSE(cursor->get_Table());
  EXPECT_EQ(cursor->Execute(), 0);
  EXPECT_EQ(ErrorOf([&] { cursor->Prepare(String(u"SELECT FROM WHERE")); }), ERR_SQL_PARSER_ERROR);
}

TEST(CursorOverStoredTable, AClosingDatabaseKeepsTheTableTheCursorShowed) {
  TempFolder folder;
  std::string const path = folder.path() + "/stored.zdb";
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
  auto* face = static_cast<zsql::I_SqlDatabaseEx*>(sql.get());
  I_DatabaseEx& kernel = *face->get_DatabaseObject();
  kernel.put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  // Declared before the database exists: the table object stays through
  // closing and opening.
  smart_ptr<I_Table> table = kernel.CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  kernel.Create();
  for (int32_t value : {10, 20}) {
    table->SetBlank(kValueAccess_ForAdd);
    table->get_Field(1)->get_Value()->put_Long(value);
    table->AddRecord();
  }
  smart_ptr<Cursor> cursor(new Cursor(face, table, zsql::kCursor_Server, zsql::kLock_ReadOnly,
                                      zsql::kDirection_Random, String(u"q")));
  cursor->Init();
  kernel.Close();
  EXPECT_FALSE(cursor->get_Table());
  kernel.Open();
  smart_ptr<I_Table> again = kernel.get_Table(String(u"t"));
  ASSERT_EQ(again.get(), table.get());
  std::vector<int32_t> values;
  for (bool more = again->FirstRecord(); more; more = again->NextRecord())
    values.push_back(again->get_Field(1)->get_Value()->get_Long());
  EXPECT_EQ(values, (std::vector<int32_t>{10, 20}));
  kernel.Close();
}

// A query's result over one table: its rows are records of the table in an
// order of their own.
class CursorOverRows : public SqlSessionTest {
 protected:
  smart_ptr<Table_Indirect> Rows(smart_ptr<I_Table> const& base, std::vector<uint32_t> const& order) {
    smart_ptr<Table_Indirect> rows(new Table_Indirect(smart_ptr<Table>(dynamic_cast<Table*>(base.get())),
                                                      String(u"rows"), -90, kTableStorage_ArraySet));
    rows->AddAllBaseFields();
    smart_ptr<ArraySet> ids(new ArraySet(0));
    for (uint32_t id : order) ids->Append(id);
    dynamic_cast<TableStorage_ArraySet&>(*rows->get_Storage()).put_SelectionArray(ids);
    return rows;
  }
};

TEST_F(CursorOverRows, PositionsCountTheResultsRowsAndCopyThem) {
  smart_ptr<I_Table> base = MakeTable(u"t", {10, 20, 30, 40});
  smart_ptr<Cursor> cursor =
      CursorOver(smart_ptr<I_Table>(static_cast<I_TableEx*>(Rows(base, {4, 2, 3}).get())));
  EXPECT_EQ(Values(*cursor), (std::vector<int32_t>{40, 20, 30}));
  EXPECT_TRUE(cursor->put_Position(2));
  EXPECT_EQ(cursor->get_Position(), 2u);
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_Long(), 20);
  EXPECT_FALSE(cursor->put_Position(0));
  EXPECT_EQ(cursor->get_OdbcPosition(), 0u);
  smart_ptr<ArraySet> records = cursor->ToArraySet();
  ASSERT_TRUE(records);
  ASSERT_EQ(records->get_Count(), 3u);
  EXPECT_EQ((*records)(1), 4u);
  EXPECT_EQ((*records)(3), 3u);
  EXPECT_EQ(cursor->get_OriginalTableName(1), String(u"t"));
}

TEST_F(CursorOverRows, ADroppedRowLeavesTheResultNotTheTableAndFreesItsLock) {
  smart_ptr<I_Table> base = MakeTable(u"t", {10, 20, 30});
  auto* kernel = static_cast<I_TableEx*>(base->QueryInterface(I_TableEx::kInterfaceId));
  smart_ptr<Cursor> cursor = CursorOver(
      smart_ptr<I_Table>(static_cast<I_TableEx*>(Rows(base, {1, 2, 3}).get())), zsql::kLock_ReadWrite);
  EXPECT_EQ(kernel->get_RecordLockKind(2), lock_word::kWrite);
  ASSERT_TRUE(cursor->put_Position(2));
  cursor->DropRecord();
  EXPECT_EQ(Values(*cursor), (std::vector<int32_t>{10, 30}));
  EXPECT_EQ(base->get_FieldCount(), 1u);
  EXPECT_EQ(kernel->get_RecordCount(), 3u);
  EXPECT_EQ(kernel->get_RecordLockKind(2), lock_word::kFree);
  EXPECT_EQ(kernel->get_RecordLockKind(1), lock_word::kWrite);
}

TEST_F(CursorOverRows, ACursorOwningSubCursorsGivesNoRecordSet) {
  smart_ptr<I_Table> base = MakeTable(u"t", {10});
  smart_ptr<Cursor> cursor = CursorOver(smart_ptr<I_Table>(static_cast<I_TableEx*>(Rows(base, {1}).get())));
  cursor->put_OwnsCursor(CursorOver(base));
  EXPECT_FALSE(cursor->ToArraySet());
}

TEST_F(CursorOverRows, ACursorCannotOwnItselfDirectlyOrThroughAnother) {
  smart_ptr<I_Table> base = MakeTable(u"t", {10});
  smart_ptr<Cursor> outer = CursorOver(base);
  smart_ptr<Cursor> inner = CursorOver(base);
  EXPECT_EQ(ErrorOf([&] { outer->put_OwnsCursor(outer); }), 0x56000u);
  inner->put_OwnsCursor(CursorOver(base));
  outer->put_OwnsCursor(inner);
  EXPECT_EQ(ErrorOf([&] { inner->put_OwnsCursor(outer); }), 0x56000u);
  // Leak checks would report the pair if the cycle had been made.
}

class CursorImport : public SqlSessionTest {
 protected:
  smart_ptr<I_Location> TextFile(std::string const& text) {
    std::string const path = mFolder.path() + "/rows.txt";
    std::ofstream(path) << text;
    return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
  }

  TempFolder mFolder;
};

TEST_F(CursorImport, ImportsThroughTheCursorIntoItsTable) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10}));
  smart_ptr<ImportResult> result = cursor->Import(0, kExchangeText, TextFile("20\n30\n"), nullptr, 0);
  EXPECT_EQ(result->get_AsULong(), 2u);
  EXPECT_EQ(Values(*cursor), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(cursor->Import(kExchangeText, TextFile("40\n50\n60\n"), nullptr, 1), 1u);
}

TEST_F(CursorImport, ExportsTheRowsItShows) {
  smart_ptr<I_Table> base = MakeTable(u"t", {10, 20, 30});
  smart_ptr<Cursor> cursor = CursorOver(base);
  std::string const path = mFolder.path() + "/out.txt";
  EXPECT_EQ(cursor->Export(kExchangeText, smart_ptr<I_Location>(CreateDiskLocation(path.c_str())), nullptr),
            3u);
  std::ifstream in(path);
  std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("20"), std::string::npos) << text;
}

TEST_F(CursorImport, AReadOnlyCursorRefusesTheImportedRecords) {
  smart_ptr<Cursor> cursor = CursorOver(MakeTable(u"t", {10}), zsql::kLock_ReadOnly);
  EXPECT_EQ(ErrorOf([&] { cursor->Import(0, kExchangeText, TextFile("20\n"), nullptr, 0); }),
            ERR_CURSOR_READONLY);
  EXPECT_EQ(Values(*cursor), std::vector<int32_t>{10});
}

}  // namespace
}  // namespace tqr::test
