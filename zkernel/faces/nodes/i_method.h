// A calculated field's method: an expression bound to a table that computes
// one record's value. Column storages keep it; fields compute through it.
// The expression kinds that implement it come with the expression nodes.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Field;
class I_Value;

enum EMethodKind : int32_t { kMethod_SQL = 1 };

enum EDeterministicLevel : int32_t {
  kDeterministic_Volatile = 1,
  kDeterministic_Stable = 2,
  kDeterministic_Immutable = 3,
  kDeterministic_Const = 4,
};

class I_Method : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Method;

  // The value of record `recID` goes into `value`.
  virtual void CalculateValue(uint32_t recID, I_Value& value) = 0;
  // Set around a computation and cleared after it, also when it throws.
  virtual void put_IsEvaluating(bool evaluating) = 0;
  virtual bool get_IsEvaluating() const = 0;

  virtual String const& get_Text() const = 0;
  virtual void put_Text(String const& text) = 0;
  virtual int32_t get_MethodKind() const = 0;
  virtual int32_t get_DeterministicLevel() const = 0;
  // The text of the node that sets the level (asked with 3); empty when none.
  virtual String get_DeterministicNodeText(int32_t which) const = 0;
  virtual bool get_IsDirty() const = 0;
  virtual void Recalculate() = 0;
  virtual void AttachToField(I_Field* field) = 0;
};

}  // namespace tqr
