#include "zkernel/tables/record.h"

#include <cstring>

#include "zkernel/tables/i_table_ex.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

INTERFACE_ITEM const* Record_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Record::kInterfaceId, FaceOffset<I_Record>(this)}, {0, 0}};
  return kTable;
}

void Record_Imp::AddField(smart_ptr<I_Field> field) {
  if (!field || get_FieldPosition(field.get()) != 0) return;
  mFields->AddItem(std::move(field));
}

void Record_Imp::RemoveField(I_Field const* field) {
  if (uint16_t const at = get_FieldPosition(field)) mFields->RemoveItem(mFields->get_ItemAt(at));
}

bool Record_Imp::RenameField(I_Field const* field, String const& newName) {
  if (get_FieldPosition(field) == 0) return false;
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) {
    I_Field const* other = mFields->get_ItemAt(i).get();
    if (other && other != field && other->get_Name() == newName) return false;
  }
  return true;
}

uint16_t Record_Imp::get_FieldPosition(I_Field const* field) const {
  if (!field) return 0;
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
    if (mFields->get_ItemAt(i).get() == field) return static_cast<uint16_t>(i);
  return 0;
}

void Record_Solid::ResizeBuffer(uint32_t size) {
  mBuffer = size ? std::make_unique<uint8_t[]>(size) : nullptr;
  mBufferSize = size;
}

smart_ptr<Record_Imp> MakeRecord(uint32_t storageKind, I_Table* table) {
  switch (storageKind) {
    case kTableStorage_Separate:
    case kTableStorage_BitSet:
    case kTableStorage_ArraySet:
      return smart_ptr<Record_Imp>(new Record_Separate(table));
    case kTableStorage_Solid:
      return smart_ptr<Record_Imp>(new Record_Solid(table));
    case kTableStorage_Join:
      return smart_ptr<Record_Imp>(new Record_Join(table));
    default:
      return nullptr;
  }
}

}  // namespace tqr
