#include "zkernel/catalog/user_types/type_factory.h"

#include <algorithm>

#include "zkernel/catalog/user_types/run_stamp.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

Type_Imp::Type_Imp(int32_t id, I_Database* database, String name)
    : mID(id), mDatabase(database), mName(std::move(name)), mTimeStamp(GetRunTimeStamp()) {}

void Type_Imp::RenewTimeStamp_() {
  mTimeStamp = GetRunTimeStamp();
}

INTERFACE_ITEM const* Type_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Type::kInterfaceId, FaceOffset<I_Type>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {0, 0}};
  return kTable;
}

void Type_Imp::ThrowInternal() const {
  throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, mName.c_str());
}

void Type_Imp::put_TypeName(const String&) {
  ThrowInternal();
}
void Type_Imp::put_IsInstantiable(bool) {
  ThrowInternal();
}
void Type_Imp::put_IsFinal(bool) {
  ThrowInternal();
}
void Type_Imp::put_DefaultValue(const String&) {
  ThrowInternal();
}
void Type_Imp::RegisterBaseType(smart_ptr<I_Type>) {
  ThrowInternal();
}
void Type_Imp::ChangeValuesType() {
  ThrowInternal();
}

void Type_Imp::RegisterDerivedType(I_Type* type) {
  if (!type) return;
  if (!mDerived) mDerived = std::make_unique<std::vector<I_Type*>>();
  if (std::find(mDerived->begin(), mDerived->end(), type) == mDerived->end()) mDerived->push_back(type);
  RenewTimeStamp_();
}

void Type_Imp::UnRegisterDerivedType(I_Type* type) {
  if (!type) return;
  if (!mDerived || std::erase(*mDerived, type) == 0)
    throw xTypeError(ERR_TYPE_WRONG_BASETYPE, type->get_TypeName().c_str(), get_TypeName().c_str());
}

uint32_t Type_Imp::get_DerivedTypeCount() const {
  return mDerived ? static_cast<uint32_t>(mDerived->size()) : 0;
}

I_Type* Type_Imp::get_DerivedType(uint32_t position) const {
  if (!mDerived || position == 0 || position > mDerived->size()) return nullptr;
  return (*mDerived)[position - 1];
}

smart_ptr<Type_Imp> MakeType(I_Database* database, int32_t id, uint32_t category) {
  Type_Imp* type = nullptr;
  switch (category) {
    case vcIntegerType:
      type = new Type_Integer(id, database, String(u"Integer"));
      break;
    case vcUIntegerType:
      type = new Type_UInteger(id, database, String(u"UInteger"));
      break;
    case vcRealType:
      type = new Type_Real(id, database, String(u"Real"));
      break;
    case vcStringType:
      type = new Type_String(id, database, String(u"String"));
      break;
    case vcDateType:
      type = new Type_Date(id, database, String(u"Date"));
      break;
    case vcTimeType:
      type = new Type_Time(id, database, String(u"Time"));
      break;
    case vcDateTimeType:
      type = new Type_DateTime(id, database, String(u"DateTime"));
      break;
    case vcBinaryType:
      type = new Type_Binary(id, database, String(u"Binary"));
      break;
    case vcMoneyType:
      type = new Type_Money(id, database, String(u"Money"));
      break;
    case vcEnumeratedType:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Type_Enum");
    case vcUnknownType:
    case vcScalarType:
    case vcCompositeType:
    case vcCollectionType:
      throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
    default:
      return nullptr;
  }
  return smart_ptr<Type_Imp>(type);
}

}  // namespace tqr
