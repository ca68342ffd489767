#include "zshared/values/sql/cursor_copy.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/blob_data.h"

namespace tqr {

namespace {

bool IsBlobKind(uint32_t type) {
  return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

I_FldBlob* BlobOf(const smart_ptr<I_Field>& field) {
  return static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kInterfaceId));
}

}  // namespace

void Clone_Current_Value(uint32_t type, smart_ptr<I_Field> source, smart_ptr<I_Field> destination) {
  if (IsBlobKind(type)) {
    if (source->get_IsNull()) return;
    I_FldBlob* from = BlobOf(source);
    I_FldBlob* to = BlobOf(destination);
    if (from && to) {
      zsql::WithBlobData(*from, [to](const char* bytes, uint32_t length) { to->WriteData(bytes, length); });
      return;
    }
  }
  destination->put_Value(source->get_Value());
}

namespace zsql {

namespace {

// The options of the copy. A container the source hands out may be the
// field's own, so the copy works on a container of its own and the source
// keeps its method.
smart_ptr<I_PropertyContainer> OptionsOfCopy(I_Field& source) {
  smart_ptr<I_PropertyContainer> copy(new PropertyContainer);
  const smart_ptr<I_PropertyContainer> own = source.get_Properties();
  if (!own) {
    copy->Add(smart_ptr<I_Property>(new Prop_MaxLen(source.get_MaxLength())));
    return copy;
  }
  for (uint32_t i = 1, n = own->get_Count(); i <= n; ++i) {
    const smart_ptr<I_Property> property = own->get_Property(i);
    if (property) copy->Add(property->Clone());
  }
  if (source.get_IsMethod()) {
    copy->Remove(u"METHOD_TEXT");
    copy->Remove(u"METHOD_TREE");
  }
  return copy;
}

// The cursor's table reads past damaged fields while the records are copied,
// and only then.
class StForceRead {
 public:
  explicit StForceRead(smart_ptr<I_Table> table) : mTable(std::move(table)) {
    if (mTable) mTable->put_ForceRead(true);
  }
  ~StForceRead() {
    if (mTable) mTable->put_ForceRead(false);
  }
  StForceRead(const StForceRead&) = delete;
  StForceRead& operator=(const StForceRead&) = delete;

 private:
  smart_ptr<I_Table> mTable;
};

void CopyRecords(I_Cursor& cursor, I_Table& target) {
  const smart_ptr<I_Table> source = cursor.get_Table();
  if (!source) return;
  const StForceRead forceRead(source);
  if (!source->FirstRecord()) return;
  const uint32_t count = target.get_FieldCount();
  do {
    target.SetBlank(kValueAccess_ForUpdate);
    for (uint32_t i = 1; i <= count; ++i) {
      const smart_ptr<I_Field> field = target.get_Field(static_cast<uint16_t>(i));
      const smart_ptr<I_Field> from = cursor.get_Field(static_cast<uint16_t>(i));
      if (!field || !from || field->get_Identity()) continue;
      Clone_Current_Value(field->get_Type(), from, field);
    }
    target.AddRecord();
  } while (source->NextRecord());
}

}  // namespace

smart_ptr<I_Table> CopyCursorToNewTable(smart_ptr<I_Cursor> cursor, smart_ptr<I_SqlDatabase> db,
                                        const String& name, EStorageType storage, bool copyRecords) {
  if (!cursor || !db) return {};
  const smart_ptr<I_Database> base = db->get_BaseDatabase();
  if (!base) return {};
  smart_ptr<I_Table> table = base->CreateTable(name, kTblPermanent, storage, 1);
  try {
    for (uint32_t i = 1, n = cursor->get_FieldCount(); i <= n; ++i) {
      const smart_ptr<I_Field> source = cursor->get_Field(static_cast<uint16_t>(i));
      if (!source) continue;
      const uint16_t flags = source->get_Nullable() ? kFieldFlagNullable : 0;
      table->CreateField(source->get_Name(), source->get_Type(), flags, OptionsOfCopy(*source));
    }
  } catch (...) {
    // A table without all of the cursor's fields is of no use to anyone.
    base->DropTable(table);
    throw;
  }
  if (copyRecords) CopyRecords(*cursor, *table);
  return table;
}

}  // namespace zsql
}  // namespace tqr
