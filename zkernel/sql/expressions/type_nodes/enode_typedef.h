// A data type as a statement writes it: a predefined type with its length,
// precision, scale, time zone and array size; a user-defined type, possibly
// with attributes (each an attribute name, a type and an optional default);
// or an enumeration with its values and their localized lists. The tree
// parser fills it; preparation turns a user enumeration into an enumeration
// value type; variables, parameters, CAST, function definitions and CREATE
// TYPE read it.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class ENode_TypeDef;

using ArrayOfTypeDefs = ArrayOfSmartPtrs<smart_ptr<ENode_TypeDef>>;
using ArrayOfStrings = ArrayOfClasses<String>;
using ArrayOfStringArrays = ArrayOfSmartPtrs<smart_ptr<ArrayOfStrings>>;

class ENode_TypeDef final : public ENode {
 public:
  // The DataType of a user-defined type until preparation resolves it.
  static constexpr uint32_t kUserDefinedDataType = 100;
  // The largest number of values of an 8-bit and a 16-bit enumeration.
  static constexpr uint16_t kEnum8Size = 255;
  static constexpr uint16_t kEnum16Size = 65535;

  ENode_TypeDef() : ENode(kENode_Plain) {}

  // Copies the numbers, texts and value lists; clones the attributes through
  // the clone registries; leaves the attribute default out.
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  int32_t get_Stability() const override { return kStability_PerStatement; }

  // A user-defined DataType becomes the value type of the enumeration the
  // environment's database holds under the user type name.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The step of Preprocess_alg after the environment gave its database (may
  // be null). A type that is missing or not an enumeration throws xTypeError
  // ERR_TYPE_NOT_FOUND, a type found is kept as the user type even then; an
  // enumeration of another size throws xFeatureError "Not enum8 or enum16".
  void ResolveUserType(I_Database* database);

  void AddAttribute(smart_ptr<ENode_TypeDef> attribute);
  // An empty locale name gives the default list (replacing an earlier one);
  // any other appends a localized list, a repeated locale name throwing
  // xTypeError ERR_TYPE_LOCALE_NAME_NOT_UNIQUE.
  void AddEnumValues(String const& localeName, smart_ptr<ArrayOfStrings> values);
  // The size, the default list's count and every list's values (CREATE TYPE).
  void CheckEnum() const;
  // Each value a usable identifier (else xValueError ERR_ENUM_VALUE_INVALID),
  // none repeated (else xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER).
  void CheckEnumValues(ArrayOfStrings const& values) const;

  // The parsed parts, as the tree parser sets them.
  uint32_t mDataType = 0;
  String mTypeText;
  uint32_t mLength = 0;
  uint16_t mPrecision = 0;
  uint16_t mScale = 0;
  int32_t mTimeZone = 0;
  uint32_t mArrayItemsCount = 0;
  // The user type's name, or in an attribute definition the attribute's name.
  String mUserTypeName;
  // The constant after DEFAULT in an attribute definition; printed, not cloned.
  smart_ptr<I_ENode> mAttributeDefault;
  // 0 when not an enumeration, else kEnum8Size or kEnum16Size.
  uint16_t mEnumSize = 0;

  ArrayOfTypeDefs const* get_Attributes() const { return mAttributes.get(); }
  ArrayOfStrings const* get_DefaultValues() const { return mDefaultValues.get(); }
  ArrayOfStrings const* get_LocaleNames() const { return mLocaleNames.get(); }
  ArrayOfStringArrays const* get_LocalizedValues() const { return mLocalizedValues.get(); }

 private:
  ENode_TypeDef(ENode_TypeDef const& other);
  void CloneAttributes(ArrayOfTypeDefs const& source);

  smart_ptr<ArrayOfTypeDefs> mAttributes;
  smart_ptr<ArrayOfStrings> mDefaultValues;
  smart_ptr<ArrayOfStrings> mLocaleNames;
  // Parallel to mLocaleNames.
  smart_ptr<ArrayOfStringArrays> mLocalizedValues;
};

}  // namespace tqr
