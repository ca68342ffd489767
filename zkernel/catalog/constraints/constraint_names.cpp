#include "zkernel/catalog/constraints/constraint_names.h"

#include <algorithm>
#include <iterator>

#include "zkernel/catalog/names/hash_map.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

bool ConstraintNames::Holders::Holds(I_Table const* table) const {
  return first == table || std::ranges::find(others, table) != others.end();
}

bool ConstraintNames::Holders::Drop(I_Table const* table) {
  if (first == table) {
    if (others.empty()) return false;
    first = others.front();
    others.erase(others.begin());
  } else {
    std::erase(others, table);
  }
  return true;
}

I_Table const* ConstraintNames::get_Holder(String const& name) const {
  auto found = mNames.find(FoldedName(name));
  return found == mNames.end() ? nullptr : found->second.first;
}

bool ConstraintNames::get_IsHeldBy(String const& name, I_Table const* table) const {
  auto found = mNames.find(FoldedName(name));
  return found != mNames.end() && found->second.Holds(table);
}

bool ConstraintNames::get_IsFreeFor(String const& name, I_Table const* table) const {
  auto found = mNames.find(FoldedName(name));
  return found == mNames.end() || (found->second.first == table && found->second.others.empty());
}

void ConstraintNames::Register(String const& name, I_Table const* table) {
  if (!Hold(name, table)) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
}

bool ConstraintNames::Hold(String const& name, I_Table const* table) {
  // One search both finds the holders and places the name where it is free.
  auto const [at, added] = mNames.try_emplace(FoldedName(name), Holders{table, {}});
  return added || (at->second.first == table && at->second.others.empty());
}

void ConstraintNames::Share(String const& name, I_Table const* table) {
  auto const [at, added] = mNames.try_emplace(FoldedName(name), Holders{table, {}});
  if (!added && !at->second.Holds(table)) at->second.others.push_back(table);
}

void ConstraintNames::Unregister(String const& name, I_Table const* table) {
  if (auto found = mNames.find(FoldedName(name)); found != mNames.end() && !found->second.Drop(table))
    mNames.erase(found);
}

void ConstraintNames::Rename(String const& from, String const& to, I_Table const* table) {
  if (!get_IsFreeFor(to, table)) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, to.c_str());
  Unregister(from, table);
  mNames.insert_or_assign(FoldedName(to), Holders{table, {}});
}

void ConstraintNames::ForgetTable(I_Table const* table) {
  for (auto at = mNames.begin(); at != mNames.end();)
    at = at->second.Drop(table) ? std::next(at) : mNames.erase(at);
}

}  // namespace tqr
