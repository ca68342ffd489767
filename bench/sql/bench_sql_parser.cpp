// Parsing speed of the SQL front end: statements per second for a mix of the
// dialect's statements (queries with joins, grouping, windows and set
// operations, data changes, definitions, procedural blocks, administration),
// each text scanned and parsed whole into its syntax trees by the parser
// object's token list and grammar parser.
#include <benchmark/benchmark.h>

#include <antlr/AST.hpp>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ZSQL_Parser.hpp"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/parser/token_stream.h"
#include "zkernel/text/strings/init_backpointers.h"

namespace {

const char* const kStatements[] = {
    "SELECT a.id, b.name, COUNT(*) AS n FROM orders a JOIN customers b ON a.cid = b.id WHERE a.total >= "
    "100.5 "
    "AND b.city <> 'Berlin' GROUP BY a.id, b.name HAVING COUNT(*) > 1 ORDER BY n DESC LIMIT 10",
    "select a from t where a in (1, 2, 3) and b not in (select b from u where u.c = t.c)",
    "select case when a > 1 then 'big' when a = 1 then 'one' else 'small' end, cast(b as decimal(10, 2)) "
    "from t",
    "select a, sum(b) over (partition by c order by d rows between 1 preceding and current row) from t",
    "select a from t1 union all select b from t2 except select c from t3 order by 1",
    "select x from t where (a + b) * 2 = 3 or coalesce(c, 0) between 1 and 10",
    "select * from (select a, max(b) m from t group by a) s left outer join u on u.a = s.a",
    "select trim(both 'x' from name), substring(code from 2 for 3), upper(name) || '!' from people",
    "select a from t where exists (select 1 from u where u.a = t.a) and name like 'A%'",
    "insert into t (x, y, z) values (1, 'it''s', x'0AFF'), (2, 'b', 0x1F)",
    "insert into archive select * from t where d < date '2024-01-01'",
    "update items set price = price * 1.1, changed = now() where code like 'A%'",
    "delete from t where id in (select id from u where gone = true)",
    "merge into t using u on t.id = u.id when matched then update set a = u.a "
    "when not matched then insert (id, a) values (u.id, u.a)",
    "create table t (id long primary key, name varchar(40) not null, price decimal(10, 2) default 0, "
    "created timestamp, unique (name))",
    "create index i on t (a, b)",
    "create or replace view v (a, b) as select a, b from t where c > 0",
    "create trigger tr before insert on t for each row set new.a = 1",
    "create sequence s increment by 5 start with 10 no cycle",
    "create procedure p(in a long, out b double) begin declare x long; set x = a * 2; set b = x; end",
    "create function f(a long) returns long begin return a + 1; end",
    "alter table t add c int, drop column b",
    "drop table if exists tmp_table_7",
    "begin declare i int default 0; while i < 10 do set i = i + 1; end while end",
    "begin if x > 3 then set y = 4; else set y = 5; end if end",
    "grant read on database db to 'u1'",
    "create event e on schedule every 1 day do compact",
    "backup database db to 'file' with diagnose",
    "show tables",
    "begin transaction",
    "commit",
};

constexpr std::size_t kStatementCount = sizeof kStatements / sizeof *kStatements;

// Scans the UTF-8 text and parses it into one syntax tree per statement with
// the parser object's own token list and grammar parser; answers the number of
// statements. The trees are not walked: statement nodes need a database.
std::size_t ParseTrees(tqr::zsql::SqlParser& parser, const std::string& text) {
  tqr::zsql::ZLexerToAntlr& stream = parser.get_TokenStream();
  ZSQL_Parser& grammar = parser.get_GrammarParser();
  stream.put_SqlString(text.data(), text.data() + text.size());
  stream.GetAllTokens();
  stream.put_ReadIndex(0);
  grammar.ResetForParse();
  grammar.put_TextStart(text.data());
  grammar.statements();
  std::size_t statements = 0;
  for (antlr::RefAST tree = grammar.getAST(); tree; tree = tree->getNextSibling()) ++statements;
  return statements;
}

// No name is a user-defined aggregate: every call parses as a plain one.
void NoUserAggregates(tqr::zsql::SqlParser& parser) {
  parser.get_GrammarParser().put_UdfAggregateTest([](std::string_view) { return false; });
}

// One statement per text: what a client sending commands one at a time costs.
void BM_ParseStatementsOneByOne(benchmark::State& state) {
  const std::vector<std::string> texts(std::begin(kStatements), std::end(kStatements));
  tqr::zsql::SqlParser parser;
  NoUserAggregates(parser);
  std::size_t statements = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) statements += ParseTrees(parser, text);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(statements));
}
BENCHMARK(BM_ParseStatementsOneByOne);

// A script of many statements in one text, parsed whole.
void BM_ParseScript(benchmark::State& state) {
  std::string script;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    script += std::string(kStatements[static_cast<std::size_t>(i) % kStatementCount]) + ";\n";
  tqr::zsql::SqlParser parser;
  NoUserAggregates(parser);
  std::size_t statements = 0;
  for (auto _ : state) {
    statements += ParseTrees(parser, script);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(statements));
  state.SetBytesProcessed(static_cast<std::int64_t>(script.size() * state.iterations()));
}
BENCHMARK(BM_ParseScript)->Arg(100)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  tqr::InitBackpointers();  // the kernel's strings, which the parser's texts are made of
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
