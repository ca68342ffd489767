// Golden trees of user-defined type bodies and ALTER TYPE actions: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kUserTypeTrees[] = {
    {"user_defined_type_body", "t1 AS ENUM ('red', 'green'), 'de_DE' : ('rot', 'gruen')",
     "t1 ENUM red green ( NODE_ENUM_LOCALE_DEF de_DE rot gruen )"},
    {"user_defined_type_body", "t2 AS (x LONG DEFAULT 0, y VARCHAR(10)) NOT FINAL",
     "t2 ( NODE_ATTRIBUTE_DEF x ( NODE_PREDEFINED_TYPE TypeValue ) ( DEFAULT 0 ) ) ( NODE_ATTRIBUTE_DEF y ( "
     "NODE_PREDEFINED_TYPE TypeValue 10 ) ) ( NODE_TYPE_OPTION NOT FINAL )"},
    {"user_defined_type_body", "t3 UNDER base INSTANTIABLE NOT FINAL",
     "t3 UNDER ( NODE_UDF_TYPE_NAME base ) ( NODE_TYPE_OPTION INSTANTIABLE ) ( NODE_TYPE_OPTION NOT FINAL )"},
    {"user_defined_type_body", "s.t4 AS LONG", "s t4 ( NODE_PREDEFINED_TYPE TypeValue )"},
    {"user_defined_type_body", "t5 AS ENUM8 ()", "t5 ENUM8"},
    {"user_defined_type_body", "t6 AS ()", "t6"},
    {"user_defined_type_body",
     "t7 AS (a LONG) METHOD m (x LONG) RETURNS LONG, OVERRIDING STATIC METHOD n () RETURNS DOUBLE",
     "t7 ( NODE_ATTRIBUTE_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) METHOD m x ( NODE_PREDEFINED_TYPE "
     "TypeValue ) RETURNS ( NODE_PREDEFINED_TYPE TypeValue ) OVERRIDING STATIC METHOD n RETURNS ( "
     "NODE_PREDEFINED_TYPE TypeValue )"},
    {"user_defined_type_body", "t8 AS ENUM16 ('a'), 'de' : ('b'), 'fr' : ('c')",
     "t8 ENUM16 a ( NODE_ENUM_LOCALE_DEF de b ) ( NODE_ENUM_LOCALE_DEF fr c )"},
    {"alter_type_action", "CHANGE VALUE 'en' : 'red' TO 'crimson'", "( change ( : en red crimson ) )"},
    {"alter_type_action", "CHANGE VALUE 'red' TO 'crimson'", "( change red crimson )"},
    {"alter_type_action", "ADD VALUE 'blue', 'de_DE' : 'blau'", "( ADD VALUE blue de_DE blau )"},
    {"alter_type_action", "ADD VALUE 'blue'", "( ADD VALUE blue )"},
    {"alter_type_action", "ADD VALUES 'de_DE' : ('a', 'b')",
     "( ADD VALUES ( NODE_ENUM_LOCALE_DEF de_DE a b ) )"},
    {"alter_type_action", "ADD VALUES ('a', 'b'), 'de_DE' : ('c', 'd')",
     "( ADD VALUES a b ( NODE_ENUM_LOCALE_DEF de_DE c d ) )"},
    {"alter_type_action", "RENAME TO t9", "( RENAME t9 )"},
    {"alter_type_action", "RENAME AS t9", "( RENAME t9 )"},
    {"alter_type_action", "DROP VALUES 'de_DE'", "( DROP de_DE )"},
};

inline constexpr RefusedText kUserTypeRefused[] = {
    {"alter_type_action", "RENAME t9"},
    {"alter_type_action", "CHANGE VALUE 'en' : 'red' 'crimson'"},
    {"user_defined_type_body", "t AS ENUM 'a'"},
    {"user_defined_type_body", "t METHOD m () RETURNS"},
};

}  // namespace tqr::zsql::golden
