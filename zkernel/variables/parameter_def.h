// An SQL variable: its name ("@x" for a user variable, "@@x" for a system
// one) and a value per connection. Connection id 0 (a thread that serves no
// client) uses the shared value; every other id has a value of its own that
// reads as NULL until the connection assigns one. The registry's lock guards
// every variable.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

// The value one connection holds in a variable; a null value is NULL.
class VariableValue final : public UnknownImpl<I_Unknown> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool get_IsNull() const { return !mValue || mValue->get_IsNull(); }
  // Empty for NULL.
  String get_Text() const { return get_IsNull() ? String() : mValue->get_String(); }
  smart_ptr<I_Value> get_Value() const { return mValue; }
  void put_Value(smart_ptr<I_Value> value) { mValue = std::move(value); }

 private:
  smart_ptr<I_Value> mValue;
};

class ENode_ParameterDef final : public UnknownImpl<I_Unknown> {
 public:
  explicit ENode_ParameterDef(String name);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  String const& get_Name() const { return mName; }
  bool get_NameStartsWithAt() const { return mStartsWithAt; }

  // Makes the calling thread's connection the current one.
  void SelectContextValue();
  // The current connection's value; selects it first when none is current.
  smart_ptr<VariableValue> get_CurrentValue();
  uint32_t get_CurrentConnection() const { return mCurrentConnection; }

  // Forgets the connection's own value, if any.
  void DropClientValue(uint32_t connectionId);
  // The next reader selects its value again.
  void ForgetCurrentConnection();

 private:
  String mName;
  bool mStartsWithAt;
  smart_ptr<VariableValue> mSharedValue;
  smart_ptr<VariableValue> mCurrentValue;
  uint32_t mCurrentConnection = 0;
  std::unordered_map<uint32_t, smart_ptr<VariableValue>> mClientValues;
};

}  // namespace tqr
