// Golden trees of key-value locations, DIAGNOSE levels, attachments, report parameters, event schedules and
// bodies: the text, the rule that reads it and the tree as toStringList writes it; then texts the rule must
// refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kAdminEventPartTrees[] = {
    {"statements", "SHOW KEYVALUES", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION SHOW ) )"},
    {"statements", "SHOW KEYVALUES FROM kv", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW kv ) ) )"},
    {"statements", "SHOW KEYVALUES OF kv FROM t",
     "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW kv t ) ) )"},
    {"statements", "SHOW TRIGGERS OF t", "( NODE_SQL_STATEMENT ( NODE_QUERY_EXPRESSION ( SHOW t ) ) )"},
    {"statements", "diagnose database VERBOSE NORMAL", "( NODE_SQL_STATEMENT ( diagnose NORMAL ) )"},
    {"statements", "diagnose database VERYHIGH", "( NODE_SQL_STATEMENT ( diagnose VERYHIGH ) )"},
    {"statements",
     "__mail __from 'a' __to 'b' __subject 's' __body 'b' __ATTACH 'a.pdf' AS 'Report.pdf', path AS name "
     "__smtp 's' __port 25",
     "( NODE_SQL_STATEMENT ( __mail a b s b __ATTACH ( NODE_ATTACH_LIST a.pdf Report.pdf path name ) s 25 ) "
     ")"},
    {"statements", "report p.r from 'a' using 'b' WITH a = 'x', b = y",
     "( NODE_SQL_STATEMENT report p r from a using b WITH a x b y )"},
    {"statements", "create event e ON SCHEDULE AT CURRENT_TIMESTAMP + INTERVAL 1 DAY do compact",
     "( NODE_SQL_STATEMENT ( create e CURRENT_TIMESTAMP + 1 DAY ( compact compact ) ) )"},
    {"statements", "create event e ON SCHEDULE EVERY 2 HOUR ENDS TIMESTAMP '2030-01-01 00:00:00' do compact",
     "( NODE_SQL_STATEMENT ( create e EVERY 2 HOUR ENDS 2030-01-01 00:00:00 ( compact compact ) ) )"},
    {"statements",
     "create event e ON SCHEDULE EVERY 1 day STARTS CURRENT_TIMESTAMP ENDS CURRENT_TIMESTAMP(0) do compact",
     "( NODE_SQL_STATEMENT ( create e EVERY 1 day STARTS CURRENT_TIMESTAMP ENDS CURRENT_TIMESTAMP ( compact "
     "compact ) ) )"},
    {"statements", "create event e on schedule every 1 day DO INSERT INTO lg VALUES (1)",
     "( NODE_SQL_STATEMENT ( create e every 1 day ( INSERT INTO lg VALUES (1) ( INSERT lg ( VALUES ( "
     "NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) ) )"},
    {"statements", "create event e on schedule every 1 day DO(SELECT 1)",
     "( NODE_SQL_STATEMENT ( create e every 1 day ( (SELECT 1) ( NODE_QUERY_EXPRESSION ( NODE_NON_JOIN_TABLE "
     "( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) "
     ") ) ) )"},
    {"statements", "create event e on schedule every 1 day do   begin compact; end",
     "( NODE_SQL_STATEMENT ( create e every 1 day ( begin compact; end ( begin compact ) ) ) )"},
    {"event_body", "do select 'é'",
     "( select 'é' ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR é "
     ") ) ) ) ) )"},
};

inline constexpr RefusedText kAdminEventPartRefused[] = {
    {"statements", "diagnose database VERBOSE"},
    {"statements", "report p.r from 'a' using 'b' WITH a = 'x'"},
    {"statements", "report p.r from 'a' using 'b' WITH a = 1, b = 2"},
    {"statements",
     "create event e on schedule EVERY 2 HOUR ENDS CURRENT_TIMESTAMP STARTS CURRENT_TIMESTAMP do compact"},
    {"statements", "create event e on schedule AT CURRENT_TIMESTAMP + 1 DAY do compact"},
    {"statements",
     "__mail __from 'a' __to 'b' __subject 's' __body 'b' __ATTACH 'a.pdf' __smtp 's' __port 25"},
};

}  // namespace tqr::zsql::golden
