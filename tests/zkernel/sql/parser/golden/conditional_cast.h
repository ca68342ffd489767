// Golden trees of IF, NULLIF, COALESCE, CASE and the casts: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kConditionalCastTrees[] = {
    {"expr", "if(a > 1, 'x', null)",
     "( NODE_EXPR if ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) > ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ( NODE_EXPR x ) null )"},
    {"expr", "cast(a as varchar(10))",
     "( NODE_EXPR ( cast ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_PREDEFINED_TYPE TypeValue 10 ) ) "
     ")"},
    {"expr", "cast(null as int)", "( NODE_EXPR ( cast null ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"expr", "a::int",
     "( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ( NODE_PG_CAST ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"expr", "coalesce(a)", "( NODE_EXPR ( coalesce ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) )"},
    {"expr", "coalesce(a, b, 0)",
     "( NODE_EXPR ( coalesce ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_EXPR ( NODE_COLUMN_REFERENCE b "
     ") ) ( NODE_EXPR 0 ) ) )"},
    {"expr", "nullif(a, 0)",
     "( NODE_EXPR ( nullif ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ( NODE_EXPR 0 ) ) )"},
    {"expr", "case x when 1 then 'a' else null end",
     "( NODE_EXPR ( case ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ( when ( NODE_EXPR 1 ) ( NODE_EXPR a ) ) "
     "null ) )"},
    {"expr", "case when a = 1 then 2 end",
     "( NODE_EXPR ( case ( when ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) ( NODE_EXPR 2 ) ) ) )"},
    {"expr", "case when a then 1 when b then 2 else 3 end",
     "( NODE_EXPR ( case ( when ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ) ) ( NODE_EXPR 1 ) ) ( when ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) ) ) ( NODE_EXPR 2 ) ) ( NODE_EXPR 3 ) ) )"},
};

inline constexpr RefusedText kConditionalCastRefused[] = {
    {"expr", "nullif(a)"},    {"expr", "nullif(a, b, c)"}, {"expr", "case x end"},
    {"expr", "a::int::text"}, {"expr", "cast(a varchar)"},
};

}  // namespace tqr::zsql::golden
