#include "zkernel/catalog/schema/stored_property.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {
constexpr uint32_t kPropertyContainerCode = 17;
}

StoredProperty::StoredProperty(String name)
    : I_SchemaStorable_Impl(nullptr, kPropertyContainerCode), mName(std::move(name)) {}

INTERFACE_ITEM const* StoredProperty::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_I_Property, FaceOffset<I_Property>(this)},
                                         {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable_Impl>(this)},
                                         {0, 0}};
  return table;
}

void StoredProperty::CheckWritable_() const {
  if (get_IsStoredWithReadOnlyDatabase()) throw xDBError(ERR_DB_READ_ONLY);
}

void StoredProperty::put_Boolean(bool value) {
  CheckWritable_();
  mValue = value ? "1" : "0";
}

void StoredProperty::put_Long(int32_t value) {
  CheckWritable_();
  mValue = String();
  mValue.addInt(value);
}

void StoredProperty::put_String(String const& value) {
  CheckWritable_();
  mValue = value;
}

void StoredProperty::put_String(char16_t const* value) {
  CheckWritable_();
  if (value) mValue = value;
}

void StoredProperty::WriteDefinition() {
  I_SchemaStorage* storage = get_SchemaStorage();
  if (!storage) return;
  storage->PutString(kNameId, mName);
  storage->PutLong(kValueTypeId, mValueType);
  if (mValue.length() <= kMaxShortValue)
    storage->PutString(kValueId, mValue);
  else
    storage->PutLongText(kValueId, mValue);
}

void StoredProperty::ReadDefinition() {
  I_SchemaStorage* storage = get_SchemaStorage();
  if (!storage) return;
  mName = storage->GetString(kNameId);
  mValue = storage->GetString(kValueId);
  if (mValue.isEmpty()) mValue = storage->GetLongText(kValueId);
  if (String const type = storage->GetString(kValueTypeId); !type.isEmpty()) mValueType = type.parseInt();
}

void StoredProperty::put_OwnedSchemaStorage(std::unique_ptr<I_SchemaStorage> storage) {
  mOwnStorage = std::move(storage);
  put_SchemaStorage(mOwnStorage.get());
}

}  // namespace tqr
