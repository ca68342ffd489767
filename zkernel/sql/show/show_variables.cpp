#include "zkernel/sql/show/show_variables.h"

#include <array>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"

namespace tqr::zsql {
namespace {

enum VariablesColumn : size_t { kVarName, kVarValue };

constexpr std::array<ShowColumn, 2> kVariablesLayout{{
    {u"fld_name", ShowKind::kVarChar},
    {u"fld_value", ShowKind::kVarChar},
}};

}  // namespace

void Node_Show_Variables::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Node_Show_Variables");
}

void Node_Show_Variables::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kVariablesLayout);
  ListUserVariables(ResultTable(), rows.ValueOf(kVarName), rows.ValueOf(kVarValue));
}

}  // namespace tqr::zsql
