#include "zkernel/sql/procedures/variable_statements.h"

#include <string_view>
#include <typeinfo>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/expressions/variables/declared_value.h"
#include "zkernel/sql/expressions/variables/enode_indirect.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::zsql {
namespace {

bool NameStartsWith(String const& name, std::u16string_view prefix) {
  return std::u16string_view(name.c_str(), static_cast<size_t>(name.length())).starts_with(prefix);
}

smart_ptr<I_ENode> CloneExpression(I_ENode const* source) {
  smart_ptr<I_ENode> clone;
  GetNodeCloneRegistries().CloneNode(clone, source);
  return clone;
}

void PrintStatement(I_OStream& stream, I_SqlNode* statement) {
  if (auto* node = dynamic_cast<SqlNode*>(statement)) node->Print(stream);
}

// The bytes a variable holds, or null when it is no variable or holds
// none: reading a variable runs nothing.
smart_ptr<I_Value> BytesOfVariable(I_ENode& expression) {
  if (!dynamic_cast<ENode_ParameterDef*>(&expression) && !dynamic_cast<ENode_Indirect*>(&expression))
    return nullptr;
  smart_ptr<I_Value> held = expression.get_Value();
  if (!held || held->get_IsNull()) return nullptr;
  uint32_t const type = held->get_Type();
  return type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypePicture ? held->Clone(true)
                                                                                    : nullptr;
}

// The literal a query in parentheses of one gives a column of NEW, or null
// for another value; a value of bytes without a number into a number column
// is refused (AsGivenValue).
ENode_HexStr* GivenLiteral(I_ENode& target, I_ENode* value) {
  I_Field* field = value ? target.FindField() : nullptr;
  // A BLOB's value is the reference of its data, no number of its own.
  if (!field || IsBlobLikeType(field->get_Type())) return nullptr;
  smart_ptr<I_Value> const own = field->get_Value();
  if (!own) return nullptr;
  I_ENode* given = AsGivenValue(value, own->get_Category());
  return given != value ? dynamic_cast<ENode_HexStr*>(given) : nullptr;
}

}  // namespace

smart_ptr<I_ENode> ConstantOfValue(I_ENode& expression, bool keepBytes, bool keepQueryBytes) {
  if (expression.get_ResultType() == I_ENode::kResult_ARRAY) {
    smart_ptr<I_Value> array = expression.get_Array(0);
    if (!array || expression.get_IsNull() || array->get_IsNull()) return new ENode_Null();
    return MakeArrayNodeFromValue(*array);
  }
  // The value is made by evaluating the expression: a second evaluation
  // would run what it calls twice (a sequence drawn, a function's changes).
  // A variable holding bytes gives them whole, which its text would cut to
  // whole units.
  smart_ptr<I_Value> value = keepBytes ? BytesOfVariable(expression) : nullptr;
  if (!value) value = MakeValueFromNode(expression, 0);
  // A subquery's row keeps a binary column's bytes, which its text would
  // give back as characters.
  if (keepQueryBytes)
    if (auto* query = dynamic_cast<ENode_QExpr*>(&expression))
      if (smart_ptr<I_Value> held = query->get_Value();
          held && held->get_Category() == VALUE_CATEGORY::Binary)
        value = held->Clone(true);
  if (!value || value->get_IsNull()) return new ENode_Null();
  uint32_t const type = value->get_Type();
  if (keepBytes && (type == kTypeFixedBinary || type == kTypeVarBinary)) return MakeHeldBytesNode(*value);
  if (keepBytes && type == kTypePicture) return MakeConstNodeFromValue(value);
  return ValueToENode(value);
}

void RefuseSystemVariable(String const& name) {
  if (NameStartsWith(name, u"@@"))
    throw xZarquineError(ERR_ZARQUINE_ASSIGN_TO_SYSTEM_VARIABLE_ERROR, name.c_str());
}

// ---- DECLARE

smart_ptr<I_Node> Node_VariableDef::Clone() const {
  smart_ptr<ENode_TypeDef> type;
  GetNodeCloneRegistries().CloneENode(type, mType.get());
  return new Node_VariableDef(mName, type, CloneExpression(mDefault.get()));
}

void Node_VariableDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "Declare Variable");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintParsedNode(stream, mType.get());
  PrintParsedNode(stream, mDefault.get());
  stream.IndentLeft();
}

void Node_VariableDef::PreprocessSql(SqlEnvironment& environment) {
  smart_ptr<ENode_TypeDef> type;
  GetNodeCloneRegistries().CloneENode(type, mType.get());
  mVariable = new ENode_ParameterDef(mName, smart_ptr<I_ENode>(type.get()), ENode_ParameterDef::kKind_InOut);
  mVariable->Preprocess(&environment);
  if (mDefault)
    if (smart_ptr<I_ENode> replacement = mDefault->Preprocess(&environment))
      mDefault = std::move(replacement);
}

void Node_VariableDef::Execute(SqlEnvironment&, Node_Explain*) {
  if (!mVariable) return;
  if (mDefault) {
    smart_ptr<I_ENode> value = ConstantOfValue(*mDefault);
    // A whole number goes in as SET gives it, a constant of the declared
    // type: the literal's own constant, unsigned, would read a later SET of
    // -1 as 18446744073709551615.
    if (value->get_ResultType() == I_ENode::kResult_INT)
      if (std::optional<DeclaredType> const declared = DeclaredTypeOf(mVariable->get_TypeDefinition()))
        if (smart_ptr<I_ENode> converted = ConstantOfDeclaredType(*declared, *value))
          value = std::move(converted);
    mVariable->Assign(std::move(value));
    return;
  }
  DeclaredType const declared = DeclaredTypeOf(mVariable->get_TypeDefinition()).value_or(DeclaredType());
  // An array type gives its items, each NULL, so that SET name[i] finds them.
  uint32_t const code = declared.arraySize != 0 ? kTypeArray : declared.typeCode;
  smart_ptr<I_ENode> empty = MakeENodeFromValue(nullptr, &declared, declared.userType, code);
  mVariable->Assign(empty ? empty : smart_ptr<I_ENode>(new ENode_Null()));
}

void Node_VariableDef::ResetCachedResults() {
  if (mVariable)
    if (I_ENode* value = mVariable->get_CurrentValueNode()) value->Reset();
}

// ---- SET

namespace {

// A copy of the variable's array with the element at the index replaced by
// the value, as a constant to assign.
smart_ptr<I_ENode> ArrayWithElement(I_ENode& variable, I_ENode& indexNode, I_ENode& value) {
  smart_ptr<I_Value> current = variable.get_Array(0);
  smart_ptr<I_Value> copy = current && !variable.get_IsNull() ? current->Clone(true) : nullptr;
  auto* array = copy ? static_cast<I_ValueArray*>(copy->QueryInterface(kIID_ValueArray)) : nullptr;
  if (!array) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "An element of a variable that holds no array");
  int64_t const index = indexNode.get_LLong(0);
  bool const noIndex = indexNode.get_IsNull();
  uint32_t const count = array->get_DimSize();
  if (noIndex || index <= 0 || index > static_cast<int64_t>(count))
    throw xValueError(ERR_ARRAY_VALUE_BOUNDARY, noIndex ? std::string("NULL") : std::to_string(index),
                      std::to_string(count));
  uint32_t const position = static_cast<uint32_t>(index);
  smart_ptr<I_Value> element = array->get_ValueAt(position);
  if (!element) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "An element of this array");
  element = element->Clone(true);
  EvaluateNodeIntoValue(*element, &value, 0, true);
  array->put_ValueAt(position, element);
  return ValueToENode(copy);
}

// The declared type of the variable or parameter whose value node this is.
std::optional<DeclaredType> DeclaredTypeOfValueNode(Environment const& environment, I_ENode const& node) {
  if (ENode_ParameterDef const* variable = DeclaredVariableOf(environment, &node))
    return DeclaredTypeOf(variable->get_TypeDefinition());
  return std::nullopt;
}

}  // namespace

ENode_ParameterDef* DeclaredVariableOf(Environment const& environment, I_ENode const* node) {
  for (Environment const* level = &environment; level != nullptr; level = level->get_Parent()) {
    Environment::ParameterDefs const* variables = level->get_Variables();
    for (uint32_t i = 1; variables && i <= variables->get_Count(); ++i)
      if (ENode_ParameterDef* variable = variables->get_ItemAt(i).get();
          variable && variable->get_CurrentValueNode() == node)
        return variable;
  }
  return nullptr;
}

smart_ptr<I_Node> Node_AssignStatementListDef::Clone() const {
  smart_ptr<Node_AssignStatementListDef> clone(new Node_AssignStatementListDef());
  for (Assignment const& assignment : mAssignments)
    clone->AddAssignment(CloneExpression(assignment.target.get()), CloneExpression(assignment.value.get()),
                         assignment.index ? CloneExpression(assignment.index.get()) : nullptr);
  return clone;
}

void Node_AssignStatementListDef::Print(I_OStream& stream) {
  for (Assignment const& assignment : mAssignments) {
    PrintNodeText(stream, "AssignStatementNode");
    stream.IndentRight();
    PrintParsedNode(stream, assignment.target.get());
    PrintParsedNode(stream, assignment.index.get());
    PrintParsedNode(stream, assignment.value.get());
    stream.IndentLeft();
  }
}

void Node_AssignStatementListDef::AddAssignment(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value,
                                                smart_ptr<I_ENode> index) {
  mAssignments.push_back({std::move(target), std::move(value), String(), std::move(index), std::nullopt});
}

void Node_AssignStatementListDef::PreprocessSql(SqlEnvironment& environment) {
  mCallsUdf = PreparesUdfCall([&] { PrepareAssignments(environment); });
}

void Node_AssignStatementListDef::PrepareAssignments(SqlEnvironment& environment) {
  for (Assignment& assignment : mAssignments) {
    auto* name = dynamic_cast<ENode_Field_Desc*>(assignment.target.get());
    if (!name) throw xTypeError(ERR_TYPE_ERROR);
    if (assignment.value)
      if (smart_ptr<I_ENode> replacement = assignment.value->Preprocess(&environment))
        assignment.value = std::move(replacement);
    if (assignment.index)
      if (smart_ptr<I_ENode> replacement = assignment.index->Preprocess(&environment))
        assignment.index = std::move(replacement);
    assignment.name = name->get_Name();
    RefuseSystemVariable(assignment.name);
    if (NameStartsWith(assignment.name, u"@")) {
      assignment.target = FindExistingUserVariable(assignment.name);
      continue;
    }
    if (smart_ptr<I_ENode> replacement = assignment.target->Preprocess(&environment))
      assignment.target = std::move(replacement);
    if (auto* field = dynamic_cast<ENode_Field*>(assignment.target.get()))
      field->CheckAssignment(environment);
    else if (dynamic_cast<ENode_Const*>(assignment.target.get()))
      assignment.declared = DeclaredTypeOfValueNode(environment, *assignment.target);
  }
}

void Node_AssignStatementListDef::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  // A failure takes back what the functions the values call changed.
  RunAsOneQueryIf(mCallsUdf, [&] { Assign(environment, explain); });
}

void Node_AssignStatementListDef::Assign(SqlEnvironment& environment, Node_Explain* explain) {
  for (Assignment& assignment : mAssignments) {
    smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"VAR"), assignment.name);
    bool const isUser = NameStartsWith(assignment.name, u"@");
    // A column (NEW.f) or a user variable takes bytes as they are; a
    // declared variable has no binary type to hold them.
    bool const column = dynamic_cast<ENode_Field*>(assignment.target.get()) != nullptr;
    bool const keepBytes = isUser || column;
    // A query's bytes go as they are to a user variable or a binary column;
    // a text column reads them as its text, as UPDATE does.
    uint32_t const targetType = column ? assignment.target->get_ValueType() : 0;
    bool const keepQueryBytes = isUser || targetType == kTypeFixedBinary || targetType == kTypeVarBinary ||
                                targetType == kTypeBLOB || targetType == kTypePicture;
    // A column takes what INSERT and UPDATE give it: a query of a
    // hexadecimal literal gives the literal, bytes without a number are
    // refused by a number column.
    auto* literal =
        column && !assignment.index ? GivenLiteral(*assignment.target, assignment.value.get()) : nullptr;
    smart_ptr<I_ENode> value = literal ? smart_ptr<I_ENode>(new ENode_HexStr(literal->get_HexText()))
                               : assignment.value
                                   ? ConstantOfValue(*assignment.value, keepBytes, keepQueryBytes)
                                   : smart_ptr<I_ENode>(new ENode_Null());
    // A hexadecimal literal, a constant, goes to a column as it is: a number
    // column takes the number it spells, as INSERT stores it.
    I_ENode const* const given = assignment.value.get();
    if (column && !assignment.index && given && typeid(*given) == typeid(ENode_HexStr))
      value = assignment.value;
    if (assignment.declared)
      if (smart_ptr<I_ENode> converted = ConstantOfDeclaredType(*assignment.declared, *value))
        value = std::move(converted);
    // An earlier statement of the block, or another connection, may have
    // made the user variable since the preparation.
    if (!assignment.target && isUser) assignment.target = FindExistingUserVariable(assignment.name);
    if (assignment.index) {
      if (!assignment.target)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "An element of a variable that holds no array");
      value = ArrayWithElement(*assignment.target, *assignment.index, *value);
    }
    if (!assignment.target && isUser)
      assignment.target = FindOrCreateUserVariable(&environment, assignment.name);
    if (assignment.target) assignment.target->Assign(value);
    if (entry) entry->Finish(String(u"ASSIGN"));
  }
}

// ---- INTO lists

smart_ptr<ArrayOfENodes> FindAssignedVariables(SqlEnvironment& environment,
                                               std::vector<String> const& names) {
  smart_ptr<ArrayOfENodes> nodes(new ArrayOfENodes(static_cast<uint32_t>(names.size())));
  for (String const& name : names) {
    RefuseSystemVariable(name);
    bool const user = NameStartsWith(name, u"@");
    smart_ptr<I_ENode> found = user ? FindExistingUserVariable(name) : FindVariable(environment, name);
    if (!found && !user) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name.c_str());
    nodes->AddItem(found);
  }
  return nodes;
}

void MakeMissingUserVariables(SqlEnvironment& environment, std::vector<String> const& names,
                              ArrayOfENodes& variables) {
  for (uint32_t i = 1; i <= variables.get_Count() && i <= names.size(); ++i) {
    smart_ptr<I_ENode>& variable = variables.get_ItemAt(i);
    // An earlier statement, or this one's last run, may have made it.
    if (!variable) variable = FindExistingUserVariable(names[i - 1]);
    if (!variable) variable = FindOrCreateUserVariable(&environment, names[i - 1]);
  }
}

// ---- SELECT ... INTO

smart_ptr<I_Node> Node_AssignCursorDef::Clone() const {
  smart_ptr<VariableName_List> names;
  GetNodeCloneRegistries().CloneParsedNode(names, mNames.get());
  smart_ptr<SqlNode> query;
  if (auto const* node = dynamic_cast<SqlNode const*>(mQuery.get()))
    GetNodeCloneRegistries().CloneParsedNode(query, node);
  return new Node_AssignCursorDef(names, smart_ptr<I_SqlNode>(query.get()));
}

void Node_AssignCursorDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "AssignCursorNode");
  stream.IndentRight();
  PrintParsedNode(stream, mNames.get());
  PrintStatement(stream, mQuery.get());
  stream.IndentLeft();
}

void Node_AssignCursorDef::PreprocessSql(SqlEnvironment& environment) {
  mCallsUdf = PreparesUdfCall([&] {
    if (mQuery) mQuery->PreprocessSql(environment);
  });
  static std::vector<String> const kNoNames;
  mVariables = FindAssignedVariables(environment, mNames ? mNames->get_Names() : kNoNames);
}

void Node_AssignCursorDef::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  // A failure, a second row included, takes back what the functions the
  // query calls changed.
  RunAsOneQueryIf(mCallsUdf, [&] { Assign(environment, explain); });
}

void Node_AssignCursorDef::Assign(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"CURSOR"), String());
  environment.mCursorLocation = kCursor_Client;
  environment.mLockType = kLock_ReadOnly;
  environment.mCursorDirection = kDirection_Random;
  if (mQuery) mQuery->Execute(environment, entry.get());
  smart_ptr<I_Cursor> cursor = std::move(environment.mResultCursor);
  environment.mResultCursor = nullptr;
  if (mCallsUdf) DrawEveryRow(cursor.get());
  if (cursor && mVariables) {
    CheckTargetCardinality(*cursor, *mVariables, true);
    if (mNames) MakeMissingUserVariables(environment, mNames->get_Names(), *mVariables);
    AssignRowToVariables(*cursor, *mVariables);
  }
  if (entry) entry->Finish(String(u"ASSIGN"));
}

void Node_AssignCursorDef::ResetCachedResults() {
  if (mQuery) mQuery->ResetCachedResults();
}

}  // namespace tqr::zsql
