// The face every SQL statement node shows to the statement core: a text's
// statement is prepared once in its environment (PreprocessSql: names are
// resolved and what the run needs is built), then executed; a node used up by
// a run is never run again, a fresh clone is (CloneSqlNode). Expression nodes
// that also take part in a statement's preparation (binds, subqueries) answer
// this face as well.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {
class Node_Explain;
}

namespace tqr::zsql {

class SqlEnvironment;

class I_SqlNode : public virtual I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_SqlNode;

  // A deep copy, unprepared; null when the node cannot be copied.
  virtual smart_ptr<I_SqlNode> CloneSqlNode() const = 0;
  // Runs the prepared node. `explain` is the statement's EXPLAIN entry, null
  // when none is collected.
  virtual void Execute(SqlEnvironment& environment, Node_Explain* explain) = 0;
  virtual void PreprocessSql(SqlEnvironment& environment) = 0;
  // Forgets what the node's expressions cached during an earlier run.
  virtual void ResetCachedResults() = 0;
};

}  // namespace tqr::zsql
