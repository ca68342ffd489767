#include "zkernel/catalog/objects/index_style.h"

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

IndexStyle::IndexStyle(I_DatabaseEx& database, String name, bool temporary, int32_t id)
    : I_SchemaStorable_Impl(dynamic_cast<I_SchemaStorable_Impl*>(&database)),
      mID(id),
      mName(std::move(name)),
      mTemporary(temporary) {
  put_SchemaKind(ESchemaKind::kIndexStyle);
}

INTERFACE_ITEM const* IndexStyle::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_IndexStyle::kInterfaceId, FaceOffset<I_IndexStyle>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {kIID_PropertyContainer, FaceOffset<I_PropertyContainer>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {0, 0}};
  return kTable;
}

int32_t IndexStyle::get_ID() const {
  StGlobalEngineLock lock;
  return mID;
}

String const& IndexStyle::get_Name() const {
  StGlobalEngineLock lock;
  return mName;
}

bool IndexStyle::get_IsTemporary() const {
  StGlobalEngineLock lock;
  return mTemporary;
}

void IndexStyle::put_Name(String const& name) {
  StGlobalEngineLock lock;
  ThrowIfSchemaReadOnly();
  mName = name;
  if (!get_IsStored()) return;
  if (mTemporary)
    CountSchemaChange();
  else
    WriteSchemaString(kNameRow, mName);
}

void IndexStyle::WriteIndexStyleOptions_() {
  if (!get_IsStored()) return;
  if (mTemporary) {
    CountSchemaChange();
    return;
  }
  smart_ptr<I_Property> length = PropertyContainer::get_Property(u"IgnoreLength");
  WriteSchemaInt(kIgnoreLengthRow, length ? length->get_Long() : 0);
  // The words always go to the long-text column, as the catalogue types them.
  smart_ptr<I_Property> words = PropertyContainer::get_Property(u"IgnoreWords");
  String const text = words ? words->get_String() : String();
  auto* onTables = dynamic_cast<SysTablesSchema*>(get_SchemaContainer().get());
  if (onTables && get_SchemaID() > 0)
    onTables->get_Store().PutText(static_cast<uint32_t>(get_SchemaID()), kIgnoreWordsRow, &text, true);
  else
    WriteSchemaString(kIgnoreWordsRow, text);
}

void IndexStyle::Add(smart_ptr<I_Property> property) {
  PropertyContainer::Add(property);
  // While the schema loads, no index has been made under the style yet.
  if (property && !get_IsSchemaWriteSuspended()) {
    WriteIndexStyleOptions_();
    RebuildWordIndexes_();
  }
}

void IndexStyle::Remove(const String& name) {
  PropertyContainer::Remove(name.c_str());
  WriteIndexStyleOptions_();
  RebuildWordIndexes_();
}

void IndexStyle::Remove(const char16_t* name) {
  PropertyContainer::Remove(name);
  WriteIndexStyleOptions_();
  RebuildWordIndexes_();
}

void IndexStyle::Remove(const smart_ptr<I_Property>& property) {
  PropertyContainer::Remove(property);
  if (property) {
    WriteIndexStyleOptions_();
    RebuildWordIndexes_();
  }
}

void IndexStyle::Clear() {
  PropertyContainer::Clear();
  WriteIndexStyleOptions_();
  RebuildWordIndexes_();
}

void IndexStyle::RebuildWordIndexes_() {
  auto* database = dynamic_cast<I_DatabaseEx*>(get_SchemaParent());
  if (!database) return;
  for (uint32_t t = 1; t <= database->get_TableCount(); ++t) {
    smart_ptr<I_Table> const table = database->get_Table(t);
    if (!table) continue;
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f) {
      smart_ptr<I_Field> const field = table->get_Field(f);
      if (!field || field->get_IndexStyle() != this || !field->get_Indexed()) continue;
      auto* strings = static_cast<I_FldString*>(field->QueryInterface(kIID_FldString));
      if (!strings || !strings->get_IndexByWords()) continue;
      auto* owner = dynamic_cast<Field_Imp*>(field.get());
      if (auto* storage = owner ? dynamic_cast<FldStorage*>(owner->get_Storage().get()) : nullptr)
        storage->RebuildIndex();
    }
  }
}

void IndexStyle::StoreDefinition() {
  if (mTemporary) {
    CountSchemaChange();
    return;
  }
  WriteSchemaInt(kIdRow, mID);
  WriteSchemaString(kNameRow, mName);
}

void IndexStyle::LoadDefinition() {
  mID = ReadSchemaInt(kIdRow);
  int32_t const length = ReadSchemaInt(kIgnoreLengthRow);
  String const words = ReadSchemaString(kIgnoreWordsRow);
  if (length != 0) Add(smart_ptr<I_Property>(new Prop_IgnoreLength(length)));
  if (!words.isEmpty()) Add(smart_ptr<I_Property>(new Prop_IgnoreWords(words)));
}

}  // namespace tqr
