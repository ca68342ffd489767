#include "zkernel/catalog/database/database_imp.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/notification_center.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/database/schema_object_storages.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/global_caches.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/text/formats/uuid.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/schema_change_message.h"
#include "zshared/values/date/date_format.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

// The client ids in a '#' table name: "<name>_<client id>" or, made for a
// server connection, "<name>_<client id>_<connection number>".
bool BelongsToClient(String const& name, uint32_t clientId) {
  if (name.isEmpty() || name.charAt(0) != u'#') return false;
  std::u16string const text(name.c_str(), static_cast<size_t>(name.length()));
  std::vector<std::u16string> suffixes;
  size_t end = text.size();
  while (suffixes.size() < 2) {
    size_t const cut = text.rfind(u'_', end == 0 ? 0 : end - 1);
    if (cut == std::u16string::npos || cut + 1 >= end) break;
    std::u16string const part = text.substr(cut + 1, end - cut - 1);
    bool digits = !part.empty() && part.size() <= 10;
    for (char16_t c : part) digits = digits && c >= u'0' && c <= u'9';
    if (!digits) break;
    suffixes.push_back(part);
    end = cut;
  }
  if (suffixes.empty()) return false;
  std::u16string const& own = suffixes.back();  // the first suffix after the name
  uint64_t value = 0;
  for (char16_t c : own) value = value * 10 + static_cast<uint64_t>(c - u'0');
  return value == clientId;
}

}  // namespace

Database_imp::Database_imp(EStorageType storageType, bool privateCaches)
    : Localizable_Imp(true, false, true),
      mSpecialTables(3, &mTableNames),
      mTables(8, &mTableNames),
      mLinks(16, &mLinkNames),
      mViews(8, &mViewNames),
      mTriggers(8, &mTriggerNames),
      mTypes(9, &mTypeNames),
      mProcedures(8, &mProcedureNames),
      mIndexes(16, nullptr),
      mIndexStyles(3, nullptr),
      mSequences(8, &mSequenceNames),
      mKeyValues(5, &mKeyValueNames),
      mAggregates(8, &mAggregateNames),
      mStatistics(new Db_Statistics()),
      mPrivateCaches(privateCaches ? 1 : 0),
      mStorageType(storageType) {
  mDateTimeFormat.DateSep = u'/';
  mDateTimeFormat.TimeSep = u':';
  GetCurrentDateTimeFormat(mDateTimeFormat);
  for (uint32_t i = 0; i < kCounterCount; ++i) mNextIds[i] = 1;
  for (ECounter counter : {kIndexTmp, kKeyValueTmp, kLinkTmp, kTableTmp, kSequenceTmp})
    mNextIds[counter] = -1;
  mCursorList.reserve(kCursorListRoom);

  MakeCaches_();
  MakeStorage_();
}

Database_imp::~Database_imp() {
  mAnchor->Clear();
  mDestroying = 1;
  // A schema that someone still holds must not ask a database that is gone.
  struct Detach {
    Database_imp& self;
    ~Detach() {
      // A destructor must not throw: the system tables of files that failed
      // to open may not close.
      try {
        self.DetachSchema_();
      } catch (...) {  // nobody is left to hear of it
      }
      // Tables a failed create left open write through the caches as they
      // close, and their files hold pages of them until they go: the schema
      // that keeps them goes here, the collections with the members, the
      // caches after both.
      self.mLiveSchemaChanges = nullptr;
      self.mSchema = nullptr;
      self.put_SchemaContainer(nullptr);
    }
  } detach{*this};
  try {
    bool const open = mStorage && mStorage->get_IsOpen();
    if (open) Close();
    ReleaseDynamicObjects();
    if (!open) Reset_();
    ForgetFunctions_();
  } catch (std::exception const& error) {
    // Destruction goes on whatever closing throws; only the log is left to hear of it.
    LogWarning("The database did not close as it went", error.what(), true);
  } catch (...) {
    LogWarning("The database did not close as it went", "", true);
  }
  CutOffHeldResultTables_();
  // Closing may have stopped before it let the manager go of this database.
  DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
  // Closing evaluates formulas, which make this database current again.
  ForgetCurrentDb(this);
  mStorage = nullptr;
}

void Database_imp::MakeStorage_() {
  mStorage = smart_ptr<DbStorage>(new DbStorage(static_cast<I_DatabaseEx*>(this), mStorageType));
}

void Database_imp::MakeCaches_() {
  for (int32_t kind = 1; kind <= 4; ++kind) {
    Cache* global = GetGlobalCache(static_cast<GlobalCacheKind>(kind));
    if (!mPrivateCaches || !global) {
      mOwnCaches[kind - 1].reset();
      mCaches[kind - 1] = global;
      continue;
    }
    // The constructor adds one page to the size it is given.
    mOwnCaches[kind - 1] =
        std::make_unique<Cache>(global->get_ByteSize() - global->get_PageSize(), global->get_PageSize(),
                                static_cast<Cache::CacheType>(kind));
    mCaches[kind - 1] = mOwnCaches[kind - 1].get();
  }
}

Cache* Database_imp::get_StorageCache(GlobalCacheKind kind) const {
  int32_t const index = static_cast<int32_t>(kind);
  return mPrivateCaches && index >= 1 && index <= 4 ? mOwnCaches[static_cast<size_t>(index - 1)].get()
                                                    : nullptr;
}

void Database_imp::FlushSchemaObjects() {
  if (mSystemTablesInFlush) mSchema->FlushSystemTables();
  FlushSchemaObjectStorages(*this);
}

void Database_imp::CloseSchemaObjects(bool all) {
  CloseSchemaObjectStorages(*this, all);
}

void Database_imp::Reset() {
  Reset_();
}

namespace {

// The lowest ID stays unused: names are made of a temporary ID's negation,
// which it has none of.
constexpr int32_t kLastTemporaryID = std::numeric_limits<int32_t>::min() + 1;

int32_t TemporaryIDAfter(int32_t id) {
  return id == kLastTemporaryID ? -1 : id - 1;
}

}  // namespace

int32_t Database_imp::Step_(ECounter counter) {
  int32_t const value = mNextIds[counter];
  bool const temporary = counter == kIndexTmp || counter == kKeyValueTmp || counter == kLinkTmp ||
                         counter == kTableTmp || counter == kSequenceTmp;
  if (!temporary) {
    // The loaders stop the counter at the last ID, which a stored object may
    // already hold.
    if (value == std::numeric_limits<int32_t>::max())
      TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "object IDs used up");
    mNextIds[counter] = value + 1;
    return value;
  }
  // Every result table and subquery index takes one: a long session runs
  // through them, and none is stored, so the counter starts again at -1.
  int32_t const id = NextTemporaryID_(counter);
  if (id == kLastTemporaryID) mTemporaryWrapped[counter] = true;
  mNextIds[counter] = TemporaryIDAfter(id);
  return id;
}

int32_t Database_imp::FirstUnheldTemporaryID_(ECounter counter) const {
  std::vector<int32_t> const held = HeldTemporaryIDs_(counter);
  int32_t id = mNextIds[counter];
  // Each ID passed over is a held one: one more try than there are finds a free ID
  // unless every ID is held.
  for (size_t tried = 0; tried <= held.size(); ++tried) {
    if (!std::binary_search(held.begin(), held.end(), id)) return id;
    id = TemporaryIDAfter(id);
  }
  TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "object IDs used up");
}

std::vector<int32_t> Database_imp::HeldTemporaryIDs_(ECounter counter) const {
  // The objects whose IDs name files or are looked up by all live in these
  // collections; the result tables and indexes of one query that no list
  // holds live in memory and keep their ID as no more than a label.
  std::vector<int32_t> held;
  auto hold = [&held](int32_t id) {
    if (id < 0) held.push_back(id);
  };
  auto holdAll = [&hold](auto const& collection) {
    for (uint32_t i = 1; i <= collection.size(); ++i) hold(SchemaObjectID(collection.At(i).get()));
  };
  switch (counter) {
    case kTableTmp:
      holdAll(mTables);
      holdAll(mSpecialTables);
      for (I_TableEx const* table : mHeldResultTables) hold(table->get_ID());
      break;
    case kIndexTmp:
      for (uint32_t i = 1; i <= mIndexes.size(); ++i)
        if (auto const* index = dynamic_cast<Index_Imp const*>(mIndexes.At(i).get())) hold(index->get_ID());
      break;
    case kLinkTmp:
      holdAll(mLinks);
      break;
    case kKeyValueTmp:
      holdAll(mKeyValues);
      break;
    case kSequenceTmp:
      holdAll(mSequences);
      break;
    default:
      break;
  }
  std::sort(held.begin(), held.end());
  return held;
}

int32_t Database_imp::GetNextIndStyleID(bool temporary) {
  StGlobalEngineLock lock;
  return temporary ? 0 : Step_(kIndStyle);
}

Cache* Database_imp::get_Cache(int32_t kind) const {
  return kind >= 1 && kind <= 4 ? mCaches[static_cast<size_t>(kind - 1)] : nullptr;
}

// ---- warnings ----

void Database_imp::Warn_(char const* category, String const& text) const {
  if (gWarningsMode.Get() != 0) LogWarning(category, text.c_str(), true);
}

void Database_imp::WarnPosition_(char const* category, char const* kind, uint32_t position) const {
  if (gWarningsMode.Get() == 0) return;
  String text(kind);
  text << position;
  text << String(u" in ") << get_Name() << String(u".");
  Warn_(category, text);
}

void Database_imp::WarnName_(char const* category, char const* kind, String const& name) const {
  if (gWarningsMode.Get() == 0) return;
  String text(u"No ");
  text << String(kind) << String(u" with name ") << name << String(u" in ") << get_Name() << String(u".");
  Warn_(category, text);
}

void Database_imp::WarnId_(char const* category, char const* kind, int32_t id) const {
  if (gWarningsMode.Get() == 0) return;
  String text(u"No ");
  text << String(kind) << String(u" with ID ");
  text << id;
  text << String(u" in ") << get_Name() << String(u".");
  Warn_(category, text);
}

// ---- storage-backed properties ----

bool Database_imp::get_IsOpen() const {
  StGlobalEngineLock lock;
  return mStorage && mStorage->get_IsOpen();
}

bool Database_imp::get_Exists() const {
  StGlobalEngineLock lock;
  return mStorage && mStorage->get_Volume(0) && mStorage->get_Exists();
}

bool Database_imp::get_IsReadOnly() const {
  StGlobalEngineLock lock;
  return mStorage && mStorage->get_Volume(0) && mStorage->get_IsReadOnly();
}

smart_ptr<I_Location> Database_imp::get_Location() const {
  StGlobalEngineLock lock;
  smart_ptr<I_Location> location = mStorage->get_Location();
  // A storage in memory has volumes without locations: the name given counts.
  return location ? location : mGivenLocation;
}

void Database_imp::put_Location(smart_ptr<I_Location> location) {
  StGlobalEngineLock lock;
  mStorage->put_Location(location);
  mGivenLocation = std::move(location);
}

const String& Database_imp::get_Name() const {
  StGlobalEngineLock lock;
  mName = String();
  if (smart_ptr<I_Location> location = get_Location())
    if (auto* disk = static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId)))
      mName = disk->get_FileName();
  return mName;
}

DbMode Database_imp::get_Mode() const {
  StGlobalEngineLock lock;
  return mStorage->get_Mode();
}

void Database_imp::put_Mode(DbMode mode) {
  StGlobalEngineLock lock;
  mStorage->put_Mode(mode);
}

uint32_t Database_imp::get_SegmentSize() const {
  StGlobalEngineLock lock;
  VolumeOnFile* volume = mStorage->get_Volume(1);
  if (!volume) volume = mStorage->get_Volume(0);
  return volume ? volume->get_SegmentSize() : 0;
}

void Database_imp::put_SegmentSize(uint32_t size) {
  StGlobalEngineLock lock;
  mStorage->put_SegmentSize(size);
}

uint64_t Database_imp::get_Size() const {
  StGlobalEngineLock lock;
  return mStorage->get_IsOpen() ? mStorage->get_Size() : 0;
}

bool Database_imp::get_BigEndian() const {
  StGlobalEngineLock lock;
  return mStorage->get_ByteOrderFlag();
}

void Database_imp::put_BigEndian(bool bigEndian) {
  StGlobalEngineLock lock;
  mStorage->put_ByteOrderFlag(bigEndian);
}

void Database_imp::SetMacTypes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) {
  StGlobalEngineLock lock;
  mStorage->put_Extra(first, second, third, fourth);
}

void Database_imp::DetachSchema_() {
  if (auto* own = dynamic_cast<Schema_InMemory*>(mSchema.get())) own->put_Database(nullptr);
  DetachSysTablesSchema(mSchema.get());
}

smart_ptr<I_Schema> Database_imp::MakeSchema_() {
  put_SchemaKind(ESchemaKind::kDatabase);
  // A database in memory keeps no system tables: everything in it is temporary.
  if (mStorageType == kStorage_RAM || mStorage->get_IsInMemory()) {
    auto* schema = new Schema_InMemory();
    schema->put_Database(static_cast<I_DatabaseEx const*>(this));
    mLiveSchemaChanges = &schema->get_ChangeCounterCell();
    return smart_ptr<I_Schema>(schema);
  }
  std::vector<smart_ptr<I_Table>> systemTables;
  smart_ptr<I_Schema> schema = MakeSysTablesSchema(*this, systemTables);
  for (smart_ptr<I_Table> const& table : systemTables) AddTable(table, true);
  // The system tables hold the first two table IDs.
  if (mNextIds[kTable] <= kSysItemTableId) mNextIds[kTable] = kSysItemTableId + 1;
  auto const* onTables = dynamic_cast<SysTablesSchema const*>(schema.get());
  mLiveSchemaChanges = onTables ? &onTables->get_Store().get_ChangeCountCell() : nullptr;
  return schema;
}

void Database_imp::Reset_() {
  if (mStorage && mStorage->get_IsOpen()) return;
  DetachSchema_();
  mLiveSchemaChanges = nullptr;
  mSchema = nullptr;
  mSchemaBeforeStorage = 0;
  put_SchemaContainer(nullptr);
  mSpecialTables.Clear();
  mTables.Clear();
  mLinks.Clear();
  mViews.Clear();
  mTriggers.Clear();
  mTypes.Clear();
  mProcedures.Clear();
  mIndexes.Clear();
  mIndexStyles.Clear();
  mSequences.Clear();
  mKeyValues.Clear();
  mAggregates.Clear();
  for (NameMap* names : {&mTableNames, &mLinkNames, &mViewNames, &mTriggerNames, &mTypeNames,
                         &mProcedureNames, &mSequenceNames, &mKeyValueNames, &mAggregateNames})
    names->Clear();
  for (uint32_t i = 0; i < kCounterCount; ++i) mNextIds[i] = 1;
  for (ECounter counter : {kIndexTmp, kKeyValueTmp, kLinkTmp, kTableTmp, kSequenceTmp})
    mNextIds[counter] = -1;
  mTemporaryWrapped = {};
  mBuiltInTypeCount = 0;
  // The tables of joins still held stay counted until they go.
  mResultTableCount = static_cast<uint32_t>(mHeldResultTables.size());
  mLastInserted = ConnectionRecIDs();
  ApplyIdentsCaseSensitive_(false);
  mKeyDelimiter = u'.';
  mReindexMTFlag = 1;
  mDiagnoseMTFlag = 1;
  mRolledBack = 0;
  for (smart_ptr<I_Trigger>& slot : mDatabaseTriggers) slot = nullptr;
  if (mDestroying) return;
  // The old storage goes before its caches do; the new one keeps its place.
  smart_ptr<I_Location> location = mGivenLocation;
  DbMode const mode = mStorage ? mStorage->get_Mode() : kDscDatBlbInd;
  mStorage = nullptr;
  MakeCaches_();
  mStorage = smart_ptr<DbStorage>(new DbStorage(static_cast<I_DatabaseEx*>(this), mStorageType));
  mStorage->put_Mode(mode);
  if (location) mStorage->put_Location(location);
  ConfigureStorage_();
}

void Database_imp::AddTable(smart_ptr<I_Table> table, bool special) {
  if (!table) return;
  if (special)
    mSpecialTables.Add(table);
  else
    mTables.Add(table);
}

void Database_imp::RemoveTable(I_Table* table) {
  RemoveTable_(table);
}

void Database_imp::RemoveTable_(I_Table* table) {
  if (!mTables.Remove(table)) mSpecialTables.Remove(table);
  // Names its fields reserved go with it too.
  mConstraintNames.ForgetTable(table);
}

void Database_imp::AddTableName(I_Table* table) {
  if (table) mTableNames.Add(SchemaObjectName(table), table);
}

void Database_imp::RemoveIndex(I_Index* index) {
  if (!index) return;
  smart_ptr<I_Index> keep(index);
  const_cast<ArrayOfIndexes*>(mIndexes.get_Array())->RemoveItem(keep);
}

void Database_imp::AddType(smart_ptr<I_Type> type) {
  if (!type || mTypes.Contains(type.get())) return;
  String const name = SchemaObjectName(type.get());
  // Appended without a name first: the map keeps another type under it.
  mTypes.Append(type);
  if (mTypeNames.Find(name) != static_cast<I_Unknown const*>(type.get())) mTypeNames.Add(name, type.get());
}

// ---- per-client state ----

uint32_t Database_imp::get_LastInserted_RecID() const {
  StGlobalEngineLock lock;
  return mLastInserted.get_LastRecID();
}

void Database_imp::put_LastInserted_RecID(uint32_t recordId) {
  mLastInserted.put_LastRecID(recordId);
}

void Database_imp::OnClientDestroy(uint32_t clientId) {
  mLastInserted.Forget(clientId);
  for (uint32_t i = 1; i <= mTables.size(); ++i)
    if (auto* table = static_cast<I_TableEx*>(mTables.At(i)->QueryInterface(I_TableEx::kInterfaceId)))
      table->ForgetClient(clientId);
  // Collected first: dropping changes the collection.
  std::vector<smart_ptr<I_Table>> owned;
  for (uint32_t i = 1; i <= mTables.size(); ++i) {
    smart_ptr<I_Table> table = mTables.At(i);
    if (BelongsToClient(SchemaObjectName(table.get()), clientId)) owned.push_back(table);
  }
  for (smart_ptr<I_Table>& table : owned) DropTable(table);
  for (uint32_t i = 1; i <= mSequences.size(); ++i) mSequences.At(i)->OnClientDestroy(clientId);
}

// ---- date and time ----

DTFormat& Database_imp::EffectiveFormat_(bool forWrite) const {
  // A server connection may keep its own settings for this database.
  if (I_ClientHandler* handler = GetClientContext()->ClientHandler)
    if (DTFormat* own = handler->GetDateTimeFormat(this, forWrite)) return *own;
  return mDateTimeFormat;
}

DTFormat* Database_imp::get_DTFormat() const {
  StGlobalEngineLock lock;
  return &EffectiveFormat_(false);
}

EDateFormat Database_imp::get_DateFormat() const {
  StGlobalEngineLock lock;
  return EffectiveFormat_(false).DateFormat;
}

void Database_imp::put_DateFormat(EDateFormat format) {
  StGlobalEngineLock lock;
  DTFormat& target = EffectiveFormat_(true);
  target.DateFormat = format;
  if (&target == &mDateTimeFormat) SaveDateTimeFormat_();
}

void Database_imp::SaveDateTimeFormat_() {
  // A connection's own copy lives with the connection; only the database's
  // settings outlive the session. A read-only file keeps them for the session.
  if (!get_IsStored() || !get_IsPersistent() || get_SchemaContainer()->get_IsReadOnly()) return;
  char const* const order = DateFormat2String(mDateTimeFormat.DateFormat);
  WriteSchemaString(kDateFormatProperty, String(order ? order : ""));
  WriteSchemaString(kDateSepProperty, String(&mDateTimeFormat.DateSep, 1));
  WriteSchemaString(kTimeSepProperty, String(&mDateTimeFormat.TimeSep, 1));
  WriteSchemaInt(kDateCentury1Property, mDateTimeFormat.Century1);
  WriteSchemaInt(kDateCentury2Property, mDateTimeFormat.Century2);
  WriteSchemaInt(kDateBoundProperty, mDateTimeFormat.CenturyBound);
}

void Database_imp::LoadDateTimeFormat_() {
  // Each setting on its own: a file written before they were kept has none,
  // and keeps the format a new database object starts with.
  if (String const order = ReadSchemaString(kDateFormatProperty); !order.isEmpty()) {
    EDateFormat const parsed = String2DateFormat(order.getBufferUtf8());
    if (static_cast<int32_t>(parsed) >= 0) mDateTimeFormat.DateFormat = parsed;
  }
  if (String const sep = ReadSchemaString(kDateSepProperty); !sep.isEmpty()) mDateTimeFormat.DateSep = sep[0];
  if (String const sep = ReadSchemaString(kTimeSepProperty); !sep.isEmpty()) mDateTimeFormat.TimeSep = sep[0];
  bool found = false;
  int32_t value = ReadSchemaInt(kDateCentury1Property, &found);
  if (found) mDateTimeFormat.Century1 = value;
  value = ReadSchemaInt(kDateCentury2Property, &found);
  if (found) mDateTimeFormat.Century2 = value;
  value = ReadSchemaInt(kDateBoundProperty, &found);
  if (found) mDateTimeFormat.CenturyBound = static_cast<uint16_t>(value);
}

#define ZQ_FORMAT_MEMBER(Type, Get, Put, Member)            \
  Type Database_imp::Get() const {                          \
    StGlobalEngineLock lock;                                \
    return EffectiveFormat_(false).Member;                  \
  }                                                         \
  void Database_imp::Put(Type value) {                      \
    StGlobalEngineLock lock;                                \
    DTFormat& target = EffectiveFormat_(true);              \
    target.Member = value;                                  \
    if (&target == &mDateTimeFormat) SaveDateTimeFormat_(); \
  }

ZQ_FORMAT_MEMBER(char16_t, get_DateSep, put_DateSep, DateSep)
ZQ_FORMAT_MEMBER(char16_t, get_TimeSep, put_TimeSep, TimeSep)
ZQ_FORMAT_MEMBER(uint16_t, get_CenturyBound, put_CenturyBound, CenturyBound)
ZQ_FORMAT_MEMBER(int32_t, get_Century1, put_Century1, Century1)
ZQ_FORMAT_MEMBER(int32_t, get_Century2, put_Century2, Century2)

#undef ZQ_FORMAT_MEMBER

DTFormat Database_imp::get_DateTimeFormat() const {
  StGlobalEngineLock lock;
  return EffectiveFormat_(false);
}

// ---- header and values ----

uint16_t Database_imp::get_SchemaVersion() const {
  StGlobalEngineLock lock;
  return mStorage->Header().get_SchemaVersion();
}

void Database_imp::put_SchemaVersion(uint16_t version) {
  StGlobalEngineLock lock;
  mStorage->Header().put_SchemaVersion(version);
}

smart_ptr<I_Value> Database_imp::CreateValue(uint32_t typeCode, uint16_t flags, I_Field* field) const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Value>(internal::CreateValue(typeCode, flags, field));
}

// ---- settings ----

void Database_imp::put_KeyDelimiter(char16_t delimiter) {
  ThrowIfSchemaReadOnly();
  if (delimiter == mKeyDelimiter) return;
  mKeyDelimiter = delimiter;
  if (get_IsStored()) WriteSchemaInt(kKeyDelimiterProperty, delimiter);
}

namespace {

// The kernel face of a table, or null for a table of another class.
I_TableEx* TableFace(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

}  // namespace

void Database_imp::CheckNamesForCaseSensitivity(bool sensitive) const {
  // Every name against every other under the new rule, never neighbours in
  // the map's order: under the old rule "A" and "a" need not stand together.
  if (String const name = mTableNames.FindCollision(sensitive); !name.isEmpty())
    throw xTableError(ERR_TABLE_NAME_NOT_UNIQUE, name.c_str());
  for (uint32_t i = 1; i <= mTables.size(); ++i)
    if (I_TableEx* table = TableFace(mTables.At(i).get()))
      if (Record_Imp* record = table->get_Record()) record->CheckFieldNamesUnique(sensitive);
  if (String const name = mViewNames.FindCollision(sensitive); !name.isEmpty())
    throw xViewError(ERR_VIEW_NAME_NOT_UNIQUE, name.c_str());
  if (String const name = mLinkNames.FindCollision(sensitive); !name.isEmpty())
    throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
  if (String const name = mTriggerNames.FindCollision(sensitive); !name.isEmpty())
    throw xTriggerError(ERR_TRIGGER_NAME_NOT_UNIQUE, name.c_str());
}

void Database_imp::put_IdentsCaseSensitive(bool sensitive) {
  ThrowIfSchemaReadOnly();
  if ((mIdentsCaseSensitive != 0) == sensitive) return;
  if (!sensitive) CheckNamesForCaseSensitivity(sensitive);
  ApplyIdentsCaseSensitive_(sensitive);
  if (get_IsStored()) WriteSchemaInt(kIdentsCaseSensitiveProperty, mIdentsCaseSensitive);
}

void Database_imp::ApplyIdentsCaseSensitive_(bool sensitive) {
  mIdentsCaseSensitive = sensitive ? 1 : 0;
  for (NameMap* names : {&mTableNames, &mLinkNames, &mViewNames, &mTriggerNames})
    names->put_CaseSensitive(sensitive);
  for (NameMap* names : {&mTypeNames, &mProcedureNames, &mSequenceNames, &mKeyValueNames, &mAggregateNames})
    names->put_CaseSensitive(false);
  // Each table keys its field names by the rule: they are keyed again.
  for (SchemaCollection<I_Table> const* tables : {&mSpecialTables, &mTables})
    for (uint32_t i = 1; i <= tables->size(); ++i)
      if (I_TableEx* table = TableFace(tables->At(i).get())) {
        if (Record_Imp* record = table->get_Record()) record->put_IdentsCaseSensitive(sensitive);
        table->put_FieldNamesCaseSensitive(sensitive);
      }
}

uint64_t Database_imp::get_SchemaChangesCounter(bool live) const {
  // The live counter is read several times a statement: its path keeps no
  // frame for the stored one's text, nor a call into the schema.
  if (live && mLiveSchemaChanges) return *mLiveSchemaChanges;
  if (!mSchema) return 0;
  return live ? mSchema->get_ChangeCounter() : StoredSchemaChangesCounter_();
}

uint64_t Database_imp::StoredSchemaChangesCounter_() const {
  return mSchema->ReadString(*this, uint32_t{56}).parseULLong();
}

}  // namespace tqr
