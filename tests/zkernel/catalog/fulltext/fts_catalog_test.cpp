// The full-text catalog in a table's store: the rules of adding, removing
// and marking definitions, the definitions kept across a reopen (in a volume
// of either byte order, as the same bytes), the look-up of an index across a
// database, and the text a field's value gives.
#include "zkernel/catalog/fulltext/fts_catalog.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/fts_table.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manifest.h"

namespace tqr {
namespace fts_catalog_test {
namespace {

using Definition = FtsCatalog::Definition;

Definition Def(uint64_t id, std::string name, std::vector<uint16_t> fields, bool stale = false) {
  Definition definition;
  definition.storageId = id;
  definition.name = std::move(name);
  definition.fieldIds = std::move(fields);
  definition.needsRebuild = stale;
  return definition;
}

class FtsCatalogOfTable : public test::FtsTableTest {};

TEST_F(FtsCatalogOfTable, AValueGivesAtMostOneMebibyteOfText) {
  smart_ptr<I_Field> body = Field(u"body");
  EXPECT_EQ(FtsValueText(nullptr, String(u"body")), "");
  struct Case {
    char const* name;
    std::string text;
    bool fits;
  };
  std::string twoBytes;
  for (size_t i = 0; i < kFtsMaxValueBytes / 2; ++i) twoBytes += "\xC3\xA9";
  for (Case const& c : std::vector<Case>{{"exactly the limit", std::string(kFtsMaxValueBytes, 'a'), true},
                                         {"one byte more", std::string(kFtsMaxValueBytes + 1, 'a'), false},
                                         {"two-byte letters up to the limit", twoBytes, true},
                                         {"and one more letter", twoBytes + "a", false},
                                         {"far more", std::string(3 * kFtsMaxValueBytes, 'a'), false}}) {
    SCOPED_TRACE(c.name);
    Put(*body, c.text);
    try {
      EXPECT_EQ(FtsValueText(body->get_Value(), body->get_Name()), c.text);
      EXPECT_TRUE(c.fits);
    } catch (xIndexError const& error) {
      EXPECT_FALSE(c.fits);
      EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_FTS_FIELD_VALUE_TOO_LARGE);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "body");
    }
  }
}

TEST_F(FtsCatalogOfTable, ATableWithoutIndexesHasNoCatalogFile) {
  EXPECT_TRUE(Catalog().LoadEntries().empty());
  EXPECT_FALSE(FtsEmbeddedStore(Storage(), "").Exists(kFtsCatalogFileName));
  EXPECT_FALSE(FindFtsIndexCatalogRef(mDatabase.get(), "any"));
  EXPECT_FALSE(FindFtsIndexCatalogRef(nullptr, "any"));
  EXPECT_EQ(test::ErrorOf([] { FtsCatalog(nullptr); }), ERR_INTERNAL_ERROR);
}

TEST_F(FtsCatalogOfTable, StorageIdsFollowTheLargest) {
  FtsCatalog const catalog = Catalog();
  EXPECT_EQ(catalog.AddDefinition(Def(0, "first", {1}, true)).storageId, 1u);
  EXPECT_EQ(catalog.AddDefinition(Def(7, "seventh", {2})).storageId, 7u);
  EXPECT_EQ(catalog.AddDefinition(Def(0, "next", {3})).storageId, 8u);
  catalog.AddDefinition(Def(std::numeric_limits<uint64_t>::max(), "last", {1, 2}));
  EXPECT_EQ(test::ErrorOf([&] {
              catalog.AddDefinition(Def(0, "none left", {1, 3}));
            }),
            ERR_INDEX_FTS_CATALOG_STORAGE_ID_LIMIT_REACHED);
  std::vector<Definition> const stored = catalog.LoadEntries();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].name, "first") << "sorted by name";
  EXPECT_TRUE(stored[0].needsRebuild) << "stored as given";
}

TEST_F(FtsCatalogOfTable, AddingRefusesWhatTheCatalogMayNotHold) {
  FtsCatalog const catalog = Catalog();
  catalog.AddDefinition(Def(0, "Words", {1, 2}));
  struct Case {
    char const* name;
    Definition definition;
    uint32_t code;
  };
  Definition noAnalyzer = Def(0, "x", {3});
  noAnalyzer.analyzer.clear();
  Definition noLanguage = Def(0, "y", {3});
  noLanguage.language.clear();
  for (Case const& c : std::vector<Case>{
           {"the name in other case", Def(0, "wORDS", {3}), ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_INDEX_NAME},
           {"the fields in other order", Def(0, "other", {2, 1}), ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_FIELD_SET},
           {"the storage id", Def(1, "other", {3}), ERR_INDEX_FTS_CATALOG_DUPLICATE_STORAGE_ID},
           {"no field", Def(0, "other", {}), ERR_INDEX_FTS_CATALOG_ZERO_FIELD_IDS},
           {"no name", Def(0, "", {3}), ERR_INDEX_FTS_EMPTY_INDEX_NAME},
           {"no analyzer", noAnalyzer, ERR_INDEX_FTS_CATALOG_INVALID_ANALYZER},
           {"no language", noLanguage, ERR_INDEX_FTS_CATALOG_INVALID_ANALYZER},
           {"field id 0", Def(0, "other", {0}), ERR_INDEX_FTS_INVALID_FIELD_ID},
           {"a field twice", Def(0, "other", {3, 3}), ERR_INDEX_FTS_CATALOG_DUPLICATE_FIELD_ID}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::ErrorOf([&] { catalog.AddDefinition(c.definition); }), c.code);
  }
  EXPECT_EQ(catalog.LoadEntries().size(), 1u) << "nothing written";
}

TEST_F(FtsCatalogOfTable, RemovingTheLastDefinitionRemovesTheFile) {
  FtsCatalog const catalog = Catalog();
  catalog.AddDefinition(Def(0, "one", {1}));
  catalog.AddDefinition(Def(0, "two", {2}));
  catalog.RemoveDefinition("unknown");
  EXPECT_EQ(catalog.LoadEntries().size(), 2u);
  catalog.RemoveDefinition("ONE");
  EXPECT_EQ(catalog.LoadEntries().size(), 1u);
  catalog.RemoveDefinition("two");
  EXPECT_TRUE(catalog.LoadEntries().empty());
  EXPECT_FALSE(FtsEmbeddedStore(Storage(), "").Exists(kFtsCatalogFileName));
  EXPECT_EQ(test::ErrorOf([&] { catalog.RemoveDefinition(""); }), ERR_INDEX_FTS_EMPTY_INDEX_NAME);
}

TEST_F(FtsCatalogOfTable, MarksAreSetByName) {
  FtsCatalog const catalog = Catalog();
  catalog.AddDefinition(Def(0, "one", {1}));
  catalog.AddDefinition(Def(0, "two", {2}));
  catalog.SetDefinitionState("One", true);
  catalog.MarkDefinitionsStale({"TWO", "one"});
  std::vector<Definition> stored = catalog.LoadEntries();
  EXPECT_TRUE(stored[0].needsRebuild && stored[1].needsRebuild);
  catalog.SetDefinitionState("two", false);
  stored = catalog.LoadEntries();
  EXPECT_TRUE(stored[0].needsRebuild);
  EXPECT_FALSE(stored[1].needsRebuild);
  try {
    catalog.SetDefinitionState("three", true);
    ADD_FAILURE() << "marked an index the catalog does not hold";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_FTS_CATALOG_INDEX_NAME_NOT_FOUND);
    EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()),
              "FTS catalog: Index \"three\" not found.");
  }
  EXPECT_EQ(test::ErrorOf([&] {
              catalog.MarkDefinitionsStale({"one", "three"});
            }),
            ERR_INDEX_FTS_CATALOG_INDEX_NAME_NOT_FOUND);
  EXPECT_EQ(test::ErrorOf([&] { catalog.SetDefinitionState("", true); }), ERR_INDEX_FTS_EMPTY_INDEX_NAME);
}

TEST_F(FtsCatalogOfTable, DefinitionsComeBackAfterAReopen) {
  Catalog().AddDefinition(Def(0, "words", {IdOf(u"title"), IdOf(u"body")}));
  Reopen();
  std::vector<Definition> const stored = Catalog().LoadEntries();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "words");
  EXPECT_EQ(stored[0].fieldIds, (std::vector<uint16_t>{IdOf(u"title"), IdOf(u"body")}));
}

TEST_F(FtsCatalogOfTable, AnIndexIsFoundByNameAcrossTheDatabase) {
  smart_ptr<I_Table> other = mDatabase->CreateTable(String(u"notes"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> note = other->CreateField(String(u"note"), kTypeString, kFieldFlagNullable, nullptr);
  auto* otherEx = static_cast<I_TableEx*>(other->QueryInterface(I_TableEx::kInterfaceId));
  FtsCatalog(otherEx->get_TableStorage()).AddDefinition(Def(0, "Shared", {note->get_ID()}));
  Catalog().AddDefinition(Def(0, "shared", {IdOf(u"body"), IdOf(u"title")}));
  Catalog().AddDefinition(Def(0, "ghost", {IdOf(u"title"), 999}));
  std::optional<FtsIndexCatalogRef> const found = FindFtsIndexCatalogRef(mDatabase.get(), "SHARED");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->table.get(), static_cast<I_TableEx*>(mTable.get())) << "the first table in order wins";
  EXPECT_EQ(found->definition.name, "shared");
  EXPECT_EQ(std::string(MakeFtsIndexFieldList(*found).getBufferUtf8()), "body, title");
  std::optional<FtsIndexCatalogRef> const ghost = FindFtsIndexCatalogRef(mDatabase.get(), "ghost");
  ASSERT_TRUE(ghost);
  EXPECT_EQ(std::string(MakeFtsIndexFieldList(*ghost).getBufferUtf8()), "title")
      << "a field that is gone is left out";
  FtsIndexCatalogRef allGone = *ghost;
  allGone.definition.fieldIds = {998, 999};
  EXPECT_EQ(std::string(MakeFtsIndexFieldList(allGone).getBufferUtf8()), "");
  EXPECT_FALSE(FindFtsIndexCatalogRef(mDatabase.get(), "missing"));
}

// The catalog and the manifest are little-endian whatever the volume's byte
// order: a volume of the other order holds the same bytes and reads them
// back after a reopen.
TEST(FtsCatalogByteOrder, AVolumeOfTheOtherOrderHoldsTheSameBytes) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "swapped.zdb").c_str())));
  database->put_BigEndian(std::endian::native == std::endian::little);
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"docs"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> title = table->CreateField(String(u"title"), kTypeVarChar, kFieldFlagNullable, nullptr);
  auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  std::vector<Definition> const definitions{Def(0x0102030405060708ull, "words", {title->get_ID(), 0x0A0B})};
  FtsCatalog(kernel->get_TableStorage()).SaveEntries(definitions);
  auto bytesOf = [](I_TableEx& owner) {
    FtsEmbeddedStore store(owner.get_TableStorage(), "");
    return std::pair{store.Read(kFtsCatalogFileName), store.ReadManifestData()};
  };
  FtsManifestState expectedState;
  expectedState.mNames["#"] = 1;
  auto const [catalog, manifest] = bytesOf(*kernel);
  EXPECT_EQ(catalog, MakeFtsCatalogData(definitions));
  EXPECT_EQ(manifest, MakeFtsManifestData(expectedState));
  EXPECT_EQ(catalog[9], 0x08) << "the storage id's lowest byte first";
  title = nullptr;
  table = nullptr;
  database->Close();
  database->Open();
  smart_ptr<I_Table> again = database->get_Table(String(u"docs"));
  auto* reopened = static_cast<I_TableEx*>(again->QueryInterface(I_TableEx::kInterfaceId));
  EXPECT_EQ(FtsCatalog(reopened->get_TableStorage()).LoadEntries(), definitions);
  EXPECT_EQ(bytesOf(*reopened).first, catalog);
  again = nullptr;
  database->Close();
}

}  // namespace
}  // namespace fts_catalog_test
}  // namespace tqr
