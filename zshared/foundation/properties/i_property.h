// Properties: named, typed values, and ordered bags of them that carry
// optional settings to factories and objects. A reader looks a setting up by
// name without regard to letter case and ignores names it does not know.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class String;
class I_PropertyContainer;

enum PROPERTY_TYPE : int32_t {
  kPropBoolean = 0,
  kPropLong = 1,
  kPropString = 2,
  kPropCollection = 3,
  kPropIUnknown = 5,
  kPropMethod = 6
};

inline constexpr uint32_t kIID_I_Property = 1601;
inline constexpr uint32_t kIID_I_PropertyContainer = 1602;

class I_Property : public I_Unknown {
 public:
  virtual smart_ptr<I_Property> Clone() const = 0;
  virtual PROPERTY_TYPE get_Type() const = 0;
  virtual const String& get_Name() const = 0;
  // Accessors of another kind than the property's throw xInternalError ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED.
  virtual bool get_Boolean() const = 0;
  virtual void put_Boolean(bool value) = 0;
  virtual int32_t get_Long() const = 0;
  virtual void put_Long(int32_t value) = 0;
  virtual const String& get_String() const = 0;
  virtual void put_String(const String& value) = 0;
  // A null text is ignored.
  virtual void put_String(const char16_t* value) = 0;
  virtual smart_ptr<I_Unknown> get_I_Unknown() const = 0;
  virtual void put_I_Unknown(smart_ptr<I_Unknown> value) = 0;
  virtual smart_ptr<I_PropertyContainer> get_Collection() const = 0;
  virtual void put_Collection(smart_ptr<I_PropertyContainer> value) = 0;
};

class I_PropertyContainer : public I_Unknown {
 public:
  virtual uint32_t get_Count() const = 0;
  // Names compare without regard to letter case; positions count from 1.
  virtual smart_ptr<I_Property> get_Property(const String& name) const = 0;
  virtual smart_ptr<I_Property> get_Property(const char16_t* name) const = 0;
  virtual smart_ptr<I_Property> get_Property(uint32_t position) const = 0;
  // Replaces an entry of the same name in place, else appends; null is ignored.
  virtual void Add(smart_ptr<I_Property> property) = 0;
  virtual void Remove(const String& name) = 0;
  virtual void Remove(const char16_t* name) = 0;
  // Removes that very object.
  virtual void Remove(const smart_ptr<I_Property>& property) = 0;
  virtual void Clear() = 0;
};

}  // namespace tqr
