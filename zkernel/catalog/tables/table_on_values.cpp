#include "zkernel/catalog/tables/table_on_values.h"

#include <algorithm>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/names/hash_map.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/tables/memory_column.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

// Every column of an in-memory table is calculated and may be NULL.
constexpr uint16_t kColumnFlags = kFieldFlagNullable | kFieldFlagMethod;

// The longest text a compound value's column holds.
constexpr uint32_t kCompoundTextLength = 2044;

smart_ptr<I_PropertyContainer> Properties(std::initializer_list<smart_ptr<I_Property>> items) {
  smart_ptr<I_PropertyContainer> container(new PropertyContainer());
  for (smart_ptr<I_Property> const& item : items) container->Add(item);
  return container;
}

// Records 1 to `count`. Sets are counted (their iterators hold them), so
// they never live on the stack.
smart_ptr<BitSet> AllRecords(uint32_t count) {
  smart_ptr<BitSet> all(new BitSet(count));
  all->SetAll();
  return all;
}

// The columns' buffer, which keeps its table's look-up by name up with every
// change of the columns: a column added joins it, any other change has it
// made again.
class ValuesRecord final : public Record_Separate {
 public:
  explicit ValuesRecord(TableOnValues_imp* table) : Record_Separate(table), mOwner(table) {}

  void AddField(smart_ptr<I_Field> field) override {
    I_Field* added = field.get();
    Record_Separate::AddField(std::move(field));
    if (added) mOwner->NoteFieldAdded(*added);
  }
  void put_Field(smart_ptr<I_Field> field, uint16_t position) override {
    mOwner->ForgetFieldNames();
    Record_Separate::put_Field(std::move(field), position);
  }
  uint16_t RemoveFieldAt(uint16_t position) override {
    mOwner->ForgetFieldNames();
    return Record_Separate::RemoveFieldAt(position);
  }
  uint16_t RemoveField(I_Field const* field) override {
    mOwner->ForgetFieldNames();
    return Record_Separate::RemoveField(field);
  }
  void ReplaceField(I_Field* oldField, smart_ptr<I_Field> newField) override {
    mOwner->ForgetFieldNames();
    Record_Separate::ReplaceField(oldField, std::move(newField));
  }
  void SortFields() override {
    mOwner->ForgetFieldNames();
    Record_Separate::SortFields();
  }
  bool RenameField(I_Field const* field, String const& newName) override {
    mOwner->ForgetFieldNames();
    return Record_Separate::RenameField(field, newName);
  }

 private:
  TableOnValues_imp* mOwner;
};

}  // namespace

// ---- building and destroying

TableOnValues_imp::TableOnValues_imp(smart_ptr<I_Database> const& database, String name,
                                     std::vector<String> columnNames, uint32_t recordCount)
    : Localizable_Imp(false, false, true),
      mDatabase(database.get()),
      mName(std::move(name)),
      mColumnNames(std::move(columnNames)),
      mRecord(new ValuesRecord(this)),
      mCurrentRow(recordCount > 0 ? 1 : 0),
      mRecordCount(recordCount) {
  if (!database) return;
  if (auto* parent = static_cast<I_Localizable*>(database->QueryInterface(kIID_Localizable)))
    put_Parent(smart_ptr<I_Localizable>(parent), false);
  if (I_DatabaseEx* databaseEx = get_DatabaseEx()) mKeyDelimiter = databaseEx->get_KeyDelimiter();
}

TableOnValues_imp::~TableOnValues_imp() = default;

void TableOnValues_imp::BuildColumns() {
  StGlobalEngineLock lock;
  try {
    CreateColumns();
  } catch (...) {
    // The constructor fails: nothing of the table may stay behind.
    ReleaseContents();
    throw;
  }
}

void TableOnValues_imp::ReleaseContents() {
  mLockMap.reset();
  // The fields go with the buffer's list; they point back at the buffer, so
  // the list is emptied before the buffer goes, from its end, where each is
  // found at once.
  if (mRecord) {
    mRecord->DropNames();
    while (uint16_t const count = mRecord->get_FieldCount())
      mRecord->RemoveField(mRecord->get_Fields().get_ItemAt(count).get());
    mRecord = nullptr;
  }
  mColumnNames.clear();
  mName.clear();
  // The parent may hold the last reference to the database.
  put_Parent(nullptr, false);
}

INTERFACE_ITEM const* TableOnValues_imp::InterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
                                          {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
                                          {kIID_Localizable, FaceOffset<I_Localizable>(this)},
                                          {0, 0}};
  return kTable;
}

String TableOnValues_imp::DefaultColumnName(uint32_t position) {
  String name(u"No_name");
  name.addUInt(position);
  return name;
}

String TableOnValues_imp::ColumnName(uint32_t position) const {
  // A list shorter than the columns names the first ones only.
  if (position >= 1 && position <= mColumnNames.size() && !mColumnNames[position - 1].isEmpty())
    return mColumnNames[position - 1];
  return DefaultColumnName(position);
}

smart_ptr<I_Field> TableOnValues_imp::MakeColumn(uint32_t position, uint32_t type,
                                                 smart_ptr<I_PropertyContainer> properties) {
  return CreateMemoryColumn(ColumnName(position), type, static_cast<I_TableEx*>(this), kColumnFlags,
                            std::move(properties));
}

// ---- I_Table

smart_ptr<I_Field> TableOnValues_imp::CreateField(const String&, uint32_t, uint16_t,
                                                  smart_ptr<I_PropertyContainer>) {
  // The columns come from the rows; no column is added.
  return {};
}

uint16_t TableOnValues_imp::get_FieldCount() const {
  StGlobalEngineLock lock;
  return mRecord ? mRecord->get_FieldCount() : uint16_t{0};
}

smart_ptr<I_Field> TableOnValues_imp::get_Field(uint16_t position) const {
  StGlobalEngineLock lock;
  return get_FieldPtr(position);
}

I_Field* TableOnValues_imp::get_FieldPtr(uint16_t position) const {
  if (!mRecord || position == 0 || position > mRecord->get_FieldCount()) return nullptr;
  return mRecord->get_Fields().get_ItemAt(position).get();
}

const String& TableOnValues_imp::get_Name() const {
  StGlobalEngineLock lock;
  return mName;
}

void TableOnValues_imp::put_Name(const String& name) {
  StGlobalEngineLock lock;
  mName = name;
}

void TableOnValues_imp::put_Name(const char* name) {
  put_Name(String(name ? name : ""));
}

void TableOnValues_imp::put_Name(const char16_t* name) {
  put_Name(String(name ? name : u""));
}

void TableOnValues_imp::RegisterField(smart_ptr<I_Field> field) {
  if (mRecord) mRecord->AddField(std::move(field));
}

void TableOnValues_imp::UnregisterField(I_Field const* field) {
  if (mRecord) mRecord->RemoveField(field);
}

void TableOnValues_imp::put_FieldNamesCaseSensitive(bool sensitive) {
  if (sensitive != mCaseSensitiveNames) mFieldsByName.reset();
  mCaseSensitiveNames = sensitive;
}

// ---- records and navigation

uint32_t TableOnValues_imp::get_RecordCount() const {
  StGlobalEngineLock lock;
  return mRecordCount;
}

uint32_t TableOnValues_imp::get_PhysicalRecordCount() const {
  StGlobalEngineLock lock;
  return mRecordCount;
}

bool TableOnValues_imp::get_RecordExists(uint32_t record) const {
  StGlobalEngineLock lock;
  return record <= mRecordCount;
}

uint32_t TableOnValues_imp::get_RecID() const {
  StGlobalEngineLock lock;
  return mCurrentRow;
}

bool TableOnValues_imp::get_BOF() const {
  StGlobalEngineLock lock;
  return mCurrentRow == 0;
}

bool TableOnValues_imp::get_EOF() const {
  StGlobalEngineLock lock;
  return mCurrentRow > mRecordCount;
}

bool TableOnValues_imp::MoveTo(uint32_t row) {
  mCurrentRow = row;
  if (mRecord) mRecord->put_RecID(row);
  LoadCurrentRow();
  return true;
}

bool TableOnValues_imp::put_RecID(uint32_t record) {
  StGlobalEngineLock lock;
  if (record < 1 || record > mRecordCount) return false;
  return MoveTo(record);
}

bool TableOnValues_imp::FirstRecord() {
  StGlobalEngineLock lock;
  if (mRecordCount == 0) {
    mCurrentRow = 0;
    return false;
  }
  return MoveTo(1);
}

bool TableOnValues_imp::LastRecord() {
  StGlobalEngineLock lock;
  if (mRecordCount == 0) {
    mCurrentRow = 0;
    return false;
  }
  return MoveTo(mRecordCount);
}

bool TableOnValues_imp::NextRecord() {
  StGlobalEngineLock lock;
  if (mCurrentRow >= mRecordCount) return false;
  return MoveTo(mCurrentRow + 1);
}

bool TableOnValues_imp::PrevRecord() {
  StGlobalEngineLock lock;
  if (mCurrentRow < 2) return false;
  return MoveTo(mCurrentRow - 1);
}

// ---- database

smart_ptr<I_Database> TableOnValues_imp::get_Database() const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Database>(mDatabase);
}

I_DatabaseEx* TableOnValues_imp::get_DatabaseEx() const {
  return mDatabase ? static_cast<I_DatabaseEx*>(mDatabase->QueryInterface(I_DatabaseEx::kInterfaceId))
                   : nullptr;
}

void TableOnValues_imp::OnDatabaseDestroy() {
  StGlobalEngineLock lock;
  // Compound values keep showing with the delimiter they had.
  mKeyDelimiter = get_KeyDelimiter();
  mDatabase = nullptr;
  put_Parent(nullptr, false);
}

char16_t TableOnValues_imp::get_KeyDelimiter() const {
  I_DatabaseEx* database = get_DatabaseEx();
  return database ? database->get_KeyDelimiter() : mKeyDelimiter;
}

smart_ptr<I_Type> TableOnValues_imp::get_TypeByID(uint32_t typeId) const {
  return mDatabase ? mDatabase->GetTypeByID(static_cast<int32_t>(typeId)) : nullptr;
}

bool TableOnValues_imp::get_NeedSwap() const {
  I_DatabaseEx* database = get_DatabaseEx();
  DbStorage* storage = database ? database->get_Storage() : nullptr;
  return storage && storage->get_ByteOrderFlag();
}

// ---- fields by name

void TableOnValues_imp::NoteFieldAdded(I_Field& field) {
  if (mFieldsByName) mFieldsByName->emplace(NameKey(field.get_Name()), &field);
}

std::u16string TableOnValues_imp::NameKey(String const& name) const {
  return mCaseSensitiveNames ? std::u16string(name.view()) : FoldedName(name);
}

smart_ptr<I_Field> TableOnValues_imp::get_FieldByName(const String& name) const {
  StGlobalEngineLock lock;
  if (!mRecord) return {};
  if (!mFieldsByName) {
    mFieldsByName = std::make_unique<std::unordered_map<std::u16string, I_Field*>>();
    ArrayOfFields const& fields = mRecord->get_Fields();
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
      if (I_Field* field = fields.get_ItemAt(i).get())
        mFieldsByName->emplace(NameKey(field->get_Name()), field);
  }
  auto const found = mFieldsByName->find(NameKey(name));
  return found == mFieldsByName->end() ? smart_ptr<I_Field>() : smart_ptr<I_Field>(found->second);
}

smart_ptr<I_Field> TableOnValues_imp::get_Field(const char* name) const {
  return get_FieldByName(String(name ? name : ""));
}

smart_ptr<I_Field> TableOnValues_imp::get_Field(const char16_t* name) const {
  return get_FieldByName(String(name ? name : u""));
}

ArrayOfFields const* TableOnValues_imp::get_Fields() const {
  return mRecord ? &mRecord->get_Fields() : nullptr;
}

void TableOnValues_imp::CheckFieldNameIsUnique(const String& name) const {
  if (get_FieldByName(name)) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
}

// ---- refused operations

smart_ptr<I_KeyValue> TableOnValues_imp::CreateKeyValue(const String&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForTable for table_on_values");
}

void TableOnValues_imp::DropKeyValue(smart_ptr<I_KeyValue>) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForTable for table_on_values");
}

void TableOnValues_imp::Truncate() {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for table-on-values");
}

// ---- record locks

RecordLocker& TableOnValues_imp::LockMap() {
  if (!mLockMap) {
    // One zeroed lock word per record: no record locked.
    smart_ptr<Lock_File> file(new Lock_File(smart_ptr<I_File>(new File_RAM())));
    file->Create();
    const uint64_t bytes = uint64_t{mRecordCount} * 4;
    file->put_Length(bytes);
    if (bytes != 0) file->FillBy(0, bytes, 0);
    mLockMap = std::make_unique<RecordLocker>(file, static_cast<I_Table const*>(this), mRecordCount);
  }
  return *mLockMap;
}

std::unique_ptr<LockConflict> TableOnValues_imp::LockRecord(uint32_t record, ELockKind kind, uint32_t owner) {
  return LockMap().LockRecord(record, kind, owner);
}

bool TableOnValues_imp::UnlockRecord(uint32_t record, uint32_t owner) {
  return LockMap().UnlockRecord(record, owner);
}

std::unique_ptr<LockConflict> TableOnValues_imp::LockRecords(I_Set const* set, ELockKind kind,
                                                             uint32_t owner) {
  if (set) return LockMap().LockRecords(set, kind, owner);
  // Without a set the lock covers every record of the table.
  return LockMap().LockRecords(AllRecords(mRecordCount).get(), kind, owner);
}

bool TableOnValues_imp::UnlockRecords(I_Set const* set, uint32_t owner) {
  if (set) return LockMap().UnlockRecords(set, owner);
  return LockMap().UnlockRecords(AllRecords(mRecordCount).get(), owner);
}

bool TableOnValues_imp::get_IsRecordFreeToLock(uint32_t record) {
  return LockMap().HasNoReadLocks(record);
}

smart_ptr<I_Set> TableOnValues_imp::LockedRecords(I_Set const* set, ELockKind kind, uint32_t owner) {
  return mLockMap ? mLockMap->LockedRecords(set, kind, owner) : nullptr;
}

uint32_t TableOnValues_imp::get_RecordLockKind(uint32_t record) {
  if (!mLockMap || record == 0) return 0;
  return lock_word::Mode(mLockMap->get_File().ReadLockWord(record));
}

bool TableOnValues_imp::get_HasRecordLocks() {
  return mLockMap && mLockMap->get_File().HasLocks();
}

// ---- rows of values

TableOnValues::TableOnValues(smart_ptr<I_Database> const& database, std::vector<ValueRow> rows, String name,
                             std::vector<String> columnNames)
    : UnknownImpl(database, std::move(name), std::move(columnNames), static_cast<uint32_t>(rows.size())),
      mRows(std::move(rows)) {
  BuildColumns();
}

TableOnValues::~TableOnValues() {
  StGlobalEngineLock lock;
  ReleaseContents();
  mRows.clear();
}

void TableOnValues::CreateColumns() {
  if (mRows.empty()) return;
  ValueRow const& first = mRows.front();
  for (uint32_t k = 1; k <= first.size(); ++k) {
    I_Value const* value = first[k - 1].get();
    if (!value) continue;
    const uint32_t type = value->get_Type();
    uint32_t columnType = 0;
    smart_ptr<I_PropertyContainer> properties;
    switch (type) {
      case kTypeEnum:
      case kTypeRecID:
      case kTypeOID:
      case kTypeObjectPtr:
      case kTypeObjectsPtr:
      case kTypeTimeStamp:
      case kTypeEnum8:
      case kTypeEnum16:
      case kTypeSerial32:
      case kTypeSerial64:
        columnType = kTypeLLong;
        break;
      case kTypeString:
      case kTypeVarChar:
      case kTypeFixedBinary:
      case kTypeVarBinary:
      case kTypeText:
      case kTypeJSON:
      case kTypeJSONB: {
        columnType = type == kTypeFixedBinary || type == kTypeVarBinary ? kTypeVarBinary : kTypeVarChar;
        uint32_t longest = 0;
        for (ValueRow const& row : mRows)
          if (k <= row.size() && row[k - 1]) longest = std::max(longest, row[k - 1]->get_Length());
        properties = Properties({smart_ptr<I_Property>(new Prop_MaxLen(longest))});
        break;
      }
      case kTypeCompound:
        columnType = kTypeVarChar;
        properties = Properties({smart_ptr<I_Property>(new Prop_MaxLen(kCompoundTextLength))});
        break;
      default:
        if ((type >= kTypeBoolean && type <= kTypeDateTime) || type == kTypeBLOB ||
            (type >= kTypePicture && type <= kTypeMovie) || type == kTypeMoney || type == kTypeVariant ||
            type == kTypeArray)
          columnType = type;
        break;
    }
    if (columnType == 0) continue;
    MakeColumn(static_cast<uint32_t>(mSources.size()) + 1, columnType, properties);
    mSources.push_back(k - 1);
  }
}

void TableOnValues::LoadCurrentRow() {
  const uint32_t current = get_CurrentRow();
  if (current == 0 || current > mRows.size()) return;
  ValueRow const& row = mRows[current - 1];
  const uint16_t count = get_Record() ? get_Record()->get_FieldCount() : uint16_t{0};
  for (uint16_t i = 1; i <= count && i <= mSources.size(); ++i) {
    I_Field* field = get_FieldPtr(i);
    smart_ptr<I_Value> target = field ? field->get_Value() : nullptr;
    if (!target) continue;
    const uint32_t at = mSources[i - 1u];
    I_Value const* source = at < row.size() ? row[at].get() : nullptr;
    // A row without this value reads as NULL.
    if (!source) {
      target->put_IsNull(true);
      continue;
    }
    if (auto const* compound =
            static_cast<I_ValueCompound const*>(source->QueryInterface(kIID_I_ValueCompound))) {
      if (source->get_IsNull()) {
        target->put_IsNull(true);
        continue;
      }
      String text;
      const char16_t delimiter[2] = {get_KeyDelimiter(), 0};
      for (uint16_t part = 1; part <= compound->get_SubValueCount(); ++part) {
        if (part > 1) text += delimiter;
        smart_ptr<const I_Value> sub = compound->get_SubValue(part);
        if (sub) text += sub->get_String(-1);
      }
      target->put_String(text);
      continue;
    }
    target->Assign(*source);
  }
}

// ---- rows of expression nodes

namespace {

// The binary type of a constant that holds bytes, or of a variable holding
// them (whose own value type is none); 0 for another node. A UTF-8 text
// literal, which names the same type, holds none.
uint32_t BinaryConstantType(I_ENode& node) {
  if (node.get_Bytes(0) == nullptr) return 0;
  uint32_t type = node.get_ValueType();
  if (type == kTypeEmpty) type = node.get_StorageValueType(nullptr, nullptr);
  return type == kTypeFixedBinary || type == kTypeVarBinary ? type : 0;
}

// The type a node's value makes its column of, as a column of its own.
uint32_t ShownType(I_ENode& node) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_INT:
      return node.get_StorageValueType(nullptr, nullptr) == kTypeULLong ? kTypeULLong : kTypeLLong;
    case I_ENode::kResult_DOUBLE:
      return node.get_StorageValueType(nullptr, nullptr) == kTypeFloat ? kTypeFloat : kTypeDouble;
    case I_ENode::kResult_STRING:
      if (uint32_t const binary = BinaryConstantType(node)) return binary;
      return node.get_StringKind() == I_ENode::kStringKind_Fixed ? kTypeString : kTypeText;
    default:
      return node.get_ValueType();
  }
}

}  // namespace

TableOnENodes::TableOnENodes(smart_ptr<I_Database> const& database, ENodeRows* rows, String name,
                             std::vector<String> columnNames, ENodeRow const* shape)
    : UnknownImpl(database, std::move(name), std::move(columnNames), rows ? rows->get_Count() : 0),
      mRows(rows),
      mShape(shape) {
  BuildColumns();
}

TableOnENodes::~TableOnENodes() {
  StGlobalEngineLock lock;
  ReleaseContents();
  // The rows are their owner's.
  mRows = nullptr;
}

bool TableOnENodes::DeclaredAsText(uint32_t column) const {
  I_ENode* declared = mShape && column <= mShape->get_Count() ? mShape->get_ItemAt(column).get() : nullptr;
  return declared && declared->get_ValueType() == kTypeText;
}

uint32_t TableOnENodes::LongestInColumn(uint32_t column) const {
  int32_t length = 0;
  for (uint32_t r = 1; r <= mRows->get_Count(); ++r) {
    ENodeRow const* row = mRows->get_ItemAt(r).get();
    if (I_ENode* other = row && column <= row->get_Count() ? row->get_ItemAt(column).get() : nullptr)
      length = std::max(length, other->get_MaxStringLength(0));
  }
  return static_cast<uint32_t>(length);
}

bool TableOnENodes::HoldsFloatsOnly(uint32_t column) const {
  for (uint32_t r = 1; r <= mRows->get_Count(); ++r) {
    ENodeRow const* row = mRows->get_ItemAt(r).get();
    I_ENode* other = row && column <= row->get_Count() ? row->get_ItemAt(column).get() : nullptr;
    if (!other || other->get_ResultType() == I_ENode::kResult_NULL) continue;
    if (other->get_StorageValueType(nullptr, nullptr) != kTypeFloat) return false;
  }
  return true;
}

I_ENode* TableOnENodes::Cell(uint32_t row, uint32_t column) const {
  ENodeRow const* cells = mRows->get_ItemAt(row).get();
  return cells && column <= cells->get_Count() ? cells->get_ItemAt(column).get() : nullptr;
}

uint32_t TableOnENodes::FirstArrayRow(uint32_t column) const {
  for (uint32_t r = 1; r <= mRows->get_Count(); ++r)
    if (I_ENode* cell = Cell(r, column); cell && cell->get_ResultType() == I_ENode::kResult_ARRAY) return r;
  return 0;
}

void TableOnENodes::LoadBesideArrays(I_ENode& node, I_Value& value, uint32_t column,
                                     uint32_t position) const {
  if (!GivesValue(node)) {
    value.put_IsNull(true);
    return;
  }
  std::string const own = TypeKeywordOrCode(ShownType(node));
  std::string const types = get_CurrentRow() < FirstArrayRow(position) ? own + ", ARRAY" : "ARRAY, " + own;
  throw xFieldError(ERR_FIELD_CANT_BE_CREATED, std::to_string(column) + " (" + types + ")");
}

uint32_t TableOnENodes::WidestArrayItems(uint32_t column) const {
  uint32_t widest = 0;
  for (uint32_t r = 1; r <= mRows->get_Count(); ++r) {
    ENodeRow const* row = mRows->get_ItemAt(r).get();
    I_ENode* other = row && column <= row->get_Count() ? row->get_ItemAt(column).get() : nullptr;
    if (other && other->get_ResultType() == I_ENode::kResult_ARRAY)
      widest = std::max(widest, other->get_ElementValueType());
  }
  return widest;
}

void TableOnENodes::CreateColumns() {
  if (!mRows || mRows->get_Count() == 0) return;
  ENodeRow const* first = mRows->get_ItemAt(1).get();
  if (!first) return;
  for (uint32_t k = 1; k <= first->get_Count(); ++k) {
    I_ENode* node = first->get_ItemAt(k).get();
    if (!node) continue;
    // A NULL says nothing of its column's type: the first row with a value
    // there types it, unless an array does. No other type holds an array:
    // the others' values are refused when read, as a set operation refuses
    // them beside arrays.
    I_ENode* typed = node;
    for (uint32_t r = 2; typed->get_ResultType() == I_ENode::kResult_NULL && r <= mRows->get_Count(); ++r) {
      ENodeRow const* row = mRows->get_ItemAt(r).get();
      if (I_ENode* other = row && k <= row->get_Count() ? row->get_ItemAt(k).get() : nullptr) typed = other;
    }
    if (uint32_t const arrays = FirstArrayRow(k)) typed = Cell(arrays, k);
    uint32_t columnType = 0;
    smart_ptr<I_PropertyContainer> properties;
    switch (typed->get_ResultType()) {
      case I_ENode::kResult_NULL:
        columnType = kTypeLong;
        break;
      case I_ENode::kResult_INT:
        // A node that asks for an unsigned 64-bit column keeps its range.
        columnType = typed->get_StorageValueType(nullptr, nullptr) == kTypeULLong ? kTypeULLong : kTypeLLong;
        break;
      case I_ENode::kResult_DOUBLE:
        // Floats keep their column (a group of a FLOAT shows 0.1, not its
        // double's digits); a double beside them would lose its own.
        columnType = HoldsFloatsOnly(k) ? kTypeFloat : kTypeDouble;
        break;
      case I_ENode::kResult_STRING:
        if (uint32_t const binary = BinaryConstantType(*typed)) {
          // A binary literal, or a group's binary value, is bytes: its
          // column is of its binary type and as long as the longest, or as
          // the shape declares (a group's column). A value of no room would
          // read as NULL where the bytes are none.
          columnType = binary;
          uint32_t longest = std::max(1u, LongestInColumn(k));
          if (I_ENode* declared = mShape && k <= mShape->get_Count() ? mShape->get_ItemAt(k).get() : nullptr)
            longest = std::max(longest, static_cast<uint32_t>(std::max(declared->get_MaxStringLength(0), 0)));
          properties = Properties({smart_ptr<I_Property>(new Prop_MaxLen(longest))});
          break;
        }
        // The rows hold each text as a constant of its own length; the
        // declared shape tells a TEXT column from one of a bounded length.
        if (typed->get_StringKind() == I_ENode::kStringKind_Fixed && !DeclaredAsText(k)) {
          columnType = kTypeString;
          // The longest text of any row: a copy of the rows (a query in
          // FROM over VALUES or a grouped query) takes its columns' lengths
          // before it reads them, and would cut a longer text than the
          // first row's. The declared length holds too: the copy keeps its
          // columns when the query runs again, and the next run's texts
          // may be longer than this run's.
          int32_t length = 0;
          if (I_ENode* declared = mShape && k <= mShape->get_Count() ? mShape->get_ItemAt(k).get() : nullptr)
            length = declared->get_MaxStringLength(0);
          uint32_t const longest = std::max(static_cast<uint32_t>(std::max(length, 0)), LongestInColumn(k));
          properties = Properties({smart_ptr<I_Property>(new Prop_MaxLen(longest))});
        } else {
          columnType = kTypeText;
        }
        break;
      case I_ENode::kResult_DATETIME:
        columnType = kTypeDateTime;
        break;
      case I_ENode::kResult_DATE:
        columnType = kTypeDate;
        break;
      case I_ENode::kResult_TIME:
        columnType = kTypeTime;
        break;
      case I_ENode::kResult_ENUM: {
        smart_ptr<I_Type> userType = typed->get_UserType();
        auto* enumType = userType
                             ? static_cast<I_Type_Enumerated*>(userType->QueryInterface(kIID_Type_Enumerated))
                             : nullptr;
        const uint16_t idents = enumType ? enumType->get_MaxIdentCount() : uint16_t{0};
        if (idents == 255)
          columnType = kTypeEnum8;
        else if (idents == 65535)
          columnType = kTypeEnum16;
        else
          throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
        properties =
            Properties({smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(userType.get())))});
        break;
      }
      case I_ENode::kResult_MONEY:
        columnType = kTypeMoney;
        break;
      case I_ENode::kResult_ARRAY:
        // Each row's array takes its own size when it is read, but the
        // column's items type: one row's would read 2.5 as 2 in an array of
        // integers after it.
        columnType = kTypeArray;
        properties = Properties({smart_ptr<I_Property>(new Prop_ArrayItemType(WidestArrayItems(k))),
                                 smart_ptr<I_Property>(new Prop_ArrayItemCount(typed->get_ElementCount()))});
        break;
      case I_ENode::kResult_VARIANT:
        columnType = kTypeVariant;
        break;
      default:
        break;
    }
    if (columnType == 0) continue;
    smart_ptr<I_Field> column =
        MakeColumn(static_cast<uint32_t>(mSources.size()) + 1, columnType, properties);
    if (column && typed->get_ResultType() == I_ENode::kResult_STRING) ShowRowsCollation(k, *column);
    mSources.push_back(k);
    if (node->get_SpecialKind() == kSpecial_Default && column) {
      smart_ptr<I_Value> blank = column->get_Value();
      if (blank) column->put_DefaultValue(blank->Clone(true));
    }
  }
  LoadRowsBesideArrays();
}

void TableOnENodes::LoadRowsBesideArrays() {
  uint32_t last = 0;
  for (uint32_t i = 1; i <= mSources.size(); ++i) {
    I_Field* field = get_FieldPtr(i);
    if (!field || field->get_Type() != kTypeArray) continue;
    for (uint32_t r = last + 1; r <= mRows->get_Count(); ++r) {
      I_ENode* cell = Cell(r, mSources[i - 1u]);
      I_ENode::ResultType const kind = cell ? cell->get_ResultType() : I_ENode::kResult_ARRAY;
      if (kind != I_ENode::kResult_ARRAY && kind != I_ENode::kResult_NULL) last = r;
    }
  }
  if (last == 0) return;
  // In row order, as reading them would: each row keeps what it gave.
  for (uint32_t r = 1; r <= last; ++r) put_RecID(r);
  put_RecID(1);
}

void TableOnENodes::ShowRowsCollation(uint32_t position, I_Field& column) const {
  I_Localizable const* shared = nullptr;
  for (uint32_t r = 1; r <= mRows->get_Count(); ++r) {
    ENodeRow const* row = mRows->get_ItemAt(r).get();
    I_ENode* node = row && position <= row->get_Count() ? row->get_ItemAt(position).get() : nullptr;
    I_Localizable const* own = node ? node->get_Localizable() : nullptr;
    if (!own) continue;
    if (shared && !SameCollation(*shared, *own)) return;
    shared = own;
  }
  auto* face = static_cast<I_Localizable*>(column.QueryInterface(kIID_Localizable));
  if (auto* shown = dynamic_cast<Localizable_Imp*>(face); shown && shared) shown->TakeCollationOf(*shared);
}

void TableOnENodes::LoadCurrentRow() {
  const uint32_t current = get_CurrentRow();
  if (!mRows || current == 0 || current > mRows->get_Count()) return;
  ENodeRow const* row = mRows->get_ItemAt(current).get();
  const uint16_t count = get_Record() ? get_Record()->get_FieldCount() : uint16_t{0};
  if (mEvaluated.size() < mRows->get_Count()) mEvaluated.resize(mRows->get_Count());
  std::vector<smart_ptr<I_Value>>& evaluated = mEvaluated[current - 1];
  bool const again = !evaluated.empty();
  if (!again) evaluated.resize(count);
  try {
    for (uint16_t i = 1; i <= count && i <= mSources.size(); ++i) {
      I_Field* field = get_FieldPtr(i);
      smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
      if (!value) continue;
      if (again) {
        if (i <= evaluated.size() && evaluated[i - 1u]) {
          value->Assign(*evaluated[i - 1u]);
          // An assignment of no bytes makes a binary value NULL: the flag is
          // the one the row gave.
          value->put_IsNull(evaluated[i - 1u]->get_IsNull());
        } else
          value->put_IsNull(true);
        continue;
      }
      const uint32_t at = mSources[i - 1u];
      I_ENode* node = row && at <= row->get_Count() ? row->get_ItemAt(at).get() : nullptr;
      // A row without this node reads as NULL.
      if (!node) {
        value->put_IsNull(true);
        continue;
      }
      if (field->QueryInterface(kIID_FldString)) {
        // A text column grows to the longest text seen so far, never shrinks.
        const int32_t length = node->get_MaxStringLength(0);
        if (length > 0 && field->get_MaxLength() < static_cast<uint32_t>(length)) {
          field->put_MaxLength(static_cast<uint32_t>(length));
          value = field->get_Value();
        }
      }
      if (field->get_Type() == kTypeArray && node->get_ResultType() != I_ENode::kResult_ARRAY)
        LoadBesideArrays(*node, *value, i, at);
      else
        EvaluateNodeIntoValue(*node, *value, 0);
      evaluated[i - 1u] = value->Clone(true);
    }
  } catch (...) {
    // A row that failed is evaluated again when read again, not shown
    // with the values it lacks.
    if (!again) evaluated.clear();
    throw;
  }
}

}  // namespace tqr
