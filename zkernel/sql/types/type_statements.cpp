#include "zkernel/sql/types/type_statements.h"

#include <optional>
#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/properties/kept_properties.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

String TypeTextOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

I_DatabaseEx& TypeDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a type statement without a database");
  return *database;
}

smart_ptr<I_Type> FindTypeQuietly(I_DatabaseEx& database, String const& name) {
  StWarningsModeSaver quiet(0);
  return database.get_Type(name);
}

std::vector<String> ListOf(ArrayOfStrings const* values) {
  std::vector<String> list;
  for (uint32_t i = 1; values && i <= values->get_Count(); ++i) list.push_back(values->get_ItemAt(i));
  return list;
}

smart_ptr<ArrayOfStrings> CopyOfValues(ArrayOfStrings const* values) {
  smart_ptr<ArrayOfStrings> copy(new ArrayOfStrings());
  for (uint32_t i = 1; values && i <= values->get_Count(); ++i) copy->Append(values->get_ItemAt(i));
  return copy;
}

String Joined(ArrayOfStrings const* values) {
  String text;
  for (uint32_t i = 1; values && i <= values->get_Count(); ++i) {
    if (i > 1) text += String(u", ");
    text += values->get_ItemAt(i);
  }
  return text;
}

String DecimalOf(uint32_t number) {
  String text;
  text.setULLong(number);
  return text;
}

Type_Enum* EnumFaceOf(I_Type* type) {
  return dynamic_cast<Type_Enum*>(type);
}

// A value name a type may take: valid, not earlier in the list, not one
// that `held` says the type already has.
template <class Held>
void CheckNewValues(ArrayOfStrings const& values, String const& typeName, Held held) {
  for (uint32_t i = 1; i <= values.get_Count(); ++i) {
    String const& value = values.get_ItemAt(i);
    if (!IsValidIdentifierName(value))
      throw xValueError(ERR_ENUM_VALUE_INVALID, value.c_str(), typeName.c_str());
    for (uint32_t earlier = 1; earlier < i; ++earlier)
      if (values.get_ItemAt(earlier) == value)
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, value.c_str());
    if (held(value)) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, value.c_str());
  }
}

// The catalogue's type object behind the face; every type of a database is one.
Type_Imp& KernelTypeOf(I_Type& type) {
  auto* kernelType = dynamic_cast<Type_Imp*>(&type);
  if (!kernelType) throw xTypeError(ERR_TYPE_WRONG_CATEGORY, type.get_TypeName().c_str());
  return *kernelType;
}

bool IsBaseLocale(String const& locale) {
  return locale.isEmpty() || locale == String(u"en");
}

// An enumeration as it stands, enough to make it again.
struct KeptEnum {
  String name;
  uint16_t maxCount = 0;
  std::vector<String> idents;
  std::vector<std::pair<String, std::vector<String>>> locales;
  KeptProperties properties;
};

std::optional<KeptEnum> KeepEnum(I_Type& type) {
  Type_Enum* values = EnumFaceOf(&type);
  if (!values) return std::nullopt;
  KeptEnum kept{type.get_TypeName(),
                values->get_MaxIdentCount(),
                values->get_IdentList(),
                {},
                KeepUserProperties(&type)};
  for (String const& locale : values->get_LocaleList())
    if (!IsBaseLocale(locale)) kept.locales.emplace_back(locale, values->get_LocaleIdentList(locale));
  return kept;
}

// A type statement that a function or a trigger ran inside another
// statement: when that one fails, `made` goes, then the enumerations in
// `old` come back as they were. Only enumerations are made by statements,
// so only they are kept.
void NoteTypeChange(I_DatabaseEx& database, smart_ptr<I_Type> made, std::vector<KeptEnum> old) {
  StStatementUndo::NoteSchemaChange(&database, [database = smart_ptr<I_DatabaseEx>(&database),
                                                made = std::move(made), old = std::move(old)] {
    StGlobalEngineLock lock;
    // By name: a later statement taken back first made again what it had
    // replaced, as a new object.
    smart_ptr<I_Type> current = made ? FindTypeQuietly(*database, made->get_TypeName()) : nullptr;
    // A field that a change kept since uses it (an ALTER TABLE): it stays.
    if (current) try {
        CheckTypeNotInUse(*current);
      } catch (xException const&) {
        current = nullptr;
      }
    if (current) database->DropType(current);
    for (KeptEnum const& kept : old) {
      if (FindTypeQuietly(*database, kept.name)) continue;
      smart_ptr<I_Type> back = database->CreateType(kept.name, vcEnumeratedType);
      Type_Enum* values = EnumFaceOf(back.get());
      if (!values) continue;
      values->put_MaxIdentCount(kept.maxCount);
      values->AddIdents(kept.idents);
      for (auto const& [locale, idents] : kept.locales) values->AddLocale(locale, idents);
      GiveUserProperties(back.get(), kept.properties);
    }
  });
}

// An ALTER TYPE that a function or a trigger ran inside another statement:
// when that one fails, the type now named `current` takes its old name and
// its old lists back (an enumeration's; `kept` holds none for another type).
void NoteAlteredType(I_DatabaseEx& database, String current, String old, std::optional<KeptEnum> kept) {
  StStatementUndo::NoteSchemaChange(
      &database, [database = smart_ptr<I_DatabaseEx>(&database), current = std::move(current),
                  old = std::move(old), kept = std::move(kept)] {
        StGlobalEngineLock lock;
        smart_ptr<I_Type> type = FindTypeQuietly(*database, current);
        if (!type) return;
        if (current != old) {
          if (FindTypeQuietly(*database, old)) return;
          KernelTypeOf(*type).put_TypeName(old);
        }
        Type_Enum* values = EnumFaceOf(type.get());
        if (!kept || !values) return;
        std::vector<EnumLocaleList> locales;
        for (auto const& [locale, idents] : kept->locales) locales.push_back(EnumLocaleList{locale, idents});
        values->PutBackIdents(kept->idents, std::move(locales));
      });
}

}  // namespace

// ---- CREATE TYPE

Node_Type_Create::Node_Type_Create(String name, bool orReplace, bool ifNotExists,
                                   smart_ptr<ENode_TypeDef> definition, String under)
    : mName(std::move(name)),
      mOrReplace(orReplace),
      mIfNotExists(ifNotExists),
      mDefinition(std::move(definition)),
      mUnder(std::move(under)) {}

smart_ptr<I_Node> Node_Type_Create::Clone() const {
  smart_ptr<ENode_TypeDef> definition;
  GetNodeCloneRegistries().CloneENode(definition, mDefinition.get());
  auto* copy = new Node_Type_Create(mName, mOrReplace, mIfNotExists, definition, mUnder);
  copy->mInstantiable = mInstantiable;
  copy->mFinal = mFinal;
  return copy;
}

void Node_Type_Create::Print(I_OStream& stream) {
  PrintNodeText(stream, "CreateType");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValue(stream, mOrReplace, "OrReplace");
  PrintNodeValue(stream, mIfNotExists, "IfExists");
  PrintNodeValue(stream, mInstantiable, "mInstantiable");
  PrintNodeValue(stream, mFinal, "mFinal");
  PrintParsedNode(stream, mDefinition.get());
  PrintNodeText(stream, mUnder);
  stream.IndentLeft();
}

void Node_Type_Create::PreprocessSql(SqlEnvironment& environment) {
  I_DatabaseEx& database = TypeDatabase(environment);
  mExisting = nullptr;
  mCreated = nullptr;
  if (mOrReplace || mIfNotExists) mExisting = FindTypeQuietly(database, mName);
  if (!mExisting) CheckTypeNameIsUnique(database, mName);
  if (!mDefinition || mDefinition->mEnumSize == 0)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
  mDefinition->mUserTypeName = mName;
  mDefinition->CheckEnum();
}

smart_ptr<I_Type> Node_Type_Create::BuildType(SqlEnvironment& environment, String const& name) const {
  I_DatabaseEx& database = TypeDatabase(environment);
  smart_ptr<I_Type> type = database.CreateType(name, vcEnumeratedType);
  try {
    Type_Enum* values = EnumFaceOf(type.get());
    if (!values) throw xTypeError(ERR_TYPE_WRONG_CATEGORY, name.c_str());
    values->put_MaxIdentCount(mDefinition->mEnumSize);
    values->AddIdents(ListOf(mDefinition->get_DefaultValues()));
    ArrayOfStrings const* locales = mDefinition->get_LocaleNames();
    for (uint32_t i = 1; locales && i <= locales->get_Count(); ++i)
      values->AddLocale(locales->get_ItemAt(i),
                        ListOf(mDefinition->get_LocalizedValues()->get_ItemAt(i).get()));
  } catch (...) {
    // Half a type is no type: it goes, and the failure is the statement's.
    database.DropType(type);
    throw;
  }
  return type;
}

void Node_Type_Create::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = TypeDatabase(environment);
  // Each run finds the type afresh: an earlier run may have made it.
  if (mOrReplace || mIfNotExists) mExisting = FindTypeQuietly(database, mName);
  if (mExisting && mIfNotExists) return;
  if (!mExisting) {
    mCreated = BuildType(environment, mName);
    NoteTypeChange(database, mCreated, {});
    environment.mQueryFlags |= kSchemaWasModified;
    return;
  }
  // OR REPLACE: the new type is whole before the old one goes.
  String spare = mName + String(u"_replacing");
  for (uint32_t n = 1; FindTypeQuietly(database, spare); ++n)
    spare = mName + String(u"_replacing") + DecimalOf(n);
  smart_ptr<I_Type> created = BuildType(environment, spare);
  std::vector<KeptEnum> replaced;
  if (std::optional<KeptEnum> kept = KeepEnum(*mExisting)) replaced.push_back(std::move(*kept));
  try {
    database.DropType(mExisting);
  } catch (...) {
    database.DropType(created);
    throw;
  }
  mExisting = nullptr;
  KernelTypeOf(*created).put_TypeName(mName);
  mCreated = created;
  NoteTypeChange(database, created, std::move(replaced));
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- ALTER TYPE actions

void Node_Alter_Type_Action::put_Type(smart_ptr<I_Type> type) {
  mType = std::move(type);
}

Type_Enum& Node_Alter_Type_Action::EnumOf() const {
  Type_Enum* values = EnumFaceOf(mType.get());
  if (!values) throw xTypeError(ERR_TYPE_WRONG_CATEGORY, mType ? mType->get_TypeName().c_str() : u"");
  return *values;
}

void Node_Alter_Type_Rename::Print(I_OStream& stream) {
  PrintNodeText(stream, "Type rename");
  stream.IndentRight();
  PrintNodeText(stream, mNewName);
  stream.IndentLeft();
}

void Node_Alter_Type_Rename::PreprocessSql(SqlEnvironment& environment) {
  CheckTypeNameIsUnique(TypeDatabase(environment), mNewName);
}

void Node_Alter_Type_Rename::Execute(SqlEnvironment&, Node_Explain*) {
  KernelTypeOf(*mType).put_TypeName(mNewName);
}

Node_Alter_Type_AddValues::Node_Alter_Type_AddValues(smart_ptr<ArrayOfStrings> values)
    : mValues(values ? std::move(values) : smart_ptr<ArrayOfStrings>(new ArrayOfStrings())),
      mLocales(new ArrayOfStrings()) {}

smart_ptr<I_Node> Node_Alter_Type_AddValues::Clone() const {
  auto* copy = new Node_Alter_Type_AddValues(CopyOfValues(mValues.get()));
  for (uint32_t i = 1; i <= mLocales->get_Count(); ++i)
    copy->AddLocale(mLocales->get_ItemAt(i), CopyOfValues(mLocaleValues.get_ItemAt(i).get()));
  return copy;
}

void Node_Alter_Type_AddValues::Print(I_OStream& stream) {
  PrintNodeText(stream, "AddAttribute");
  stream.IndentRight();
  PrintNodeText(stream, Joined(mValues.get()));
  for (uint32_t i = 1; i <= mLocales->get_Count(); ++i)
    PrintNodeText(stream,
                  mLocales->get_ItemAt(i) + String(u": ") + Joined(mLocaleValues.get_ItemAt(i).get()));
  stream.IndentLeft();
}

void Node_Alter_Type_AddValues::AddLocale(String const& locale, smart_ptr<ArrayOfStrings> values) {
  if (mLocales->FindIndex(locale) != 0)
    throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, locale.c_str(),
                     mType ? mType->get_TypeName().c_str() : u"");
  mLocales->Append(locale);
  mLocaleValues.AddItem(values ? std::move(values) : smart_ptr<ArrayOfStrings>(new ArrayOfStrings()));
}

void Node_Alter_Type_AddValues::put_Type(smart_ptr<I_Type> type) {
  Node_Alter_Type_Action::put_Type(std::move(type));
  EnumOf();
}

void Node_Alter_Type_AddValues::PreprocessSql(SqlEnvironment&) {
  Type_Enum& values = EnumOf();
  String const& typeName = mType->get_TypeName();
  CheckNewValues(*mValues, typeName, [&](String const& value) { return values.get_IdentAsLong(value) != 0; });
  std::vector<String> const existing = values.get_LocaleList();
  uint32_t const added = mValues->get_Count();
  for (uint32_t i = 1; i <= mLocales->get_Count(); ++i) {
    String const& locale = mLocales->get_ItemAt(i);
    ArrayOfStrings const& list = *mLocaleValues.get_ItemAt(i);
    bool const known = std::find(existing.begin(), existing.end(), locale) != existing.end();
    uint32_t const needed = known ? added : values.get_IdentCount() + added;
    if (list.get_Count() != needed)
      throw xTypeError(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, typeName.c_str(), locale.c_str(),
                       DecimalOf(needed).c_str());
    CheckNewValues(list, typeName, [&](String const& value) {
      return known && values.get_LocaleIdentAsLong(locale, value) != 0;
    });
  }
}

void Node_Alter_Type_AddValues::Execute(SqlEnvironment&, Node_Explain*) {
  Type_Enum& values = EnumOf();
  std::vector<String> const existing = values.get_LocaleList();
  values.AddIdents(ListOf(mValues.get()));
  for (uint32_t i = 1; i <= mLocales->get_Count(); ++i) {
    String const& locale = mLocales->get_ItemAt(i);
    ArrayOfStrings const& list = *mLocaleValues.get_ItemAt(i);
    if (std::find(existing.begin(), existing.end(), locale) == existing.end()) {
      values.AddLocale(locale, ListOf(&list));
      continue;
    }
    for (uint32_t j = 1; j <= list.get_Count(); ++j)
      values.ChangeLocaleIdent(locale, mValues->get_ItemAt(j), list.get_ItemAt(j));
  }
}

void Node_Alter_Type_Change::Print(I_OStream& stream) {
  PrintNodeText(stream, "Alter_Type_Change");
  stream.IndentRight();
  PrintNodeText(stream, mLocale);
  PrintNodeText(stream, mOld);
  PrintNodeText(stream, mNew);
  stream.IndentLeft();
}

void Node_Alter_Type_Change::PreprocessSql(SqlEnvironment&) {
  Type_Enum& values = EnumOf();
  if (!IsValidIdentifierName(mNew))
    throw xValueError(ERR_ENUM_VALUE_INVALID, mNew.c_str(), mType->get_TypeName().c_str());
  bool const base = IsBaseLocale(mLocale);
  auto held = [&](String const& value) {
    return (base ? values.get_IdentAsLong(value) : values.get_LocaleIdentAsLong(mLocale, value)) != 0;
  };
  if (held(mNew)) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, mNew.c_str());
  if (!held(mOld)) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mOld.c_str());
}

void Node_Alter_Type_Change::Execute(SqlEnvironment&, Node_Explain*) {
  if (IsBaseLocale(mLocale))
    EnumOf().ChangeIdent(mOld, mNew);
  else
    EnumOf().ChangeLocaleIdent(mLocale, mOld, mNew);
}

void Node_Alter_Type_Drop_Locale::Print(I_OStream& stream) {
  PrintNodeText(stream, "Alter_Type_Drop_Locale");
  stream.IndentRight();
  PrintNodeText(stream, mLocale);
  stream.IndentLeft();
}

void Node_Alter_Type_Drop_Locale::PreprocessSql(SqlEnvironment&) {
  EnumOf();
}

void Node_Alter_Type_Drop_Locale::Execute(SqlEnvironment&, Node_Explain*) {
  EnumOf().DropLocale(mLocale);
}

// ---- ALTER TYPE

smart_ptr<I_Node> Node_Alter_Type::Clone() const {
  smart_ptr<Node_Alter_Type_Action> action;
  GetNodeCloneRegistries().CloneParsedNode(action, mAction.get());
  return new Node_Alter_Type(mName, action);
}

void Node_Alter_Type::Print(I_OStream& stream) {
  PrintNodeText(stream, "Alter_Type");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintParsedNode(stream, mAction.get());
  stream.IndentLeft();
}

void Node_Alter_Type::PreprocessSql(SqlEnvironment& environment) {
  smart_ptr<I_Type> type = FindTypeQuietly(TypeDatabase(environment), mName);
  if (!type) throw xTypeError(ERR_TYPE_NOT_FOUND, mName.c_str());
  if (!mAction) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  mAction->put_Type(type);
  mAction->PreprocessSql(environment);
}

void Node_Alter_Type::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  I_DatabaseEx& database = TypeDatabase(environment);
  smart_ptr<I_Type> const type =
      StStatementUndo::TakesBackSchemaChanges() ? FindTypeQuietly(database, mName) : nullptr;
  std::optional<KeptEnum> kept = type ? KeepEnum(*type) : std::nullopt;
  String const before = type ? type->get_TypeName() : String();
  mAction->Execute(environment, explain);
  if (type) NoteAlteredType(database, type->get_TypeName(), before, std::move(kept));
  FlushAfterDefinition(&database);
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- DROP TYPE

void Node_Type_Drop::Print(I_OStream& stream) {
  PrintNodeText(stream, "DropType");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValue(stream, mIfExists, "IfExists");
  if (mBehaviour != 0) PrintNodeText(stream, mBehaviour == 1 ? "CASCADE" : "RESTRICT");
  stream.IndentLeft();
}

void Node_Type_Drop::PreprocessSql(SqlEnvironment& environment) {
  smart_ptr<I_Type> type = FindTypeQuietly(TypeDatabase(environment), mName);
  if (!type) {
    if (mIfExists) return;
    throw xTypeError(ERR_TYPE_NOT_FOUND, mName.c_str());
  }
  auto* kernelType = dynamic_cast<Type_Imp*>(type.get());
  uint32_t const category = kernelType ? static_cast<uint32_t>(kernelType->get_Category()) : 0;
  switch (category) {
    case vcUnknownType:
    case vcScalarType:
    case vcCompositeType:
    case vcEnumeratedType:
    case vcCollectionType:
      break;
    default:
      throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, mName.c_str());
  }
}

void Node_Type_Drop::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = TypeDatabase(environment);
  smart_ptr<I_Type> type = FindTypeQuietly(database, mName);
  if (!type) {
    if (mIfExists) return;
    throw xTypeError(ERR_TYPE_NOT_FOUND, mName.c_str());
  }
  auto* kernelType = dynamic_cast<Type_Imp*>(type.get());
  if (kernelType && mBehaviour != 0 && kernelType->get_DerivedTypeCount() != 0)
    throw xTypeError(ERR_TYPE_HAS_DESCENDANTS, mName.c_str());
  std::vector<KeptEnum> dropped;
  if (kernelType && mBehaviour == 0) {
    // Every derived type is checked before any of them goes.
    for (uint32_t i = 1; i <= kernelType->get_DerivedTypeCount(); ++i)
      CheckTypeNotInUse(*kernelType->get_DerivedType(i));
    while (kernelType->get_DerivedTypeCount() != 0) {
      smart_ptr<I_Type> derived(kernelType->get_DerivedType(1));
      if (std::optional<KeptEnum> kept = KeepEnum(*derived)) dropped.push_back(std::move(*kept));
      database.DropType(derived);
    }
  }
  if (std::optional<KeptEnum> kept = KeepEnum(*type)) dropped.push_back(std::move(*kept));
  database.DropType(type);
  NoteTypeChange(database, nullptr, std::move(dropped));
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- builders

smart_ptr<I_SqlNode> CreateNode_Type_Create(std::string const& name, bool orReplace, bool ifNotExists,
                                            smart_ptr<ENode_TypeDef> definition, std::string const& under,
                                            uint8_t instantiable, uint8_t final) {
  auto* node = new Node_Type_Create(TypeTextOf(name), orReplace, ifNotExists, std::move(definition),
                                    TypeTextOf(under));
  node->mInstantiable = instantiable;
  node->mFinal = final;
  return smart_ptr<I_SqlNode>(node);
}

smart_ptr<I_SqlNode> CreateNode_Alter_Type(std::string const& name,
                                           smart_ptr<Node_Alter_Type_Action> action) {
  return smart_ptr<I_SqlNode>(new Node_Alter_Type(TypeTextOf(name), std::move(action)));
}

smart_ptr<I_SqlNode> CreateNode_Type_Drop(std::string const& name, bool ifExists, int32_t behaviour) {
  return smart_ptr<I_SqlNode>(new Node_Type_Drop(TypeTextOf(name), ifExists, behaviour));
}

smart_ptr<Node_Alter_Type_Action> CreateNode_Alter_Type_Rename(std::string const& name) {
  return smart_ptr<Node_Alter_Type_Action>(new Node_Alter_Type_Rename(TypeTextOf(name)));
}

smart_ptr<Node_Alter_Type_AddValues> CreateNode_Alter_Type_AddValues(smart_ptr<ArrayOfStrings> values) {
  return smart_ptr<Node_Alter_Type_AddValues>(new Node_Alter_Type_AddValues(std::move(values)));
}

smart_ptr<Node_Alter_Type_Action> CreateNode_Alter_Type_Change(std::string const& locale,
                                                               std::string const& oldValue,
                                                               std::string const& newValue) {
  return smart_ptr<Node_Alter_Type_Action>(
      new Node_Alter_Type_Change(TypeTextOf(locale), TypeTextOf(oldValue), TypeTextOf(newValue)));
}

smart_ptr<Node_Alter_Type_Action> CreateNode_Alter_Type_Drop_Locale(std::string const& locale) {
  return smart_ptr<Node_Alter_Type_Action>(new Node_Alter_Type_Drop_Locale(TypeTextOf(locale)));
}

smart_ptr<ArrayOfStrings> NewTypeValueList() {
  return smart_ptr<ArrayOfStrings>(new ArrayOfStrings());
}

void AddTypeValue(ArrayOfStrings& list, std::string const& utf8) {
  list.Append(TypeTextOf(utf8));
}

}  // namespace tqr::zsql
