// Long texts in indexed Text, String and VarChar columns: an index key holds
// at most 255 bytes of a UTF-16 text, a cut that falls inside the text's
// 128th code unit. The keys an index rebuild writes must be exactly those
// the record writes made, or a search by value that found a record before
// the rebuild finds nothing after it. Every value is found on its own record
// as written, after a rebuild, after reopening the database, and after a
// rebuild of the reopened index, in both byte orders of the database.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/temp_folder.h"
#include "zkernel/columns/i_fld_storage.h"
#include "zkernel/database/database.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/fields/i_field_ex.h"
#include "zkernel/indexes/i_index.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::Members;
using Ids = std::vector<uint32_t>;

struct Column {
  char16_t const* mName;
  uint32_t mType;
  uint32_t mMaxLength;  // 0: the type's own
};

std::vector<Column> const kColumns = {
    {u"text", kTypeText, 0},
    {u"string", kTypeString, 1000},
    {u"varchar", kTypeVarChar, 1000},
};

// `count` units that begin with `lead` and go on through the alphabet, so
// that no two rows share the first units of their keys.
std::u16string Filled(char16_t lead, size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(i == 0 ? lead : u'a' + i % 26);
  return text;
}

struct Row {
  char const* mWhat;
  std::u16string mValue;
  bool mNull = false;
};

// Units 0..126 fit a key whole; the key's last byte is half of unit 127.
// The rebuild reads the records in order into one value, so the last records
// are a NULL and a short text: the long keys must not depend on the room the
// value was left with.
std::vector<Row> Rows() {
  std::u16string const euroAtCut = Filled(u'E', 127) + u"\u20AC" + Filled(u'z', 40);
  std::u16string const pairAtCut = Filled(u'P', 127) + u"\U0001F600" + Filled(u'y', 40);
  std::u16string const pairBeforeCut = Filled(u'Q', 126) + u"\U0001F600" + Filled(u'x', 40);
  std::u16string const accentsAcross =
      Filled(u'A', 120) + u"\u00E9\u00E8\u00EA\u00EB\u00E0\u00E2\u00EE\u00EF\u00F4";
  return {
      {"127 units, below the cut", Filled(u'B', 127)},
      {"128 units, cut inside the last", Filled(u'C', 128)},
      {"129 units", Filled(u'D', 129)},
      {"900 units", Filled(u'L', 900)},
      {"a two-byte unit across the cut", euroAtCut},
      {"a surrogate pair across the cut", pairAtCut},
      {"a surrogate pair just before the cut", pairBeforeCut},
      {"accented letters across the cut", accentsAcross},
      {"NULL", u"", true},
      {"short", u"short \u00E9t\u00E9"},
  };
}

Table& Native(smart_ptr<I_Table> const& table) {
  return dynamic_cast<Table&>(*table);
}

Field_Imp& FieldOf(Table& table, char16_t const* name) {
  return dynamic_cast<Field_Imp&>(*table.FindField(String(name)));
}

class LongTextKeysReindex : public ::testing::TestWithParam<bool> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "long.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  static void Fill(Database& database) {
    Table& table = Native(database.CreateTable(String(u"texts"), kTblPermanent, kStorage_Default, 0));
    for (Column const& column : kColumns) {
      smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
      if (column.mMaxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(column.mMaxLength)));
      table.CreateField(String(column.mName), column.mType, kFieldFlagNullable | kFieldFlagIndexed,
                        properties);
    }
    for (Row const& row : Rows()) {
      table.SetBlank(kValueAccess_ForAdd);
      for (Column const& column : kColumns) {
        Field_Imp& field = FieldOf(table, column.mName);
        if (row.mNull)
          field.put_IsNull(true, kValueAccess_ForAdd);
        else
          field.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(row.mValue.c_str()));
      }
      table.AddRecord();
    }
  }

  static void Reindex(Database& database) {
    Table& table = Native(database.get_Table(String(u"texts")));
    for (Column const& column : kColumns) FieldOf(table, column.mName).Reindex();
  }

  // Each row's value is found on its own record alone, by the field's search
  // and by the column's index itself; the indexes diagnose clean.
  static void Expect(Database& database, char const* stage) {
    SCOPED_TRACE(stage);
    Table& table = Native(database.get_Table(String(u"texts")));
    std::vector<Row> const rows = Rows();
    ASSERT_EQ(table.get_RecordCount(), rows.size());
    for (Column const& column : kColumns) {
      SCOPED_TRACE(String(column.mName).getBufferUtf8());
      Field_Imp& field = FieldOf(table, column.mName);
      I_Index* index = field.get_Storage()->get_Index(false);
      ASSERT_NE(index, nullptr);
      for (uint32_t recID = 1; recID <= rows.size(); ++recID) {
        Row const& row = rows[recID - 1];
        SCOPED_TRACE(row.mWhat);
        ASSERT_TRUE(table.put_RecID(recID));
        if (row.mNull) {
          EXPECT_EQ(Members(field.FindNulls(nullptr, 0)), (Ids{recID}));
          continue;
        }
        ASSERT_TRUE(std::u16string(field.get_Value()->get_String(-1).view()) == row.mValue);
        smart_ptr<I_Value> key = field.get_Value()->Clone(true);
        EXPECT_EQ(Members(field.FindValue(*key, nullptr, 0)), (Ids{recID}));
        smart_ptr<BitSet> found = index->FindValue(*key, table.get_PhysicalRecordCount());
        EXPECT_EQ(Members(smart_ptr<I_Set>(found.get())), (Ids{recID}));
      }
    }
    EXPECT_TRUE(table.DiagnoseIndexes());
  }

  test::TempFolder mFolder;
};

TEST_P(LongTextKeysReindex, RebuiltKeysFindWhatWrittenKeysFound) {
  smart_ptr<Database> database = MakeDatabase();
  database->Create();
  Fill(*database);
  Expect(*database, "as written");
  Reindex(*database);
  Expect(*database, "rebuilt");
  database->Close();

  database = MakeDatabase();
  database->Open();
  Expect(*database, "rebuilt, reopened");
  Reindex(*database);
  Expect(*database, "reopened, rebuilt again");
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, LongTextKeysReindex, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace tqr
