// Golden trees of the DROP statements of schema objects and projects: the text, the rule that reads it and
// the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kDropTrees[] = {
    {"statements", "drop table if exists t cascade", "( NODE_SQL_STATEMENT ( drop exists t cascade ) )"},
    {"statements", "drop table t restrict", "( NODE_SQL_STATEMENT ( drop t restrict ) )"},
    {"statements", "drop view va, vb restrict",
     "( NODE_SQL_STATEMENT ( drop ( NODE_VIEW_NAME_LIST va vb ) restrict ) )"},
    {"statements", "drop view if exists v",
     "( NODE_SQL_STATEMENT ( drop exists ( NODE_VIEW_NAME_LIST v ) ) )"},
    {"statements", "drop type if exists s.t cascade", "( NODE_SQL_STATEMENT ( drop exists s t cascade ) )"},
    {"statements", "drop domain d restrict", "( NODE_SQL_STATEMENT ( drop d restrict ) )"},
    {"statements", "drop schema s cascade", "( NODE_SQL_STATEMENT ( drop s cascade ) )"},
    {"statements", "drop sequence s", "( NODE_SQL_STATEMENT ( drop s ) )"},
    {"statements", "drop index i on t", "( NODE_SQL_STATEMENT ( drop i t ) )"},
    {"statements", "drop index \"i\" on t", "( NODE_SQL_STATEMENT ( drop i t ) )"},
    {"statements", "drop keyvalue kv of link l", "( NODE_SQL_STATEMENT ( drop kv link l ) )"},
    {"statements", "drop keyvalue if exists kv of table t",
     "( NODE_SQL_STATEMENT ( drop exists kv table t ) )"},
    {"statements", "drop database if exists db", "( NODE_SQL_STATEMENT ( drop exists db ) )"},
    {"statements", "drop event e", "( NODE_SQL_STATEMENT ( drop e ) )"},
    {"statements", "drop function if exists f", "( NODE_SQL_STATEMENT ( drop exists f ) )"},
    {"statements", "drop aggregate ag", "( NODE_SQL_STATEMENT ( drop ag ) )"},
    {"statements", "drop link l", "( NODE_SQL_STATEMENT ( drop l ) )"},
    {"statements", "drop procedure p", "( NODE_SQL_STATEMENT ( drop p ) )"},
    {"statements", "drop trigger tr", "( NODE_SQL_STATEMENT ( drop tr ) )"},
    {"statements", "drop project p", "( NODE_SQL_STATEMENT ( drop p ) )"},
};

inline constexpr RefusedText kDropRefused[] = {
    {"statements", "drop table if not exists t"},  {"statements", "drop schema if exists s"},
    {"statements", "drop sequence s cascade"},     {"statements", "drop index i"},
    {"statements", "drop keyvalue kv of field f"}, {"statements", "drop domain if exists d"},
};

}  // namespace tqr::zsql::golden
