// A database on disk for the tests of opening it, in the machine's byte
// order and in the other one, with helpers for its tables.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

inline Table& Native(smart_ptr<I_Table> const& table) {
  auto* native = dynamic_cast<Table*>(table.get());
  if (!native) throw xTableError(ERR_TABLE_ERROR, "not a native table");
  return *native;
}

// Adds a record of Long values, one per field in order.
inline void AddLongs(smart_ptr<I_Table> const& table, std::vector<int32_t> const& values) {
  table->SetBlank(kValueAccess_ForAdd);
  for (size_t i = 0; i < values.size(); ++i)
    dynamic_cast<Field_Imp&>(*table->get_Field(static_cast<uint16_t>(i + 1)))
        .get_Value(kValueAccess_ForAdd)
        ->put_Long(values[i]);
  table->AddRecord();
}

// Every case in the machine's byte order and in the other one.
class DatabaseOnDisk : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { InstallBinaryLinkConstructor(); }

  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "open.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  static smart_ptr<I_Table> MakeTable(Database& database, char16_t const* name,
                                      std::vector<char16_t const*> const& fields) {
    smart_ptr<I_Table> table = database.CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    for (char16_t const* field : fields)
      table->CreateField(String(field), kTypeLong, kFieldFlagNullable, nullptr);
    return table;
  }

  test::TempFolder mFolder;
};

inline std::string ByteOrderName(::testing::TestParamInfo<bool> const& order) {
  return order.param ? "Swapped" : "Native";
}

}  // namespace tqr::test
