#include "zkernel/sql/definitions/check_constraint.h"

#include <utility>

#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

// The suffix of a generated check name.
constexpr char16_t kCheckNamePart[] = u"Constraint_Check";

}  // namespace

Node_Tbl_Constraint_Check::Node_Tbl_Constraint_Check(String name, smart_ptr<I_ENode> condition, String text,
                                                     int32_t level)
    : Node_Tbl_Constraint(std::move(name), level), mCondition(std::move(condition)), mText(std::move(text)) {
  // The blanks inside the parentheses are no part of the condition: kept,
  // each dump and load would add to them.
  mText.trim();
}

Node_Tbl_Constraint_Check::Node_Tbl_Constraint_Check(Node_Tbl_Constraint_Check const& other)
    : I_Unknown(other),
      Node_Tbl_Constraint(other),
      mCondition(other.mCondition ? other.mCondition->CloneENode() : nullptr),
      mText(other.mText) {}

smart_ptr<I_Node> Node_Tbl_Constraint_Check::Clone() const {
  return smart_ptr<I_Node>(new Node_Tbl_Constraint_Check(*this));
}

void Node_Tbl_Constraint_Check::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "Check_Constraint");
  stream.IndentRight();
  PrintParsedNode(stream, mCondition.get());
  PrintNodeText(stream, mText);
  stream.IndentLeft();
}

void Node_Tbl_Constraint_Check::PreprocessSql(SqlEnvironment&) {
  CheckNameIsFree();
}

void Node_Tbl_Constraint_Check::CheckForTable(SqlEnvironment&) {
  CheckNameIsFree();
}

void Node_Tbl_Constraint_Check::Execute(SqlEnvironment& environment, Node_Explain*) {
  mLevel = kConstraintLevel_Table;
  I_TableEx& table = TableEx();
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), mText)));
  smart_ptr<I_Constraint> made =
      CreateConstraint(smart_ptr<I_TableEx>(&table), NameOrGenerated(String(kCheckNamePart)),
                       kConstraint_Check, kConstraintLevel_Table, table.get_IsTemporary(),
                       smart_ptr<const I_PropertyContainer>(properties.get()));
  TableObject().RegisterConstraint(made);
  environment.mQueryFlags |= kSchemaWasModified;
}

}  // namespace tqr::zsql
