// Golden trees of FOR JSON, XML and REPORT, WITH bodies and transaction modes: the text, the rule that reads
// it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kOutputWithModeTrees[] = {
    {"statements", "SELECT * FROM t FOR XML RAW, ELEMENTS USE CDATA",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) XML RAW ELEMENTS CDATA )"},
    {"statements", "SELECT * FROM t FOR XML AUTO WITH CDATA",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) XML AUTO CDATA )"},
    {"statements", "SELECT * FROM t FOR XML AUTO CDATA",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) XML AUTO CDATA )"},
    {"statements", "SELECT * FROM t FOR XML AUTO ELEMENT",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) XML AUTO ELEMENT )"},
    {"statements", "SELECT * FROM t FOR JSON",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) JSON )"},
    {"statements", "SELECT * FROM t FOR REPORT p.r AS PDF PAGES 1 TO 3 ENCODE BASE64",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) REPORT p r PDF PAGES 1 3 ENCODE BASE64 )"},
    {"statements", "SELECT * FROM t FOR REPORT p.r PAGES a TO b",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST * ) ) "
     "( FROM ( NODE_NON_JOIN_TABLE t ) ) ) ) REPORT p r PAGES a b )"},
    {"statements", "WITH x (a) AS (SELECT 1) SELECT a FROM x",
     "( NODE_SQL_STATEMENT ( WITH x ( NODE_COLUMN_NAME_LIST a ) ( NODE_QUERY_EXPRESSION ( SELECT ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ( NODE_QUERY_EXPRESSION ( SELECT ( "
     "NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) ( FROM ( "
     "NODE_NON_JOIN_TABLE x ) ) ) ) ) )"},
    {"statements", "SET TRANSACTION READ ONLY, ISOLATION LEVEL REPEATABLE READ",
     "( NODE_SQL_STATEMENT ( SET ONLY REPEATABLE ) )"},
    {"statements", "SET TRANSACTION READ WRITE, ISOLATION LEVEL SERIALIZABLE",
     "( NODE_SQL_STATEMENT ( SET WRITE SERIALIZABLE ) )"},
    {"statements", "SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
     "( NODE_SQL_STATEMENT ( SET COMMITTED ) )"},
};

inline constexpr RefusedText kOutputWithModeRefused[] = {
    {"statements", "SELECT * FROM t FOR REPORT p.r PAGES 1"},
    {"statements", "WITH x AS (SELECT 1) SELECT a FROM x"},
    {"statements", "SET TRANSACTION READ COMMITTED"},
    {"statements", "SELECT * FROM t FOR XML"},
    {"statements", "SELECT * FROM t FOR REPORT p.r ENCODE"},
};

}  // namespace tqr::zsql::golden
