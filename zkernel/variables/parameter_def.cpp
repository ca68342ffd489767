#include "zkernel/variables/parameter_def.h"

#include "zkernel/context/client_context.h"

namespace tqr {

INTERFACE_ITEM const* VariableValue::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{1, FaceOffset<I_Unknown>(this)}, {0, 0}};
  return table;
}

ENode_ParameterDef::ENode_ParameterDef(String name)
    : mName(std::move(name)),
      mStartsWithAt(!mName.isEmpty() && mName.c_str()[0] == u'@'),
      mSharedValue(new VariableValue) {}

INTERFACE_ITEM const* ENode_ParameterDef::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{1, FaceOffset<I_Unknown>(this)}, {0, 0}};
  return table;
}

void ENode_ParameterDef::SelectContextValue() {
  uint32_t const id = GetClientContext()->ConnectionId;
  mCurrentConnection = id;
  if (id == 0) {
    mCurrentValue = mSharedValue;
    return;
  }
  smart_ptr<VariableValue>& own = mClientValues[id];
  if (!own) own = smart_ptr<VariableValue>(new VariableValue);
  mCurrentValue = own;
}

smart_ptr<VariableValue> ENode_ParameterDef::get_CurrentValue() {
  if (!mCurrentValue) SelectContextValue();
  return mCurrentValue;
}

void ENode_ParameterDef::DropClientValue(uint32_t connectionId) {
  mClientValues.erase(connectionId);
}

void ENode_ParameterDef::ForgetCurrentConnection() {
  mCurrentConnection = 0;
  mCurrentValue = nullptr;
}

}  // namespace tqr
