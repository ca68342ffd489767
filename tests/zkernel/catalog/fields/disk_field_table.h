// A table whose fields keep their columns in a database of files on disk, in
// the machine's byte order or the other one, so that a column can be closed
// and opened again and find its values where it left them. The table is the
// kernel's own, in a database made for the test; fields of any class join it
// as the table's factory makes them join.
#pragma once

#include <cstdint>

#include "support/real_table.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::test {

class DiskFieldTable {
 public:
  explicit DiskFieldTable(bool swapped) : mTable(swapped ? RealTable::kOnDiskSwapped : RealTable::kOnDisk) {}
  DiskFieldTable(DiskFieldTable const&) = delete;
  DiskFieldTable& operator=(DiskFieldTable const&) = delete;

  Table& table() { return mTable.table(); }
  RealTable& real() { return mTable; }

  // Completes a field of any class on the table, with its column files.
  template <class Field>
  smart_ptr<Field> Complete(smart_ptr<Field> field, uint32_t type, uint16_t flags = 0,
                            smart_ptr<I_PropertyContainer> properties = nullptr) {
    return mTable.Host(std::move(field), type, flags, std::move(properties));
  }
  // A field completed elsewhere (loaded from a schema, or made by the
  // factory) joins the table, when it has not yet, and gets its column files.
  void CreateColumn(Field_Imp& field) {
    StGlobalEngineLock lock;
    if (table().get_Record()->get_FieldPosition(&field) == 0)
      table().RegisterField(smart_ptr<I_Field>(&field));
    if (smart_ptr<I_FldStorage> storage = field.get_Storage(); storage && !storage->get_Exists())
      storage->Create();
  }

  // A new record through the table, of the values its fields hold now (the
  // field given among them); its keys go into the indexes.
  uint32_t AppendRecord(Field_Imp&) { return mTable.AddRecord(); }

  // Closes the field's column files and opens them again.
  static void ReopenColumn(Field_Imp& field) { RealTable::ReopenColumn(field); }

 private:
  RealTable mTable;
};

}  // namespace tqr::test
