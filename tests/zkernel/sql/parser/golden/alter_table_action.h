// Golden trees of ALTER TABLE actions: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kAlterTableActionTrees[] = {
    {"alter_table_action", "RENAME AS t2", "( RENAME t2 )"},
    {"alter_table_action", "RENAME t2", "( RENAME t2 )"},
    {"alter_table_action", "ADD a LONG", "( ADD ( NODE_COLUMN_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"alter_table_action", "ADD (a LONG, b VARCHAR(10))",
     "( ADD ( NODE_COLUMN_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) ( NODE_COLUMN_DEF b ( "
     "NODE_PREDEFINED_TYPE TypeValue 10 ) ) )"},
    {"alter_table_action", "ADD UNIQUE (a)",
     "( ADD ( NODE_TBL_CONSTRAINT_DEF ( UNIQUE ( NODE_COLUMNS_LENS_LIST a ) ) ) )"},
    {"alter_table_action", "ADD (UNIQUE (a), CHECK (a > 0))",
     "( ADD ( NODE_TBL_CONSTRAINT_DEF ( UNIQUE ( NODE_COLUMNS_LENS_LIST a ) ) ) ( NODE_TBL_CONSTRAINT_DEF ( "
     "CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) > ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) ) ) ) ) ) ) a > 0 ) ) )"},
    {"alter_table_action", "ADD COLUMN a LONG",
     "( ADD ( NODE_COLUMN_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"alter_table_action", "ADD COLUMN (a LONG, b LONG)",
     "( ADD ( NODE_COLUMN_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) ( NODE_COLUMN_DEF b ( "
     "NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"alter_table_action", "DROP COLUMN IF EXISTS c CASCADE", "( DROP EXISTS c CASCADE )"},
    {"alter_table_action", "DROP c", "( DROP c )"},
    {"alter_table_action", "DROP CONSTRAINT IF EXISTS ck1", "( DROP CONSTRAINT EXISTS ck1 )"},
    {"alter_table_action", "DROP PRIMARY KEY", "( DROP PRIMARY )"},
    {"alter_table_action", "ALTER COLUMN c SET DEFAULT 5", "( ALTER c ( SET ( DEFAULT 5 ) ) )"},
    {"alter_table_action", "ALTER c DROP DEFAULT", "( ALTER c DROP )"},
    {"alter_table_action", "ALTER c RENAME AS d", "( ALTER c RENAME d )"},
    {"alter_table_action", "CHANGE COLUMN a b LONG NOT NULL",
     "( CHANGE a ( NODE_COLUMN_DEF b ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_COLUMN_CONSTRAINT_LIST ( "
     "NODE_COLUMN_CONSTRAINT NOT ) ) ) )"},
    {"alter_table_action", "MODIFY a LONG",
     "( MODIFY ( NODE_COLUMN_DEF a ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"alter_table_action", "DROP INDEX i", "( DROP i )"},
};

inline constexpr RefusedText kAlterTableActionRefused[] = {
    {"alter_table_action", "ADD (a LONG, UNIQUE (a))"},
    {"alter_table_action", "ALTER c RENAME TO d"},
    {"alter_table_action", "DROP IF c"},
    {"alter_table_action", "DROP PRIMARY"},
    {"alter_table_action", "RENAME TO t2"},
};

}  // namespace tqr::zsql::golden
