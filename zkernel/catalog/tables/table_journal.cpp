// The notes a table makes in the current change journal. Each one runs with
// no journal current, after every later change was taken back: it puts the
// record as it was before the change, without triggers, constraints or link
// rules.
#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/record_snapshot.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

bool IsRawDataType(uint32_t type) {
  return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

}  // namespace

void Table::NoteAddedRecord(uint32_t recID) {
  ChangeJournal* journal = ChangeJournal::Current();
  if (!journal || recID == 0) return;
  journal->Note([table = smart_ptr<Table>(this), recID] {
    StGlobalEngineLock lock;
    if (table->get_RecordExists(recID)) table->DeleteRecordNoTriggers(recID, false);
  });
}

void Table::NoteGoingRecord(uint32_t recID) {
  ChangeJournal* journal = ChangeJournal::Current();
  if (!journal) return;
  SavedRecord saved = SaveRecord(*this, recID);
  journal->Note(
      [table = smart_ptr<Table>(this), saved = std::move(saved)] { PutBackSavedRecord(*table, saved); });
}

void Table::NoteWrittenValues(uint32_t recID, std::vector<I_FieldEx*> const& fields) {
  ChangeJournal* journal = ChangeJournal::Current();
  if (!journal || fields.empty()) return;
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
  journal->Note([table = smart_ptr<Table>(this), recID, positions = std::move(positions),
                 values = std::move(values), blobs = std::move(blobs)] {
    StGlobalEngineLock lock;
    if (!table->get_RecordExists(recID) || !table->put_RecID(recID) || table->get_RecID() != recID) return;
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
