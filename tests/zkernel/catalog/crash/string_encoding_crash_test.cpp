// Changing the storage encoding of a VarChar field (records rewritten in
// place) or of a String field (the column made again with items of the new
// size) on a disk that loses every write not yet synced: whatever write the
// crash falls on, the reopened field has the old encoding with every record
// in the old bytes or the new encoding with every record in the new, each
// record reads as it was written and the index finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace {

struct Case {
  test::CrashLayout mLayout;
  uint32_t mType;
  char const* mName;
};

void PrintTo(Case const& c, std::ostream* out) {
  *out << c.mName;
}

constexpr uint32_t kMaxLength = 8;

I_Localizable& Locale(I_Field& field) {
  return *static_cast<I_Localizable*>(field.QueryInterface(kIID_Localizable));
}

struct Sample {
  std::u16string mText;
  std::string mUtf8;
};

std::vector<Sample> const& Samples() {
  static std::vector<Sample> const samples = {
      {u"plain", "plain"},
      {u"Gr\u00fc\u00dfe",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {u"\u20ac\u20ac\u20ac\u20ac", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
  };
  return samples;
}

class StringEncodingCrash : public ::testing::TestWithParam<Case> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    test::CrashLayout const& layout = GetParam().mLayout;
    return test::MakeCrashDatabase(mDisk, "encoding.zdb", layout.mMode, layout.mSwapped);
  }

  // The record's stored bytes, up to the end of its text.
  static std::string Stored(I_Field& field, uint32_t recID, bool utf8) {
    if (GetParam().mType == kTypeVarChar) {
      auto& storage = dynamic_cast<VarCharStorage&>(*test::FieldEx(field).get_Storage());
      std::string stored(64, '\0');
      stored.resize(storage.get_VarCharFile()->ReadValue(recID, stored.data(), 64));
      return stored;
    }
    // A String item: the text's bytes, then zeros (a zero unit for UTF-16).
    uint32_t const size = kMaxLength * (utf8 ? 3 : 2);
    std::string item(size, '\0');
    I_LogicalFile& column = *test::FieldEx(field).get_Storage()->get_DataFile();
    item.resize(column.Read(item.data(), uint64_t{recID - 1} * size, size));
    size_t end = 0;
    if (utf8) {
      end = std::min(item.find('\0'), item.size());
    } else {
      while (end + 1 < item.size() && (item[end] != 0 || item[end + 1] != 0)) end += 2;
    }
    return item.substr(0, end);
  }

  static Table& TableOf(Database& database) {
    return dynamic_cast<Table&>(*database.get_Table(String(u"t")));
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(kMaxLength)));
    table->CreateField(String(u"v"), GetParam().mType, kFieldFlagNullable | kFieldFlagIndexed, properties);
    Table& native = TableOf(*database);
    for (Sample const& sample : Samples()) {
      native.SetBlank(kValueAccess_ForAdd);
      test::FieldEx(*native.get_Field(1))
          .get_ValueForUpdate(kValueAccess_ForAdd)
          ->put_String(sample.mText.data(), sample.mText.data() + sample.mText.size());
      native.AddRecord();
    }
    table = nullptr;
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  void Transaction() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      Locale(*TableOf(database).get_Field(1)).put_StorageEncoding("UTF-8");
    });
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    Table& table = TableOf(*database);
    I_Field& field = *table.get_Field(1);
    bool const utf8 = Locale(field).get_StorageConverter() != nullptr;
    std::string problems;
    for (uint32_t recID = 1; recID <= Samples().size(); ++recID) {
      Sample const& sample = Samples()[recID - 1];
      std::string const stored = Stored(field, recID, utf8);
      std::string const wanted =
          utf8 ? sample.mUtf8
               : std::string(reinterpret_cast<char const*>(sample.mText.data()), sample.mText.size() * 2);
      if (stored != wanted) problems += "record " + std::to_string(recID) + " holds other bytes; ";
      table.put_RecID(recID);
      String const text = field.get_Value()->get_String(-1);
      if (std::u16string(text.getBuffer(), text.getBuffer() + text.length()) != sample.mText)
        problems += "record " + std::to_string(recID) + " reads otherwise; ";
      smart_ptr<I_Value> key = field.get_Value()->Clone(true);
      smart_ptr<I_Set> found = field.FindValue(*key, nullptr, 0);
      if (!found || !found->Include(recID)) problems += "record " + std::to_string(recID) + " not found; ";
    }
    bool const tableSound = table.DiagnoseStream(nullptr, kVerbose_None);
    bool const volumesSound = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
    database->Close();
    if (!tableSound || !volumesSound) problems += "the diagnosis fails; ";
    if (!problems.empty()) return where + (utf8 ? "UTF-8: " : "UTF-16: ") + problems;
    return utf8 ? "after" : "before";
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

TEST_P(StringEncodingCrash, TheRecordsFollowTheEncodingTheFieldReopensWith) {
  Prepare();
  ASSERT_EQ(Check(0), "before");
  mDisk.Load(mBase);
  // The String column is made again whole: its many writes are sampled.
  uint64_t const mostCrashes = GetParam().mType == kTypeString ? 40 : 0;
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); }, mostCrashes);
}

INSTANTIATE_TEST_SUITE_P(
    Database, StringEncodingCrash,
    ::testing::Values(
        Case{{"FourFilesSwapped", kDsc_Dat_Blb_Ind, true}, kTypeVarChar, "VarCharFourFilesSwapped"},
        Case{{"FourFiles", kDsc_Dat_Blb_Ind, false}, kTypeString, "StringFourFiles"}),
    [](::testing::TestParamInfo<Case> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace tqr
