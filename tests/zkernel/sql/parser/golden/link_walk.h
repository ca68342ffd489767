// Golden trees of recursive link queries: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kLinkWalkTrees[] = {
    {"statements", "DESCENDANTS OF 5 USING parent_link",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION DESCENDANTS 5 parent_link ) )"},
    {"statements", "ANCESTORS OF (id = 7) ON LEVEL 2 USING lnk WITH ROOT",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ANCESTORS ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE id ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 7 ) ) ) ) ) ) ) ON 2 lnk ROOT ) )"},
    {"statements", "BROTHERS OF 3 TO LAST LEVEL USING lnk",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION BROTHERS 3 TO LAST lnk ) )"},
    {"statements", "DESCENDANTS OF 1 USING lnk WITH COLUMNS LEVEL AS lvl, IS_LEAF",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION DESCENDANTS 1 lnk COLUMNS LEVEL lvl IS_LEAF ) )"},
    {"statements", "DESCENDANTS OF 1 USING a.x = b.y",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION DESCENDANTS 1 ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a x ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE b y ) ) ) "
     ") ) ) ) ) ) )"},
    {"statements", "ASCENDANTS OF rec TO LEVEL n USING lnk WITH ROOTS WITH COLUMN LEVEL lv",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ASCENDANTS rec TO n lnk ROOTS COLUMN LEVEL lv ) )"},
    {"statements", "descendants of 1 using lnk union descendants of 2 using lnk",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( union descendants 1 lnk descendants 2 lnk ) ) )"},
};

inline constexpr RefusedText kLinkWalkRefused[] = {
    {"statements", "DESCENDANTS OF 1 WITH ROOT"},
    {"statements", "DESCENDANTS OF 1 USING lnk WITH COLUMNS LEVEL WITH ROOT"},
    {"statements", "DESCENDANTS OF 4294967296 USING lnk"},
    {"statements", "DESCENDANTS 1 USING lnk"},
};

}  // namespace tqr::zsql::golden
