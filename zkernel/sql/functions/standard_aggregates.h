// The standard aggregate names of the SQL layer with their descriptions. The
// kernel start registers them in gAggrFuncMap (category 1, "Aggregation
// functions") before any extension loads, so that no extension aggregate can
// take one of these names; the stop empties the map with the others. Their
// creators make no node: queries build the standard aggregates from their
// keywords, and the entries only describe the names and keep them reserved.
// GROUPING is not among them.
#pragma once

#include <cstdint>
#include <span>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_enode.h"

namespace tqr {

struct StandardAggregate {
  char const* mName;  // the registered name, lower case
  char const* mDisplayName;
  I_ENode::ResultType mResultType;
  uint16_t mMinArgs;
  uint16_t mMaxArgs;
  char16_t const* mParams;
  char16_t const* mHelp;
};

// The 29 entries in their registration order.
std::span<StandardAggregate const> GetStandardAggregates();

// The description the registry keeps for the entry.
FuncInfo DescribeStandardAggregate(StandardAggregate const& aggregate);

namespace zsql {
// Registers every standard name unless the name is taken.
void register_standart_aggr_funcs();
}  // namespace zsql

}  // namespace tqr
