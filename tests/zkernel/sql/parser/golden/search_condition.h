// Golden trees of search conditions and row value operands: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kSearchConditionTrees[] = {
    {"search_condition", "a",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) ) )"},
    {"search_condition", "a or b or c",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) ) ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) ) ) )"},
    {"search_condition", "a and b or c",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) ) ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) ) ) )"},
    {"row_value_predicand", "a + 1",
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE a ) 1 ) ) )"},
    {"row_value_predicand", "(a, b)",
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_EXPR ( NODE_COLUMN_REFERENCE b "
     ") ) )"},
    // A comparison of two lone operands, alone or with AND, OR or IS after it:
    // one tree whichever way it is read.
    {"search_condition", "1 <= \"b c\"",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) <= ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b c ) ) ) ) ) ) ) )"},
    {"search_condition", "a <> b and 2.5 > c",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) <> ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 2.5 ) ) > ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) ) ) ) ) )"},
    {"search_condition", "a >= 1 or b < 2",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) >= ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) "
     ") ) < ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 2 ) ) ) ) ) ) )"},
    {"search_condition", "a = 1 IS TRUE",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) IS TRUE ) ) ) )"},
    {"search_condition", "a + 1 = 2",
     "( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE a ) 1 ) ) ) = ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 2 ) ) ) ) ) ) )"},
};

inline constexpr RefusedText kSearchConditionRefused[] = {
    {"search_condition", "a ="},
    {"search_condition", "a and"},
    {"search_condition", "a = 1 = 2"},
    {"search_condition", "a < b and"},
};

}  // namespace tqr::zsql::golden
