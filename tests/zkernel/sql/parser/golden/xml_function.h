// Golden trees of XMLELEMENT, XMLFOREST and XMLATTRIBUTES: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kXmlFunctionTrees[] = {
    {"expr", "XMLELEMENT(NAME e)", "( NODE_EXPR ( XMLELEMENT e ) )"},
    {"expr", "XMLELEMENT(name e)", "( NODE_EXPR ( XMLELEMENT e ) )"},
    {"expr", "XMLELEMENT(Name e)", "( NODE_EXPR ( XMLELEMENT e ) )"},
    {"expr", "XMLELEMENT(NAME e, XMLATTRIBUTES(a AS x, b), c, 'text')",
     "( NODE_EXPR ( XMLELEMENT e ( XMLATTRIBUTES ( NODE_COLUMN_REFERENCE a ) x ( NODE_COLUMN_REFERENCE b ) ) "
     "( NODE_COLUMN_REFERENCE c ) text ) )"},
    {"expr", "XMLFOREST(a AS x, b)",
     "( NODE_EXPR ( XMLFOREST ( NODE_COLUMN_REFERENCE a ) x ( NODE_COLUMN_REFERENCE b ) ) )"},
    {"expr", "XMLELEMENT(NAME e, (a + b))",
     "( NODE_EXPR ( XMLELEMENT e ( NODE_EXPR ( + ( NODE_COLUMN_REFERENCE a ) ( NODE_COLUMN_REFERENCE b ) ) ) "
     ") )"},
    {"expr", "XMLELEMENT(NAME e, XMLFOREST(a), upper(b))",
     "( NODE_EXPR ( XMLELEMENT e ( XMLFOREST ( NODE_COLUMN_REFERENCE a ) ) ( upper ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE b ) ) ) ) )"},
};

inline constexpr RefusedText kXmlFunctionRefused[] = {
    {"expr", "XMLELEMENT(e)"},
    {"expr", "XMLELEMENT(TAG e)"},
    {"expr", "XMLELEMENT(NAME e, c, XMLATTRIBUTES(a))"},
    {"expr", "XMLELEMENT(NAME e, a + b)"},
    {"expr", "XMLFOREST(a AS 1)"},
};

}  // namespace tqr::zsql::golden
