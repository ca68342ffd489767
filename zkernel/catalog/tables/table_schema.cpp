#include "zkernel/catalog/tables/table_schema.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_item_description.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table_indexes.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace {

// Attribute rows of a table's item and of a field's item.
constexpr uint32_t kTableNameRow = 58;
constexpr uint32_t kTableIdRow = 59;
constexpr uint32_t kTableStructureRow = 60;
constexpr uint32_t kTableKindRow = 64;
constexpr uint32_t kFieldNameRow = 68;
constexpr uint32_t kFieldTypeRow = 69;
constexpr uint32_t kConstraintNameRow = 147;
constexpr uint32_t kConstraintKindRow = 148;
// The database's own item: the first object record.
constexpr int32_t kFirstUserTableId = 3;

uint32_t TypeOf(ESysColumnKind kind) {
  switch (kind) {
    case ESysColumnKind::kLong:
      return kTypeLong;
    case ESysColumnKind::kByte:
      return kTypeByte;
    case ESysColumnKind::kVarChar:
      return kTypeVarChar;
    case ESysColumnKind::kText:
      return kTypeText;
    case ESysColumnKind::kObjectPtr:
      return kTypeObjectPtr;
  }
  TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "unknown system column kind");
}

// A SysValue into the field's value of the current record.
void Assign(I_Value& target, ESysColumnKind kind, SysValue const& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    // A pointer that points nowhere is 0, as the ObjectPtr column keeps it.
    if (kind == ESysColumnKind::kObjectPtr)
      target.put_ULong(0);
    else
      target.put_IsNull(true);
    return;
  }
  if (auto const* number = std::get_if<int64_t>(&value)) {
    if (kind == ESysColumnKind::kObjectPtr)
      target.put_ULong(static_cast<uint32_t>(*number));
    else
      target.put_LLong(*number);
    return;
  }
  // The units go in as they are, with no String made of them on the way.
  std::u16string const& text = std::get<std::u16string>(value);
  target.put_String(text.data(), text.data() + text.size());
}

SysValue FromValue(I_Value const& value, ESysColumnKind kind) {
  if (value.get_IsNull()) return std::monostate{};
  switch (kind) {
    case ESysColumnKind::kObjectPtr:
      return int64_t{value.get_ULong()};
    case ESysColumnKind::kLong:
    case ESysColumnKind::kByte:
      return value.get_LLong();
    default: {
      String const text = value.get_String();
      return std::u16string(text.view());
    }
  }
}

// What the store asks of the database it belongs to.
class DatabaseSchemaHost final : public I_SchemaHost {
 public:
  explicit DatabaseSchemaHost(I_DatabaseEx& database) : mDatabase(database) {}
  bool get_IsReadOnly() const override { return mDatabase.get_IsReadOnly(); }
  // After a rollback from the journal the system tables' indexes are made
  // again before the schema is read through them.
  bool get_NeedsReindex() const override { return mDatabase.get_RolledBack(); }
  void OnSchemaChanged() override { NotifySchemaChanged(mDatabase); }

 private:
  I_DatabaseEx& mDatabase;
};

// Everything the store stands on, kept alive by the store's holders.
struct NativeSchemaParts {
  NativeSchemaParts(I_DatabaseEx& database, smart_ptr<Table> description, smart_ptr<Table> items)
      : host(database),
        descriptionFace(description, [](char16_t const*) -> Table* { return nullptr; }),
        itemFace(items,
                 [table = description.get()](char16_t const* name) -> Table* {
                   return String(name) == table->get_Name() ? table : nullptr;
                 }),
        descriptionAccess(std::make_shared<SysItemDescription>(descriptionFace)),
        itemAccess(std::make_shared<SysItem>(itemFace, descriptionAccess)),
        store(itemAccess, host) {}

  DatabaseSchemaHost host;
  NativeSysTable descriptionFace;
  NativeSysTable itemFace;
  std::shared_ptr<SysItemDescription> descriptionAccess;
  std::shared_ptr<SysItem> itemAccess;
  Schema_OnSysTables store;
};

Field_Imp* AsFieldImp(I_Field* field) {
  return dynamic_cast<Field_Imp*>(field);
}

// The structure stored in a table's item: an item of an older build that
// stored none holds a table of separate records. Join tables are never
// stored, and no other structure has a storage class: such an item is
// refused (and skipped by the loader) rather than read in a wrong layout.
uint32_t StoredStructure(I_DatabaseEx* database, uint32_t schemaId) {
  smart_ptr<I_Schema> schema = database ? database->get_Schema() : nullptr;
  Schema_OnSysTables* store = SysTablesStoreOf(schema.get());
  if (!store) return kTableStorage_Separate;
  bool found = false;
  int32_t const structure = store->GetLong(schemaId, kTableStructureRow, &found);
  if (!found) return kTableStorage_Separate;
  if (structure < static_cast<int32_t>(kTableStorage_Separate) ||
      structure > static_cast<int32_t>(kTableStorage_ArraySet)) {
    std::string const what = "Table structure " + std::to_string(structure);
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
  }
  return static_cast<uint32_t>(structure);
}

// The kind stored in a table's item; a permanent table when none is.
int32_t StoredKind(I_DatabaseEx* database, uint32_t schemaId) {
  smart_ptr<I_Schema> schema = database ? database->get_Schema() : nullptr;
  Schema_OnSysTables* store = SysTablesStoreOf(schema.get());
  bool found = false;
  int32_t const kind = store ? store->GetLong(schemaId, kTableKindRow, &found) : 0;
  return found ? kind : static_cast<int32_t>(kTblPermanent);
}

// A stored item that could not be loaded is skipped; the rest loads.
void WarnLoadFailure(String const& warning) {
  if (gWarningsMode.Get() != 0) LogWarning(warning.getBufferUtf8(), "", true);
}

}  // namespace

// ---- the store's face of a native table

NativeSysTable::NativeSysTable(smart_ptr<Table> table, std::function<Table*(char16_t const*)> others)
    : mTable(std::move(table)), mOthers(std::move(others)) {
  if (!mTable) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no system table");
}

void NativeSysTable::DefineColumns(std::span<SysColumn const> columns) {
  if (!mColumns.empty()) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "system columns defined twice");
  for (SysColumn const& column : columns) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    switch (column.kind) {
      case ESysColumnKind::kVarChar:
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(column.size)));
        break;
      case ESysColumnKind::kText:
        properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(column.size)));
        break;
      case ESysColumnKind::kObjectPtr: {
        Table* target = String(column.target) == mTable->get_Name() ? mTable.get() : mOthers(column.target);
        if (!target) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no target of a system pointer");
        properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(target))));
        properties->Add(
            smart_ptr<I_Property>(new Prop_OnDeletion(static_cast<EOnDeletion>(column.onDeletion))));
        break;
      }
      default:
        break;
    }
    uint16_t flags = 0;
    if (column.flags & kSysColumnNullable) flags |= kFieldFlagNullable;
    if (column.flags & kSysColumnIndexed) flags |= kFieldFlagIndexed;
    if (column.flags & kSysColumnUnique) flags |= kFieldFlagUnique;
    smart_ptr<I_Field> field =
        CreateFieldFromProperties(String(column.name), TypeOf(column.kind), flags, properties, mTable.get());
    Field_Imp* made = AsFieldImp(field.get());
    if (!made) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "system column of another class");
    // The schema's own pointers head the database's list of links, where the
    // look-ups by position expect them.
    if (auto* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kInterfaceId)))
      pointer->RegisterAsLink(false);
    mColumns.push_back(made);
    mKinds.push_back(column.kind);
    mVarChars.push_back(dynamic_cast<ZVarChar*>(made));
    mAlone.push_back(std::make_unique<ArrayOfFields>(1));
    mAlone.back()->AddItem(field);
  }
}

void NativeSysTable::put_StorageEncoding(char16_t const* encoding) {
  StSchemaWriteSuspender const quiet(*mTable);
  mTable->Localizable_Imp::put_StorageEncoding(String(encoding));
}

void NativeSysTable::put_LocaleName(char16_t const* locale) {
  StSchemaWriteSuspender const quiet(*mTable);
  // The database's collation is read from these tables, after they open:
  // their texts keep the locale's own order, which no attribute set above
  // them reaches, or their indexes would hold keys of another order.
  mTable->Localizable_Imp::put_LocaleWithItsDefaults(String(locale));
}

bool NativeSysTable::get_NeedByteSwap() const {
  DbStorage* storage = mTable->get_DbStorage();
  VolumeOnFile* first = storage ? storage->get_Volume(0) : nullptr;
  return first && first->get_NeedByteSwap();
}

bool NativeSysTable::get_IsOpen() const {
  smart_ptr<I_Storage> storage = mTable->get_TableStorage();
  return storage && storage->get_IsOpen();
}

Field_Imp& NativeSysTable::Column(uint32_t column) const {
  if (column >= mColumns.size()) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no such system column");
  return *mColumns[column];
}

void NativeSysTable::Create() {
  mTable->get_TableStorage()->Create();
}

void NativeSysTable::Open() {
  mTable->get_TableStorage()->Open();
}

void NativeSysTable::Flush() {
  if (get_IsOpen()) mTable->get_TableStorage()->Flush();
}

void NativeSysTable::Close() {
  if (get_IsOpen()) mTable->get_TableStorage()->Close();
  mTable->put_RecID(0);
}

uint64_t NativeSysTable::get_Size() const {
  if (!get_IsOpen()) return 0;
  uint64_t size = mTable->get_TableStorage()->get_Size();
  for (Field_Imp* column : mColumns)
    if (smart_ptr<I_FldStorage> storage = column->get_Storage()) size += storage->get_Size();
  return size;
}

bool NativeSysTable::Diagnose() {
  auto* separate = dynamic_cast<TableStorage_Separate*>(mTable->get_TableStorage().get());
  return separate && separate->Diagnose(nullptr);
}

void NativeSysTable::Reindex() {
  for (Field_Imp* column : mColumns)
    if (column->get_Indexed()) column->Reindex();
}

bool NativeSysTable::KeptByTable(Field_Imp const& field) const {
  // With index changes off the table keeps only the unique keys.
  return mTable->get_IndexChanges() ? field.get_Indexed() : field.get_Unique();
}

void NativeSysTable::SyncKey(Field_Imp& field, uint32_t recId, I_Value const* before, I_Value const* now) {
  // The table's own upkeep moved the keys of a field that takes part in its
  // indexes, and a failure of it threw: only a field it leaves out (index
  // changes off) is brought in line here. The check below builds a set of
  // the whole table for each key, whose cost would grow with the square of
  // the records a statement adds.
  if (!field.get_Indexed() || KeptByTable(field)) return;
  smart_ptr<I_FldStorage> storage = field.get_Storage();
  I_Index* index = storage ? storage->get_Index(true) : nullptr;
  if (!index) return;
  uint32_t const physical = mTable->get_PhysicalRecordCount();
  auto holds = [&](I_Value const& value) {
    smart_ptr<BitSet> found = index->FindValue(value, physical);
    return found && found->Include(recId);
  };
  if (before && (!now || before->Compare(*now) != 0) && holds(*before)) index->RemoveKey(*before, recId);
  if (now && !holds(*now)) index->InsertKey(*now, recId);
}

// The schema's records are written for changes of the schema, which no
// failed statement takes back (the files of a dropped column are gone with
// it): a statement that fails after its trigger or function changed a
// table's schema leaves the records as they describe the files.
uint32_t NativeSysTable::AddRecord(std::vector<SysValue> const& values) {
  StChangeJournalPaused const kept;
  if (values.size() != mColumns.size())
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "system record of the wrong width");
  mTable->SetBlank(kValueAccess_ForAdd);
  for (size_t i = 0; i < mColumns.size(); ++i)
    Assign(*mColumns[i]->get_ValueForUpdate(kValueAccess_ForAdd), mKinds[i], values[i]);
  uint32_t const recId = mTable->AddRecord();
  // With index changes on, the table's own upkeep placed every key.
  if (!mTable->get_IndexChanges())
    for (Field_Imp* column : mColumns) SyncKey(*column, recId, nullptr, column->get_Value().get());
  return recId;
}

void NativeSysTable::UpdateValue(uint32_t recId, uint32_t column, SysValue const& value) {
  StChangeJournalPaused const kept;
  Field_Imp& field = Column(column);
  mTable->CheckRecordExists(recId);
  if (!field.get_Indexed() && mKinds[column] != ESysColumnKind::kObjectPtr) {
    // A value column moves no key, links nothing and has no constraint:
    // only it is loaded, for the old value a failed write puts back, and
    // only it is written (an equal value not at all), noted as any update.
    StGlobalEngineLock lock;
    mTable->put_RecIDFields(recId, mAlone[column].get());
    Assign(*field.get_ValueForUpdate(kValueAccess_ForUpdate), mKinds[column], value);
    field.put_IsDirty(true);
    mTable->UpdateFieldOfCurrentRecord(&field, true, true, true);
    return;
  }
  mTable->put_RecID(recId);
  smart_ptr<I_Value> before = field.get_Value()->Clone(true);
  Assign(*field.get_ValueForUpdate(kValueAccess_ForUpdate), mKinds[column], value);
  field.put_IsDirty(true);
  mTable->UpdateRecord(recId);
  SyncKey(field, recId, before.get(), field.get_Value().get());
}

void NativeSysTable::DeleteRecord(uint32_t recId) {
  StChangeJournalPaused const kept;
  mTable->CheckRecordExists(recId);
  mTable->put_RecID(recId);
  std::vector<smart_ptr<I_Value>> keys;
  for (Field_Imp* column : mColumns)
    keys.push_back(column->get_Indexed() ? column->get_Value()->Clone(true) : nullptr);
  mTable->DeleteRecord(recId);
  for (size_t i = 0; i < mColumns.size(); ++i)
    if (keys[i]) SyncKey(*mColumns[i], recId, keys[i].get(), nullptr);
}

void NativeSysTable::DeleteRecords(std::span<uint32_t const> recIds) {
  // A key the table's own deletion leaves is taken out one record at a time.
  if (std::any_of(mColumns.begin(), mColumns.end(),
                  [this](Field_Imp* column) { return column->get_Indexed() && !KeptByTable(*column); })) {
    I_SysTable::DeleteRecords(recIds);
    return;
  }
  StChangeJournalPaused const kept;
  mTable->DeleteRecordsWithTheirDependents(recIds);
}

bool NativeSysTable::get_Exists(uint32_t recId) const {
  return get_IsOpen() && mTable->get_RecordExists(recId);
}

SysValue NativeSysTable::ReadValue(uint32_t recId, uint32_t column) const {
  Field_Imp& field = Column(column);
  if (!get_Exists(recId)) return std::monostate{};
  smart_ptr<I_Value> value = field.get_Value()->Clone(false);
  field.ReadValueInto(recId, *value);
  return FromValue(*value, mKinds[column]);
}

void NativeSysTable::ReadValueAside(uint32_t recId, uint32_t column) const {
  Column(column);
  if (ZVarChar* text = mVarChars[column]) {
    if (get_Exists(recId)) text->ReadValueAside(recId);
    return;
  }
  ReadValue(recId, column);
}

std::vector<uint32_t> NativeSysTable::FindValue(uint32_t column, SysValue const& value) const {
  Field_Imp& field = Column(column);
  if (!get_IsOpen()) return {};
  auto const* number = std::get_if<int64_t>(&value);
  if (!number) {
    // Texts and nulls are looked for record by record: the store asks only for numbers.
    std::vector<uint32_t> found;
    for (uint32_t recId : SelectAllRecords())
      if (ReadValue(recId, column) == value) found.push_back(recId);
    return found;
  }
  smart_ptr<I_Value> wanted = field.get_Value()->Clone(false);
  Assign(*wanted, mKinds[column], value);
  // An index a record change left behind must not bring back a deleted record.
  std::vector<uint32_t> found = Table::IDsOf(field.FindValue(*wanted, nullptr, 0));
  std::erase_if(found, [this](uint32_t recId) { return !mTable->get_RecordExists(recId); });
  return found;
}

std::vector<uint32_t> NativeSysTable::FindInRuns(uint32_t column,
                                                 std::span<std::pair<int64_t, int64_t> const> runs) const {
  Field_Imp& field = Column(column);
  if (!get_IsOpen() || runs.empty()) return {};
  RangeList ranges;
  ranges.reserve(runs.size());
  for (auto const& [first, last] : runs) {
    smart_ptr<I_Value> left = field.get_Value()->Clone(false);
    smart_ptr<I_Value> right = field.get_Value()->Clone(false);
    Assign(*left, mKinds[column], first);
    Assign(*right, mKinds[column], last);
    ranges.push_back(smart_ptr<Range>(new Range(true, left, right, true)));
  }
  smart_ptr<I_Set> set;
  smart_ptr<I_FldStorage> storage = field.get_Indexed() ? field.get_Storage() : nullptr;
  if (I_Index* index = storage ? storage->get_Index(true) : nullptr) {
    try {
      set = smart_ptr<I_Set>(index->FindRanges(ranges, field.get_TablePhysicalRecordCount()));
    } catch (xException const&) {
      // An index that cannot answer (damaged, its build unfinished) leaves
      // the field's search to mend or report it, as every search does.
      set = field.FindRanges(ranges, nullptr, 0);
    }
  } else {
    set = field.FindRanges(ranges, nullptr, 0);
  }
  // An index a record change left behind must not bring back a deleted
  // record. The table's records are read once and met with the found ones,
  // where a dropped table's tens of thousands would be asked for one by one.
  if (auto* bits = ExactCast<BitSet>(set.get())) {
    smart_ptr<I_Set> const records = mTable->SelectAllRecordIDs();
    if (auto const* live = ExactCast<BitSet const>(records.get())) {
      bits->IntersectionInPlace(*live);
      return Table::IDsOf(set);
    }
  }
  std::vector<uint32_t> found = Table::IDsOf(set);
  std::erase_if(found, [this](uint32_t recId) { return !mTable->get_RecordExists(recId); });
  return found;
}

size_t NativeSysTable::CountValue(uint32_t column, SysValue const& value) const {
  Field_Imp& field = Column(column);
  auto const* number = std::get_if<int64_t>(&value);
  smart_ptr<I_FldStorage> storage =
      number && get_IsOpen() && field.get_Indexed() ? field.get_Storage() : nullptr;
  I_Index* index = storage ? storage->get_Index(true) : nullptr;
  if (index) {
    // One value per column serves every count: a walk over a wide table's
    // items counts once a record.
    if (mCounted.size() <= column) mCounted.resize(mColumns.size());
    smart_ptr<I_Value>& wanted = mCounted[column];
    if (!wanted) wanted = field.get_Value()->Clone(false);
    Assign(*wanted, mKinds[column], value);
    try {
      return index->get_KeyRecordCount(*wanted);
    } catch (xException const&) {
      // An index that cannot answer (damaged, its build unfinished) gives no
      // count: the search below mends or reports it as every search does.
    }
  }
  return FindValue(column, value).size();
}

std::vector<uint32_t> NativeSysTable::SelectAllRecords() const {
  if (!get_IsOpen()) return {};
  return Table::IDsOf(mTable->SelectAllRecordIDs());
}

// ---- the store

smart_ptr<I_Schema> MakeSysTablesSchema(I_DatabaseEx& database,
                                        std::vector<smart_ptr<I_Table>>& systemTables) {
  smart_ptr<Table> description(new Table(&database, String(u"sysItemDescription"), kSysItemDescriptionTableId,
                                         kTableStorage_Separate, kTblSystem));
  smart_ptr<Table> items(
      new Table(&database, String(u"sysItem"), kSysItemTableId, kTableStorage_Separate, kTblSystem));
  // The tables are not items of the schema they hold.
  description->put_SchemaWriteSuspended(true);
  items->put_SchemaWriteSuspended(true);
  auto parts = std::make_shared<NativeSchemaParts>(database, description, items);
  systemTables.push_back(smart_ptr<I_Table>(static_cast<I_TableEx*>(description.get())));
  systemTables.push_back(smart_ptr<I_Table>(static_cast<I_TableEx*>(items.get())));
  return smart_ptr<I_Schema>(new SysTablesSchema(std::shared_ptr<Schema_OnSysTables>(parts, &parts->store)));
}

void DetachSysTablesSchema(I_Schema* schema) {
  Schema_OnSysTables* store = SysTablesStoreOf(schema);
  if (!store) return;
  // The host goes whatever closing throws: a schema held on must not ask a database that is gone.
  struct StDetachedHost {
    Schema_OnSysTables& store;
    ~StDetachedHost() { store.DetachHost(); }
  } const detached{*store};
  store->Close();
  store->CloseTables();
}

// ---- the table's item

uint32_t Table::get_SchemaID() const {
  int32_t const id = I_SchemaStorable_Impl::get_SchemaID();
  return id > 0 ? static_cast<uint32_t>(id) : 0;
}

void Table::SaveFieldToSchema(I_Field& field) {
  Field_Imp* stored = AsFieldImp(&field);
  if (!stored || !get_IsStored()) return;
  stored->put_SchemaKind(ESchemaKind::kField);
  stored->put_SchemaParent(this);
  stored->SaveToSchema(0, 0);
}

void Table::RemoveFieldFromSchema(I_Field& field) {
  Field_Imp* stored = AsFieldImp(&field);
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!stored || !schema || !get_IsStored()) return;
  schema->RemoveDefinition(*stored);
}

void Table::StoreDefinition() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if (get_IsTemporary()) {
    schema->IncrementChangeCounter();
    return;
  }
  WriteSchemaInt(kTableIdRow, mId);
  WriteSchemaString(kTableNameRow, mName);
  WriteSchemaInt(kTableKindRow, get_IsSystem() ? kTblSystem : kTblPermanent);
  // The structure chooses the storage class that reads the table's files.
  WriteSchemaInt(kTableStructureRow, static_cast<int64_t>(get_StorageKind()));
  SaveLocalizableSettings(schema);
  for (uint16_t position = 1; position <= get_FieldCount(); ++position)
    if (I_Field* field = get_FieldPtr(position)) SaveFieldToSchema(*field);
}

void Table::LoadDefinition() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  mId = ReadSchemaInt(kTableIdRow);
  mName = ReadSchemaString(kTableNameRow);
  // A damaged item gives no table: its name would name nothing, or another table.
  if (!IsValidSchemaName(mName)) throw xTableError(ERR_TABLE_BAD_NAME, mName.c_str());
  // A system table a database made for itself (its query statistics) stays one.
  if (ReadSchemaInt(kTableKindRow) == kTblSystem) mKind = kTblSystem;
  LoadLocalizableSettings(schema);
  // Before the fields: a table with a key of its own does not give them its database's.
  LoadEncryptionState();
  Schema_OnSysTables* store = SysTablesStoreOf(schema.get());
  if (!store) return;
  uint32_t const item = get_SchemaID();
  // Field IDs name the column files: a skipped field keeps its ID reserved.
  SchemaIdCounter fieldIds;
  fieldIds.Reserve(mFieldIds.get_Next() - 1u);
  // The fields the table was made with (a table kept from before), walked
  // for each item, and those loaded here, found by name: a walk over them
  // too would take the square of the columns of a wide table.
  std::vector<Field_Imp*> declared;
  for (uint16_t position = 1; position <= get_FieldCount(); ++position)
    if (Field_Imp* known = AsFieldImp(get_FieldPtr(position))) declared.push_back(known);
  std::unordered_map<std::u16string, Field_Imp*> loaded;
  LoadChildrenOfKind(
      *store, item, ESchemaKind::kField,
      [&](uint32_t child) {
        String const name = store->GetString(child, kFieldNameRow);
        Field_Imp* known = nullptr;
        for (Field_Imp* field : declared)
          if (field->get_Name() == name) {
            known = field;
            break;
          }
        if (auto const found = loaded.find(std::u16string(name.view())); !known && found != loaded.end())
          known = found->second;
        // Such a field takes its item again.
        if (known) {
          known->put_SchemaKind(ESchemaKind::kField);
          known->put_SchemaID(static_cast<int32_t>(child));
          known->LoadStoredProperties();
          fieldIds.Reserve(known->get_ID());
          return;
        }
        // A table declared in code is expected to declare every stored
        // field; one it lacks is made from its item all the same.
        if (mIsStatic && gWarningsMode.Get() != 0) {
          String text = mName;
          text << String(u".") << name << String(u" was missed in static-way definitions.");
          LogWarning("Static model", text.c_str(), true);
        }
        int32_t const type = store->GetLong(child, kFieldTypeRow);
        smart_ptr<Field_Imp> field = CreateFieldByType(name, static_cast<uint32_t>(type));
        field->put_SchemaKind(ESchemaKind::kField);
        field->put_SchemaID(static_cast<int32_t>(child));
        field->AttachToTable(static_cast<I_TableEx*>(this));
        try {
          field->LoadFromSchema();
        } catch (...) {
          UnregisterField(field.get());
          throw;
        }
        // As when it was made: the table keeps its formulas in step with the
        // fields they read (drops, conversions, locale changes).
        if (field->get_IsMethod() && field->get_Type() != kTypeRecID && field->get_Type() != kTypeOID)
          AddCalculatedField(smart_ptr<I_Field>(field.get()));
        fieldIds.Reserve(field->get_ID());
        loaded.try_emplace(std::u16string(field->get_Name().view()), field.get());
      },
      &fieldIds, WarnSkippedItem);
  uint64_t const next = std::min<uint64_t>(fieldIds.get_Next(), FieldIdCounter::kExhausted);
  mFieldIds.put_Next(static_cast<uint16_t>(std::max<uint64_t>(next, mFieldIds.get_Next())));
  LoadKeyValues();
  smart_ptr<I_Storage> storage = get_TableStorage();
  if (!storage) return;
  if (storage->get_IsOpen()) storage->Close();
  // A table the schema names keeps its files in the volumes from its
  // creation on: without them (a damaged file table) it is damaged, not
  // new, and made anew it would hide its rows for good and show none.
  if (storage->get_Exists())
    storage->Open();
  else if (KeepsFilesInVolumes() || HasColumnFiles())
    throw xTableError(ERR_TABLE_FILES_MISSING, mName.c_str());
  else
    storage->Create();
  // Fields load in the order of their stored items, which a conversion
  // renews: each field's own index keeps its place among the columns.
  mRecord->SortFields();
  // Constraints and compound indexes build on the fields' open columns;
  // foreign keys come back with their links, after every table. A compound
  // index brings its constraint, which its stored item then finds by name.
  LoadCompoundIndexItems(*store, item);
  LoadConstraintItems(*store, item);
  ListLoadedConstraintsInItemOrder();
  CreateFlagConstraintsOfFields();
  RebuildConstraintMatrix();
}

bool Table::KeepsFilesInVolumes() const {
  // The record bitmap of a table of separate records is there from its
  // creation on; other structures make their stores as they open.
  auto const* storage = dynamic_cast<TableStorage_Separate const*>(mStorage.get());
  if (!storage || get_IsTemporary()) return false;
  if (storage->get_StorageType() != kStorage_Disk) return false;
  smart_ptr<I_File> file = storage->MakeFile(kFileColumn, 0);
  return file && file->QueryInterface(I_File_Embedded::kInterfaceId);
}

bool Table::HasColumnFiles() const {
  auto const* storage = dynamic_cast<TableStorage_Imp const*>(mStorage.get());
  if (!storage) return false;
  for (uint16_t position = 1; position <= get_FieldCount(); ++position) {
    I_Field* field = get_FieldPtr(position);
    if (!field || field->get_IsMethod()) continue;
    if (smart_ptr<I_File> file = storage->MakeFile(kFileColumn, field->get_ID()); file && file->get_Exists())
      return true;
  }
  return false;
}

void Table::LoadConstraintItems(Schema_OnSysTables const& store, uint32_t item) {
  LoadChildrenOfKind(
      store, item, ESchemaKind::kConstraint,
      [&](uint32_t child) {
        String const name = store.GetString(child, kConstraintNameRow);
        smart_ptr<I_Constraint> constraint;
        try {
          constraint = LoadConstraint(static_cast<int32_t>(child), name);
        } catch (xException const&) {
          // A check may call a stored function, which is typed after every
          // table: it is tried again then (LoadDeferredChecks).
          if (store.GetLong(child, kConstraintKindRow) != kConstraint_Check) throw;
          mDeferredChecks.emplace_back(static_cast<int32_t>(child), name);
          return;
        }
        AdoptConstraintItem(constraint.get(), static_cast<int32_t>(child));
      },
      nullptr, WarnLoadFailure);
}

void Table::AdoptConstraintItem(I_Constraint* constraint, int32_t itemID) {
  // A constraint of the table's declaration, or one made anew: either way it
  // now answers for the item, so that dropping it removes it.
  auto* part = dynamic_cast<I_SchemaStorable_Impl*>(constraint);
  if (!part) return;
  part->put_SchemaParent(this);
  part->put_SchemaID(itemID);
  // The user's properties are stored under the item, not in the definition
  // the constraint was made from.
  part->LoadStoredProperties();
}

void Table::LoadDeferredChecks() {
  if (mDeferredChecks.empty()) return;
  std::vector<std::pair<int32_t, String>> const waiting = std::move(mDeferredChecks);
  mDeferredChecks.clear();
  for (auto const& [itemID, name] : waiting) {
    try {
      smart_ptr<I_Constraint> constraint = LoadConstraint(itemID, name);
      AdoptConstraintItem(constraint.get(), itemID);
    } catch (xException const& error) {
      String text(u"Exception caught during read of system tables.\n");
      text += String(error.what());
      WarnLoadFailure(text);
    }
  }
  // Made last, each takes its place among the checks that its item gives.
  ListLoadedConstraintsInItemOrder();
}

void Table::LoadCompoundIndexItems(Schema_OnSysTables const& store, uint32_t item) {
  uint32_t stored = 0;
  LoadChildrenOfKind(
      store, item, ESchemaKind::kCompoundIndex,
      [&](uint32_t child) {
        ++stored;
        String const name = store.GetString(child, kCompoundIndexProp_Name);
        for (uint32_t position = 1; position <= get_CompoundIndexCount(); ++position) {
          auto* known = dynamic_cast<Index_Imp*>(get_CompoundIndex(position).get());
          if (!known || known->get_Name() != name) continue;
          // Kept from before the database closed: it takes its item again.
          if (auto* part = dynamic_cast<I_SchemaStorable_Impl*>(known->get_SchemaStorable()))
            part->put_SchemaID(static_cast<int32_t>(child));
          return;
        }
        LoadCompoundIndex(static_cast<int32_t>(child));
      },
      nullptr, WarnLoadFailure);
  mStoredCompoundIndexes = std::max(mStoredCompoundIndexes, stored);
}

smart_ptr<Table> Table::LoadFromItem(I_DatabaseEx* database, uint32_t schemaId, int32_t id) {
  // The storage names its files by the table ID from the start, and its
  // class follows the stored structure.
  uint32_t const structure = StoredStructure(database, schemaId);
  smart_ptr<Table> table(new Table(database, String(), id, structure));
  // A table of the system kind keeps its files in the volume it made them
  // in, beside the schema's; one whose files an earlier open made in a
  // user table's place, where they hold its later rows, keeps those.
  if (StoredKind(database, schemaId) == kTblSystem) {
    smart_ptr<I_Storage> kept = table->get_TableStorage();
    if (!kept || !kept->get_Exists())
      table = smart_ptr<Table>(new Table(database, String(), id, structure, kTblSystem));
  }
  // Made by the open from its item, not declared in code.
  table->put_IsStatic(false);
  table->put_SchemaID(static_cast<int32_t>(schemaId));
  table->LoadFromSchema();
  return table;
}

uint64_t LoadStoredTables(I_DatabaseEx& database, I_Schema& schema,
                          std::function<Table*(String const& name)> const& existing,
                          std::function<void(smart_ptr<Table>)> const& add) {
  SchemaIdCounter tableIds;
  tableIds.Reserve(kFirstUserTableId - 1);
  Schema_OnSysTables* store = SysTablesStoreOf(&schema);
  if (!store) return tableIds.get_Next();
  // Two items of one ID or one name would share files or hide each other:
  // the later one is damaged.
  std::set<int32_t> ids;
  std::set<Table const*> loaded;
  // Skipped, a table whose files are gone would vanish from the database
  // without a word, and a dump of it would leave it out: the open fails.
  std::exception_ptr lost;
  LoadChildrenOfKind(
      *store, kDatabaseItem, ESchemaKind::kTable,
      [&](uint32_t child) {
        try {
          int32_t const id = store->GetLong(child, kTableIdRow);
          if (id < kFirstUserTableId)
            throw xTableError(ERR_TABLE_ERROR, "a stored table has the ID of a system table");
          if (!ids.insert(id).second) throw xTableError(ERR_TABLE_ERROR, "two stored tables have one ID");
          if (Table* known = existing(store->GetString(child, kTableNameRow))) {
            if (!loaded.insert(known).second)
              throw xTableError(ERR_TABLE_ERROR, "two stored tables have one name");
            known->put_SchemaID(static_cast<int32_t>(child));
            known->LoadFromSchema();
            return;
          }
          smart_ptr<Table> table = Table::LoadFromItem(&database, child, id);
          loaded.insert(table.get());
          add(table);
        } catch (xTableError const& error) {
          if (error.get_ErrorCode() != ERR_TABLE_FILES_MISSING) throw;
          if (!lost) lost = std::current_exception();
        }
      },
      &tableIds, WarnSkippedItem);
  if (lost) std::rethrow_exception(lost);
  return tableIds.get_Next();
}

void Table::OnLocaleChanged() {
  bool const open = mDatabase && mDatabase->get_IsOpen();
  for (smart_ptr<I_Field> const& field : mCalculated) {
    auto* stored = dynamic_cast<Field_Imp*>(field.get());
    if (!stored) continue;
    // A text field whose order the change moved hears of it itself, and
    // compiles its formula then.
    auto* text = static_cast<I_Localizable*>(stored->QueryInterface(kIID_Localizable));
    auto* follower = dynamic_cast<Localizable_Imp*>(text);
    if (open && follower && follower->get_HearsOfChangeOf(this)) continue;
    // Values loaded under the old collation are not reused.
    stored->CompileMethodAgain();
  }
}

void Table::StoreName(String const& name) {
  // A table without an item yet writes its name with the whole definition.
  if (get_IsTemporary() || get_SchemaID() == 0 || !get_IsStored()) return;
  WriteSchemaString(kTableNameRow, name);
}

}  // namespace tqr
