#include "zkernel/sql/properties/small_object_properties.h"

#include <functional>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/objects/index_style.h"
#include "zkernel/catalog/objects/sequence.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr::zsql {
namespace {

// The variable's text when a defined variable has the name and is not NULL.
String NameThroughVariable(SqlEnvironment& environment, String const& name) {
  smart_ptr<I_ENode> variable = FindVariable(environment, name);
  if (!variable) return name;
  String const text = variable->get_String(0, -1);
  return variable->get_IsNull() ? name : text;
}

// The names as the statement means them: a constraint's, a sequence's and a
// type's may be given through variables.
std::pair<String, String> SmallObjectNames(SqlEnvironment& environment, ESmallObjectKind kind,
                                           String const& name, String const& second) {
  switch (kind) {
    case ESmallObjectKind::kConstraint:
      return {NameThroughVariable(environment, name), NameThroughVariable(environment, second)};
    case ESmallObjectKind::kSequence:
    case ESmallObjectKind::kType:
      return {NameThroughVariable(environment, name), second};
    default:
      return {name, second};
  }
}

smart_ptr<I_Unknown> FindSmallObject(I_DatabaseEx* database, ESmallObjectKind kind, String const& name,
                                     String const& second) {
  if (!database) throw xDBError(ERR_DB_NO_ACTIVE_DB);
  StWarningsModeSaver quiet(0);
  switch (kind) {
    case ESmallObjectKind::kTrigger:
      if (smart_ptr<I_Trigger> trigger = database->get_Trigger(name))
        return smart_ptr<I_Unknown>(trigger.get());
      throw xTriggerError(ERR_TRIGGER_NOT_FOUND, name.c_str());
    case ESmallObjectKind::kIndexStyle:
      if (smart_ptr<I_IndexStyle> style = database->get_IndexStyle(name))
        return smart_ptr<I_Unknown>(style.get());
      throw xIndexStyleError(ERR_INDEX_NOT_FOUND, name.c_str());
    case ESmallObjectKind::kIndex:
      if (smart_ptr<I_Index> index = database->get_Index(name)) return smart_ptr<I_Unknown>(index.get());
      throw xIndexError(ERR_INDEX_NOT_FOUND, name.c_str());
    case ESmallObjectKind::kConstraint: {
      String const& tableName = name;
      String const& constraintName = second;
      smart_ptr<I_Table> table = database->get_Table(tableName);
      if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, tableName.c_str());
      auto* owner = static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId));
      if (I_Constraint* constraint = owner ? owner->get_ConstraintByName(constraintName) : nullptr)
        return smart_ptr<I_Unknown>(constraint);
      throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, tableName.c_str(), constraintName.c_str());
    }
    case ESmallObjectKind::kSequence: {
      String const& sequenceName = name;
      if (smart_ptr<Sequence> sequence = database->get_Sequence(sequenceName))
        return smart_ptr<I_Unknown>(sequence.get());
      throw xSequenceError(ERR_SEQUENCE_NOT_FOUND, sequenceName.c_str());
    }
    case ESmallObjectKind::kType: {
      String const& typeName = name;
      if (smart_ptr<I_Type> type = database->get_Type(typeName)) return smart_ptr<I_Unknown>(type.get());
      throw xTypeError(ERR_TYPE_NOT_FOUND, typeName.c_str());
    }
  }
  return {};
}

smart_ptr<I_Unknown> ResolveSmallObject(SqlEnvironment& environment, ESmallObjectKind kind,
                                        String const& name, String const& second) {
  auto const [first, next] = SmallObjectNames(environment, kind, name, second);
  return FindSmallObject(dynamic_cast<I_DatabaseEx*>(environment.get_Database()), kind, first, next);
}

std::optional<FtsIndexCatalogRef> FullTextIndexOf(SqlEnvironment& environment, String const& name) {
  return FindFtsIndexCatalogRef(environment.get_Database(),
                                name.isEmpty() ? std::string() : std::string(name.getBufferUtf8()));
}

char const* SmallKindWord(ESmallObjectKind kind) {
  switch (kind) {
    case ESmallObjectKind::kTrigger:
      return "Trigger";
    case ESmallObjectKind::kIndexStyle:
      return "IndexStyle";
    case ESmallObjectKind::kIndex:
      return "Index";
    case ESmallObjectKind::kConstraint:
      return "Constraint";
    case ESmallObjectKind::kSequence:
      return "Sequence";
    case ESmallObjectKind::kType:
      return "Type";
  }
  return "";
}

void DumpSmallTarget(I_OStream& stream, ESmallObjectKind kind, String const& name, String const& second) {
  PrintNodeText(stream, SmallKindWord(kind));
  if (!name.isEmpty()) PrintNodeText(stream, name);
  if (kind == ESmallObjectKind::kConstraint && !second.isEmpty()) PrintNodeText(stream, second);
}

bool IsSmallBuiltIn(ESmallObjectKind kind, String const& name) {
  switch (kind) {
    case ESmallObjectKind::kTrigger:
      return Get_SysProperties_Trigger().Find(name) != nullptr;
    case ESmallObjectKind::kIndexStyle:
      return Get_SysProperties_IndexStyle().Find(name) != nullptr;
    case ESmallObjectKind::kIndex:
      return Get_SysProperties_Index().Find(name) != nullptr;
    case ESmallObjectKind::kConstraint:
      return Get_SysProperties_Constraint().Find(name) != nullptr;
    case ESmallObjectKind::kSequence:
      return Get_SysProperties_Sequence().Find(name) != nullptr;
    case ESmallObjectKind::kType:
      return Get_SysProperties_Type().Find(name) != nullptr;
  }
  return false;
}

int32_t IdentityOf(I_Unknown* object) {
  if (auto* identity = dynamic_cast<I_SchemaObjectIdentity*>(object)) return identity->get_ObjectID();
  if (auto* named = dynamic_cast<I_NamedSchemaObject*>(object)) return named->get_ID();
  return 0;
}

char const* TriggerObjectTypeText(int32_t type) {
  switch (type) {
    case kTriggeringObject_Unknown:
      return "Unknown";
    case kTriggeringObject_Table:
      return "Table";
    case kTriggeringObject_View:
      return "View";
    case kTriggeringObject_Database:
      return "Database";
    case kTriggeringObject_Link:
      return "Link";
    default:
      return "";
  }
}

String TriggerObjectNameText(I_Trigger& trigger) {
  switch (trigger.get_TriggeringObjectType()) {
    case kTriggeringObject_Unknown:
      return String("Unknown");
    case kTriggeringObject_Table: {
      smart_ptr<I_Table> table = trigger.get_Table();
      return table ? table->get_Name() : String();
    }
    case kTriggeringObject_View:
      return trigger.get_ViewName();
    case kTriggeringObject_Link:
      return trigger.get_LinkName();
    case kTriggeringObject_Database: {
      smart_ptr<I_Database> database = trigger.get_Database();
      return database ? database->get_Name() : String();
    }
  }
  return String();
}

char const* TypeCategoryText(I_Unknown* object) {
  auto* type = dynamic_cast<Type_Imp*>(object);
  if (!type) throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
  switch (type->get_Category()) {
    case vcIntegerType:
      return "vcIntegerType";
    case vcUIntegerType:
      return "vcUIntegerType";
    case vcRealType:
      return "vcRealType";
    case vcStringType:
      return "vcStringType";
    case vcDateType:
      return "vcDateType";
    case vcTimeType:
      return "vcTimeType";
    case vcDateTimeType:
      return "vcDateTimeType";
    case vcBinaryType:
      return "vcBinaryType";
    case vcCompositeType:
      return "vcCompositeType";
    case vcMoneyType:
      return "vcMoneyType";
    case vcEnumeratedType: {
      auto* enumerated =
          static_cast<I_Type_Enumerated*>(object->QueryInterface(I_Type_Enumerated::kInterfaceId));
      uint16_t const count = enumerated ? enumerated->get_MaxIdentCount() : 0;
      return count == 255 ? "vcEnumeratedType8" : count == 65535 ? "vcEnumeratedType16" : "vcEnumeratedType";
    }
    default:
      throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
  }
}

}  // namespace

String TriggerEventsText(uint16_t events) {
  static char const* const words[] = {"Insert ",    "Delete ",    "Update ",    "DB_StartUp ", "DB_Shutdown ",
                                      "DB_Logon ",  "DB_Logoff ", "DDL_Alter ", "DDL_Create ", "DDL_Drop ",
                                      "DDL_Grant ", "Link ",      "UnLink "};
  String text;
  for (uint32_t bit = 0; bit < std::size(words); ++bit)
    if (events & (1u << bit)) text += String(words[bit]);
  return text.isEmpty() ? String("Unknown") : text;
}

char const* TriggerTimeText(int32_t time) {
  switch (time) {
    case kTriggeredTime_Unknown:
      return "Unknown";
    case kTriggeredTime_Before:
      return "Before";
    case kTriggeredTime_After:
      return "After";
    case kTriggeredTime_InsteadOf:
      return "Instead of";
    default:
      return "";
  }
}

// ---- SET

Node_SetProperty_SmallObject::Node_SetProperty_SmallObject(ESmallObjectKind kind, String name, String second)
    : mKind(kind), mName(std::move(name)), mSecondName(std::move(second)) {}

Node_SetProperty_SmallObject::Node_SetProperty_SmallObject(Node_SetProperty_SmallObject const& other)
    : I_Unknown(other),
      Node_SetProperty(other),
      mKind(other.mKind),
      mName(other.mName),
      mSecondName(other.mSecondName) {}

void Node_SetProperty_SmallObject::DumpTarget(I_OStream& stream) {
  DumpSmallTarget(stream, mKind, mName, mSecondName);
}

void Node_SetProperty_SmallObject::PreprocessSql(SqlEnvironment& environment) {
  mFullText = mKind == ESmallObjectKind::kIndex && FullTextIndexOf(environment, mName);
  if (mFullText) {
    Node_SetProperty::PreprocessSql(environment);
    return;
  }
  mObject = ResolveSmallObject(environment, mKind, mName, mSecondName);
  TakeFaces(mObject.get(), false, false);
  if (!mStorable && mKind != ESmallObjectKind::kTrigger)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Set/Get properties of not schema-storable object");
  Node_SetProperty::PreprocessSql(environment);
  for (uint32_t i = 1; i <= mNameCount; ++i)
    if (IsSmallBuiltIn(mKind, NameAt(i))) CheckValueNotNull(i);
}

void Node_SetProperty_SmallObject::ApplyName(SqlEnvironment& environment, uint32_t index) {
  if (mFullText || IsSmallBuiltIn(mKind, NameAt(index)))
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
  SetStoredProperty(environment, index);
}

std::function<smart_ptr<I_Unknown>()> Node_SetProperty_SmallObject::TargetFinder(
    SqlEnvironment& environment) const {
  auto [first, next] = SmallObjectNames(environment, mKind, mName, mSecondName);
  return [database = smart_ptr<I_DatabaseEx>(dynamic_cast<I_DatabaseEx*>(environment.get_Database())),
          kind = mKind, first = std::move(first), next = std::move(next)] {
    try {
      return FindSmallObject(database.get(), kind, first, next);
    } catch (xException const&) {
      // None of the name is left: there is nothing to give the value back to.
      return smart_ptr<I_Unknown>();
    }
  };
}

// ---- GET

Node_GetProperty_SmallObject::Node_GetProperty_SmallObject(ESmallObjectKind kind, String name, String second)
    : mKind(kind), mName(std::move(name)), mSecondName(std::move(second)) {}

Node_GetProperty_SmallObject::Node_GetProperty_SmallObject(Node_GetProperty_SmallObject const& other)
    : I_Unknown(other),
      Node_GetProperty(other),
      mKind(other.mKind),
      mName(other.mName),
      mSecondName(other.mSecondName) {}

void Node_GetProperty_SmallObject::DumpTarget(I_OStream& stream) {
  DumpSmallTarget(stream, mKind, mName, mSecondName);
}

void Node_GetProperty_SmallObject::Resolve(SqlEnvironment& environment) {
  mFullText = mKind == ESmallObjectKind::kIndex ? FullTextIndexOf(environment, mName) : std::nullopt;
  if (mFullText) return;
  mObject = ResolveSmallObject(environment, mKind, mName, mSecondName);
  TakeFaces(mObject.get(), false, false);
  if (!mStorable && mKind != ESmallObjectKind::kTrigger)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Set/Get properties of not schema-storable object");
}

smart_ptr<I_ENode> Node_GetProperty_SmallObject::ValueOf(SqlEnvironment&, uint32_t index) {
  if (mFullText) return FullTextValue(NameAt(index));
  bool found = false;
  smart_ptr<I_ENode> value = BuiltInValue(NameAt(index), found);
  return found ? value : GetStoredProperty(index);
}

smart_ptr<I_ENode> Node_GetProperty_SmallObject::FullTextValue(String const& name) const {
  // A full-text index's names are compared exactly.
  auto is = [&name](char const* word) { return name == String(word); };
  FtsIndexCatalogRef const& index = *mFullText;
  if (is("Type")) return MakePropertyText("FTS");
  if (is("Fields")) return MakePropertyText(MakeFtsIndexFieldList(index));
  if (is("Analyzer")) return MakePropertyText(index.definition.analyzer.c_str());
  if (is("Language")) return MakePropertyText(index.definition.language.c_str());
  if (is("Valid")) return MakePropertyInteger(index.definition.needsRebuild ? 0 : 1);
  if (is("PropertyCount")) return MakePropertyInteger(0);
  return MakePropertyText(String());
}

smart_ptr<I_ENode> Node_GetProperty_SmallObject::BuiltInValue(String const& name, bool& found) const {
  found = true;
  I_Unknown* object = mObject.get();
  switch (mKind) {
    case ESmallObjectKind::kTrigger: {
      auto const* entry = Get_SysProperties_Trigger().Find(name);
      if (!entry) break;
      auto& trigger = *static_cast<I_Trigger*>(object->QueryInterface(I_Trigger::kInterfaceId));
      auto* own = dynamic_cast<Trigger*>(&trigger);
      using E = TriggerPropertyName;
      switch (entry->mDesc.mId) {
        case E::ID:
          return MakePropertyInteger(IdentityOf(object));
        case E::Enabled:
          return MakePropertyInteger(own ? own->get_Enabled() : trigger.get_IsActive());
        case E::Events:
          return MakePropertyText(TriggerEventsText(trigger.get_TriggeredEvents()));
        case E::ForEachRow:
          return MakePropertyInteger(trigger.get_IsForEachRow() ? 1 : 0);
        case E::ObjectName:
          return MakePropertyText(TriggerObjectNameText(trigger));
        case E::ObjectType:
          return MakePropertyText(TriggerObjectTypeText(trigger.get_TriggeringObjectType()));
        case E::Text:
          return MakePropertyText(own ? own->get_Text() : String());
        case E::Time:
          return MakePropertyText(TriggerTimeText(trigger.get_TriggeredTime()));
        case E::PropertyCount:
          return MakePropertyInteger(StoredPropertyCount());
      }
      break;
    }
    case ESmallObjectKind::kIndexStyle: {
      auto const* entry = Get_SysProperties_IndexStyle().Find(name);
      if (!entry) break;
      auto* style = dynamic_cast<IndexStyle*>(object);
      switch (entry->mDesc.mId) {
        case IndexStylePropertyName::ID:
          return MakePropertyInteger(style ? style->get_ID() : IdentityOf(object));
        case IndexStylePropertyName::Temporary:
          return MakePropertyInteger(style && style->get_IsTemporary() ? 1 : 0);
        case IndexStylePropertyName::PropertyCount:
          return MakePropertyInteger(StoredPropertyCount());
      }
      break;
    }
    case ESmallObjectKind::kIndex: {
      auto const* entry = Get_SysProperties_Index().Find(name);
      if (!entry) break;
      if (entry->mDesc.mId == IndexPropertyName::ID) return MakePropertyInteger(IdentityOf(object));
      return MakePropertyInteger(StoredPropertyCount());
    }
    case ESmallObjectKind::kConstraint:
      if (!Get_SysProperties_Constraint().Find(name)) break;
      return MakePropertyInteger(StoredPropertyCount());
    case ESmallObjectKind::kSequence: {
      auto const* entry = Get_SysProperties_Sequence().Find(name);
      if (!entry) break;
      auto* sequence = dynamic_cast<Sequence*>(object);
      switch (entry->mDesc.mId) {
        case SequencePropertyName::ID:
          return MakePropertyInteger(sequence ? sequence->get_ID() : 0);
        case SequencePropertyName::Temporary:
          return MakePropertyInteger(sequence && sequence->get_IsTemporary() ? 1 : 0);
        case SequencePropertyName::PropertyCount:
          return MakePropertyInteger(StoredPropertyCount());
      }
      break;
    }
    case ESmallObjectKind::kType: {
      auto const* entry = Get_SysProperties_Type().Find(name);
      if (!entry) break;
      auto* type = dynamic_cast<Type_Imp*>(object);
      switch (entry->mDesc.mId) {
        case TypePropertyName::ID:
          return MakePropertyInteger(IdentityOf(object));
        case TypePropertyName::Name:
          return MakePropertyText(type ? type->get_TypeName() : String());
        case TypePropertyName::Internal:
          return MakePropertyInteger(type ? type->get_Category() : 0);
        case TypePropertyName::Category:
          return MakePropertyText(TypeCategoryText(object));
        case TypePropertyName::PropertyCount:
          return MakePropertyInteger(StoredPropertyCount());
      }
      break;
    }
  }
  found = false;
  return {};
}

}  // namespace tqr::zsql
