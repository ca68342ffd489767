// Scanning speed of the SQL token list: tokens per second over a large mixed
// SQL text (keywords, names, numbers, strings, comments, non-ASCII text).
#include <benchmark/benchmark.h>

#include <string>

#include "zkernel/sql/parser/token_list.h"

namespace {

std::string MixedSql(std::size_t statements) {
  static const char* const kPieces[] = {
      "SELECT a.id, b.\"Name\", COUNT(*) FROM orders a JOIN customers b ON a.cid = b.id WHERE a.total >= "
      "100.5 "
      "AND b.city <> 'K\xc3\xb6ln' GROUP BY a.id ORDER BY 2 DESC LIMIT 10;\n",
      "INSERT INTO t (x, y, z) VALUES (1, 'it''s', x'0AFF'), (2, $$dollar $q$ quoted$q$$$, 0x1F);\n",
      "-- a line comment with \xe2\x82\xac\nUPDATE items SET price = price * 1.1e2 WHERE code LIKE 'A%' ;\n",
      "/* block\n comment */ CREATE OR REPLACE VIEW v AS SELECT * FROM t WHERE d = date '2024-05-01';\n",
      "IF x > 3 THEN SET y = 4; END IF; DROP TABLE IF EXISTS tmp_table_7;\n",
  };
  std::string sql;
  for (std::size_t i = 0; i < statements; ++i) sql += kPieces[i % (sizeof kPieces / sizeof *kPieces)];
  return sql;
}

void BM_ScanMixedSql(benchmark::State& state) {
  const std::string sql = MixedSql(static_cast<std::size_t>(state.range(0)));
  tqr::zsql::ZLexerWithAllocator lexer;
  std::size_t tokens = 0;
  for (auto _ : state) {
    lexer.put_SqlString(sql.data(), sql.data() + sql.size());
    lexer.GetAllTokens();
    tokens += lexer.get_Tokens().size();
    benchmark::DoNotOptimize(lexer.get_Tokens().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(tokens));
  state.SetBytesProcessed(static_cast<std::int64_t>(sql.size() * state.iterations()));
}
BENCHMARK(BM_ScanMixedSql)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
