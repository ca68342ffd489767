// Index styles of a database: their two stored options written on every
// change of the container and read back at open, renaming, temporary styles
// that only count changes, and styles dropped for good.
#include "zkernel/catalog/objects/index_style.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;

class IndexStyles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mDatabase = Make();
    mDatabase->Create();
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }
  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "styles.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = Make();
    mDatabase->Open();
  }
  IndexStyle& Style(char16_t const* name) const {
    smart_ptr<I_IndexStyle> style = mDatabase->get_IndexStyle(String(name));
    auto* found = dynamic_cast<IndexStyle*>(style.get());
    if (!found) throw xIndexStyleError(ERR_INDEXPREFS_ERROR, name);
    return *found;
  }
  Schema_OnSysTables& Store() const {
    return dynamic_cast<SysTablesSchema&>(*mDatabase->get_Schema()).get_Store();
  }
  // The two option rows as stored: "length/words", "-" for a missing row.
  std::string Stored(IndexStyle const& style) const {
    uint32_t const item = static_cast<uint32_t>(style.get_SchemaID());
    bool lengthFound = false;
    bool wordsFound = false;
    int32_t const length = Store().GetLong(item, IndexStyle::kIgnoreLengthRow, &lengthFound);
    String const words = Store().GetText(item, IndexStyle::kIgnoreWordsRow, &wordsFound);
    return (lengthFound ? std::to_string(length) : "-") + "/" + (wordsFound ? words.getBufferUtf8() : "-");
  }
  static std::string Options(IndexStyle const& style) {
    smart_ptr<I_Property> length = style.PropertyContainer::get_Property(u"IgnoreLength");
    smart_ptr<I_Property> words = style.PropertyContainer::get_Property(u"IgnoreWords");
    return (length ? std::to_string(length->get_Long()) : "-") + "/" +
           (words ? words->get_String().getBufferUtf8() : "-");
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_P(IndexStyles, OptionsAreWrittenOnEveryContainerChangeAndComeBackAtOpen) {
  mDatabase->CreateIndexStyle(String(u"words"), false);
  IndexStyle& style = Style(u"words");
  EXPECT_EQ(style.get_ID(), 1);
  EXPECT_FALSE(style.get_IsTemporary());
  EXPECT_EQ(Stored(style), "-/-") << "no option operation ran yet";
  style.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
  EXPECT_EQ(Stored(style), "3/");
  style.Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String(u"the a an"))));
  EXPECT_EQ(Stored(style), "3/the a an");
  // Other properties live in the container only.
  style.Add(smart_ptr<I_Property>(new PropertyLong(u"Other", 9)));
  mDatabase->CreateIndexStyle(String(u"plain"), false);
  Style(u"plain").Clear();
  EXPECT_EQ(Stored(Style(u"plain")), "0/");
  Reopen();

  IndexStyle& back = Style(u"words");
  EXPECT_EQ(back.get_ID(), 1);
  EXPECT_EQ(Options(back), "3/the a an");
  EXPECT_EQ(back.get_Count(), 2u);
  EXPECT_EQ(Style(u"plain").get_Count(), 0u) << "0 and the empty text make no property";
  mDatabase->CreateIndexStyle(String(u"third"), false);
  EXPECT_EQ(Style(u"third").get_ID(), 3) << "IDs continue above the stored ones";
}

TEST_P(IndexStyles, RemovingAnOptionStoresZeroOrTheEmptyTextAndLoadsNoProperty) {
  mDatabase->CreateIndexStyle(String(u"s"), false);
  IndexStyle& style = Style(u"s");
  smart_ptr<I_Property> words(new Prop_IgnoreWords(String(u"x")));
  style.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(4)));
  style.Add(words);
  style.Remove(words);
  EXPECT_EQ(Stored(style), "4/");
  style.Remove(String(u"IgnoreLength"));
  EXPECT_EQ(Stored(style), "0/");
  style.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(0)));
  EXPECT_EQ(Stored(style), "0/");
  Reopen();
  EXPECT_EQ(Options(Style(u"s")), "-/-");
}

TEST_P(IndexStyles, AnOptionAddedWhileTheSchemaLoadsIsNotWritten) {
  mDatabase->CreateIndexStyle(String(u"s"), false);
  IndexStyle& style = Style(u"s");
  style.Clear();
  {
    StSchemaWriteSuspender loading(*mDatabase);
    style.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(7)));
  }
  EXPECT_EQ(Stored(style), "0/");
  EXPECT_EQ(Options(style), "7/-");
}

TEST_P(IndexStyles, ARenameIsStoredAndAReadOnlyDatabaseRefusesIt) {
  mDatabase->CreateIndexStyle(String(u"old"), false);
  Style(u"old").put_Name(String(u"new"));
  EXPECT_EQ(Store().GetString(static_cast<uint32_t>(Style(u"new").get_SchemaID()), IndexStyle::kNameRow),
            String(u"new"));
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { Style(u"new").put_Name(String(u"newer")); }), uint32_t{ERR_DB_READ_ONLY});
  EXPECT_EQ(Style(u"new").get_Name(), String(u"new"));
  mDatabase->put_IsReadOnly(false);
  Reopen();
  EXPECT_EQ(Style(u"new").get_ID(), 1);
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 1u);
}

TEST_P(IndexStyles, ATemporaryStyleIsNeverStoredItsChangesOnlyCount) {
  smart_ptr<I_IndexStyle> face = mDatabase->CreateIndexStyle(String(u"tmp"), true);
  auto& style = dynamic_cast<IndexStyle&>(*face);
  EXPECT_TRUE(style.get_IsTemporary());
  EXPECT_FALSE(style.get_IsPersistent());
  EXPECT_EQ(style.get_ID(), 0);
  uint64_t const counted = mDatabase->get_Schema()->get_ChangeCounter();
  style.put_Name(String(u"tmp2"));
  EXPECT_EQ(style.get_Name(), String(u"tmp2"));
  style.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(2)));
  EXPECT_EQ(mDatabase->get_Schema()->get_ChangeCounter(), counted + 2);
  EXPECT_EQ(style.get_SchemaID(), 0) << "nothing written";
  mDatabase->put_IsReadOnly(true);
  style.put_Name(String(u"tmp3"));
  EXPECT_EQ(style.get_Name(), String(u"tmp3"));
  mDatabase->put_IsReadOnly(false);
}

TEST_P(IndexStyles, ADroppedStyleIsGoneAfterReopening) {
  mDatabase->CreateIndexStyle(String(u"kept"), false);
  mDatabase->CreateIndexStyle(String(u"dropped"), false);
  mDatabase->DropIndexStyle(mDatabase->get_IndexStyle(String(u"dropped")));
  Reopen();
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 1u);
  EXPECT_EQ(Style(u"kept").get_ID(), 1);
  EXPECT_EQ(ErrorOf([&] { Style(u"dropped"); }), uint32_t{ERR_INDEXPREFS_ERROR});
}

TEST_P(IndexStyles, TheSameDatabaseOpenedAgainKeepsItsStyleObjects) {
  smart_ptr<I_IndexStyle> kept = mDatabase->CreateIndexStyle(String(u"kept"), false);
  Style(u"kept").Add(smart_ptr<I_Property>(new Prop_IgnoreLength(6)));
  mDatabase->Close();
  mDatabase->Open();
  ASSERT_EQ(mDatabase->get_IndexStyleCount(), 1u);
  EXPECT_EQ(mDatabase->get_IndexStyle(String(u"kept")).get(), kept.get());
  EXPECT_EQ(Options(Style(u"kept")), "6/-");
  mDatabase->CreateIndexStyle(String(u"next"), false);
  EXPECT_EQ(Style(u"next").get_ID(), 2);
}

TEST_P(IndexStyles, AStoredStyleWithoutAnIdIsSkippedWithAWarning) {
  mDatabase->CreateIndexStyle(String(u"damaged"), false);
  mDatabase->CreateIndexStyle(String(u"sound"), false);
  Store().PutLong(static_cast<uint32_t>(Style(u"damaged").get_SchemaID()), IndexStyle::kIdRow, 0, false);
  test::WarningsCollector warnings;
  Reopen();
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 1u);
  EXPECT_EQ(Style(u"sound").get_ID(), 2);
  EXPECT_EQ(warnings.Entries().size(), 1u);
}

TEST_P(IndexStyles, TheStyleAnswersItsFaces) {
  smart_ptr<I_IndexStyle> style = mDatabase->CreateIndexStyle(String(u"s"), false);
  EXPECT_EQ(style->QueryInterface(1), style->QueryInterface(I_IndexStyle::kInterfaceId));
  for (uint32_t id : {1952u, 1602u, 608u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(style->QueryInterface(id));
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, IndexStyles, ::testing::Bool(),
                         [](auto const& param) { return param.param ? "Swapped" : "Native"; });

}  // namespace
}  // namespace tqr
