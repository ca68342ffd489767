#include "zkernel/catalog/binary_links/link_key_values.h"

#include <utility>

#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/key_values/install_key_values.h"
#include "zkernel/catalog/key_values/key_value_factory.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

uint32_t RecordOf(I_ValueCompound const& parts, uint16_t part) {
  smart_ptr<I_Value const> value = parts.get_SubValue(part);
  return value && !value->get_IsNull() ? value->get_ULong() : 0;
}

}  // namespace

// ---- the store of a link

KeyValue_ForLink::KeyValue_ForLink(I_Database* database, int32_t id, String name, bool inMemory, I_Link* link)
    : UnknownJoined(database, id, std::move(name), inMemory), mLink(link), mLinkEx(LinkExOf(link)) {
  if (mLinkEx) put_FileOwner(kKeyValueFileClass_Link, mLinkEx->get_ID());
  InitKeyStructure(nullptr);
}

INTERFACE_ITEM const* KeyValue_ForLink::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_KeyValue_ForLink, FaceOffset<I_KeyValue_ForLink>(this)},
                                          {kIID_KeyValue, FaceOffset<I_KeyValue>(this)},
                                          {kIID_KeyValueEx, FaceOffset<I_KeyValueEx>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Link> KeyValue_ForLink::get_Link() const {
  return smart_ptr<I_Link>(mLink);
}

void KeyValue_ForLink::InitKeyStructure(smart_ptr<KeyStructure> structure) {
  StGlobalEngineLock engine;
  if (!mLinkEx || mLinkEx->get_Kind() != kLink_BinaryLink)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for not BinaryLink");
  if (mLinkEx->get_IsSystem()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for system link");
  RefuseKeyStructure(structure.get(), "Custom key structure for KEYVALUE FOR LINK.");
  InitDefaultKeyStructure();
}

void KeyValue_ForLink::InitDefaultKeyStructure() {
  smart_ptr<KeyStructure> structure(new KeyStructure());
  structure->Append(kTypeULong);
  structure->Append(kTypeULong);
  structure->Append(kTypeVarChar);
  KeyValue_WithKey_imp::InitKeyStructure(structure);
}

bool KeyValue_ForLink::IsKeyOfStructure(I_Value const* key) {
  if (!KeyValue_WithKey_imp::IsKeyOfStructure(key)) return false;
  I_ValueCompound const& parts = *KeyPartsOf(key);
  uint32_t const left = RecordOf(parts, 1);
  uint32_t const right = RecordOf(parts, 2);
  if (!mLinkEx->get_IsLinked({left, right}))
    throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, mLinkEx->get_LinkName().c_str(),
                     DecimalText(left).c_str(), DecimalText(right).c_str());
  return true;
}

void KeyValue_ForLink::CheckKeyMask(I_Value const* mask) {
  I_ValueCompound const* parts = KeyPartsOf(mask);
  if (parts && parts->get_SubValueCount() == 3 && RecordOf(*parts, 1) != 0 && RecordOf(*parts, 2) != 0 &&
      IsEmptyKeyText(parts->get_SubValue(3)))
    return;
  RefuseKeyMask(mask, get_KeyDelimiter());
}

namespace {

smart_ptr<I_KeyValue> ConstructForLink(KeyValueDefinition const& definition) {
  I_Unknown* owner = definition.mOwner.get();
  auto* link = owner ? static_cast<I_Link*>(owner->QueryInterface(kIID_Link)) : nullptr;
  bool const inMemory = (definition.mAttributes & kKeyValueAttr_RAM) != 0;
  smart_ptr<KeyValue_ForLink> store(
      new KeyValue_ForLink(definition.mDatabase, definition.mID, definition.mName, inMemory, link));
  // A new store holds nothing yet: compression needs no rewriting.
  if (definition.mAttributes & kKeyValueAttr_Compressed) store->put_Compressed(true);
  return smart_ptr<I_KeyValue>(static_cast<I_KeyValue*>(static_cast<I_KeyValueEx*>(store.get())));
}

}  // namespace

void InstallLinkKeyValues() {
  StGlobalEngineLock engine;
  SetKeyValueKindConstructor(kKeyValue_ForLink, &ConstructForLink);
}

// ---- the link's stores

uint32_t Binary_Link_Imp::get_KeyValueCount() const {
  StGlobalEngineLock engine;
  return mKeyValues.get_Count();
}

smart_ptr<I_KeyValue> Binary_Link_Imp::get_KeyValue(uint32_t position) const {
  StGlobalEngineLock engine;
  return mKeyValues.At(position, get_LinkName());
}

smart_ptr<I_KeyValue> Binary_Link_Imp::get_KeyValue(String const& name) const {
  StGlobalEngineLock engine;
  return mKeyValues.ByName(name, get_LinkName());
}

smart_ptr<I_KeyValue> Binary_Link_Imp::GetKeyValueByID(int32_t id) const {
  StGlobalEngineLock engine;
  return mKeyValues.ByID(id, get_LinkName());
}

smart_ptr<I_KeyValue> Binary_Link_Imp::CreateKeyValue(String const& name, uint64_t attributes) {
  StGlobalEngineLock engine;
  CheckKeyValueName(name);
  CheckWritable();
  if (mKeyValues.ByName(name, get_LinkName()))
    throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
  bool const temporary = (attributes & kKeyValueAttr_Temporary) != 0;
  if (get_IsTemporary() && !temporary)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create persistent KeyValue for tmp link");
  if (!get_IsTemporary() && temporary)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create tmp KeyValue for persistent link");
  int32_t const id = mKeyValues.MakeID(temporary);
  // The files are named by the link's ID and the store's: an ID that cannot
  // name them (0 once the IDs are used up) is refused.
  CheckKeyValueFileID(kKeyValueFileClass_Link, id, name);
  bool const inMemory = (attributes & kKeyValueAttr_RAM) != 0 || mStorageType == kStorage_RAM;
  uint32_t const made =
      (static_cast<uint32_t>(attributes) & ~kKeyValueAttr_RAM) | (inMemory ? kKeyValueAttr_RAM : 0u);
  smart_ptr<I_Link> self(static_cast<I_ReferentialLink*>(this));
  I_Database* database = get_Database().get();
  smart_ptr<I_KeyValue> store = MakeKeyValueForLink(self, database, name, made, id);
  I_KeyValueEx* face = KeyValueExOf(store.get());
  if (!face) throw xKeyValueError(ERR_KEYVALUE_ERROR, name.c_str());
  if ((attributes & kKeyValueAttr_Compressed) != 0 && !face->get_Compressed()) face->put_Compressed(true);
  mKeyValues.Append(store);
  face->Create();
  if (!temporary && !inMemory)
    if (auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(face); stored && get_IsStored()) {
      stored->put_SchemaKind(ESchemaKind::kKeyValue);
      stored->put_SchemaParent(this);
      stored->SaveToSchema(0, 0);
    }
  CountStatistic(Link_Statistics::kCreateKeyValue);
  PostSchemaChange(kCreateActionType, kKeyValueObjectType, name);
  return store;
}

void Binary_Link_Imp::DropKeyValue(smart_ptr<I_KeyValue> keyValue) {
  StGlobalEngineLock engine;
  if (!keyValue) return;
  CheckWritable();
  I_KeyValueEx* face = KeyValueExOf(keyValue.get());
  if (!face) throw xKeyValueError(ERR_KEYVALUE_ERROR);
  CheckDropKind(*face, kKeyValue_ForLink);
  String const name = face->get_Name();
  bool const temporary = face->get_IsTemporary();
  if (!mKeyValues.Remove(keyValue.get())) return;
  face->ThrowOut();
  if (smart_ptr<I_Schema> schema = get_SchemaContainer(); schema && get_IsStored()) {
    auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(face);
    if (stored && !temporary && stored->get_SchemaID() != 0)
      schema->RemoveDefinition(*stored);
    else
      schema->IncrementChangeCounter();
  }
  CountStatistic(Link_Statistics::kDropKeyValue);
  PostSchemaChange(kDeleteActionType, kKeyValueObjectType, name);
}

void Binary_Link_Imp::DropAllKeyValues() {
  StGlobalEngineLock engine;
  while (mKeyValues.get_Count() != 0) DropKeyValue(mKeyValues.get_Items().back());
}

void Binary_Link_Imp::LoadKeyValues() {
  mKeyValues.LoadStored(*this, kKeyValueFileClass_Link, get_LinkName(),
                        [this](String const& name, int32_t id) {
                          smart_ptr<I_Link> self(static_cast<I_ReferentialLink*>(this));
                          return MakeKeyValueForLink(self, get_Database().get(), name, 0, id);
                        });
}

}  // namespace tqr
