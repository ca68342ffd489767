// A fixture for formula texts compiled over a table "t" in a database on disk
// and evaluated record by record. The deriving fixture opens the database,
// adds its fields and rows; the table and the database go with the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

class FormulaTable : public ::testing::Test {
 protected:
  // Creates the database file `fileName` in the test's own folder; settings
  // of the database come before CreateTable.
  void OpenDatabase(char const* fileName) {
    mPreviousCurrent = GetCurrentDb();
    mDatabase = smart_ptr<Database>(new Database(kStorage_RAM, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / fileName).c_str())));
    mDatabase->Create();
  }

  // The empty permanent table "t".
  void CreateTable() { mTable = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0); }

  void TearDown() override {
    // Compiling makes this database the thread's current one, which is not
    // counted: it must not outlive the test as the current database.
    SetCurrentDb(mPreviousCurrent);
    mTable = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  I_FieldEx* AddField(char16_t const* name, uint32_t type,
                      smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> field =
        mTable->CreateField(String(name), type, kFieldFlagNullable, std::move(properties));
    return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }

  smart_ptr<I_ENode> Compile(char16_t const* text) {
    std::vector<I_Goods*> goods;
    return CompileTableExpression(*mTable, goods, String(text));
  }

  // The node's text for records 1 to 3, "NULL" for NULL.
  static std::vector<std::string> RecordTexts(I_ENode& node) {
    std::vector<std::string> texts;
    for (uint32_t record = 1; record <= 3; ++record) {
      String const text = node.get_String(record, -1);
      texts.push_back(node.get_IsNull() ? "NULL" : text.getBufferUtf8());
    }
    return texts;
  }

  I_Database* mPreviousCurrent = nullptr;
  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
};

}  // namespace tqr::test
