// The name a column's index takes when nothing names it: a foreign key's and
// an INDEXED column's index, and what a dump drops again by that name.
#pragma once

#include "zshared/foundation/strings/string.h"

namespace tqr {

// "<table>_<field>_idx", before the field makes it unique in its database.
String DefaultIndexName(String const& table, String const& field);

}  // namespace tqr
