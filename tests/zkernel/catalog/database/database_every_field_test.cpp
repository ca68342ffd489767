// A database made in an empty folder holds a table with a column of every
// field type: it gets its four files, and after closing it opens read-write
// and then read-only with every value and every NULL as written, found by
// value (through the index where the type has one), in both byte orders.
// Read-only, a record change is refused and leaves the records as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/enum_type_factory.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

// How a column takes its value and gives it back.
enum class Access { kText, kBinary, kBytes, kArray };

struct Kind {
  char const* mName;
  uint32_t mType;
  uint16_t mFlags;
  Access mAccess;
  char const* mValue;
  uint32_t mMaxLength = 0;
};

constexpr uint16_t kNullable = kFieldFlagNullable;
constexpr uint16_t kIndexed = kFieldFlagNullable | kFieldFlagIndexed;

// Every type a field can be created with, indexed where the type takes an index.
std::vector<Kind> const& Kinds() {
  static std::vector<Kind> const kinds = {
      {"flag", kTypeBoolean, kNullable, Access::kText, "1"},
      {"byte", kTypeByte, kIndexed, Access::kText, "200"},
      {"short", kTypeShort, kIndexed, Access::kText, "-12345"},
      {"ushort", kTypeUShort, kIndexed, Access::kText, "54321"},
      {"medium", kTypeMedium, kIndexed, Access::kText, "-8000000"},
      {"umedium", kTypeUMedium, kIndexed, Access::kText, "16000000"},
      {"long", kTypeLong, kIndexed, Access::kText, "-2000000000"},
      {"ulong", kTypeULong, kIndexed, Access::kText, "4000000000"},
      {"llong", kTypeLLong, kIndexed, Access::kText, "-9000000000000"},
      {"ullong", kTypeULLong, kIndexed, Access::kText, "18000000000000000000"},
      {"float", kTypeFloat, kIndexed, Access::kText, "1.5"},
      {"double", kTypeDouble, kIndexed, Access::kText, "-2.25"},
      {"decimal", kTypeDecimal, kIndexed, Access::kText, "3.125"},
      {"money", kTypeMoney, kIndexed, Access::kText, "12.34"},
      {"date", kTypeDate, kIndexed, Access::kText, "2024-02-29"},
      {"time", kTypeTime, kIndexed, Access::kText, "13:45:30"},
      {"stamp", kTypeDateTime, kIndexed, Access::kText, "2024-02-29 13:45:30"},
      {"string", kTypeString, kIndexed, Access::kText, "short text", 20},
      {"varchar", kTypeVarChar, kIndexed, Access::kText, "a longer text of its real length", 60},
      {"fixed", kTypeFixedBinary, kIndexed, Access::kBinary, "abcd", 4},
      {"varbin", kTypeVarBinary, kIndexed, Access::kBinary, "bytes", 16},
      {"enum8", kTypeEnum8, kIndexed, Access::kText, "green"},
      {"enum16", kTypeEnum16, kIndexed, Access::kText, "blue"},
      {"variant", kTypeVariant, kNullable, Access::kText, "a variant"},
      {"text", kTypeText, kIndexed, Access::kText, "a text kept in a BLOB chain"},
      {"json", kTypeJSON, kNullable, Access::kText, "{\"n\":1}"},
      {"jsonb", kTypeJSONB, kNullable, Access::kBytes, "{\"m\":2}"},
      {"blob", kTypeBLOB, kNullable, Access::kBytes, "a BLOB value"},
      {"picture", kTypePicture, kNullable, Access::kBytes, "picture bytes"},
      {"array", kTypeArray, kNullable, Access::kArray, "[1,2,3]"},
      {"pointer", kTypeObjectPtr, kIndexed, Access::kText, "2"},
  };
  return kinds;
}

I_FieldEx& FieldEx(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

I_Field& FieldOf(Table& table, Kind const& kind) {
  return *table.get_Field(static_cast<uint16_t>(&kind - Kinds().data() + 1));
}

void Put(Table& table, Kind const& kind) {
  I_Field& field = FieldOf(table, kind);
  std::string const value = kind.mValue;
  switch (kind.mAccess) {
    case Access::kBytes:
      dynamic_cast<I_FldBlob&>(field).WriteData(value.data(), static_cast<uint32_t>(value.size()));
      return;
    case Access::kArray: {
      I_Value& array = *FieldEx(field).get_ValueForUpdate(kValueAccess_ForAdd);
      auto* items = static_cast<I_ValueArray*>(array.QueryInterface(kIID_ValueArray));
      for (uint32_t i = 1; i <= 3; ++i) {
        smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, 0));
        item->put_Long(static_cast<int32_t>(i));
        items->put_ValueAt(i, item);
      }
      return;
    }
    case Access::kBinary:
      FieldEx(field)
          .get_ValueForUpdate(kValueAccess_ForAdd)
          ->put_String(value.data(), value.data() + value.size());
      return;
    case Access::kText:
      FieldEx(field).get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(value.c_str()));
      return;
  }
}

// The current record's value, "NULL" for none.
std::string Get(Table& table, Kind const& kind) {
  I_Field& field = FieldOf(table, kind);
  if (field.get_Value()->get_IsNull()) return "NULL";
  switch (kind.mAccess) {
    case Access::kBytes: {
      auto& blob = dynamic_cast<I_FldBlob&>(field);
      std::string data(blob.get_DataSize(), '\0');
      data.resize(blob.ReadData(data.data(), static_cast<uint32_t>(data.size())));
      return data;
    }
    case Access::kArray:
      return Array2String(field.get_Value().get()).getBufferUtf8();
    case Access::kBinary:
      return std::string(field.get_Value()->begin(), field.get_Value()->end());
    case Access::kText:
      return field.get_Value()->get_String(-1).getBufferUtf8();
  }
  return "?";
}

// The records of a set, in order.
std::vector<uint32_t> Members(smart_ptr<I_Set> const& set) {
  std::vector<uint32_t> members;
  if (!set) return members;
  for (uint32_t record = 1; record <= 3; ++record)
    if (set->Include(record)) members.push_back(record);
  return members;
}

class DatabaseEveryField : public ::testing::TestWithParam<bool> {
 protected:
  smart_ptr<Database> AtFolder() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "every.zdb").c_str())));
    database->put_Mode(kDsc_Dat_Blb_Ind);
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  // Record 1 holds every value, record 2 every NULL (the pointer too).
  void Make() {
    smart_ptr<Database> database = AtFolder();
    database->Create();
    smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
    for (char16_t const* ident : {u"red", u"green", u"blue"}) idents->Append(String(ident));
    smart_ptr<I_Type_Enumerated> small =
        CreateEnumType(smart_ptr<I_Database>(database.get()), String(u"Small"), idents, 255);
    smart_ptr<I_Type_Enumerated> wide =
        CreateEnumType(smart_ptr<I_Database>(database.get()), String(u"Wide"), idents, 65535);
    smart_ptr<I_Table> targets =
        database->CreateTable(String(u"targets"), kTblPermanent, kStorage_Default, 0);
    targets->CreateField(String(u"t"), kTypeLong, 0, nullptr);
    for (int32_t t : {7, 8}) {
      targets->SetBlank(kValueAccess_ForAdd);
      FieldEx(*targets->get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(t);
      targets->AddRecord();
    }
    smart_ptr<I_Table> every = database->CreateTable(String(u"every"), kTblPermanent, kStorage_Default, 0);
    for (Kind const& kind : Kinds()) {
      SCOPED_TRACE(kind.mName);
      smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
      if (kind.mMaxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(kind.mMaxLength)));
      if (kind.mType == kTypeEnum8 || kind.mType == kTypeEnum16)
        properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(
            static_cast<I_Type_Enumerated*>(kind.mType == kTypeEnum8 ? small.get() : wide.get())))));
      if (kind.mType == kTypeArray) {
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
      }
      if (kind.mType == kTypeObjectPtr) {
        properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(targets.get()))));
        properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toTarget"))));
      }
      ASSERT_TRUE(every->CreateField(String(kind.mName), kind.mType, kind.mFlags, properties));
    }
    Table& table = dynamic_cast<Table&>(*every);
    table.SetBlank(kValueAccess_ForAdd);
    for (Kind const& kind : Kinds()) Put(table, kind);
    table.AddRecord();
    table.SetBlank(kValueAccess_ForAdd);
    for (Kind const& kind : Kinds()) FieldEx(FieldOf(table, kind)).put_IsNull(true, kValueAccess_ForAdd);
    table.AddRecord();
    // What the first record reads as, each value in its type's own text,
    // and what each field says of itself.
    ASSERT_TRUE(table.put_RecID(1));
    for (Kind const& kind : Kinds()) {
      I_Field& field = FieldOf(table, kind);
      mWritten.push_back(Get(table, kind));
      mShapes.push_back(Shape(field));
      if (kind.mFlags & kFieldFlagIndexed) {
        EXPECT_TRUE(field.get_Indexed()) << kind.mName;
      }
    }
    database->Close();
  }

  // Every value of record 1, every NULL of record 2, and the search by
  // value of each type that searches by value.
  void ExpectEverything(Database& database, char const* how) {
    SCOPED_TRACE(how);
    Table& table = dynamic_cast<Table&>(*database.get_Table(String(u"every")));
    ASSERT_EQ(table.get_FieldCount(), Kinds().size());
    ASSERT_EQ(table.get_RecordCount(), 2u);
    for (Kind const& kind : Kinds()) {
      SCOPED_TRACE(kind.mName);
      I_Field& field = FieldOf(table, kind);
      if (kind.mFlags & kFieldFlagIndexed) {
        EXPECT_NE(FieldEx(field).get_Storage()->get_Index(false), nullptr)
            << "the index opens with the field";
      }
      EXPECT_EQ(Shape(field), mShapes[static_cast<size_t>(&kind - Kinds().data())]);
      ASSERT_TRUE(table.put_RecID(1));
      EXPECT_EQ(Get(table, kind), mWritten[static_cast<size_t>(&kind - Kinds().data())]);
      EXPECT_FALSE(mWritten[static_cast<size_t>(&kind - Kinds().data())] == "NULL");
      if (kind.mAccess != Access::kBytes && kind.mAccess != Access::kArray && kind.mType != kTypeVariant) {
        smart_ptr<I_Value> wanted = field.get_Value()->Clone(true);
        smart_ptr<I_Set> found;
        EXPECT_EQ(test::ErrorOf([&] { found = field.FindValue(*wanted, nullptr, 0); }), 0u) << "by value";
        EXPECT_EQ(Members(found), std::vector<uint32_t>{1}) << "by value";
      }
      EXPECT_EQ(Members(field.FindNulls(nullptr, 0)), std::vector<uint32_t>{2}) << "the NULL";
      ASSERT_TRUE(table.put_RecID(2));
      EXPECT_EQ(Get(table, kind), "NULL");
    }
  }

  // The field's type, its type's name, its flags and its maximal length.
  static std::string Shape(I_Field& field) {
    return std::to_string(field.get_Type()) + " " + field.get_TypeString("en_US").getBufferUtf8() +
           " nullable " + std::to_string(field.get_Nullable()) + " indexed " +
           std::to_string(field.get_Indexed()) + " length " + std::to_string(field.get_MaxLength());
  }

  test::TempFolder mFolder;
  std::vector<std::string> mWritten;
  std::vector<std::string> mShapes;
};

std::vector<std::string> FileNames(std::string const& folder) {
  std::vector<std::string> names;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(DatabaseEveryField, EveryTypeSurvivesReopeningReadWriteAndReadOnly) {
  Make();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(FileNames(mFolder / ""),
            (std::vector<std::string>{"every.blb", "every.dat", "every.ind", "every.zdb"}));

  smart_ptr<Database> database = AtFolder();
  database->Open();
  EXPECT_FALSE(database->get_IsReadOnly());
  ExpectEverything(*database, "read-write");
  database->Close();

  for (fs::directory_entry const& entry : fs::directory_iterator(mFolder / ""))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
  database = AtFolder();
  database->Open();
  EXPECT_TRUE(database->get_IsReadOnly());
  ExpectEverything(*database, "read-only");
  Table& table = dynamic_cast<Table&>(*database->get_Table(String(u"every")));
  EXPECT_NE(test::ErrorOf([&] {
              table.SetBlank(kValueAccess_ForAdd);
              table.AddRecord();
            }),
            0u)
      << "a read-only database takes no record";
  EXPECT_NE(test::ErrorOf([&] { table.DeleteRecord(1); }), 0u);
  EXPECT_EQ(table.get_RecordCount(), 2u);
  ExpectEverything(*database, "read-only, after the refusals");
  database->Close();
  for (fs::directory_entry const& entry : fs::directory_iterator(mFolder / ""))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseEveryField, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace tqr
