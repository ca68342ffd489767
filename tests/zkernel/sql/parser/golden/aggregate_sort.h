// Golden trees of aggregate families and sort keys: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kAggregateSortTrees[] = {
    {"expr", "STDDEV_POP(DISTINCT x)",
     "( NODE_EXPR ( STDDEV_POP DISTINCT ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:22 ) )"},
    {"expr", "VAR_SAMP(x)", "( NODE_EXPR ( VAR_SAMP ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) 0:11 ) )"},
    {"expr", "CORR(a, b)",
     "( NODE_EXPR ( CORR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_EXPR ( NODE_COLUMN_REFERENCE b ) ) "
     "0:10 ) )"},
    {"expr", "REGR_SXY(a, b)",
     "( NODE_EXPR ( REGR_SXY ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_EXPR ( NODE_COLUMN_REFERENCE b "
     ") ) 0:14 ) )"},
    {"expr", "BIT_AND_AGG(x)", "( NODE_EXPR ( BIT_AND_AGG ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) )"},
    {"expr", "BIT_XOR_AGG(x)", "( NODE_EXPR ( BIT_XOR_AGG ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) )"},
    {"expr", "GROUP_CONCAT(name ORDER BY name DESC SEPARATOR '; ' MAX_LENGTH 100)",
     "( NODE_EXPR ( GROUP_CONCAT ( NODE_EXPR ( NODE_COLUMN_REFERENCE name ) ) ( ORDER ( "
     "NODE_COLUMN_REFERENCE name ) DESC ) ;  100 ) )"},
    {"expr", "CONCAT_AGG(DISTINCT name SEPARATOR ',' ' ')",
     "( NODE_EXPR ( CONCAT_AGG DISTINCT ( NODE_EXPR ( NODE_COLUMN_REFERENCE name ) ) ,  ) )"},
    {"expr", "FIRST(a ORDER BY b)",
     "( NODE_EXPR ( FIRST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( ORDER ( NODE_COLUMN_REFERENCE b ) ) ) "
     ")"},
    {"expr", "LAST(a)", "( NODE_EXPR ( LAST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) )"},
    {"expr", "XMLAGG(x ORDER BY y)",
     "( NODE_EXPR XMLAGG ( NODE_COLUMN_REFERENCE x ) ORDER BY ( NODE_COLUMN_REFERENCE y ) )"},
    {"expr", "XMLAGG(XMLELEMENT(NAME e, a))",
     "( NODE_EXPR XMLAGG ( XMLELEMENT e ( NODE_COLUMN_REFERENCE a ) ) )"},
    {"expr", "myagg(all x, y)",
     "( NODE_EXPR ( myagg all ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ( NODE_EXPR ( NODE_COLUMN_REFERENCE "
     "y ) ) 0:15 ) )"},
    {"sort_specifier", "a NULLS FIRST", "( NODE_COLUMN_REFERENCE a ) NODE_NULLS_ORDER_FIRST"},
    {"sort_specifier", "a DESC NULLS LAST", "( NODE_COLUMN_REFERENCE a ) DESC"},
    {"sort_specifier", "a nulls First", "( NODE_COLUMN_REFERENCE a ) NODE_NULLS_ORDER_FIRST"},
    {"sort_specifier", "2 ASC", "2 ASC"},
};

inline constexpr RefusedText kAggregateSortRefused[] = {
    {"expr", "CORR(a)"},
    {"expr", "GROUP_CONCAT(name MAX_LENGTH 100 SEPARATOR '; ')"},
    {"sort_specifier", "a NULLS MIDDLE"},
    {"expr", "myagg()"},
    {"expr", "BIT_OR_AGG(DISTINCT x)"},
    {"expr", "GROUP_CONCAT(name MAX_LENGTH 4294967296)"},
};

}  // namespace tqr::zsql::golden
