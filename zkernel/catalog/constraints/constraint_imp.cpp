#include "zkernel/catalog/constraints/constraint_imp.h"

#include <algorithm>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/text/patterns/deterministic_level.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

I_TableEx* TableExOf(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

// The warning about a calculated field whose value may change for the same
// record: false when none applies. `node` receives the method's node text.
bool CalculatedFieldWarning(I_FieldEx* field, String const& constraintName, String& text, String& node) {
  if (!field || !field->get_IsMethod()) return false;
  smart_ptr<I_Method> method = field->get_Method();
  if (!method) return false;
  const int32_t level = method->get_DeterministicLevel();
  if (level >= kDeterministic_Immutable) return false;
  I_Table* table = field->get_TablePtr();
  text = String(u"Calculated field ");
  if (table) text += table->get_Name();
  text += u".";
  text += field->get_Name();
  text += u" should not be part of constraint ";
  text += constraintName;
  text += u" because its deterministic level '";
  if (char const* name = DeterministicLevel2String(level)) text += name;
  text += u"' less than 'Immutable'\n";
  node = method->get_DeterministicNodeText(3);
  return true;
}

bool DiagnoseField(I_FieldEx* field, String const& constraintName, I_OStream* stream) {
  String text;
  String node;
  if (CalculatedFieldWarning(field, constraintName, text, node)) {
    stream->put(u"\t WARNING: ").put(text.c_str());
    if (!node.isEmpty()) stream->put(u"\t See node: ").put(node.c_str()).put(u"\n");
  }
  return true;
}

char16_t const* PrefixOf(EConstraintKind kind) {
  switch (kind) {
    case kConstraint_PrimaryKey:
      return u"PK_";
    case kConstraint_Unique:
      return u"U_";
    case kConstraint_Check:
      return u"CK_";
    case kConstraint_ForeignKey:
      return u"FK_";
    case kConstraint_Index:
      return u"I_";
    default:
      throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"MakeUniqueConstraintName", u"inConstraint");
  }
}

template <class Call>
void CallFor(I_Set const& positions, std::deque<smart_ptr<I_Constraint>> const& constraints, Call call) {
  std::vector<uint32_t> ordered;
  smart_ptr<I_SetIterator> it = positions.MakeNewIterator();
  for (bool more = it->First(); more; more = it->Next()) ordered.push_back(**it);
  std::sort(ordered.begin(), ordered.end());
  for (uint32_t position : ordered)
    if (position >= 1 && position <= constraints.size()) call(*constraints[position - 1]);
}

}  // namespace

// ---- Constraint_Imp

INTERFACE_ITEM const* Constraint_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Constraint::kInterfaceId, FaceOffset<I_Constraint>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {0, 0}};
  return kTable;
}

bool Constraint_Imp::Diagnose(I_OStream* stream, uint32_t level, Node_Explain*) {
  constexpr uint32_t kVeryHigh = 4;
  if (level < kVeryHigh || !stream) return true;
  String title(u"Constraint: ");
  title += mName;
  DiagnoseReport report(smart_ptr<I_OStream>(stream), static_cast<int32_t>(level), 3, title);
  const bool sound = DiagnoseFields(stream);
  report.mResult = sound ? 1 : 0;
  return sound;
}

void Constraint_Imp::put_Name(String const& name) {
  put_Name(name.c_str());
}

void Constraint_Imp::put_Name(char16_t const* name) {
  ThrowIfSchemaReadOnly();
  TakeName(String(name ? name : u""));
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if (get_IsStored() && get_IsPersistent())
    WriteSchemaString(kConstraintProp_Name, mName);
  else
    CountSchemaChange();
}

void Constraint_Imp::TakeName(String name) {
  I_Constrainable* const list = MoveRegisteredName(name);
  mName = std::move(name);
  if (list) list->ConstraintRenamed();
}

I_Constrainable* Constraint_Imp::MoveRegisteredName(String const& to) const {
  I_TableEx* table = OwnerTable();
  auto* list =
      table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId)) : nullptr;
  if (!list || list->get_ConstraintByName(mName) != this) return nullptr;
  // An unnamed or unlisted constraint holds no name yet: the table registers
  // the name when it lists the constraint.
  if (mName.isEmpty()) return list;
  if (mName.caseCompare(to) != 0 && !list->get_IsConstraintNameFree(to))
    throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, to.c_str());
  I_DatabaseEx* database = table->get_DatabaseEx();
  ConstraintNames* names = database ? database->get_ConstraintNames() : nullptr;
  if (!names || !names->get_IsHeldBy(mName, table)) return list;
  if (to.isEmpty())
    names->Unregister(mName, table);
  else
    names->Rename(mName, to, table);
  return list;
}

void Constraint_Imp::StoreDefinition() {
  if (!get_IsPersistent()) {
    CountSchemaChange();
    return;
  }
  WriteSchemaString(kConstraintProp_Name, mName);
  WriteSchemaInt(kConstraintProp_Kind, get_Kind());
  WriteSchemaInt(kConstraintProp_Level, mLevel);
  StoreOwnDefinition();
}

// ---- Constraint_Imp_1

Constraint_Imp_1::Constraint_Imp_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary)
    : Constraint_Imp(std::move(name), level, temporary), mField(field) {
  WarnCalculatedFieldInConstraint(field, get_Name());
}

I_FieldEx* Constraint_Imp_1::get_Field(uint16_t position) const {
  return position == 1 ? mField.get() : nullptr;
}

void Constraint_Imp_1::put_Field(uint16_t position, I_FieldEx* field) {
  if (position == 1) mField = smart_ptr<I_FieldEx>(field);
}

bool Constraint_Imp_1::UsesField(I_Field const* field) const {
  return field && static_cast<I_Field const*>(mField.get()) == field;
}

I_Index* Constraint_Imp_1::get_Index() const {
  if (!mField) return nullptr;
  smart_ptr<I_FldStorage> storage = mField->get_Storage();
  return storage ? storage->get_Index(false) : nullptr;
}

I_TableEx* Constraint_Imp_1::Table() const {
  return mField ? TableExOf(mField->get_TablePtr()) : nullptr;
}

String Constraint_Imp_1::TableName() const {
  I_Table* table = mField ? mField->get_TablePtr() : nullptr;
  return table ? table->get_Name() : String();
}

String Constraint_Imp_1::QualifiedFieldName() const {
  String text = TableName();
  text += u".";
  if (mField) text += mField->get_Name();
  return text;
}

void Constraint_Imp_1::StoreOwnDefinition() {
  if (mField) WriteSchemaInt(kConstraintProp_FieldID, mField->get_ID());
}

bool Constraint_Imp_1::DiagnoseFields(I_OStream* stream) {
  return DiagnoseField(mField.get(), get_Name(), stream);
}

// ---- Constraint_Imp_N

Constraint_Imp_N::Constraint_Imp_N(String name, EConstraintLevel level,
                                   std::vector<smart_ptr<I_FieldEx>> fields, bool temporary)
    : Constraint_Imp(std::move(name), level, temporary), mFields(std::move(fields)) {
  for (auto const& field : mFields) WarnCalculatedFieldInConstraint(field.get(), get_Name());
}

I_TableEx* Constraint_Imp_N::OwnerTable() const {
  return mFields.empty() || !mFields.front() ? nullptr : TableExOf(mFields.front()->get_TablePtr());
}

I_FieldEx* Constraint_Imp_N::get_Field(uint16_t position) const {
  return position >= 1 && position <= mFields.size() ? mFields[position - 1u].get() : nullptr;
}

void Constraint_Imp_N::put_Field(uint16_t position, I_FieldEx* field) {
  if (position >= 1 && position <= mFields.size()) mFields[position - 1u] = smart_ptr<I_FieldEx>(field);
}

bool Constraint_Imp_N::UsesField(I_Field const* field) const {
  if (mFields.empty()) return true;
  return std::any_of(mFields.begin(), mFields.end(),
                     [field](smart_ptr<I_FieldEx> const& own) { return own.get() == field; });
}

bool Constraint_Imp_N::DiagnoseFields(I_OStream* stream) {
  for (auto const& field : mFields)
    if (!DiagnoseField(field.get(), get_Name(), stream)) return false;
  return true;
}

// ---- DependableFromLink

void DependableFromLink::AddDependentLink(smart_ptr<I_ReferentialLink> link) {
  if (mLinks.empty()) mLinks.reserve(10);
  mLinks.push_back(std::move(link));
}

void DependableFromLink::RemoveDependentLink(I_ReferentialLink const* link) {
  auto found = std::find_if(mLinks.begin(), mLinks.end(),
                            [link](smart_ptr<I_ReferentialLink> const& own) { return own.get() == link; });
  if (found != mLinks.end()) mLinks.erase(found);
  if (mLinks.empty()) mLinks.shrink_to_fit();
}

String DependableFromLink::KeyTableName() const {
  return mTable ? mTable->get_Name() : String();
}

void DependableFromLink::CheckUpdateAllowed(uint32_t recID) {
  for (auto const& link : mLinks)
    if (!link->IsUpdateAllowedFor(mTable, recID))
      throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, KeyTableName().c_str(),
                             link->get_LinkName().c_str());
}

void DependableFromLink::CheckDeletionAllowed(uint32_t recID) {
  for (auto const& link : mLinks)
    if (!link->IsDeletionAllowedFor(mTable, recID))
      throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, KeyTableName().c_str(),
                             link->get_LinkName().c_str());
}

void DependableFromLink::CascadeUpdateLinks(uint32_t recID) {
  // A link may leave the list while it acts: walk a copy.
  std::vector<smart_ptr<I_ReferentialLink>> links = mLinks;
  for (auto const& link : links) link->UpdateLinkedRecords(recID, mTable);
}

void DependableFromLink::CascadeDeleteLinks(uint32_t recID) {
  std::vector<smart_ptr<I_ReferentialLink>> links = mLinks;
  for (auto const& link : links) link->DeleteLinkedRecords(recID, mTable);
}

void DependableFromLink::RefuseIfReferenced(String const& constraintName) const {
  if (mLinks.empty()) return;
  String names;
  for (auto const& link : mLinks) {
    if (!names.isEmpty()) names += u", ";
    names += link->get_LinkName();
  }
  throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY, constraintName.c_str(),
                         KeyTableName().c_str(), names.c_str());
}

// ---- free functions

void WarnCalculatedFieldInConstraint(I_FieldEx* field, String const& constraintName) {
  if (gWarningsMode.Get() == 0) return;
  String text;
  String node;
  if (!CalculatedFieldWarning(field, constraintName, text, node)) return;
  if (!node.isEmpty()) {
    text += u". See node: ";
    text += node;
    text += u"\n";
  }
  LogWarning("Constraint warning", text.c_str(), true);
}

smart_ptr<I_Constraint> FindConstraintByName(std::deque<smart_ptr<I_Constraint>> const& constraints,
                                             String const& name, uint32_t* position) {
  for (size_t i = 0; i < constraints.size(); ++i) {
    if (constraints[i]->get_Name().caseCompare(name) != 0) continue;
    if (position) *position = static_cast<uint32_t>(i + 1);
    return constraints[i];
  }
  return {};
}

String GeneratedConstraintName(EConstraintKind kind, String const& tableName, String const& fieldsPart) {
  String name(PrefixOf(kind));
  name += tableName;
  name += u"_";
  name += fieldsPart;
  return name;
}

String MakeUniqueConstraintName(String const& fieldsPart, EConstraintKind kind, I_Constrainable& table) {
  auto* named = static_cast<I_Table*>(table.QueryInterface(I_Table::kInterfaceId));
  String const first = GeneratedConstraintName(kind, named ? named->get_Name() : String(), fieldsPart);
  String candidate = first;
  for (uint64_t number = 1; !table.get_IsConstraintNameFree(candidate); ++number) {
    String suffix;
    suffix.setULLong(number);
    candidate = first;
    candidate += suffix;
  }
  return candidate;
}

String MakeUniqueConstraintName(I_Unknown* owner, I_Constraint& constraint) {
  I_Table* table = nullptr;
  if (owner) {
    if (auto* asTable = static_cast<I_TableEx*>(owner->QueryInterface(I_TableEx::kInterfaceId)))
      table = asTable;
    else if (auto* asField = static_cast<I_FieldEx*>(owner->QueryInterface(I_FieldEx::kInterfaceId)))
      table = asField->get_TablePtr();
  }
  auto* constrainable =
      table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId)) : nullptr;
  if (!constrainable)
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"MakeUniqueConstraintName", u"inConstrainable");
  String fieldsPart;
  const uint16_t count = constraint.get_FieldCount();
  if (count > 0) {
    for (uint16_t i = 1; i <= count; ++i) {
      I_FieldEx* field = constraint.get_Field(i);
      if (field && constraint.UsesField(field)) fieldsPart += field->get_Name();
      if (i < count) fieldsPart += u"_";
    }
  } else {
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
      if (i > 1) fieldsPart += u"_";
      fieldsPart += table->get_Field(i)->get_Name();
    }
  }
  return MakeUniqueConstraintName(fieldsPart, constraint.get_Kind(), *constrainable);
}

void CallCheckUpdateFor(I_Set const& positions, uint32_t recID,
                        std::deque<smart_ptr<I_Constraint>> const& constraints) {
  CallFor(positions, constraints, [recID](I_Constraint& constraint) { constraint.CheckUpdate(recID); });
}

void CallCascadeUpdateFor(I_Set const& positions, uint32_t recID,
                          std::deque<smart_ptr<I_Constraint>> const& constraints) {
  CallFor(positions, constraints, [recID](I_Constraint& constraint) { constraint.CascadeUpdate(recID); });
}

}  // namespace tqr
