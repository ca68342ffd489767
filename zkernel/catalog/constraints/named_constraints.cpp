#include "zkernel/catalog/constraints/named_constraints.h"

#include <algorithm>
#include <utility>

#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/names/hash_map.h"

namespace tqr {

smart_ptr<I_Constraint> NamedConstraints::Find(String const& name, uint32_t* position) const {
  if (!mIndexed) MakeIndex();
  if (mNamesFoldAlike) return Walk(name, position);
  auto const found = mByName.find(FoldedName(name));
  if (found == mByName.end()) return {};
  I_Constraint* const constraint = found->second;
  if (constraint->get_Name().caseCompare(name) != 0) {
    // Renamed without a word to the list: the index is made again.
    mIndexed = false;
    return Walk(name, position);
  }
  if (position) {
    auto const at =
        std::find_if(mList.begin(), mList.end(),
                     [constraint](smart_ptr<I_Constraint> const& own) { return own.get() == constraint; });
    *position = static_cast<uint32_t>(at - mList.begin() + 1);
  }
  return smart_ptr<I_Constraint>(constraint);
}

smart_ptr<I_Constraint> NamedConstraints::Walk(String const& name, uint32_t* position) const {
  return FindConstraintByName(mList, name, position);
}

void NamedConstraints::MakeIndex() const {
  mByName.clear();
  mNamesFoldAlike = false;
  for (smart_ptr<I_Constraint> const& constraint : mList)
    if (!mByName.try_emplace(FoldedName(constraint->get_Name()), constraint.get()).second)
      mNamesFoldAlike = true;
  mIndexed = true;
}

void NamedConstraints::Insert(List::const_iterator at, smart_ptr<I_Constraint> constraint) {
  I_Constraint* const added = constraint.get();
  mList.insert(at, std::move(constraint));
  if (!mIndexed || mNamesFoldAlike) return;
  if (!mByName.try_emplace(FoldedName(added->get_Name()), added).second) mNamesFoldAlike = true;
}

void NamedConstraints::Unindex(I_Constraint const* constraint) {
  if (!mIndexed) return;
  auto const found = mNamesFoldAlike ? mByName.end() : mByName.find(FoldedName(constraint->get_Name()));
  if (found != mByName.end() && found->second == constraint)
    mByName.erase(found);
  else
    mIndexed = false;
}

void NamedConstraints::EraseAt(List::const_iterator at) {
  Unindex(at->get());
  mList.erase(at);
}

size_t NamedConstraints::Erase(I_Constraint const* constraint) {
  return EraseIf([constraint](smart_ptr<I_Constraint> const& own) { return own.get() == constraint; });
}

}  // namespace tqr
