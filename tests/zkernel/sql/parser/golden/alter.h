// Golden trees of the ALTER statements: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kAlterTrees[] = {
    {"statements", "alter schema s rename s2", "( NODE_SQL_STATEMENT ( alter s rename s2 ) )"},
    {"statements", "alter schema s owner to u", "( NODE_SQL_STATEMENT ( alter s owner u ) )"},
    {"statements", "alter table t add a int, drop column b",
     "( NODE_SQL_STATEMENT ( alter t ( add ( NODE_COLUMN_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) ) ( drop "
     "b ) ) )"},
    {"statements", "alter trigger tr enable", "( NODE_SQL_STATEMENT ( alter tr enable ) )"},
    {"statements", "alter trigger tr disable", "( NODE_SQL_STATEMENT ( alter tr disable ) )"},
    {"statements", "alter event e on completion not preserve disabled",
     "( NODE_SQL_STATEMENT ( alter e completion not disabled ) )"},
    {"statements", "alter event e", "( NODE_SQL_STATEMENT ( alter e ) )"},
    {"statements", "alter event e on completion preserve", "( NODE_SQL_STATEMENT ( alter e completion ) )"},
    {"statements", "alter event e on schedule every 2 hour rename to e2 comment 'x' enabled do compact",
     "( NODE_SQL_STATEMENT ( alter e every 2 hour rename e2 comment x enabled ( compact compact ) ) )"},
    {"statements", "alter view v as select 1",
     "( NODE_SQL_STATEMENT ( alter v ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"statements", "alter domain d set default 0", "( NODE_SQL_STATEMENT ( alter d set ( default 0 ) ) )"},
    {"statements", "alter type s.t rename to u", "( NODE_SQL_STATEMENT ( alter s t ( rename u ) ) )"},
    {"statements", "alter link l rename l2", "( NODE_SQL_STATEMENT ( alter l ( rename l2 ) ) )"},
};

inline constexpr RefusedText kAlterRefused[] = {
    {"statements", "alter schema s rename to s2"},
    {"statements", "alter trigger tr"},
    {"statements", "alter event e comment 'x' rename to e2"},
    {"statements", "alter schema s owner u"},
};

}  // namespace tqr::zsql::golden
