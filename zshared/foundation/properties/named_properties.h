// Named properties: one class per option of the kernel's factories and of the
// text importer and exporter, whose constructor fixes the option's name; the
// names are the contract with the readers. Clones are plain value properties.
// Objects (tables, fields, arrays of fields, enumerated types) are held as
// references to their I_Unknown.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/properties/property.h"

namespace tqr {

namespace internal {
// An 8-bit text in the default encoding, or the empty text for null.
String PropertyText(const char* text);
String PropertyText(const char16_t* text);
}  // namespace internal

#define TQR_STRING_PROPERTY(Class, Name)                                             \
  class Class : public PropertyString {                                              \
   public:                                                                           \
    explicit Class(const char16_t* value) : Class(internal::PropertyText(value)) {}  \
    explicit Class(const char* value) : Class(internal::PropertyText(value)) {}      \
    explicit Class(String value) : PropertyString(String(Name), std::move(value)) {} \
  };

#define TQR_LONG_PROPERTY(Class, Name, ValueType)                                                \
  class Class : public PropertyLong {                                                            \
   public:                                                                                       \
    explicit Class(ValueType value) : PropertyLong(String(Name), static_cast<int32_t>(value)) {} \
  };

#define TQR_OBJECT_PROPERTY(Class, Name)                                                               \
  class Class : public PropertyIUnknown {                                                              \
   public:                                                                                             \
    explicit Class(smart_ptr<I_Unknown> object) : PropertyIUnknown(String(Name), std::move(object)) {} \
  };

TQR_STRING_PROPERTY(Prop_FieldDelimiter, u"FieldDelimiter")
TQR_STRING_PROPERTY(Prop_RecordDelimiter, u"RecordDelimiter")
TQR_STRING_PROPERTY(Prop_Encoding_Export, u"Encoding")
TQR_STRING_PROPERTY(Prop_Encoding, u"Encoding")
TQR_STRING_PROPERTY(Prop_LocaleName, u"LocaleName")
TQR_STRING_PROPERTY(Prop_LinkName, u"LINK_NAME")

TQR_LONG_PROPERTY(Prop_MaxRecordsToImport, u"MaxRecordsToImport", uint32_t)
TQR_LONG_PROPERTY(Prop_MaxLen, u"maxlen", uint32_t)
TQR_LONG_PROPERTY(Prop_SegmentSize, u"segmentSize", uint32_t)
TQR_LONG_PROPERTY(Prop_ArrayItemCount, u"arrayitemcount", uint32_t)
TQR_LONG_PROPERTY(Prop_ArrayItemType, u"arrayitemtype", uint32_t)
TQR_LONG_PROPERTY(Prop_Precision, u"Precision", uint16_t)
TQR_LONG_PROPERTY(Prop_Scale, u"Scale", uint16_t)
TQR_LONG_PROPERTY(Prop_OnDeletion, u"OnDeletion", EOnDeletion)
TQR_LONG_PROPERTY(Prop_OnUpdate, u"OnUpdate", EOnUpdate)
TQR_LONG_PROPERTY(Prop_IndexType, u"IndexType", EIndexType)

TQR_OBJECT_PROPERTY(Prop_Target, u"Target")
TQR_OBJECT_PROPERTY(Prop_Key, u"Key")
TQR_OBJECT_PROPERTY(Prop_Ptr, u"Ptr")
TQR_OBJECT_PROPERTY(Prop_RDB_Keys, u"Keys")
TQR_OBJECT_PROPERTY(Prop_RDB_Ptrs, u"Ptrs")
TQR_OBJECT_PROPERTY(Prop_PrimaryKey, u"PrimaryKey")
TQR_OBJECT_PROPERTY(Prop_Unique, u"Unique")
TQR_OBJECT_PROPERTY(Prop_Indexed, u"Index")
TQR_OBJECT_PROPERTY(Prop_EnumType, u"EnumType")
TQR_OBJECT_PROPERTY(Prop_LeftTable, u"LeftTable")
TQR_OBJECT_PROPERTY(Prop_RightTable, u"RightTable")

#undef TQR_STRING_PROPERTY
#undef TQR_LONG_PROPERTY
#undef TQR_OBJECT_PROPERTY

class Prop_HasColumnHeader : public PropertyBoolean {
 public:
  explicit Prop_HasColumnHeader(bool value) : PropertyBoolean(String(u"HasColumnHeader"), value) {}
};

// A method's text with its language; reports type 6.
class Prop_Method : public PropertyString {
 public:
  Prop_Method(const char16_t* text, uint32_t language)
      : Prop_Method(internal::PropertyText(text), language) {}
  Prop_Method(String text, uint32_t language)
      : PropertyString(String(u"METHOD_TEXT"), std::move(text)), mLanguage(language) {}

  PROPERTY_TYPE get_Type() const override { return kPropMethod; }
  uint32_t get_Language() const { return mLanguage; }

 private:
  uint32_t mLanguage;
};

class Prop_MethodSql : public Prop_Method {
 public:
  explicit Prop_MethodSql(const char16_t* text) : Prop_Method(text, 1) {}
  explicit Prop_MethodSql(String text) : Prop_Method(std::move(text), 1) {}
};

}  // namespace tqr
