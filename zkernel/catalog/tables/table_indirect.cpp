#include "zkernel/catalog/tables/table_indirect.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/sorting/sort_first_rows.h"
#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/access/sorting/table_sorter.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/tables/expression_column.h"
#include "zkernel/catalog/tables/field_sort_source.h"
#include "zkernel/catalog/tables/indirect_rows.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/memory_column.h"
#include "zkernel/catalog/tables/proxy_field.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

namespace {

// A table of the plain kind, not of a kind derived from it. The table is
// named by a reference: a handle's dereference inside typeid would be a call.
bool IsPlainTable(Table const& table) {
  return typeid(table) == typeid(Table);
}

I_FieldEx* AsFieldEx(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

uint16_t FieldFlags(I_Field* field) {
  I_FieldEx* fieldEx = AsFieldEx(field);
  smart_ptr<I_FldStorage> storage = fieldEx ? fieldEx->get_Storage() : nullptr;
  return storage ? storage->get_Flags() : uint16_t{0};
}

[[noreturn]] void ThrowNoRecord(String const& tableName) {
  throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::string("0"), std::string(tableName.getBufferUtf8()));
}

// The RecID or OID of the record that one joined table has in a join row,
// NULL where the row has none. It reads the row itself, as a column over
// the whole row does, so that a sort reads the same value as the row.
class JoinedRecordIdMethod final : public IdColumnMethod {
 public:
  JoinedRecordIdMethod(smart_ptr<TableStorage_Join_Array> rows, uint32_t table, bool oid, I_Table* source)
      : IdColumnMethod(oid), mRows(std::move(rows)), mTable(table), mSource(source) {}

  void CalculateValue(uint32_t row, I_Value& value) override {
    uint32_t const recID = row >= 1 && row <= mRows->get_RecordCount() && mTable <= mRows->get_TableCount()
                               ? mRows->get_RowItem(row - 1, mTable - 1)
                               : 0;
    if (recID == 0) {
      value.put_IsNull(true);
      return;
    }
    if (!mOID) {
      value.put_ULong(recID);
      return;
    }
    auto* source = mSource ? static_cast<I_TableEx*>(mSource->QueryInterface(kIID_TableEx)) : nullptr;
    value.put_LLong(MakeOID(source ? source->get_ID() : 0, recID));
  }

 private:
  smart_ptr<TableStorage_Join_Array> mRows;
  uint32_t mTable;
  // Not counted: the join holds its tables.
  I_Table* mSource;
};

smart_ptr<ArraySet> ToArray(I_Set const* set) {
  // The two kinds of set copy their ids in bulk, in the order a walk gives them.
  if (set && set->get_Kind() == kArraySetKind)
    return smart_ptr<ArraySet>(new ArraySet(static_cast<ArraySet const&>(*set)));
  smart_ptr<ArraySet> items(new ArraySet(set ? set->get_Count() : 0));
  if (!set) return items;
  if (set->get_Kind() == kBitSetKind) {
    items->AppendBitSetPositions(static_cast<BitSet const&>(*set));
    return items;
  }
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) items->Append(**walk);
  return items;
}

int CompareWithNull(I_Value const& a, I_Value const& b) {
  bool const nullA = a.get_IsNull(), nullB = b.get_IsNull();
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  return a.Compare(b);
}

}  // namespace

uint32_t ResultColumnType(uint32_t type) {
  switch (type) {
    case kTypeRecID:
    case kTypeObjectPtr:
      return kTypeULong;
    case kTypeOID:
      return kTypeLLong;
    case kTypeEnum8:
    case kTypeEnum16:
      return kTypeUShort;
    default:
      return type;
  }
}

LimitRange ComputeLimitRange(uint32_t count, uint32_t limit, uint32_t offset) {
  if (limit == 0 || offset >= count) return {};
  uint64_t const last = std::min<uint64_t>(uint64_t{offset} + limit, count);
  return {offset + 1, static_cast<uint32_t>(last)};
}

Table_Indirect::Table_Indirect(smart_ptr<Table> base, String name, int32_t id, uint32_t storageKind)
    : Table(base ? base->get_DatabaseEx() : nullptr, std::move(name), id, storageKind, kTblResultTable),
      mBase(std::move(base)) {
  if (!mBase) throw xTableError(ERR_TABLE_ERROR, "an indirect table needs a base table");
  if (storageKind != kTableStorage_ArraySet && storageKind != kTableStorage_BitSet &&
      storageKind != kTableStorage_Join)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table over this storage kind");
  StGlobalEngineLock lock;
  mBase->RegisterDependent(true);
  mBaseJoin = JoinOf(*mBase);
  if (storageKind == kTableStorage_Join) {
    smart_ptr<I_Storage> joinStorage = mBase->get_Storage();
    mJoinStorage = dynamic_cast<TableStorage_Join_Array*>(joinStorage.get());
    if (!mJoinStorage) {
      mBase->RegisterDependent(false);
      throw xTableError(ERR_TABLE_ERROR, "the base of a join table has no join storage");
    }
    put_Storage(joinStorage);
    mJoin = true;
    mJoinRowsChanges = RowsChanges();
  } else {
    mRowList = IndirectRows::Over(get_Storage());
  }
  // Its columns are made from the tables as they are now.
  mColumnsCheckedSchema = SchemaStamp();
}

Table_Indirect::~Table_Indirect() {
  StGlobalEngineLock lock;
  // After its database went, the base may be gone with it.
  if (mBase && !mDatabaseGone) mBase->RegisterDependent(false);
  mProxies.clear();
  mRecIDColumns.clear();
  // The columns go before the base: proxies share the base columns' storage.
  if (Record_Imp* record = get_Record()) record->DropNames();
  while (get_FieldCount() > 0) UnregisterField(get_FieldPtr(get_FieldCount()));
  mResolver = nullptr;
  mFilter = nullptr;
  mJoinStorage = nullptr;
  mRowList = nullptr;
  mSortOrder = nullptr;
  mBase = nullptr;
}

// ---- replaced operations

const String& Table_Indirect::get_Name() const {
  static String const kEmpty;
  StGlobalEngineLock lock;
  return mBase ? mBase->get_Name() : kEmpty;
}

bool Table_Indirect::get_IsTemporary() const {
  StGlobalEngineLock lock;
  return mBase && mBase->get_IsTemporary();
}

uint32_t Table_Indirect::get_PhysicalRecordCount() const {
  StGlobalEngineLock lock;
  // Asked at every step of a walk: a plain base answers without the
  // virtual call.
  if (!mBase) return 0;
  return IsPlainTable(*mBase) ? mBase->Table::get_PhysicalRecordCount() : mBase->get_PhysicalRecordCount();
}

uint32_t Table_Indirect::get_RecordCount() const {
  return RowCount();
}

uint32_t Table_Indirect::RowCount() const {
  if (mJoin) return mJoinStorage ? mJoinStorage->get_RecordCount() : 0;
  return mRowList ? mRowList->get_Count() : 0;
}

uint32_t Table_Indirect::get_RecID() const {
  StGlobalEngineLock lock;
  if (mJoin) return get_Record()->get_RecID();
  if (!mRowList || get_Record()->get_RecID() == 0) return 0;
  return mRowList->get_RecIDAt(mRowList->get_Position());
}

uint32_t Table_Indirect::get_CurrentRow() const {
  if (get_Record()->get_RecID() == 0) return 0;
  if (mJoin) return mOrderMap ? mMapPosition : get_Record()->get_RecID();
  return mRowList ? mRowList->get_Position() : 0;
}

uint32_t Table_Indirect::RowRecID(uint32_t row) const {
  if (row == 0) return get_RecID();
  if (mJoin) {
    // Rows are map positions once a sort made an order map.
    if (mOrderMap) return row <= mOrderMap->get_Count() ? (*mOrderMap)(row) : 0;
    return row <= RowCount() ? row : 0;
  }
  return mRowList ? mRowList->get_RecIDAt(row) : 0;
}

std::vector<uint32_t> Table_Indirect::get_Rows() const {
  StGlobalEngineLock lock;
  std::vector<uint32_t> rows;
  if (mJoin) {
    if (mOrderMap)
      rows.assign(mOrderMap->begin(), mOrderMap->end());
    else
      for (uint32_t row = 1; row <= RowCount(); ++row) rows.push_back(row);
    return rows;
  }
  if (smart_ptr<ArraySet> items = mRowList ? mRowList->get_Items() : nullptr)
    rows.assign(items->begin(), items->end());
  return rows;
}

bool Table_Indirect::SetListPosition(uint32_t position) {
  uint32_t const recID = mRowList ? mRowList->GoTo(position) : 0;
  return SetCurrent(recID);
}

bool Table_Indirect::SetJoinRow(uint32_t row) {
  if (row == 0 || row > RowCount()) return SetCurrent(0);
  mJoinStorage->GoToRecordID(row);
  return SetCurrent(row);
}

bool Table_Indirect::put_RecID(uint32_t row) {
  StGlobalEngineLock lock;
  if (row == 0) return SetCurrent(0);
  if (mJoin) {
    if (mOrderMap) {
      if (row > mOrderMap->get_Count()) return false;
      mMapPosition = row;
      return SetJoinRow((*mOrderMap)(row));
    }
    if (row > RowCount()) return false;
    return SetJoinRow(row);
  }
  if (row > RowCount()) return false;
  return SetListPosition(row);
}

bool Table_Indirect::FirstRecord() {
  StGlobalEngineLock lock;
  if (mJoin && mOrderMap) {
    if (mOrderMap->get_Count() == 0) {
      mMapPosition = 0;
      return SetCurrent(0);
    }
    mMapPosition = 1;
    return SetJoinRow((*mOrderMap)(1));
  }
  if (mJoin) return SetJoinRow(RowCount() == 0 ? 0 : 1);
  uint32_t const first = mRowList ? mRowList->First() : 0;
  // A cursor loads its first row when it opens, and its reader asks for the
  // first row again: the load is not repeated while it is still true.
  if (first != 0 && HoldsLoaded(first)) return true;
  return SetCurrent(first);
}

bool ShowsColumnGone(I_Field& column) {
  auto* shown = static_cast<I_FieldEx*>(column.QueryInterface(I_FieldEx::kInterfaceId));
  if (!shown) return false;
  smart_ptr<I_FieldEx> owner = shown->get_StorageOwner();
  // A copy whose column has no owner any more shows a column that went with
  // its field.
  if (!owner) {
    auto const* copy = dynamic_cast<Field_Imp const*>(shown);
    return copy && copy->get_IsClone();
  }
  if (owner.get() == shown) return false;
  uint32_t const type = owner->get_Type();
  // Record and object ids are no columns of the table's list.
  if (type == kTypeRecID || type == kTypeOID) return false;
  I_Table* table = owner->get_TablePtr();
  if (!table) return true;
  // Each column of a cursor asks once: the buffer's set of its fields
  // answers, where a walk of them all made a result of thousands of columns
  // quadratic. A field it does not hold is settled by the walk.
  auto* tableEx = static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx));
  if (Record_Imp const* record = tableEx ? tableEx->get_Record() : nullptr;
      record && record->Holds(static_cast<I_Field*>(owner.get())))
    return false;
  for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
    if (smart_ptr<I_Field> field = table->get_Field(i);
        field && field->QueryInterface(I_FieldEx::kInterfaceId) == static_cast<void*>(owner.get()))
      return false;
  return true;
}

smart_ptr<I_Field> FirstColumnGone(I_Table& table) {
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    if (smart_ptr<I_Field> column = table.get_Field(i); column && ShowsColumnGone(*column)) return column;
  return nullptr;
}

uint64_t Table_Indirect::CheckColumnsStillShown() {
  uint64_t const stamp = SchemaStamp();
  if (stamp == mColumnsCheckedSchema) return stamp;
  if (smart_ptr<I_Field> column = FirstColumnGone(*this)) {
    String what(u"Reading a row after a change of its column ");
    what << column->get_Name();
    String const instead(u"the query run again");
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_ADV, what.c_str(), instead.c_str());
  }
  mColumnsCheckedSchema = stamp;
  return stamp;
}

uint64_t Table_Indirect::SchemaStamp() const {
  return SchemaStampOf(*mBase);
}

Table_Join const* Table_Indirect::JoinOf(Table const& base) {
  // An ordinary base, the common one, is no join: no cast is needed.
  return typeid(base) == typeid(Table) ? nullptr : dynamic_cast<Table_Join const*>(&base);
}

uint64_t Table_Indirect::RowsChanges() const {
  uint64_t changes = mBase->get_DataChanges();
  if (!mBaseJoin) return changes;
  for (uint32_t i = 1; i <= mBaseJoin->get_SourceCount(); ++i)
    if (Table const* source = mBaseJoin->get_SourceTable(i)) changes += source->get_DataChanges();
  return changes;
}

uint64_t Table_Indirect::SchemaStampOf(Table const& base) {
  I_DatabaseEx* database = base.get_DatabaseEx();
  return database ? database->get_SchemaChangesCounter(true) : 0;
}

bool Table_Indirect::HoldsLoaded(uint32_t recID) const {
  if (mLoadedRecID != recID || get_Record()->get_RecID() != recID || get_ForceRead() ||
      mBase->get_ForceRead() || mBase->get_IsIndirect() || !get_CalculatedFields().empty() ||
      mBase->get_DataChanges() != mLoadedChanges || SchemaStamp() != mLoadedSchema)
    return false;
  if (HasDirtyField()) return false;
  // A key taken away since the load refuses the record as the load would.
  mBase->ThrowIfNoValidKey();
  ThrowIfNoValidKey();
  return true;
}

bool Table_Indirect::LastRecord() {
  StGlobalEngineLock lock;
  if (mJoin && mOrderMap) {
    mMapPosition = mOrderMap->get_Count();
    if (mMapPosition == 0) return SetCurrent(0);
    return SetJoinRow((*mOrderMap)(mMapPosition));
  }
  if (mJoin) return SetJoinRow(RowCount());
  return SetCurrent(mRowList ? mRowList->Last() : 0);
}

bool Table_Indirect::NextRecord() {
  StGlobalEngineLock lock;
  if (mJoin && mOrderMap) {
    if (mMapPosition + 1 > mOrderMap->get_Count()) return false;
    ++mMapPosition;
    return SetJoinRow((*mOrderMap)(mMapPosition));
  }
  if (mJoin) {
    uint32_t const row = get_Record()->get_RecID();
    if (row == 0 || row >= RowCount()) return false;
    return SetJoinRow(row + 1);
  }
  uint32_t const current = get_Record()->get_RecID();
  if (current == 0 || !mRowList) return false;
  // Rows that are records of the base, which has not changed since, lie
  // within its records: the count of them is asked only otherwise.
  bool const rowsExist = mRowsExist && RowsChanges() == mRowsExistChanges;
  if (!rowsExist && current > get_PhysicalRecordCount()) return false;
  uint32_t const next = mRowList->Next();
  return next != 0 && SetCurrent(next);
}

bool Table_Indirect::PrevRecord() {
  StGlobalEngineLock lock;
  if (mJoin && mOrderMap) {
    if (mMapPosition <= 1) return false;
    --mMapPosition;
    return SetJoinRow((*mOrderMap)(mMapPosition));
  }
  if (mJoin) {
    uint32_t const row = get_Record()->get_RecID();
    if (row <= 1) return false;
    return SetJoinRow(row - 1);
  }
  if (get_Record()->get_RecID() == 0 || !mRowList) return false;
  uint32_t const prev = mRowList->Prev();
  return prev != 0 && SetCurrent(prev);
}

void Table_Indirect::CheckRecordExists(uint32_t recID) const {
  if (mBase) mBase->CheckRecordExists(recID);
}

void Table_Indirect::LoadCurrentRecord() {
  uint32_t const current = get_Record()->get_RecID();
  if (current == 0) return;
  uint64_t const schema = CheckColumnsStillShown();
  // The rows are the base's records: without the base's key they are not
  // read, whatever key this table was given.
  if (mBase) mBase->ThrowIfNoValidKey();
  if (mJoin) {
    ThrowIfNoValidKey();
    // A row whose record of one of the tables went since is gone too.
    if (RowsChanges() != mJoinRowsChanges) mBase->CheckRecordExists(current);
    // A column of joined table c reads the record the row holds for c; a
    // row that holds none there reads NULL.
    uint16_t const columns = get_FieldCount();
    for (uint16_t i = 1; i <= columns; ++i) {
      I_FieldEx* field = FieldEx(i);
      if (!field) continue;
      int32_t const column = field->get_JoinColumnIndex();
      if (column <= 0) {
        field->ReadValue(current);
        continue;
      }
      uint32_t const recID = static_cast<uint32_t>(column) <= mJoinStorage->get_TableCount()
                                 ? mJoinStorage->get_RowItem(current - 1, static_cast<uint32_t>(column) - 1)
                                 : 0;
      if (recID == 0) {
        // NULL in the buffer only: the column shares the joined table's
        // storage, whose record of this row's number is another record.
        field->put_IsNull(true, kValueAccess_ForUpdate);
        field->put_IsDirty(false);
      } else {
        field->ReadValue(recID);
      }
    }
    return;
  }
  mLoadedRecID = 0;
  if (!mRowsExist || RowsChanges() != mRowsExistChanges) CheckRecordExists(current);
  // The table's own check, then the columns read the base record.
  Table::LoadCurrentRecord();
  // Only FirstRecord asks what was loaded: the other rows keep no stamps.
  if (mRowList && mRowList->get_Position() == 1) {
    mLoadedRecID = current;
    mLoadedChanges = mBase->get_DataChanges();
    // As checked before the load: a change of the schema while it ran
    // makes the next first row load again.
    mLoadedSchema = schema;
  }
}

// ---- columns

smart_ptr<I_Field> Table_Indirect::CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                               smart_ptr<I_PropertyContainer> options) {
  StGlobalEngineLock lock;
  smart_ptr<I_Field> baseColumn = mBase->CreateField(name, typeCode, flags, std::move(options));
  return MirrorField(baseColumn.get(), String());
}

void Table_Indirect::DropField(smart_ptr<I_Field> dropped) {
  StGlobalEngineLock lock;
  I_Field* column = dropped.get();
  if (!column) return;
  if (mBase) {
    String const name = column->get_Name();
    for (uint16_t i = 1; i <= mBase->get_FieldCount(); ++i) {
      I_Field* baseColumn = mBase->get_FieldPtr(i);
      if (baseColumn && baseColumn->get_Name() == name) {
        mBase->DropField(smart_ptr<I_Field>(baseColumn));
        break;
      }
    }
  }
  std::erase_if(mRecIDColumns, [column](smart_ptr<I_Field> const& known) { return known.get() == column; });
  std::erase_if(mProxies, [column](Proxy const& proxy) { return proxy.column.get() == column; });
  UnregisterField(column);
}

bool Table_Indirect::IsCalculated(I_Field const* column) const {
  for (auto const& calculated : get_CalculatedFields())
    if (calculated.get() == column) return true;
  return false;
}

I_Field* Table_Indirect::get_BaseFieldOf(I_Field const* column) const {
  for (Proxy const& proxy : mProxies)
    if (proxy.column.get() == column) return proxy.base.get();
  return nullptr;
}

smart_ptr<I_Field> Table_Indirect::MirrorField(I_Field* field, String const& name) {
  StGlobalEngineLock lock;
  smart_ptr<I_Field> column = CreateProxyField(field, this);
  // A select list names most columns as their base does: the copy has
  // that name already, and a rename would index it once more.
  if (!name.isEmpty() && name != column->get_Name()) column->put_Name(name);
  uint32_t const type = column->get_Type();
  if (column->get_IsMethod() && type != kRecIDType && type != kOIDType)
    AddCalculatedField(column);
  else
    // Less the reference this function holds.
    mProxies.push_back({column, smart_ptr<I_Field>(field), column->get_RefsCount() - 1});
  if (FieldFlags(column.get()) & kFieldFlagRecIDMethod) mRecIDColumns.push_back(column);
  return column;
}

// ---- sharing between runs

uint64_t Table_Indirect::ParkingStamp() const {
  // The base must be a table of the plain kind stored on disk: the schema
  // count of a database on disk moves with every change of its fields, and
  // such a table drops the spare before its own parts go.
  if (mJoin || mDatabaseGone || !mBase || !mRowList || !IsPlainTable(*mBase) || mBase->get_IsStatic() ||
      mBase->get_IsTemporary())
    return 0;
  uint16_t const count = get_FieldCount();
  if (!get_CalculatedFields().empty() || !mRecIDColumns.empty() || count != mProxies.size()) return 0;
  for (uint16_t i = 1; i <= count; ++i) {
    Proxy const& proxy = mProxies[i - 1u];
    if (get_FieldPtr(i) != proxy.column.get() || proxy.column->get_RefsCount() != proxy.ownRefs) return 0;
  }
  I_DatabaseEx* database = mBase->get_DatabaseEx();
  DbStorage* files = database ? database->get_Storage() : nullptr;
  if (!files || files->get_IsInMemory()) return 0;
  return database->get_SchemaChangesCounter(true);
}

bool Table_Indirect::ShowsExactly(std::span<ShownColumn const> columns) const {
  if (columns.size() != mProxies.size() || get_FieldCount() != mProxies.size()) return false;
  for (size_t i = 0; i < columns.size(); ++i) {
    Proxy const& proxy = mProxies[i];
    if (proxy.base.get() != columns[i].field) return false;
    // An empty view is an empty name, read without a call of its own.
    std::u16string_view wanted = columns[i].name.view();
    if (wanted.empty()) wanted = columns[i].field->get_Name().view();
    // Equal units, as an equal comparison means, without the ordering call.
    if (proxy.column->get_Name().view() != wanted) return false;
  }
  return true;
}

void Table_Indirect::Park(smart_ptr<Table_Indirect> table) {
  StGlobalEngineLock lock;
  // Held by `table` alone: no cursor, query or client reads it any more.
  if (!table || table->get_RefsCount() != 1) return;
  uint64_t const stamp = table->ParkingStamp();
  if (stamp == 0) return;
  smart_ptr<Table> base = std::move(table->mBase);
  base->RegisterDependent(false);
  table->mParkedSchema = stamp;
  table->mResolver = nullptr;
  table->mResolverFactory = nullptr;
  table->mFilter = nullptr;
  table->mOrderedRows = nullptr;
  table->mSortOrder = nullptr;
  table->mOrderMap = nullptr;
  // The rows go. A list no one else holds is emptied where it is, sparing a
  // new empty one; its room goes with its ids.
  if (ArraySet const* rows = table->mRowList->get_List(); rows && rows->get_RefsCount() == 1) {
    auto* own = const_cast<ArraySet*>(rows);
    own->Empty();  // sorted again, as a new list is
    own->Clear();
  } else {
    table->mRowList->Replace(smart_ptr<ArraySet>(new ArraySet(0)));
  }
  base->put_SpareResult(smart_ptr<Table>(table.get()));
}

smart_ptr<Table_Indirect> Table_Indirect::TakeSpare(Table& base, std::span<ShownColumn const> columns) {
  StGlobalEngineLock lock;
  smart_ptr<Table> taken = base.TakeSpareResult();
  if (!taken) return nullptr;
  smart_ptr<Table_Indirect> table(static_cast<Table_Indirect*>(taken.get()));
  taken = nullptr;
  if (table->mParkedSchema != SchemaStampOf(base) || !table->ShowsExactly(columns)) return nullptr;
  table->mBase = smart_ptr<Table>(&base);
  table->mBaseJoin = JoinOf(base);
  table->mBase->RegisterDependent(true);
  table->mDistinct = false;
  table->mDuplicatesRemoved = false;
  table->mAlias.clear();
  table->mMapPosition = 0;
  table->mLoadedRecID = 0;
  table->mRowsExist = false;
  table->get_Record()->put_RecID(0);
  table->ClearDirtyMarks();
  return table;
}

void Table_Indirect::AddAllBaseFields() {
  StGlobalEngineLock lock;
  for (uint16_t i = 1; i <= mBase->get_FieldCount(); ++i)
    if (I_Field* field = mBase->get_FieldPtr(i)) MirrorField(field, String());
}

void Table_Indirect::AddField(I_Field* field, String const& name, int32_t joinColumnIndex) {
  StGlobalEngineLock lock;
  if (!mJoin) {
    MirrorField(field, name);
    return;
  }
  I_FieldEx* given = AsFieldEx(field);
  smart_ptr<I_FldStorage> storage = given ? given->get_Storage() : nullptr;
  bool mirrored = false;
  for (uint16_t i = 1; i <= mBase->get_FieldCount(); ++i) {
    I_Field* baseColumn = mBase->get_FieldPtr(i);
    I_FieldEx* baseEx = AsFieldEx(baseColumn);
    if (!baseEx) continue;
    if (joinColumnIndex != 0 && baseEx->get_JoinColumnIndex() != joinColumnIndex) continue;
    if (!storage || baseEx->get_Storage() != storage) continue;
    MirrorField(baseColumn, name);
    mirrored = true;
  }
  // The join copies its tables' own fields, never their record and object
  // ids: such a column reads the id of the record that its joined table has
  // in the row, NULL where an outer row has none.
  if (mirrored || !given || (field->get_Type() != kTypeRecID && field->get_Type() != kTypeOID)) return;
  auto* join = dynamic_cast<Table_Join*>(mBase.get());
  uint32_t source = joinColumnIndex > 0 ? static_cast<uint32_t>(joinColumnIndex) : 0;
  for (uint32_t t = 1; source == 0 && join && t <= mJoinStorage->get_TableCount(); ++t)
    if (Table* joined = join->get_SourceTable(t); joined && joined == given->get_TablePtr()) source = t;
  if (source == 0 || source > mJoinStorage->get_TableCount()) return;
  uint32_t const type = field->get_Type();
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyLong(u"JOIN_COLUMN_INDEX", 0)));
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(
      u"METHOD_TREE",
      smart_ptr<I_Method>(new JoinedRecordIdMethod(mJoinStorage, source, type == kTypeOID,
                                                   join ? join->get_SourceTable(source) : nullptr)))));
  // Each joined table has its RecID: the column is made under a name of its
  // own and takes the name it shows once it is there.
  String made(u"__joined_record_id_");
  made.addUInt(get_FieldCount() + 1u);
  smart_ptr<I_Field> column = CreateMemoryColumn(made, type == kTypeOID ? kTypeLLong : kTypeULong, this,
                                                 kFieldFlagNullable, properties);
  column->put_Name(name.isEmpty() ? field->get_Name() : name);
  AddCalculatedField(column);
}

smart_ptr<I_Field> Table_Indirect::AddExpressionColumn(smart_ptr<I_ENode> node, String const& name) {
  StGlobalEngineLock lock;
  if (!node) return nullptr;
  uint32_t length = 0;
  uint32_t type = node->get_StorageValueType(&length, nullptr);
  if (type == 0) return nullptr;
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  // Over a join the column reads the whole row: an expression may read
  // several of its tables, or give a value where its table has no record.
  properties->Add(smart_ptr<I_Property>(new PropertyLong(
      u"JOIN_COLUMN_INDEX", mJoin ? 0 : static_cast<int32_t>(node->get_JoinIndex().mPosition))));
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(
      u"METHOD_TREE", mJoin ? MakeJoinRowMethod(node, mJoinStorage) : MakeNodeMethod(node))));
  // An expression whose values are an enumeration's items (MIN or MAX of
  // one, over groups or a window, a query in parentheses of one, COALESCE or
  // CASE of one) gives them, as the column does: shown and compared by name,
  // kept so by a view or a table made from the result. One that names no
  // enumeration gives the items' numbers.
  smart_ptr<I_Type> const userType =
      type == kTypeEnum8 || type == kTypeEnum16 ? node->get_UserType() : nullptr;
  auto* enumeration =
      userType ? static_cast<I_Type_Enumerated*>(userType->QueryInterface(I_Type_Enumerated::kInterfaceId))
               : nullptr;
  uint16_t const idents = enumeration ? enumeration->get_MaxIdentCount() : uint16_t{0};
  if (idents == 255 || idents == 65535) {
    type = idents == 255 ? kTypeEnum8 : kTypeEnum16;
    properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(userType.get()))));
  } else {
    type = ResultColumnType(type);
  }
  // A memory column holds no BLOB data: a BLOB's bytes that an expression
  // gives (MIN of one over a window) are kept as bytes of no bound.
  bool const blobBytes = type == kTypeBLOB || (type == kTypeVarBinary && GivesBlobBytes(*node));
  if (type == kTypeBLOB) type = kTypeVarBinary;
  switch (type) {
    case kTypeString:
    case kTypeVarChar:
      properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
      break;
    case kTypeFixedBinary:
    case kTypeVarBinary:
      // Bytes as long as the expression's column (a window's MIN over it).
      if (length != 0) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
      break;
    case kTypeArray:
      properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(node->get_ElementValueType())));
      properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(node->get_ElementCount())));
      break;
    default:
      break;
  }
  smart_ptr<I_Field> column = CreateMemoryColumn(name, type, this, kFieldFlagNullable, properties);
  if (blobBytes) MarkMemoryColumnBlobBytes(*column);
  if (type == kTypeString || type == kTypeVarChar)
    if (auto* localizable = static_cast<I_Localizable*>(column->QueryInterface(kIID_Localizable))) {
      if (node->get_Stability() == kStability_Constant) {
        localizable->put_Parent(nullptr, true);
      } else if (I_Localizable const* shown = node->get_Localizable()) {
        // The texts sort, group and compare as the expression's own do (a
        // CASE whose results share one column's collation).
        if (auto* own = dynamic_cast<Localizable_Imp*>(localizable)) own->TakeCollationOf(*shown);
      }
    }
  AddCalculatedField(column);
  return column;
}

void Table_Indirect::RemoveLastFields(uint32_t count) {
  StGlobalEngineLock lock;
  for (uint32_t n = 0; n < count && get_FieldCount() > 0; ++n) {
    I_Field* column = get_FieldPtr(get_FieldCount());
    std::erase_if(mRecIDColumns, [column](smart_ptr<I_Field> const& known) { return known.get() == column; });
    std::erase_if(mProxies, [column](Proxy const& proxy) { return proxy.column.get() == column; });
    UnregisterField(column);
  }
}

// ---- changes

void Table_Indirect::SetBlank(EValueAccess access) {
  mLoadedRecID = 0;
  Table::SetBlank(access);
}

void Table_Indirect::RecomputeCalculated(uint32_t recID) {
  for (auto const& column : get_CalculatedFields())
    if (I_FieldEx* calculated = AsFieldEx(column.get())) calculated->ReadValue(recID);
}

void Table_Indirect::ClearDirtyMarks() {
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* column = get_FieldPtr(i)) column->put_IsDirty(false);
}

uint32_t Table_Indirect::AddRecord() {
  StGlobalEngineLock lock;
  CheckWritable();
  if (mJoin) return 0;
  mBase->SetBlank(kValueAccess_ForAdd);
  for (Proxy const& proxy : mProxies)
    if (!IsCalculated(proxy.column.get())) proxy.base->put_Value(proxy.column->get_Value());
  uint32_t recID = 0;
  try {
    recID = mBase->AddRecord();
  } catch (xException const&) {
    for (Proxy const& proxy : mProxies) proxy.base->put_IsDirty(false);
    throw;
  }
  mRowList->Append(recID);
  get_Record()->put_RecID(recID);
  for (auto const& column : mRecIDColumns) column->get_Value()->put_ULong(recID);
  for (Proxy const& proxy : mProxies) proxy.column->put_IsDirty(false);
  RecomputeCalculated(recID);
  return recID;
}

void Table_Indirect::UpdateRecord(uint32_t row) {
  StGlobalEngineLock lock;
  CheckWritable();
  uint32_t const recID = RowRecID(row);
  if (recID == 0) ThrowNoRecord(get_Name());
  if (mJoin) {
    // Changed columns go to the join's own fields, and the join hands them
    // to its source tables' update: writing the source columns here would
    // skip the sources' indexes, constraints and triggers.
    for (Proxy const& proxy : mProxies) {
      if (IsCalculated(proxy.column.get()) || !proxy.column->get_IsDirty()) continue;
      proxy.base->put_Value(proxy.column->get_Value());
      proxy.base->put_IsDirty(true);
    }
    mBase->UpdateRecord(recID);
    if (!get_CalculatedFields().empty()) LoadCurrentRecord();
  } else {
    for (Proxy const& proxy : mProxies) {
      if (IsCalculated(proxy.column.get()) || !proxy.column->get_IsDirty()) continue;
      proxy.base->put_IsDirty(false);
      proxy.base->put_Value(proxy.column->get_Value());
    }
    mBase->UpdateRecord(recID);
    RecomputeCalculated(recID);
  }
  ClearDirtyMarks();
}

void Table_Indirect::DeleteRecord(uint32_t row) {
  StGlobalEngineLock lock;
  CheckWritable();
  uint32_t const position = row == 0 ? get_CurrentRow() : row;
  uint32_t const recID = RowRecID(row);
  if (recID == 0 || position == 0) ThrowNoRecord(get_Name());
  mBase->DeleteRecord(recID);
  // The row given goes, whichever row is current: a row other than the
  // current one leaves the current row current.
  RemoveRow(position);
}

void Table_Indirect::RemoveCurrentRow(uint32_t lockOwner) {
  StGlobalEngineLock lock;
  uint32_t const position = get_CurrentRow();
  if (lockOwner != 0 && mBase && get_RecID() != 0) mBase->UnlockRecord(get_RecID(), lockOwner);
  if (position != 0) RemoveRow(position);
}

void Table_Indirect::FlushOrderMap() {
  if (!mOrderMap) return;
  mJoinStorage->SortRows(*mOrderMap);
  mOrderMap = nullptr;
  mMapPosition = 0;
  mBase->put_Storage(smart_ptr<I_Storage>(mJoinStorage.get()));
}

void Table_Indirect::RemoveRow(uint32_t position) {
  uint32_t const current = get_CurrentRow();
  if (mJoin) {
    // With an order map the position is the map's: the map becomes the row
    // order first, so that map positions and storage rows agree.
    FlushOrderMap();
    mJoinStorage->DeleteRecordID(position);
    mBase->put_Storage(smart_ptr<I_Storage>(mJoinStorage.get()));
    if (current == 0) return;
    if (position < current)
      SetJoinRow(current - 1);
    else if (position > current)
      SetJoinRow(current);
    else
      SetJoinRow(position <= RowCount() ? position : 0);
    return;
  }
  mRowList->RemoveAt(position);
  if (current == 0) {
    get_Record()->put_RecID(0);
    return;
  }
  uint32_t const now = position < current ? current - 1 : (position > current ? current : position);
  if (now == 0 || now > RowCount()) {
    SetCurrent(0);
    return;
  }
  SetListPosition(now);
}

void Table_Indirect::DeleteAllRecords(smart_ptr<I_Set> rows) {
  StGlobalEngineLock lock;
  CheckWritable();
  if (mJoin) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DeleteAllRecords for a join table");
  if (rows && !rows->get_IsEmpty()) {
    smart_ptr<BitSet> recIDs(new BitSet(get_PhysicalRecordCount()));
    smart_ptr<I_SetIterator> walk = rows->MakeNewIterator();
    for (bool more = walk && walk->First(); more; more = walk->Next()) {
      uint32_t const recID = RowRecID(**walk);
      if (recID == 0) ThrowNoRecord(get_Name());
      recIDs->Append(recID);
    }
    mBase->DeleteAllRecords(smart_ptr<I_Set>(recIDs.get()));
    uint32_t const current = get_RecID();
    smart_ptr<ArraySet> kept(new ArraySet(0));
    for (uint32_t id : get_Rows())
      if (!recIDs->Include(id)) kept->Append(id);
    uint32_t position = current == 0 ? 0 : kept->FindIndex(current, 1);
    mRowList->Replace(kept);
    if (position == 0) position = std::min(mRowList->get_Position(), RowCount());
    SetListPosition(current == 0 ? 0 : position);
    return;
  }
  if (RowCount() == 0) return;
  mBase->DeleteAllRecords(SelectAllRecordIDs());
  mRowList->Replace(smart_ptr<ArraySet>(new ArraySet(0)));
  SetCurrent(0);
}

void Table_Indirect::UpdateAllRecords(smart_ptr<I_Set> rows) {
  StGlobalEngineLock lock;
  CheckWritable();
  // This table's columns share the base columns' storage: the record update
  // of this table writes their changed values at the base record ids.
  if (rows && !rows->get_IsEmpty()) {
    smart_ptr<ArraySet> recIDs(new ArraySet(0));
    smart_ptr<I_SetIterator> walk = rows->MakeNewIterator();
    for (bool more = walk && walk->First(); more; more = walk->Next())
      if (uint32_t const recID = RowRecID(**walk)) recIDs->Append(recID);
    if (!recIDs->get_IsEmpty()) Table::UpdateAllRecords(smart_ptr<I_Set>(recIDs.get()));
    return;
  }
  if (RowCount() != 0) Table::UpdateAllRecords(SelectAllRecordIDs());
}

void Table_Indirect::Truncate() {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for indirect table");
}

smart_ptr<I_Set> Table_Indirect::SelectAllRecordIDs() const {
  StGlobalEngineLock lock;
  if (mJoin) return Table::SelectAllRecordIDs();
  return mRowList ? smart_ptr<I_Set>(mRowList->get_Items().get()) : smart_ptr<I_Set>(new ArraySet(0));
}

void Table_Indirect::OnDatabaseDestroy() {
  StGlobalEngineLock lock;
  mResolver = nullptr;
  mFilter = nullptr;
  mSortOrder = nullptr;
  mDatabaseGone = true;
  Table::OnDatabaseDestroy();
}

void Table_Indirect::ReleaseTemporaryBase() {
  StGlobalEngineLock lock;
  I_DatabaseEx* database = get_DatabaseEx();
  if (!mBase || !database || !mBase->get_IsTemporary()) return;
  I_Database* face = mBase->get_DatabasePtr();
  if (!face || !face->get_IsOpen()) return;
  mBase->RegisterDependent(false);
  face->DropTable(smart_ptr<I_Table>(mBase.get()));
  mBase = nullptr;
}

// ---- row shaping

void Table_Indirect::ReplaceRows(smart_ptr<ArraySet> rows) {
  if (mJoin) {
    mOrderMap = std::move(rows);
    mMapPosition = 0;
    return;
  }
  mRowList->Replace(std::move(rows));
}

smart_ptr<ArraySet> Table_Indirect::Sort(smart_ptr<I_Set> set, smart_ptr<SortOrder> order, bool) {
  StGlobalEngineLock lock;
  if (mRowList && !mRowList->get_KeepsOrder())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Sort for indirect table over a bit set");
  if (!order || order->GetSortItemCount() == 0) {
    order = makeNewSortOrder();
    for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
      SortItem item;
      item.mpField = get_FieldPtr(i);
      item.mFieldIndex = i;
      item.mAscending = true;
      order->AddSortItem(item);
    }
  }
  if (!set && RowsFollow(*order)) {
    // The sort would list the rows as they stand; its count of first rows
    // is spent all the same.
    TakeSortFirstRows();
    smart_ptr<ArraySet> rows = mOrderedRows;
    ReplaceRows(rows);
    return rows;
  }
  smart_ptr<ArraySet> sorted;
  if (mJoin) {
    // The rows of the join are read through the join storage, which the
    // sorter walks whole: rows that DISTINCT or an earlier sort left out of
    // the order map must leave the storage first.
    FlushOrderMap();
    smart_ptr<TableStorage_Join_Array> rows = mJoinStorage;
    smart_ptr<I_TableSorter> sorter = MakeNewJoinSorter(
        smart_ptr<I_TableEx>(this),
        [rows](uint32_t row, uint32_t table) {
          return row < rows->get_RecordCount() && table < rows->get_TableCount()
                     ? rows->get_RowItem(row, table)
                     : 0;
        },
        order, false, get_SortSources());
    sorter->Sort();
    sorted = sorter->get_Result();
    if (!sorted) sorted = ToArray(SelectAllRecordIDs().get());
  } else {
    // Ids given from outside are no rows the filter found.
    if (set)
      mRowsExist = false;
    else
      set = SelectAllRecordIDs();
    // The base's own sort: it orders the record ids given and never changes
    // the base, whatever kind of table the base is.
    sorted = mBase->Table::Sort(set, order, mDistinct);
  }
  ReplaceRows(sorted);
  return sorted;
}

bool Table_Indirect::RowsFollow(SortOrder const& order) const {
  if (!mOrderedRows || mJoin || !mRowList || order.GetSortItemCount() != 1) return false;
  SortItem const& item = order.GetSortItem(1);
  if (item.mpIndex || !item.mpField || item.mAscending != mRowsOrder.ascending) return false;
  if (mRowList->get_List() != mOrderedRows.get() || mOrderedRows->get_Count() != mOrderedCount ||
      mBase->get_DataChanges() != mOrderedChanges)
    return false;
  I_Field const* sorted = SortedStorageFieldOf(item.mpField);
  return sorted && dynamic_cast<void const*>(sorted) == dynamic_cast<void const*>(mRowsOrder.field);
}

void Table_Indirect::RemoveDuplicates() {
  StGlobalEngineLock lock;
  if (!mDistinct) return;
  uint16_t const columns = get_FieldCount();
  if (columns == 0) return;
  smart_ptr<SortOrder> order = makeNewSortOrder();
  std::vector<bool> held(columns + 1u, false);
  bool stored = static_cast<bool>(mSortOrder);
  if (mSortOrder) {
    try {
      for (SortItem const& item : *mSortOrder) {
        uint16_t number = item.mFieldIndex;
        if (number == 0 && item.mpField) number = get_Record()->get_FieldPosition(item.mpField);
        if (number == 0 || number > columns) throw xFieldError(ERR_FIELD_NOT_FOUND, std::to_string(number));
        SortItem own;
        own.mpField = get_FieldPtr(number);
        own.mFieldIndex = number;
        own.mAscending = item.mAscending;
        order->AddSortItem(own);
        held[number] = true;
      }
    } catch (xFieldError const&) {
      // A column number of the statement's order that names no column: the
      // items taken so far stay, and the rows follow no stored order.
      stored = false;
    }
  }
  auto addColumns = [&](bool indexed) {
    for (uint16_t i = 1; i <= columns; ++i) {
      I_Field* column = get_FieldPtr(i);
      if (held[i] || !column || column->get_Indexed() != indexed) continue;
      SortItem item;
      item.mpField = column;
      item.mFieldIndex = i;
      item.mAscending = true;
      order->AddSortItem(item);
      held[i] = true;
    }
  };
  addColumns(true);
  addColumns(false);

  smart_ptr<I_TableSorter> sorter;
  if (mJoin) {
    smart_ptr<TableStorage_Join_Array> rows = mJoinStorage;
    sorter = MakeNewJoinSorter(
        smart_ptr<I_TableEx>(this),
        [rows](uint32_t row, uint32_t table) {
          return row < rows->get_RecordCount() && table < rows->get_TableCount()
                     ? rows->get_RowItem(row, table)
                     : 0;
        },
        order, false, get_SortSources());
  } else {
    sorter = MakeNewTableSorter(smart_ptr<I_TableEx>(this), MakeNewRowSet(SelectAllRecordIDs()), order, false,
                                false, false, get_SortSources());
  }
  // A sorter that cannot order some level raises: the rows stay as they are
  // and the caller learns of it, rather than rows being dropped on groups
  // that do not hold equal values.
  sorter->Sort();
  smart_ptr<ArraySet> sorted = sorter->get_Result();
  smart_ptr<BitSet> starts = sorter->get_GroupStarts();
  if (!sorted || !starts) return;

  // A row goes only when the sorter puts it into the group of the row before
  // it and every column holds the same value as there. A BLOB-like column's
  // value is the reference of its data, different for every record: its
  // sort source reads the data, as the sorter did.
  smart_ptr<I_SortSources> const sources = get_SortSources();
  std::vector<smart_ptr<I_SortSource>> blobSources(columns);
  for (uint16_t i = 1; i <= columns; ++i)
    if (I_Field* column = get_FieldPtr(i); column && sources && IsBlobLikeType(column->get_Type()))
      blobSources[i - 1u] = sources->FieldSource(column);
  auto readRow = [&](uint32_t row, std::vector<smart_ptr<I_Value>>& values) {
    for (uint16_t i = 1; i <= columns; ++i) {
      I_FieldEx* column = FieldEx(i);
      smart_ptr<I_Value>& value = values[i - 1u];
      if (!column) continue;
      smart_ptr<I_SortSource> const& blob = blobSources[i - 1u];
      if (!value) value = blob ? blob->get_ValueModel() : column->get_Value()->Clone(false);
      uint32_t recID = row;
      if (mJoin) {
        int32_t const c = column->get_JoinColumnIndex();
        if (c > 0)
          recID = static_cast<uint32_t>(c) <= mJoinStorage->get_TableCount()
                      ? mJoinStorage->get_RowItem(row - 1, static_cast<uint32_t>(c) - 1)
                      : 0;
      }
      if (recID == 0)
        value->put_IsNull(true);
      else if (blob)
        blob->ReadRecordValue(recID, *value);
      else
        column->ReadValueInto(recID, *value);
    }
  };
  std::vector<smart_ptr<I_Value>> previous(columns), current(columns);
  smart_ptr<ArraySet> kept(new ArraySet(sorted->get_Count()));
  for (uint32_t p = 1; p <= sorted->get_Count(); ++p) {
    uint32_t const row = (*sorted)(p);
    readRow(row, current);
    bool same = p > 1 && !starts->Include(p);
    for (uint16_t i = 0; same && i < columns; ++i)
      same = current[i] && previous[i] && CompareWithNull(*current[i], *previous[i]) == 0;
    if (!same) kept->Append(row);
    std::swap(previous, current);
  }
  ReplaceRows(kept);
  // Rows over a bit set fall back into record-id order.
  if (stored && (mJoin || mRowList->get_KeepsOrder())) mDuplicatesRemoved = true;
}

void Table_Indirect::ApplyLimit(uint32_t limit, uint32_t offset) {
  StGlobalEngineLock lock;
  uint32_t const count = mJoin && mOrderMap ? mOrderMap->get_Count() : RowCount();
  if (count == 0) return;
  if (offset == 0 && uint64_t{limit} + offset >= count) return;
  LimitRange const range = ComputeLimitRange(count, limit, offset);
  if (mJoin) {
    if (mOrderMap) {
      smart_ptr<ArraySet> rows(new ArraySet(0));
      for (uint32_t p = range.first; range.first != 0 && p <= range.last; ++p) rows->Append((*mOrderMap)(p));
      mOrderMap = nullptr;
      mMapPosition = 0;
      mJoinStorage->put_SelectionArray(rows);
    } else {
      mJoinStorage->KeepRange(range.first, range.last);
    }
    mBase->put_Storage(smart_ptr<I_Storage>(mJoinStorage.get()));
  } else {
    mRowList->KeepRange(range.first, range.last);
  }
  FirstRecord();
}

namespace {

class ScanFilterResolver final : public I_FilterResolver {
 public:
  explicit ScanFilterResolver(Table& base) : mBase(&base) {}
  smart_ptr<I_Set> Resolve(I_ENode* condition, void*) override {
    smart_ptr<BitSet> found(new BitSet(mBase->get_PhysicalRecordCount()));
    smart_ptr<I_Set> records = mBase->SelectAllRecordIDs();
    smart_ptr<I_SetIterator> walk = records ? records->MakeNewIterator() : nullptr;
    for (bool more = walk && walk->First(); more; more = walk->Next()) {
      int64_t const answer = condition->get_LLong(**walk);
      if (!condition->get_IsNull() && answer != 0) found->Append(**walk);
    }
    return found->get_IsEmpty() ? nullptr : smart_ptr<I_Set>(found.get());
  }

 private:
  // The indirect table holds its base while it holds the resolver.
  Table* mBase;
};

}  // namespace

std::unique_ptr<I_FilterResolver> MakeScanFilterResolver(Table& base) {
  return std::make_unique<ScanFilterResolver>(base);
}

void Table_Indirect::put_Filter(smart_ptr<I_ENode> condition, void* context, bool noRows) {
  StGlobalEngineLock lock;
  mFilter = std::move(condition);
  mRowsExist = false;
  mOrderedRows = nullptr;
  // The rows found anew are in no order of the last removal of repeats.
  mDuplicatesRemoved = false;
  if (!mRowList) return;
  // An ordinary base, the common one, is no indirect table: no cast is needed.
  Table_Indirect* indirectBase =
      !mBase || IsPlainTable(*mBase) ? nullptr : dynamic_cast<Table_Indirect*>(mBase.get());
  // The rows found below are records of the base as it is now.
  uint64_t const changes = RowsChanges();
  if (mFilter) {
    if (!mResolver)
      mResolver = mResolverFactory ? mResolverFactory(*mBase, mFilter.get()) : MakeScanFilterResolver(*mBase);
    smart_ptr<I_Set> found = mResolver->Resolve(mFilter.get(), context);
    FilterOrder const order = mResolver->get_LastOrder();
    // None where the rows' own list was refilled in place.
    smart_ptr<ArraySet> rows;
    if (indirectBase) {
      rows = new ArraySet(0);
      // The inner table's order holds.
      for (uint32_t recID : indirectBase->get_Rows())
        if (found && found->Include(recID)) rows->Append(recID);
    } else if (found && found->get_Kind() == kArraySetKind && found->get_RefsCount() == 1) {
      // A list that no one else holds becomes the rows as it is, uncopied.
      rows = smart_ptr<ArraySet>(static_cast<ArraySet*>(found.get()));
      if (order.field && mRowList->get_KeepsOrder()) {
        mRowsOrder = order;
        mOrderedRows = rows;
        mOrderedCount = rows->get_Count();
        mOrderedChanges = changes;
      }
    } else if (ArraySet const* current = mRowList->get_List(); found && found->get_Kind() == kArraySetKind &&
                                                               !order.field && current &&
                                                               current->get_RefsCount() == 1) {
      // A list that someone else holds is copied into the rows' own list,
      // which no one else holds: a few ids fit in its room. The rows keep
      // that list and only go back to their first.
      const_cast<ArraySet&>(*current) = static_cast<ArraySet const&>(*found);
    } else {
      rows = ToArray(found.get());
    }
    if (rows)
      mRowList->Replace(rows);
    else
      mRowList->First();
    mRowsExist = !indirectBase;
    mRowsExistChanges = changes;
    return;
  }
  if (noRows) {
    mRowList->Replace(smart_ptr<ArraySet>(new ArraySet(0)));
  } else if (indirectBase) {
    smart_ptr<ArraySet> rows(new ArraySet(0));
    for (uint32_t recID : indirectBase->get_Rows()) rows->Append(recID);
    mRowList->Replace(rows);
  } else {
    mRowList->Replace(ToArray(mBase->SelectAllRecordIDs().get()));
  }
  mRowsExist = !indirectBase;
  mRowsExistChanges = changes;
}

// ---- record locks

std::unique_ptr<LockConflict> Table_Indirect::LockRecord(uint32_t recID, ELockKind kind, uint32_t owner) {
  StGlobalEngineLock lock;
  return mBase ? mBase->LockRecord(recID, kind, owner) : nullptr;
}

bool Table_Indirect::UnlockRecord(uint32_t recID, uint32_t owner) {
  return mBase && mBase->UnlockRecord(recID, owner);
}

std::vector<I_ENode*> Table_Indirect::CalculatedNodes() const {
  std::vector<I_ENode*> nodes;
  for (auto const& column : get_CalculatedFields()) {
    I_FieldEx* field = AsFieldEx(column.get());
    smart_ptr<I_Method> method = field && field->get_IsMethod() ? field->get_Method() : nullptr;
    // A formula not compiled yet has read nothing that could be locked.
    if (I_ENode* node = method ? get_MethodNode(method.get()) : nullptr) nodes.push_back(node);
  }
  return nodes;
}

std::unique_ptr<LockConflict> Table_Indirect::LockRecords(I_Set const* set, ELockKind kind, uint32_t owner) {
  StGlobalEngineLock lock;
  if (!mBase) return nullptr;
  // The expressions hold on to the set they are given: they get a copy.
  smart_ptr<I_Set> rows = set ? set->Clone(true) : SelectAllRecordIDs();
  std::vector<I_ENode*> const nodes = CalculatedNodes();
  size_t taken = 0;
  auto giveBack = [&] {
    while (taken > 0) nodes[--taken]->UnlockRecords(rows, owner);
  };
  std::unique_ptr<LockConflict> conflict;
  try {
    for (I_ENode* node : nodes) {
      conflict = node->LockRecords(rows, kind, owner);
      if (conflict) break;
      ++taken;
    }
    // A join's own walk locks every row of every joined table without a set.
    if (!conflict) conflict = mBase->LockRecords(set || !mJoin ? rows.get() : nullptr, kind, owner);
  } catch (xException const&) {
    giveBack();
    throw;
  }
  if (conflict) giveBack();
  return conflict;
}

bool Table_Indirect::UnlockRecords(I_Set const* set, uint32_t owner) {
  StGlobalEngineLock lock;
  if (!mBase) return false;
  smart_ptr<I_Set> rows = set ? set->Clone(true) : SelectAllRecordIDs();
  bool released = true;
  for (I_ENode* node : CalculatedNodes())
    if (!node->UnlockRecords(rows, owner)) released = false;
  if (!mBase->UnlockRecords(set || !mJoin ? rows.get() : nullptr, owner)) released = false;
  return released;
}

bool Table_Indirect::get_IsRecordFreeToLock(uint32_t recID) {
  return mBase && mBase->get_IsRecordFreeToLock(recID);
}

smart_ptr<I_Set> Table_Indirect::LockedRecords(I_Set const* set, ELockKind kind, uint32_t owner) {
  if (!mBase) return nullptr;
  if (set || mJoin) return mBase->LockedRecords(set, kind, owner);
  smart_ptr<I_Set> own = SelectAllRecordIDs();
  return mBase->LockedRecords(own.get(), kind, owner);
}

uint32_t Table_Indirect::get_RecordLockKind(uint32_t recID) {
  return mBase ? mBase->get_RecordLockKind(recID) : 0;
}

// ---- join helpers

String Table_Indirect::get_JoinTableName(uint32_t table) const {
  StGlobalEngineLock lock;
  auto* join = mJoin ? dynamic_cast<Table_Join*>(mBase.get()) : nullptr;
  Table* source = join ? join->get_SourceTable(table) : nullptr;
  if (!source) return get_Name();
  // A query names an operand by its alias when it gave one.
  String alias = source->get_Label();
  return alias.isEmpty() ? source->get_Name() : alias;
}

uint32_t Table_Indirect::get_JoinRecID(uint32_t table) const {
  uint32_t const row = get_Record()->get_RecID();
  if (!mJoin || row == 0 || table == 0 || table > mJoinStorage->get_TableCount()) return 0;
  return mJoinStorage->get_RowItem(row - 1, table - 1);
}

uint32_t Table_Indirect::get_NextJoinRecID(uint32_t table) const {
  if (!mJoin || table == 0 || table > mJoinStorage->get_TableCount()) return 0;
  uint32_t next = 0;
  if (mOrderMap) {
    if (mMapPosition == 0 || mMapPosition >= mOrderMap->get_Count()) return 0;
    next = (*mOrderMap)(mMapPosition + 1);
  } else {
    uint32_t const row = get_Record()->get_RecID();
    if (row == 0 || row >= RowCount()) return 0;
    next = row + 1;
  }
  return mJoinStorage->get_RowItem(next - 1, table - 1);
}

uint32_t Table_Indirect::get_PrevJoinRecID(uint32_t table) const {
  if (!mJoin || table == 0 || table > mJoinStorage->get_TableCount()) return 0;
  uint32_t prev = 0;
  if (mOrderMap) {
    if (mMapPosition <= 1) return 0;
    prev = (*mOrderMap)(mMapPosition - 1);
  } else {
    uint32_t const row = get_Record()->get_RecID();
    if (row <= 1) return 0;
    prev = row - 1;
  }
  return mJoinStorage->get_RowItem(prev - 1, table - 1);
}

}  // namespace tqr
