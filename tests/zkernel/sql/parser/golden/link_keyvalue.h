// Golden trees of LINK and UNLINK RECORDS, COPY LINKS, CONVERT RDBLINK and KEYVALUE: the text, the rule that
// reads it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kLinkKeyValueTrees[] = {
    {"statements", "link records (1, 2) of t1 with each record (5) of t2 using l if not exists",
     "( NODE_SQL_STATEMENT ( link 1 2 t1 each 5 t2 using l exists ) )"},
    {"statements", "link records (x) of t1 with records (select recid from t2) of t2",
     "( NODE_SQL_STATEMENT ( link ( NODE_COLUMN_REFERENCE x ) t1 ( NODE_QUERY_EXPRESSION ( select ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE recid ) ) ) ) ( from ( "
     "NODE_NON_JOIN_TABLE t2 ) ) ) ) t2 ) )"},
    {"statements", "unlink records (1) of t1 from records", "( NODE_SQL_STATEMENT ( unlink 1 t1 ) )"},
    {"statements", "unlink records (1) of t1 from records of t2 if exists",
     "( NODE_SQL_STATEMENT ( unlink 1 t1 t2 exists ) )"},
    {"statements", "unlink records (1) of t1 from each record (2, 3) of t2 using l",
     "( NODE_SQL_STATEMENT ( unlink 1 t1 each 2 3 t2 using l ) )"},
    {"statements", "copy links from a to b and c", "( NODE_SQL_STATEMENT ( links a to b c ) )"},
    {"statements", "copy links from a and b to c", "( NODE_SQL_STATEMENT ( links a b to c ) )"},
    {"statements", "convert rdblink a.b = c.d into t.x",
     "( NODE_SQL_STATEMENT ( rdblink ( NODE_TABLE_DOT_COLUMN a b ) ( NODE_TABLE_DOT_COLUMN c d ) ( "
     "NODE_COLUMN_REFERENCE t x ) ) )"},
    {"statements", "keyvalue kv of table t insert ('k' : 1) for record 5",
     "( NODE_SQL_STATEMENT ( keyvalue kv table t insert k 1 5 ) )"},
    {"statements", "keyvalue kv get like ('a%') limit 10",
     "( NODE_SQL_STATEMENT ( keyvalue kv get like a% ( limit 10 ) ) )"},
    {"statements", "keyvalue kv update ('k' : 'v')", "( NODE_SQL_STATEMENT ( keyvalue kv update k v ) )"},
    {"statements", "keyvalue kv upsert (? : ?) for (1, 2)",
     "( NODE_SQL_STATEMENT ( keyvalue kv upsert 1 2 ( NODE_KV_LIST_KV 1 2 ) ) )"},
    {"statements", "keyvalue kv of link l delete rlike ('^a')",
     "( NODE_SQL_STATEMENT ( keyvalue kv link l delete rlike ^a ) )"},
    {"statements", "keyvalue kv delete (all)", "( NODE_SQL_STATEMENT ( keyvalue kv delete all ) )"},
};

inline constexpr RefusedText kLinkKeyValueRefused[] = {
    {"statements", "link records (1) of t1 with (5) of t2"},
    {"statements", "unlink records (1) of t1 from records of t2 if not exists"},
    {"statements", "keyvalue kv select ('k')"},
    {"statements", "copy links from a and b"},
    {"statements", "keyvalue kv insert ('k' : 1) for record 4294967296"},
};

}  // namespace tqr::zsql::golden
