// A table declared in code before its database opens takes its stored
// fields: one the declaration lacks is made from its stored type all the
// same, and, with warnings on, reported as missed in the declaration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

class TableStaticFields : public ::testing::Test {
 protected:
  smart_ptr<Database> OnDisk() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "static.zdb").c_str())));
    return database;
  }
  static smart_ptr<I_Table> Declare(Database& database, std::vector<char16_t const*> const& fields) {
    smart_ptr<I_Table> table = database.CreateTable(String(u"people"), kTblPermanent, kStorage_Default, 0);
    for (char16_t const* name : fields)
      table->CreateField(String(name), kTypeLong, kFieldFlagNullable, nullptr);
    return table;
  }
  // The "Static model" warnings of opening the database with the table
  // declared with the fields.
  std::vector<std::string> OpenDeclaring(std::vector<char16_t const*> const& fields, uint16_t warningsMode,
                                         smart_ptr<I_Table>* declared) {
    smart_ptr<Database> database = OnDisk();
    *declared = Declare(*database, fields);
    std::vector<std::string> found;
    {
      test::WarningsCollector warnings;
      StWarningsModeSaver const mode(warningsMode);
      database->Open();
      for (std::string const& entry : warnings.Entries())
        if (entry.find("Static model") != std::string::npos) found.push_back(entry);
    }
    mDatabase = database;
    return found;
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(TableStaticFields, AStoredFieldTheDeclarationLacksIsMadeAndReported) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    Declare(*database, {u"age", u"height"});
    database->Close();
  }
  struct Case {
    char const* name;
    std::vector<char16_t const*> declared;
    uint16_t warningsMode;
    size_t warnings;
  };
  Case const cases[] = {
      {"one field missed, warnings on", {u"age"}, 1, 1},
      {"one field missed, warnings off", {u"age"}, 0, 0},
      {"every field declared", {u"age", u"height"}, 1, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Table> table;
    std::vector<std::string> const warnings = OpenDeclaring(c.declared, c.warningsMode, &table);
    ASSERT_EQ(warnings.size(), c.warnings);
    if (c.warnings != 0) {
      EXPECT_NE(warnings[0].find("people.height was missed in static-way definitions."), std::string::npos)
          << warnings[0];
    }
    EXPECT_EQ(mDatabase->get_Table(String(u"people")).get(), table.get()) << "the declared table is kept";
    ASSERT_EQ(table->get_FieldCount(), 2u) << "the stored field is made all the same";
    I_Field* height = dynamic_cast<Table&>(*table).FindField(String(u"height"));
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->get_Type(), kTypeLong);
    mDatabase->Close();
    mDatabase = nullptr;
  }
}

}  // namespace
}  // namespace tqr
