// The process-wide pool of SQL parsers. Parsers are costly to build, so each
// SQL call leases one for its duration and gives it back; the pool keeps as
// many as the most calls that ever ran at once, until the SQL layer shuts
// down (DestroySqlParserPool), after which the next lease makes a new pool.
#pragma once

#include <cstdint>

#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/text/strings/object_lease_pool.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr::zsql {

// A parser as the pool holds it: counted.
class PooledSqlParser final : public UnknownImpl<I_Unknown>, public SqlParser {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;
};

using SqlParserPool = ObjectPool<PooledSqlParser>;

// The pool, made on first use.
SqlParserPool& GetSqlParserPool();
// Deletes the pool with its parsers; nothing when there is none.
void DestroySqlParserPool();
// Whether a pool exists, and how many parsers it holds (0 without one).
bool HasSqlParserPool();
uint32_t GetSqlParserPoolSize();

// One call's parser, given back when the lease ends.
class StSqlParserLease {
 public:
  StSqlParserLease();
  ~StSqlParserLease();
  StSqlParserLease(StSqlParserLease const&) = delete;
  StSqlParserLease& operator=(StSqlParserLease const&) = delete;

  SqlParser& operator*() const { return *mParser; }
  SqlParser* operator->() const { return mParser.get(); }

 private:
  SqlParserPool* mPool;
  smart_ptr<PooledSqlParser> mParser;
};

}  // namespace tqr::zsql
