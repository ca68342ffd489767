#include "zkernel/sql/walker/tree_parser_base.h"

#include <algorithm>
#include <antlr/ANTLRException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <typeinfo>
#include <utility>

#include "ZSQL_TreeParserTokenTypes.hpp"
#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/faces/nodes/i_func_node.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/parser/syntax_node.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/queries/bind_nodes.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/node_query_values.h"
#include "zkernel/sql/walker/sql_node_builders.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

namespace {

using T = ZSQL_TreeParserTokenTypes;

// A column name's node, made as an expression: the descriptor's own handle,
// converted, would count it up and down again for every name of every text.
ENodePtr FieldDescNode(String name) {
  return ENodePtr(new ENode_Field_Desc(std::move(name)));
}

bool IsBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Skips white space and one sign; answers whether the sign was a minus.
bool SkipBlanksAndSign(std::string_view text, size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  return negative;
}

bool StartsWithTrueWord(std::string_view text) {
  if (text.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != "true"[i]) return false;
  return true;
}

bool EqualsWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

double Decimal(std::string const& text) {
  return std::strtod(text.c_str(), nullptr);
}

ENodePtr Of(std::string_view className, std::vector<ENodePtr> operands, uint32_t code = 0) {
  ENodeMakeRequest request;
  request.mOperands = std::move(operands);
  request.mCode = code;
  return MakeENodeOfClass(className, std::move(request));
}

}  // namespace

// ---- readers

int64_t SignedDecimal(std::string_view text) {
  size_t at = 0;
  bool const negative = SkipBlanksAndSign(text, at);
  // Gathered as a negative number so that the lowest value fits.
  int64_t value = 0;
  bool saturated = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    int const digit = text[at] - '0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
      saturated = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -value;
}

uint64_t UnsignedDecimal(std::string_view text) {
  size_t at = 0;
  bool const negative = SkipBlanksAndSign(text, at);
  uint64_t value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    auto const digit = static_cast<uint64_t>(text[at] - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      value = std::numeric_limits<uint64_t>::max();
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? ~value + 1 : value;
}

uint64_t HexNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) at += 2;
  uint64_t value = 0;
  for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (value >> 60) return std::numeric_limits<uint64_t>::max();
    char const c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    value = value * 16 + static_cast<uint64_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
  }
  return value;
}

void ParseUInt64OrTrue(std::string_view text, uint64_t& target) {
  if (StartsWithTrueWord(text)) {
    target = 1;
    return;
  }
  size_t at = 0;
  SkipBlanksAndSign(text, at);
  if (at < text.size() && IsDigit(text[at])) target = UnsignedDecimal(text);
}

int64_t ParseInt64OrTrue(std::string_view text) {
  return StartsWithTrueWord(text) ? 1 : SignedDecimal(text);
}

// ---- walker state

void ZSQL_TreeParserBase::put_NewAlias(std::string_view alias) {
  // Every statement starts without aliases: emptied without a copy.
  if (alias.empty()) return mNewAlias.clear();
  mNewAlias.assign(alias);
  for (char& c : mNewAlias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void ZSQL_TreeParserBase::put_OldAlias(std::string_view alias) {
  // Every statement starts without aliases: emptied without a copy.
  if (alias.empty()) return mOldAlias.clear();
  mOldAlias.assign(alias);
  for (char& c : mOldAlias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

String ZSQL_TreeParserBase::ToName(std::string const& utf8) {
  return WidenName(utf8);
}

String ZSQL_TreeParserBase::NameOfNode(antlr::AST* node) {
  // A node of the parser's holds its text: it is widened from there, not
  // from a copy.
  if (typeid(*node) == typeid(SyntaxNode)) return WidenName(static_cast<SyntaxNode*>(node)->get_TextView());
  return WidenName(node->getText());
}

String ZSQL_TreeParserBase::WidenName(std::string_view utf8) {
  return Utf8ToString(utf8);
}

ZSQL_TreeParserBase::DepthGuard::DepthGuard(ZSQL_TreeParserBase& walker) : mWalker(walker) {
  if (mWalker.mDepth >= kMaxDepth) throw antlr::ANTLRException("expression nested too deeply");
  ++mWalker.mDepth;
}

bool ZSQL_TreeParserBase::IsBarePrimary(antlr::RefAST const& node, int type) {
  if (!node || node->getType() != type) return false;
  const antlr::RefAST next = node->getNextSibling();
  if (!next) return true;
  switch (next->getType()) {
    case ZSQL_TreeParserTokenTypes::NODE_PG_CAST:
    case ZSQL_TreeParserTokenTypes::NODE_ARRAY_BOUNDS:
    case ZSQL_TreeParserTokenTypes::NODE_FIELD_REFERENCE:
      return false;
    default:
      return true;
  }
}

void ZSQL_TreeParserBase::RequireEnd(antlr::RefAST const& position) const {
  if (position && position != ASTNULL) throw antlr::NoViableAltException(position);
}

void ZSQL_TreeParserBase::RequireStatementForSubquery() const {
  if (mInFormula) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using subqueries in methods");
}

void ZSQL_TreeParserBase::NotWalkedYet(char const* what) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
}

// ---- statements

char const* ZSQL_TreeParserBase::StatementName(int tokenType) {
  switch (tokenType) {
    case T::IMG_ALTER_DOMAIN:
      return "ALTER DOMAIN";
    case T::IMG_ALTER_EVENT:
      return "ALTER EVENT";
    case T::IMG_ALTER_LINK:
      return "ALTER LINK";
    case T::IMG_ALTER_SCHEMA:
      return "ALTER SCHEMA";
    case T::IMG_ALTER_TABLE:
      return "ALTER TABLE";
    case T::IMG_ALTER_TRIGGER:
      return "ALTER TRIGGER";
    case T::IMG_ALTER_TYPE:
      return "ALTER TYPE";
    case T::IMG_ALTER_VIEW:
      return "ALTER VIEW";
    case T::IMG_BACKUP_DATABASE:
      return "BACKUP DATABASE";
    case T::IMG_BACKUP_DATABASE_SQLITE:
      return "BACKUP SQLITE DATABASE";
    case T::IMG_BACKUP_DATABASE_DUCKDB:
      return "BACKUP DUCKDB DATABASE";
    case T::IMG_BACKUP_PROJECT:
      return "BACKUP PROJECT";
    case T::IMG_CLONE_DATABASE:
      return "CLONE DATABASE";
    case T::IMG_CLONE_PROJECT:
      return "CLONE PROJECT";
    case T::IMG_CREATE_BINARY_LINK:
      return "CREATE BINARY LINK";
    case T::IMG_CREATE_DATABASE:
      return "CREATE DATABASE";
    case T::IMG_CREATE_DOMAIN:
      return "CREATE DOMAIN";
    case T::IMG_CREATE_EVENT:
      return "CREATE EVENT";
    case T::IMG_CREATE_FUNCTION:
      return "CREATE FUNCTION";
    case T::IMG_CREATE_FUNCTION_AGGR:
      return "CREATE AGGREGATE";
    case T::IMG_CREATE_INDEX:
      return "CREATE INDEX";
    case T::IMG_CREATE_KEYVALUE:
      return "CREATE KEYVALUE";
    case T::IMG_CREATE_PROCEDURE:
      return "CREATE PROCEDURE";
    case T::IMG_CREATE_SCHEMA:
      return "CREATE SCHEMA";
    case T::IMG_CREATE_SEQUENCE:
      return "CREATE SEQUENCE";
    case T::IMG_CREATE_TABLE:
      return "CREATE TABLE";
    case T::IMG_CREATE_TRIGGER:
      return "CREATE TRIGGER";
    case T::IMG_CREATE_TYPE:
      return "CREATE TYPE";
    case T::IMG_CREATE_VIEW:
      return "CREATE VIEW";
    case T::IMG_DROP_CONNECTIONS:
      return "DROP CONNECTIONS";
    case T::IMG_DROP_DATABASE:
      return "DROP DATABASE";
    case T::IMG_DROP_DOMAIN:
      return "DROP DOMAIN";
    case T::IMG_DROP_EVENT:
      return "DROP EVENT";
    case T::IMG_DROP_FUNCTION:
      return "DROP FUNCTION";
    case T::IMG_DROP_FUNCTION_AGGR:
      return "DROP AGGREGATE";
    case T::IMG_DROP_INDEX:
      return "DROP INDEX";
    case T::IMG_DROP_KEYVALUE:
      return "DROP KEYVALUE";
    case T::IMG_DROP_LINK:
      return "DROP LINK";
    case T::IMG_DROP_LOG:
      return "DROP LOG";
    case T::IMG_DROP_PROCEDURE:
      return "DROP PROCEDURE";
    case T::IMG_DROP_PROJECT:
      return "DROP PROJECT";
    case T::IMG_DROP_SCHEMA:
      return "DROP SCHEMA";
    case T::IMG_DROP_SEQUENCE:
      return "DROP SEQUENCE";
    case T::IMG_DROP_TABLE:
      return "DROP TABLE";
    case T::IMG_DROP_TRIGGER:
      return "DROP TRIGGER";
    case T::IMG_DROP_TYPE:
      return "DROP TYPE";
    case T::IMG_DROP_VIEW:
      return "DROP VIEW";
    case T::IMG_INSERT_INTO:
      return "INSERT";
    case T::IMG_LINK_RECORDS:
      return "LINK RECORDS";
    case T::IMG_REGISTER_DATABASE:
      return "REGISTER DATABASE";
    case T::IMG_REGISTER_PROJECT:
      return "REGISTER PROJECT";
    case T::IMG_RESTORE_BACKUP_DATABASE:
      return "RESTORE BACKUP DATABASE";
    case T::IMG_RESTORE_BACKUP_DATABASE_SQLITE:
      return "RESTORE BACKUP SQLITE DATABASE";
    case T::IMG_RESTORE_BACKUP_DATABASE_DUCKDB:
      return "RESTORE BACKUP DUCKDB DATABASE";
    case T::IMG_RESTORE_BACKUP_PROJECT:
      return "RESTORE BACKUP PROJECT";
    case T::IMG_SET_PASSWORD:
      return "SET PASSWORD";
    case T::IMG_SET_PROPERTY:
      return "SET PROPERTY";
    case T::IMG_UNLINK_RECORDS:
      return "UNLINK RECORDS";
    case T::IMG_UNREGISTER_DATABASE:
      return "UNREGISTER DATABASE";
    case T::IMG_UNREGISTER_PROJECT:
      return "UNREGISTER PROJECT";
    case T::NODE_ASSIGN_SIMPLE_LIST:
      return "SET";
    case T::NODE_VARIABLE_NAME_LIST:
      return "SET";
    case T::NODE_USER_CREATE:
      return "CREATE USER";
    case T::NODE_USER_DROP:
      return "DROP USER";
    case T::LITERAL_load:
      return "LOAD";
    case T::LITERAL_with:
      return "WITH";
    case T::LITERAL_truncate:
      return "TRUNCATE";
    case T::LITERAL_call:
      return "CALL";
    case T::LITERAL_delete:
      return "DELETE";
    case T::LITERAL_update:
      return "UPDATE";
    case T::LITERAL_grant:
      return "GRANT";
    case T::LITERAL_revoke:
      return "REVOKE";
    case T::LITERAL_begin:
      return "BEGIN";
    case T::LITERAL_merge:
      return "MERGE";
    case T::LITERAL_keyvalue:
      return "KEYVALUE";
    case T::LITERAL_use:
      return "USE";
    case T::LITERAL_report:
      return "REPORT";
    case T::LITERAL_diagnose:
      return "DIAGNOSE";
    case T::LITERAL_rdblink:
      return "CONVERT RDBLINK";
    case T::LITERAL_links:
      return "COPY LINKS";
    case T::LITERAL_print:
      return "PRINT";
    case T::LITERAL_compact:
      return "COMPACT";
    case T::LITERAL_defragment:
      return "DEFRAGMENT";
    case T::LITERAL_repair:
      return "REPAIR";
    case T::LITERAL_reindex:
      return "REINDEX";
    case T::LITERAL___send_udp_message:
      return "SEND UDP MESSAGE";
    case T::LITERAL___mail:
      return "MAIL";
    case T::LITERAL_subscribe:
      return "SUBSCRIBE";
    case T::LITERAL_unsubscribe:
      return "UNSUBSCRIBE";
    case T::LITERAL_notify:
      return "NOTIFY";
    default:
      return nullptr;
  }
}

void ZSQL_TreeParserBase::RefuseStatement(antlr::RefAST const& root) {
  char const* name = root ? StatementName(root->getType()) : nullptr;
  if (!name) throw antlr::NoViableAltException(root);
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, name);
}

StatementArrayPtr ZSQL_TreeParserBase::NewStatementArray() {
  if (mSpareStatements) return std::move(mSpareStatements);
  return StatementArrayPtr(new ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>());
}

void ZSQL_TreeParserBase::put_SpareStatements(StatementArrayPtr statements) {
  if (!statements || statements->get_RefsCount() != 1) return;
  // The statements go now, as they would with the list: the caller holds
  // those it runs.
  statements->SetItemsCount(0);
  mSpareStatements = std::move(statements);
}

SqlNodePtr ZSQL_TreeParserBase::MakeEmptyStatement() {
  return SqlNodePtr(new Node_EmptyExpr());
}

SqlNodePtr ZSQL_TreeParserBase::MakeBeginTransaction(std::string const& name) {
  return SqlNodePtr(new Node_Begin_Transaction(ToName(name)));
}

TransactionPtr ZSQL_TreeParserBase::NewTransaction() {
  return TransactionPtr(new Node_Transaction());
}

SqlNodePtr ZSQL_TreeParserBase::MakeCommit() {
  return SqlNodePtr(new Node_Commit());
}

SqlNodePtr ZSQL_TreeParserBase::MakeRollback() {
  return SqlNodePtr(new Node_Rollback());
}

// ---- queries

char const* ZSQL_TreeParserBase::QueryTermName(int tokenType) {
  switch (tokenType) {
    case T::LITERAL_union:
      return "UNION";
    case T::LITERAL_except:
      return "EXCEPT";
    case T::LITERAL_intersect:
      return "INTERSECT";
    case T::LITERAL_table:
      return "TABLE";
    case T::LITERAL_link:
      return "LINK";
    case T::NODE_NON_JOIN_TABLE:
    case T::LITERAL_join:
    case T::LITERAL_pivot:
      return "Queries over table references";
    case T::IMG_GET_PROPERTY:
      return "GET PROPERTY";
    case T::LITERAL_descendants:
      return "DESCENDANTS";
    case T::LITERAL_ascendants:
      return "ASCENDANTS";
    case T::LITERAL_ancestors:
      return "ANCESTORS";
    case T::LITERAL_brothers:
      return "BROTHERS";
    case T::IMG_SHOW_BACKUPS:
      return "SHOW BACKUPS";
    case T::IMG_SHOW_CHANNELS:
      return "SHOW CHANNELS";
    case T::IMG_SHOW_CHECKS:
      return "SHOW CHECKS";
    case T::IMG_SHOW_COLUMNS:
      return "SHOW COLUMNS";
    case T::IMG_SHOW_CONNECTIONS:
      return "SHOW CONNECTIONS";
    case T::IMG_SHOW_CONSTRAINTS:
      return "SHOW CONSTRAINTS";
    case T::IMG_SHOW_DATABASES:
      return "SHOW DATABASES";
    case T::IMG_SHOW_EVENTS:
      return "SHOW EVENTS";
    case T::IMG_SHOW_GRANTS:
      return "SHOW GRANTS";
    case T::IMG_SHOW_INDEXES:
      return "SHOW INDEXES";
    case T::IMG_SHOW_KEYVALUES:
      return "SHOW KEYVALUES";
    case T::IMG_SHOW_LINKS:
      return "SHOW LINKS";
    case T::IMG_SHOW_LOGS:
      return "SHOW LOGS";
    case T::IMG_SHOW_PROCEDURES:
      return "SHOW PROCEDURES";
    case T::IMG_SHOW_PROJECTS:
      return "SHOW PROJECTS";
    case T::IMG_SHOW_PROPERTIES:
      return "SHOW PROPERTIES";
    case T::IMG_SHOW_SEQUENCES:
      return "SHOW SEQUENCES";
    case T::IMG_SHOW_SERVER_LOG:
      return "SHOW LOG";
    case T::IMG_SHOW_STATUS:
      return "SHOW STATUS";
    case T::IMG_SHOW_TABLES:
      return "SHOW TABLES";
    case T::IMG_SHOW_TRIGGERS:
      return "SHOW TRIGGERS";
    case T::IMG_SHOW_TYPES:
      return "SHOW TYPES";
    case T::IMG_SHOW_USERS:
      return "SHOW USERS";
    case T::IMG_SHOW_VARIABLES:
      return "SHOW VARIABLES";
    case T::IMG_SHOW_ZERRORS:
      return "SHOW ZERRORS";
    case T::IMG_SHOW_ZEXTENSIONS:
      return "SHOW ZEXTENSIONS";
    case T::IMG_SHOW_ZIDENTS:
      return "SHOW ZIDENTS";
    case T::IMG_SHOW_ZKEYWORDS:
      return "SHOW ZKEYWORDS";
    default:
      return nullptr;
  }
}

void ZSQL_TreeParserBase::RefuseQueryTerm(antlr::RefAST const& root) {
  char const* name = root ? QueryTermName(root->getType()) : nullptr;
  if (!name) throw antlr::NoViableAltException(root);
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, name);
}

SelectPtr ZSQL_TreeParserBase::MakeSelect(QueryPtr query) {
  return SelectPtr(new Node_Select(std::move(query)));
}

QueryPtr ZSQL_TreeParserBase::MakeQuerySelect(SelectListPtr list, VariableNameListPtr into, bool all,
                                              smart_ptr<I_SqlNode> tableExpression) {
  return QueryPtr(
      new Node_QuerySelect(std::move(list), std::move(tableExpression), nullptr, std::move(into), all));
}

QueryPtr ZSQL_TreeParserBase::MakeQueryValues(ENodeRowsPtr rows) {
  return QueryPtr(new Node_QueryValues(*rows));
}

ENodeRowsPtr ZSQL_TreeParserBase::NewRows() {
  return ENodeRowsPtr(new ArrayOfENodeRows());
}

SelectElementsPtr ZSQL_TreeParserBase::NewSelectElements() {
  return SelectElementsPtr(new Pooled<ArrayOfSmartPtrsWithRoom<smart_ptr<SelectList_Elem>, 10>>());
}

SelectListPtr ZSQL_TreeParserBase::MakeSelectList(SelectElementsPtr elements) {
  return SelectListPtr(new Node_SelectList(std::move(elements)));
}

void ZSQL_TreeParserBase::AddStar(SelectElements& elements, bool doubleStar) {
  if (doubleStar)
    elements.AddItem(smart_ptr<SelectList_Elem>(new SelectList_Elem_DoubleStar()));
  else
    elements.AddItem(smart_ptr<SelectList_Elem>(new SelectList_Elem_Star()));
}

void ZSQL_TreeParserBase::AddTableStar(SelectElements& elements, std::string const& table, bool doubleStar) {
  if (doubleStar)
    elements.AddItem(smart_ptr<SelectList_Elem>(new SelectList_Elem_TableDoubleStar(ToName(table))));
  else
    elements.AddItem(smart_ptr<SelectList_Elem>(new SelectList_Elem_TableStar(ToName(table))));
}

void ZSQL_TreeParserBase::AddExpressionElement(SelectElements& elements, ENodePtr expression,
                                               std::string const& alias) {
  if (!expression) return;
  // Most elements have no alias: no text is made for the empty one.
  elements.AddItem(smart_ptr<SelectList_Elem>(
      new SelectList_Elem_Expr(std::move(expression), alias.empty() ? String() : ToName(alias))));
}

int32_t ZSQL_TreeParserBase::LimitNumber(std::string const& text) {
  return static_cast<int32_t>(std::min<uint64_t>(UnsignedDecimal(text), std::numeric_limits<int32_t>::max()));
}

OrderByPtr ZSQL_TreeParserBase::NewOrderBy() {
  return OrderByPtr(new OrderByList());
}

OrderByElemPtr ZSQL_TreeParserBase::MakeOrderByElement(ENodePtr key, int32_t ascending, int32_t nullsLast) {
  return OrderByElemPtr(new Node_Select_OrderBy_Elem(std::move(key), ascending, nullsLast));
}

ENodePtr ZSQL_TreeParserBase::MakeColumnPosition(std::string const& text) {
  // Kept as written, so that a position past the columns is named as the
  // user wrote it. One past 32 bits names no column of any query and would
  // not be kept whole: it is refused here, by its text.
  uint64_t const number = UnsignedDecimal(text);
  if (number > std::numeric_limits<uint32_t>::max()) throw xFieldError(ERR_FIELD_NOT_FOUND, text);
  smart_ptr<ENode_Field_Desc> position(new ENode_Field_Desc(String()));
  position->put_ColumnNumber(static_cast<uint32_t>(number));
  return ENodePtr(position.get());
}

// ---- binds

ENodePtr ZSQL_TreeParserBase::MakeBind(std::string const& position) {
  auto const number = static_cast<uint32_t>(std::atoi(position.c_str()));
  mHighestBind = std::max(mHighestBind, number);
  return ENodePtr(new ENode_Const_Bind(number));
}

namespace {

// A data-file reference's number: all digits and at most `limit`, else the
// reference is refused, never wrapped onto other bytes of the file.
uint64_t ReferenceNumber(std::string const& text, uint64_t limit) {
  uint64_t value = 0;
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > limit)
    throw zsql::xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  return value;
}

}  // namespace

ENodePtr ZSQL_TreeParserBase::MakeFileBind(std::string const& offset, std::string const& length) {
  // The writer addresses a data file past 4 GiB with 64-bit offsets.
  uint64_t const at = ReferenceNumber(offset, std::numeric_limits<int64_t>::max());
  auto const bytes = static_cast<int32_t>(ReferenceNumber(length, std::numeric_limits<int32_t>::max()));
  return ENodePtr(new ENode_Const_FileBind(at, bytes));
}

// ---- names

ENodePtr ZSQL_TreeParserBase::MakeStringConstant(std::string const& utf8) {
  return ENodePtr(new ENode_Str(utf8));
}

ENodePtr ZSQL_TreeParserBase::MakeFieldDesc(std::string const& name) {
  return FieldDescNode(ToName(name));
}

ENodePtr ZSQL_TreeParserBase::MakeQualifiedColumn(std::string const& qualifier,
                                                  std::string const& name) const {
  if (mInTrigger) {
    if (!mNewAlias.empty() && EqualsWord(qualifier, mNewAlias)) return MakeTriggerRowColumn(true, name);
    if (!mOldAlias.empty() && EqualsWord(qualifier, mOldAlias)) return MakeTriggerRowColumn(false, name);
  }
  return MakeFieldDescForQualifiedName(ToName(qualifier), ToName(name));
}

ENodePtr ZSQL_TreeParserBase::MakeTriggerRowColumn(bool isNew, std::string const& name) {
  return MakeFieldDescForTriggerRow(isNew, ToName(name));
}

ENodePtr ZSQL_TreeParserBase::MakePathColumn(std::string const& qualifier, std::string const& name,
                                             PathPtr path, uint32_t starKind) {
  if (!path) path = PathPtr(new ArrayOfPathNames());
  return MakeFieldDescForPath(ToName(name), std::move(path), starKind, ToName(qualifier));
}

void ZSQL_TreeParserBase::AddPathName(PathPtr& path, std::string const& name) {
  if (!path) path = PathPtr(new ArrayOfPathNames());
  path->Append(ToName(name));
}

// ---- literals

ENodePtr ZSQL_TreeParserBase::MakeGeneralLiteral(antlr::RefAST const& node) {
  // The node's digits go to the constant as they are read, without a
  // second copy beside them: a long literal's are most of its statement.
  if (node->getType() == T::NODE_CONST_STR_HEX) return ENodePtr(new ENode_HexStr(node->getText()));
  std::string const text = node->getText();
  switch (node->getType()) {
    case T::NODE_CONST_STR:
      return ENodePtr(new ENode_Str(text));
    case T::NODE_CONST_DATE:
      return ENodePtr(new ENode_Date(ToName(text)));
    case T::NODE_CONST_DATETIME:
    case T::NODE_CONST_TIMESTAMP:
      return ENodePtr(new ENode_DateTime(ToName(text)));
    case T::NODE_CONST_TIME:
      return ENodePtr(new ENode_Time(ToName(text)));
    case T::NODE_CONST_BOOLEAN: {
      bool const on =
          !text.empty() && (EqualsWord(text, "true") || EqualsWord(text, "on") || SignedDecimal(text) != 0);
      return ENodePtr(new ENode_Bool(on ? 1 : 0));
    }
    case T::NODE_CONST_INT_BYTE:
      return ENodePtr(new ENode_Byte(int64_t{ToName(text).parseInt()}));
    case T::NODE_CONST_INT_SHORT:
      return ENodePtr(new ENode_Short(SignedDecimal(text)));
    case T::NODE_CONST_INT_USHORT:
      return ENodePtr(new ENode_UShort(UnsignedDecimal(text)));
    case T::NODE_CONST_INT_MEDIUM:
      return ENodePtr(new ENode_Medium(SignedDecimal(text)));
    case T::NODE_CONST_INT_UMEDIUM:
      return ENodePtr(new ENode_UMedium(UnsignedDecimal(text)));
    case T::NODE_CONST_INT_LONG:
      return ENodePtr(new ENode_Long(SignedDecimal(text)));
    case T::NODE_CONST_INT_ULONG:
      return ENodePtr(new ENode_ULong(UnsignedDecimal(text)));
    case T::NODE_CONST_INT_LLONG:
      return ENodePtr(new ENode_LLong(SignedDecimal(text)));
    case T::NODE_CONST_INT_ULLONG:
      return ENodePtr(new ENode_ULLong(UnsignedDecimal(text)));
    case T::NODE_CONST_BINARY_FIXED:
      return ENodePtr(new ENode_FixedBinary(text));
    case T::NODE_CONST_BINARY_VAR:
      return ENodePtr(new ENode_VarBinary(text));
    case T::NODE_CONST_MONEY:
      return ENodePtr(ENode_Money::OfText(text).get());
    case T::NODE_CONST_BLOB:
      return ENodePtr(new ENode_Blob(text));
    case T::NODE_CONST_BLOB_PICTURE:
      return ENodePtr(new ENode_BlobPicture(text));
    case T::NODE_CONST_BLOB_TEXT:
      return ENodePtr(new ENode_BlobText(text));
    default:
      // The grammar of the rule lets no other token reach here.
      throw antlr::NoViableAltException(node);
  }
}

namespace {

// The digits of an integer literal, refused when they run past `highest`:
// a literal that no integer type holds would otherwise stand for another
// number without a word.
uint64_t LiteralMagnitude(std::string_view text, uint64_t highest) {
  // The scanner's digits alone, the common literal: eighteen digits stay
  // below every limit a caller gives (2^63 at the least), so none is checked.
  constexpr std::size_t kUncheckedDigits = 18;
  if (!text.empty() && text.size() <= kUncheckedDigits) {
    uint64_t value = 0;
    bool digits = true;
    for (char const c : text) {
      digits = digits && IsDigit(c);
      value = value * 10 + static_cast<uint64_t>(static_cast<unsigned char>(c) - '0');
    }
    if (digits) return value;
  }
  if (StartsWithTrueWord(text)) return 1;
  size_t at = 0;
  SkipBlanksAndSign(text, at);
  // value * 10 + digit stays within highest while value is below its tenth,
  // or equal to it with a digit up to highest's last one.
  uint64_t const tenth = highest / 10;
  uint64_t const lastDigit = highest % 10;
  uint64_t value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    auto const digit = static_cast<uint64_t>(text[at] - '0');
    if (value >= tenth && (value > tenth || digit > lastDigit))
      throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

ENodePtr ZSQL_TreeParserBase::MakeNegativeInteger(std::string_view text) {
  // The magnitude is read unsigned, so that the lowest value keeps its last
  // digit.
  uint64_t const magnitude = LiteralMagnitude(text, uint64_t{1} << 63);
  return ENodePtr(new ENode_Int(static_cast<int64_t>(~magnitude + 1)));
}

ENodePtr ZSQL_TreeParserBase::MakeNegativeDouble(std::string const& text) {
  smart_ptr<ENode_Double> literal(new ENode_Double(-Decimal(text)));
  literal->put_Literal(String(("-" + text).c_str()));
  return ENodePtr(literal.get());
}

ENodePtr ZSQL_TreeParserBase::MakeUnsignedInteger(std::string_view text) {
  return ENodePtr(new ENode_UInt(LiteralMagnitude(text, std::numeric_limits<uint64_t>::max())));
}

ENodePtr ZSQL_TreeParserBase::MakeUnsignedInteger(antlr::AST* number) {
  if (typeid(*number) == typeid(SyntaxNode))
    return MakeUnsignedInteger(static_cast<SyntaxNode*>(number)->get_TextView());
  return MakeUnsignedInteger(number->getText());
}

ENodePtr ZSQL_TreeParserBase::MakeDouble(std::string const& text) {
  smart_ptr<ENode_Double> literal(new ENode_Double(Decimal(text)));
  literal->put_Literal(String(text.c_str()));
  return ENodePtr(literal.get());
}

ENodePtr ZSQL_TreeParserBase::MakeHexNumber(std::string const& text) {
  // More than sixteen digits, leading zeros aside, would read as all bits set.
  size_t at = std::min(text.find_first_not_of(" \t\r\n"), text.size());
  if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) at += 2;
  size_t const first = text.find_first_not_of('0', at);
  size_t digits = 0;
  for (size_t i = first; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (digits > 16) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return ENodePtr(new ENode_Int(static_cast<int64_t>(HexNumber(text))));
}

ENodePtr ZSQL_TreeParserBase::MakeBooleanConstant(int truth) {
  ENodePtr node(new ENode_Bool(truth == 1 ? 1 : 0));
  if (truth == 2) node->SetNull();
  return node;
}

ENodePtr ZSQL_TreeParserBase::MakeTruthValue(int truth) {
  return Of("ENode_Truth_Value", {}, static_cast<uint32_t>(truth));
}

ENodePtr ZSQL_TreeParserBase::MakeSpecialValue(int tokenType) {
  switch (tokenType) {
    case T::LITERAL_current_user:
      return ENodePtr(new ENode_Current_User());
    case T::LITERAL_session_user:
      return ENodePtr(new ENode_Session_User());
    case T::LITERAL_system_user:
      return ENodePtr(new ENode_System_User());
    case T::LITERAL_user:
      return ENodePtr(new ENode_User());
    default:
      return ENodePtr(new ENode_Value());
  }
}

// ---- data types

TypeDefPtr ZSQL_TreeParserBase::NewTypeDef() {
  return TypeDefPtr(new ENode_TypeDef());
}

uint16_t ZSQL_TreeParserBase::Low16(std::string const& text) {
  return static_cast<uint16_t>(static_cast<uint64_t>(SignedDecimal(text)) & 0xFFFF);
}

uint32_t ZSQL_TreeParserBase::Length32(std::string const& text) {
  int64_t const value = SignedDecimal(text);
  return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
}

// ---- value expressions

ENodePtr ZSQL_TreeParserBase::MakeBinary(int32_t operation, ENodePtr left, ENodePtr right) {
  return MakeBinaryFuncNode(static_cast<FuncOpKind>(operation), std::move(left), std::move(right));
}

ENodePtr ZSQL_TreeParserBase::MakeNegation(ENodePtr operand) {
  return MakeUnaryFuncNode(kFuncOp_Neg, std::move(operand));
}

ENodePtr ZSQL_TreeParserBase::MakeCast(ENodePtr value, TypeDefPtr type) {
  return Of("ENode_Func_Cast", {std::move(value), ENodePtr(type)});
}

ENodePtr ZSQL_TreeParserBase::MakeArrayElement(ENodePtr base, ENodePtr index) {
  return Of("ENode_Array_Element", {std::move(base), std::move(index)});
}

ENodePtr ZSQL_TreeParserBase::MakeFunctionCall(std::string const& name, ENodeArrayPtr arguments) const {
  smart_ptr<I_FuncNode> node =
      MakeFuncByName(std::move(arguments), smart_ptr<I_Database>(mDatabase), name.c_str(),
                     mDeclaredFunctions.empty() ? nullptr : &mDeclaredFunctions);
  return ENodePtr(static_cast<I_ENode*>(node->QueryInterface(I_ENode::kInterfaceId)));
}

void ZSQL_TreeParserBase::DeclareFunction(String const& name, FuncNodeMaker maker,
                                          I_ENode::ResultType elementResultType, uint32_t elementCount) {
  if (!maker) return;
  String key = name;
  key.toLower();
  MakeFuncDesc entry;
  entry.mCreator = [maker](FactoryContext) { return maker(); };
  entry.mElementResultType = elementResultType;
  entry.mElementCount = elementCount;
  mDeclaredFunctions[key] = std::move(entry);
}

void ZSQL_TreeParserBase::ForgetDeclaredFunction(String const& name) {
  if (mDeclaredFunctions.empty()) return;
  String key = name;
  key.toLower();
  mDeclaredFunctions.erase(key);
}

ENodeArrayPtr ZSQL_TreeParserBase::NewArray() {
  // The operands of a predicate and the arguments of a call are walked into
  // such arrays, most of them dropped again with the rule: from the pool and
  // in a room of their own, one holds its first items without a heap block.
  return ENodeArrayPtr(new Pooled<ArrayOfSmartPtrsWithRoom<smart_ptr<I_ENode>, 10>>());
}

ENodePtr ZSQL_TreeParserBase::MakeArray(ENodeArrayPtr elements) {
  return ENodePtr(new ENode_Array(std::move(elements)));
}

ENodePtr ZSQL_TreeParserBase::MakeNull() {
  return ENodePtr(new ENode_Null());
}

ENodePtr ZSQL_TreeParserBase::MakeDefault() {
  return ENodePtr(new ENode_Default());
}

// ---- conditions

void ZSQL_TreeParserBase::AndOrMembers::Add(ENodePtr member) {
  if (mCount == 0) {
    mFirst = std::move(member);
  } else {
    if (mCount == 1) mAll.push_back(std::move(mFirst));
    mAll.push_back(std::move(member));
  }
  ++mCount;
}

namespace {

// The only child of a node of the type, or null.
[[gnu::always_inline]] inline antlr::AST* OnlyChildOf(antlr::AST* node, int type) {
  if (!node || node->getType() != type) return nullptr;
  antlr::AST* child = LinkAccess::Down(node).get();
  return child && !LinkAccess::Right(child) ? child : nullptr;
}

// The name of a column reference of one name and nothing else, or null.
antlr::AST* BareColumnNameOf(antlr::AST* reference) {
  antlr::AST* name = OnlyChildOf(reference, T::NODE_COLUMN_REFERENCE);
  if (!name || LinkAccess::Down(name) || (name->getType() != T::IDENT && name->getType() != T::DELIMITED))
    return nullptr;
  return name;
}

// The operand of a row of one value: a column named by one name, a number or
// a string, with nothing after it.
antlr::AST* LoneOperandOf(antlr::AST* row) {
  antlr::AST* primary = OnlyChildOf(OnlyChildOf(row, T::NODE_ROW_VALUE_EXPR), T::NODE_EXPR);
  if (!primary) return nullptr;
  switch (primary->getType()) {
    case T::NODE_CONST_UINT:
    case T::NODE_CONST_DOUBLE:
    case T::NODE_CONST_STR:
      return LinkAccess::Down(primary) ? nullptr : primary;
    default:
      return BareColumnNameOf(primary) ? primary : nullptr;
  }
}

// The comparison code of an operator token, or 0 for the others.
uint32_t LoneComparisonCode(int type) {
  switch (type) {
    case T::EQUAL:
      return kCompare_Equal;
    case T::NOT_EQUAL:
    case T::BANG_EQUAL:
      return kCompare_NotEqual;
    case T::LESS:
      return kCompare_Less;
    case T::GREATER:
      return kCompare_Greater;
    case T::LESS_EQUAL:
      return kCompare_LessEqual;
    case T::GREATER_EQUAL:
      return kCompare_GreaterEqual;
    default:
      return 0;
  }
}

// The comparison inside a condition of one term, factor and test.
antlr::AST* LoneComparisonOf(antlr::AST* condition) {
  antlr::AST* test =
      OnlyChildOf(OnlyChildOf(OnlyChildOf(condition, T::NODE_PRED_BOOL_OR), T::NODE_PRED_BOOL_AND),
                  T::NODE_PRED_BOOL_NOT);
  return OnlyChildOf(test, T::NODE_PRED_BOOL_TEST);
}

}  // namespace

void ZSQL_TreeParserBase::throwMismatch(antlr::RefAST const& t, int ttype) {
  throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), t, ttype, false);
}

bool ZSQL_TreeParserBase::IsLoneComparison(antlr::RefAST const& condition) {
  mLone = LoneComparison();
  antlr::AST* compare = LoneComparisonOf(condition.get());
  if (!compare || compare->getType() != T::NODE_PRED_COMPARE) return false;
  antlr::AST* left = LinkAccess::Down(compare).get();
  antlr::AST* op = left ? LinkAccess::Right(left).get() : nullptr;
  antlr::AST* right = op ? LinkAccess::Right(op).get() : nullptr;
  if (!right || LinkAccess::Right(right) || LinkAccess::Down(op)) return false;
  const uint32_t code = LoneComparisonCode(op->getType());
  antlr::AST* leftOperand = code != 0 ? LoneOperandOf(left) : nullptr;
  antlr::AST* rightOperand = leftOperand ? LoneOperandOf(right) : nullptr;
  if (!rightOperand) return false;
  // The rule's action makes the comparison next, from what was found here.
  mLone = {condition.get(), leftOperand, rightOperand, code};
  return true;
}

ENodePtr ZSQL_TreeParserBase::MakeLoneComparison(antlr::RefAST const& condition) {
  if (mLone.condition != condition.get() && !IsLoneComparison(condition))
    throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), condition, T::NODE_PRED_COMPARE,
                                          false);
  const LoneComparison lone = mLone;
  mLone = LoneComparison();
  // The levels passed over keep their depth: the condition's and each
  // operand's value expression.
  DepthGuard conditionDepth(*this);
  DepthGuard valueDepth(*this);
  // Each operand's node is the one its value expression's levels would make.
  auto operand = [](antlr::AST* primary) {
    switch (primary->getType()) {
      case T::NODE_CONST_UINT:
        return MakeUnsignedInteger(primary);
      case T::NODE_CONST_DOUBLE:
        return MakeDouble(primary->getText());
      case T::NODE_CONST_STR:
        return MakeGeneralLiteral(antlr::RefAST(primary));
      default:
        return FieldDescNode(NameOfNode(LinkAccess::Down(primary).get()));
    }
  };
  ENodePtr leftNode = operand(lone.left);
  // A column compared with an integer, the common condition, is made once
  // as the comparison the bound column almost always gives.
  int const leftType = lone.left->getType();
  bool const leftIsColumn =
      leftType != T::NODE_CONST_UINT && leftType != T::NODE_CONST_DOUBLE && leftType != T::NODE_CONST_STR;
  if (leftIsColumn && lone.right->getType() == T::NODE_CONST_UINT)
    return MakeColumnCmpPredicateNode(lone.code, std::move(leftNode), operand(lone.right));
  return MakeCmpPredicateNode(lone.code, std::move(leftNode), operand(lone.right));
}

bool ZSQL_TreeParserBase::IsBareColumnElement(antlr::RefAST const& element) {
  return BareColumnNameOf(OnlyChildOf(OnlyChildOf(element.get(), T::NODE_SELECT_ELEM_LIST), T::NODE_EXPR)) !=
         nullptr;
}

void ZSQL_TreeParserBase::AddBareColumnElement(SelectElements& elements, antlr::RefAST const& element) {
  // The element's value expression keeps its depth.
  DepthGuard valueDepth(*this);
  antlr::AST* name =
      BareColumnNameOf(OnlyChildOf(OnlyChildOf(element.get(), T::NODE_SELECT_ELEM_LIST), T::NODE_EXPR));
  if (!name)
    throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), element, T::NODE_SELECT_ELEM_LIST,
                                          false);
  AddExpressionElement(elements, FieldDescNode(NameOfNode(name)), std::string());
}

ENodePtr ZSQL_TreeParserBase::MakeAndOr(bool isOr, AndOrMembers& members) {
  if (members.mCount == 1) return std::move(members.mFirst);
  return Of(isOr ? "ENode_Pred_Or" : "ENode_Pred_And", std::move(members.mAll));
}

ENodePtr ZSQL_TreeParserBase::MakeNot(ENodePtr operand) {
  return Of("ENode_Pred_Not", {std::move(operand)});
}

ENodePtr ZSQL_TreeParserBase::MakeTest(ENodePtr tested, ENodePtr comparand) {
  return Of("ENode_Pred_Test", {std::move(tested), std::move(comparand)});
}

ENodePtr ZSQL_TreeParserBase::MakeCondition(ENodePtr value) {
  return MakePredExpr(std::move(value));
}

}  // namespace tqr::zsql
