#include "zkernel/sql/show/show_objects.h"

#include <array>
#include <optional>
#include <span>
#include <string>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/show/show_faces.h"
#include "zkernel/sql/show/show_resolvers.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr::zsql {
namespace {

using K = ShowKind;

// ---- SHOW SEQUENCES

enum SequencesColumn : size_t {
  kSeqName,
  kSeqId,
  kSeqTemporary,
  kSeqCurrent,
  kSeqStart,
  kSeqIncrement,
  kSeqMin,
  kSeqMax,
  kSeqCycle,
  kSeqAutoDropped,
};

constexpr std::array<ShowColumn, 10> kSequencesLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_id", K::kLong},
    {u"fld_is_temporary", K::kBoolean},
    {u"fld_current_value", K::kLLong},
    {u"fld_start_value", K::kLLong},
    {u"fld_inc_value", K::kLLong},
    {u"fld_min_value", K::kLLong},
    {u"fld_max_value", K::kLLong},
    {u"fld_do_cycle", K::kBoolean},
    {u"fld_auto_dropped", K::kBoolean},
}};

// ---- SHOW KEYVALUES

enum KeyValuesColumn : size_t { kKvName, kKvId, kKvType, kKvOwner, kKvKeyStructure, kKvCompressed };

constexpr std::array<ShowColumn, 6> kKeyValuesLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_id", K::kLong},
    {u"fld_type", K::kString, 20},
    {u"fld_owner_name", K::kVarChar},
    {u"fld_keystructure", K::kVarChar, 0, true},
    {u"fld_compressed", K::kBoolean},
}};

// ---- SHOW LINKS

enum LinksColumn : size_t {
  kLnkId,
  kLnkName,
  kLnkKind,
  kLnkKeys,
  kLnkPtrs,
  kLnkLeftType,
  kLnkRightType,
  kLnkBranchCount,
  kLnkTemporary,
  kLnkOnDelete,
  kLnkOnUpdate,
  kLnkOwner,
  kLnkLinkedTables,
  kLnkCount,
};

constexpr std::array<ShowColumn, 14> kLinksLayout{{
    {u"fld_id", K::kLong},
    {u"fld_name", K::kVarChar},
    {u"fld_kind", K::kString, 10},
    {u"fld_keys", K::kVarChar},
    {u"fld_ptrs", K::kVarChar},
    {u"fld_left_type", K::kString, 10},
    {u"fld_right_type", K::kString, 10},
    {u"fld_branch_count", K::kUShort},
    {u"fld_temporary", K::kBoolean},
    {u"fld_ondelete", K::kString, 10},
    {u"fld_onupdate", K::kString, 10},
    {u"fld_link_owner", K::kVarChar},
    {u"fld_linked_tables", K::kVarChar},
    {u"fld_count", K::kULong},
}};

// By link kind and by deletion or update rule, from 0; null: the empty text.
constexpr std::array<char16_t const*, 4> kLinkKindTexts{u"ObjectPtr", u"ObjectsPtr", u"BinaryLink",
                                                        u"RdbLink"};
constexpr std::array<char16_t const*, 5> kLinkRuleTexts{nullptr, u"SetNull", u"Cascade", u"Restrict",
                                                        u"Default"};

// ---- SHOW STATUS

enum StatusColumn : size_t { kStsName, kStsValue, kStsLevel };

constexpr std::array<ShowColumn, 3> kStatusLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_value", K::kLLong},
    {u"fld_level", K::kUShort},
}};

template <size_t N>
String LinkTextAt(std::array<char16_t const*, N> const& texts, int64_t position) {
  if (position < 0 || static_cast<size_t>(position) >= N || !texts[static_cast<size_t>(position)])
    return String();
  return String(texts[static_cast<size_t>(position)]);
}

String CardinalityText(uint16_t type) {
  return type == 1 ? String(u"One") : type == 0 ? String(u"Many") : String();
}

void PutKeyValueRow(ShowRows& rows, I_KeyValue* store, char16_t const* type, String const& owner) {
  auto* kernel = dynamic_cast<I_KeyValueEx*>(store);
  if (!kernel) return;
  rows.NewRow();
  rows.PutText(kKvName, kernel->get_Name());
  rows.PutNumber(kKvId, kernel->get_ID());
  if (type) rows.PutText(kKvType, String(type));
  rows.PutText(kKvOwner, owner);
  if (smart_ptr<KeyStructure> structure = kernel->get_KeyStructure())
    rows.PutText(kKvKeyStructure, KeyStructureToString(*structure, true));
  rows.PutBool(kKvCompressed, kernel->get_Compressed());
  rows.AddRow();
}

void PutLinkRow(ShowRows& rows, I_Link* link) {
  I_LinkEx* kernel = LinkExOf(link);
  if (!kernel || IsSchemaLink(*kernel)) return;
  rows.NewRow();
  rows.PutNumber(kLnkId, kernel->get_ID());
  rows.PutText(kLnkName, kernel->get_LinkName());
  rows.PutText(kLnkKind, LinkTextAt(kLinkKindTexts, kernel->get_Kind()));
  if (I_Link2* two = ShowFaceOf<I_Link2>(link)) {
    rows.PutText(kLnkLeftType, CardinalityText(two->get_LeftType()));
    rows.PutText(kLnkRightType, CardinalityText(two->get_RightType()));
  }
  if (I_LinkOnValues* onValues = ShowFaceOf<I_LinkOnValues>(link)) {
    String keys, pointers;
    for (uint32_t i = 1; i <= onValues->get_FieldCount(); ++i) {
      if (smart_ptr<I_Field> key = onValues->get_KeyField(i)) keys += key->get_Name();
      keys += String(u" ");
      if (smart_ptr<I_Field> pointer = onValues->get_PtrField(i)) pointers += pointer->get_Name();
      pointers += String(u" ");
    }
    rows.PutText(kLnkKeys, keys);
    rows.PutText(kLnkPtrs, pointers);
  } else if (I_Field* field = ShowFaceOf<I_Field>(link)) {
    rows.PutText(kLnkKeys, String(u"RecID"));
    rows.PutText(kLnkPtrs, field->get_Name());
  }
  rows.PutNumber(kLnkBranchCount, kernel->get_BranchCount());
  rows.PutBool(kLnkTemporary, kernel->get_IsTemporary());
  rows.PutText(kLnkOnDelete, LinkTextAt(kLinkRuleTexts, kernel->get_OnDelete()));
  rows.PutText(kLnkOnUpdate, LinkTextAt(kLinkRuleTexts, kernel->get_OnUpdate()));
  if (smart_ptr<I_Table> owner = kernel->get_Owner()) rows.PutText(kLnkOwner, owner->get_Name());
  String tables;
  for (uint32_t branch = 1; branch <= kernel->get_BranchCount(); ++branch) {
    if (smart_ptr<I_Table> table = kernel->get_Table(branch)) tables += table->get_Name();
    tables += String(u" ");
  }
  rows.PutText(kLnkLinkedTables, tables);
  rows.PutNumber(kLnkCount, kernel->get_Count());
  rows.AddRow();
}

// The names and levels of a source's counters, by its kind.
std::span<Statistics::Statistics_Dict const> DescriptorsOf(Statistics const& source) {
  switch (source.GetKind()) {
    case kStatistics_Db:
      return Db_Statistics::sStatistics_Dict;
    case kStatistics_Table:
      return Table_Statistics::sStatistics_Dict;
    case kStatistics_Link:
      return Link_Statistics::sStatistics_Dict;
    case kStatistics_Field:
      return Field_Statistics::sStatistics_Dict;
    case kStatistics_Index:
      return Index_Statistics::sStatistics_Dict;
    case kStatistics_Server:
      return Server_Statistics::sStatistics_Dict;
    case kStatistics_Kernel:
      return Kernel_Statistics::sStatistics_Dict;
    default:
      return {};
  }
}

I_DatabaseEx& StatementDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xDBError(ERR_DB_NOT_FOUND, u"");
  return *database;
}

Statistics* FindStatisticsSource(SqlEnvironment& environment, Node_Show_Statistics::EKind kind,
                                 String const& name, String const& fieldName) {
  using N = Node_Show_Statistics;
  switch (kind) {
    case N::kDatabase: {
      if (name.isEmpty()) return StatementDatabase(environment).get_Statistics();
      auto* database =
          dynamic_cast<I_DatabaseEx*>(DatabaseManager::get_DatabaseManager()->get_Database(name.c_str()));
      if (!database) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name.c_str());
      return database->get_Statistics();
    }
    case N::kKernel:
      return &gKernelStatistics;
    case N::kServer:
      return &gServerStatistics;
    case N::kTable: {
      I_Table* table = StatementDatabase(environment).FindTable(name);
      auto* kernel = dynamic_cast<I_TableEx*>(table);
      if (!kernel) throw xTableError(ERR_TABLE_NOT_FOUND, name.c_str());
      return kernel->get_Statistics();
    }
    case N::kField: {
      auto* table = dynamic_cast<I_TableEx*>(StatementDatabase(environment).FindTable(name));
      auto* field = table ? dynamic_cast<I_FieldEx*>(table->FindField(fieldName)) : nullptr;
      if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, fieldName.c_str());
      return &field->get_Statistics();
    }
    case N::kLink: {
      smart_ptr<I_Link> link = StatementDatabase(environment).get_Link(name);
      I_LinkEx* kernel = link ? LinkExOf(link.get()) : nullptr;
      if (!kernel) throw xLinkError(ERR_LINK_NOT_FOUND, name.c_str());
      return kernel->get_Statistics();
    }
    case N::kIndex: {
      smart_ptr<I_Index> index = StatementDatabase(environment).get_Index(name);
      auto* kernel = dynamic_cast<Index_Imp*>(index.get());
      // A full-text index is the caller's to answer.
      return kernel ? &kernel->get_Statistics() : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void Node_Show_Sequences::PrintTitle(I_OStream& stream) {
  PrintTitleAndName(stream, "Show Sequences", mDatabaseName);
}

void Node_Show_Sequences::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kSequencesLayout, {mDatabaseName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  ShowRows rows = MakeRows(kSequencesLayout);
  for (uint32_t i = 1; i <= database.get_SequenceCount(); ++i) {
    smart_ptr<Sequence> sequence = database.get_Sequence(i);
    if (!sequence) continue;
    rows.NewRow();
    rows.PutText(kSeqName, sequence->get_Name());
    rows.PutNumber(kSeqId, sequence->get_ID());
    rows.PutBool(kSeqTemporary, sequence->get_IsTemporary());
    rows.PutNumber(kSeqCurrent, sequence->get_CurrentValue());
    rows.PutNumber(kSeqStart, sequence->get_StartValue());
    rows.PutNumber(kSeqIncrement, sequence->get_IncrementValue());
    rows.PutNumber(kSeqMin, sequence->get_MinValue());
    rows.PutNumber(kSeqMax, sequence->get_MaxValue());
    rows.PutBool(kSeqCycle, sequence->get_IsCycled());
    rows.PutBool(kSeqAutoDropped, sequence->get_IsAutoDropped());
    rows.AddRow();
  }
}

void Node_Show_KeyValues::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show KeyValues");
  stream.IndentRight();
  if (!mFirstName.isEmpty()) PrintNodeText(stream, mFirstName);
  if (!mDatabaseName.isEmpty()) PrintNodeText(stream, mDatabaseName);
  stream.IndentLeft();
}

void Node_Show_KeyValues::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kKeyValuesLayout, {mDatabaseName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  ShowRows rows = MakeRows(kKeyValuesLayout);
  for (uint32_t i = 1; i <= database.get_KeyValueCount(); ++i) {
    smart_ptr<I_KeyValue> store = database.get_KeyValue(i);
    auto* kernel = dynamic_cast<I_KeyValueEx*>(store.get());
    if (!kernel) continue;
    EKeyValueKind const kind = kernel->get_Kind();
    PutKeyValueRow(rows, store.get(),
                   kind == kKeyValue_Default   ? u"kKeyValueDefault"
                   : kind == kKeyValue_WithKey ? u"kKeyValueWithKey"
                                               : nullptr,
                   database.get_Name());
  }
  if (ArrayOfTables const* tables = database.get_Tables())
    for (uint32_t i = 1; i <= tables->get_Count(); ++i) {
      auto* table = dynamic_cast<I_TableEx*>(tables->get_ItemAt(i).get());
      for (uint32_t j = 1; table && j <= table->get_KeyValueCount(); ++j)
        PutKeyValueRow(rows, table->get_KeyValue(j).get(), u"kKeyValueForTable", table->get_Name());
    }
  if (ArrayOfLinks const* links = database.get_Links())
    for (uint32_t i = 1; i <= links->get_Count(); ++i) {
      I_LinkEx* link = LinkExOf(links->get_ItemAt(i).get());
      for (uint32_t j = 1; link && j <= link->get_KeyValueCount(); ++j)
        PutKeyValueRow(rows, link->get_KeyValue(j).get(), u"kKeyValueForLink", link->get_LinkName());
    }
}

void Node_Show_Links::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Links Show");
}

void Node_Show_Links::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kLinksLayout, {mDatabaseName, mTableName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  smart_ptr<I_Table> table;
  if (!mTableName.isEmpty()) table = ResolveShowTable(database, mTableName, environment);
  ShowRows rows = MakeRows(kLinksLayout);
  if (table) {
    auto* kernel = dynamic_cast<I_TableEx*>(table.get());
    for (uint32_t i = 1; kernel && i <= kernel->get_LinkCount(); ++i)
      PutLinkRow(rows, kernel->get_Link(i).get());
    return;
  }
  if (ArrayOfLinks const* links = database.get_Links())
    for (uint32_t i = 1; i <= links->get_Count(); ++i) PutLinkRow(rows, links->get_ItemAt(i).get());
}

void Node_Show_Statistics::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show statistics");
}

void Node_Show_Statistics::FindSource(SqlEnvironment& environment) {
  mExtraRows.clear();
  mSource = FindStatisticsSource(environment, mKind, mName, mFieldName);
  if (mSource || mKind != kIndex) return;
  std::string name;
  Utf16ToUtf8(std::u16string_view(mName.c_str(), static_cast<size_t>(mName.length())), name);
  std::optional<FtsIndexCatalogRef> fullText = FindFtsIndexCatalogRef(environment.get_Database(), name);
  if (!fullText) throw xIndexError(ERR_INDEX_NOT_FOUND, mName.c_str());
  mExtraRows.push_back({u"FTS VALID", fullText->definition.needsRebuild ? 0 : 1});
  mExtraRows.push_back({u"FTS FIELD COUNT", static_cast<int64_t>(fullText->definition.fieldIds.size())});
}

void Node_Show_Statistics::PrepareQuery(SqlEnvironment& environment) {
  FindSource(environment);
}

void Node_Show_Statistics::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  // Found again at each run: a statement prepared once may run after its
  // object went.
  FindSource(environment);
  ShowRows rows = MakeRows(kStatusLayout);
  for (ExtraRow const& extra : mExtraRows) {
    rows.NewRow();
    rows.PutText(kStsName, String(extra.mName));
    rows.PutNumber(kStsValue, extra.mValue);
    rows.PutNumber(kStsLevel, 0);
    rows.AddRow();
  }
  if (!mSource) return;
  std::span<Statistics::Statistics_Dict const> descriptors = DescriptorsOf(*mSource);
  for (uint32_t i = 0; i < descriptors.size() && i < mSource->get_Count(); ++i) {
    rows.NewRow();
    rows.PutText(kStsName, String(descriptors[i].name));
    rows.PutNumber(kStsValue, mSource->Get(i));
    rows.PutNumber(kStsLevel, descriptors[i].level);
    rows.AddRow();
  }
}

}  // namespace tqr::zsql
