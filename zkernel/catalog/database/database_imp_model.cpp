// The database's side of reading its stored schema: the children below its
// own item in a fixed order (tables with their fields, constraints and
// compound indexes, then the links between them, the other schema objects
// and the database's triggers), the objects an
// application declared in code before the open (the static model) matched
// to the stored ones by name, and the ID counters continued above the
// stored IDs.
#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

// The database's own item, and the attribute rows of a stored link.
constexpr uint32_t kLinkNameRow = 101;
constexpr uint32_t kLinkTypeRow = 103;
constexpr uint32_t kLeftFieldRow = 104;
constexpr uint32_t kRightFieldRow = 105;
constexpr uint32_t kLeftTableRow = 106;
constexpr uint32_t kRightTableRow = 107;
constexpr uint32_t kLeftTypeRow = 108;
constexpr uint32_t kRightTypeRow = 109;
constexpr uint32_t kStorageTypeRow = 110;
constexpr uint32_t kDeletionControlRow = 112;
constexpr uint32_t kUpdateControlRow = 113;
constexpr uint32_t kLinkStorageKindRow = 114;
// What the database passes its link factory for a link read from the schema.
constexpr uint32_t kLinkFromSchema = 1;
// Catalogue IDs of a stored trigger's ID and name.
constexpr int32_t kTriggerIdAttribute = -1501;
constexpr int32_t kTriggerNameAttribute = -1504;

I_SchemaStorable_Impl* SchemaPartOf(I_Unknown const* object) {
  auto* face = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kInterfaceId))
                      : nullptr;
  return dynamic_cast<I_SchemaStorable_Impl*>(face);
}

Schema_OnSysTables* StoreOf(I_Schema* schema) {
  auto* onTables = dynamic_cast<SysTablesSchema*>(schema);
  return onTables ? &onTables->get_Store() : nullptr;
}

void WarnLoadFailure(String const& warning) {
  if (gWarningsMode.Get() != 0) LogWarning(warning.getBufferUtf8(), "", true);
}

}  // namespace

void Database_imp::WarnStaticModel_(String const& name) const {
  if (!mIsStatic || gWarningsMode.Get() == 0) return;
  String text = get_Name();
  text << String(u".") << name << String(u" was missed in static-way definitions.");
  LogWarning("Static model", text.c_str(), true);
}

void Database_imp::CreateStaticObjectsStorage_() {
  for (uint32_t i = 1; i <= mTables.size(); ++i) {
    auto* table = dynamic_cast<Table*>(mTables.At(i).get());
    if (!table || table->get_IsTemporary()) continue;
    if (smart_ptr<I_Storage> files = table->get_TableStorage(); files && !files->get_IsOpen())
      files->Create();
    table->SaveToSchema(1, 0);
  }
  for (uint32_t i = 1; i <= mLinks.size(); ++i) {
    auto* link = dynamic_cast<Link_Imp*>(mLinks.At(i).get());
    // A pointer field's link is written with its field.
    if (!link || link->get_IsTemporary() || link->get_Kind() == kLink_ObjectPtr) continue;
    if (auto* files = static_cast<I_Storage*>(link->QueryInterface(I_Storage::kInterfaceId));
        files && !files->get_IsOpen())
      files->Create();
    link->SaveToSchema(0, 0);
  }
}

void Database_imp::LoadStoredTables_() {
  if (!mSchema) return;
  auto existing = [this](String const& name) -> Table* {
    return dynamic_cast<Table*>(mTables.ByNameHere(name).get());
  };
  auto add = [this](smart_ptr<Table> table) {
    WarnStaticModel_(table->get_Name());
    AddTable(smart_ptr<I_Table>(static_cast<I_TableEx*>(table.get())), false);
  };
  uint64_t const next = LoadStoredTables(*this, *mSchema, existing, add);
  if (next > static_cast<uint64_t>(mNextIds[kTable]))
    mNextIds[kTable] = static_cast<int32_t>(std::min<uint64_t>(next, std::numeric_limits<int32_t>::max()));
}

void Database_imp::LoadStoredProperties_() {
  // Declared in code: persistent static tables and links of their own
  // (ObjectPtr fields come back with their tables). A table an earlier
  // session of this object read from the schema or made is not static.
  std::vector<smart_ptr<I_Table>> declaredTables;
  for (uint32_t i = 1; i <= mTables.size(); ++i)
    if (auto* table = dynamic_cast<Table*>(mTables.At(i).get());
        table && !table->get_IsTemporary() && table->get_IsStatic())
      declaredTables.push_back(mTables.At(i));
  std::vector<smart_ptr<I_Link>> declaredLinks;
  for (uint32_t i = 1; i <= mLinks.size(); ++i)
    if (auto* link = dynamic_cast<Link_Imp*>(mLinks.At(i).get());
        link && !link->get_IsTemporary() && link->get_Kind() != kLink_ObjectPtr)
      declaredLinks.push_back(mLinks.At(i));
  mIsStatic = declaredTables.empty() && declaredLinks.empty() ? 0 : 1;

  // Fields name their user types and index styles: those come first.
  LoadStoredTypesStylesAndAggregates_();
  LoadStoredTables_();
  for (smart_ptr<I_Table> const& table : declaredTables)
    if (dynamic_cast<Table&>(*table).get_SchemaID() == 0)
      throw xTableError(ERR_TABLE_NOT_FOUND, SchemaObjectName(table.get()).c_str());
  LoadStoredLinks_();
  for (smart_ptr<I_Link> const& link : declaredLinks)
    if (I_SchemaStorable_Impl* part = SchemaPartOf(link.get()); part && part->get_SchemaID() <= 0)
      throw xLinkError(ERR_LINK_NOT_FOUND, SchemaObjectName(link.get()).c_str());
  LoadStoredSchemaObjects_();
  LoadStoredTriggers_();
  LoadStoredKeyValues_();
  PutLinksInMakingOrder_();
}

void Database_imp::PutLinksInMakingOrder_() {
  // The schema gives the links in the order of their items, and a dropped
  // link's item is taken by a later one; the ObjectPtr links come with
  // their tables before all others. What a record's deletion does and what
  // SHOW LINKS lists must not change with a reopen.
  ArrayOfLinks& listed = *mLinks.get_ArrayPtr();
  std::vector<smart_ptr<I_Link>> links;
  links.reserve(listed.get_Count());
  for (uint32_t i = 1; i <= listed.get_Count(); ++i) links.push_back(listed.get_ItemAt(i));
  std::stable_sort(links.begin(), links.end(),
                   [](smart_ptr<I_Link> const& a, smart_ptr<I_Link> const& b) { return MadeBefore(*a, *b); });
  for (uint32_t i = 1; i <= listed.get_Count(); ++i) listed.get_ItemAt(i) = links[i - 1];
  for (uint32_t i = 1; i <= mTables.size(); ++i)
    if (auto* table = dynamic_cast<Table*>(mTables.At(i).get())) {
      table->PutLinksInMakingOrder();
      table->PutForeignKeysInMakingOrder();
    }
}

void Database_imp::LoadStoredTriggers_() {
  Schema_OnSysTables* store = StoreOf(mSchema.get());
  if (!store) return;
  std::optional<uint32_t> const idRow = CatalogueRowOfId(kTriggerIdAttribute);
  std::optional<uint32_t> const nameRow = CatalogueRowOfId(kTriggerNameAttribute);
  if (!idRow || !nameRow) return;
  auto const& make = GetDatabaseEngines().mCreateTrigger;
  // Every stored trigger's ID stays taken, also one left unloaded.
  SchemaIdCounter triggerIds;
  triggerIds.Reserve(static_cast<uint64_t>(std::max(mNextIds[kTrigger], 1) - 1));
  LoadChildrenOfKind(
      *store, kDatabaseItem, ESchemaKind::kTrigger,
      [&](uint32_t child) {
        if (!make) return;
        smart_ptr<I_Trigger> trigger = make(static_cast<I_DatabaseEx&>(*this), store->GetLong(child, *idRow),
                                            store->GetString(child, *nameRow));
        if (!trigger) return;
        if (I_SchemaStorable_Impl* part = SchemaPartOf(trigger.get())) {
          part->put_SchemaParent(this);
          part->put_SchemaID(static_cast<int32_t>(child));
          part->LoadFromSchema();
        }
        mTriggers.Add(trigger);
      },
      &triggerIds, WarnLoadFailure);
  uint64_t const next = std::min<uint64_t>(triggerIds.get_Next(), std::numeric_limits<int32_t>::max());
  mNextIds[kTrigger] = std::max(mNextIds[kTrigger], static_cast<int32_t>(next));
}

void Database_imp::LoadStoredLinks_() {
  Schema_OnSysTables* store = StoreOf(mSchema.get());
  if (!store) return;
  SchemaIdCounter linkIds;
  linkIds.Reserve(static_cast<uint64_t>(std::max(mNextIds[kLink], 1) - 1));
  LoadChildrenOfKind(
      *store, kDatabaseItem, ESchemaKind::kLink,
      [&](uint32_t child) {
        String const name = store->GetString(child, kLinkNameRow);
        smart_ptr<I_Link> link;
        {
          StWarningsModeSaver const quiet;
          link = get_Link(name);
        }
        // A pointer field's link comes back with its field: the item gives
        // the field its target and rule.
        if (ZObjectPtr* pointer =
                link ? dynamic_cast<ZObjectPtr*>(link.get()) : PointerOfItem_(child, name)) {
          I_SchemaStorable_Impl& item = pointer->get_LinkSchema();
          item.put_SchemaParent(this);
          item.put_SchemaID(static_cast<int32_t>(child));
          if (pointer->get_LinkName().isEmpty()) pointer->SetLinkName(name);
          pointer->LoadLinkFromSchema();
          return;
        }
        if (link) {
          // Declared before the open: it takes the stored item and is
          // checked against it.
          if (auto* own = dynamic_cast<Link_Imp*>(link.get())) own->put_IsStatic(true);
        } else {
          WarnStaticModel_(name);
          link = CreateLinkFromSchema_(child, name);
        }
        if (!link) return;
        if (I_SchemaStorable_Impl* part = SchemaPartOf(link.get())) {
          part->put_SchemaID(static_cast<int32_t>(child));
          part->LoadFromSchema();
        }
      },
      &linkIds, WarnLoadFailure);
  uint64_t const next = std::min<uint64_t>(linkIds.get_Next(), std::numeric_limits<int32_t>::max());
  mNextIds[kLink] = std::max(mNextIds[kLink], static_cast<int32_t>(next));
}

ZObjectPtr* Database_imp::PointerOfItem_(uint32_t item, String const& name) {
  Schema_OnSysTables& store = *StoreOf(mSchema.get());
  if (store.GetLong(item, kLinkTypeRow) != kLink_ObjectPtr) return nullptr;
  auto* own = dynamic_cast<Table*>(GetTableByID(store.GetLong(item, kLeftTableRow)).get());
  if (!own) throw xTableError(ERR_TABLE_NOT_FOUND, u"");
  auto* pointer = dynamic_cast<ZObjectPtr*>(
      own->FindFieldByID(static_cast<uint16_t>(store.GetLong(item, kLeftFieldRow))));
  if (!pointer) throw xLinkError(ERR_LINK_ERROR, name.c_str());
  return pointer;
}

smart_ptr<I_Link> Database_imp::CreateLinkFromSchema_(uint32_t item, String const& name) {
  Schema_OnSysTables& store = *StoreOf(mSchema.get());
  int32_t const kind = store.GetLong(item, kLinkTypeRow);
  smart_ptr<I_Table> left = GetTableByID(store.GetLong(item, kLeftTableRow));
  if (!left) throw xTableError(ERR_TABLE_NOT_FOUND, u"");
  if (kind == kLink_ObjectPtr) return nullptr;
  smart_ptr<I_Table> right = GetTableByID(store.GetLong(item, kRightTableRow));
  if (!right) throw xTableError(ERR_TABLE_NOT_FOUND, u"");
  auto const onDeletion = static_cast<EOnDeletion>(store.GetLong(item, kDeletionControlRow));
  if (kind == kLink_RdbLink) {
    // A foreign key: its link names the key table on the left and the
    // table of the referencing field on the right; the constraint is the
    // referencing table's.
    auto const onUpdate = static_cast<EOnUpdate>(store.GetLong(item, kUpdateControlRow));
    auto* keys = dynamic_cast<Table*>(left.get());
    auto* pointers = dynamic_cast<Table*>(right.get());
    I_Field* key =
        keys ? keys->FindFieldByID(static_cast<uint16_t>(store.GetLong(item, kLeftFieldRow))) : nullptr;
    I_Field* pointer =
        pointers ? pointers->FindFieldByID(static_cast<uint16_t>(store.GetLong(item, kRightFieldRow)))
                 : nullptr;
    if (!key || !pointer) throw xLinkError(ERR_LINK_ERROR, name.c_str());
    smart_ptr<I_PropertyContainer> properties = Create_ForeignKey_Properties(
        smart_ptr<I_Unknown>(key), smart_ptr<I_Unknown>(pointer), onDeletion, onUpdate, false);
    // The link keeps no level: a foreign key is made at the field level
    // whichever clause declares it, and comes back so.
    smart_ptr<I_Constraint> constraint = CreateConstraint(
        smart_ptr<I_TableEx>(static_cast<I_TableEx*>(pointers)), name, kConstraint_ForeignKey,
        kConstraintLevel_Column, false, smart_ptr<const I_PropertyContainer>(properties.get()));
    return constraint ? constraint->get_Link() : nullptr;
  }
  // An ordered link's record names the ordered kind: it is made again with
  // its ordered index.
  if (kind != kLink_BinaryLink && kind != kLink_BinaryWithOrderLink) return nullptr;
  bool found = false;
  int32_t const storageKind = store.GetLong(item, kLinkStorageKindRow, &found);
  smart_ptr<I_PropertyContainer> properties =
      Create_Binary_Link_Properties(smart_ptr<I_Unknown>(left.get()), smart_ptr<I_Unknown>(right.get()),
                                    static_cast<uint16_t>(store.GetLong(item, kLeftTypeRow)),
                                    static_cast<uint16_t>(store.GetLong(item, kRightTypeRow)), onDeletion,
                                    static_cast<EStorageType>(store.GetLong(item, kStorageTypeRow)),
                                    static_cast<ELinkStorageKind>(found ? storageKind : 0));
  auto* container = dynamic_cast<PropertyContainer*>(properties.get());
  smart_ptr<I_Link> link = CreateLinkOfKind(name, static_cast<uint32_t>(kind),
                                            smart_ptr<PropertyContainer>(container), kLinkFromSchema, false);
  if (auto* own = dynamic_cast<Link_Imp*>(link.get())) own->put_IsStatic(false);
  return link;
}

}  // namespace tqr
