// The kernel's factory of string implementations: one process-wide object
// that every tqr::String asks for its implementation.
#pragma once

#include "zshared/foundation/strings/string_interfaces.h"

namespace tqr {

class StringFactory final : public UnknownImpl<I_StringFactory> {
 public:
  // The one factory; made on first use, kept until the process ends.
  static StringFactory* Get();

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  I_String* MakeString(int capacity, char fill, int count) override;
  I_String* MakeString(int capacity, char16_t fill, int count) override;
  I_String* MakeString(char const* text, int length, I_Converter* converter) override;
  I_String* MakeString(char const* text, int length, char const* encoding) override;
  I_String* MakeString(char16_t const* text, int length) override;
  I_String* MakeString(char16_t const* first, char16_t const* last) override;
  I_String* MakeString(char16_t const* text) override;
};

}  // namespace tqr
