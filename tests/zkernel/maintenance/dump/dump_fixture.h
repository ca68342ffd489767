// A database on disk with tables the dump tests fill, and the helpers to
// read back what a table holds and what a file holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

inline smart_ptr<I_PropertyContainer> Options(std::vector<smart_ptr<I_Property>> const& properties) {
  smart_ptr<I_PropertyContainer> container(new PropertyContainer());
  for (smart_ptr<I_Property> const& property : properties) container->Add(property);
  return container;
}

inline smart_ptr<I_Property> MaxLen(uint32_t length) {
  return smart_ptr<I_Property>(new Prop_MaxLen(length));
}

inline std::string FileText(std::string const& path) {
  std::vector<unsigned char> const bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class DumpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(Location("dump.zdb"));
    mDatabase->Create();
  }
  void TearDown() override { mDatabase->Close(); }

  smart_ptr<I_Location> Location(std::string const& name) const {
    return smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str()));
  }
  std::string Path(std::string const& name) const { return mFolder / name; }

  smart_ptr<Table> MakeTable(char16_t const* name) {
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    return smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
  }

  // Fields n Long, s VarChar(40), b VarBinary(20), p BLOB, d Double, all nullable.
  smart_ptr<Table> EveryKind(char16_t const* name) {
    smart_ptr<Table> table = MakeTable(name);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, Options({MaxLen(40)}));
    table->CreateField(String(u"b"), kTypeVarBinary, kFieldFlagNullable, Options({MaxLen(20)}));
    table->CreateField(String(u"p"), kTypeBLOB, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"d"), kTypeDouble, kFieldFlagNullable, nullptr);
    return table;
  }

  // Adds a record from UTF-8 texts (bytes for binary kinds); null leaves NULL.
  static void Add(Table& table, std::vector<char const*> const& texts) {
    table.SetBlank(kValueAccess_ForAdd);
    for (size_t i = 0; i < texts.size(); ++i) {
      smart_ptr<I_Field> field = table.get_Field(static_cast<uint16_t>(i + 1));
      I_Value* value = dynamic_cast<I_FieldEx&>(*field).get_ValueForUpdate(kValueAccess_ForAdd);
      auto* blob = field->get_Type() == kTypeBLOB ? dynamic_cast<I_FldBlob*>(field.get()) : nullptr;
      std::string const bytes = texts[i] ? texts[i] : "";
      if (!texts[i])
        value->put_IsNull(true);
      else if (blob)
        blob->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
      else if (value->get_Category() == VALUE_CATEGORY::Binary)
        value->put_String(bytes.data(), bytes.data() + bytes.size());
      else
        value->put_String(String(bytes.c_str(), static_cast<int>(bytes.size()), "UTF-8"));
    }
    table.AddRecord();
  }

  static std::vector<std::string> Rows(Table& table) { return test::TableRows(table); }

  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

}  // namespace tqr::test
