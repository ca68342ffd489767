// ZSQL_TreeParserBase: the hand-written base of the generated tree walker
// ZSQL_TreeParser, which turns the syntax trees of the grammar parser into
// expression and statement nodes. It holds the walker's state (the database
// that function names are looked up in, the trigger flag and the NEW and OLD
// aliases of a trigger being defined) and the node-building steps that rule
// actions call, so that the grammar's actions stay one call each.
//
// Rule conventions: a rule takes a tree position and returns what it built;
// before returning it leaves the walker at the sibling after what it
// consumed. A tree of the wrong shape raises the ANTLR recognition
// exceptions, which the entries turn into xSQLParserError. A construct whose
// node the kernel does not have yet is refused with xFeatureError naming it,
// never walked into a stand-in node.
#pragma once

#include <antlr/AST.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/TreeParser.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zkernel/faces/nodes/func_map.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/parser/syntax_node.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/queries/order_by.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zkernel/sql/statements/transaction_nodes.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

// The types rule signatures name (the generator splits a return declaration
// at its last blank, so they are single words).
using ENodePtr = smart_ptr<I_ENode>;
using ENodeArrayPtr = smart_ptr<ArrayOfENodes>;
using ENodeRowsPtr = smart_ptr<ArrayOfENodeRows>;
using TypeDefPtr = smart_ptr<ENode_TypeDef>;
using PathPtr = smart_ptr<ArrayOfPathNames>;
using ColumnNameListPtr = smart_ptr<ColumnName_List>;
using TableNameListPtr = smart_ptr<TableName_List>;
using LinkNameListPtr = smart_ptr<LinkName_List>;
using VariableNameListPtr = smart_ptr<VariableName_List>;
using ViewNameListPtr = smart_ptr<ViewName_List>;
using FieldDescArrayPtr = smart_ptr<ArrayOfENodes>;
using SqlNodePtr = smart_ptr<I_SqlNode>;
using StatementArrayPtr = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>>;
using QueryPtr = smart_ptr<Node_QueryExpr>;
using SelectPtr = smart_ptr<Node_Select>;
using SelectListPtr = smart_ptr<Node_SelectList>;
using SelectElementsPtr = smart_ptr<SelectElements>;
using OrderByPtr = smart_ptr<OrderByList>;
using OrderByElemPtr = smart_ptr<Node_Select_OrderBy_Elem>;
using TransactionPtr = smart_ptr<Node_Transaction>;

// Readers shared by the literal rules, the SHOW rules and the constraint
// rules. 1 for a text whose first four characters are TRUE in any case;
// otherwise the decimal number the text starts with.
// The unsigned one leaves `target` as it was when the text has no digits.
void ParseUInt64OrTrue(std::string_view text, uint64_t& target);
int64_t ParseInt64OrTrue(std::string_view text);

// The conversions of literal texts: white space and one sign accepted,
// reading stops at the first non-digit, no digits give 0. The signed one
// stops at the nearest end of the 64-bit range; the unsigned one negates in
// two's complement after a minus and, beyond 64 bits, keeps the largest value.
int64_t SignedDecimal(std::string_view text);
uint64_t UnsignedDecimal(std::string_view text);
// Up to 64 bits of hexadecimal digits after an optional 0x.
uint64_t HexNumber(std::string_view text);

// The tree parser is a virtual base: the generated constructor initialises it
// directly.
class ZSQL_TreeParserBase : public virtual antlr::TreeParser {
 public:
  // Depth of operators, conditions and set operations inside one another
  // beyond which a tree is refused rather than risk the call stack: the
  // grammar builds an operator chain as deep as it is long.
  static constexpr uint32_t kMaxDepth = 1000;

  ZSQL_TreeParserBase() = default;

  // The database function names are looked up in (not owned); may be null.
  void put_Database(I_Database* database) { mDatabase = database; }
  I_Database* get_Database() const { return mDatabase; }

  // A function that an earlier statement of the text creates is not in the
  // catalog yet while the whole text is walked: its calls later in the text
  // take their node from here, ahead of the database's functions, which it
  // may replace. Each text starts without any. The calls of an array
  // function take the kind and count of its items.
  void DeclareFunction(String const& name, FuncNodeMaker maker,
                       I_ENode::ResultType elementResultType = I_ENode::kResult_NULL,
                       uint32_t elementCount = 0);
  void ForgetDeclaredFunction(String const& name);
  void ForgetDeclaredFunctions() { mDeclaredFunctions.clear(); }
  FuncMap const& get_DeclaredFunctions() const { return mDeclaredFunctions; }

  // The highest position of the binds made since ForgetBinds: the places a
  // text has for values.
  uint32_t get_HighestBind() const { return mHighestBind; }
  void ForgetBinds() { mHighestBind = 0; }
  void put_DeclaredFunctions(FuncMap functions) { mDeclaredFunctions = std::move(functions); }

  // While a trigger is defined, NEW and OLD aliases name its rows.
  void put_InTrigger(bool on) { mInTrigger = on; }
  bool get_InTrigger() const { return mInTrigger; }
  // A formula (a calculated field, a table's condition) runs outside SQL:
  // it has no statement to run a subquery in.
  void put_InFormula(bool on) { mInFormula = on; }
  // Refuses a subquery while a formula is walked: xFeatureError "Using
  // subqueries in methods".
  void RequireStatementForSubquery() const;
  // Kept in lower case.
  void put_NewAlias(std::string_view alias);
  void put_OldAlias(std::string_view alias);
  std::string const& get_NewAlias() const { return mNewAlias; }

  // Gives back the statement list of a walk whose statements the caller has
  // taken: emptied, it serves the next walk, which then makes no list of its
  // own. A list that anyone else still holds is let go of instead.
  void put_SpareStatements(StatementArrayPtr statements);
  std::string const& get_OldAlias() const { return mOldAlias; }

  // A node's text as a name.
  static String ToName(std::string const& utf8);
  static String WidenName(std::string_view utf8);
  // The text of a node of the syntax tree as a name.
  static String NameOfNode(antlr::AST* node);

 protected:
  // Keeps the depth of the rule it is declared in; refuses one level too many.
  class DepthGuard {
   public:
    explicit DepthGuard(ZSQL_TreeParserBase& walker);
    ~DepthGuard() { --mWalker.mDepth; }
    DepthGuard(DepthGuard const&) = delete;
    DepthGuard& operator=(DepthGuard const&) = delete;

   private:
    ZSQL_TreeParserBase& mWalker;
  };

  // ---- names
  static ENodePtr MakeStringConstant(std::string const& utf8);
  static ENodePtr MakeFieldDesc(std::string const& name);
  // table.column, or a NEW or OLD row column when the walker defines a
  // trigger whose alias the qualifier is.
  ENodePtr MakeQualifiedColumn(std::string const& qualifier, std::string const& name) const;
  static ENodePtr MakeTriggerRowColumn(bool isNew, std::string const& name);
  // [qualifier.]name->path with the star kind of the last '*' or '**'.
  static ENodePtr MakePathColumn(std::string const& qualifier, std::string const& name, PathPtr path,
                                 uint32_t starKind);
  static void AddPathName(PathPtr& path, std::string const& name);

  // ---- literals
  static ENodePtr MakeGeneralLiteral(antlr::RefAST const& node);
  static ENodePtr MakeNegativeInteger(std::string_view text);
  static ENodePtr MakeNegativeDouble(std::string const& text);
  static ENodePtr MakeUnsignedInteger(std::string_view text);
  // The same of a number's node, read where the parser's node holds its
  // text rather than from a copy.
  static ENodePtr MakeUnsignedInteger(antlr::AST* number);
  static ENodePtr MakeDouble(std::string const& text);
  static ENodePtr MakeHexNumber(std::string const& text);
  // TRUE, FALSE and UNKNOWN in a value: a Boolean constant, NULL for UNKNOWN.
  static ENodePtr MakeBooleanConstant(int truth);
  // The truth value node of an IS test: 0 false, 1 true, 2 unknown.
  static ENodePtr MakeTruthValue(int truth);
  // CURRENT_USER, SESSION_USER, SYSTEM_USER, USER and VALUE.
  static ENodePtr MakeSpecialValue(int tokenType);

  // ---- statements
  // The list given back after the last walk, or a new one.
  StatementArrayPtr NewStatementArray();
  static SqlNodePtr MakeEmptyStatement();
  static SqlNodePtr MakeBeginTransaction(std::string const& name);
  static TransactionPtr NewTransaction();
  static SqlNodePtr MakeCommit();
  static SqlNodePtr MakeRollback();
  // A statement without a node yet: xFeatureError naming it; a root that is
  // no statement at all: the walker's shape error.
  [[noreturn]] static void RefuseStatement(antlr::RefAST const& root);
  // The name a statement's root token stands for; null for a token that
  // roots no statement.
  static char const* StatementName(int tokenType);

  // ---- queries
  static SelectPtr MakeSelect(QueryPtr query);
  // The same for the query terms without nodes yet.
  [[noreturn]] static void RefuseQueryTerm(antlr::RefAST const& root);
  static char const* QueryTermName(int tokenType);
  // The table expression may be null (SELECT without FROM).
  static QueryPtr MakeQuerySelect(SelectListPtr list, VariableNameListPtr into, bool all,
                                  smart_ptr<I_SqlNode> tableExpression);
  static QueryPtr MakeQueryValues(ENodeRowsPtr rows);
  static ENodeRowsPtr NewRows();
  static SelectElementsPtr NewSelectElements();
  static SelectListPtr MakeSelectList(SelectElementsPtr elements);
  static void AddStar(SelectElements& elements, bool doubleStar);
  static void AddTableStar(SelectElements& elements, std::string const& table, bool doubleStar);
  // Whether a select element is one column named by one name, without an
  // alias; such an element is added as its value expression would add it.
  static bool IsBareColumnElement(antlr::RefAST const& element);
  void AddBareColumnElement(SelectElements& elements, antlr::RefAST const& element);
  // An expression the walker built nothing for adds no element.
  static void AddExpressionElement(SelectElements& elements, ENodePtr expression, std::string const& alias);
  // A LIMIT or OFFSET number; one past the 32-bit signed range is the largest.
  static int32_t LimitNumber(std::string const& text);
  static OrderByPtr NewOrderBy();
  static OrderByElemPtr MakeOrderByElement(ENodePtr key, int32_t ascending, int32_t nullsLast);
  // ORDER BY n: a field description holding the position.
  static ENodePtr MakeColumnPosition(std::string const& text);

  // ---- binds
  ENodePtr MakeBind(std::string const& position);
  static ENodePtr MakeFileBind(std::string const& offset, std::string const& length);

  // ---- data types
  static TypeDefPtr NewTypeDef();
  // A precision, scale or zone: the low 16 bits.
  static uint16_t Low16(std::string const& text);
  // A length as written, from 0 to the 32-bit range: the field made of the
  // type refuses a length it cannot hold.
  static uint32_t Length32(std::string const& text);

  // ---- value expressions
  static ENodePtr MakeBinary(int32_t operation, ENodePtr left, ENodePtr right);
  static ENodePtr MakeNegation(ENodePtr operand);
  static ENodePtr MakeCast(ENodePtr value, TypeDefPtr type);
  static ENodePtr MakeArrayElement(ENodePtr base, ENodePtr index);
  ENodePtr MakeFunctionCall(std::string const& name, ENodeArrayPtr arguments) const;
  static ENodeArrayPtr NewArray();
  static ENodePtr MakeArray(ENodeArrayPtr elements);
  static ENodePtr MakeNull();
  static ENodePtr MakeDefault();

  // ---- conditions
  // The members of an AND or an OR in the order met. Most conditions have
  // one, which is kept without a list.
  class AndOrMembers {
   public:
    void Add(ENodePtr member);

   private:
    friend class ZSQL_TreeParserBase;
    ENodePtr mFirst;
    std::vector<ENodePtr> mAll;  // every member, once there are two
    uint32_t mCount = 0;
  };
  // Whether a condition is one comparison of two bare columns, unsigned
  // numbers or strings, each alone in its row, with no NOT, IS, AND or OR
  // around it.
  // The operands found are kept for MakeLoneComparison, which the rule
  // calls next.
  bool IsLoneComparison(antlr::RefAST const& condition);
  // The comparison node of such a condition, as the condition levels would
  // hand it up.
  ENodePtr MakeLoneComparison(antlr::RefAST const& condition);
  // One member is the result itself; none or several an AND or OR over them.
  static ENodePtr MakeAndOr(bool isOr, AndOrMembers& members);
  static ENodePtr MakeNot(ENodePtr operand);
  static ENodePtr MakeTest(ENodePtr tested, ENodePtr comparand);
  static ENodePtr MakeCondition(ENodePtr value);

  // The runtime's node test, which the generated rules call at every node:
  // it takes the position by reference, where the runtime's copies it. It
  // hides the runtime's virtual overloads on purpose: brought in beside it,
  // the one of a node type would make every generated call ambiguous (a
  // position by value or by reference), and no rule tests against a set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  [[gnu::always_inline]] void match(antlr::RefAST const& t, int ttype) {
    antlr::AST* node = t.get();
    if (!node || node == ASTNULL.get() || node->getType() != ttype) throwMismatch(t, ttype);
  }
#pragma GCC diagnostic pop
  // The runtime's error of a node that match refuses.
  [[noreturn, gnu::noinline]] void throwMismatch(antlr::RefAST const& t, int ttype);

  // The generated rules' steps from a node just matched, which is a node of
  // the parser's and never the null tree: its links are read in place,
  // where the runtime's step makes a virtual call and copies a handle.
  static void StepDown(antlr::RefAST& t) {
    PointHandle(t, CountBlockOf(LinkAccess::Down(t.get())));
  }
  static void StepRight(antlr::RefAST& t) {
    PointHandle(t, CountBlockOf(LinkAccess::Right(t.get())));
  }
  // To the sibling after a matched root whose children the rule walked. The
  // root is named without a count: the tree being walked holds it.
  static void StepPast(antlr::RefAST& t, antlr::AST* root) {
    PointHandle(t, CountBlockOf(LinkAccess::Right(root)));
  }

  // Refuses a child the rule did not read: a row or an array would otherwise
  // lose the elements from there on.
  void RequireEnd(antlr::RefAST const& position) const;
  // Whether the node is of the type and no cast, array bound or field
  // reference follows it: a primary that its value expression is alone.
  static bool IsBarePrimary(antlr::RefAST const& node, int type);

  // Refuses a construct the kernel has no node for yet.
  [[noreturn]] static void NotWalkedYet(char const* what);

 private:
  I_Database* mDatabase = nullptr;
  FuncMap mDeclaredFunctions;
  bool mInTrigger = false;
  bool mInFormula = false;
  uint32_t mDepth = 0;
  uint32_t mHighestBind = 0;
  // What IsLoneComparison found last: the condition, the primaries of its
  // two operands and the comparison code.
  struct LoneComparison {
    antlr::AST* condition = nullptr;
    antlr::AST* left = nullptr;
    antlr::AST* right = nullptr;
    uint32_t code = 0;
  };
  LoneComparison mLone;
  std::string mNewAlias;
  std::string mOldAlias;
  // Empty, and held by nothing else.
  StatementArrayPtr mSpareStatements;
};

}  // namespace tqr::zsql
