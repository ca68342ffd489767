// What the schema store needs of a table: the two system tables
// "sysItemDescription" and "sysItem" are reached only through this face, so
// the store works the same over the native table and over a stand-in.
// Columns are named by their number in creation order. A value is null, an
// integer (Long, Byte, and the RecID of an ObjectPtr, 0 meaning none) or a
// UTF-16 text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

enum class ESysColumnKind : uint8_t { kLong, kByte, kVarChar, kText, kObjectPtr };

// Creation flags as the table's field creation takes them.
inline constexpr uint8_t kSysColumnNullable = 1;
inline constexpr uint8_t kSysColumnIndexed = 2;
inline constexpr uint8_t kSysColumnUnique = 4;

// ObjectPtr deletion rules.
inline constexpr uint8_t kSysOnDeletionCascade = 2;
inline constexpr uint8_t kSysOnDeletionRestrict = 3;

struct SysColumn {
  char16_t const* name;
  ESysColumnKind kind;
  uint32_t size;  // maximal length of a VarChar, segment size of a Text, else 0
  uint8_t flags;
  uint8_t onDeletion;      // ObjectPtr only
  char16_t const* target;  // ObjectPtr only: the table pointed to
};

using SysValue = std::variant<std::monostate, int64_t, std::u16string>;

class I_SysTable {
 public:
  virtual ~I_SysTable() = default;

  // Defines the columns of a table that has none yet (once, before Create or Open).
  virtual void DefineColumns(std::span<SysColumn const> columns) = 0;
  virtual void put_StorageEncoding(char16_t const* encoding) = 0;
  virtual void put_LocaleName(char16_t const* locale) = 0;
  // Whether the database's first volume has the byte order opposite to the machine's.
  virtual bool get_NeedByteSwap() const = 0;

  virtual void Create() = 0;
  virtual void Open() = 0;
  virtual void Flush() = 0;
  virtual void Close() = 0;
  virtual uint64_t get_Size() const = 0;
  // True when the table passes its own check.
  virtual bool Diagnose() = 0;
  virtual void Reindex() = 0;
  // The table and each of its columns take the pair for what they read and write.
  virtual void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
  // Rewrites the table's data for the new pair.
  virtual void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;

  // Appends a record with one value per column; answers its RecID.
  virtual uint32_t AddRecord(std::vector<SysValue> const& values) = 0;
  virtual void UpdateValue(uint32_t recId, uint32_t column, SysValue const& value) = 0;
  // Deletes the one record; the store removes dependent records itself.
  virtual void DeleteRecord(uint32_t recId) = 0;
  // Deletes those of the records that exist; they hold every record that
  // points at one of them, so that none is looked for.
  virtual void DeleteRecords(std::span<uint32_t const> recIds) {
    for (uint32_t const recId : recIds)
      if (get_Exists(recId)) DeleteRecord(recId);
  }
  virtual bool get_Exists(uint32_t recId) const = 0;
  // A count that every add, delete and write of a record moves on (never
  // back): what was found while it stays still holds.
  virtual uint64_t get_Changes() const = 0;
  virtual SysValue ReadValue(uint32_t recId, uint32_t column) const = 0;
  // Leaves the table's files as ReadValue leaves them, without the value: a
  // native value file holds the page it read, by which it packs the next
  // new value.
  virtual void ReadValueAside(uint32_t recId, uint32_t column) const { ReadValue(recId, column); }
  // RecIDs ascending.
  virtual std::vector<uint32_t> FindValue(uint32_t column, SysValue const& value) const = 0;
  // About how many records FindValue would find, to choose the shorter of
  // two searches: a table with an index answers from it without a list.
  virtual size_t CountValue(uint32_t column, SysValue const& value) const {
    return FindValue(column, value).size();
  }
  virtual std::vector<uint32_t> SelectAllRecords() const = 0;
  // The records whose whole number in `column` lies in one of the runs
  // [first, last], RecIDs ascending: one search for a list of values that
  // come mostly in runs, where FindValue would be one a value.
  virtual std::vector<uint32_t> FindInRuns(uint32_t column,
                                           std::span<std::pair<int64_t, int64_t> const> runs) const {
    std::vector<uint32_t> found;
    for (auto const& [first, last] : runs)
      for (int64_t value = first; value <= last; ++value) {
        std::vector<uint32_t> of = FindValue(column, value);
        found.insert(found.end(), of.begin(), of.end());
      }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }
};

}  // namespace tqr
