// Golden trees of view bodies, domain constraints and schema names: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kViewDomainSchemaTrees[] = {
    {"view_definition_body", "(a, b) AS SELECT x, y FROM t WITH CHECK OPTION",
     "( NODE_COLUMN_NAME_LIST a b ) ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE x ) ) ) ( NODE_SELECT_ELEM_LIST ( NODE_EXPR "
     "( NODE_COLUMN_REFERENCE y ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ) )"},
    {"view_definition_body", "AS SELECT 1",
     "( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) )"},
    {"domain_constraint", "CONSTRAINT c1 CHECK (VALUE > 0) NOT DEFERRABLE INITIALLY IMMEDIATE",
     "( CONSTRAINT c1 ) ( CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR VALUE ) ) > ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) ) ) ) ) ) ) VALUE > 0 ) NOT DEFERRABLE INITIALLY IMMEDIATE"},
    {"domain_constraint", "CHECK (VALUE > 0) INITIALLY DEFERRED DEFERRABLE",
     "( CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR VALUE ) ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) "
     ") ) ) ) ) ) VALUE > 0 ) INITIALLY DEFERRED DEFERRABLE"},
    {"domain_constraint", "CHECK (VALUE > 0) DEFERRABLE",
     "( CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR VALUE ) ) > ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 0 ) "
     ") ) ) ) ) ) VALUE > 0 ) DEFERRABLE"},
    {"alter_domain_action", "DROP DEFAULT", "NODE_DROP_DOMAIN_DEFAULT"},
    {"alter_domain_action", "DROP CONSTRAINT c1", "( NODE_DROP_DOMAIN_CONSTRAINT c1 )"},
    {"alter_domain_action", "SET DEFAULT 1", "SET ( DEFAULT 1 )"},
    {"alter_domain_action", "ADD CONSTRAINT c2 CHECK (VALUE < 9)",
     "ADD ( CONSTRAINT c2 ) ( CHECK ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR VALUE ) ) < ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR 9 ) ) ) ) ) ) ) VALUE < 9 )"},
    {"schema_name_clause", "AUTHORIZATION bob", "AUTHORIZATION bob"},
    {"schema_name_clause", "s1 AUTHORIZATION bob", "s1 AUTHORIZATION bob"},
    {"schema_name_clause", "s1", "s1"},
};

inline constexpr RefusedText kViewDomainSchemaRefused[] = {
    {"alter_domain_action", "DROP NULL"},
    {"view_definition_body", "SELECT 1"},
    {"domain_constraint", "CONSTRAINT c1 NOT DEFERRABLE"},
    {"domain_constraint", "CHECK (VALUE > 0) NOT INITIALLY DEFERRED"},
    {"view_definition_body", "AS SELECT 1 WITH CHECK"},
};

}  // namespace tqr::zsql::golden
