#include "zkernel/base/context/global_properties.h"

#include "zkernel/base/errors/message_language.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

INTERFACE_ITEM const* GlobalProperties::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_GlobalPropertiesEx, FaceOffset<I_GlobalPropertiesEx>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {0, 0}};
  return table;
}

LanguageEntry GlobalProperties::FindLanguageEntry(String const& name) {
  smart_ptr<LanguageEntryArray> languages = GetGlobalLanguageArray();
  for (uint32_t i = 1; i <= languages->get_Count(); ++i) {
    LanguageEntry const& entry = languages->get_ItemAt(i);
    if (entry.Name.caseCompare(name) == 0) return entry;
  }
  return LanguageEntry();
}

void GlobalProperties::put_Language(String const& name) {
  StGlobalEngineLock engine;
  if (mLanguage.caseCompare(name) == 0) return;
  LanguageEntry const entry = FindLanguageEntry(name);
  if (entry.Id == 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, name.c_str());
  mLanguageID = entry.Id;
  mLanguage = entry.Name;
  if (mPublishesLanguage) SetGlobalLanguageID(mLanguageID);
}

String const& GlobalProperties::get_Language() const {
  StGlobalEngineLock engine;
  return mLanguage;
}

uint32_t GlobalProperties::get_LanguageID() const {
  StGlobalEngineLock engine;
  return mLanguageID;
}

uint32_t GlobalProperties::get_LanguageIDFor(String const& name) const {
  StGlobalEngineLock engine;
  LanguageEntry const entry = FindLanguageEntry(name);
  if (entry.Id == 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, name.c_str());
  return entry.Id;
}

std::vector<String> GlobalProperties::get_AvailableLanguages() const {
  StGlobalEngineLock engine;
  smart_ptr<LanguageEntryArray> languages = GetGlobalLanguageArray();
  std::vector<String> names;
  names.reserve(languages->get_Count());
  for (uint32_t i = 1; i <= languages->get_Count(); ++i) names.push_back(languages->get_ItemAt(i).Name);
  return names;
}

GlobalProperties_Singleton::GlobalProperties_Singleton() : mProperties(new GlobalProperties()) {
  mProperties->mPublishesLanguage = true;
}

LanguageEntryArray_Singleton::LanguageEntryArray_Singleton() : mLanguages(new LanguageEntryArray(2)) {
  mLanguages->Append(LanguageEntry{String("en"), 1});
  mLanguages->Append(LanguageEntry{String("ru"), 2});
}

smart_ptr<I_GlobalPropertiesEx> GetGlobalProperties() {
  return smart_ptr<I_GlobalPropertiesEx>(GlobalProperties_Singleton::Instance()->mProperties.get());
}

smart_ptr<I_GlobalPropertiesEx> CreateGlobalProperties() {
  return smart_ptr<I_GlobalPropertiesEx>(new GlobalProperties());
}

smart_ptr<LanguageEntryArray> GetGlobalLanguageArray() {
  return LanguageEntryArray_Singleton::Instance()->mLanguages;
}

}  // namespace tqr
