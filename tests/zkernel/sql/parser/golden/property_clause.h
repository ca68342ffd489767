// Golden trees of property names, objects and values: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kPropertyTrees[] = {
    {"statements", "SET PROPERTY a, b OF TABLE t TO 1, 'x'",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST a b ) TABLE t TO 1 x ) )"},
    {"statements", "SET PROPERTY p OF DATABASE TO TRUE",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST p ) DATABASE TO 1 ) )"},
    {"statements", "SET PROPERTY p OF DATABASE db TO FALSE",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST p ) DATABASE db TO 0 ) )"},
    {"statements", "GET PROPERTY p OF CONNECTION 7",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) CONNECTION 7 ) ) )"},
    {"statements", "GET PROPERTY p OF CONNECTION",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) CONNECTION ) ) )"},
    {"statements", "SET PROPERTY p OF INDEX STYLE s TO 1",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST p ) STYLE s TO 1 ) )"},
    {"statements", "SET PROPERTY p OF INDEX i TO 1",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST p ) INDEX i TO 1 ) )"},
    {"statements", "SET PROPERTY p OF CONSTRAINT t.c TO 1",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST p ) CONSTRAINT t c TO 1 ) )"},
    {"statements", "SET PROPERTY p TO NULL, DEFAULT, ?, -1.5, v",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST p ) TO NULL DEFAULT 1 1.5 v ) )"},
    {"statements", "SET PROPERTY p OF FIELD t.c TO 1",
     "( NODE_SQL_STATEMENT ( SET ( NODE_PROPERTY_NAME_LIST p ) FIELD ( NODE_COLUMN_REFERENCE t c ) TO 1 ) )"},
    {"statements", "GET PROPERTY p OF SERVER",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) SERVER ) ) )"},
    {"statements", "GET PROPERTY p OF LINK l",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) LINK l ) ) )"},
    {"statements", "GET PROPERTY p OF PROCEDURE pr",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) PROCEDURE pr ) ) )"},
    {"statements", "GET PROPERTY p OF SEQUENCE s",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) SEQUENCE s ) ) )"},
    {"statements", "GET PROPERTY p OF TRIGGER tr",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) TRIGGER tr ) ) )"},
    {"statements", "GET PROPERTY p OF TYPE ty",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( GET ( NODE_PROPERTY_NAME_LIST p ) TYPE ty ) ) )"},
};

inline constexpr RefusedText kPropertyRefused[] = {
    {"statements", "SET PROPERTY p OF CONSTRAINT c TO 1"},
    {"statements", "SET PROPERTY p OF VIEW v TO 1"},
    {"statements", "SET PROPERTY p OF TABLE TO 1"},
    {"statements", "GET PROPERTY p OF INDEX 1"},
};

}  // namespace tqr::zsql::golden
