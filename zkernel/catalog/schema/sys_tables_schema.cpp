#include "zkernel/catalog/schema/sys_tables_schema.h"

#include <limits>
#include <memory>
#include <utility>

#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// The rows of a stored property's "Name", "Type" and "Value".
constexpr uint32_t kPropertyNameRow = 168;
constexpr uint32_t kPropertyTypeRow = 169;
constexpr uint32_t kPropertyValueRow = 170;

uint32_t IdOf(I_SchemaStorable_Impl const& object) {
  return object.get_SchemaID() > 0 ? static_cast<uint32_t>(object.get_SchemaID()) : 0;
}

// One stored property's record, as the property reads and writes it: its
// ids are the rows of "Name", "Type" and "Value". The store is not kept
// alive by the properties of its objects.
class PropertyItemStorage final : public I_SchemaStorage {
 public:
  PropertyItemStorage(std::weak_ptr<Schema_OnSysTables> store, uint32_t item)
      : mStore(std::move(store)), mItem(item) {}
  void PutString(uint32_t id, String const& value) override {
    if (auto store = mStore.lock()) store->PutString(mItem, id, &value, true);
  }
  void PutLong(uint32_t id, int32_t value) override {
    if (auto store = mStore.lock()) store->PutLong(mItem, id, value, true);
  }
  void PutLongText(uint32_t id, String const& value) override {
    if (auto store = mStore.lock()) store->PutText(mItem, id, &value, true);
  }
  String GetString(uint32_t id) const override {
    auto store = mStore.lock();
    return store ? store->GetString(mItem, id) : String();
  }
  String GetLongText(uint32_t id) const override {
    auto store = mStore.lock();
    return store ? store->GetText(mItem, id) : String();
  }
  // A closed store takes no writes at all; only an open one can refuse them.
  bool get_IsReadOnly() const override {
    auto store = mStore.lock();
    return store && store->get_IsOpen() && store->get_IsReadOnly();
  }

 private:
  std::weak_ptr<Schema_OnSysTables> mStore;
  uint32_t mItem;
};

uint32_t CountColumns(auto&& matches) {
  uint32_t count = 0;
  for (auto columns : {SysItemDescription::Columns(), SysItem::Columns()})
    for (SysColumn const& column : columns)
      if (matches(column)) ++count;
  return count;
}

}  // namespace

SysTablesSchema::SysTablesSchema(std::shared_ptr<Schema_OnSysTables> store) : mStore(std::move(store)) {
  if (!mStore) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no schema store");
}

Schema_OnSysTables* SysTablesStoreOf(I_Schema* schema) {
  auto* onTables = dynamic_cast<SysTablesSchema*>(schema);
  return onTables ? &onTables->get_Store() : nullptr;
}

INTERFACE_ITEM const* SysTablesSchema::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{1, FaceOffset<I_Schema>(this)}, {0, 0}};
  return table;
}

uint32_t SysTablesSchema::get_SystemIndexCount() const {
  return CountColumns([](SysColumn const& column) { return (column.flags & kSysColumnIndexed) != 0; });
}

uint32_t SysTablesSchema::get_SystemLinkCount() const {
  return CountColumns([](SysColumn const& column) { return column.kind == ESysColumnKind::kObjectPtr; });
}

std::optional<SysTablesSchema::Place> SysTablesSchema::Find(uint32_t schemaId,
                                                            std::optional<ESchemaKind> kind,
                                                            String const& property) const {
  if (schemaId == 0) return std::nullopt;
  if (!kind) kind = mStore->KindOf(schemaId);
  if (kind)
    if (std::optional<uint32_t> row = CatalogueRowOfName(*kind, property.view()))
      return Place{schemaId, *row};
  for (uint32_t child : mStore->StoredChildren(schemaId, ESchemaKind::kProperty))
    if (mStore->GetString(child, kPropertyNameRow) == property) return Place{child, kPropertyValueRow};
  return std::nullopt;
}

uint32_t SysTablesSchema::EnsureStored(I_SchemaStorable_Impl& object) {
  if (uint32_t id = IdOf(object)) return id;
  if (!get_CanWrite()) return 0;
  std::optional<ESchemaKind> kind = object.get_SchemaKind();
  if (!kind) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "schema object of no kind");
  uint32_t parentId = 0;
  if (I_SchemaStorable_Impl* parent = object.get_SchemaParent()) parentId = EnsureStored(*parent);
  uint32_t id = mStore->AddObject(*kind, parentId);
  if (id > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "schema ids used up");
  object.put_SchemaID(static_cast<int32_t>(id));
  return id;
}

std::optional<SysTablesSchema::Place> SysTablesSchema::Make(I_SchemaStorable_Impl& object,
                                                            String const& property, uint32_t valueType) {
  if (!get_CanWrite()) return std::nullopt;
  uint32_t id = EnsureStored(object);
  if (id == 0) return std::nullopt;
  if (std::optional<Place> place = Find(id, object.get_SchemaKind(), property)) return place;
  uint32_t child = mStore->AddObject(ESchemaKind::kProperty, id);
  if (child == 0) return std::nullopt;
  bool const wasNew = mStore->get_NewObjectMode();
  mStore->put_NewObjectMode(true);
  try {
    mStore->PutString(child, kPropertyNameRow, &property, false);
    mStore->PutLong(child, kPropertyTypeRow, static_cast<int32_t>(valueType), false);
  } catch (...) {
    mStore->put_NewObjectMode(wasNew);
    throw;
  }
  mStore->put_NewObjectMode(wasNew);
  return Place{child, kPropertyValueRow};
}

void SysTablesSchema::Write(I_SchemaStorable_Impl& object, String const& property, String const& text,
                            uint32_t valueType, bool longText) {
  std::optional<Place> place = Make(object, property, valueType);
  if (!place) return;
  if (longText)
    mStore->PutLongText(place->item, place->row, text, true);
  else
    mStore->PutString(place->item, place->row, &text, true);
}

int32_t SysTablesSchema::ReadInt(I_SchemaStorable_Impl const& object, String const& property,
                                 bool* found) const {
  std::optional<Place> place = Find(IdOf(object), object.get_SchemaKind(), property);
  if (found) *found = false;
  return place ? mStore->GetLong(place->item, place->row, found) : 0;
}

int32_t SysTablesSchema::ReadInt(int32_t schemaId, String const& property, bool* found) const {
  std::optional<Place> place =
      Find(schemaId > 0 ? static_cast<uint32_t>(schemaId) : 0, std::nullopt, property);
  if (found) *found = false;
  return place ? mStore->GetLong(place->item, place->row, found) : 0;
}

int64_t SysTablesSchema::ReadInt64(I_SchemaStorable_Impl const& object, String const& property,
                                   int64_t fallback) const {
  std::optional<Place> place = Find(IdOf(object), object.get_SchemaKind(), property);
  if (!place) return fallback;
  bool found = false;
  int64_t value = mStore->GetLLong(place->item, place->row, &found);
  return found ? value : fallback;
}

String SysTablesSchema::ReadString(I_SchemaStorable_Impl const& object, String const& property) const {
  std::optional<Place> place = Find(IdOf(object), object.get_SchemaKind(), property);
  return place ? mStore->GetLongText(place->item, place->row) : String();
}

String SysTablesSchema::ReadLongText(I_SchemaStorable_Impl const& object, String const& property) const {
  return ReadString(object, property);
}

int32_t SysTablesSchema::ReadInt(I_SchemaStorable_Impl const& object, uint32_t code, bool* found) const {
  if (found) *found = false;
  uint32_t id = IdOf(object);
  return id ? mStore->GetLong(id, code, found) : 0;
}

String SysTablesSchema::ReadString(I_SchemaStorable_Impl const& object, uint32_t code) const {
  uint32_t id = IdOf(object);
  return id ? mStore->GetLongText(id, code) : String();
}

void SysTablesSchema::WriteString(I_SchemaStorable_Impl& object, String const& property, String const* text,
                                  bool) {
  if (!text) {
    DeleteStoredProperty(object, property);
    return;
  }
  Write(object, property, *text, kTypeVarChar, false);
}

void SysTablesSchema::WriteInt(I_SchemaStorable_Impl& object, String const& property, int64_t value, bool) {
  // The store writes the number's digits as they are, with no String made of them.
  if (std::optional<Place> place = Make(object, property, kTypeLLong))
    mStore->PutLLong(place->item, place->row, value, true);
}

void SysTablesSchema::WriteLongText(I_SchemaStorable_Impl& object, String const& property, String const& text,
                                    bool) {
  Write(object, property, text, kTypeText, true);
}

void SysTablesSchema::WriteString(I_SchemaStorable_Impl& object, uint32_t code, String const& text) {
  CatalogueRowAt(code);
  if (uint32_t id = EnsureStored(object)) mStore->PutLongText(id, code, text, true);
}

void SysTablesSchema::WriteInt(I_SchemaStorable_Impl& object, uint32_t code, int64_t value) {
  CatalogueRowAt(code);
  if (uint32_t id = EnsureStored(object)) mStore->PutLLong(id, code, value, true);
}

void SysTablesSchema::DeleteStoredProperty(I_SchemaStorable_Impl& object, String const& property) {
  uint32_t id = IdOf(object);
  if (!get_CanWrite() || id == 0) return;
  std::optional<Place> place = Find(id, object.get_SchemaKind(), property);
  if (!place) return;
  if (place->item == id)
    mStore->RemoveAttribute(id, place->row);
  else
    mStore->RemoveObject(place->item);
}

std::optional<std::vector<smart_ptr<I_Property>>> SysTablesSchema::ReadStoredProperties(
    I_SchemaStorable_Impl const& object) const {
  std::vector<smart_ptr<I_Property>> properties;
  uint32_t const id = IdOf(object);
  if (id == 0) return properties;
  LoadChildrenOfKind(
      *mStore, id, ESchemaKind::kProperty,
      [&](uint32_t child) {
        smart_ptr<StoredProperty> property(new StoredProperty(String()));
        property->put_OwnedSchemaStorage(std::make_unique<PropertyItemStorage>(mStore, child));
        property->ReadDefinition();
        // A damaged record would give a property nobody can name or drop.
        if (property->get_Name().isEmpty())
          TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "stored property without a name");
        property->put_SchemaID(static_cast<int32_t>(child));
        properties.push_back(smart_ptr<I_Property>(property.get()));
      },
      nullptr, WarnSkippedItem);
  return properties;
}

void SysTablesSchema::RemoveDefinition(I_SchemaStorable_Impl& object) {
  uint32_t id = IdOf(object);
  if (id == 0) return;
  if (get_CanWrite()) mStore->RemoveObject(id);
  object.put_SchemaID(0);
}

}  // namespace tqr
