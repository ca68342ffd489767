// Golden trees of assignment lists, INSERT sources, SET clauses, RETURNING and MERGE actions: the text, the
// rule that reads it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kDataChangeClauseTrees[] = {
    {"statements", "SET a = 1, b[2] := NULL",
     "( NODE_SQL_STATEMENT ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 1 ) ( "
     "NODE_COLUMN_REFERENCE b ) ( NODE_ARRAY_BOUNDS ( NODE_ARRAY_BOUND ( NODE_EXPR 2 ) ) ) NULL ) )"},
    {"statements", "INSERT INTO t DEFAULT VALUES", "( NODE_SQL_STATEMENT ( INSERT t DEFAULT ) )"},
    {"statements", "INSERT INTO t (a, b) OVERRIDING SYSTEM VALUE VALUES (1, 2)",
     "( NODE_SQL_STATEMENT ( INSERT t ( NODE_COLUMN_NAME_LIST a b ) SYSTEM ( VALUES ( "
     "NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) ) ) ) )"},
    {"statements", "INSERT INTO t OVERRIDING USER VALUE SELECT 1",
     "( NODE_SQL_STATEMENT ( INSERT t USER ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"statements", "INSERT INTO t (SELECT * FROM s)",
     "( NODE_SQL_STATEMENT ( INSERT t ( NODE_QUERY_EXPRESSION ( NODE_NON_JOIN_TABLE ( NODE_QUERY_EXPRESSION "
     "( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) ( FROM ( NODE_NON_JOIN_TABLE s ) ) ) ) ) ) ) "
     ")"},
    {"statements", "INSERT INTO t (a) (SELECT 1)",
     "( NODE_SQL_STATEMENT ( INSERT t ( NODE_COLUMN_NAME_LIST a ) ( NODE_QUERY_EXPRESSION ( "
     "NODE_NON_JOIN_TABLE ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR 1 ) ) ) ) ) ) ) ) )"},
    {"statements", "UPDATE t SET a = VALUES(a), b = VALUE(b), c = DEFAULT, d[1] = 5",
     "( NODE_SQL_STATEMENT ( UPDATE t ( NODE_SET_CLAUSE_LIST ( = a VALUES a ) ( = b VALUE b ) ( = c DEFAULT "
     ") ( = d [ ( NODE_EXPR 1 ) ( NODE_EXPR 5 ) ) ) ) )"},
    {"statements", "UPDATE t SET a = NULL, b = value",
     "( NODE_SQL_STATEMENT ( UPDATE t ( NODE_SET_CLAUSE_LIST ( = a NULL ) ( = b ( NODE_EXPR value ) ) ) ) )"},
    {"statements", "MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED BY SOURCE THEN DELETE",
     "( NODE_SQL_STATEMENT MERGE t USING s ( ON ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE t id ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE s id ) ) "
     ") ) ) ) ) ) ) NOT SOURCE DELETE )"},
    {"statements", "MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED THEN INSERT VALUES (1)",
     "( NODE_SQL_STATEMENT MERGE t USING s ( ON ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE t id ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE s id ) ) "
     ") ) ) ) ) ) ) NOT INSERT ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) )"},
    {"statements", "MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED BY TARGET THEN INSERT VALUES (1)",
     "( NODE_SQL_STATEMENT MERGE t USING s ( ON ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE t id ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE s id ) ) "
     ") ) ) ) ) ) ) NOT INSERT ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) )"},
    {"statements",
     "MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET a = 1 WHEN NOT MATCHED THEN INSERT "
     "(a) DEFAULT VALUES",
     "( NODE_SQL_STATEMENT MERGE t USING s ( ON ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE t id ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE s id ) ) "
     ") ) ) ) ) ) ) MATCHED UPDATE ( NODE_SET_CLAUSE_LIST ( = a ( NODE_EXPR 1 ) ) ) NOT INSERT ( "
     "NODE_COLUMN_NAME_LIST a ) DEFAULT )"},
    {"statements", "INSERT INTO t VALUES (1) RETURNING a INTO x, y",
     "( NODE_SQL_STATEMENT ( INSERT t ( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR "
     "1 ) ) ) ) RETURNING ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) ) INTO ( NODE_VARIABLE_NAME_LIST x y ) ) )"},
    {"statements", "INSERT INTO t VALUES (1) RETURNING a, b",
     "( NODE_SQL_STATEMENT ( INSERT t ( VALUES ( NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR "
     "1 ) ) ) ) RETURNING ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) ) ) ) )"},
};

inline constexpr RefusedText kDataChangeClauseRefused[] = {
    {"statements", "MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED BY SOURCE THEN INSERT VALUES (1)"},
    {"statements", "INSERT INTO t OVERRIDING VALUE SELECT 1"},
    {"statements", "UPDATE t a = 1"},
    {"statements", "INSERT INTO t VALUES (1) RETURNING a INTO"},
    {"statements", "MERGE INTO t USING s ON t.id = s.id WHEN MATCHED INSERT VALUES (1)"},
};

}  // namespace tqr::zsql::golden
