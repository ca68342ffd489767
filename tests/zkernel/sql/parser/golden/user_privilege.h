// Golden trees of CREATE and DROP USER, SET PASSWORD, GRANT and REVOKE: the text, the rule that reads it and
// the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kUserPrivilegeTrees[] = {
    {"statements", "create user a identified by 'pw', b with admin option",
     "( NODE_SQL_STATEMENT ( NODE_USER_CREATE a pw b admin ) )"},
    {"statements", "create user a identified by password 'pw', b with admin option",
     "( NODE_SQL_STATEMENT ( NODE_USER_CREATE a pw b admin ) )"},
    {"statements", "drop user a, b", "( NODE_SQL_STATEMENT ( NODE_USER_DROP a b ) )"},
    {"statements", "set password of user u identified by 'old' to 'new'",
     "( NODE_SQL_STATEMENT ( set u old to new ) )"},
    {"statements", "set password of user u to 'new'", "( NODE_SQL_STATEMENT ( set u to new ) )"},
    {"statements", "set password of u to 'new'", "( NODE_SQL_STATEMENT ( set u to new ) )"},
    {"statements", "grant read on database db to 'u1', 'u2'",
     "( NODE_SQL_STATEMENT ( grant read database db u1 u2 ) )"},
    {"statements", "revoke insert, delete on table t from 'u1'",
     "( NODE_SQL_STATEMENT ( revoke insert delete table t u1 ) )"},
    {"statements", "grant all on project p.* to 'u1'", "( NODE_SQL_STATEMENT ( grant all project p u1 ) )"},
};

inline constexpr RefusedText kUserPrivilegeRefused[] = {
    {"statements", "drop user a,"},
    {"statements", "set password u to 'new'"},
    {"statements", "grant read on database db to u1"},
    {"statements", "grant read on db to 'u1'"},
    {"statements", "revoke read on table t to 'u1'"},
};

}  // namespace tqr::zsql::golden
