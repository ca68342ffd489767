#include "zshared/foundation/enums/enum_type_factory.h"

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {

namespace {

constexpr uint32_t kEnumeratedTypeKind = 11;

}  // namespace

smart_ptr<I_Type_Enumerated> CreateEnumType(smart_ptr<I_Database> database, const String& name,
                                            smart_ptr<ArrayOfClasses<String>> identifiers,
                                            uint16_t maxIdentCount) {
  smart_ptr<I_Type> type = database->CreateType(name, kEnumeratedTypeKind);
  smart_ptr<I_Type_Enumerated> result(
      static_cast<I_Type_Enumerated*>(type->QueryInterface(I_Type_Enumerated::kInterfaceId)));
  try {
    if (!result) throw xInternalError(ERR_INTERNAL_ERROR, u"CreateEnumType: the new type is not enumerated");
    result->put_MaxIdentCount(maxIdentCount);
    if (identifiers)
      for (uint32_t i = 1; i <= identifiers->get_Count(); ++i) result->AddIdent(identifiers->get_ItemAt(i));
  } catch (...) {
    database->DropType(type);
    throw;
  }
  return result;
}

}  // namespace tqr
