#include "zkernel/sql/sessions/sql_parser_pool.h"

#include <atomic>
#include <mutex>

namespace tqr::zsql {

namespace {

std::atomic<SqlParserPool*> gPool{nullptr};
std::mutex gPoolCreation;

}  // namespace

INTERFACE_ITEM const* PooledSqlParser::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_Unknown, 0}, {0, 0}};
  return table;
}

SqlParserPool& GetSqlParserPool() {
  if (SqlParserPool* pool = gPool.load(std::memory_order_acquire)) return *pool;
  std::lock_guard<std::mutex> guard(gPoolCreation);
  SqlParserPool* pool = gPool.load(std::memory_order_relaxed);
  if (!pool) {
    pool = new SqlParserPool([] { return smart_ptr<PooledSqlParser>(new PooledSqlParser); });
    gPool.store(pool, std::memory_order_release);
  }
  return *pool;
}

void DestroySqlParserPool() {
  SqlParserPool* pool = nullptr;
  {
    std::lock_guard<std::mutex> guard(gPoolCreation);
    pool = gPool.exchange(nullptr, std::memory_order_acq_rel);
  }
  delete pool;
}

bool HasSqlParserPool() {
  return gPool.load(std::memory_order_acquire) != nullptr;
}

uint32_t GetSqlParserPoolSize() {
  std::lock_guard<std::mutex> guard(gPoolCreation);
  SqlParserPool* pool = gPool.load(std::memory_order_acquire);
  return pool ? pool->get_Count() : 0;
}

StSqlParserLease::StSqlParserLease() : mPool(&GetSqlParserPool()), mParser(mPool->Lease()) {
  // A parser left in dump mode by its last caller parses whole texts again.
  mParser->put_DoAllCommands(true);
}

StSqlParserLease::~StSqlParserLease() {
  mPool->GiveBack(mParser.get());
}

}  // namespace tqr::zsql
