#include "zkernel/sql/definitions/alter_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/definitions/check_constraint.h"
#include "zkernel/sql/definitions/key_constraints.h"
#include "zkernel/sql/definitions/node_lists.h"
#include "zkernel/sql/definitions/reference_constraint.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/core/varint.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/i_set.h"

namespace tqr::zsql {

namespace {

// Whether a default expression compiles over the table as it is now.
bool CompilesNow(I_Table& table, String const& expression) {
  std::vector<smart_ptr<I_Unknown>> read;
  try {
    return CompileTableExpression(&table, expression, read) != nullptr;
  } catch (xException const&) {  // a text that does not compile is the answer
    return false;
  }
}

I_TableEx& AlterTableEx(I_Table* table) {
  auto* face = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  if (!face) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "ALTER TABLE action without a native table");
  return *face;
}

Table& AlterTableObject(I_Table* table) {
  auto* own = dynamic_cast<Table*>(&AlterTableEx(table));
  if (!own) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "ALTER TABLE action without a native table");
  return *own;
}

// The action went through every record, none too: its count is reported.
void SetAffectedToRecordCount(SqlEnvironment& environment, I_Table* table) {
  environment.mAffectedCount = AlterTableEx(table).get_RecordCount();
  environment.mCountsRecords = true;
}

// Takes the field's index out with the one-field key it enforces.
void DropKeyConstraint(Table& table, I_Constraint& constraint) {
  EConstraintKind const kind = constraint.get_Kind();
  I_FieldEx* field =
      (kind == kConstraint_PrimaryKey || kind == kConstraint_Unique) && constraint.get_FieldCount() == 1
          ? constraint.get_Field(1)
          : nullptr;
  smart_ptr<I_Field> kept(field);
  table.RemoveConstraint(&constraint);
  if (kept) kept->put_Indexed(false);
}

// Each stored value of the field that is not NULL, read into `value`.
template <class Check>
void ForEachStoredValue(I_TableEx& table, I_FieldEx& field, I_Value& value, Check check) {
  for (uint32_t record = 1; record <= table.get_PhysicalRecordCount(); ++record) {
    if (!table.get_RecordExists(record)) continue;
    field.ReadValueInto(record, value);
    if (!value.get_IsNull()) check();
  }
}

// The column of ID `id` that an action found when the statement was
// prepared, as it stands now: an earlier action of the statement may have
// converted it into a new field, which takes over the ID, or dropped it
// (none then).
smart_ptr<I_Field> ColumnNow(I_Table* table, uint16_t id) {
  StWarningsModeSaver quiet;
  return smart_ptr<I_Field>(AlterTableEx(table).FindFieldByID(id));
}

// A constraint whose drop its take-back could not undo: a foreign key, a
// key over several columns, a check over none, which no column's
// constraints list. One that does not stand yet is none or one that an
// earlier action of the statement makes, which that action's take-back
// takes out, dropped or not.
Node_AlterAction::ETakeBack TakeBackOfDrop(I_Constraint const* constraint) {
  bool const comesBack =
      !constraint || (ComesBackAfterDrop(*constraint) && constraint->get_FieldCount() >= 1);
  return comesBack ? Node_AlterAction::ETakeBack::kNoted : Node_AlterAction::ETakeBack::kNever;
}

// Once the statement's flush is through, the files of the columns that
// waited aside go. Their removal is written too, or a power loss before the
// next commit would leave them under an aside id for good. The statement is
// committed already: a failure here leaves the removal to the next commit.
void FinishWaitingColumns(Table& table) {
  table.FinishConversion();
  I_DatabaseEx* database = table.get_DatabaseEx();
  DbStorage* storage = database ? database->get_Storage() : nullptr;
  bool const refusedBefore = storage && storage->get_RefusesCommits();
  try {
    FlushAfterDefinition(database);
  } catch (xException const& error) {
    LogWarning("The replaced column's files could not be removed:", error.what());
    // Files under the aside id put no committed row at risk, whichever of the
    // two states a crash leaves: the removal rides with the next commit.
    if (storage && !refusedBefore) storage->CarryCommitInDoubt();
  }
}

}  // namespace

// ---- ADD columns

Node_Alter_AddColumns::Node_Alter_AddColumns(smart_ptr<FieldDefList> fields,
                                             smart_ptr<ConstraintList> constraints)
    : mFields(fields ? std::move(fields) : smart_ptr<FieldDefList>(new FieldDefList())),
      mConstraints(constraints ? std::move(constraints) : smart_ptr<ConstraintList>(new ConstraintList())) {}

Node_Alter_AddColumns::Node_Alter_AddColumns(Node_Alter_AddColumns const& other)
    : I_Unknown(other),
      Node_AlterAction(other),
      mFields(CloneNodeList(other.mFields.get())),
      mConstraints(CloneNodeList(other.mConstraints.get())) {}

smart_ptr<I_Node> Node_Alter_AddColumns::Clone() const {
  return smart_ptr<I_Node>(new Node_Alter_AddColumns(*this));
}

void Node_Alter_AddColumns::Print(I_OStream& stream) {
  PrintNodeText(stream, "AddColumn");
  stream.IndentRight();
  PrintNodeList(stream, *mFields);
  PrintNodeList(stream, *mConstraints);
  stream.IndentLeft();
}

void Node_Alter_AddColumns::put_Table(smart_ptr<I_Table> table) {
  PutTable(*mConstraints, table);
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) mFields->get_ItemAt(i)->put_Table(table);
  Node_AlterAction::put_Table(std::move(table));
}

void Node_Alter_AddColumns::PreprocessSql(SqlEnvironment& environment) {
  I_TableEx& table = AlterTableEx(mTable.get());
  bool const hasRecords = table.get_RecordCount() != 0;
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) {
    Node_FieldDef& field = *mFields->get_ItemAt(i);
    table.CheckFieldNameIsUnique(field.get_Name());
    field.PreprocessSql(environment);
    if (hasRecords && field.mNotNull && !field.mDefault && field.mMethod.isEmpty())
      throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION, field.get_Name().c_str(),
                             table.get_Name().c_str());
  }
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    mConstraints->get_ItemAt(i)->CheckForTable(environment);
}

void Node_Alter_AddColumns::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  TableDefinitionsBefore const before(mTable.get());
  try {
    for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
      mFields->get_ItemAt(i)->Execute(environment, explain);
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
      mConstraints->get_ItemAt(i)->Execute(environment, explain);
  } catch (xException const&) {
    // A default the field refuses, or a constraint the records break, fails
    // the statement: the columns made for it go too, with the sequences of
    // the serial ones, so that the table and the database are left as they
    // were. Their names were free before the statement.
    I_TableEx& table = AlterTableEx(mTable.get());
    for (uint32_t i = mFields->get_Count(); i >= 1; --i) {
      if (I_Field* field = table.FindField(mFields->get_ItemAt(i)->get_Name()))
        table.DropField(smart_ptr<I_Field>(field));
      mFields->get_ItemAt(i)->DropSerialSequence(environment);
    }
    throw;
  }
  before.NoteAdded(environment.get_Database());
  SetAffectedToRecordCount(environment, mTable.get());
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- CHANGE and MODIFY

Node_Alter_Change_Modify::Node_Alter_Change_Modify(String oldName, smart_ptr<Node_FieldDef> definition,
                                                   smart_ptr<ConstraintList> constraints)
    : mOldName(std::move(oldName)),
      mDefinition(std::move(definition)),
      mConstraints(constraints ? std::move(constraints) : smart_ptr<ConstraintList>(new ConstraintList())) {
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    mUnnamed.push_back(mConstraints->get_ItemAt(i)->get_Name().isEmpty());
}

Node_Alter_Change_Modify::Node_Alter_Change_Modify(Node_Alter_Change_Modify const& other)
    : I_Unknown(other),
      Node_AlterAction(other),
      mOldName(other.mOldName),
      mDefinition(other.mDefinition ? smart_ptr<Node_FieldDef>(
                                          dynamic_cast<Node_FieldDef*>(other.mDefinition->Clone().get()))
                                    : smart_ptr<Node_FieldDef>()),
      mConstraints(CloneNodeList(other.mConstraints.get())),
      mUnnamed(other.mUnnamed) {}

smart_ptr<I_Node> Node_Alter_Change_Modify::Clone() const {
  return smart_ptr<I_Node>(new Node_Alter_Change_Modify(*this));
}

void Node_Alter_Change_Modify::Print(I_OStream& stream) {
  PrintNodeText(stream, "Alter_Change_Or_Modify");
  stream.IndentRight();
  PrintNodeText(stream, mOldName);
  PrintParsedNode(stream, mDefinition.get());
  PrintNodeList(stream, *mConstraints);
  stream.IndentLeft();
}

void Node_Alter_Change_Modify::put_Table(smart_ptr<I_Table> table) {
  PutTable(*mConstraints, table);
  if (mDefinition) mDefinition->put_Table(table);
  if (!table) mField = nullptr;
  Node_AlterAction::put_Table(std::move(table));
}

String const& Node_Alter_Change_Modify::OldName() const {
  return mOldName.isEmpty() ? mDefinition->get_Name() : mOldName;
}

void Node_Alter_Change_Modify::PreprocessSql(SqlEnvironment& environment) {
  I_TableEx& table = AlterTableEx(mTable.get());
  {
    StWarningsModeSaver quiet;
    mField = smart_ptr<I_Field>(table.FindField(OldName()));
  }
  if (!mField) throw xFieldError(ERR_FIELD_NOT_FOUND, OldName().c_str());
  mFieldID = mField->get_ID();
  if (mDefinition->get_Name().caseCompare(mField->get_Name()) != 0)
    table.CheckFieldNameIsUnique(mDefinition->get_Name());
  mDefinition->PreprocessSql(environment);
  // A name taken over by an earlier run is the existing constraint's again.
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    if (mUnnamed[i - 1]) mConstraints->get_ItemAt(i)->put_Name(String());
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    mConstraints->get_ItemAt(i)->CheckForTable(environment);
  NameAfterExisting();
}

void Node_Alter_Change_Modify::NameAfterExisting() {
  auto* constraints = static_cast<I_Constrainable*>(mTable->QueryInterface(I_Constrainable::kInterfaceId));
  if (!constraints) return;
  std::map<EConstraintKind, uint32_t> seen;
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    if (!mUnnamed[i - 1]) continue;
    Node_Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
    uint32_t const wanted = ++seen[constraint.get_Kind()];
    uint32_t found = 0;
    for (uint16_t j = 1; j <= constraints->get_ConstraintCount(); ++j) {
      I_Constraint* existing = constraints->get_ConstraintAt(j);
      if (!existing || existing->get_Kind() != constraint.get_Kind() || existing->get_FieldCount() != 1 ||
          static_cast<I_Field*>(existing->get_Field(1)) != mField.get())
        continue;
      if (++found == wanted) {
        constraint.put_Name(existing->get_Name());
        break;
      }
    }
  }
}

bool Node_Alter_Change_Modify::KeepsPointerTarget() const {
  if (mDefinition->get_CreationType() != kTypeObjectPtr || mField->get_Type() != kTypeObjectPtr) return false;
  auto* pointer = static_cast<I_FldObjectPtr*>(mField->QueryInterface(I_FldObjectPtr::kInterfaceId));
  smart_ptr<I_Table> target = pointer ? pointer->get_Target() : nullptr;
  if (!target) return false;
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    auto* reference = dynamic_cast<Node_Tbl_Constraint_Reference*>(mConstraints->get_ItemAt(i).get());
    Node_Tbl_References_Clause* referencing = reference ? reference->get_ReferencesClause() : nullptr;
    if (referencing && referencing->get_References().get_TableName().caseCompare(target->get_Name()) == 0)
      return true;
  }
  return false;
}

bool Node_Alter_Change_Modify::HasRecordChecks() const {
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    EConstraintKind const kind = mConstraints->get_ItemAt(i)->get_Kind();
    if (kind == kConstraint_Check || kind == kConstraint_Unique || kind == kConstraint_PrimaryKey ||
        kind == kConstraint_Index || kind == kConstraint_ForeignKey)
      return true;
  }
  return false;
}

// The old values are gone once the conversion is through: the keys,
// references and checks the statement states are tried on the converted
// values while the old column still stands, so that values they refuse fail
// the statement with the table as it was.
void Node_Alter_Change_Modify::CheckConvertedValues(SqlEnvironment& environment, I_Field& converted) const {
  I_TableEx& table = AlterTableEx(mTable.get());
  auto* field = static_cast<I_FieldEx*>(converted.QueryInterface(I_FieldEx::kInterfaceId));
  if (!field) return;
  String const& column = mDefinition->get_Name();
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    Node_Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
    EConstraintKind const kind = constraint.get_Kind();
    if (kind == kConstraint_Check) {
      if (auto const* check = dynamic_cast<Node_Tbl_Constraint_Check const*>(&constraint))
        CheckConvertedCheck(table, *check);
      continue;
    }
    if (kind == kConstraint_ForeignKey) {
      auto const* reference = dynamic_cast<Node_Tbl_Constraint_Reference const*>(&constraint);
      if (Node_Tbl_References_Clause* referencing = reference ? reference->get_ReferencesClause() : nullptr)
        referencing->TryOnConverted(environment, converted);
      continue;
    }
    auto const* key = dynamic_cast<Node_Tbl_Constraint_Key const*>(&constraint);
    if (!key) continue;
    bool names = false;
    for (uint32_t c = 1; c <= key->ColumnCount(); ++c)
      names = names || key->ColumnName(c).caseCompare(column) == 0;
    if (!names) continue;
    // An index orders the references of a BLOB-like column, not its data.
    if (IsBlobLikeType(field->get_Type()))
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Index on BLOB data");
    if (kind == kConstraint_Index || key->ColumnCount() != 1 || field->get_Identity()) continue;
    String const name = constraint.get_Name().isEmpty() ? column : constraint.get_Name();
    bool const primary = kind == kConstraint_PrimaryKey;
    String object = table.get_Name();
    object += u".";
    object += column;
    // Sorted, equal values lie side by side: one pass finds a repeat, where
    // a search per record would read the whole column for each.
    smart_ptr<I_Value> const model = field->get_Value();
    std::vector<smart_ptr<I_Value>> values;
    values.reserve(table.get_RecordCount());
    for (uint32_t record = 1; record <= table.get_PhysicalRecordCount(); ++record) {
      if (!table.get_RecordExists(record)) continue;
      smart_ptr<I_Value> value = model->Clone(false);
      field->ReadValueInto(record, *value);
      if (!value->get_IsNull()) {
        values.push_back(std::move(value));
      } else if (primary) {
        // A key makes its column NOT NULL before it looks at the values.
        throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, column.c_str(), table.get_Name().c_str());
      }
    }
    std::sort(values.begin(), values.end(),
              [](smart_ptr<I_Value> const& a, smart_ptr<I_Value> const& b) { return a->Compare(*b) < 0; });
    for (size_t v = 1; v < values.size(); ++v) {
      if (values[v]->Compare(*values[v - 1]) != 0) continue;
      if (primary)
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, table.get_Name().c_str(), name.c_str());
      throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, object.c_str(), name.c_str());
    }
  }
}

// A check tried as a temporary constraint of the table, taken out again
// whether the records meet it or not.
void Node_Alter_Change_Modify::CheckConvertedCheck(I_TableEx& table,
                                                   Node_Tbl_Constraint_Check const& check) const {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), check.get_Text())));
  String name(u"Trial_Check_");
  name += table.get_Name();
  Table& own = AlterTableObject(mTable.get());
  for (uint32_t n = 1; own.get_ConstraintByName(name); ++n) name << n;
  smart_ptr<I_Constraint> made =
      CreateConstraint(smart_ptr<I_TableEx>(&table), name, kConstraint_Check, kConstraintLevel_Table, true,
                       smart_ptr<const I_PropertyContainer>(properties.get()));
  if (!made) return;
  auto const takeOut = [&own, &made, &name] {
    if (own.get_ConstraintByName(name) == made.get()) own.RemoveConstraint(made.get());
  };
  try {
    made->CheckExistingRecords();
  } catch (xConstraintError const& error) {
    takeOut();
    if (error.get_ErrorCode() != ERR_CONSTRAINT_CHECK_VIOLATION) throw;
    // Refused under the name the statement gives, not the trial's.
    String const given = check.get_Name().isEmpty() ? mDefinition->get_Name() : check.get_Name();
    throw xConstraintError(ERR_CONSTRAINT_CHECK_VIOLATION, table.get_Name().c_str(), given.c_str());
  } catch (xException const&) {
    takeOut();
    throw;
  }
  takeOut();
}

// A NULL converted into a column that allows none becomes an empty value,
// and the NULLs would be lost: the change is refused as an INSERT of a NULL
// is, before anything of the column changes. A column whose kind always
// allows NULLs (texts and binaries kept in segments) would keep them, but
// its NOT NULL refuses them from then on: refused as well.
void Node_Alter_Change_Modify::CheckNoNullsForNotNull() const {
  if ((mDefinition->MakeFlags() & (kFieldFlagNullable | kFieldFlagMethod)) != 0) return;
  if (!mField->get_Nullable() && !mField->get_IsMethod()) return;
  smart_ptr<I_Set> const nulls = mField->FindNulls(nullptr, 0);
  if (!nulls || nulls->get_IsEmpty()) return;
  throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, mDefinition->get_Name().c_str(),
                         AlterTableEx(mTable.get()).get_Name().c_str());
}

namespace {

// Whether a value of this category goes into a number as a number: a text
// as the number it spells, a date, time or date-time as its encoded number.
bool GoesInAsNumber(VALUE_CATEGORY category) {
  switch (category) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger:
    case VALUE_CATEGORY::Real:
    case VALUE_CATEGORY::Money:
    case VALUE_CATEGORY::String:
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
    case VALUE_CATEGORY::DateTime:
      return true;
    default:
      return false;
  }
}

// The value a VARIANT holds, which its conversion converts; the value
// itself for any other.
smart_ptr<I_Value const> HeldValue(I_Value const& value) {
  if (value.get_Category() != VALUE_CATEGORY::Variant) return smart_ptr<I_Value const>(&value);
  auto* variant =
      static_cast<I_ValueVariant*>(const_cast<I_Value&>(value).QueryInterface(kIID_I_ValueVariant));
  smart_ptr<I_Value> held = variant ? variant->get_VariantValue() : nullptr;
  if (!held || held->get_IsNull()) return {};
  return smart_ptr<I_Value const>(held.get());
}

// Refuses a value that an integer type of `range` cannot hold, or, to a
// FLOAT, a double beyond its range.
void CheckNumberFits(I_Value const& value, IntegerRange const& range, bool toFloat) {
  VALUE_CATEGORY const category = value.get_Category();
  if (!GoesInAsNumber(category)) return;
  if (toFloat) {
    // Only a double can pass a FLOAT's range: every integer and money fits it.
    if (category == VALUE_CATEGORY::Real && value.get_Type() != kTypeFloat)
      CheckFitsFloat(value.get_Double());
    return;
  }
  bool fits = true;
  if (category == VALUE_CATEGORY::String) {
    // A text that is no number becomes 0, which every type holds.
    CheckIntegerTextFits(value.get_String(-1), range);
  } else if (category == VALUE_CATEGORY::UInteger) {
    fits = value.get_ULLong() <= range.mHighest;
  } else if (category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::Money ||
             category == VALUE_CATEGORY::Date || category == VALUE_CATEGORY::Time ||
             category == VALUE_CATEGORY::DateTime) {
    // An amount goes in as its whole units rounded half away from zero, as
    // the conversion rounds it: 255.5 is 256, which a BYTE cannot hold.
    int64_t const number = value.get_LLong();
    fits = number >= range.mLowest && (number < 0 || static_cast<uint64_t>(number) <= range.mHighest);
  } else {
    // A real goes in cut toward zero, as into a column; NaN fits none.
    double const number = std::trunc(value.get_Double());
    fits = number >= static_cast<double>(range.mLowest) && number < static_cast<double>(range.mHighest) + 1.0;
  }
  if (!fits) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

}  // namespace

// A number that the new integer type cannot hold would keep only its low
// bits, and a double beyond a FLOAT's range would become infinity: the
// change is refused as an INSERT of that number is, before anything of the
// column changes. A VARIANT's values are looked at as the values it holds,
// which go over as they would from a column of their own type.
void Node_Alter_Change_Modify::CheckNumbersFitNewType() const {
  if (mDefinition->get_CreationType() == kTypeMoney) {
    CheckNumbersFitMoney();
    return;
  }
  IntegerRange range{};
  bool const toFloat = mDefinition->get_CreationType() == kTypeFloat;
  if (!toFloat && !IntegerRangeOf(mDefinition->get_CreationType(), range)) return;
  if ((mDefinition->MakeFlags() & kFieldFlagMethod) != 0 || mField->get_IsMethod()) return;
  // A pointer's values become NULL under the switch, whatever they are.
  if (gOnChangeTypeZeroedObjectPtr && mField->get_Type() == kTypeObjectPtr) return;
  auto* field = static_cast<I_FieldEx*>(mField->QueryInterface(I_FieldEx::kInterfaceId));
  smart_ptr<I_Value> const model = field ? field->get_Value() : nullptr;
  if (!model) return;
  VALUE_CATEGORY const category = model->get_Category();
  if (category != VALUE_CATEGORY::Variant && !GoesInAsNumber(category)) return;
  if (toFloat && category != VALUE_CATEGORY::Variant &&
      (category != VALUE_CATEGORY::Real || mField->get_Type() == kTypeFloat))
    return;
  // A type whose every number the new one holds needs no look at the values.
  IntegerRange old{};
  bool const whole = category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger;
  if (whole && IntegerRangeOf(mField->get_Type(), old) && old.mLowest >= range.mLowest &&
      old.mHighest <= range.mHighest)
    return;
  I_TableEx& table = AlterTableEx(mTable.get());
  smart_ptr<I_Value> const value = model->Clone(false);
  ForEachStoredValue(table, *field, *value, [&] {
    if (smart_ptr<I_Value const> const held = HeldValue(*value)) CheckNumberFits(*held, range, toFloat);
  });
}

// A number beyond the money range is refused by the money value itself, as
// an overflow, as money arithmetic refuses it.
void Node_Alter_Change_Modify::CheckNumbersFitMoney() const {
  if ((mDefinition->MakeFlags() & kFieldFlagMethod) != 0 || mField->get_IsMethod()) return;
  auto* field = static_cast<I_FieldEx*>(mField->QueryInterface(I_FieldEx::kInterfaceId));
  smart_ptr<I_Value> const model = field ? field->get_Value() : nullptr;
  if (!model) return;
  auto const isNumber = [](VALUE_CATEGORY category) {
    return category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger ||
           category == VALUE_CATEGORY::Real;
  };
  if (model->get_Category() != VALUE_CATEGORY::Variant && !isNumber(model->get_Category())) return;
  smart_ptr<I_Value> const money(internal::CreateValue(kTypeMoney, internal::kValueNullable));
  if (!money) return;
  I_TableEx& table = AlterTableEx(mTable.get());
  smart_ptr<I_Value> const value = model->Clone(false);
  ForEachStoredValue(table, *field, *value, [&] {
    smart_ptr<I_Value const> const held = HeldValue(*value);
    if (!held || !isNumber(held->get_Category())) return;
    // The conversion reads an integer as signed: one past that range would
    // wrap to a negative amount.
    if (held->get_Category() == VALUE_CATEGORY::UInteger &&
        held->get_ULLong() > static_cast<uint64_t>(INT64_MAX))
      throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    try {
      money->Assign(*held);
    } catch (xValueError const&) {
      throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    }
  });
}

namespace {

// Whether BLOB data are the stored form of an array of `count` items of
// `type`: they go over as the array's bytes unread, and a column whose
// bytes do not read could not be read again.
bool IsStoredArray(I_Value& trial, std::vector<char> const& data, uint32_t size, uint32_t type,
                   uint32_t count) {
  auto* bytes = static_cast<I_ValueBinary*>(trial.QueryInterface(kIID_ValueBinary));
  auto* array = static_cast<I_ValueArray*>(trial.QueryInterface(kIID_ValueArray));
  if (!bytes || !array) return false;
  bytes->put_Data(reinterpret_cast<uint8_t const*>(data.data()), size);
  // The head of a NULL array alone would turn the data into NULL.
  if (trial.get_IsNull()) return false;
  try {
    return array->get_ItemsType() == type && array->get_DimSize() == count;
  } catch (xValueError const&) {
    return false;
  }
}

}  // namespace

// An array that cannot take a value becomes NULL, or the empty array in a
// column that allows no NULL, rather than failing: the column would lose
// the values it held without a word. Each value is tried on an array that
// keeps NULL apart, before anything of the column changes; BLOB data must
// be an array's stored form of the new items and size.
void Node_Alter_Change_Modify::CheckValuesFitArray() const {
  if (mDefinition->get_CreationType() != kTypeArray) return;
  if ((mDefinition->MakeFlags() & kFieldFlagMethod) != 0 || mField->get_IsMethod()) return;
  if (gOnChangeTypeZeroedObjectPtr && mField->get_Type() == kTypeObjectPtr) return;
  auto* field = static_cast<I_FieldEx*>(mField->QueryInterface(I_FieldEx::kInterfaceId));
  smart_ptr<I_Value> const model = field ? field->get_Value() : nullptr;
  smart_ptr<I_PropertyContainer> const properties = mDefinition->MakeProperties();
  smart_ptr<I_Property> const itemType = properties ? properties->get_Property(u"arrayitemtype") : nullptr;
  smart_ptr<I_Property> const itemCount = properties ? properties->get_Property(u"arrayitemcount") : nullptr;
  if (!model || !itemType || !itemCount) return;
  auto const type = static_cast<uint32_t>(itemType->get_Long());
  auto const count = static_cast<uint32_t>(itemCount->get_Long());
  I_TableEx& table = AlterTableEx(mTable.get());
  smart_ptr<I_Value> const trial(
      internal::CreateValue(kTypeArray, internal::kValueNullable, table.get_DatabasePtr()));
  auto* array = trial ? static_cast<I_ValueArray*>(trial->QueryInterface(kIID_ValueArray)) : nullptr;
  if (!array) return;
  array->put_ItemsType(type);
  array->put_DimSize(count);
  bool const fromData = IsBlobLikeType(mField->get_Type());
  smart_ptr<I_Value> const value = model->Clone(false);
  std::vector<char> data;
  uint32_t refused = 0;
  for (uint32_t record = 1; record <= table.get_PhysicalRecordCount() && refused == 0; ++record) {
    if (!table.get_RecordExists(record)) continue;
    if (fromData) {
      uint32_t size = 0;
      if (ReadRecordData(*mField, record, data, size) && !IsStoredArray(*trial, data, size, type, count))
        refused = record;
      continue;
    }
    field->ReadValueInto(record, *value);
    if (value->get_IsNull()) continue;
    trial->Assign(*value);
    if (trial->get_IsNull()) refused = record;
  }
  // Reading data loads each record into the field: it shows the current
  // record again.
  if (uint32_t const current = table.get_RecID(); fromData && current != 0) field->ReadValue(current);
  if (refused != 0)
    throw xFieldError(
        ERR_FIELD_VALUE_NOT_CONVERTED, mDefinition->get_Name().c_str(), DecimalText(refused).c_str(),
        fromData ? u"its data are no array of these items and size" : u"an array cannot hold it");
}

namespace {

// Whether BLOB data are a VARIANT's stored form: its type code and the
// whole of that type's value, as a VARIANT column written into a BLOB
// leaves them. They go over unread, and other bytes would leave a column
// whose reads fail or give NULL, and whose dump does not load.
bool IsStoredVariant(I_Value& trial, std::vector<char> const& data, uint32_t size) {
  auto* bytes = static_cast<I_ValueBinary*>(trial.QueryInterface(kIID_ValueBinary));
  auto* variant = static_cast<I_ValueVariant*>(trial.QueryInterface(kIID_I_ValueVariant));
  if (!bytes || !variant || size == 0) return false;
  bytes->put_Data(reinterpret_cast<uint8_t const*>(data.data()), size);
  try {
    uint32_t const code = variant->get_VariantValueType();
    if (code == 0) return false;
    smart_ptr<I_Value> const payload = variant->get_VariantValue();
    if (!payload) return false;
    uint8_t head[10];
    auto const codeBytes = static_cast<uint32_t>(PutVarInt64(head, code));
    return codeBytes + payload->get_BinaryRepresentationByteLength() == size;
  } catch (xException const&) {  // bytes that do not read are the answer
    return false;
  }
}

}  // namespace

void Node_Alter_Change_Modify::CheckDataFitVariant() const {
  if (mDefinition->get_CreationType() != kTypeVariant || !IsBlobLikeType(mField->get_Type())) return;
  if ((mDefinition->MakeFlags() & kFieldFlagMethod) != 0 || mField->get_IsMethod()) return;
  I_TableEx& table = AlterTableEx(mTable.get());
  smart_ptr<I_Value> const trial(
      internal::CreateValue(kTypeVariant, internal::kValueNullable, table.get_DatabasePtr()));
  if (!trial) return;
  std::vector<char> data;
  uint32_t refused = 0;
  for (uint32_t record = 1; record <= table.get_PhysicalRecordCount() && refused == 0; ++record) {
    if (!table.get_RecordExists(record)) continue;
    uint32_t size = 0;
    if (ReadRecordData(*mField, record, data, size) && !IsStoredVariant(*trial, data, size)) refused = record;
  }
  // Reading data loads each record into the field: it shows the current
  // record again.
  if (uint32_t const current = table.get_RecID(); current != 0) {
    auto* field = static_cast<I_FieldEx*>(mField->QueryInterface(I_FieldEx::kInterfaceId));
    if (field) field->ReadValue(current);
  }
  if (refused != 0)
    throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, mDefinition->get_Name().c_str(),
                      DecimalText(refused).c_str(), u"its data are no stored VARIANT value");
}

void Node_Alter_Change_Modify::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  Table& table = AlterTableObject(mTable.get());
  mField = ColumnNow(mTable.get(), mFieldID);
  if (!mField) throw xFieldError(ERR_FIELD_NOT_FOUND, OldName().c_str());
  CheckNoNullsForNotNull();
  CheckNumbersFitNewType();
  CheckValuesFitArray();
  CheckDataFitVariant();
  bool const keepPointers = gOnChangeTypeZeroedObjectPtr && KeepsPointerTarget();
  bool const previous = gOnChangeTypeZeroedObjectPtr;
  if (keepPointers) gOnChangeTypeZeroedObjectPtr = false;
  bool const tried = HasRecordChecks();
  // A check names the column by its new name: while it is tried the old
  // column already carries it, and takes its own back on a refusal.
  String const oldName = mField->get_Name();
  bool const renamed = tried && oldName != mDefinition->get_Name();
  smart_ptr<I_Field> converted;
  try {
    if (renamed) mField->put_Name(mDefinition->get_Name());
    // The new default is tried on the converted column too: one its type
    // cannot take fails the change while the old column still stands.
    converted = table.ConvertFieldKeepingOld(
        mField, mDefinition->get_CreationType(), mDefinition->MakeFlags(), mDefinition->MakeProperties(),
        tried || mDefinition->mDefault
            ? std::function<void(I_Field&)>([this, &environment, tried](I_Field& field) {
                mDefinition->CheckDefaultFits(field);
                if (tried) CheckConvertedValues(environment, field);
              })
            : std::function<void(I_Field&)>());
  } catch (...) {
    gOnChangeTypeZeroedObjectPtr = previous;
    if (renamed && mField->get_Name() != oldName) mField->put_Name(oldName);
    throw;
  }
  gOnChangeTypeZeroedObjectPtr = previous;
  if (!converted) converted = mField;
  smart_ptr<I_Field> const before = mField;
  mField = converted;
  // Until the statement's flush is through, a failure gives the old column
  // back, with the name it had.
  bool renamedAfter = false;
  try {
    // A kind whose storage keeps every value nullable takes the definition's
    // NOT NULL, or drops it, only here.
    if (auto* own = dynamic_cast<Field_Imp*>(converted.get()))
      own->DeclareNotNull((mDefinition->MakeFlags() & (kFieldFlagNullable | kFieldFlagMethod)) == 0);
    // Renamed only once converted: a refused conversion keeps the old name.
    if (converted->get_Name() != mDefinition->get_Name()) {
      renamedAfter = true;
      converted->put_Name(mDefinition->get_Name());
    }
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
      mConstraints->get_ItemAt(i)->Execute(environment, explain);
    // Made once the column is converted: a refused change leaves no sequence.
    mDefinition->MakeSerialSequence(environment);
    mDefinition->ApplyDefault(*converted);
  } catch (...) {
    if (converted != before) TakeBackConversion(table, *before, *converted, oldName, renamedAfter);
    mField = before;
    throw;
  }
  if (converted != before) mConverted = {before, oldName, renamedAfter};
  SetAffectedToRecordCount(environment, mTable.get());
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_Alter_Change_Modify::TakeBackConversion(Table& table, I_Field& before, I_Field& converted,
                                                  String const& oldName, bool renamedAfter) {
  StGlobalEngineLock lock;
  StWarningsModeSaver quiet;
  // A rename that cannot be undone leaves the database refusing commits, as
  // a conversion that cannot be does: the files keep the state before.
  auto const rename = [&table](I_Field& field, String const& name) {
    try {
      if (field.get_Name() != name) field.put_Name(name);
    } catch (xException const&) {  // the statement's own error is the one thrown
      RefuseCommitsOf(table.get_DatabasePtr());
    }
  };
  // The texts of the checks and formulas follow the converted column back
  // to the old name before the old column takes its place again.
  if (renamedAfter) rename(converted, oldName);
  table.TakeBackConversion();
  rename(before, oldName);
}

void Node_Alter_Change_Modify::TakeBackAfterFailedFlush() {
  if (!mConverted.mBefore) return;
  Converted const converted = std::move(mConverted);
  mConverted = {};
  Table& table = AlterTableObject(mTable.get());
  TakeBackConversion(table, *converted.mBefore, *mField, converted.mOldName, converted.mRenamedAfter);
  mField = converted.mBefore;
  WriteTakenBack(table.get_DatabaseEx());
}

void Node_Alter_Change_Modify::FinishAfterFlush() {
  if (!mConverted.mBefore) return;
  mConverted = {};
  FinishWaitingColumns(AlterTableObject(mTable.get()));
}

// ---- the actions on one column

void Node_Alter_OnColumn::put_Table(smart_ptr<I_Table> table) {
  if (!table) mField = nullptr;
  Node_AlterAction::put_Table(std::move(table));
}

smart_ptr<I_Field> Node_Alter_OnColumn::FindColumn() {
  StWarningsModeSaver quiet;
  smart_ptr<I_Field> field(AlterTableEx(mTable.get()).FindField(mColumn));
  mFieldID = field ? field->get_ID() : 0;
  return field;
}

void Node_Alter_OnColumn::ResolveColumn() {
  mField = FindColumn();
  if (!mField) throw xZSQLException(ERR_FIELD_NOT_FOUND, mColumn.c_str());
}

void Node_Alter_OnColumn::FollowColumn() {
  mField = ColumnNow(mTable.get(), mFieldID);
  if (!mField) throw xZSQLException(ERR_FIELD_NOT_FOUND, mColumn.c_str());
}

std::function<void()> Node_Alter_OnColumn::KeepDefaultForTakingBack() const {
  if (!StStatementUndo::TakesBackChangesOf(*mTable)) return {};
  String const expression = mField->get_DefaultExpression();
  // An expression that does not compile now (a sequence it draws from went
  // earlier in the statement, and comes back only after it) could not be
  // set again.
  if (!expression.isEmpty() && !CompilesNow(*mTable, expression))
    StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(*mTable);
  smart_ptr<I_Value> value = mField->get_DefaultValue();
  if (value) value = value->Clone(true);
  return [field = mField, value = std::move(value), expression] {
    if (!expression.isEmpty())
      field->put_DefaultExpression(expression);
    else
      field->put_DefaultValue(value);
  };
}

Node_Alter_Column_Rename::Node_Alter_Column_Rename(String column, String newName)
    : Node_Alter_OnColumn(std::move(column)), mNewName(std::move(newName)) {}

void Node_Alter_Column_Rename::Print(I_OStream& stream) {
  PrintNodeText(stream, "ColumnRename");
  stream.IndentRight();
  PrintNodeText(stream, mColumn);
  PrintNodeText(stream, mNewName);
  stream.IndentLeft();
}

void Node_Alter_Column_Rename::PreprocessSql(SqlEnvironment&) {
  ResolveColumn();
}

void Node_Alter_Column_Rename::Execute(SqlEnvironment& environment, Node_Explain*) {
  FollowColumn();
  String const old = mField->get_Name();
  mField->put_Name(mNewName);
  if (StStatementUndo::TakesBackChangesOf(*mTable))
    NoteTakeBack(environment.get_Database(), [table = mTable, field = mField, old] {
      I_TableEx& own = AlterTableEx(table.get());
      if (own.FindField(old)) return;
      for (uint16_t i = 1; i <= own.get_FieldCount(); ++i)
        if (own.get_FieldPtr(i) == field.get()) field->put_Name(old);
    });
  environment.mQueryFlags |= kSchemaWasModified;
}

Node_Alter_SetDefault::Node_Alter_SetDefault(String column, smart_ptr<I_ENode> value)
    : Node_Alter_OnColumn(std::move(column)), mValue(std::move(value)) {}

Node_Alter_SetDefault::Node_Alter_SetDefault(Node_Alter_SetDefault const& other)
    : I_Unknown(other),
      Node_Alter_OnColumn(other),
      mValue(other.mValue ? other.mValue->CloneENode() : nullptr) {}

smart_ptr<I_Node> Node_Alter_SetDefault::Clone() const {
  return smart_ptr<I_Node>(new Node_Alter_SetDefault(*this));
}

void Node_Alter_SetDefault::Print(I_OStream& stream) {
  PrintNodeText(stream, "SetDefault");
  stream.IndentRight();
  PrintNodeText(stream, mColumn);
  PrintParsedNode(stream, mValue.get());
  stream.IndentLeft();
}

void Node_Alter_SetDefault::PreprocessSql(SqlEnvironment& environment) {
  ResolveColumn();
  if (!mValue || dynamic_cast<ENode_Method_Str*>(mValue.get())) return;
  if (mValue->get_Stability() != kStability_Constant)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Result of not-const expression as a default value");
  if (smart_ptr<I_ENode> replacement = mValue->Preprocess(&environment)) mValue = std::move(replacement);
  // A FLOAT would keep a finite number beyond its range as infinity; it is
  // refused, as it is when the column is made, before the default changes.
  if (mField->get_Type() == kTypeFloat && !mField->get_IsMethod() &&
      mValue->get_ResultType() != I_ENode::kResult_STRING)
    if (double const number = mValue->get_Double(0); !mValue->get_IsNull()) CheckFitsFloat(number);
}

void Node_Alter_SetDefault::Execute(SqlEnvironment& environment, Node_Explain*) {
  FollowColumn();
  NoteTakeBack(environment.get_Database(), KeepDefaultForTakingBack());
  if (auto const* method = dynamic_cast<ENode_Method_Str const*>(mValue.get())) {
    CheckDefaultExpressionCompiles(mTable.get(), method->get_Text(), mField->get_Name());
    mField->put_DefaultExpression(method->get_Text());
  } else {
    smart_ptr<I_Value> model = mField->get_DefaultValue();
    if (!model) model = mField->get_Value();
    if (!model) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "SET DEFAULT on a field without values");
    smart_ptr<I_Value> value = model->Clone(false);
    EvaluateDefaultIntoValue(*mField, *value, *mValue);
    mField->put_DefaultValue(std::move(value));
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_Alter_DropDefault::Print(I_OStream& stream) {
  PrintNodeText(stream, "DropDefault");
  stream.IndentRight();
  PrintNodeText(stream, mColumn);
  stream.IndentLeft();
}

void Node_Alter_DropDefault::PreprocessSql(SqlEnvironment&) {
  ResolveColumn();
  if (!mField->get_DefaultValue() && mField->get_DefaultExpression().isEmpty())
    throw xConstraintError(ERR_CONSTRAINT_DEFAULT_NOT_FOUND);
}

void Node_Alter_DropDefault::Execute(SqlEnvironment& environment, Node_Explain*) {
  FollowColumn();
  NoteTakeBack(environment.get_Database(), KeepDefaultForTakingBack());
  mField->put_DefaultValue(nullptr);
  mField->put_DefaultExpression(String());
  environment.mQueryFlags |= kSchemaWasModified;
}

Node_Alter_DropColumn::Node_Alter_DropColumn(String column, int32_t behaviour, bool ifExists)
    : Node_Alter_OnColumn(std::move(column)), mBehaviour(behaviour), mIfExists(ifExists) {}

void Node_Alter_DropColumn::Print(I_OStream& stream) {
  PrintNodeText(stream, "DropColumn");
  stream.IndentRight();
  PrintNodeText(stream, mColumn);
  PrintNodeValue(stream, mBehaviour, "Cascade or Restrict");
  PrintNodeValueIfSet(stream, mIfExists, "If exists");
  stream.IndentLeft();
}

void Node_Alter_DropColumn::PreprocessSql(SqlEnvironment&) {
  mField = FindColumn();
  if (!mField && !mIfExists) throw xFieldError(ERR_FIELD_NOT_FOUND, mColumn.c_str());
}

void Node_Alter_DropColumn::Execute(SqlEnvironment& environment, Node_Explain*) {
  if (mField) mField = ColumnNow(mTable.get(), mFieldID);
  if (!mField) {
    if (mIfExists) return;
    throw xFieldError(ERR_FIELD_NOT_FOUND, mColumn.c_str());
  }
  Table& table = AlterTableObject(mTable.get());
  if (table.DropComesBack(*mField)) {
    table.DropFieldKeepingOld(mField);
    mKept = true;
  } else {
    // An earlier action of the statement made the field one whose drop
    // could not be given back (a foreign key over it).
    if (StStatementUndo::TakesBackChangesOf(table)) StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(table);
    table.DropField(mField);
  }
  mField = nullptr;
  SetAffectedToRecordCount(environment, mTable.get());
  environment.mQueryFlags |= kSchemaWasModified;
}

Node_AlterAction::ETakeBack Node_Alter_DropColumn::get_TakeBack() const {
  if (!mField) return ETakeBack::kNoted;
  return AlterTableObject(mTable.get()).DropComesBack(*mField) ? ETakeBack::kWhileWaiting : ETakeBack::kNever;
}

void Node_Alter_DropColumn::TakeBackAfterFailedFlush() {
  if (!std::exchange(mKept, false)) return;
  Table& table = AlterTableObject(mTable.get());
  table.TakeBackConversion();
  WriteTakenBack(table.get_DatabaseEx());
}

void Node_Alter_DropColumn::FinishAfterFlush() {
  if (std::exchange(mKept, false)) FinishWaitingColumns(AlterTableObject(mTable.get()));
}

// ---- the table's keys, constraints and name

void Node_Alter_DropPrimary::Print(I_OStream& stream) {
  PrintNodeText(stream, "drop primary key");
}

void Node_Alter_DropPrimary::PreprocessSql(SqlEnvironment&) {
  mStoodBefore = AlterTableObject(mTable.get()).get_PrimaryKey() != nullptr;
}

void Node_Alter_DropPrimary::Execute(SqlEnvironment& environment, Node_Explain*) {
  Table& table = AlterTableObject(mTable.get());
  if (I_Constraint* key = table.get_PrimaryKey()) {
    std::function<void()> takeBack =
        mStoodBefore ? KeepConstraintForTakingBack(table, *key) : std::function<void()>();
    DropKeyConstraint(table, *key);
    NoteTakeBack(environment.get_Database(), std::move(takeBack));
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

Node_AlterAction::ETakeBack Node_Alter_DropPrimary::get_TakeBack() const {
  return TakeBackOfDrop(AlterTableObject(mTable.get()).get_PrimaryKey());
}

Node_AlterAction::ETakeBack Node_Alter_DropConstraint::get_TakeBack() const {
  return TakeBackOfDrop(AlterTableObject(mTable.get()).get_ConstraintByName(mName));
}

void Node_Alter_DropConstraint::PreprocessSql(SqlEnvironment&) {
  mStoodBefore = AlterTableObject(mTable.get()).get_ConstraintByName(mName) != nullptr;
}

void Node_Alter_DropConstraint::Print(I_OStream& stream) {
  PrintNodeText(stream, "Drop Constraint");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mIfExists, "IfExists");
  stream.IndentLeft();
}

void Node_Alter_DropConstraint::Execute(SqlEnvironment& environment, Node_Explain*) {
  Table& table = AlterTableObject(mTable.get());
  I_Constraint* constraint = table.get_ConstraintByName(mName);
  if (!constraint) {
    if (mIfExists) return;
    throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, table.get_Name().c_str(), mName.c_str());
  }
  EConstraintKind const kind = constraint->get_Kind();
  std::function<void()> takeBack =
      mStoodBefore ? KeepConstraintForTakingBack(table, *constraint) : std::function<void()>();
  if ((kind == kConstraint_PrimaryKey || kind == kConstraint_Unique) && constraint->get_FieldCount() == 1)
    DropKeyConstraint(table, *constraint);
  else
    table.DropConstraint(mName);
  NoteTakeBack(environment.get_Database(), std::move(takeBack));
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_Alter_Rename::Print(I_OStream& stream) {
  PrintNodeText(stream, "Rename");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  stream.IndentLeft();
}

void Node_Alter_Rename::PreprocessSql(SqlEnvironment& environment) {
  if (mName.isEmpty()) throw xTableError(ERR_TABLE_BAD_NAME, mName.c_str());
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  if (database && AlterTableEx(mTable.get()).get_Name().caseCompare(mName) != 0)
    CheckTableNameIsUnique(*database, mName);
}

void Node_Alter_Rename::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_TableEx& table = AlterTableEx(mTable.get());
  String const old = table.get_Name();
  table.put_Name(mName);
  // Renamed by a function or a trigger inside another statement: the old
  // name comes back when that one fails, unless the name is taken again.
  I_Database* database = environment.get_Database();
  StStatementUndo::NoteSchemaChange(
      database, [database = smart_ptr<I_Database>(database), table = mTable, old, renamed = mName] {
        StGlobalEngineLock lock;
        StWarningsModeSaver quiet;
        if (database->get_Table(renamed).get() != table.get() || database->get_Table(old)) return;
        AlterTableEx(table.get()).put_Name(old);
      });
  environment.mQueryFlags |= kSchemaWasModified;
}

}  // namespace tqr::zsql
