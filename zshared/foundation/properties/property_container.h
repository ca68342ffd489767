// The ordered property bag: entries keep their order, names are unique
// without regard to letter case, and the bag holds one reference per entry.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/properties/i_property.h"

namespace tqr {

class PropertyContainer : public UnknownImpl<I_PropertyContainer> {
 public:
  PropertyContainer() { mEntries.reserve(kInlineRoom); }
  ~PropertyContainer() override = default;
  PropertyContainer(const PropertyContainer&) = delete;
  PropertyContainer& operator=(const PropertyContainer&) = delete;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  uint32_t get_Count() const override { return static_cast<uint32_t>(mEntries.size()); }
  smart_ptr<I_Property> get_Property(const String& name) const override;
  smart_ptr<I_Property> get_Property(const char16_t* name) const override;
  smart_ptr<I_Property> get_Property(uint32_t position) const override;
  void Add(smart_ptr<I_Property> property) override;
  void Remove(const String& name) override;
  void Remove(const char16_t* name) override;
  void Remove(const smart_ptr<I_Property>& property) override;
  void Clear() override;

  // Room the entries have before the next growth.
  uint32_t get_Capacity() const { return static_cast<uint32_t>(mEntries.capacity()); }

 private:
  static constexpr uint32_t kInlineRoom = 10;
  ptrdiff_t Find(const char16_t* name) const;

  std::vector<smart_ptr<I_Property>> mEntries;
};

}  // namespace tqr
