// Golden trees of AND, OR, NOT, IS and the boolean primaries: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kBooleanTestTrees[] = {
    {"search_condition", "a = 1",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"search_condition", "NOT a = 1",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"search_condition", "a = 1 AND b = 2 OR c = 3",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 2 ) ) ) ) ) ) ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) "
     ") ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 3 ) ) ) ) ) ) )"},
    {"search_condition", "x IS NOT UNKNOWN",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE x ) ) IS NOT UNKNOWN ) ) ) )"},
    {"search_condition", "x IS TRUE",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE x ) ) IS TRUE ) ) ) )"},
    {"search_condition", "x IS NULL",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_NULL ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ) ) ) ) )"},
    {"search_condition", "EXISTS (SELECT 1)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( EXISTS ( "
     "NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) ) "
     ") ) )"},
    {"search_condition", "UNIQUE (SELECT 1)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( UNIQUE ( "
     "NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) ) "
     ") ) )"},
    {"search_condition", "TRUE",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST TRUE ) ) ) )"},
    {"search_condition", "(a = 1 OR b = 2) AND c = 3",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR "
     "1 ) ) ) ) ) ) ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 2 "
     ") ) ) ) ) ) ) ) ) ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR "
     "( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 3 ) ) ) ) ) ) )"},
    {"search_condition", "enabled_flag",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE enabled_flag ) ) ) ) ) )"},
    {"search_condition", "NOT (a)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ) ) )"},
};

inline constexpr RefusedText kBooleanTestRefused[] = {
    {"search_condition", "x IS 1"},
    {"search_condition", "a = 1 b"},
};

}  // namespace tqr::zsql::golden
