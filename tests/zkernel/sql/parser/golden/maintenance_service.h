// Golden trees of DIAGNOSE, REPAIR, REINDEX, REGISTER, DROP CONNECTIONS, DROP LOG, REPORT, __MAIL and
// __SEND_UDP_MESSAGE: the text, the rule that reads it and the tree as toStringList writes it; then texts the
// rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kMaintenanceServiceTrees[] = {
    {"statements", "repair database", "( NODE_SQL_STATEMENT repair )"},
    {"statements", "repair table a, b",
     "( NODE_SQL_STATEMENT ( repair table ( NODE_TABLE_NAME_LIST a b ) ) )"},
    {"statements", "reindex field t.a, u.b",
     "( NODE_SQL_STATEMENT ( reindex field ( NODE_TABLE_DOT_COLUMN_LIST ( NODE_TABLE_DOT_COLUMN t a ) ( "
     "NODE_TABLE_DOT_COLUMN u b ) ) ) )"},
    {"statements", "diagnose table t high 'report'",
     "( NODE_SQL_STATEMENT ( diagnose table ( NODE_TABLE_NAME_LIST t ) high report ) )"},
    {"statements", "diagnose database", "( NODE_SQL_STATEMENT diagnose )"},
    {"statements", "diagnose link l verbose low path",
     "( NODE_SQL_STATEMENT ( diagnose link ( NODE_LINK_NAME_LIST l ) low path ) )"},
    {"statements", "register database db", "( NODE_SQL_STATEMENT register db )"},
    {"statements", "unregister database db", "( NODE_SQL_STATEMENT unregister db )"},
    {"statements", "register project p", "( NODE_SQL_STATEMENT register p )"},
    {"statements", "unregister project p", "( NODE_SQL_STATEMENT unregister p )"},
    {"statements", "drop connections for database db", "( NODE_SQL_STATEMENT drop db )"},
    {"statements", "drop connections of database db", "( NODE_SQL_STATEMENT drop db )"},
    {"statements", "drop log all", "( NODE_SQL_STATEMENT drop all )"},
    {"statements", "drop log 'slow' 'queries'", "( NODE_SQL_STATEMENT drop slowqueries )"},
    {"statements", "report p.r from 'a' using 'b' as pdf pages 1 to 2",
     "( NODE_SQL_STATEMENT report p r from a using b pdf pages 1 2 )"},
    {"statements", "report p.r from src using 'b' encode base64 execute 'x' with a = 'x', b = y",
     "( NODE_SQL_STATEMENT report p r from src using b encode base64 execute x with a x b y )"},
    {"statements",
     "__mail __from 'a' __to 'b' __cc 'd' __bcc 'c' __subject 's' __body 'b' __smtp 's' __port 25 __ssl true",
     "( NODE_SQL_STATEMENT ( __mail a b __cc d __bcc c s b s 25 __ssl true ) )"},
    {"statements",
     "__mail __from 'a' __to 'b' __subject 's' __body 'b' __attach 'a.pdf' as 'R.pdf' __smtp 's' __port 25 "
     "__timeout 5 __user 'u' __password 'p' __ssl use_ssl",
     "( NODE_SQL_STATEMENT ( __mail a b s b __attach ( NODE_ATTACH_LIST a.pdf R.pdf ) s 25 __timeout 5 "
     "__user u p __ssl use_ssl ) )"},
    {"statements", "__send_udp_message __host 'h' __port 1 __body 'x'",
     "( NODE_SQL_STATEMENT ( __send_udp_message h 1 x ) )"},
};

inline constexpr RefusedText kMaintenanceServiceRefused[] = {
    {"statements", "repair link l"},
    {"statements", "drop connections db"},
    {"statements", "report p.r from 'a' using 'b' as doc"},
    {"statements",
     "__mail __from 'a' __to 'b' __bcc 'c' __cc 'd' __subject 's' __body 'b' __smtp 's' __port 25"},
    {"statements", "__mail __from 'a' __to 'b' __subject 's' __body 'b' __smtp 's' __ssl true"},
    {"statements", "__send_udp_message __host 'h' __body 'x'"},
};

}  // namespace tqr::zsql::golden
