// Object IDs at the end of their counters: a temporary counter starts again
// at -1 and passes over the IDs live objects still hold; a permanent one
// refuses to go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "database_on_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace database_ids_test {
namespace {

using test::AddLongs;
using test::ErrorOf;
using test::Native;

constexpr int32_t kLastTemporaryID = std::numeric_limits<int32_t>::min() + 1;
// The counter stops at the largest ID, which a stored object may hold: the
// one below it is the last handed out.
constexpr int32_t kLastPermanentID = std::numeric_limits<int32_t>::max() - 1;

int32_t IdOf(smart_ptr<I_Table> const& table) {
  return Native(table).get_ID();
}

int32_t IdOf(smart_ptr<I_Index> const& index) {
  return dynamic_cast<Index_Imp&>(*index).get_ID();
}

class DatabaseIds : public ::testing::Test {
 protected:
  void SetUp() override { Open(true); }
  void TearDown() override { mDatabase->Close(); }

  void Open(bool create) {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "ids.zdb").c_str())));
    if (create)
      mDatabase->Create();
    else
      mDatabase->Open();
  }

  smart_ptr<I_Table> Make(char16_t const* name, ETableKind kind) {
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kind, kStorage_Default, 0);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"m"), kTypeLong, kFieldFlagNullable, nullptr);
    return table;
  }

  smart_ptr<I_Index> MakeIndex(smart_ptr<I_Table> const& table, char16_t const* name) {
    return Native(table).CreateCompoundIndex(String(name),
                                             {table->get_Field(1).get(), table->get_Field(2).get()}, false);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(DatabaseIds, ATemporaryTableCounterAtItsEndStartsAgainPastTheTablesStillLive) {
  smart_ptr<I_Table> first = Make(u"first", kTblTemporary);
  smart_ptr<I_Table> dropped = Make(u"dropped", kTblTemporary);
  smart_ptr<I_Table> third = Make(u"third", kTblTemporary);
  ASSERT_EQ(IdOf(first), -1);
  ASSERT_EQ(IdOf(third), -3);
  mDatabase->DropTable(dropped);
  mDatabase->put_NextID(Database_imp::kTableTmp, kLastTemporaryID);

  smart_ptr<I_Table> last = Make(u"last", kTblTemporary);
  EXPECT_EQ(IdOf(last), kLastTemporaryID);
  EXPECT_EQ(mDatabase->PeekNextTableID(true), -2) << "-1 is held, -2 was given back";
  smart_ptr<I_Table> again = Make(u"again", kTblTemporary);
  EXPECT_EQ(IdOf(again), -2);
  EXPECT_EQ(mDatabase->PeekNextTableID(true), -4) << "-3 is held";
  smart_ptr<I_Table> past = Make(u"past", kTblTemporary);
  EXPECT_EQ(IdOf(past), -4);

  // The IDs name the tables' files on the temporary volume: each keeps its
  // own records.
  std::vector<smart_ptr<I_Table>> const tables = {first, third, last, again, past};
  for (size_t i = 0; i < tables.size(); ++i)
    for (size_t record = 0; record <= i; ++record) AddLongs(tables[i], {static_cast<int32_t>(record)});
  for (size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(IdOf(tables[i]));
    EXPECT_EQ(mDatabase->GetTableByID(IdOf(tables[i])).get(), tables[i].get());
    EXPECT_EQ(Native(tables[i]).get_RecordCount(), i + 1);
  }
  EXPECT_EQ(mDatabase->GetNextTableID(false), 3) << "the permanent counter goes on untouched";
}

TEST_F(DatabaseIds, ATemporaryIndexCounterAtItsEndPassesOverTheIndexesStillLive) {
  smart_ptr<I_Table> table = Make(u"rows", kTblTemporary);
  smart_ptr<I_Index> kept = MakeIndex(table, u"kept");
  int32_t const held = IdOf(kept);
  ASSERT_LT(held, 0);
  mDatabase->put_NextID(Database_imp::kIndexTmp, kLastTemporaryID);

  EXPECT_EQ(IdOf(MakeIndex(table, u"last")), kLastTemporaryID);
  std::vector<int32_t> ids = {held, kLastTemporaryID};
  for (char16_t const* name : {u"wrapped", u"next"}) {
    int32_t const id = IdOf(MakeIndex(table, name));
    SCOPED_TRACE(id);
    EXPECT_LT(id, 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "an ID a live index holds";
    ids.push_back(id);
  }
  EXPECT_EQ(Native(table).get_CompoundIndexCount(), 4u);
}

TEST_F(DatabaseIds, ReopeningStartsTheTemporaryCountersAfreshAfterAWrap) {
  mDatabase->put_NextID(Database_imp::kTableTmp, kLastTemporaryID);
  smart_ptr<I_Table> last = Make(u"last", kTblTemporary);
  smart_ptr<I_Table> wrapped = Make(u"wrapped", kTblTemporary);
  EXPECT_EQ(IdOf(wrapped), -1);
  last = nullptr;
  wrapped = nullptr;
  mDatabase->Close();
  Open(false);
  EXPECT_EQ(IdOf(Make(u"first", kTblTemporary)), -1);
  EXPECT_EQ(IdOf(Make(u"second", kTblTemporary)), -2);
}

TEST_F(DatabaseIds, APermanentCounterAtItsEndStillRefusesTheNextObject) {
  smart_ptr<I_Table> stored = Make(u"stored", kTblPermanent);
  struct Case {
    char const* what;
    Database_imp::ECounter counter;
    std::function<int32_t(char16_t const*)> make;
    char16_t const* last;
    char16_t const* over;
  };
  std::vector<Case> const cases = {
      {"table", Database_imp::kTable, [&](char16_t const* name) { return IdOf(Make(name, kTblPermanent)); },
       u"last_table", u"over_table"},
      {"index", Database_imp::kIndex, [&](char16_t const* name) { return IdOf(MakeIndex(stored, name)); },
       u"last_index", u"over_index"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    mDatabase->put_NextID(c.counter, kLastPermanentID);
    EXPECT_EQ(c.make(c.last), kLastPermanentID);
    EXPECT_EQ(ErrorOf([&] { c.make(c.over); }), ERR_INTERNAL_INVALID_PARAMETER) << "no ID is left";
    EXPECT_EQ(ErrorOf([&] { c.make(c.over); }), ERR_INTERNAL_INVALID_PARAMETER) << "nor after a refusal";
  }
  EXPECT_FALSE(mDatabase->get_Table(String(u"over_table")));
  EXPECT_FALSE(mDatabase->get_Index(String(u"over_index")));
  EXPECT_EQ(Native(stored).get_CompoundIndexCount(), 1u);
}

}  // namespace
}  // namespace database_ids_test
}  // namespace tqr
