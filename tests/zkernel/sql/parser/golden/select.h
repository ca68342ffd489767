// Golden trees of SELECT, the select list and the table-expression clauses: the text, the rule that reads it
// and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kSelectTrees[] = {
    {"statements", "SELECT 1",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR 1 ) ) ) ) ) )"},
    {"statements", "SELECT DISTINCT t.*, a AS x, b 'label', NULL FROM t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT DISTINCT ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST t * ) ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) x ) ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) label ) ( NODE_SELECT_ELEM_LIST NULL ) "
     ") ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) )"},
    {"statements", "SELECT a = 1 FROM t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR "
     "1 ) ) ) ) ) ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) )"},
    {"statements", "SELECT ** FROM t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ** ) "
     ") ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) )"},
    {"statements", "select t.** from t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST t ** "
     ") ) ( from ( NODE_NON_JOIN_TABLE t ) ) ) ) )"},
    {"statements", "select all a from t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select all ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ) ) )"},
    {"statements", "select null as n, null 'x'",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST null "
     "n ) ( NODE_SELECT_ELEM_LIST null x ) ) ) ) )"},
    {"statements", "select (1, 2)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) ) ) ) ) )"},
    {"statements", "SELECT a FROM t GROUP BY 1, a WITH ROLLUP",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ( GROUP ROLLUP 1 ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) )"},
    {"statements", "SELECT a FROM t WHERE a > 0 HAVING count(*) > 1",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ( WHERE ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR "
     "0 ) ) ) ) ) ) ) ) ( HAVING ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( count * 35:43 ) ) ) > ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ) ) ) )"},
    {"statements", "SELECT a FROM t PIVOT (SUM(v) FOR k IN (a, b)) AS p WINDOW w AS (PARTITION BY a)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( PIVOT ( NODE_NON_JOIN_TABLE t ) ( SUM ( NODE_EXPR "
     "( NODE_COLUMN_REFERENCE v ) ) 24:29 ) k ( NODE_COLUMN_NAME_LIST a b ) p ) ) ( WINDOW w ( PARTITION ( "
     "NODE_COLUMN_REFERENCE a ) ) ) NODE_PIVOT_FLAG ) ) )"},
    {"statements", "SELECT a FROM t WINDOW w AS (PARTITION BY a), w2 AS (ORDER BY b)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ( WINDOW w ( PARTITION "
     "( NODE_COLUMN_REFERENCE a ) ) w2 ( ORDER ( NODE_COLUMN_REFERENCE b ) ) ) ) ) )"},
    {"statements", "select a from t group by a having a > 1 window w as ()",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ( group ( "
     "NODE_COLUMN_REFERENCE a ) ) ( having ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ) ( window w ) ) ) )"},
};

inline constexpr RefusedText kSelectRefused[] = {
    {"statements", "SELECT a FROM t GROUP BY a + 1"},
    {"statements", "select a from t group a"},
    {"statements", "select a from t window w (partition by a)"},
    {"statements", "select a, from t"},
};

}  // namespace tqr::zsql::golden
