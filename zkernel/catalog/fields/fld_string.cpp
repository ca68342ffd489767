#include "zkernel/catalog/fields/fld_string.h"

#include "zkernel/access/indexes/i_index.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

bool FldString_Imp::get_IndexByWords() const {
  StGlobalEngineLock lock;
  return get_TextField().HasFlags(kFieldFlagIndexByWords);
}

void FldString_Imp::put_IndexByWords(bool byWords) {
  StGlobalEngineLock lock;
  get_TextField().ChangeIndexByWords(byWords);
}

bool FldString_Imp::get_IsSingleByte() const {
  StGlobalEngineLock lock;
  auto const* text = dynamic_cast<Value_string const*>(get_TextField().get_CurrentValue());
  return text && text->get_IsSingleByte();
}

smart_ptr<I_Set> FldString_Imp::FindStartsWith(const I_Value& prefix, smart_ptr<const I_Set> selection,
                                               int32_t preference) {
  StGlobalEngineLock lock;
  return get_TextField().FindText(kText_StartsWith, prefix, std::move(selection), preference);
}

smart_ptr<I_Set> FldString_Imp::FindEndsWith(const I_Value& suffix, smart_ptr<const I_Set> selection,
                                             int32_t preference) {
  StGlobalEngineLock lock;
  return get_TextField().FindText(kText_EndsWith, suffix, std::move(selection), preference);
}

smart_ptr<I_Set> FldString_Imp::FindContains(const I_Value& part, smart_ptr<const I_Set> selection,
                                             int32_t preference) {
  StGlobalEngineLock lock;
  return get_TextField().FindText(kText_Contains, part, std::move(selection), preference);
}

String FldString_Imp::SplitToWords(const String& text) {
  StGlobalEngineLock lock;
  return get_TextField().SplitToWords_(text);
}

void FieldLocalizable::FollowTableLocale(I_Unknown* table) {
  auto* face = table ? static_cast<I_Localizable*>(table->QueryInterface(kIID_Localizable)) : nullptr;
  // Only an object of the kind lets its children go when it goes.
  auto* parent = dynamic_cast<Localizable_Imp*>(face);
  if (parent && get_Parent().get() != parent) put_OwnerParent(parent);
}

void FieldLocalizable::ReadCreationLocale(I_PropertyContainer const* properties) {
  bool const was = mReadingCreationLocale;
  mReadingCreationLocale = true;
  try {
    LoadLocaleFromProperties(properties);
  } catch (...) {
    mReadingCreationLocale = was;
    throw;
  }
  mReadingCreationLocale = was;
}

void FieldLocalizable::CopyLocaleOf(FieldLocalizable const& source) {
  CopyCollationFrom(source);
  // The base's setter: a field's own one rewrites its records.
  if (source.get_HasOwnStorageConverter())
    Localizable_Imp::put_StorageEncoding(source.get_StorageEncoding().getBufferA());
}

int32_t FldString_Imp::StringIndexKind(bool forceNotUnique) const {
  const bool unique = !forceNotUnique && get_TextField().HasFlags(kFieldFlagUnique);
  if (get_TextField().HasFlags(kFieldFlagIndexHashed))
    return unique ? kIndexKind_UniqueHash : kIndexKind_Hash;
  return unique ? kIndexKind_UniqueString : kIndexKind_String;
}

smart_ptr<I_PropertyContainer> FldString_Imp::StringIndexOptions() const {
  if (!get_TextField().HasFlags(kFieldFlagIndexByWords)) return nullptr;
  smart_ptr<I_PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
  return options;
}

}  // namespace tqr
