// Compiling the SQL text of a calculated field (or a check constraint) into an
// expression tree bound to the fields of its table. Turning text into a tree
// is the SQL layer's: it installs its parser at kernel start. Without one no
// text compiles: ParseExpressionText throws xFeatureError.
#pragma once

#include <vector>

#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Goods;

// Parses an expression text into an unbound tree: null, or an xException,
// for a text that is not an expression.
using ExpressionTextParser = smart_ptr<I_ENode> (*)(I_Database* database, String const& text);

// Installs the parser and answers the one it replaces.
ExpressionTextParser SetExpressionTextParser(ExpressionTextParser parser);

// The unbound tree, or null when the text does not parse. Outside server mode
// (and unless the kernel is globally thread-safe) one thread parses at a time.
smart_ptr<I_ENode> ParseExpressionText(I_Database* database, String const& text);

// Makes the table's database the current one, parses the text and binds the
// tree in an environment whose one table is `table`; `goods` receives the
// schema objects that binding collected. Null when the text does not parse;
// binding errors pass to the caller.
smart_ptr<I_ENode> CompileTableExpression(I_Table& table, std::vector<I_Goods*>& goods, String const& text);

// The table expression compiler the kernel start installs for the default
// expressions of fields and the check constraints of tables
// (SetTableExpressionCompiler): the text compiled as CompileTableExpression
// does, evaluated over the values the table's fields hold now (the record
// being added or changed). `readObjects` receives the schema objects the
// expression uses and then the fields it reads, in table order. Null when
// the text does not parse; binding errors pass to the caller.
smart_ptr<I_TableExpression> CompileSqlTableExpression(I_Table* table, String const& text,
                                                       std::vector<smart_ptr<I_Unknown>>& readObjects);

}  // namespace tqr
