// A parsed statement tree kept for runs to come. A statement node is used up
// by its run (preparation resolves names into it, execution caches results),
// so wherever one parse serves several runs (a pooled plan, a view, a
// procedure) the producer keeps a copy that never runs and hands out a fresh
// deep copy for each run. Cloning goes through the process's clone registries
// and runs under the global engine lock, like every run.
#pragma once

#include "zkernel/sql/statements/i_sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr::zsql {

class SqlTreeCloneProducer final : public UnknownImpl<I_Unknown> {
 public:
  // Null for a null source. With `cloneNow` the producer keeps a private copy
  // and the source stays its owner's to run; without, it keeps the source
  // itself, which must then never run.
  static smart_ptr<SqlTreeCloneProducer> MakeProducer(bool cloneNow, smart_ptr<I_SqlNode> source);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // A deep copy of the kept tree, ready to be prepared; nodes shared inside
  // the tree are shared inside the copy.
  smart_ptr<I_SqlNode> CloneTree() const;

 private:
  static smart_ptr<I_SqlNode> CloneOf(I_SqlNode const& source);
  explicit SqlTreeCloneProducer(smart_ptr<I_SqlNode> source) : mSource(std::move(source)) {}

  smart_ptr<I_SqlNode> mSource;
};

}  // namespace tqr::zsql
