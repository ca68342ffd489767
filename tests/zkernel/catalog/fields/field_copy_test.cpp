// Copying every record's value from one field into another of a table of a
// database on disk, as a change of a field's type does: values of many types
// and NULLs survive each way between values and data, deleted records stay
// without values, a value that does not convert is reported with its record
// and leaves the field as it was, and read errors pass.
#include "zkernel/catalog/fields/field_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_numeric.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace field_copy_test {
namespace {

// A record's cell: its text (data for the data fields), nullopt for NULL.
using Cell = std::optional<std::string>;
using Cells = std::vector<Cell>;

std::string Show(Cells const& cells) {
  std::string text;
  for (Cell const& cell : cells) text += (text.empty() ? "" : ", ") + (cell ? "'" + *cell + "'" : "NULL");
  return "{" + text + "}";
}

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

I_FldBlob* BlobOf(I_Field& field) {
  return IsBlobLikeType(field.get_Type())
             ? static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId))
             : nullptr;
}

// A BLOB field whose column cannot be read at one record, as a damaged or
// vanished file would answer.
class UnreadableBlob final : public ZBlob {
 public:
  explicit UnreadableBlob(String name) : ZBlob(std::move(name)) {}
  uint32_t ReadValue(uint32_t recID) override {
    if (recID == mBadRecord) throw xOSFileError(ERR_OS_FILE_OPEN, "blob.dat");
    return ZBlob::ReadValue(recID);
  }
  uint32_t mBadRecord = 0;
};

// The same for a Short field.
class UnreadableShort final : public ZField_Numeric_imp {
 public:
  explicit UnreadableShort(String name) : ZField_Numeric_imp(std::move(name)) {}
  void ReadValueInto(uint32_t recID, I_Value& value) override {
    if (recID == mBadRecord) throw xOSFileError(ERR_OS_FILE_OPEN, "short.dat");
    ZField_Numeric_imp::ReadValueInto(recID, value);
  }
  uint32_t mBadRecord = 0;
};

class FieldCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "copy.zdb").c_str())));
    mDatabase->put_SegmentSize(4096);
    mDatabase->Create();
    mTable = NewTable(u"t");
  }
  void TearDown() override {
    mTable = nullptr;
    mDatabase->Close();
  }

  // Closes the database (the caller has let go of its fields and tables)
  // and opens it again from its files; mTable is table "t" as loaded.
  void Reopen() {
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "copy.zdb").c_str())));
    mDatabase->Open();
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(mDatabase->get_Table(String(u"t")).get()));
  }

  smart_ptr<Table> NewTable(char16_t const* name) {
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    return smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
  }

  // An enumeration "Colour" of red, green and blue, as field options.
  smart_ptr<I_PropertyContainer> ColourOptions() {
    if (!mDatabase->get_Type(String(u"Colour"))) {
      mDatabase->CreateType(String(u"Colour"), vcEnumeratedType);
      auto& colour = dynamic_cast<Type_Enum&>(*mDatabase->get_Type(String(u"Colour")));
      for (char16_t const* ident : {u"red", u"green", u"blue"}) colour.AddIdent(String(ident));
    }
    smart_ptr<I_PropertyContainer> options(new PropertyContainer());
    options->Add(smart_ptr<I_Property>(
        new Prop_EnumType(smart_ptr<I_Unknown>(mDatabase->get_Type(String(u"Colour")).get()))));
    return options;
  }
  // Options of an object pointer into `target`.
  static smart_ptr<I_PropertyContainer> PointerOptions(Table& target) {
    smart_ptr<I_PropertyContainer> options(new PropertyContainer());
    options->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(&target))));
    return options;
  }

  // Appends one record per cell (in every field given, the same cell).
  static void Fill(Table& table, std::vector<I_Field*> const& fields, Cells const& cells) {
    for (Cell const& cell : cells) {
      table.SetBlank(kValueAccess_ForAdd);
      for (I_Field* field : fields) Put(*field, cell);
      table.AddRecord();
    }
  }
  static void Put(I_Field& field, Cell const& cell) {
    if (I_FldBlob* blob = BlobOf(field)) {
      if (cell) blob->WriteData(cell->data(), static_cast<uint32_t>(cell->size()));
      return;
    }
    if (!cell) {
      field.put_IsNull(true, kValueAccess_ForAdd);
      return;
    }
    field.get_Value()->put_String(cell->c_str());
  }
  // The cells of every existing record, through the table's current record.
  Cells Read(I_Field& field) const {
    Cells cells;
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord())
      cells.push_back(Current(field));
    return cells;
  }
  static Cell Current(I_Field& field) {
    if (I_FldBlob* blob = BlobOf(field)) {
      std::string data(blob->get_DataSize(), '\0');
      data.resize(blob->ReadData(data.data(), static_cast<uint32_t>(data.size())));
      return field.get_IsNull() ? Cell() : Cell(data);
    }
    smart_ptr<I_Value> value = field.get_Value();
    if (value->get_IsNull()) return Cell();
    // Numbers come right-aligned.
    std::string text = value->get_String().getBufferUtf8();
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
  }
  // Whether the column holds a value at a record, existing or not.
  static bool StoredNull(I_Field& field, uint32_t recID) {
    Ex(field).ReadValue(recID);
    return field.get_IsNull();
  }
  I_Field& Field(char16_t const* name) const { return *mTable->FindField(String(name)); }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mTable;
};

struct ConvertCase {
  char const* what;
  uint32_t from;
  uint32_t to;
  Cells cells;
  Cells expected;
  bool enumFrom = false;
  bool enumTo = false;
};

// Each case fills records 1 to 4 and deletes record 3 before the change.
TEST_F(FieldCopyTest, ChangingATypeKeepsEveryValueAndEveryNull) {
  std::vector<ConvertCase> const cases = {
      {"Long to Double",
       kTypeLong,
       kTypeDouble,
       {"5", "-7", "1", std::nullopt},
       {"5.000000", "-7.000000", std::nullopt}},
      {"Long to String", kTypeLong, kTypeString, {"5", std::nullopt, "1", "-12"}, {"5", std::nullopt, "-12"}},
      {"String to Long", kTypeString, kTypeLong, {"12", "-3", "1", std::nullopt}, {"12", "-3", std::nullopt}},
      {"Date to String",
       kTypeDate,
       kTypeString,
       {"03/05/2024", std::nullopt, "01/01/2000", "12/31/1999"},
       {"03/05/2024", std::nullopt, "12/31/1999"}},
      {"String to Double",
       kTypeString,
       kTypeDouble,
       {"2.5", "-1", "x", std::nullopt},
       {"2.500000", "-1.000000", std::nullopt}},
      {"Text to BLOB",
       kTypeText,
       kTypeBLOB,
       {"123", std::nullopt, "gone", "abc"},
       {"123", std::nullopt, "abc"}},
      {"BLOB to Text",
       kTypeBLOB,
       kTypeText,
       {"123", std::nullopt, "gone", "abc"},
       {"123", std::nullopt, "abc"}},
      {"Long to BLOB", kTypeLong, kTypeBLOB, {"42", "-1", "7", std::nullopt}, {"42", "-1", std::nullopt}},
      {"BLOB to Long", kTypeBLOB, kTypeLong, {"42", std::nullopt, "x", "-9"}, {"42", std::nullopt, "-9"}},
      {"BLOB to Picture",
       kTypeBLOB,
       kTypePicture,
       {std::string("a\0b", 3), std::nullopt, "x", "zz"},
       {std::string("a\0b", 3), std::nullopt, "zz"}},
      {"Enum to String",
       kTypeEnum8,
       kTypeString,
       {"green", "red", "blue", std::nullopt},
       {"green", "red", std::nullopt},
       true,
       false},
      {"String to Enum",
       kTypeString,
       kTypeEnum8,
       {"blue", std::nullopt, "x", "red"},
       {"blue", std::nullopt, "red"},
       false,
       true},
  };
  int number = 0;
  for (ConvertCase const& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string const name = u"t" + std::u16string(1, static_cast<char16_t>(u'a' + number++));
    mTable = NewTable(name.c_str());
    mTable->CreateField(String(u"before"), kTypeLong, kFieldFlagNullable, nullptr);
    smart_ptr<I_Field> field =
        mTable->CreateField(String(u"v"), c.from, kFieldFlagNullable, c.enumFrom ? ColourOptions() : nullptr);
    Fill(*mTable, {field.get()}, c.cells);
    mTable->DeleteRecord(3);
    // A current record must keep its data while the others are copied.
    ASSERT_TRUE(mTable->FirstRecord());
    smart_ptr<I_Field> converted =
        mTable->ConvertField(field, c.to, kFieldFlagNullable, c.enumTo ? ColourOptions() : nullptr);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->get_Type(), c.to);
    EXPECT_EQ(&Field(u"v"), converted.get());
    EXPECT_EQ(Show(Read(*converted)), Show(c.expected));
    EXPECT_TRUE(StoredNull(*converted, 3)) << "the deleted record got a value";
  }
}

TEST_F(FieldCopyTest, PointersKeepOnlyTheRecordsTheirTargetHas) {
  smart_ptr<Table> parents = NewTable(u"parents");
  parents->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  smart_ptr<I_Field> n(parents->FindField(String(u"n")));
  Fill(*parents, {n.get()}, {"1", "2", "3"});
  parents->DeleteRecord(3);
  smart_ptr<I_Field> field = mTable->CreateField(String(u"v"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*mTable, {field.get()}, {"1", "2", "3", "7", std::nullopt});
  smart_ptr<I_Field> pointer =
      mTable->ConvertField(field, kTypeObjectPtr, kFieldFlagNullable, PointerOptions(*parents));
  ASSERT_TRUE(pointer);
  EXPECT_EQ(Show(Read(*pointer)), Show({"1", "2", std::nullopt, std::nullopt, std::nullopt}))
      << "ids of records the target lacks became NULL";
  smart_ptr<I_Field> back = mTable->ConvertField(pointer, kTypeLong, kFieldFlagNullable, nullptr);
  EXPECT_EQ(Show(Read(*back)), Show({"1", "2", std::nullopt, std::nullopt, std::nullopt}))
      << "the ids came back as numbers";
}

TEST_F(FieldCopyTest, DataNeverBecomePointers) {
  smart_ptr<Table> parents = NewTable(u"parents");
  parents->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*parents, {parents->FindField(String(u"n"))}, {"1", "2"});
  smart_ptr<I_Field> field = mTable->CreateField(String(u"v"), kTypeBLOB, kFieldFlagNullable, nullptr);
  Fill(*mTable, {field.get()}, {"1", "2", std::nullopt});
  smart_ptr<I_Field> pointer =
      mTable->ConvertField(field, kTypeObjectPtr, kFieldFlagNullable, PointerOptions(*parents));
  ASSERT_TRUE(pointer);
  EXPECT_EQ(Show(Read(*pointer)), Show({std::nullopt, std::nullopt, std::nullopt}));
}

struct FailedCase {
  char const* what;
  uint32_t from;
  uint32_t to;
};

TEST_F(FieldCopyTest, AValueThatDoesNotConvertIsReportedWithItsRecordAndTheFieldStays) {
  Cells const cells = {"03/05/2024", "no date", "12/31/1999"};
  int number = 0;
  for (FailedCase const& c :
       {FailedCase{"String to Date", kTypeString, kTypeDate},
        FailedCase{"BLOB to Date", kTypeBLOB, kTypeDate}, FailedCase{"Text to Date", kTypeText, kTypeDate}}) {
    SCOPED_TRACE(c.what);
    std::u16string const name = u"f" + std::u16string(1, static_cast<char16_t>(u'a' + number++));
    mTable = NewTable(name.c_str());
    smart_ptr<I_Field> field = mTable->CreateField(String(u"v"), c.from, kFieldFlagNullable, nullptr);
    Fill(*mTable, {field.get()}, cells);
    uint16_t const fields = mTable->get_FieldCount();
    try {
      mTable->ConvertField(field, c.to, kFieldFlagNullable, nullptr);
      ADD_FAILURE() << "a value that does not convert was taken";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FIELD_VALUE_NOT_CONVERTED}) << error.what();
      EXPECT_EQ(error.get_Param(1), String(u"v"));
      EXPECT_STREQ(error.get_Param(2).getBufferUtf8(), "2") << "the record is named";
    }
    EXPECT_EQ(&Field(u"v"), field.get()) << "the old field keeps its place";
    EXPECT_EQ(mTable->get_FieldCount(), fields);
    EXPECT_EQ(Show(Read(*field)), Show(cells)) << "the old values stay";
  }
}

// A field of a class of the test's own joins the table as CreateField
// would make it.
template <class Field>
smart_ptr<Field> Join(Table& table, char16_t const* name, uint32_t type, uint32_t badRecord) {
  smart_ptr<Field> field(new Field(String(name)));
  field->mBadRecord = badRecord;
  field->FinishCreate(&table, type, kFieldFlagNullable, nullptr);
  table.RegisterField(smart_ptr<I_Field>(field.get()));
  if (smart_ptr<I_FldStorage> storage = field->get_Storage(); storage && !storage->get_Exists())
    storage->Create();
  return field;
}

struct ReadFailureCase {
  char const* what;
  bool blobSource;
  uint32_t to;
};

TEST_F(FieldCopyTest, ReadErrorsPassAndTheRecordsBeforeStayCopied) {
  int number = 0;
  for (ReadFailureCase const& c :
       {ReadFailureCase{"data to data", true, kTypeBLOB}, ReadFailureCase{"data to value", true, kTypeString},
        ReadFailureCase{"value to data", false, kTypeBLOB}}) {
    SCOPED_TRACE(c.what);
    std::u16string const name = u"r" + std::u16string(1, static_cast<char16_t>(u'a' + number++));
    mTable = NewTable(name.c_str());
    smart_ptr<I_Field> source =
        c.blobSource ? smart_ptr<I_Field>(Join<UnreadableBlob>(*mTable, u"s", kTypeBLOB, 0).get())
                     : smart_ptr<I_Field>(Join<UnreadableShort>(*mTable, u"s", kTypeShort, 0).get());
    smart_ptr<I_Field> target = mTable->CreateField(String(u"t"), c.to, kFieldFlagNullable, nullptr);
    Fill(*mTable, {source.get()}, {"11", "22", "33"});
    if (auto* blob = dynamic_cast<UnreadableBlob*>(source.get())) blob->mBadRecord = 2;
    if (auto* number16 = dynamic_cast<UnreadableShort*>(source.get())) number16->mBadRecord = 2;
    try {
      CopyFieldValues(*target, *source);
      ADD_FAILURE() << "a read error was swallowed";
    } catch (xOSFileError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_OS_FILE_OPEN});
    }
    EXPECT_FALSE(StoredNull(*target, 1)) << "record 1 was copied before the failure";
    EXPECT_TRUE(StoredNull(*target, 2)) << "the failed record got a value";
    EXPECT_TRUE(StoredNull(*target, 3)) << "the copy went on after the failure";
    if (auto* blob = dynamic_cast<UnreadableBlob*>(source.get())) blob->mBadRecord = 0;
    if (auto* number16 = dynamic_cast<UnreadableShort*>(source.get())) number16->mBadRecord = 0;
  }
}

TEST_F(FieldCopyTest, SettingEveryValueNullKeepsTheIndexInStep) {
  smart_ptr<I_Field> number =
      mTable->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
  smart_ptr<I_Field> data = mTable->CreateField(String(u"b"), kTypeBLOB, kFieldFlagNullable, nullptr);
  smart_ptr<I_Field> text =
      mTable->CreateField(String(u"t"), kTypeText, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
  mTable->SetBlank(kValueAccess_ForAdd);
  for (Cell const& cell : Cells{"1", "2", "3"}) {
    mTable->SetBlank(kValueAccess_ForAdd);
    Put(*number, cell);
    Put(*data, "x" + *cell);
    Put(*text, "t" + *cell);
    mTable->AddRecord();
  }
  smart_ptr<I_Value> two = number->get_Value()->Clone(false);
  two->put_Long(2);
  ASSERT_TRUE(number->FindValue(*two, nullptr, 0)) << "the index answers before the change";
  ASSERT_TRUE(mTable->FirstRecord());
  for (I_Field* field : {number.get(), data.get(), text.get()}) {
    SCOPED_TRACE(field->get_Name().getBufferUtf8());
    SetFieldValuesNull(*field);
    EXPECT_EQ(Show(Read(*field)), Show({std::nullopt, std::nullopt, std::nullopt}));
    smart_ptr<I_Set> nulls = field->FindNulls(nullptr, 0);
    EXPECT_EQ(nulls ? nulls->get_Count() : 0u, 3u);
  }
  smart_ptr<I_Set> found = number->FindValue(*two, nullptr, 0);
  EXPECT_TRUE(!found || found->get_Count() == 0) << "the index kept the old key";
}

// The kernel-wide setting, restored whatever the test does.
class ZeroedPointers {
 public:
  explicit ZeroedPointers(bool on) : mWas(gOnChangeTypeZeroedObjectPtr) { gOnChangeTypeZeroedObjectPtr = on; }
  ~ZeroedPointers() { gOnChangeTypeZeroedObjectPtr = mWas; }
  ZeroedPointers(ZeroedPointers const&) = delete;
  ZeroedPointers& operator=(ZeroedPointers const&) = delete;

 private:
  bool mWas;
};

TEST_F(FieldCopyTest, WithZeroedPointersAChangeToOrFromAPointerLeavesEveryValueNull) {
  ZeroedPointers zeroed(true);
  smart_ptr<Table> parents = NewTable(u"parents");
  parents->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*parents, {parents->FindField(String(u"n"))}, {"1", "2"});
  smart_ptr<I_Field> field = mTable->CreateField(String(u"v"), kTypeLong, kFieldFlagNullable, nullptr);
  smart_ptr<I_Field> other = mTable->CreateField(String(u"w"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*mTable, {field.get(), other.get()}, {"1", "2"});
  smart_ptr<I_Field> pointer =
      mTable->ConvertField(field, kTypeObjectPtr, kFieldFlagNullable, PointerOptions(*parents));
  EXPECT_EQ(Show(Read(*pointer)), Show({std::nullopt, std::nullopt}));
  smart_ptr<I_Field> plain = mTable->ConvertField(other, kTypeDouble, kFieldFlagNullable, nullptr);
  EXPECT_EQ(Show(Read(*plain)), Show({"1.000000", "2.000000"})) << "other changes copy as always";
}

TEST_F(FieldCopyTest, AnIndexedTargetFindsTheCopiedValues) {
  smart_ptr<I_Field> source = mTable->CreateField(String(u"s"), kTypeString, kFieldFlagNullable, nullptr);
  smart_ptr<I_Field> target =
      mTable->CreateField(String(u"t"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
  Fill(*mTable, {source.get()}, {"7", "8", std::nullopt, "7"});
  ASSERT_TRUE(mTable->FirstRecord());
  CopyFieldValues(*target, *source);
  smart_ptr<I_Value> seven = target->get_Value()->Clone(false);
  seven->put_Long(7);
  smart_ptr<I_Set> found = target->FindValue(*seven, nullptr, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->get_Count(), 2u);
  smart_ptr<I_Set> nulls = target->FindNulls(nullptr, 0);
  EXPECT_EQ(nulls ? nulls->get_Count() : 0u, 1u);
  EXPECT_EQ(Current(*target), Cell("7")) << "the current record shows its copied value";
}

TEST_F(FieldCopyTest, AnIndexedTargetStaysInStepWhenACopyFails) {
  smart_ptr<UnreadableShort> source = Join<UnreadableShort>(*mTable, u"s", kTypeShort, 0);
  smart_ptr<I_Field> target =
      mTable->CreateField(String(u"t"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
  for (auto const& [from, to] : {std::pair{"1", "5"}, std::pair{"2", "6"}, std::pair{"3", "7"}}) {
    mTable->SetBlank(kValueAccess_ForAdd);
    Put(*source, Cell(from));
    Put(*target, Cell(to));
    mTable->AddRecord();
  }
  source->mBadRecord = 2;
  EXPECT_THROW(CopyFieldValues(*target, *source), xOSFileError);
  source->mBadRecord = 0;
  struct Found {
    int32_t value;
    uint32_t count;
  };
  for (Found const& f : {Found{1, 1}, Found{5, 0}, Found{6, 1}, Found{7, 1}}) {
    SCOPED_TRACE(f.value);
    smart_ptr<I_Value> value = target->get_Value()->Clone(false);
    value->put_Long(f.value);
    smart_ptr<I_Set> found = target->FindValue(*value, nullptr, 0);
    EXPECT_EQ(found ? found->get_Count() : 0u, f.count);
  }
}

TEST_F(FieldCopyTest, AChangedTypeComesBackWithTheDatabase) {
  smart_ptr<I_Field> field = mTable->CreateField(String(u"v"), kTypeLong, kFieldFlagNullable, nullptr);
  smart_ptr<I_Field> after = mTable->CreateField(String(u"w"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*mTable, {field.get(), after.get()}, {"2", "5", "1"});
  mTable->ConvertField(field, kTypeDouble, kFieldFlagNullable, nullptr);
  after = nullptr;
  field = nullptr;
  Reopen();
  ASSERT_TRUE(mTable);
  ASSERT_EQ(Field(u"v").get_Type(), kTypeDouble);
  EXPECT_EQ(Show(Read(Field(u"v"))), Show({"2.000000", "5.000000", "1.000000"}));
  EXPECT_EQ(Show(Read(Field(u"w"))), Show({"2", "5", "1"}));
  EXPECT_EQ(mTable->get_Field(1).get(), &Field(u"v")) << "the field keeps its place";
}

TEST_F(FieldCopyTest, APointerMadeByAChangeOfTypeComesBackWithTheDatabase) {
  smart_ptr<Table> parents = NewTable(u"parents");
  parents->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*parents, {parents->FindField(String(u"n"))}, {"1", "2"});
  smart_ptr<I_Field> field = mTable->CreateField(String(u"v"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*mTable, {field.get()}, {"2", "5", "1"});
  mTable->ConvertField(field, kTypeObjectPtr, kFieldFlagNullable, PointerOptions(*parents));
  field = nullptr;
  parents = nullptr;
  Reopen();
  ASSERT_TRUE(mTable);
  ASSERT_EQ(Field(u"v").get_Type(), kTypeObjectPtr);
  EXPECT_EQ(Show(Read(Field(u"v"))), Show({"2", std::nullopt, "1"}));
}

TEST_F(FieldCopyTest, APointerChangedIntoANumberLeavesNoLinkBehind) {
  smart_ptr<Table> parents = NewTable(u"parents");
  parents->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*parents, {parents->FindField(String(u"n"))}, {"1", "2"});
  smart_ptr<I_Field> field =
      mTable->CreateField(String(u"v"), kTypeObjectPtr, kFieldFlagNullable, PointerOptions(*parents));
  Fill(*mTable, {field.get()}, {"2", std::nullopt, "1"});
  uint32_t const links = mDatabase->get_LinkCount();
  mTable->ConvertField(field, kTypeLong, kFieldFlagNullable, nullptr);
  EXPECT_EQ(mDatabase->get_LinkCount(), links - 1) << "the pointer's link went with it";
  field = nullptr;
  parents = nullptr;
  Reopen();
  EXPECT_EQ(mDatabase->get_LinkCount(), links - 1);
  ASSERT_TRUE(mTable);
  ASSERT_EQ(Field(u"v").get_Type(), kTypeLong);
  EXPECT_EQ(Show(Read(Field(u"v"))), Show({"2", std::nullopt, "1"}));
}

TEST_F(FieldCopyTest, AFailedChangeIntoAPointerLeavesNoLinkBehind) {
  smart_ptr<Table> parents = NewTable(u"parents");
  parents->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  Fill(*parents, {parents->FindField(String(u"n"))}, {"1"});
  smart_ptr<UnreadableShort> field = Join<UnreadableShort>(*mTable, u"v", kTypeShort, 0);
  Fill(*mTable, {field.get()}, {"1", "1"});
  field->mBadRecord = 2;
  uint32_t const links = mDatabase->get_LinkCount();
  EXPECT_THROW(mTable->ConvertField(smart_ptr<I_Field>(field.get()), kTypeObjectPtr, kFieldFlagNullable,
                                    PointerOptions(*parents)),
               xOSFileError);
  field->mBadRecord = 0;
  EXPECT_EQ(mDatabase->get_LinkCount(), links) << "the new pointer's link stayed";
  EXPECT_EQ(&Field(u"v"), field.get());
  field = nullptr;
  parents = nullptr;
  Reopen();
  EXPECT_EQ(mDatabase->get_LinkCount(), links) << "a link item was left in the schema";
}

}  // namespace
}  // namespace field_copy_test
}  // namespace tqr
