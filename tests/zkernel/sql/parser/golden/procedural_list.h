// Golden trees of procedural statement lists and statements: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kProceduralListTrees[] = {
    {"procedural_statement_list", "IF x THEN SET y = 1; END IF RETURN y;",
     "( IF ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE x ) ) ) ) ) ) ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE y ) ( NODE_EXPR "
     "1 ) ) ) RETURN ( NODE_EXPR ( NODE_COLUMN_REFERENCE y ) )"},
    {"procedural_statement_list", "", ""},
    {"procedural_statement_list", "LOOP SET i = i + 1; END LOOP",
     "( LOOP ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE i ) ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE i "
     ") 1 ) ) ) )"},
    {"procedural_statement_list", "PREPARE s FROM 'SELECT 1';", "( PREPARE s SELECT 1 )"},
    {"procedural_statement_list", "DEALLOCATE PREPARE s; DROP PREPARE s;",
     "( NODE_DEALLOCATE s ) ( NODE_DEALLOCATE s )"},
    {"procedural_statement_list", "EXECUTE s;", "( EXECUTE s )"},
    {"procedural_statement_list", "EXECUTE IMMEDIATE 'DELETE FROM t' USING a;",
     "( IMMEDIATE DELETE FROM t ( USING ( NODE_VARIABLE_NAME_LIST a ) ) )"},
    {"procedural_statement_list", "SELECT a INTO v FROM t; SELECT a FROM t;",
     "( NODE_SELECT_INTO ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) INTO ( NODE_VARIABLE_NAME_LIST v ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) "
     ") ) ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) )"},
    {"procedural_statement_list", "DECLARE c CURSOR FOR SELECT 1; DECLARE v LONG;",
     "( NODE_DECLARE_CURSOR c ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR 1 ) ) ) ) ) ) ( NODE_DECLARE_VARIABLE ( NODE_PREDEFINED_TYPE TypeValue ) ( "
     "NODE_VARIABLE_NAME_LIST v ) )"},
    {"procedural_statement_list", "OPEN c; CLOSE c;", "( OPEN c ) ( CLOSE c )"},
    {"procedural_statement_list", "BEGIN END BEGIN SELECT 1; END",
     "BEGIN ( BEGIN ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR "
     "1 ) ) ) ) ) )"},
    {"statements", "begin select 1; exception when 1001 then set a = 0; when others then set a = 1; end",
     "( NODE_SQL_STATEMENT ( begin ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ( exception when 1001 ( NODE_ASSIGN_SIMPLE_LIST ( "
     "NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 0 ) ) others ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a "
     ") ( NODE_EXPR 1 ) ) ) ) )"},
};

inline constexpr RefusedText kProceduralListRefused[] = {
    {"statements", "begin IF x THEN SET y = 1; END IF; RETURN y; end"},
    {"statements", "begin select 1 end"},
    {"statements", "begin execute s a; end"},
    {"statements", "begin exception when others set a = 1; end"},
    {"statements", "begin drop s; end"},
};

}  // namespace tqr::zsql::golden
