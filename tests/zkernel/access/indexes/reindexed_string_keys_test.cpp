// The keys a rebuild of an index over a String, VarChar or Text field gives
// are the very keys the record writes gave: byte for byte, in field indexes
// and in compound indexes with a text part, in databases on disk and in
// memory. A UTF-16 key holds at most 255 bytes, so the key of a long text
// ends inside its 128th unit. Each case writes the records, searches each
// value, reindexes, searches again, and (on disk) reopens and does it all
// again: the keys listed stay those first written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace reindexed_string_keys_test {
namespace {

using test::Members;
using Ids = std::vector<uint32_t>;

struct Kind {
  char const* mName;
  uint32_t mType;
  uint32_t mMaxLength;    // 0: the type's own
  char const* mEncoding;  // storage encoding of the field, null: none
};

Kind const kKinds[] = {
    {"Text", kTypeText, 0, nullptr},
    {"String1000", kTypeString, 1000, nullptr},
    {"VarChar1000", kTypeVarChar, 1000, nullptr},
    // Odd maximal lengths: a value at full length has a key of 255 bytes.
    {"String129", kTypeString, 129, nullptr},
    {"VarChar255", kTypeVarChar, 255, nullptr},
    // Columns that store their texts in UTF-8: the values a rebuild reads
    // are decoded from the stored bytes.
    {"TextUtf8", kTypeText, 0, "UTF-8"},
    {"String1000Utf8", kTypeString, 1000, "UTF-8"},
};

enum class Shape { kField, kTextFirst, kTextSecond };

char const* NameOf(Shape shape) {
  switch (shape) {
    case Shape::kField:
      return "FieldIndex";
    case Shape::kTextFirst:
      return "CompoundTextFirst";
    case Shape::kTextSecond:
      return "CompoundTextSecond";
  }
  return "";
}

struct Case {
  Kind mKind;
  Shape mShape;
  bool mOnDisk;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (Kind const& kind : kKinds)
    for (Shape shape : {Shape::kField, Shape::kTextFirst, Shape::kTextSecond})
      for (bool onDisk : {true, false}) cases.push_back({kind, shape, onDisk});
  return cases;
}

// `count` units that begin with `lead` and go on through the alphabet, so
// that no two rows share the first unit of their keys.
std::u16string Filled(char16_t lead, size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(i == 0 ? lead : u'a' + i % 26);
  return text;
}

struct Row {
  char const* mWhat;
  std::u16string mText;
  bool mNull;
  int32_t mNumber;
};

// Units 0..126 fit a UTF-16 key whole; its last byte is half of unit 127.
// A rebuild reads the records in order, so NULLs, an empty text and short
// texts lie between the long ones and come last.
std::vector<Row> Rows() {
  std::u16string const euros(150, u'\u20AC');
  return {
      {"short", u"short \u00E9t\u00E9", false, 1},
      {"NULL", u"", true, 2},
      {"127 units", Filled(u'B', 127), false, 3},
      {"128 units", Filled(u'C', 128), false, 4},
      {"129 units", Filled(u'D', 129), false, 5},
      {"empty", u"", false, 6},
      {"200 units", Filled(u'F', 200), false, 7},
      {"300 units", Filled(u'G', 300), false, 8},
      {"900 units", Filled(u'L', 900), false, 9},
      {"a two-byte unit across the cut", Filled(u'E', 127) + u"\u20AC" + Filled(u'z', 40), false, 10},
      {"a surrogate pair across the cut", Filled(u'P', 127) + u"\U0001F600" + Filled(u'y', 40), false, 11},
      {"a surrogate pair just before the cut", Filled(u'Q', 126) + u"\U0001F600" + Filled(u'x', 40), false,
       12},
      {"a surrogate pair at the end", Filled(u'R', 127) + u"\U0001F600", false, 13},
      {"multi-byte 8-bit text", euros, false, 14},
      {"900 units again", Filled(u'L', 900), false, 9},
      {"NULL again", u"", true, 15},
      {"short last", u"ab", false, 16},
  };
}

Field_Imp& FieldOf(Table& table, char16_t const* name) {
  return dynamic_cast<Field_Imp&>(*table.FindField(String(name)));
}

std::u16string TextOf(I_Value const& value) {
  return std::u16string(value.get_String(-1).view());
}

// One entry of an index: its key as read back whole (the text part's bytes
// as they stand in the key, the number part as a number) and its record.
struct Entry {
  std::string mKey;
  uint32_t mRecID;
  bool operator==(Entry const&) const = default;
};

void PrintTo(Entry const& entry, std::ostream* out) {
  *out << "{key of " << entry.mKey.size() << " bytes, record " << entry.mRecID << "}";
}

class ReindexedStringKeys : public ::testing::TestWithParam<Case> {
 protected:
  Case const& C() const { return GetParam(); }
  bool Compound() const { return C().mShape != Shape::kField; }

  smart_ptr<Database> MakeDatabase() {
    smart_ptr<Database> database(new Database(C().mOnDisk ? kStorage_Disk : kStorage_RAM, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "keys.zdb").c_str())));
    return database;
  }

  Table& TableOf(Database& database) { return dynamic_cast<Table&>(*database.get_Table(String(u"texts"))); }

  void Create(Database& database) {
    database.Create();
    Table& table =
        dynamic_cast<Table&>(*database.CreateTable(String(u"texts"), kTblPermanent, kStorage_Default, 0));
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (C().mKind.mMaxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(C().mKind.mMaxLength)));
    uint16_t const indexed = Compound() ? 0 : kFieldFlagIndexed;
    smart_ptr<I_Field> text =
        table.CreateField(String(u"t"), C().mKind.mType, kFieldFlagNullable | indexed, properties);
    smart_ptr<I_Field> number = table.CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    if (C().mKind.mEncoding)
      static_cast<I_Localizable*>(text->QueryInterface(kIID_Localizable))
          ->put_StorageEncoding(C().mKind.mEncoding);
    if (Compound()) {
      std::vector<I_Field*> fields{text.get(), number.get()};
      if (C().mShape == Shape::kTextSecond) std::swap(fields[0], fields[1]);
      table.CreateCompoundIndex(String(u"tn"), fields, false);
    }
    for (Row const& row : Rows()) {
      table.SetBlank(kValueAccess_ForAdd);
      Field_Imp& t = FieldOf(table, u"t");
      if (row.mNull)
        t.put_IsNull(true, kValueAccess_ForAdd);
      else
        t.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(row.mText.c_str()));
      FieldOf(table, u"n").get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(row.mNumber);
      table.AddRecord();
    }
  }

  Index_Imp& IndexOf(Table& table) {
    I_Index* index =
        Compound() ? table.get_CompoundIndex(1).get() : FieldOf(table, u"t").get_Storage()->get_Index(false);
    EXPECT_NE(index, nullptr);
    return dynamic_cast<Index_Imp&>(*index);
  }

  // Every entry in key order. The text part is read into a String value of
  // room for any key, whose text end stays where the key's bytes end.
  std::vector<Entry> Entries(Table& table) {
    Index_Imp& index = IndexOf(table);
    smart_ptr<I_Value> text(internal::CreateValue_String(internal::kValueNullable, 1000, nullptr));
    smart_ptr<I_Value> number = FieldOf(table, u"n").get_Value()->Clone(false);
    smart_ptr<I_Value> reader = text;
    if (Compound()) {
      smart_ptr<ValueArray> parts(new ValueArray(2));
      parts->AddItem(C().mShape == Shape::kTextFirst ? text : number);
      parts->AddItem(C().mShape == Shape::kTextFirst ? number : text);
      reader = smart_ptr<I_Value>(CreateValueCompound(parts));
    }
    auto* compound = static_cast<I_ValueCompound*>(reader->QueryInterface(kIID_I_ValueCompound));
    uint16_t const textPart = C().mShape == Shape::kTextFirst ? 1 : 2;
    std::vector<Entry> entries;
    smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
    for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
      walk->ReadValue(*reader);
      I_Value const& readText = compound ? *compound->get_SubValue(textPart) : *reader;
      std::string key(readText.begin(), readText.end());
      if (compound) key += "|" + std::to_string(compound->get_SubValue(3 - textPart)->get_Long());
      entries.push_back({key, recID});
    }
    return entries;
  }

  // Each row's value is found on the records of equal values alone, by the
  // index itself and (a field index) by the field's search; the table's
  // indexes diagnose clean. Answers the index's entries.
  std::vector<Entry> Expect(Database& database, char const* stage) {
    SCOPED_TRACE(stage);
    Table& table = TableOf(database);
    std::vector<Row> const rows = Rows();
    EXPECT_EQ(table.get_RecordCount(), rows.size());
    Field_Imp& t = FieldOf(table, u"t");
    Field_Imp& n = FieldOf(table, u"n");
    // The values as stored: a String field of a short maximal length cuts,
    // a Text field keeps no empty text (it reads back as NULL).
    std::vector<std::u16string> stored(rows.size() + 1);
    std::vector<bool> null(rows.size() + 1);
    for (uint32_t recID = 1; recID <= rows.size(); ++recID) {
      EXPECT_TRUE(table.put_RecID(recID));
      null[recID] = t.get_Value()->get_IsNull();
      stored[recID] = TextOf(*t.get_Value());
      EXPECT_EQ(null[recID],
                rows[recID - 1].mNull || (C().mKind.mType == kTypeText && stored[recID].empty()));
    }
    Index_Imp& index = IndexOf(table);
    for (uint32_t recID = 1; recID <= rows.size(); ++recID) {
      Row const& row = rows[recID - 1];
      SCOPED_TRACE(row.mWhat);
      if (null[recID]) continue;
      Ids expected;
      for (uint32_t other = 1; other <= rows.size(); ++other)
        if (!null[other] && stored[other] == stored[recID] &&
            (!Compound() || rows[other - 1].mNumber == row.mNumber))
          expected.push_back(other);
      EXPECT_TRUE(table.put_RecID(recID));
      smart_ptr<I_Value> key;
      if (Compound()) {
        key = index.get_Value()->Clone(false);
        auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
        uint16_t const textPart = C().mShape == Shape::kTextFirst ? 1 : 2;
        parts->get_SubValue(textPart)->Assign(*t.get_Value());
        parts->get_SubValue(3 - textPart)->Assign(*n.get_Value());
      } else {
        key = t.get_Value()->Clone(true);
        EXPECT_EQ(Members(t.FindValue(*key, nullptr, 0)), expected);
      }
      smart_ptr<BitSet> found = index.FindValue(*key, table.get_PhysicalRecordCount());
      EXPECT_EQ(Members(smart_ptr<I_Set>(found.get())), expected);
    }
    EXPECT_TRUE(table.DiagnoseIndexes());
    return Entries(table);
  }

  void Reopen(smart_ptr<Database>& database) {
    database->Close();
    database = MakeDatabase();
    database->Open();
  }

  test::TempFolder mFolder;
};

TEST_P(ReindexedStringKeys, RebuiltKeysAreTheWrittenKeys) {
  smart_ptr<Database> database = MakeDatabase();
  Create(*database);
  std::vector<Entry> const written = Expect(*database, "as written");
  ASSERT_FALSE(written.empty());
  if (C().mOnDisk) {
    Reopen(database);
    EXPECT_EQ(Expect(*database, "written, reopened"), written);
  }
  TableOf(*database).Reindex();
  EXPECT_EQ(Expect(*database, "rebuilt"), written);
  if (C().mOnDisk) {
    Reopen(database);
    EXPECT_EQ(Expect(*database, "rebuilt, reopened"), written);
    TableOf(*database).Reindex();
    EXPECT_EQ(Expect(*database, "reopened, rebuilt again"), written);
  }
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReindexedStringKeys, ::testing::ValuesIn(AllCases()),
                         [](::testing::TestParamInfo<Case> const& each) {
                           return std::string(each.param.mKind.mName) + "_" + NameOf(each.param.mShape) +
                                  (each.param.mOnDisk ? "_OnDisk" : "_InMemory");
                         });

}  // namespace
}  // namespace reindexed_string_keys_test
}  // namespace tqr
