#include "zkernel/sql/planner/plan_node.h"

#include <utility>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/planner/field_nodes.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/system/clocks.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

I_TableEx& KernelTable(I_Table& table) {
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(kIID_TableEx));
  if (!kernel) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"search plan over a foreign table");
  return *kernel;
}

smart_ptr<I_RowSet> AllRecords(I_Table& table) {
  smart_ptr<I_RowSet> all = KernelTable(table).SelectAllRecords();
  if (!all || all->get_IsEmpty()) return nullptr;
  return all;
}

smart_ptr<I_RowSet> CopyOf(I_RowSet const* selection) {
  return selection ? selection->Clone(true) : nullptr;
}

smart_ptr<const I_Set> SearchSelection(I_RowSet const* selection) {
  if (!selection) return nullptr;
  smart_ptr<I_Set> set = selection->get_Set();
  // An empty set stands for no record, never for every record.
  if (!set) set = new BitSet(0);
  return smart_ptr<const I_Set>(set.get());
}

smart_ptr<I_RowSet> AsRowSet(smart_ptr<I_Set> found) {
  if (!found || found->get_IsEmpty()) return nullptr;
  return MakeNewRowSet(std::move(found));
}

void RestrictTo(smart_ptr<I_RowSet>& result, I_RowSet const* selection) {
  if (!selection || !result) return;
  result->IntersectionInPlace(smart_ptr<const I_RowSet>(selection));
}

void FinishEntry(Node_Explain* entry, String const& action, I_RowSet const* result) {
  if (!entry) return;
  entry->Finish(action);
  entry->mRows = result ? result->get_Count() : 0;
  entry->mHasRows = true;
}

smart_ptr<I_RowSet> PNode::Find(I_RowSet const* /*selection*/, Node_Explain* /*explain*/) {
  return nullptr;
}

smart_ptr<I_Set> PNode::FindSet(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<I_RowSet> rows = Find(selection, explain);
  smart_ptr<I_Set> found = rows ? rows->get_Set() : nullptr;
  if (!found || found->get_IsEmpty()) return nullptr;
  return found;
}

I_Table* PNode::get_PlanTable() const {
  return mContext->get_Table();
}

void PNode_Select_All::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Select_All");
}

smart_ptr<I_RowSet> PNode_Select_All::Find(I_RowSet const* selection, Node_Explain* /*explain*/) {
  // A copy, never the selection itself: the caller may change the answer in
  // place, and the selection belongs to someone else.
  if (selection) return CopyOf(selection);
  return AllRecords(*get_PlanTable());
}

void PNode_Select_None::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Select_None");
}

PNode_Not::PNode_Not(PlanContext* context, smart_ptr<PNode> operand, smart_ptr<ENode_Pred> predicate)
    : PNode(context), mOperand(std::move(operand)), mPredicate(std::move(predicate)) {}

PNode_Not::~PNode_Not() = default;

void PNode_Not::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Not");
}

smart_ptr<I_RowSet> PNode_Not::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> found = mOperand->Find(selection, entry.get());
  smart_ptr<const I_Set> foundSet = found ? smart_ptr<const I_Set>(found->get_Set().get()) : nullptr;
  smart_ptr<I_RowSet> result;
  // The field's own inversion serves a field of this table; a pointed
  // field's node answers for another table's field, and the record ids have
  // no column to invert.
  auto* field = dynamic_cast<PNode_Field*>(mOperand.get());
  if (field && (dynamic_cast<PNode_Field_Point*>(field) || dynamic_cast<PNode_RecIDField_In*>(field)))
    field = nullptr;
  if (field) {
    I_FieldEx& searched = field->get_SearchedField();
    if (entry) {
      entry->mKind = String(u"Field");
      entry->mSubject = searched.get_Name();
    }
    result = AsRowSet(searched.InvertSelectionEx(foundSet, entry.get()));
  } else {
    I_Table& table = *get_PlanTable();
    if (entry) {
      entry->mKind = String(u"Table");
      entry->mSubject = table.get_Name();
    }
    smart_ptr<I_RowSet> candidates = selection ? CopyOf(selection) : AllRecords(table);
    if (candidates && found) candidates->DifferenceInPlace(found);
    // The complement also holds the records for which the operand is
    // UNKNOWN: only those for which it is FALSE satisfy the negation.
    if (candidates && mPredicate) {
      smart_ptr<I_Set> kept(new BitSet(KernelTable(table).get_PhysicalRecordCount()));
      smart_ptr<I_SetIterator> walk = candidates->MakeNewIterator();
      for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
        if (TruthOf(*mPredicate, record) == kTruth_False) kept->Append(record);
      candidates = AsRowSet(std::move(kept));
    }
    result = candidates && !candidates->get_IsEmpty() ? candidates : nullptr;
  }
  RestrictTo(result, selection);
  FinishEntry(entry.get(), u"Not", result.get());
  return result;
}

}  // namespace tqr
