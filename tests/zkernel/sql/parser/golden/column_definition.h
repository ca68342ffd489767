// Golden trees of table elements, column definitions and column constraints: the text, the rule that reads it
// and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kColumnDefinitionTrees[] = {
    {"table_element_list", "( id LONG NOT NULL UNIQUE, name VARCHAR(40) DEFAULT 'x' )",
     "( NODE_TBL_ELEM_LIST ( NODE_COLUMN_DEF id ( NODE_PREDEFINED_TYPE TypeValue ) ( "
     "NODE_COLUMN_CONSTRAINT_LIST ( NODE_COLUMN_CONSTRAINT NOT ) ( NODE_COLUMN_CONSTRAINT UNIQUE ) ) ) ( "
     "NODE_COLUMN_DEF name ( NODE_PREDEFINED_TYPE TypeValue 40 ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( DEFAULT x ) ) ) ) )"},
    {"table_element_list", "( a LONG )",
     "( NODE_TBL_ELEM_LIST ( NODE_COLUMN_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"column_definition", "c LONG CONSTRAINT pk PRIMARY KEY",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( CONSTRAINT pk ) PRIMARY ) ) )"},
    {"column_definition", "c VARCHAR(10) COLLATE de_DE",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue 10 ) ( NODE_COLUMN_CONSTRAINT_LIST "
     "NODE_COLUMN_CONSTRAINT ) )"},
    {"column_definition", "c DATETIME ON UPDATE CURRENT_USER",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST "
     "NODE_COLUMN_CONSTRAINT ) )"},
    {"column_definition", "c LONG METHOD('a + b')",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT METHOD a + b ) ) )"},
    {"column_definition", "c LONG DEFAULT ARRAY[]",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( DEFAULT ARRAY ) ) ) )"},
    {"column_definition", "c LONG DEFAULT ARRAY[1, 2]",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( DEFAULT ( NODE_ARRAY_VALUE ( NODE_EXPR 1 ) ( NODE_EXPR 2 ) ) ) ) ) )"},
    {"column_definition",
     "c LONG NULL INDEXED WORDS HASH COMPRESSED AUTOINCREMENT AUTO_INCREMENT IDENTITY TEMPORARY",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT NULL ) ( NODE_COLUMN_CONSTRAINT INDEXED ) ( NODE_COLUMN_CONSTRAINT WORDS ) ( "
     "NODE_COLUMN_CONSTRAINT HASH ) ( NODE_COLUMN_CONSTRAINT COMPRESSED ) ( NODE_COLUMN_CONSTRAINT "
     "AUTOINCREMENT ) ( NODE_COLUMN_CONSTRAINT AUTO_INCREMENT ) ( NODE_COLUMN_CONSTRAINT IDENTITY ) ( "
     "NODE_COLUMN_CONSTRAINT TEMPORARY ) ) )"},
    {"column_definition", "c DATE DEFAULT DATE '2024-01-01'",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( DEFAULT 2024-01-01 ) ) ) )"},
    {"column_definition", "c LONG DEFAULT -1",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( DEFAULT 1 ) ) ) )"},
    {"column_definition", "c BOOLEAN DEFAULT TRUE",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( DEFAULT TRUE ) ) ) )"},
    {"column_definition", "c LONG REFERENCES t ON UPDATE CASCADE",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( REFERENCES t UPDATE CASCADE ) ) ) )"},
    {"column_definition", "c LONG CHECK (c > 0)",
     "( NODE_COLUMN_DEF c ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT ( CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) "
     ") ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) ) ) ) ) ) ) c > 0 ) ) ) )"},
};

inline constexpr RefusedText kColumnDefinitionRefused[] = {
    {"table_element_list", "( )"},
    {"column_definition", "c LONG CONSTRAINT pk"},
    {"column_definition", "c LONG NOT"},
    {"column_definition", "c LONG PRIMARY"},
    {"column_definition", "c LONG ON DELETE 1"},
};

}  // namespace tqr::zsql::golden
