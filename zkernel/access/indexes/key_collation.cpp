#include "zkernel/access/indexes/key_collation.h"

#include <unicode/ucol.h>

#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

KeyCollation::KeyCollation(I_Localizable const& locale) {
  char const* name = locale.get_LocaleName();
  mName = name ? name : "";
  mAttributes = AttributesOf(locale.get_Collator());
}

std::optional<KeyCollation> KeyCollation::Of(I_Value const* keyValue) {
  auto const* text = dynamic_cast<Value_string const*>(keyValue);
  I_Localizable const* locale = text ? text->get_Localizable() : nullptr;
  if (!locale || text->get_IsRemote() || text->get_CompareType() == BinaryCompare) return std::nullopt;
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  if (!system || locale == system.get()) return std::nullopt;
  KeyCollation collation(*locale);
  if (collation == KeyCollation(*system)) return std::nullopt;
  return collation;
}

I_Collator* TextCollatorOf(I_Value const* value) {
  auto const* text = dynamic_cast<Value_string const*>(value);
  if (!text || text->get_IsRemote() || text->get_CompareType() == BinaryCompare) return nullptr;
  I_Localizable const* locale = text->get_Localizable();
  if (I_Collator* own = locale ? locale->get_Collator() : nullptr) return own;
  // A text without a collator of its own compares by the system's; that
  // object lives as long as the process.
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  return system ? system->get_Collator() : nullptr;
}

bool HoldsRealKeys(I_Value const* keyValue) {
  if (!keyValue) return false;
  if (keyValue->get_Category() == VALUE_CATEGORY::Real) return true;
  auto const* compound = static_cast<I_ValueCompound const*>(keyValue->QueryInterface(kIID_I_ValueCompound));
  if (!compound) return false;
  for (uint16_t i = 1; i <= compound->get_SubValueCount(); ++i)
    if (smart_ptr<const I_Value> part = compound->get_SubValue(i);
        part && part->get_Category() == VALUE_CATEGORY::Real)
      return true;
  return false;
}

void TakeRealKeyOrder(KeyRulesHash& hash) {
  hash.Take(0xFFFCu, 2);
}

std::vector<uint8_t> KeyCollation::RuleBytes() const {
  std::vector<uint8_t> bytes = {0xFD, 0xFF};
  for (char const c : mName) bytes.push_back(static_cast<uint8_t>(c));
  bytes.push_back(0);
  for (int32_t const value : mAttributes)
    for (int n = 0; n < 4; ++n)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * n)));
  return bytes;
}

std::vector<uint8_t> CollationSortKey(I_Collator const& collator, char16_t const* units, int32_t count) {
  auto const* handle = static_cast<UCollator const*>(collator.get_Handle());
  std::vector<uint8_t> key(64);
  if (!handle) return {};
  int32_t length = ucol_getSortKey(handle, units, count, key.data(), static_cast<int32_t>(key.size()));
  if (length > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(length));
    length = ucol_getSortKey(handle, units, count, key.data(), static_cast<int32_t>(key.size()));
  }
  key.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return key;
}

}  // namespace tqr
