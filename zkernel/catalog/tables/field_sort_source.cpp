#include "zkernel/catalog/tables/field_sort_source.h"

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

IndexKeyWalk::IndexKeyWalk(Index_Imp& index) : mIndex(static_cast<I_Index*>(&index)) {
  if (!index.get_IsValid()) index.ThrowIndexError(ERR_INDEX_BUILD);
  mIterator = index.get_IndexIterator();
  if (!mIterator) index.ThrowIndexError(ERR_INDEX_ERROR);
}

INTERFACE_ITEM const* IndexKeyWalk::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

uint32_t IndexKeyWalk::First() {
  return mIterator->First();
}

uint32_t IndexKeyWalk::Next(bool* keyChanged) {
  return mIterator->Next(keyChanged);
}

uint32_t IndexKeyWalk::BulkRead(uint32_t* recIDs, uint32_t* keyStarts, uint32_t count, BitSet const* filter) {
  return mIterator->BulkReadAllPairs(recIDs, keyStarts, count, filter);
}

// The field's kind is read once: asking it takes the engine lock, which a
// sort would otherwise take for every record it reads.
FieldSortSource::FieldSortSource(smart_ptr<Field_Imp> field)
    : mField(std::move(field)),
      mBlob(IsBlobLikeType(mField->get_Type()) ? dynamic_cast<ZBlob*>(mField.get()) : nullptr) {}

INTERFACE_ITEM const* FieldSortSource::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

Index_Imp* FieldSortSource::PagedIndex(bool create) const {
  // An index of a BLOB-like column orders its references, not its data.
  if (mBlob) return nullptr;
  smart_ptr<I_FldStorage> storage = mField->get_Storage();
  auto* index = dynamic_cast<Index_Imp*>(storage ? storage->get_Index(create) : nullptr);
  // An index whose keys are not the values cannot order records: the
  // sorters then read the values.
  return index && index->get_KeysAreValues() ? index : nullptr;
}

smart_ptr<I_Value> FieldSortSource::get_ValueModel() const {
  // A BLOB-like column's value is the reference of its data; its records
  // sort by the data.
  if (mBlob)
    return smart_ptr<I_Value>(internal::CreateValue(kTypeVarBinary, internal::kValueNullable, nullptr));
  return mField->get_Value();
}

bool FieldSortSource::get_EncodedKeysMayBeCut() const {
  auto const* index = mBlob ? nullptr : dynamic_cast<Index_String const*>(PagedIndex(false));
  return index && index->EncodedKeysMayBeCut(mField->get_Value()->get_MaxChars());
}

bool FieldSortSource::get_Nullable() const {
  return mField->get_Nullable();
}

uint32_t FieldSortSource::get_PhysicalRecordCount() const {
  return mField->get_TablePhysicalRecordCount();
}

void FieldSortSource::ReadRecordValue(uint32_t recID, I_Value& value) {
  if (mBlob)
    mBlob->ReadRecordDataInto(recID, value);
  else
    mField->ReadValueInto(recID, value);
}

bool FieldSortSource::GetStoredNumbers(StoredNumbers& column) {
  if (mBlob || mField->get_IsMethod()) return false;
  uint32_t width = 0;
  switch (mField->get_Type()) {
    case kTypeByte:
      width = 1;
      break;
    case kTypeShort:
    case kTypeUShort:
      width = 2;
      break;
    case kTypeLong:
    case kTypeULong:
    case kTypeFloat:
      width = 4;
      break;
    case kTypeLLong:
    case kTypeULLong:
    case kTypeDouble:
      width = 8;
      break;
    default:
      return false;
  }
  smart_ptr<I_FldStorage> storage = mField->get_Storage();
  if (!storage || (storage->get_Flags() & kFldMethod) != 0) return false;
  I_LogicalFile* data = storage->get_DataFile();
  smart_ptr<I_Value> value = mField->get_Value();
  if (!data || !value || value->get_StorageSize() != width) return false;
  column.mData = data;
  column.mNulls = mField->get_Nullable() ? storage->get_NullMap() : nullptr;
  column.mType = mField->get_Type();
  column.mWidth = width;
  column.mSwap = data->get_NeedByteSwap();
  return true;
}

bool FieldSortSource::GetStoredTexts(StoredTexts& column) {
  auto const* texts = mBlob ? nullptr : dynamic_cast<ZVarChar const*>(mField.get());
  return texts && texts->GetStoredTexts(column);
}

smart_ptr<BitSet> FieldSortSource::FindNulls() {
  smart_ptr<I_Set> nulls = mField->FindNulls(nullptr, 0);
  if (!nulls || nulls->get_IsEmpty()) return nullptr;
  if (auto* bits = dynamic_cast<BitSet*>(nulls.get())) return smart_ptr<BitSet>(bits);
  smart_ptr<BitSet> bits(new BitSet(get_PhysicalRecordCount()));
  smart_ptr<I_SetIterator> walk = nulls->MakeNewIterator();
  for (bool more = walk->First(); more; more = walk->Next())
    if (**walk >= 1 && **walk <= get_PhysicalRecordCount()) bits->Append(**walk);
  return bits;
}

bool FieldSortSource::get_Indexed() const {
  return mField->get_Indexed() && PagedIndex(false) != nullptr;
}

bool FieldSortSource::EnsureIndex() {
  return mField->get_Indexed() && PagedIndex(true) != nullptr;
}

void FieldSortSource::Reindex() {
  mField->Reindex();
}

smart_ptr<I_KeyWalk> FieldSortSource::MakeKeyWalk() {
  Index_Imp* index = PagedIndex(true);
  if (!index) return nullptr;
  return smart_ptr<I_KeyWalk>(new IndexKeyWalk(*index));
}

uint64_t FieldSortSource::get_IndexChangeStamp() const {
  Index_Imp* index = PagedIndex(false);
  return index ? index->get_ChangeStamp() : 0;
}

smart_ptr<I_SM> FieldSortSource::get_SortMap() const {
  Index_Imp* index = PagedIndex(false);
  return index ? index->get_SortMap() : nullptr;
}

void FieldSortSource::put_SortMap(smart_ptr<I_SM> map) {
  // A field map holds its source uncounted and the index outlives this
  // source: the index keeps no field map (they cost nothing to make again).
  if (map && !map->get_NeedsFill()) map = nullptr;
  if (Index_Imp* index = PagedIndex(!!map)) index->put_SortMap(std::move(map));
}

TableSortSources::TableSortSources(smart_ptr<I_TableEx> table) : mTable(std::move(table)) {}

INTERFACE_ITEM const* TableSortSources::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

smart_ptr<I_SortSource> TableSortSources::FieldSource(I_Field* field) {
  auto* stored = dynamic_cast<Field_Imp*>(StorageField(field));
  if (!stored || !stored->get_Storage()) return nullptr;
  return smart_ptr<I_SortSource>(new FieldSortSource(smart_ptr<Field_Imp>(stored)));
}

I_Field* SortedStorageFieldOf(I_Field* field) {
  auto* own = dynamic_cast<Field_Imp*>(field);
  if (!own) return field;
  smart_ptr<I_FieldEx> owner = own->get_StorageOwner();
  return owner ? static_cast<I_Field*>(owner.get()) : field;
}

I_Field* TableSortSources::StorageField(I_Field* field) {
  return SortedStorageFieldOf(field);
}

uint32_t TableSortSources::JoinColumn(I_Field* field) {
  auto* own = dynamic_cast<Field_Imp*>(field);
  int32_t const column = own ? own->get_JoinColumnIndex() : 0;
  return column > 0 ? static_cast<uint32_t>(column) : 0;
}

namespace {

// The table's compound index at a position, when it is a paged one over a
// compound key.
Index_Imp* CompoundAt(I_TableEx* table, uint32_t position) {
  auto* stored = dynamic_cast<Table*>(table);
  if (!stored) return nullptr;
  smart_ptr<I_Index> index = stored->get_CompoundIndex(position);
  auto* paged = dynamic_cast<Index_Imp*>(index.get());
  if (!paged || !paged->get_Value() || !paged->get_Value()->QueryInterface(kIID_I_ValueCompound))
    return nullptr;
  return paged;
}

}  // namespace

uint32_t TableSortSources::get_CompoundIndexCount() {
  auto* stored = dynamic_cast<Table*>(mTable.get());
  return stored ? stored->get_CompoundIndexCount() : 0;
}

std::vector<I_Field*> TableSortSources::CompoundIndexFields(uint32_t position) {
  std::vector<I_Field*> fields;
  Index_Imp* index = CompoundAt(mTable.get(), position);
  if (!index) return fields;
  for (uint32_t n = 1; n <= index->get_FieldCount(); ++n) {
    auto* field = dynamic_cast<Field_Imp*>(index->get_Field(n));
    // A key with a NULL part is not stored: its records would all share the
    // lowest rank, whatever their other parts hold. Such an index does not
    // stand for its fields.
    if (!field || field->get_Nullable()) return {};
    fields.push_back(field);
  }
  return fields;
}

smart_ptr<I_SortSource> TableSortSources::CompoundIndexSource(uint32_t position) {
  Index_Imp* index = CompoundAt(mTable.get(), position);
  std::vector<I_Field*> fields = CompoundIndexFields(position);
  if (!index || fields.empty()) return nullptr;
  return smart_ptr<I_SortSource>(
      new CompoundIndexSortSource(mTable, smart_ptr<Index_Imp>(index), std::move(fields)));
}

CompoundIndexSortSource::CompoundIndexSortSource(smart_ptr<I_TableEx> table, smart_ptr<Index_Imp> index,
                                                 std::vector<I_Field*> fields)
    : mTable(std::move(table)), mIndex(std::move(index)), mFields(std::move(fields)) {}

INTERFACE_ITEM const* CompoundIndexSortSource::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

smart_ptr<I_Value> CompoundIndexSortSource::get_ValueModel() const {
  return mIndex->get_Value()->Clone(false);
}

uint32_t CompoundIndexSortSource::get_PhysicalRecordCount() const {
  return mTable ? mTable->get_PhysicalRecordCount() : 0;
}

void CompoundIndexSortSource::ReadRecordValue(uint32_t recID, I_Value& value) {
  auto* compound = static_cast<I_ValueCompound*>(value.QueryInterface(kIID_I_ValueCompound));
  if (!compound || compound->get_SubValueCount() < mFields.size())
    throw xIndexError(ERR_INDEX_ERROR, "compound index", "a key value of another shape");
  for (size_t n = 0; n < mFields.size(); ++n) {
    auto* field = dynamic_cast<Field_Imp*>(mFields[n]);
    smart_ptr<I_Value> part = compound->get_SubValue(static_cast<uint16_t>(n + 1));
    if (!field || !part)
      throw xIndexError(ERR_INDEX_ERROR, "compound index", "a field without stored values");
    field->ReadValueInto(recID, *part);
  }
}

void CompoundIndexSortSource::Reindex() {
  // A table rebuilds its own compound index: it knows the fields' keys, the
  // index's place in its list and what a failed rebuild leaves.
  auto* table = dynamic_cast<Table*>(mTable.get());
  if (table) {
    for (uint32_t position = 1; position <= table->get_CompoundIndexCount(); ++position) {
      if (table->get_CompoundIndex(position).get() != static_cast<I_Index*>(mIndex.get())) continue;
      table->ReindexCompoundIndex(mIndex.get());
      return;
    }
  }
  mIndex->Create();
  // Half filled, the index would miss records: it is not used until full.
  mIndex->put_IsValid(false);
  smart_ptr<I_Value> key = get_ValueModel();
  uint32_t const physical = get_PhysicalRecordCount();
  for (uint32_t recID = 1; recID <= physical; ++recID) {
    if (!mTable->get_RecordExists(recID)) continue;
    ReadRecordValue(recID, *key);
    mIndex->Insert(key.get(), recID);
  }
  mIndex->Flush();
  mIndex->put_IsValid(true);
}

smart_ptr<I_KeyWalk> CompoundIndexSortSource::MakeKeyWalk() {
  return smart_ptr<I_KeyWalk>(new IndexKeyWalk(*mIndex));
}

uint64_t CompoundIndexSortSource::get_IndexChangeStamp() const {
  return mIndex->get_ChangeStamp();
}

smart_ptr<I_SM> CompoundIndexSortSource::get_SortMap() const {
  return mIndex->get_SortMap();
}

void CompoundIndexSortSource::put_SortMap(smart_ptr<I_SM> map) {
  mIndex->put_SortMap(std::move(map));
}

uint16_t CompoundSortMapNumber(Table& table, Index_Imp const& index) {
  auto const numberOf = [](Index_Imp const& of) {
    return static_cast<uint16_t>(0x8000u | (static_cast<uint32_t>(of.get_ID()) & 0x7FFFu));
  };
  uint16_t const number = numberOf(index);
  if (table.FindFieldByID(number)) return 0;
  for (uint32_t position = 1; position <= table.get_CompoundIndexCount(); ++position) {
    auto* other = dynamic_cast<Index_Imp*>(table.get_CompoundIndex(position).get());
    if (other && other != &index && numberOf(*other) == number) return 0;
  }
  return number;
}

void ThrowOutCompoundSortMap(Table& table, Index_Imp& index) {
  index.DropSortMap(nullptr);
  auto* storage = dynamic_cast<TableStorage_Imp*>(table.get_Storage().get());
  uint16_t const number = CompoundSortMapNumber(table, index);
  if (!storage || number == 0 || !storage->get_IsOpen() || storage->get_IsReadOnly()) return;
  if (smart_ptr<I_File> file =
          storage->MakeFile(kFileSortMap, number, kStorage_Default, true, table.get_IsTemporary());
      file && file->get_Exists())
    file->ThrowOut();
}

TableStorage_Imp* CompoundIndexSortSource::TableStorage() const {
  auto* table = dynamic_cast<Table*>(mTable.get());
  return table ? dynamic_cast<TableStorage_Imp*>(table->get_Storage().get()) : nullptr;
}

int32_t CompoundIndexSortSource::get_StorageMode() const {
  TableStorage_Imp* storage = TableStorage();
  return storage && storage->get_StorageType() == kStorage_Disk ? 1 : 0;
}

bool CompoundIndexSortSource::get_IsTemporary() const {
  return mTable && mTable->get_IsTemporary();
}

bool CompoundIndexSortSource::get_IsReadOnly() const {
  TableStorage_Imp* storage = TableStorage();
  return storage && storage->get_IsOpen() && storage->get_IsReadOnly();
}

smart_ptr<I_LogicalFile> CompoundIndexSortSource::MakeSortMapFile() {
  TableStorage_Imp* storage = TableStorage();
  auto* table = dynamic_cast<Table*>(mTable.get());
  if (!storage || !table || get_IsReadOnly()) return nullptr;
  uint16_t const number = CompoundSortMapNumber(*table, *mIndex);
  if (number == 0) return nullptr;
  smart_ptr<I_File> file = storage->MakeFile(kFileSortMap, number, kStorage_Default, true, get_IsTemporary());
  if (!file) return nullptr;
  // The ranks tell the order of the keys: an encrypted field's values are
  // kept as secret in their order as in themselves.
  for (I_Field* field : mFields)
    if (auto* own = dynamic_cast<Field_Imp*>(field); own && own->get_IsEncrypted()) {
      own->ApplyEncryptionToFile(file.get());
      break;
    }
  return smart_ptr<I_LogicalFile>(new LogicalFile_Imp(file, 1));
}

void TableSortSources::SwitchOffIndex(I_Field* field) {
  auto* own = dynamic_cast<Field_Imp*>(field);
  if (!own || !own->get_Indexed()) return;
  // Only a column of the sorted result itself: the index of a stored
  // table's field serves every search of that table and stays.
  auto* table = dynamic_cast<Table*>(mTable.get());
  if (!table || table->get_TableKind() != kTblResultTable) return;
  if (own->get_TablePtr() != static_cast<I_Table*>(table)) return;
  own->put_Indexed(false);
}

bool FieldSortSource::get_IsTemporary() const {
  return mField->get_IsTemporary();
}

TableStorage_Imp* FieldSortSource::TableStorage() const {
  auto* storage = dynamic_cast<FldStorage*>(mField->get_Storage().get());
  return storage ? storage->get_TableStorage() : nullptr;
}

int32_t FieldSortSource::get_StorageMode() const {
  TableStorage_Imp* storage = TableStorage();
  return storage && storage->get_StorageType() == kStorage_Disk ? 1 : 0;
}

bool FieldSortSource::get_IsReadOnly() const {
  TableStorage_Imp* storage = TableStorage();
  return storage && storage->get_IsOpen() && storage->get_IsReadOnly();
}

smart_ptr<I_LogicalFile> FieldSortSource::MakeSortMapFile() {
  TableStorage_Imp* storage = TableStorage();
  if (!storage || get_IsReadOnly() || !PagedIndex(false)) return nullptr;
  smart_ptr<I_File> file =
      storage->MakeFile(kFileSortMap, mField->get_ID(), kStorage_Default, true, mField->get_IsTemporary());
  if (!file) return nullptr;
  // The ranks tell the order of the values: they are kept as secret as the values.
  mField->ApplyEncryptionToFile(file.get());
  return smart_ptr<I_LogicalFile>(new LogicalFile_Imp(file, 1));
}

}  // namespace tqr
