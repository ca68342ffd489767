// Test support for user types: a database on disk made in a fresh folder, in
// the machine's byte order or the other one, reopened on request, and its
// enumerations reached as the kernel's class.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr::test {

class UserTypesOnDisk : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mDatabase = Make();
    mDatabase->Create();
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "types.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = Make();
    mDatabase->Open();
  }

  Type_Enum& Enum(char16_t const* name) const {
    smart_ptr<I_Type> type = mDatabase->get_Type(String(name));
    auto* enumeration = dynamic_cast<Type_Enum*>(type.get());
    if (!enumeration) throw xTypeError(ERR_TYPE_NOT_FOUND, name);
    return *enumeration;
  }
  Type_Enum& NewEnum(char16_t const* name, std::vector<char16_t const*> const& idents = {}) {
    mDatabase->CreateType(String(name), vcEnumeratedType);
    Type_Enum& type = Enum(name);
    for (char16_t const* ident : idents) type.AddIdent(String(ident));
    return type;
  }
  Schema_OnSysTables& Store() const {
    return dynamic_cast<SysTablesSchema&>(*mDatabase->get_Schema()).get_Store();
  }

  static std::vector<std::string> Texts(std::vector<String> const& list) {
    std::vector<std::string> texts;
    for (String const& item : list) texts.emplace_back(item.getBufferUtf8());
    return texts;
  }

  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

}  // namespace tqr::test
