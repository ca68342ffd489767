#include "zshared/foundation/properties/named_properties.h"

namespace tqr::internal {

String PropertyText(const char* text) {
  return String(text ? text : "");
}
String PropertyText(const char16_t* text) {
  return String(text ? text : u"");
}

}  // namespace tqr::internal
