#include "zkernel/sql/scripts/script_language.h"

#include <atomic>

namespace tqr::zsql {
namespace {

std::atomic<I_ScriptLanguage*> gPython{nullptr};
std::atomic<I_ScriptLanguage*> gJavaScript{nullptr};

std::atomic<I_ScriptLanguage*>* SlotOf(SP_Language language) {
  switch (language) {
    case kSP_Python:
      return &gPython;
    case kSP_JS:
      return &gJavaScript;
    default:
      return nullptr;
  }
}

}  // namespace

I_ScriptLanguage* SetScriptLanguage(SP_Language language, I_ScriptLanguage* implementation) {
  std::atomic<I_ScriptLanguage*>* slot = SlotOf(language);
  return slot ? slot->exchange(implementation) : nullptr;
}

I_ScriptLanguage* FindScriptLanguage(SP_Language language) {
  std::atomic<I_ScriptLanguage*>* slot = SlotOf(language);
  return slot ? slot->load() : nullptr;
}

}  // namespace tqr::zsql
