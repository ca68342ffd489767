// Golden trees of SHOW and GET PROPERTY: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kShowPropertyQueryTrees[] = {
    {"statements", "SHOW TABLES", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION SHOW ) )"},
    {"statements", "SHOW TABLES FROM db", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW db ) ) )"},
    {"statements", "SHOW COLUMNS FROM t OF db",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW t db ) ) )"},
    {"statements", "SHOW INDEXES OF t", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW t ) ) )"},
    {"statements", "SHOW PROCEDURES ALL", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW ALL ) ) )"},
    {"statements", "SHOW PROCEDURES OF db", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW db ) ) )"},
    {"statements", "SHOW SERVER LOG 50, 10 FROM START FOR 'error'",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW 50 10 START error ) ) )"},
    {"statements", "SHOW LOG 50 FROM END", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW 50 ) ) )"},
    {"statements", "SHOW STATUS FOR DATABASE",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW DATABASE ) ) )"},
    {"statements", "SHOW STATUS FOR DATABASE db",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW DATABASE db ) ) )"},
    {"statements", "SHOW STATUS OF COLUMN t.c",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW COLUMN ( NODE_TABLE_DOT_COLUMN t c ) ) ) )"},
    {"statements", "SHOW STATUS FOR TABLE t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW TABLE t ) ) )"},
    {"statements", "SHOW STATUS FOR SERVER",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW SERVER ) ) )"},
    {"statements", "SHOW GRANTS FOR CURRENT_USER",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW CURRENT_USER ) ) )"},
    {"statements", "SHOW GRANTS OF 'ann'", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW ann ) ) )"},
    {"statements", "SHOW PROPERTIES OF TABLE t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW TABLE t ) ) )"},
    {"statements", "SHOW BACKUPS", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION SHOW ) )"},
    {"statements", "SHOW INDEX STYLES", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION SHOW ) )"},
    {"statements", "SHOW LINKS OF t", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW t ) ) )"},
    {"statements", "GET PROPERTY a, b OF DATABASE",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST a b ) DATABASE ) ) )"},
    {"statements", "SHOW TABLES UNION SHOW TYPES",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( UNION SHOW SHOW ) ) )"},
};

inline constexpr RefusedText kShowPropertyQueryRefused[] = {
    {"statements", "SHOW COLUMNS"},
    {"statements", "SHOW STATUS FOR TABLE \"t\""},
    {"statements", "SHOW SERVER LOG"},
    {"statements", "SHOW LOG 5 FROM MIDDLE"},
};

}  // namespace tqr::zsql::golden
