// Golden trees of trial parses that decide between forms two tokens cannot tell apart: the text, the rule
// that reads it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kGrammarConventionTrees[] = {
    {"statements", "begin raise; end", "( NODE_SQL_STATEMENT ( begin NODE_RAISE_ERROR ) )"},
    {"statements", "select myagg(x) from t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( myagg ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 7:15 ) ) ) ) ( from ( NODE_NON_JOIN_TABLE "
     "t ) ) ) ) )"},
    {"statements", "select a from t where (a + b) * 2 = 3",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ( where ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( * ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE a ) ( "
     "NODE_COLUMN_REFERENCE b ) ) ) 2 ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 3 ) ) ) ) ) ) ) ) ) ) )"},
    {"statements", "select a from t where a in (select b from u)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ( where ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_IN_PREDICATE_VALUE ( "
     "NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) ( from ( NODE_NON_JOIN_TABLE u ) ) ) ) ) ) ) ) ) ) ) ) ) )"},
    {"statements", "select a from t where a in (b, c)",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ( where ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_IN_PREDICATE_VALUE ( NODE_EXPR "
     "( NODE_COLUMN_REFERENCE b ) ) ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) ) ) ) ) ) ) ) ) )"},
    {"statements", "select a from t where a match 'word'",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ( where ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_FTS_MATCH ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR word "
     ") ) ) ) ) ) ) ) ) )"},
    {"statements", "select * from a join b on l",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( from ( join ( NODE_NON_JOIN_TABLE a ) ( NODE_NON_JOIN_TABLE b ) ( on l ) ) ) ) ) )"},
    {"statements", "select * from a join b on l = 1",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( from ( join ( NODE_NON_JOIN_TABLE a ) ( NODE_NON_JOIN_TABLE b ) ( on ( NODE_PRED_BOOL_OR ( "
     "NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE l ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 "
     ") ) ) ) ) ) ) ) ) ) ) ) )"},
};

inline constexpr RefusedText kGrammarConventionRefused[] = {
    {"statements", "begin select 1; select 2 end"},
};

}  // namespace tqr::zsql::golden
