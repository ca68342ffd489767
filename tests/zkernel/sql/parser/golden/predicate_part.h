// Golden trees of pattern and multiset predicates, comparison operators and IN lists: the text, the rule that
// reads it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kPredicatePartTrees[] = {
    {"search_condition", "a SIMILAR TO 'x%'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_SIMILAR ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR x% ) ) "
     ") ) ) )"},
    {"search_condition", "a NOT SIMILAR TO 'x%' ESCAPE '!'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_SIMILAR ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) NOT ( NODE_EXPR x% "
     ") ( NODE_EXPR ! ) ) ) ) ) )"},
    {"search_condition", "a LIKE_REGEX 'b' FLAG 'i'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_LIKE_REGEX ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR b ) "
     "FLAG ( NODE_EXPR i ) ) ) ) ) )"},
    {"search_condition", "a MEMBER OF",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_MEMBER "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ) ) ) )"},
    {"search_condition", "a NOT SUBMULTISET OF",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_SUBMULTISET ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) NOT ) ) ) ) )"},
    {"search_condition", "x IN (1)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ( NODE_IN_PREDICATE_VALUE ( NODE_EXPR "
     "1 ) ) ) ) ) ) )"},
    // NULL is no value expression: an IN list takes it as its "null" node.
    {"search_condition", "x IN (NULL, 1)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ( NODE_IN_PREDICATE_VALUE NULL ( "
     "NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"search_condition", "x NOT IN (1, NULL)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) NOT ( NODE_IN_PREDICATE_VALUE ( "
     "NODE_EXPR 1 ) NULL ) ) ) ) ) )"},
    {"search_condition", "x IN (SELECT a FROM t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ( NODE_IN_PREDICATE_VALUE ( "
     "NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) ) ) ) ) ) )"},
    {"search_condition", "x IN ((1), (2))",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ( NODE_IN_PREDICATE_VALUE ( NODE_EXPR "
     "( NODE_EXPR 1 ) ) ( NODE_EXPR ( NODE_EXPR 2 ) ) ) ) ) ) ) )"},
    {"search_condition", "a *=* b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) *=* ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "a *= b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) *= ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "a =* b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) =* ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "a != b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) != ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "a <> b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) <> ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "a >= SOME (SELECT b FROM t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE_QUANTIFIED ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) >= SOME "
     "( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) ) ) ) ) )"},
    {"search_condition", "a < ANY (SELECT b FROM t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE_QUANTIFIED ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) < ANY ( "
     "NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) ) ) ) ) )"},
    {"search_condition", "a IS OF (ONLY t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_TYPE ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ONLY ( NODE_UDF_TYPE_NAME t ) ) ) ) ) "
     ")"},
};

inline constexpr RefusedText kPredicatePartRefused[] = {
    {"search_condition", "a LIKE_REGEX 'b'"},
    {"search_condition", "a MEMBER OF b"},
    {"search_condition", "x IN ()"},
    {"search_condition", "a SIMILAR 'x'"},
};

}  // namespace tqr::zsql::golden
