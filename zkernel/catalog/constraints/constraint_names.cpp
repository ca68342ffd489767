#include "zkernel/catalog/constraints/constraint_names.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

}  // namespace

bool ConstraintNames::NoCase::operator()(String const& left, String const& right) const {
  // Generated names are plain letters and digits: their order is decided
  // here without the full case folding, which gives the same answer for them
  // and is asked only where a letter beyond ASCII comes before the first
  // difference.
  char16_t const* a = left.c_str();
  char16_t const* b = right.c_str();
  int const aLength = left.length();
  int const bLength = right.length();
  for (int i = 0;; ++i) {
    if (i == aLength || i == bLength) return aLength < bLength;
    if (a[i] >= 0x80 || b[i] >= 0x80) return left.caseCompare(right) < 0;
    char16_t const x = FoldAscii(a[i]);
    char16_t const y = FoldAscii(b[i]);
    if (x != y) return x < y;
  }
}

I_Table const* ConstraintNames::get_Holder(String const& name) const {
  auto found = mNames.find(name);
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
  auto const [at, added] = mNames.try_emplace(name, table);
  return added || at->second == table;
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
