// The kernel's user-defined types as the foundation sees them: a named type
// (`I_Type`) and, on the same object, the identifier list of an enumerated
// type (`I_Type_Enumerated`). Only the operations the foundation calls are
// declared here; the kernel implements them.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Type : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 2004;

  virtual const String& get_TypeName() const = 0;
  // Length of the longest member name.
  virtual uint32_t get_MaxChars() const = 0;
  // Name of the default member, possibly empty.
  virtual const String& get_DefaultValue() const = 0;
};

// Identifier positions count from 1; 0 answers "no member".
class I_Type_Enumerated : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 2006;

  virtual void put_MaxIdentCount(uint16_t count) = 0;
  // 255 for an 8-bit enumerated type, 65535 for a 16-bit one.
  virtual uint16_t get_MaxIdentCount() const = 0;
  // Throws xValueError ERR_ENUM_VALUE_INVALID for an identifier that is not a valid name.
  virtual void AddIdent(const String& ident) = 0;
  virtual const String& get_IdentAsString(uint16_t index) const = 0;
  virtual String get_LocaleIdentAsString(const String& locale, uint16_t index) const = 0;
  virtual uint16_t get_IdentAsLong(const String& name) const = 0;
  virtual uint16_t get_LocaleIdentAsLong(const String& locale, const String& name) const = 0;
};

}  // namespace tqr
