#include "zkernel/catalog/constraints/constraint_names.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

I_Table const* ConstraintNames::get_Holder(String const& name) const {
  auto found = mNames.find(name);
  return found == mNames.end() ? nullptr : found->second;
}

bool ConstraintNames::get_IsFreeFor(String const& name, I_Table const* table) const {
  I_Table const* holder = get_Holder(name);
  return !holder || holder == table;
}

void ConstraintNames::Register(String const& name, I_Table const* table) {
  if (!get_IsFreeFor(name, table)) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
  mNames.emplace(name, table);
}

void ConstraintNames::Unregister(String const& name, I_Table const* table) {
  if (auto found = mNames.find(name); found != mNames.end() && found->second == table) mNames.erase(found);
}

void ConstraintNames::Rename(String const& from, String const& to, I_Table const* table) {
  if (!get_IsFreeFor(to, table)) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, to.c_str());
  Unregister(from, table);
  // The key keeps the letters first registered: a change of case only must
  // replace it too.
  mNames.erase(to);
  mNames.emplace(to, table);
}

void ConstraintNames::ForgetTable(I_Table const* table) {
  std::erase_if(mNames, [table](auto const& entry) { return entry.second == table; });
}

}  // namespace tqr
