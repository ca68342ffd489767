// Test support: a database on disk with the table "docs" (title VarChar,
// body Text, count Long), for the full-text tests: records are added with texts, the table's
// storage and store state are at hand, and the database can be closed and
// opened again with the table looked up anew.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/fts_test_engine.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

class FtsTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "fts.zdb").c_str())));
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"docs"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"title"), kTypeVarChar, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"body"), kTypeText, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"count"), kTypeLong, kFieldFlagNullable, nullptr);
    Take(table);
  }

  void TearDown() override {
    mTable = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  void Take(smart_ptr<I_Table> const& table) {
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(table.get()));
    ASSERT_TRUE(mTable);
  }

  // Closes the database and opens it again; the table is looked up anew.
  void Reopen() {
    mTable = nullptr;
    mDatabase->Close();
    mDatabase->Open();
    Take(mDatabase->get_Table(String(u"docs")));
  }

  smart_ptr<I_Field> Field(char16_t const* name) const { return mTable->get_FieldByName(String(name)); }
  uint16_t IdOf(char16_t const* name) const { return Field(name)->get_ID(); }

  static void Put(I_Field& field, std::optional<std::string> const& text) {
    smart_ptr<I_Value> value = dynamic_cast<Field_Imp&>(field).get_Value(kValueAccess_ForAdd);
    if (text)
      value->put_String(String(text->c_str(), -1, "UTF-8"));
    else
      value->put_IsNull(true);
  }

  // A new record; NULL for a text not given.
  uint32_t Add(std::optional<std::string> const& title,
               std::optional<std::string> const& body = std::nullopt) {
    mTable->SetBlank(kValueAccess_ForAdd);
    // A test may have dropped one of them.
    if (smart_ptr<I_Field> field = Field(u"title")) Put(*field, title);
    if (smart_ptr<I_Field> field = Field(u"body")) Put(*field, body);
    return mTable->AddRecord();
  }

  // Writes a new title into the record.
  void Update(uint32_t recID, std::string const& title) {
    ASSERT_TRUE(mTable->put_RecID(recID));
    smart_ptr<I_Value> value = dynamic_cast<Field_Imp&>(*Field(u"title")).get_Value(kValueAccess_ForUpdate);
    value->put_String(String(title.c_str(), -1, "UTF-8"));
    mTable->UpdateRecord(recID);
  }

  void Delete(uint32_t recID) { mTable->DeleteRecord(recID); }

  smart_ptr<I_Storage> Storage() const { return mTable->get_TableStorage(); }
  FtsManifestState* State() const { return mTable->Fts_GetManifestState(); }
  FtsCatalog Catalog() const { return FtsCatalog(Storage()); }

  // An index over the named fields, made through a statement's manager.
  void CreateIndex(std::string const& name, std::vector<char16_t const*> const& fields,
                   bool populate = true) {
    FtsManager::CreateIndexRequest request;
    for (char16_t const* field : fields) request.fields.push_back(Field(field));
    request.name = name;
    request.populate = populate;
    FtsManager manager{smart_ptr<I_TableEx>(mTable.get())};
    manager.CreateIndex(std::move(request));
  }

  // What the engine keeps of the index now.
  FtsTestDocuments Indexed(uint64_t storageId) const {
    return FtsTestEngine::ReadIndex(Storage(), storageId, State());
  }

  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mTable;
};

}  // namespace tqr::test
