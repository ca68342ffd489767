// The table stub's operations whose kernel forms differ from its method
// table, or that the kernel keeps on the native table's class rather than
// on its face; a table of another class cannot serve them (an internal
// error, not a crash).
#pragma once

#include <cstdint>

#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

class TableCalls {
 public:
  explicit TableCalls(I_TableEx& table) : mTable(table) {}

  smart_ptr<I_Field> get_Field(const String& name) const { return mTable.get_FieldByName(name); }
  smart_ptr<I_Field> get_Field(uint16_t position) const { return mTable.get_Field(position); }
  bool get_IndexChanges() const { return Native().get_IndexChanges(); }
  void put_IndexChanges(bool on) { Native().put_IndexChanges(on); }
  smart_ptr<I_KeyValue> GetKeyValueByID(int32_t id) const { return Native().GetKeyValueByID(id); }
  smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                  smart_ptr<I_PropertyContainer> properties) {
    return Native().ConvertField(std::move(field), type, flags, std::move(properties));
  }
  smart_ptr<I_KeyValue> CreateKeyValue(const String& name, uint64_t attributes) {
    return Native().CreateKeyValue(name, attributes);
  }
  void DeleteRecord(uint32_t recID) { Native().DeleteRecord(recID); }
  void UpdateRecord(uint32_t recID) { Native().UpdateRecord(recID); }
  // An absent set is every record.
  void DeleteAllRecords(const smart_ptr<I_RowSet>& rows) { Native().DeleteAllRecords(SetOf(rows)); }
  void UpdateAllRecords(const smart_ptr<I_RowSet>& rows) { Native().UpdateAllRecords(SetOf(rows)); }
  smart_ptr<I_RowSet> InvertSelection(const smart_ptr<I_RowSet>& rows) const {
    return Native().InvertSelection(SetOf(rows));
  }
  // An absent order keeps the set's own order.
  smart_ptr<I_RowSet> Sort(const smart_ptr<I_RowSet>& rows, smart_ptr<SortOrder> order) {
    if (order)
      for (const SortItem& item : *order) RequireOwnField(item.mpField);
    return MakeNewRowSet(smart_ptr<I_Set>(Native().Sort(SetOf(rows), std::move(order), false).get()));
  }
  smart_ptr<I_RowSet> Sort(const smart_ptr<I_RowSet>& rows, I_Field* field, bool ascending) {
    RequireOwnField(field);
    return MakeNewRowSet(smart_ptr<I_Set>(Native().SortByField(SetOf(rows), field, ascending).get()));
  }
  void Defragment() { Native().Defragment(); }
  void Compact() { Native().Compact(); }
  void Reindex() { Native().Reindex(); }
  void Repair() { Native().Repair(); }
  // The exported file goes to the location; answers the records written.
  uint32_t Export(uint32_t kind, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> properties) {
    return Native().Export(kind, std::move(location), std::move(properties));
  }

 private:
  // The sorter reads a field by this table's record ids: a peer's field of
  // another table would order by unrelated values.
  void RequireOwnField(const I_Field* field) const {
    if (field->get_Table().get() != static_cast<const I_Table*>(&mTable))
      throw xFieldError(ERR_FIELD_NOT_FOUND);
  }
  static smart_ptr<I_Set> SetOf(const smart_ptr<I_RowSet>& rows) { return rows ? rows->get_Set() : nullptr; }
  Table& Native() const {
    auto* table = dynamic_cast<Table*>(&mTable);
    if (!table)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a table of another class");
    return *table;
  }

  I_TableEx& mTable;
};

}  // namespace tqr
