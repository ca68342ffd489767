#include "zkernel/catalog/tables/record_snapshot.h"

#include <utility>

#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"

namespace tqr {
namespace {

I_FldBlob* SnapshotRawDataOf(I_Field& field) {
  uint32_t const type = field.get_Type();
  if (type != kTypeBLOB && type != kTypePicture && type != kTypeSound && type != kTypeMovie) return nullptr;
  return static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
}

}  // namespace

SavedRecord SaveRecord(Table& table, uint32_t id) {
  StGlobalEngineLock lock;
  SavedRecord saved;
  saved.id = id;
  if (!table.put_RecID(id) || table.get_RecID() != id) return saved;
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = table.get_Field(i);
    if (!field || field->get_IsMethod()) continue;
    saved.positions.push_back(i);
    SavedRecord::Blob blob;
    smart_ptr<I_Value> value;
    if (I_FldBlob* raw = SnapshotRawDataOf(*field)) {
      blob.isNull = field->get_IsNull();
      blob.bytes.resize(raw->get_DataSize());
      if (!blob.bytes.empty())
        blob.bytes.resize(raw->ReadData(blob.bytes.data(), static_cast<uint32_t>(blob.bytes.size())));
    } else if (smart_ptr<I_Value> current = field->get_Value()) {
      value = current->Clone(true);
    }
    saved.values.push_back(std::move(value));
    saved.blobs.push_back(std::move(blob));
  }
  return saved;
}

void PutBackSavedRecord(Table& table, SavedRecord const& saved) {
  StGlobalEngineLock lock;
  if (saved.positions.empty() || table.get_RecordExists(saved.id)) return;
  // The saved values replace the blank: a default expression is not worked
  // out, for it may draw a sequence's number or fail and lose the record.
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    if (smart_ptr<I_Field> field = table.get_Field(i); field && field->get_DefaultExpression().isEmpty())
      field->SetBlank(kValueAccess_ForAdd);
    else if (field)
      field->put_IsNull(true, kValueAccess_ForAdd);
  for (size_t k = 0; k < saved.positions.size(); ++k) {
    smart_ptr<I_Field> field = table.get_Field(saved.positions[k]);
    if (!field) continue;
    if (I_FldBlob* raw = SnapshotRawDataOf(*field)) {
      SavedRecord::Blob const& blob = saved.blobs[k];
      if (blob.isNull)
        field->put_IsNull(true, kValueAccess_ForAdd);
      else
        raw->WriteData(blob.bytes.data(), static_cast<uint32_t>(blob.bytes.size()));
    } else if (smart_ptr<I_Value> const& value = saved.values[k]; !value || value->get_IsNull()) {
      if (field->get_Nullable()) field->put_IsNull(true, kValueAccess_ForAdd);
    } else {
      field->put_Value(value->Clone(true));
    }
  }
  table.PutBackRecord(saved.id);
}

}  // namespace tqr
