// The interface of a programming language's symbols, as a language hands
// them out: a named object with a kind and the symbol that contains it.
#pragma once

#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/definitions/enum_classes.h"

namespace quon {

class I_Symbol : public I_HasName {
 public:
  QUON_DERIVED_HANDLE(I_Symbol, I_HasName())
  // The member keys: each names the member of the interface class.
  static meta_property_untyped const& containingSymbol_key();
  static meta_property_untyped const& kind_key();

  // The enum class "Kind" of the symbols' kinds.
  class Kind : public I_Enum {
   public:
    enum Value : int {
      UNKNOWN,
      CLASS,
      CONSTANT,
      ENUM,
      FIELD,
      FUNCTION,
      KEYWORD,
      LABEL,
      METHOD,
      MODULE,
      NAMESPACE,
      PARAMETER,
      PROPERTY,
      TYPE,
      VALUE,
      VARIABLE,
    };
    Kind() noexcept = default;
    explicit Kind(Any v) noexcept : I_Enum(std::move(v)) {}
    Kind(Value value);
    static Class_Generic const& getClass();
    static Type const& getType();
    // A Kind value itself, its number or its name (any case); None
    // otherwise.
    static Union<Kind, None> cast(Any const& value);
  };

  // Instances of classes derived from the interface, looked for through
  // computed values, weak references and prototypes; None otherwise.
  static Union<I_Symbol, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
  // The property "kind"; UNKNOWN for an Error or a value that is no kind.
  Kind kind() const;
  // The property "containingSymbol"; None for an Error or anything else.
  Union<I_Symbol, None> containingSymbol() const;
};

}  // namespace quon
