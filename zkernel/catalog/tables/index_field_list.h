// The text form of an index's field list as stored definitions keep it, and
// its reader.
//
// Unquoted (the stored form): every name followed by a comma, the last one
// too: "a,b,". Quoted: every name in double quotes, separated by commas,
// nothing after the last: "\"a\",\"b\"". The reader takes each piece that
// ends at a comma; text after the last comma is not part of the list.
#pragma once

#include <vector>

#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Field;
class I_TableEx;
class Index_Imp;

// Appends the names of `fields` to `text`.
void IndexFieldListText(std::vector<I_Field*> const& fields, bool quoted, String& text);
// Appends the names of the index's fields to `text`.
void IndexFieldListText(Index_Imp const& index, bool quoted, String& text);

// The fields of `table` that an unquoted list names, in its order (no
// references added: the table keeps its fields). Throws xInternalError
// ERR_INTERNAL_ERROR when a piece names no field of the table.
smart_ptr<ArrayOfPtrs<I_FieldEx*>> ParseIndexFieldList(I_TableEx const& table, const String& text);

}  // namespace tqr
