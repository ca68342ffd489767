#include "zkernel/tables/proxy_field.h"

#include <utility>

#include "zkernel/fields/field_imp.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

class ProxyField final : public Field_Imp {
 public:
  explicit ProxyField(String name) : Field_Imp(std::move(name)) {}
};

}  // namespace

smart_ptr<I_Field> CreateProxyField(I_Field* baseColumn, I_Table* table) {
  if (!baseColumn || !table) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, "proxy column");
  smart_ptr<ProxyField> proxy(new ProxyField(baseColumn->get_Name()));
  proxy->InitCloned(baseColumn, table);
  return smart_ptr<I_Field>(proxy.get());
}

}  // namespace tqr
