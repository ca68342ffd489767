// Interfaces that some values add beside I_Value, reached by QueryInterface.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

template <class T>
class ArrayOfSmartPtrs;

class I_ValueBinary : public I_Unknown {
 public:
  virtual void get_Data(uint8_t* buffer, uint32_t size) const = 0;
  virtual void put_Data(const uint8_t* buffer, uint32_t size) = 0;
};

class I_ValueCompound : public I_Unknown {
 public:
  virtual bool get_IsVariableLength() const = 0;
  virtual smart_ptr<I_Value> get_SubValue(uint16_t index) = 0;
  virtual smart_ptr<const I_Value> get_SubValue(uint16_t index) const = 0;
  virtual uint16_t get_SubValueCount() const = 0;
  virtual uint16_t get_EffectiveSubValueCount() const = 0;
  virtual void put_EffectiveValueCount(uint32_t count) = 0;
  virtual smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> get_SubValues() const = 0;
};

class I_ValueVariant : public I_Unknown {
 public:
  virtual uint32_t get_VariantValueType() const = 0;
  // The content as a new value; null when the variant holds none.
  virtual smart_ptr<I_Value> get_VariantValue() const = 0;
  virtual void put_VariantValue(smart_ptr<const I_Value> value) = 0;
};

class I_ValueArray : public I_Unknown {
 public:
  virtual uint32_t get_ItemsType() const = 0;
  virtual void put_ItemsType(uint32_t type) = 0;
  virtual uint32_t get_DimSize() const = 0;
  virtual void put_DimSize(uint32_t size) = 0;
  // Positions count from 1.
  virtual smart_ptr<I_Value> get_ValueAt(uint32_t index) const = 0;
  virtual void put_ValueAt(uint32_t index, smart_ptr<I_Value> value) = 0;
};

}  // namespace tqr
