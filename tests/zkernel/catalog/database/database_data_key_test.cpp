// Changing the data key of a database, a table or a field that holds records:
// the records, their long values and their indexes are rewritten under the
// new key (or in clear), read back in the session and after reopening with
// the new key only; a refused change leaves every file as it was; and a
// crash at any write of the change leaves all records under the old key or
// all under the new.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace database_data_key_test {
namespace {

using test::ErrorOf;

smart_ptr<EncryptionKey> Key(char const* text) {
  if (!text) return nullptr;
  std::string_view const view(text);
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(view.data()),
                                                       static_cast<uint32_t>(view.size())));
}

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

Table& Native(smart_ptr<I_Table> const& table) {
  return dynamic_cast<Table&>(*table);
}

// The records of "people": an indexed unique Long, an indexed VarChar, a
// BLOB over several segments and a Text. Every text is a marker found
// nowhere else, so that its bytes can be looked for in the files.
struct Person {
  int32_t mId;
  char const* mName;
  char const* mNote;
  char const* mBio;
};
constexpr Person kPeople[] = {{0x51A7E1, "Quorvyx", "Plumbagoq", "Wharfzeq"},
                              {0x51A7E2, "Jaxtrel", "Ozmundiq", "Brixtolm"},
                              {0x51A7E3, "Vennoth", "Kestrowz", "Dulcibex"}};

std::string LongNote(char const* note) {
  std::string text;
  while (text.size() < 5000) text += note;
  return text;
}

// Which object carries the key.
enum class Level { kDatabase, kTable, kField };

char const* NameOf(Level level) {
  return level == Level::kDatabase ? "database" : level == Level::kTable ? "table" : "field";
}

class DataKey : public ::testing::Test {
 protected:
  void SetUp() override {
    mPause = SetWrongKeyPause([] {});
  }
  void TearDown() override { SetWrongKeyPause(mPause); }

  smart_ptr<Database> Make() { return test::MakeCrashDatabase(mDisk, "people.zdb", kDsc_Dat_Blb_Ind); }

  // The object of the level: the database, "people" or its "name" field.
  static I_Encryptable& Object(Database& database, Level level) {
    if (level == Level::kDatabase) return database;
    smart_ptr<I_Table> table = database.get_Table(String(u"people"));
    if (level == Level::kTable)
      return *static_cast<I_Encryptable*>(table->QueryInterface(I_Encryptable::kInterfaceId));
    smart_ptr<I_Field> field = table->get_Field(uint16_t{2});
    return *static_cast<I_Encryptable*>(field->QueryInterface(I_Encryptable::kInterfaceId));
  }

  // Opens with the key at the level (a database's key before Open, a
  // table's or a field's after it); the database, or null with the error.
  smart_ptr<Database> Open(Level level, char const* key, uint32_t* error = nullptr) {
    smart_ptr<Database> database = Make();
    if (key && level == Level::kDatabase) database->UseEncryptionKey(Key(key));
    uint32_t code = ErrorOf([&] { database->Open(); });
    if (code == 0 && key && level != Level::kDatabase)
      code = ErrorOf([&] { Object(*database, level).UseEncryptionKey(Key(key)); });
    if (error) *error = code;
    if (code != 0 && database->get_IsOpen()) database->Close();
    return code == 0 ? database : nullptr;
  }

  // The database with "people" and its records, the object of the level
  // under `key` when one is given; made durable.
  void Prepare(Level level, char const* key) {
    smart_ptr<Database> database = Make();
    database->Create();
    if (key && level == Level::kDatabase) database->Encrypt(Key(key));
    smart_ptr<I_Table> people = database->CreateTable(String(u"people"), kTblPermanent, kStorage_Default, 0);
    people->CreateField(String(u"id"), kTypeLong, kFieldFlagIndexed | kFieldFlagUnique, nullptr);
    people->CreateField(String(u"name"), kTypeVarChar, kFieldFlagIndexed | kFieldFlagNullable, nullptr);
    people->CreateField(String(u"note"), kTypeBLOB, kFieldFlagNullable, nullptr);
    people->CreateField(String(u"bio"), kTypeText, kFieldFlagNullable, nullptr);
    if (key && level != Level::kDatabase) Object(*database, level).Encrypt(Key(key));
    Table& table = Native(people);
    for (Person const& person : kPeople) {
      table.SetBlank(kValueAccess_ForAdd);
      Ex(*table.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(person.mId);
      Ex(*table.get_Field(2)).get_ValueForUpdate(kValueAccess_ForAdd)->put_String(person.mName);
      std::string const note = LongNote(person.mNote);
      dynamic_cast<ZBlob&>(*table.get_Field(3)).WriteData(note.data(), static_cast<uint32_t>(note.size()));
      Ex(*table.get_Field(4)).get_ValueForUpdate(kValueAccess_ForAdd)->put_String(person.mBio);
      table.AddRecord();
    }
    people = nullptr;
    database->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  // Empty when every record holds its values and each index finds it under
  // its value; else what differs.
  static std::string Mismatch(Database& database) {
    smart_ptr<I_Table> people = database.get_Table(String(u"people"));
    if (!people) return "no table";
    Table& table = Native(people);
    std::vector<uint32_t> const records = Table::IDsOf(table.SelectAllRecordIDs());
    if (records.size() != std::size(kPeople)) return std::to_string(records.size()) + " records";
    std::string found;
    for (size_t i = 0; i < records.size(); ++i) {
      Person const& person = kPeople[i];
      std::string const where = "record " + std::to_string(records[i]) + ": ";
      if (!table.put_RecID(records[i])) return where + "not readable";
      if (table.get_Field(1)->get_Value()->get_Long() != person.mId) found += where + "id; ";
      if (table.get_Field(2)->get_Value()->get_String().getBufferUtf8() != std::string(person.mName))
        found += where + "name; ";
      auto& note = dynamic_cast<ZBlob&>(*table.get_Field(3));
      std::string data(note.get_DataSize(), '\0');
      data.resize(note.ReadData(data.data(), static_cast<uint32_t>(data.size())));
      if (data != LongNote(person.mNote)) found += where + "note; ";
      if (table.get_Field(4)->get_Value()->get_String().getBufferUtf8() != std::string(person.mBio))
        found += where + "bio; ";
      for (uint16_t position : {uint16_t{1}, uint16_t{2}}) {
        I_Field& field = *table.get_Field(position);
        I_Index* index = Ex(field).get_Storage()->get_Index(true);
        smart_ptr<BitSet> hits =
            index ? index->FindValue(*field.get_Value(), table.get_PhysicalRecordCount()) : nullptr;
        if (!hits || !hits->Include(records[i]))
          found += where + "not under its key in the index of " + field.get_Name().getBufferUtf8() + "; ";
      }
    }
    return found;
  }

  // Whether a marker of the records stands in clear in a durable file, in
  // UTF-8 or UTF-16 of either order.
  // A field's key covers only its own values: the names.
  bool MarkersInClear(Level level) const {
    std::vector<std::string> forms;
    for (Person const& person : kPeople)
      for (std::string_view const text : {person.mName, person.mNote, person.mBio}) {
        if (level == Level::kField && text != person.mName) continue;
        std::string little, big;
        for (char c : text) {
          little += {c, '\0'};
          big += {'\0', c};
        }
        forms.insert(forms.end(), {std::string(text), little, big});
      }
    for (auto const& [name, image] : mDisk.Durable()) {
      std::string_view const bytes(reinterpret_cast<char const*>(image.mBytes.data()), image.mBytes.size());
      for (std::string const& form : forms)
        if (bytes.find(form) != std::string_view::npos) return true;
    }
    return false;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  WrongKeyPause mPause = nullptr;
};

// The files whose existence or bytes differ.
std::string Differences(test::CrashDisk::Images const& one, test::CrashDisk::Images const& other) {
  std::string found;
  for (auto const& [name, image] : one) {
    auto const it = other.find(name);
    bool const same =
        it != other.end() && it->second.mExists == image.mExists && it->second.mBytes == image.mBytes;
    if (!same) found += name + " ";
  }
  for (auto const& [name, image] : other)
    if (!one.count(name)) found += name + " ";
  return found;
}

struct Change {
  char const* mName;
  Level mLevel;
  char const* mBefore;  // the key the records are under; null: clear
  char const* mOld;     // the keys given to ChangeEncryptionKey
  char const* mNew;
};

void PrintTo(Change const& change, std::ostream* out) {
  *out << change.mName;
}

Change const kChanges[] = {
    {"database encrypt", Level::kDatabase, nullptr, nullptr, "new key"},
    {"database change", Level::kDatabase, "old key", "old key", "new key"},
    {"database decrypt", Level::kDatabase, "old key", "old key", nullptr},
    {"table encrypt", Level::kTable, nullptr, nullptr, "new key"},
    {"table change", Level::kTable, "old key", "old key", "new key"},
    {"table decrypt", Level::kTable, "old key", "old key", nullptr},
    {"field encrypt", Level::kField, nullptr, nullptr, "new key"},
    {"field change", Level::kField, "old key", "old key", "new key"},
    {"field decrypt", Level::kField, "old key", "old key", nullptr},
};

class DataKeyChange : public DataKey, public ::testing::WithParamInterface<Change> {};

TEST_P(DataKeyChange, RewritesRecordsLongValuesAndIndexesUnderTheNewKeyOnly) {
  Change const& change = GetParam();
  Prepare(change.mLevel, change.mBefore);
  ASSERT_EQ(MarkersInClear(change.mLevel), change.mBefore == nullptr)
      << "the fixture's records are where they should be";
  {
    smart_ptr<Database> database = Open(change.mLevel, change.mBefore);
    ASSERT_TRUE(database);
    I_Encryptable& object = Object(*database, change.mLevel);
    object.ChangeEncryptionKey(Key(change.mOld), Key(change.mNew));
    EXPECT_EQ(object.get_IsEncrypted(), change.mNew != nullptr);
    EXPECT_EQ(Mismatch(*database), "") << "read on in the session";
    database->Close();
  }
  EXPECT_EQ(MarkersInClear(change.mLevel), change.mNew == nullptr)
      << "the files hold the records under the new key";
  smart_ptr<Database> database = Open(change.mLevel, change.mNew);
  ASSERT_TRUE(database) << "opens with the new key";
  EXPECT_EQ(Mismatch(*database), "") << "read back after reopening";
  database->Close();
  if (change.mBefore) {
    uint32_t error = 0;
    EXPECT_FALSE(Open(change.mLevel, change.mBefore, &error)) << "the old key is refused";
    EXPECT_NE(error, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, DataKeyChange, ::testing::ValuesIn(kChanges),
                         [](::testing::TestParamInfo<Change> const& row) {
                           std::string name;
                           for (char c : std::string(row.param.mName)) name += c == ' ' ? '_' : c;
                           return name;
                         });

TEST_F(DataKey, ARefusedChangeLeavesEveryFileAsItWas) {
  struct Case {
    char const* mName;
    char const* mOld;
    char const* mNew;
    uint32_t mError;
  };
  Case const cases[] = {
      {"a wrong old key", "wrong key", "new key", ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY},
      {"no old key", nullptr, "new key", ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY},
      {"decrypting with a wrong key", "wrong key", nullptr, ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY},
  };
  for (Level level : {Level::kDatabase, Level::kTable}) {
    Prepare(level, "old key");
    // What an open and a close alone leave.
    {
      smart_ptr<Database> database = Open(level, "old key");
      ASSERT_TRUE(database);
      database->Close();
    }
    test::CrashDisk::Images const untouched = mDisk.Durable();
    for (Case const& row : cases) {
      SCOPED_TRACE(std::string(NameOf(level)) + ": " + row.mName);
      mDisk.Load(mBase);
      smart_ptr<Database> database = Open(level, "old key");
      ASSERT_TRUE(database);
      EXPECT_EQ(ErrorOf([&] { Object(*database, level).ChangeEncryptionKey(Key(row.mOld), Key(row.mNew)); }),
                row.mError);
      EXPECT_EQ(Mismatch(*database), "") << "the session reads on under the old key";
      database->Close();
      EXPECT_EQ(Differences(mDisk.Durable(), untouched), "") << "the files are byte for byte as before";
    }
  }
}

TEST_F(DataKey, AFieldOfAnEncryptedTableCannotTakeAKeyOfItsOwn) {
  Prepare(Level::kTable, "old key");
  smart_ptr<Database> database = Open(Level::kTable, "old key");
  ASSERT_TRUE(database);
  EXPECT_EQ(ErrorOf([&] { Object(*database, Level::kField).Encrypt(Key("field key")); }),
            uint32_t{ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED});
  EXPECT_EQ(ErrorOf([&] { Object(*database, Level::kDatabase).Encrypt(Key("database key")); }),
            uint32_t{ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED})
      << "a database over a table with a key of its own";
  EXPECT_EQ(Mismatch(*database), "");
  database->Close();
}

// Changing the key on a disk that loses every write not yet synced.
class DataKeyCrash : public DataKey, public ::testing::WithParamInterface<Change> {
 protected:
  std::string Check(uint64_t crashAt) {
    Change const& change = GetParam();
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    std::string codes;
    for (auto const& [state, key] : {std::pair{"after", change.mNew}, std::pair{"before", change.mBefore}}) {
      uint32_t code = 0;
      smart_ptr<Database> database = Open(change.mLevel, key, &code);
      codes += std::to_string(code) + " ";
      if (!database) continue;
      std::string const mismatch = Mismatch(*database);
      bool const volumesCheck = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
      database->Close();
      if (!volumesCheck) return where + "volumes do not check";
      return mismatch.empty() ? std::string(state) : where + "opens " + state + " with " + mismatch;
    }
    return where + "opens with neither key: " + codes;
  }
};

TEST_P(DataKeyCrash, LeavesAllRecordsUnderTheOldKeyOrAllUnderTheNew) {
  Change const& change = GetParam();
  Prepare(change.mLevel, change.mBefore);
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase,
      [&] {
        smart_ptr<Database> database = Open(change.mLevel, change.mBefore);
        if (!database) return;
        // A crash drops the writes from some point on; the calls go on.
        ErrorOf([&] {
          Object(*database, change.mLevel).ChangeEncryptionKey(Key(change.mOld), Key(change.mNew));
        });
        ErrorOf([&] { database->Close(); });
      },
      [&](uint64_t k) { return Check(k); });
}

INSTANTIATE_TEST_SUITE_P(
    KeyChanges, DataKeyCrash,
    ::testing::Values(Change{"database_encrypt", Level::kDatabase, nullptr, nullptr, "new key"},
                      Change{"database_change", Level::kDatabase, "old key", "old key", "new key"},
                      Change{"table_change", Level::kTable, "old key", "old key", "new key"},
                      Change{"field_encrypt", Level::kField, nullptr, nullptr, "new key"}),
    [](::testing::TestParamInfo<Change> const& row) { return std::string(row.param.mName); });

// Deleting the last record trims every column to the records left; the NULL
// marks of the records kept stay, whatever key the column is under.
TEST_F(DataKey, TrimmingTheLastRecordKeepsTheNullMarksOfTheRecordsLeft) {
  for (char const* key : {static_cast<char const*>(nullptr), "data key"}) {
    SCOPED_TRACE(key ? "encrypted" : "clear");
    mDisk.Load({});
    smart_ptr<Database> database = Make();
    database->Create();
    if (key) database->Encrypt(Key(key));
    smart_ptr<I_Table> made = database->CreateTable(String(u"marks"), kTblPermanent, kStorage_Default, 0);
    made->CreateField(String(u"v"), kTypeLong, kFieldFlagNullable, nullptr);
    Table& table = Native(made);
    for (int32_t i = 1; i <= 10; ++i) {
      table.SetBlank(kValueAccess_ForAdd);
      I_Value* value = Ex(*table.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd);
      if (i == 2 || i == 9)
        value->put_IsNull(true);
      else
        value->put_Long(i);
      table.AddRecord();
    }
    table.DeleteRecord(10);
    std::string marks;
    for (uint32_t record = 1; record <= 9; ++record) {
      ASSERT_TRUE(table.put_RecID(record));
      marks += table.get_Field(1)->get_Value()->get_IsNull() ? 'N' : 'v';
    }
    EXPECT_EQ(marks, "vNvvvvvvN");
    made = nullptr;
    database->Close();
  }
}

}  // namespace
}  // namespace database_data_key_test
}  // namespace tqr
