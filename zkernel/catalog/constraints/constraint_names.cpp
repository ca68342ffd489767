#include "zkernel/catalog/constraints/constraint_names.h"

#include "zkernel/catalog/names/hash_map.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

I_Table const* ConstraintNames::get_Holder(String const& name) const {
  auto found = mNames.find(FoldedName(name));
  return found == mNames.end() ? nullptr : found->second;
}

bool ConstraintNames::get_IsFreeFor(String const& name, I_Table const* table) const {
  I_Table const* holder = get_Holder(name);
  return !holder || holder == table;
}

void ConstraintNames::Register(String const& name, I_Table const* table) {
  if (!Hold(name, table)) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
}

bool ConstraintNames::Hold(String const& name, I_Table const* table) {
  // One search both finds the holder and places the name where it is free.
  auto const [at, added] = mNames.try_emplace(FoldedName(name), table);
  return added || at->second == table;
}

void ConstraintNames::Unregister(String const& name, I_Table const* table) {
  if (auto found = mNames.find(FoldedName(name)); found != mNames.end() && found->second == table)
    mNames.erase(found);
}

void ConstraintNames::Rename(String const& from, String const& to, I_Table const* table) {
  if (!get_IsFreeFor(to, table)) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, to.c_str());
  Unregister(from, table);
  mNames.insert_or_assign(FoldedName(to), table);
}

void ConstraintNames::ForgetTable(I_Table const* table) {
  std::erase_if(mNames, [table](auto const& entry) { return entry.second == table; });
}

}  // namespace tqr
