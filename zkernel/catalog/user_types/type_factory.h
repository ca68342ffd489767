// The built-in types of a database (one per scalar category) and the factory
// that makes a type object for a category. A built-in type cannot be renamed
// or changed: every attempt throws xTypeError ERR_TYPE_HAS_INTERNAL_CATEGORY
// with the type's name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/catalog/database/schema_objects.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// What get_MaxChars answers for a type whose values have no bound as text.
inline constexpr uint32_t kUnboundedTypeChars = 0xFFFFFFFF;

// Every type answers its name and ID as a schema object (not counted).
class Type_Imp : public UnknownJoined<UnknownImpl<I_Type>, ForeignPlugin_imp>, public I_SchemaObjectIdentity {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_Type.
  const String& get_TypeName() const override { return mName; }
  const String& get_DefaultValue() const override { return mDefaultValue; }

  // I_SchemaObjectIdentity.
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mID; }

  int32_t get_ID() const { return mID; }
  // The owning database, not counted: the database keeps its types.
  I_Database* get_Database() const { return mDatabase; }
  virtual TYPE_CATEGORY get_Category() const = 0;
  bool get_IsRemote() const { return mIsRemote; }
  void put_IsRemote(bool) {}
  bool get_IsInstantiable() const { return mIsInstantiable; }
  bool get_IsFinal() const { return mIsFinal; }
  // Renewed on every change, so that holders of what they learnt of the
  // type see that it changed.
  uint32_t get_TimeStamp() const { return mTimeStamp; }

  // A built-in type refuses every change (ERR_TYPE_HAS_INTERNAL_CATEGORY).
  virtual void put_TypeName(const String& name);
  virtual void put_IsInstantiable(bool instantiable);
  virtual void put_IsFinal(bool final);
  virtual void put_DefaultValue(const String& value);
  // The base type (counted) or null; setting it does not register this type
  // with the base: the caller does that with RegisterDerivedType.
  virtual void RegisterBaseType(smart_ptr<I_Type> base);
  smart_ptr<I_Type> get_BaseType() const { return mBaseType; }
  // The change of the values' type that follows a new default value.
  void ChangeValuesType();

  // The types derived from this one; not counted (a derived type leaves the
  // list before it goes).
  void RegisterDerivedType(I_Type* type);
  void UnRegisterDerivedType(I_Type* type);
  uint32_t get_DerivedTypeCount() const;
  // Positions count from 1; null outside.
  I_Type* get_DerivedType(uint32_t position) const;

 protected:
  Type_Imp(int32_t id, I_Database* database, String name);

  [[noreturn]] void ThrowInternal() const;
  // For the user types, which may change.
  void SetID_(int32_t id) { mID = id; }
  void SetName_(String name) { mName = std::move(name); }
  void SetDefaultValue_(String value) { mDefaultValue = std::move(value); }
  void SetInstantiable_(bool instantiable) { mIsInstantiable = instantiable; }
  void SetFinal_(bool final) { mIsFinal = final; }
  void SetBaseType_(smart_ptr<I_Type> base) { mBaseType = std::move(base); }
  void RenewTimeStamp_();

 private:
  int32_t mID;
  I_Database* mDatabase;
  String mName;
  String mDefaultValue;
  bool mIsRemote = false;
  bool mIsInstantiable = true;
  bool mIsFinal = true;
  uint32_t mTimeStamp = 0;
  smart_ptr<I_Type> mBaseType;
  std::unique_ptr<std::vector<I_Type*>> mDerived;
};

// The built-in classes differ in their category and the characters a value
// of theirs needs as text.
template <TYPE_CATEGORY Category, uint32_t MaxChars>
class BuiltInType final : public Type_Imp {
 public:
  BuiltInType(int32_t id, I_Database* database, String name) : Type_Imp(id, database, std::move(name)) {}
  TYPE_CATEGORY get_Category() const override { return Category; }
  uint32_t get_MaxChars() const override { return MaxChars; }
};

using Type_Integer = BuiltInType<vcIntegerType, 20>;
using Type_UInteger = BuiltInType<vcUIntegerType, 20>;
using Type_Real = BuiltInType<vcRealType, 40>;
using Type_String = BuiltInType<vcStringType, kUnboundedTypeChars>;
using Type_Date = BuiltInType<vcDateType, 11>;
using Type_Time = BuiltInType<vcTimeType, 12>;
using Type_DateTime = BuiltInType<vcDateTimeType, 24>;
using Type_Binary = BuiltInType<vcBinaryType, kUnboundedTypeChars>;
using Type_Money = BuiltInType<vcMoneyType, 21>;

// A type object of the category for the database: a built-in type for
// categories 1 to 8 and 12 (named "Integer", "UInteger", "Real", "String",
// "Date", "Time", "DateTime", "Binary", "Money"); null above 13. Categories
// without a type object of their own (0, 9, 10, 13) throw xTypeError
// ERR_TYPE_UNKNOWN_CATEGORY. User enumerations (11) are named and stored
// types, made by MakeUserType: here they give xFeatureError
// ERR_FEATURE_NOT_SUPPORTED.
smart_ptr<Type_Imp> MakeType(I_Database* database, int32_t id, uint32_t category);

}  // namespace tqr
