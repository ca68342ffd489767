// Creating and dropping tables, links and user types: names checked or
// chosen, the effective storage type and temporary objects told apart, the
// storage made or removed, the schema kept in step, the events counted and
// announced. Links come from the link factory.
#include <string>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

constexpr int32_t kMaxNameLength = 128;
// Table classes that make join tables.
constexpr uint32_t kJoinClassFirst = 5;
constexpr uint32_t kJoinClassLast = 6;
// Categories a user may create: unknown, scalar, composite, enumerated and
// collection; the type factory makes only enumerations of them.
constexpr uint32_t kUserCategories[] = {0, 9, 10, 11, 13};

bool IsLetterOrDigit(char16_t unit) {
  if (pzu_isalpha && pzu_isalpha(unit)) return true;
  if (pzu_isdigit && pzu_isdigit(unit)) return true;
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
}

// 1 to 128 UTF-16 units, the first a letter, a digit or '_' (or '#' for a
// client's temporary table).
bool IsIdentifier(String const& name, bool allowHash) {
  int32_t const length = name.length();
  if (length < 1 || length > kMaxNameLength) return false;
  char16_t const first = name.charAt(0);
  return first == u'_' || (allowHash && first == u'#') || IsLetterOrDigit(first);
}

template <class Range>
bool Holds(Range const& range, uint32_t value) {
  for (uint32_t item : range)
    if (item == value) return true;
  return false;
}

I_TableEx* KernelFace(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

}  // namespace

void Database_imp::ThrowIfReadOnly_() const {
  VolumeOnFile* first = mStorage ? mStorage->get_Volume(0) : nullptr;
  if (first && first->get_IsOpen() && first->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

bool Database_imp::NameIsTaken_(String const& name) const {
  return mTables.ByName(name) || mSpecialTables.ByName(name) || mLinks.ByName(name);
}

String Database_imp::ClientTableName_(String const& name) const {
  ClientContext const* context = GetClientContext();
  String full(name);
  full << String(u"_");
  full << context->ConnectionId;
  if (context->ClientHandler) {
    full << String(u"_");
    full << context->ConnectionSerial;
  }
  return full;
}

String Database_imp::UnusedTableName_(ETableKind kind) {
  bool const temporary = kind == kTblTemporary || kind == kTblResultTable;
  // The number is appended again and again, never counted on: table_7,
  // table_77, table_777 ...
  if (temporary) return MakeUniqueTmpTableName(*this, -PeekNextTableID(true));
  String number;
  number << PeekNextTableID(false);
  String name(u"table_");
  name << number;
  while (NameIsTaken_(name)) name << number;
  return name;
}

EStorageType Database_imp::EffectiveStorageType_(EStorageType requested) const {
  if (requested == kStorage_Default || mStorageType == kStorage_RAM) return mStorageType;
  return requested;
}

smart_ptr<I_Table> Database_imp::CreateTableObject(const String& name, ETableKind kind, EStorageType storage,
                                                   uint32_t structure) {
  EStorageType const effective = EffectiveStorageType_(storage);
  // Asked for, not what the structure makes of it: a join table of a
  // permanent request keeps a permanent ID.
  bool const temporary = kind == kTblTemporary || kind == kTblResultTable || effective == kStorage_RAM;
  // A table declared before the schema exists keeps clear of the IDs of the
  // schema's own tables, which name their files.
  if (!mSchema && kind != kTblSystem && mNextIds[kTable] <= kSysItemTableId)
    mNextIds[kTable] = kSysItemTableId + 1;
  int32_t const id = GetNextTableID(temporary);
  bool const join = structure >= kJoinClassFirst && structure <= kJoinClassLast;
  uint32_t const storageKind = join             ? kTableStorage_Join
                               : structure == 0 ? kTableStorage_Separate
                                                : structure;
  ETableKind const made = join ? kTblResultTable : kind == kTblPermanent && temporary ? kTblTemporary : kind;
  // A result table asked for in memory keeps its files there, also in a
  // database on disk; every other table keeps them where its database does.
  EStorageType const placed =
      kind == kTblResultTable && effective == kStorage_RAM ? kStorage_RAM : kStorage_Default;
  Table* const plain = join ? nullptr : new Table(this, name, id, storageKind, made, placed);
  if (plain && effective == kStorage_RAM) plain->MarkAskedInMemory();
  smart_ptr<I_Table> table(static_cast<I_TableEx*>(join ? new Table_Join(this, name, id) : plain));
  // A join table lives in memory for one result: the database knows it as a result table.
  if (join || kind == kTblResultTable) {
    ++mResultTableCount;
    mResultTables.insert(table.get());
  }
  auto* keyed = static_cast<I_EncryptableEx*>(table->QueryInterface(I_EncryptableEx::kInterfaceId));
  // Tables declared in code before the first open are the user's too.
  if (mSchema || made != kTblSystem) {
    // The database's data key reaches the table.
    if (keyed) {
      keyed->put_Encryptors(get_Encryptor(0), get_Encryptor(1));
      AddEncryptionChild(keyed);
    }
    mTables.Add(table);
  } else {
    // The schema's own tables, made while the schema storage is being built:
    // they hold the schema, which is never encrypted.
    if (keyed && keyed->get_EncryptionParent() == static_cast<I_EncryptableEx const*>(this)) {
      RemoveEncryptionChild(keyed);
      keyed->put_EncryptionParent(nullptr);
    }
    mSpecialTables.Add(table);
  }
  return table;
}

smart_ptr<I_Table> Database_imp::NewTableObject() {
  smart_ptr<I_Table> table(static_cast<I_TableEx*>(new Table(this, String(), 0, kTableStorage_Separate)));
  mTables.Add(table);
  return table;
}

smart_ptr<I_TableEx> Database_imp::CreateTableEx(const String& name, ETableKind kind, EStorageType storage,
                                                 uint32_t structure) {
  smart_ptr<I_Table> table = CreateTable(name, kind, storage, structure);
  return smart_ptr<I_TableEx>(KernelFace(table.get()));
}

smart_ptr<I_Table> Database_imp::CreateTable(const String& givenName, ETableKind kind, EStorageType storage,
                                             uint32_t tableClass) {
  StGlobalEngineLock lock;
  if (storage == kStorage_RAM && kind == kTblPermanent) kind = kTblTemporary;
  String name = givenName.isEmpty() ? UnusedTableName_(kind) : givenName;
  bool const clientTable = !name.isEmpty() && name.charAt(0) == u'#';
  if (clientTable) kind = kTblTemporary;
  if ((kind == kTblPermanent || kind == kTblSystem) && storage != kStorage_RAM) ThrowIfReadOnly_();
  if (!IsIdentifier(name, true)) throw xTableError(ERR_TABLE_BAD_NAME, name.c_str());
  // A client's table is looked up, as it is stored, with the client's suffix.
  CheckTableNameIsUnique(*this, name);
  if (clientTable) name = ClientTableName_(name);

  smart_ptr<I_Table> table = CreateTableObject(name, kind, storage, tableClass);
  // A table in memory is temporary; a join table is a result table.
  bool const inMemory = EffectiveStorageType_(storage) == kStorage_RAM;
  if (kind == kTblPermanent && inMemory) kind = kTblTemporary;
  if (tableClass >= kJoinClassFirst && tableClass <= kJoinClassLast) kind = kTblResultTable;

  if (mStorage->get_IsOpen()) {
    smart_ptr<I_Storage> files = KernelFace(table.get())->get_TableStorage();
    try {
      if (files) files->Create();
      // A system table made once the schema exists is stored as the user's are.
      if ((kind == kTblPermanent || kind == kTblSystem) && !inMemory)
        dynamic_cast<Table&>(*table).SaveToSchema(1, 0);
    } catch (...) {
      // A table that could not be made whole leaves nothing behind: neither
      // the files made so far nor the part of its item already written,
      // which the next open would have to skip.
      AbandonCreatedTable_(*table, files.get());
      throw;
    }
    if (mSchema && kind == kTblTemporary) mSchema->IncrementChangeCounter();
    switch (kind) {
      case kTblPermanent:
        mStatistics->Increment(Db_Statistics::kCreateTable);
        PostSchemaChange(kCreateActionType, kTableObjectType, name);
        break;
      case kTblSystem:
        mStatistics->Increment(Db_Statistics::kCreateTableSystem);
        break;
      default:
        mStatistics->Increment(Db_Statistics::kCreateTableTmp);
        break;
    }
  }
  return table;
}

void Database_imp::EnterHeldResultTable(I_TableEx* table) {
  StGlobalEngineLock lock;
  if (!table || !mHeldResultTables.insert(table).second) return;
  ++mResultTableCount;
  mStatistics->Increment(Db_Statistics::kCreateTableTmp);
}

void Database_imp::LeaveHeldResultTable(I_TableEx* table) {
  StGlobalEngineLock lock;
  if (mHeldResultTables.erase(table) == 0) return;
  if (mResultTableCount != 0) --mResultTableCount;
  mStatistics->Increment(Db_Statistics::kDropTableTmp);
}

void Database_imp::AbandonCreatedTable_(I_Table& table, I_Storage* files) {
  // The error that failed the create is the one the caller hears: a second
  // failure here leaves at worst what the create itself would have left.
  try {
    if (auto* own = dynamic_cast<Table*>(&table); own && mSchema) mSchema->RemoveDefinition(*own);
  } catch (xException const&) {
  }
  try {
    if (files) files->ThrowOut();
  } catch (xException const&) {
  }
  mTables.Remove(&table);
  mConstraintNames.ForgetTable(&table);
  if (mResultTables.erase(&table) != 0) --mResultTableCount;
}

void Database_imp::DropTable(smart_ptr<I_Table> table) {
  StGlobalEngineLock lock;
  if (!table) return;
  I_TableEx* kernel = KernelFace(table.get());
  bool const resultTable = mResultTables.count(table.get()) != 0;
  bool const temporary = kernel && kernel->get_IsTemporary();
  bool const system = kernel && kernel->get_IsSystem();
  if (kernel && !temporary && kernel->get_StorageType() != kStorage_RAM) ThrowIfReadOnly_();
  if (auto* own = dynamic_cast<Table*>(table.get())) {
    if (own->get_DependentCount() != 0)
      throw xTableError(ERR_TABLE_IN_USE, table->get_Name().c_str(), u"some cursor");
    if (!own->get_HasNoConsumers())
      throw xTableError(ERR_TABLE_IN_USE, table->get_Name().c_str(), own->get_FirstConsumerName().c_str());
    // A result table kept for the next query over it goes with it.
    own->put_SpareResult(nullptr);
  }
  String const name = SchemaObjectName(table.get());

  // The table's triggers go with it: those in its slots.
  if (kernel) {
    std::vector<smart_ptr<I_Trigger>> attached;
    for (uint16_t event : {kTriggerEvent_Insert, kTriggerEvent_Update, kTriggerEvent_Delete})
      for (TriggeredTime time : {kTriggeredTime_Before, kTriggeredTime_After})
        for (bool forEachRow : {true, false})
          attached.push_back(kernel->get_Trigger(event, time, forEachRow));
    DropTriggers_(attached);
  }
  // The constraints, compound indexes and full-text files go before the
  // files: each leaves the schema and the database's lists, so none
  // outlives its table.
  if (auto* own = dynamic_cast<Table*>(table.get())) {
    own->RemoveConstraintsButPlainIndexes();
    // A link that joins the table to another would keep reaching it from
    // there: such links go too.
    own->DropLinks();
    own->DropCompoundIndexes();
    DropTableFullText(table.get());
    own->RemovePlainIndexesOfGoingTable();
  }
  if (mSchema && (temporary || !kernel) && !resultTable) mSchema->IncrementChangeCounter();
  if (kernel && mStorage->get_IsOpen()) {
    // The table's key-value stores go with it, files and definitions.
    if (auto* own = dynamic_cast<Table*>(table.get())) own->DropKeyValues();
    if (smart_ptr<I_Storage> files = kernel->get_TableStorage()) files->ThrowOut();
  }
  if (auto* own = dynamic_cast<Table*>(table.get()); own && mSchema) mSchema->RemoveDefinition(*own);

  RemoveTable_(table.get());
  if (mResultTables.erase(table.get()) != 0) --mResultTableCount;
  // The database keeps its encryption children by plain pointer: a dropped
  // table must not stay among them.
  if (auto* keyed = static_cast<I_EncryptableEx*>(table->QueryInterface(I_EncryptableEx::kInterfaceId));
      keyed && keyed->get_EncryptionParent() == static_cast<I_EncryptableEx const*>(this)) {
    RemoveEncryptionChild(keyed);
    keyed->put_EncryptionParent(nullptr);
  }
  if (system)
    mStatistics->Increment(Db_Statistics::kDropTableSystem);
  else if (temporary || resultTable)
    mStatistics->Increment(Db_Statistics::kDropTableTmp);
  else
    mStatistics->Increment(Db_Statistics::kDropTable);
  if (!system && !temporary && !resultTable) PostSchemaChange(kDeleteActionType, kTableObjectType, name);
}

// ---- links ----

smart_ptr<I_Link> Database_imp::CreateLinkOfKind(const String& givenName, uint32_t kind,
                                                 smart_ptr<PropertyContainer> properties, uint32_t option,
                                                 bool temporary) {
  EStorageType effective = mStorageType;
  if (smart_ptr<I_Property> storage = properties ? properties->get_Property(u"StorageType") : nullptr) {
    effective = EffectiveStorageType_(static_cast<EStorageType>(storage->get_Long()));
    storage->put_Long(static_cast<int32_t>(effective));
  }
  int32_t const id = GetNextLinkID(temporary || effective == kStorage_RAM);
  String const name = givenName.isEmpty() ? MakeUniqueLinkName(*this, id) : givenName;
  // The factory is told what the caller asked for, not the storage's verdict.
  smart_ptr<I_Link> link =
      MakeLinkOfKind(id, name, static_cast<I_DatabaseEx*>(this), static_cast<int32_t>(kind),
                     smart_ptr<I_PropertyContainer>(properties.get()), option, temporary);
  if (link) AddLink(link);
  return link;
}

smart_ptr<I_Link> Database_imp::CreateLink(String const& name, uint32_t kind,
                                           smart_ptr<PropertyContainer> properties, bool temporary,
                                           uint32_t extra) {
  StGlobalEngineLock lock;
  if (!IsIdentifier(name, false)) throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
  if (!properties) throw xLinkError(ERR_INTERNAL_INVALID_PARAMETER, "Database::CreateLink");
  if (!temporary) ThrowIfReadOnly_();
  CheckLinkNameIsUnique(*this, name);
  smart_ptr<I_Link> link = CreateLinkOfKind(name, kind, properties, extra, temporary);
  if (!link) return link;
  if (mStorage->get_IsOpen()) {
    if (auto* files = static_cast<I_Storage*>(link->QueryInterface(I_Storage::kInterfaceId))) {
      try {
        files->Create();
      } catch (...) {
        mLinks.Remove(link.get());
        throw;
      }
    }
    // A lasting link keeps its definition in the schema, to be made again at open.
    auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(
        static_cast<I_SchemaStorable*>(link->QueryInterface(I_SchemaStorable::kInterfaceId)));
    if (stored && !temporary && stored->get_IsPersistent())
      stored->SaveToSchema(0, 0);
    else if (mSchema && (temporary || SchemaObjectID(link.get()) <= 0))
      mSchema->IncrementChangeCounter();
    mStatistics->Increment(Db_Statistics::kCreateLink);
  }
  PostSchemaChange(kCreateActionType, kLinkObjectType, name);
  return link;
}

void Database_imp::DropLink(smart_ptr<I_Link> link) {
  StGlobalEngineLock lock;
  if (!link) return;
  bool const temporary = SchemaObjectID(link.get()) < 0;
  if (!temporary) ThrowIfReadOnly_();
  String const name = SchemaObjectName(link.get());
  // Its triggers go with it: those in its slots.
  if (auto* own = dynamic_cast<Link_Imp*>(link.get())) {
    std::vector<smart_ptr<I_Trigger>> attached;
    for (uint16_t event : {kLinkTriggerEvent_Link, kLinkTriggerEvent_UnLink})
      for (TriggeredTime time : {kTriggeredTime_Before, kTriggeredTime_After})
        attached.push_back(smart_ptr<I_Trigger>(own->get_Trigger(time, event)));
    DropTriggers_(attached);
  }
  mLinks.Remove(link.get());
  // Its tables forget it (a foreign key's constraint goes with it); the
  // reference held here outlives their entries.
  for (uint32_t side : {1u, 2u}) {
    smart_ptr<I_Table> table = LinkTableOf(*link, side);
    if (I_TableEx* kernel = table ? KernelFace(table.get()) : nullptr) kernel->RemoveLink(link.get());
  }
  if (mStorage->get_IsOpen())
    if (auto* files = static_cast<I_Storage*>(link->QueryInterface(I_Storage::kInterfaceId)))
      files->ThrowOut();
  auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(
      static_cast<I_SchemaStorable*>(link->QueryInterface(I_SchemaStorable::kInterfaceId)));
  // A pointer field answers for its field's item; its link has an item of
  // its own, which is the one that goes here (the table removes the field's).
  if (auto* pointer = dynamic_cast<ZObjectPtr*>(link.get())) stored = &pointer->get_LinkSchema();
  if (mSchema && stored && stored->get_SchemaID() > 0)
    mSchema->RemoveDefinition(*stored);
  else if (mSchema)
    mSchema->IncrementChangeCounter();
  mStatistics->Increment(Db_Statistics::kDropLink);
  PostSchemaChange(kDeleteActionType, kLinkObjectType, name);
}

// ---- user types ----

smart_ptr<I_Type> Database_imp::CreateType(const String& name, uint32_t category) {
  StGlobalEngineLock lock;
  if (!Holds(kUserCategories, category)) throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, name.c_str());
  if (!IsIdentifier(name, false)) throw xTypeError(ERR_TYPE_BAD_NAME, name.c_str());
  ThrowIfReadOnly_();
  CheckTypeNameIsUnique(*this, name);
  auto const& make = GetDatabaseEngines().mMakeType;
  smart_ptr<I_Type> type = make ? make(*this, GetNextTypeID(), category, name) : nullptr;
  if (!type) throw xTypeError(ERR_TYPE_ERROR, name.c_str());
  if (mStorage->get_IsOpen()) {
    AddType(type);
    // A stored type (a user type) writes its item at once.
    if (auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(type.get())) stored->SaveToSchema(0, 0);
  }
  mStatistics->Increment(Db_Statistics::kCreateType);
  return type;
}

void Database_imp::DropType(smart_ptr<I_Type> type) {
  StGlobalEngineLock lock;
  if (!type) return;
  // Of the categories a user may drop only enumerations can be made.
  if (!type->QueryInterface(I_Type_Enumerated::kInterfaceId))
    throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, type->get_TypeName().c_str());
  ThrowIfReadOnly_();
  if (!mTypes.Contains(type.get())) return;
  CheckTypeNotInUse(*type);
  mTypes.Remove(type.get());
  auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(type.get());
  if (mSchema && stored && stored->get_SchemaID() > 0)
    mSchema->RemoveDefinition(*stored);
  else if (mSchema)
    mSchema->IncrementChangeCounter();
  mStatistics->Increment(Db_Statistics::kDropType);
}

}  // namespace tqr
