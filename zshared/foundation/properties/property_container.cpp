#include "zshared/foundation/properties/property_container.h"

#include <bit>

#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

const INTERFACE_ITEM* PropertyContainer::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_PropertyContainer, 0}, {0, 0}};
  return kTable;
}

ptrdiff_t PropertyContainer::Find(const char16_t* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < mEntries.size(); ++i) {
    const char16_t* entry = mEntries[i]->get_Name().c_str();
    if (entry && pzu_stricmp_uu(entry, name) == 0) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

smart_ptr<I_Property> PropertyContainer::get_Property(const String& name) const {
  return get_Property(name.c_str());
}

smart_ptr<I_Property> PropertyContainer::get_Property(const char16_t* name) const {
  const ptrdiff_t at = Find(name);
  return at < 0 ? smart_ptr<I_Property>() : mEntries[static_cast<size_t>(at)];
}

smart_ptr<I_Property> PropertyContainer::get_Property(uint32_t position) const {
  if (position == 0 || position > mEntries.size()) return {};
  return mEntries[position - 1];
}

void PropertyContainer::Add(smart_ptr<I_Property> property) {
  if (!property) return;
  const ptrdiff_t at = Find(property->get_Name().c_str());
  if (at >= 0) {
    mEntries[static_cast<size_t>(at)] = std::move(property);
    return;
  }
  if (mEntries.size() == mEntries.capacity())
    mEntries.reserve(std::bit_ceil(static_cast<uint32_t>(mEntries.capacity()) + 3));
  mEntries.push_back(std::move(property));
}

void PropertyContainer::Remove(const String& name) {
  Remove(name.c_str());
}

void PropertyContainer::Remove(const char16_t* name) {
  const ptrdiff_t at = Find(name);
  if (at >= 0) mEntries.erase(mEntries.begin() + at);
}

void PropertyContainer::Remove(const smart_ptr<I_Property>& property) {
  if (!property) return;
  for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
    if (it->get() == property.get()) {
      mEntries.erase(it);
      return;
    }
  }
}

void PropertyContainer::Clear() {
  while (!mEntries.empty()) mEntries.pop_back();
}

}  // namespace tqr
