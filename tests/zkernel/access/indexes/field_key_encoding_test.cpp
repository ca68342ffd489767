// The index of a String, VarChar or Text field that stores its texts in an
// 8-bit encoding keeps its keys in that encoding: a key holds the encoded
// text whole up to 255 bytes and its first 127 bytes beyond, so which texts
// share a key follows the encoding's byte counts. The keys stay so when the
// database is opened again and when the table is reindexed; each record is
// found under its key by the index and by the field's search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace field_key_encoding_test {
namespace {

using test::Members;
using Ids = std::vector<uint32_t>;

std::u16string Times(std::u16string const& unit, size_t count) {
  std::u16string text;
  for (size_t n = 0; n < count; ++n) text += unit;
  return text;
}

struct Row {
  std::u16string mText;
  // The key's text: the whole characters that the key keeps.
  std::u16string mKey;
};

struct Case {
  char const* mName;
  uint32_t mType;
  char const* mEncoding;
};

Case const kCases[] = {
    {"StringUtf8", kTypeString, "UTF-8"},
    {"VarCharUtf8", kTypeVarChar, "UTF-8"},
    {"TextUtf8", kTypeText, "UTF-8"},
    {"StringLatin1", kTypeString, "ISO-8859-1"},
    {"VarCharLatin1", kTypeVarChar, "ISO-8859-1"},
    {"TextLatin1", kTypeText, "ISO-8859-1"},
};

void PrintTo(Case const& row, std::ostream* out) {
  *out << row.mName;
}

std::vector<Row> RowsFor(std::string const& encoding) {
  std::u16string const e = u"\u00E9";
  if (encoding == "UTF-8") {
    return {
        {u"caf\u00E9", u"caf\u00E9"},
        // 328 bytes: cut to 127, inside the 64th letter; as UTF-16 keys the
        // two would differ in their first 127 units.
        {Times(e, 64) + Times(u"x", 200), Times(e, 63)},
        {Times(e, 64) + Times(u"y", 200), Times(e, 63)},
        {Times(u"\u20AC", 150), Times(u"\u20AC", 42)},
        {Times(u"\U0001F600", 70), Times(u"\U0001F600", 31)},
        // 255 bytes: whole.
        {Times(u"\u20AC", 85), Times(u"\u20AC", 85)},
        {Times(u"a", 300), Times(u"a", 127)},
    };
  }
  return {
      {u"caf\u00E9", u"caf\u00E9"},
      // 201 bytes: whole keys; as UTF-16 keys the two would share one.
      {Times(e, 200) + u"a", Times(e, 200) + u"a"},
      {Times(e, 200) + u"b", Times(e, 200) + u"b"},
      {Times(e, 300), Times(e, 127)},
      {Times(e, 127) + Times(u"z", 200), Times(e, 127)},
  };
}

class FieldKeyEncoding : public ::testing::TestWithParam<Case> {
 protected:
  Case const& C() const { return GetParam(); }
  std::vector<Row> Rows() const { return RowsFor(C().mEncoding); }

  smart_ptr<Database> MakeDatabase() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "encoded.zdb").c_str())));
    return database;
  }
  static Table& TableOf(Database& database) {
    return dynamic_cast<Table&>(*database.get_Table(String(u"texts")));
  }
  static Field_Imp& FieldOf(Table& table) { return dynamic_cast<Field_Imp&>(*table.FindField(String(u"t"))); }
  static Index_String& IndexOf(Table& table) {
    I_Index* index = FieldOf(table).get_Storage()->get_Index(false);
    EXPECT_NE(index, nullptr);
    return dynamic_cast<Index_String&>(*index);
  }

  void Create(Database& database) {
    database.Create();
    Table& table =
        dynamic_cast<Table&>(*database.CreateTable(String(u"texts"), kTblPermanent, kStorage_Default, 0));
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (C().mType != kTypeText) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(1000)));
    smart_ptr<I_Field> text = table.CreateField(String(u"t"), C().mType, kFieldFlagNullable, properties);
    static_cast<I_Localizable*>(text->QueryInterface(kIID_Localizable))->put_StorageEncoding(C().mEncoding);
    text->put_Indexed(true);
    for (Row const& row : Rows()) {
      table.SetBlank(kValueAccess_ForAdd);
      FieldOf(table).get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(row.mText.c_str()));
      table.AddRecord();
    }
    // A NULL between the texts.
    table.SetBlank(kValueAccess_ForAdd);
    FieldOf(table).put_IsNull(true, kValueAccess_ForAdd);
    table.AddRecord();
  }

  void Expect(Database& database, char const* stage) {
    SCOPED_TRACE(stage);
    Table& table = TableOf(database);
    Field_Imp& field = FieldOf(table);
    Index_String& index = IndexOf(table);
    ASSERT_TRUE(index.get_IsValid());
    EXPECT_NE(index.get_StorageConverter(), nullptr) << "the keys are in the field's encoding";
    std::vector<Row> const rows = Rows();
    std::map<std::u16string, Ids> byKey;
    for (uint32_t r = 0; r < rows.size(); ++r) byKey[rows[r].mKey].push_back(r + 1);

    // Each key read back is the text its records' key keeps.
    std::map<std::u16string, Ids> walked;
    smart_ptr<I_Value> reader(internal::CreateValue_String(internal::kValueNullable, 1000, nullptr));
    smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
    for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
      walk->ReadValue(*reader);
      walked[std::u16string(reader->get_String(-1).view())].push_back(recID);
    }
    EXPECT_EQ(walked, byKey);
    EXPECT_EQ(index.get_DistinctValueCount(), byKey.size());

    uint32_t const physical = table.get_PhysicalRecordCount();
    for (uint32_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE("record " + std::to_string(r + 1));
      ASSERT_TRUE(table.put_RecID(r + 1));
      smart_ptr<I_Value> key = field.get_Value()->Clone(true);
      EXPECT_EQ(std::u16string(key->get_String(-1).view()), rows[r].mText) << "the record reads back";
      Ids const group = byKey[rows[r].mKey];
      EXPECT_EQ(Members(smart_ptr<I_Set>(index.FindValue(*key, physical).get())), group);
      // The field's search compares whole texts where it scans.
      Ids const found = Members(field.FindValue(*key, nullptr, 0));
      EXPECT_TRUE(std::includes(group.begin(), group.end(), found.begin(), found.end()));
      EXPECT_NE(std::find(found.begin(), found.end(), r + 1), found.end());
    }
    EXPECT_TRUE(table.DiagnoseIndexes());
  }

  void Reopen(smart_ptr<Database>& database) {
    database->Close();
    database = MakeDatabase();
    database->Open();
  }

  test::TempFolder mFolder;
};

TEST_P(FieldKeyEncoding, KeysAreInTheFieldsEncoding) {
  smart_ptr<Database> database = MakeDatabase();
  Create(*database);
  Expect(*database, "as written");
  Reopen(database);
  Expect(*database, "reopened");
  TableOf(*database).Reindex();
  Expect(*database, "rebuilt");
  Reopen(database);
  Expect(*database, "rebuilt, reopened");
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FieldKeyEncoding, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<Case> const& each) { return each.param.mName; });

}  // namespace
}  // namespace field_key_encoding_test
}  // namespace tqr
