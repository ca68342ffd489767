// The whole-table operations beside the record changes: the selections of
// all, none or the other records, and the physical maintenance (compact,
// defragment, reindex, repair), which run over every field and add the
// table's own steps.
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

smart_ptr<I_RowSet> Table::SelectNoneRecords() const {
  return MakeNewRowSet(smart_ptr<I_Set>(new BitSet(get_PhysicalRecordCount())));
}

smart_ptr<I_RowSet> Table::InvertSelection(smart_ptr<I_Set> const& set) const {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> all = SelectAllRecordIDs();
  if (!set || set->get_IsEmpty()) return MakeNewRowSet(all);
  smart_ptr<BitSet> rest(new BitSet(get_PhysicalRecordCount()));
  smart_ptr<I_SetIterator> walk = all->MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next())
      if (!set->Include(**walk)) rest->Append(**walk);
  return MakeNewRowSet(smart_ptr<I_Set>(rest));
}

void Table::Compact() {
  StGlobalEngineLock lock;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i)) field->Compact();
}

void Table::Defragment() {
  StGlobalEngineLock lock;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i)) field->Defragment();
}

void Table::Reindex() {
  StGlobalEngineLock lock;
  // Only the tables of an open database are rebuilt; a table of no
  // database is treated as one whose database is closed.
  if (!mDatabase || !mDatabase->get_IsOpen()) {
    if (gWarningsMode.Get() != 0)
      LogWarning("Can not reindex table - database is not open", mName.c_str(), true);
    return;
  }
  if (get_IsKeyValid()) {
    for (uint16_t i = 1; i <= get_FieldCount(); ++i)
      if (I_Field* field = get_FieldPtr(i)) field->Reindex();
    ReindexCompoundIndexes();
    RebuildTableFullText(static_cast<I_TableEx*>(this));
    return;
  }
  // Without the key the values cannot be read: the indexes go, to be
  // rebuilt once the key is given.
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    I_FieldEx* field = FieldEx(i);
    if (smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr) storage->DeleteIndex();
  }
  ThrowOutCompoundIndexes();
  if (gWarningsMode.Get() != 0)
    LogWarning("Can not reindex table - no valid key provided for root-encrypted object.", mName.c_str(),
               true);
}

void Table::RepairTable(bool skip) {
  StGlobalEngineLock lock;
  if (skip) return;
  if (DbStorage* storage = get_DbStorage(); storage && !storage->Diagnose(nullptr, kVerbose_VeryHigh)) return;
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get());
      separate && separate->get_IsOpen()) {
    smart_ptr<BitSet> records = separate->get_Records();
    uint32_t const counted = records ? records->get_Count() : 0;
    if (separate->get_RecordCount() != counted) {
      separate->put_RecordCount(counted);
      separate->Flush();
      Flush();
    }
  }
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    I_FieldEx* field = FieldEx(i);
    if (!field) continue;
    try {
      field->RepairData(true);
    } catch (xFeatureError const& error) {
      // A field kind whose data needs no repair answers so: nothing to do.
      if (error.get_ErrorCode() != ERR_FEATURE_NOT_SUPPORTED) throw;
    }
  }
}

void Table::CheckFieldsAgainstSchema(uint16_t schemaFieldCount) const {
  uint16_t const count = get_FieldCount();
  if (count < schemaFieldCount)
    throw xInternalError(ERR_INTERNAL_ERROR,
                         "Schema's field count is greater than actual table field count.");
  if (count == schemaFieldCount || count == 0) return;
  for (uint16_t i = 1; i <= count; ++i) {
    I_Field* field = get_FieldPtr(i);
    auto* face = field ? static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kInterfaceId))
                       : nullptr;
    auto const* part = dynamic_cast<I_SchemaStorable_Impl const*>(face);
    if (part && part->get_SchemaID() != 0) continue;
    String text(u"Field ");
    if (field) text += field->get_Name();
    text += u" is absent in the schema.";
    throw xInternalError(ERR_INTERNAL_ERROR, text.c_str());
  }
}

}  // namespace tqr
