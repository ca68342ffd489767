// A by-words field's index takes "IgnoreLength" and "IgnoreWords" from the
// field's index style: short and listed words are not keys, searches find
// what the index keeps, a new style or new options rebuild the index, and
// an index whose build never completed is rebuilt when the database opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/objects/index_style.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using Ids = std::vector<uint32_t>;

class FieldIndexStyleWords : public ::testing::Test {
 protected:
  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / mFileName).c_str())));
    return database;
  }
  // A new database with the style "short" (ignore length 2, ignore words
  // "the and") and the style "plain" (no options), and a table "t" with the
  // VarChar field "body" under `style`, indexed by words when `byWords`.
  void CreateAll(char16_t const* style, bool byWords = true) {
    mDatabase = Make();
    mDatabase->Create();
    smart_ptr<I_IndexStyle> shortWords = mDatabase->CreateIndexStyle(String(u"short"), false);
    auto& options = dynamic_cast<IndexStyle&>(*shortWords);
    options.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(2)));
    options.Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String(u"the and"))));
    mDatabase->CreateIndexStyle(String(u"plain"), false);
    mTable = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mField =
        CreateFieldFromProperties(String(u"body"), kTypeVarChar, kFieldFlagNullable, nullptr, mTable.get());
    dynamic_cast<Field_Imp&>(*mField).get_Storage()->Create();
    dynamic_cast<Table&>(*mTable).SaveFieldToSchema(*mField);
    if (style) mField->put_IndexStyle(mDatabase->get_IndexStyle(String(style)).get());
    mField->put_Indexed(true);
    if (byWords) Strings().put_IndexByWords(true);
  }
  // Reopens the database; `reindexed` tells whether an index was rebuilt
  // while it opened.
  void Reopen(bool* reindexed = nullptr) {
    mField = nullptr;
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = Make();
    {
      test::WarningsCollector collector;
      mDatabase->Open();
      if (reindexed) {
        std::vector<std::string> const entries = collector.Entries();
        *reindexed = std::any_of(entries.begin(), entries.end(), [](std::string const& entry) {
          return entry.find("Reindex of") != std::string::npos;
        });
      }
    }
    mTable = mDatabase->get_Table(String(u"t"));
    ASSERT_TRUE(mTable);
    mField = mTable->get_Field(1);
  }
  void TearDown() override {
    mField = nullptr;
    mTable = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  I_FldString& Strings() const { return *static_cast<I_FldString*>(mField->QueryInterface(kIID_FldString)); }
  uint32_t Add(char16_t const* text) {
    dynamic_cast<Field_Imp&>(*mField).get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text));
    return mTable->AddRecord();
  }
  Ids Find(char16_t const* word) const {
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    value->put_String(String(word));
    return test::Members(mField->FindValue(*value, nullptr, 0));
  }
  Index_Imp& PagedIndex() const {
    auto* index = dynamic_cast<Index_Imp*>(dynamic_cast<Field_Imp&>(*mField).get_Storage()->get_Index());
    EXPECT_NE(index, nullptr);
    return *index;
  }
  void ExpectFinds(std::vector<std::pair<char16_t const*, Ids>> const& expected) const {
    for (auto const& [word, ids] : expected)
      EXPECT_EQ(Find(word), ids) << "word \"" << String(word).getBufferUtf8() << "\"";
  }

  test::TempFolder mFolder;
  std::string mFileName = "words.zdb";
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
  smart_ptr<I_Field> mField;
};

TEST_F(FieldIndexStyleWords, ShortAndListedWordsAreNotKeysAndSearchesAgree) {
  CreateAll(u"short");
  ASSERT_TRUE(PagedIndex().get_IsByWords());
  EXPECT_EQ(Add(u"the cat and the hat"), 1u);
  EXPECT_EQ(Add(u"go to work"), 2u);
  EXPECT_EQ(Add(u"!!!"), 3u);
  EXPECT_EQ(Add(u"the and"), 4u);
  ExpectFinds({{u"cat", {1}},
               {u"hat", {1}},
               {u"the", {}},
               {u"and", {}},
               {u"go", {}},
               {u"to", {}},
               {u"work", {2}},
               {u"!!!", {3}}});
  EXPECT_EQ(PagedIndex().get_RecordCount(), 4u);
  // Every key a record made is found again when it goes: the record whose
  // words were all ignored too.
  dynamic_cast<Table&>(*mTable).DeleteRecord(4);
  dynamic_cast<Table&>(*mTable).DeleteRecord(1);
  ExpectFinds({{u"cat", {}}, {u"work", {2}}});
  EXPECT_EQ(PagedIndex().get_RecordCount(), 2u);
  EXPECT_TRUE(PagedIndex().Diagnose(nullptr, kVerbose_None));
}

TEST_F(FieldIndexStyleWords, ANewStyleRebuildsTheIndexUnderItsRules) {
  CreateAll(u"short");
  Add(u"the cat and the hat");
  Add(u"go to work");
  ExpectFinds({{u"the", {}}, {u"go", {}}});
  mField->put_IndexStyle(mDatabase->get_IndexStyle(String(u"plain")).get());
  ExpectFinds({{u"the", {1}}, {u"go", {2}}, {u"cat", {1}}});
  mField->put_IndexStyle(nullptr);
  ExpectFinds({{u"the", {1}}, {u"to", {2}}});
  mField->put_IndexStyle(mDatabase->get_IndexStyle(String(u"short")).get());
  ExpectFinds({{u"the", {}}, {u"to", {}}, {u"work", {2}}});
  EXPECT_EQ(PagedIndex().get_RecordCount(), 2u);
  // The style is kept with the field and rules the index after reopening,
  // which finds the index made under the same rules.
  bool reindexed = true;
  Reopen(&reindexed);
  EXPECT_FALSE(reindexed);
  ExpectFinds({{u"the", {}}, {u"cat", {1}}, {u"work", {2}}});
}

TEST_F(FieldIndexStyleWords, ChangedStyleOptionsRebuildTheIndexesOfItsFields) {
  CreateAll(u"short");
  Add(u"the cat and the hat");
  Add(u"go to work");
  auto& style = dynamic_cast<IndexStyle&>(*mDatabase->get_IndexStyle(String(u"short")));
  style.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
  ExpectFinds({{u"cat", {}}, {u"hat", {}}, {u"work", {2}}});
  style.Remove(u"IgnoreWords");
  ExpectFinds({{u"the", {}}, {u"work", {2}}});
  style.Clear();
  ExpectFinds({{u"the", {1}}, {u"to", {2}}});
  style.Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
  Reopen();
  EXPECT_TRUE(PagedIndex().get_IsValid());
  ExpectFinds({{u"cat", {}}, {u"hat", {}}, {u"work", {2}}, {u"the", {}}});
  // No key of the old rules is left behind for a removal to miss.
  dynamic_cast<Table&>(*mTable).DeleteRecord(1);
  dynamic_cast<Table&>(*mTable).DeleteRecord(2);
  EXPECT_EQ(PagedIndex().get_RecordCount(), 0u);
  EXPECT_EQ(PagedIndex().get_DistinctValueCount(), 0u);
}

TEST_F(FieldIndexStyleWords, AnIndexLeftMarkedAsHalfBuiltIsRebuiltWhenTheDatabaseOpens) {
  for (bool const byWords : {false, true}) {
    SCOPED_TRACE(byWords ? "by words" : "whole values");
    mFileName = byWords ? "by_words.zdb" : "whole.zdb";
    CreateAll(nullptr, byWords);
    Add(u"red");
    Add(u"green");
    // As a build that broke off would leave it: a key missing, and the mark.
    smart_ptr<I_Value> green = mField->get_Value()->Clone(false);
    green->put_String(String(u"green"));
    PagedIndex().RemoveKey(*green, 2);
    PagedIndex().put_IsValid(false);
    bool reindexed = false;
    Reopen(&reindexed);
    EXPECT_TRUE(reindexed);
    EXPECT_TRUE(PagedIndex().get_IsValid());
    ExpectFinds({{u"green", {2}}, {u"red", {1}}});
    EXPECT_EQ(PagedIndex().get_RecordCount(), 2u);
    mField = nullptr;
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = nullptr;
  }
}

}  // namespace
}  // namespace tqr
