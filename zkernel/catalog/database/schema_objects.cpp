#include "zkernel/catalog/database/schema_objects.h"

#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {
namespace {

String const& NoText() {
  static String const empty;
  return empty;
}

}  // namespace

void ThrowNotSupportedByObject(char const* operation) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, operation);
}

String const& I_View::get_Text() const {
  return NoText();
}

smart_ptr<I_Trigger> I_View::get_Trigger(uint16_t /*event*/) const {
  return {};
}

smart_ptr<I_Table> I_View::get_MaterializedTable() const {
  return {};
}

void I_View::put_MaterializedTable(smart_ptr<I_Table> /*table*/) {
  ThrowNotSupportedByObject("View put_MaterializedTable");
}

String const& I_StoredProcedure::get_Text() const {
  return NoText();
}

String const& I_StoredProcedure::get_Description() const {
  return NoText();
}

String const& I_StoredProcedure::get_Signature() const {
  return NoText();
}

}  // namespace tqr
