// The walker's steps for the procedure language. The grammar gives a
// statement list as plain siblings (an IF's condition, its statements, then
// ELSEIF and its condition, ...), so each step reads the children of its root
// one by one and hands everything that is no procedure statement to the
// walker's statement rule. A tree of another shape raises the walker's
// recognition error, as the generated rules do.
#include <cctype>
#include <string>
#include <vector>

#include "ZSQL_TreeParser.hpp"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/parser/syntax_node.h"
#include "zkernel/sql/procedures/control_flow.h"
#include "zkernel/sql/procedures/cursor_statements.h"
#include "zkernel/sql/procedures/exception_when.h"
#include "zkernel/sql/procedures/raise_return.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/procedures/variable_statements.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/pivot.h"
#include "zkernel/sql/walker/sql_node_builders.h"
#include "zshared/foundation/enums/enum_names.h"

namespace {

using RefAST = antlr::RefAST;
using Tok = ZSQL_TreeParserTokenTypes;
using tqr::smart_ptr;
using tqr::zsql::Node_Block;

// The generated rules end a list at nullAST or at the tree parser's ASTNULL.
bool WalkerHas(RefAST const& node) {
  return node && node != antlr::nullAST && node != antlr::TreeParser::ASTNULL;
}

// Where a statement list ends inside its parent.
bool WalkerEndsList(int type) {
  switch (type) {
    case Tok::LITERAL_elseif:
    case Tok::LITERAL_else:
    case Tok::LITERAL_when:
    case Tok::LITERAL_others:
    case Tok::LITERAL_exception:
    case Tok::NODE_PRED_BOOL_OR:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void WalkerShapeError(RefAST const& node) {
  throw antlr::NoViableAltException(node);
}

RefAST WalkerRequire(RefAST const& node, int type) {
  if (!WalkerHas(node) || node->getType() != type) WalkerShapeError(node);
  return node;
}

tqr::String WalkerNameOf(RefAST const& node) {
  return tqr::zsql::ZSQL_TreeParserBase::ToName(node->getText());
}

Node_Block::EUpper WalkerUpperOf(Node_Block const& block) {
  return block.get_IsRealBlock() ? Node_Block::EUpper::kReal : Node_Block::EUpper::kWrapped;
}

// The condition that always holds: ELSE.
smart_ptr<tqr::I_ENode> WalkerAlwaysTrue() {
  return tqr::MakePredExpr(smart_ptr<tqr::I_ENode>(new tqr::ENode_UInt(1)));
}

}  // namespace

using tqr::zsql::SqlNodePtr;

SqlNodePtr ZSQL_TreeParser::WalkBlock(RefAST root, Node_Block::EUpper upper) {
  smart_ptr<Node_Block> block(new Node_Block(true, upper));
  RefAST position = WalkList(root->getFirstChild(), *block);
  if (WalkerHas(position)) {
    if (position->getType() != Tok::LITERAL_exception) WalkerShapeError(position);
    smart_ptr<tqr::zsql::Node_ExceptionWhen> section(new tqr::zsql::Node_ExceptionWhen());
    RefAST child = position->getFirstChild();
    while (WalkerHas(child)) {
      if (child->getType() == Tok::LITERAL_others) {
        child = child->getNextSibling();
        section->put_Others(WalkBranch(child, *block));
        continue;
      }
      WalkerRequire(child, Tok::LITERAL_when);
      std::vector<tqr::String> names;
      for (child = child->getNextSibling();
           WalkerHas(child) && child->getType() == Tok::NODE_EXCEPTION_ERRORCODE;
           child = child->getNextSibling())
        names.push_back(WalkerNameOf(child));
      section->AddWhen(std::move(names), WalkBranch(child, *block));
    }
    if (WalkerHas(position->getNextSibling())) WalkerShapeError(position->getNextSibling());
    block->put_ExceptionSection(section);
  }
  return SqlNodePtr(block.get());
}

smart_ptr<Node_Block> ZSQL_TreeParser::WalkBranch(RefAST& position, Node_Block const& upper) {
  smart_ptr<Node_Block> branch(new Node_Block(false, WalkerUpperOf(upper)));
  position = WalkList(position, *branch);
  return branch;
}

RefAST ZSQL_TreeParser::WalkList(RefAST first, Node_Block& block) {
  RefAST position = first;
  while (WalkerHas(position) && !WalkerEndsList(position->getType())) {
    SqlNodePtr statement;
    position = WalkProcedural(position, block, statement);
    if (statement) block.AddStatement(statement);
  }
  return position;
}

SqlNodePtr ZSQL_TreeParser::WalkSet(RefAST root) {
  smart_ptr<tqr::zsql::Node_AssignStatementListDef> list(new tqr::zsql::Node_AssignStatementListDef());
  RefAST child = root->getFirstChild();
  while (WalkerHas(child)) {
    tqr::zsql::ENodePtr target = column_reference(child);
    child = _retTree;
    tqr::zsql::ENodePtr index;
    if (WalkerHas(child) && child->getType() == Tok::NODE_ARRAY_BOUNDS) {
      RefAST const bound = child->getFirstChild();
      if (!WalkerHas(bound) || bound->getType() != Tok::NODE_ARRAY_BOUND)
        NotWalkedYet("SET of an array slice");
      index = parenthesized_value_expression(bound->getFirstChild());
      child = child->getNextSibling();
    }
    tqr::zsql::ENodePtr value = result_or_null(child);
    child = _retTree;
    list->AddAssignment(target, value, index);
  }
  return SqlNodePtr(list.get());
}

SqlNodePtr ZSQL_TreeParser::WalkSetFromQuery(RefAST names) {
  // SET a, b = query: the names, then the query as the next sibling.
  tqr::zsql::VariableNameListPtr list = variable_name_list(names);
  RefAST const query = _retTree;
  if (!WalkerHas(query)) WalkerShapeError(names);
  return SqlNodePtr(new tqr::zsql::Node_AssignCursorDef(list, query_statement(query)));
}

RefAST ZSQL_TreeParser::WalkProcedural(RefAST node, Node_Block& block, SqlNodePtr& statement) {
  using namespace tqr::zsql;
  RefAST const next = node->getNextSibling();
  RefAST child = node->getFirstChild();
  switch (node->getType()) {
    case Tok::LITERAL_begin:
      statement = WalkBlock(node, WalkerUpperOf(block));
      return next;
    case Tok::NODE_ASSIGN_SIMPLE_LIST:
      statement = WalkSet(node);
      return next;
    case Tok::LITERAL_if: {
      smart_ptr<Node_If> node_if(new Node_If());
      ENodePtr condition = search_condition(child);
      child = _retTree;
      node_if->AddBranch(condition, WalkBranch(child, block));
      while (WalkerHas(child)) {
        if (child->getType() == Tok::LITERAL_elseif) {
          condition = search_condition(child->getNextSibling());
          child = _retTree;
          node_if->AddBranch(condition, WalkBranch(child, block));
        } else {
          WalkerRequire(child, Tok::LITERAL_else);
          child = child->getNextSibling();
          node_if->AddBranch(WalkerAlwaysTrue(), WalkBranch(child, block));
          if (WalkerHas(child)) WalkerShapeError(child);
        }
      }
      statement = SqlNodePtr(node_if.get());
      return next;
    }
    case Tok::NODE_CASE_SIMPLE:
    case Tok::NODE_CASE_SEARCHED: {
      smart_ptr<Node_If> node_if(new Node_If());
      ENodePtr operand;
      if (node->getType() == Tok::NODE_CASE_SIMPLE) {
        operand = parenthesized_value_expression(child);
        child = _retTree;
      }
      while (WalkerHas(child)) {
        if (child->getType() == Tok::LITERAL_else) {
          child = child->getNextSibling();
          node_if->AddBranch(WalkerAlwaysTrue(), WalkBranch(child, block));
          if (WalkerHas(child)) WalkerShapeError(child);
          break;
        }
        WalkerRequire(child, Tok::LITERAL_when);
        ENodePtr condition;
        if (operand) {
          ENodePtr value = parenthesized_value_expression(child->getNextSibling());
          smart_ptr<tqr::ArrayOfENodes> left(new tqr::ArrayOfENodes());
          smart_ptr<tqr::ArrayOfENodes> right(new tqr::ArrayOfENodes());
          ENodePtr copy;
          tqr::GetNodeCloneRegistries().CloneNode(copy, operand.get());
          left->AddItem(copy);
          right->AddItem(value);
          condition = CreateComparePredicate(*left, *right, kCompare_Equal);
        } else {
          condition = search_condition(child->getNextSibling());
        }
        child = _retTree;
        node_if->AddBranch(condition, WalkBranch(child, block));
      }
      statement = SqlNodePtr(node_if.get());
      return next;
    }
    case Tok::LITERAL_while: {
      ENodePtr condition = search_condition(child);
      child = _retTree;
      smart_ptr<Node_Block> body = WalkBranch(child, block);
      if (WalkerHas(child)) WalkerShapeError(child);
      statement = SqlNodePtr(new Node_Loop(Node_Loop::EKind::kWhile, condition, body));
      return next;
    }
    case Tok::LITERAL_repeat: {
      smart_ptr<Node_Block> body = WalkBranch(child, block);
      ENodePtr condition = search_condition(WalkerRequire(child, Tok::NODE_PRED_BOOL_OR));
      statement = SqlNodePtr(new Node_Loop(Node_Loop::EKind::kRepeat, condition, body));
      return next;
    }
    case Tok::LITERAL_loop: {
      smart_ptr<Node_Block> body = WalkBranch(child, block);
      if (WalkerHas(child)) WalkerShapeError(child);
      statement = SqlNodePtr(new Node_Loop(Node_Loop::EKind::kLoop, nullptr, body));
      return next;
    }
    case Tok::LITERAL_leave:
    case Tok::LITERAL_iterate:
      statement = SqlNodePtr(new Node_Jump(node->getType() == Tok::LITERAL_leave,
                                           WalkerHas(child) ? WalkerNameOf(child) : tqr::String()));
      return next;
    case Tok::LITERAL_return: {
      ENodePtr value;
      RefAST after = next;
      if (WalkerHas(next) && next->getType() == Tok::NODE_EXPR) {
        value = parenthesized_value_expression(next);
        after = _retTree;
      }
      statement = SqlNodePtr(new Node_Return(value));
      return after;
    }
    case Tok::NODE_RAISE_ERROR: {
      tqr::String code;
      ENodePtr message;
      if (WalkerHas(child)) {
        code = WalkerNameOf(WalkerRequire(child, Tok::NODE_EXCEPTION_ERRORCODE));
        if (WalkerHas(child->getNextSibling()))
          message = parenthesized_value_expression(child->getNextSibling());
      }
      statement = SqlNodePtr(new Node_RaiseError(code, message));
      return next;
    }
    case Tok::NODE_DECLARE_VARIABLE: {
      TypeDefPtr type = data_type(child);
      child = _retTree;
      ENodePtr value;
      if (WalkerHas(child) && child->getType() == Tok::LITERAL_default) {
        value = default_option(child->getFirstChild());
        child = child->getNextSibling();
      }
      VariableNameListPtr names = variable_name_list(WalkerRequire(child, Tok::NODE_VARIABLE_NAME_LIST));
      // One statement per name, all but the last appended here.
      std::vector<tqr::String> const& all = names->get_Names();
      for (size_t i = 0; i < all.size(); ++i) {
        TypeDefPtr copy;
        tqr::GetNodeCloneRegistries().CloneENode(copy, type.get());
        ENodePtr valueCopy;
        tqr::GetNodeCloneRegistries().CloneNode(valueCopy, value.get());
        SqlNodePtr declare(new Node_VariableDef(all[i], copy, valueCopy));
        if (i + 1 < all.size())
          block.AddStatement(declare);
        else
          statement = declare;
      }
      return next;
    }
    case Tok::NODE_DECLARE_CURSOR: {
      tqr::String const name = tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(child));
      child = _retTree;
      if (WalkerHas(child) && child->getType() == Tok::NODE_QUERY_EXPRESSION)
        statement = SqlNodePtr(new Node_CursorDef(name, query_statement(child), tqr::String()));
      else
        statement = SqlNodePtr(
            new Node_CursorDef(name, nullptr, tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(child))));
      return next;
    }
    case Tok::LITERAL_open:
    case Tok::LITERAL_close:
      statement = SqlNodePtr(new Node_CursorOpenClose(
          node->getType() == Tok::LITERAL_open, tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(child))));
      return next;
    case Tok::LITERAL_fetch: {
      int32_t orientation = Node_CursorFetch::kNone;
      int64_t count = -1;
      switch (child->getType()) {
        case Tok::LITERAL_next:
          orientation = Node_CursorFetch::kNext;
          break;
        case Tok::LITERAL_prior:
          orientation = Node_CursorFetch::kPrior;
          break;
        case Tok::LITERAL_first:
          orientation = Node_CursorFetch::kFirst;
          break;
        case Tok::LITERAL_last:
          orientation = Node_CursorFetch::kLast;
          break;
        case Tok::LITERAL_forward:
          orientation = Node_CursorFetch::kForward;
          break;
        case Tok::LITERAL_backward:
          orientation = Node_CursorFetch::kBackward;
          break;
        case Tok::LITERAL_absolute:
          orientation = Node_CursorFetch::kAbsolute;
          break;
        case Tok::LITERAL_relative:
          orientation = Node_CursorFetch::kRelative;
          break;
        default:
          break;
      }
      if (orientation != Node_CursorFetch::kNone) {
        child = child->getNextSibling();
        if (orientation == Node_CursorFetch::kAbsolute || orientation == Node_CursorFetch::kRelative) {
          count =
              static_cast<int64_t>(tqr::zsql::UnsignedDecimal(WalkerRequire(child, Tok::UINT)->getText()));
          child = child->getNextSibling();
        }
      }
      tqr::String const name = tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(child));
      VariableNameListPtr into = variable_name_list(_retTree);
      statement = SqlNodePtr(new Node_CursorFetch(name, orientation, count, into));
      return next;
    }
    case Tok::NODE_SELECT_INTO: {
      QueryPtr query = select_term(child);
      VariableNameListPtr names;
      if (auto* select = dynamic_cast<tqr::zsql::Node_QuerySelect*>(query.get())) {
        names = select->mIntoNames;
        select->mIntoNames = nullptr;
      }
      RefAST rest = _retTree;
      if (WalkerHas(rest) && rest->getType() == Tok::NODE_PIVOT_FLAG) tqr::zsql::MarkPivotQuery(query);
      statement = SqlNodePtr(new Node_AssignCursorDef(names, SqlNodePtr(MakeSelect(query).get())));
      return next;
    }
    case Tok::NODE_VARIABLE_NAME_LIST:
      statement = WalkSetFromQuery(node);
      return _retTree;
    case Tok::LITERAL_prepare:
    case Tok::NODE_DEALLOCATE:
    case Tok::LITERAL_execute:
    case Tok::LITERAL_immediate:
      statement = prepared_statement(node);
      return _retTree;
    default:
      statement = this->statement(node);
      return _retTree;
  }
}

// ---- routines

namespace {

bool WalkerIsParameterMode(int type) {
  return type == Tok::LITERAL_in || type == Tok::LITERAL_out || type == Tok::LITERAL_inout;
}

tqr::SP_Language WalkerLanguageOf(RefAST const& node) {
  std::string text = node->getText();
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tqr::String2SP_Language(text.c_str());
}

}  // namespace

SqlNodePtr ZSQL_TreeParser::WalkCreateRoutine(RefAST root, bool function) {
  std::vector<RefAST> children;
  for (RefAST child = root->getFirstChild(); WalkerHas(child); child = child->getNextSibling())
    children.push_back(child);
  if (children.empty()) WalkerShapeError(root);
  size_t position = 0;
  bool orReplace = false;
  if (children[position]->getType() == Tok::LITERAL_replace) {
    orReplace = true;
    ++position;
  }
  if (position >= children.size()) WalkerShapeError(root);
  tqr::String const name = tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(children[position++]));
  // The body is the last child; before it the characteristics (LANGUAGE
  // and, of a function, its volatility), and RETURNS after the parameters.
  size_t const bodyAt = children.size() - 1;
  size_t parametersEnd = bodyAt;
  tqr::SP_Language language = tqr::kSP_SQL;
  int32_t volatility = 1;
  TypeDefPtr returns;
  for (size_t i = position; i < bodyAt; ++i) {
    int const type = children[i]->getType();
    if (type == Tok::LITERAL_returns && function && i + 1 < bodyAt) {
      parametersEnd = i;
      returns = data_type(children[i + 1]);
      for (size_t j = i + 2; j < bodyAt; ++j) {
        switch (children[j]->getType()) {
          case Tok::LITERAL_language:
            if (j + 1 < bodyAt) language = WalkerLanguageOf(children[++j]);
            break;
          case Tok::LITERAL_volatile:
            volatility = 1;
            break;
          case Tok::LITERAL_stable:
            volatility = 2;
            break;
          case Tok::LITERAL_immutable:
            volatility = 3;
            break;
          case Tok::LITERAL_const:
            volatility = 4;
            break;
          default:
            WalkerShapeError(children[j]);
        }
      }
      break;
    }
    if (type == Tok::LITERAL_language && !function && i + 2 == bodyAt) {
      language = WalkerLanguageOf(children[i + 1]);
      parametersEnd = i;
      break;
    }
  }
  if (function && !returns) WalkerShapeError(root);
  smart_ptr<tqr::Environment::ParameterDefs> parameters(new tqr::Environment::ParameterDefs());
  while (position < parametersEnd) {
    int32_t kind = tqr::ENode_ParameterDef::kKind_In;
    if (WalkerIsParameterMode(children[position]->getType())) {
      int const mode = children[position]->getType();
      kind = mode == Tok::LITERAL_out     ? tqr::ENode_ParameterDef::kKind_Out
             : mode == Tok::LITERAL_inout ? tqr::ENode_ParameterDef::kKind_InOut
                                          : tqr::ENode_ParameterDef::kKind_In;
      ++position;
    }
    if (position + 1 >= parametersEnd + 1) WalkerShapeError(root);
    tqr::String const parameter = tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(children[position++]));
    TypeDefPtr type = data_type(children[position++]);
    ENodePtr value;
    if (position < parametersEnd) {
      int const next = children[position]->getType();
      if (next != Tok::IDENT && next != Tok::DELIMITED && !WalkerIsParameterMode(next))
        value = default_option(children[position++]);
    }
    parameters->AddItem(smart_ptr<tqr::ENode_ParameterDef>(
        new tqr::ENode_ParameterDef(parameter, smart_ptr<tqr::I_ENode>(type.get()), kind, value)));
  }
  RefAST const body = children[bodyAt];
  // What the body creates is the body's, which runs when it is called.
  tqr::FuncMap const declaredBefore = get_DeclaredFunctions();
  tqr::zsql::StLentFunctionName lent(get_Database(), name, function ? returns.get() : nullptr);
  smart_ptr<Node_Block> block;
  ENodePtr source;
  bool const script = language == tqr::kSP_Python || language == tqr::kSP_JS;
  if (body->getType() == Tok::NODE_CONST_STR) {
    if (language == tqr::kSP_SQL)
      throw tqr::xFeatureError(tqr::ERR_FEATURE_NOT_SUPPORTED,
                               "SP-body as a string literal for SQL language");
    source = tqr::zsql::ZSQL_TreeParserBase::MakeStringConstant(body->getText());
    // The block holds only the parameters: their checks and counts are the
    // procedure language's.
    block = new Node_Block(false, Node_Block::EUpper::kNone);
  } else if (script) {
    throw tqr::xFeatureError(tqr::ERR_FEATURE_NOT_SUPPORTED, "BEGIN...END for not-SQL language");
  } else if (body->getType() == Tok::LITERAL_begin) {
    SqlNodePtr walked = WalkBlock(body, Node_Block::EUpper::kNone);
    block = smart_ptr<Node_Block>(dynamic_cast<Node_Block*>(walked.get()));
  } else {
    // One statement without BEGIN ... END: a wrapped list.
    block = new Node_Block(false, Node_Block::EUpper::kNone);
    SqlNodePtr statement;
    RefAST const after = WalkProcedural(body, *block, statement);
    if (statement) block->AddStatement(statement);
    if (WalkerHas(after)) WalkerShapeError(after);
  }
  put_DeclaredFunctions(declaredBefore);
  // The statements after it in the text call the function it creates.
  if (function) {
    tqr::zsql::ReturnedItems const items = tqr::zsql::ReturnedItemsOf(*returns);
    DeclareFunction(name, tqr::zsql::UserFunctionMakerOf(*returns, name), items.kind, items.count);
  }
  smart_ptr<tqr::zsql::Node_Procedure_Def> definition(
      new tqr::zsql::Node_Procedure_Def(name, orReplace, parameters, block, language));
  if (function) definition->put_Returns(returns, volatility);
  if (source) definition->put_Source(source);
  return SqlNodePtr(definition.get());
}

SqlNodePtr ZSQL_TreeParser::WalkDropRoutine(RefAST root, bool function) {
  RefAST child = root->getFirstChild();
  bool ifExists = false;
  if (WalkerHas(child) && child->getType() == Tok::LITERAL_exists) {
    ifExists = true;
    child = child->getNextSibling();
  }
  tqr::String const name = tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(child));
  if (function) {
    ForgetDeclaredFunction(name);
    return SqlNodePtr(new tqr::zsql::Node_FunctionDropDef(name, ifExists));
  }
  return SqlNodePtr(new tqr::zsql::Node_ProcedureDropDef(name, ifExists));
}

bool ZSQL_TreeParser::IsCallStatement(RefAST const& root) {
  if (!WalkerHas(root) || root->getType() != Tok::NODE_QUERY_EXPRESSION) return false;
  // Asked of every statement: the links of the typed node are read in place.
  antlr::AST* const first = tqr::zsql::LinkAccess::Down(root.get()).get();
  return first && first->getType() == Tok::LITERAL_call && !tqr::zsql::LinkAccess::Right(first).get();
}

SqlNodePtr ZSQL_TreeParser::WalkCall(RefAST root) {
  RefAST const call = root->getFirstChild();
  RefAST child = call->getFirstChild();
  tqr::String const name = tqr::zsql::ZSQL_TreeParserBase::ToName(identifier(child));
  child = _retTree;
  tqr::zsql::ENodeArrayPtr arguments = NewArray();
  while (WalkerHas(child)) {
    arguments->AddItem(result_or_null(child));
    child = _retTree;
  }
  return SqlNodePtr(new tqr::zsql::Node_CallProcedureDef(name, arguments));
}
