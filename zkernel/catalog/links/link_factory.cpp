#include "zkernel/catalog/links/link_factory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_record.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

LinkConstructors gConstructors;

// The table storage kind that two linked tables must not pair with kind 2.
constexpr uint32_t kUnstoredKind = 0;
constexpr uint32_t kSolidKind = kTableStorage_Solid;

smart_ptr<I_Property> Find(I_PropertyContainer* properties, const char16_t* name) {
  return properties ? properties->get_Property(name) : nullptr;
}

uint32_t LongOf(I_PropertyContainer* properties, const char16_t* name, uint32_t fallback) {
  smart_ptr<I_Property> property = Find(properties, name);
  return property ? static_cast<uint32_t>(property->get_Long()) : fallback;
}

smart_ptr<I_Unknown> ObjectOf(I_PropertyContainer* properties, const char16_t* name) {
  smart_ptr<I_Property> property = Find(properties, name);
  return property ? property->get_I_Unknown() : nullptr;
}

template <class Face>
smart_ptr<Face> FaceOf(I_Unknown* object, uint32_t id) {
  return smart_ptr<Face>(object ? static_cast<Face*>(object->QueryInterface(id)) : nullptr);
}

[[noreturn]] void ThrowMissing(const char* what) {
  throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, what);
}

[[noreturn]] void ThrowNoConstructor(const char* className) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, className);
}

bool IsLoadingSchema(I_Database* database) {
  auto const* state = dynamic_cast<I_SchemaLoadingState const*>(database);
  return state && state->get_IsLoadingSchema();
}

I_TableEx* TableExOf(I_Unknown* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

// A table that does not show its kernel face counts as one of kind 0.
uint32_t StorageKindOf(I_Unknown* table) {
  I_TableEx* tableEx = TableExOf(table);
  return tableEx ? static_cast<uint32_t>(tableEx->get_StorageKind()) : kUnstoredKind;
}

bool IsTemporary(I_Unknown* table) {
  I_TableEx* tableEx = TableExOf(table);
  return tableEx && tableEx->get_IsTemporary();
}

bool PairsSolidWithUnstored(uint32_t a, uint32_t b) {
  return (a == kSolidKind && b == kUnstoredKind) || (a == kUnstoredKind && b == kSolidKind);
}

const char* BinaryClassName(EBinaryLinkClass linkClass) {
  switch (linkClass) {
    case kBinary_Link_11:
      return "Binary_Link_11";
    case kBinary_Link_1M:
      return "Binary_Link_1M";
    case kBinary_Link_M1:
      return "Binary_Link_M1";
    case kBinary_Link_MM:
      return "Binary_Link_MM";
    case kBinary_Link_1M_WithOrder:
      return "Binary_Link_1M_WithOrder";
    case kBinary_Link_M1_WithOrder:
      return "Binary_Link_M1_WithOrder";
    case kBinary_Link_MM_WithOrder:
      return "Binary_Link_MM_WithOrder";
  }
  return "Binary_Link";
}

EBinaryLinkClass BinaryClassOf(bool leftOne, bool rightOne, bool withOrder) {
  if (leftOne && rightOne) return kBinary_Link_11;
  if (leftOne) return withOrder ? kBinary_Link_1M_WithOrder : kBinary_Link_1M;
  if (rightOne) return withOrder ? kBinary_Link_M1_WithOrder : kBinary_Link_M1;
  return withOrder ? kBinary_Link_MM_WithOrder : kBinary_Link_MM;
}

// ---- the existing-data check

[[noreturn]] void ThrowUnlinked(I_Field& key, I_Field& ptr, uint32_t record) {
  throw xLinkError(ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED, ptr.get_Name().c_str(),
                   DecimalText(record).c_str(), key.get_Name().c_str());
}

// The values of a field by record, read through its kernel face.
class ColumnReader {
 public:
  explicit ColumnReader(I_Field& field)
      : mField(FaceOf<I_FieldEx>(&field, kIID_FieldEx)),
        mTable(TableExOf(field.get_Table().get())),
        mValue(field.get_Value() ? field.get_Value()->Clone(false) : nullptr) {
    if (!mField || !mTable || !mValue) throw xFieldError(ERR_FIELD_NOT_FOUND, field.get_Name().c_str());
  }

  // Calls `visit` (record, value) for each existing record whose value is
  // not NULL, until it answers false.
  template <class Visit>
  void ForEachValue(Visit visit) {
    const uint32_t last = mTable->get_PhysicalRecordCount();
    for (uint32_t record = 1; record <= last; ++record) {
      if (!mTable->get_RecordExists(record)) continue;
      mField->ReadValueInto(record, *mValue);
      if (!mValue->get_IsNull() && !visit(record, *mValue)) return;
    }
  }
  bool get_IsEmpty() const { return mTable->get_RecordCount() == 0; }

 private:
  smart_ptr<I_FieldEx> mField;
  I_TableEx* mTable;
  smart_ptr<I_Value> mValue;
};

// Values of at most four bytes compared as 32-bit numbers: integers, unsigned
// integers, dates and times. Null when the field's values are not of them.
bool IsSmallOrdinal(I_Field& field) {
  smart_ptr<I_Value> value = field.get_Value();
  if (!value || field.get_IsMethod() || value->get_StorageSize() > 4) return false;
  switch (value->get_Category()) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger:
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
      return true;
    default:
      return false;
  }
}

// A signed value is moved up so that unsigned order keeps its order.
uint32_t OrdinalOf(I_Value const& value) {
  switch (value.get_Category()) {
    case VALUE_CATEGORY::Integer:
      return static_cast<uint32_t>(value.get_Long()) + 0x7FFFFFFFu;
    case VALUE_CATEGORY::UInteger:
      return value.get_ULong();
    default: {
      uint32_t raw = 0;
      const auto size =
          std::min<std::size_t>(sizeof raw, static_cast<std::size_t>(value.end() - value.begin()));
      std::memcpy(&raw, value.begin(), size);
      return raw;
    }
  }
}

void CheckExistingData(I_Field& key, I_Field& ptr) {
  ColumnReader pointers(ptr);
  if (pointers.get_IsEmpty()) return;
  ColumnReader keys(key);
  if (keys.get_IsEmpty()) {
    pointers.ForEachValue([&](uint32_t record, I_Value const&) -> bool { ThrowUnlinked(key, ptr, record); });
    return;
  }
  const bool sameCategory = key.get_Value()->get_Category() == ptr.get_Value()->get_Category();
  if (sameCategory && IsSmallOrdinal(key) && IsSmallOrdinal(ptr)) {
    std::vector<uint32_t> keyValues;
    keys.ForEachValue([&](uint32_t, I_Value const& value) {
      keyValues.push_back(OrdinalOf(value));
      return true;
    });
    std::vector<uint32_t> records;
    std::vector<uint32_t> pointerValues;
    pointers.ForEachValue([&](uint32_t record, I_Value const& value) {
      records.push_back(record);
      pointerValues.push_back(OrdinalOf(value));
      return true;
    });
    const int64_t unmatched = FindFirstUnmatchedPointer(std::move(keyValues), pointerValues);
    if (unmatched >= 0) ThrowUnlinked(key, ptr, records[static_cast<std::size_t>(unmatched)]);
    return;
  }
  pointers.ForEachValue([&](uint32_t record, I_Value const& value) {
    if (!key.ValueExists(value, nullptr, nullptr, 0)) ThrowUnlinked(key, ptr, record);
    return true;
  });
}

void CheckTableKinds(const String& name, I_Field& key, I_Field& ptr, bool temporary) {
  smart_ptr<I_Table> keyTable = key.get_Table();
  smart_ptr<I_Table> ptrTable = ptr.get_Table();
  if (temporary || key.get_IsTemporary() || ptr.get_IsTemporary() || IsTemporary(keyTable.get()) ||
      IsTemporary(ptrTable.get()))
    return;
  if (PairsSolidWithUnstored(StorageKindOf(keyTable.get()), StorageKindOf(ptrTable.get())))
    throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, name.c_str());
}

smart_ptr<I_Link> ConstructOnValues(LinkOnValuesDefinition const& definition) {
  if (!gConstructors.mOnValues)
    ThrowNoConstructor(definition.mKeys.size() > 1 ? "Link_On_Values_N" : "Link_On_Values");
  return gConstructors.mOnValues(definition);
}

std::vector<smart_ptr<I_Field>> FieldsOf(ArrayOfFields const& array) {
  std::vector<smart_ptr<I_Field>> fields;
  for (uint32_t position = 1; position <= array.get_Count(); ++position)
    fields.push_back(array.get_ItemAt(position));
  return fields;
}

}  // namespace

LinkConstructors SetLinkConstructors(LinkConstructors constructors) {
  LinkConstructors previous = gConstructors;
  gConstructors = constructors;
  return previous;
}

int64_t FindFirstUnmatchedPointer(std::vector<uint32_t> keys, std::vector<uint32_t> const& pointers) {
  std::sort(keys.begin(), keys.end());
  for (std::size_t index = 0; index < pointers.size(); ++index) {
    if (index > 0 && pointers[index] == pointers[index - 1]) continue;
    auto found = std::lower_bound(keys.begin(), keys.end(), pointers[index]);
    if (found == keys.end() || *found != pointers[index]) return static_cast<int64_t>(index);
  }
  return -1;
}

void CheckLinkName(I_Database* database, const String& name) {
  if (!IsValidSchemaName(name)) throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
  if (auto* kernel = dynamic_cast<I_DatabaseEx*>(database)) {
    CheckLinkNameIsUnique(*kernel, name);
  } else if (database && (database->get_Table(name) || database->get_Link(name))) {
    throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
  }
}

TemporaryLinkIdentity NewTemporaryLinkIdentity(I_Database* database, const char16_t* maker) {
  auto* kernel = database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr;
  if (!kernel) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, maker);
  int32_t const id = kernel->GetNextLinkID(true);
  String name = MakeUniqueLinkTableName(*kernel, std::abs(id));
  auto const* loading = dynamic_cast<I_SchemaLoadingState const*>(database);
  if (!loading || !loading->get_IsLoadingSchema()) CheckLinkName(database, name);
  return {id, std::move(name)};
}

void CheckLinkOnValuesFields(uint32_t onDeletion, uint32_t onUpdate, I_Field* key, I_Field* ptr,
                             bool skipTypeCheck, bool ptrIndexed) {
  if (!key || !ptr) throw xFieldError(ERR_FIELD_NOT_FOUND);
  if (!skipTypeCheck) {
    smart_ptr<I_Value> keyValue = key->get_Value();
    smart_ptr<I_Value> ptrValue = ptr->get_Value();
    const uint32_t ptrType = ptr->get_Type();
    if (!keyValue || !ptrValue || keyValue->get_Category() != ptrValue->get_Category() ||
        ptrType == kTypeObjectPtr || ptrType == kTypeObjectsPtr)
      throw xLinkError(ERR_LINK_BAD_PTR_TYPE, key->get_Name().c_str(), ptr->get_Name().c_str());
    if (ptr->get_MaxLength() < key->get_MaxLength())
      throw xLinkError(ERR_LINK_BAD_PTR_SIZE, key->get_Name().c_str(), ptr->get_Name().c_str());
  }
  if ((onDeletion == kLinkAction_SetNull || onUpdate == kLinkAction_SetNull) && !ptr->get_Nullable())
    throw xLinkError(ERR_LINK_PTR_NOT_NULLABLE, ptr->get_Name().c_str());
  if (!key->get_Identity()) {
    if (!key->get_Unique()) throw xLinkError(ERR_LINK_KEY_NOT_UNIQUE, key->get_Name().c_str());
    if (!key->get_Indexed()) throw xLinkError(ERR_LINK_KEY_NOT_INDEXED, key->get_Name().c_str());
  }
  if (ptrIndexed && !ptr->get_Indexed()) throw xLinkError(ERR_LINK_PTR_NOT_INDEXED, ptr->get_Name().c_str());
  CheckExistingData(*key, *ptr);
}

smart_ptr<I_Link> MakeLinkOfKind(int32_t id, const String& name, I_Database* database, int32_t kind,
                                 smart_ptr<I_PropertyContainer> properties, uint32_t flag, bool temporary) {
  switch (kind) {
    case kLink_ObjectPtr:
      return MakeObjectPtrLink(name, database, std::move(properties));
    case kLink_BinaryLink:
      return MakeBinaryLink(name, id, database, std::move(properties), temporary, false);
    case kLink_RdbLink:
      return MakeRdbLink(database, std::move(properties), flag, temporary, id, name);
    case kLink_BinaryWithOrderLink:
      return MakeBinaryLink(name, id, database, std::move(properties), temporary, true);
    default:
      return nullptr;
  }
}

smart_ptr<I_Link> MakeObjectPtrLink(const String& name, I_Database*,
                                    smart_ptr<I_PropertyContainer> properties) {
  smart_ptr<I_Table> table = FaceOf<I_Table>(ObjectOf(properties.get(), u"MainTable").get(), kIID_Table);
  if (!table) return nullptr;
  smart_ptr<I_Field> field = table->CreateField(name, kTypeObjectPtr, kFieldFlagIndexed, properties);
  return FaceOf<I_Link>(field.get(), kIID_Link);
}

smart_ptr<I_Link> MakeBinaryLink(const String& name, int32_t id, I_Database* database,
                                 smart_ptr<I_PropertyContainer> properties, bool temporary, bool withOrder) {
  I_PropertyContainer* definition = properties.get();
  BinaryLinkDefinition link;
  link.mOnDeletion = LongOf(definition, u"OnDeletion", kLinkAction_Restrict);
  link.mStorageKind = LongOf(definition, u"StorageKind", 0);
  link.mLeft = FaceOf<I_Table>(ObjectOf(definition, u"LeftTable").get(), kIID_Table);
  link.mRight = FaceOf<I_Table>(ObjectOf(definition, u"RightTable").get(), kIID_Table);
  if (!link.mLeft || !link.mRight) ThrowMissing("LeftTable and(or) RightTable");
  // Only 1 means "one"; any other value counts as "many".
  const bool leftOne = LongOf(definition, u"LeftType", 0) == 1;
  const bool rightOne = LongOf(definition, u"RightType", 0) == 1;
  if (!Find(definition, u"StorageType")) ThrowMissing("StorageType");
  link.mStorageType = static_cast<int32_t>(LongOf(definition, u"StorageType", 0));

  if (!IsLoadingSchema(database) && !temporary && !IsTemporary(link.mLeft.get()) &&
      !IsTemporary(link.mRight.get())) {
    const uint32_t left = StorageKindOf(link.mLeft.get());
    const uint32_t right = StorageKindOf(link.mRight.get());
    if (PairsSolidWithUnstored(left, right))
      throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, name.c_str());
    const bool oneSolid = (left == kSolidKind) != (right == kSolidKind);
    const uint32_t other = left == kSolidKind ? right : left;
    if (oneSolid && other != kUnstoredKind && link.mStorageKind == 0)
      throw xLinkError(ERR_LINK_INCONSISTENT_STORAGE_KIND, name.c_str(), u"PERMANENT");
  }
  if (withOrder && leftOne && rightOne) throw xLinkError(ERR_LINK_WITH_ORDER_CANNOT_BE_11, name.c_str());

  link.mClass = BinaryClassOf(leftOne, rightOne, withOrder);
  link.mDatabase = database;
  link.mID = id;
  link.mName = name;
  link.mTemporary = temporary;
  if (!gConstructors.mBinary) ThrowNoConstructor(BinaryClassName(link.mClass));
  return gConstructors.mBinary(link);
}

smart_ptr<I_Link> MakeRdbLink(I_Database* database, smart_ptr<I_PropertyContainer> properties, uint32_t flag,
                              bool temporary, int32_t id, const String& name) {
  I_PropertyContainer* definition = properties.get();
  const uint32_t onDeletion = LongOf(definition, u"OnDeletion", kLinkAction_Restrict);
  const uint32_t onUpdate = LongOf(definition, u"OnUpdate", kLinkAction_Restrict);
  smart_ptr<I_Property> keyProperty = Find(definition, u"Key");
  smart_ptr<I_Property> ptrProperty = Find(definition, u"Ptr");
  if (keyProperty && ptrProperty) {
    smart_ptr<I_Field> key = FaceOf<I_Field>(keyProperty->get_I_Unknown().get(), kIID_Field);
    smart_ptr<I_Field> ptr = FaceOf<I_Field>(ptrProperty->get_I_Unknown().get(), kIID_Field);
    return MakeLinkOnValues(database, key, ptr, onDeletion, onUpdate, flag, temporary, id, name);
  }
  smart_ptr<I_Property> keysProperty = Find(definition, u"Keys");
  smart_ptr<I_Property> ptrsProperty = Find(definition, u"Ptrs");
  if (!keysProperty || !ptrsProperty) ThrowMissing(" Key and Ptr (Keys and Ptrs)");
  smart_ptr<I_Unknown> keysObject = keysProperty->get_I_Unknown();
  smart_ptr<I_Unknown> ptrsObject = ptrsProperty->get_I_Unknown();
  auto const* keys = dynamic_cast<ArrayOfFields const*>(keysObject.get());
  auto const* ptrs = dynamic_cast<ArrayOfFields const*>(ptrsObject.get());
  if (!keys || !ptrs || keys->get_Count() != ptrs->get_Count() || keys->get_Count() == 0) return nullptr;
  if (keys->get_Count() == 1)
    return MakeLinkOnValues(database, keys->get_ItemAt(1), ptrs->get_ItemAt(1), onDeletion, onUpdate, flag,
                            temporary, id, name);
  return MakeLinkOnValues_N(database, FieldsOf(*keys), FieldsOf(*ptrs), onDeletion, onUpdate, flag, temporary,
                            id, name);
}

smart_ptr<I_Link> MakeLinkOnValues(I_Database* database, smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                   uint32_t onDeletion, uint32_t onUpdate, uint32_t flag, bool temporary,
                                   int32_t id, const String& name) {
  if (!IsLoadingSchema(database)) {
    CheckLinkOnValuesFields(onDeletion, onUpdate, key.get(), ptr.get(), false);
    CheckLinkName(database, name);
    CheckTableKinds(name, *key, *ptr, temporary);
  }
  LinkOnValuesDefinition link{database, id, name, {key}, {ptr}, onDeletion, onUpdate, flag, temporary};
  return ConstructOnValues(link);
}

smart_ptr<I_Link> MakeLinkOnValues_N(I_Database* database, std::vector<smart_ptr<I_Field>> const& keys,
                                     std::vector<smart_ptr<I_Field>> const& ptrs, uint32_t onDeletion,
                                     uint32_t onUpdate, uint32_t flag, bool temporary, int32_t id,
                                     const String& name) {
  // Pairs are checked one by one: a list without its partner cannot be.
  if (keys.size() != ptrs.size() || keys.empty())
    throw xLinkError(ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT, name.c_str());
  if (!IsLoadingSchema(database)) {
    auto fromOneTable = [](std::vector<smart_ptr<I_Field>> const& fields) {
      for (auto const& field : fields) {
        if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND);
        if (field->get_Table().get() != fields.front()->get_Table().get()) return false;
      }
      return true;
    };
    if (!fromOneTable(keys) || !fromOneTable(ptrs)) throw xLinkError(ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
    for (std::size_t pair = 0; pair < keys.size(); ++pair)
      CheckLinkOnValuesFields(onDeletion, onUpdate, keys[pair].get(), ptrs[pair].get(), false);
    CheckLinkName(database, name);
    CheckTableKinds(name, *keys.front(), *ptrs.front(), temporary);
  }
  LinkOnValuesDefinition link{database, id, name, keys, ptrs, onDeletion, onUpdate, flag, temporary};
  return ConstructOnValues(link);
}

smart_ptr<I_Link> MakeLinkOnPredicate(I_Database* database, smart_ptr<I_Unknown> predicate, int32_t id,
                                      const String& name) {
  if (!IsLoadingSchema(database)) CheckLinkName(database, name);
  if (!gConstructors.mOnPredicate) ThrowNoConstructor("Link_On_Predicate");
  return gConstructors.mOnPredicate(LinkOnPredicateDefinition{database, id, name, std::move(predicate)});
}

}  // namespace tqr
