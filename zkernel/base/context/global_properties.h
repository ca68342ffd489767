// The language of user-facing messages, as a set of global properties. One
// set serves the process; the server gives each client connection a set of
// its own, so that one client's language does not change another's. The known
// languages are "en" (1) and "ru" (2); names compare without regard to case.
// The operations run under the global engine lock. The process-wide set
// publishes its language to the error-message formatter.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/singleton.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

struct LanguageEntry {
  String Name;
  uint32_t Id = 0;  // 0: no such language
};

using LanguageEntryArray = ArrayOfClasses<LanguageEntry>;

class I_GlobalPropertiesEx : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 752;

  // Throws xExternalError ERR_EXTERNAL_INVALID_PARAMETER for an unknown name.
  virtual void put_Language(String const& name) = 0;
  virtual String const& get_Language() const = 0;
  virtual uint32_t get_LanguageID() const = 0;
  // Throws xExternalError ERR_EXTERNAL_INVALID_PARAMETER for an unknown name.
  virtual uint32_t get_LanguageIDFor(String const& name) const = 0;
  // The names of every known language, in table order.
  virtual std::vector<String> get_AvailableLanguages() const = 0;
};

class GlobalProperties final : public UnknownImpl<I_GlobalPropertiesEx, ForeignPlugin_imp, noncopyable> {
 public:
  GlobalProperties() = default;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  void put_Language(String const& name) override;
  String const& get_Language() const override;
  uint32_t get_LanguageID() const override;
  uint32_t get_LanguageIDFor(String const& name) const override;
  std::vector<String> get_AvailableLanguages() const override;

 protected:
  // The entry of that name, or one with an empty name and id 0.
  static LanguageEntry FindLanguageEntry(String const& name);

 private:
  friend class GlobalProperties_Singleton;

  String mLanguage{"en"};
  uint32_t mLanguageID = 1;
  bool mPublishesLanguage = false;
};

// The holders of the process-wide set and of the language table.
class GlobalProperties_Singleton : public SingletonEternal<GlobalProperties_Singleton> {
 public:
  smart_ptr<GlobalProperties> mProperties;

 private:
  friend class Singleton<GlobalProperties_Singleton>;
  GlobalProperties_Singleton();
};

class LanguageEntryArray_Singleton : public SingletonEternal<LanguageEntryArray_Singleton> {
 public:
  smart_ptr<LanguageEntryArray> mLanguages;

 private:
  friend class Singleton<LanguageEntryArray_Singleton>;
  LanguageEntryArray_Singleton();
};

// The process-wide set, made on first use.
smart_ptr<I_GlobalPropertiesEx> GetGlobalProperties();
// A new set of its own, with English.
smart_ptr<I_GlobalPropertiesEx> CreateGlobalProperties();
// The table of known languages, made on first use.
smart_ptr<LanguageEntryArray> GetGlobalLanguageArray();

}  // namespace tqr
