// The definitions of a table's full-text indexes, kept as the embedded file
// "#" in the root namespace of the table's embedded store. A table without
// full-text indexes has no such file. All integers are little-endian,
// whatever the byte order of the volume or the machine, with no padding:
//
//   offset  width  field
//        0      4  magic "ZFTC"
//        4      1  version, 1
//        5      4  u32 number of definitions
//        9      -  the definitions, one after another
//
// Each definition:
//
//   width  field
//       8  u64 storage id (never 0; unique in the table)
//       1  needs-rebuild flag: 0 false, 1 true; any other byte is invalid
//   4 + n  name: u32 byte length n, then n bytes of UTF-8, no terminator
//   4 + n  analyzer: u32 byte length, then the bytes
//   4 + n  language: u32 byte length, then the bytes
//       4  u32 number of field ids k
//      2k  k u16 field ids
//
// Nothing follows the last definition. A definition takes 25 bytes plus its
// three string lengths plus 2 per field; the file is 9 bytes plus its
// definitions and never more than 1,048,576 bytes. Definitions are written
// sorted by name, bytes compared as unsigned values, a name before a longer
// one it begins. Names are unique without regard to case.
//
// The catalog keeps no definitions in memory: every operation reads the file
// anew. It takes no lock: its callers hold the global engine lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

struct FtsManifestState;
class I_Database;
class I_TableEx;

inline constexpr size_t kFtsCatalogMaxBytes = 1048576;
// The catalog's name in the root namespace of the store.
inline constexpr char kFtsCatalogFileName[] = "#";

class FtsCatalog {
 public:
  // One full-text index of the table.
  struct Definition {
    uint64_t storageId = 0;
    std::vector<uint16_t> fieldIds;
    bool needsRebuild = false;
    std::string analyzer = "icu";
    std::string language = "root";
    // UTF-8.
    std::string name;

    friend bool operator==(Definition const&, Definition const&) = default;
  };

  // The storage's own state (the one its table shares); a null storage is
  // xInternalError ERR_INTERNAL_ERROR "FTS catalog: no table storage".
  explicit FtsCatalog(smart_ptr<I_Storage> storage);
  FtsCatalog(smart_ptr<I_Storage> storage, FtsManifestState* state);

  // Sorted by name; empty when there is no catalog file.
  std::vector<Definition> LoadEntries() const;
  // Validates and writes the list; an empty one removes the file.
  void SaveEntries(std::vector<Definition> const& definitions) const;
  // Stores a new index, with the next free storage id when it has none;
  // answers it as stored.
  Definition AddDefinition(Definition definition) const;
  // Removes every definition of the name (without regard to case).
  void RemoveDefinition(std::string const& name) const;
  // Rewrites the catalog only when the flag changes.
  void SetDefinitionState(std::string const& name, bool needsRebuild) const;
  // Sets the flag of every named definition; one write, and only when a
  // flag changed.
  void MarkDefinitionsStale(std::vector<std::string> const& names) const;

 private:
  smart_ptr<I_Storage> mStorage;
  FtsManifestState* mState;
};

// The catalog file of the definitions, which are validated first.
std::vector<uint8_t> MakeFtsCatalogData(std::vector<FtsCatalog::Definition> definitions);
// The definitions of a catalog file, validated and sorted. Damage is an
// xIndexError: invalid header, unsupported version, and a code for each
// field that is cut short or invalid (see fts_catalog.cpp).
std::vector<FtsCatalog::Definition> ParseFtsCatalogData(std::span<uint8_t const> bytes);
// Refuses a list the catalog may not hold; sorts it by name.
void ValidateFtsDefinitions(std::vector<FtsCatalog::Definition>& definitions);

// An index of a database found by name: the table that owns it and a copy
// of its definition.
struct FtsIndexCatalogRef {
  smart_ptr<I_TableEx> table;
  FtsCatalog::Definition definition;
};

// The first index of that name (without regard to case) in the database's
// tables, in their order; none for a null database.
std::optional<FtsIndexCatalogRef> FindFtsIndexCatalogRef(I_Database* database, std::string const& name);
// The names of the definition's fields that still exist, joined by ", ".
String MakeFtsIndexFieldList(FtsIndexCatalogRef const& ref);

}  // namespace tqr
