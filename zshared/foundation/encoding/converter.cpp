#include "zshared/foundation/encoding/converter.h"

#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/interfaces/singleton.h"

namespace tqr {
namespace {

[[noreturn]] void NoKernel(char const* function) {
  ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, function, __LINE__,
                     "The kernel's text services are not installed.");
}

class Converter_UTF8_Singleton : public SingletonEternal<Converter_UTF8_Singleton> {
 public:
  Converter_UTF8_Singleton() : converter(CreateConverter("UTF8")) {}
  I_Converter* converter;
};

}  // namespace

I_Converter* CreateConverter() {
  if (!internal::pCreateConverter_void) NoKernel(__func__);
  return internal::pCreateConverter_void();
}

I_Converter* CreateConverter(char const* name) {
  if (!internal::pCreateConverter_a) NoKernel(__func__);
  return internal::pCreateConverter_a(name);
}

I_Converter* GetConverter_UTF8() {
  return Converter_UTF8_Singleton::Instance()->converter;
}

I_Locale* CreateLocale(char const* name) {
  if (!internal::pCreateLocale) NoKernel(__func__);
  return internal::pCreateLocale(name);
}

smart_ptr<I_Localizable> GetLocalizableSys_Exclusive() {
  if (!internal::pGetLocalizableSys_Exclusive) NoKernel(__func__);
  return internal::pGetLocalizableSys_Exclusive();
}

smart_ptr<I_Localizable> GetLocalizableSys_Shared() {
  if (!internal::pGetLocalizableSys_Shared) NoKernel(__func__);
  return internal::pGetLocalizableSys_Shared();
}

}  // namespace tqr
