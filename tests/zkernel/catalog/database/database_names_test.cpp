// Names that the database checks and chooses when it makes tables, links and
// types: taken names refused in their namespace, a client's own table found
// under the name it is stored by, free names made quietly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

class DatabaseNames : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "names.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override {
    ClearCurrentClientContext();
    mDatabase->Close();
  }
  uint32_t CreateCode(char16_t const* name) {
    try {
      mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(DatabaseNames, AClientsTableNameIsTakenOnlyForThatClient) {
  GetClientContext()->ConnectionId = 5;
  EXPECT_EQ(CreateCode(u"#work"), 0u);
  EXPECT_EQ(CreateCode(u"#WORK"), uint32_t{ERR_TABLE_NAME_NOT_UNIQUE}) << "the same client again";
  GetClientContext()->ConnectionId = 6;
  EXPECT_EQ(CreateCode(u"#work"), 0u) << "another client";
  // Each client finds its own table by the name it gave.
  EXPECT_EQ(test::Utf8(mDatabase->FindTable(String(u"#work"))->get_Name()), "#work_6");
  GetClientContext()->ConnectionId = 5;
  EXPECT_EQ(test::Utf8(mDatabase->FindTable(String(u"#work"))->get_Name()), "#work_5");
  GetClientContext()->ConnectionId = 7;
  test::WarningsCollector warnings;
  {
    StWarningsModeSaver const loud(1);
    EXPECT_EQ(mDatabase->FindTable(String(u"#work")), nullptr);
  }
  EXPECT_EQ(warnings.Entries(),
            std::vector<std::string>{"Get Table : No table with name #work in names.zdb."})
      << "the warning names the table as it was asked for";
  ClearCurrentClientContext();
}

TEST_F(DatabaseNames, TakenNamesAreRefusedAndFreeOnesMadeWithoutWarnings) {
  mDatabase->AddType(smart_ptr<I_Type>(new test::NamedType(u"Colour", 1)));
  test::WarningsCollector warnings;
  smart_ptr<I_Table> chosen;
  uint32_t typeCode = 0;
  {
    StWarningsModeSaver const loud(1);
    // This table takes the temporary id -1, so the next one is -2.
    mDatabase->CreateTable(String(u"tmp_table_2"), kTblTemporary, kStorage_Default, 0);
    chosen = mDatabase->CreateTable(String(), kTblTemporary, kStorage_Default, 0);
    try {
      mDatabase->CreateType(String(u"COLOUR"), 11);
    } catch (xTypeError const& error) {
      typeCode = error.get_ErrorCode();
    }
  }
  ASSERT_TRUE(chosen);
  EXPECT_EQ(test::Utf8(chosen->get_Name()), "tmp_table_22");
  EXPECT_EQ(typeCode, uint32_t{ERR_TYPE_NAME_NOT_UNIQUE});
  std::vector<std::string> const entries = warnings.Entries();
  EXPECT_TRUE(entries.empty()) << entries.front();
}

}  // namespace
}  // namespace tqr
