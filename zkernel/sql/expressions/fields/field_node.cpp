#include "zkernel/sql/expressions/fields/field_node.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/approximate/literal_text.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/numeric/numeric_parse.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

smart_ptr<I_Value> EmptyCloneOfValue(I_FieldEx* field) {
  if (!field) return nullptr;
  smart_ptr<I_Value> value = field->get_Value();
  return value ? value->Clone(false) : nullptr;
}

// Clears the loading guard however the load ends.
class StLoading {
 public:
  explicit StLoading(bool& guard) : mGuard(guard) { mGuard = true; }
  ~StLoading() { mGuard = false; }
  StLoading(StLoading const&) = delete;
  StLoading& operator=(StLoading const&) = delete;

 private:
  bool& mGuard;
};

// The field's text length is fixed and callers size their buffers by it,
// but a date's text grows with the digits of its year: the bound is the
// text of the longest year a date holds, not that of the loaded record.
uint32_t LongestTextOf(I_Value const& value) {
  VALUE_CATEGORY const category = value.get_Category();
  if (category != VALUE_CATEGORY::Date && category != VALUE_CATEGORY::DateTime) return value.get_MaxChars();
  smart_ptr<I_Value> longest = value.Clone(false);
  DateEncoded const date = DateEncoded::Make(kLowestPackedYear, 12, 31);
  if (category == VALUE_CATEGORY::Date)
    longest->put_Long(date.encoded);
  else
    longest->put_LLong(DateTimeEncoded::Make(date, TimeEncoded::Make(23, 59, 59, 999)).encoded);
  return longest->get_MaxChars();
}

}  // namespace

I_ENode::ResultType FieldTypeToResultType(uint32_t fieldType) {
  switch (fieldType) {
    case kTypeBoolean:
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeMedium:
    case kTypeUMedium:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeRecID:
    case kTypeOID:
    case kTypeObjectPtr:
      return I_ENode::kResult_INT;
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDecimal:
      return I_ENode::kResult_DOUBLE;
    case kTypeString:
    case kTypeVarChar:
    case kTypeFixedBinary:
    case kTypeVarBinary:
    case kTypeText:
      return I_ENode::kResult_STRING;
    case kTypeDateTime:
      return I_ENode::kResult_DATETIME;
    case kTypeDate:
      return I_ENode::kResult_DATE;
    case kTypeTime:
      return I_ENode::kResult_TIME;
    case kTypeEnum8:
    case kTypeEnum16:
      return I_ENode::kResult_ENUM;
    case kTypeMoney:
      return I_ENode::kResult_MONEY;
    case kTypeArray:
      return I_ENode::kResult_ARRAY;
    case kTypeVariant:
      return I_ENode::kResult_VARIANT;
    default:
      return I_ENode::kResult_NULL;
  }
}

// ---- ENode_Field

ENode_Field::ENode_Field(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode)
    : ENode_Field(descriptor, field, mode, field ? field->get_Type() : 0) {}

ENode_Field::ENode_Field(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode,
                         uint32_t valueType)
    : ENode(kENode_FieldRef), mField(field), mOwnField(field), mReferencing(mode), mDescriptor(descriptor) {
  if (field) {
    mValueType = valueType;
    mResultType = FieldTypeToResultType(mValueType);
  }
}

ENode_Field::ENode_Field(ENode_Field_Desc* descriptor, I_FieldEx* field, String qualifier,
                         ETriggerReferencing mode)
    : ENode_Field(descriptor, field, mode) {
  mNodeType = kENode_Plain;
  mQualifier = std::move(qualifier);
}

ENode_Field::ENode_Field(ENode_Field const& other)
    : I_Unknown(other),
      ENode(other),
      mQualifier(other.mQualifier),
      mReferencing(other.mReferencing),
      mValueLoaded(other.mValueLoaded),
      mRollupIndex(other.mRollupIndex) {
  // A descriptor shared inside the tree stays shared in the clone.
  GetNodeCloneRegistries().CloneENode(mDescriptor, other.mDescriptor.get());
}

ENode_Field::~ENode_Field() = default;

I_Value* ENode_Field::ValueBuffer() const {
  if (!mValue && mOwnField) mValue = EmptyCloneOfValue(mOwnField);
  return mValue.get();
}

String ENode_Field::get_FieldName() const {
  return mField ? mField->get_Name() : String();
}

void ENode_Field::Print(I_OStream& stream) {
  stream.WriteIndent();
  stream.put("ENode_Field( ");
  String const name = get_FieldName();
  stream.put(name.c_str(), name.length());
  stream.put(" )");
  stream.put('\n');
}

bool ENode_Field::get_HasWindowFunction() const {
  if (!mField || !mField->get_IsMethod()) return false;
  smart_ptr<I_Method> method = mField->get_Method();
  auto* formula = dynamic_cast<Method_SQL*>(method.get());
  I_ENode* tree = formula ? formula->get_Expression() : nullptr;
  if (!tree || tree == static_cast<I_ENode const*>(this)) return false;
  return tree->get_HasWindowFunction();
}

JoinIndex ENode_Field::get_JoinIndex() const {
  if (mJoinPosition != 0) return JoinIndex{JoinIndex::kOneTable, mJoinPosition};
  return JoinIndex{JoinIndex::kNoTable, 0};
}

smart_ptr<I_Table> ENode_Field::get_Table() const {
  return mField ? mField->get_Table() : nullptr;
}

void ENode_Field::LoadFieldValue(uint32_t record) {
  if (mLoading) {
    // The field's formula came back to this node: evaluating on would never
    // end, and keeping the old value would answer a wrong one.
    String text = get_FieldName();
    text += u" (the formula reads its own value)";
    throw xMethodError(ERR_METHOD_BAD_EXPRESSION, text.c_str());
  }
  mCurrentRecord = record;
  I_Value* const value = mField ? ValueBuffer() : nullptr;
  if (!value) {
    mIsNull = true;
    return;
  }
  StLoading loading(mLoading);
  // A BLOB's kept value is its bytes, which its own node reads. Only a
  // trigger's NEW or OLD keeps one: a plain read asks nothing.
  if (mReferencing != kTriggerReferencing_None && !IsBlobLikeType(mValueType))
    if (I_Value const* kept = get_FiringValue()) {
      value->Assign(*kept);
      mIsNull = value->get_IsNull();
      return;
    }
  if (mReferencing == kTriggerReferencing_Old) {
    // Record 0: the values the trigger kept of the record before the change.
    value->Assign(*mField->get_OriginalValue(0));
  } else if (mReadStored) {
    value->Assign(*mField->get_OriginalValue(record));
  } else if (record != 0) {
    if (mReferencing == kTriggerReferencing_New)
      value->Assign(*mField->get_Value());
    else
      mField->ReadValueInto(record, *value);
  } else if (!mValueLoaded) {
    // A formula's value of the current record is the one it computes from
    // the record's values as they stand, not the one it computed last.
    if (mField->get_IsMethod())
      if (smart_ptr<I_Method> method = mField->get_Method(); dynamic_cast<Method_SQL*>(method.get()))
        mField->ReadValue(0);
    value->Assign(*mField->get_Value());
  } else {
    // Loaded for a join row already, which said whether it is NULL: also
    // where the row has no record of the table and the value holds no NULL.
    return;
  }
  mIsNull = value->get_IsNull();
}

I_Value const* ENode_Field::get_FiringValue() const {
  if (mReferencing == kTriggerReferencing_None || !mDescriptor || !mField) return nullptr;
  I_Trigger const* trigger = mDescriptor->get_FiringTrigger();
  return trigger ? trigger->get_FiringValue(*mField, mReferencing) : nullptr;
}

void ENode_Field::LoadValue(uint32_t record) {
  LoadFieldValue(record);
  mValueLoaded = true;
}

void ENode_Field::BindJoinRow(std::span<uint32_t const> row) {
  if (mReferencing != kTriggerReferencing_None || mJoinPosition == 0) return;
  if (mJoinPosition > row.size()) return;
  uint32_t const record = row[mJoinPosition - 1];
  if (record != 0) {
    LoadValue(record);
    return;
  }
  mCurrentRecord = 0;
  if (I_Value* value = ValueBuffer()) value->put_IsNull(true);
  mIsNull = true;
  mValueLoaded = true;
}

smart_ptr<I_Value> ENode_Field::get_EffectiveValue() const {
  I_Value* const value = ValueBuffer();
  if (!value) return nullptr;
  auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant));
  if (variant) return variant->get_VariantValue();
  return smart_ptr<I_Value>(value);
}

char16_t* ENode_Field::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  LoadFieldValue(record);
  if (mIsNull) return nullptr;
  smart_ptr<I_Value> value = get_EffectiveValue();
  if (!value) return Null<char16_t*>(nullptr);
  return value->get_String(buffer, capacity);
}

String ENode_Field::get_String(uint32_t record, int32_t maxLength) {
  LoadFieldValue(record);
  if (mIsNull) return String();
  smart_ptr<I_Value> value = get_EffectiveValue();
  if (!value) return Null(String());
  return value->get_String(maxLength);
}

char16_t* ENode_Field::CopyRealString(uint32_t record, char16_t* buffer, int32_t capacity) {
  LoadFieldValue(record);
  if (mIsNull) return nullptr;
  smart_ptr<I_Value> value = get_EffectiveValue();
  if (!value) return Null<char16_t*>(nullptr);
  String text;
  if (!LiteralTextOfReal(*value, text)) return value->get_String(buffer, capacity);
  if (buffer == nullptr || capacity < 0) return nullptr;
  int32_t const count = std::min(text.length(), capacity);
  std::copy_n(text.c_str(), count, buffer);
  buffer[count] = 0;
  return buffer + count;
}

String ENode_Field::get_RealString(uint32_t record, int32_t maxLength) {
  LoadFieldValue(record);
  if (mIsNull) return String();
  smart_ptr<I_Value> value = get_EffectiveValue();
  if (!value) return Null(String());
  return ColumnTextOf(*value, maxLength);
}

smart_ptr<I_Value> ENode_Field::get_Variant(uint32_t record) {
  LoadFieldValue(record);
  I_Value* const value = ValueBuffer();
  if (!value || !value->QueryInterface(kIID_ValueVariant)) return nullptr;
  return smart_ptr<I_Value>(value);
}

void ENode_Field::Assign(smart_ptr<I_ENode> source) {
  I_Value* target = nullptr;
  if (mValueLoaded)
    target = ValueBuffer();
  else if (mField)
    target = mField->get_ValueForUpdate(kValueAccess_ForUpdate);
  if (!target || !source) return;
  I_ENode const* const given = source.get();
  if (mField && typeid(*given) == typeid(ENode_HexStr)) {
    // A hexadecimal literal is the number it spells, or the text of its
    // bytes taken two by two as UTF-16 units, as INSERT and UPDATE store it:
    // its value, its bytes, would read as 0 or as 8-bit text.
    VALUE_CATEGORY const category = target->get_Category();
    if (category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger ||
        category == VALUE_CATEGORY::Real || category == VALUE_CATEGORY::Money ||
        category == VALUE_CATEGORY::String) {
      zsql::EvaluateGivenIntoFieldValue(*mField, *target, source.get());
      return;
    }
  }
  smart_ptr<I_Value> value = source->get_Value();
  if (mField) {
    // A trigger's SET NEW.f writes the record the change is about to store:
    // a field without a null map would keep the NULL as its blank value, and
    // the value's own conversion would wrap a number the type cannot hold.
    if ((!value || value->get_IsNull()) && !mField->get_Nullable()) zsql::RefuseNullFor(*mField);
    if (value) value = zsql::ValueFittingField(*mField, value);
  }
  if (value)
    target->Assign(*value);
  else
    target->put_IsNull(true);
}

int32_t ENode_Field::CalcStringLength(uint32_t) {
  if (I_Value* value = ValueBuffer()) mStringLength = static_cast<int32_t>(LongestTextOf(*value));
  return mStringLength;
}

smart_ptr<I_Value> ENode_VariantField::HeldValue(uint32_t record) {
  LoadFieldValue(record);
  return mIsNull ? nullptr : get_EffectiveValue();
}

smart_ptr<I_Value> ENode_VariantField::HeldNumber(uint32_t record, uint32_t type) {
  smart_ptr<I_Value> held = HeldValue(record);
  if (held && held->get_Category() == VALUE_CATEGORY::Binary) return ConvertValue(*held, type);
  return held;
}

int32_t ENode_VariantField::get_Long(uint32_t record) {
  smart_ptr<I_Value> const held = HeldNumber(record, kTypeLong);
  return held ? held->get_Long() : Null(int32_t{0});
}

int64_t ENode_VariantField::get_LLong(uint32_t record) {
  smart_ptr<I_Value> const held = HeldNumber(record, kTypeLLong);
  return held ? held->get_LLong() : Null(int64_t{0});
}

double ENode_VariantField::get_Double(uint32_t record) {
  smart_ptr<I_Value> const held = HeldNumber(record, kTypeDouble);
  if (!held) return Null(0.0);
  // A date's or a time's own real reading is 0; its packed number is what
  // get_LLong and a column of the type give.
  VALUE_CATEGORY const category = held->get_Category();
  if (category == VALUE_CATEGORY::Date || category == VALUE_CATEGORY::Time ||
      category == VALUE_CATEGORY::DateTime)
    return static_cast<double>(held->get_LLong());
  return held->get_Double();
}

char16_t* ENode_VariantField::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  // The held value's own text, as get_String gives it: the buffer form of a
  // binary value's would make its bytes up into units two at a time.
  String const text = get_RealString(record, capacity);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())), buffer, capacity);
}

String ENode_VariantField::get_String(uint32_t record, int32_t maxLength) {
  return get_RealString(record, maxLength);
}

smart_ptr<I_Value> ENode_VariantField::get_Variant(uint32_t record) {
  smart_ptr<I_Value> variant = ENode_Field::get_Variant(record);
  if (variant && !mIsNull)
    if (auto const* held = static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_ValueVariant)))
      mIsNull = held->get_VariantValueType() == 0;
  return variant;
}

bool ENode_VariantField::get_HoldsUnsigned64() const {
  I_Value* const value = mIsNull ? nullptr : ValueBuffer();
  auto const* variant =
      value ? static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant)) : nullptr;
  return variant && variant->get_VariantValueType() == kTypeULLong;
}

int32_t ENode_VariantField::CalcStringLength(uint32_t record) {
  if (!ValueBuffer()) return mStringLength;
  smart_ptr<I_Value> const held = HeldValue(record);
  mStringLength = held ? held->get_String(-1).length() : 0;
  return mStringLength;
}

bool ENode_Field::get_IsDirty() const {
  return mField && mField->get_IsDirty();
}

bool ENode_Field::UsesField(I_Field const* field) const {
  return field && field == static_cast<I_Field const*>(mField);
}

uint32_t ENode_Field::get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) {
  if (!mField) return 0;
  if (length) *length = mField->get_MaxLength();
  if (properties) {
    smart_ptr<I_PropertyContainer> own = mField->get_Properties();
    *properties = smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(own.get()));
  }
  return mField->get_Type();
}

I_Field* ENode_Field::FindField() {
  return mField;
}

smart_ptr<I_ENode> ENode_Field::Preprocess_alg(Environment* environment) {
  return mDescriptor ? mDescriptor->Preprocess_alg(environment) : nullptr;
}

bool ENode_Field::IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) {
  if (!fields) return false;
  for (uint32_t i = 1; i <= fields->get_Count(); ++i)
    if (fields->get_ItemAt(i).get() == static_cast<I_Field*>(mField)) return true;
  return false;
}

void ENode_Field::CollectFields(smart_ptr<ArrayOfENodeFields> fields) {
  if (!fields || !mField || IsCoveredByFields(fields)) return;
  fields->AddItem(smart_ptr<I_Field>(mField));
}

smart_ptr<I_Value> ENode_Field::get_Value() {
  LoadFieldValue(0);
  return smart_ptr<I_Value>(ValueBuffer());
}

smart_ptr<ENode_Field> ENode_Field::ResolveInTable(Environment*, smart_ptr<I_Table>) {
  return nullptr;
}

void ENode_Field::CheckAssignment(Environment const& environment) const {
  I_Trigger* trigger = environment.get_RunningTrigger();
  if (!trigger)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Assign expression to field outside trigger body");
  String const& name = trigger->get_Name();
  switch (trigger->get_TriggeredTime()) {
    case kTriggeredTime_Before:
      break;
    case kTriggeredTime_After:
      throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"AFTER");
    case kTriggeredTime_InsteadOf:
      throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"INSTEAD OF");
    default:
      throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"NONE");
  }
  if (mReferencing != kTriggerReferencing_New)
    throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name.c_str(), u"OLD", u"assignment");
  if (trigger->get_TriggeredEvents() & kTriggerEvent_Delete)
    throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name.c_str(), u"NEW", u"on delete");
}

// ---- ENode_TypeField

template <class T>
ENode_TypeField<T>::ENode_TypeField(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode,
                                    uint32_t valueType)
    : ENode_Field(descriptor, field, mode, valueType) {
  if (!field) return;
  // Only an enumeration names a user type: no other field is asked for its
  // properties, which it makes up as a new container each time.
  if (mValueType != kTypeEnum8 && mValueType != kTypeEnum16) return;
  smart_ptr<I_PropertyContainer> properties = field->get_Properties();
  smart_ptr<I_Property> property = properties ? properties->get_Property(String(u"EnumType")) : nullptr;
  smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
  if (auto* type = object ? static_cast<I_Type*>(object->QueryInterface(kIID_Type)) : nullptr)
    mUserType = smart_ptr<I_Type>(type);
}

template <class T>
bool ENode_TypeField<T>::Load(uint32_t record, T& native) {
  LoadFieldValue(record);
  I_Value* const value = ValueBuffer();
  if (mIsNull || !value) {
    mIsNull = true;
    return false;
  }
  if constexpr (std::is_same_v<T, double>) {
    // A decimal keeps its own layout; it reads as a double through its getter.
    if (value->get_Type() == kTypeDecimal) {
      native = value->get_Double();
      return true;
    }
  }
  char const* bytes = value->begin();
  if constexpr (std::is_same_v<T, bool>) {
    uint8_t byte = 0;
    if (bytes) std::memcpy(&byte, bytes, 1);
    native = byte != 0;
  } else {
    native = T{};
    if (bytes && static_cast<size_t>(value->end() - bytes) >= sizeof(T))
      std::memcpy(&native, bytes, sizeof(T));
  }
  return true;
}

template <class T>
int32_t ENode_TypeField<T>::get_Long(uint32_t record) {
  T native{};
  if (!Load(record, native)) return 0;
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<int32_t>(numparse::SaturateToInt64(native));
  else
    return static_cast<int32_t>(native);
}

template <class T>
int64_t ENode_TypeField<T>::get_LLong(uint32_t record) {
  T native{};
  if (!Load(record, native)) return 0;
  if constexpr (std::is_floating_point_v<T>)
    return numparse::SaturateToInt64(native);
  else
    return static_cast<int64_t>(native);
}

template <class T>
double ENode_TypeField<T>::get_Double(uint32_t record) {
  T native{};
  if (!Load(record, native)) return 0.0;
  return static_cast<double>(native);
}

template <class T>
char16_t* ENode_TypeField<T>::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  if constexpr (std::is_floating_point_v<T>)
    return CopyRealString(record, buffer, capacity);
  else
    return ENode_Field::CopyString(record, buffer, capacity);
}

template <class T>
String ENode_TypeField<T>::get_String(uint32_t record, int32_t maxLength) {
  if constexpr (std::is_floating_point_v<T>)
    return get_RealString(record, maxLength);
  else
    return ENode_Field::get_String(record, maxLength);
}

template class ENode_TypeField<bool>;
template class ENode_TypeField<unsigned char>;
template class ENode_TypeField<short>;
template class ENode_TypeField<unsigned short>;
template class ENode_TypeField<int>;
template class ENode_TypeField<unsigned int>;
template class ENode_TypeField<long long>;
template class ENode_TypeField<unsigned long long>;
template class ENode_TypeField<float>;
template class ENode_TypeField<double>;

// ---- text, money and array fields

int32_t ENode_TextNumberField::get_Long(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return 0;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? value->get_Long() : Null(0);
}

int64_t ENode_TextNumberField::get_LLong(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return 0;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? value->get_LLong() : Null(int64_t{0});
}

double ENode_TextNumberField::get_Double(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return 0.0;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? value->get_Double() : Null(0.0);
}

I_Localizable* ENode_StringField::get_Localizable() {
  if (!mLocalizable)
    if (auto* text = dynamic_cast<Value_string*>(ValueBuffer())) mLocalizable = text->get_Localizable();
  return mLocalizable;
}

int32_t ENode_TextField::CalcStringLength(uint32_t record) {
  if (!mField) return mStringLength;
  LoadFieldValue(record);
  smart_ptr<I_Value> value = get_EffectiveValue();
  mStringLength = value ? static_cast<int32_t>(value->get_Length()) : 0;
  return mStringLength;
}

ENode_JsonField::ENode_JsonField(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode,
                                 uint32_t valueType)
    : ENode_TextNumberField(descriptor, field, mode, valueType) {
  if (field) mResultType = kResult_STRING;
}

int32_t ENode_JsonField::CalcStringLength(uint32_t record) {
  if (!mField) return mStringLength;
  LoadFieldValue(record);
  smart_ptr<I_Value> value = get_EffectiveValue();
  mStringLength = value && !mIsNull ? static_cast<int32_t>(value->get_Length()) : 0;
  return mStringLength;
}

namespace {

// Stands for the bytes of a NULL or empty value, which has none.
constexpr uint8_t kNoBinaryBytes = 0;

// The bytes in use, as a text length.
int32_t CalcLength(I_Value const& value) {
  return static_cast<int32_t>(std::min<uint32_t>(value.get_Length(), INT32_MAX));
}

}  // namespace

int32_t ENode_BinaryField::CalcStringLength(uint32_t record) {
  if (!mField) return mStringLength;
  LoadFieldValue(record);
  smart_ptr<I_Value> value = get_EffectiveValue();
  mStringLength = value && !mIsNull ? CalcLength(*value) : 0;
  return mStringLength;
}

char16_t* ENode_BinaryField::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  // The bytes packed two to a unit would make the text functions count and
  // cut in halves, and would read otherwise than get_String does.
  LoadFieldValue(record);
  if (mIsNull) return nullptr;
  smart_ptr<I_Value> value = get_EffectiveValue();
  if (!value) return Null<char16_t*>(nullptr);
  if (!buffer || capacity < 1) return buffer;
  String const text = value->get_String(std::min<int32_t>(capacity, CalcLength(*value)));
  auto const count = std::min<int32_t>(text.length(), capacity);
  if (count > 0) std::memcpy(buffer, text.c_str(), static_cast<size_t>(count) * sizeof(char16_t));
  return buffer + count;
}

uint8_t const* ENode_BinaryField::get_Bytes(uint32_t record) {
  LoadFieldValue(record);
  I_Value* const value = ValueBuffer();
  if (mIsNull || !value || value->get_Length() == 0 || !value->begin()) return &kNoBinaryBytes;
  return reinterpret_cast<uint8_t const*>(value->begin());
}

int32_t ENode_MoneyField::get_Long(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return 0;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? value->get_Long() : Null(0);
}

int64_t ENode_MoneyField::get_LLong(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return 0;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? value->get_LLong() : Null(int64_t{0});
}

double ENode_MoneyField::get_Double(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return 0.0;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? value->get_Double() : Null(0.0);
}

int64_t ENode_MoneyField::get_Amount(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return 0;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? AmountInValue(*value) : Null(int64_t{0});
}

namespace {

I_FldArray* ArrayFaceOf(I_FieldEx* field) {
  return field ? static_cast<I_FldArray*>(field->QueryInterface(kIID_FldArray)) : nullptr;
}

}  // namespace

I_ENode::ResultType ENode_ArrayField::get_ElementResultType() const {
  I_FldArray* array = ArrayFaceOf(mField);
  return array ? FieldTypeToResultType(array->get_ItemsType()) : kResult_NULL;
}

uint32_t ENode_ArrayField::get_ElementCount() const {
  I_FldArray* array = ArrayFaceOf(mField);
  return array ? array->get_DimSize() : 0;
}

String ENode_ArrayField::get_String(uint32_t record, int32_t maxLength) {
  LoadFieldValue(record);
  if (mIsNull) return String();
  smart_ptr<I_Value> value = get_EffectiveValue();
  auto* array = value ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray)) : nullptr;
  if (!array) return Null(String());
  String text = Array2String_Bare(array);
  if (maxLength >= 0 && text.length() > maxLength) text = String(text.c_str(), text.c_str() + maxLength);
  return text;
}

char16_t* ENode_ArrayField::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, -1);
  if (mIsNull) return nullptr;
  if (!buffer || capacity < 1) return buffer;
  auto const count = std::min<int32_t>(text.length(), capacity);
  if (count > 0) std::memcpy(buffer, text.c_str(), static_cast<size_t>(count) * sizeof(char16_t));
  return buffer + count;
}

int32_t ENode_ArrayField::CalcStringLength(uint32_t record) {
  if (!mField) return mStringLength;
  String const text = get_String(record, -1);
  mStringLength = mIsNull ? 0 : text.length();
  return mStringLength;
}

smart_ptr<I_Value> ENode_ArrayField::get_Array(uint32_t record) {
  LoadFieldValue(record);
  if (mIsNull) return nullptr;
  smart_ptr<I_Value> value = get_EffectiveValue();
  return value ? value->Clone(true) : Null(smart_ptr<I_Value>());
}

// ---- BLOB fields

namespace {

// Stands for the bytes of a NULL or empty record, which has none.
constexpr uint8_t kNoBlobBytes = 0;

}  // namespace

ENode_BlobField::ENode_BlobField(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode,
                                 uint32_t valueType)
    : ENode_Field(descriptor, field, mode, valueType),
      mBlob(dynamic_cast<ZBlob*>(field)),
      mData(internal::CreateValue(kTypeVarBinary, internal::kValueNullable, nullptr)) {
  // Read as bytes, the column compares and converts as a binary field does.
  mResultType = kResult_STRING;
  if (mData) mData->put_IsNull(true);
}

uint32_t ENode_BlobField::LoadReference(uint32_t record) {
  if (I_Value const* kept = get_FiringValue()) {
    // The bytes a trigger's firing kept: no reference reads them.
    mIsNull = kept->get_IsNull();
    return 0;
  }
  LoadFieldValue(record);
  I_Value* const value = ValueBuffer();
  return mIsNull || !value ? 0 : value->get_ULong();
}

uint32_t ENode_BlobField::DataSizeAt(uint32_t reference) const {
  if (I_Value const* kept = get_FiringValue()) return kept->get_IsNull() ? 0 : kept->get_Length();
  return mBlob && reference != 0 ? mBlob->get_DataSizeAt(reference) : 0;
}

uint32_t ENode_BlobField::ReadLeadingDataAt(uint32_t reference, char* buffer, uint32_t size) const {
  if (I_Value const* kept = get_FiringValue()) {
    uint32_t const count = kept->get_IsNull() ? 0 : std::min(size, kept->get_Length());
    if (count > 0) std::memcpy(buffer, kept->begin(), count);
    return count;
  }
  return mBlob && reference != 0 ? mBlob->ReadLeadingDataAt(reference, buffer, size) : 0;
}

uint32_t ENode_BlobField::get_LoadedSize() const {
  return mData && !mData->get_IsNull() ? mData->get_Length() : 0;
}

bool ENode_BlobField::LoadData(uint32_t record) {
  if (I_Value const* kept = get_FiringValue()) {
    mIsNull = kept->get_IsNull() || !mData;
    if (mData) mData->Assign(*kept);
    if (mIsNull) return false;
    mStringLength = static_cast<int32_t>(std::min<uint32_t>(mData->get_Length(), INT32_MAX));
    return true;
  }
  uint32_t const reference = LoadReference(record);
  if (mIsNull || !mBlob || !mData) {
    if (mData) mData->put_IsNull(true);
    mIsNull = true;
    return false;
  }
  mBlob->ReadDataAtInto(reference, *mData);
  mStringLength = static_cast<int32_t>(std::min<uint32_t>(mData->get_Length(), INT32_MAX));
  return !mData->get_IsNull();
}

int32_t ENode_BlobField::get_Long(uint32_t record) {
  LoadReference(record);
  return Null(0);
}

int64_t ENode_BlobField::get_LLong(uint32_t record) {
  LoadReference(record);
  return Null(int64_t{0});
}

double ENode_BlobField::get_Double(uint32_t record) {
  LoadReference(record);
  return Null(0.0);
}

char16_t* ENode_BlobField::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  // The same text as get_String, a character a byte: the bytes packed two
  // to a unit would make the text functions count and cut in halves.
  if (!LoadData(record)) return nullptr;
  if (!buffer || capacity < 1) return buffer;
  // The whole text, then its first units: the bytes hold UTF-8, and cut at a
  // byte count a character came out broken.
  String const text = mData->get_String(-1);
  auto const count = std::min<int32_t>(text.length(), capacity);
  if (count > 0) std::memcpy(buffer, text.c_str(), static_cast<size_t>(count) * sizeof(char16_t));
  return buffer + count;
}

String ENode_BlobField::get_String(uint32_t record, int32_t maxLength) {
  if (!LoadData(record)) return String();
  // A bound counts characters, as LENGTH and SUBSTR do (see CopyString).
  String const text = mData->get_String(-1);
  if (maxLength < 0 || maxLength >= text.length()) return text;
  return text.left(maxLength);
}

uint8_t const* ENode_BlobField::get_Bytes(uint32_t record) {
  if (!LoadData(record) || mData->get_Length() == 0) return &kNoBlobBytes;
  return reinterpret_cast<uint8_t const*>(mData->begin());
}

int32_t ENode_BlobField::CalcStringLength(uint32_t record) {
  if (I_Value const* kept = get_FiringValue()) {
    uint32_t const size = kept->get_IsNull() ? 0 : kept->get_Length();
    mStringLength = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
    return mStringLength;
  }
  uint32_t const reference = LoadReference(record);
  mStringLength = static_cast<int32_t>(std::min<uint32_t>(DataSizeAt(reference), INT32_MAX));
  return mStringLength;
}

smart_ptr<I_Value> ENode_BlobField::get_Value() {
  LoadData(0);
  return mData;
}

void ENode_BlobField::Assign(smart_ptr<I_ENode> source) {
  if (mField && source) zsql::WriteBlobValue(*mField, *source);
}

// ---- MakeFieldNode

smart_ptr<ENode_Field> MakeFieldNode(ENode_Field_Desc* descriptor, I_FieldEx* field,
                                     ETriggerReferencing mode) {
  if (!field) return nullptr;
  ENode_Field* node = nullptr;
  // The type is read once: the field answers under the engine lock.
  uint32_t const type = field->get_Type();
  switch (type) {
    case kTypeBoolean:
      node = new ENode_TypeField<bool>(descriptor, field, mode, type);
      break;
    case kTypeByte:
    case kTypeEnum8:
      node = new ENode_TypeField<unsigned char>(descriptor, field, mode, type);
      break;
    case kTypeShort:
      node = new ENode_TypeField<short>(descriptor, field, mode, type);
      break;
    case kTypeUShort:
    case kTypeEnum16:
      node = new ENode_TypeField<unsigned short>(descriptor, field, mode, type);
      break;
    case kTypeMedium:
    case kTypeLong:
    case kTypeDate:
      node = new ENode_TypeField<int>(descriptor, field, mode, type);
      break;
    case kTypeUMedium:
    case kTypeULong:
    case kTypeTime:
    case kTypeRecID:
    case kTypeObjectPtr:
      node = new ENode_TypeField<unsigned int>(descriptor, field, mode, type);
      break;
    case kTypeLLong:
    case kTypeDateTime:
      node = new ENode_TypeField<long long>(descriptor, field, mode, type);
      break;
    case kTypeULLong:
    case kTypeOID:
      node = new ENode_TypeField<unsigned long long>(descriptor, field, mode, type);
      break;
    case kTypeFloat:
      node = new ENode_TypeField<float>(descriptor, field, mode, type);
      break;
    case kTypeDouble:
    case kTypeDecimal:
      node = new ENode_TypeField<double>(descriptor, field, mode, type);
      break;
    case kTypeString:
    case kTypeVarChar:
      node = new ENode_StringField(descriptor, field, mode, type);
      break;
    case kTypeFixedBinary:
    case kTypeVarBinary:
      node = new ENode_BinaryField(descriptor, field, mode, type);
      break;
    case kTypeText:
      node = new ENode_TextField(descriptor, field, mode, type);
      break;
    case kTypeMoney:
      node = new ENode_MoneyField(descriptor, field, mode, type);
      break;
    case kTypeArray:
      node = new ENode_ArrayField(descriptor, field, mode, type);
      break;
    default:
      if (mode == kTriggerReferencing_Old)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using OLD alias against BLOB field");
      if (IsBlobLikeType(type))
        node = new ENode_BlobField(descriptor, field, mode, type);
      else if (type == kTypeJSON)
        node = new ENode_JsonField(descriptor, field, mode, type);
      else if (type == kTypeVariant)
        node = new ENode_VariantField(descriptor, field, mode, type);
      else
        node = new ENode_Field(descriptor, field, mode, type);
      break;
  }
  return smart_ptr<ENode_Field>(node);
}

}  // namespace tqr
