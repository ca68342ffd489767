// Golden trees of row values, VALUES lists and array constructors: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kRowValueTrees[] = {
    {"search_condition", "a = 1",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"row_value_predicand", "(a, b)",
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_EXPR ( NODE_COLUMN_REFERENCE b "
     ") ) )"},
    {"search_condition", "(a + b) = 3",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE a ) ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 3 ) ) ) ) ) ) )"},
    {"search_condition", "(a + b) * 2 = 3",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( * ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE a ) ( "
     "NODE_COLUMN_REFERENCE b ) ) ) 2 ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 3 ) ) ) ) ) ) )"},
    {"search_condition", "2 * (a + b) = 3",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( * 2 ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE a ) "
     "( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 3 ) ) ) ) ) ) )"},
    {"search_condition", "(a, b) = (1, 2)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) ) ) ) ) )"},
    {"search_condition", "a = (SELECT max(b) FROM t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( max ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) 12:18 ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t "
     ") ) ) ) ) ) ) ) ) )"},
    {"search_condition", "(SELECT 1) + 1 = 2",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( + ( NODE_QUERY_EXPRESSION ( SELECT ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) 1 ) ) ) = ( NODE_ROW_VALUE_EXPR ( "
     "NODE_EXPR 2 ) ) ) ) ) ) )"},
    {"search_condition", "ROW(1, 2) = x",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) = ( NODE_ROW_VALUE_EXPR ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ) ) ) ) )"},
    {"values_constructor", "VALUES (1, 'x'), (2, 'y')",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ( NODE_EXPR x ) ) ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 2 ) ( NODE_EXPR y ) ) ) )"},
    // An element that is only NULL is the "null" node.
    {"values_constructor", "VALUES (1, NULL), (NULL)",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) NULL ) ( NODE_ROW_VALUE_EXPR "
     "NULL ) ) )"},
    {"search_condition", "(a, NULL) = (1, 2)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) NULL ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) ) ) ) ) )"},
    {"values_constructor", "VALUES 1, 2",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ( NODE_ROW_VALUE_EXPR ( "
     "NODE_EXPR 2 ) ) ) )"},
    {"values_constructor", "VALUES a = 1",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ) ) )"},
    {"table_value_constructor", "VALUES (DEFAULT, NULL)",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR DEFAULT NULL ) ) )"},
    {"table_value_constructor", "VALUES (ARRAY[])",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ARRAY ) ) )"},
    {"table_value_constructor", "VALUES DEFAULT",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR DEFAULT ) ) )"},
    {"table_value_constructor", "VALUES (NULL)",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR NULL ) ) )"},
    {"table_value_constructor", "VALUES ROW(1, DEFAULT)",
     "( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) DEFAULT ) ) )"},
    {"array_value_constructor", "ARRAY[1, [2, 3], NULL]",
     "( NODE_ARRAY_VALUE ( NODE_EXPR 1 ) ( NODE_ARRAY_VALUE ( NODE_EXPR 2 ) ( NODE_EXPR 3 ) ) NULL )"},
    {"array_by_query", "ARRAY(SELECT a FROM t ORDER BY a)",
     "( NODE_ARRAY_BY_QUERY ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ( ORDER ( "
     "NODE_COLUMN_REFERENCE a ) ) ) )"},
    {"value_or_condition", "(1, 2)", "( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) )"},
};

inline constexpr RefusedText kRowValueRefused[] = {
    {"array_value_constructor", "ARRAY[]"},
    {"search_condition", "(a, b) IN ((1, 2))"},
};

}  // namespace tqr::zsql::golden
