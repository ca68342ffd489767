// The table's own checks of one full-text index of its catalog: a later
// index over the same fields, a field that is gone and a field that holds no
// text are each reported with their exact lines; every check runs, the
// search's own checks included, and the report and the EXPLAIN tree frame
// the index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/database/database.h"
#include "zkernel/expressions/node_explain.h"
#include "zkernel/factories/full_text_hooks.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace {

class TableFtsDiagnose : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "fts.zdb").c_str())));
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"notes"), kTblPermanent, kStorage_Default, 0);
    mTable = dynamic_cast<Table*>(table.get());
    uint16_t const title =
        IdOf(table->CreateField(String(u"title"), kTypeVarChar, kFieldFlagNullable, nullptr));
    uint16_t const body = IdOf(table->CreateField(String(u"body"), kTypeText, kFieldFlagNullable, nullptr));
    uint16_t const count = IdOf(table->CreateField(String(u"count"), kTypeLong, kFieldFlagNullable, nullptr));
    mCatalog = {{String(u"words"), {title, body}, 1},
                {String(u"counted"), {title, count}, 2},
                {String(u"ghost"), {999}, 3},
                {String(u"again"), {title, body}, 4}};
  }
  void TearDown() override { mDatabase->Close(); }

  static uint16_t IdOf(smart_ptr<I_Field> const& field) { return field->get_ID(); }

  // The report of index `position` at the verbosity; the answer goes to `sound`.
  std::string Report(size_t position, EVerboseLevel verbosity, bool storeSound, bool* sound) {
    String text;
    smart_ptr<I_OStream> out(new String_Stream(text));
    *sound = mTable->DiagnoseFtsIndex(mCatalog, position, out.get(), verbosity, nullptr, [&] {
      ++mStoreChecks;
      return storeSound;
    });
    return text.getBufferUtf8();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  Table* mTable = nullptr;
  std::vector<FullTextCatalogEntry> mCatalog;
  int mStoreChecks = 0;
};

TEST_F(TableFtsDiagnose, EachFindingHasItsLineAndEveryCheckRuns) {
  struct Case {
    size_t position;
    bool storeSound;
    bool sound;
    char const* finding;
  };
  Case const cases[] = {
      {0, true, false, "FTS Index: words. Duplicate field set with FTS index again.\n"},
      {1, true, false,
       "FTS Index: counted. Field count has type Long; FTS supports only String, VarChar, and Text "
       "fields.\n"},
      {2, true, false, "FTS Index: ghost. Field ID 999 is not found in table.\n"},
      {3, true, true, "All right! ( FTS Index: again )\n"},
      {3, false, false, "Problems found! ( FTS Index: again )\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.finding);
    mStoreChecks = 0;
    bool sound = !c.sound;
    std::string const report = Report(c.position, kVerbose_Normal, c.storeSound, &sound);
    EXPECT_EQ(sound, c.sound) << report;
    EXPECT_NE(report.find(c.finding), std::string::npos) << report;
    std::string const header =
        "==========> FTS Index: " + std::string(mCatalog[c.position].mName.getBufferUtf8());
    EXPECT_EQ(report.rfind(header, 0), 0u) << report;
    EXPECT_EQ(mStoreChecks, 1) << "the search's checks run after a finding too";

    // Below Normal only the frame is written; the answer stays.
    bool quiet = !c.sound;
    std::string const low = Report(c.position, kVerbose_Low, c.storeSound, &quiet);
    EXPECT_EQ(quiet, c.sound);
    EXPECT_EQ(low.find(". "), std::string::npos) << low;
    bool silent = !c.sound;
    EXPECT_EQ(Report(c.position, kVerbose_None, c.storeSound, &silent), "");
    EXPECT_EQ(silent, c.sound);
    EXPECT_EQ(mTable->DiagnoseFtsIndex(mCatalog, c.position, nullptr, kVerbose_VeryHigh, nullptr,
                                       [&] { return c.storeSound; }),
              c.sound);
  }
}

TEST_F(TableFtsDiagnose, TheIndexHasItsEntryBelowTheTables) {
  smart_ptr<Node_Explain> table(new Node_Explain());
  EXPECT_FALSE(mTable->DiagnoseFtsIndex(mCatalog, 1, nullptr, kVerbose_None, table.get(), nullptr));
  ASSERT_EQ(table->get_ChildCount(), 1u);
  EXPECT_EQ(table->get_Child(1)->mKind, String(u"Table.FtsIndex"));
  EXPECT_EQ(table->get_Child(1)->mAction, String(u"Diagnose"));
  EXPECT_EQ(std::string(table->get_Child(1)->mSubject.getBufferUtf8()), "counted");
  EXPECT_TRUE(mTable->DiagnoseFtsIndex(mCatalog, 3, nullptr, kVerbose_None, nullptr, nullptr))
      << "no search checks: the table's own decide";
}

}  // namespace
}  // namespace tqr
