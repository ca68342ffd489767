// Golden trees of aggregate calls, COUNT(*), GROUPING and window functions: the text, the rule that reads it
// and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kAggregateWindowCallTrees[] = {
    {"expr", "count(*)", "( NODE_EXPR ( count * 0:8 ) )"},
    {"expr", "count(x)", "( NODE_EXPR ( count ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:8 ) )"},
    {"expr", "count(distinct x)",
     "( NODE_EXPR ( count distinct ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:17 ) )"},
    {"expr", "rank() over (order by a)", "( NODE_EXPR ( over rank ( order ( NODE_COLUMN_REFERENCE a ) ) ) )"},
    {"expr", "sum(a) over w",
     "( NODE_EXPR ( over ( sum ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) 0:6 ) w ) )"},
    {"expr", "row_number() over ()", "( NODE_EXPR ( over row_number ) )"},
    {"expr", "grouping(a, t.b)",
     "( NODE_EXPR ( grouping ( NODE_COLUMN_REFERENCE a ) ( NODE_COLUMN_REFERENCE t b ) ) )"},
    {"expr", "myagg(x)", "( NODE_EXPR ( myagg ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:8 ) )"},
    {"expr", "myagg(distinct x, y)",
     "( NODE_EXPR ( myagg distinct ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE y ) ) 0:20 ) )"},
    {"expr", "last(a) over (partition by b)",
     "( NODE_EXPR ( over ( last ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ( partition ( "
     "NODE_COLUMN_REFERENCE b ) ) ) )"},
    {"statements", "select count(*) from t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( "
     "NODE_EXPR ( count * 7:15 ) ) ) ) ( from ( NODE_NON_JOIN_TABLE t ) ) ) ) )"},
};

inline constexpr RefusedText kAggregateWindowCallRefused[] = {
    {"expr", "rank(1) over w"},
    {"expr", "rank()"},
    {"expr", "myagg()"},
    {"expr", "grouping(a + 1)"},
};

}  // namespace tqr::zsql::golden
