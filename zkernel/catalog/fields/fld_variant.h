// The Variant field (value type 38): every record holds one value of any
// payload type, stored as the variant's byte image through the binary-ex
// base (fld_binary_ex.h). A variant field is never indexed.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

class I_FldVariant : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldVariant;

  virtual bool get_Compressed() const = 0;
  // Rewrites every record; refused on a read-only database.
  virtual void put_Compressed(bool on) = 0;
};

class FldVariant_Imp : public UnknownJoined<FldBinaryEx_Imp, I_FldVariant> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_FldVariant.
  bool get_Compressed() const override;
  void put_Compressed(bool on) override;

  // FldBinaryEx_Imp: the payload's type decides whether it is compressed.
  void CheckValueKind(I_Value const& value) const override;
  uint32_t get_EffectiveType(I_Value const& value) const override;

  // Field_Imp.
  uint32_t get_Type() const override { return kTypeVariant; }
  String get_TypeString(const char* locale) const override;
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  // Without a default, a NOT NULL field's blank holds no payload at all,
  // whatever the record before it held.
  void SetBlank(EValueAccess access) override;

 protected:
  explicit FldVariant_Imp(String name) : UnknownJoined(std::move(name)) {}
};

class ZVariant final : public FldVariant_Imp {
 public:
  explicit ZVariant(String name) : FldVariant_Imp(std::move(name)) {}
};

}  // namespace tqr
