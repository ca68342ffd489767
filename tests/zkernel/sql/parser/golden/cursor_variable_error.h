// Golden trees of DECLARE, FETCH, SELECT ... INTO, RAISE and exception handlers: the text, the rule that
// reads it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kCursorVariableErrorTrees[] = {
    {"procedural_statement_list", "DECLARE c CURSOR FOR v;", "( NODE_DECLARE_CURSOR c v )"},
    {"procedural_statement_list", "DECLARE c CURSOR FOR SELECT * FROM t;",
     "( NODE_DECLARE_CURSOR c ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * "
     ") ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) )"},
    {"procedural_statement_list", "DECLARE c CURSOR FOR SELECT * FROM t FOR JSON;",
     "( NODE_DECLARE_CURSOR c ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * "
     ") ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) JSON )"},
    {"procedural_statement_list", "DECLARE a, b INTEGER DEFAULT 0;",
     "( NODE_DECLARE_VARIABLE ( NODE_PREDEFINED_TYPE TypeValue ) ( DEFAULT 0 ) ( NODE_VARIABLE_NAME_LIST a b "
     ") )"},
    {"procedural_statement_list", "DECLARE x VARCHAR(10);",
     "( NODE_DECLARE_VARIABLE ( NODE_PREDEFINED_TYPE TypeValue 10 ) ( NODE_VARIABLE_NAME_LIST x ) )"},
    {"procedural_statement_list", "FETCH c INTO x;", "( FETCH c ( NODE_VARIABLE_NAME_LIST x ) )"},
    {"procedural_statement_list", "FETCH FROM c INTO x;", "( FETCH c ( NODE_VARIABLE_NAME_LIST x ) )"},
    {"procedural_statement_list", "FETCH NEXT FROM c INTO x;",
     "( FETCH NEXT c ( NODE_VARIABLE_NAME_LIST x ) )"},
    {"procedural_statement_list", "FETCH ABSOLUTE 5 FROM c INTO x;",
     "( FETCH ABSOLUTE 5 c ( NODE_VARIABLE_NAME_LIST x ) )"},
    {"procedural_statement_list", "FETCH RELATIVE 2 c INTO x, y;",
     "( FETCH RELATIVE 2 c ( NODE_VARIABLE_NAME_LIST x y ) )"},
    {"procedural_statement_list", "FETCH PRIOR c INTO x;", "( FETCH PRIOR c ( NODE_VARIABLE_NAME_LIST x ) )"},
    {"procedural_statement_list", "SELECT a, b INTO x, y FROM t;",
     "( NODE_SELECT_INTO ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) "
     "INTO ( NODE_VARIABLE_NAME_LIST x y ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) )"},
    {"procedural_statement_list", "SELECT 1 INTO x;",
     "( NODE_SELECT_INTO ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) INTO ( "
     "NODE_VARIABLE_NAME_LIST x ) ) )"},
    {"procedural_statement_list", "SELECT DISTINCT a INTO x FROM t PIVOT (SUM(v) FOR k IN (a)) AS p;",
     "( NODE_SELECT_INTO ( SELECT DISTINCT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) INTO ( NODE_VARIABLE_NAME_LIST x ) ( FROM ( PIVOT ( "
     "NODE_NON_JOIN_TABLE t ) ( SUM ( NODE_EXPR ( NODE_COLUMN_REFERENCE v ) ) 40:45 ) k ( "
     "NODE_COLUMN_NAME_LIST a ) p ) ) NODE_PIVOT_FLAG ) )"},
    {"procedural_statement_list", "RAISE;", "NODE_RAISE_ERROR"},
    {"procedural_statement_list", "RAISE 1001;", "( NODE_RAISE_ERROR 1001 )"},
    {"procedural_statement_list", "RAISE 1001, 'message';",
     "( NODE_RAISE_ERROR 1001 ( NODE_EXPR message ) )"},
    {"procedural_statement_list", "RAISEERROR my_error, 'x';",
     "( NODE_RAISE_ERROR my_error ( NODE_EXPR x ) )"},
    {"procedural_statement_list", "RAISE 4200A;", "( NODE_RAISE_ERROR 4200A )"},
    {"statements", "begin select 1; exception WHEN 1001, 1002 OR my_error THEN SET a = 0; end",
     "( NODE_SQL_STATEMENT ( begin ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ( exception WHEN 1001 1002 my_error ( "
     "NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 0 ) ) ) ) )"},
};

inline constexpr RefusedText kCursorVariableErrorRefused[] = {
    {"statements", "begin DECLARE a INTEGER x; end"},
    {"statements", "begin FETCH ABSOLUTE -5 FROM c INTO x; end"},
    {"statements", "begin SELECT 1 INTO x WHERE a = 1; end"},
    {"statements", "begin RAISE 'text'; end"},
    {"statements", "begin RAISE \"e\"; end"},
    {"statements", "begin FETCH c x; end"},
    {"statements", "begin DECLARE c CURSOR v; end"},
};

}  // namespace tqr::zsql::golden
