// Everyday SQL that other engines accept and the dialect has parses whole,
// each statement under the root its rule gives it.
#include <string>

#include "zkernel/sql/parser/grammar/grammar_fixture.h"

namespace tqr::zsql {
namespace {

struct PlainCase {
  const char* sql;
  const char* root;  // token name of the statement's first node
};

class PlainSql : public test::GrammarFixture, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainSql, ParsesWhole) {
  const PlainCase& c = GetParam();
  SCOPED_TRACE(c.sql);
  Parse(c.sql, &ZSQL_Parser::statements);
  const antlr::RefAST statement = mParser->getAST();
  ASSERT_TRUE(statement);
  EXPECT_EQ(test::Name(statement->getType()), "NODE_SQL_STATEMENT");
  EXPECT_FALSE(statement->getNextSibling()) << "more than one statement";
  ASSERT_TRUE(statement->getFirstChild());
  EXPECT_EQ(test::Name(statement->getFirstChild()->getType()), c.root);
}

const PlainCase kQueries[] = {
    {"select * from t", "NODE_QUERY_EXPRESSION"},
    {"select t.*, u.id from t, u where t.id = u.id", "NODE_QUERY_EXPRESSION"},
    {"select distinct a, b from t order by a, b desc", "NODE_QUERY_EXPRESSION"},
    {"SELECT a AS x, b y, 'c' \"z\" FROM t AS s", "NODE_QUERY_EXPRESSION"},
    {"select count(*), count(distinct a), sum(b), avg(c), min(d), max(e) from t", "NODE_QUERY_EXPRESSION"},
    {"select a, count(*) from t group by a having count(*) > 1 order by 2 desc", "NODE_QUERY_EXPRESSION"},
    {"select a from t1 join t2 on t1.id = t2.id left join t3 on t3.id = t2.id", "NODE_QUERY_EXPRESSION"},
    {"select a from t1 left outer join t2 on t1.id = t2.id and t2.x > 0", "NODE_QUERY_EXPRESSION"},
    {"select a from t1 right outer join t2 on t1.id = t2.id", "NODE_QUERY_EXPRESSION"},
    {"select a from t1 full outer join t2 on t1.id = t2.id", "NODE_QUERY_EXPRESSION"},
    {"select a from t1 inner join t2 using (id, k)", "NODE_QUERY_EXPRESSION"},
    {"select a from t1 cross join t2", "NODE_QUERY_EXPRESSION"},
    {"select a from t1 natural join t2", "NODE_QUERY_EXPRESSION"},
    {"select a from t1, t2, t3 where t1.a = t2.a and t2.b = t3.b", "NODE_QUERY_EXPRESSION"},
    {"select a from (select a from t where b > 1) s where s.a < 10", "NODE_QUERY_EXPRESSION"},
    {"select a from t where a in (1, 2, 3)", "NODE_QUERY_EXPRESSION"},
    {"select a from t where a not in (select b from u)", "NODE_QUERY_EXPRESSION"},
    {"select a from t where exists (select 1 from u where u.a = t.a)", "NODE_QUERY_EXPRESSION"},
    {"select a from t where not exists (select * from u)", "NODE_QUERY_EXPRESSION"},
    {"select a from t where a between 1 and 10", "NODE_QUERY_EXPRESSION"},
    {"select a from t where a not between 1 and 10 or b is null", "NODE_QUERY_EXPRESSION"},
    {"select a from t where name like 'A%' and code not like '%x_' escape '\\\\'", "NODE_QUERY_EXPRESSION"},
    {"select a from t where a is not null and (b = 1 or c = 2)", "NODE_QUERY_EXPRESSION"},
    {"select a from t where (a + b) * 2 = 3", "NODE_QUERY_EXPRESSION"},
    {"select a from t where a = (select max(a) from t)", "NODE_QUERY_EXPRESSION"},
    {"select a from t where a > all (select b from u) and c < any (select d from v)",
     "NODE_QUERY_EXPRESSION"},
    {"select case when a > 1 then 'big' when a = 1 then 'one' else 'small' end from t",
     "NODE_QUERY_EXPRESSION"},
    {"select case a when 1 then 'one' else 'other' end as label from t", "NODE_QUERY_EXPRESSION"},
    {"select cast(a as varchar(10)), cast(b as decimal(10, 2)), cast(c as date) from t",
     "NODE_QUERY_EXPRESSION"},
    {"select coalesce(a, b, 0), nullif(a, 0) from t", "NODE_QUERY_EXPRESSION"},
    {"select upper(a), lower(b), trim(c), substring(d from 1 for 3), position('x' in e) from t",
     "NODE_QUERY_EXPRESSION"},
    {"select char_length(a), abs(b), round(c, 2) from t", "NODE_QUERY_EXPRESSION"},
    {"select -a, a + b * c - d / e % f, a || b from t", "NODE_QUERY_EXPRESSION"},
    {"select a from t union select b from u", "NODE_QUERY_EXPRESSION"},
    {"select a from t union all select b from u order by 1", "NODE_QUERY_EXPRESSION"},
    {"select a from t except select b from u", "NODE_QUERY_EXPRESSION"},
    {"select a from t intersect select b from u", "NODE_QUERY_EXPRESSION"},
    {"select a from t order by a limit 10", "NODE_QUERY_EXPRESSION"},
    {"select a from t limit 10 offset 20", "NODE_QUERY_EXPRESSION"},
    {"select row_number() over (partition by a order by b) from t", "NODE_QUERY_EXPRESSION"},
    {"select sum(a) over (order by b rows between unbounded preceding and current row) from t",
     "NODE_QUERY_EXPRESSION"},
    {"select date '2024-05-01', timestamp '2024-05-01 10:00:00', 1.5e3, 0x1F, x'0F' from t",
     "NODE_QUERY_EXPRESSION"},
    {"select ? + ?, :1 from t", "NODE_QUERY_EXPRESSION"},
    {"select 1", "NODE_QUERY_EXPRESSION"},
    {"values (1, 'a'), (2, 'b')", "NODE_QUERY_EXPRESSION"},
    {"with x (a) as (select 1) select a from x", "\"with\""},
};
INSTANTIATE_TEST_SUITE_P(Queries, PlainSql, ::testing::ValuesIn(kQueries), test::SqlCaseName());

const PlainCase kDataChange[] = {
    {"insert into t values (1, 'a')", "IMG_INSERT_INTO"},
    {"insert into t (a, b) values (1, 'a'), (2, 'b')", "IMG_INSERT_INTO"},
    {"insert into t (a) select a from u where b > 0", "IMG_INSERT_INTO"},
    {"insert into t select * from u", "IMG_INSERT_INTO"},
    {"insert into t (a, b) values (default, null)", "IMG_INSERT_INTO"},
    {"update t set a = 1", "\"update\""},
    {"update t set a = a + 1, b = 'x' where c = 2 and d is not null", "\"update\""},
    {"update t set a = (select max(b) from u) where c in (1, 2)", "\"update\""},
    {"delete from t", "\"delete\""},
    {"delete from t where a = 1 or b in (select c from u)", "\"delete\""},
    {"truncate table t", "\"truncate\""},
};
INSTANTIATE_TEST_SUITE_P(DataChange, PlainSql, ::testing::ValuesIn(kDataChange), test::SqlCaseName());

const PlainCase kDefinitions[] = {
    {"create table t (id int primary key, name varchar(40) not null, price decimal(10, 2) default 0)",
     "IMG_CREATE_TABLE"},
    {"create table t (id integer not null, code char(3) unique, primary key (id))", "IMG_CREATE_TABLE"},
    {"create table t (a int, b int, constraint fk foreign key (a) references u (id) on delete cascade)",
     "IMG_CREATE_TABLE"},
    {"create table t (a int check (a > 0), b varchar(10) default 'x', c text, d boolean)",
     "IMG_CREATE_TABLE"},
    {"create table if not exists t (a bigint, b double precision, c timestamp)", "IMG_CREATE_TABLE"},
    {"create table t as select * from u", "IMG_CREATE_TABLE"},
    {"create index i on t (a)", "IMG_CREATE_INDEX"},
    {"create unique index i on t (a, b)", "IMG_CREATE_INDEX"},
    {"create view v as select a, b from t where c > 0", "IMG_CREATE_VIEW"},
    {"create or replace view v (x, y) as select a, b from t", "IMG_CREATE_VIEW"},
    {"create trigger tr after insert on t for each row insert into audit values (new.id)",
     "IMG_CREATE_TRIGGER"},
    {"create trigger tr before update on t for each row begin set new.b = 1; end", "IMG_CREATE_TRIGGER"},
    {"alter table t add c int", "IMG_ALTER_TABLE"},
    {"alter table t drop column c", "IMG_ALTER_TABLE"},
    {"drop table t", "IMG_DROP_TABLE"},
    {"drop table if exists t", "IMG_DROP_TABLE"},
    {"drop view v", "IMG_DROP_VIEW"},
    {"drop index i on t", "IMG_DROP_INDEX"},
    {"drop trigger tr", "IMG_DROP_TRIGGER"},
};
INSTANTIATE_TEST_SUITE_P(Definitions, PlainSql, ::testing::ValuesIn(kDefinitions), test::SqlCaseName());

}  // namespace
}  // namespace tqr::zsql
