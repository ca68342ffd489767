// The interface of programming languages, "I_Language": the object of a
// language answers what it can do (evaluate, validate, its family and
// reserved words) and does the work (evaluate code or an expression, check
// code without running it, render values as code, name types and
// signatures its way, complete and resolve names). Every member is a
// class-level function, called without the language object; a language is
// one shared object reached through its class property `instance`.
//
// The handle reads properties with neutral answers on failure (false, the
// empty family, an empty set) and calls methods by name; a method the
// language lacks, or declares with a result of another type, is
// internal::bad_option_access.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/definitions/enum_classes.h"
#include "zshared/quon/members/meta_key.h"

namespace quon {

class I_Set_Generic;

class I_Language : public I_HasName, public I_Immutable, public I_RuntimeOnly {
 public:
  QUON_DERIVED_HANDLE(I_Language, I_HasName(), I_Immutable(), I_RuntimeOnly())
  template <class R>
  using result = Union<R, Computed<R>, Error>;

  // The family of a language: an open string enumeration whose predefined
  // texts are the native language's name, "JavaScript", "Python" and "SQL";
  // any other text makes a new value, not kept by the class.
  class Family : public I_OpenStringEnum {
   public:
    using I_OpenStringEnum::I_OpenStringEnum;
    explicit Family(String const& text);
    static Family const& CXX();
    static Family const& JAVASCRIPT();
    static Family const& PYTHON();
    static Family const& SQL();
    static Family fromString(String const& text);
    static Union<Family, None> tryFromString(String const& text);
    static Union<Family, None> cast(Any const& value);
    static Type const& getType();
    static Class_Generic const& getClass();
  };

  bool canEvaluate() const;
  bool canValidate() const;
  Family family() const;
  I_Set_Generic keywords() const;
  // The language object of the class, through its class property
  // `instance`; the shared "Unknown error" when it gives no language.
  static result<I_Language> instance(Class_Generic const& cls);

  result<Untyped> evaluate(String const& code, Any const& scope = Any()) const;
  result<Untyped> evaluateExpression(String const& expr, Any const& scope = Any()) const;
  List_Generic validate(String const& code, Any const& scope = Any()) const;
  result<String> toCode(Any const& value) const;
  String nativeTypeName(Type const& type) const;
  String nativeSignature(Signature const& signature) const;
  Union<String, None> builtInTypeName(Type const& type) const;
  Untyped resolve(String const& path) const;
  Any symbolAt(String const& text, Any const& scope, uint32_t position) const;
  I_Sequence_Generic completions(String const& text, Any const& scope, Any const& position = Any()) const;

  // The member keys.
  static meta_method_untyped const& evaluate_key();
  static meta_method_untyped const& evaluateExpression_key();
  static meta_method_untyped const& validate_key();
  static meta_method_untyped const& toCode_key();
  static meta_method_untyped const& nativeTypeName_key();
  static meta_method_untyped const& nativeSignature_key();
  static meta_method_untyped const& builtInTypeName_key();
  static meta_method_untyped const& resolve_key();
  static meta_method_untyped const& symbolAt_key();
  static meta_method_untyped const& completions_key();
  static meta_property_untyped const& canEvaluate_key();
  static meta_property_untyped const& canValidate_key();
  static meta_property_untyped const& family_key();
  static meta_property_untyped const& instance_key();
  static meta_property_untyped const& keywords_key();

  // The value when its class derives from the interface (computed values
  // evaluated, weak references resolved, prototypes looked through).
  static Union<I_Language, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

}  // namespace quon
