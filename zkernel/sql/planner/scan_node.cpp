#include "zkernel/sql/planner/scan_node.h"

#include <memory>
#include <utility>
#include <vector>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/planner/number_comparison_scan.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

PNode_Scan::PNode_Scan(PlanContext* context, smart_ptr<I_ENode> expression, int32_t kind)
    : PNode(context), mKind(kind), mExpression(std::move(expression)) {}

PNode_Scan::~PNode_Scan() = default;

void PNode_Scan::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Scan");
  stream.IndentRight();
  if (auto* node = dynamic_cast<I_Node*>(mExpression.get()))
    node->Print(stream);
  else
    PrintNodeText(stream, "NUL");
  stream.IndentLeft();
}

void PNode_Scan::put_Expression(smart_ptr<I_ENode> expression) {
  mExpression = std::move(expression);
}

smart_ptr<I_RowSet> PNode_Scan::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, u"EXPR", u"");
  smart_ptr<I_RowSet> result = ScanRecords(selection);
  FinishEntry(entry.get(),
              mKind == kColumn
                  ? u"Scan of column"
                  : u"Scan of Join Table on condition(s), which could not be resolved before join",
              result.get());
  return result;
}

smart_ptr<I_RowSet> PNode_Scan::ScanRecords(I_RowSet const* selection) {
  I_Table& table = *get_PlanTable();
  smart_ptr<I_RowSet> all;
  if (!selection) {
    all = AllRecords(table);
    selection = all.get();
  }
  smart_ptr<I_SetIterator> walk = selection ? selection->MakeNewIterator() : nullptr;
  if (!walk || !walk->First()) return nullptr;
  smart_ptr<I_RowSet> result =
      MakeNewRowSet(smart_ptr<I_Set>(new BitSet(KernelTable(table).get_PhysicalRecordCount())));
  if (!mExpression) return result;
  // A condition that holds for no record reaches no other check on its way.
  uint32_t visited = 0;
  if (mKind == kColumn) {
    // The records come in ascending order: the first ones wanted are those
    // that a whole scan would list first.
    uint32_t const wanted = get_Context()->RecordsWantedOf(this);
    if (std::unique_ptr<NumberComparisonScan> scan = NumberComparisonScan::Of(*mExpression, table)) {
      scan->Scan(*selection, *walk, *result, wanted);
      return result;
    }
    uint32_t found = 0;
    do {
      if ((++visited & 0x3FF) == 0) CheckCancellationInSearch();
      const ID_TYPE record = **walk;
      if (TruthOf(*mExpression, record) == kTruth_True) {
        result->Append(record);
        if (++found == wanted) break;
      }
    } while (walk->Next());
    return result;
  }
  auto* join = dynamic_cast<Table_Join*>(&table);
  if (!join)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"join-table scan over a table that is no join");
  do {
    if ((++visited & 0x3FF) == 0) CheckCancellationInSearch();
    const ID_TYPE row = **walk;
    std::vector<uint32_t> records = join->RowRecIDs(row);
    records.resize(join->get_SourceCount(), 0);
    mExpression->BindJoinRow(records);
    if (TruthOf(*mExpression, 0) == kTruth_True) result->Append(row);
  } while (walk->Next());
  return result;
}

}  // namespace tqr
