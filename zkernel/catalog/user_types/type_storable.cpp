#include "zkernel/catalog/user_types/type_storable.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

Type_Imp_Storable::Type_Imp_Storable(I_DatabaseEx* database, int32_t id, String name)
    : Type_Imp(id, database, std::move(name)),
      I_SchemaStorable_Impl(dynamic_cast<I_SchemaStorable_Impl*>(database)),
      mDatabaseEx(database) {
  put_SchemaKind(ESchemaKind::kType);
  SetFinal_(false);
}

Type_Imp_Storable::~Type_Imp_Storable() {
  // A type names its base before the base lists it, so a type going away
  // may be one its base never listed.
  auto* base = dynamic_cast<Type_Imp*>(get_BaseType().get());
  for (uint32_t i = 1; base && i <= base->get_DerivedTypeCount(); ++i)
    if (base->get_DerivedType(i) == this) {
      base->UnRegisterDerivedType(this);
      break;
    }
}

String Type_Imp_Storable::get_Description() const {
  return String(u"type '") + get_TypeName() + String(u"'");
}

void Type_Imp_Storable::WriteInt_(uint32_t row, int64_t value) {
  if (get_IsStored()) WriteSchemaInt(row, value);
}

void Type_Imp_Storable::WriteString_(uint32_t row, String const& text) {
  if (get_IsStored()) WriteSchemaString(row, text);
}

void Type_Imp_Storable::put_TypeName(const String& name) {
  CheckChange_();
  if (!IsValidSchemaName(name)) throw xTypeError(ERR_TYPE_BAD_NAME, name.c_str());
  if (name == get_TypeName()) return;
  if (get_IsStored() && mDatabaseEx) {
    CheckTypeNameIsUnique(*mDatabaseEx, name);
    WriteSchemaString(kNameRow, name);
  }
  if (mDatabaseEx) mDatabaseEx->RenameType(this, name);
  SetName_(name);
  RenewTimeStamp_();
}

void Type_Imp_Storable::put_IsInstantiable(bool instantiable) {
  CheckChange_();
  CheckTypeNotInUse(*this);
  SetInstantiable_(instantiable);
  WriteInt_(kInstantiableRow, instantiable ? 1 : 0);
  RenewTimeStamp_();
}

void Type_Imp_Storable::put_IsFinal(bool final) {
  CheckChange_();
  CheckTypeNotInUse(*this);
  SetFinal_(final);
  WriteInt_(kFinalRow, final ? 1 : 0);
  RenewTimeStamp_();
}

void Type_Imp_Storable::RegisterBaseType(smart_ptr<I_Type> base) {
  CheckChange_();
  CheckTypeNotInUse(*this);
  auto const* identity = dynamic_cast<I_SchemaObjectIdentity const*>(base.get());
  int32_t const baseId = identity ? identity->get_ObjectID() : 0;
  SetBaseType_(std::move(base));
  mPendingBaseTypeId = 0;
  WriteInt_(kBaseTypeIdRow, baseId);
  RenewTimeStamp_();
}

void Type_Imp_Storable::put_DefaultValue(const String& value) {
  CheckChange_();
  String normalised = NormalisedDefault_(value);
  WriteString_(kDefaultValueRow, normalised);
  SetDefaultValue_(std::move(normalised));
  RenewTimeStamp_();
}

void Type_Imp_Storable::ResolveBaseType() {
  if (mPendingBaseTypeId == 0) return;
  smart_ptr<I_Type> base =
      mDatabaseEx ? mDatabaseEx->GetTypeByID(static_cast<int32_t>(mPendingBaseTypeId)) : nullptr;
  if (!base) throw xTypeError(ERR_TYPE_BASETYPE_NOT_FOUND, get_TypeName().c_str());
  SetBaseType_(base);
  mPendingBaseTypeId = 0;
  if (auto* imp = dynamic_cast<Type_Imp*>(base.get())) imp->RegisterDerivedType(this);
}

void Type_Imp_Storable::StoreDefinition() {
  auto const* baseIdentity = dynamic_cast<I_SchemaObjectIdentity const*>(get_BaseType().get());
  WriteSchemaInt(kIdRow, get_ID());
  WriteSchemaString(kNameRow, get_TypeName());
  WriteSchemaInt(kCategoryRow, get_Category());
  WriteSchemaInt(kInstantiableRow, get_IsInstantiable() ? 1 : 0);
  WriteSchemaInt(kFinalRow, get_IsFinal() ? 1 : 0);
  WriteSchemaString(kDefaultValueRow, get_DefaultValue());
  WriteSchemaInt(kBaseTypeIdRow, baseIdentity ? baseIdentity->get_ObjectID() : 0);
}

void Type_Imp_Storable::LoadDefinition() {
  SetID_(ReadSchemaInt(kIdRow));
  bool found = false;
  int32_t const instantiable = ReadSchemaInt(kInstantiableRow, &found);
  SetInstantiable_(!found || instantiable != 0);
  SetFinal_(ReadSchemaInt(kFinalRow) != 0);
  SetDefaultValue_(ReadSchemaString(kDefaultValueRow));
  int32_t const base = ReadSchemaInt(kBaseTypeIdRow);
  mPendingBaseTypeId = base > 0 ? static_cast<uint32_t>(base) : 0;
}

}  // namespace tqr
