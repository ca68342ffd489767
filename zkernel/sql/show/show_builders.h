// The builders the tree walker calls for SHOW statements. Names come as the
// statement writes them (UTF-8), empty when not written; each builder
// returns its statement node as a query term.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::zsql {

class Node_QueryExpr;
struct PropertyTarget;
using ShowQueryPtr = smart_ptr<Node_QueryExpr>;

// The three whose names come in tree order, the first and the second name
// written after the statement's words: with one name written it is the
// database; with two, the second is the database and the first the table
// (LINKS, TRIGGERS: a table or view; KEYVALUES ignores it).
ShowQueryPtr CreateNode_Show_KeyValues(std::string const& first, std::string const& second);
ShowQueryPtr CreateNode_Show_Links(std::string const& first, std::string const& second);
ShowQueryPtr CreateNode_Show_Triggers(std::string const& first, std::string const& second);

ShowQueryPtr CreateNode_Show_Columns(std::string const& table, std::string const& database);
ShowQueryPtr CreateNode_Show_Checks(std::string const& table, std::string const& database);
ShowQueryPtr CreateNode_Show_Constraints(std::string const& table, std::string const& database);
ShowQueryPtr CreateNode_Show_Indexes(std::string const& table, std::string const& database);
ShowQueryPtr CreateNode_Show_Tables(std::string const& database);
ShowQueryPtr CreateNode_Show_Types(std::string const& database);
ShowQueryPtr CreateNode_Show_Variables();
ShowQueryPtr CreateNode_Show_Sequences(std::string const& database);
ShowQueryPtr CreateNode_Show_Idents(std::string const& database);
// The token-name table of the walker, `count` names long.
ShowQueryPtr CreateNode_Show_Keywords(uint32_t count, char const* const* tokenNames);
ShowQueryPtr CreateNode_Show_ZErrors();
ShowQueryPtr CreateNode_Show_ZExtensions(std::string const& database);
ShowQueryPtr CreateNode_Show_Databases();
ShowQueryPtr CreateNode_Show_Projects();
ShowQueryPtr CreateNode_Show_Channels();
ShowQueryPtr CreateNode_Show_Backups();
ShowQueryPtr CreateNode_Show_Connections();
ShowQueryPtr CreateNode_Show_Logs();
ShowQueryPtr CreateNode_Show_Users();
// SHOW GRANTS: of every user (nothing written), of the named user, or with
// `currentUser` of the connection's user.
ShowQueryPtr CreateNode_Show_Grants(bool named, std::string const& user, bool currentUser);
// SHOW LOG: the chunk and the offset as written (decimal texts), the offset
// counted from the end unless FROM START, the log's name (empty: the server's own).
ShowQueryPtr CreateNode_Show_Log(std::string const& chunk, std::string const& offset, bool fromEnd,
                                 std::string const& name);
// SHOW PROPERTIES of the object the target names (the global switches
// without one).
ShowQueryPtr CreateNode_Show_Properties(PropertyTarget const& target);
ShowQueryPtr CreateNode_Show_Procedures(bool all, std::string const& database);
// SHOW STATUS by its object word ("database", "table", "link", "index",
// "field", "server"; empty for none) and the name (for "field" the table,
// with the field's name after it).
ShowQueryPtr CreateNode_Show_Status(std::string const& object, std::string const& name,
                                    std::string const& field = std::string());

}  // namespace tqr::zsql
