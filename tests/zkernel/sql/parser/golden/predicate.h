// Golden trees of predicates after a left operand: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kPredicateTrees[] = {
    {"search_condition", "a = 1",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"search_condition", "a *=* b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) *=* ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "a > ALL (SELECT b FROM t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE_QUANTIFIED ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) > ALL ( "
     "NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) ) ) ) ) )"},
    {"search_condition", "a NOT BETWEEN SYMMETRIC 1 AND 5",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_BETWEEN ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) NOT SYMMETRIC ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 5 ) ) ) ) ) ) )"},
    {"search_condition", "a BETWEEN 1 AND 5 AND b = 1",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_BETWEEN ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 5 ) ) ) ) ) ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"search_condition", "a IS NOT DISTINCT FROM b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_DISTINCT ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) NOT ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "NULL IS NULL",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_NULL ( "
     "NODE_ROW_VALUE_EXPR NULL ) ) ) ) ) )"},
    {"search_condition", "a NOT IN (1, 2)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_IN ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) NOT ( NODE_IN_PREDICATE_VALUE ( "
     "NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) ) ) ) ) )"},
    {"search_condition", "a REGEXP '^x'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_REGEX "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR ^x ) ) ) ) ) )"},
    {"search_condition", "a REGEX '^x'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_REGEX "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR ^x ) ) ) ) ) )"},
    {"search_condition", "a LIKE 'x!%' ESCAPE '!'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_LIKE ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR x!% ) ( NODE_EXPR ! ) ) ) "
     ") ) )"},
    {"search_condition", "a ILIKE 'x%'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_ILIKE "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR x% ) ) ) ) ) )"},
    {"search_condition", "a MATCH 'word'",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_FTS_MATCH ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR word "
     ") ) ) ) ) )"},
    {"search_condition", "a MATCH ('text')",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_FTS_MATCH ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_EXPR ( "
     "NODE_EXPR text ) ) ) ) ) ) )"},
    {"search_condition", "a MATCH UNIQUE FULL (SELECT b FROM t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_MATCH "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) UNIQUE FULL ( NODE_QUERY_EXPRESSION "
     "( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ( "
     "FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) ) ) ) ) )"},
    {"search_condition", "a MATCH (SELECT b FROM t)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_MATCH "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_QUERY_EXPRESSION ( SELECT ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ( FROM ( "
     "NODE_NON_JOIN_TABLE t ) ) ) ) ) ) ) ) )"},
    {"search_condition", "a OVERLAPS b",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_OVERLAPS ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ) )"},
    {"search_condition", "a IS OF (t1, ONLY s.t2)",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_TYPE ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( NODE_UDF_TYPE_NAME t1 ) ONLY ( "
     "NODE_UDF_TYPE_NAME s t2 ) ) ) ) ) )"},
    {"search_condition", "a IS NOT NULL",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_NULL ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) NOT ) ) ) ) )"},
    // "asymmetric" and "simple" are no keywords of the scanner: they are names.
    {"search_condition", "a BETWEEN asymmetric AND 5",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_BETWEEN ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE asymmetric ) ) ) ( NODE_ROW_VALUE_EXPR ( "
     "NODE_EXPR 5 ) ) ) ) ) ) )"},
    {"search_condition", "x MATCH simple",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_FTS_MATCH ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE simple ) ) ) ) ) ) )"},
};

inline constexpr RefusedText kPredicateRefused[] = {
    {"search_condition", "a NOT NULL"},
    {"search_condition", "a IS DISTINCT b"},
    {"search_condition", "a BETWEEN 1"},
    // ASYMMETRIC and SIMPLE scan as names, so the forms that would take them
    // as keywords find a name where a value or a subquery must follow.
    {"search_condition", "a NOT BETWEEN ASYMMETRIC 1 AND 5"},
    {"search_condition", "x MATCH SIMPLE (SELECT b FROM t)"},
};

}  // namespace tqr::zsql::golden
