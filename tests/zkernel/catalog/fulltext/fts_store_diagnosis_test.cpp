// The check of a table's embedded store and the reports on its index files:
// each finding has its exact lines, a damaged manifest is reported and never
// thrown, the running store is only read, and the reports count, size and
// list the files of the catalog's indexes.
#include "zkernel/catalog/fulltext/fts_store_diagnosis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fts_table.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace fts_store_diagnosis_test {
namespace {

std::vector<uint8_t> Bytes(std::string const& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

bool Contains(std::string const& text, std::string const& part) {
  return text.find(part) != std::string::npos;
}

class FtsStoreDiagnosis : public test::FtsTableTest {
 protected:
  std::string Context() const {
    return "FTS embedded manifest: table=docs, tableID=" + std::to_string(mTable->get_ID()) + ", slot=0\n";
  }
  std::string Diagnose(EVerboseLevel level, bool* passed) {
    std::string report = "old text";
    *passed = FtsEmbeddedStore::DiagnoseManifest(Storage(), report, level);
    return report;
  }
  void WriteSlotZero(std::vector<uint8_t> const& bytes) {
    mTable->Fts_ReleaseStore();
    FtsManifestState scratch;
    scratch.mLoaded = true;
    FtsEmbeddedStore(Storage(), "", &scratch).WriteFileData(0, bytes);
  }
};

TEST_F(FtsStoreDiagnosis, AStoreNeverUsedPasses) {
  bool passed = false;
  EXPECT_EQ(Diagnose(kVerbose_Normal, &passed),
            Context() + "Manifest slot does not exist.\nManifest check passed.\n");
  EXPECT_TRUE(passed);
}

TEST_F(FtsStoreDiagnosis, AnEmptyManifestFails) {
  WriteSlotZero({});
  bool passed = true;
  EXPECT_EQ(Diagnose(kVerbose_Normal, &passed),
            Context() +
                "Length=0, limit=16777216; expected magic=ZFTD, version=1, minimum length=9\n"
                "Existing manifest is empty; no header or records can be checked.\nManifest check FAILED.\n");
  EXPECT_FALSE(passed);
}

TEST_F(FtsStoreDiagnosis, ADamagedManifestIsReportedWithItsDetail) {
  WriteSlotZero(Bytes(std::string("ZFTX\x01\x00\x00\x00\x00", 9)));
  bool passed = true;
  std::string const report = Diagnose(kVerbose_Normal, &passed);
  EXPECT_FALSE(passed);
  EXPECT_EQ(report, Context() +
                        "Length=9, limit=16777216; expected magic=ZFTD, version=1, minimum length=9\n"
                        "Error code=537938: FTS embedded manifest: invalid header.\n"
                        "Magic mismatch at offset=0; expected ZFTD.\nManifest check FAILED.\n");
  // The table's own store does not open either; the check left it alone.
  EXPECT_EQ(test::ErrorOf([&] { FtsEmbeddedStore(Storage(), ""); }),
            ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER);
}

TEST_F(FtsStoreDiagnosis, AFileThatIsGoneIsNamedAtEveryLevel) {
  {
    FtsEmbeddedStore store(Storage(), "7");
    store.Write("a", Bytes("1"));
    store.Write("b", Bytes("22"));
  }
  mTable->Fts_ReleaseStore();
  MakeFtsEmbeddedFile(Storage().get(), 2)->ThrowOut();
  for (EVerboseLevel level : {kVerbose_None, kVerbose_Normal, kVerbose_VeryHigh}) {
    SCOPED_TRACE(static_cast<int>(level));
    bool passed = true;
    std::string const report = Diagnose(level, &passed);
    EXPECT_FALSE(passed);
    EXPECT_TRUE(Contains(report, "Manifest records=2\nSlot=") || level == kVerbose_VeryHigh) << report;
    EXPECT_TRUE(Contains(report, "Slot=2, name=\"7/b\", exists=NO\n")) << report;
    EXPECT_EQ(Contains(report, "Slot=1, name=\"7/a\", exists=yes, length=1\n"), level == kVerbose_VeryHigh)
        << report;
    EXPECT_TRUE(report.ends_with("Manifest check FAILED.\n")) << report;
  }
}

TEST_F(FtsStoreDiagnosis, TheRunningStoreIsReadThroughItsOwnFilesAndLeftAsItWas) {
  FtsEmbeddedStore store(Storage(), "3");
  store.Write("x", Bytes("abc"));
  store.Write("y", Bytes(""));
  size_t const open = State()->mIterators.size();
  bool passed = false;
  std::string const report = Diagnose(kVerbose_VeryHigh, &passed);
  EXPECT_TRUE(passed) << report;
  EXPECT_TRUE(Contains(report, Context() +
                                   "Keep files open=1, cached iterators=1\n"
                                   "Manifest source=shared iterator clone\n"
                                   "Shared cache: loaded=1, dirty=0, batch depth=0, records=2, open "
                                   "iterators=" +
                                   std::to_string(open) + "\n"))
      << report;
  EXPECT_TRUE(Contains(report, "First bytes (hex): 5a 46 54 44 01 02 00 00 00")) << report;
  EXPECT_TRUE(Contains(report, "Manifest records=2\nShared cache mapping matches manifest=yes\n")) << report;
  EXPECT_TRUE(Contains(report, "Slot=1, name=\"3/x\", exists=yes, length=3\n")) << report;
  EXPECT_TRUE(Contains(report, "Slot=2, name=\"3/y\", exists=yes, length=0\n")) << report;
  EXPECT_TRUE(report.ends_with("Manifest check passed.\n"));
  EXPECT_EQ(State()->mIterators.size(), open) << "nothing of the running store closed or opened";
  std::vector<uint8_t> const x = store.Read("x");
  EXPECT_EQ(std::string(x.begin(), x.end()), "abc");
  store.Write("z", Bytes("after"));
  EXPECT_EQ(store.get_FileCount(), 3u);
}

TEST_F(FtsStoreDiagnosis, StoragesWithoutATable) {
  std::string report;
  EXPECT_FALSE(FtsEmbeddedStore::DiagnoseManifest(nullptr, report, kVerbose_Normal));
  EXPECT_EQ(report, "FTS embedded manifest: no table storage.\n");
  EXPECT_TRUE(
      FtsEmbeddedStore::DiagnoseManifest(smart_ptr<I_Storage>(new File_RAM()), report, kVerbose_VeryHigh));
  EXPECT_EQ(
      report,
      "FTS embedded manifest: table=, slot=0\nKeep files open=1, cached iterators=1\n"
      "Manifest source=new embedded-file handle\nManifest slot does not exist.\nManifest check passed.\n");
}

TEST_F(FtsStoreDiagnosis, TheReportsCoverTheFilesOfTheCatalogsIndexes) {
  EXPECT_EQ(ListFtsEmbeddedFileNames(Storage()), "");
  EXPECT_EQ(GetFtsEmbeddedFileCount(Storage()), 0u);
  FtsCatalog const catalog = Catalog();
  catalog.AddDefinition(FtsCatalog::Definition{0, {IdOf(u"title")}, false, "icu", "root", "titles"});
  catalog.AddDefinition(FtsCatalog::Definition{0, {IdOf(u"body")}, false, "icu", "root", "bodies"});
  FtsEmbeddedStore one(Storage(), "1");
  one.Write("seg", Bytes("12345"));
  one.Write("meta", Bytes("12"));
  FtsEmbeddedStore two(Storage(), "2");
  two.Write("seg", Bytes("1"));
  FtsEmbeddedStore(Storage(), "99").Write("stray", Bytes("not an index's"));
  EXPECT_EQ(GetFtsEmbeddedFileCount(Storage()), 3u);
  EXPECT_EQ(GetFtsEmbeddedFileSize(Storage()), 8u);
  EXPECT_EQ(ListFtsEmbeddedFileNames(Storage()),
            "--- bodies (storageID=2) ---\n  seg  (1 bytes)\n"
            "--- titles (storageID=1) ---\n  meta  (2 bytes)\n  seg  (5 bytes)\n");
  EXPECT_EQ(GetFtsEmbeddedFileCount(nullptr), 0u);
  EXPECT_EQ(GetFtsEmbeddedFileSize(nullptr), 0u);
  EXPECT_EQ(ListFtsEmbeddedFileNames(nullptr), "");
}

}  // namespace
}  // namespace fts_store_diagnosis_test
}  // namespace tqr
