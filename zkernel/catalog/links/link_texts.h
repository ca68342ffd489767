// The texts that describe a link's tables and fields (for the link
// properties), and the direction of a link against two tables. Every name in
// a text is followed by one blank. Links that point by RecID (ObjectPtr
// fields) name "RecID" and their field; links on values name their fields
// pair by pair; any link names the tables of its two branches.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Link;
class I_Table;

// LinkDirection of the tables of the link's branches 1 and 2; 5 for a link
// whose tables are not known.
uint32_t LinkDirection(I_Link const& link, I_Table const* a, I_Table const* b);

// For a link on values, appends its key and pointer fields' names and
// answers true; other links answer false and append nothing.
bool LinkOnValuesFieldNames(I_Link const& link, String& keyNames, String& pointerNames);

// The key fields' names: "RecID" for an ObjectPtr link.
String LinkKeyFieldNames(I_Link const& link);
// The pointer fields' names: the ObjectPtr field's own name.
String LinkPtrFieldNames(I_Link const& link);
// The names of the branches' tables, from branch 1.
String LinkTableNames(I_Link const& link);

}  // namespace tqr
