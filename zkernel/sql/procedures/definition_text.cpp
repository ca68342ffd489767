#include "zkernel/sql/procedures/definition_text.h"

#include <string>

#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

String OwnDefinitionText(SqlEnvironment& environment, char const* statement,
                         std::function<bool(I_SqlNode&)> const& isOwn) {
  String text = environment.mQueryText;
  text.trim();
  smart_ptr<I_SqlNode> parsed;
  try {
    StSqlParserLease parser;
    parsed = parser->ParseSingleCommand(environment.mSqlDatabase, text);
  } catch (xException const&) {
    // A text that does not parse is not the definition's own: refused below.
  }
  if (!parsed || !isOwn(*parsed)) {
    std::string const what = std::string(statement) + " inside batch statements";
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what.c_str());
  }
  return text;
}

}  // namespace tqr::zsql
