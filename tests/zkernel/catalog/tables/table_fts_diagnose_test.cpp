// The table's checks of its full-text indexes: a later index over the same
// fields, a field that is gone, a field that holds no text, an analyzer
// policy the engine refuses and missing index files are each reported with
// their exact lines; every check runs; and a damaged store manifest or
// catalog is reported as such, never thrown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fts_table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace table_fts_diagnose_test {
namespace {

using Definition = FtsCatalog::Definition;

class TableFtsDiagnose : public test::FtsTableTest {
 protected:
  void SetUp() override {
    FtsTableTest::SetUp();
    uint16_t const title = IdOf(u"title");
    uint16_t const body = IdOf(u"body");
    uint16_t const count = IdOf(u"count");
    mDefinitions = {Definition{1, {title, body}, false, "icu", "root", "words"},
                    Definition{2, {title, count}, false, "icu", "root", "counted"},
                    Definition{3, {999}, false, "icu", "root", "ghost"},
                    Definition{4, {title, body}, false, "icu", "root", "again"},
                    Definition{5, {body}, false, "unknown", "root", "odd policy"}};
  }

  // The report of the definition at the position; the answer goes to `sound`.
  std::string Report(size_t position, EVerboseLevel verbosity, bool* sound) {
    String text;
    smart_ptr<I_OStream> out(new String_Stream(text));
    *sound = mTable->DiagnoseFtsIndex(mDefinitions, position, out.get(), verbosity, nullptr);
    return text.getBufferUtf8();
  }
  std::string TableReport(EVerboseLevel verbosity, bool* sound) {
    String text;
    smart_ptr<I_OStream> out(new String_Stream(text));
    *sound = mTable->DiagnoseStream(out.get(), verbosity);
    return text.getBufferUtf8();
  }

  test::InstalledFtsEngine mEngine;
  std::vector<Definition> mDefinitions;
};

TEST_F(TableFtsDiagnose, EachFindingHasItsLineAndEveryCheckRuns) {
  struct Case {
    size_t position;
    bool sound;
    std::vector<std::string> findings;
  };
  Case const cases[] = {
      {0, false, {"FTS Index: words. Duplicate field set with FTS index again.\n"}},
      {1,
       false,
       {"FTS Index: counted. Field count has type Long; FTS supports only String, VarChar, and Text "
        "fields.\n"}},
      {2, false, {"FTS Index: ghost. Field ID 999 is not found in table.\n"}},
      {3, true, {"All right! ( FTS Index: again )\n"}},
      {4, false, {"FTS Index: odd policy. Invalid analyzer policy: unknown analyzer unknown.\n"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(mDefinitions[c.position].name);
    bool sound = !c.sound;
    std::string const report = Report(c.position, kVerbose_Normal, &sound);
    EXPECT_EQ(sound, c.sound) << report;
    for (std::string const& finding : c.findings)
      EXPECT_NE(report.find(finding), std::string::npos) << report;
    std::string const header = "==========> FTS Index: " + mDefinitions[c.position].name;
    EXPECT_EQ(report.rfind(header, 0), 0u) << report;

    // Below Normal only the frame is written; the answer stays.
    bool quiet = !c.sound;
    std::string const low = Report(c.position, kVerbose_Low, &quiet);
    EXPECT_EQ(quiet, c.sound);
    EXPECT_EQ(low.find("FTS Index: " + mDefinitions[c.position].name + ". "), std::string::npos) << low;
    bool silent = !c.sound;
    EXPECT_EQ(Report(c.position, kVerbose_None, &silent), "");
    EXPECT_EQ(silent, c.sound);
    EXPECT_EQ(mTable->DiagnoseFtsIndex(mDefinitions, c.position, nullptr, kVerbose_VeryHigh, nullptr),
              c.sound);
  }
}

TEST_F(TableFtsDiagnose, WithoutAnEngineThePolicyIsNotChecked) {
  test::NoFtsEngine const none;
  bool sound = false;
  std::string const report = Report(4, kVerbose_Normal, &sound);
  EXPECT_TRUE(sound) << report;
}

TEST_F(TableFtsDiagnose, TheIndexHasItsEntryBelowTheTables) {
  smart_ptr<Node_Explain> table(new Node_Explain());
  EXPECT_FALSE(mTable->DiagnoseFtsIndex(mDefinitions, 1, nullptr, kVerbose_None, table.get()));
  ASSERT_EQ(table->get_ChildCount(), 1u);
  EXPECT_EQ(table->get_Child(1)->mKind, String(u"Table.FtsIndex"));
  EXPECT_EQ(table->get_Child(1)->mAction, String(u"Diagnose"));
  EXPECT_EQ(std::string(table->get_Child(1)->mSubject.getBufferUtf8()), "counted");
}

TEST_F(TableFtsDiagnose, ASoundIndexPassesAndOneWithoutFilesDoesNot) {
  Add("some text");
  CreateIndex("words", {u"title", u"body"});
  bool sound = false;
  std::string report = TableReport(kVerbose_Normal, &sound);
  EXPECT_TRUE(sound) << report;
  EXPECT_NE(report.find("All right! ( FTS Index: words )"), std::string::npos) << report;
  // The index's files are gone while the table has records.
  FtsEmbeddedStore(Storage(), "1").Clear();
  report = TableReport(kVerbose_Normal, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(report.find("FTS Index: words. Physical FTS files are not found.\n"), std::string::npos)
      << report;
}

TEST_F(TableFtsDiagnose, ADamagedCatalogIsReported) {
  CreateIndex("words", {u"title"});
  FtsEmbeddedStore(Storage(), "").Write(kFtsCatalogFileName, std::vector<uint8_t>{'Z', 'F', 'T', 'C', 9});
  bool sound = true;
  std::string const report = TableReport(kVerbose_Normal, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(report.find("FTS catalog for table docs cannot be read: FTS catalog: unsupported version.\n"),
            std::string::npos)
      << report;
  EXPECT_FALSE(mTable->DiagnoseIndexes());
}

TEST_F(TableFtsDiagnose, ADamagedManifestIsReportedAndEndsTheFullTextChecks) {
  CreateIndex("words", {u"title"});
  mTable->Fts_ReleaseStore();
  {
    FtsManifestState scratch;
    scratch.mLoaded = true;
    FtsEmbeddedStore(Storage(), "", &scratch)
        .WriteFileData(0, std::vector<uint8_t>{'Z', 'F', 'T', 'D', 1, 9});
  }
  bool sound = true;
  std::string const report = TableReport(kVerbose_Normal, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(
      report.find("Error code=537938: FTS embedded manifest: invalid header.\n"
                  "Truncated record count at offset=5, required=4, remaining=1\nManifest check FAILED.\n"),
      std::string::npos)
      << report;
  EXPECT_EQ(report.find("==========> FTS Index"), std::string::npos)
      << "no index is checked over a damaged store";
  bool quiet = true;
  EXPECT_EQ(TableReport(kVerbose_Low, &quiet).find("Manifest check FAILED"), std::string::npos);
  EXPECT_FALSE(quiet);
}

}  // namespace
}  // namespace table_fts_diagnose_test
}  // namespace tqr
