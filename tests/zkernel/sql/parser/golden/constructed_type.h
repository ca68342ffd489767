// Golden trees of array, multiset, row and user-defined types: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kConstructedTypeTrees[] = {
    {"data_type", "integer array", "( NODE_ARRAY_TYPE ( NODE_PREDEFINED_TYPE TypeValue ) )"},
    {"data_type", "integer array[10]", "( NODE_ARRAY_TYPE ( NODE_PREDEFINED_TYPE TypeValue ) 10 )"},
    {"data_type", "integer[2][3]", "( NODE_ARRAY_TYPE ( NODE_PREDEFINED_TYPE TypeValue ) 2 3 )"},
    {"data_type", "varchar array", "( NODE_ARRAY_TYPE ( NODE_PREDEFINED_TYPE TypeValue 2044 ) )"},
    {"data_type", "text multiset", "( NODE_PREDEFINED_TYPE TypeValue 512 ) multiset"},
    {"data_type", "s.t", "( NODE_UDF_TYPE_NAME s t )"},
    {"data_type", "t", "( NODE_UDF_TYPE_NAME t )"},
    {"data_type", "row(a int)", "( NODE_ROW_TYPE a ( NODE_PREDEFINED_TYPE TypeValue ) )"},
    {"data_type", "row(a int, b text)",
     "( NODE_ROW_TYPE a ( NODE_PREDEFINED_TYPE TypeValue ) , b ( NODE_PREDEFINED_TYPE TypeValue 512 ) )"},
    {"data_type", "row(a row(b int array))",
     "( NODE_ROW_TYPE a ( NODE_ROW_TYPE b ( NODE_ARRAY_TYPE ( NODE_PREDEFINED_TYPE TypeValue ) ) ) )"},
    {"data_type", "mytype array", "( NODE_ARRAY_TYPE ( NODE_UDF_TYPE_NAME mytype ) )"},
    {"data_type", "integer[4]", "( NODE_ARRAY_TYPE ( NODE_PREDEFINED_TYPE TypeValue ) 4 )"},
    {"cast_target", "long", "( NODE_PREDEFINED_TYPE TypeValue )"},
};

inline constexpr RefusedText kConstructedTypeRefused[] = {
    {"data_type", "integer array[2][3]"},
    {"data_type", "varchar(10) array"},
    {"data_type", "double precision array"},
    {"data_type", "integer unsigned array"},
    {"data_type", "s.mytype array"},
    {"data_type", "enum"},
    {"data_type", "integer[]"},
};

}  // namespace tqr::zsql::golden
