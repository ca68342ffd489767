#include "zkernel/catalog/schema/schema_on_sys_tables.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// The database's own object record and its change counter attribute.
constexpr int32_t kSchemaChangesCounterId = -139;

std::u16string ToStd(String const& text) {
  return std::u16string(text.view());
}
String FromStd(std::u16string const& text) {
  return String(text.data(), static_cast<int>(text.size()));
}
int32_t RowId(uint32_t row) {
  return CatalogueRowAt(row).id;
}
size_t DecimalLength(uint64_t value) {
  size_t length = 1;
  for (; value >= 10; value /= 10) ++length;
  return length;
}

// Installed once by the layer above, read by any thread afterwards.
std::atomic<SchemaChangeListener> gSchemaChangeListener{nullptr};

}  // namespace

std::u16string DecimalDigits(int64_t value) {
  char digits[std::numeric_limits<int64_t>::digits10 + 2];
  return std::u16string(digits, std::to_chars(digits, std::end(digits), value).ptr);
}

std::u16string DecimalDigits(uint64_t value) {
  char digits[std::numeric_limits<uint64_t>::digits10 + 1];
  return std::u16string(digits, std::to_chars(digits, std::end(digits), value).ptr);
}

SchemaChangeListener SetSchemaChangeListener(SchemaChangeListener listener) {
  return gSchemaChangeListener.exchange(listener);
}

void NotifySchemaChanged(I_Database& database) {
  if (SchemaChangeListener listener = gSchemaChangeListener.load()) listener(database);
}

Schema_OnSysTables::Schema_OnSysTables(std::shared_ptr<SysItem> sysItem, I_SchemaHost& host)
    : mHost(&host), mSysItem(std::move(sysItem)) {
  if (!mSysItem) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no sysItem accessor");
}

uint64_t Schema_OnSysTables::get_Size() const {
  return mSysItem->get_Table().get_Size() + mSysItem->get_Description().get_Table().get_Size();
}

void Schema_OnSysTables::Create() {
  ForgetFreshObject();
  ForgetCounter();
  mSysItem->CreateTables();
  mIsOpen = true;
}

void Schema_OnSysTables::Open() {
  ForgetFreshObject();
  ForgetCounter();
  mSysItem->OpenTables(get_IsReadOnly(), mHost && mHost->get_NeedsReindex());
  mIsOpen = true;
}

void Schema_OnSysTables::CloseTables() {
  WritePendingCounter();
  mSysItem->get_Table().Close();
  mSysItem->get_Description().Close();
}

void Schema_OnSysTables::Flush() {
  WritePendingCounter();
  // What a later rollback takes back is then all written since the object
  // was made, or none of it.
  ForgetFreshObject();
  mSysItem->get_Description().get_Table().Flush();
  mSysItem->get_Table().Flush();
}

uint32_t Schema_OnSysTables::AddObject(ESchemaKind kind, uint32_t parentId) {
  if (!get_CanWrite()) return 0;
  uint32_t newId = mSysItem->AddObjectRecord(CatalogueRowAt(KindRow(kind)).id, parentId);
  CountSchemaChange();
  ForgetFreshObject();
  mFreshObject = newId;
  TellSchemaChanged();
  return newId;
}

void Schema_OnSysTables::RemoveObject(uint32_t schemaId) {
  if (schemaId != 0 && get_CanWrite()) {
    if (schemaId == kDatabaseItem) WritePendingCounter();
    if (schemaId == mFreshObject) ForgetFreshObject();
    if (mSysItem->get_Table().get_Exists(schemaId)) mSysItem->DeleteWithDependents(schemaId);
    CountSchemaChange();
  }
  TellSchemaChanged();
}

Schema_OnSysTables::FreshRow* Schema_OnSysTables::FindFreshRow(uint32_t schemaId, uint32_t row) {
  if (schemaId == 0 || schemaId != mFreshObject) return nullptr;
  auto const at = std::find_if(mFreshRows.begin(), mFreshRows.end(),
                               [row](FreshRow const& fresh) { return fresh.row == row; });
  return at == mFreshRows.end() ? nullptr : &*at;
}

String Schema_OnSysTables::GetString(uint32_t schemaId, uint32_t row, bool* found) const {
  if (schemaId == 0) return String();
  if (mCounterPending && schemaId == kDatabaseItem && RowId(row) == kSchemaChangesCounterId) {
    if (found) *found = true;
    return FromStd(DecimalDigits(mCachedCounter));
  }
  return FromStd(mSysItem->GetValue(schemaId, RowId(row), found));
}

String Schema_OnSysTables::GetText(uint32_t schemaId, uint32_t row, bool* found) const {
  if (schemaId == 0) return String();
  return FromStd(mSysItem->GetText(schemaId, RowId(row), found));
}

String Schema_OnSysTables::GetLongText(uint32_t schemaId, uint32_t row, bool* found) const {
  String text = GetString(schemaId, row, found);
  return text.isEmpty() ? GetText(schemaId, row, found) : text;
}

int32_t Schema_OnSysTables::GetLong(uint32_t schemaId, uint32_t row, bool* found) const {
  String text = GetString(schemaId, row, found);
  return text.isEmpty() ? 0 : text.parseInt();
}

int64_t Schema_OnSysTables::GetLLong(uint32_t schemaId, uint32_t row, bool* found) const {
  String text = GetString(schemaId, row, found);
  return text.isEmpty() ? 0 : text.parseLLong();
}

void Schema_OnSysTables::Put(uint32_t schemaId, uint32_t row, String const* text, bool countChange,
                             bool longForm) {
  if (!get_CanWrite()) return;
  std::optional<std::u16string> value;
  if (text) value = ToStd(*text);
  Put(schemaId, row, value, countChange, longForm);
}

void Schema_OnSysTables::Put(uint32_t schemaId, uint32_t row, std::optional<std::u16string> const& value,
                             bool countChange, bool longForm) {
  if (!get_CanWrite()) return;
  if (schemaId == kDatabaseItem) WritePendingCounter();
  bool isNew = mNewObjectMode;
  FreshRow* fresh = nullptr;
  if (schemaId != 0 && schemaId == mFreshObject) {
    // A row of the object made last that was not written since has no item
    // yet: it is added without a search over every item of the row; one
    // written since is where its last write put it.
    fresh = FindFreshRow(schemaId, row);
    if (!fresh) {
      isNew = true;
      fresh = &mFreshRows.emplace_back(FreshRow{row, {}, std::nullopt, false});
    } else if (isNew) {
      // A search would still find the row's first record.
      fresh = nullptr;
    }
  }
  SysItem::Known const known = fresh && !isNew ? fresh->record : SysItem::Known{};
  // A row written again with what its last write left, as a new field's
  // index name is, would change nothing: the count that follows reaches the
  // counter's record, where the rewrite's reads would have left the files.
  if (fresh && !isNew && countChange && !mNewObjectMode && known.record != 0 && known.mark != 0 &&
      known.mark == mSysItem->get_Mark() && fresh->longForm == longForm && fresh->value == value) {
    CountSchemaChange();
    TellSchemaChanged();
    return;
  }
  uint32_t const record = longForm ? mSysItem->PutText(schemaId, RowId(row), value, isNew, known)
                                   : mSysItem->PutValue(schemaId, RowId(row), value, isNew, known);
  if (fresh) *fresh = {row, {record, mSysItem->get_Mark()}, value, longForm};
  if (countChange && !mNewObjectMode) CountSchemaChange();
  TellSchemaChanged();
}

void Schema_OnSysTables::PutString(uint32_t schemaId, uint32_t row, String const* text, bool countChange) {
  Put(schemaId, row, text, countChange, false);
}

void Schema_OnSysTables::PutLong(uint32_t schemaId, uint32_t row, int32_t value, bool countChange) {
  Put(schemaId, row, DecimalDigits(int64_t{value}), countChange, false);
}

void Schema_OnSysTables::PutLLong(uint32_t schemaId, uint32_t row, int64_t value, bool countChange) {
  Put(schemaId, row, DecimalDigits(value), countChange, false);
}

void Schema_OnSysTables::PutText(uint32_t schemaId, uint32_t row, String const* text, bool countChange) {
  Put(schemaId, row, text, countChange, true);
}

void Schema_OnSysTables::PutLongText(uint32_t schemaId, uint32_t row, String const& text, bool countChange) {
  Put(schemaId, row, &text, countChange, static_cast<size_t>(text.length()) > kMaxShortAttributeLength);
}

void Schema_OnSysTables::RemoveAttribute(uint32_t schemaId, uint32_t row) {
  if (!get_CanWrite()) return;
  if (schemaId == kDatabaseItem) WritePendingCounter();
  // A row of the object made last that was not written since has no item:
  // a new field clears its default value and expression so.
  bool const unwritten = schemaId != 0 && schemaId == mFreshObject && !FindFreshRow(schemaId, row);
  if (schemaId != 0 && !unwritten) {
    std::vector<uint32_t> items = mSysItem->FindItems(schemaId, RowId(row));
    if (!items.empty() && mSysItem->get_Table().get_Exists(items.front()))
      mSysItem->DeleteItem(items.front());
  }
  CountSchemaChange();
  TellSchemaChanged();
}

std::optional<std::vector<uint32_t>> Schema_OnSysTables::FindChildren(uint32_t itemId,
                                                                      ESchemaKind kind) const {
  if (!mIsOpen) return std::nullopt;
  return mSysItem->FindItems(itemId, CatalogueRowAt(KindRow(kind)).id);
}

void Schema_OnSysTables::CountSchemaChange() {
  if (!get_CanWrite()) return;
  ++mChangeCount;
  if (mCachedCounter == 0) {
    mCachedCounter =
        FromStd(mSysItem->GetValue(kDatabaseItem, kSchemaChangesCounterId, nullptr)).parseULLong();
    mWrittenCounter = mCachedCounter;
  }
  ++mCachedCounter;
  mCounterPending = true;
  if (mCounterHolds == 0 || !mSysItem->get_HoldsRewritten(mCounterItem) ||
      DecimalLength(mCachedCounter) != DecimalLength(mWrittenCounter)) {
    WriteCounter();
    return;
  }
  // The record's value is still read, as its write would: the value file
  // then holds that record's page as the write would leave it, and packs
  // the value of the next record it is given the same way.
  mSysItem->get_Table().ReadValueAside(mCounterItem, SysItem::kValue);
}

void Schema_OnSysTables::WriteCounter() {
  if (!get_CanWrite()) return;
  // The counter is an item of the database's object, written here past Put.
  if (mFreshObject == kDatabaseItem) ForgetFreshObject();
  mCounterItem = mSysItem->RewriteValue(mCounterItem, kDatabaseItem, kSchemaChangesCounterId,
                                        DecimalDigits(mCachedCounter));
  mWrittenCounter = mCachedCounter;
  mCounterPending = false;
}

void Schema_OnSysTables::HoldCounter() {
  ++mCounterHolds;
}

void Schema_OnSysTables::ReleaseCounter() {
  if (mCounterHolds != 0 && --mCounterHolds == 0) WritePendingCounter();
}

StSchemaCounterHeld::~StSchemaCounterHeld() noexcept(false) {
  if (!mStore) return;
  if (std::uncaught_exceptions() == mUncaught) {
    mStore->ReleaseCounter();
    return;
  }
  try {
    mStore->ReleaseCounter();
  } catch (...) {  // the error that unwinds goes on; the counter stays to be written
  }
}

uint64_t Schema_OnSysTables::HighestStoredId(ESchemaKind kind) const {
  std::optional<uint32_t> idRow = IdAttributeRow(kind);
  if (!idRow) return 0;
  uint32_t desc = mSysItem->get_Description().FindRecID(CatalogueRowAt(KindRow(kind)).id);
  if (desc == 0) return 0;
  uint64_t highest = 0;
  for (uint32_t item : mSysItem->get_Table().FindValue(SysItem::kItemDescrPtr, SysValue(int64_t{desc}))) {
    int64_t id = GetLLong(item, *idRow);
    if (id > 0 && static_cast<uint64_t>(id) > highest) highest = static_cast<uint64_t>(id);
  }
  return highest;
}

void Schema_OnSysTables::UseEncryptors(smart_ptr<I_Encryptor> const& encryptor,
                                       smart_ptr<I_Encryptor> const& decryptor) {
  mSysItem->get_Table().UseEncryptors(encryptor, decryptor);
  mSysItem->get_Description().get_Table().UseEncryptors(encryptor, decryptor);
}

void Schema_OnSysTables::ChangeEncryptors(smart_ptr<I_Encryptor> const& encryptor,
                                          smart_ptr<I_Encryptor> const& decryptor) {
  WritePendingCounter();
  mSysItem->get_Table().ChangeEncryptors(encryptor, decryptor);
  mSysItem->get_Description().get_Table().ChangeEncryptors(encryptor, decryptor);
}

void SaveCompoundIndexAttributes(Schema_OnSysTables& schema, uint32_t schemaId, String const& name,
                                 bool unique, std::vector<String> const& fieldNames) {
  constexpr uint32_t kNameRow = 172, kUniqueRow = 173, kItemsRow = 174;
  String items;
  for (String const& field : fieldNames) {
    items << field;
    items << String(u",");
  }
  schema.PutString(schemaId, kNameRow, &name, true);
  schema.PutLong(schemaId, kUniqueRow, unique ? 1 : 0, true);
  schema.PutString(schemaId, kItemsRow, &items, true);
}

void SchemaIdCounter::Reserve(uint64_t id) {
  if (id >= mNext) mNext = id + 1;
}

uint32_t SchemaIdCounter::Next() {
  if (mNext > std::numeric_limits<uint32_t>::max())
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "schema object IDs used up");
  return static_cast<uint32_t>(mNext++);
}

uint32_t LoadChildrenOfKind(Schema_OnSysTables const& schema, uint32_t parentId, ESchemaKind kind,
                            std::function<void(uint32_t childId)> const& loadChild, SchemaIdCounter* counter,
                            std::function<void(String const&)> const& warn) {
  std::optional<std::vector<uint32_t>> ids = schema.FindChildren(parentId, kind);
  if (!ids) return 0;
  // The records being loaded on this thread, outermost first: a damaged
  // table whose parent pointers run in a circle would load forever.
  thread_local std::vector<uint32_t> loading;
  loading.push_back(parentId);
  struct Pop {
    ~Pop() { loading.pop_back(); }
  } pop;
  std::optional<uint32_t> idRow = IdAttributeRow(kind);
  for (uint32_t childId : *ids) {
    if (counter && idRow) {
      int64_t ownId = schema.GetLLong(childId, *idRow);
      if (ownId > 0) counter->Reserve(static_cast<uint64_t>(ownId));
    }
    try {
      if (std::find(loading.begin(), loading.end(), childId) != loading.end())
        TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "schema object is its own ancestor");
      loadChild(childId);
    } catch (xOSFileError const&) {
      // A file that gave none of the child's bytes, or fewer than it holds,
      // is no damaged child: skipped, it would leave the session without it.
      throw;
    } catch (xException const& error) {
      // A damaged child must not keep the rest of the schema from loading.
      if (warn) {
        String message(u"Exception caught during read of system tables.\n");
        message << error.get_ErrorString();
        warn(message);
      }
    }
  }
  return static_cast<uint32_t>(ids->size());
}

void WarnSkippedItem(String const& warning) {
  if (gWarningsMode.Get() != 0) LogWarning(warning.getBufferUtf8(), "", true);
}

}  // namespace tqr
