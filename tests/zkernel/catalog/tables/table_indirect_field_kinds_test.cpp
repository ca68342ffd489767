// The columns of an indirect table read every field kind as the base table
// does: each column is of its base column's own kind and reads through the
// base column's storage (encoded texts, long texts, BLOBs, bit files,
// enumerations, arrays), at the base record of the row. Record ids and
// object pointers are shown as ULong values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/enum_type_factory.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace table_indirect_field_kinds_test {
namespace {

// How a column is given its value and read back.
enum class Access { kText, kBinary, kBytes, kArray };

struct Kind {
  char const* mName;
  uint32_t mType;
  uint16_t mFlags;
  Access mAccess;
  // The value of a record made from the seed.
  std::function<std::string(int32_t)> mValue;
  uint32_t mMaxLength = 0;
  char const* mEncoding = nullptr;
  // Takes an empty value (a text or bytes of length 0).
  bool mTakesEmpty = false;
};

constexpr uint16_t kNullable = kFieldFlagNullable;
constexpr uint16_t kIndexed = kFieldFlagNullable | kFieldFlagIndexed;

std::string Number(int32_t seed, int32_t scale) {
  return std::to_string(seed * scale);
}

// Texts beyond ASCII, so that an encoding read as another shows.
std::string Words(char const* head, int32_t seed) {
  return std::string(head) + " Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac" + std::to_string(seed);
}

std::vector<Kind> const& Kinds() {
  static std::vector<Kind> const kinds = {
      {"id", kTypeLong, kIndexed | kFieldFlagUnique, Access::kText, [](int32_t s) { return Number(s, 1); }},
      {"flag", kTypeBoolean, kNullable, Access::kText, [](int32_t s) { return std::to_string(s % 2); }},
      {"byte", kTypeByte, kIndexed, Access::kText, [](int32_t s) { return Number(s, 30); }},
      {"short", kTypeShort, kIndexed, Access::kText, [](int32_t s) { return Number(s, -1000); }},
      {"ushort", kTypeUShort, kNullable, Access::kText, [](int32_t s) { return Number(s, 9000); }},
      {"medium", kTypeMedium, kIndexed, Access::kText, [](int32_t s) { return Number(s, -700000); }},
      {"umedium", kTypeUMedium, kNullable, Access::kText, [](int32_t s) { return Number(s, 900000); }},
      {"ulong", kTypeULong, kIndexed, Access::kText, [](int32_t s) { return Number(s, 300000000); }},
      {"llong", kTypeLLong, kIndexed, Access::kText,
       [](int32_t s) { return std::to_string(int64_t{s} * -1000000000000); }},
      {"ullong", kTypeULLong, kNullable, Access::kText,
       [](int32_t s) { return std::to_string(uint64_t(s) * 1000000000000000000u); }},
      {"float", kTypeFloat, kIndexed, Access::kText, [](int32_t s) { return std::to_string(s) + ".5"; }},
      {"double", kTypeDouble, kIndexed, Access::kText,
       [](int32_t s) { return "-" + std::to_string(s) + ".25"; }},
      {"money", kTypeMoney, kNullable, Access::kText, [](int32_t s) { return std::to_string(s) + ".34"; }},
      {"decimal", kTypeDecimal, kIndexed, Access::kText,
       [](int32_t s) { return std::to_string(s) + ".125"; }},
      {"variant", kTypeVariant, kNullable, Access::kText, [](int32_t s) { return "v" + std::to_string(s); }},
      {"date", kTypeDate, kIndexed, Access::kText,
       [](int32_t s) { return "2024-02-" + std::to_string(10 + s); }},
      {"time", kTypeTime, kIndexed, Access::kText,
       [](int32_t s) { return std::to_string(10 + s) + ":45:30"; }},
      {"stamp", kTypeDateTime, kIndexed, Access::kText,
       [](int32_t s) { return "2023-11-0" + std::to_string(s) + " 13:45:30"; }},
      {"enum8", kTypeEnum8, kIndexed, Access::kText, [](int32_t s) { return s % 2 ? "red" : "green"; }},
      {"enum16", kTypeEnum16, kNullable, Access::kText, [](int32_t s) { return s % 3 ? "blue" : "red"; }},
      {"fixed", kTypeFixedBinary, kIndexed, Access::kBinary,
       [](int32_t s) { return "fb" + std::to_string(10 + s); }, 4},
      {"hashed", kTypeFixedBinary, kIndexed | kFieldFlagIndexHashed, Access::kBinary,
       [](int32_t s) { return "h" + std::to_string(100 + s); }, 4},
      {"varbin", kTypeVarBinary, kIndexed, Access::kBinary,
       [](int32_t s) { return std::string(static_cast<size_t>(s), 'v'); }, 16, nullptr, true},
      {"string16", kTypeString, kIndexed, Access::kText, [](int32_t s) { return Words("s", s); }, 20, nullptr,
       true},
      {"string8", kTypeString, kIndexed, Access::kText, [](int32_t s) { return Words("u", s); }, 20, "UTF-8",
       true},
      {"varchar8", kTypeVarChar, kIndexed, Access::kText,
       [](int32_t s) { return Words("a varchar of its real length", s); }, 60, "UTF-8", true},
      {"varchar", kTypeVarChar, kNullable, Access::kText, [](int32_t s) { return Words("plain", s); }, 60,
       nullptr, true},
      {"text", kTypeText, kIndexed, Access::kText,
       [](int32_t s) { return std::string(300, static_cast<char>('a' + s)) + Words("", s); }, 0, nullptr, true},
      {"json", kTypeJSON, kNullable, Access::kText, [](int32_t s) { return "{\"n\":" + std::to_string(s) + "}"; }},
      {"jsonb", kTypeJSONB, kNullable, Access::kBytes,
       [](int32_t s) { return "{\"m\":" + std::to_string(s) + "}"; }},
      {"blob", kTypeBLOB, kNullable, Access::kBytes,
       [](int32_t s) { return std::string(1500, static_cast<char>('A' + s)); }, 0, nullptr, true},
      {"picture", kTypePicture, kNullable, Access::kBytes,
       [](int32_t s) { return std::string(700, static_cast<char>('0' + s)); }},
      {"array", kTypeArray, kNullable, Access::kArray,
       [](int32_t s) {
         return "[" + std::to_string(s) + "," + std::to_string(s * 2) + "," + std::to_string(s * 3) + "]";
       }},
      {"pointer", kTypeObjectPtr, kIndexed, Access::kText, [](int32_t s) { return std::to_string(1 + s % 3); }},
  };
  return kinds;
}

// The seeds of the base records 1..5: record 3 is NULL in every column but
// the id, record 4 empty in every column that takes an empty value.
constexpr int32_t kNullSeed = 30;
constexpr int32_t kEmptySeed = 40;
int32_t const kSeeds[] = {1, 2, kNullSeed, kEmptySeed, 5};

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

void Put(I_Field& field, Kind const& kind, int32_t seed, EValueAccess access) {
  bool const isId = kind.mName == std::string("id");
  if (seed == kNullSeed && !isId) {
    Ex(field).put_IsNull(true, access);
    return;
  }
  bool const empty = seed == kEmptySeed && kind.mTakesEmpty;
  // Columns that take no empty value get a value of their own seed.
  std::string const value = empty ? std::string() : kind.mValue(seed == kEmptySeed ? 4 : seed);
  switch (kind.mAccess) {
    case Access::kBytes:
      dynamic_cast<I_FldBlob&>(field).WriteData(value.data(), static_cast<uint32_t>(value.size()));
      return;
    case Access::kArray: {
      I_Value& array = *Ex(field).get_ValueForUpdate(access);
      auto* items = static_cast<I_ValueArray*>(array.QueryInterface(kIID_ValueArray));
      for (uint32_t i = 1; i <= 3; ++i) {
        smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, 0));
        item->put_Long(seed * static_cast<int32_t>(i));
        items->put_ValueAt(i, item);
      }
      return;
    }
    case Access::kBinary:
      Ex(field).get_ValueForUpdate(access)->put_String(value.data(), value.data() + value.size());
      return;
    case Access::kText:
      Ex(field).get_ValueForUpdate(access)->put_String(String(value.c_str()));
      return;
  }
}

// The current record's value of the column, "NULL" for none.
std::string Get(I_Field& field, Kind const& kind) {
  if (field.get_Value()->get_IsNull()) return "NULL";
  switch (kind.mAccess) {
    case Access::kBytes: {
      auto* blob = dynamic_cast<I_FldBlob*>(&field);
      if (!blob) return "(not a BLOB column)";
      std::string data(blob->get_DataSize(), '\0');
      data.resize(blob->ReadData(data.data(), static_cast<uint32_t>(data.size())));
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

// A database on disk with table "kinds" holding a column of every kind and
// the records of kSeeds, and an indirect table over it.
class IndirectFieldKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "kinds.zdb").c_str())));
    mDatabase->Create();
    smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
    for (char16_t const* ident : {u"red", u"green", u"blue"}) idents->Append(String(ident));
    smart_ptr<I_Type_Enumerated> small =
        CreateEnumType(smart_ptr<I_Database>(mDatabase.get()), String(u"Small"), idents, 255);
    smart_ptr<I_Type_Enumerated> wide =
        CreateEnumType(smart_ptr<I_Database>(mDatabase.get()), String(u"Wide"), idents, 65535);
    smart_ptr<I_Table> targets =
        mDatabase->CreateTable(String(u"targets"), kTblPermanent, kStorage_Default, 0);
    targets->CreateField(String(u"t"), kTypeLong, 0, nullptr);
    for (int32_t t : {7, 8, 9}) {
      targets->SetBlank(kValueAccess_ForAdd);
      Ex(*targets->get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(t);
      targets->AddRecord();
    }
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(u"kinds"), kTblPermanent, kStorage_Default, 0);
    mBase = smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
    for (Kind const& kind : Kinds()) {
      SCOPED_TRACE(kind.mName);
      smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
      if (kind.mMaxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(kind.mMaxLength)));
      if (kind.mEncoding)
        properties->Add(
            smart_ptr<I_Property>(new PropertyString(String(u"Encoding"), String(kind.mEncoding))));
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
      ASSERT_TRUE(mBase->CreateField(String(kind.mName), kind.mType, kind.mFlags, properties));
    }
    for (int32_t seed : kSeeds) {
      mBase->SetBlank(kValueAccess_ForAdd);
      for (Kind const& kind : Kinds()) Put(BaseColumn(kind), kind, seed, kValueAccess_ForAdd);
      mBase->AddRecord();
    }
    mView = smart_ptr<Table_Indirect>(new Table_Indirect(mBase, String(u"v"), -3, kTableStorage_ArraySet));
    mView->AddAllBaseFields();
    smart_ptr<ArraySet> rows(new ArraySet(0));
    for (uint32_t id : kOrder) rows->Append(id);
    dynamic_cast<TableStorage_ArraySet&>(*mView->get_Storage()).put_SelectionArray(rows);
  }

  void TearDown() override {
    mView = nullptr;
    mBase = nullptr;
    mDatabase->Close();
  }

  static uint16_t Number(Kind const& kind) { return static_cast<uint16_t>(&kind - Kinds().data() + 1); }
  I_Field& BaseColumn(Kind const& kind) { return *mBase->get_FieldPtr(Number(kind)); }
  I_Field& ViewColumn(Kind const& kind) { return *mView->get_FieldPtr(Number(kind)); }

  static constexpr uint32_t kOrder[] = {4, 2, 5, 3, 1};
  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mBase;
  smart_ptr<Table_Indirect> mView;
};

TEST_F(IndirectFieldKinds, EveryRowReadsTheBaseValueOfEveryKind) {
  ASSERT_EQ(mView->get_FieldCount(), Kinds().size());
  uint32_t step = 0;
  for (bool more = mView->FirstRecord(); more; more = mView->NextRecord(), ++step) {
    ASSERT_LT(step, std::size(kOrder));
    uint32_t const recID = kOrder[step];
    SCOPED_TRACE("base record " + std::to_string(recID));
    ASSERT_EQ(mView->get_RecID(), recID);
    ASSERT_TRUE(mBase->put_RecID(recID));
    for (Kind const& kind : Kinds()) {
      SCOPED_TRACE(kind.mName);
      I_Field& base = BaseColumn(kind);
      I_Field& column = ViewColumn(kind);
      std::string const wanted = Get(base, kind);
      if (recID == 3 && kind.mName != std::string("id")) {
        EXPECT_EQ(wanted, "NULL") << "the base holds its NULL";
      }
      EXPECT_EQ(Get(column, kind), wanted);
      // Typed: the same value, of the base's type, or ULong for a pointer.
      I_Value const& value = *column.get_Value();
      I_Value const& baseValue = *base.get_Value();
      EXPECT_EQ(value.get_IsNull(), baseValue.get_IsNull());
      if (kind.mType == kTypeObjectPtr) {
        EXPECT_EQ(value.get_Type(), kTypeULong);
        EXPECT_EQ(column.get_Type(), kTypeULong);
        if (!baseValue.get_IsNull()) {
          EXPECT_EQ(value.get_ULong(), baseValue.get_ULong());
        }
      } else {
        EXPECT_EQ(value.get_Type(), baseValue.get_Type());
        EXPECT_EQ(column.get_Type(), base.get_Type());
        if (!baseValue.get_IsNull() && kind.mAccess != Access::kBytes) {
          EXPECT_EQ(value.Compare(baseValue), 0);
        }
      }
    }
  }
  EXPECT_EQ(step, std::size(kOrder));
}

TEST_F(IndirectFieldKinds, ColumnsKeepTheBaseColumnsEncoding) {
  for (char const* name : {"string16", "string8", "varchar8", "varchar", "text"}) {
    SCOPED_TRACE(name);
    Kind const* kind = nullptr;
    for (Kind const& each : Kinds())
      if (each.mName == std::string(name)) kind = &each;
    ASSERT_NE(kind, nullptr);
    auto* base = static_cast<I_Localizable*>(BaseColumn(*kind).QueryInterface(kIID_Localizable));
    auto* column = static_cast<I_Localizable*>(ViewColumn(*kind).QueryInterface(kIID_Localizable));
    ASSERT_NE(base, nullptr);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->get_StorageEncoding(), base->get_StorageEncoding());
  }
}

// A text written through the view reaches the base in the base's encoding,
// and the base's index finds it.
TEST_F(IndirectFieldKinds, TextsWrittenThroughTheViewReachTheBase) {
  for (char const* name : {"string16", "string8", "varchar8", "text"}) {
    SCOPED_TRACE(name);
    Kind const* kind = nullptr;
    for (Kind const& each : Kinds())
      if (each.mName == std::string(name)) kind = &each;
    ASSERT_NE(kind, nullptr);
    std::string const text = Words("new", 9);
    ASSERT_TRUE(mView->put_RecID(2));  // base record 2
    ASSERT_EQ(mView->get_RecID(), 2u);
    I_Field& column = ViewColumn(*kind);
    smart_ptr<I_Value> value = column.get_Value()->Clone(false);
    value->put_String(String(text.c_str()));
    column.put_Value(value);
    mView->UpdateRecord(0);

    ASSERT_TRUE(mBase->put_RecID(2));
    I_Field& base = BaseColumn(*kind);
    EXPECT_EQ(Get(base, *kind), text);
    smart_ptr<I_Value> key = base.get_Value()->Clone(true);
    smart_ptr<I_Set> found = base.FindValue(*key, nullptr, 0);
    EXPECT_TRUE(found && found->Include(2)) << "the base's index finds the new text";
    ASSERT_TRUE(mView->put_RecID(2));
    EXPECT_EQ(Get(column, *kind), text) << "read back through the view";
  }
}

// Every kind written through the view (a new row, then a changed row) reaches
// the base as the same values written to the base directly do, and the
// base's indexes find them.
TEST_F(IndirectFieldKinds, EveryKindWrittenThroughTheViewReachesTheBase) {
  auto const written = [](Kind const& kind) { return kind.mName != std::string("id"); };
  // The base's own records of the same seeds, to compare with.
  mBase->SetBlank(kValueAccess_ForAdd);
  for (Kind const& kind : Kinds()) Put(BaseColumn(kind), kind, 6, kValueAccess_ForAdd);
  uint32_t const direct = mBase->AddRecord();
  ASSERT_TRUE(mBase->put_RecID(5));
  for (Kind const& kind : Kinds())
    if (written(kind)) Put(BaseColumn(kind), kind, 7, kValueAccess_ForUpdate);
  mBase->UpdateRecord(5);

  mView->SetBlank(kValueAccess_ForAdd);
  for (Kind const& kind : Kinds()) Put(ViewColumn(kind), kind, 6, kValueAccess_ForAdd);
  // The id is unique: the row added through the view has its own.
  Ex(ViewColumn(Kinds().front())).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(66);
  uint32_t const added = mView->AddRecord();
  ASSERT_NE(added, 0u);
  ASSERT_TRUE(mView->put_RecID(1));  // base record 4
  ASSERT_EQ(mView->get_RecID(), 4u);
  for (Kind const& kind : Kinds())
    if (written(kind)) Put(ViewColumn(kind), kind, 7, kValueAccess_ForUpdate);
  mView->UpdateRecord(0);

  struct Pair {
    char const* mName;
    uint32_t mThroughView;
    uint32_t mDirect;
    bool mUpdated;
  };
  for (Pair const& pair : {Pair{"added", added, direct, false}, Pair{"updated", 4, 5, true}}) {
    SCOPED_TRACE(pair.mName);
    for (Kind const& kind : Kinds()) {
      if (kind.mName == std::string("id") || (pair.mUpdated && !written(kind))) continue;
      SCOPED_TRACE(kind.mName);
      I_Field& base = BaseColumn(kind);
      ASSERT_TRUE(mBase->put_RecID(pair.mDirect));
      std::string const wanted = Get(base, kind);
      ASSERT_TRUE(mBase->put_RecID(pair.mThroughView));
      EXPECT_EQ(Get(base, kind), wanted);
      if (!(kind.mFlags & kFieldFlagIndexed) || base.get_Value()->get_IsNull()) continue;
      smart_ptr<I_Value> key = base.get_Value()->Clone(true);
      smart_ptr<I_Set> found = base.FindValue(*key, nullptr, 0);
      EXPECT_TRUE(found && found->Include(pair.mThroughView)) << "the base's index finds the value";
    }
  }
}

// The base's record id and object id mirrored as columns: ULong and LLong
// values of the row's base record.
TEST_F(IndirectFieldKinds, RecordAndObjectIdsBecomeULongAndLLongColumns) {
  I_Field* recID = mBase->get_Record()->get_Field(1);
  I_Field* oid = mBase->get_Record()->get_Field(2);
  ASSERT_TRUE(recID && oid);
  ASSERT_EQ(recID->get_Type(), kTypeRecID);
  ASSERT_EQ(oid->get_Type(), kTypeOID);
  smart_ptr<I_Field> recIDColumn = mView->MirrorField(recID, String(u"rid"));
  smart_ptr<I_Field> oidColumn = mView->MirrorField(oid, String(u"oid"));
  EXPECT_EQ(recIDColumn->get_Type(), kTypeULong);
  EXPECT_EQ(oidColumn->get_Type(), kTypeLLong);
  EXPECT_EQ(std::string(recIDColumn->get_Name().getBufferUtf8()), "rid");
  uint32_t step = 0;
  for (bool more = mView->FirstRecord(); more; more = mView->NextRecord(), ++step) {
    ASSERT_LT(step, std::size(kOrder));
    SCOPED_TRACE("base record " + std::to_string(kOrder[step]));
    ASSERT_TRUE(mBase->put_RecID(kOrder[step]));
    EXPECT_EQ(recIDColumn->get_Value()->get_ULong(), kOrder[step]);
    EXPECT_EQ(oidColumn->get_Value()->get_LLong(), oid->get_Value()->get_LLong());
    EXPECT_NE(oidColumn->get_Value()->get_LLong(), 0);
  }
  EXPECT_EQ(step, std::size(kOrder));
}

}  // namespace
}  // namespace table_indirect_field_kinds_test
}  // namespace tqr
