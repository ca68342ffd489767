// Details of several field kinds on a database on disk: an empty binary
// value and its NULL state, the type answers of a VarChar field, a BLOB
// value asked not to be NULL, picture metrics over data that cannot be read,
// and the last added record id that a thread without a connection sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_picture.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace field_kind_details_test {
namespace {

using test::ErrorOf;

class FieldKindDetails : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = MakeDatabase();
    mDatabase->Create();
    mTable = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  }
  void TearDown() override {
    ClearCurrentClientContext();
    mTable = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> MakeDatabase() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "kinds.zdb").c_str())));
    return database;
  }
  void Reopen() {
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = MakeDatabase();
    mDatabase->Open();
    mTable = smart_ptr<I_Table>(Db().FindTable(String(u"t")));
    ASSERT_TRUE(mTable);
  }

  I_DatabaseEx& Db() { return *dynamic_cast<I_DatabaseEx*>(mDatabase.get()); }
  I_TableEx& Table() { return *static_cast<I_TableEx*>(mTable->QueryInterface(kIID_TableEx)); }
  I_FieldEx& Field(char16_t const* name) {
    I_Field* field = Table().FindField(String(name));
    if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name);
    return *static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }
  void AddField(char16_t const* name, uint32_t type, uint16_t flags,
                smart_ptr<I_PropertyContainer> properties = nullptr) {
    mTable->CreateField(String(name), type, flags, std::move(properties));
  }
  // A new record, `fill` setting the new values.
  uint32_t AddRecord(std::function<void()> const& fill) {
    mTable->SetBlank(kValueAccess_ForAdd);
    fill();
    return mTable->AddRecord();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
};

// An empty byte run is NULL to a binary value (the value's own contract);
// the field stores the NULL state its value has, and an empty value that is
// not NULL comes back empty and not NULL.
TEST_F(FieldKindDetails, AnEmptyBinaryValueKeepsTheNullStateOfItsValue) {
  AddField(u"nullable", kTypeVarBinary, kFieldFlagNullable);
  AddField(u"plain", kTypeVarBinary, 0);
  struct Case {
    std::string what;
    bool madeNotNull;  // the empty value explicitly not NULL
    bool nullable;
    bool readsNull;
  } const cases[] = {
      {"empty bytes, nullable field", false, true, true},
      {"empty bytes, field without NULLs", false, false, false},
      {"empty and not NULL, nullable field", true, true, false},
      {"empty and not NULL, field without NULLs", true, false, false},
  };
  std::vector<uint32_t> records;
  for (Case const& c : cases) {
    records.push_back(AddRecord([&] {
      for (char16_t const* name : {u"nullable", u"plain"}) {
        I_Value* value = Field(name).get_ValueForUpdate(kValueAccess_ForAdd);
        value->put_IsNull(true);
        dynamic_cast<I_ValueBinary&>(*value).put_Data(reinterpret_cast<uint8_t const*>(""), 0);
        if (c.madeNotNull) {
          value->put_IsNull(false);
          value->put_ByteLength(0);
        }
      }
    }));
  }
  for (bool reopened : {false, true}) {
    if (reopened) Reopen();
    for (size_t i = 0; i < std::size(cases); ++i) {
      Case const& c = cases[i];
      SCOPED_TRACE(c.what + (reopened ? ", after reopen" : ""));
      I_FieldEx& field = Field(c.nullable ? u"nullable" : u"plain");
      field.ReadValue(records[i]);
      EXPECT_EQ(field.get_Value()->get_IsNull(), c.readsNull);
      EXPECT_EQ(field.get_Value()->get_Length(), 0u);
    }
  }
}

// A VarChar field holds a String value: its type answer is the value's, its
// kind is told by its type text and by the type its item stores, which
// makes it a VarChar field again.
TEST_F(FieldKindDetails, AVarCharFieldAnswersTheTypeOfItsStringValue) {
  AddField(u"v", kTypeVarChar, kFieldFlagNullable);
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopen" : "made");
    if (reopened) Reopen();
    auto* field = dynamic_cast<ZVarChar*>(&Field(u"v"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_Type(), kTypeString);
    EXPECT_EQ(field->get_Value()->get_Type(), kTypeString);
    EXPECT_EQ(field->get_StoredType(), kTypeVarChar);
    EXPECT_EQ(field->get_TypeString("en_US"), String(u"VarChar"));
  }
}

// Asking a BLOB value for the NULL state it already has only names the
// kind of the change; asking a NULL value not to be NULL changes nothing,
// since only data make it not NULL.
TEST_F(FieldKindDetails, ABlobValueAskedForANullStateChangesOnlyWhatThatAsks) {
  AddField(u"b", kTypeBLOB, kFieldFlagNullable);
  std::string const data(300, 'd');
  auto& blob = dynamic_cast<ZBlob&>(Field(u"b"));
  uint32_t const full = AddRecord([&] { blob.WriteData(data.data(), static_cast<uint32_t>(data.size())); });
  uint32_t const empty = AddRecord([&] { blob.put_IsNull(true, kValueAccess_ForAdd); });
  struct Case {
    std::string what;
    uint32_t record;
    bool isNull;
    EChangeKind kind;
    bool null;
    uint32_t size;
  } const cases[] = {
      {"a NULL value asked not to be NULL", empty, false, kChange_None, true, 0},
      {"a NULL value asked to be NULL", empty, true, kChange_WithPrevious, true, 0},
      {"a value with data asked not to be NULL", full, false, kChange_WithPrevious, false, 300},
      {"a value with data asked to be NULL", full, true, kChange_WithPrevious, true, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Table().put_RecID(c.record));
    blob.ReadValue(c.record);
    ASSERT_EQ(blob.get_ChangeKind(), kChange_None);
    blob.put_IsNull(c.isNull, kValueAccess_ForUpdate);
    EXPECT_EQ(blob.get_ChangeKind(), c.kind);
    EXPECT_EQ(blob.get_Value()->get_IsNull(), c.null);
    EXPECT_EQ(blob.get_DataSize(), c.size);
    // What was not stored is dropped: the record keeps its data.
    blob.ReadValue(c.record);
    EXPECT_EQ(blob.get_DataSize(), c.record == full ? 300u : 0u);
  }
}

// Picture metrics are not decoded here, but the data are read first: a
// picture whose data cannot be read reports the damage, not metrics.
TEST_F(FieldKindDetails, PictureMetricsReadTheDataFirst) {
  smart_ptr<I_PropertyContainer> segments(new PropertyContainer());
  segments->Add(smart_ptr<I_Property>(new Prop_SegmentSize(128)));
  AddField(u"p", kTypePicture, kFieldFlagNullable, segments);
  auto& picture = dynamic_cast<ZPicture&>(Field(u"p"));
  std::string bytes(2000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  uint32_t const sound =
      AddRecord([&] { picture.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size())); });
  uint32_t const damaged =
      AddRecord([&] { picture.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size())); });
  uint32_t const none = AddRecord([&] { picture.put_IsNull(true, kValueAccess_ForAdd); });

  // The second record's chain ends after its first segment.
  ASSERT_TRUE(Table().put_RecID(damaged));
  SegmentFile& file = *dynamic_cast<BLOBStorage&>(*picture.get_Storage()).get_SegmentFile();
  SegmentFile::Segment head = file.ReadSegmentHeader(picture.get_FirstSegment());
  head.mNextSegment = 0;
  file.WriteSegmentHeader(head);

  struct Case {
    std::string what;
    uint32_t record;
    bool fails;
  } const cases[] = {
      {"readable data", sound, false}, {"no data", none, false}, {"a chain cut short", damaged, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Table().put_RecID(c.record));
    int32_t metrics[4] = {7, 7, 7, 7};
    bool answer = true;
    uint32_t const error =
        ErrorOf([&] { answer = picture.GetPictureInfo(metrics[0], metrics[1], metrics[2], metrics[3]); });
    EXPECT_EQ(error != 0, c.fails) << std::hex << error;
    if (c.fails) {
      EXPECT_TRUE(error == ERR_INTERNAL_DATA_CORRUPTED || error == ERR_INTERNAL_EMBFILE_EOF)
          << std::hex << error;
      for (int32_t metric : metrics) EXPECT_EQ(metric, 7) << "nothing reported for data that were not read";
    } else {
      EXPECT_FALSE(answer);
      for (int32_t metric : metrics) EXPECT_EQ(metric, 0);
    }
  }
}

// A thread without a connection works for the connection selected last,
// at the database as at each table: both tell it the same last record.
TEST_F(FieldKindDetails, TheDatabaseAndTheTableAgreeOnTheLastAddedRecordOfEveryCaller) {
  AddField(u"n", kTypeLong, kFieldFlagNullable);
  struct Step {
    uint32_t connection;
    bool adds;          // the next record, 1 up
    uint32_t expected;  // the last added record the caller is told
  } const steps[] = {{0, true, 1}, {7, true, 2},  {0, false, 2}, {9, true, 3},
                     {0, true, 4}, {7, false, 2}, {9, false, 4}};
  uint32_t position = 0;
  for (Step const& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++position) + ", connection " + std::to_string(step.connection));
    GetClientContext()->ConnectionId = step.connection;
    if (step.adds) AddRecord([] {});
    EXPECT_EQ(Table().get_LastAddedRecID(), step.expected) << "the table";
    EXPECT_EQ(mDatabase->get_LastInserted_RecID(), step.expected) << "the database";
  }
}

}  // namespace
}  // namespace field_kind_details_test
}  // namespace tqr
