// The notes a table makes in the current change journal. Each one runs with
// no journal current, after every later change was taken back: it puts the
// record as it was before the change, without triggers, constraints or link
// rules; a record added takes the last added record ids back with it.
//
// A result table (a query's copy, a view's rows, a join, an indirect table)
// holds rows made for one run: its own changes are no one's data, and it may
// be gone by the time the notes run, so it notes nothing. An indirect table
// passes its changes on to its base table, which notes them, except the
// values it writes itself into the columns it shares with the base: those
// are noted as the base's.
#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/record_snapshot.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

bool IsRawDataType(uint32_t type) {
  return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

I_FieldEx* JournaledFieldOf(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

// A table dropped since the change has nothing to put back.
bool IsStillOpen(Table const& table) {
  smart_ptr<I_Storage> storage = table.get_Storage();
  return storage && storage->get_IsOpen();
}

}  // namespace

void Table::NoteAddedRecord(uint32_t recID) {
  ChangeJournal* journal = ChangeJournal::Current();
  if (!journal || recID == 0 || mKind == kTblResultTable) return;
  // Asked before the record becomes the last added one.
  LastAddedRecIDs const before = get_LastAddedRecIDs();
  journal->Note(get_DatabasePtr(), [table = smart_ptr<Table>(this), recID, before] {
    StGlobalEngineLock lock;
    if (IsStillOpen(*table) && table->get_RecordExists(recID)) table->DeleteRecordNoTriggers(recID, false);
    table->put_LastAddedRecIDs(before);
  });
}

void Table::NoteGoingRecord(uint32_t recID) {
  ChangeJournal* journal = ChangeJournal::Current();
  if (!journal || mKind == kTblResultTable) return;
  SavedRecord saved = SaveRecord(*this, recID);
  journal->Note(get_DatabasePtr(), [table = smart_ptr<Table>(this), saved = std::move(saved)] {
    StGlobalEngineLock lock;
    if (IsStillOpen(*table)) PutBackSavedRecord(*table, saved);
  });
}

void Table::NoteWrittenValues(uint32_t recID, std::vector<I_FieldEx*> const& fields) {
  if (fields.empty()) return;
  // Every write of values by the table's record paths passes here first,
  // with or without a journal.
  NoteDataChange();
  ChangeJournal* journal = ChangeJournal::Current();
  if (mKind == kTblResultTable) {
    // The record id is the base's: an indirect table writes its rows'
    // values at the base records they show.
    auto* indirect = dynamic_cast<Table_Indirect*>(this);
    if (!indirect || indirect->get_IsJoin() || !indirect->get_BaseTable()) return;
    indirect->get_BaseTable()->NoteDataChange();
    if (!journal) return;
    std::vector<I_FieldEx*> written;
    for (I_FieldEx* field : fields)
      if (I_FieldEx* base = JournaledFieldOf(indirect->get_BaseFieldOf(field))) written.push_back(base);
    indirect->get_BaseTable()->NoteWrittenValues(recID, written);
    return;
  }
  if (!journal) return;
  // The stored values, read beside the buffer, which holds the new ones;
  // a raw-data field's bytes, which its new data may replace in place.
  std::vector<uint16_t> positions;
  std::vector<smart_ptr<I_Value>> values;
  std::vector<SavedRecord::Blob> blobs;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    I_FieldEx* field = FieldEx(i);
    if (!field || field->get_IsMethod()) continue;
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) continue;
    smart_ptr<I_Value> current = field->get_Value();
    if (!current) continue;
    smart_ptr<I_Value> stored = current->Clone(true);
    field->ReadValueInto(recID, *stored);
    SavedRecord::Blob blob;
    if (IsRawDataType(field->get_Type())) {
      auto* raw = dynamic_cast<ZBlob*>(field);
      if (!raw) continue;
      uint32_t const reference = stored->get_IsNull() ? 0 : stored->get_ULong();
      blob.isNull = reference == 0;
      if (reference != 0) {
        blob.bytes.resize(raw->get_DataSizeAt(reference));
        if (!blob.bytes.empty())
          blob.bytes.resize(
              raw->ReadLeadingDataAt(reference, blob.bytes.data(), static_cast<uint32_t>(blob.bytes.size())));
      }
      stored = nullptr;
    }
    positions.push_back(i);
    values.push_back(std::move(stored));
    blobs.push_back(std::move(blob));
  }
  if (positions.empty()) return;
  journal->Note(get_DatabasePtr(), [table = smart_ptr<Table>(this), recID, positions = std::move(positions),
                                    values = std::move(values), blobs = std::move(blobs)] {
    StGlobalEngineLock lock;
    if (!IsStillOpen(*table) || !table->get_RecordExists(recID) || !table->put_RecID(recID) ||
        table->get_RecID() != recID)
      return;
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
      if (I_Field* field = table->get_FieldPtr(i)) field->put_IsDirty(false);
    for (size_t k = 0; k < positions.size(); ++k) {
      I_Field* field = table->get_FieldPtr(positions[k]);
      if (!field) continue;
      if (!values[k]) {
        auto* raw = dynamic_cast<ZBlob*>(field);
        if (!raw) continue;
        if (blobs[k].isNull)
          field->put_IsNull(true, kValueAccess_ForUpdate);
        else
          raw->WriteData(blobs[k].bytes.data(), static_cast<uint32_t>(blobs[k].bytes.size()));
        continue;
      }
      field->put_Value(values[k]->Clone(true));
    }
    table->WriteBackRecord(recID);
  });
}

}  // namespace tqr
