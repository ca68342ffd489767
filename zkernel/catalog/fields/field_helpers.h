// Small decisions that several kinds of fields and the search code share:
// whether a field belongs to the binary large-object family, whether its
// index may be built, dropped or used for a search, and what type and size a
// field's value has at a record. The callers hold the global engine lock.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Field;
class I_FieldEx;
class I_Index;
class I_Value;

// Search flags of CanUseFieldIndex.
inline constexpr uint32_t kSearchFlagShortValuesOnly = 1;
inline constexpr uint32_t kSearchFlagNotByWords = 2;
inline constexpr uint32_t kSearchFlagNotHashed = 4;

// A field that offers the large-object face and is not a Text field (BLOB,
// Picture, JSON and their kin): such fields join only with one another.
bool IsBinaryBlobField(I_Field const& field);

// Builds the field's index unless its class can never be indexed; then it
// logs "Set indexed ignored" (while warnings are on) and answers 0. Answers
// 1 when the index was built.
uint32_t BuildFieldIndexIfAllowed(I_FieldEx& field);

// Refuses (0xA000, "Index on ARRAY data" and the like) a key or index over a
// field whose class can never be indexed: its column would take the index
// now and drop it at the next open, leaving the key without one.
void RefuseIndexOfNeverIndexedField(I_Field const& field);

// Drops the index of an indexed field (closed, its file deleted, forgotten)
// and answers 1; a field without an index answers 0 and keeps everything.
uint64_t DropFieldIndexIfAny(I_FieldEx& field);

// Whether a pattern search (LIKE) may use `index`; never with explicit data.
// An index by words serves only "%word%" of one alphanumeric word; another
// index only fields of at most 127 characters.
bool CanUsePatternIndex(I_FieldEx& field, I_Index* index, I_Value const* pattern, bool explicitData);

// Whether a search by value may use `index`. `operation` names the search in
// the warning that an index by words logs for a NULL value or several words.
bool CanUseFieldIndex(I_FieldEx& field, I_Index* index, I_Value const* value, uint32_t searchFlags,
                      char const* operation, bool explicitData);

// The field's type code; for a Variant field the type of the value it holds
// at `record`, or 38 when that value is NULL.
uint32_t EffectiveValueType(I_FieldEx& field, uint32_t record);

// The bytes of the field's value at `record` (the table moves there first):
// the large-object data size for BLOB, Picture, Sound and Movie fields, 0 for
// a NULL Variant or Array, the sum over the array's items that are not NULL.
uint32_t ValueDataSize(I_FieldEx& field, uint32_t record);

}  // namespace tqr
