// How a table keeps its full-text indexes current. A stored table holds an
// FtsTableSide: the state of its embedded store, a cached answer whether its
// catalog lists an index, and its own full-text manager; its full-text
// operations of I_TableEx answer from it.
//
// The table's record operations call MaintainFtsIndexes after each change
// while its index changes are on: the change is queued in the table's
// manager, which hands the queue to the engine once 100 changes wait. A
// failure never reaches the record change: it is swallowed, the table's
// manager goes, every index of the table is marked for a rebuild and a
// warning titled "Eat throw from FTS ..." is logged when warnings are on.
// With index changes off the table lets its manager go and calls
// MarkFtsIndexesDirtyNoThrow instead.
//
// Everything runs under the global engine lock the table's operations hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class FtsManager;
class I_TableEx;
struct FtsManifestState;

// The change a record operation tells.
enum EFtsChangeKind : uint8_t { kFtsChange_Add = 0, kFtsChange_Update = 1, kFtsChange_Delete = 2 };

// What a stored table keeps of its full-text side.
class FtsTableSide {
 public:
  explicit FtsTableSide(I_TableEx& table);
  // Lets the manager go (flushing it) and frees the store's state.
  ~FtsTableSide();
  FtsTableSide(FtsTableSide const&) = delete;
  FtsTableSide& operator=(FtsTableSide const&) = delete;

  FtsManifestState* GetManifestState();
  bool HasIndexes();
  std::shared_ptr<FtsManager> GetMaintenanceManager();
  bool HasMaintenanceManager() const { return static_cast<bool>(mManager); }
  // Known, without asking the catalog, to have no index and no manager: a
  // record change has nothing to tell.
  bool KnownToHaveNone() const { return mCacheValid && !mHasIndexes && !mManager; }
  void InvalidateIndexCache(FtsManager const* keep);
  void SetIndexCache(bool value, FtsManager const* keep);
  void ResetMaintenanceManager(FtsManager const* keep);
  void ReleaseStore();

 private:
  I_TableEx& mTable;
  std::unique_ptr<FtsManifestState> mState;
  std::shared_ptr<FtsManager> mManager;
  bool mCacheValid = false;
  bool mHasIndexes = false;
};

// The table's operation of the same role; nothing for a null table.
void SetTableFtsIndexCache(I_TableEx* table, bool value, FtsManager const* keep);
void InvalidateTableFtsIndexCache(I_TableEx* table, FtsManager const* keep);
void ResetTableFtsMaintenanceManager(I_TableEx* table, FtsManager const* keep);
// xInternalError ERR_INTERNAL_ERROR "FTS manager: no table" for a null
// table, "FTS manager: table has no storage" for one without storage.
void RequireFtsManagerTable(I_TableEx const* table);
// Makes the record current again when it is not 0 and not current; every
// exception is ignored.
void RestoreFtsManagerRecID(I_TableEx* table, uint32_t recID);

// ---- the hooks of the record operations
void MaintainFtsIndexes(I_TableEx& table, uint32_t recID, uint8_t kind);
void MarkFtsIndexesDirtyNoThrow(I_TableEx& table, uint32_t recID);
// Marks every index of the storage's catalog for a rebuild; whether it
// lists any.
bool MarkTableFtsIndexesDirty(smart_ptr<I_Storage> storage);
// Clears the files of every index that holds the field and removes it from
// the catalog.
void DropFtsIndexesOfField(smart_ptr<I_Storage> storage, uint16_t fieldID);

// The steps of MaintainFtsIndexes, for whoever needs one alone.
void QueueFtsRecordChange(FtsManager& manager, uint32_t recID, uint8_t kind);
void MarkFtsIndexesDirtyAndWarn(I_TableEx& table, uint32_t recID, char const* title, String const& message);
// With warnings on: title : ".<table>. RecID: <id>[. Msg: <message>]".
void LogFtsMaintenanceWarning(char const* title, I_TableEx& table, uint32_t recID, String const& message);

}  // namespace tqr
