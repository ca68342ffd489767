// Finding schema objects again by position, name or identifier. No look-up
// throws for a missing object: it answers null and, in warnings mode, logs
// one warning naming the kind, what was asked for and the database.
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/schema/i_schema.h"

namespace tqr {
namespace {

uint32_t SystemLinks(smart_ptr<I_Schema> const& schema) {
  return schema ? schema->get_SystemLinkCount() : 0;
}

uint32_t SystemIndexes(smart_ptr<I_Schema> const& schema) {
  return schema ? schema->get_SystemIndexCount() : 0;
}

template <class Face>
smart_ptr<Face> Found(smart_ptr<Face> object, auto&& warn) {
  if (!object) warn();
  return object;
}

}  // namespace

// ---- counts ----

uint32_t Database_imp::get_IndexCount() const {
  StGlobalEngineLock lock;
  uint32_t const system = SystemIndexes(mSchema);
  return mIndexes.size() > system ? mIndexes.size() - system : 0;
}

uint32_t Database_imp::get_TableCount() const {
  StGlobalEngineLock lock;
  return mTables.size();
}

uint32_t Database_imp::get_LinkCount() const {
  StGlobalEngineLock lock;
  uint32_t const system = SystemLinks(mSchema);
  return mLinks.size() > system ? mLinks.size() - system : 0;
}

uint32_t Database_imp::get_KeyValueCount() const {
  StGlobalEngineLock lock;
  return mKeyValues.size();
}

uint32_t Database_imp::get_TypeCount() const {
  StGlobalEngineLock lock;
  return mTypes.size();
}

// ---- tables ----

I_Table* Database_imp::FindTable(const String& name) const {
  // A client's own temporary table is stored under the client's full name.
  // Any other name is looked up as it is, not copied.
  bool const clientTable = !name.isEmpty() && name.charAt(0) == u'#';
  smart_ptr<I_Table> table;
  if (clientTable)
    table = mTables.ByName(ClientTableName_(name));
  else if (!name.isEmpty())
    table = mTables.ByName(name);
  if (!table) WarnName_("Get Table", "table", name);
  return table.get();
}

I_Table* Database_imp::FindTable(uint32_t position) const {
  smart_ptr<I_Table> table = mTables.At(position);
  if (!table) WarnPosition_("Get Table", "No table with index ", position);
  return table.get();
}

smart_ptr<I_Table> Database_imp::get_Table(uint32_t position) const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Table>(FindTable(position));
}

smart_ptr<I_Table> Database_imp::get_Table(const String& name) const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Table>(FindTable(name));
}

smart_ptr<I_Table> Database_imp::GetTableByID(int32_t id) const {
  StGlobalEngineLock lock;
  return mTables.ByID(id);
}

// ---- links: system links come first and are left out ----

smart_ptr<I_Link> Database_imp::get_Link(uint32_t position) const {
  StGlobalEngineLock lock;
  uint64_t const at = uint64_t{SystemLinks(mSchema)} + position;
  smart_ptr<I_Link> link =
      position >= 1 && at <= mLinks.size() ? mLinks.At(static_cast<uint32_t>(at)) : nullptr;
  return Found(link, [&] { WarnPosition_("Get Link", "No link at ", position); });
}

smart_ptr<I_Link> Database_imp::get_Link(const String& name) const {
  StGlobalEngineLock lock;
  return mLinks.ByName(name);
}

smart_ptr<I_Link> Database_imp::GetLinkByID(int32_t id) const {
  StGlobalEngineLock lock;
  return Found(mLinks.ByID(id), [&] { WarnId_("Get Link", "link", id); });
}

// ---- key-values ----

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(uint32_t position) const {
  StGlobalEngineLock lock;
  return Found(mKeyValues.At(position), [&] { WarnPosition_("Get KeyValue", "No KeyValue at ", position); });
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(const String& name) const {
  StGlobalEngineLock lock;
  return Found(mKeyValues.ByName(name), [&] { WarnName_("Get KeyValue", "KeyValue", name); });
}

smart_ptr<I_KeyValue> Database_imp::GetKeyValueByID(int32_t id) const {
  StGlobalEngineLock lock;
  return Found(mKeyValues.ByID(id), [&] { WarnId_("GetKeyValueByID()", "KeyValue", id); });
}

// ---- user types ----

smart_ptr<I_Type> Database_imp::get_Type(uint32_t position) const {
  StGlobalEngineLock lock;
  return Found(mTypes.At(position), [&] { WarnPosition_("Get Type", "No type with index ", position); });
}

smart_ptr<I_Type> Database_imp::get_Type(const String& name) const {
  StGlobalEngineLock lock;
  return Found(mTypes.ByName(name), [&] { WarnName_("Get Type", "type", name); });
}

smart_ptr<I_Type> Database_imp::GetTypeByID(int32_t id) const {
  StGlobalEngineLock lock;
  return Found(mTypes.ByID(id), [&] { WarnId_("Get Type", "type", id); });
}

// ---- indexes: the schema's own come first and are left out by position ----

smart_ptr<I_Index> Database_imp::get_Index(uint32_t position) const {
  uint64_t const at = uint64_t{SystemIndexes(mSchema)} + position;
  smart_ptr<I_Index> index =
      position >= 1 && at <= mIndexes.size() ? mIndexes.At(static_cast<uint32_t>(at)) : nullptr;
  return Found(index, [&] { WarnPosition_("get_Index()", "No Index with index ", position); });
}

smart_ptr<I_Index> Database_imp::get_Index(const String& name) const {
  if (!name.isEmpty())
    for (uint32_t i = 1; i <= mIndexes.size(); ++i) {
      smart_ptr<I_Index> index = mIndexes.At(i);
      if (index && StringCompare(index->get_IndexFileName(), name, false) == 0) return index;
    }
  WarnName_("Get Index", "index", name);
  return nullptr;
}

// ---- index styles: names compared unit by unit ----

uint32_t Database_imp::get_IndexStyleCount() const {
  StGlobalEngineLock lock;
  return mIndexStyles.size();
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle_ByIndex(uint32_t position) const {
  StGlobalEngineLock lock;
  return Found(mIndexStyles.At(position),
               [&] { WarnPosition_("Get Index style", "No index style with index ", position); });
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(const String& name) const {
  StGlobalEngineLock lock;
  for (uint32_t i = 1; i <= mIndexStyles.size(); ++i) {
    smart_ptr<I_IndexStyle> style = mIndexStyles.At(i);
    if (SchemaObjectName(style.get()) == name) return style;
  }
  WarnName_("Get Index style", "index style", name);
  return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(int32_t id) const {
  StGlobalEngineLock lock;
  return Found(mIndexStyles.ByID(id), [&] { WarnId_("Get Index style", "index style", id); });
}

// ---- kernel-side kinds (no lock) ----

#define ZQ_LOOKUPS(Face, Collection, Get, GetByID, Category, Kind)                       \
  smart_ptr<Face> Database_imp::Get(uint32_t position) const {                           \
    return Found(Collection.At(position),                                                \
                 [&] { WarnPosition_(Category, "No " Kind " with index ", position); }); \
  }                                                                                      \
  smart_ptr<Face> Database_imp::Get(const String& name) const {                          \
    return Found(Collection.ByName(name), [&] { WarnName_(Category, Kind, name); });     \
  }                                                                                      \
  smart_ptr<Face> Database_imp::GetByID(int32_t id) const {                              \
    return Found(Collection.ByID(id), [&] { WarnId_(Category, Kind, id); });             \
  }

ZQ_LOOKUPS(Sequence, mSequences, get_Sequence, GetSequenceByID, "Get Sequence", "Sequence")
ZQ_LOOKUPS(I_StoredProcedure, mProcedures, get_Procedure, GetProcedureByID, "Get SP", "SP")
ZQ_LOOKUPS(I_Trigger, mTriggers, get_Trigger, GetTriggerByID, "Get Trigger", "trigger")
ZQ_LOOKUPS(I_View, mViews, get_View, GetViewByID, "Get View", "view")
ZQ_LOOKUPS(I_UDF_Aggr, mAggregates, get_UDF_Aggr, GetUDF_AggrByID, "Get UDF_Aggr", "UDF_Aggr")

#undef ZQ_LOOKUPS

// ---- renames ----

namespace {

// Enters the new name when the current one is empty or could be removed.
template <class Face>
void Rename(NameMap& names, Face* object, String const& current, String const& newName) {
  if (!object) return;
  if (current.isEmpty() || names.Remove(current)) names.Add(newName, object);
}

}  // namespace

void Database_imp::RenameUDF_Aggr(I_UDF_Aggr* aggregate, const String& newName) {
  Rename(mAggregateNames, aggregate, SchemaObjectName(aggregate), newName);
}

void Database_imp::RenameView(I_View* view, const String& newName) {
  Rename(mViewNames, view, SchemaObjectName(view), newName);
}

void Database_imp::RenameType(I_Type* type, const String& newName) {
  Rename(mTypeNames, type, SchemaObjectName(type), newName);
}

void Database_imp::RenameProcedure(I_StoredProcedure* procedure, const String& newName) {
  Rename(mProcedureNames, procedure, SchemaObjectName(procedure), newName);
}

void Database_imp::RenameSequence(Sequence* sequence, const String& newName) {
  Rename(mSequenceNames, sequence, SchemaObjectName(sequence), newName);
}

void Database_imp::RenameTable(I_Table* table, const String& newName) {
  Rename(mTableNames, table, SchemaObjectName(table), newName);
}

void Database_imp::RenameLink(I_Link* link, const String& newName) {
  if (!link) return;
  String const current = SchemaObjectName(link);
  if (!current.isEmpty()) mLinkNames.Remove(current);
  mLinkNames.Add(newName, link);
}

}  // namespace tqr
