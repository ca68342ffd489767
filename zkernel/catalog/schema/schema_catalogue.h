// The built-in description catalogue of the schema: 201 constant rows that
// name every kind of schema object and every attribute an object can store.
// A caller names an attribute by its row number; the system table
// "sysItemDescription" holds one record per row, found by the row's ID.
// Rows 0 to 21 are the kinds (IDs -1 to -22, column type 0, no parent);
// the other rows are attributes whose parent is the 1-based row number of
// their kind row. Column types are informational: every value is text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tqr {

enum class ESchemaKind : uint32_t {
  kDatabase = 0,
  kTable = 1,
  kBaseObject = 2,
  kField = 3,
  kLink = 4,
  kLinkBranch = 5,
  kType = 6,
  kUser = 7,
  kGroup = 8,
  kProcedure = 9,
  kEnumItem = 10,
  kIndex = 11,
  kConstraint = 12,
  kRole = 13,
  kTrigger = 14,
  kView = 15,
  kIndexStyle = 16,
  kProperty = 17,
  kCompoundIndex = 18,
  kSequence = 19,
  kKeyValue = 20,
  kUDF_Aggr = 21,
};

inline constexpr uint32_t kSchemaKindCount = 22;
inline constexpr uint32_t kCatalogueRowCount = 201;

struct CatalogueRow {
  int32_t id;
  char const* name;
  uint32_t columnType;  // a value type code; 0 for kind rows
  uint32_t parent;      // 1-based row of the owning kind row; 0 for kind rows
};

std::span<CatalogueRow const> SchemaCatalogue();

// The row of a kind is its number.
inline uint32_t KindRow(ESchemaKind kind) {
  return static_cast<uint32_t>(kind);
}

// Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER for a row out of range.
CatalogueRow const& CatalogueRowAt(uint32_t row);

// The row of an ID; none when no row has it.
std::optional<uint32_t> CatalogueRowOfId(int32_t id);
// The same for an attribute the caller knows to exist: a missing one is an
// internal error.
uint32_t CatalogueRowOfAttribute(int32_t id);

// The attribute row of a kind with that name; none when the kind has none.
std::optional<uint32_t> CatalogueRowOfName(ESchemaKind kind, std::u16string_view name);

// Rows of attributes that hold the own numeric ID of an object of a kind
// (TableID, LinkID, ...); none for kinds that have no such attribute.
std::optional<uint32_t> IdAttributeRow(ESchemaKind kind);

}  // namespace tqr
