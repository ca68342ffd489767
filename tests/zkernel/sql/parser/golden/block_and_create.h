// Golden trees of BEGIN blocks and the CREATE statements of functions, procedures, aggregates, binary links,
// databases, domains, events, indexes, key-value stores and sequences: the text, the rule that reads it and
// the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kBlockAndCreateTrees[] = {
    {"statements", "create or replace procedure p() begin select 1; end",
     "( NODE_SQL_STATEMENT ( create replace p ( begin ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ) ) )"},
    {"statements", "create fts index i on t (a, b) with language 'english'",
     "( NODE_SQL_STATEMENT ( create fts i t a b ( with ( language english ) ) ) )"},
    {"statements", "create unique index i on t (a)",
     "( NODE_SQL_STATEMENT ( create unique i t ( NODE_COLUMNS_LENS_LIST a ) ) )"},
    {"statements", "create index i on t using default (a(8), b)",
     "( NODE_SQL_STATEMENT ( create i t default ( NODE_COLUMNS_LENS_LIST a 8 b ) ) )"},
    {"statements", "create sequence s increment by 5 start with 10 no cycle",
     "( NODE_SQL_STATEMENT ( create s increment 5 start 10 no cycle ) )"},
    {"statements",
     "create temporary sequence s increment -1 minvalue -10 no maxvalue start 0 cycle with auto drop",
     "( NODE_SQL_STATEMENT ( create temporary s increment 1 minvalue 10 start 0 cycle auto ) )"},
    {"statements", "create sequence s no minvalue maxvalue 100",
     "( NODE_SQL_STATEMENT ( create s maxvalue 100 ) )"},
    {"statements", "create binary link l on tables (a, b) as one to many on delete cascade",
     "( NODE_SQL_STATEMENT ( create l a b one many cascade ) )"},
    {"statements",
     "create or replace global ram binary link if not exists l on tables (a, b) as 1 to 2 owner u",
     "( NODE_SQL_STATEMENT ( create replace global ram exists l a b 1 2 u ) )"},
    {"statements", "create binary link with order l on tables (a, b) as many to many",
     "( NODE_SQL_STATEMENT ( create order l a b many many ) )"},
    {"statements", "create database d with set property p to 1",
     "( NODE_SQL_STATEMENT ( create d ( set ( NODE_PROPERTY_NAME_LIST p ) to 1 ) ) )"},
    {"statements", "create database if not exists d", "( NODE_SQL_STATEMENT ( create exists d ) )"},
    {"statements", "begin end", "( NODE_SQL_STATEMENT begin )"},
    {"statements", "begin select 1; select 2; end",
     "( NODE_SQL_STATEMENT ( begin ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 2 ) ) ) ) ) ) )"},
    {"statements", "begin select 1; exception when others then set a = 1; end",
     "( NODE_SQL_STATEMENT ( begin ( NODE_QUERY_EXPRESSION ( select ( NODE_SELECT_LIST ( "
     "NODE_SELECT_ELEM_LIST ( NODE_EXPR 1 ) ) ) ) ) ( exception others ( NODE_ASSIGN_SIMPLE_LIST ( "
     "NODE_COLUMN_REFERENCE a ) ( NODE_EXPR 1 ) ) ) ) )"},
    {"statements",
     "create domain d as varchar(10) default 'x' constraint c1 check (value <> '') check (value <> 'y')",
     "( NODE_SQL_STATEMENT ( create d ( NODE_PREDEFINED_TYPE TypeValue 10 ) ( default x ) ( constraint c1 ) "
     "( check ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR value ) ) <> ( NODE_ROW_VALUE_EXPR ( NODE_EXPR  ) "
     ") ) ) ) ) ) value <> '' ) ( check ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( "
     "NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( NODE_ROW_VALUE_EXPR ( NODE_EXPR value ) ) <> ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR y ) ) ) ) ) ) ) value <> 'y' ) ) )"},
    {"statements",
     "create or replace event if not exists e for database db on schedule every 1 day on completion not "
     "preserve disabled comment 'nightly' do compact",
     "( NODE_SQL_STATEMENT ( create replace exists e db every 1 day completion not disabled comment nightly "
     "( compact compact ) ) )"},
    {"statements",
     "create event e on schedule at timestamp '2030-01-01 00:00:00' enabled do begin compact; end",
     "( NODE_SQL_STATEMENT ( create e 2030-01-01 00:00:00 enabled ( begin compact; end ( begin compact ) ) ) "
     ")"},
    {"statements", "create function f(a long) returns long immutable as 'return a'",
     "( NODE_SQL_STATEMENT ( create f a ( NODE_PREDEFINED_TYPE TypeValue ) returns ( NODE_PREDEFINED_TYPE "
     "TypeValue ) immutable return a ) )"},
    {"statements", "create or replace function f() returns varchar(10) language sql begin return 'x'; end",
     "( NODE_SQL_STATEMENT ( create replace f returns ( NODE_PREDEFINED_TYPE TypeValue 10 ) language sql ( "
     "begin return ( NODE_EXPR x ) ) ) )"},
    {"statements", "create aggregate ag (opt1 = name1, opt2 = -1, opt3 = 'x')",
     "( NODE_SQL_STATEMENT ( create ag ( = opt1 name1 ) ( = opt2 1 ) ( = opt3 x ) ) )"},
    {"statements", "create or replace aggregate ag (step = 's')",
     "( NODE_SQL_STATEMENT ( create replace ag ( = step s ) ) )"},
    {"statements", "create keyvalue kv", "( NODE_SQL_STATEMENT ( create kv ) )"},
    {"statements", "create keyvalue or replace temporary ram compressed if not exists kv for table t",
     "( NODE_SQL_STATEMENT ( create replace temporary ram compressed exists kv table t ) )"},
    {"statements", "create keyvalue kv for link l", "( NODE_SQL_STATEMENT ( create kv link l ) )"},
    {"statements", "create keyvalue kv for tables", "( NODE_SQL_STATEMENT ( create kv tables ) )"},
    {"statements", "create keyvalue kv with key (long, varchar)",
     "( NODE_SQL_STATEMENT ( create kv key ( NODE_PREDEFINED_TYPE TypeValue ) ( NODE_PREDEFINED_TYPE "
     "TypeValue ) ) )"},
    {"statements", "create procedure p(in a long, out b double) language zarquine_python as 'print(1)'",
     "( NODE_SQL_STATEMENT ( create p in a ( NODE_PREDEFINED_TYPE TypeValue ) out b ( NODE_PREDEFINED_TYPE "
     "TypeValue ) language zarquine_python print(1) ) )"},
};

inline constexpr RefusedText kBlockAndCreateRefused[] = {
    {"statements", "create binary link l on tables (a, b) on delete cascade"},
    {"statements", "create function f() language sql as 'x'"},
    {"statements", "create aggregate ag ()"},
    {"statements", "create index on t (a)"},
    {"statements", "create database d with set property p 1"},
    {"statements", "begin select 1;"},
};

}  // namespace tqr::zsql::golden
