// The diagnose of a whole database: a damaged index or record header is
// found alike by the serial check and by the parallel check of the user
// tables; the parallel check serves only a diagnose without a stream; the
// database's EXPLAIN entry holds those of its tables; and damaged links and
// key-value stores are reported too.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/binary_links/binary_link_storage.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_open.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace {

constexpr int32_t kRecords = 30;

// Tables t1 and t2 of an indexed nullable Long n and a plain Long m.
class DatabaseDiagnose : public ::testing::Test {
 public:
  // The index of t2.n loses the key of record 4 (n = 3).
  void DropAKey() {
    Field_Imp& field = Field(Table2(), 1);
    smart_ptr<I_Value> key = field.get_Value()->Clone(false);
    key->put_Long(3);
    field.get_Storage()->get_Index(true)->RemoveKey(*key, 4);
  }
  // Every key of t2.n turns NULL: the index counts every record but finds none.
  void NullEveryKey() {
    Field_Imp& field = Field(Table2(), 1);
    I_Index& index = *field.get_Storage()->get_Index(true);
    smart_ptr<I_Value> key = field.get_Value()->Clone(false);
    smart_ptr<I_Value> null = field.get_Value()->Clone(false);
    null->put_IsNull(true);
    for (int32_t n = 0; n < kRecords; ++n) {
      key->put_Long(n % 7);
      index.RemoveKey(*key, static_cast<uint32_t>(n + 1));
      index.InsertKey(*null, static_cast<uint32_t>(n + 1));
    }
  }
  // The first data page of t2.n's index claims more keys than a page holds.
  void DamageAPage() {
    I_Index& index = *Field(Table2(), 1).get_Storage()->get_Index(true);
    index.Close();
    uint32_t const keys = 4000;
    char bytes[sizeof keys];
    std::memcpy(bytes, &keys, sizeof bytes);
    smart_ptr<I_File> file = index.get_LogicalFile()->get_FileStorage();
    file->Open();
    ASSERT_EQ(file->Write(bytes, 3 * 4096, sizeof bytes), sizeof bytes);
    file->Close();
    index.Open();
  }
  // The header of t2 counts one record more than its bit map holds.
  void MiscountRecords() { Storage2().put_RecordCount(kRecords + 1); }
  void RecountRecords() { Storage2().put_RecordCount(kRecords); }

 protected:
  void SetUp() override {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "check.zdb").c_str())));
    mDatabase->Create();
    for (char16_t const* name : {u"t1", u"t2"}) {
      smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
      table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
      table->CreateField(String(u"m"), kTypeLong, kFieldFlagNullable, nullptr);
      for (int32_t n = 0; n < kRecords; ++n) {
        table->SetBlank(kValueAccess_ForAdd);
        Field(*table, 1).get_Value(kValueAccess_ForAdd)->put_Long(n % 7);
        Field(*table, 2).get_Value(kValueAccess_ForAdd)->put_Long(n);
        table->AddRecord();
      }
    }
  }
  void TearDown() override {
    mDatabase->put_DiagnoseMTFlag(true);
    mDatabase->Close();
  }

  static Field_Imp& Field(I_Table& table, uint16_t position) {
    return dynamic_cast<Field_Imp&>(*table.get_Field(position));
  }
  I_Table& Table2() { return *mDatabase->get_Table(String(u"t2")); }

  TableStorage_Separate& Storage2() {
    return dynamic_cast<TableStorage_Separate&>(*dynamic_cast<Table&>(Table2()).get_TableStorage());
  }

  bool Check(bool parallel) {
    mDatabase->put_DiagnoseMTFlag(parallel);
    return mDatabase->Diagnose(nullptr, kVerbose_Low);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase{new Database(kStorage_Disk, false)};
};

TEST_F(DatabaseDiagnose, SerialAndParallelChecksFindTheSameDamage) {
  struct Case {
    char const* name;
    void (DatabaseDiagnose::*damage)();
    char const* reported;
  };
  std::vector<Case> const cases{
      {"a sound database", nullptr, nullptr},
      {"an index missing a key", &DatabaseDiagnose::DropAKey,
       "Field: n. Index record count (29) differ from field one (30).\n"},
      {"an index whose keys all turned NULL", &DatabaseDiagnose::NullEveryKey, nullptr},
      {"a damaged index page", &DatabaseDiagnose::DamageAPage, "Exception: "},
      {"a record count above the bit map's", &DatabaseDiagnose::MiscountRecords,
       "Error. RecCount in TableHeaders must be equal to BitMap.RecCount.\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.damage) (this->*c.damage)();
    bool const sound = c.damage == nullptr;
    EXPECT_EQ(Check(false), sound) << "serial";
    EXPECT_EQ(Check(true), sound) << "through the task";
    String text;
    smart_ptr<I_OStream> stream(new String_Stream(text));
    EXPECT_EQ(mDatabase->Diagnose(stream, kVerbose_Normal), sound) << "with a report";
    std::string const report = text.getBufferUtf8();
    if (c.reported) {
      EXPECT_NE(report.find(c.reported), std::string::npos) << report;
    }
    // Repaired before the next case: the header's count is put back and the
    // indexes are made again from the records.
    RecountRecords();
    mDatabase->Reindex();
    EXPECT_TRUE(Check(false)) << "repaired";
  }
}

// The user tables that the serial check visited, through the table hook.
std::vector<std::string>* gVisited = nullptr;

TEST_F(DatabaseDiagnose, OnlyADiagnoseWithoutAStreamChecksTheUserTablesThroughTheTask) {
  std::vector<std::string> visited;
  gVisited = &visited;
  DatabaseDiagnosers const previous = SetDatabaseDiagnosers({[](I_Table& table, I_OStream*, EVerboseLevel) {
                                                               std::string const name =
                                                                   table.get_Name().getBufferUtf8();
                                                               if (name == "t1" || name == "t2")
                                                                 gVisited->push_back(name);
                                                               return true;
                                                             },
                                                             nullptr});
  struct Case {
    char const* name;
    bool parallel;
    bool stream;
    std::vector<std::string> serial;
  };
  std::vector<Case> const cases{
      {"parallel without a stream", true, false, {}},
      {"parallel with a stream", true, true, {"t1", "t2"}},
      {"serial without a stream", false, false, {"t1", "t2"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    visited.clear();
    mDatabase->put_DiagnoseMTFlag(c.parallel);
    String text;
    smart_ptr<I_OStream> stream(c.stream ? new String_Stream(text) : nullptr);
    EXPECT_TRUE(mDatabase->Diagnose(stream, kVerbose_Low));
    EXPECT_EQ(visited, c.serial);
  }
  SetDatabaseDiagnosers(previous);
  gVisited = nullptr;
}

// The kinds and subjects of the entries directly below `entry`.
std::vector<std::string> ChildrenOf(Node_Explain& entry) {
  std::vector<std::string> children;
  for (uint32_t i = 1; i <= entry.get_ChildCount(); ++i) {
    Node_Explain& child = *entry.get_Child(i);
    EXPECT_GE(child.mEndTime, child.mStartTime);
    EXPECT_NE(child.mEndTime, 0u) << "closed";
    EXPECT_EQ(child.mAction, String(u"Diagnose"));
    children.push_back(std::string(child.mKind.getBufferUtf8()) + " " + child.mSubject.getBufferUtf8());
  }
  return children;
}

TEST_F(DatabaseDiagnose, TheDatabaseEntryHoldsThoseOfItsTables) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  String text;
  smart_ptr<I_OStream> stream(new String_Stream(text));
  EXPECT_TRUE(mDatabase->DiagnoseToStream(stream, kVerbose_Low, root.get()));
  ASSERT_EQ(root->get_ChildCount(), 1u);
  Node_Explain& database = *root->get_Child(1);
  EXPECT_EQ(ChildrenOf(*root),
            std::vector<std::string>{"Database " + std::string(mDatabase->get_Name().getBufferUtf8())});
  std::vector<std::string> const tables = ChildrenOf(database);
  ASSERT_GE(tables.size(), 2u);
  // The system tables come first, then the user tables in list order.
  EXPECT_EQ(std::vector<std::string>(tables.end() - 2, tables.end()),
            (std::vector<std::string>{"Table t1", "Table t2"}));
  Node_Explain& t2 = *database.get_Child(database.get_ChildCount());
  EXPECT_EQ(ChildrenOf(t2), (std::vector<std::string>{"Field n", "Field m", "Table.Field.Index n"}));
}

TEST_F(DatabaseDiagnose, ADiagnoseWithoutAnEntryOrAStreamOnlyAnswers) {
  EXPECT_TRUE(mDatabase->DiagnoseToStream(nullptr, kVerbose_VeryHigh, nullptr));
  EXPECT_TRUE(mDatabase->DiagnoseToFile(nullptr, kVerbose_VeryHigh, nullptr));
}

// A damaged link and a damaged key-value store fail the database's check:
// without a stream the link alone fails it, and with one every damaged
// object is reported, none of them thrown.
TEST_F(DatabaseDiagnose, DamagedLinksAndKeyValueStoresAreReportedNotThrown) {
  InstallBinaryLinkConstructor();
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(mDatabase->get_Table(String(u"t1")).get()), smart_ptr<I_Unknown>(&Table2()),
      kLinkSide_Many, kLinkSide_Many, kOnDelete_SetNull, kStorage_Default, kLinkStorage_Permanent);
  smart_ptr<I_Link> link = mDatabase->CreateLink(
      String(u"pairs"), kLink_BinaryLink,
      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
  auto& pairs = dynamic_cast<Binary_Link_Imp&>(*link);
  pairs.LinkRecords({5, 9});
  smart_ptr<I_KeyValue> kv = mDatabase->CreateKeyValue(String(u"kv"), 0);
  auto& store = dynamic_cast<KeyValue_OnIndex_imp&>(*kv);
  smart_ptr<I_Value> value(toValue_string(String(std::u16string(3000, u'v').c_str())));
  store.Insert(String(u"long"), value.get());
  ASSERT_TRUE(Check(false)) << "sound before the damage";

  struct Case {
    char const* name;
    std::function<void()> damage;
    std::vector<std::string> reported;
  };
  std::vector<Case> const cases{
      {"a pair missing from the link's left index",
       [&] { dynamic_cast<LinkIndex&>(*pairs.get_LeftStorage()).Remove(5, 9); },
       {"Etalon [key,value] [5,9] is not found in checked index."}},
      {"and a stored value naming a segment past the store's file",
       [&] {
         std::vector<char> const beyond = MakeImageReference(store.get_SegmentFile()->get_SegmentCount() + 1);
         store.get_VarCharFile()->WriteValue(1, beyond.data(), static_cast<uint32_t>(beyond.size()));
       },
       {"Etalon [key,value] [5,9] is not found in checked index.",
        "of value for key = \"long\" is bigger of the last segment"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    bool sound = true;
    EXPECT_NO_THROW(sound = Check(false));
    EXPECT_FALSE(sound) << "without a stream";
    String text;
    smart_ptr<I_OStream> stream(new String_Stream(text));
    EXPECT_NO_THROW(sound = mDatabase->Diagnose(stream, kVerbose_VeryHigh));
    EXPECT_FALSE(sound) << "with a report";
    std::string const report = text.getBufferUtf8();
    for (std::string const& line : c.reported)
      EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
}

}  // namespace
}  // namespace tqr
