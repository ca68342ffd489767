// Golden trees of table constraints, REFERENCES and CHECK: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kTableConstraintTrees[] = {
    {"table_constraint_definition", "CONSTRAINT pk PRIMARY KEY (id)",
     "( NODE_TBL_CONSTRAINT_DEF ( CONSTRAINT pk ) ( PRIMARY ( NODE_COLUMNS_LENS_LIST id ) ) )"},
    {"table_constraint_definition", "UNIQUE u1 USING HASH (name(10), code)",
     "( NODE_TBL_CONSTRAINT_DEF ( UNIQUE u1 HASH ( NODE_COLUMNS_LENS_LIST name 10 code ) ) )"},
    {"table_constraint_definition", "UNIQUE (a)",
     "( NODE_TBL_CONSTRAINT_DEF ( UNIQUE ( NODE_COLUMNS_LENS_LIST a ) ) )"},
    {"table_constraint_definition", "KEY (a)",
     "( NODE_TBL_CONSTRAINT_DEF ( NODE_INDEX_CONSTRAINT_DEF ( NODE_COLUMNS_LENS_LIST a ) ) )"},
    {"table_constraint_definition", "INDEX ix USING DEFAULT (a, b)",
     "( NODE_TBL_CONSTRAINT_DEF ( NODE_INDEX_CONSTRAINT_DEF ix DEFAULT ( NODE_COLUMNS_LENS_LIST a b ) ) )"},
    {"table_constraint_definition",
     "FOREIGN KEY (a, b) REFERENCES t (x, y) MATCH FULL ON UPDATE CASCADE ON DELETE SET NULL",
     "( NODE_TBL_CONSTRAINT_DEF ( FOREIGN ( NODE_COLUMN_NAME_LIST a b ) ( REFERENCES t ( "
     "NODE_COLUMN_NAME_LIST x y ) FULL UPDATE CASCADE DELETE NULL ) ) )"},
    {"table_constraint_definition", "FOREIGN KEY (a) REFERENCES t MATCH PARTIAL ON DELETE NO ACTION",
     "( NODE_TBL_CONSTRAINT_DEF ( FOREIGN ( NODE_COLUMN_NAME_LIST a ) ( REFERENCES t PARTIAL DELETE ACTION ) "
     ") )"},
    {"table_constraint_definition", "FOREIGN KEY (a) REFERENCES t ON DELETE NO CASCADE ON UPDATE SET DEFAULT",
     "( NODE_TBL_CONSTRAINT_DEF ( FOREIGN ( NODE_COLUMN_NAME_LIST a ) ( REFERENCES t DELETE NO UPDATE "
     "DEFAULT ) ) )"},
    {"table_constraint_definition", "FOREIGN KEY (a) REFERENCES t ON DELETE RESTRICT",
     "( NODE_TBL_CONSTRAINT_DEF ( FOREIGN ( NODE_COLUMN_NAME_LIST a ) ( REFERENCES t DELETE RESTRICT ) ) )"},
    {"table_constraint_definition", "CHECK ( a > 0 )",
     "( NODE_TBL_CONSTRAINT_DEF ( CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) "
     ") ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) ) ) ) ) ) )  a > 0  ) )"},
    {"table_constraint_definition", "CONSTRAINT ck CHECK (a /* positive */ > 0)",
     "( NODE_TBL_CONSTRAINT_DEF ( CONSTRAINT ck ) ( CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( "
     "NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE a ) ) ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) ) ) ) ) ) ) a /* positive */ > 0 "
     ") )"},
};

inline constexpr RefusedText kTableConstraintRefused[] = {
    {"table_element_list", "( FOREIGN KEY (a) REFERENCES t ON DELETE CASCADE ON DELETE RESTRICT )"},
    {"table_constraint_definition", "PRIMARY (id)"},
    {"table_constraint_definition", "UNIQUE USING BTREE (a)"},
    {"table_constraint_definition", "FOREIGN KEY (a) REFERENCES t MATCH SIMPLE"},
    {"table_constraint_definition", "FOREIGN KEY (a) REFERENCES t ON DELETE SET 1"},
};

}  // namespace tqr::zsql::golden
