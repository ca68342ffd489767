// Golden trees of predefined data types: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kPredefinedTypeTrees[] = {
    {"data_type", "varchar", "( NODE_PREDEFINED_TYPE TypeValue 2044 )"},
    {"data_type", "string", "( NODE_PREDEFINED_TYPE TypeValue 20 )"},
    {"data_type", "char", "( NODE_PREDEFINED_TYPE TypeValue 1 )"},
    {"data_type", "char(10)", "( NODE_PREDEFINED_TYPE TypeValue 10 )"},
    {"data_type", "char varying(10)", "( NODE_PREDEFINED_TYPE TypeValue 10 )"},
    {"data_type", "character varying(10)", "( NODE_PREDEFINED_TYPE TypeValue 10 )"},
    {"data_type", "text", "( NODE_PREDEFINED_TYPE TypeValue 512 )"},
    {"data_type", "fixedbinary", "( NODE_PREDEFINED_TYPE TypeValue 20 )"},
    {"data_type", "varbinary", "( NODE_PREDEFINED_TYPE TypeValue 2044 )"},
    {"data_type", "blob(100)", "( NODE_PREDEFINED_TYPE TypeValue 100 )"},
    {"data_type", "picture", "( NODE_PREDEFINED_TYPE TypeValue 512 )"},
    {"data_type", "json", "( NODE_PREDEFINED_TYPE TypeValue 512 )"},
    {"data_type", "int(11) unsigned zerofill", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "tinyint unsigned", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "smallint unsigned", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "bigint", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "decimal(10,2)", "( NODE_PREDEFINED_TYPE TypeValue 10 2 )"},
    {"data_type", "decimal", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "numeric(5)", "( NODE_PREDEFINED_TYPE TypeValue 5 )"},
    {"data_type", "double precision", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "real", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "float(7)", "( NODE_PREDEFINED_TYPE TypeValue 7 )"},
    {"data_type", "timestamp(3) with time zone", "( NODE_PREDEFINED_TYPE TypeValue 3 1 )"},
    {"data_type", "time with time zone", "( NODE_PREDEFINED_TYPE TypeValue 1 )"},
    {"data_type", "date", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "datetime(6)", "( NODE_PREDEFINED_TYPE TypeValue 6 )"},
    {"data_type", "bit(5)", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "boolean", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "money", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "serial64", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "variant", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "objectptr", "( NODE_PREDEFINED_TYPE TypeValue )"},
    {"data_type", "varchar(0)", "( NODE_PREDEFINED_TYPE TypeValue 0 )"},
};

inline constexpr RefusedText kPredefinedTypeRefused[] = {
    {"data_type", "character varying"},
    {"data_type", "int unsigned unsigned"},
};

}  // namespace tqr::zsql::golden
