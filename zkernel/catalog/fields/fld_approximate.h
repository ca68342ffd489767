// The Float and Double fields. Their values carry a precision and a scale
// (the width and the decimals of their text form) that the field shows and
// changes through I_FldApproximate and keeps in the schema as "Precision" and
// "Scale" while they differ from the class's default.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/approximate/value_approximate.h"

namespace tqr {

inline constexpr uint16_t gFloatDefaultPrecision = 6;
inline constexpr uint16_t gFloatDefaultScale = 5;
inline constexpr uint16_t gDoubleDefaultPrecision = 15;
inline constexpr uint16_t gDoubleDefaultScale = 6;

// Each operation takes the global engine lock.
class I_FldApproximate : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldApproximate;

  virtual uint16_t get_Precision() const = 0;
  // Throws xDBError ERR_DB_READ_ONLY on a read-only database.
  virtual void put_Precision(uint16_t precision) = 0;
  virtual uint16_t get_Scale() const = 0;
  virtual void put_Scale(uint16_t scale) = 0;
};

class FldApproximate_Imp : public UnknownJoined<Field_Imp, I_FldApproximate> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  uint16_t get_Precision() const override;
  void put_Precision(uint16_t precision) override;
  uint16_t get_Scale() const override;
  void put_Scale(uint16_t scale) override;

  virtual uint16_t get_DefaultPrecision() const { return 0; }
  virtual uint16_t get_DefaultScale() const { return 0; }

  smart_ptr<I_PropertyContainer> get_Properties() const override;
  // Only a precision and a scale other than the class's own: those are no
  // declaration, and carried into another real type they would stand for
  // one (a FLOAT's five decimals made a DOUBLE print 1e-7 as 0.00000).
  smart_ptr<I_PropertyContainer> get_CarriedProperties() const override;
  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;
  void CheckSchemaAttributes() const override;
  void InitValuesFrom(I_Field* source, smart_ptr<I_PropertyContainer> properties) override;
  void SaveFlagsToSchema() override;

 protected:
  explicit FldApproximate_Imp(String name) : UnknownJoined(std::move(name)) {}

  // The current value of `type` with the precision and scale of the
  // properties (the class's defaults for those not given).
  void MakeApproximateValues(uint32_t type, uint16_t flags, I_PropertyContainer* properties);
  // The stored attribute, or the default when none is stored.
  uint16_t StoredOrDefault(const char16_t* property, uint16_t fallback) const;

  I_ValueApproximate* mApproximate = nullptr;  // a face of mValue, not counted

 private:
  void ChangeAttribute(const char16_t* property, uint16_t wanted, bool precision);
};

class ZFloat final : public FldApproximate_Imp {
 public:
  explicit ZFloat(String name) : FldApproximate_Imp(std::move(name)) {}
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  uint16_t get_DefaultPrecision() const override { return gFloatDefaultPrecision; }
  uint16_t get_DefaultScale() const override { return gFloatDefaultScale; }
};

class ZDouble final : public FldApproximate_Imp {
 public:
  explicit ZDouble(String name) : FldApproximate_Imp(std::move(name)) {}
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  uint16_t get_DefaultPrecision() const override { return gDoubleDefaultPrecision; }
  uint16_t get_DefaultScale() const override { return gDoubleDefaultScale; }
};

}  // namespace tqr
