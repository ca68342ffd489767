#include "zshared/values/fields/field_creation.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {

namespace {

bool HasText(const String& text) {
  return text.c_str() != nullptr && text.length() > 0;
}

class Options {
 public:
  Options() : mBag(new PropertyContainer()) {}
  Options& Add(I_Property* property) {
    mBag->Add(smart_ptr<I_Property>(property));
    return *this;
  }
  Options& Method(const String& text) {
    if (HasText(text)) Add(new Prop_MethodSql(text));
    return *this;
  }
  smart_ptr<I_PropertyContainer> Get() const { return mBag; }

 private:
  smart_ptr<I_PropertyContainer> mBag;
};

FieldPtr ApproximateField(TablePtr& table, const String& name, uint32_t code, uint16_t flags,
                          const String& method, uint16_t precision, uint16_t scale) {
  Options options;
  if (precision) options.Add(new Prop_Precision(precision));
  if (scale) options.Add(new Prop_Scale(scale));
  options.Method(method);
  return table->CreateField(name, code, flags, options.Get());
}

FieldPtr LengthField(TablePtr& table, const String& name, uint32_t code, uint32_t maxLength, uint16_t flags,
                     const String& method) {
  return table->CreateField(name, code, flags,
                            Options().Add(new Prop_MaxLen(maxLength)).Method(method).Get());
}

FieldPtr SegmentField(TablePtr& table, const String& name, uint32_t code, uint32_t segmentSize,
                      uint16_t flags, const String& method) {
  return table->CreateField(name, code, flags,
                            Options().Add(new Prop_SegmentSize(segmentSize)).Method(method).Get());
}

}  // namespace

FieldPtr CreateNumericField(TablePtr table, const String& name, uint32_t typeCode, uint16_t flags,
                            const String& methodText) {
  smart_ptr<I_PropertyContainer> options;
  if (HasText(methodText)) options = Options().Method(methodText).Get();
  return table->CreateField(name, typeCode, flags, options);
}

FieldPtr CreateFloatField(TablePtr table, const String& name, uint16_t flags, const String& methodText,
                          uint16_t precision, uint16_t scale) {
  return ApproximateField(table, name, kTypeFloat, flags, methodText, precision, scale);
}

FieldPtr CreateDoubleField(TablePtr table, const String& name, uint16_t flags, const String& methodText,
                           uint16_t precision, uint16_t scale) {
  return ApproximateField(table, name, kTypeDouble, flags, methodText, precision, scale);
}

FieldPtr CreateStringField(TablePtr table, const String& name, uint32_t maxLength, uint16_t flags,
                           const String& methodText) {
  return LengthField(table, name, kTypeString, maxLength, flags, methodText);
}

FieldPtr CreateVarCharField(TablePtr table, const String& name, uint32_t maxLength, uint16_t flags,
                            const String& methodText) {
  return LengthField(table, name, kTypeVarChar, maxLength, flags, methodText);
}

FieldPtr CreateVarBinaryField(TablePtr table, const String& name, uint32_t maxLength, uint16_t flags,
                              const String& methodText) {
  return LengthField(table, name, kTypeVarBinary, maxLength, flags, methodText);
}

FieldPtr CreateBLOBField(TablePtr table, const String& name, uint32_t segmentSize, uint16_t flags) {
  return SegmentField(table, name, kTypeBLOB, segmentSize, flags, String());
}

FieldPtr CreateTextField(TablePtr table, const String& name, uint32_t segmentSize, uint16_t flags,
                         const String& methodText) {
  return SegmentField(table, name, kTypeText, segmentSize, flags, methodText);
}

FieldPtr CreatePictureField(TablePtr table, const String& name, uint32_t segmentSize, uint16_t flags) {
  return SegmentField(table, name, kTypePicture, segmentSize, flags, String());
}

FieldPtr CreateObjectPtr(TablePtr table, const String& name, TablePtr target, EOnDeletion onDeletion,
                         uint16_t flags, const String& linkName) {
  Options options;
  options.Add(new Prop_Target(target)).Add(new Prop_OnDeletion(onDeletion));
  if (HasText(linkName)) options.Add(new Prop_LinkName(linkName));
  return table->CreateField(name, kTypeObjectPtr, flags, options.Get());
}

FieldPtr CreateEnumField(TablePtr table, const String& name, smart_ptr<I_Type_Enumerated> type,
                         uint16_t flags) {
  const uint16_t maximum = type ? type->get_MaxIdentCount() : 0;
  uint32_t code = 0;
  if (maximum == 255)
    code = kTypeEnum8;
  else if (maximum == 65535)
    code = kTypeEnum16;
  else
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
  return table->CreateField(name, code, flags, Options().Add(new Prop_EnumType(type)).Get());
}

FieldPtr CreateMoneyField(TablePtr table, const String& name, uint16_t flags, const String& methodText) {
  return table->CreateField(name, kTypeMoney, flags, Options().Method(methodText).Get());
}

FieldPtr CreateVariantField(TablePtr table, const String& name, uint16_t flags) {
  return table->CreateField(name, kTypeVariant, flags, nullptr);
}

FieldPtr CreateArrayField(TablePtr table, const String& name, uint32_t itemType, uint32_t itemCount,
                          uint16_t flags) {
  return table->CreateField(
      name, kTypeArray, flags,
      Options().Add(new Prop_ArrayItemType(itemType)).Add(new Prop_ArrayItemCount(itemCount)).Get());
}

smart_ptr<ValueList> GetNotBLOBValues(TablePtr table) {
  const uint16_t count = table->get_FieldCount();
  if (count == 0) return {};
  smart_ptr<ValueList> values(new ValueList(10));
  for (uint16_t i = 1; i <= count; ++i) {
    FieldPtr field = table->get_Field(i);
    const bool skip = !field || field->get_Type() == kTypeBLOB || field->get_Type() == kTypePicture;
    values->AddItem(skip ? smart_ptr<I_Value>() : field->get_Value());
  }
  return values;
}

smart_ptr<SerializableList> GetSerializables(const smart_ptr<ValueList>& values) {
  if (!values || values->get_Count() == 0) return {};
  smart_ptr<SerializableList> result(new SerializableList(10));
  for (uint32_t i = 1; i <= values->get_Count(); ++i) {
    const smart_ptr<I_Value>& value = values->get_ItemAt(i);
    auto* face = value ? static_cast<I_Serializable*>(value->QueryInterface(kIID_I_Serializable)) : nullptr;
    result->AddItem(smart_ptr<I_Serializable>(face));
  }
  return result;
}

}  // namespace tqr
