#include "zkernel/sql/show/show_catalogue.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/show/show_faces.h"
#include "zkernel/sql/show/show_resolvers.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr::zsql {
namespace {

using K = ShowKind;

// ---- SHOW TABLES

enum TablesColumn : size_t {
  kTblType,
  kTblName,
  kTblId,
  kTblLocale,
  kTblEncoding,
  kTblFieldCount,
  kTblLinkCount,
  kTblRecordCount,
  kTblPhysicalCount,
  kTblText,
  kTblKind,
  kTblKindText,
  kTblStorageType,
  kTblEncrypted,
  kTblStructureEncrypted,
  kTblRequiresKey,
  kTblCustomProperties,
  kTblTriggerCount,
  kTblMethodCount,
  kTblUniqueCount,
  kTblCheckCount,
};

constexpr std::array<ShowColumn, 21> kTablesLayout{{
    {u"fld_type", K::kString, 20},
    {u"fld_name", K::kVarChar},
    {u"fld_id", K::kLong},
    {u"fld_locale", K::kVarChar},
    {u"fld_encoding", K::kString, 20},
    {u"fld_field_count", K::kULong},
    {u"fld_link_count", K::kULong},
    {u"fld_record_count", K::kULong},
    {u"fld_physicalrecord_count", K::kULong},
    {u"fld_text", K::kText, 256},
    {u"fld_kind", K::kShort},
    {u"fld_kind_str", K::kString, 20},
    {u"fld_storage_type", K::kString, 20},
    {u"fld_encrypted", K::kBoolean, 0, true},
    {u"fld_structure_encrypted", K::kBoolean, 0, true},
    {u"fld_requires_encryption_key", K::kBoolean, 0, true},
    {u"fld_custom_property_count", K::kULong, 0, true},
    {u"fld_trigger_count", K::kULong},
    {u"fld_method_count", K::kULong},
    {u"fld_unique_count", K::kULong},
    {u"fld_check_count", K::kULong},
}};

// By table kind and by storage type, from 0.
constexpr std::array<char16_t const*, 4> kTableKindTexts{u"USER", u"TMP", u"SYSTEM", u"INTERNAL_TMP"};
constexpr std::array<char16_t const*, 3> kStorageTypeTexts{u"DEFAULT", u"DISK", u"RAM"};

// ---- SHOW TRIGGERS

enum TriggersColumn : size_t {
  kTrgName,
  kTrgText,
  kTrgEnabled,
  kTrgForEachRow,
  kTrgTime,
  kTrgEvents,
  kTrgObjectType,
  kTrgObjectName,
  kTrgCustomProperties,
  kTrgId,
};

constexpr std::array<ShowColumn, 10> kTriggersLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_text", K::kText, 128},
    {u"fld_enabled", K::kBoolean},
    {u"fld_foreachrow", K::kBoolean},
    {u"fld_time", K::kString, 10},
    {u"fld_events", K::kString, 100},
    {u"fld_object_type", K::kString, 10},
    {u"fld_object_name", K::kVarChar},
    {u"fld_custom_property_count", K::kULong, 0, true},
    {u"fld_id", K::kLong},
}};

// By action time and by object type, from 0 (unknown).
constexpr std::array<char16_t const*, 4> kTriggerTimeTexts{u"Unknown", u"Before", u"After", u"InsteadOf"};
constexpr std::array<char16_t const*, 5> kTriggerObjectTexts{u"Unknown", u"Table", u"View", u"Database",
                                                             u"Link"};

struct EventText {
  uint16_t mBit;
  char16_t const* mText;
};

// In this order, with nothing between them.
constexpr std::array<EventText, 7> kTriggerEventTexts{{
    {kTriggerEvent_Insert, u"Insert"},
    {kTriggerEvent_Delete, u"Delete"},
    {kTriggerEvent_Update, u"Update"},
    {kTriggerEvent_Link, u"Link"},
    {kTriggerEvent_UnLink, u"Unlink"},
    {kTriggerEvent_DB_StartUp, u"DB_StartUp"},
    {kTriggerEvent_DB_Shutdown, u"DB_Shutdown"},
}};

// ---- SHOW TYPES

enum TypesColumn : size_t {
  kTypId,
  kTypBaseName,
  kTypDerivedIds,
  kTypCategory,
  kTypName,
  kTypInstantiable,
  kTypFinal,
  kTypDefault,
  kTypMaxChars,
  kTypSpecific,
};

constexpr std::array<ShowColumn, 10> kTypesLayout{{
    {u"fld_id", K::kLong},
    {u"fld_base_type_name", K::kString, 20, true},
    {u"fld_derived_types_id", K::kString, 20, true},
    {u"fld_category", K::kString, 20},
    {u"fld_name", K::kVarChar},
    {u"fld_instantiable", K::kBoolean, 0, true},
    {u"fld_final", K::kBoolean, 0, true},
    {u"fld_default_value", K::kVarChar},
    {u"fld_maxchars", K::kLong},
    {u"fld_specific_info", K::kText, 128},
}};

// By category, from 0; null: a category SHOW TYPES refuses.
constexpr std::array<char16_t const*, 14> kTypeCategoryTexts{
    nullptr,        u"zcIntegerType",  u"zcUIntegerType", u"zcRealType", u"zcStringType",    u"zcDateType",
    u"zcTimeType",  u"zcDateTimeType", u"zcBinaryType",   nullptr,       u"zcCompositeType", nullptr,
    u"zcMoneyType", nullptr,
};

template <size_t N>
String TextAt(std::array<char16_t const*, N> const& texts, int64_t position) {
  if (position < 0 || static_cast<size_t>(position) >= N || !texts[static_cast<size_t>(position)])
    return String();
  return String(texts[static_cast<size_t>(position)]);
}

// A "#" table of another connection is no business of this one.
bool IsListedTable(I_Table const& table) {
  String const& name = table.get_Name();
  if (name.isEmpty() || name[0] != u'#') return true;
  String own(name);
  return StripCurrentClientSuffix(own);
}

void PutTableRow(ShowRows& rows, I_Table& table) {
  auto* kernel = dynamic_cast<I_TableEx*>(&table);
  rows.PutText(kTblType, String(u"TABLE"));
  rows.PutText(kTblName, table.get_Name());
  if (auto* locale = static_cast<I_Localizable*>(table.QueryInterface(kIID_Localizable))) {
    char const* localeName = locale->get_LocaleName();
    rows.PutText(kTblLocale, String(localeName ? localeName : ""));
    rows.PutText(kTblEncoding, locale->get_StorageEncoding());
  }
  rows.PutNumber(kTblFieldCount, table.get_FieldCount());
  uint32_t methods = 0;
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = table.get_Field(i);
    if (field && field->get_IsMethod()) ++methods;
  }
  rows.PutNumber(kTblMethodCount, methods);
  if (kernel) {
    rows.PutNumber(kTblId, kernel->get_ID());
    rows.PutNumber(kTblLinkCount, kernel->get_LinkCount());
    rows.PutNumber(kTblRecordCount, kernel->get_RecordCount());
    rows.PutNumber(kTblPhysicalCount, kernel->get_PhysicalRecordCount());
    rows.PutNumber(kTblTriggerCount, kernel->get_TriggerCount());
    rows.PutText(kTblStorageType, TextAt(kStorageTypeTexts, kernel->get_StorageType()));
  }
  if (auto* own = dynamic_cast<Table*>(&table)) {
    rows.PutNumber(kTblKind, own->get_TableKind());
    rows.PutText(kTblKindText, TextAt(kTableKindTexts, own->get_TableKind()));
  }
  if (I_Encryptable* keyed = ShowFaceOf<I_Encryptable>(&table)) {
    rows.PutBool(kTblEncrypted, keyed->get_IsEncrypted());
    rows.PutBool(kTblStructureEncrypted, keyed->get_IsStructureEncrypted());
    rows.PutBool(kTblRequiresKey, keyed->RequiresEncryptionKey());
  }
  uint32_t unique = 0, checks = 0;
  auto* constraints = dynamic_cast<I_Constrainable*>(&table);
  for (uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = constraints->get_ConstraintAt(i);
    if (!constraint) continue;
    if (constraint->get_Kind() == kConstraint_Unique) ++unique;
    if (constraint->get_Kind() == kConstraint_Check) ++checks;
  }
  if (std::optional<uint32_t> custom = CustomPropertyCount(&table))
    rows.PutNumber(kTblCustomProperties, *custom);
  rows.PutNumber(kTblUniqueCount, unique);
  rows.PutNumber(kTblCheckCount, checks);
}

// A view that can no longer run keeps its row with no columns, so that one
// stale view does not hide every table. Listed while a view's query is read
// (directly or by a routine it calls), a view counts none either: opening it
// may read that view again, which lists it again, without end.
uint32_t ShownViewColumnCount(SqlEnvironment& environment, I_View& view) {
  return ViewIsOpening() ? 0 : ViewColumnCount(environment, view);
}

void PutViewRow(ShowRows& rows, SqlEnvironment& environment, I_View& view) {
  rows.PutText(kTblType, String(u"VIEW"));
  rows.PutText(kTblName, view.get_Name());
  rows.PutNumber(kTblId, view.get_ID());
  rows.PutNumber(kTblFieldCount, ShownViewColumnCount(environment, view));
  rows.PutText(kTblText, view.get_Text());
  rows.PutNumber(kTblTriggerCount, view.get_TriggerCount());
  if (std::optional<uint32_t> custom = CustomPropertyCount(&view))
    rows.PutNumber(kTblCustomProperties, *custom);
  rows.PutNumber(kTblMethodCount, 0);
}

String EventsText(uint16_t events) {
  String text;
  for (EventText const& event : kTriggerEventTexts)
    if (events & event.mBit) text += String(event.mText);
  return text;
}

String TriggerObjectName(I_Trigger& trigger) {
  switch (trigger.get_TriggeringObjectType()) {
    case kTriggeringObject_Table: {
      smart_ptr<I_Table> table = trigger.get_Table();
      return table ? table->get_Name() : String();
    }
    case kTriggeringObject_View:
      return trigger.get_ViewName();
    case kTriggeringObject_Database: {
      smart_ptr<I_Database> database = trigger.get_Database();
      return database ? database->get_Name() : String();
    }
    case kTriggeringObject_Link:
      return trigger.get_LinkName();
    default:
      return String(u"Unknown");
  }
}

// The identifiers in order: "('a','b')"; empty without identifiers.
String IdentListText(std::vector<String> const& idents) {
  String text;
  for (size_t i = 0; i < idents.size(); ++i) {
    text += String(i == 0 ? u"('" : u"','");
    text += idents[i];
  }
  if (!text.isEmpty()) text += String(u"')");
  return text;
}

// The identifiers, then ", 'locale':('x','y')" per locale the type names its
// identifiers in; the empty text without identifiers.
String EnumerationText(I_Type_Enumerated& enumeration) {
  std::vector<String> idents;
  for (uint16_t i = 1;; ++i) {
    String const& ident = enumeration.get_IdentAsString(i);
    if (ident.isEmpty()) break;
    idents.push_back(ident);
  }
  String text = IdentListText(idents);
  auto* own = dynamic_cast<Type_Enum*>(&enumeration);
  if (text.isEmpty() || !own) return text;
  for (String const& locale : own->get_LocaleList()) {
    text += String(u", '");
    text += locale;
    text += String(u"':");
    text += IdentListText(own->get_LocaleIdentList(locale));
  }
  return text;
}

}  // namespace

void Node_Show_Tables::PrintTitle(I_OStream& stream) {
  PrintTitleAndName(stream, "Show tables", mDatabaseName);
}

void Node_Show_Tables::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kTablesLayout, {mDatabaseName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  ShowRows rows = MakeRows(kTablesLayout);
  I_Table const* result = get_ResultTable();
  for (uint32_t i = 1; i <= database.get_TableCount(); ++i) {
    smart_ptr<I_Table> table = database.get_Table(i);
    // This statement's own result is no table of the user's.
    if (!table || table.get() == result || !IsListedTable(*table)) continue;
    rows.NewRow();
    PutTableRow(rows, *table);
    rows.AddRow();
  }
  for (uint32_t i = 1; i <= database.get_ViewCount(); ++i) {
    smart_ptr<I_View> view = database.get_View(i);
    if (!view) continue;
    rows.NewRow();
    PutViewRow(rows, environment, *view);
    rows.AddRow();
  }
}

void Node_Show_Triggers::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Triggers Show");
}

void Node_Show_Triggers::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kTriggersLayout, {mDatabaseName, mObjectName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  if (!mObjectName.isEmpty()) {
    StWarningsModeSaver quiet(0);
    ResolveShowTableOrView(environment, mObjectName, database, table, view);
    if (!table && !view)
      throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, ResolveShowName(environment, mObjectName).c_str());
  }
  ShowRows rows = MakeRows(kTriggersLayout);
  for (uint32_t i = 1; i <= database.get_TriggerCount(); ++i) {
    smart_ptr<I_Trigger> trigger = database.get_Trigger(i);
    if (!trigger) continue;
    if (table && trigger->get_Table().get() != table.get()) continue;
    if (view && (trigger->get_TriggeringObjectType() != kTriggeringObject_View ||
                 trigger->get_ViewName().compare(view->get_Name()) != 0))
      continue;
    auto* own = dynamic_cast<Trigger*>(trigger.get());
    rows.NewRow();
    rows.PutText(kTrgName, trigger->get_Name());
    if (own) {
      rows.PutText(kTrgText, own->get_Text());
      rows.PutBool(kTrgEnabled, own->get_Enabled());
      rows.PutNumber(kTrgId, own->get_ObjectID());
    }
    rows.PutBool(kTrgForEachRow, trigger->get_IsForEachRow());
    if (std::optional<uint32_t> custom = CustomPropertyCount(trigger.get()))
      rows.PutNumber(kTrgCustomProperties, *custom);
    rows.PutText(kTrgTime, TextAt(kTriggerTimeTexts, trigger->get_TriggeredTime()));
    if (TextAt(kTriggerTimeTexts, trigger->get_TriggeredTime()).isEmpty())
      rows.PutText(kTrgTime, String(kTriggerTimeTexts[0]));
    rows.PutText(kTrgEvents, EventsText(trigger->get_TriggeredEvents()));
    String objectType = TextAt(kTriggerObjectTexts, trigger->get_TriggeringObjectType());
    rows.PutText(kTrgObjectType, objectType.isEmpty() ? String(kTriggerObjectTexts[0]) : objectType);
    rows.PutText(kTrgObjectName, TriggerObjectName(*trigger));
    rows.AddRow();
  }
}

void Node_Show_Types::PrintTitle(I_OStream& stream) {
  PrintTitleAndName(stream, "Show tables", mDatabaseName);
}

void Node_Show_Types::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kTypesLayout, {mDatabaseName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  ShowRows rows = MakeRows(kTypesLayout);
  for (uint32_t i = 1; i <= database.get_TypeCount(); ++i) {
    smart_ptr<I_Type> type = database.get_Type(i);
    auto* own = dynamic_cast<Type_Imp*>(type.get());
    if (!own) continue;
    rows.NewRow();
    rows.PutNumber(kTypId, own->get_ID());
    if (smart_ptr<I_Type> base = own->get_BaseType()) rows.PutText(kTypBaseName, base->get_TypeName());
    String derived;
    for (uint32_t j = 1; j <= own->get_DerivedTypeCount(); ++j) {
      auto* child = dynamic_cast<Type_Imp*>(own->get_DerivedType(j));
      if (j > 1) derived += String(u",");
      if (child) derived << child->get_ID();
    }
    if (!derived.isEmpty()) rows.PutText(kTypDerivedIds, derived);
    uint32_t const category = own->get_Category();
    if (category == vcEnumeratedType) {
      I_Type_Enumerated* enumeration = ShowFaceOf<I_Type_Enumerated>(type.get());
      uint16_t const limit = enumeration ? enumeration->get_MaxIdentCount() : 0;
      rows.PutText(kTypCategory, String(limit == 255     ? u"zcEnumeratedType8"
                                        : limit == 65535 ? u"zcEnumeratedType16"
                                                         : u"zcEnumeratedType"));
      if (enumeration) rows.PutText(kTypSpecific, EnumerationText(*enumeration));
    } else {
      String const text = TextAt(kTypeCategoryTexts, category);
      if (text.isEmpty()) throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY, u"");
      rows.PutText(kTypCategory, text);
    }
    rows.PutText(kTypName, own->get_TypeName());
    rows.PutBool(kTypInstantiable, own->get_IsInstantiable());
    rows.PutBool(kTypFinal, own->get_IsFinal());
    rows.PutText(kTypDefault, own->get_DefaultValue());
    rows.PutNumber(kTypMaxChars, static_cast<int32_t>(own->get_MaxChars()));
    rows.AddRow();
  }
}

}  // namespace tqr::zsql
