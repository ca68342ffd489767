#include "zkernel/catalog/tables/proxy_field.h"

#include "zkernel/catalog/fields/field_factory.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

smart_ptr<I_Field> CreateProxyField(I_Field* baseColumn, I_Table* table) {
  if (!baseColumn || !table) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, "proxy column");
  // A column of the base column's own kind: only its class knows how the
  // base's items are laid out (encoded texts, long values kept apart, bit
  // files, enumerations, arrays), so a plain field would misread them.
  return CreateFieldCopy(baseColumn, table);
}

}  // namespace tqr
