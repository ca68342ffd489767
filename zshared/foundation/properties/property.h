// The property value classes: boolean, 32-bit integer, string, object and
// nested collection, over one base that holds the name and refuses the
// accessors of other kinds. Only the value travels in a packet, never the
// name or the type.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_PacketSnd;
class I_PacketRcv;

class Property_Imp : public UnknownImpl<I_Property>, public noncopyable {
 public:
  const String& get_Name() const override { return mName; }
  bool get_Boolean() const override;
  void put_Boolean(bool value) override;
  int32_t get_Long() const override;
  void put_Long(int32_t value) override;
  const String& get_String() const override;
  void put_String(const String& value) override;
  void put_String(const char16_t* value) override;
  smart_ptr<I_Unknown> get_I_Unknown() const override;
  void put_I_Unknown(smart_ptr<I_Unknown> value) override;
  smart_ptr<I_PropertyContainer> get_Collection() const override;
  void put_Collection(smart_ptr<I_PropertyContainer> value) override;

  // Writes the value as packet parameters.
  virtual void To(I_PacketSnd* packet, bool flag) const = 0;

 protected:
  explicit Property_Imp(const char16_t* name) : mName(name) {}
  explicit Property_Imp(String name) : mName(std::move(name)) {}

 private:
  String mName;
};

// The value classes that also read their value back from a packet.
class SerializableProperty : public UnknownJoined<Property_Imp, I_Serializable> {
 public:
  using Property_Imp::To;
  // I_Property, then I_Serializable.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

 protected:
  using UnknownJoined::UnknownJoined;
};

class PropertyBoolean : public SerializableProperty {
 public:
  explicit PropertyBoolean(const char16_t* name, bool value = false)
      : SerializableProperty(name), mValue(value) {}
  explicit PropertyBoolean(String name, bool value = false)
      : SerializableProperty(std::move(name)), mValue(value) {}

  smart_ptr<I_Property> Clone() const override;
  PROPERTY_TYPE get_Type() const override { return kPropBoolean; }
  bool get_Boolean() const override { return mValue; }
  void put_Boolean(bool value) override { mValue = value; }
  // "1" or "0".
  const String& get_String() const override;
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

 private:
  bool mValue;
};

class PropertyLong : public SerializableProperty {
 public:
  explicit PropertyLong(const char16_t* name, int32_t value = 0)
      : SerializableProperty(name), mValue(value) {}
  explicit PropertyLong(String name, int32_t value = 0)
      : SerializableProperty(std::move(name)), mValue(value) {}

  smart_ptr<I_Property> Clone() const override;
  PROPERTY_TYPE get_Type() const override { return kPropLong; }
  int32_t get_Long() const override { return mValue; }
  void put_Long(int32_t value) override { mValue = value; }
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

 private:
  int32_t mValue;
};

class PropertyString : public SerializableProperty {
 public:
  explicit PropertyString(const char16_t* name) : SerializableProperty(name), mValue(u"") {}
  explicit PropertyString(String name) : SerializableProperty(std::move(name)), mValue(u"") {}
  PropertyString(String name, String value)
      : SerializableProperty(std::move(name)), mValue(std::move(value)) {}

  smart_ptr<I_Property> Clone() const override;
  PROPERTY_TYPE get_Type() const override { return kPropString; }
  const String& get_String() const override { return mValue; }
  void put_String(const String& value) override { mValue = value; }
  void put_String(const char16_t* value) override;
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

 private:
  String mValue;
};

class PropertyIUnknown : public SerializableProperty {
 public:
  explicit PropertyIUnknown(const char16_t* name, smart_ptr<I_Unknown> value = {})
      : SerializableProperty(name), mValue(std::move(value)) {}
  explicit PropertyIUnknown(String name, smart_ptr<I_Unknown> value = {})
      : SerializableProperty(std::move(name)), mValue(std::move(value)) {}

  smart_ptr<I_Property> Clone() const override;
  PROPERTY_TYPE get_Type() const override { return kPropIUnknown; }
  smart_ptr<I_Unknown> get_I_Unknown() const override { return mValue; }
  void put_I_Unknown(smart_ptr<I_Unknown> value) override { mValue = std::move(value); }
  // An object does not travel.
  void From(I_PacketRcv*, bool) override {}
  void To(I_PacketSnd*, bool) const override {}

 private:
  smart_ptr<I_Unknown> mValue;
};

class PropertyCollection : public Property_Imp {
 public:
  explicit PropertyCollection(const char16_t* name) : Property_Imp(name) {}
  explicit PropertyCollection(String name) : Property_Imp(std::move(name)) {}
  ~PropertyCollection() override;

  // I_Property alone.
  const INTERFACE_ITEM* GetInterfaceTable() const override;
  smart_ptr<I_Property> Clone() const override;
  PROPERTY_TYPE get_Type() const override { return kPropCollection; }
  smart_ptr<I_Unknown> get_I_Unknown() const override;
  void put_I_Unknown(smart_ptr<I_Unknown> value) override;
  // Null until a collection was put.
  smart_ptr<I_PropertyContainer> get_Collection() const override { return mContainer; }
  // Shares the entries of the given container (none for null) in its own.
  void put_Collection(smart_ptr<I_PropertyContainer> value) override;
  // The type number as a 16-bit parameter.
  void To(I_PacketSnd* packet, bool flag) const override;

 private:
  smart_ptr<I_PropertyContainer> mContainer;
};

// A new property of the type named name (count 0), or null for an unknown
// type; type 6 makes a method property whose text is the given string.
I_Property* CreateProperty(PROPERTY_TYPE type, const String& name);
I_Property* CreateProperty(PROPERTY_TYPE type, const char16_t* name);

}  // namespace tqr
