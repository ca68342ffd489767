// Golden trees of CREATE TABLE, VIEW, SCHEMA, TYPE and TRIGGER: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kCreateObjectTrees[] = {
    {"statements", "create global temporary table t (a int) on commit preserve rows",
     "( NODE_SQL_STATEMENT ( create global temporary t ( NODE_TBL_ELEM_LIST ( NODE_COLUMN_DEF a ( "
     "NODE_PREDEFINED_TYPE TypeValue ) ) ) preserve ) )"},
    {"statements", "create local temporary table t (a int) on commit delete rows",
     "( NODE_SQL_STATEMENT ( create local temporary t ( NODE_TBL_ELEM_LIST ( NODE_COLUMN_DEF a ( "
     "NODE_PREDEFINED_TYPE TypeValue ) ) ) delete ) )"},
    {"statements", "create temporary system table t (a int)",
     "( NODE_SQL_STATEMENT ( create temporary system t ( NODE_TBL_ELEM_LIST ( NODE_COLUMN_DEF a ( "
     "NODE_PREDEFINED_TYPE TypeValue ) ) ) ) )"},
    {"statements", "create table if not exists t as select 1",
     "( NODE_SQL_STATEMENT ( create exists t ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"statements", "create or replace ram table t (a int)",
     "( NODE_SQL_STATEMENT ( create replace ram t ( NODE_TBL_ELEM_LIST ( NODE_COLUMN_DEF a ( "
     "NODE_PREDEFINED_TYPE TypeValue ) ) ) ) )"},
    {"statements", "create view v if not exists as select 1",
     "( NODE_SQL_STATEMENT ( create v exists ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"statements", "create view v as select 1 with check option",
     "( NODE_SQL_STATEMENT ( create v ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"statements", "create or replace temporary view v (a) as select 1",
     "( NODE_SQL_STATEMENT ( create replace temporary v ( NODE_COLUMN_NAME_LIST a ) ( NODE_QUERY_EXPRESSION "
     "( select ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"statements", "create schema authorization u", "( NODE_SQL_STATEMENT ( create authorization u ) )"},
    {"statements", "create schema if not exists s authorization u",
     "( NODE_SQL_STATEMENT ( create exists s authorization u ) )"},
    {"statements", "create type s.t as long",
     "( NODE_SQL_STATEMENT ( create s t ( NODE_PREDEFINED_TYPE TypeValue ) ) )"},
    {"statements", "create or replace type if not exists t as enum ('a')",
     "( NODE_SQL_STATEMENT ( create replace exists t enum a ) )"},
    {"statements", "create trigger tr before insert on t for each row set new.a = 1",
     "( NODE_SQL_STATEMENT ( create tr before ( NODE_TRIGGER_DML insert t for row ) ( "
     "NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE new a ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements",
     "create or replace trigger if not exists tr instead of update on t for each statement begin end",
     "( NODE_SQL_STATEMENT ( create replace exists tr instead ( NODE_TRIGGER_DML update t for ) begin ) )"},
};

inline constexpr RefusedText kCreateObjectRefused[] = {
    {"statements", "create global table t (a int)"},
    {"statements", "create table t (a int) on commit drop rows"},
    {"statements", "create view if not exists v as select 1"},
    {"statements", "create trigger tr before select on t for each row set new.a = 1"},
    {"statements", "create table t"},
};

}  // namespace tqr::zsql::golden
