// Golden trees of the built-in function forms: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kBuiltinFunctionTrees[] = {
    {"expr", "POSITION('b' IN 'abc')", "( NODE_EXPR ( POSITION ( NODE_EXPR b ) ( NODE_EXPR abc ) ) )"},
    {"expr", "SUBSTRING(s FROM 2)",
     "( NODE_EXPR ( SUBSTRING ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ( NODE_EXPR 2 ) ) )"},
    {"expr", "SUBSTRING(s FROM 2 FOR 3)",
     "( NODE_EXPR ( SUBSTRING ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ( NODE_EXPR 2 ) ( NODE_EXPR 3 ) ) )"},
    {"expr", "CHAR_LENGTH(s)", "( NODE_EXPR ( CHAR_LENGTH ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ) )"},
    {"expr", "CHARACTER_LENGTH(s)",
     "( NODE_EXPR ( CHARACTER_LENGTH ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ) )"},
    {"expr", "OCTET_LENGTH(s)", "( NODE_EXPR ( OCTET_LENGTH ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ) )"},
    {"expr", "BIT_LENGTH(s)", "( NODE_EXPR ( BIT_LENGTH ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ) )"},
    {"expr", "UPPER(s)", "( NODE_EXPR ( UPPER ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ) )"},
    {"expr", "lower(s)", "( NODE_EXPR ( lower ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ) )"},
    {"expr", "TRIM(s)",
     "( NODE_EXPR ( TRIM ( NODE_TRIM_ARGS ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ) ) )"},
    {"expr", "TRIM(LEADING 'x' FROM s)",
     "( NODE_EXPR ( TRIM LEADING ( NODE_TRIM_ARGS ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ( NODE_EXPR x ) "
     ") ) )"},
    {"expr", "TRIM(' ' FROM s)",
     "( NODE_EXPR ( TRIM ( NODE_TRIM_ARGS ( NODE_EXPR ( NODE_COLUMN_REFERENCE s ) ) ( NODE_EXPR   ) ) ) )"},
    {"expr", "TRIM(NULL)", "( NODE_EXPR ( TRIM ( NODE_TRIM_ARGS NULL ) ) )"},
    {"expr", "SUM(DISTINCT x)",
     "( NODE_EXPR ( SUM DISTINCT ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:15 ) )"},
    {"expr", "AVG(ALL x)", "( NODE_EXPR ( AVG ALL ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:10 ) )"},
    {"expr", "max(x)", "( NODE_EXPR ( max ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:6 ) )"},
    {"statements", "create event e on schedule at current_timestamp(3) do compact",
     "( NODE_SQL_STATEMENT ( create e current_timestamp ( compact compact ) ) )"},
    {"statements", "create event e on schedule at current_timestamp do compact",
     "( NODE_SQL_STATEMENT ( create e current_timestamp ( compact compact ) ) )"},
};

inline constexpr RefusedText kBuiltinFunctionRefused[] = {
    {"expr", "SUBSTRING(s, 2, 3)"},
    {"expr", "TRIM(BOTH FROM s)"},
    {"expr", "COUNT(x, y)"},
    {"expr", "POSITION('b', 'abc')"},
};

}  // namespace tqr::zsql::golden
