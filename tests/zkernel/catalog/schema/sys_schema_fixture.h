// A database's two system tables as stand-ins, with the store made over them
// the way a database makes it; reopening makes new accessors over the same
// tables, as a reopened database does.
#pragma once

#include <memory>

#include "sys_table_double.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_item_description.h"

namespace tqr::testing {

class HostDouble final : public I_SchemaHost {
 public:
  bool get_IsReadOnly() const override { return readOnly; }
  bool get_NeedsReindex() const override { return reindex; }
  void OnSchemaChanged() override { ++changeNotices; }

  bool readOnly = false;
  bool reindex = false;
  int changeNotices = 0;
};

struct SysTables {
  explicit SysTables(bool needSwap = false, bool machineBigEndian = false)
      : description(needSwap, machineBigEndian), item(needSwap, machineBigEndian) {}

  // Accessors and a closed store over the tables.
  std::unique_ptr<Schema_OnSysTables> MakeSchema() {
    sysItem = std::make_shared<SysItem>(item, std::make_shared<SysItemDescription>(description));
    return std::make_unique<Schema_OnSysTables>(sysItem, host);
  }

  SysTableDouble description;
  SysTableDouble item;
  HostDouble host;
  std::shared_ptr<SysItem> sysItem;
};

}  // namespace tqr::testing
