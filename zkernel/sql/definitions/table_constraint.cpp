#include "zkernel/sql/definitions/table_constraint.h"

#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

void Node_Tbl_Constraint::Print(I_OStream& stream) {
  PrintNodeText(stream, "Table_Constraint");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mLevel, "Level");
  PrintBody(stream);
  stream.IndentLeft();
}

I_TableEx& Node_Tbl_Constraint::TableEx() const {
  auto* table = mTable ? static_cast<I_TableEx*>(mTable->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "table constraint without a native table");
  return *table;
}

Table& Node_Tbl_Constraint::TableObject() const {
  auto* table = dynamic_cast<Table*>(&TableEx());
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "table constraint without a native table");
  return *table;
}

I_Constrainable& Node_Tbl_Constraint::Constraints() const {
  auto* constraints = static_cast<I_Constrainable*>(TableEx().QueryInterface(I_Constrainable::kInterfaceId));
  if (!constraints) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "table without constraints");
  return *constraints;
}

I_DatabaseEx* Node_Tbl_Constraint::DatabaseEx() const {
  return TableEx().get_DatabaseEx();
}

I_Field& Node_Tbl_Constraint::FieldNamed(String const& name) const {
  I_Field* field = TableEx().FindField(name);
  if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name.c_str());
  return *field;
}

void Node_Tbl_Constraint::CheckNameIsFree() const {
  if (mName.isEmpty() || !mTable) return;
  if (!Constraints().get_IsConstraintNameFree(mName))
    throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, mName.c_str());
}

String Node_Tbl_Constraint::NameOrGenerated(String const& fieldsPart) const {
  if (!mName.isEmpty()) return mName;
  return MakeUniqueConstraintName(fieldsPart, get_Kind(), Constraints());
}

void PutTable(ConstraintList& constraints, smart_ptr<I_Table> const& table) {
  for (uint32_t i = 1; i <= constraints.get_Count(); ++i)
    if (Node_Tbl_Constraint* constraint = constraints.get_ItemAt(i).get()) constraint->put_Table(table);
}

}  // namespace tqr::zsql
