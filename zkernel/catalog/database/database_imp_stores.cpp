// Creating the database's index styles and key-value stores: the name and
// the read-only state checked before anything is made, the object made by
// its maker or factory, listed, stored in the schema unless temporary,
// counted and, for a store, announced; at open, the stored stores made again.
#include <algorithm>
#include <exception>
#include <limits>
#include <typeinfo>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/key_values/key_value_factory.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/hooks/hooks.h"

namespace tqr {
namespace {

// Attributes of a new key-value store (2, compressed, reaches the factory as given).
constexpr uint32_t kKeyValueTemporary = 4;
constexpr uint32_t kKeyValueInMemory = 8;

I_SchemaStorable_Impl* SchemaFace(I_Unknown* object) {
  auto* face = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kInterfaceId))
                      : nullptr;
  return dynamic_cast<I_SchemaStorable_Impl*>(face);
}

// A style made for one statement has ID 0 and is never listed.
bool IsTemporaryStyle(I_IndexStyle const* style) {
  return SchemaObjectID(style) <= 0;
}

}  // namespace

// ---- index styles ----

smart_ptr<I_IndexStyle> Database_imp::CreateIndexStyle(const String& name, bool temporary) {
  StGlobalEngineLock lock;
  if (!temporary) ThrowIfReadOnly_();
  smart_ptr<I_IndexStyle> existing;
  {
    StWarningsModeSaver const quiet;
    existing = get_IndexStyle(name);
  }
  if (existing) {
    // The schema loader meets the styles defined in code before the open.
    if (get_IsLoadingSchema()) return existing;
    throw xIndexStyleError(ERR_INDEXPREFS_NAME_NOT_UNIQUE, name.c_str());
  }
  auto const& make = GetDatabaseEngines().mMakeIndexStyle;
  if (!make) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "IndexStyle");
  smart_ptr<I_IndexStyle> style = make(*this, name, temporary, GetNextIndStyleID(temporary));
  if (!style) throw xIndexStyleError(ERR_INDEXPREFS_ERROR, name.c_str());
  if (temporary) {
    // The caller holds the only reference.
    if (mSchema) mSchema->IncrementChangeCounter();
    return style;
  }
  mIndexStyles.Add(style);
  if (get_IsOpen()) {
    if (I_SchemaStorable_Impl* stored = SchemaFace(style.get())) {
      // A style writes through the database's schema.
      if (!stored->get_SchemaParent()) stored->put_SchemaParent(this);
      stored->SaveToSchema(0, 0);
    } else if (mSchema) {
      mSchema->IncrementChangeCounter();
    }
  }
  mStatistics->Increment(Db_Statistics::kCreateIndexStyle);
  return style;
}

void Database_imp::DropIndexStyle(smart_ptr<I_IndexStyle> style) {
  StGlobalEngineLock lock;
  if (!style) return;
  bool const temporary = IsTemporaryStyle(style.get());
  if (!temporary) ThrowIfReadOnly_();
  mIndexStyles.Remove(style.get());
  if (mSchema) {
    I_SchemaStorable_Impl* stored = temporary ? nullptr : SchemaFace(style.get());
    if (stored)
      mSchema->RemoveDefinition(*stored);
    else
      mSchema->IncrementChangeCounter();
  }
  mStatistics->Increment(Db_Statistics::kDropIndexStyle);
}

// ---- key-value stores ----

smart_ptr<I_KeyValue> Database_imp::CreateKeyValueImpl(const String& name, smart_ptr<I_Unknown> keyStructure,
                                                       uint32_t attributes) {
  StGlobalEngineLock lock;
  CheckKeyValueName(name);
  // A temporary store is refused too: it would still make files.
  ThrowIfReadOnly_();
  {
    StWarningsModeSaver const quiet;
    if (get_KeyValue(name)) throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
  }
  bool const temporary = (attributes & kKeyValueTemporary) != 0;
  int32_t const id = GetNextKeyValueID(temporary);
  bool const inMemory = (attributes & kKeyValueInMemory) != 0 || mStorageType == kStorage_RAM;
  // The factory reads compression and memory from the attributes.
  uint32_t const made = attributes | (inMemory ? kKeyValueInMemory : 0u);
  smart_ptr<I_KeyValue> store =
      MakeKeyValue(static_cast<I_DatabaseEx*>(this), name, std::move(keyStructure), made, id);
  if (!store) throw xKeyValueError(ERR_KEYVALUE_ERROR, name.c_str());
  mKeyValues.Add(store);
  // Known by the name it was asked for.
  if (mKeyValueNames.Find(name) != static_cast<I_Unknown const*>(store.get()))
    mKeyValueNames.Add(name, store.get());
  auto* files = static_cast<I_Storage*>(store->QueryInterface(I_Storage::kInterfaceId));
  try {
    if (files) files->Create();
    if (!temporary && !inMemory)
      if (I_SchemaStorable_Impl* stored = SchemaFace(store.get())) {
        stored->put_SchemaParent(this);
        stored->SaveToSchema(0, 0);
      }
  } catch (...) {
    // A store that could not be made whole leaves nothing behind, as a table
    // does: neither its name nor its files nor its item.
    AbandonCreatedKeyValue_(*store, files, name);
    throw;
  }
  mStatistics->Increment(Db_Statistics::kCreateKeyValue);
  PostSchemaChange(kCreateActionType, kKeyValueObjectType, name);
  return store;
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValueWithKey(const String& name, const String& keyStructure,
                                                          uint64_t attributes) {
  String text = keyStructure;
  text.trim();
  // A stored structure is written in codes, one typed by a user in names.
  bool const byName = text.length() != 0 && (text.charAt(0) < u'0' || text.charAt(0) > u'9');
  return CreateKeyValueWithKey(name, StringToKeyStructure(text, byName, true), attributes);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValueWithKey(const String& name,
                                                          smart_ptr<ArrayOfSimples<uint32_t>> keyStructure,
                                                          uint64_t attributes) {
  // Without a part the store would take the default key of a plain store.
  if (!keyStructure || keyStructure->get_Count() == 0)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty key structure");
  return CreateKeyValueImpl(name, smart_ptr<I_Unknown>(keyStructure.get()),
                            KeyValueAttributeFlags(attributes));
}

void Database_imp::AbandonCreatedKeyValue_(I_KeyValue& store, I_Storage* files, String const& name) {
  // The error that failed the create is the one the caller hears: a second
  // failure here leaves at worst what the create itself would have left.
  try {
    if (I_SchemaStorable_Impl* stored = SchemaFace(&store); stored && mSchema && stored->get_SchemaID() != 0)
      mSchema->RemoveDefinition(*stored);
  } catch (xException const&) {
  }
  try {
    if (files) files->ThrowOut();
  } catch (xException const&) {
  }
  mKeyValues.Remove(&store);
  if (mKeyValueNames.Find(name) == static_cast<I_Unknown const*>(&store)) mKeyValueNames.Remove(name);
}

void Database_imp::DropKeyValue(smart_ptr<I_KeyValue> keyValue) {
  StGlobalEngineLock lock;
  if (!keyValue) return;
  ThrowIfReadOnly_();
  I_KeyValueEx* face = KeyValueExOf(keyValue.get());
  if (!face) throw xKeyValueError(ERR_KEYVALUE_ERROR);
  EKeyValueKind const kind = face->get_Kind();
  // A table's or a link's store goes with its owner.
  if (kind == kKeyValue_ForTable || kind == kKeyValue_ForLink) CheckDropKind(*face, kKeyValue_Default);
  // The name outlives the store's files for the notice.
  String const name = face->get_Name();
  bool const temporary = face->get_IsTemporary();
  if (!mKeyValues.Remove(keyValue.get())) return;
  face->ThrowOut();
  if (mSchema) {
    I_SchemaStorable_Impl* stored = temporary ? nullptr : SchemaFace(keyValue.get());
    if (stored && stored->get_SchemaID() != 0)
      mSchema->RemoveDefinition(*stored);
    else
      mSchema->IncrementChangeCounter();
  }
  mStatistics->Increment(Db_Statistics::kDropKeyValue);
  PostSchemaChange(kDeleteActionType, kKeyValueObjectType, name);
}

void Database_imp::LoadStoredKeyValues_() {
  auto* onTables = dynamic_cast<SysTablesSchema*>(mSchema.get());
  if (!onTables) return;
  Schema_OnSysTables const& store = onTables->get_Store();
  SchemaIdCounter ids;
  if (mNextIds[kKeyValue] > 1) ids.Reserve(static_cast<uint64_t>(mNextIds[kKeyValue] - 1));
  LoadChildrenOfKind(
      store, kDatabaseItem, ESchemaKind::kKeyValue,
      [&](uint32_t child) {
        String const name = store.GetString(child, kKeyValueNameRow);
        int32_t const id = store.GetLong(child, kKeyValueIdRow);
        int32_t const kind = store.GetLong(child, kKeyValueKindRow);
        CheckKeyValueName(name);
        // A damaged item could name another store's files, or a name taken.
        if (id <= 0) throw xKeyValueError(ERR_KEYVALUE_ID_LIMIT, name.c_str());
        smart_ptr<I_KeyValue> kept;
        {
          StWarningsModeSaver const quiet;
          kept = get_KeyValue(name);
          if (!kept && GetKeyValueByID(id)) throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
        }
        if (kept) {
          // The same database closed and opened again: the store it kept is
          // this item's, closed at the close, and opens anew.
          auto* again = dynamic_cast<KeyValue_OnIndex_imp*>(KeyValueExOf(kept.get()));
          if (!again || again->get_ID() != id || again->get_Kind() != kind || again->get_IsOpen())
            throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
          again->put_SchemaParent(this);
          again->put_SchemaID(static_cast<int32_t>(child));
          again->LoadFromSchema();
          again->FinishLoad();
          return;
        }
        smart_ptr<I_KeyValue> made = MakeKeyValueOfKind(static_cast<I_DatabaseEx*>(this), name, kind, id);
        auto* loaded = dynamic_cast<KeyValue_OnIndex_imp*>(KeyValueExOf(made.get()));
        if (!loaded) throw xKeyValueError(ERR_KEYVALUE_ERROR, name.c_str());
        loaded->put_SchemaKind(ESchemaKind::kKeyValue);
        loaded->put_SchemaParent(this);
        loaded->put_SchemaID(static_cast<int32_t>(child));
        loaded->LoadFromSchema();
        loaded->FinishLoad();
        mKeyValues.Add(made);
        if (mKeyValueNames.Find(name) != static_cast<I_Unknown const*>(made.get()))
          mKeyValueNames.Add(name, made.get());
      },
      &ids, WarnSkippedItem);
  uint64_t const next = std::min<uint64_t>(ids.get_Next(), std::numeric_limits<int32_t>::max());
  mNextIds[kKeyValue] = std::max(mNextIds[kKeyValue], static_cast<int32_t>(next));
}

}  // namespace tqr

namespace tqr {

// ---- the stores of the whole database ----

namespace {
I_TableEx* StoresTableExOf(I_Table* table) {
  if (!table) return nullptr;
  if (auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId))) return kernel;
  return dynamic_cast<I_TableEx*>(table);
}

// Pointer fields are most of a database's links, and the costliest to cast:
// their exact class gives the face without searching the field's class tree.
I_LinkEx* StoresLinkExOf(I_Link* link) {
  if (link && typeid(*link) == typeid(ZObjectPtr)) return static_cast<ZObjectPtr*>(link);
  return dynamic_cast<I_LinkEx*>(link);
}
}  // namespace

std::vector<smart_ptr<I_KeyValue>> Database_imp::AllKeyValues_() const {
  std::vector<smart_ptr<I_KeyValue>> stores;
  for (uint32_t i = 1; i <= mKeyValues.size(); ++i)
    if (smart_ptr<I_KeyValue> store = mKeyValues.At(i)) stores.push_back(store);
  // Every commit walks the stores: the kernel faces come without a cast
  // searching each object's whole class tree.
  for (uint32_t i = 1; i <= mTables.size(); ++i)
    if (auto* table = StoresTableExOf(mTables.At(i).get()))
      for (uint32_t n = 1; n <= table->get_KeyValueCount(); ++n)
        if (smart_ptr<I_KeyValue> store = table->get_KeyValue(n)) stores.push_back(store);
  for (uint32_t i = 1; i <= mLinks.size(); ++i)
    if (auto* link = StoresLinkExOf(mLinks.At(i).get()))
      for (uint32_t n = 1; n <= link->get_KeyValueCount(); ++n)
        if (smart_ptr<I_KeyValue> store = link->get_KeyValue(n)) stores.push_back(store);
  return stores;
}

void Database_imp::CloseKeyValues_() {
  // A temporary store of the database lives for one open: its files go
  // now, or they would stay in the volume with nothing naming them, and its
  // name is free again. The others come back at the next open.
  std::vector<smart_ptr<I_KeyValue>> temporary;
  for (uint32_t i = 1; i <= mKeyValues.size(); ++i)
    if (I_KeyValueEx* face = KeyValueExOf(mKeyValues.At(i).get()); face && face->get_IsTemporary())
      temporary.push_back(mKeyValues.At(i));
  for (smart_ptr<I_KeyValue> const& store : temporary) {
    mKeyValues.Remove(store.get());
    if (I_KeyValueEx* face = KeyValueExOf(store.get())) {
      if (face->get_IsOpen()) face->Close();
      face->ThrowOut();
    }
  }
  // A binary link keeps files of its own beside its stores: both close, and
  // the link opens them again when the schema loads it.
  for (uint32_t i = 1; i <= mLinks.size(); ++i) {
    smart_ptr<I_Link> link = mLinks.At(i);
    auto* kernel = dynamic_cast<I_LinkEx*>(link.get());
    auto* files = link ? static_cast<I_Storage*>(link->QueryInterface(I_Storage::kInterfaceId)) : nullptr;
    if (kernel && files &&
        (kernel->get_Kind() == kLink_BinaryLink || kernel->get_Kind() == kLink_BinaryWithOrderLink))
      files->Close();
  }
  // Each store closes, also after one that could not write what it keeps;
  // the first failure is the one the caller hears of.
  std::exception_ptr failure;
  for (smart_ptr<I_KeyValue> const& store : AllKeyValues_())
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_IsOpen()) {
      try {
        face->Close();
      } catch (xException const&) {
        if (!failure) failure = std::current_exception();
      }
    }
  if (failure) std::rethrow_exception(failure);
}

void Database_imp::FlushKeyValues_() {
  for (smart_ptr<I_KeyValue> const& store : AllKeyValues_())
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_IsOpen()) face->Flush();
}

void Database_imp::CompactKeyValues_() {
  for (smart_ptr<I_KeyValue> const& store : AllKeyValues_())
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_IsOpen()) face->Compact();
}

}  // namespace tqr
