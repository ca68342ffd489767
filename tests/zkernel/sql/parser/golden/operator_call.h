// Golden trees of operators, the cast suffix and function calls: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kOperatorCallTrees[] = {
    {"expr", "1 + 2 * 3", "( NODE_EXPR ( + 1 ( * 2 3 ) ) )"},
    {"expr", "8 - 2 - 1", "( NODE_EXPR ( - ( - 8 2 ) 1 ) )"},
    {"expr", "-x", "( NODE_EXPR ( - ( NODE_COLUMN_REFERENCE x ) ) )"},
    {"expr", "+x", "( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) )"},
    {"expr", "'a' || 'b' || 'c'", "( NODE_EXPR ( || ( || a b ) c ) )"},
    {"expr", "a::int",
     "( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ( NODE_PG_CAST ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"expr", "a * b::int",
     "( NODE_EXPR ( * ( NODE_COLUMN_REFERENCE a ) ( NODE_COLUMN_REFERENCE b ) ( NODE_PG_CAST ( "
     "NODE_PREDEFINED_TYPE TypeValue ) ) ) )"},
    {"expr", "f(1, 2)", "( NODE_EXPR ( NODE_FUNC f ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) )"},
    {"expr", "f()", "( NODE_EXPR ( NODE_FUNC f ) )"},
    {"expr", "left('abc', 2)", "( NODE_EXPR ( NODE_FUNC left ( NODE_EXPR abc ) ( NODE_EXPR 2 ) ) )"},
    {"expr", "f(NULL)", "( NODE_EXPR ( NODE_FUNC f NULL ) )"},
    {"expr", "f(NOT NULL)", "( NODE_EXPR ( NODE_FUNC f NULL ) )"},
    {"expr", "myagg(x)", "( NODE_EXPR ( myagg ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:8 ) )"},
    {"expr", "a % 2 / 3", "( NODE_EXPR ( / ( % ( NODE_COLUMN_REFERENCE a ) 2 ) 3 ) )"},
};

inline constexpr RefusedText kOperatorCallRefused[] = {
    {"expr", "- - 1"},
    {"expr", "x::int::text"},
    {"expr", "f(1,)"},
};

}  // namespace tqr::zsql::golden
