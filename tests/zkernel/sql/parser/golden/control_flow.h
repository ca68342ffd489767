// Golden trees of CASE, IF, WHILE, REPEAT, LOOP, ITERATE, LEAVE and RETURN: the text, the rule that reads it
// and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kControlFlowTrees[] = {
    {"procedural_statement_list",
     "CASE x WHEN 1 THEN SET a = 1; WHEN 2 THEN SET a = 2; ELSE SET a = 3; END CASE",
     "( NODE_CASE_SIMPLE ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) WHEN ( NODE_EXPR 1 ) ( "
     "NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 1 ) ) WHEN ( NODE_EXPR 2 ) ( "
     "NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 2 ) ) ELSE ( NODE_ASSIGN_SIMPLE_LIST ( "
     "NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 3 ) ) )"},
    {"procedural_statement_list", "CASE WHEN a > 1 THEN SET b = 1; END CASE",
     "( NODE_CASE_SEARCHED WHEN ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ( NODE_ASSIGN_SIMPLE_LIST ( "
     "NODE_COLUMN_REFERENCE b ) ( NODE_EXPR 1 ) ) )"},
    {"procedural_statement_list", "IF c THEN END IF",
     "( IF ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE c ) ) ) ) ) ) )"},
    {"procedural_statement_list", "IF a THEN SET s = 1; ELSEIF b THEN SET s = 2; ELSE SET s = 3; END IF",
     "( IF ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) ) ) ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE s ) ( NODE_EXPR "
     "1 ) ) ELSEIF ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE s ) "
     "( NODE_EXPR 2 ) ) ELSE ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE s ) ( NODE_EXPR 3 ) ) )"},
    {"procedural_statement_list", "RETURN;", "RETURN"},
    {"procedural_statement_list", "RETURN x + 1;",
     "RETURN ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE x ) 1 ) )"},
    {"procedural_statement_list", "REPEAT SET s = 1; UNTIL c END REPEAT",
     "( REPEAT ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE s ) ( NODE_EXPR 1 ) ) ( NODE_PRED_BOOL_OR ( "
     "NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) "
     ") ) ) ) ) )"},
    {"procedural_statement_list", "WHILE a > 0 DO SET a = a - 1; END WHILE",
     "( WHILE ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) > ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) ) ) ) ) ) ) ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) "
     "( NODE_EXPR ( - ( NODE_COLUMN_REFERENCE a ) 1 ) ) ) )"},
    {"procedural_statement_list", "LOOP ITERATE lbl END LOOP", "( LOOP ( ITERATE lbl ) )"},
    {"procedural_statement_list", "LOOP LEAVE END LOOP", "( LOOP LEAVE )"},
    {"procedural_statement_list", "LEAVE lbl SET a = 1;",
     "( LEAVE lbl ) ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 1 ) )"},
    {"procedural_statement_list", "WHILE a DO SET x = IF(b, 1, 2); END WHILE",
     "( WHILE ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ) ) ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE x ) "
     "( NODE_EXPR IF ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) ) )"},
};

inline constexpr RefusedText kControlFlowRefused[] = {
    {"statements", "begin CASE x END CASE end"},
    {"statements", "begin ITERATE; end"},
    {"statements", "begin IF a SET b = 1; END IF end"},
    {"statements", "begin WHILE a SET b = 1; END WHILE end"},
    {"statements", "begin REPEAT SET b = 1; END REPEAT end"},
};

}  // namespace tqr::zsql::golden
