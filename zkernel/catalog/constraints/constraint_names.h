// The constraint names of one database. Constraint names are unique in the
// whole database, compared without regard to case: a name is held by one
// table, either because one of its constraints carries it or because one of
// its fields reserved it ahead of the constraint that will carry it. The
// register follows the constraints: a constraint listed by a table (made or
// loaded) holds its name, renaming moves it, and dropping the constraint or
// its table frees it. It keeps no reference to a table: a table leaves it
// when it leaves the database.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Table;

class ConstraintNames : public noncopyable {
 public:
  // The table that holds the name; null when none does.
  I_Table const* get_Holder(String const& name) const;
  // True when no table but (possibly) `table` holds the name.
  bool get_IsFreeFor(String const& name, I_Table const* table) const;
  size_t get_Count() const { return mNames.size(); }

  // `table` holds the name from now on; holding it again changes nothing. A
  // name another table holds is refused with xConstraintError 0x2350A.
  void Register(String const& name, I_Table const* table);
  // As Register, but a name another table holds is left to it: false then.
  bool Hold(String const& name, I_Table const* table);
  // Frees the name when `table` holds it; a name held by another table, or
  // by none, is left as it is.
  void Unregister(String const& name, I_Table const* table);
  // The name `from` that `table` holds becomes `to`; refused (nothing
  // changed) when another table holds `to`.
  void Rename(String const& from, String const& to, I_Table const* table);
  // Frees every name the table holds.
  void ForgetTable(I_Table const* table);

 private:
  // By the name under the default case folding: two names compare equal
  // without regard to case exactly when their folded forms are equal. A
  // table of thousands of fields asks for each its new name three times.
  std::unordered_map<std::u16string, I_Table const*> mNames;
};

}  // namespace tqr
