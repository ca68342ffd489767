#include "zkernel/catalog/fields/fld_array.h"

#include <memory>
#include <utility>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

constexpr char16_t kItemTypeProperty[] = u"ItemType";
constexpr char16_t kItemCountProperty[] = u"ItemCount";
constexpr char16_t kNullDefault[] = u"NULL";

I_ValueArray* ArrayFaceOf(I_Value const* value) {
  return value ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray)) : nullptr;
}

uint32_t LongOr(I_PropertyContainer* properties, char16_t const* name, uint32_t fallback) {
  smart_ptr<I_Property> property = properties ? properties->get_Property(name) : nullptr;
  return property ? static_cast<uint32_t>(property->get_Long()) : fallback;
}

}  // namespace

INTERFACE_ITEM const* FldArray_Imp::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldArray::kInterfaceId, FaceOffset<I_FldArray>(this)}});
  return kTable.data();
}

smart_ptr<FldArray_Imp> ZArray::MakeArrayField() const {
  return smart_ptr<FldArray_Imp>(new ZArray(mName));
}

String FldArray_Imp::get_TypeString(const char*) const {
  return String(u"Array");
}

// ---- values

void FldArray_Imp::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  smart_ptr<I_Value> value(internal::CreateValue(
      kTypeArray, static_cast<uint16_t>(flags & internal::kValueNullable), get_DatabasePtr()));
  I_ValueArray* array = ArrayFaceOf(value.get());
  if (!array) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  array->put_ItemsType(LongOr(properties.get(), u"arrayitemtype", mItemsType));
  array->put_DimSize(LongOr(properties.get(), u"arrayitemcount", mItemCount));
  mValue = value;
  mPrevValue = mValue->Clone(true);
  mItemsType = array->get_ItemsType();
  mItemCount = array->get_DimSize();
}

void FldArray_Imp::InitValuesFrom(I_Field* source, smart_ptr<I_PropertyContainer> properties) {
  FldBinaryEx_Imp::InitValuesFrom(source, std::move(properties));
  if (I_ValueArray* array = ArrayFaceOf(mValue.get())) {
    mItemsType = array->get_ItemsType();
    mItemCount = array->get_DimSize();
  }
}

void FldArray_Imp::CheckValueKind(I_Value const& value) const {
  if (!ArrayFaceOf(&value))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Writing Array-field with not Array-type value ");
}

void FldArray_Imp::put_DefaultValue(smart_ptr<I_Value> value) {
  StGlobalEngineLock lock;
  I_ValueArray const* array = ArrayFaceOf(value.get());
  if (value && !(array && IsSameArrayBinaryRepresentationFor(array->get_ItemsType(), mItemsType))) {
    smart_ptr<I_Value> converted = mValue->Clone(false);
    value = ConvertValue(value.get(), converted.get()) ? converted : nullptr;
  }
  Field_Imp::put_DefaultValue(std::move(value));
}

// ---- definition

uint32_t FldArray_Imp::get_DimSize() const {
  StGlobalEngineLock lock;
  return mItemCount;
}

uint32_t FldArray_Imp::get_ItemsType() const {
  StGlobalEngineLock lock;
  return mItemsType;
}

bool FldArray_Imp::get_Compressed() const {
  StGlobalEngineLock lock;
  return get_Compressed_();
}

void FldArray_Imp::put_Compressed(bool on) {
  StGlobalEngineLock lock;
  put_Compressed_(on);
}

smart_ptr<I_PropertyContainer> FldArray_Imp::get_Properties() const {
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  if (!properties) return properties;
  properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(get_SegmentSize())));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(mItemsType)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(mItemCount)));
  return properties;
}

void FldArray_Imp::put_DimSize(uint32_t count) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  // The value of the new count is made first: a count the array refuses
  // changes nothing.
  smart_ptr<I_Value> value = mValue->Clone(true);
  ArrayFaceOf(value.get())->put_DimSize(count);
  if (get_TableRecordCount() != 0) RebuildForItems(mItemsType, count);
  mValue = value;
  mPrevValue = mValue->Clone(false);
  mItemCount = count;
  Reindex();
  WriteSchemaInt(kItemCountProperty, count);
}

void FldArray_Imp::put_ItemsType(uint32_t type) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  // An array takes its item type once: the field's values are made anew,
  // before anything changes, so that a type arrays refuse changes nothing.
  smart_ptr<I_Value> value(internal::CreateValue(
      kTypeArray, HasFlags(kFieldFlagNullable) ? internal::kValueNullable : uint16_t{0}, get_DatabasePtr()));
  I_ValueArray* array = ArrayFaceOf(value.get());
  if (!array) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  array->put_ItemsType(type);
  array->put_DimSize(mItemCount);
  if (get_TableRecordCount() != 0) RebuildForItems(type, mItemCount);
  mValue = value;
  mPrevValue = mValue->Clone(true);
  mItemsType = type;
  if (mDefaultValue) {
    smart_ptr<I_Value> converted = mValue->Clone(false);
    mDefaultValue = ConvertValue(mDefaultValue.get(), converted.get()) ? converted : nullptr;
  }
  Reindex();
  WriteSchemaInt(kItemTypeProperty, type);
}

void FldArray_Imp::RebuildForItems(uint32_t itemsType, uint32_t itemCount) {
  // A calculated column keeps no values to rewrite.
  if (HasFlags(kFieldFlagMethod)) return;
  smart_ptr<FldArray_Imp> target = MakeArrayField();
  smart_ptr<I_PropertyContainer> properties = get_Properties();
  properties->Remove(u"arrayitemtype");
  properties->Remove(u"arrayitemcount");
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(itemsType)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(itemCount)));
  target->FinishConvert(get_TablePtr(), kTypeArray, static_cast<uint16_t>(get_Flags() & ~kFieldFlagIndexed),
                        properties);
  auto* mine = dynamic_cast<FldStorage*>(mStorage.get());
  auto* theirs = dynamic_cast<FldStorage*>(target->mStorage.get());
  if (!mine || !theirs) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  theirs->Create();
  try {
    target->put_Encryptors(get_Encryptor(0), get_Encryptor(1));
    smart_ptr<I_Value> item = mValue->Clone(false);
    smart_ptr<I_Value> copy = target->mValue->Clone(false);
    smart_ptr<BitSet> records = SelectAllTableRecords();
    uint32_t const last = records ? records->get_MaxValue() : 0;
    for (uint32_t recID = 1; recID != 0 && recID <= last && recID <= get_TablePhysicalRecordCount();
         ++recID) {
      if (!records->Include(recID)) continue;
      ReadValueInto(recID, *item);
      if (item->get_IsNull())
        copy->put_IsNull(true);
      else if (!ConvertValue(item.get(), copy.get()))
        throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
      target->WriteValueFrom(recID, *copy);
    }
  } catch (...) {  // the temporary files go, this field's files stay; the failure passes on
    theirs->ThrowOutFiles();
    theirs->put_Field(nullptr);
    throw;
  }
  mine->ThrowOutFiles();
  mine->AdoptFiles(*theirs);
  theirs->put_Field(nullptr);
  // The VarChar file names its column in its messages.
  if (VarCharFile* file = get_VarCharFile()) file->put_FieldInfo(mFieldID, mName.getBufferUtf8());
}

// ---- schema

void FldArray_Imp::SaveFlagsToSchema() {
  FldBinaryEx_Imp::SaveFlagsToSchema();
  smart_ptr<I_Schema> schema = get_DefinitionSchema();
  if (!schema) return;
  schema->WriteInt(*this, String(kItemTypeProperty), static_cast<int64_t>(mItemsType));
  schema->WriteInt(*this, String(kItemCountProperty), static_cast<int64_t>(mItemCount));
}

void FldArray_Imp::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  FldBinaryEx_Imp::LoadFlagsFromSchema(flags, properties);
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  bool found = false;
  auto const type = static_cast<uint32_t>(schema->ReadInt(*this, String(kItemTypeProperty), &found));
  if (found) properties.Add(smart_ptr<I_Property>(new Prop_ArrayItemType(type)));
  auto const count = static_cast<uint32_t>(schema->ReadInt(*this, String(kItemCountProperty), &found));
  if (found) properties.Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(count)));
}

void FldArray_Imp::CheckSchemaAttributes() const {
  FldBinaryEx_Imp::CheckSchemaAttributes();
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if (static_cast<uint32_t>(schema->ReadInt(*this, String(kItemTypeProperty))) != mItemsType)
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.getBufferUtf8(), "ItemType");
  if (static_cast<uint32_t>(schema->ReadInt(*this, String(kItemCountProperty))) != mItemCount)
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.getBufferUtf8(), "ItemCount");
}

void FldArray_Imp::SaveDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !get_IsStored()) return;
  if (!mDefaultValue) {
    schema->WriteString(*this, String(u"DefaultValue"), nullptr);
    return;
  }
  String const text =
      mDefaultValue->get_IsNull()
          ? String(kNullDefault)
          : DataToHexString(mDefaultValue->begin(),
                            static_cast<uint32_t>(mDefaultValue->end() - mDefaultValue->begin()), false, 0);
  schema->WriteString(*this, String(u"DefaultValue"), &text);
}

void FldArray_Imp::LoadDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  String const text = schema->ReadString(*this, String(u"DefaultValue"));
  if (text.isEmpty()) return;
  smart_ptr<I_Value> value = mValue->Clone(false);
  if (text == String(kNullDefault)) {
    value->put_IsNull(true);
  } else {
    auto length = static_cast<uint32_t>(text.length());
    std::unique_ptr<uint8_t[]> const bytes(DataFromHexString(text.c_str(), length));
    if (auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(kIID_ValueBinary)))
      binary->put_Data(bytes.get(), bytes ? length : 0);
  }
  mDefaultValue = value;
}

}  // namespace tqr
