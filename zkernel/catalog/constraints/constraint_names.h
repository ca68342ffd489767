// The constraint names of one database, compared without regard to case. A
// name is held by a table, either because one of its constraints carries it
// or because one of its fields reserved it ahead of the constraint that will
// carry it; a new name another table holds is refused. Several tables may
// share a name all the same: a field's flag constraint, which every open
// makes again, is named free in its table alone, and a schema stored before
// names were unique in the whole database loads as it is. A shared name
// stays taken until the last of its tables lets it go, in whatever order
// they came. The register follows the constraints: a constraint listed by a
// table (made or loaded) holds its name, renaming moves it, and dropping the
// constraint or its table frees it. It keeps no reference to a table: a
// table leaves it when it leaves the database.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Table;

class ConstraintNames : public noncopyable {
 public:
  // The table that held the name first of those that hold it; null when
  // none does.
  I_Table const* get_Holder(String const& name) const;
  bool get_IsHeldBy(String const& name, I_Table const* table) const;
  // True when no table but (possibly) `table` holds the name.
  bool get_IsFreeFor(String const& name, I_Table const* table) const;
  size_t get_Count() const { return mNames.size(); }

  // `table` holds the name from now on; holding it again changes nothing. A
  // name another table holds is refused with xConstraintError 0x2350A.
  void Register(String const& name, I_Table const* table);
  // As Register, but a name another table holds is left to it: false then.
  bool Hold(String const& name, I_Table const* table);
  // `table` holds the name beside the tables that already do.
  void Share(String const& name, I_Table const* table);
  // `table` no longer holds the name; the other tables that hold it keep it.
  void Unregister(String const& name, I_Table const* table);
  // The name `from` that `table` holds becomes `to`; refused (nothing
  // changed) when another table holds `to`.
  void Rename(String const& from, String const& to, I_Table const* table);
  // Frees every name the table holds.
  void ForgetTable(I_Table const* table);

 private:
  // Nearly every name has one table: the others make no allocation then.
  struct Holders {
    I_Table const* first;
    std::vector<I_Table const*> others;
    bool Holds(I_Table const* table) const;
    // False when no table is left.
    bool Drop(I_Table const* table);
  };
  // By the name under the default case folding: two names compare equal
  // without regard to case exactly when their folded forms are equal. A
  // table of thousands of fields asks for each its new name three times.
  std::unordered_map<std::u16string, Holders> mNames;
};

}  // namespace tqr
