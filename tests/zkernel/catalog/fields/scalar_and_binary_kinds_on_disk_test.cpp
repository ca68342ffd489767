// Columns of the scalar, calendar, enumeration, binary, array and variant
// kinds in a database of files on disk: each kind's values and NULLs are
// written, read back and found by value and by NULL; they stay so when the
// database is closed and opened again, read-write and read-only; and each
// kind's definition (index, hash, compression, precision, length, item type
// and count, enumeration) comes back with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/fields/fld_enum.h"
#include "zkernel/catalog/fields/fld_var_binary.h"
#include "zkernel/catalog/fields/fld_variant.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/enums/enum_type_factory.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace scalar_and_binary_kinds_on_disk_test {
namespace {

using test::ErrorOf;
using test::Members;
using Ids = std::vector<uint32_t>;

constexpr uint16_t kNullable = kFieldFlagNullable;
constexpr uint16_t kIndexed = kFieldFlagNullable | kFieldFlagIndexed;
constexpr uint32_t kListItems = 600;  // 2400 bytes of items: the image lives in a segment chain

// Bytes of a binary value made from the seed; `size` of them.
std::string Bytes(int seed, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((seed * 37 + i * 11) % 251);
  return bytes;
}

// A text long enough that a variant holding it is kept compressed in a chain.
std::string LongText(int seed) {
  std::string text;
  while (text.size() < 3000) text += "seed " + std::to_string(seed) + " of a long variant; ";
  return text;
}

struct Kind {
  const char* name;
  uint32_t type;
  uint16_t flags;
  // Sets a value of the field's type from the seed (1 or 2).
  std::function<void(I_Value&, int)> put;
  uint32_t maxLength = 0;
};

std::vector<Kind> const& Kinds() {
  static std::vector<Kind> const kinds = {
      {"flag", kTypeBoolean, kNullable, [](I_Value& v, int s) { v.put_Boolean(s == 1); }},
      {"tiny", kTypeByte, kIndexed, [](I_Value& v, int s) { v.put_Byte(static_cast<uint8_t>(s * 7)); }},
      {"short", kTypeShort, kIndexed,
       [](I_Value& v, int s) { v.put_Short(static_cast<int16_t>(-1000 * s)); }},
      {"ushort", kTypeUShort, kNullable,
       [](I_Value& v, int s) { v.put_UShort(static_cast<uint16_t>(30000 * s)); }},
      {"medium", kTypeMedium, kIndexed, [](I_Value& v, int s) { v.put_Medium(-4000000 * s); }},
      {"umedium", kTypeUMedium, kNullable, [](I_Value& v, int s) { v.put_Medium(8000000 * s); }},
      {"long", kTypeLong, kIndexed, [](I_Value& v, int s) { v.put_Long(-2000000000 + s); }},
      {"ulong", kTypeULong, kNullable,
       [](I_Value& v, int s) { v.put_ULong(4000000000u + static_cast<uint32_t>(s)); }},
      {"llong", kTypeLLong, kIndexed, [](I_Value& v, int s) { v.put_LLong(-5000000000000LL * s); }},
      {"count", kTypeULLong, kNullable,
       [](I_Value& v, int s) { v.put_ULLong(uint64_t(s) * 9000000000000000000u); }},
      {"money", kTypeMoney, kIndexed,
       [](I_Value& v, int s) { v.put_String(String(s == 1 ? u"12.34" : u"-5.5")); }},
      {"ratio", kTypeFloat, kIndexed, [](I_Value& v, int s) { v.put_Float(static_cast<float>(s) + 0.5f); }},
      {"measure", kTypeDouble, kNullable, [](I_Value& v, int s) { v.put_Double(-1.25 * s); }},
      {"decimal", kTypeDecimal, kIndexed, [](I_Value& v, int s) { v.put_Double(1000.125 * s); }},
      {"day", kTypeDate, kIndexed,
       [](I_Value& v, int s) { v.put_String(String(s == 1 ? u"2024-03-15" : u"1999-12-31")); }},
      {"stamp", kTypeDateTime, kNullable,
       [](I_Value& v, int s) {
         v.put_String(String(s == 1 ? u"2023-11-05 13:45:30" : u"2000-01-01 00:00:01"));
       }},
      {"clock", kTypeTime, kIndexed,
       [](I_Value& v, int s) { v.put_String(String(s == 1 ? u"12:30:00" : u"23:59:59")); }},
      {"small", kTypeEnum8, kIndexed,
       [](I_Value& v, int s) { v.put_String(String(s == 1 ? u"red" : u"green")); }},
      {"wide", kTypeEnum16, kNullable,
       [](I_Value& v, int s) { v.put_String(String(s == 1 ? u"blue" : u"red")); }},
      {"code", kTypeFixedBinary, kIndexed,
       [](I_Value& v, int s) {
         std::string const b = Bytes(s, 4);
         v.put_String(b.data(), b.data() + b.size());
       },
       4},
      {"digest", kTypeFixedBinary, kIndexed | kFieldFlagIndexHashed,
       [](I_Value& v, int s) {
         std::string const b = Bytes(s + 10, 8);
         v.put_String(b.data(), b.data() + b.size());
       },
       8},
      {"bytes", kTypeVarBinary, kIndexed | kFieldFlagIndexHashed,
       [](I_Value& v, int s) {
         std::string const b = Bytes(s, static_cast<size_t>(3 * s));
         v.put_String(b.data(), b.data() + b.size());
       },
       16},
      {"raw", kTypeVarBinary, kNullable,
       [](I_Value& v, int s) {
         std::string const b = Bytes(s, static_cast<size_t>(1000 * s));
         v.put_String(b.data(), b.data() + b.size());
       }},
      {"list", kTypeArray, kNullable | kFieldFlagCompressed,
       [](I_Value& v, int s) {
         auto* items = static_cast<I_ValueArray*>(v.QueryInterface(kIID_ValueArray));
         for (uint32_t i = 1; i <= kListItems; ++i) {
           smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, 0));
           item->put_Long(s * static_cast<int32_t>(i));
           items->put_ValueAt(i, item);
         }
       }},
      {"any", kTypeVariant, kNullable | kFieldFlagCompressed,
       [](I_Value& v, int s) {
         std::string const text = s == 1 ? LongText(s) : "short";
         v.put_String(String(text.c_str()));
       }},
  };
  return kinds;
}

// Columns are made in the order of the kinds.
uint16_t PositionOf(Kind const& kind) {
  return static_cast<uint16_t>(&kind - Kinds().data() + 1);
}

class KindsOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = MakeDatabase();
    mDatabase->Create();
    smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
    for (char16_t const* ident : {u"red", u"green", u"blue"}) idents->Append(String(ident));
    smart_ptr<I_Database> database(mDatabase.get());
    mSmall = CreateEnumType(database, String(u"Small"), idents, 255);
    mWide = CreateEnumType(database, String(u"Wide"), idents, 65535);
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"kinds"), kTblPermanent, kStorage_Default, 0);
    for (Kind const& kind : Kinds()) {
      SCOPED_TRACE(kind.name);
      smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
      if (kind.maxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(kind.maxLength)));
      if (kind.type == kTypeEnum8 || kind.type == kTypeEnum16)
        properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(
            static_cast<I_Type_Enumerated*>(kind.type == kTypeEnum8 ? mSmall.get() : mWide.get())))));
      if (kind.type == kTypeArray) {
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(kListItems)));
      }
      ASSERT_TRUE(table->CreateField(String(kind.name), kind.type, kind.flags, properties));
    }
    mTable = table;
  }

  void TearDown() override {
    mTable = nullptr;
    mSmall = nullptr;
    mWide = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> MakeDatabase() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "kinds.zdb").c_str())));
    return database;
  }

  // Closes the database and opens it again from its files.
  void Reopen(bool readOnly = false) {
    mTable = nullptr;
    mSmall = nullptr;
    mWide = nullptr;
    mDatabase->Close();
    mDatabase = MakeDatabase();
    mDatabase->Open();
    if (readOnly) mDatabase->put_IsReadOnly(true);
    mTable = mDatabase->get_Table(String(u"kinds"));
    ASSERT_TRUE(mTable);
  }

  Table& Native() { return dynamic_cast<Table&>(*mTable); }
  I_Field& Named(char16_t const* name) {
    I_Field* field = Native().FindField(String(name));
    EXPECT_NE(field, nullptr);
    return *field;
  }
  I_FldArray& List() { return *static_cast<I_FldArray*>(Named(u"list").QueryInterface(kIID_FldArray)); }
  I_FldVariant& Any() { return *static_cast<I_FldVariant*>(Named(u"any").QueryInterface(kIID_FldVariant)); }
  I_FldApproximate& Approximate(char16_t const* name) {
    return *static_cast<I_FldApproximate*>(Named(name).QueryInterface(kIID_FldApproximate));
  }
  I_Field& FieldOf(Kind const& kind) { return *mTable->get_Field(PositionOf(kind)); }
  static I_FieldEx& Ex(I_Field& field) {
    return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
  }

  // Seeds per column of one record: 0 is NULL.
  void Put(Kind const& kind, int seed, EValueAccess access) {
    I_FieldEx& field = Ex(FieldOf(kind));
    if (seed == 0) {
      field.put_IsNull(true, access);
      return;
    }
    I_Value& value = *field.get_ValueForUpdate(access);
    value.put_IsNull(false);
    kind.put(value, seed);
  }
  uint32_t Add(int seed) {
    mTable->SetBlank(kValueAccess_ForAdd);
    for (Kind const& kind : Kinds()) Put(kind, seed, kValueAccess_ForAdd);
    return mTable->AddRecord();
  }
  void Update(uint32_t record, int seed) {
    ASSERT_TRUE(Native().put_RecID(record));
    for (Kind const& kind : Kinds()) Put(kind, seed, kValueAccess_ForUpdate);
    Native().UpdateRecord(record);
  }

  // The value of the seed as the column holds it.
  smart_ptr<I_Value> ValueOf(Kind const& kind, int seed) {
    smart_ptr<I_Value> value = FieldOf(kind).get_Value()->Clone(false);
    value->put_IsNull(false);
    kind.put(*value, seed);
    return value;
  }

  // The seed each record holds, 0 for NULL, -1 for a value of no seed; then
  // which records each seed and NULL find.
  struct State {
    std::vector<int> seeds;
    Ids one, two, nulls;
    bool operator==(State const& other) const {
      return seeds == other.seeds && one == other.one && two == other.two && nulls == other.nulls;
    }
  };
  State StateOf(Kind const& kind) {
    State state;
    I_Field& field = FieldOf(kind);
    smart_ptr<I_Value> const one = ValueOf(kind, 1);
    smart_ptr<I_Value> const two = ValueOf(kind, 2);
    auto same = [](I_Value const& a, I_Value const& b) {
      return std::string(a.begin(), a.end()) == std::string(b.begin(), b.end());
    };
    for (uint32_t record = 1; record <= Native().get_PhysicalRecordCount(); ++record) {
      Native().put_RecID(record);
      smart_ptr<I_Value> const got = field.get_Value();
      state.seeds.push_back(got->get_IsNull() ? 0 : same(*got, *one) ? 1 : same(*got, *two) ? 2 : -1);
    }
    state.one = Members(field.FindValue(*one, nullptr, 0));
    state.two = Members(field.FindValue(*two, nullptr, 0));
    state.nulls = Members(field.FindNulls(nullptr, 0));
    return state;
  }
  // Every kind's state, and that the table passes its diagnosis.
  void ExpectEveryKind(State const& expected, const char* when, std::vector<std::string> const& except = {}) {
    SCOPED_TRACE(when);
    for (Kind const& kind : Kinds()) {
      if (std::find(except.begin(), except.end(), kind.name) != except.end()) continue;
      SCOPED_TRACE(kind.name);
      State const got = StateOf(kind);
      EXPECT_EQ(got.seeds, expected.seeds);
      EXPECT_EQ(got.one, expected.one);
      EXPECT_EQ(got.two, expected.two);
      EXPECT_EQ(got.nulls, expected.nulls);
    }
    String report;
    smart_ptr<I_OStream> out(new String_Stream(report));
    EXPECT_TRUE(Native().DiagnoseStream(out.get(), kVerbose_High)) << report.getBufferUtf8();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
  smart_ptr<I_Type_Enumerated> mSmall, mWide;
};

TEST_F(KindsOnDiskTest, ValuesAndNullsAreReadAndFoundAcrossReopens) {
  for (int seed : {1, 2, 0, 1}) Add(seed);
  State const written{{1, 2, 0, 1}, {1, 4}, {2}, {3}};
  ExpectEveryKind(written, "as written");
  Reopen();
  ASSERT_FALSE(HasFatalFailure());
  ExpectEveryKind(written, "reopened");

  // Changed after the reopen: a value becomes another, a NULL a value and a
  // value NULL.
  Update(1, 2);
  Update(3, 1);
  Update(2, 0);
  State const changed{{2, 0, 1, 1}, {3, 4}, {1}, {2}};
  ExpectEveryKind(changed, "changed");
  Reopen();
  ASSERT_FALSE(HasFatalFailure());
  ExpectEveryKind(changed, "changed and reopened");
  Reopen(true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(mDatabase->get_IsReadOnly());
  ExpectEveryKind(changed, "reopened read-only");
}

// What a column's definition shows; the same after a reopen.
std::string Definition(I_Field& field) {
  std::string text = std::string("indexed=") + (field.get_Indexed() ? "1" : "0") +
                     " hashed=" + (field.get_IndexHashed() ? "1" : "0") +
                     " nullable=" + (field.get_Nullable() ? "1" : "0") +
                     " maxLength=" + std::to_string(field.get_MaxLength());
  if (auto* approximate = static_cast<I_FldApproximate*>(field.QueryInterface(kIID_FldApproximate)))
    text += " precision=" + std::to_string(approximate->get_Precision()) +
            " scale=" + std::to_string(approximate->get_Scale());
  if (auto* array = static_cast<I_FldArray*>(field.QueryInterface(kIID_FldArray)))
    text += " items=" + std::to_string(array->get_ItemsType()) + "x" + std::to_string(array->get_DimSize()) +
            " compressed=" + (array->get_Compressed() ? "1" : "0");
  if (auto* variant = static_cast<I_FldVariant*>(field.QueryInterface(kIID_FldVariant)))
    text += std::string(" compressed=") + (variant->get_Compressed() ? "1" : "0");
  if (auto* enumeration = dynamic_cast<ZEnum_imp*>(&field))
    text += " enum=" + std::string(enumeration->get_EnumType() ? "bound" : "none");
  return text;
}

TEST_F(KindsOnDiskTest, EveryDefinitionComesBackWithTheDatabase) {
  for (int seed : {1, 2}) Add(seed);
  Approximate(u"ratio").put_Precision(9);
  Approximate(u"ratio").put_Scale(2);
  Approximate(u"measure").put_Precision(4);
  Reopen();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Approximate(u"measure").get_Precision(), 4);
  // Set back to the default: the default is what comes back, not the 4.
  Approximate(u"measure").put_Precision(gDoubleDefaultPrecision);

  std::vector<std::string> before;
  for (Kind const& kind : Kinds()) before.push_back(Definition(FieldOf(kind)));
  Reopen();
  ASSERT_FALSE(HasFatalFailure());
  for (Kind const& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    I_Field& field = FieldOf(kind);
    EXPECT_EQ(Definition(field), before[PositionOf(kind) - 1]);
    EXPECT_EQ(field.get_Indexed(), (kind.flags & kFieldFlagIndexed) != 0 || kind.type == kTypeBoolean);
    EXPECT_EQ(field.get_IndexHashed(), (kind.flags & kFieldFlagIndexHashed) != 0);
    if (kind.flags & kFieldFlagIndexHashed) {
      I_Index* index = Ex(field).get_Storage()->get_Index(false);
      ASSERT_NE(index, nullptr);
      EXPECT_NE(dynamic_cast<Index_Hash*>(index), nullptr) << "the column's index is a hash index again";
    }
  }
  EXPECT_EQ(Approximate(u"ratio").get_Precision(), 9);
  EXPECT_EQ(Approximate(u"ratio").get_Scale(), 2);
  EXPECT_EQ(Approximate(u"measure").get_Precision(), gDoubleDefaultPrecision);
  EXPECT_EQ(Approximate(u"measure").get_Scale(), gDoubleDefaultScale);
}

TEST_F(KindsOnDiskTest, DefinitionChangesOfColumnsWithRecordsKeepTheirValues) {
  for (int seed : {1, 2, 0, 1}) Add(seed);
  // Six bytes cut to four; three stay whole. The hash index is built anew.
  Named(u"bytes").put_MaxLength(4);
  // The same length again still rewrites the column.
  Named(u"raw").put_MaxLength(ZVarBinary::kMaxLength);
  List().put_DimSize(kListItems + 10);
  List().put_Compressed(false);
  Any().put_Compressed(false);
  Reopen();
  ASSERT_FALSE(HasFatalFailure());
  State const written{{1, 2, 0, 1}, {1, 4}, {2}, {3}};
  ExpectEveryKind(written, "changed and reopened", {"bytes", "list"});

  I_Field& bytes = Named(u"bytes");
  EXPECT_EQ(bytes.get_MaxLength(), 4u);
  std::string const cut = Bytes(2, 4);
  smart_ptr<I_Value> sought = bytes.get_Value()->Clone(false);
  sought->put_String(cut.data(), cut.data() + cut.size());
  EXPECT_EQ(Members(bytes.FindValue(*sought, nullptr, 0)), (Ids{2}));
  Native().put_RecID(2);
  EXPECT_EQ(std::string(bytes.get_Value()->begin(), bytes.get_Value()->end()), cut);
  Native().put_RecID(1);
  std::string const whole = Bytes(1, 3);
  EXPECT_EQ(std::string(bytes.get_Value()->begin(), bytes.get_Value()->end()), whole);

  EXPECT_EQ(List().get_DimSize(), kListItems + 10);
  EXPECT_FALSE(List().get_Compressed());
  EXPECT_FALSE(Any().get_Compressed());
  for (uint32_t record : {1u, 2u, 4u}) {
    SCOPED_TRACE(record);
    Native().put_RecID(record);
    auto* items = static_cast<I_ValueArray*>(Named(u"list").get_Value()->QueryInterface(kIID_ValueArray));
    ASSERT_NE(items, nullptr);
    int32_t const seed = record == 2 ? 2 : 1;
    EXPECT_EQ(items->get_ValueAt(1)->get_Long(), seed);
    EXPECT_EQ(items->get_ValueAt(kListItems)->get_Long(), seed * static_cast<int32_t>(kListItems));
  }
  Native().put_RecID(3);
  EXPECT_TRUE(Named(u"list").get_Value()->get_IsNull());
}

TEST_F(KindsOnDiskTest, AReadOnlyDatabaseRefusesEveryDefinitionChange) {
  for (int seed : {1, 2, 0, 1}) Add(seed);
  Reopen(true);
  ASSERT_FALSE(HasFatalFailure());
  struct Change {
    const char* name;
    char16_t const* field;
    std::function<void()> change;
  };
  std::vector<Change> const changes{
      {"precision", u"ratio", [&] { Approximate(u"ratio").put_Precision(3); }},
      {"scale", u"measure", [&] { Approximate(u"measure").put_Scale(1); }},
      {"maximal length", u"bytes", [&] { Named(u"bytes").put_MaxLength(8); }},
      {"item count", u"list", [&] { List().put_DimSize(5); }},
      {"item type", u"list", [&] { List().put_ItemsType(kTypeShort); }},
      {"array compression", u"list", [&] { List().put_Compressed(false); }},
      {"variant compression", u"any", [&] { Any().put_Compressed(false); }},
  };
  for (Change const& row : changes) {
    SCOPED_TRACE(row.name);
    std::string const before = Definition(Named(row.field));
    EXPECT_EQ(ErrorOf(row.change), static_cast<uint32_t>(ERR_DB_READ_ONLY));
    EXPECT_EQ(Definition(Named(row.field)), before);
  }
  ExpectEveryKind(State{{1, 2, 0, 1}, {1, 4}, {2}, {3}}, "after the refusals");
}

// A deleted record's long images give their chains back: the file passes
// its diagnosis, and the chains serve the records added after.
TEST_F(KindsOnDiskTest, DeletedRecordsGiveTheirChainsBack) {
  for (int seed : {1, 1, 1}) Add(seed);
  auto chains = [&](char16_t const* name) {
    auto* field = dynamic_cast<FldBinaryEx_Imp*>(&Named(name));
    EXPECT_NE(field, nullptr);
    return field ? field->get_SegmentFile()->get_SegmentCount() : 0u;
  };
  uint32_t const list = chains(u"list");
  uint32_t const any = chains(u"any");
  Native().DeleteRecord(2);
  String report;
  smart_ptr<I_OStream> out(new String_Stream(report));
  EXPECT_TRUE(Native().DiagnoseStream(out.get(), kVerbose_High)) << report.getBufferUtf8();
  Reopen();
  ASSERT_FALSE(HasFatalFailure());
  for (int round = 0; round < 3; ++round) {
    Native().DeleteRecord(Add(1));
  }
  Add(1);
  EXPECT_EQ(chains(u"list"), list);
  EXPECT_EQ(chains(u"any"), any);
  ExpectEveryKind(State{{1, 1, 1}, {1, 2, 3}, {}, {}}, "a deleted record's place taken again");
}

}  // namespace
}  // namespace scalar_and_binary_kinds_on_disk_test
}  // namespace tqr
