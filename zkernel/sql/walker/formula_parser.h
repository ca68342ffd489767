// The formula compiler: a stand-alone condition text (the formula of a
// calculated field, a check constraint) compiled into an unbound expression
// tree with the SQL lexer, the grammar parser's search-condition rule and
// the tree walker, as SQL statements are. The kernel start installs it as
// the expression text parser of CompileTableExpression.
#pragma once

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

namespace zsql {

// The condition's tree. A text that does not scan, does not parse as one
// whole condition, or has a shape the walker does not accept throws
// xSQLParserError ERR_SQL_PARSER_ERROR with the parser's message; the errors
// of node look-ups (an unknown function) and xFeatureError for constructs
// without nodes yet pass as they are.
smart_ptr<I_ENode> CompileConditionText(I_Database* database, String const& text);

}  // namespace zsql

// As CompileConditionText, but any error of the text yields null: a formula
// that does not compile is one without a tree.
smart_ptr<I_ENode> ParseFormulaExpression(I_Database* database, String const& text);

// The expression text parser the kernel start installs for formulas over a
// table: as ParseFormulaExpression, but a text that is one value rather than
// a condition yields the value itself, so that a calculated field computes
// the value and not the truth of it. Errors of the text throw as
// CompileConditionText does.
smart_ptr<I_ENode> ParseTableExpressionText(I_Database* database, String const& text);

}  // namespace tqr
