// Golden trees of transactions, SET PROPERTY, USE, PRINT and the channel statements: the text, the rule that
// reads it and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kTransactionPropertyTrees[] = {
    {"statements", "begin transaction t1", "( NODE_SQL_STATEMENT ( begin t1 ) )"},
    {"statements", "begin transaction", "( NODE_SQL_STATEMENT begin )"},
    {"statements", "begin tran", "( NODE_SQL_STATEMENT begin )"},
    {"statements", "begin transaction a = 1",
     "( NODE_SQL_STATEMENT begin ) ( NODE_SQL_STATEMENT ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE a "
     ") ( NODE_EXPR 1 ) ) )"},
    {"statements", "commit work", "( NODE_SQL_STATEMENT commit )"},
    {"statements", "commit", "( NODE_SQL_STATEMENT commit )"},
    {"statements", "rollback work", "( NODE_SQL_STATEMENT rollback )"},
    {"statements", "rollback", "( NODE_SQL_STATEMENT rollback )"},
    {"statements", "set transaction read only, isolation level repeatable read",
     "( NODE_SQL_STATEMENT ( set only repeatable ) )"},
    {"statements", "set transaction isolation level read uncommitted, read write",
     "( NODE_SQL_STATEMENT ( set uncommitted write ) )"},
    {"statements", "set property p of table t to 1",
     "( NODE_SQL_STATEMENT ( set ( NODE_PROPERTY_NAME_LIST p ) table t to 1 ) )"},
    {"statements", "set property p to 1",
     "( NODE_SQL_STATEMENT ( set ( NODE_PROPERTY_NAME_LIST p ) to 1 ) )"},
    {"statements", "use database db", "( NODE_SQL_STATEMENT ( use db ) )"},
    {"statements", "use db", "( NODE_SQL_STATEMENT ( use db ) )"},
    {"statements", "print 'a' || b",
     "( NODE_SQL_STATEMENT ( print ( NODE_EXPR ( || a ( NODE_COLUMN_REFERENCE b ) ) ) ) )"},
    {"statements", "subscribe channel 'c'", "( NODE_SQL_STATEMENT ( subscribe ( NODE_EXPR c ) ) )"},
    {"statements", "unsubscribe channel c",
     "( NODE_SQL_STATEMENT ( unsubscribe ( NODE_EXPR ( NODE_COLUMN_REFERENCE c ) ) ) )"},
    {"statements", "notify channel 'c' with 'hello'",
     "( NODE_SQL_STATEMENT ( notify ( NODE_EXPR c ) ( NODE_EXPR hello ) ) )"},
};

inline constexpr RefusedText kTransactionPropertyRefused[] = {
    {"statements", "commit transaction"},
    {"statements", "set property p 1"},
    {"statements", "notify channel 'c'"},
    {"statements", "subscribe 'c'"},
};

}  // namespace tqr::zsql::golden
