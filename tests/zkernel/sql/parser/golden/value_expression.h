// Golden trees of value expressions, primaries, subscripts and slices: the text, the rule that reads it and
// the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kValueExpressionTrees[] = {
    {"expr", "1", "( NODE_EXPR 1 )"},
    {"expr", "(1)", "( NODE_EXPR ( NODE_EXPR 1 ) )"},
    {"expr", "a << 2 << 3", "( NODE_EXPR ( << ( << ( NODE_COLUMN_REFERENCE a ) 2 ) 3 ) )"},
    {"expr", "a << b >> c",
     "( NODE_EXPR ( >> ( << ( NODE_COLUMN_REFERENCE a ) ( NODE_COLUMN_REFERENCE b ) ) ( "
     "NODE_COLUMN_REFERENCE c ) ) )"},
    {"primary_with_suffix", "(r).y", "( NODE_EXPR ( NODE_COLUMN_REFERENCE r ) ) ( NODE_FIELD_REFERENCE y )"},
    {"primary_with_suffix", "a[2]",
     "( NODE_COLUMN_REFERENCE a ) ( NODE_ARRAY_BOUNDS ( NODE_ARRAY_BOUND ( NODE_EXPR 2 ) ) )"},
    {"primary_with_suffix", "a[1:3]",
     "( NODE_COLUMN_REFERENCE a ) ( NODE_ARRAY_BOUNDS ( NODE_ARRAY_SLICE ( NODE_EXPR 1 ) : ( NODE_EXPR 3 ) ) "
     ")"},
    {"primary_with_suffix", "a[1:]",
     "( NODE_COLUMN_REFERENCE a ) ( NODE_ARRAY_BOUNDS ( NODE_ARRAY_SLICE ( NODE_EXPR 1 ) : ) )"},
    {"primary_with_suffix", "a[:3]",
     "( NODE_COLUMN_REFERENCE a ) ( NODE_ARRAY_BOUNDS ( NODE_ARRAY_SLICE : ( NODE_EXPR 3 ) ) )"},
    {"primary_with_suffix", "a[:]",
     "( NODE_COLUMN_REFERENCE a ) ( NODE_ARRAY_BOUNDS ( NODE_ARRAY_SLICE : ) )"},
    {"primary_with_suffix", "a[:1]",
     "( NODE_COLUMN_REFERENCE a ) ( NODE_ARRAY_BOUNDS ( NODE_ARRAY_SLICE : ( NODE_EXPR 1 ) ) )"},
    {"expr", "count(x) over w",
     "( NODE_EXPR ( over ( count ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:8 ) w ) )"},
    {"expr", "(select 1)",
     "( NODE_EXPR ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 "
     ") ) ) ) ) )"},
    {"expr", "((select 1))",
     "( NODE_EXPR ( NODE_EXPR ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"expr", "array[1, 2]", "( NODE_EXPR ( NODE_ARRAY_VALUE ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) )"},
    {"expr", "array(select 1)",
     "( NODE_EXPR ( NODE_ARRAY_BY_QUERY ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) )"},
};

inline constexpr RefusedText kValueExpressionRefused[] = {
    // Only the first subscript is the primary's; its caller meets the second.
    {"primary_with_suffix", "a[1][2]"},
    {"expr", "(1, 2)"},
    {"expr", "rank()"},
    {"expr", "array"},
    {"expr", "array 1"},
};

}  // namespace tqr::zsql::golden
