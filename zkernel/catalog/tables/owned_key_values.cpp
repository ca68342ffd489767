#include "zkernel/catalog/tables/owned_key_values.h"

#include <algorithm>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

constexpr int32_t kMaxNameLength = 128;

bool IsKeyValueNameStart(char16_t first) {
  if (first == u'_') return true;
  if (pzu_isalpha || pzu_isdigit)
    return (pzu_isalpha && pzu_isalpha(first)) || (pzu_isdigit && pzu_isdigit(first));
  return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') ||
         (first >= u'0' && first <= u'9');
}

String Decimal(int64_t value) {
  String text;
  text.setLLong(value);
  return text;
}

}  // namespace

void CheckKeyValueName(String const& name) {
  int32_t const length = name.length();
  if (length < 1 || length > kMaxNameLength || !IsKeyValueNameStart(name.charAt(0)))
    throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, name.c_str());
}

I_KeyValueEx* KeyValueExOf(I_KeyValue* store) {
  return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kInterfaceId)) : nullptr;
}

void CheckDropKind(I_KeyValueEx const& store, EKeyValueKind own) {
  EKeyValueKind const kind = store.get_Kind();
  if (kind == own) return;
  switch (kind) {
    case kKeyValue_Default:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForDatabase");
    case kKeyValue_WithKey:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForDatabase_WithKey");
    case kKeyValue_ForTables:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForTables");
    case kKeyValue_ForTable:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForTable");
    case kKeyValue_ForLink:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForLink");
    default:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue");
  }
}

void OwnedKeyValues::Warn(char const* title, String const& what, String const& owner) const {
  if (gWarningsMode.Get() == 0) return;
  String text(what);
  text += " in ";
  text += mOwnerKind;
  text += " ";
  text += owner;
  text += mEnd;
  LogWarning(title, text.c_str());
}

smart_ptr<I_KeyValue> OwnedKeyValues::At(uint32_t position, String const& owner) const {
  if (position >= 1 && position <= mItems.size()) return mItems[position - 1];
  String what(u"No KeyValue at ");
  what += Decimal(position);
  Warn("Get KeyValue", what, owner);
  return nullptr;
}

smart_ptr<I_KeyValue> OwnedKeyValues::ByName(String const& name, String const& owner) const {
  for (smart_ptr<I_KeyValue> const& store : mItems)
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_Name().caseCompare(name) == 0)
      return store;
  String what(u"No KeyValue with name ");
  what += name;
  Warn("Get KeyValue", what, owner);
  return nullptr;
}

smart_ptr<I_KeyValue> OwnedKeyValues::ByID(int32_t id, String const& owner) const {
  for (smart_ptr<I_KeyValue> const& store : mItems)
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_ID() == id) return store;
  String what(u"No KeyValue with ID ");
  what += Decimal(id);
  Warn("GetKeyValueByID()", what, owner);
  return nullptr;
}

int32_t OwnedKeyValues::MakeID(bool temporary) {
  if (temporary) return mNextTmpID--;
  if (mNextID >= kLastID) return 0;
  return mNextID++;
}

void OwnedKeyValues::ReserveID(int32_t id) {
  if (id >= mNextID) mNextID = std::min(id + 1, kLastID);
}

bool OwnedKeyValues::Remove(I_KeyValue const* store) {
  auto const found = std::find_if(mItems.begin(), mItems.end(),
                                  [store](smart_ptr<I_KeyValue> const& item) { return item.get() == store; });
  if (found == mItems.end()) return false;
  mItems.erase(found);
  return true;
}

void OwnedKeyValues::DeleteByOwnerKey(std::initializer_list<uint32_t> ids) {
  for (smart_ptr<I_KeyValue> const& store : mItems) {
    I_KeyValueEx* face = KeyValueExOf(store.get());
    if (!face) continue;
    smart_ptr<I_Value> mask = face->MakeNewKeyByStructure();
    auto* parts = mask ? static_cast<I_ValueCompound*>(mask->QueryInterface(kIID_ValueCompound)) : nullptr;
    if (!parts) continue;
    uint16_t part = 1;
    for (uint32_t id : ids)
      if (smart_ptr<I_Value> value = parts->get_SubValue(part++)) value->put_ULong(id);
    face->DeleteByKeyMask(mask.get());
  }
}

void OwnedKeyValues::DeleteAllPairs() {
  for (smart_ptr<I_KeyValue> const& store : mItems)
    if (I_KeyValueEx* face = KeyValueExOf(store.get())) face->DeleteByKeyMask(nullptr);
}

void OwnedKeyValues::LoadStored(I_SchemaStorable_Impl& owner, uint16_t fileClass, String const& ownerName,
                                std::function<smart_ptr<I_KeyValue>(String const&, int32_t)> const& make) {
  smart_ptr<I_Schema> schema = owner.get_SchemaContainer();
  auto* onTables = dynamic_cast<SysTablesSchema*>(schema.get());
  if (!onTables || owner.get_SchemaID() <= 0) return;
  Schema_OnSysTables& store = onTables->get_Store();
  LoadChildrenOfKind(
      store, static_cast<uint32_t>(owner.get_SchemaID()), ESchemaKind::kKeyValue,
      [&](uint32_t child) {
        int32_t const id = store.GetLong(child, kKeyValueIdRow);
        String const name = store.GetString(child, kKeyValueNameRow);
        // A damaged item could name another store's files, or a name taken.
        CheckKeyValueName(name);
        if (id <= 0) throw xKeyValueError(ERR_KEYVALUE_ID_LIMIT, name.c_str());
        CheckKeyValueFileID(fileClass, id, name);
        smart_ptr<I_KeyValue> kept;
        {
          StWarningsModeSaver const quiet;
          kept = ByName(name, ownerName);
          smart_ptr<I_KeyValue> const sameID = ByID(id, ownerName);
          // A store the owner kept through a closing of its database takes
          // its item again; any other repeat of a name or an ID is damage.
          if (kept ? sameID != kept : sameID != nullptr)
            throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
        }
        smart_ptr<I_KeyValue> made = kept ? kept : make(name, id);
        auto* loaded = dynamic_cast<KeyValue_OnIndex_imp*>(KeyValueExOf(made.get()));
        if (!loaded) throw xKeyValueError(ERR_KEYVALUE_ERROR, name.c_str());
        // Its files belonged to the storage as it was before the closing.
        if (kept && loaded->get_IsOpen()) loaded->Close();
        loaded->put_SchemaKind(ESchemaKind::kKeyValue);
        loaded->put_SchemaParent(&owner);
        loaded->put_SchemaID(static_cast<int32_t>(child));
        loaded->LoadFromSchema();
        loaded->FinishLoad();
        if (!kept) Append(made);
        ReserveID(id);
      },
      nullptr, WarnSkippedItem);
}

}  // namespace tqr
