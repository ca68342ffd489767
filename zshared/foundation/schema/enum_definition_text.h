// Reading an enumeration type's definition text without creating the type:
//   ('red', 'green', 'blue'), 'de' : ('rot', 'gruen', 'blau')
// The first group holds the identifiers of the default locale "en"; each
// further group is introduced by a comma, its locale in quotes and a colon.
// Malformed texts throw xExternalError ERR_EXTERNAL_INVALID_PARAMETER with the byte offset at which
// the scan stopped.
#pragma once

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// The locales the text defines, in order of appearance, "en" first.
smart_ptr<ArrayOfClasses<String>> EnumType_GetLocales(const String& definition);

// The identifiers of the first group of that locale; empty when it is not defined.
smart_ptr<ArrayOfClasses<String>> EnumType_GetLocaleItems(const String& definition, const String& locale);

}  // namespace tqr
