// Golden trees of query statements, WITH, INSERT, UPDATE, DELETE, TRUNCATE, MERGE and assignments: the text,
// the rule that reads it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kQueryAndChangeTrees[] = {
    {"statements", "select 1 for json",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR 1 ) ) ) ) ) json )"},
    {"statements", "with x (a) as (select 1) select a from x",
     "( NODE_SQL_STATEMENT ( with x ( NODE_COLUMN_NAME_LIST a ) ( NODE_QUERY_EXPRESSION ( select ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ( NODE_QUERY_EXPRESSION ( select ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( from ( "
     "NODE_NON_JOIN_TABLE x ) ) ) ) ) )"},
    {"statements", "insert into t default values on duplicate key update a = 1 returning a",
     "( NODE_SQL_STATEMENT ( insert t default update ( NODE_SET_CLAUSE_LIST ( = a ( NODE_EXPR 1 ) ) ) "
     "returning ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ) "
     ")"},
    {"statements", "insert into t values (1) returning a into v",
     "( NODE_SQL_STATEMENT ( insert t ( values ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR "
     "1 ) ) ) ) returning ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) ) into ( NODE_VARIABLE_NAME_LIST v ) ) )"},
    {"statements", "insert t values (1, 2)",
     "( NODE_SQL_STATEMENT ( insert t ( values ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR "
     "1 ) ( NODE_EXPR 2 ) ) ) ) ) )"},
    {"statements", "update t set a = 1, b = b + 1 where c = 2",
     "( NODE_SQL_STATEMENT ( update t ( NODE_SET_CLAUSE_LIST ( = a ( NODE_EXPR 1 ) ) ( = b ( NODE_EXPR ( + ( "
     "NODE_COLUMN_REFERENCE b ) 1 ) ) ) ) ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) "
     ") ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 2 ) ) ) ) ) ) ) ) )"},
    {"statements", "delete from t", "( NODE_SQL_STATEMENT ( delete t ) )"},
    {"statements", "delete from t where a = 1",
     "( NODE_SQL_STATEMENT ( delete t ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ) )"},
    {"statements", "truncate table t", "( NODE_SQL_STATEMENT ( truncate t ) )"},
    {"statements", "truncate t", "( NODE_SQL_STATEMENT ( truncate t ) )"},
    {"statements", "merge into t as a using s b on a.id = b.id when matched then delete",
     "( NODE_SQL_STATEMENT merge t a using s b ( on ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a id ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b id ) ) "
     ") ) ) ) ) ) ) matched delete )"},
    {"statements",
     "merge t using s on a.id = s.id when matched then update set x = 1 when not matched then insert (x) "
     "values (1)",
     "( NODE_SQL_STATEMENT merge t using s ( on ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a id ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE s id ) ) "
     ") ) ) ) ) ) ) matched update ( NODE_SET_CLAUSE_LIST ( = x ( NODE_EXPR 1 ) ) ) not insert ( "
     "NODE_COLUMN_NAME_LIST x ) ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) )"},
    {"statements", "set a = select 1",
     "( NODE_SQL_STATEMENT ( NODE_VARIABLE_NAME_LIST a ) ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST "
     "( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) )"},
    {"statements", "set a, b = select 1, 2",
     "( NODE_SQL_STATEMENT ( NODE_VARIABLE_NAME_LIST a b ) ( NODE_QUERY_EXPRESSION ( select ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 2 ) ) ) "
     ") ) )"},
    {"statements", "a := get property p",
     "( NODE_SQL_STATEMENT ( NODE_VARIABLE_NAME_LIST a ) ( NODE_QUERY_EXPRESSION ( get ( "
     "NODE_PROPERTY_NAME_LIST p ) ) ) )"},
    {"statements", "set a = 1",
     "( NODE_SQL_STATEMENT ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 1 ) ) )"},
    {"statements", "set x = 1",
     "( NODE_SQL_STATEMENT ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) )"},
    {"statements", "set a = (select 1)",
     "( NODE_SQL_STATEMENT ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) ( NODE_EXPR ( "
     "NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) ) "
     ")"},
    {"statements", "x = 1, y.z = 2",
     "( NODE_SQL_STATEMENT ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ( "
     "NODE_COLUMN_REFERENCE y z ) ( NODE_EXPR 2 ) ) )"},
};

inline constexpr RefusedText kQueryAndChangeRefused[] = {
    {"statements", "insert into t values (1) where"},
    {"statements", "delete t"},
    {"statements", "merge into t as a using s b on a.id = b.id"},
    {"statements", "update t set a = 1 where b = 1 where c = 2"},
    {"statements", "truncate"},
};

}  // namespace tqr::zsql::golden
