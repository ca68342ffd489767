// Golden trees of query expressions, set operations, ORDER BY and LIMIT: the text, the rule that reads it and
// the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kQueryExpressionTrees[] = {
    {"statements", "SELECT a FROM t ORDER BY a LIMIT 10",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ( ORDER ( "
     "NODE_COLUMN_REFERENCE a ) ) ( LIMIT 10 ) ) )"},
    {"statements", "select a from t limit 5, 10",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ) ( limit 5 10 ) ) )"},
    {"statements", "select a from t limit 10 offset 5",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ) ( limit 10 offset 5 ) "
     ") )"},
    {"statements", "select a from t union all select b from u except select c from v",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( except ( union ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) "
     ") all ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) "
     ") ( from ( NODE_NON_JOIN_TABLE u ) ) ) ) ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) ) ( from ( NODE_NON_JOIN_TABLE v ) ) ) ) ) )"},
    {"statements", "select a from t union select b from u intersect select c from v",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( union ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) "
     ") ( intersect ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE "
     "b ) ) ) ) ( from ( NODE_NON_JOIN_TABLE u ) ) ) ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) ) ( from ( NODE_NON_JOIN_TABLE v ) ) ) ) ) ) )"},
    {"statements", "select a from t intersect all select b from u",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( intersect ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) "
     ") all ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) "
     ") ( from ( NODE_NON_JOIN_TABLE u ) ) ) ) ) )"},
    {"statements", "select a from t order by 2, name",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ) ( order 2 ( "
     "NODE_COLUMN_REFERENCE name ) ) ) )"},
    {"statements", "(select a from t order by a limit 1) union (select b from u)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( union ( NODE_NON_JOIN_TABLE ( NODE_QUERY_EXPRESSION ( "
     "select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from "
     "( NODE_NON_JOIN_TABLE t ) ) ) ( order ( NODE_COLUMN_REFERENCE a ) ) ( limit 1 ) ) ) ( "
     "NODE_NON_JOIN_TABLE ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ( from ( NODE_NON_JOIN_TABLE u ) ) ) ) ) ) ) )"},
    {"statements", "TABLE t", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( TABLE t ) ) )"},
    {"statements", "LINK l", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( LINK l ) ) )"},
    {"statements", "myproc(1, 2)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION myproc ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) )"},
    {"statements", "CALL myproc(1)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( CALL myproc ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "t1 join t2 on x = 1",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( join ( NODE_NON_JOIN_TABLE t1 ) ( NODE_NON_JOIN_TABLE "
     "t2 ) ( on ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ) ) ) )"},
    {"statements", "show tables union show types",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( union show show ) ) )"},
};

inline constexpr RefusedText kQueryExpressionRefused[] = {
    {"statements", "select a from t limit ?"},
    {"statements", "select a from t order a"},
    {"statements", "select a from t order by a + 1"},
    {"statements", "t union u"},
    {"statements", "t pivot (sum(v) for k in (a)) as p"},
};

}  // namespace tqr::zsql::golden
