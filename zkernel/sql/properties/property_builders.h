// What the walker builds of the property statements: the object part of SET
// PROPERTY and GET PROPERTY as a target record, then the statement of that
// target's kind with its names (and, for SET, its values). The walker reads
// every target form; a kind without statements of its own yet is refused
// with xFeatureError naming it.
#pragma once

#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/statements/i_sql_node.h"

namespace tqr::zsql {

class Node_QueryExpr;

enum class EPropertyTarget : uint8_t {
  kGlobal,
  kDatabase,
  kServer,
  kConnection,
  kField,
  kTable,
  kLink,
  kProcedure,
  kTrigger,
  kIndexStyle,
  kIndex,
  kConstraint,
  kSequence,
  kType
};

struct PropertyTarget {
  EPropertyTarget mKind = EPropertyTarget::kGlobal;
  // The object's name (the table's for a constraint), the constraint's name.
  std::string mName;
  std::string mSecondName;
  smart_ptr<I_ENode> mField;
  // The connection's number as written (SHOW PROPERTIES OF CONNECTION n).
  std::string mNumber;
};

smart_ptr<PropertyName_List> NewPropertyNameList();
void AddPropertyName(PropertyName_List& names, std::string const& utf8);
smart_ptr<I_SqlNode> CreateNode_SetProperty(PropertyTarget const& target, smart_ptr<PropertyName_List> names,
                                            smart_ptr<ArrayOfENodes> values);
smart_ptr<Node_QueryExpr> CreateNode_GetProperty(PropertyTarget const& target,
                                                 smart_ptr<PropertyName_List> names);

}  // namespace tqr::zsql
