// Golden trees of privileges, grantees and user definitions: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kPrivilegeUserTrees[] = {
    {"privilege_specifier", "READ, INSERT ON DATABASE db1.*", "READ INSERT DATABASE db1"},
    {"statements", "grant READ, INSERT ON DATABASE db1 TO 'ann'",
     "( NODE_SQL_STATEMENT ( grant READ INSERT DATABASE db1 ann ) )"},
    {"privilege_specifier", "ALL PRIVILEGES ON TABLE t", "ALL TABLE t"},
    {"privilege_specifier", "ALL ON TABLE t", "ALL TABLE t"},
    {"privilege_specifier", "NONE, UPDATE, ALTER, DELETE ON PROJECT p.*",
     "NONE UPDATE ALTER DELETE PROJECT p"},
    {"grantee_list", "'ann', 'bob'", "ann bob"},
    {"user_definition", "u1 IDENTIFIED BY 'pw' WITH ADMIN OPTION", "u1 pw ADMIN"},
    {"user_definition", "u1 IDENTIFIED BY PASSWORD 'pw'", "u1 pw"},
    {"user_definition", "u2", "u2"},
    {"statements", "create user u1 identified by 'pw' with admin option, u2",
     "( NODE_SQL_STATEMENT ( NODE_USER_CREATE u1 pw admin u2 ) )"},
    {"statements", "show grants for current_user",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( show current_user ) ) )"},
};

inline constexpr RefusedText kPrivilegeUserRefused[] = {
    {"privilege_specifier", "SELECT ON TABLE t"}, {"privilege_specifier", "READ ON DATABASE db."},
    {"user_definition", "u1 IDENTIFIED 'pw'"},    {"user_definition", "u1 WITH ADMIN"},
    {"privilege_specifier", "ALL TABLE t"},
};

}  // namespace tqr::zsql::golden
