// Golden trees of link, key-value and index clauses: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kLinkIndexClauseTrees[] = {
    {"key_value_type_list", "LONG, VARCHAR",
     "( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_PREDEFINED_TYPE TypeValue )"},
    {"key_value_type_list", "BYTE, SHORT, USHORT, ULONG, LLONG, ULLONG, VARBINARY",
     "( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_PREDEFINED_TYPE TypeValue "
     ") ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_PREDEFINED_TYPE "
     "TypeValue ) ( NODE_PREDEFINED_TYPE TypeValue )"},
    {"fts_index_options", "WITH LANGUAGE 'english' ANALYZER simple",
     "( WITH ( LANGUAGE english ) ( ANALYZER simple ) )"},
    {"fts_index_options", "WITH LANGUAGE 'english', ANALYZER simple",
     "( WITH ( LANGUAGE english ) ( ANALYZER simple ) )"},
    {"fts_index_options", "WITH ANALYZER a ANALYZER b", "( WITH ( ANALYZER a ) ( ANALYZER b ) )"},
    {"link_cardinality", "ONE", "ONE"},
    {"link_cardinality", "7", "7"},
    {"statements", "create binary link l on tables (a, b) as one to many on delete set null",
     "( NODE_SQL_STATEMENT ( create l a b one many null ) )"},
    {"alter_link_action", "ALTER ON DELETE CASCADE", "( ALTER DELETE CASCADE )"},
    {"alter_link_action", "ALTER ON UPDATE SET DEFAULT ON DELETE RESTRICT",
     "( ALTER UPDATE DEFAULT DELETE RESTRICT )"},
    {"alter_link_action", "RENAME AS l2", "( RENAME l2 )"},
    {"index_column_name_list", "(a, b)", "a b"},
};

inline constexpr RefusedText kLinkIndexClauseRefused[] = {
    {"key_value_type_list", "FLOAT"},         {"key_value_type_list", "DATE"},
    {"link_on_delete", "ON CASCADE"},         {"fts_index_options", "WITH LANGUAGE \"english\""},
    {"fts_index_options", "WITH ANALYZER 1"},
};

}  // namespace tqr::zsql::golden
