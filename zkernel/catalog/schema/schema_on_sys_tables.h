// The schema store over the two system tables: objects become object records
// of "sysItem" (their RecID is their schema id) and their attributes become
// attribute records, each named by its catalogue row. Writes act only while
// the store is open and the database is not read-only; reads work always.
// Every change counts in the database's "DbSchemaChangesCounter" (an
// attribute of record 1, the database's own object record), read once and
// then kept.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Database;

// Whoever keeps what it derived from a database's schema (the SQL layer's
// compiled function trees) and must drop it when the schema changes.
using SchemaChangeListener = void (*)(I_Database& database);
// Installs the listener (none: nothing listens); answers the one before.
SchemaChangeListener SetSchemaChangeListener(SchemaChangeListener listener);
// Tells the listener, if one is installed, that the database's schema changed.
void NotifySchemaChanged(I_Database& database);

// What the store asks of its database.
class I_SchemaHost {
 public:
  virtual ~I_SchemaHost() = default;
  virtual bool get_IsReadOnly() const = 0;
  virtual bool get_NeedsReindex() const = 0;
  // The database drops what it derived from the schema (cached function trees).
  virtual void OnSchemaChanged() = 0;
};

// The decimal digits a number is stored as, written at every counted
// change: straight into the text, without a formatted string.
std::u16string DecimalDigits(int64_t value);
std::u16string DecimalDigits(uint64_t value);

// A text attribute longer than this goes to "TextValue".
inline constexpr size_t kMaxShortAttributeLength = 503;
// The database's own item: the first record of "sysItem".
inline constexpr uint32_t kDatabaseItem = 1;

class Schema_OnSysTables {
 public:
  Schema_OnSysTables(std::shared_ptr<SysItem> sysItem, I_SchemaHost& host);
  Schema_OnSysTables(Schema_OnSysTables const&) = delete;
  Schema_OnSysTables& operator=(Schema_OnSysTables const&) = delete;

  // The accessor of the two tables.
  SysItem& get_SysItem() const { return *mSysItem; }

  bool get_NewObjectMode() const { return mNewObjectMode; }
  void put_NewObjectMode(bool on) { mNewObjectMode = on; }
  bool get_IsOpen() const { return mIsOpen; }
  // Read-only once the host is detached.
  bool get_IsReadOnly() const { return !mHost || mHost->get_IsReadOnly(); }
  uint64_t get_ChangeCount() const { return mChangeCount; }
  uint64_t const& get_ChangeCountCell() const { return mChangeCount; }
  void IncChangeCount() { ++mChangeCount; }
  uint64_t get_Size() const;

  void Create();
  void Open();
  void Close() {
    WritePendingCounter();
    mIsOpen = false;
  }
  // Closes the two tables (after Close); reads then find nothing.
  void CloseTables();
  // The host (the database) is closing or gone: nothing asks it any more.
  void DetachHost() { mHost = nullptr; }
  void Flush();

  // Appends the object record of a new object of `kind` below the parent's
  // record (0: none); answers its schema id, 0 when nothing was written
  // (closed, read-only, or no description record for the kind).
  uint32_t AddObject(ESchemaKind kind, uint32_t parentId);
  // Removes the object record with its attributes and every descendant.
  void RemoveObject(uint32_t schemaId);

  // Attributes are catalogue rows. `found` may be null; it is left as it is
  // for schema id 0.
  String GetString(uint32_t schemaId, uint32_t row, bool* found = nullptr) const;
  String GetText(uint32_t schemaId, uint32_t row, bool* found = nullptr) const;
  // "Value", else (when empty) "TextValue": what PutLongText wrote.
  String GetLongText(uint32_t schemaId, uint32_t row, bool* found = nullptr) const;
  int32_t GetLong(uint32_t schemaId, uint32_t row, bool* found = nullptr) const;
  int64_t GetLLong(uint32_t schemaId, uint32_t row, bool* found = nullptr) const;

  // A null text writes a null value.
  void PutString(uint32_t schemaId, uint32_t row, String const* text, bool countChange);
  void PutLong(uint32_t schemaId, uint32_t row, int32_t value, bool countChange);
  void PutLLong(uint32_t schemaId, uint32_t row, int64_t value, bool countChange);
  void PutText(uint32_t schemaId, uint32_t row, String const* text, bool countChange);
  // PutString up to kMaxShortAttributeLength characters, else PutText.
  void PutLongText(uint32_t schemaId, uint32_t row, String const& text, bool countChange);

  void RemoveAttribute(uint32_t schemaId, uint32_t row);
  // The object records of `kind` below the item; none while closed.
  std::optional<std::vector<uint32_t>> FindChildren(uint32_t itemId, ESchemaKind kind) const;
  // The same in any state, for reads.
  std::vector<uint32_t> StoredChildren(uint32_t itemId, ESchemaKind kind) const {
    return mSysItem->FindItems(itemId, CatalogueRowAt(KindRow(kind)).id);
  }

  void CountSchemaChange();
  // While held (holds nest), a counted change that leaves the stored
  // counter as many digits long as its last write steps it in memory only,
  // and the last release writes it: a new field counts sixteen changes, and
  // each write of the counter cost as much as writing an attribute. What is
  // stored ends the same: a rewrite of as many digits leaves the record's
  // neighbours where they were, a change of length is written at once, where
  // it moves them, and the counter's record is still read where its write
  // was, as a native table's value file packs the next new record by the
  // page it holds. Reading the counter, any write of the database's own
  // object and every flush or close write it first.
  void HoldCounter();
  void ReleaseCounter();

  // The database's structure pair, for "sysItem" and then "sysItemDescription".
  void UseEncryptors(smart_ptr<I_Encryptor> const& encryptor, smart_ptr<I_Encryptor> const& decryptor);
  void ChangeEncryptors(smart_ptr<I_Encryptor> const& encryptor, smart_ptr<I_Encryptor> const& decryptor);

  // The kind of a stored object; none when it has no object record.
  std::optional<ESchemaKind> KindOf(uint32_t schemaId) const { return mSysItem->KindOfObject(schemaId); }

  // The largest own ID (TableID, LinkID, ...) stored by any object of the
  // kind, whether it loaded or not; 0 when none.
  uint64_t HighestStoredId(ESchemaKind kind) const;

 private:
  bool get_CanWrite() const { return mIsOpen && !get_IsReadOnly(); }
  void TellSchemaChanged() {
    if (mHost) mHost->OnSchemaChanged();
  }
  void Put(uint32_t schemaId, uint32_t row, String const* text, bool countChange, bool longForm);
  void Put(uint32_t schemaId, uint32_t row, std::optional<std::u16string> const& value, bool countChange,
           bool longForm);
  void ForgetFreshObject() {
    mFreshObject = 0;
    mFreshRows.clear();
  }
  // The tables were made or opened: the counter is read from them again.
  void ForgetCounter() {
    mCachedCounter = 0;
    mCounterItem = 0;
    mCounterPending = false;
  }
  // Writes the counter when a held change left it unwritten.
  void WritePendingCounter() {
    if (mCounterPending) WriteCounter();
  }
  void WriteCounter();

  I_SchemaHost* mHost;
  std::shared_ptr<SysItem> mSysItem;
  uint64_t mChangeCount = 0;
  uint64_t mCachedCounter = 0;
  // The record that holds the stored counter, as its last write answered.
  uint32_t mCounterItem = 0;
  // The counter as it was last written or read from the tables, and whether
  // mCachedCounter is past it.
  uint64_t mWrittenCounter = 0;
  bool mCounterPending = false;
  uint32_t mCounterHolds = 0;
  bool mNewObjectMode = false;
  bool mIsOpen = false;
  // The object AddObject made last and the attribute rows written to it
  // since, each with the record its last write answered: a new object's
  // other rows have no item to look for, and looking costs a search through
  // the items of that row of every object.
  uint32_t mFreshObject = 0;
  struct FreshRow {
    uint32_t row;
    SysItem::Known record;
    // What that write left there.
    std::optional<std::u16string> value;
    bool longForm = false;
  };
  std::vector<FreshRow> mFreshRows;
  FreshRow* FindFreshRow(uint32_t schemaId, uint32_t row);
};

// Holds the counter of a store (none: nothing) for its lifetime. A release
// while an error unwinds leaves a counter its write refuses to the next
// counted change or flush, and lets the error that stopped the work go on.
class StSchemaCounterHeld {
 public:
  explicit StSchemaCounterHeld(Schema_OnSysTables* store) : mStore(store) {
    if (mStore) mStore->HoldCounter();
  }
  ~StSchemaCounterHeld() noexcept(false);
  StSchemaCounterHeld(StSchemaCounterHeld const&) = delete;
  StSchemaCounterHeld& operator=(StSchemaCounterHeld const&) = delete;

 private:
  Schema_OnSysTables* mStore;
  int mUncaught = std::uncaught_exceptions();
};

// The attributes of a compound index's schema object: its name, whether it
// is unique, and the names of its fields in order, each followed by ","
// (fields a and b: "a,b,").
void SaveCompoundIndexAttributes(Schema_OnSysTables& schema, uint32_t schemaId, String const& name,
                                 bool unique, std::vector<String> const& fieldNames);

// Hands out the own IDs of one kind of object. Every ID stored in the
// schema stays reserved, also the ID of an object that failed to load and
// was skipped: its files are named by it, and handing the ID out again
// would give a new object those files.
class SchemaIdCounter {
 public:
  void Reserve(uint64_t id);
  // Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER when the 32-bit IDs are used up.
  uint32_t Next();
  uint64_t get_Next() const { return mNext; }

 private:
  uint64_t mNext = 1;
};

// Loads every stored child of a kind below the parent's record with
// `loadChild` (given the child's schema id). A child whose making or loading
// throws an xException is skipped: `warn` gets "Exception caught during
// read of system tables.\n" with the error's message, and the rest loads.
// With a counter, the stored ID of every child, skipped or not, is reserved.
// A child that is already being loaded further up (damaged parent pointers
// in a circle) is skipped the same way.
// Answers the number of child records found.
// The warning of a stored item skipped at load, logged while the thread's
// warnings are on; what the loaders pass as their `warn`.
void WarnSkippedItem(String const& warning);

uint32_t LoadChildrenOfKind(Schema_OnSysTables const& schema, uint32_t parentId, ESchemaKind kind,
                            std::function<void(uint32_t childId)> const& loadChild, SchemaIdCounter* counter,
                            std::function<void(String const&)> const& warn);

}  // namespace tqr
