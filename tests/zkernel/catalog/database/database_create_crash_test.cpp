// A create stopped at any write leaves either no database, which the next
// create makes, or a whole one: never files that neither open nor let a
// create through. The process dies at each write in turn, or the write
// fails and the create says so and leaves nothing behind. Files that are not
// the create's own (a user's file beside them, the journal of files deleted
// earlier) are kept, and no journal of earlier files is played into the new
// ones.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace database_create_crash_test {
namespace {

using test::CrashDisk;
using test::CrashLayout;
using test::ErrorOf;

char const kName[] = "made.zdb";
char const kJournal[] = "made.zdb_journal";
// A file of the user's whose name starts as the database's.
char const kForeign[] = "made.zdb.old";

class DatabaseCreateCrash : public ::testing::TestWithParam<CrashLayout> {
 protected:
  // With caches of its own, as a program may give each database: the tables
  // a failed create leaves open close through them as the database goes.
  smart_ptr<Database> Make() {
    smart_ptr<Database> database(new Database(kStorage_Disk, true));
    test::PlaceOnCrashDisk(*database, mDisk, kName, GetParam().mMode);
    return database;
  }

  // What the disk holds: "none" when there is no database, "whole" when it
  // opens sound and empty, "first only" when it opens sound holding the
  // table an earlier database made, otherwise why not.
  std::string Outcome() {
    smart_ptr<Database> database = Make();
    switch (uint32_t const error = ErrorOf([&] { database->Open(); })) {
      case 0:
        break;
      case ERR_OS_FILE_NOT_FOUND:
        return "none";
      default:
        return "does not open: error " + std::to_string(error);
    }
    std::string outcome = "whole";
    if (!database->get_Storage()->Diagnose(nullptr, kVerbose_None))
      outcome = "does not check";
    else if (database->get_TableCount() == 1 && database->get_Table(String(u"first")))
      outcome = "first only" + RowsOfFirst(test::NativeTable(database->get_Table(String(u"first"))));
    else if (database->get_TableCount() != 0)
      outcome = "holds tables";
    database->Close();
    return outcome;
  }

  // The values of the table's field, when it has one: " with rows 1 2 3".
  static std::string RowsOfFirst(Table& table) {
    if (table.get_FieldCount() == 0) return "";
    std::string rows = " with rows";
    smart_ptr<I_Value> value = table.get_Field(1)->get_Value()->Clone(false);
    for (uint32_t record : Table::IDsOf(table.SelectAllRecordIDs())) {
      test::FieldEx(*table.get_Field(1)).ReadValueInto(record, *value);
      rows += " " + std::to_string(value->get_Long());
    }
    return rows;
  }

  // The files a create left under names of its own.
  std::string WorkingFiles() const {
    std::string names;
    for (auto const& [name, image] : mDisk.LiveImages())
      if (image.mExists &&
          (name.ends_with(DbStorage::kWorkingNameEnding) || name.ends_with(DbStorage::kAsideNameEnding)))
        names += name + " ";
    return names;
  }

  // A whole database whose table "first" holds the rows 1 to 3, and a
  // user's file.
  CrashDisk::Images BaseWithRows() {
    mDisk.Load({});
    {
      smart_ptr<Database> database = Make();
      database->Create();
      Table& first =
          test::NativeTable(database->CreateTable(String(u"first"), kTblPermanent, kStorage_Default, 0));
      first.CreateField(String(u"n"), kTypeLong, 0, nullptr);
      for (int32_t n = 1; n <= 3; ++n) {
        first.SetBlank(kValueAccess_ForAdd);
        test::FieldEx(*first.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(n);
        first.AddRecord();
      }
      database->Close();
    }
    mDisk.Restart();
    CrashDisk::Images base = mDisk.Durable();
    base[kForeign] = Foreign();
    return base;
  }

  // The write at which the last run moved a file of the old database
  // aside first, or 0.
  uint64_t FirstMoveAside() const {
    std::vector<CrashDisk::Step> const& steps = mDisk.get_History().mSteps;
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].mKind == CrashDisk::Step::kRename && steps[i].mTo.ends_with(DbStorage::kAsideNameEnding))
        return i + 1;
    return 0;
  }

  // A user's file, and the journal of a database whose files were deleted
  // since: a crash of a change left page images in it for those files.
  CrashDisk::Images BaseWithStaleJournal() {
    mDisk.Load({});
    {
      smart_ptr<Database> database = Make();
      database->Create();
      database->CreateTable(String(u"first"), kTblPermanent, kStorage_Default, 0);
      database->Close();
    }
    mDisk.Restart();
    CrashDisk::Images const made = mDisk.Durable();
    for (uint64_t crashAt = 1; crashAt < 10000; ++crashAt) {
      mDisk.Load(made);
      mDisk.PlanCrashAt(crashAt);
      {
        smart_ptr<Database> database = Make();
        database->Open();
        database->CreateTable(String(u"second"), kTblPermanent, kStorage_Default, 0);
        database->Close();
      }
      if (!mDisk.get_Crashed()) break;
      mDisk.Restart();
      if (!Make()->CheckRollback() || mDisk.Bytes(kJournal).size() <= 2 * kJournalPageSize) continue;
      CrashDisk::Images base;
      base[kJournal] = mDisk.Durable().at(kJournal);
      base[kForeign] = Foreign();
      return base;
    }
    ADD_FAILURE() << "no crash left page images in the journal";
    return {};
  }

  // A database with a table, whose change making a second one a crash
  // interrupted: its journal holds the pages that take the change back. The
  // files are those the disk holds after the crash the sweep above found.
  CrashDisk::Images BaseWithInterruptedChange() {
    CrashDisk::Images base = BaseWithStaleJournal();
    if (base.empty()) return base;
    CrashDisk::Images const& crashed = mDisk.Durable();
    for (auto const& [name, image] : crashed)
      if (image.mExists && !name.ends_with(DbStorage::kWorkingNameEnding)) base[name] = image;
    return base;
  }

  static CrashDisk::Image Foreign() {
    CrashDisk::Image file;
    file.mExists = true;
    file.mBytes.assign(5000, 0x5A);
    return file;
  }

  // The starting points of the sweeps: a folder with a user's file, and one
  // with a stale journal besides.
  std::vector<std::pair<char const*, CrashDisk::Images>> Bases() {
    CrashDisk::Images plain;
    plain[kForeign] = Foreign();
    return {{"a user's file beside", plain}, {"a stale journal beside", BaseWithStaleJournal()}};
  }

  // What a create from `base` that nothing stops writes, as the disk counts
  // writes for a crash and for a failure.
  struct Counts {
    uint64_t mWrites = 0;
    uint64_t mAttempts = 0;
  };
  Counts CountedCreate(CrashDisk::Images const& base) {
    mDisk.Load(base);
    mDisk.PlanCrashAt(0);
    mDisk.PlanFailureAt(0);
    smart_ptr<Database> const counted = Make();
    counted->Create();
    Counts const counts{mDisk.get_WriteCount(), mDisk.get_Attempts()};
    counted->Close();
    return counts;
  }

  // A create from `base` that the process does not survive past write k,
  // and the disk as the next start finds it.
  void CreateCrashingAt(CrashDisk::Images const& base, uint64_t k) {
    mDisk.Load(base);
    mDisk.PlanCrashAt(k);
    {
      // The process dies with the database open: nothing more reaches the disk.
      smart_ptr<Database> database = Make();
      database->Create();
    }
    ASSERT_TRUE(mDisk.get_Crashed());
    mDisk.Restart();
  }

  // A create from `base` whose write k fails: it says so and ends closed.
  void CreateFailingAt(CrashDisk::Images const& base, uint64_t k) {
    mDisk.Load(base);
    mDisk.PlanFailureAt(k);
    smart_ptr<Database> database = Make();
    EXPECT_EQ(ErrorOf([&] { database->Create(); }), uint32_t{ERR_OS_FILE});
    EXPECT_FALSE(database->get_IsOpen());
    mDisk.PlanFailureAt(0);
  }

  void ExpectForeignKept() {
    EXPECT_TRUE(mDisk.Exists(kForeign) && mDisk.Bytes(kForeign) == Foreign().mBytes) << "the user's file";
  }

  CrashDisk mDisk;
};

TEST_P(DatabaseCreateCrash, ACreateStoppedAtAnyWriteLeavesNoDatabaseOrAWholeOne) {
  for (auto const& [situation, base] : Bases()) {
    SCOPED_TRACE(situation);
    uint64_t const writes = CountedCreate(base).mWrites;
    ASSERT_GT(writes, 10u);
    int absent = 0;
    for (uint64_t k = 1; k <= writes; ++k) {
      SCOPED_TRACE("crash at write " + std::to_string(k) + " of " + std::to_string(writes));
      ASSERT_NO_FATAL_FAILURE(CreateCrashingAt(base, k));
      std::string const outcome = Outcome();
      ExpectForeignKept();
      if (outcome == "none") {
        ++absent;
        smart_ptr<Database> again = Make();
        EXPECT_EQ(ErrorOf([&] { again->Create(); }), 0u) << "a create after the crash";
        again->Close();
        EXPECT_EQ(WorkingFiles(), "") << "left by the crashed create";
        EXPECT_EQ(Outcome(), "whole") << "made after the crash";
      } else {
        EXPECT_EQ(outcome, "whole");
      }
    }
    // Most writes come before the description file has its name.
    EXPECT_GT(absent, 0);
    EXPECT_LT(absent, static_cast<int>(writes));
  }
}

// The journal's own writes among them: a create whose journal cannot begin
// fails, rather than leave a database whose changes nothing protects.
TEST_P(DatabaseCreateCrash, ACreateWhoseWriteFailsSaysSoAndLeavesNoFiles) {
  for (auto const& [situation, base] : Bases()) {
    SCOPED_TRACE(situation);
    uint64_t const attempts = CountedCreate(base).mAttempts;
    ASSERT_GT(attempts, 10u);
    for (uint64_t k = 1; k <= attempts; ++k) {
      SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(attempts));
      CreateFailingAt(base, k);
      // What is left is what was there before, the stale journal perhaps gone.
      for (auto const& [name, image] : mDisk.LiveImages()) {
        if (image.mExists) {
          EXPECT_TRUE(base.contains(name) && base.at(name).mBytes == image.mBytes) << name << " left behind";
        }
      }
      ExpectForeignKept();
      EXPECT_EQ(Outcome(), "none");
      smart_ptr<Database> fresh = Make();
      EXPECT_EQ(ErrorOf([&] { fresh->Create(); }), 0u) << "the create once the disk works";
      fresh->Close();
      EXPECT_EQ(Outcome(), "whole");
    }
  }
}

// A create over a database whose change a crash interrupted, before its
// next open took the change back from its journal. Stopped at any write, by
// a crash or a failure, the create leaves the old database as its journal
// brings it back, no database, or the new one whole; the old files never
// stay without their journal, nor mixed with new ones.
TEST_P(DatabaseCreateCrash, ACreateOverAnInterruptedDatabaseKeepsItUntilTheNewOneIsWhole) {
  CrashDisk::Images const base = BaseWithInterruptedChange();
  ASSERT_TRUE(base.contains(kName) && base.contains(kJournal));
  // Opening the old database takes its change back: asked once per state.
  auto expectSound = [&](char const* after) {
    bool const old = mDisk.Exists(kName) && mDisk.Bytes(kName) == base.at(kName).mBytes;
    bool const journal = mDisk.Exists(kJournal) && mDisk.Bytes(kJournal) == base.at(kJournal).mBytes;
    EXPECT_FALSE(old && !journal) << after << ": the old files without their journal";
    std::string const found = Outcome();
    EXPECT_TRUE(found == "first only" || found == "none" || found == "whole") << after << ": " << found;
    ExpectForeignKept();
    return found;
  };
  // The writes before the last ones make the new files under their working
  // names, which touch nothing of the old database (the sweeps above stop
  // there); the last ones put the new files in place.
  constexpr uint64_t kLast = 40;
  Counts const counts = CountedCreate(base);
  ASSERT_GT(counts.mWrites, 2 * kLast);
  int replaced = 0;
  for (uint64_t k = counts.mWrites - kLast; k <= counts.mWrites; ++k) {
    SCOPED_TRACE("crash at write " + std::to_string(k) + " of " + std::to_string(counts.mWrites));
    ASSERT_NO_FATAL_FAILURE(CreateCrashingAt(base, k));
    if (expectSound("the crash") == "whole") ++replaced;
  }
  EXPECT_GT(replaced, 0);
  for (uint64_t k = counts.mAttempts - kLast; k <= counts.mAttempts; ++k) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(counts.mAttempts));
    CreateFailingAt(base, k);
    expectSound("the failure");
    EXPECT_EQ(WorkingFiles(), "") << "left by the failed create";
  }
}

// A create over a whole database whose renames or deletes the disk refuses:
// when the create fails, the old database is back as it was, its rows with
// it, and when only the deletion of the replaced files failed, the new one
// is whole and the next create takes those files away. Refused a second
// time while it puts the old files back, it leaves the old database or
// none, never old files mixed with new ones, and a crash while it puts them
// back does the same.
TEST_P(DatabaseCreateCrash, ACreateOverADatabaseThatFailsPutsTheOldOneBack) {
  CrashDisk::Images const base = BaseWithRows();
  std::string const old = "first only with rows 1 2 3";
  mDisk.put_ThrowOutsRefusable(true);
  constexpr uint64_t kLast = 40;
  Counts const counts = CountedCreate(base);
  ASSERT_GT(counts.mAttempts, 2 * kLast);
  int failed = 0, putBack = 0, keptAside = 0;
  // The failure furthest on that the create took back: the most files to put back.
  uint64_t furthest = 0, furthestMoved = 0, furthestWrites = 0;
  for (uint64_t k = counts.mAttempts - kLast; k <= counts.mAttempts; ++k) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(counts.mAttempts));
    mDisk.Load(base);
    mDisk.PlanFailureAt(k);
    smart_ptr<Database> database = Make();
    uint32_t const error = ErrorOf([&] { database->Create(); });
    mDisk.PlanFailureAt(0);
    uint64_t const moved = FirstMoveAside();
    if (error == 0) {
      ++keptAside;
      database->Close();
      EXPECT_EQ(Outcome(), "whole");
      smart_ptr<Database> again = Make();
      EXPECT_EQ(ErrorOf([&] { again->Create(); }), 0u) << "the next create";
      again->Close();
      EXPECT_EQ(WorkingFiles(), "") << "left by the next create";
      continue;
    }
    ++failed;
    EXPECT_EQ(error, uint32_t{ERR_OS_FILE});
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(test::FirstDifference(base, mDisk.LiveImages()), "");
    EXPECT_EQ(Outcome(), old);
    if (moved == 0) continue;
    ++putBack;
    furthest = k;
    furthestMoved = moved;
    furthestWrites = mDisk.get_History().mSteps.size();
    for (uint64_t later = 1; later <= 4; ++later) {
      SCOPED_TRACE("and at the " + std::to_string(later) + "th write after it");
      mDisk.Load(base);
      mDisk.PlanFailuresAt(k, later);
      EXPECT_NE(ErrorOf([&] { Make()->Create(); }), 0u);
      mDisk.PlanFailureAt(0);
      // A new database whole in place before its journal failed may stay
      // when the disk refuses to delete it.
      std::string const found = Outcome();
      EXPECT_TRUE(found == old || found == "none" || found == "whole") << found;
    }
  }
  for (uint64_t crashAt = furthestMoved; furthest != 0 && crashAt <= furthestWrites; ++crashAt) {
    SCOPED_TRACE("crash at write " + std::to_string(crashAt) + " of the create failing at write " +
                 std::to_string(furthest));
    mDisk.Load(base);
    mDisk.PlanFailureAt(furthest);
    mDisk.PlanCrashAt(crashAt);
    {
      (void)ErrorOf([&] { Make()->Create(); });
    }
    mDisk.PlanFailureAt(0);
    mDisk.Restart();
    std::string const found = Outcome();
    EXPECT_TRUE(found == old || found == "none" || found == "whole") << found;
  }
  // The sweep reaches back before the first rename, and to the deletes.
  EXPECT_GT(putBack, 0);
  EXPECT_GT(failed, putBack);
  EXPECT_GT(keptAside, 0);
}

// A crash at any of the last writes of a create over a whole database
// leaves the old one with its rows, none, or the new one; the next create
// leaves nothing of either under another name.
TEST_P(DatabaseCreateCrash, ACreateOverADatabaseStoppedByACrashLeavesTheOldOneNoneOrTheNewOne) {
  CrashDisk::Images const base = BaseWithRows();
  constexpr uint64_t kLast = 40;
  uint64_t const writes = CountedCreate(base).mWrites;
  ASSERT_GT(writes, 2 * kLast);
  std::set<std::string> seen;
  for (uint64_t k = writes - kLast; k <= writes; ++k) {
    SCOPED_TRACE("crash at write " + std::to_string(k) + " of " + std::to_string(writes));
    ASSERT_NO_FATAL_FAILURE(CreateCrashingAt(base, k));
    std::string const found = Outcome();
    EXPECT_TRUE(found == "first only with rows 1 2 3" || found == "none" || found == "whole") << found;
    ExpectForeignKept();
    seen.insert(found);
    smart_ptr<Database> again = Make();
    EXPECT_EQ(ErrorOf([&] { again->Create(); }), 0u) << "a create after the crash";
    again->Close();
    EXPECT_EQ(WorkingFiles(), "") << "left after the next create";
  }
  EXPECT_EQ(seen.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Database, DatabaseCreateCrash,
                         ::testing::Values(CrashLayout{"OneFile", kDscDatBlbInd},
                                           CrashLayout{"FourFiles", kDsc_Dat_Blb_Ind}),
                         [](::testing::TestParamInfo<CrashLayout> const& row) { return row.param.mName; });

}  // namespace
}  // namespace database_create_crash_test
}  // namespace tqr
