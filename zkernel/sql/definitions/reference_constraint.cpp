#include "zkernel/sql/definitions/reference_constraint.h"

#include <functional>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/definitions/alter_table.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

smart_ptr<ColumnName_List> CopyColumns(ColumnName_List const* columns) {
  return columns ? smart_ptr<ColumnName_List>(new ColumnName_List(*columns)) : smart_ptr<ColumnName_List>();
}

I_TableEx* KernelFaceOf(I_Table& table) {
  return static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
}

I_Field* FindField(I_Table& table, String const& name) {
  I_TableEx* own = KernelFaceOf(table);
  StWarningsModeSaver quiet;
  return own ? own->FindField(name) : nullptr;
}

I_Field& FieldOf(I_Table& table, String const& name) {
  I_Field* field = FindField(table, name);
  if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name.c_str());
  return *field;
}

smart_ptr<I_Unknown> AsUnknownOf(I_Field& field) {
  return smart_ptr<I_Unknown>(static_cast<I_Unknown*>(&field));
}

// Whether the key's table has a primary key or unique constraint on the key
// field alone, which a foreign key refers to.
bool HasOwnKey(I_Field& key) {
  smart_ptr<I_Table> table = key.get_Table();
  auto* constraints =
      table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId)) : nullptr;
  auto const* keyEx = static_cast<I_FieldEx*>(key.QueryInterface(I_FieldEx::kInterfaceId));
  if (!constraints || !keyEx) return false;
  for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* candidate = constraints->get_ConstraintAt(i);
    if (!candidate) continue;
    EConstraintKind const kind = candidate->get_Kind();
    if ((kind == kConstraint_PrimaryKey || kind == kConstraint_Unique) && candidate->get_FieldCount() == 1 &&
        candidate->get_Field(1) == keyEx)
      return true;
  }
  return false;
}

}  // namespace

// ---- REFERENCES table (columns)

Node_Fld_References_Clause::Node_Fld_References_Clause(String table, smart_ptr<ColumnName_List> columns,
                                                       uint8_t match, bool onUpdateGiven, EOnUpdate onUpdate,
                                                       bool onDeleteGiven, EOnDeletion onDelete)
    : mTable(std::move(table)),
      mColumns(std::move(columns)),
      mMatch(match),
      mOnUpdateGiven(onUpdateGiven),
      mOnUpdate(onUpdateGiven ? onUpdate : kOnUpdate_Restrict),
      mOnDeleteGiven(onDeleteGiven),
      mOnDelete(onDeleteGiven ? onDelete : kOnDelete_Restrict) {}

Node_Fld_References_Clause::Node_Fld_References_Clause(Node_Fld_References_Clause const& other)
    : I_Unknown(other),
      SqlNode(other),
      mTable(other.mTable),
      mColumns(CopyColumns(other.mColumns.get())),
      mMatch(other.mMatch),
      mOnUpdateGiven(other.mOnUpdateGiven),
      mOnUpdate(other.mOnUpdate),
      mOnDeleteGiven(other.mOnDeleteGiven),
      mOnDelete(other.mOnDelete) {}

smart_ptr<I_Node> Node_Fld_References_Clause::Clone() const {
  return smart_ptr<I_Node>(new Node_Fld_References_Clause(*this));
}

void Node_Fld_References_Clause::Print(I_OStream& stream) {
  PrintNodeText(stream, "References");
  stream.IndentRight();
  PrintNodeText(stream, mTable);
  if (mColumns) mColumns->Print(stream);
  PrintNodeValueIfSet(stream, mMatch, "Match");
  if (mOnUpdateGiven) PrintNodeValue(stream, mOnUpdate, "OnUpdate");
  if (mOnDeleteGiven) PrintNodeValue(stream, mOnDelete, "OnDelete");
  stream.IndentLeft();
}

uint32_t Node_Fld_References_Clause::get_ColumnCount() const {
  return mColumns ? static_cast<uint32_t>(mColumns->get_Names().size()) : 0;
}

// ---- the referencing side

Node_Tbl_References_Clause::Node_Tbl_References_Clause(smart_ptr<ColumnName_List> columns,
                                                       smart_ptr<Node_Fld_References_Clause> references)
    : mColumns(std::move(columns)), mReferences(std::move(references)) {}

Node_Tbl_References_Clause::Node_Tbl_References_Clause(Node_Tbl_References_Clause const& other)
    : I_Unknown(other),
      SqlNode(other),
      mColumns(CopyColumns(other.mColumns.get())),
      mReferences(other.mReferences
                      ? smart_ptr<Node_Fld_References_Clause>(
                            dynamic_cast<Node_Fld_References_Clause*>(other.mReferences->Clone().get()))
                      : smart_ptr<Node_Fld_References_Clause>()),
      // The owner's copy sets itself as the owner.
      mLevel(other.mLevel) {}

smart_ptr<I_Node> Node_Tbl_References_Clause::Clone() const {
  return smart_ptr<I_Node>(new Node_Tbl_References_Clause(*this));
}

void Node_Tbl_References_Clause::Print(I_OStream& stream) {
  PrintNodeText(stream, "Foreign_Key");
  stream.IndentRight();
  if (mColumns) mColumns->Print(stream);
  if (mReferences) mReferences->Print(stream);
  stream.IndentLeft();
}

String const& Node_Tbl_References_Clause::LocalColumn() const {
  return mColumns->get_Names().front();
}

bool Node_Tbl_References_Clause::RetargetsPointer() const {
  if (!mOwner || !mOwner->get_Table() || !mColumns || mColumns->get_Names().size() != 1) return false;
  I_Field* local = FindField(*mOwner->get_Table(), LocalColumn());
  if (!local || local->get_Type() != kTypeObjectPtr) return false;
  // Pointed again at its target, the column keeps every pointer, unless
  // the switch clears them all.
  if (gOnChangeTypeZeroedObjectPtr) return true;
  auto const* pointer = static_cast<I_FldObjectPtr*>(local->QueryInterface(I_FldObjectPtr::kInterfaceId));
  smart_ptr<I_Table> const current = pointer ? pointer->get_Target() : nullptr;
  I_TableEx const* own = KernelFaceOf(*mOwner->get_Table());
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  smart_ptr<I_Table> referenced;
  if (database) {
    StWarningsModeSaver quiet;
    referenced = database->get_Table(mReferences->get_TableName());
  }
  return !current || !referenced || KernelFaceOf(*current) != KernelFaceOf(*referenced);
}

smart_ptr<I_Table> Node_Tbl_References_Clause::FindReferencedTable(SqlEnvironment& environment) const {
  smart_ptr<I_Table> table;
  if (I_Database* database = environment.get_Database()) {
    StWarningsModeSaver quiet;
    table = database->get_Table(mReferences->get_TableName());
  }
  if (table) return table;
  if (mOwner && mOwner->get_OwnerTableName() == mReferences->get_TableName()) return {};
  throw xTableError(ERR_TABLE_NOT_FOUND, mReferences->get_TableName().c_str());
}

void Node_Tbl_References_Clause::Prepare(SqlEnvironment& environment, bool withLocalField) {
  if (!mColumns || mColumns->get_Names().size() != 1)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Multiple field based constraint");
  uint32_t referenced = mReferences->get_ColumnCount();
  if (withLocalField && mOwner && mOwner->get_Table()) {
    I_Field& local = FieldOf(*mOwner->get_Table(), LocalColumn());
    if (local.get_Type() == kTypeObjectPtr) {
      if (referenced != 0) throw xZSQL_Semantic(ERR_OBJECTPTR_BAD_TARGET, local.get_Name().c_str());
      referenced = 1;
    }
  }
  if (referenced > 1) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  smart_ptr<I_Table> table = FindReferencedTable(environment);
  if (table)
    for (uint32_t i = 1; i <= mReferences->get_ColumnCount(); ++i)
      FieldOf(*table, mReferences->get_Column(i));
}

void Node_Tbl_References_Clause::Execute(SqlEnvironment& environment, Node_Explain*) {
  if (!mOwner || !mOwner->get_Table())
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "foreign key without a table");
  smart_ptr<I_Table> target = FindReferencedTable(environment);
  if (!target) target = smart_ptr<I_Table>(mOwner->get_Table());
  I_Field& local = mOwner->FieldNamed(LocalColumn());
  if (local.get_Type() == kTypeObjectPtr) {
    // Noted first: a rule set before a later step fails comes back too.
    NoteTakeBack(environment.get_Database(), KeepPointerRulesForTakingBack(local));
    MakeObjectPtrTarget(local, *target);
  } else {
    MakeForeignKey(local, *target);
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_Tbl_References_Clause::TryOnConverted(SqlEnvironment& environment, I_Field& converted) const {
  if (!mOwner || !mOwner->get_Table() || !mColumns || mColumns->get_Names().size() != 1) return;
  if (LocalColumn().caseCompare(converted.get_Name()) != 0) return;
  // A pointer's values without a target record became NULL in the copy.
  if (converted.get_Type() == kTypeObjectPtr) return;
  if (mReferences->get_ColumnCount() == 0) throw xZSQL_Semantic(ERR_RDBLINK_BAD_KEY_FIELDS, u"");
  smart_ptr<I_Table> target = FindReferencedTable(environment);
  if (!target) target = smart_ptr<I_Table>(mOwner->get_Table());
  I_Field& key = FieldOf(*target, mReferences->get_Column(1));
  // A column that refers to itself gets its key from the same statement.
  if (&key == &converted) return;
  String const name = mOwner->NameOrGenerated(converted.get_Name());
  if (!HasOwnKey(key))
    throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, target->get_Name().c_str(), name.c_str());
  // The pointer column is indexed only when the constraint is made.
  CheckLinkOnValuesFields(mReferences->get_OnDelete(), mReferences->get_OnUpdate(), &key, &converted, false,
                          false);
}

std::function<void()> Node_Tbl_References_Clause::KeepPointerRulesForTakingBack(I_Field& field) const {
  I_Table& table = *mOwner->get_Table();
  auto* pointer = dynamic_cast<ZObjectPtr*>(&field);
  if (!pointer || !StStatementUndo::TakesBackChangesOf(table)) return {};
  return [table = smart_ptr<I_Table>(&table), field = smart_ptr<I_Field>(&field), pointer,
          rule = pointer->get_OnDelete(), name = static_cast<I_LinkEx*>(pointer)->get_LinkName()] {
    I_TableEx* own = KernelFaceOf(*table);
    bool listed = false;
    for (uint16_t i = 1; own && i <= own->get_FieldCount() && !listed; ++i)
      listed = own->get_FieldPtr(i) == field.get();
    if (!listed) return;
    pointer->put_OnDelete(rule);
    I_Database* database = own->get_DatabasePtr();
    if (static_cast<I_LinkEx*>(pointer)->get_LinkName() != name && database && !database->get_Link(name))
      pointer->SetLinkName(name);
  };
}

void Node_Tbl_References_Clause::MakeObjectPtrTarget(I_Field& field, I_Table& target) const {
  if (mReferences->get_ColumnCount() != 0)
    throw xZSQL_Semantic(ERR_OBJECTPTR_BAD_TARGET, field.get_Name().c_str());
  auto* pointer = static_cast<I_FldObjectPtr*>(field.QueryInterface(I_FldObjectPtr::kInterfaceId));
  if (!pointer) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "ObjectPtr field without its face");
  pointer->put_OnDelete(mReferences->get_OnDelete());
  pointer->put_Target(&target);
  if (!mOwner->get_Name().isEmpty())
    if (auto* own = dynamic_cast<ZObjectPtr*>(&field)) own->SetLinkName(mOwner->get_Name());
}

void Node_Tbl_References_Clause::MakeForeignKey(I_Field& field, I_Table& target) {
  if (mReferences->get_ColumnCount() == 0) throw xZSQL_Semantic(ERR_RDBLINK_BAD_KEY_FIELDS, u"");
  I_Field& key = FieldOf(target, mReferences->get_Column(1));
  smart_ptr<I_PropertyContainer> properties = Create_ForeignKey_Properties(
      AsUnknownOf(key), AsUnknownOf(field), mReferences->get_OnDelete(), mReferences->get_OnUpdate(), false);
  String const name = mOwner->NameOrGenerated(field.get_Name());
  mOwner->put_GeneratedName(name);
  I_TableEx& table = mOwner->TableEx();
  smart_ptr<I_Constraint> made =
      CreateConstraint(smart_ptr<I_TableEx>(&table), name, kConstraint_ForeignKey,
                       mLevel == 0 ? kConstraintLevel_Column : kConstraintLevel_Table,
                       table.get_IsTemporary(), smart_ptr<const I_PropertyContainer>(properties.get()));
  mOwner->TableObject().RegisterConstraint(made);
}

// ---- the constraint

Node_Tbl_Constraint_Reference::Node_Tbl_Constraint_Reference(
    String name, smart_ptr<Node_Tbl_References_Clause> referencing, int32_t level)
    : Node_Tbl_Constraint(std::move(name), level), mReferencing(std::move(referencing)) {
  if (mReferencing) mReferencing->put_Owner(this);
}

Node_Tbl_Constraint_Reference::Node_Tbl_Constraint_Reference(Node_Tbl_Constraint_Reference const& other)
    : I_Unknown(other), Node_Tbl_Constraint(other) {
  // The copy's referencing is its own, and knows the copy as its owner.
  if (other.mReferencing)
    mReferencing = smart_ptr<Node_Tbl_References_Clause>(
        dynamic_cast<Node_Tbl_References_Clause*>(other.mReferencing->Clone().get()));
  if (mReferencing) mReferencing->put_Owner(this);
}

smart_ptr<I_Node> Node_Tbl_Constraint_Reference::Clone() const {
  return smart_ptr<I_Node>(new Node_Tbl_Constraint_Reference(*this));
}

void Node_Tbl_Constraint_Reference::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "TableReference_Constraint");
  stream.IndentRight();
  if (mReferencing) mReferencing->Print(stream);
  stream.IndentLeft();
}

void Node_Tbl_Constraint_Reference::PreprocessSql(SqlEnvironment& environment) {
  CheckNameIsFree();
  mReferencing->put_Level(mLevel);
  mReferencing->Prepare(environment, true);
}

void Node_Tbl_Constraint_Reference::CheckForTable(SqlEnvironment& environment) {
  CheckNameIsFree();
  mReferencing->put_Level(mLevel);
  mReferencing->Prepare(environment, false);
}

void Node_Tbl_Constraint_Reference::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  mReferencing->put_Level(mLevel);
  mReferencing->Execute(environment, explain);
}

}  // namespace tqr::zsql
